// The line/cable data dialog offscreen: opening, the show and enable rules
// read on the widgets, the Model and Nodes pages' checks, the matrix page and
// its browsing, the registration for kind 37, and pictures of each page.
#include "linecable/dialogs/FittingTables.h"
#include "linecable/dialogs/gui/ILccDataPage.h"
#include "linecable/dialogs/gui/LccDataForm.h"
#include "linecable/model/LCCComponent.h"
#include "model/ComplexTextFormat.h"
#include "tests/model/CircuitFixture.h"
#include "tests/support/StillLayout.h"
#include "tests/support/TestFiles.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <utility>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace lcc_data_form_gui_test {

namespace {

using namespace rz;

// Runs while the program's static objects are set up, before any test, so the component class is
// known by the time a circuit is built.
const bool kRegistered = [] {
    RegisterLCCClass();
    return true;
}();

// A test circuit that can add a complete three-phase component. The list, the recorded user
// interface and the editors come from the fixture.
struct Circuit : test::TestCircuit {
    TRorazodLCC* addLcc()
    {
        auto* l = new TRorazodLCC(&list);
        list.AddObject(l);
        l->Kind = 37;
        l->SupportName = QStringLiteral("LCC");
        l->Id = QStringLiteral("L1");
        l->NumPhases = 3;
        // The component and its section each hold a phase count. Both are set here, so they agree
        // when the dialog opens.
        l->LCCData.SetNumPhases(3);
        // Side by side, as a new component's rows stand.
        for (uint8_t ph = 1; ph <= 3; ++ph)
            l->LCCData.Lines.emplace_back(ph).Horiz.SetFloat(2.0 * (ph - 1));
        l->LCCData.Cables.emplace_back();
        // Data values 1 to 3 are the length, the frequency and the ground resistivity, in the
        // order in which the section record asks its owner for them.
        l->SetDataValue(1, 2.5);
        l->SetDataValue(2, 50);
        l->SetDataValue(3, 100);
        // Three phases need one node at each end: node 1 is the sending end IN and node 2 the
        // receiving end OUT. The tests that raise the phase count follow N1 and N2 from here to
        // their new nodes.
        l->SetNodeCount(2);
        const char* names[] = {"IN", "OUT"};
        for (int k = 1; k <= 2; ++k) {
            TNode* n = l->GetNode(k);
            n->Name = QString::fromLatin1(names[k - 1]);
            n->DeckName = QStringLiteral("N%1").arg(k);
            n->NumPhases = 3;
        }
        return l;
    }
};

// Finds a widget by its object name and its type. A missing name or a wrong type is recorded as a
// failure but does not stop the test, so null comes back and a caller that must go on has to check
// it.
template <class W> W* child(const QWidget& form, const char* name)
{
    W* w = form.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

bool shown(const QWidget& form, const char* name)
{
    // Asks isHidden and not isVisible, because many of these tests never show the form, and then
    // isVisible is false for every widget in it. A widget counts as shown here unless it was
    // hidden itself, even when a panel around it is hidden.
    const QWidget* w = child<QWidget>(form, name);
    return w && !w->isHidden();
}

bool enabled(const QWidget& form, const char* name)
{
    // Unlike the hidden state, this follows the parents: a widget inside a disabled box reads as
    // disabled.
    const QWidget* w = child<QWidget>(form, name);
    return w && w->isEnabled();
}

void setCell(QTableWidget* g, int r, int c, const QString& text)
{
    // The table takes ownership of the new item and deletes the one it replaces, so item pointers
    // taken earlier must not be used after this.
    g->setItem(r, c, new QTableWidgetItem(text));
}

// Opens the dialog on `lcc` and runs `body` while it is open; body's result
// is the dialog's.
bool Open(Circuit& c, TRorazodLCC& lcc, TComplexTextFormat& fmt, const std::function<bool(TLCC_DataForm&)>& body)
{
    TLCC_DataForm form(c.ui, fmt);
    // The Modal hook runs in place of the dialog's own event loop, so a test acts on the open form
    // and returns at once. Returning true stands for OK and false for Cancel; a body that wants OK
    // with all its checks returns the result of OkBtnClick.
    form.Modal = body;
    return form.OpenLCC(lcc);
}

} // namespace

TEST(lcc_dialog_form, NewComponentOpensWithThreeRowsAndOneCable)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    // A component marked as not yet opened, with an empty section, gets its rows, cable and empty
    // name from the dialog. The name L1 from addLcc is therefore gone, which is why OK asks for
    // one.
    l->Unopened = true;
    l->LCCData.Clear();
    // OK asks about the model (not made yet), then for the missing name.
    c.ui.queueResult(ModalResult::No);
    // Answers are taken from queues as the questions come up, so they have to be queued before the
    // dialog opens.
    c.ui.queueInput(QStringLiteral("NEW"));
    const bool ok = Open(c, *l, fmt, [](TLCC_DataForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Line/Cable Data"));
        EXPECT_EQ(child<QLineEdit>(f, "eObjectName")->text(), QString());
        EXPECT_EQ(child<QLineEdit>(f, "eNumCables")->text(), QStringLiteral("1"));
        EXPECT_EQ(f.Pages()->currentIndex(), TLCC_DataForm::ModelPage);
        // The tree shows the three rows.
        const QTreeWidget* tree = child<QTreeWidget>(f, "LCCTreeView");
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Overhead line"));
        EXPECT_EQ(tree->topLevelItem(0)->childCount(), 3);
        EXPECT_EQ(tree->topLevelItem(1)->childCount(), 1);
        return f.OkBtnClick();
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(l->Id, QStringLiteral("NEW"));
    ASSERT_EQ(l->LCCData.LineCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(l->LCCData.Lines[size_t(i)].PhNo, i + 1);
        // Side by side, not one conductor over another.
        EXPECT_EQ(l->LCCData.Lines[size_t(i)].Horiz.GetFloat(nullptr), 2.0 * i);
        EXPECT_EQ(l->LCCData.Lines[size_t(i)].Vtow.GetFloat(nullptr), 10.0);
    }
    EXPECT_EQ(l->LCCData.CableCount(), 1);
    EXPECT_EQ(c.ui.messages(),
              QStringList{QStringLiteral("The model must be recalculated.\nDo you want to generate it now?")});
}

// "Skin effect" ticked on the Model page turns the Data page's second
// column into Rin at once (title, units and the values of the inner radius),
// and back; Enter on a grid cell with nothing typed stays in the grid.
TEST(lcc_dialog_form, SkinEffectTurnsTheDataColumnsAtOnce)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    l->LCCData.SkinEffect = false;
    l->LCCData.MetricUnit = true;
    // The rows get reactances 0.3, 0.4 and 0.5 but the same Rin of 0.5, so the first row's text
    // tells which of the two fields the column shows.
    for (size_t i = 0; i < l->LCCData.Lines.size(); ++i) {
        l->LCCData.Lines[i].React = TValue::Number(0.3 + 0.1 * double(i));
        l->LCCData.Lines[i].Rin = TValue::Number(0.5);
    }
    Open(c, *l, fmt, [&](TLCC_DataForm& f) {
        auto* skin = child<QCheckBox>(f, "SkinBox");
        auto* grid = child<QTableWidget>(f, "LineGrid");
        if (!skin || !grid)
            return false;
        // Changing the page stores the page being left and may be refused; the result is checked
        // so that a refusal does not show up later as a wrong cell.
        EXPECT_TRUE(f.ChangePage(TLCC_DataForm::DataPage));
        const auto cell = [grid](int r, int col) { return grid->item(r, col) ? grid->item(r, col)->text() : QString(); };
        // Grid rows 0 and 1 hold the titles and the units. The first conductor is in row 2, so row
        // 3 below is the second one.
        EXPECT_EQ(cell(0, 2), QStringLiteral("React"));
        EXPECT_EQ(cell(1, 2), QStringLiteral("[ohm/km AC]"));
        EXPECT_EQ(cell(1, 4), QStringLiteral("[ohm/km AC]"));
        EXPECT_EQ(cell(2, 2), QStringLiteral("0.3"));
        // A typed reactance, then the box.
        grid->item(3, 2)->setText(QStringLiteral("0.45"));
        EXPECT_TRUE(f.ChangePage(TLCC_DataForm::ModelPage));
        skin->click();
        EXPECT_TRUE(f.ChangePage(TLCC_DataForm::DataPage));
        EXPECT_EQ(cell(0, 2), QStringLiteral("Rin"));
        EXPECT_EQ(cell(1, 2), QStringLiteral("[cm]"));
        // The unit of the resistance column changes as well, from AC to DC, since with the skin
        // effect on the resistance is taken as the DC value.
        EXPECT_EQ(cell(1, 4), QStringLiteral("[ohm/km DC]"));
        EXPECT_EQ(cell(2, 2), QStringLiteral("0.5"));
        // And back: the reactances as they were typed.
        EXPECT_TRUE(f.ChangePage(TLCC_DataForm::ModelPage));
        skin->click();
        EXPECT_TRUE(f.ChangePage(TLCC_DataForm::DataPage));
        EXPECT_EQ(cell(0, 2), QStringLiteral("React"));
        EXPECT_EQ(cell(3, 2), QStringLiteral("0.45"));

        // Enter on a cell: the grid moves down a row; OK is not pressed.
        int oks = 0;
        // Return in a dialog can press its default button. Counting the clicks on OK shows that
        // the grid kept the key for itself, and the current row going from 2 to 3 shows what it
        // did with it.
        QObject::connect(child<QPushButton>(f, "OkBtn"), &QPushButton::clicked, [&oks] { ++oks; });
        grid->setCurrentCell(2, 3);
        QTest::keyClick(grid, Qt::Key_Return);
        EXPECT_EQ(oks, 0);
        EXPECT_EQ(grid->currentRow(), 3);
        return false;
    });
    // Cancelled: the component keeps its own choice.
    EXPECT_FALSE(l->LCCData.SkinEffect);
}

TEST(lcc_dialog_form, KeyLettersHaveTheirFieldsAndCountsTheirArrows)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    Open(c, *l, fmt, [](TLCC_DataForm& f) {
        // The window is really shown, because positions and widths mean little before the first
        // layout.
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        for (QLabel* label : f.findChildren<QLabel*>()) {
            // A double ampersand is a literal one in a label, so it is taken out first. An
            // ampersand that is left marks a key letter, which does nothing unless the label has a
            // buddy to pass the focus to.
            const QString t = QString(label->text()).replace(QStringLiteral("&&"), QString());
            EXPECT_TRUE(!t.contains(QLatin1Char('&')) || label->buddy()) << label->text().toStdString();
        }
        // Each number field is paired with the spin box that serves as its arrows. The two have to
        // share a parent, or their x positions could not be compared.
        for (const auto& [edit, arrows] : {std::pair{"eNumPhases", "udPhases"}, std::pair{"eNumCables", "UpDown2"},
                                           std::pair{"ePiNPAIS", "UpDown3"}, std::pair{"eMatrixFreq", "udMatrixFreq"}}) {
            auto* e = child<QLineEdit>(f, edit);
            auto* a = child<QSpinBox>(f, arrows);
            if (!e || !a)
                continue;
            EXPECT_EQ(e->parentWidget(), a->parentWidget()) << edit;
            // A page not shown yet has not laid out its boxes.
            QWidget* box = e->parentWidget();
            box->resize(box->sizeHint());
            EXPECT_NE(box->layout(), nullptr) << edit;
            if (box->layout())
                box->layout()->activate();
            // QRect::right is the last column inside the field, so + 1 is the first one beyond it:
            // the arrows touch the field with no gap and no overlap.
            EXPECT_EQ(a->x(), e->geometry().right() + 1) << edit;
            EXPECT_LT(a->width(), 30) << arrows;
        }
        f.hide();
        return false;
    });
}

