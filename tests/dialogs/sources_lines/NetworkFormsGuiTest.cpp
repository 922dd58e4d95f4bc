// The source, probe, line, switch and three-phase forms offscreen: what
// their slots do to the component through the registered editors, and the
// forms against their reviewed pictures.
#include "dialogs/network/gui/NetworkDialogs.h"
#include "dialogs/network/gui/NetworkForms.h"
#include "model/Components.h"
#include "model/components/Line3.h"
#include "model/components/Probe.h"
#include "tests/dialogs/sources_lines/NetworkFixture.h"
#include "tests/support/GoldenFixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace network_forms_gui_test {

using namespace rz;
using namespace compdatatest;

const char* const kGolden = "tests/dialogs/sources_lines/golden";

// The form takes its natural size before it is shown, and the pending layout and paint events run
// before the grab, or the picture could catch a half-laid-out form. The fixed RGB32 format keeps
// the image free of an alpha channel.
QImage render(QDialog& form)
{
    form.adjustSize();
    form.show();
    QApplication::processEvents();
    QImage image = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    form.hide();
    return image;
}

// Clears the registered editors first, so that a later call on the same circuit replaces the
// scripts of the one before. The scripts take the place of a user: each gets the open form and
// returns whether it was accepted. A test passes an empty function for the kind of form it does
// not open.
void useForms(Circuit& c, const std::function<bool(TCompDataForm&)>& data,
              const std::function<bool(TProbeForm&)>& probe = {}, NetworkServices network = {})
{
    c.doc.Editors().Clear();
    NetworkModals modals;
    modals.Data = data;
    modals.Probe = probe;
    RegisterNetworkDialogs(c.doc.Editors(), c.ui, {}, network, {}, modals);
}

// Presses OK and reports whether the form took it: a refused value leaves the result short of
// Accepted. Scripts return this, so it also decides what EditData answers.
bool ok(TCompDataForm& f)
{
    f.OkClick();
    return f.result() == QDialog::Accepted;
}

// Goes through the button itself rather than setting a checked state, so the slots run as for a
// user. The index is the button's id in its group.
void click(RadioGroup& g, int index) { g.Group->button(index)->click(); }

TEST(NetworkForms, SourceGroupsReachTheComponent)
{
    Circuit c;
    TRorazodComp* s = c.AddLibrary(QStringLiteral("ACSOURCE"));
    useForms(c, [](TCompDataForm& f) {
        auto* src = dynamic_cast<TSourceDataForm*>(&f);
        // EXPECT with a return of its own, since gtest's ASSERT macros return nothing and so do
        // not compile in a lambda that returns bool.
        EXPECT_NE(src, nullptr);
        if (!src)
            return false;
        EXPECT_EQ(f.windowTitle(), "Component: ACSOURCE");
        // isVisibleTo tells whether the box would show along with the form, so the check does not
        // depend on the form being on screen.
        EXPECT_FALSE(src->rgLightningFitting.Box->isVisibleTo(&f));
        click(src->SourceType, 0);
        EXPECT_EQ(f.DataGrid->item(0, 1)->text(), "Ampere");
        click(src->rgACPhases, 2);
        EXPECT_EQ(f.DataGrid->rowCount(), 13);
        // The node grid shows the three phases at once, not after reopening.
        int phaseColumn = -1;
        for (int col = 0; col < f.NodeGrid->columnCount(); ++col)
            if (f.NodeGrid->horizontalHeaderItem(col) && f.NodeGrid->horizontalHeaderItem(col)->text() == "PHASE")
                phaseColumn = col;
        EXPECT_GE(phaseColumn, 0);
        // Reads the cell anew at each call, so every check sees the grid after the latest click.
        // Without a PHASE column it gives an empty text, which fails the comparison instead of
        // asking for column -1.
        const auto phases = [&] { return phaseColumn >= 0 ? f.NodeGrid->item(0, phaseColumn)->text() : QString(); };
        EXPECT_EQ(phases(), "A..C");
        click(src->rgACPhases, 0);
        EXPECT_EQ(phases(), "A");
        // Back to three phases, which the node is expected to have after OK.
        click(src->rgACPhases, 2);
        click(src->rgACGrounding, 1);
        EXPECT_EQ(f.NodeGrid->rowCount(), 2);
        // Column 2 holds the values. Row 0 is not data item 1 here: the 7 typed in it is found in
        // item 2 below, while item 1 reads -1.
        f.DataGrid->item(0, 2)->setText(QStringLiteral("7"));
        return ok(f);
    });
    ASSERT_TRUE(s->EditData());
    EXPECT_EQ(s->GetDataValue(1), -1);
    EXPECT_EQ(s->GetDataValue(2), 7);
    EXPECT_EQ(s->GetDataValue(18), 2);
    EXPECT_EQ(s->GetNode(1)->NumPhases, 3);
}

