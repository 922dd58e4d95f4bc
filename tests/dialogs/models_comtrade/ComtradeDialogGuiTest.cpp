// The recorder's data dialog: channel tables from the inputs, resizing on a
// page change, defaults for bad numbers, copy and paste, the captured-results
// view, and the form offscreen.
#include "dialogs/compdata/gui/CompDataForm.h"
#include "dialogs/models/ComtradeDataLogic.h"
#include "dialogs/models/gui/ComtradeDataForm.h"
#include "dialogs/models/gui/ModelDataDialogs.h"
#include "model/Components.h"
#include "model/components/COMTRADE.h"
#include "tests/dialogs/machines/MachinesFixture.h"
#include "tests/support/GoldenFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace comtrade_dialog_test {

using namespace rz;
using namespace compdatatest;
using machinestest::EditWith;

// A chart window that keeps what it was given.
class FakeChart : public ChartWindow {
public:
    // Shapes only pile up here and leave through Clear, so a test that views twice can tell
    // whether the chart was emptied in between.
    std::vector<ChartShape> shapes;
    QString bottom, left;
    // ShowModal just counts and returns, so no window waits for a user; 0 at the end means the
    // chart was not shown.
    int shown = 0;
    void Clear() override { shapes.clear(); }
    void AddShape(const ChartShape& s) override { shapes.push_back(s); }
    void SetAxisTitles(const QString& b, const QString& l) override
    {
        bottom = b;
        left = l;
    }
    void ShowModal() override { ++shown; }
};

// Answers each password question with the next text of its queue.
class QueuePrompt : public PasswordPrompt {
public:
    // Filled before the dialog runs. Once the queue is empty, a question gets an empty QByteArray
    // instead of failing.
    QList<QByteArray> answers;
    // One entry per question, holding its confirm flag, so both the number of questions and their
    // kind can be compared in one go.
    QList<bool> asked;
    QByteArray AskPassword(bool confirm) override
    {
        asked << confirm;
        return answers.isEmpty() ? QByteArray() : answers.takeFirst();
    }
};

// A recorder of three-phase inputs: analog nodes 1 to 6, digital 7 to 9;
// node 1 measures currents, node 2 voltages.
struct Recorder : Circuit {
    // Set by the constructor from a static_cast that checks nothing, so the key passed in must be
    // one that gives a TRorazodCOMTRADE.
    TRorazodCOMTRADE* rec = nullptr;
    QueuePrompt prompt;
    // A test sets its callbacks here before calling edit, because edit passes this object to the
    // logic it builds.
    ModelDataServices models;
    // analog and digital become NumA and NumD. With the default key each counted input is a
    // three-phase node, so 2 and 1 give 6 analog and 3 digital rows. The single-phase keys count
    // channels instead, so there 4 gives 4 rows.
    explicit Recorder(int analog = 2, int digital = 1, const QString& key = QStringLiteral("COMTRADE"))
    {
        std::vector<NodeDef> nodes;
        static const char* names[9] = {"A1", "A2", "A3", "A4", "A5", "A6", "D1", "D2", "D3"};
        for (const char* n : names)
            nodes.push_back({n, 3});
        // The order of these values matters to the form test, which reaches them by grid row: NumA
        // is row index 1 and NumD row index 2.
        auto t = MakeTemplate(56,
                              {{"fs", 5000, 0, 0, "Hz"}, {"NumA", double(analog)}, {"NumD", double(digital)},
                               {"Trigger"}},
                              nodes);
        rec = static_cast<TRorazodCOMTRADE*>(AddTemplate(*t, key));
        // These deck names, not the template's A1 to D3, are what the channel ids are built from:
        // IA with phase B gives IAB.
        const char* deck[9] = {"IA", "VB", "X3", "X4", "X5", "X6", "TRP", "Y8", "Y9"};
        for (int n = 1; n <= 9; ++n) {
            TNode* node = rec->GetNode(n);
            // The nested choice gives 2 to node 2, 1 to nodes 1 and 3 to 6, and 3 to nodes 7 to 9.
            // The tests expect unit A for kind 1 and V for kind 2, while kind 3 leaves the unit as
            // it was.
            node->Kind = n == 2 ? 2 : n <= 6 ? 1 : 3;
            node->DeckName = QLatin1String(deck[n - 1]);
            node->PhaseIndex = 1;
        }
        rec->UseAs.setText(QStringLiteral("rec1"));
        rec->Id = QStringLiteral("rec");
        // The model name in this text agrees with Id, and the tests look for rec both as the model
        // name and in the caption.
        rec->DataString = "MODEL rec -- recorder\r\nINPUT a\r\nEXEC\r\nENDEXEC\r\nENDMODEL\r\n";
    }
    // Runs one dialog session without a form: the script plays the user against a fresh logic
    // object. A script ends with OkClick to store its edits, or returns a plain true or false when
    // only the logic's own state is of interest.
    bool edit(const std::function<bool(ComtradeDataFormLogic&)>& script, ChartWindow* chart = nullptr)
    {
        // The services and the logic are locals, so a script must not keep a pointer to the logic
        // after it returns.
        CompDataServices s;
        s.Chart = chart;
        ComtradeDataFormLogic l(ui, s, models, prompt, TMasterPassword{});
        return EditWith<ComtradeDataFormLogic>(*this, *rec, CompDialog::ComtradeData, l, script);
    }
};

