// The import dialog: grid headings, the preview read with the chosen
// delimiter, a failed read shown and leaving OK nothing to create.
#include "app/gui/ImportSystemForm.h"

#include "editor/CircuitDocument.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"

#include <QButtonGroup>
#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using namespace rz;

TEST(ImportSystemForm, ReadsThePreviewIntoTheGrids)
{
    ScriptedUiServices ui;
    TSettings settings{ui};
    TImportSystemForm f(ui, settings);
    EXPECT_EQ(f.windowTitle(), "Import power system");
    EXPECT_EQ(f.BusGrid->item(0, 2)->text(), "Vbase [kV]");
    EXPECT_EQ(f.BranchGrid->item(0, 9)->text(), "length [km]");
    EXPECT_EQ(f.BusGrid->rowCount(), 99);
    EXPECT_EQ(f.BusGrid->columnWidth(0), 30);
    EXPECT_TRUE(f.rgDelimiter->button(3)->isChecked());
    // The sample below is separated by semicolons, so button id 1 has to be checked before the
    // read; the form starts with id 3.
    f.rgDelimiter->button(1)->setChecked(true);
    // The first line gives 2 buses, 1 branch and 50 for the frequency field; two bus lines and one
    // branch line follow.
    f.PreviewMemo->setPlainText("2;1;50\n1;A;1;1;0;0;0;0;2;0;0\n2;B;1;1;0;0;0;0;2;3;4\n1;2;1;0;0;0;0;0;0;1\n");
    f.ReadTextFile();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(f.leNumBus->text(), "2");
    EXPECT_EQ(f.leFreq->text(), "50");
    // Row 0 holds the headings, so 2 buses make 3 rows, down from the initial 99.
    EXPECT_EQ(f.BusGrid->rowCount(), 3);
    EXPECT_EQ(f.BusGrid->item(2, 1)->text(), "B");
    EXPECT_EQ(f.BranchGrid->rowCount(), 2);
    EXPECT_EQ(f.BranchGrid->item(1, 2)->text(), "1");
    // A bad number: its message, and OK creates nothing.
    f.PreviewMemo->setPlainText("2;1;50\n1;A;1;1;0;0;0;0;2;0;0\n2;B;1;z;0;0;0;0;2;3;4\n");
    f.ReadTextFile();
    // Asserted because the next line indexes the first message.
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0], "'z' is not a valid floating point value");
    CircuitDocument doc(ui);
    f.AddToCircuit(doc);
    // Nothing is created even though bus A parsed and the earlier read on this same form
    // succeeded.
    EXPECT_EQ(doc.RootList.Count(), 0);
}

} // namespace