// The rules as the widgets show them, over system type, Cable Constants,
// internal calculation and model type: once as loaded from a stored section,
// once reached by the handlers from a default section.
TEST(lcc_dialog_form, RulesTableOnTheWidgets)
{
    // One combination of choices and what the widgets must then show. t is the index in the system
    // type list, one less than LineCablePipe; m is the model type from 0 to 5 in the order
    // Bergeron, PI, JMarti, Noda, Semlyen, ULM.
    struct Row {
        int t;
        bool cc, ic;
        int m;
        // expected
        const char* sysText;
        // The number of system types on offer: 4 with internal calculation, which adds the matrix
        // import, and 3 without it.
        int entries;
        bool ccChecked, ccEnabled, noda, semlyen, ulm;
        bool importPanel, modelData, bergeronCp, piCc, piLine, freqDep;
        // Rows of the fitting table: 19 for JMarti, 30 for Semlyen, 9 for Noda and for ULM, and 0
        // for Bergeron. For PI the count is not checked.
        int fitRows;
        bool freqSS, addG, snaking, runBtn, mom, rho;
        const char* length;
    };
    // Two rows show how choices override each other. With internal calculation an overhead line
    // shows cable constants neither ticked nor enabled, although cc is true. Type 3 without
    // internal calculation falls back to Overhead Line with three entries, since the import is not
    // on offer.
    const Row rows[] = {
        {0, false, false, 0, "Overhead Line", 3, false, true, true, true, false,
         false, false, false, false, false, false, 0, true, true, true, true, false, true, "Length [km]"},
        {1, false, false, 0, "Single Core Cable", 3, false, true, true, true, false,
         false, true, true, false, false, false, 0, true, true, true, true, false, true, "Length [m]"},
        {1, true, false, 3, "Single Core Cable", 3, true, true, false, true, false,
         false, true, false, false, false, true, 9, false, false, false, true, false, true, "Length [m]"},
        {2, true, false, 1, "Enclosing Pipe", 3, true, true, false, true, false,
         false, true, false, true, false, false, 0, true, false, true, true, false, true, "Length [m]"},
        {0, false, false, 1, "Overhead Line", 3, false, true, true, true, false,
         false, true, false, false, true, false, 0, true, true, true, true, false, true, "Length [km]"},
        {1, false, false, 1, "Single Core Cable", 3, false, true, true, true, false,
         false, false, false, true, false, false, 0, true, true, true, true, false, true, "Length [m]"},
        {0, true, true, 5, "Overhead Line", 4, false, false, false, false, true,
         false, true, false, false, false, true, 9, true, true, true, false, true, true, "Length [km]"},
        {3, false, true, 5, "Matrix Import", 4, false, false, false, false, true,
         true, true, false, false, false, true, 9, true, true, true, false, true, false, "Length [km]"},
        {3, false, false, 2, "Overhead Line", 3, false, true, true, true, false,
         false, true, false, false, false, true, 19, true, true, true, true, false, true, "Length [km]"},
        {2, false, false, 4, "Enclosing Pipe", 3, false, true, true, true, false,
         false, true, false, false, false, true, 30, true, true, true, true, false, true, "Length [m]"},
    };
    for (const Row& r : rows) {
        // Used for both ways of reaching a combination, so a rule that works only on loading or
        // only on a click fails under the matching word in the trace.
        const auto check = [&r](TLCC_DataForm& f, const char* how) {
            SCOPED_TRACE(::testing::Message() << how << " t=" << r.t << " cc=" << r.cc << " ic=" << r.ic << " m=" << r.m);
            const QComboBox* sys = child<QComboBox>(f, "SysTypeBox");
            // A fourth entry offered by a click reads "Import ZY".
            const QString text = sys->currentText() == QStringLiteral("Import ZY") ? QStringLiteral("Matrix Import")
                                                                                   : sys->currentText();
            EXPECT_EQ(text, QString::fromLatin1(r.sysText));
            EXPECT_EQ(sys->count(), r.entries);
            EXPECT_EQ(child<QCheckBox>(f, "cbCableConstants")->isChecked(), r.ccChecked);
            EXPECT_EQ(enabled(f, "cbCableConstants"), r.ccEnabled);
            EXPECT_EQ(enabled(f, "ModelTypeNoda"), r.noda);
            EXPECT_EQ(enabled(f, "ModelTypeSemlyen"), r.semlyen);
            EXPECT_EQ(enabled(f, "ModelTypeULM"), r.ulm);
            EXPECT_EQ(shown(f, "ImportPanel"), r.importPanel);
            EXPECT_EQ(shown(f, "ImportDataPanel"), r.importPanel);
            EXPECT_EQ(shown(f, "ModelDataGrp"), r.modelData);
            EXPECT_EQ(shown(f, "Bergeron_CP"), r.bergeronCp);
            EXPECT_EQ(shown(f, "Pi_CCPanel"), r.piCc);
            EXPECT_EQ(shown(f, "Pi_LinePanel"), r.piLine);
            EXPECT_EQ(shown(f, "FreqDep_Panel"), r.freqDep);
            // The fitting table has no meaning for PI, so its rows may be left over from an
            // earlier type and are not compared.
            if (r.m != 1) {
                EXPECT_EQ(child<QTableWidget>(f, "FittingGrid")->rowCount(), r.fitRows);
            }
            EXPECT_EQ(shown(f, "FreqSSEdit"), r.freqSS);
            EXPECT_EQ(shown(f, "AddGBox"), r.addG);
            EXPECT_EQ(shown(f, "AddCBox"), r.addG);
            EXPECT_EQ(shown(f, "SnakingBox"), r.snaking);
            EXPECT_EQ(shown(f, "RunBtn"), r.runBtn);
            EXPECT_EQ(shown(f, "gbMoM"), r.mom);
            EXPECT_EQ(shown(f, "cbPollaczek"), r.mom);
            EXPECT_EQ(enabled(f, "SRhoEdit"), r.rho);
            EXPECT_EQ(child<QLabel>(f, "LengthLabel")->text(), QString::fromLatin1(r.length));
        };
        {
            Circuit c;
            TComplexTextFormat fmt;
            TRorazodLCC* l = c.addLcc();
            // The list index 0 to 3 becomes the stored 1 to 4.
            l->LCCData.LineCablePipe = uint8_t(r.t + 1);
            l->LCCData.CableConstant = r.cc;
            l->LCCData.ModelType = uint8_t(r.m);
            l->InternalLCC = r.ic;
            Open(c, *l, fmt, [&](TLCC_DataForm& f) {
                check(f, "loaded");
                return false;
            });
        }
        {
            Circuit c;
            TComplexTextFormat fmt;
            TRorazodLCC* l = c.addLcc();
            Open(c, *l, fmt, [&](TLCC_DataForm& f) {
                // The user's clicks: internal calculation first (it offers
                // the fourth system type), then the system type, the cable
                // constants and the model type.
                if (r.ic)
                    child<QCheckBox>(f, "cbInternalCalculation")->click();
                auto* sys = child<QComboBox>(f, "SysTypeBox");
                // Type 3 without internal calculation has no entry to click. The step is left out
                // and the form stays on the overhead line, which is what that row expects.
                if (r.t < sys->count()) {
                    sys->setCurrentIndex(r.t);
                    // Setting the index from code does not emit activated, which Qt keeps for
                    // choices by the user, so the signal is sent by hand to reach the handler.
                    emit sys->activated(r.t);
                }
                if (r.cc && child<QCheckBox>(f, "cbCableConstants")->isEnabled())
                    child<QCheckBox>(f, "cbCableConstants")->click();
                const char* types[] = {"ModelTypeBergeron", "ModelTypePI",      "ModelTypeJMarti",
                                       "ModelTypeNoda",     "ModelTypeSemlyen", "ModelTypeULM"};
                auto* type = child<QRadioButton>(f, types[r.m]);
                // Clicking a disabled button does nothing, so the type would stay unchanged
                // without this.
                type->setEnabled(true); // a stored type may be one the rules disable; the user's click is what counts here
                type->click();
                // The enabled states come from the rules once more.
                child<QCheckBox>(f, "TransBox")->click();
                // The second click puts the box back as it was; the two together leave only the
                // refreshed states.
                child<QCheckBox>(f, "TransBox")->click();
                check(f, "clicked");
                return false;
            });
        }
    }
}

