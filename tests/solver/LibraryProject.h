#pragma once
// Projects drawn from the standard component library for tests of whole
// runs: each member placed where the test puts it, terminals on one point
// joined as the window's compile joins them, nodes named only where the
// test names them (as a user draws, and as an XML project converted to a
// project file holds them), written as a project file the console tools
// and the window read. Also the circuits whose compile decides what runs:
// a node without a name between two resistors, three-phase nodes without a
// phase letter, two names that differ in letter case only, a saturable
// transformer's star point left unnamed.
#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/components/ComponentClasses.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <QPoint>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace libproject {

using namespace rz;

inline std::filesystem::path Archive() { return testsupport::binaryDir() / "library" / "Rorazod.scl"; }

// The library is open while a project is drawn, and closed after.
class TLibraryProject {
public:
    TLibraryProject() : doc(ui)
    {
        RegisterComponentClasses();
        EXPECT_TRUE(OpenComponentLibrary(QString::fromStdString(Archive().string())));
        doc.Header.DeltaT = 1e-4;
        doc.Header.Tmax = 2e-3;
        doc.Header.SysFreq = 50;
        doc.Header.IntegerDT = false;
        doc.Header.NITERA = 50;
        doc.Header.RALCHK = 0.01;
        doc.Header.CFITEV = 0.1;
        doc.Header.CFITEA = 2.5;
    }
    ~TLibraryProject() { CloseComponentLibrary(); }
    TLibraryProject(const TLibraryProject&) = delete;
    TLibraryProject& operator=(const TLibraryProject&) = delete;

    // The member with the data given (1-based items in order), its Id, at
    // `pos` turned by `angle` degrees.
    TRorazodComp* Add(const char* member, const char* id, std::initializer_list<double> data = {},
                      QPoint pos = {}, int angle = 0)
    {
        const QString name = QString::fromLatin1(member) + QStringLiteral(".sup");
        bool ok = false;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, name, true, ok);
        EXPECT_TRUE(ok) << member;
        if (!ok)
            return nullptr;
        std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc.RootList);
        auto* c = dynamic_cast<TRorazodComp*>(obj.get());
        EXPECT_NE(c, nullptr) << member;
        if (!c)
            return nullptr;
        c->LoadSupport(name, pos, false, true);
        c->Angle = static_cast<uint16_t>(angle);
        c->Id = QString::fromLatin1(id);
        int i = 0;
        for (double v : data)
            c->SetDataValue(++i, v);
        doc.RootList.AddObject(obj.release());
        return c;
    }
    // Moves the component so that its node n lies on `p`.
    static void Put(TRorazodComp* c, int n, QPoint p) { c->Pos += p - c->GetNodePos(n); }
    static QPoint At(const TRorazodComp* c, int n) { return c->GetNodePos(n); }
    // A name the user gives, without a phase letter.
    static void Name(TRorazodComp* c, int n, const char* name)
    {
        TNode* node = c->GetNode(n);
        node->DeckName = QString::fromLatin1(name);
        node->UserNamed = true;
        node->PhaseIndex = 0;
    }
    static void Ground(TRorazodComp* c, int n) { c->GetNode(n)->Ground = 1; }
    // Every node left as the user drew it: no name, no phase letter.
    static void Unnamed(TRorazodComp* c)
    {
        for (int n = 1; n <= c->NodeCount(); ++n) {
            TNode* node = c->GetNode(n);
            node->DeckName.clear();
            node->UserNamed = false;
            node->PhaseIndex = 0;
        }
    }

    void Write(const std::filesystem::path& file)
    {
        const QString name = QString::fromStdString(file.string());
        doc.FileName = name;
        EXPECT_TRUE(doc.WriteProjectFile(name, false)) << file;
    }

    ScriptedUiServices ui;
    CircuitDocument doc;
};

// A compile case: how it is drawn, whether the compile refuses it (with
// the console's answer Abort to the window's question), and the current it
// must record in the first recorded column, against time.
struct TCompileCase {
    const char* name;
    std::function<void(TLibraryProject&)> draw;
    bool refused = false;
    std::function<double(double)> current;
    // Names the compile must give, as rz-deck lists them.
    std::vector<std::string> names;
    // What every door says when it refuses.
    const char* says = "Same name on different nodes";
};

// A three-phase R-L member of the library between the source's P and a
// balanced load of 100 ohm a phase, its phase count left at 1 as an XML
// project leaves it: 1000 V a phase across 1 ohm and 1 mH in series with
// the load (the member's defaults: no coupling in the positive sequence).
inline void DrawThreePhaseRL(TLibraryProject& p, const char* member)
{
    TRorazodComp* src = p.Add("AC3PH", "SRC", {0, 1000, 50, 0, 0, -1, 1000});
    TLibraryProject::Unnamed(src);
    TLibraryProject::Name(src, 1, "P");
    TRorazodComp* line = p.Add(member, "L1");
    TLibraryProject::Unnamed(line);
    TLibraryProject::Put(line, 1, TLibraryProject::At(src, 1));
    line->NumPhases = 1;
    TRorazodComp* load = p.Add("RLCY3", "LOAD", {100, 0, 0, 100, 0, 0, 100, 0, 0});
    TLibraryProject::Unnamed(load);
    TLibraryProject::Put(load, 1, TLibraryProject::At(line, 2));
    TLibraryProject::Ground(load, 2);
    load->Output = 1;
}

inline double ThreePhaseRLCurrent(double t)
{
    const double x = 2 * std::numbers::pi * 50 * 1e-3;
    return 1000 / std::hypot(101.0, x) * std::cos(2 * std::numbers::pi * 50 * t - std::atan2(x, 101.0));
}

