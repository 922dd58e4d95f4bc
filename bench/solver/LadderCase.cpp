/*
 * Writes each test circuit in two forms: a project, built by placing library components in a
 * CircuitDocument, and a deck printed directly as text. Both forms of a circuit take their node
 * names from the same function and walk the sections or mesh nodes in the same order, so a change
 * to one writer has to be made in its partner too. Connections exist only through equal node
 * names; drawing positions carry no meaning. The project writers open the component library, build
 * and save the document, and close the library last. Failures are thrown as std::runtime_error.
 */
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

// Node names hold six characters at most: a letter and the number in base 36.
std::string MeshNode(int k) {
    // Digits come out lowest first, so each goes in at the front. The do-while gives node 0 a
    // digit as well: 0 is N0, 35 is NZ, 36 is N10 and 2024, the last node of a mesh of side 45, is
    // N1K8. Five digits after the letter are enough for 36^5, about 60 million nodes.
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[k % 36]);
        k /= 36;
    } while (k > 0);
    return "N" + digits;
}

// Adds components to one document, which must outlive it. The running count gives each component
// both its position and its Id, so a document should be filled through a single Placer.
class Placer {
public:
    explicit Placer(CircuitDocument& doc) : doc_(doc) {}

    // Each data pair is an index and its value. Node names go to the terminals in order, and an
    // empty name grounds its terminal. The returned pointer belongs to the document's list, not to
    // the caller.
    TRorazodComp* place(const char* support, std::initializer_list<std::pair<int, double>> data,
                        std::initializer_list<std::string> nodes) {
        const QString name = QString::fromLatin1(support) + QStringLiteral(".sup");
        // Held by the unique_ptr until the list takes it over at the end, so an exception on the
        // way frees the component.
        std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOf(name), &doc_.RootList);
        auto* c = dynamic_cast<TRorazodComp*>(obj.get());
        if (!c)
            throw std::runtime_error(std::string(support) + " makes no component");
        // Counted before use, so the first component is C1 at (100, 0). Rows hold 200: C199 stands
        // at (19900, 0) and C200 at (0, 100).
        ++count_;
        // Far enough apart that no two terminals meet: the nodes are joined
        // by their names alone, as the deck joins them.
        c->LoadSupport(name, QPoint(100 * (count_ % 200), 100 * (count_ / 200)), false, true);
        c->Id = QStringLiteral("C%1").arg(count_);
        for (const auto& [index, value] : data)
            c->SetDataValue(index, value);
        int n = 0;
        for (const std::string& node : nodes) {
            // Terminals are numbered from 1 in GetNode, hence the increment before use.
            ++n;
            if (!node.empty()) {
                c->GetNode(n)->DeckName = QString::fromStdString(node);
                c->GetNode(n)->UserNamed = true;
            } else {
                c->GetNode(n)->Ground = 1;
            }
        }
        doc_.RootList.AddObject(obj.release());
        return c;
    }

private:
    // The template is loaded just to learn its kind, which decides the class to create, and is
    // dropped on return. It also catches a support name the library lacks before any object is
    // made.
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

void SetRunHeader(CircuitDocument& doc, double dt, int steps) {
    // One name on terminals drawn apart is one node, as in the deck: the
    // compile takes it so without asking.
    doc.Header.CompileSkip2 = true;
    doc.Header.DeltaT = dt;
    // The end time follows from the step count: 1000 steps of 1e-6 s give 1e-3 s.
    doc.Header.Tmax = dt * steps;
    doc.Header.SysFreq = 50;
    doc.Header.Xopt = 0;
    doc.Header.Copt = 0;
    doc.Header.IPlot = 1;
    doc.Header.IntegerDT = false;
}

void WriteDocument(CircuitDocument& doc, const std::filesystem::path& file) {
    const QString name = QString::fromStdString(file.string());
    doc.FileName = name;
    if (!doc.WriteProjectFile(name, false))
        throw std::runtime_error("cannot write " + file.string());
}

// The cast is needed to reach SetMonitor, as place returns the general component type.
void PlaceProbe(Placer& p, const std::string& node) {
    auto* probe = dynamic_cast<TRorazodProbe*>(p.place("PROBE_V", {}, {node}));
    if (!probe)
        throw std::runtime_error("PROBE_V makes no probe");
    probe->SetMonitor(1, true);
}

void OpenLibrary(const std::filesystem::path& library) {
    RegisterComponentClasses();
    if (!OpenComponentLibrary(QString::fromStdString(library.string())))
        throw std::runtime_error("cannot open the component library " + library.string());
}

} // namespace