TEST(lcc_dialog_form, NodaThenInternalCalculationAndTypeFourWithoutIt)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    Open(c, *l, fmt, [&](TLCC_DataForm& f) {
        child<QRadioButton>(f, "ModelTypeNoda")->click();
        EXPECT_TRUE(enabled(f, "ModelTypeNoda"));
        EXPECT_FALSE(enabled(f, "ModelTypeULM"));
        // Noda is selected when internal calculation takes over, so the rules have to deal with a
        // type that has just become unavailable. Noda and Semlyen go, and ULM comes in.
        child<QCheckBox>(f, "cbInternalCalculation")->click();
        EXPECT_FALSE(enabled(f, "ModelTypeNoda"));
        EXPECT_FALSE(enabled(f, "ModelTypeSemlyen"));
        EXPECT_TRUE(enabled(f, "ModelTypeULM"));
        EXPECT_TRUE(l->InternalLCC); // at once, on the working copy
        // Loaded without internal calculation, the designed fourth entry
        // went; offered now, it reads as appended.
        EXPECT_EQ(child<QComboBox>(f, "SysTypeBox")->count(), 4);
        EXPECT_EQ(child<QComboBox>(f, "SysTypeBox")->itemText(3), QStringLiteral("Import ZY"));
        // Taken back, the fourth entry disappears again, so repeated clicks do not add up entries.
        child<QCheckBox>(f, "cbInternalCalculation")->click();
        EXPECT_EQ(child<QComboBox>(f, "SysTypeBox")->count(), 3);
        EXPECT_FALSE(l->InternalLCC);
        return false;
    });

    TRorazodLCC* internal = c.addLcc();
    // Type 4 with internal calculation keeps the designed text, Matrix Import. The entry reads
    // Import ZY only when it went on loading and was offered again by a click, as above.
    internal->LCCData.LineCablePipe = 4;
    internal->InternalLCC = true;
    Open(c, *internal, fmt, [&](TLCC_DataForm& f) {
        EXPECT_EQ(child<QComboBox>(f, "SysTypeBox")->currentText(), QStringLiteral("Matrix Import"));
        return false;
    });

    TRorazodLCC* stored = c.addLcc();
    // The same stored type without internal calculation has nothing to show it, so the dialog
    // opens on Overhead Line. After OK the component itself holds type 1, not just the list on
    // screen.
    stored->LCCData.LineCablePipe = 4;
    stored->InternalLCC = false;
    Open(c, *stored, fmt, [&](TLCC_DataForm& f) {
        EXPECT_EQ(child<QComboBox>(f, "SysTypeBox")->currentText(), QStringLiteral("Overhead Line"));
        EXPECT_FALSE(shown(f, "ImportPanel"));
        // Stored now, the section is an overhead line, its model made later.
        c.ui.queueResult(ModalResult::No);
        EXPECT_TRUE(f.OkBtnClick());
        return true;
    });
    EXPECT_EQ(stored->LCCData.LineCablePipe, 1);
}

