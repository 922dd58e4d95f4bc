// Every member of the standard component library, alone in a circuit with
// its nodes named, run by the console solver: it runs with its model, or the
// run stops (status 1) naming it and writes nothing. A run that goes through
// makes an element of a known kind (a control block of a code of the block
// table) with a terminal on one of the member's nodes, or its listing says
// that the member's kind has no model and is left out; only the objects that
// join or name nodes make no element at all.
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/components/ComponentClasses.h"
#include "runs/window/LineCableLinks.h"
#include "solver/tacs/SolverTACS.h"
#include "transformers/bctran/BctranComp.h"
#include "transformers/hybrid/XfmrComp.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace library_solver_test {

using namespace rz;
namespace fs = std::filesystem;

namespace {

fs::path ArchivePath() { return testsupport::binaryDir() / "library" / "Rorazod.scl"; }
fs::path Tool(const std::string& name) { return testsupport::binaryDir() / "tools" / name / name; }

// Objects that join or name the nodes of others: the splitter and collector,
// the transpositions, the phase references, the empty group.
const std::set<std::string> kConnectionObjects = {"SPLITTER", "COLLECT", "TRANSP1", "TRANSP2", "TRANSP3",
                                                  "TRANSP4",  "ABC",     "DEF",     "GROUPDEF"};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (!l.empty())
            out.push_back(l);
    }
    return out;
}

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The terminal names of the element descriptions of a listing ("  NODES:"
// lines, six characters a name).
std::set<std::string> DescribedNodes(const std::string& listing) {
    std::set<std::string> names;
    for (const std::string& line : Lines(listing)) {
        // The hybrid transformer lists each branch as "Nodes: FROM-TO".
        if (line.rfind("Nodes: ", 0) == 0) {
            const std::string pair = line.substr(7);
            const std::size_t dash = pair.find('-');
            names.insert(pair.substr(0, dash));
            if (dash != std::string::npos)
                names.insert(pair.substr(dash + 1));
            continue;
        }
        if (line.rfind("  NODES:", 0) != 0)
            continue;
        for (std::size_t at = 8; at < line.size(); at += 6) {
            std::string n = line.substr(at, 6);
            n.erase(n.find_last_not_of(' ') + 1);
            names.insert(n);
        }
    }
    return names;
}

struct Outcome {
    int status = -1;
    std::string output, listing;
    std::vector<std::string> written;
    std::vector<std::string> nodes; // the member's named terminals
};

// The member alone in a project, its nodes N1, N2, ... (phase letters on a
// node of several phases), run by rz-solve.
Outcome RunMember(const std::string& member, const fs::path& dir) {
    Outcome o;
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    const QString name = QString::fromStdString(member);
    bool ok = false;
    const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, name, true, ok);
    EXPECT_TRUE(ok) << member;
    if (!ok)
        return o;
    std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc.RootList);
    auto* c = dynamic_cast<TRorazodComp*>(obj.get());
    EXPECT_NE(c, nullptr) << member;
    if (!c)
        return o;
    c->LoadSupport(name, QPoint(100, 100), false, true);
    c->Id = QStringLiteral("C1");
    for (int n = 1; n <= c->NodeCount(); ++n) {
        TNode* node = c->GetNode(n);
        node->DeckName = QStringLiteral("N%1").arg(n);
        node->UserNamed = true;
        node->PhaseIndex = c->GetNodeNumPhases(n) > 1 ? 1 : 0;
        if (node->Enabled)
            for (int p = 1; p <= c->GetNodeNumPhases(n); ++p)
                o.nodes.push_back(c->GetNodeName(n, p, false).toStdString());
    }
    doc.RootList.AddObject(obj.release());
    doc.Header.DeltaT = 1e-5;
    doc.Header.Tmax = 1e-4;
    fs::create_directories(dir);
    const fs::path project = dir / "member.qcp";
    EXPECT_TRUE(doc.WriteProjectFile(QString::fromStdString(project.string()), false)) << member;
    const fs::path out = dir / "out";
    o.status = testsupport::runCommand({Tool("rz-solve").string(), "--library", ArchivePath().string(), "--out",
                                        out.string(), project.string()},
                                       &o.output, true);
    if (fs::exists(out))
        for (const auto& e : fs::recursive_directory_iterator(out))
            o.written.push_back(fs::relative(e.path(), out).string());
    if (fs::exists(out / "memberI.lis"))
        o.listing = testsupport::readFile(out / "memberI.lis");
    return o;
}

} // namespace