TEST(NetworkForms, HarmonicTableIsPastedAndStored)
{
    Circuit c;
    TRorazodComp* s = c.AddLibrary(QStringLiteral("HFS_Sour"));
    useForms(c, [](TCompDataForm& f) {
        auto* h = dynamic_cast<THFS_SourceDataForm*>(&f);
        EXPECT_NE(h, nullptr);
        if (!h)
            return false;
        EXPECT_EQ(f.DataGrid->horizontalHeaderItem(0)->text(), "F/n");
        // Semicolons part the columns and line ends the rows, so the 30 of the second line lands
        // in row 1, column 2, counted from zero. The last line has separators but no values.
        QApplication::clipboard()->setText(QStringLiteral("50;1;0\n250;0.2;30\n;;\n"));
        h->DataPasteSequenceClick();
        EXPECT_EQ(f.DataGrid->rowCount(), 3);
        EXPECT_EQ(f.DataGrid->item(1, 2)->text(), "30");
        return ok(f);
    });
    ASSERT_TRUE(s->EditData());
    // One leading item and three for each filled row make 1 + 3 * 2 = 7, so the second row starts
    // at item 5 with its 250. The blank row stores nothing.
    EXPECT_EQ(s->DataCount(), 7);
    EXPECT_EQ(s->GetDataValue(5), 250);
}

