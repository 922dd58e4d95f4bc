/*
 * Builds small circuits from library members in code and takes them down two routes: a deck text
 * through the deck writer, or a run of the built-in solver. Components are joined by giving their
 * nodes the same name. Both routes read the same document, so one circuit can be put through each
 * and the answers compared.
 */
#include "LibraryRunFixture.h"

#include "deck/ZodFile.h"
#include "model/ComponentLibrary.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/components/ComponentClasses.h"
#include "model/components/Probe.h"
#include "runs/window/LineCableLinks.h"
#include "runs/window/MachineCircuitLink.h"
#include "solver/CircuitRun.h"
#include "transformers/bctran/BctranComp.h"
#include "transformers/hybrid/XfmrComp.h"
#include "tests/support/TestFiles.h"

#include <cstdio>
#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace librun {

std::filesystem::path ArchivePath() { return testsupport::binaryDir() / "library" / "Rorazod.scl"; }

// A failed assertion here returns from this function alone; when it is called from a fixture's
// SetUp, gtest then skips the test body.
void OpenLibrary() {
    RegisterComponentClasses();
    RegisterXfmrClass();
    RegisterBctranClass();
    RegisterRunLineCableClass();
    ASSERT_TRUE(OpenComponentLibrary(QString::fromStdString(ArchivePath().string())));
}

void CloseLibrary() {
    CloseComponentLibrary();
    ComponentLibrary().ClearFileName();
}

std::vector<std::string> ArchiveMembers() {
    const auto archive = ZipArchive::load(QString::fromStdString(ArchivePath().string()));
    std::vector<std::string> out;
    for (int i = 0; i < archive->count(); ++i) {
        const QString name = archive->name(i);
        if (name.endsWith(QStringLiteral(".sup"), Qt::CaseInsensitive))
            out.push_back(name.left(name.size() - 4).toUpper().toStdString());
    }
    return out;
}

// A member whose template does not load fails the test but still gets an entry, with kind -1, so
// the list stays in step with ArchiveMembers.
std::vector<KindOf> ArchiveMemberKinds() {
    ScriptedUiServices ui;
    std::vector<KindOf> out;
    for (const std::string& m : ArchiveMembers()) {
        bool ok = false;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, QString::fromStdString(m + ".sup"), true, ok);
        EXPECT_TRUE(ok) << m;
        out.push_back({m, ok ? int(t->Kind) : -1});
    }
    return out;
}

int RunResult::Column(const std::string& name) const {
    const auto at = std::find(Names.begin(), Names.end(), name);
    return at == Names.end() ? -1 : static_cast<int>(at - Names.begin());
}

// Values holds the rows one after another, one value per name: with 3 names, column 1 of row 2 is
// at 2 * 3 + 1 = 7. An unknown name gives an empty series, not a failure.
std::vector<double> RunResult::Series(const std::string& name) const {
    std::vector<double> out;
    const int c = Column(name);
    if (c < 0)
        return out;
    const auto n = Names.size();
    for (int r = 0; r < Rows; ++r)
        out.push_back(Values[static_cast<std::size_t>(r) * n + static_cast<std::size_t>(c)]);
    return out;
}

Circuit::Circuit() : doc(std::make_unique<CircuitDocument>(ui)) {}

// The template is read first only for its kind, which picks the class to create; LoadSupport then
// fills the object. Returns null, with the test marked failed, when either step fails.
TRorazodComp* Circuit::Add(const std::string& member, const std::vector<std::string>& nodes,
                           const std::map<int, double>& data, uint8_t output) {
    const QString name = QString::fromStdString(member + ".sup");
    bool ok = false;
    const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, name, true, ok);
    EXPECT_TRUE(ok) << member;
    if (!ok)
        return nullptr;
    std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc->RootList);
    auto* c = dynamic_cast<TRorazodComp*>(obj.get());
    EXPECT_NE(c, nullptr) << member;
    if (!c)
        return nullptr;
    // The position uses the count before it is raised, the Id the count after: the 13th component
    // sits at (200, 100) and is called C13. Tests look for these Ids in messages, so the order of
    // Add calls matters.
    c->LoadSupport(name, QPoint(100 * (made_ % 10), 100 * (made_ / 10)), false, true);
    c->Id = QStringLiteral("C%1").arg(++made_);
    // Nodes beyond the given names stay as loaded, and surplus names are ignored.
    for (int n = 1; n <= c->NodeCount() && static_cast<std::size_t>(n) <= nodes.size(); ++n) {
        TNode* node = c->GetNode(n);
        node->DeckName = QString::fromStdString(nodes[static_cast<std::size_t>(n - 1)]);
        node->UserNamed = !node->DeckName.isEmpty();
        node->PhaseIndex = c->GetNodeNumPhases(n) > 1 ? 1 : 0;
    }
    for (const auto& [item, value] : data) {
        if (c->DataCount() < item)
            c->SetDataCount(item);
        // As a project file brings it: the dialog's range check is not
        // the solver's.
        c->GetData(item)->Value.SetFloat(value);
    }
    c->Output = output;
    // Ownership passes to the document's list; the pointer returned is for changing the component
    // before a run.
    doc->RootList.AddObject(obj.release());
    return c;
}