// Picks one column of a table as a list. value(c) yields an empty string when a row is too short,
// so a missing cell shows up as a mismatch instead of an out-of-range access.
QStringList column(const std::vector<QStringList>& rows, int c)
{
    QStringList out;
    for (const QStringList& r : rows)
        out << r.value(c);
    return out;
}

TEST(ComtradeDialog, ThreePhaseInputsGiveThreeRowsEach)
{
    Recorder c;
    ASSERT_TRUE(c.edit([](ComtradeDataFormLogic& l) {
        EXPECT_TRUE(l.UpdateVisible);
        EXPECT_TRUE(l.AnalogVisible);
        EXPECT_TRUE(l.DigitalVisible);
        // Two inputs of three phases give 2 x 3 = 6 rows, in node order and then phase order; VB
        // with phases A, B and C becomes VBA, VBB and VBC.
        EXPECT_EQ(column(l.AnalogRows, 0), QStringList({"IAA", "IAB", "IAC", "VBA", "VBB", "VBC"}));
        EXPECT_EQ(column(l.AnalogRows, 1), QStringList(6, "comp1"));
        EXPECT_EQ(column(l.AnalogRows, 2), QStringList({"A", "B", "C", "A", "B", "C"}));
        EXPECT_EQ(column(l.AnalogRows, 3), QStringList({"A", "A", "A", "V", "V", "V"}));
        EXPECT_EQ(column(l.AnalogRows, 4), QStringList(6, "1"));  // a = 0 shows 1
        // P stands in the last column while the channel's PS is false; the test of bad numbers
        // shows that an s there makes it true.
        EXPECT_EQ(column(l.AnalogRows, 9), QStringList(6, "P"));
        EXPECT_EQ(column(l.DigitalRows, 0), QStringList({"TRPA", "TRPB", "TRPC"}));
        EXPECT_EQ(column(l.DigitalRows, 2), QStringList({"A", "B", "C"}));
        EXPECT_EQ(column(l.DigitalRows, 3), QStringList(3, "0"));
        // An empty file name shows the use-as name; a multiplier of 0 is written as 1.
        EXPECT_EQ(l.FileNameText, "rec1");
        EXPECT_EQ(l.TimeMultiplierEdit, "1");
        // OkClick carries the tables over to the recorder, which is why the channel checks come
        // after edit has returned.
        return l.OkClick();
    }));
    EXPECT_EQ(c.rec->AnalogCount(), 6);
    EXPECT_EQ(c.rec->DigitalCount(), 3);
    // Channels count from 1 and rows from 0, so channel 4 is row 3, the first phase of the second
    // input.
    EXPECT_EQ(c.rec->GetAnalogChannel(4).ch_id, "VBA");
    EXPECT_EQ(c.rec->GetAnalogChannel(4).ch_unit, "V");
    EXPECT_EQ(c.rec->GetDigitalChannel(3).ph, QChar(u'C'));
    EXPECT_EQ(c.rec->FileName, "rec1");
}