// Every choice on the Model page (each check box, radio button and item of
// each list, twice round so that each is undone), "Internal calculation"
// among them, leaves every other control where it was.
TEST(lcc_dialog_form, ModelPageChoicesMoveNoOtherControl)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    Open(c, *l, fmt, [&](TLCC_DataForm& f) {
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        f.Pages()->setCurrentIndex(TLCC_DataForm::ModelPage);
        QApplication::processEvents();
        // The choices are collected again for the second round, as the first may have shown or
        // hidden controls. The second round also takes each control back from the state the first
        // one left.
        for (int round = 0; round < 2; ++round)
            for (const testsupport::Choice& ch : testsupport::UserChoices(*f.Pages()->currentWidget())) {
                SCOPED_TRACE(ch.What.toStdString());
                if (f.Pages()->currentIndex() != TLCC_DataForm::ModelPage)
                    f.Pages()->setCurrentIndex(TLCC_DataForm::ModelPage);
                // Pending layout and show events are handled before the positions are taken;
                // otherwise a move left over from the choice before would be charged to this one.
                QApplication::processEvents();
                const auto before = testsupport::ShownPlaces(f);
                ch.Make();
                QApplication::processEvents();
                if (f.Pages()->currentIndex() != TLCC_DataForm::ModelPage)
                    continue; // a choice that turns the page is judged by the page it turns to
                // Moved gives the controls that changed place. Joined into one text and compared
                // with an empty one, a failure prints the names of the controls instead of just a
                // count.
                EXPECT_EQ(testsupport::Moved(before, testsupport::ShownPlaces(f)).join('\n').toStdString(), "");
            }
        return false;
    });
}

// With internal calculation, choosing "Matrix Import" shows its panel where
// its room was kept: the dialog does not widen and no group moves.
TEST(lcc_dialog_form, ChoosingMatrixImportMovesNothing)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    // Set before opening, so that all four system types are there from the start and the layout
    // has its final form before the first measurement.
    l->InternalLCC = true;
    Open(c, *l, fmt, [&](TLCC_DataForm& f) {
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        f.Pages()->setCurrentIndex(TLCC_DataForm::ModelPage);
        QApplication::processEvents();
        auto* sys = child<QComboBox>(f, "SysTypeBox");
        EXPECT_EQ(sys->count(), 4);
        const QSize size = f.size();
        const auto before = testsupport::ShownPlaces(f);
        // The index is set and the signal sent by hand, for setCurrentIndex alone does not emit
        // activated.
        sys->setCurrentIndex(3);
        emit sys->activated(3);
        QApplication::processEvents();
        EXPECT_TRUE(shown(f, "ImportPanel"));
        // The size is checked apart from the positions: a dialog that grew to the right could
        // leave the place of each control as it was.
        EXPECT_EQ(f.size(), size);
        EXPECT_EQ(testsupport::Moved(before, testsupport::ShownPlaces(f)).join('\n').toStdString(), "");
        return false;
    });
}

