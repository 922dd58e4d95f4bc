// What a user types reaches the window's two runs, the deck it writes and
// its Run Solver, as on the console tools: a Variable that gives no number
// and an expression over a name no Variable defines are refused by both,
// naming the component, the item and the text; an empty item runs as 0 and
// both say so.
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "model/Traversal.h"
#include "runs/window/CircuitRuns.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "solver/SolverController.h"
#include "tests/support/StandinRecord.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace typed_values_window_runs_test {

using namespace rz;
using namespace testsupport;

namespace {

class Host : public TRunWindowHost {
public:
    void SetRunState(bool) override {}
    void ShowTextModal(const QString&) override {}
    void TextEdit(const QString&) override {}
    bool CancelRequested() override { return false; }
};

TRorazodComp* Component(CircuitDocument& doc, const QString& id)
{
    TCompScan scan(doc.RootList);
    while (TRorazodComp* c = scan.Next())
        if (c->Id == id)
            return c;
    return nullptr;
}

} // namespace

TEST(Typed_values_window_runs, BothRunsOfTheWindowRefuseWhatGivesNoNumberAndNameAnEmptyItem)
{
    const struct {
        const char* variables;
        const char* item;  // RESI2's R; empty: as the example has it
        const char* phase; // the source's phase; null: as the example has it
        const char* says;
        bool runs;
    } cases[] = {
        {"RX=1e400", "RX", nullptr,
         "RESI2 (RESISTOR): its data item 1 R = RX: the Variable RX = 1E400 gives no number (Floating point overflow)",
         false},
        {"RX=RX", "RX", nullptr, "RESI2 (RESISTOR): its data item 1 R = RX: the Variable RX = RX gives no number (it "
                                 "refers to itself)",
         false},
        {"RX=abc", "RX", nullptr,
         "RESI2 (RESISTOR): its data item 1 R = RX: the Variable RX = ABC gives no number (ABC is defined by no "
         "Variable above it)",
         false},
        {"RX=-abc", "RX", nullptr,
         "RESI2 (RESISTOR): its data item 1 R = RX: the Variable RX = -ABC gives no number (ABC is defined by no "
         "Variable above it)",
         false},
        {"", "2*abc", nullptr, "RESI2 (RESISTOR): its data item 1 R = 2*abc: ABC is no Variable of the project", false},
        {"", "-abc", nullptr, "RESI2 (RESISTOR): its data item 1 R = -abc: ABC is no Variable of the project", false},
        {"", "", "", "Pha of AC1P1 is empty: taken as 0", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.variables) + " / " + k.item);
        TempDir tmp;
        ScriptedUiServices ui;
        TSettings settings{ui};
        settings.SolverSettings.ShowDebugWindow = false;
        CircuitDocument doc(ui);
        ASSERT_TRUE(doc.OpenProjectFile(QString::fromStdString((sourceDir() / "examples" / "rlc.qcp").string())));
        doc.Settings.ResultDir = QString::fromStdString(tmp.path().string()) + u'/';
        // As the side bar sets them: the text alone, not read yet.
        doc.Vars.LockChange = true;
        doc.Vars.SetText(QString::fromLatin1(k.variables));
        doc.Vars.LockChange = false;
        if (*k.item)
            Component(doc, QStringLiteral("RESI2"))->SetDataTextQuiet(1, QString::fromLatin1(k.item));
        if (k.phase) {
            TRorazodComp* source = Component(doc, QStringLiteral("AC1P1"));
            ASSERT_NE(source, nullptr);
            source->GetData(4)->Value.Kind = TValue::vkNumber;
            source->GetData(4)->Value.Text = QString::fromLatin1(k.phase);
        }
        QStringList names{"rlc.zod"};
        Host host;
        TCircuitRuns runs(doc, names, settings, ui, host);

        // The deck.
        ui.clear();
        const QString deck = doc.Settings.ResultDir + "rlc.zod";
        EXPECT_EQ(runs.CompileAndWriteDeck(true, false, deck), k.runs);
        EXPECT_EQ(QFile::exists(deck), k.runs);
        const std::string deckSaid = ui.messages().join(" | ").toStdString();
        EXPECT_NE(deckSaid.find(k.says), std::string::npos) << deckSaid;

        // The run.
        ui.clear();
        runs.RunSolver();
        const solver::TSolverController& c = runs.SolverController();
        if (k.runs) {
            ASSERT_TRUE(waitUntil([&] { return c.NumSim > 0 && c.Finished >= c.NumSim; }));
            EXPECT_EQ(c.Written.size(), 2u);
        } else {
            EXPECT_EQ(c.Finished, 0);
        }
        const std::string runSaid = ui.messages().join(" | ").toStdString();
        EXPECT_NE(runSaid.find(k.says), std::string::npos) << runSaid;
        // Said once, not once a road within a run.
        EXPECT_EQ(runSaid.find(k.says), runSaid.rfind(k.says)) << runSaid;
    }
}

} // namespace typed_values_window_runs_test