TEST(ComtradeDialog, KeepsWhatTheModelsDialogGives)
{
    Recorder c(1, 0);
    // The captured text is in place before the dialog opens; the script then expects the view on
    // it to be enabled.
    c.rec->WriteText = "0,1,2,3\r\n";
    int records = 0;
    // Stands in for the record editor: it counts its calls and changes the model it is handed. The
    // new text must reach the recorder through OK.
    c.models.EditRecord = [&](TRorazodModel& m) {
        ++records;
        m.RecordText = "x\r\n";
    };
    // A single answer is enough, as ticking the protect box once is expected to ask once.
    c.prompt.answers << "pw";
    ASSERT_TRUE(c.edit([](ComtradeDataFormLogic& l) {
        EXPECT_EQ(l.ModelName, "rec");
        EXPECT_EQ(l.Caption, "MODEL: rec");
        EXPECT_TRUE(l.ModelsVisible);
        EXPECT_TRUE(l.WritePanelVisible);  // the captured-results panel
        EXPECT_TRUE(l.WriteEnabled);
        EXPECT_FALSE(l.ZonesVisible);
        EXPECT_EQ(l.UseAsText, "rec1");
        l.RecordModelBtnClick();
        l.ProtectBoxMouseDown();
        EXPECT_TRUE(l.ProtectChecked);
        EXPECT_FALSE(l.EditEnabled());
        // The name is set after protection has turned editing off and must still be stored, with
        // the blanks around it trimmed.
        l.UseAsText = QStringLiteral(" rec2 ");
        return l.OkClick();
    }));
    EXPECT_EQ(records, 1);
    // One entry, and it is true: protecting a model asks for the password with confirmation.
    EXPECT_EQ(c.prompt.asked, QList<bool>{true});
    EXPECT_TRUE(c.rec->Protected);
    EXPECT_EQ(c.rec->RecordText, "x\r\n");
    EXPECT_EQ(c.rec->UseAs.text(), "rec2");
    // One analog input of three phases, so 1 x 3 channels.
    EXPECT_EQ(c.rec->AnalogCount(), 3);
}

TEST(ComtradeDialog, SinglePhaseKeysCountChannelsAndSetNodePhases)
{
    // key, analog, digital -> rows and the phases of nodes 1 and 2
    struct Case {
        const char* key;
        // The phases are those expected after OK. COMTRADE1 puts all channels on node 1, so 4 + 2
        // = 6, and node 2 keeps the 3 of the fixture. COMTRADE2 splits them, 4 on node 1 and 2 on
        // node 2. With no channels each node still has 1 phase, not 0.
        int na, nd, rowsA, rowsD, phases1, phases2;
    };
    for (const Case& k : {Case{"COMTRADE1", 4, 2, 4, 2, 6, 3}, Case{"COMTRADE2", 4, 2, 4, 2, 4, 2},
                          Case{"COMTRADE2", 0, 0, 0, 0, 1, 1}}) {
        // Names the key in a failure message, since the same checks run for each case.
        SCOPED_TRACE(k.key);
        Recorder c(k.na, k.nd, QLatin1String(k.key));
        ASSERT_TRUE(c.edit([&](ComtradeDataFormLogic& l) {
            EXPECT_FALSE(l.UpdateVisible);
            EXPECT_EQ(int(l.AnalogRows.size()), k.rowsA);
            EXPECT_EQ(int(l.DigitalRows.size()), k.rowsD);
            // A table without rows is hidden, which the case with no channels covers; reading row
            // 0 is skipped there.
            EXPECT_EQ(l.AnalogVisible, k.rowsA > 0);
            if (k.rowsA > 0) {
                EXPECT_EQ(l.AnalogRows[0][0], "");  // ids come from the user here
                EXPECT_EQ(l.AnalogRows[0][3], "");
            }
            return l.OkClick();
        }));
        EXPECT_EQ(c.rec->GetNode(1)->NumPhases, k.phases1);
        EXPECT_EQ(c.rec->GetNode(2)->NumPhases, k.phases2);
    }
}

