// The Data page of the line/cable data dialog in a small window of its own,
// offscreen with scripted answers: the conductor grid (titles, units, row
// buttons, paste, the store's failures with the cell selected), the cable
// panel (grounds, stores, Copy, Paste, Delete, Move, counts, the pipe), the
// arrangement buttons against their closed forms and the idle update that
// never asks. A last test shows the page on an X screen and saves a picture.
#include "linecable/dialogs/gui/LccDataPage.h"
#include "linecable/model/LCCComponent.h"
#include "tests/model/CircuitFixture.h"
#include "tests/support/StillLayout.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

namespace lcc_data_page_gui_test {

namespace {

using namespace rz;

const bool kRegistered = [] {
    RegisterLCCClass();
    return true;
}();

class LccCircuit : public test::TestCircuit {
public:
    // A section of `phases` phases; overhead lines get rows for phases 1 to
    // `phases`, cable systems `cables` default cables.
    TRorazodLCC* addLcc(int phases, int sysType, int cables = 0)
    {
        auto* l = new TRorazodLCC(&list);
        list.AddObject(l);
        l->Kind = 37;
        l->Id = QStringLiteral("S1");
        l->NumPhases = uint8_t(phases);
        l->LCCData.SetNumPhases(phases);
        l->LCCData.LineCablePipe = uint8_t(sysType + 1);
        for (int p = 1; p <= phases && sysType == 0; ++p) {
            TLine line{uint8_t(p)};
            line.Horiz.SetFloat(2.0 * p);
            l->LCCData.Lines.push_back(line);
        }
        for (int c = 0; c < cables; ++c)
            l->LCCData.Cables.emplace_back();
        return l;
    }
};

// A window that holds only the page.
struct PageWindow {
    QWidget win;
    TLccDataPage* page = new TLccDataPage(&win);
    PageWindow()
    {
        (new QVBoxLayout(&win))->addWidget(page);
        win.resize(1000, 560);
    }
};

QString Cell(QTableWidget* g, int row, int col)
{
    const QTableWidgetItem* it = g->item(row, col);
    return it ? it->text() : QString();
}

void SetCell(QTableWidget* g, int row, int col, const QString& text)
{
    ASSERT_NE(g->item(row, col), nullptr) << row << "," << col;
    g->item(row, col)->setText(text);
}

QStringList RowTexts(QTableWidget* g, int row, int last = 7)
{
    QStringList out;
    for (int c = 1; c <= last; ++c)
        out << Cell(g, row, c);
    return out;
}

double Num(const TValue& v) { return v.GetFloat(nullptr); }

} // namespace

// ---- conductor grid

TEST(lcc_dialog_datapage, TitlesUnitsAndColumns)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(3, 0);
    PageWindow w;
    TLccDataPage& p = *w.page;
    p.Load(*l, 0);
    EXPECT_TRUE(p.LineDataPanel->isVisibleTo(&w.win));
    EXPECT_FALSE(p.CableDataPanel->isVisibleTo(&w.win));
    QTableWidget* g = p.LineGrid;
    ASSERT_EQ(g->rowCount(), 5);
    EXPECT_EQ(RowTexts(g, 0, 10), QStringList({"Ph.no.", "React", "Rout", "Resis", "Horiz", "Vtower", "Vmid", "Separ",
                                               "Alpha", "NB"}));
    EXPECT_EQ(RowTexts(g, 1, 9), QStringList({"", "[ohm/km AC]", "[cm]", "[ohm/km AC]", "[m]", "[m]", "[m]", "[cm]",
                                              "[deg]"}));
    EXPECT_EQ(Cell(g, 1, 0), "#");
    EXPECT_EQ(Cell(g, 2, 0), "1");
    EXPECT_EQ(Cell(g, 4, 0), "3");
    EXPECT_EQ(RowTexts(g, 3, 5), QStringList({"2", "0.0157", "1", "0.1", "4"}));
    // Without auto bundling columns 8 to 10 are not shown.
    EXPECT_TRUE(g->isColumnHidden(8) && g->isColumnHidden(9) && g->isColumnHidden(10));

