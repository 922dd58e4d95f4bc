// make-examples LIBRARY OUTDIR: builds the example circuits through the
// model from the standard components of LIBRARY (Rorazod.scl) and saves them
// as project files in OUTDIR:
//   rlc.qcp         an AC source feeding two resistors in series to ground,
//                   a voltage probe at their junction recording its steady
//                   state;
//   rlc3.qcp        the same circuit run three times (three simulations);
//   rlc-switch.qcp  an AC source closing onto an RLC load through a
//                   time-controlled switch, a voltage probe at the load;
//   surge.qcp       a lightning current into a line-like ladder of series
//                   RL sections and shunt capacitors, an arrester and a
//                   voltage probe at the open far end;
//   rectifier.qcp   an AC source feeding a resistor through a diode with an
//                   R-C snubber, a voltage probe at the resistor;
//   machine.qcp     a synchronous machine feeding a three-phase R-L load
//                   through an R-L line, a three-phase fault at the load
//                   switched on and cleared;
//   motor.qcp       an induction motor driving a load mass on a two-mass
//                   shaft, started from its steady state, through a dip of
//                   its supply by a fault switched on and cleared;
//   line.qcp        a three-phase source energising an open 100 km overhead
//                   line section through a three-phase switch, a voltage
//                   probe at the far end.
// Components sit so that their terminals meet and every terminal carries
// its node's name: the solver reads the names, the editor the drawing. A
// component turned by 90 degrees has its first terminal at the bottom.
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "linecable/model/LCCComponent.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/components/ComponentClasses.h"
#include "model/components/MultiMass.h"
#include "model/components/Probe.h"
#include "model/components/SM.h"

#include <QCoreApplication>
#include <QDir>

#include <initializer_list>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

using namespace rz;

namespace {

class Builder {
public:
    explicit Builder(ScriptedUiServices& ui) : doc(ui), ui_(ui) {}

    // A standard component at `pos`, turned by `angle`, with its data
    // (index, value) and the names of its terminals in node order (empty:
    // grounded, drawn with the ground sign).
    TRorazodComp* place(const char* support, QPoint pos, int angle, std::initializer_list<std::pair<int, double>> data,
                        std::initializer_list<const char*> nodes)
    {
        const QString name = QString::fromLatin1(support) + QStringLiteral(".sup");
        bool ok = false;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui_, name, true, ok);
        if (!ok)
            throw std::runtime_error(std::string("the library has no ") + support + ".sup");
        std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc.RootList);
        auto* c = dynamic_cast<TRorazodComp*>(obj.get());
        if (!c)
            throw std::runtime_error(std::string(support) + " makes no component");
        c->LoadSupport(name, pos, false, true);
        c->Angle = uint16_t(angle);
        c->Id = QStringLiteral("%1%2").arg(QString::fromLatin1(support).left(4)).arg(++count_);
        for (const auto& [index, value] : data)
            c->SetDataValue(index, value);
        int n = 0;
        for (const char* node : nodes) {
            ++n;
            if (*node) {
                c->GetNode(n)->DeckName = QString::fromLatin1(node);
                c->GetNode(n)->UserNamed = true;
            } else {
                c->GetNode(n)->Ground = 1; // the ground sign pointing down
            }
        }
        doc.RootList.AddObject(obj.release());
        return c;
    }

    // The characteristic's points (x, y).
    static void points(TRorazodComp* c, std::initializer_list<std::pair<double, double>> xy)
    {
        c->Nonlin.SetPointCount(int(xy.size()));
        int i = 0;
        for (const auto& [x, y] : xy) {
            c->Nonlin.SetValueText(++i, QString::number(x, 'g', 17));
            c->Nonlin.SetValueText(++i, QString::number(y, 'g', 17));
        }
    }

    // The general AC source switched to "Single", as its dialog stores it:
    // the choice and one phase on every node.
    static TRorazodComp* singlePhase(TRorazodComp* source)
    {
        source->SetDataValue(18, 0);
        for (int n = 1; n <= source->NodeCount(); ++n)
            source->GetNode(n)->NumPhases = 1;
        return source;
    }

    void monitor(TRorazodComp* probe)
    {
        auto* p = dynamic_cast<TRorazodProbe*>(probe);
        if (!p)
            throw std::runtime_error("not a probe");
        p->SetMonitor(1, true);
    }

    void save(const QString& file)
    {
        doc.FileName = file;
        if (!doc.WriteProjectFile(file, false))
            throw std::runtime_error("cannot write " + file.toStdString());
    }

    CircuitDocument doc;

private:
    ScriptedUiServices& ui_;
    int count_ = 0;
};