TEST(ComtradeDialog, BadNumbersTakeDefaults)
{
    Recorder c(1, 1);
    ASSERT_TRUE(c.edit([](ComtradeDataFormLogic& l) {
        // Column 2 is the phase, and empty it becomes A. The next numbers fail in different ways:
        // x is no number and gives 1, an empty cell gives 0, 1e999 overflows a double and gives 0,
        // abc and a lone blank give 1. The lower-case s still counts as S.
        l.AnalogRows[0] = QStringList{"ia", "bay", "", "kA", "x", "", "1e999", "abc", " ", "s"};
        // A row of good values beside the bad one shows that the defaults are applied cell by
        // cell, not to the whole table.
        l.AnalogRows[1] = QStringList{"ib", "bay", "B", "kA", "2.5", "-1", "0.5", "1000", "5", "P"};
        // An empty phase becomes the character 1 for a digital channel, whereas an analog one
        // falls back to A. The 1 in the last column sets NC.
        l.DigitalRows[0] = QStringList{"trip", "", "", "1"};
        // Text that is no number gives 1e-6 here, not the 1 that a stored multiplier of 0 is shown
        // as.
        l.TimeMultiplierEdit = QStringLiteral("fast");
        // Seventy characters go in, and 64 are kept.
        l.StationText = QString(70, u's');
        return l.OkClick();
    }));
    const TAChannel a1 = c.rec->GetAnalogChannel(1);
    EXPECT_EQ(a1.ph, QChar(u'A'));
    EXPECT_EQ(a1.a, 1);
    EXPECT_EQ(a1.b, 0);
    EXPECT_EQ(a1.skew, 0);
    EXPECT_EQ(a1.prim, 1);
    EXPECT_EQ(a1.sec, 1);
    EXPECT_TRUE(a1.PS);
    const TAChannel a2 = c.rec->GetAnalogChannel(2);
    EXPECT_EQ(a2.a, 2.5);
    EXPECT_EQ(a2.b, -1);
    EXPECT_EQ(a2.skew, 0.5);
    EXPECT_EQ(a2.prim, 1000);
    EXPECT_EQ(a2.sec, 5);
    EXPECT_FALSE(a2.PS);
    const TDChannel d1 = c.rec->GetDigitalChannel(1);
    EXPECT_EQ(d1.ph, QChar(u'1'));
    EXPECT_TRUE(d1.NC);
    EXPECT_EQ(d1.ccbm, "");
    EXPECT_EQ(c.rec->TimeMultiplier, 1e-6);
    EXPECT_EQ(c.rec->StationName.size(), 64);
}