    // English units with skin effect: every label follows, no number changes.
    l->LCCData.MetricUnit = false;
    l->LCCData.SkinEffect = true;
    l->LCCData.AutoBundle = true;
    l->LCCData.Lines[1].Rin.SetFloat(0.25);
    p.Load(*l, 0);
    EXPECT_EQ(RowTexts(g, 0, 4), QStringList({"Ph.no.", "Rin", "Rout", "Resis (bundle)"}));
    EXPECT_EQ(RowTexts(g, 1, 8), QStringList({"", "[inch]", "[inch]", "[ohm/mile DC]", "[feet]", "[feet]", "[feet]",
                                              "[inch]"}));
    EXPECT_EQ(RowTexts(g, 3, 10), QStringList({"2", "0.25", "1", "0.1", "4", "10", "8", "1", "0", "2"}));
    EXPECT_FALSE(g->isColumnHidden(10));
}

TEST(lcc_dialog_datapage, StoreCodesWithTheCellSelected)
{
    struct Case {
        const char* what;
        int row, col;
        const char* text;
        bool autoBundle;
        bool ok;
        const char* message; // the last message shown
        int selRow, selCol;
    };
    const Case cases[] = {
        {"phase 0 is accepted", 3, 1, "0", false, false,
         "You have to specify line data for all 3 phases.\nPlease specify data for missing phases before you continue.",
         2, 1},
        {"phase above the count", 4, 1, "4", false, false,
         "Illegal phase number <Ph.no.> specified. Please ensure that\nphase number is a positive number less or "
         "equal to 3.",
         4, 1},
        {"phase not a whole number", 3, 1, "1.5", false, false,
         "Illegal value in line parameter <Ph.no.>.\nPlease correct the error before you continue.", 3, 1},
        {"bundle count 256", 2, 10, "256", true, false,
         "Illegal value in parameter <NB>.\nPlease specify a value in the range 0-255 before you continue.", 2, 10},
        {"bundle count not whole", 3, 10, "2.5", true, false,
         "Illegal value in line parameter <NB>.\nPlease correct the error before you continue.", 3, 10},
        {"bad radius", 4, 3, "1+", false, false,
         "Illegal value in line parameter <Rout>.\nPlease correct the error before you continue.", 4, 3},
        {"hidden bundle column is not read", 2, 10, "zz", false, true, "", 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LccCircuit c;
        TRorazodLCC* l = c.addLcc(3, 0);
        l->LCCData.AutoBundle = k.autoBundle;
        l->LCCData.Lines[0].NB = 4;
        PageWindow w;
        TLccDataPage& p = *w.page;
        p.Load(*l, 0);
        p.LineGrid->setCurrentCell(2, 1);
        SetCell(p.LineGrid, k.row, k.col, QString::fromLatin1(k.text));
        EXPECT_EQ(p.Store(*l, 0, c.ui), k.ok);
        if (k.ok) {
            EXPECT_TRUE(c.ui.messages().isEmpty());
            EXPECT_EQ(l->LCCData.Lines[0].NB, 4);
            continue;
        }
        ASSERT_FALSE(c.ui.messages().isEmpty());
        EXPECT_EQ(c.ui.messages().last(), QString::fromLatin1(k.message));
        EXPECT_EQ(p.LineGrid->currentRow(), k.selRow);
        EXPECT_EQ(p.LineGrid->currentColumn(), k.selCol);
    }
}

TEST(lcc_dialog_datapage, StoreWritesTheGridAndDropsSurplusRows)
{
    LccCircuit c;
    c.setVariables(QStringLiteral("h=12"));
    c.vars.SetUseParser(true);
    TRorazodLCC* l = c.addLcc(2, 0);
    l->LCCData.Lines.emplace_back(uint8_t(2));
    PageWindow w;
    TLccDataPage& p = *w.page;
    p.Load(*l, 0);
    SetCell(p.LineGrid, 2, 6, "h");
    SetCell(p.LineGrid, 3, 5, "-3.5");
    p.LineGrid->setRowCount(4); // as a replacing paste of two lines leaves it
    ASSERT_TRUE(p.Store(*l, 0, c.ui)) << c.ui.messages().join("|").toStdString();
    ASSERT_EQ(l->LCCData.LineCount(), 2);
    EXPECT_EQ(l->LCCData.Lines[0].Vtow.Kind, TValue::vkVariable);
    EXPECT_EQ(l->LCCData.Lines[0].Vtow.Text, "h");
    EXPECT_DOUBLE_EQ(Num(l->LCCData.Lines[1].Horiz), -3.5);
}

TEST(lcc_dialog_datapage, PasteDelimitersCommasQuotesAndExtraItems)
{
    struct Case {
        const char* what;
        int delimiter; // Tab, Space, Comma, Semicolon
        const char* text;
        bool append;
        int rows;                  // grid rows after
        QStringList lastRow;       // the first columns of the last row (a replace leaves the others)
    };
    const Case cases[] = {
        {"semicolons", 3, "1;2.5;3", false, 3, {"1", "2.5", "3", "0.1"}},
        {"comma splits a decimal comma", 2, "1,0,5", false, 3, {"1", "0", "5", "0.1"}},
        {"tab also splits at blanks", 0, "1\t0,5 7\n2\t0.3\t8", false, 4, {"2", "0.3", "8", "0.1", "4"}},
        {"space and quotes", 1, "3 \"4,5\" 6", false, 3, {"3", "4.5", "6", "0.1"}},
        {"extra items dropped", 3, "1;2;3;4;5;6;7;8;9;10;11", false, 3, {"1", "2", "3", "4", "5", "6", "7"}},
        {"append", 0, "3\t9", true, 6, {"3", "9", "", "", "", "", ""}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LccCircuit c;
        TRorazodLCC* l = c.addLcc(3, 0);
        PageWindow w;
        TLccDataPage& p = *w.page;
        p.Load(*l, 0);
        QApplication::clipboard()->setText(QString::fromLatin1(k.text));
        p.cbPasteDelimiter->setCurrentIndex(k.delimiter);
        (k.append ? p.PasteAppendBtn : p.PasteReplaceBtn)->click();
        ASSERT_EQ(p.LineGrid->rowCount(), k.rows);
        EXPECT_EQ(RowTexts(p.LineGrid, k.rows - 1, int(k.lastRow.size())), k.lastRow);
        EXPECT_TRUE(p.LineGrid->isColumnHidden(8));
        EXPECT_EQ(l->LCCData.LineCount(), 3); // the section waits for the store
    }
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(3, 0);
    PageWindow w;
    w.page->Load(*l, 0);
    QApplication::clipboard()->setText(QString());
    w.page->PasteReplaceBtn->click();
    EXPECT_EQ(c.ui.messages(), QStringList({"Nothing to paste."}));
    EXPECT_EQ(w.page->LineGrid->rowCount(), 5);
}

TEST(lcc_dialog_datapage, RowButtonsOnGridAndSection)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(3, 0);
    PageWindow w;
    TLccDataPage& p = *w.page;
    p.Load(*l, 0);
    const TLCCData& s = p.Logic().Section();
    QTableWidget* g = p.LineGrid;

    // Add: a copy of the last row, one phase up and 2 m to the right.
    p.AddBtn->click();
    ASSERT_EQ(g->rowCount(), 6);
    ASSERT_EQ(s.LineCount(), 4);
    EXPECT_EQ(RowTexts(g, 5, 5), QStringList({"4", "0.0157", "1", "0.1", "8"}));
    EXPECT_EQ(g->currentRow(), 2);

    // Insert on row 2 (conductor 1): the row stands twice, the section gets
    // a copy before it.
    g->setCurrentCell(2, 1);
    SetCell(g, 2, 7, "7.5");
    p.InsertBtn->click();
    ASSERT_EQ(g->rowCount(), 7);
    ASSERT_EQ(s.LineCount(), 5);
    EXPECT_EQ(RowTexts(g, 2), RowTexts(g, 3));
    EXPECT_EQ(Cell(g, 3, 7), "7.5");
    EXPECT_EQ(s.Lines[0].PhNo, 2);
    EXPECT_DOUBLE_EQ(Num(s.Lines[0].Horiz), 4.0);
    EXPECT_EQ(s.Lines[1].PhNo, 1);

    // Move: texts swap, the selection follows, the section stays.
    g->setCurrentCell(4, 1);
    p.LineUpBtn->click();
    EXPECT_EQ(g->currentRow(), 3);
    EXPECT_EQ(Cell(g, 3, 1), "2");
    EXPECT_EQ(Cell(g, 4, 1), "1");
    g->setCurrentCell(2, 1);
    p.LineUpBtn->click(); // not from the first data row
    EXPECT_EQ(g->currentRow(), 2);
    g->setCurrentCell(6, 1);
    p.LineDownBtn->click(); // not on the last row
    EXPECT_EQ(g->currentRow(), 6);
    p.LineDownBtn->click();
    g->setCurrentCell(5, 1);
    p.LineDownBtn->click();
    EXPECT_EQ(g->currentRow(), 6);
    EXPECT_EQ(Cell(g, 6, 1), "3");
    EXPECT_EQ(Cell(g, 5, 1), "4");
    EXPECT_EQ(s.Lines[4].PhNo, 4);

    // Delete this row: the rows below move up; on the last row the
    // selection moves up.
    g->setCurrentCell(3, 1);
    p.DeleteThisBtn->click();
    ASSERT_EQ(g->rowCount(), 6);
    ASSERT_EQ(s.LineCount(), 4);
    EXPECT_EQ(Cell(g, 3, 1), "1");
    EXPECT_EQ(s.Lines[1].PhNo, 2);
    g->setCurrentCell(5, 1);
    p.DeleteThisBtn->click();
    EXPECT_EQ(g->currentRow(), 4);
    EXPECT_EQ(s.LineCount(), 3);

    // Delete last: never below one conductor row.
    g->setCurrentCell(4, 1);
    p.DeleteLastBtn->click();
    EXPECT_EQ(g->rowCount(), 4);
    EXPECT_EQ(g->currentRow(), 3);
    p.DeleteLastBtn->click();
    p.DeleteLastBtn->click();
    EXPECT_EQ(g->rowCount(), 3);
    EXPECT_EQ(s.LineCount(), 1);
    p.DeleteThisBtn->click();
    EXPECT_EQ(s.LineCount(), 1);
}

// ---- cables

TEST(lcc_dialog_datapage, GroundsByConductorNumbering)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(4, 1, 3);
    for (TCable& cab : l->LCCData.Cables)
        cab.NumCond = 2;
    PageWindow w;
    TLccDataPage& p = *w.page;
    p.Load(*l, 1);
    EXPECT_TRUE(p.CableDataPanel->isVisibleTo(&w.win));
    EXPECT_FALSE(p.gbPipe->isVisibleTo(&w.win));
    EXPECT_FALSE(p.CoreGround->isEnabled());
    EXPECT_EQ(p.VertDistLabel->text(), "&Vertical [m]");
    const bool expect[3][2] = {{false, false}, {false, true}, {false, true}};
    for (int i = 1; i <= 3; ++i) {
        p.udCableIndex->setValue(i);
        ASSERT_EQ(p.Logic().LastCPos, i) << c.ui.messages().join("|").toStdString();
        EXPECT_EQ(p.CoreGround->isChecked(), expect[i - 1][0]) << i;
        EXPECT_EQ(p.SheathGround->isChecked(), expect[i - 1][1]) << i;
        EXPECT_FALSE(p.ArmorGround->isChecked());
        EXPECT_TRUE(p.CableGrid->isColumnHidden(3));
        EXPECT_FALSE(p.CableGrid->isColumnHidden(2));
    }
    EXPECT_EQ(Cell(p.CableGrid, 0, 2), "SHEATH");
    EXPECT_EQ(Cell(p.CableGrid, 3, 0), "Rho [ohm*m]");
    EXPECT_EQ(p.CableGrid->rowCount(), 9);
    // Without Cable Constants the added G and C rows follow their boxes.
    l->LCCData.ExtraCG = 2;
    l->LCCData.Cables[2].Conductors[1].Gext.SetFloat(1e-9);
    p.Load(*l, 1);
    ASSERT_EQ(p.CableGrid->rowCount(), 10);
    EXPECT_EQ(Cell(p.CableGrid, 9, 0), "G [S/m]");
    EXPECT_EQ(Cell(p.CableGrid, 9, 2), "1E-9");
    l->LCCData.ExtraCG = 3;
    p.Load(*l, 1);
    ASSERT_EQ(p.CableGrid->rowCount(), 11);
    EXPECT_EQ(Cell(p.CableGrid, 10, 0), "C [F/m]");
    SetCell(p.CableGrid, 10, 1, "2e-10");
    ASSERT_TRUE(p.Store(*l, 1, c.ui));
    EXPECT_DOUBLE_EQ(Num(l->LCCData.Cables[2].Conductors[0].Cext), 2e-10);
}