// 100 V, 50 Hz, 30 degrees, in steady state from before zero, into 10 Ohm
// in series with 10 Ohm to ground; the probe reads the junction.
void rlc(ScriptedUiServices& ui, const QString& file, int simulations)
{
    Builder b(ui);
    b.place("AC1PH", {100, 100}, 0, {{1, 0}, {2, 100}, {3, 50}, {4, 30}, {5, 0}, {6, -1}, {7, 0}}, {"N1"});
    b.place("RESISTOR", {140, 100}, 0, {{1, 10}}, {"N1", "N2"});
    b.place("RESISTOR", {160, 120}, 90, {{1, 10}}, {"", "N2"});
    TRorazodComp* probe = b.place("PROBE_V", {160, 80}, 0, {}, {"N2"});
    b.monitor(probe);
    dynamic_cast<TRorazodProbe*>(probe)->CaptureSteadyState = true;
    if (simulations > 1)
        b.doc.Vars.SetNumSim(simulations);
    b.doc.Header.DeltaT = 1e-4;
    b.doc.Header.Tmax = 2e-3;
    b.doc.Header.SysFreq = 50;
    b.doc.Header.IntegerDT = false;
    b.save(file);
}

// 100 V, 50 Hz through a switch closing at 5 ms into 10 Ohm and 20 mH
// in series with 1 Ohm to ground.
void rlcSwitch(ScriptedUiServices& ui, const QString& file)
{
    Builder b(ui);
    Builder::singlePhase(b.place("ACSOURCE", {100, 100}, 0, {{2, 100}, {5, 50}}, {"SRC", ""}));
    b.place("TSWITCH", {140, 100}, 0, {{1, 0.005}, {2, 1}}, {"SRC", "LOAD"});
    b.place("RLC", {180, 100}, 0, {{1, 10}, {2, 20}, {3, 0}}, {"LOAD", "MID"});
    b.place("RESISTOR", {200, 120}, 90, {{1, 1}}, {"", "MID"});
    b.monitor(b.place("PROBE_V", {160, 80}, 0, {}, {"LOAD"}));
    b.doc.Header.DeltaT = 1e-5;
    b.doc.Header.Tmax = 0.04;
    b.doc.Header.SysFreq = 50;
    b.doc.Header.IntegerDT = false;
    b.save(file);
}

// A 10 kA Heidler current into four sections of 1 Ohm and 0.5 mH with 5 nF
// to ground at every node.
void surge(ScriptedUiServices& ui, const QString& file)
{
    Builder b(ui);
    b.place("HEIDLER", {60, 100}, 0, {{1, -1}, {2, 10000}, {3, 1.2e-6}, {4, 5e-5}, {5, 2}}, {"N0"});
    const char* names[] = {"N0", "N1", "N2", "N3", "N4"};
    for (int s = 0; s < 4; ++s) {
        const int x = 100 + 40 * s;
        b.place("RLC", {x, 100}, 0, {{1, 1}, {2, 0.5}, {3, 0}}, {names[s], names[s + 1]});
        b.place("CAP_RS", {x + 20, 120}, 90, {{1, 0.005}, {2, 0}}, {"", names[s + 1]});
    }
    // An arrester of 30 kV reference voltage at the open end.
    TRorazodComp* mov = b.place("MOVN", {260, 100}, 0, {{1, 30000}, {6, 0.05}, {7, 0.001}}, {"N4", ""});
    Builder::points(mov, {{0.001, 24000}, {1, 30000}, {100, 36000}, {10000, 45000}});
    b.monitor(b.place("PROBE_V", {240, 80}, 0, {}, {"N4"}));
    b.doc.Header.DeltaT = 1e-8;
    b.doc.Header.Tmax = 2e-5;
    b.doc.Header.SysFreq = 50;
    b.doc.Header.IntegerDT = false;
    b.save(file);
}

// 100 V, 50 Hz through an ideal diode (10 mOhm closed) with a 100 Ohm,
// 0.1 uF snubber into 10 Ohm.
void rectifier(ScriptedUiServices& ui, const QString& file)
{
    Builder b(ui);
    Builder::singlePhase(b.place("ACSOURCE", {100, 100}, 0, {{2, 100}, {5, 50}}, {"SRC", ""}));
    b.place("DIODEN", {140, 100}, 0, {{1, 0}, {4, 0.01}, {11, 100}, {12, 0.1}, {14, 1}}, {"SRC", "LOAD"});
    b.place("RESISTOR", {160, 120}, 90, {{1, 10}}, {"", "LOAD"});
    b.monitor(b.place("PROBE_V", {160, 80}, 0, {}, {"LOAD"}));
    b.doc.Header.DeltaT = 1e-5;
    b.doc.Header.Tmax = 0.04;
    b.doc.Header.SysFreq = 50;
    b.doc.Header.IntegerDT = false;
    b.save(file);
}