TEST(lcc_dialog_form, FittingValuesOutOfRangeAndDefaults)
{
    // The row counts from 0 in the grid. The three cases are a lower limit that is itself not
    // allowed, a value above an upper limit that is allowed, and a text that is no number; the
    // last gives a different message because there is no value to compare with a range.
    const struct {
        int model;
        int row;
        const char* value;
        QString message;
    } cases[] = {
        {3, 5, "0",
         QStringLiteral("Fitting data value <epsA> out of range.\nLegal range is: 0 < epsA <= 1.7E+308\n"
                        "Please correct the error before you continue.")},
        {2, 0, "5",
         QStringLiteral("Fitting data value <Idebug> out of range.\nLegal range is: 0 <= Idebug <= 4\n"
                        "Please correct the error before you continue.")},
        {2, 0, "x",
         QStringLiteral("Illegal value in parameter <Fitting: Idebug>.\nPlease correct the error before you continue.")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value);
        Circuit c;
        TComplexTextFormat fmt;
        TRorazodLCC* l = c.addLcc();
        l->LCCData.ModelType = uint8_t(k.model);
        Open(c, *l, fmt, [&](TLCC_DataForm& f) {
            auto* grid = child<QTableWidget>(f, "FittingGrid");
            // Column 1 holds the default of each value and column 2 the one in use. Filling all
            // rows with their defaults leaves the one set next as the only row that can be
            // refused.
            for (int r = 0; r < grid->rowCount(); ++r)
                setCell(grid, r, 2, grid->item(r, 1)->text());
            setCell(grid, k.row, 2, QString::fromLatin1(k.value));
            // Leaving the Model page runs the check, and a refusal keeps the page in front so the
            // user can correct the value.
            EXPECT_FALSE(f.ChangePage(TLCC_DataForm::NodesPage));
            EXPECT_EQ(f.Pages()->currentIndex(), TLCC_DataForm::ModelPage);
            EXPECT_EQ(c.ui.messages(), QStringList{k.message});
            // The value read is stored although it failed.
            if (k.value != std::string("x")) {
                // FittingData counts from 1, so grid row 5 is entry 6. The comparison goes through
                // std::string because comparing the two pointers would not compare the texts.
                EXPECT_EQ(l->LCCData.FittingData[size_t(k.row + 1)], QString::fromLatin1(k.value).toDouble());
                EXPECT_EQ(grid->currentRow(), k.row);
            }
            return false;
        });
    }

    // "Use default fitting": the defaults, whatever the grid shows.
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    l->LCCData.ModelType = 3;
    Open(c, *l, fmt, [&](TLCC_DataForm& f) {
        auto* grid = child<QTableWidget>(f, "FittingGrid");
        // Texts that would all be refused show that the grid is not read once the default box is
        // ticked.
        for (int r = 0; r < grid->rowCount(); ++r)
            setCell(grid, r, 2, QStringLiteral("nonsense"));
        child<QCheckBox>(f, "DefFittingBox")->click();
        EXPECT_FALSE(shown(f, "FittingGrp"));
        EXPECT_TRUE(f.ChangePage(TLCC_DataForm::NodesPage));
        return false;
    });
    EXPECT_TRUE(c.ui.messages().isEmpty()) << c.ui.messages().join(QLatin1Char('|')).toStdString();
    // The Noda defaults in grid order, stored in entries 1 to 9.
    const double noda[] = {-1.0, 4, 16, 1, 12, 3.0, 0.5, 1.0, 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(l->LCCData.FittingData[size_t(i + 1)], noda[i]) << i;

    // A value typed is lost when another type is chosen and then the first.
    TRorazodLCC* m = c.addLcc();
    m->LCCData.ModelType = 2;
    Open(c, *m, fmt, [&](TLCC_DataForm& f) {
        auto* grid = child<QTableWidget>(f, "FittingGrid");
        // The text is copied, not the item: changing the type refills the table, and the item may
        // be replaced.
        const QString before = grid->item(0, 2)->text();
        setCell(grid, 0, 2, QStringLiteral("3"));
        child<QRadioButton>(f, "ModelTypeSemlyen")->click();
        // 30 rows show that the table really went over to Semlyen in between. Back on JMarti the
        // cell must show its earlier text and not the 3 that was typed.
        EXPECT_EQ(grid->rowCount(), 30);
        child<QRadioButton>(f, "ModelTypeJMarti")->click();
        EXPECT_EQ(grid->item(0, 2)->text(), before);
        return false;
    });
}

TEST(lcc_dialog_form, StandardDataFailureNamesTheLabel)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    // The invalid expression's input box is cancelled.
    c.ui.queueInput(QString());
    Open(c, *l, fmt, [&](TLCC_DataForm& f) {
        child<QLineEdit>(f, "SRhoEdit")->setText(QStringLiteral("1+*"));
        EXPECT_FALSE(f.StoreModelPage());
        return false;
    });
    ASSERT_FALSE(c.ui.messages().isEmpty());
    // Earlier questions may have left messages of their own, so only the last is compared. It
    // names the field by its label's raw text, which is why the ampersand of the key letter is in
    // it.
    EXPECT_EQ(c.ui.messages().last(),
              QStringLiteral("Illegal value in parameter <R&ho [ohm*m]>.\nPlease correct the error before you continue."));
}

TEST(lcc_dialog_form, NodesPageConductorsAndNames)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    const bool ok = Open(c, *l, fmt, [&](TLCC_DataForm& f) {
        auto* cond = child<QTableWidget>(f, "ConductorGrid");
        auto* nodes = child<QTableWidget>(f, "NodeGrid");
        EXPECT_EQ(cond->rowCount(), 3);
        // Conductors are named by circuit number and phase letter: the first three are 1A, 1B and
        // 1C.
        EXPECT_EQ(cond->item(0, 0)->text(), QStringLiteral("1A"));
        EXPECT_EQ(cond->item(2, 0)->text(), QStringLiteral("1C"));
        EXPECT_EQ(nodes->rowCount(), 2);
        EXPECT_EQ(nodes->item(1, 0)->text(), QStringLiteral("OUT"));
        EXPECT_EQ(nodes->item(1, 1)->text(), QStringLiteral("3"));
        EXPECT_EQ(nodes->item(1, 2)->text(), QStringLiteral("N2"));
        EXPECT_TRUE(f.ChangePage(TLCC_DataForm::NodesPage));
        const struct {
            const char* a;
            const char* b;
            const char* c;
            int missing;
        } cases[] = {{"1", "1", "3", 2}, {"1", "2", "2", 3}, {"x", "2", "3", 1}, {"3", "1", "2", 0}};
        // Each case must use the numbers 1 to 3 exactly once, and the message names the first
        // number that is not there. In 1, 1, 3 that is 2; a text that is no number counts as
        // nothing, so x, 2, 3 lacks 1. The only valid case stands last, because it leaves the page
        // that the others need.
        for (const auto& k : cases) {
            // Clears the recorded messages, so each case is compared with its own message alone.
            c.ui.clear();
            setCell(cond, 0, 1, QString::fromLatin1(k.a));
            setCell(cond, 1, 1, QString::fromLatin1(k.b));
            setCell(cond, 2, 1, QString::fromLatin1(k.c));
            const bool left = f.ChangePage(TLCC_DataForm::ModelPage);
            EXPECT_EQ(left, k.missing == 0) << k.a << k.b << k.c;
            if (k.missing) {
                EXPECT_EQ(c.ui.messages(),
                          QStringList{QStringLiteral("Missing conductor number <%1>.\nPlease correct the error before "
                                                     "you continue.")
                                          .arg(k.missing)});
                EXPECT_EQ(f.Pages()->currentIndex(), TLCC_DataForm::NodesPage);
            }
        }
        // Only the accepted order is in the section; the three refused ones left nothing that
        // lasted.
        EXPECT_EQ(l->LCCData.PhaseConductors, (std::vector<int32_t>{3, 1, 2}));
        // Node names: a changed one becomes user-named, an emptied one not.
        setCell(nodes, 0, 2, QStringLiteral("BUSAAAAA"));
        // An empty text is a real entry here: it takes the name away from the node and lets the
        // program name it again.
        setCell(nodes, 1, 2, QString());
        c.ui.queueResult(ModalResult::No);
        return f.OkBtnClick();
    });
    ASSERT_TRUE(ok);
    // The eight letters are cut to the six that a node name holds.
    EXPECT_EQ(l->GetNode(1)->DeckName, QStringLiteral("BUSAAA"));
    EXPECT_TRUE(l->GetNode(1)->UserNamed);
    EXPECT_EQ(l->GetNode(2)->DeckName, QString());
    EXPECT_FALSE(l->GetNode(2)->UserNamed);
}