TEST(ComtradeDialog, CopyThenPasteReproducesTheRows)
{
    Recorder c(1, 1);
    ASSERT_TRUE(c.edit([](ComtradeDataFormLogic& l) {
        // The quotes are part of the cell text. Copying writes them as they are and pasting strips
        // them, so this row comes back changed and is not compared whole with its saved copy.
        l.AnalogRows[1][1] = QStringLiteral("\"bay 2\"");
        // Full copies, because the tables themselves are blanked before the paste.
        const std::vector<QStringList> analog = l.AnalogRows;
        const std::vector<QStringList> digital = l.DigitalRows;
        const QString a = l.CopyAnalogBtnClick();
        const QString d = l.CopyDigitalBtnClick();
        // The copied format: each of the ten items ends with a semicolon, the last one too, and
        // each row ends with CR LF.
        EXPECT_TRUE(a.startsWith("IAA;comp1;A;A;1;0;0;0;0;P;\r\n"));
        // Blanks the cells but keeps the rows and their width, so text found afterwards can only
        // have come from the paste.
        for (QStringList& r : l.AnalogRows)
            r = QStringList(10, QString());
        for (QStringList& r : l.DigitalRows)
            r = QStringList(4, QString());
        l.PasteAnalogBtnClick(a);
        l.PasteDigitalBtnClick(d);
        EXPECT_EQ(l.AnalogRows[0], analog[0]);
        EXPECT_EQ(l.AnalogRows[1][1], "bay 2");  // quotes keep an item whole
        EXPECT_EQ(l.AnalogRows[2], analog[2]);
        EXPECT_EQ(l.DigitalRows, digital);
        // A hidden table copies nothing and takes nothing.
        l.DigitalVisible = false;
        EXPECT_EQ(l.CopyDigitalBtnClick(), "");
        l.PasteDigitalBtnClick(QStringLiteral("z;z;z;z;"));
        EXPECT_EQ(l.DigitalRows, digital);
        return true;
    }));
}

TEST(ComtradeDialog, UpdateTakesIdsPhasesAndUnitsFromTheInputs)
{
    Recorder c(1, 1);
    ASSERT_TRUE(c.edit([&](ComtradeDataFormLogic& l) {
        // Marker values in every cell make it visible which columns the update writes and which it
        // leaves alone.
        for (QStringList& r : l.AnalogRows)
            r = QStringList{"x", "y", "Q", "W", "2", "0", "0", "1", "1", "P"};
        // The change goes to EditedComp, the component the logic works on, and must precede the
        // update that reads the inputs.
        l.EditedComp->GetNode(1)->Kind = 3;  // neither current nor voltage: the unit stays
        l.UpdateAnalogBtnClick();
        l.UpdateDigitalBtnClick();
        EXPECT_EQ(column(l.AnalogRows, 0), QStringList({"IAA", "IAB", "IAC"}));
        EXPECT_EQ(column(l.AnalogRows, 2), QStringList({"A", "B", "C"}));
        EXPECT_EQ(column(l.AnalogRows, 3), QStringList(3, "W"));
        // Numbers typed by the user survive: the update is expected to replace the id, the phase
        // and, for known kinds, the unit.
        EXPECT_EQ(column(l.AnalogRows, 4), QStringList(3, "2"));
        EXPECT_EQ(column(l.DigitalRows, 0), QStringList({"TRPA", "TRPB", "TRPC"}));
        return true;
    }));
}