// Ticking a sheath's (or an armour's) "On" moves nothing of the panel, and
// the ground boxes show at once what the numbering makes of the conductor
// it adds: with four phases and three cables, the first cable's sheath is
// conductor 4 (a phase) and its armour, after every sheath, conductor 5
// (grounded); the second cable's sheath then is conductor 5 too.
TEST(lcc_dialog_datapage, SheathAndArmourBoxesMoveNothingAndRefreshTheGrounds)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(4, 1, 3);
    PageWindow w;
    TLccDataPage& p = *w.page;
    p.Load(*l, 1);
    w.win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.win));
    const auto click = [&](QCheckBox* box) {
        const auto before = testsupport::ShownPlaces(w.win);
        box->click();
        QApplication::processEvents();
        EXPECT_EQ(testsupport::Moved(before, testsupport::ShownPlaces(w.win)).join('\n').toStdString(), "");
    };
    ASSERT_FALSE(p.SheathBox->isChecked());
    click(p.SheathBox);
    ASSERT_TRUE(p.SheathBox->isChecked());
    EXPECT_FALSE(p.SheathGround->isChecked());
    click(p.ArmorBox);
    ASSERT_TRUE(p.ArmorBox->isChecked());
    EXPECT_TRUE(p.ArmorGround->isChecked());
    EXPECT_FALSE(p.CoreGround->isChecked());

    p.udCableIndex->setValue(2);
    QApplication::processEvents();
    ASSERT_EQ(p.Logic().LastCPos, 2);
    click(p.SheathBox);
    EXPECT_TRUE(p.SheathGround->isChecked());
    click(p.SheathBox);
    EXPECT_FALSE(p.SheathGround->isChecked());
    EXPECT_FALSE(p.ArmorGround->isChecked());
}