TEST(NetworkForms, ProbeFormCopiesARowAndStoresTheMonitors)
{
    Circuit c;
    auto* p = dynamic_cast<TRorazodProbe*>(c.AddLibrary(QStringLiteral("PROBE_I")));
    // Three phases leave the list entries 0 to 2 enabled and entry 3 disabled, which the script
    // checks below.
    p->SetPhaseCount(3);
    p->SetDataValue(1, 1000);
    p->SetActivePower(2, 1000);
    p->SetReactivePower(2, -500);
    useForms(c, {}, [](TProbeForm& f) {
        EXPECT_EQ(f.windowTitle(), "Open current probe");
        EXPECT_EQ(f.clPhaseSelect->count(), 26);
        EXPECT_FALSE(f.clPhaseSelect->item(3)->flags() & Qt::ItemIsEnabled) << f.Logic().NumPhasesText.toStdString();
        EXPECT_TRUE(f.clPhaseSelect->item(2)->flags() & Qt::ItemIsEnabled);
        // The copy takes the current row, so that is set first. Row 1 counts from zero and is
        // phase 2, whose powers 1000 and -500 reach the clipboard divided by 1000, as 1 and -0.5.
        f.sgGrids[2]->setCurrentCell(1, 1);
        f.CopyClick(2, false);
        EXPECT_EQ(QApplication::clipboard()->text(), "1 -0.5");
        // List entries count from zero and monitors from one: checking entry 1 turns on monitor 2.
        f.clPhaseSelect->item(1)->setCheckState(Qt::Checked);
        // The arrows step on from what the edit shows: 3, 4, 5.
        f.NumPhasesUpDn->stepUp();
        f.NumPhasesUpDn->stepUp();
        EXPECT_EQ(f.eNumPhases->text(), "5");
        EXPECT_EQ(f.NumPhasesUpDn->value(), 5);
        // Checks the way down too, and leaves the count at three again before OK.
        f.NumPhasesUpDn->stepDown();
        f.NumPhasesUpDn->stepDown();
        EXPECT_EQ(f.eNumPhases->text(), "3");
        // The node names are shown only, and look it.
        EXPECT_TRUE(f.leProbeNodeNameF->isReadOnly());
        EXPECT_EQ(f.leProbeNodeNameF->palette().color(QPalette::Base),
                  f.leProbeNodeNameF->palette().color(QPalette::Window));
        f.OkButtonClick();
        return f.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(p->EditData());
    EXPECT_TRUE(p->GetMonitor(1));  // as the library made it
    EXPECT_FALSE(p->GetMonitor(3));
    EXPECT_TRUE(p->GetMonitor(2));
}

TEST(NetworkForms, ImportDialogFillsTheMatrixOfTheLine)
{
    Circuit c;
    TRorazodComp* line = c.AddLibrary(QStringLiteral("LINEPI_N"));
    useForms(c, [](TCompDataForm& f) {
        auto* l = dynamic_cast<TLineDataForm*>(&f);
        EXPECT_NE(l, nullptr);
        if (!l)
            return false;
        EXPECT_FALSE(f.DataGrid->isVisibleTo(&f));
        // The grid has a row for each element of a symmetric matrix's triangle: 3 * 4 / 2 = 6 for
        // three phases, and 2 * 3 / 2 = 3 once two phases are imported.
        EXPECT_EQ(l->sgPI->rowCount(), 6);
        // Has to be set before ImportBtn is clicked, as the click runs the import dialog and this
        // script answers for it.
        l->ImportModal = [](TImportLINEPI_NForm& imp) {
            // Three numbers are the triangle of a two-phase matrix: 2, then 0.5 and 2. The format
            // and the phase count are set before the import reads the text.
            imp.Memo->setPlainText(QStringLiteral("2\n0.5\n2\n"));
            imp.cbFormat->setCurrentIndex(1);
            imp.sePhases->setValue(2);
            imp.ImportBtnClick();
            EXPECT_EQ(imp.sgImport->rowCount(), 3);
            EXPECT_EQ(imp.sgImport->item(1, 0)->text(), "0.5");
            imp.OkBtn->click();
            return imp.result() == QDialog::Accepted;
        };
        l->ImportBtn->click();
        EXPECT_EQ(l->sgPI->rowCount(), 3);
        return ok(f);
    });
    ASSERT_TRUE(line->EditData());
    // Three elements of three values each and the length make 3 * 3 + 1 = 10 items. The second
    // element therefore starts at item 4, where the imported 0.5 is.
    EXPECT_EQ(line->DataCount(), 10);
    EXPECT_EQ(line->NumPhases, 2);
    EXPECT_EQ(line->GetDataValue(4), 0.5);
    EXPECT_EQ(line->GetDataValue(10), 1);  // the length moved to the new last item
}

TEST(NetworkForms, SwitchTypeShowsTheReferenceNodes)
{
    Circuit c;
    TRorazodComp* s = c.AddLibrary(QStringLiteral("SW_STAT"));
    useForms(c, [](TCompDataForm& f) {
        auto* sw = dynamic_cast<TStatSystDataForm*>(&f);
        EXPECT_NE(sw, nullptr);
        if (!sw)
            return false;
        EXPECT_FALSE(f.DataGrid->isVisibleTo(&f));
        EXPECT_EQ(f.NodeGrid->rowCount(), 2);
        // The index is stored as it is in data item 1, and this choice brings two more rows into
        // the node grid.
        sw->cbStatType->setCurrentIndex(2);
        EXPECT_EQ(f.NodeGrid->rowCount(), 4);
        sw->eT->setText(QStringLiteral("0.02"));
        return ok(f);
    });
    ASSERT_TRUE(s->EditData());
    EXPECT_EQ(s->GetDataValue(1), 2);
    EXPECT_EQ(s->GetDataValue(2), 0.02);
}

TEST(NetworkForms, FormsMatchTheirReviewedPictures)
{
    Circuit c;
    TRorazodComp* ac = c.AddLibrary(QStringLiteral("ACSOURCE"));
    ac->Caption = QStringLiteral("U1");
    useForms(c, [](TCompDataForm& f) {
        compareWithGolden(render(f), "acsource.png", kGolden);
        // False ends the dialog without OK. Here the picture is the test, so what EditData returns
        // is not looked at.
        return false;
    });
    ac->EditData();

    TRorazodComp* hfs = c.AddLibrary(QStringLiteral("HFS_Sour"));
    // The count is raised first to make room for a second harmonic, items 5 to 7: 250, 0.2 and 30.
    hfs->SetDataCount(7);
    for (int i = 5; i <= 7; ++i)
        hfs->SetDataValue(i, i == 5 ? 250 : i == 6 ? 0.2 : 30);
    useForms(c, [](TCompDataForm& f) {
        compareWithGolden(render(f), "harmonic.png", kGolden);
        return false;
    });
    hfs->EditData();

    auto* probe = dynamic_cast<TRorazodProbe*>(c.AddLibrary(QStringLiteral("PROBE_I")));
    probe->SetPhaseCount(3);
    probe->CaptureSteadyState = true;
    probe->OnScreen = 2;
    for (int i = 1; i <= 3; ++i) {
        probe->SetMonitor(i, true);
        probe->SetMagnitude(i, 100 * i);
        // Gives 0, -120 and -240 degrees, with magnitudes 100, 200 and 300, so that a mixed-up row
        // would show in the picture.
        probe->SetAngle(i, -120.0 * (i - 1));
        probe->SetActivePower(i, 1000);
        probe->SetReactivePower(i, -500);
    }
    useForms(c, {}, [](TProbeForm& f) {
        compareWithGolden(render(f), "probe_current.png", kGolden);
        return false;
    });
    probe->EditData();

    // This form edits no component, so it is built directly. Its state goes into the logic, and
    // ShowState must then bring it to the widgets before the picture is taken.
    TImportLINEPI_NForm imp(c.ui, nullptr);
    imp.Logic().Rows = {{"1", "2", "0.01"}, {"0.1", "0.5", "0"}, {"1", "2", "0.01"}};
    imp.Logic().Memo = QStringLiteral("1\n0.1\n1\n");
    imp.Logic().Settings.layout = PIImportSettings::Layout::SingleColumnHalf;
    imp.Logic().Settings.phases = 2;
    imp.ShowState();
    compareWithGolden(render(imp), "import_linepi_n.png", kGolden);

    TRorazodComp* sw = c.AddLibrary(QStringLiteral("SW_STAT"));
    sw->SetDataValue(1, 1);
    useForms(c, [](TCompDataForm& f) {
        compareWithGolden(render(f), "statswitch.png", kGolden);
        return false;
    });
    sw->EditData();

    auto* line3 = dynamic_cast<TRorazodLine3*>(c.AddLibrary(QStringLiteral("LINE3")));
    line3->SetDataValue(9, 132);
    useForms(c, [](TCompDataForm& f) {
        compareWithGolden(render(f), "line3.png", kGolden);
        return false;
    });
    line3->EditData();
}

// OK on a value that with others describes no network keeps the dialog
// open and puts the user on the control that edits it: its tab brought
// forward, the focus on it, an edit's text selected, the grid's value cell
// current.
TEST(NetworkForms, ARefusedOneLineViewValueTakesTheFocusOnItsPage)
{
    // The grid's row that shows the item of that name.
    const auto row = [](TCompDataForm& f, const char* name) {
        // Trimming lets a name match that the grid shows with blanks around it. When none matches,
        // the failure is recorded and row 0 returned, so the callers still have a row to use.
        for (int r = 0; r < f.DataGrid->rowCount(); ++r)
            if (f.DataGrid->item(r, 0) && f.DataGrid->item(r, 0)->text().trimmed() == QLatin1String(name))
                return r;
        ADD_FAILURE() << "the grid shows no " << name;
        return 0;
    };
    const auto cell = [&row](TCompDataForm& f, const char* name, const char* text) {
        f.DataGrid->item(row(f, name), 2)->setText(QLatin1String(text));
        return static_cast<QWidget*>(f.DataGrid);
    };
    // Casting to a reference throws std::bad_cast on another form, so a case with the wrong member
    // cannot pass unnoticed.
    const auto line = [](TCompDataForm& f) -> TLine3DataForm& { return dynamic_cast<TLine3DataForm&>(f); };
    const auto type = [](QLineEdit* e, const char* text) {
        e->setText(QLatin1String(text));
        return static_cast<QWidget*>(e);
    };
    // Each case first sets what makes the last value wrong, then enters that value and returns its
    // control, the one expected to get the focus.
    const struct {
        const char* what;
        const char* member;
        // Types the values and gives the control that edits the refused one.
        std::function<QWidget*(TCompDataForm&)> enter;
        const char* gridItem;  // the grid's item the value cell is of, none for an edit
    } cases[] = {
        {"a line of no length", "LINE3", [&](TCompDataForm& f) { return type(line(f).eLength, "0"); }, nullptr},
        {"no positive-sequence impedance", "LINE3",
         [&](TCompDataForm& f) {
             cell(f, "L1_XOPT", "0");
             return cell(f, "R1", "0");
         },
         "R1"},
        {"the right breaker opening before it closes", "LINE3",
         [&](TCompDataForm& f) {
             auto& end = line(f).Ends[1];
             // The breaker's times are entered with its "none" box off. Closing at 0.05 and
             // opening at 0.02 is the wrong order, and the opening time is the one to be pointed
             // out.
             end.NoCB->setChecked(false);
             type(end.CB[0], "0.05");
             return type(end.CB[1], "0.02");
         },
         nullptr},
        {"the left CT without magnetising inductance", "LINE3",
         [&](TCompDataForm& f) {
             auto& end = line(f).Ends[0];
             end.NoCT->setChecked(false);
             return type(end.CT[2], "0");
         },
         nullptr},
        {"a fault clearing before its onset", "LINE3",
         [&](TCompDataForm& f) {
             auto& l = line(f);
             l.cbFault->setCurrentIndex(9);
             type(l.eFault[2], "0.05");
             return type(l.eFault[3], "0.02");
         },
         nullptr},
        {"a load at no voltage", "BUS3",
         [&](TCompDataForm& f) {
             // The voltage of 0 is entered together with a load of 40, and the refusal is expected
             // on V, not on P.
             cell(f, "P", "40");
             return cell(f, "V", "0");
         },
         "V"},
        {"an arrester without characteristic", "BUS3",
         [&](TCompDataForm& f) {
             cell(f, "V", "132");
             return cell(f, "V_arr", "150");
         },
         "V_arr"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // A new circuit for each case keeps the message count below to this case's own refusal.
        Circuit c;
        TRorazodComp* comp = c.AddLibrary(QLatin1String(k.member));
        ASSERT_NE(comp, nullptr);
        // EditData also returns false when no dialog opens, so the count proves that the script
        // ran through OK once.
        int refused = 0;
        useForms(c, [&](TCompDataForm& f) {
            f.show();
            QWidget* control = k.enter(f);
            // The user stands elsewhere: the line on its last tab, the
            // focus on OK.
            if (auto* l = dynamic_cast<TLine3DataForm*>(&f))
                l->pcLine3->setCurrentIndex(l->pcLine3->count() - 1);
            f.OkBtn->setFocus();
            EXPECT_FALSE(ok(f));
            ++refused;
            // In the grid, the focus may be in the editor the grid opens on
            // its current cell.
            QWidget* focus = f.focusWidget();
            EXPECT_NE(focus, nullptr);
            if (!focus)
                return false;
            EXPECT_TRUE(focus == control || control->isAncestorOf(focus)) << focus->metaObject()->className();
            // Tabs are nested: the outer page must hold the control, and for a control inside the
            // line's own tabs the inner page must as well.
            EXPECT_TRUE(f.pcComponent->currentWidget()->isAncestorOf(control));
            if (auto* l = dynamic_cast<TLine3DataForm*>(&f); l && l->pcLine3->isAncestorOf(control)) {
                EXPECT_TRUE(l->pcLine3->currentWidget()->isAncestorOf(control));
            }
            if (auto* e = qobject_cast<QLineEdit*>(control)) {
                EXPECT_EQ(e->selectedText(), e->text());
                // An empty edit would pass the comparison above with nothing selected.
                EXPECT_FALSE(e->text().isEmpty());
            }
            if (k.gridItem) {
                EXPECT_EQ(f.DataGrid->currentRow(), row(f, k.gridItem));
                EXPECT_EQ(f.DataGrid->currentColumn(), 2);
                if (focus != control) {
                    // The open editor is a child of the grid's viewport, so its geometry and
                    // visualRect share coordinates. Its centre inside the current cell shows that
                    // it edits that cell and not another.
                    EXPECT_TRUE(f.DataGrid->visualRect(f.DataGrid->currentIndex()).contains(focus->geometry().center()));
                }
            }
            return false;
        });
        EXPECT_FALSE(comp->EditData());
        EXPECT_EQ(refused, 1);
        // The user is told once, not once per check; the joined texts are printed if the count
        // differs.
        EXPECT_EQ(c.ui.messages().size(), 1) << c.ui.messages().join(QLatin1Char('|')).toStdString();
    }
}

} // namespace network_forms_gui_test
