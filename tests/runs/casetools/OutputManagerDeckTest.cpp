// A statistical deck written while an Output Manager table holds edits: the
// deck tabulates what the components store, the table keeps its edits, and
// the deck passes the independent card checker.
#include "runs/OutputTable.h"

#include "deck/ZodFile.h"
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <QDate>

#include <gtest/gtest.h>

namespace rz {
namespace {

TEST(output_manager, ADeckWrittenWhileTheWindowHoldsEditsLeavesThemAndPassesTheCardChecker)
{
    ScriptedUiServices ui;
    CircuitDocument doc{ui};
    testsupport::TempDir dir;
    doc.Settings.ResultDir = QString::fromStdString(dir.path().string()) + QLatin1Char('/');
    doc.Header.Nenerg = 10;
    auto* c = new TRorazodComp(ObjClass::Comp, &doc.RootList);
    doc.RootList.AddObject(c);
    c->Kind = 0;
    c->SupportName = QStringLiteral("RLC");
    c->OutputEnable = true;
    // This setting gives the component two output channels: two rows in the table and the cards
    // numbered -1 and -2 in the deck.
    c->Output = 3;
    // The nodes have to exist before the loop can fetch and fill them.
    c->SetNodeCount(2);
    for (int n = 0; n < 2; ++n) {
        TNode& node = *c->Nodes.GetItem(n);
        node.NumPhases = 1;
        node.Enabled = true;
        node.Position = QPoint(100 * n, 0);
        node.DeckName = n == 0 ? QStringLiteral("NA") : QStringLiteral("NB");
        node.UserNamed = true;
    }
    c->SetDataCount(3);
    c->SetDataValue(1, 1.0);
    c->SetStatTabCount(1);
    c->SetStatTab(0, TStatTab{{1, 1, 2, 2}});
    // Entry 2 is the base of group 2, the group stored for both channels, and appears as "400." on
    // both cards.
    doc.Header.Scaling[2] = 400;

    TOutputTable window;
    window.Build(doc.RootList, doc.Header);
    ASSERT_EQ(window.Count(), 2);
    // Each edit would show in the deck if the window were its source: channel 1 would be off or in
    // group 7, and channel 2 would have 12.5 in place of 400.
    window.Rows()[0].On = false;
    window.Rows()[0].Group = QStringLiteral("7");
    window.Rows()[1].PuScaling = QStringLiteral("12.5");
    // A plain auto makes a copy, so later changes to the window's rows cannot alter what they are
    // compared with.
    const auto edited = window.Rows();

    TZodFile zod(doc);
    // A fixed date keeps the deck independent of the day the test runs.
    zod.Today = [] { return QDate(2024, 1, 2); };
    // The writer works from the object list and header handed over by the deck file and captures
    // nothing, so the window cannot influence it.
    zod.Writers.StatisticalTabulation = [](TZodFile& z) { return GetStatisticalTabulation(*z.ObjectList, z.Header); };
    const std::string deck = (dir / "stat.zod").string();
    ASSERT_TRUE(zod.WriteZodFile(QString::fromStdString(deck), false, false, 0)) << ui.messages().join(u'\n').toStdString();

    for (size_t i = 0; i < edited.size(); ++i) {
        EXPECT_EQ(window.Rows()[i].On, edited[i].On);
        EXPECT_EQ(window.Rows()[i].Group, edited[i].Group);
        EXPECT_EQ(window.Rows()[i].PuScaling, edited[i].PuScaling);
    }
    const std::string text = testsupport::readFile(deck);
    // The stored settings: both channels on in group 2 with base 400.
    EXPECT_NE(text.find("-1        400.NA    NB    \r\n"), std::string::npos) << text;
    // The node names fill six columns each, so NA and NB are followed by four blanks, and the line
    // ends with CR and LF.
    EXPECT_NE(text.find("-2        400.NA    NB    \r\n"), std::string::npos) << text;
    // The checker runs as a separate program; its exit code decides, and its output is shown on
    // failure.
    std::string out;
    EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests" / "tools" / "card_lint.py").string(), deck},
                                      &out),
              0)
        << out;
}

} // namespace
} // namespace rz