TEST(lcc_dialog_datapage, CableStoreSwitchAndFailures)
{
    LccCircuit c;
    c.vars.SetUseParser(true);
    TRorazodLCC* l = c.addLcc(3, 2, 3);
    l->LCCData.CableConstant = true;
    l->LCCData.ExtraCG = 3;
    PageWindow w;
    TLccDataPage& p = *w.page;
    p.Load(*l, 2);
    EXPECT_TRUE(p.gbPipe->isVisibleTo(&w.win));
    EXPECT_EQ(p.VertDistLabel->text(), "&Distance [m]");
    EXPECT_EQ(p.HorzAngleLabel->text(), "A&ngle [deg]");
    // Cable Constants hides the added G and C rows.
    EXPECT_EQ(p.CableGrid->rowCount(), 9);
    EXPECT_TRUE(p.CoreGround->isEnabled());

    // A cable without sheath is stored with one conductor whatever its
    // sheath column holds; the grounds are the boxes.
    p.SheathBox->click();
    EXPECT_TRUE(p.SheathBox->isChecked());
    EXPECT_FALSE(p.CableGrid->isColumnHidden(2));
    p.ArmorBox->click();
    EXPECT_FALSE(p.CableGrid->isColumnHidden(3));
    p.SheathBox->click();
    EXPECT_FALSE(p.ArmorBox->isChecked());
    EXPECT_TRUE(p.CableGrid->isColumnHidden(2));
    SetCell(p.CableGrid, 2, 2, "0.033");
    p.CoreGround->setChecked(true);
    p.RadiusEdit->setText("0.07");
    p.VertDistEdit->setText("0.2");
    p.HorzAngleEdit->setText("45");
    p.PipeEdits[peR1]->setText("0.5");
    p.cbPipeInf->click();
    EXPECT_FALSE(p.PipeEdits[peR3]->isVisibleTo(&w.win));
    ASSERT_TRUE(p.Store(*l, 2, c.ui)) << c.ui.messages().join("|").toStdString();
    const TCable& c1 = l->LCCData.Cables[0];
    EXPECT_EQ(c1.NumCond, 1);
    EXPECT_DOUBLE_EQ(Num(c1.Conductors[1].Rout), 0.033);
    EXPECT_TRUE(c1.Conductors[0].Grounded);
    EXPECT_DOUBLE_EQ(Num(c1.Rout), 0.07);
    EXPECT_DOUBLE_EQ(Num(c1.PosY), 0.2);
    EXPECT_DOUBLE_EQ(Num(c1.PosX), 45);
    EXPECT_DOUBLE_EQ(Num(l->LCCData.Pipe.RP1), 0.5);
    EXPECT_TRUE(l->LCCData.Pipe.Infinite);
    EXPECT_EQ(l->LCCData.InAirGrnd, 0);

    // Failures: the message names the row, label or pipe edit; the control
    // gets the focus and a cable switch is refused.
    struct Fail {
        const char* what;
        std::function<void()> spoil;
        const char* name;
    };
    const Fail fails[] = {
        {"grid cell", [&] { SetCell(p.CableGrid, 6, 1, "1+"); }, "eps (ins)"},
        {"radius", [&] { p.RadiusEdit->setText("1+"); }, "&Rout [m]"},
        {"position", [&] { p.HorzAngleEdit->setText("1+"); }, "A&ngle [deg]"},
        {"pipe", [&] { p.PipeEdits[peEpsOut]->setText("1+"); }, "eps (ou&t)"},
    };
    for (const Fail& f : fails) {
        SCOPED_TRACE(f.what);
        p.Load(*l, 2);
        c.ui.clear();
        f.spoil();
        p.udCableIndex->setValue(2);
        EXPECT_EQ(p.Logic().LastCPos, 1);
        EXPECT_EQ(p.udCableIndex->value(), 1);
        ASSERT_FALSE(c.ui.messages().isEmpty());
        EXPECT_EQ(c.ui.messages().last(), QStringLiteral("Illegal value in cable parameter <") +
                                              QString::fromUtf8(f.name) +
                                              QStringLiteral(">.\nPlease correct the error before you continue."));
        c.ui.clear();
        EXPECT_FALSE(p.Store(*l, 2, c.ui));
        EXPECT_EQ(c.ui.messages().size(), 1);
    }
    p.Load(*l, 2);
    SetCell(p.CableGrid, 6, 1, "1+");
    c.ui.clear();
    EXPECT_FALSE(p.Store(*l, 2, c.ui));
    EXPECT_EQ(p.CableGrid->currentRow(), 6);
    EXPECT_EQ(p.CableGrid->currentColumn(), 1);
}

