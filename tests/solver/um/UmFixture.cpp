/*
 * Turns the plain specs into drawn components, runs them beside a netlist and reads the results
 * back. A spec is written item by item into a component loaded from a support definition made up
 * on the spot, and nodes are joined by giving them equal names. In a run, Start has to come first
 * because it creates the solver thread that the other calls use; elements are then added, Build is
 * called, and the thread is executed by the test itself. The readers look up rows, columns and
 * elements by name or type, and the text helpers write the netlist lines.
 */
#include "tests/solver/um/UmFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace umtest {

std::vector<double> UmSpec::Data() const {
    std::vector<double> d(42, 0.0);
    // Takes the data item's number counted from 1, as the component does; items not set here stay
    // zero.
    const auto set = [&](int i, double x) { d[static_cast<std::size_t>(i - 1)] = x; };
    set(1, coils);
    set(2, coupling);
    set(3, polePairs);
    set(4, freq);
    set(7, lmud);
    set(8, lmuq);
    set(15, r0);
    set(16, l0);
    set(17, rd);
    set(18, ld);
    set(19, rq);
    set(20, lq);
    for (std::size_t i = 0; i < rotor.size(); ++i) {
        // The first three coils take items 21 to 26 and later ones go on at 37, because 35 and 36
        // hold the source's amplitude and angle. Coil index 2 gives 25 and 26, index 3 gives 37
        // and 38. Six coils fill the 42 items, so a spec must not have more.
        const int k = static_cast<int>(i);
        set(k <= 2 ? 21 + 2 * k : 2 * k + 31, rotor[i].r);
        set(k <= 2 ? 22 + 2 * k : 2 * k + 32, rotor[i].l);
    }
    set(35, amplum);
    set(36, anglum);
    return d;
}

TRorazodUM* DrawUM(drawn::DrawnCircuit& c, const UmSpec& m, const char* node, const char* shaft, const char* outer,
                   int number) {
    const std::vector<double> data = m.Data();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < data.size(); ++i)
        names.push_back("D" + std::to_string(i + 1));
    // The c_str() pointers are taken only once names is complete: a growing vector moves its
    // strings, which would leave pointers taken earlier dangling.
    drawn::SupportDef def;
    for (const std::string& n : names)
        def.data.push_back(n.c_str());
    def.nodes = {{"STATOR", 3}, {"SHAFT", 1}, {"N3", 1}, {"N4", 1}, {"N5", 1}, {"N6", 1}, {"N7", 1},
                 {"OUTER", m.coupling == 3 ? 3 : 1}};
    auto* um = dynamic_cast<TRorazodUM*>(c.Load(m.support + ".sup", drawn::kUM, def));
    EXPECT_NE(um, nullptr);
    for (std::size_t i = 0; i < data.size(); ++i)
        um->SetDataValue(static_cast<int>(i) + 1, data[i]);
    for (int n = 1; n <= um->NodeCount(); ++n)
        um->GetNode(n)->Enabled = true;
    drawn::DrawnCircuit::Name(um, 1, node, 1);
    drawn::DrawnCircuit::Name(um, 2, shaft);
    // The machine's number is part of these names, X13 to X17 for machine 1, so that two machines
    // in one circuit don't get joined through them.
    for (int n = 3; n <= 7; ++n)
        drawn::DrawnCircuit::Name(um, n, ("X" + std::to_string(number) + std::to_string(n)).c_str());
    // An outer of "0" leaves node 8 without a name. The last argument is 1 where the node has
    // three phases, as for the stator.
    if (std::string(outer) != "0")
        drawn::DrawnCircuit::Name(um, 8, outer, m.coupling == 3 ? 1 : 0);
    um->Output = m.output;
    um->MachineNumber = number;
    return um;
}

