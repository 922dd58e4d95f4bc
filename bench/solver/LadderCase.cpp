#include "LadderCase.h"

#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/components/ComponentClasses.h"
#include "model/components/Probe.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>

using namespace rz;

namespace rzbench {
namespace {

std::string Node(char kind, int k) { return std::string(1, kind) + std::to_string(k); }
std::string MeshNode(const MeshCase& mc, int i, int j) { return Node('N', i * mc.side + j); }

class Placer {
public:
    explicit Placer(CircuitDocument& doc) : doc_(doc) {}

    TRorazodComp* place(const char* support, std::initializer_list<std::pair<int, double>> data,
                        std::initializer_list<std::string> nodes) {
        const QString name = QString::fromLatin1(support) + QStringLiteral(".sup");
        std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOf(name), &doc_.RootList);
        auto* c = dynamic_cast<TRorazodComp*>(obj.get());
        if (!c)
            throw std::runtime_error(std::string(support) + " makes no component");
        ++count_;
        c->LoadSupport(name, QPoint(40 * (count_ % 200), 40 * (count_ / 200)), false, true);
        c->Id = QStringLiteral("C%1").arg(count_);
        for (const auto& [index, value] : data)
            c->SetDataValue(index, value);
        int n = 0;
        for (const std::string& node : nodes) {
            ++n;
            if (!node.empty()) {
                c->GetNode(n)->DeckName = QString::fromStdString(node);
                c->GetNode(n)->UserNamed = true;
            }
        }
        doc_.RootList.AddObject(obj.release());
        return c;
    }

private:
    ObjClass ClassOf(const QString& name) {
        bool ok = false;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui_, name, true, ok);
        if (!ok)
            throw std::runtime_error("the library has no " + name.toStdString());
        return ClassOfSupportKind(t->Kind);
    }

    CircuitDocument& doc_;
    ScriptedUiServices ui_;
    int count_ = 0;
};

} // namespace

void WriteLadderProject(const LadderCase& lc, const std::filesystem::path& library, const std::filesystem::path& file) {
    RegisterComponentClasses();
    if (!OpenComponentLibrary(QString::fromStdString(library.string())))
        throw std::runtime_error("cannot open the component library " + library.string());
    ScriptedUiServices ui;
    {
        CircuitDocument doc(ui);
        Placer p(doc);
        // Type 0 (voltage), 1000 V, 50 Hz; on before zero, or at zero from rest.
        p.place("AC1PH", {{1, 0}, {2, 1000}, {3, 50}, {4, 0}, {5, 0}, {6, lc.fromRest ? 0.0 : -1.0}, {7, 1000}},
                {Node('A', 0)});
        for (int k = 1; k <= lc.sections; ++k) {
            p.place("RESISTOR", {{1, lc.r}}, {Node('A', k - 1), Node('M', k)});
            // mH and µF: the project's Xopt and Copt are 0.
            p.place("IND_RP", {{1, lc.l * 1e3}, {2, 0}}, {Node('M', k), Node('A', k)});
            p.place("CAP_RS", {{1, lc.c * 1e6}, {2, 0}}, {Node('A', k), ""});
        }
        auto* probe = dynamic_cast<TRorazodProbe*>(p.place("PROBE_V", {}, {Node('A', lc.sections)}));
        if (!probe)
            throw std::runtime_error("PROBE_V makes no probe");
        probe->SetMonitor(1, true);
        doc.Header.DeltaT = lc.dt;
        doc.Header.Tmax = lc.dt * lc.steps;
        doc.Header.SysFreq = 50;
        doc.Header.Xopt = 0;
        doc.Header.Copt = 0;
        doc.Header.IPlot = 1;
        doc.Header.IntegerDT = false;
        const QString name = QString::fromStdString(file.string());
        doc.FileName = name;
        if (!doc.WriteProjectFile(name, false))
            throw std::runtime_error("cannot write " + file.string());
    }
    CloseComponentLibrary();
}