TEST(lcc_dialog_datapage, CopyDeletePasteMoveAndCounts)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(3, 1, 3);
    for (int i = 0; i < 3; ++i)
        l->LCCData.Cables[size_t(i)].PosX.SetFloat(10 * (i + 1));
    PageWindow w;
    TLccDataPage& p = *w.page;
    p.Load(*l, 1);
    const TLCCData& s = p.Logic().Section();
    EXPECT_EQ(p.CableUpDown2->value(), 3);
    EXPECT_EQ(p.udCableIndex->maximum(), 3);

    // Copy cable 2 (its edits stored first), then delete it: Paste still
    // gives what was copied.
    p.udCableIndex->setValue(2);
    p.RadiusEdit->setText("0.08");
    p.CopyBtn->click();
    EXPECT_EQ(p.HorzAngleEdit->text(), "20");
    p.DeleteCBtn->click();
    ASSERT_EQ(s.CableCount(), 2);
    EXPECT_EQ(p.CableUpDown2->value(), 2);
    EXPECT_EQ(p.udCableIndex->maximum(), 2);
    EXPECT_EQ(p.HorzAngleEdit->text(), "30"); // cable 3 moved into place 2
    p.PasteBtn->click();
    EXPECT_EQ(p.HorzAngleEdit->text(), "20");
    EXPECT_EQ(p.RadiusEdit->text(), "0.08");
    EXPECT_DOUBLE_EQ(Num(s.Cables[1].Rout), 0.08);

    // Delete on the last cable only resets the counts.
    p.DeleteCBtn->click();
    EXPECT_EQ(s.CableCount(), 2);

    // Delete on cable 1 of 3 shows the cable that moves into place 1.
    p.CableUpDown2->setValue(3);
    EXPECT_EQ(s.CableCount(), 3);
    p.udCableIndex->setValue(1);
    p.DeleteCBtn->click();
    EXPECT_EQ(p.Logic().LastCPos, 1);
    EXPECT_EQ(p.HorzAngleEdit->text(), "20");
    EXPECT_EQ(s.CableCount(), 2);

    // Move: the shown cable changes place and stays shown.
    p.CableUpBtn->click();
    EXPECT_EQ(p.Logic().LastCPos, 2);
    EXPECT_EQ(p.udCableIndex->value(), 2);
    EXPECT_DOUBLE_EQ(Num(s.Cables[1].PosX), 20);
    p.CableUpBtn->click(); // already the last
    EXPECT_EQ(p.Logic().LastCPos, 2);
    p.CableDownBtn->click();
    p.CableDownBtn->click();
    EXPECT_EQ(p.Logic().LastCPos, 1);
    EXPECT_DOUBLE_EQ(Num(s.Cables[0].PosX), 20);

    // The snapshot taken at show is cable 1 as it was then.
    LccCircuit c2;
    TRorazodLCC* l2 = c2.addLcc(3, 1, 2);
    l2->LCCData.Cables[0].PosX.SetFloat(5);
    PageWindow w2;
    w2.page->Load(*l2, 1);
    w2.page->udCableIndex->setValue(2);
    w2.page->PasteBtn->click();
    EXPECT_EQ(w2.page->HorzAngleEdit->text(), "5");

    // Lowering the count shows the last cable left; the store drops the rest.
    QList<int> counts;
    QObject::connect(&p, &TLccDataPage::CableCountChanged, [&counts](int n) { counts << n; });
    p.CableUpDown2->setValue(3);
    p.udCableIndex->setValue(3);
    p.CableUpDown2->setValue(1);
    EXPECT_EQ(p.Logic().LastCPos, 1);
    EXPECT_FALSE(p.udCableIndex->isEnabled());
    EXPECT_EQ(counts, QList<int>({3, 1}));
    ASSERT_TRUE(p.Store(*l, 1, c.ui));
    EXPECT_EQ(l->LCCData.CableCount(), 1);
}