void WriteLadderProject(const LadderCase& lc, const std::filesystem::path& library, const std::filesystem::path& file) {
    OpenLibrary(library);
    ScriptedUiServices ui;
    {
        // The inner block destroys the document, and the components in it, before the library they
        // came from is closed.
        CircuitDocument doc(ui);
        Placer p(doc);
        // Type 0 (voltage), 1000 V, 50 Hz; on before zero, or at zero from rest.
        p.place("AC1PH", {{1, 0}, {2, 1000}, {3, 50}, {4, 0}, {5, 0}, {6, lc.fromRest ? 0.0 : -1.0}, {7, 1000}},
                {Node('A', 0)});
        // Section k starts at A(k-1), where the section before it ended, so the sections chain
        // through that shared name. Each adds three components: 1000 sections with the source and
        // the probe make 3002.
        for (int k = 1; k <= lc.sections; ++k) {
            p.place("RESISTOR", {{1, lc.r}}, {Node('A', k - 1), Node('M', k)});
            // mH and µF: the project's Xopt and Copt are 0.
            p.place("IND_RP", {{1, lc.l * 1e3}, {2, 0}}, {Node('M', k), Node('A', k)});
            p.place("CAP_RS", {{1, lc.c * 1e6}, {2, 0}}, {Node('A', k), ""});
        }
        PlaceProbe(p, Node('A', lc.sections));
        SetRunHeader(doc, lc.dt, lc.steps);
        WriteDocument(doc, file);
    }
    CloseComponentLibrary();
}

// Does not look at fromRest: this deck starts from rest in either case, so the two forms describe
// the same run only when fromRest is set.
void WriteLadderDeck(const LadderCase& lc, const std::filesystem::path& file) {
    std::ofstream f(file);
    // The first line of a SPICE deck is its title and is not read as an element. The sine's phase
    // of 90 degrees makes it a cosine, so the source stands at 1000 V at time zero.
    f << "ladder\nV1 A0 0 sin(0 1000 50 0 0 90)\n";
    for (int k = 1; k <= lc.sections; ++k)
        f << 'R' << k << ' ' << Node('A', k - 1) << ' ' << Node('M', k) << ' ' << lc.r << "\nL" << k << ' '
          << Node('M', k) << ' ' << Node('A', k) << ' ' << lc.l << "\nC" << k << ' ' << Node('A', k) << " 0 " << lc.c
          << '\n';
    // The tran values are the step, the end time, the start of output and the largest step. With
    // uic the run starts from the initial conditions without solving an operating point first.
    f << ".control\nsave " << "v(" << Node('A', lc.sections) << ")\ntran " << lc.dt << ' ' << lc.dt * lc.steps << " 0 " << lc.dt << " uic\n.endc\n.end\n";
    if (!f)
        throw std::runtime_error("cannot write " + file.string());
}

void WriteMeshProject(const MeshCase& mc, const std::filesystem::path& library, const std::filesystem::path& file) {
    OpenLibrary(library);
    ScriptedUiServices ui;
    {
        CircuitDocument doc(ui);
        Placer p(doc);
        const int n = mc.side;
        // The sixth value is 0, the one the ladder uses for a start from rest.
        p.place("AC1PH", {{1, 0}, {2, 1000}, {3, 50}, {4, 0}, {5, 0}, {6, 0.0}, {7, 1000}}, {MeshNode(0)});
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Nodes are numbered row by row: with n = 45, x = 1 and y = 2 give node 91. Each
                // node places only the resistors to its right (k + 1) and below (k + n), so no
                // pair is joined twice, and the two tests stop at the edges. Side 45 gives 2 * 45
                // * 44 = 3960 resistors and 2025 capacitors.
                const int k = y * n + x;
                if (x + 1 < n)
                    p.place("RESISTOR", {{1, mc.r}}, {MeshNode(k), MeshNode(k + 1)});
                if (y + 1 < n)
                    p.place("RESISTOR", {{1, mc.r}}, {MeshNode(k), MeshNode(k + n)});
                p.place("CAP_RS", {{1, mc.c * 1e6}, {2, 0}}, {MeshNode(k), ""});
            }
        PlaceProbe(p, MeshNode(n * n - 1));
        SetRunHeader(doc, mc.dt, mc.steps);
        WriteDocument(doc, file);
    }
    CloseComponentLibrary();
}

void WriteMeshDeck(const MeshCase& mc, const std::filesystem::path& file) {
    std::ofstream f(file);
    f << "mesh\nV1 " << MeshNode(0) << " 0 sin(0 1000 50 0 0 90)\n";
    const int n = mc.side;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int k = y * n + x;
            // Both resistors of a node carry its number, so the prefixes RH and RV keep the
            // element names distinct.
            if (x + 1 < n)
                f << "RH" << k << ' ' << MeshNode(k) << ' ' << MeshNode(k + 1) << ' ' << mc.r << '\n';
            if (y + 1 < n)
                f << "RV" << k << ' ' << MeshNode(k) << ' ' << MeshNode(k + n) << ' ' << mc.r << '\n';
            f << 'C' << k << ' ' << MeshNode(k) << " 0 " << mc.c << '\n';
        }
    f << ".control\nsave v(" << MeshNode(n * n - 1) << ")\ntran " << mc.dt << ' ' << mc.dt * mc.steps << " 0 "
      << mc.dt << " uic\n.endc\n.end\n";
    if (!f)
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace rzbench
