#include "StudyCase.h"

#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "linecable/model/LCCComponent.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/components/ComponentClasses.h"
#include "model/components/Probe.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

using namespace rz;

namespace rzbench {
namespace {

// Node names hold six characters at most: a letter, the feeder and the
// section in two digits.
std::string Node(char kind, int feeder, int section) {
    const std::string s = std::to_string(section);
    return std::string(1, kind) + std::to_string(feeder) + (section < 10 ? "0" : "") + s;
}

class Placer {
public:
    explicit Placer(CircuitDocument& doc) : doc_(doc) {}

    // A three-phase component: every three-phase terminal is the node's
    // phases A, B, C; an empty name grounds the terminal.
    TRorazodComp* place(const char* support, std::initializer_list<std::pair<int, double>> data,
                        std::initializer_list<std::string> nodes) {
        const QString name = QString::fromLatin1(support) + QStringLiteral(".sup");
        bool ok = false;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui_, name, true, ok);
        if (!ok)
            throw std::runtime_error("the library has no " + name.toStdString());
        std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc_.RootList);
        auto* c = dynamic_cast<TRorazodComp*>(obj.get());
        if (!c)
            throw std::runtime_error(std::string(support) + " makes no component");
        ++count_;
        // Far enough apart that no two terminals meet: the nodes are joined
        // by their names alone, as the deck joins them.
        c->LoadSupport(name, QPoint(100 * (count_ % 100), 100 * (count_ / 100)), false, true);
        c->Id = QStringLiteral("%1%2").arg(QString::fromLatin1(support).left(3)).arg(count_);
        for (const auto& [index, value] : data)
            c->SetDataValue(index, value);
        int n = 0;
        for (const std::string& node : nodes) {
            ++n;
            if (n > c->NodeCount())
                break;
            if (!node.empty()) {
                c->GetNode(n)->DeckName = QString::fromStdString(node);
                c->GetNode(n)->UserNamed = true;
            } else {
                c->GetNode(n)->Ground = 1;
            }
            if (c->GetNodeNumPhases(n) == 3)
                c->GetNode(n)->PhaseIndex = 1;
        }
        doc_.RootList.AddObject(obj.release());
        return c;
    }

private:
    CircuitDocument& doc_;
    ScriptedUiServices ui_;
    int count_ = 0;
};

// 400 kV on one tower: three conductors 3 cm across, 0.05 Ohm/km, 8 m
// apart at 20 m, 12 m at mid span, over 100 Ohm m ground.
void PlaceLine(Placer& p, const StudyCase& sc, int feeder, int section) {
    const double km = 10 + (7 * (feeder * sc.sections + section)) % 20;
    auto* lcc = dynamic_cast<TRorazodLCC*>(
        p.place("LCC", {{1, km}, {2, 50}, {3, 100}}, {Node('W', feeder, section), Node('B', feeder, section)}));
    if (!lcc)
        throw std::runtime_error("LCC makes no line/cable section");
    lcc->NumPhases = 3;
    lcc->InternalLCC = sc.internal;
    TLCCData& d = lcc->LCCData;
    d.SetNumPhases(3);
    d.ModelType = uint8_t(sc.modelType);
    // The fit's own tolerances and orders, as the dialog offers them; the
    // modes' transformation at 5 kHz, the steady state at 50 Hz; 8 decades
    // from 0.01 Hz, 10 points each.
    d.DefFitting = true;
    d.FreqMatrix.SetFloat(5000);
    d.FreqSS.SetFloat(50);
    d.IDEC = 8;
    d.IPNT = 10;
    for (int ph = 1; ph <= 3; ++ph) {
        TLine& row = d.Lines.emplace_back(uint8_t(ph));
        row.Rin.SetFloat(0);
        row.Rout.SetFloat(1.5);
        row.Resis.SetFloat(0.05);
        row.Horiz.SetFloat(8.0 * (ph - 2));
        row.Vtow.SetFloat(20);
        row.Vmid.SetFloat(12);
    }
}

} // namespace