TEST(lcc_dialog_datapage, ArrangementAgainstClosedForms)
{
    const double R = 0.06; // default outer radius
    // Trefoil outside a pipe, cable 1's height from the position edit.
    {
        LccCircuit c;
        TRorazodLCC* l = c.addLcc(3, 1, 3);
        PageWindow w;
        TLccDataPage& p = *w.page;
        p.Load(*l, 1);
        p.CableHelperUpdate();
        EXPECT_TRUE(p.btnTreFoil->isEnabled());
        p.VertDistEdit->setText("1.2");
        p.lePosHelper->setText("10");
        p.btnTreFoil->click();
        const TLCCData& s = p.Logic().Section();
        const double d = R + 0.01;
        EXPECT_DOUBLE_EQ(Num(s.Cables[0].PosX), -d);
        EXPECT_DOUBLE_EQ(Num(s.Cables[1].PosX), d);
        EXPECT_DOUBLE_EQ(Num(s.Cables[2].PosX), 0);
        EXPECT_DOUBLE_EQ(Num(s.Cables[0].PosY), 1.2);
        EXPECT_NEAR(Num(s.Cables[2].PosY), 1.2 - std::sqrt(3.0) * d, 1e-7);
        EXPECT_EQ(p.VertDistEdit->text().toDouble(), 1.2);
        // The field says what its value is: the centres lie 2 (Rout + s)
        // apart (140 mm here), not s.
        EXPECT_NEAR(std::hypot(Num(s.Cables[1].PosX) - Num(s.Cables[0].PosX), 0), 2 * (R + 0.01), 1e-9);
        EXPECT_TRUE(p.lePosHelper->toolTip().contains("2 (Rout + s)")) << p.lePosHelper->toolTip().toStdString();
        // Disabled unless three cables of one outer radius.
        p.RadiusEdit->setText("0.07");
        p.CableHelperUpdate();
        EXPECT_FALSE(p.btnCradle->isEnabled());
        p.RadiusEdit->setText("0.06");
        p.CableHelperUpdate();
        EXPECT_TRUE(p.btnCradle->isEnabled());
        p.CableUpDown2->setValue(4);
        p.CableHelperUpdate();
        EXPECT_FALSE(p.btnTreFoil->isEnabled());
    }
    // In a pipe: trefoil and cradle; a cradle that does not fit moves nothing.
    {
        LccCircuit c;
        TRorazodLCC* l = c.addLcc(3, 2, 3);
        l->LCCData.Pipe.RP1.SetFloat(0.3);
        PageWindow w;
        TLccDataPage& p = *w.page;
        p.Load(*l, 2);
        p.lePosHelper->setText("0");
        p.btnTreFoil->click();
        const TLCCData& s = p.Logic().Section();
        const double d = R;
        const double angles[3] = {210, -30, 90};
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(Num(s.Cables[size_t(i)].PosX), angles[i]);
            EXPECT_NEAR(Num(s.Cables[size_t(i)].PosY), 2 * d / std::sqrt(3.0), 1e-7);
        }
        p.btnCradle->click();
        const double pr = 0.3;
        const double sdeg = std::asin(d / (pr - d)) * 180 / M_PI;
        EXPECT_NEAR(Num(s.Cables[0].PosX), -90 - sdeg, 1e-5);
        EXPECT_NEAR(Num(s.Cables[1].PosX), sdeg - 90, 1e-5);
        EXPECT_DOUBLE_EQ(Num(s.Cables[2].PosX), -90);
        EXPECT_NEAR(Num(s.Cables[0].PosY), pr - d, 1e-7);
        EXPECT_NEAR(Num(s.Cables[2].PosY), std::sqrt(pr * (pr - 2 * d)) - std::sqrt(3.0) * d, 1e-7);
        EXPECT_EQ(p.HorzAngleEdit->text().toDouble(), Num(s.Cables[0].PosX));
        const QString before = s.Cables[0].PosX.Text;
        p.lePosHelper->setText("200");
        c.ui.clear();
        p.btnCradle->click();
        EXPECT_EQ(c.ui.messages(), QStringList({"The three cables do not fit into the pipe with this spacing."}));
        EXPECT_EQ(s.Cables[0].PosX.Text, before);
    }
}