// Every three-phase node of the component gets the phase letters.
void threePhase(TRorazodComp* c)
{
    for (int n = 1; n <= c->NodeCount(); ++n)
        if (c->GetNodeNumPhases(n) == 3)
            c->GetNode(n)->PhaseIndex = 1;
}

// A 100 MVA, 13.8 kV, 50 Hz machine of the library's data through 0.1 Ohm
// and 5 mH per phase into 1.9 Ohm and 4.5 mH per phase to ground; a fault
// from the load to ground closes at 50 ms and opens at its current zeros
// after 150 ms. The machine records its phase currents, its torque and
// its speed.
void machine(ScriptedUiServices& ui, const QString& file)
{
    Builder b(ui);
    TRorazodComp* sm = b.place("SM", {100, 100}, 0, {{38, 128 + 256 + 512 + 8192}}, {"GEN"});
    threePhase(sm);
    if (auto* m = dynamic_cast<TRorazodSM*>(sm))
        m->SetMassOutput(1, {false, true, false});
    threePhase(b.place("RLC3", {140, 100}, 0, {{1, 0.1}, {2, 5}, {4, 0.1}, {5, 5}, {7, 0.1}, {8, 5}}, {"GEN", "LOAD"}));
    threePhase(b.place("RLCY3", {180, 100}, 0, {{1, 1.9}, {2, 4.5}, {4, 1.9}, {5, 4.5}, {7, 1.9}, {8, 4.5}},
                       {"LOAD", ""}));
    threePhase(b.place("SWIT_3XT", {160, 80}, 90,
                       {{1, 0.05}, {2, 0.15}, {3, 0.05}, {4, 0.15}, {5, 0.05}, {6, 0.15}, {7, 0}}, {"LOAD", ""}));
    b.doc.Header.DeltaT = 5e-5;
    b.doc.Header.Tmax = 0.3;
    b.doc.Header.SysFreq = 50;
    b.doc.Header.IntegerDT = false;
    b.save(file);
}

constexpr double peakOf400V = 400 * 0.816496580927726;

// A 400 V, 50 Hz three-phase supply through 0.05 Ohm and
// 0.1 mH per phase to a four-pole induction motor of the library's data at
// 3 % slip; the motor's rotor mass drives a load mass through a spring. A
// fault of 1 Ohm per phase at the motor closes at 0.1 s and opens at 0.15 s.
// The motor records its torque, speed and currents, the shaft its speeds
// and the torque of its section.
void motor(ScriptedUiServices& ui, const QString& file)
{
    Builder b(ui);
    // The shaft left of the motor, its shaft and torque terminals on the
    // motor's; the line and the supply to the right.
    TRorazodComp* shaft = b.place("MULTIMASS", {60, 100}, 0, {}, {"SHAFT", "TQ", "MASS"});
    if (auto* m = dynamic_cast<TRorazodMultiMass*>(shaft)) {
        m->SetMassCount(2);
        m->SetRotorMass(1);
        m->SetSpeed(1500);
        const int mass2 = TRorazodMultiMass::MassDataIndex(2);
        const int section = TRorazodMultiMass::SectionDataIndex(1);
        for (const auto& [index, value] :
             std::initializer_list<std::pair<int, double>>{{7, 0.5}, {10, 0}, {11, 1}, {mass2, 2}, {mass2 + 3, 1},
                                                           {mass2 + 4, 1}, {section, 0.01}, {section + 2, 1}})
            m->SetDataValue(index, value);
        m->GetNode(3)->PhaseIndex = 1;
    }
    TRorazodComp* um = b.place("UM_3", {100, 100}, 0, {}, {"GEN", "SHAFT", "TQ"});
    threePhase(um);
    um->GetNode(um->NodeCount())->PhaseIndex = 0;
    um->GetNode(um->NodeCount())->Ground = 1; // the star point
    um->Output = 1 | 4 | 16;
    threePhase(b.place("RLC3", {140, 100}, 0, {{1, 0.05}, {2, 0.1}, {4, 0.05}, {5, 0.1}, {7, 0.05}, {8, 0.1}},
                       {"GEN", "SUP"}));
    TRorazodComp* supply =
        b.place("ACSOURCE", {180, 100}, 180, {{2, peakOf400V}, {3, peakOf400V}, {4, peakOf400V}, {5, 50}, {18, 1}},
                {"SUP", ""});
    supply->GetNode(1)->NumPhases = 3;
    threePhase(supply);
    threePhase(b.place("SWIT_3XT", {120, 80}, 90,
                       {{1, 0.1}, {2, 0.15}, {3, 0.1}, {4, 0.15}, {5, 0.1}, {6, 0.15}, {7, 0}}, {"GEN", "FLT"}));
    threePhase(b.place("RLCY3", {140, 60}, 0, {{1, 1}, {2, 0}, {4, 1}, {5, 0}, {7, 1}, {8, 0}}, {"FLT", ""}));
    b.doc.Header.DeltaT = 5e-5;
    b.doc.Header.Tmax = 0.4;
    b.doc.Header.SysFreq = 50;
    b.doc.Header.IntegerDT = false;
    b.save(file);
}