TEST(LibrarySolver, EveryMemberRunsWithItsModelOrIsRefusedByName) {
    RegisterComponentClasses();
    RegisterXfmrClass();
    RegisterBctranClass();
    RegisterRunLineCableClass();
    ASSERT_TRUE(OpenComponentLibrary(QString::fromStdString(ArchivePath().string())));
    std::string list;
    ASSERT_EQ(testsupport::runCommand({Tool("rz-lib").string(), "list", ArchivePath().string()}, &list, false), 0);
    const std::vector<std::string> members = Lines(list);
    ASSERT_GT(members.size(), 250u);
    testsupport::TempDir tmp;
    std::map<std::string, std::vector<std::string>> summary;
    for (const std::string& member : members) {
        SCOPED_TRACE(member);
        const std::string bare = Upper(fs::path(member).stem().string());
        Outcome o = RunMember(member, tmp / bare);
        if (o.status == 1 && o.output.find("the circuit was not run") != std::string::npos) {
            // Refused before its run by the steps the window takes first (a
            // transposition or bus bar alone, a template that does not
            // exist): what the window asks about stops the console.
            EXPECT_EQ(o.written, std::vector<std::string>{}) << o.output;
            summary["refused by the compile or its preparation"].push_back(bare + " (" + Lines(o.output).front() + ")");
            continue;
        }
        if (o.status == 1) {
            // Stopped, by name: before its run, with nothing written, or in
            // its run (its data make a block's function fail), with the
            // files of the steps it made.
            EXPECT_NE(o.output.find("C1"), std::string::npos) << o.output;
            // A line/cable section's model is tried by the engine first, as
            // the window does: its data case stays in its case folder for
            // the user to look at.
            std::erase_if(o.written, [](const std::string& f) { return f == "1" || f == "1/C1.dat"; });
            if (!o.written.empty()) {
                EXPECT_FALSE(o.listing.empty()) << o.output;
                summary["stops in its run"].push_back(bare + " (" + Lines(o.output).back() + ")");
                continue;
            }
            const bool noModel = o.output.find("has no model for component C1") != std::string::npos;
            summary[noModel ? "refused, no model" : "refused by its data"].push_back(
                noModel ? bare : bare + " (" + Lines(o.output).back() + ")");
            continue;
        }
        ASSERT_EQ(o.status, 0) << o.output;
        // No element of an unknown kind, and none of the plain base class,
        // stands for a member.
        EXPECT_EQ(o.listing.find("cnUnknown created."), std::string::npos) << o.listing;
        EXPECT_EQ(o.listing.find("TSolverComp."), std::string::npos) << o.listing;
        if (o.listing.find(" created.") == std::string::npos) {
            EXPECT_TRUE(kConnectionObjects.count(bare)) << "no element for " << bare << "\n" << o.listing;
            summary["joins or names nodes"].push_back(bare);
            continue;
        }
        // A member the solver has no model for is refused by name, never
        // left out of a run that goes on without it.
        EXPECT_EQ(o.listing.find("is left out."), std::string::npos) << o.listing;
        EXPECT_EQ(o.listing.find("its output stays 0"), std::string::npos) << o.listing;
        // A control block of a name the block table does not hold would
        // only write 0.
        if (o.listing.find("TSolverTACS.") != std::string::npos) {
            EXPECT_NE(solver::TSolverTACS::BlockCode(bare), 0) << bare;
        }
        const std::set<std::string> described = DescribedNodes(o.listing);
        bool onNode = o.nodes.empty();
        for (const std::string& n : o.nodes)
            onNode = onNode || described.count(n) > 0;
        EXPECT_TRUE(onNode) << "no terminal on a node of " << bare << "\n" << o.listing;
        summary["runs"].push_back(bare);
    }
    for (const auto& [what, names] : summary) {
        std::string line;
        for (const std::string& n : names)
            line += (n.find(' ') == std::string::npos ? " " : "\n    ") + n;
        std::cout << "[ solver   ] " << what << " (" << names.size() << "):" << line << "\n";
    }
    CloseComponentLibrary();
    ComponentLibrary().ClearFileName();
}

} // namespace library_solver_test