// The probe is a component like the others and takes the next C number.
void Circuit::Probe(const std::string& node) {
    auto* p = dynamic_cast<TRorazodProbe*>(Add("PROBE_V", {node}));
    ASSERT_NE(p, nullptr);
    p->SetMonitor(1, true);
}

std::vector<std::string> Circuit::Phases(const TRorazodComp& comp, int node) {
    std::vector<std::string> out;
    for (int p = 1; p <= comp.GetNodeNumPhases(node); ++p)
        out.push_back(comp.GetNodeName(node, p, false).toStdString());
    return out;
}

// Returns an empty text when the writer refuses, with its messages in `said`. The deck is read,
// and copied to `keep` if given, while the temporary directory still exists.
std::string Circuit::Deck(std::string& said, const std::filesystem::path& keep) {
    testsupport::TempDir dir;
    doc->Settings.ResultDir = QString::fromStdString(dir.path().string()) + "/";
    doc->FileName = QString::fromStdString((dir / "case.qcp").string());
    TZodFile zod(*doc);
    InstallLineCableWriters(zod.Writers);
    InstallMachineCircuitWriter(zod.Writers);
    zod.Today = [] { return QDate(2026, 12, 17); };
    // Drops earlier messages, so that `said` holds this writing's alone.
    ui.clear();
    const std::filesystem::path deck = dir / "case.zod";
    const bool written = zod.WriteZodFile(QString::fromStdString(deck.string()), false, false, 0);
    said = ui.messages().join(QStringLiteral("|")).toStdString();
    if (written && !keep.empty())
        std::filesystem::copy_file(deck, keep, std::filesystem::copy_options::overwrite_existing);
    return written ? testsupport::readFile(deck) : std::string();
}

// Timestep, end time, debug window and clock in `s` are overwritten; its other settings pass
// through. An exception while the run is being made ends in Refused, with no names or values;
// trouble during the run shows in Failed and Log.
RunResult Circuit::Run(double dt, int steps, solver::TRunSettings s) {
    RunResult r;
    s.Timestep = dt;
    s.Tmax = dt * steps;
    s.ShowDebugWindow = false;
    s.Now = 1797206400;
    r.Dt = dt;
    std::unique_ptr<solver::TSolverThread> run;
    try {
        run = solver::MakeSolverRun(doc->RootList, s, "/tmp/librun", 1);
    } catch (const std::exception& e) {
        r.Refused = e.what();
        return r;
    }
    run->Execute();
    r.Failed = run->Failed;
    r.Log = run->Log();
    r.Messages = run->Messages;
    r.Warnings = run->Warnings;
    r.Names = run->OutputNames;
    r.Rows = run->ResultRows;
    r.Values = run->Results;
    return r;
}

// A "sup" line sets the member for the "data" lines after it. Data lines lacking a name, default
// or range are skipped, and a repeated name keeps its last range.
std::map<std::pair<std::string, std::string>, std::string> TableRanges()
{
    std::ifstream in(testsupport::sourceDir() / "library" / "components.txt");
    std::map<std::pair<std::string, std::string>, std::string> ranges;
    std::string member;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word, name, dflt, range;
        words >> word;
        if (word == "sup") {
            words >> member;
            std::transform(member.begin(), member.end(), member.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
        } else if (word == "data" && (words >> std::quoted(name) >> dflt >> range))
            ranges[{member, name}] = range;
    }
    return ranges;
}

// 17 significant digits bring the same double back when read: 0.1 gives 0.10000000000000001.
std::string Fmt(double x)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", x);
    return b;
}

} // namespace librun