inline constexpr double kOmega = 2 * std::numbers::pi * 50;

inline std::vector<TCompileCase> CompileCases()
{
    using P = TLibraryProject;
    return {
        {"a node without a name between two resistors",
         [](P& p) {
             // 1000 V at SA; 10 ohm to a node nobody named, 30 ohm from it to
             // ground: 40 ohm in series. A third resistor hangs from SA to
             // an end nobody named and nothing else holds.
             TRorazodComp* src = p.Add("AC1PH", "SRC", {0, 1000, 50, 0, 0, -1, 1000});
             P::Unnamed(src);
             P::Name(src, 1, "SA");
             TRorazodComp* r1 = p.Add("RESISTOR", "R1", {10});
             P::Unnamed(r1);
             P::Put(r1, 1, P::At(src, 1));
             r1->Output = 1;
             TRorazodComp* r2 = p.Add("RESISTOR", "R2", {30});
             P::Unnamed(r2);
             P::Put(r2, 1, P::At(r1, 2));
             P::Ground(r2, 2);
             TRorazodComp* r3 = p.Add("RESISTOR", "R3", {10}, {}, 90);
             P::Unnamed(r3);
             P::Put(r3, 1, P::At(src, 1));
             r3->Output = 1;
         },
         false, [](double t) { return 25 * std::cos(kOmega * t); }, {"SA", "XX0001", "XX0002"}},
        {"three-phase nodes without a phase letter",
         [](P& p) {
             // 1000 V a phase at SA; 10 ohm a phase to M, 30 ohm a phase from
             // M to ground: 25 A in phase a.
             TRorazodComp* src = p.Add("AC3PH", "SRC", {0, 1000, 50, 0, 0, -1, 1000});
             P::Unnamed(src);
             P::Name(src, 1, "SA");
             TRorazodComp* line = p.Add("RLC_3", "RLC", {10, 0, 0});
             P::Unnamed(line);
             P::Put(line, 1, P::At(src, 1));
             line->Output = 1;
             TRorazodComp* load = p.Add("RLCY3", "LOAD", {30, 0, 0, 30, 0, 0, 30, 0, 0});
             P::Unnamed(load);
             P::Put(load, 1, P::At(line, 2));
             P::Ground(load, 2);
         },
         false, [](double t) { return 25 * std::cos(kOmega * t); }, {"SAA", "SAB", "SAC", "X0001A", "X0001C"}},
        {"two names that differ in letter case only",
         [](P& p) {
             TRorazodComp* src = p.Add("AC1PH", "SRC", {0, 1000, 50, 0, 0, -1, 1000});
             P::Name(src, 1, "bus1");
             TRorazodComp* r1 = p.Add("RESISTOR", "R1", {10});
             P::Put(r1, 1, P::At(src, 1));
             P::Ground(r1, 2);
             TRorazodComp* r2 = p.Add("RESISTOR", "R2", {10}, {400, 400});
             P::Name(r2, 1, "BUS1");
             P::Ground(r2, 2);
         },
         true, {}, {}},
        {"a saturable transformer's star point left unnamed",
         [](P& p) {
             // 1 kV to 1 kV, 0.5 ohm a winding, no magnetising branch, its
             // star point X drawn without a name; 100 ohm a phase on the
             // secondary: 1000 / 101 A in phase a.
             TRorazodComp* src = p.Add("AC3PH", "SRC", {0, 1000, 50, 0, 0, -1, 1000});
             P::Unnamed(src);
             P::Name(src, 1, "P");
             TRorazodComp* tr = p.Add("SATTRAFO", "T1", {0, 0, 0, 0, 1, 0.5, 0, 1000, 1, 0.5, 0, 1000, 1, 0, 0, 1000, 0, 0});
             P::Unnamed(tr);
             P::Put(tr, 1, P::At(src, 1));
             P::Ground(tr, 4);
             P::Ground(tr, 5);
             TRorazodComp* load = p.Add("RLCY3", "LOAD", {100, 0, 0, 100, 0, 0, 100, 0, 0});
             P::Unnamed(load);
             P::Put(load, 1, P::At(tr, 2));
             P::Ground(load, 2);
             load->Output = 1;
         },
         false, [](double t) { return 1000.0 / 101 * std::cos(kOmega * t); }, {"PA", "PB", "PC"}},
        {"a three-phase R-L line of full matrices left at one phase",
         [](P& p) { DrawThreePhaseRL(p, "LINERL3F"); }, false, ThreePhaseRLCurrent, {"PA", "PB", "PC"}},
        {"a three-phase R-L line of sequence values left at one phase",
         [](P& p) { DrawThreePhaseRL(p, "LINERL012"); }, false, ThreePhaseRLCurrent, {"PA", "PB", "PC"}},
        {"a six-character name on a three-phase node",
         [](P& p) {
             // The phase letter would be the seventh character: every
             // phase the same node.
             TRorazodComp* src = p.Add("AC3PH", "SRC", {0, 1000, 50, 0, 0, -1, 1000});
             P::Unnamed(src);
             TNode* node = src->GetNode(1);
             node->DeckName = QStringLiteral("BUS6CH");
             node->UserNamed = true;
             node->PhaseIndex = 1;
             TRorazodComp* load = p.Add("RLCY3", "LOAD", {100, 0, 0, 100, 0, 0, 100, 0, 0});
             P::Unnamed(load);
             P::Put(load, 1, P::At(src, 1));
             P::Ground(load, 2);
             load->Output = 1;
         },
         true, {}, {}, "no room for the phase letter"},
    };
}

} // namespace libproject
