#pragma once
// Drawn circuits for solver tests: components made from support files the
// editor's way (support files written into a scratch folder, standard ones
// in a library archive), then turned into solver elements.
#include "solver/ElementFactory.h"

#include "model/ComponentLibrary.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/components/ComponentClasses.h"
#include "model/components/Probe.h"
#include "tests/model/CircuitFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace drawn {

using namespace rz;
using namespace rz::solver;

// Support-file kinds of the component classes.
enum : int {
    kBranch = 0, kNLin = 2, kTrafoNLin = 3, kSwitch = 4, kSource = 5, kTrfIdeal = 6, kMachine = 7, kProbeI = 8,
    kProbeV = 9, kProbeT = 10, kTACS = 19, kTacsFortran = 21, kModel = 22, kUSP = 23, kSatTrafo = 26, kSyst = 28,
    kStat = 29, kProbeB = 30, kLineRL = 31, kLinePI = 32, kLineZ = 33, kUM = 36, kLCC = 37, kBCTRAN = 39,
    kNLinInit = 40, kXFMR = 42, kProbeM = 43, kType94 = 46, kDiodeN = 47, kModelWrite = 48, kLoadFlow = 49,
    kTorvaneI = 51, kProbeD = 52, kLCC2 = 53, kCOMTRADE = 56, kMultiMass = 57
};

struct NodeDef {
    const char* terminal;
    int phases;
};

struct SupportDef {
    std::vector<const char*> data;
    std::vector<NodeDef> nodes;
    bool standard = false;
    bool nonlinear = false;
};

// A circuit whose components come from support files written into a
// scratch folder.
class DrawnCircuit {
public:
    DrawnCircuit() { RegisterComponentClasses(); }
    ~DrawnCircuit() {
        ComponentLibrary().Close();
        ComponentLibrary().ClearFileName();
    }

    // Writes the support file, then makes the component the editor's way:
    // the class from the file's kind, the file applied to it.
    TRorazodComp* Load(const std::string& file, int kind, const SupportDef& def = {}) {
        TTemplate t;
        t.Kind = static_cast<uint8_t>(kind);
        t.Standard = def.standard ? 1 : 0;
        t.Nonlinear = def.nonlinear ? 1 : 0;
        for (std::size_t i = 0; i < def.data.size(); ++i) {
            SUPData d;
            d.Name.setText(QString::fromLatin1(def.data[i]));
            t.SetData(static_cast<int>(i) + 1, d);
        }
        for (std::size_t i = 0; i < def.nodes.size(); ++i) {
            SUPNode n;
            n.Name.setText(QString::fromLatin1(def.nodes[i].terminal));
            n.NumPhases = static_cast<uint8_t>(def.nodes[i].phases);
            t.SetNode(static_cast<int>(i) + 1, n);
        }
        const QByteArray image = t.SaveToData();
        QString name;
        if (def.standard) {
            // Library members: the component keeps the bare upper-case name.
            name = QString::fromStdString(file);
            if (!ComponentLibrary().IsOpen()) {
                const QString lib = QString::fromStdString((dir / "Rorazod.scl").string());
                auto a = ZipArchive::createEmpty(lib);
                a->setData(a->add(SupportBaseName(name).toLatin1()), image);
                a->saveToFile(lib);
                EXPECT_TRUE(OpenComponentLibrary(lib));
            } else {
                ComponentLibrary().StoreSupport(name, image);
            }
        } else {
            const std::filesystem::path path = dir / file;
            std::filesystem::create_directories(path.parent_path());
            testsupport::writeFile(path, std::string(image.constData(), static_cast<std::size_t>(image.size())));
            name = QString::fromStdString(path.string());
        }
        bool ok = false;
        const std::unique_ptr<TTemplate> read = TTemplate::CreateFromFile(circuit.ui, name, def.standard, ok);
        EXPECT_TRUE(ok) << file;
        std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(read->Kind), &circuit.list);
        auto* comp = dynamic_cast<TRorazodComp*>(obj.get());
        EXPECT_NE(comp, nullptr) << file;
        comp->LoadSupport(name, {}, false, def.standard);
        comp->Id = QStringLiteral("C%1").arg(++made_, 4, 10, QLatin1Char('0'));
        circuit.list.AddObject(obj.release());
        return comp;
    }

    // Gives node n its deck name; a phase index puts the phase letters on.
    static void Name(TRorazodComp* c, int n, const char* deck, int phaseIndex = 0) {
        TNode* node = c->GetNode(n);
        node->DeckName = QString::fromLatin1(deck);
        node->PhaseIndex = static_cast<uint8_t>(phaseIndex);
    }

    std::unique_ptr<TSolverComp> Make(const TRorazodComp* c) { return MakeSolverComp(run, *c); }

    testsupport::TempDir dir;
    test::TestCircuit circuit;
    TRunContext run;

private:
    int made_ = 0;
};

// A 100 V, 30° source at N1, 10 Ω to N2, 10 Ω to ground, a voltage probe
// at N2 that captures its steady state.
struct Rlc {
    DrawnCircuit c;
    TRorazodProbe* probe = nullptr;

    Rlc() {
        TRorazodComp* src = c.Load("AC1PH.sup", kSource,
                                   {{"TYPE", "AMP", "FREQ", "ANGLE", "UNIT", "TSTART", "TSTOP"}, {{"N", 1}}});
        const double src_data[] = {0, 100, 50, 30, 0, -1, 0};
        for (int i = 0; i < 7; ++i)
            src->SetDataValue(i + 1, src_data[i]);
        DrawnCircuit::Name(src, 1, "N1");
        TRorazodComp* r1 = c.Load("RESISTOR.sup", kBranch, {{"R"}, {{"From", 1}, {"To", 1}}});
        r1->SetDataValue(1, 10);
        DrawnCircuit::Name(r1, 1, "N1");
        DrawnCircuit::Name(r1, 2, "N2");
        TRorazodComp* r2 = c.Load("RESISTOR.sup", kBranch, {{"R"}, {{"From", 1}, {"To", 1}}});
        r2->SetDataValue(1, 10);
        DrawnCircuit::Name(r2, 1, "N2");
        TRorazodComp* p = c.Load("PROBE_V.sup", kProbeV, {{"D1", "FREQ", "TIME"}, {{"N", 1}}});
        DrawnCircuit::Name(p, 1, "N2");
        probe = dynamic_cast<TRorazodProbe*>(p);
        probe->SetMonitor(1, true);
        probe->CaptureSteadyState = true;
        c.circuit.header.DeltaT = 1e-4;
        c.circuit.header.Tmax = 2e-3;
        c.circuit.header.SysFreq = 50;
        c.circuit.header.IntegerDT = false;
    }
};


} // namespace drawn