// A 400 kV, 50 Hz three-phase source closes at 5 ms onto 100 km of an
// overhead line of three conductors (3 cm across, 0.05 Ohm/km, 8 m apart at
// 20 m, 12 m at mid span) over 100 Ohm·m ground, its model a Bergeron model
// made by the engine; the far end is open.
void line(ScriptedUiServices& ui, const QString& file)
{
    Builder b(ui);
    TRorazodComp* supply =
        b.place("ACSOURCE", {60, 100}, 0, {{2, 326600}, {3, 326600}, {4, 326600}, {5, 50}, {18, 1}}, {"SRC", ""});
    supply->GetNode(1)->NumPhases = 3;
    threePhase(supply);
    threePhase(b.place("SWIT_3XT", {100, 100}, 0,
                       {{1, 0.005}, {2, 1}, {3, 0.005}, {4, 1}, {5, 0.005}, {6, 1}, {7, 0}}, {"SRC", "SND"}));
    auto* lcc = dynamic_cast<TRorazodLCC*>(b.place("LCC", {140, 100}, 0, {{1, 100}, {2, 50}, {3, 100}}, {"SND", "RCV"}));
    if (!lcc)
        throw std::runtime_error("LCC makes no line/cable section");
    threePhase(lcc);
    lcc->NumPhases = 3;
    lcc->InternalLCC = false;
    TLCCData& d = lcc->LCCData;
    d.SetNumPhases(3);
    d.ModelType = 0;
    for (int ph = 1; ph <= 3; ++ph) {
        TLine& row = d.Lines.emplace_back(uint8_t(ph));
        row.Rin.SetFloat(0);
        row.Rout.SetFloat(1.5);
        row.Resis.SetFloat(0.05);
        row.Horiz.SetFloat(8.0 * (ph - 2));
        row.Vtow.SetFloat(20);
        row.Vmid.SetFloat(12);
    }
    TRorazodComp* probe = b.place("PROBE_V", {160, 80}, 0, {}, {"RCV"});
    probe->GetNode(1)->NumPhases = 3;
    threePhase(probe);
    for (int phase = 1; phase <= 3; ++phase)
        dynamic_cast<TRorazodProbe*>(probe)->SetMonitor(phase, true);
    b.doc.Header.DeltaT = 1e-5;
    b.doc.Header.Tmax = 0.02;
    b.doc.Header.SysFreq = 50;
    b.doc.Header.IntegerDT = false;
    b.save(file);
}

} // namespace

int main(int argc, char** argv)
{
    RegisterLCCClass();
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: make-examples LIBRARY OUTDIR\n";
        return 2;
    }
    RegisterComponentClasses();
    if (!OpenComponentLibrary(QString::fromLocal8Bit(argv[1]))) {
        std::cerr << "make-examples: cannot open the component library " << argv[1] << "\n";
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    ScriptedUiServices ui;
    try {
        rlc(ui, out.filePath(QStringLiteral("rlc.qcp")), 1);
        rlc(ui, out.filePath(QStringLiteral("rlc3.qcp")), 3);
        rlcSwitch(ui, out.filePath(QStringLiteral("rlc-switch.qcp")));
        surge(ui, out.filePath(QStringLiteral("surge.qcp")));
        rectifier(ui, out.filePath(QStringLiteral("rectifier.qcp")));
        machine(ui, out.filePath(QStringLiteral("machine.qcp")));
        motor(ui, out.filePath(QStringLiteral("motor.qcp")));
        line(ui, out.filePath(QStringLiteral("line.qcp")));
    } catch (const std::exception& e) {
        for (const QString& m : ui.messages())
            std::cerr << m.toStdString() << "\n";
        std::cerr << "make-examples: " << e.what() << "\n";
        return 1;
    }
    CloseComponentLibrary();
    return 0;
}