TEST(lcc_dialog_datapage, IdleUpdateNeverAsks)
{
    LccCircuit c;
    c.setVariables(QStringLiteral("r=0.05"));
    c.vars.SetUseParser(false);
    TRorazodLCC* l = c.addLcc(3, 1, 3);
    PageWindow w;
    TLccDataPage& p = *w.page;
    p.Load(*l, 1);
    const TLCCData& s = p.Logic().Section();
    for (const char* text : {"1+", "newname", "0.0 5"}) {
        p.RadiusEdit->setText(QString::fromLatin1(text));
        p.CableHelperUpdate();
        p.CableHelperUpdate();
        EXPECT_DOUBLE_EQ(Num(s.Cables[0].Rout), 0.06) << text;
    }
    EXPECT_TRUE(c.ui.questions().isEmpty());
    EXPECT_FALSE(c.vars.Exists(QStringLiteral("newname")));
    p.RadiusEdit->setText("0.07");
    p.CableHelperUpdate();
    EXPECT_DOUBLE_EQ(Num(s.Cables[0].Rout), 0.07);
    p.RadiusEdit->setText("");
    p.CableHelperUpdate();
    EXPECT_DOUBLE_EQ(Num(s.Cables[0].Rout), 0);
    EXPECT_TRUE(c.ui.questions().isEmpty());
    // The store keeps the questions.
    p.RadiusEdit->setText("1+");
    EXPECT_FALSE(p.Store(*l, 1, c.ui));
    EXPECT_FALSE(c.ui.questions().isEmpty());
}