TEST(ComtradeDialog, ViewPlotsEachSeriesOnceWithAAndB)
{
    Recorder c(1, 1);
    TAChannel ch;
    ch.a = 2;
    ch.b = 1;
    // Only channel 1 is stored, and before the dialog opens, so the other channels show how an
    // unset one is treated.
    c.rec->SetAnalogChannel(1, ch);
    // Each line is the time, then the analog values, then the digital ones: 1 + 3 + 3 = 7 fields.
    // The first line reads as time 0, analog 1, 2, 3 and digital 0, 1, 0.
    c.rec->WriteText = "0,1,2,3,0,1,0\r\n0.001,2,3,4,1,1,0\r\n";
    FakeChart chart;
    ASSERT_TRUE(c.edit(
        [&](ComtradeDataFormLogic& l) {
            l.ModelWriteViewBtnClick();
            l.ModelWriteViewBtnClick();
            return true;
        },
        &chart));
    EXPECT_EQ(chart.shown, 2);
    // Two views of 3 + 3 series leave 6 shapes, not 12, so the chart was cleared before it was
    // filled again. The assertion also guards the indexing below.
    ASSERT_EQ(chart.shapes.size(), 6u);
    EXPECT_EQ(chart.shapes[0].Legend, "Analog 1");
    EXPECT_EQ(chart.shapes[2].Legend, "Analog 3");
    EXPECT_EQ(chart.shapes[3].Legend, "Digital 1");
    // The values of channel 1 are 1 and 2, so 2 x 1 + 1 = 3 and 2 x 2 + 1 = 5, at times 0 and
    // 0.001.
    EXPECT_EQ(chart.shapes[0].Points, (std::vector<ChartPoint>{{0, 3}, {0.001, 5}}));  // 2x + 1
    // A stored a of 0 shows as 1, and the view plots what the table shows.
    EXPECT_EQ(chart.shapes[1].Points, (std::vector<ChartPoint>{{0, 2}, {0.001, 3}}));
    EXPECT_EQ(chart.shapes[3].Points, (std::vector<ChartPoint>{{0, 0}, {0.001, 1}}));  // digital raw
    EXPECT_EQ(chart.shapes[0].Colour, 0xFF0000u);
    EXPECT_EQ(chart.shapes[1].Colour, 0x00FF00u);
    EXPECT_EQ(chart.bottom, "Time");
    EXPECT_EQ(chart.left, "Signal");
    EXPECT_TRUE(c.ui.messages().isEmpty());
}

TEST(ComtradeDialog, AShortCapturedLineShowsAnErrorAndNoChart)
{
    Recorder c(1, 1);
    // The second line has 3 fields where 7 are needed. The first is complete, yet its points must
    // not reach the chart either.
    c.rec->WriteText = "0,1,2,3,0,1,0\r\n0.001,2,3\r\n";
    FakeChart chart;
    ASSERT_FALSE(c.edit(
        [&](ComtradeDataFormLogic& l) {
            l.ModelWriteViewBtnClick();
            return false;
        },
        &chart));
    EXPECT_EQ(chart.shown, 0);
    EXPECT_TRUE(chart.shapes.empty());
    // Exactly one message for the failed view, asserted first because the next check reads element
    // 0. Lines are counted from 1.
    ASSERT_EQ(c.ui.messages().size(), 1);
    EXPECT_TRUE(c.ui.messages()[0].contains("Line 2")) << c.ui.messages()[0].toStdString();
}

// ---------------------------------------------------------------- the form

struct FormRun {
    Recorder c;
    // Sets up the real form with a callback in place of its modal loop. Nothing opens here; the
    // callback runs when a test calls EditData, so the recorder can still be changed after
    // construction. The chart must outlive that call.
    explicit FormRun(const std::function<bool(TCompDataForm&)>& modal, ChartWindow* chart = nullptr)
    {
        // Removes the editors already registered with the document, so that the ones added below
        // are used.
        c.doc.Editors().Clear();
        CompDataServices s;
        s.Chart = chart;
        ModelDialogModals modals;
        modals.Data = modal;
        // The password callback captures this, so the FormRun must stay where it is for as long as
        // the document can open the dialog.
        RegisterModelDataDialogs(
            c.doc.Editors(), c.ui, s, {}, [this](bool confirm) { return c.prompt.AskPassword(confirm); }, {}, {},
            modals);
    }
};