int StudyCase::Steps() const { return static_cast<int>(std::lround(tmax / dt)); }

void WriteStudyProject(const StudyCase& sc, const std::filesystem::path& library, const std::filesystem::path& file) {
    RegisterLCCClass();
    RegisterComponentClasses();
    if (!OpenComponentLibrary(QString::fromStdString(library.string())))
        throw std::runtime_error("cannot open the component library " + library.string());
    ScriptedUiServices ui;
    {
        CircuitDocument doc(ui);
        Placer p(doc);
        // 400 kV line to line, in its steady state from before zero.
        const double peak = 400e3 * std::sqrt(2.0 / 3.0);
        TRorazodComp* source =
            p.place("ACSOURCE", {{2, peak}, {3, peak}, {4, peak}, {5, 50}, {18, 1}}, {"SRC", ""});
        source->GetNode(1)->NumPhases = 3;
        source->GetNode(1)->PhaseIndex = 1;
        const int faulted = sc.feeders / 2;
        for (int f = 0; f < sc.feeders; ++f) {
            for (int k = 1; k <= sc.sections; ++k) {
                const std::string from = k == 1 ? std::string("SRC") : Node('B', f, k - 1);
                // A breaker closed from before zero to after the end.
                p.place("SWIT_3XT", {{1, -1}, {2, 1}, {3, -1}, {4, 1}, {5, -1}, {6, 1}, {7, 0}},
                        {from, Node('W', f, k)});
                PlaceLine(p, sc, f, k);
                if (k % 5 == 0) {
                    // 400/132 kV, wye-wye with both star points grounded:
                    // per phase 231/76.2 kV, 0.5 Ohm and 100 mH on the high
                    // side, 0.05 Ohm and 10 mH on the low, 500 kOhm of core
                    // loss.
                    p.place("TRAYY_3",
                            {{3, 5e5}, {4, 0.5}, {5, 100}, {6, 400 / std::sqrt(3.0)}, {7, 0.05}, {8, 10},
                             {9, 132 / std::sqrt(3.0)}},
                            {Node('B', f, k), Node('T', f, k), "", ""});
                    // 50 MW at 132 kV.
                    const double r = 132e3 * 132e3 / 50e6;
                    p.place("RLCY3", {{1, r}, {2, 0}, {3, 0}, {4, r}, {5, 0}, {6, 0}, {7, r}, {8, 0}, {9, 0}},
                            {Node('T', f, k), ""});
                }
                if (f == faulted && k == sc.sections / 2)
                    // Phase A to ground at faultAt; B and C stay open.
                    p.place("SWIT_3XT",
                            {{1, sc.faultAt}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 0}},
                            {Node('B', f, k), ""});
            }
            auto* probe = dynamic_cast<TRorazodProbe*>(p.place("PROBE_V", {}, {Node('B', f, sc.sections)}));
            if (!probe)
                throw std::runtime_error("PROBE_V makes no probe");
            probe->GetNode(1)->NumPhases = 3;
            probe->GetNode(1)->PhaseIndex = 1;
            for (int phase = 1; phase <= 3; ++phase)
                probe->SetMonitor(phase, true);
        }
        if (sc.simulations > 1)
            doc.Vars.SetNumSim(sc.simulations);
        doc.Header.CompileSkip2 = true;
        doc.Header.DeltaT = sc.dt;
        doc.Header.Tmax = sc.tmax;
        doc.Header.SysFreq = 50;
        doc.Header.IPlot = 10;
        doc.Header.IntegerDT = false;
        const QString name = QString::fromStdString(file.string());
        doc.FileName = name;
        if (!doc.WriteProjectFile(name, false))
            throw std::runtime_error("cannot write " + file.string());
    }
    CloseComponentLibrary();
}

} // namespace rzbench