void WriteMeshProject(const MeshCase& mc, const std::filesystem::path& library, const std::filesystem::path& file) {
    RegisterComponentClasses();
    if (!OpenComponentLibrary(QString::fromStdString(library.string())))
        throw std::runtime_error("cannot open the component library " + library.string());
    ScriptedUiServices ui;
    {
        CircuitDocument doc(ui);
        Placer p(doc);
        p.place("AC1PH", {{1, 0}, {2, 1000}, {3, 50}, {4, 0}, {5, 0}, {6, 0}, {7, 1000}}, {MeshNode(mc, 0, 0)});
        for (int i = 0; i < mc.side; ++i)
            for (int j = 0; j < mc.side; ++j) {
                const std::string n = MeshNode(mc, i, j);
                if (j + 1 < mc.side)
                    p.place("IND_RP", {{1, mc.l * 1e3}, {2, 0}}, {n, MeshNode(mc, i, j + 1)});
                if (i + 1 < mc.side)
                    p.place("IND_RP", {{1, mc.l * 1e3}, {2, 0}}, {n, MeshNode(mc, i + 1, j)});
                p.place("CAP_RS", {{1, mc.c * 1e6}, {2, 0}}, {n, ""});
            }
        auto* probe =
            dynamic_cast<TRorazodProbe*>(p.place("PROBE_V", {}, {MeshNode(mc, mc.side - 1, mc.side - 1)}));
        if (!probe)
            throw std::runtime_error("PROBE_V makes no probe");
        probe->SetMonitor(1, true);
        doc.Header.DeltaT = mc.dt;
        doc.Header.Tmax = mc.dt * mc.steps;
        doc.Header.SysFreq = 50;
        doc.Header.Xopt = 0;
        doc.Header.Copt = 0;
        doc.Header.IPlot = 1;
        doc.Header.IntegerDT = false;
        const QString name = QString::fromStdString(file.string());
        doc.FileName = name;
        if (!doc.WriteProjectFile(name, false))
            throw std::runtime_error("cannot write " + file.string());
    }
    CloseComponentLibrary();
}

void WriteMeshDeck(const MeshCase& mc, const std::filesystem::path& file) {
    std::ofstream f(file);
    f << "mesh\nV1 " << MeshNode(mc, 0, 0) << " 0 sin(0 1000 50 0 0 90)\n";
    int k = 0;
    for (int i = 0; i < mc.side; ++i)
        for (int j = 0; j < mc.side; ++j) {
            const std::string n = MeshNode(mc, i, j);
            if (j + 1 < mc.side)
                f << 'L' << ++k << ' ' << n << ' ' << MeshNode(mc, i, j + 1) << ' ' << mc.l << '\n';
            if (i + 1 < mc.side)
                f << 'L' << ++k << ' ' << n << ' ' << MeshNode(mc, i + 1, j) << ' ' << mc.l << '\n';
            f << 'C' << i * mc.side + j << ' ' << n << " 0 " << mc.c << '\n';
        }
    const std::string far = MeshNode(mc, mc.side - 1, mc.side - 1);
    f << ".control\nsave v(" << far << ")\ntran " << mc.dt << ' ' << mc.dt * mc.steps << " 0 " << mc.dt
      << " uic\n.endc\n.end\n";
    if (!f)
        throw std::runtime_error("cannot write " + file.string());
}

void WriteLadderDeck(const LadderCase& lc, const std::filesystem::path& file) {
    std::ofstream f(file);
    f << "ladder\nV1 A0 0 sin(0 1000 50 0 0 90)\n";
    for (int k = 1; k <= lc.sections; ++k)
        f << 'R' << k << ' ' << Node('A', k - 1) << ' ' << Node('M', k) << ' ' << lc.r << "\nL" << k << ' '
          << Node('M', k) << ' ' << Node('A', k) << ' ' << lc.l << "\nC" << k << ' ' << Node('A', k) << " 0 " << lc.c
          << '\n';
    f << ".control\nsave " << "v(" << Node('A', lc.sections) << ")\ntran " << lc.dt << ' ' << lc.dt * lc.steps << " 0 " << lc.dt << " uic\n.endc\n.end\n";
    if (!f)
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace rzbench