TEST(ComtradeForm, ADataChangeResizesTheTablesOnThePageSwitch)
{
    FormRun run([](TCompDataForm& base) {
        auto& f = static_cast<TComtradeDataForm&>(base);
        EXPECT_EQ(f.windowTitle(), "MODEL: rec");
        EXPECT_EQ(f.pcComponent->tabText(2), "Comtrade");
        EXPECT_EQ(f.sgAChannels->rowCount(), 6);
        // NumA is data row 2.
        f.DataGrid->item(1, 2)->setText(QStringLiteral("1"));
        // NumD is the next row; with 0 digital inputs that table is expected to be empty and
        // hidden.
        f.DataGrid->item(2, 2)->setText(QStringLiteral("0"));
        // Leaving the attributes page is what applies the new counts: 1 x 3 = 3 analog rows
        // instead of the 6 at the start.
        f.pcComponent->setCurrentWidget(f.TabSheetChannels);
        EXPECT_EQ(f.pcComponent->currentWidget(), f.TabSheetChannels);
        EXPECT_EQ(f.sgAChannels->rowCount(), 3);
        EXPECT_EQ(f.sgDChannels->rowCount(), 0);
        EXPECT_TRUE(f.sgDChannels->isHidden());
        // Typed after the resize, and expected to last through the refused page change and OK into
        // channel 1.
        f.sgAChannels->item(0, 0)->setText(QStringLiteral("ia"));
        // A refused value keeps the page.
        f.pcComponent->setCurrentWidget(f.AttributeSheet);
        f.DataGrid->item(1, 2)->setText(QStringLiteral("nosuch+"));
        f.pcComponent->setCurrentWidget(f.TabSheetChannels);
        EXPECT_EQ(f.pcComponent->currentWidget(), f.AttributeSheet);
        // The good value has to be back before OK, as the refused text is still in the cell.
        f.DataGrid->item(1, 2)->setText(QStringLiteral("1"));
        f.OkClick();
        return f.result() == QDialog::Accepted;
    });
    // This call opens the dialog and runs the callback above; its result is true because the form
    // was accepted.
    EXPECT_TRUE(run.c.rec->EditData());
    EXPECT_EQ(run.c.rec->AnalogCount(), 3);
    EXPECT_EQ(run.c.rec->DigitalCount(), 0);
    EXPECT_EQ(run.c.rec->GetAnalogChannel(1).ch_id, "ia");
}

TEST(ComtradeForm, ViewButtonAndOffscreenPicture)
{
    FakeChart chart;
    FormRun run(
        [&](TCompDataForm& base) {
            auto& f = static_cast<TComtradeDataForm&>(base);
            // The View button is the inherited one on the captured-results panel.
            EXPECT_TRUE(f.ModelsGroup->isVisibleTo(&f));
            EXPECT_TRUE(f.ModelWritePanel->isVisibleTo(&f));
            EXPECT_EQ(f.ModelWriteViewBtn->parentWidget(), f.ModelWritePanel);
            // Counts the buttons of that name in the whole form, so a second one added beside the
            // inherited button would fail here.
            EXPECT_EQ(f.findChildren<QPushButton*>(QStringLiteral("ModelWriteViewBtn")).size(), 1);
            EXPECT_EQ(f.eModelName->text(), "rec");
            compareWithGolden(machinestest::Render(f), "comtrade_attributes.png",
                              "tests/dialogs/models_comtrade/golden");
            f.ModelWriteViewBtn->click();
            EXPECT_EQ(chart.shown, 1);
            f.pcComponent->setCurrentWidget(f.TabSheetChannels);
            compareWithGolden(machinestest::Render(f), "comtrade_channels.png", "tests/dialogs/models_comtrade/golden");
            return false;
        },
        &chart);
    // One line is enough for a view: the time, six analog and three digital values give the nine
    // shapes checked at the end.
    run.c.rec->WriteText = "0,1,2,3,4,5,6,0,1,0\r\n";
    run.c.rec->StationName = QStringLiteral("North yard");
    // Taken after the recorder is prepared, so the comparison shows only what the cancelled dialog
    // did, including its view and page change.
    const QByteArray before = run.c.Stream();
    EXPECT_FALSE(run.c.rec->EditData());
    EXPECT_EQ(run.c.Stream(), before);
    EXPECT_EQ(chart.shapes.size(), 9u);
}

} // namespace comtrade_dialog_test