// Runs inside Xvfb only (started by the next test): shows the page on the X
// screen and saves what the screen shows of it.
TEST(lcc_dialog_datapage, DrawnOnScreen)
{
    const char* target = std::getenv("RZ_LCC_PAGE_SCREENSHOT");
    if (!target)
        GTEST_SKIP() << "run by ScreenshotUnderXvfb";
    const bool cable = std::getenv("RZ_LCC_PAGE_CABLE") != nullptr;
    LccCircuit c;
    TRorazodLCC* l = cable ? c.addLcc(3, 2, 3) : c.addLcc(3, 0);
    l->LCCData.AutoBundle = true;
    l->InternalLCC = true;
    PageWindow w;
    w.page->Load(*l, cable ? 2 : 0);
    w.win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.win));
    QTest::qWait(300);
    const QImage shot = w.win.screen()->grabWindow(w.win.winId()).toImage();
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(target), "PNG"));
}

TEST(lcc_dialog_datapage, ScreenshotUnderXvfb)
{
    if (testsupport::runCommand({"/bin/sh", "-c", "command -v Xvfb"}) != 0)
        GTEST_SKIP() << "Xvfb not installed";
    testsupport::TempDir dir;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const bool cable : {false, true}) {
        const std::string png = (dir / (cable ? "cables.png" : "lines.png")).string();
        std::vector<std::string> cmd = {testsupport::python(),
                                        (testsupport::sourceDir() / "tests/tools/with_xvfb.py").string(),
                                        "env",
                                        "QT_QPA_PLATFORM=xcb",
                                        "RZ_LCC_PAGE_SCREENSHOT=" + png};
        if (cable)
            cmd.push_back("RZ_LCC_PAGE_CABLE=1");
        cmd.push_back(self);
        cmd.push_back("--gtest_filter=lcc_dialog_datapage.DrawnOnScreen");
        std::string out;
        ASSERT_EQ(testsupport::runCommand(cmd, &out), 0) << out;
        QImage shot(QString::fromStdString(png));
        ASSERT_FALSE(shot.isNull()) << out;
        EXPECT_GE(shot.width(), 900);
        std::set<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 5)
            for (int x = 0; x < shot.width(); x += 5)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 3u);
    }
}

} // namespace lcc_data_page_gui_test