// Raising the phases from 3 to 6 shows the receiving end's name on the
// receiving end and the new circuit's nodes unnamed, to be named; OK keeps
// them there.
TEST(lcc_dialog_form, RaisingThePhasesKeepsEachNameOnItsEnd)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    // The second circuit's conductors, beside the first's.
    for (uint8_t ph = 4; ph <= 6; ++ph)
        l->LCCData.Lines.emplace_back(ph).Horiz.SetFloat(2.0 * (ph - 1));
    const bool ok = Open(c, *l, fmt, [&](TLCC_DataForm& f) {
        auto* nodes = child<QTableWidget>(f, "NodeGrid");
        // Typing the number is enough: the field's change handler resizes the node table at once,
        // before the page is left or OK is pressed.
        child<QLineEdit>(f, "eNumPhases")->setText(QStringLiteral("6"));
        QApplication::processEvents();
        EXPECT_EQ(nodes->rowCount(), 4);
        QStringList shown;
        for (int r = 0; r < nodes->rowCount(); ++r)
            shown << nodes->item(r, 0)->text() + u'=' + (nodes->item(r, 2) ? nodes->item(r, 2)->text() : QString());
        // The nodes go from one to two at each end, so the old node 2 becomes node 3. Its name N2
        // has to move with it; staying at index 2 would put it on the new sending-end node IN4-6.
        EXPECT_EQ(shown.join(u' '), QStringLiteral("IN1-3=N1 IN4-6= OUT1-3=N2 OUT4-6="));
        setCell(nodes, 3, 2, QStringLiteral("N4"));
        // The model is made again later.
        c.ui.queueResult(ModalResult::No);
        return f.OkBtnClick();
    });
    ASSERT_TRUE(ok) << c.ui.messages().join(u'|').toStdString();
    // The order in the component is the same as in the table: nodes 1 and 2 at the sending end, 3
    // and 4 at the receiving end.
    ASSERT_EQ(l->NodeCount(), 4);
    EXPECT_EQ(l->GetNode(1)->DeckName, QStringLiteral("N1"));
    EXPECT_EQ(l->GetNode(2)->DeckName, QString());
    EXPECT_EQ(l->GetNode(3)->DeckName, QStringLiteral("N2"));
    EXPECT_EQ(l->GetNode(4)->DeckName, QStringLiteral("N4"));
    EXPECT_TRUE(l->GetNode(4)->UserNamed);
}

// Names typed on the Nodes page and not yet stored survive a change of the
// phase count in the same dialog, on the ends they were typed for.
TEST(lcc_dialog_form, TypedNamesSurviveAPhaseChange)
{
    // 6 phases fill a second circuit and 4 phases only begin one. Both need two nodes at each end,
    // and the second is called IN4-6 in one case and IN4 in the other.
    const struct {
        const char* phases;
        const char* shown;  // description=name per row after the change
    } cases[] = {
        {"6", "IN1-3=BUSA IN4-6= OUT1-3=BUSB OUT4-6="},
        {"4", "IN1-3=BUSA IN4= OUT1-3=BUSB OUT4="},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.phases);
        Circuit c;
        TComplexTextFormat fmt;
        TRorazodLCC* l = c.addLcc();
        // Adds a row for each new phase, so the section has a conductor for each one when OK
        // checks it. For 4 phases that is a single row, for 6 there are three.
        for (uint8_t ph = 4; ph <= uint8_t(std::atoi(k.phases)); ++ph)
            l->LCCData.Lines.emplace_back(ph).Horiz.SetFloat(2.0 * (ph - 1));
        QStringList shown;
        const bool ok = Open(c, *l, fmt, [&](TLCC_DataForm& f) {
            auto* nodes = child<QTableWidget>(f, "NodeGrid");
            setCell(nodes, 0, 2, QStringLiteral("BUSA"));
            setCell(nodes, 1, 2, QStringLiteral("BUSB"));
            // The names are only in the table at this point. The change of the count rebuilds that
            // table, so they have to be taken over before it is filled again.
            child<QLineEdit>(f, "eNumPhases")->setText(QString::fromLatin1(k.phases));
            QApplication::processEvents();
            for (int r = 0; r < nodes->rowCount(); ++r)
                shown << nodes->item(r, 0)->text() + u'=' + (nodes->item(r, 2) ? nodes->item(r, 2)->text() : QString());
            c.ui.queueResult(ModalResult::No);
            return f.OkBtnClick();
        });
        ASSERT_TRUE(ok) << c.ui.messages().join(u'|').toStdString();
        EXPECT_EQ(shown.join(u' '), QString::fromLatin1(k.shown));
        // With n nodes at each end the receiving end starts at n + 1, here node 3 in both cases,
        // where BUSB has to be after having been typed for node 2.
        const int n = l->NodeCount() / 2;
        EXPECT_EQ(l->GetNode(1)->DeckName, QStringLiteral("BUSA"));
        EXPECT_EQ(l->GetNode(n + 1)->DeckName, QStringLiteral("BUSB"));
        EXPECT_TRUE(l->GetNode(1)->UserNamed);
        EXPECT_TRUE(l->GetNode(n + 1)->UserNamed);
    }
}

