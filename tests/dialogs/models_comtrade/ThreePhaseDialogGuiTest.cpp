// The three-phase objects' dialog: it edits a clone of the component and
// hands it over on OK only; renamed nodes are drawn red.
#include "dialogs/models/ThreePhaseLogic.h"
#include "dialogs/models/gui/PhaseAndType94Dialogs.h"
#include "dialogs/models/gui/ThreePhaseForm.h"
#include "model/CompEditors.h"
#include "model/Components.h"
#include "tests/dialogs/compdata/CompDataFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace three_phase_dialog_test {

using namespace rz;
using namespace compdatatest;

struct Splitter : Circuit {
    TRorazodComp* sp = nullptr;
    Splitter()
    {
        sp = AddLibrary(QStringLiteral("SPLITTER"));
        // Only node 1 gets a name here, so the tests can tell a name that was there from one typed
        // in the grid.
        sp->GetNode(1)->DeckName = QStringLiteral("BUS");
    }
    // Can be called again on the same circuit: clearing the editors drops the earlier callback, so
    // the next EditData runs the new one.
    void useForm(const std::function<bool(TThreePhaseForm&)>& modal)
    {
        doc.Editors().Clear();
        PhaseAndType94Modals modals;
        modals.ThreePhase = modal;
        RegisterPhaseAndType94Dialogs(doc.Editors(), ui, {}, {}, {}, modals);
    }
};

TEST(ThreePhaseDialog, ShowsTheNodesAndRunsInPlace)
{
    // Belongs with the check on Op below: although the dialog runs in place, the form must work on
    // a component other than c.sp.
    EXPECT_TRUE(EditsInPlace(CompDialog::ThreePhase));
    Splitter c;
    c.useForm([&](TThreePhaseForm& f) {
        const ThreePhaseFormLogic& l = f.Logic();
        EXPECT_EQ(f.windowTitle(), "Component: SPLITTER");
        EXPECT_NE(l.Op(), c.sp);  // a clone of its own
        // One row per node, with row 0 for node 1. Column 1 shows A..C for the three-phase node
        // and 1 for the single-phase one after it.
        EXPECT_EQ(f.NodeGrid->rowCount(), 4);
        EXPECT_EQ(f.NodeGrid->item(0, 0)->text(), "ABC");
        EXPECT_EQ(f.NodeGrid->item(0, 1)->text(), "A..C");
        EXPECT_EQ(f.NodeGrid->item(0, 2)->text(), "BUS");
        EXPECT_EQ(f.NodeGrid->item(1, 1)->text(), "1");
        EXPECT_EQ(f.NodeGrid->currentRow(), 0);
        return false;
    });
    EXPECT_FALSE(c.sp->EditData());
}

TEST(ThreePhaseDialog, ARenamedNodeIsRedAndUserNamed)
{
    Splitter c;
    c.useForm([](TThreePhaseForm& f) {
        // Setting the cell text acts like typing, and the colour must follow at once, before OK.
        // The blanks are trimmed and FEEDERX, seven characters, is then cut to FEEDER.
        f.NodeGrid->item(1, 2)->setText(QStringLiteral("  FEEDERX "));
        // Nodes count from 1 and grid rows from 0, so node 2 is row 1.
        EXPECT_EQ(f.Logic().NameColourOf(2), ThreePhaseFormLogic::NameColour::UserNamed);
        EXPECT_EQ(f.NodeGrid->item(1, 2)->foreground().color(), QColor(Qt::red));
        EXPECT_EQ(f.NodeGrid->item(2, 2)->foreground().color(), QColor(Qt::black));
        f.OrderEdit->setText(QStringLiteral("7"));
        f.LabelEdit->setText(QStringLiteral(" split "));
        f.CapAngleBtn->click();
        f.OkBtn->click();
        return f.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(c.sp->EditData());
    EXPECT_EQ(c.sp->GetNode(2)->DeckName, "FEEDER");  // six characters at most
    EXPECT_TRUE(c.sp->GetNode(2)->UserNamed);
    EXPECT_TRUE(c.sp->IsNodeUserNamed(2));
    EXPECT_EQ(c.sp->Order, 7);
    EXPECT_EQ(c.sp->Caption.get(), "split");
    // The result of one click on the angle button.
    EXPECT_EQ(c.sp->CapAngl, 90);
    EXPECT_FALSE(c.sp->Unopened);

    // Opened again, the name is red; emptied, the mark goes.
    c.useForm([](TThreePhaseForm& f) {
        EXPECT_EQ(f.NodeGrid->item(1, 2)->foreground().color(), QColor(Qt::red));
        // An empty name cannot count as the user's own, so the colour returns to plain at once and
        // OK clears UserNamed.
        f.NodeGrid->item(1, 2)->setText(QString());
        EXPECT_EQ(f.Logic().NameColourOf(2), ThreePhaseFormLogic::NameColour::Plain);
        f.OrderEdit->setText(QStringLiteral("x"));  // not an integer: the order stays
        f.OkBtn->click();
        return f.result() == QDialog::Accepted;
    });
    // OK still succeeds with the unreadable order; only that field keeps its old value of 7.
    ASSERT_TRUE(c.sp->EditData());
    EXPECT_EQ(c.sp->GetNode(2)->DeckName, "");
    EXPECT_FALSE(c.sp->GetNode(2)->UserNamed);
    EXPECT_EQ(c.sp->Order, 7);
}

TEST(ThreePhaseDialog, CancelLeavesTheStreamByteIdentical)
{
    Splitter c;
    c.sp->Comment = QStringLiteral("kept");
    // Taken after the comment is set, so the stream to be matched already holds "kept".
    const QByteArray before = c.Stream();
    c.useForm([](TThreePhaseForm& f) {
        // The edits touch the grid, the text fields, a check box and the angle button, so a change
        // written straight to the original would show in the stream.
        f.NodeGrid->item(0, 2)->setText(QStringLiteral("OTHER"));
        f.NodeGrid->item(3, 2)->setText(QStringLiteral("PC"));
        f.CommentLine->setText(QStringLiteral("changed"));
        f.LabelEdit->setText(QStringLiteral("x"));
        f.OrderEdit->setText(QStringLiteral("12"));
        f.cbHide->click();
        f.CapAngleBtn->click();
        // Reading the grid into the clone, as OK does, and then cancelling.
        f.ReadState();
        // Follows ReadState, which takes in what the widgets hold; the clone is then fully changed
        // when Cancel comes.
        f.Logic().GetCompData();
        f.CancelBtn->click();
        return f.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(c.sp->EditData());
    // Comparing the whole stream covers the saved fields together, without a check for each one
    // edited above.
    EXPECT_EQ(c.Stream(), before);
}

} // namespace three_phase_dialog_test