TRorazodMultiMass* DrawShaft(drawn::DrawnCircuit& c, const ShaftSpec& s, const char* shaft) {
    const int n = static_cast<int>(s.masses.size());
    drawn::SupportDef def;
    std::vector<std::string> names;
    for (int i = 0; i < 8 * n + 3; ++i)
        names.push_back("M" + std::to_string(i + 1));
    for (const std::string& x : names)
        def.data.push_back(x.c_str());
    def.nodes = {{"SHAFT", 1}, {"TQ", 1}, {"MASS", n}};
    auto* mm = dynamic_cast<TRorazodMultiMass*>(c.Load("MULTIMASS.sup", drawn::kMultiMass, def));
    EXPECT_NE(mm, nullptr);
    mm->SetMassCount(n);
    mm->SetRotorMass(s.rotor);
    mm->SetExciterMass(s.exciter);
    mm->SetUnitSystem(0);
    mm->SetPower(1000);
    mm->SetSpeed(s.rpm);
    for (int i = 1; i <= n; ++i) {
        const MassSpec& m = s.masses[static_cast<std::size_t>(i - 1)];
        const int b = TRorazodMultiMass::MassDataIndex(i);
        mm->SetDataValue(b, m.inertia);
        mm->SetDataValue(b + 1, m.dampingAbs);
        mm->SetDataValue(b + 2, m.dampingDev);
        mm->SetDataValue(b + 3, m.share);
        mm->SetDataValue(b + 4, m.speedOut ? 1 : 0);
        // A section joins a mass to the next one, so the last mass has none and its spring,
        // section damping and torque output are not used.
        if (i < n) {
            const int k = TRorazodMultiMass::SectionDataIndex(i);
            mm->SetDataValue(k, m.spring);
            mm->SetDataValue(k + 1, m.sectionDamping);
            mm->SetDataValue(k + 2, m.torqueOut ? 1 : 0);
        }
    }
    mm->HighRes = s.constantPower;
    drawn::DrawnCircuit::Name(mm, 1, shaft);
    drawn::DrawnCircuit::Name(mm, 2, (std::string(shaft) + "T").c_str());
    drawn::DrawnCircuit::Name(mm, 3, (std::string(shaft) + "M").c_str(), n > 1 ? 1 : 0);
    return mm;
}

// The netlist is read twice, first for its settings and then for its elements. Now is fixed
// whatever the caller passes, so a run does not depend on the clock.
void UmRun::Start(const std::string& netlist, TRunSettings base) {
    base.Now = 1797206400;
    run = std::make_unique<TSolverThread>(solvertest::SettingsOf(netlist, base), "/tmp/case", 1);
    solvertest::AddNetlist(*run, netlist);
}

// The raw pointer is taken before the move. The run owns the element from then on; the list merely
// observes it, for Machine and Shaft to search.
TSolverComp* UmRun::Add(std::unique_ptr<TSolverComp> e) {
    TSolverComp* p = e.get();
    elements.push_back(p);
    run->AddElement(std::move(e));
    return p;
}

TSolverComp* UmRun::AddDrawn(const TRorazodComp* comp) { return Add(MakeSolverComp(run->Context(), *comp)); }

void UmRun::Build() { run->Build(); }

// Gives -1 for an unknown name or a node of another kind, so check the name before using the
// result as an index.
int32_t UmRun::Row(const std::string& node) const {
    for (int i = 0; i < run->NodeList.Count(); ++i)
        if (run->NodeList.Get(i)->Name == node && run->NodeList.Get(i)->Kind < 2)
            return run->NodeList.Get(i)->Index;
    return -1;
}

// Results are stored row after row: with 5 outputs, column 2 of row 3 is at 3 * 5 + 2 = 17. An
// unknown name gives an empty vector, and a name that occurs twice gives both columns one after
// the other.
std::vector<double> UmRun::Column(const std::string& name) const {
    std::vector<double> out;
    for (std::size_t c = 0; c < run->OutputNames.size(); ++c)
        if (run->OutputNames[c] == name)
            for (int r = 0; r < run->ResultRows; ++r)
                out.push_back(run->Results[static_cast<std::size_t>(r) * static_cast<std::size_t>(run->OutputCount) + c]);
    return out;
}

TSolverUM* UmRun::Machine() const {
    for (TSolverComp* e : elements)
        if (auto* m = dynamic_cast<TSolverUM*>(e))
            return m;
    return nullptr;
}

TSolverMultiMass* UmRun::Shaft() const {
    for (TSolverComp* e : elements)
        if (auto* m = dynamic_cast<TSolverMultiMass*>(e))
            return m;
    return nullptr;
}

// Seventeen significant digits bring a double back unchanged when the text is read, so the netlist
// carries the very value the test compares with.
std::string Num(double x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

// The phases stand at 0, -120 and -240 degrees.
std::string Supply(const char* node, double amp, double freq) {
    std::string s;
    for (int p = 0; p < 3; ++p)
        s += std::string("V ") + node + "ABC"[p] + " 0 " + Num(amp) + " " + Num(-120.0 * p) + " " + Num(freq) + " -1\n";
    return s;
}

std::string Load(const char* node, double r, double l) {
    std::string s;
    for (const char* p : {"A", "B", "C"})
        s += std::string("RLC ") + node + p + " 0 " + Num(r) + " " + Num(l) + " 0\n";
    return s;
}

} // namespace umtest