TEST(lcc_dialog_form, VerificationSettingsResetAndResultFolder)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    l->LCCData.SetNumPhases(6);
    // The form is made here and not by Open, because the system frequency has to be set before the
    // section is opened.
    TLCC_DataForm form(c.ui, fmt);
    form.SysFreq = 60;
    form.Modal = [&](TLCC_DataForm& f) {
        const TVerify& v = f.VerifyData();
        // Opening prepares the verification from the section: six phases give two circuits of
        // three, so phase 3 still belongs to circuit 1 and phase 4 begins circuit 2. The power
        // frequency is the 60 set on the form, not the component's own 50.
        EXPECT_EQ(v.Count(), 6);
        EXPECT_EQ(v.Kind, 0);
        EXPECT_EQ(v.Circuit(1), 1);
        EXPECT_EQ(v.Circuit(3), 1);
        EXPECT_EQ(v.Circuit(4), 2);
        EXPECT_EQ(v.MinFreq, 1.0);
        EXPECT_EQ(v.MaxFreq, 100.0);
        EXPECT_EQ(v.PtsDec, 10);
        EXPECT_EQ(v.PowFreq, 60.0);
        EXPECT_EQ(f.Path(), c.ResultDir());
        return false;
    };
    form.OpenLCC(*l);
}

TEST(lcc_dialog_form, UpDownsStopAtNinetyNine)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    Open(c, *l, fmt, [&](TLCC_DataForm& f) {
        auto* ud = child<QSpinBox>(f, "udPhases");
        EXPECT_EQ(ud->maximum(), 99);
        EXPECT_EQ(child<QSpinBox>(f, "UpDown2")->maximum(), 99);
        ud->setValue(99);
        // A step beyond the limit leaves the value at 99 instead of going round to the lowest one.
        // The field, the section and the conductor table must all agree on that number.
        ud->stepUp();
        EXPECT_EQ(child<QLineEdit>(f, "eNumPhases")->text(), QStringLiteral("99"));
        EXPECT_EQ(l->LCCData.NumPhases, 99);
        EXPECT_EQ(child<QTableWidget>(f, "ConductorGrid")->rowCount(), 99);
        return false;
    });
}

// Imported matrices: the import through the panel, the memo, the matrix page
// in the program's complex format, and browsing that stops at 255.
TEST(lcc_dialog_form, MatrixImportPageAndBrowsing)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString((dir / "zy.xml").string());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two frequencies with different matrices, so each cell below belongs to one matrix at one
        // frequency only. The format a+jb puts the imaginary symbol before the number, and the
        // import takes that over for the program's texts.
        file.write("<ZY NumPhases=\"2\" Length=\"1000\" ZFmt=\"a+jb\">"
                   "<Z Freq=\"50\">1+j2, 3\n4, 5+j6</Z><Y>0+j1, 0\n0, 0+j1</Y>"
                   "<Z Freq=\"1000\">7, 8\n9, 10</Z><Y>0+j2, 0\n0, 0+j2</Y></ZY>");
    }
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    l->InternalLCC = true;
    l->LCCData.LineCablePipe = 4;
    Open(c, *l, fmt, [&](TLCC_DataForm& f) {
        EXPECT_TRUE(shown(f, "ImportPanel"));
        // Answers the file question that the import button asks.
        c.ui.queueFileName(path);
        f.sbMatrixImportClick();
        EXPECT_TRUE(c.ui.messages().isEmpty()) << c.ui.messages().join(QLatin1Char('|')).toStdString();
        // The component opened with 3 phases and the file has 2. The import changes the field and
        // the section together, as the matrices fix the size.
        EXPECT_EQ(child<QLineEdit>(f, "eNumPhases")->text(), QStringLiteral("2"));
        EXPECT_EQ(l->LCCData.NumPhases, 2);
        EXPECT_EQ(child<QPlainTextEdit>(f, "mMatrixZY")->toPlainText(),
                  QStringLiteral("Z @ [50,1000]\nY @ [50,1000]"));
        // The program's complex texts now put j in front.
        EXPECT_EQ(fmt.Format().ImaginarySymbol, "j");
        EXPECT_TRUE(fmt.Format().ImaginarySymbolFirst);
        auto* grid = child<QTableWidget>(f, "sgMatrixValues");
        EXPECT_EQ(grid->rowCount(), 2);
        // The expected text is made with the same format object the form uses, so the check holds
        // whatever number of digits the format has.
        EXPECT_EQ(grid->item(0, 0)->text().toStdString(), TComplex(1, 2).ToString(fmt.Format()));
        auto* ud = child<QSpinBox>(f, "udMatrixFreq");
        // The arrows hold an index that counts from 0, while the field beside them shows the
        // frequency. Index 1 is 1000 Hz, where the lower right element of Z is 10.
        ud->setValue(1);
        EXPECT_EQ(child<QLineEdit>(f, "eMatrixFreq")->text(), QStringLiteral("1000"));
        EXPECT_EQ(grid->item(1, 1)->text().toStdString(), TComplex(10, 0).ToString(fmt.Format()));
        // With two frequencies the last index is 1. The step is taken back, so the arrows never
        // stand on an index without a matrix.
        ud->setValue(2); // past the last frequency
        EXPECT_EQ(ud->value(), 1);
        // Index 1 selects Y. The selection goes back to the first frequency, so the upper left
        // element is j1 and not the j2 of 1000 Hz.
        child<QComboBox>(f, "cbMatrixSelect")->setCurrentIndex(1);
        EXPECT_EQ(grid->item(0, 0)->text().toStdString(), TComplex(0, 1).ToString(fmt.Format()));
        // The frequency box and its arrows go with the matrix shown: the
        // first frequency's, 50 Hz.
        EXPECT_EQ(child<QLineEdit>(f, "eMatrixFreq")->text(), QStringLiteral("50"));
        EXPECT_EQ(ud->value(), 0);
        ud->setValue(1);
        EXPECT_EQ(grid->item(0, 0)->text().toStdString(), TComplex(0, 2).ToString(fmt.Format()));
        EXPECT_EQ(child<QLineEdit>(f, "eMatrixFreq")->text(), QStringLiteral("1000"));
        return false;
    });

    // 300 frequencies: browsing stops at index 255.
    TRorazodLCC* big = c.addLcc();
    big->InternalLCC = true;
    big->LCCData.LineCablePipe = 4;
    big->NumPhases = 1;
    big->LCCData.SetNumPhases(1);
    // The matrices are put in directly, with no file. Each frequency gets one Z matrix at the same
    // index, and the component and its section are both set to one phase to fit the matrices of
    // size 1.
    big->MatrixData.Frequencies.SetSize(300, false);
    for (int i = 0; i < 300; ++i) {
        big->MatrixData.Frequencies.Put(i, 10.0 * (i + 1));
        auto z = std::make_unique<TMatrix>(1, true);
        z->SetComplex(0, 0, {double(i), 1.0});
        big->MatrixData.ZMatrices.Add(std::move(z));
    }
    Open(c, *big, fmt, [&](TLCC_DataForm& f) {
        auto* ud = child<QSpinBox>(f, "udMatrixFreq");
        // Index 255 is the 256th frequency, 10 * 256 = 2560. The step to 256 is refused although
        // 300 frequencies are there, and the field keeps showing 2560.
        ud->setValue(255);
        EXPECT_EQ(ud->value(), 255);
        EXPECT_EQ(child<QLineEdit>(f, "eMatrixFreq")->text(), QStringLiteral("2560"));
        ud->setValue(256);
        EXPECT_EQ(ud->value(), 255);
        EXPECT_EQ(child<QLineEdit>(f, "eMatrixFreq")->text(), QStringLiteral("2560"));
        return false;
    });
}

