// The support-file editor's form, offscreen: its pages against reviewed
// pictures, the entries, keys and closing.
#include "dialogs/library/gui/SupFileForm.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/GoldenFixture.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace rz;

namespace {

// Works the support-file editor's real widgets and checks what they show and what reaches the
// component or the file. The first test builds TSupFileForm itself and compares two of its pages
// with stored pictures. The other two go through EditCompDefinitions and EditSupportFile, whose
// callback receives the form and plays the user by editing cells and pressing keys and buttons.
// ScriptedUiServices stands in for message boxes: answers are queued before the step that asks,
// and the texts are collected for the checks.
const char* const kGolden = "tests/dialogs/library/golden";

// Saves a picture for a person to look at, and only when RZ_SHOT_DIR names a folder. The
// comparison with the golden pictures does not depend on it.
void shot(QWidget& w, const char* name)
{
    const QByteArray dir = qgetenv("RZ_SHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QString::fromLocal8Bit(dir) + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

SUPData def(const char* name, double dflt, double lo, double hi, const char* units, int page = 0)
{
    SUPData d;
    d.Name.setText(QString::fromLatin1(name));
    d.Units.setText(QString::fromLatin1(units));
    d.Default = dflt;
    d.Min = lo;
    d.Max = hi;
    d.Param = 1;
    d.Page = int8_t(page);
    d.Digits = d.DigitsHigh = 8;
    return d;
}

SUPNode node(const char* name, int kind, int x, int y, int phases)
{
    SUPNode n;
    n.Name.setText(QString::fromLatin1(name));
    n.Kind = uint8_t(kind);
    n.PosX = x;
    n.PosY = y;
    n.NumPhases = uint8_t(phases);
    n.Pos = 1;
    return n;
}

TTemplate sample()
{
    // The values exercise the display: RES has more digits than a cell shows, CAP is large enough
    // for an exponent and sits on page -1. IND and CAP have equal limits, which switches their
    // range check off. Node positions are multiples of 10, as the editor demands.
    TTemplate t;
    t.Kind = 23;
    t.SetData(1, def("RES", 1.23456789, 0, 1000, "Ohm"));
    t.SetData(2, def("IND", 0.001, 0, 0, "H"));
    t.SetData(3, def("CAP", 123456, 0, 0, "uF", -1));
    t.SetNode(1, node("FROM", 1, -20, 0, 3));
    t.SetNode(2, node("TO", 1, 20, 0, 3));
    t.SetNode(3, node("GND", 0, 0, 20, 1));
    t.Image.EditIcon().SetVectorMode(false);
    return t;
}

// Gives the component as its saved bytes, so one comparison covers all that SaveToStream writes.
QByteArray streamOf(const TRorazodComp& comp)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    comp.SaveToStream(buf);
    return b;
}

// Setting an item's text makes the table signal a change, much as typing does, so the form's own
// handler runs. Rows count from 0 here, while the template's data and nodes count from 1.
void editCell(QTableWidget* grid, int row, int col, const QString& text)
{
    grid->item(row, col)->setText(text);
}

TEST(SupFileForm, DataAndNodesPagesMatchTheirPictures)
{
    ScriptedUiServices ui;
    TSupFileForm form(nullptr, ui, {}, {});
    // The logic is loaded and started first; ShowState then carries its state into the widgets.
    form.Logic().OpenLocal(sample(), QStringLiteral("U1"));
    form.Logic().StartEditor();
    form.ShowState();
    form.show();
    // The pictures below need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit local definitions: U1"));
    EXPECT_EQ(form.DataGrid->columnCount(), 8);
    // Cells show five significant digits: 1.23456789 becomes 1.2346, and 123456 becomes 1.2346E5.
    EXPECT_EQ(form.DataGrid->item(0, 1)->text(), QStringLiteral("1.2346"));
    EXPECT_EQ(form.DataGrid->item(2, 1)->text(), QStringLiteral("1.2346E5"));
    EXPECT_EQ(form.DataGrid->horizontalHeaderItem(7)->text(), QStringLiteral("Digits"));
    EXPECT_EQ(form.NodeGrid->horizontalHeaderItem(1)->text(), QStringLiteral("Circuit"));
    EXPECT_EQ(form.DoneButton->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(form.SaveButton->text(), QStringLiteral("&OK"));
    EXPECT_EQ(form.SaveAsButton->text(), QStringLiteral("&Export"));
    // Local definitions belong to a component already placed, so its kind and the precision flag
    // cannot be changed here.
    EXPECT_FALSE(form.cbKind->isEnabled());
    EXPECT_FALSE(form.cbHighPrEnable->isEnabled());
    EXPECT_FALSE(form.Pages->isTabVisible(2));
    form.Pages->setCurrentIndex(0);
    // Lets the event loop lay out and paint the page just chosen before it is grabbed.
    QTest::qWait(10);
    shot(form, "supfile_data");
    compareWithGolden(form.Pages->grab().toImage().convertToFormat(QImage::Format_RGB32), "sup_data.png", kGolden);
    form.Pages->setCurrentIndex(1);
    QTest::qWait(10);
    shot(form, "supfile_nodes");
    compareWithGolden(form.Pages->grab().toImage().convertToFormat(QImage::Format_RGB32), "sup_nodes.png", kGolden);
}

TEST(SupFileForm, CompDefinitionsCancelKeepsTheComponentOkApplies)
{
    ScriptedUiServices ui;
    TRorazodComp comp(nullptr);
    comp.ApplyTemplate(sample(), true, true, true, false);
    comp.SupportName = QStringLiteral("USER.sup");
    // The phase count and the disabled node are set after the template was applied, so the saved
    // bytes also show whether cancelling disturbs the component's own settings.
    comp.NumPhases = 3;
    comp.GetNode(2)->Enabled = false;
    const QByteArray before = streamOf(comp);

    QString caption;
    EXPECT_FALSE(EditCompDefinitions(nullptr, ui, {}, {}, comp, [&](TSupFileForm& f) {
        caption = f.windowTitle();
        editCell(f.DataGrid, 0, 0, QStringLiteral("CHANGED"));
        // The first edit turns the button's text from Exit to Cancel. Clicking it drops the edit
        // without a question.
        EXPECT_EQ(f.DoneButton->text(), QStringLiteral("&Cancel"));
        f.DoneButton->click();
    }));
    EXPECT_EQ(caption, QStringLiteral("Edit local definitions: USER.sup"));
    EXPECT_EQ(streamOf(comp), before);
    EXPECT_TRUE(ui.questions().isEmpty());

    // A fault keeps the form open; OK then applies.
    EXPECT_TRUE(EditCompDefinitions(nullptr, ui, {}, {}, comp, [&](TSupFileForm& f) {
        editCell(f.DataGrid, 0, 1, QStringLiteral("2000"));
        // RES allows 0 to 1000, so 2000 is refused: the form stays open with the current cell on
        // the faulty value. The second click, with 20, closes it.
        f.SaveButton->click();
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("\"Default\" value out of range (0..1000).")});
        EXPECT_EQ(f.DataGrid->currentRow(), 0);
        EXPECT_EQ(f.DataGrid->currentColumn(), 1);
        editCell(f.DataGrid, 0, 1, QStringLiteral("20"));
        editCell(f.DataGrid, 1, 0, QStringLiteral("L1"));
        f.SaveButton->click();
    }));
    // Grid row 1 is the component's second datum.
    EXPECT_EQ(comp.GetData(2)->Name, QStringLiteral("L1"));
}

TEST(SupFileForm, KeysCountsAndClosing)
{
    testsupport::TempDir dir;
    // The library is shared by the whole program, so whatever an earlier test left open is closed
    // first. An empty archive is enough, since saving only needs one to be open.
    ComponentLibrary().Close();
    auto a = ZipArchive::createEmpty(QString::fromStdString((dir / "lib.scl").string()));
    a->saveToFile(QString::fromStdString((dir / "lib.scl").string()));
    ASSERT_TRUE(OpenComponentLibrary(QString::fromStdString((dir / "lib.scl").string())));
    const QString path = QString::fromStdString((dir / "keys.sup").string());
    ASSERT_TRUE(sample().SaveToFile(path, false));

    ScriptedUiServices ui;
    bool ran = false;
    EditSupportFile(nullptr, ui, {}, {}, false, 23, path, [&](TSupFileForm& f) {
        // Shows that the callback was called; otherwise a file that failed to open would skip all
        // checks inside unnoticed.
        ran = true;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Edit: ") + path);
        // Up on the first row wraps to the last.
        f.DataGrid->setCurrentCell(0, 2);
        QTest::keyClick(f.DataGrid, Qt::Key_Up);
        EXPECT_EQ(f.DataGrid->currentRow(), 2);
        // Alt+F5 on a node row.
        f.NodeGrid->setCurrentCell(1, 0);
        QTest::keyClick(f.NodeGrid, Qt::Key_F5, Qt::AltModifier);
        EXPECT_EQ(f.NodeGrid->item(1, 3)->text(), QStringLiteral("0"));
        EXPECT_EQ(f.NodeGrid->item(1, 4)->text(), QStringLiteral("20"));
        EXPECT_EQ(f.DoneButton->text(), QStringLiteral("E&xit"));  // node edits do not mark
        // High precision adds "Dig hi".
        f.cbHighPrEnable->click();
        EXPECT_EQ(f.DataGrid->columnCount(), 9);
        EXPECT_EQ(f.DataGrid->horizontalHeaderItem(8)->text(), QStringLiteral("Dig hi"));
        // The fourth row exists only because of the raised count, and it must be in the file read
        // back below.
        f.cbNumData->setValue(4);
        EXPECT_EQ(f.DataGrid->rowCount(), 4);
        // Closing asks; Yes saves, then the form closes.
        ui.queueResult(ModalResult::Yes);
        // The answer has to be queued by now, because the question comes up inside this call.
        f.reject();
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Support file has been modified.\nSave changes?")});
    });
    EXPECT_TRUE(ran);
    TTemplate back;
    ASSERT_TRUE(back.LoadFromFile(ui, path, false));
    EXPECT_EQ(back.HighPrecision, 1);
    EXPECT_EQ(back.DataCount(), 4);
    // The node moved by Alt+F5 did not mark the file as modified, yet it is saved along with the
    // changes that did.
    EXPECT_EQ(back.GetNode(2).PosY, 20);
    ComponentLibrary().Close();
    // Leaves no open archive and no file name behind for the tests that follow.
    ComponentLibrary().ClearFileName();
}

} // namespace