TEST(lcc_dialog_form, RegisteredForKindThirtySevenOnTheEditorsCopy)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    // Captured by reference below, so one registration serves both edits: the first ends with
    // Cancel, the second with OK.
    bool confirm = false;
    RegisterLccDataDialog(c.editors, c.ui, fmt, nullptr, {}, [&](TLCC_DataForm& f) {
        // The editor hands the dialog a copy of the component. That is why the changes made here
        // may be thrown away without undoing them one by one.
        EXPECT_NE(f.WorkingCopy(), l);
        child<QLineEdit>(f, "eObjectName")->setText(QStringLiteral("CABLE7"));
        child<QCheckBox>(f, "SkinBox")->click();
        if (!confirm) {
            f.reject();
            return false;
        }
        c.ui.queueResult(ModalResult::No);
        return f.OkBtnClick();
    });
    // After Cancel the component still has its old name and skin effect choice, although both were
    // changed on the copy. The second edit makes the same changes and must bring them over.
    EXPECT_FALSE(c.editors.EditComp(l));
    EXPECT_EQ(l->Id, QStringLiteral("L1"));
    EXPECT_FALSE(l->LCCData.SkinEffect);
    confirm = true;
    EXPECT_TRUE(c.editors.EditComp(l));
    EXPECT_EQ(l->Id, QStringLiteral("CABLE7"));
    EXPECT_TRUE(l->LCCData.SkinEffect);
    // The buttons that need the program's services are disabled without them.
    TLCC_DataForm f(c.ui, fmt);
    // This form was given no services. The verification needs the engine, and the other two
    // buttons need an editor for the definitions and a help window.
    for (const char* b : {"VerifyBtn", "DefinitionBtn", "HelpBtn"})
        EXPECT_FALSE(enabled(f, b)) << b;
}

// Runs inside Xvfb only (started by the next test): shows each page on the X
// screen and saves what the screen shows of the window.
TEST(lcc_dialog_form, DrawnOnScreen)
{
    // The variable names the folder for the pictures and is also the sign that a screen is there.
    // A normal run of the whole suite has neither and skips this test.
    const char* target = std::getenv("RZ_LCC_SCREENSHOTS");
    if (!target)
        GTEST_SKIP() << "run by ScreenshotsUnderXvfb";
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc();
    l->LCCData.ModelType = 2;
    const std::span<const TFitDef> defs = FittingDefs(TLccModelType::JMarti);
    // Leaving the Model page checks the fitting values, so the JMarti defaults are stored first;
    // entry i + 1 belongs to definition i.
    for (size_t i = 0; i < defs.size(); ++i)
        l->LCCData.FittingData[i + 1] = QString::fromLatin1(defs[i].Default).toDouble();
    // A second variable shows the dialog with imported matrices instead of a JMarti line.
    l->InternalLCC = std::getenv("RZ_LCC_MATRIX") != nullptr;
    if (l->InternalLCC) {
        l->LCCData.LineCablePipe = 4;
        l->MatrixData.Frequencies.SetSize(1, false);
        l->MatrixData.Frequencies.Put(0, 50);
        auto z = std::make_unique<TMatrix>(3, true);
        // The real part changes with the row and the imaginary part with the column, so each cell
        // of the picture shows its own value and a transposed table can be seen.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                z->SetComplex(r, k, {0.05 * (r + 1), 0.3 + 0.1 * k});
        l->MatrixData.ZMatrices.Add(std::move(z));
    }
    TLCC_DataForm form(c.ui, fmt);
    // Every button enabled, as in the program.
    form.Services.CompHelp = [](TRorazodComp&) {};
    form.Services.EditDefinitions = [](TRorazodComp&) {};
    form.Services.EngineRun = [](const QString&, const QString&) { return false; };
    form.Modal = [&](TLCC_DataForm& f) {
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        for (const char* b : {"RunBtn", "VerifyBtn", "ViewBtn", "ImportBtn", "ExportBtn", "DefinitionBtn", "HelpBtn"})
            EXPECT_TRUE(enabled(f, b)) << b;
        const char* names[] = {"model", "data", "nodes"};
        for (int p = 0; p < 3; ++p) {
            EXPECT_TRUE(f.ChangePage(p));
            // Gives the window system time to draw the new page; a grab made too early would show
            // the page before.
            QTest::qWait(300);
            // Takes the picture from the screen and not from the widget, so it shows what was
            // really drawn in the window.
            const QImage shot = f.screen()->grabWindow(f.winId()).toImage();
            EXPECT_TRUE(shot.save(QString::fromLocal8Bit(target) + QStringLiteral("/lcc_%1.png").arg(names[p]), "PNG"));
        }
        return false;
    };
    form.OpenLCC(*l);
}

TEST(lcc_dialog_form, ScreenshotsUnderXvfb)
{
    // Xvfb supplies a screen without a display. Where it is not installed the test is skipped and
    // does not fail.
    if (testsupport::runCommand({"/bin/sh", "-c", "command -v Xvfb"}) != 0)
        GTEST_SKIP() << "Xvfb not installed";
    testsupport::TempDir dir;
    // The link leads to the running test program, so the child process is the same build. This
    // works on Linux, where /proc exists.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string out;
    // Starts the program again under Xvfb with the xcb platform, since the offscreen platform of
    // the other tests has no screen to grab. The filter limits it to the drawing test, which finds
    // its folder in the variable set here.
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/with_xvfb.py").string(), "env",
                                       "QT_QPA_PLATFORM=xcb", "RZ_LCC_SCREENSHOTS=" + dir.path().string(), self,
                                       "--gtest_filter=lcc_dialog_form.DrawnOnScreen"},
                                      &out),
              0)
        << out;
    // A child whose test was skipped also ends with 0, so the pictures themselves have to be there
    // and readable.
    for (const char* name : {"lcc_model.png", "lcc_data.png", "lcc_nodes.png"}) {
        const QImage shot(QString::fromStdString((dir / name).string()));
        ASSERT_FALSE(shot.isNull()) << name << out;
        EXPECT_GE(shot.width(), 900);
        // Looks at every fifth pixel in both directions, 1 in 25, which is plenty to tell a drawn
        // page from a blank one. An empty window has one or two colours; text and controls bring
        // in more than four.
        std::set<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 5)
            for (int x = 0; x < shot.width(); x += 5)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 4u) << name;
    }
}

} // namespace lcc_data_form_gui_test
