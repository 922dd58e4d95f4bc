// The MODELS component dialog, the model record dialog and the relay zone
// dialog: their logic on copies through the circuit's component editors,
// and the forms offscreen.
#include "dialogs/models/ModelDataLogic.h"
#include "dialogs/models/RelayZonesLogic.h"
#include "dialogs/models/gui/ModelDataDialogs.h"
#include "dialogs/models/gui/ModelDataForm.h"
#include "editor/UndoRedo.h"
#include "model/Components.h"
#include "model/components/Model.h"
#include "services/MasterPassword.h"
#include "tests/dialogs/machines/MachinesFixture.h"
#include "tests/support/GoldenFixture.h"
#include "tests/support/StillLayout.h"
#include "tests/support/TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <sstream>

namespace modeldata_test {

using namespace rz;
using namespace compdatatest;
using machinestest::EditWith;

const char* const kGolden = "tests/dialogs/models_data/golden";

// Answers password prompts from a queue and notes for each one whether a confirmation was asked
// for. An empty queue gives an empty password instead of stopping the test.
class QueuePrompt : public PasswordPrompt {
public:
    std::deque<QByteArray> Answers;
    std::vector<bool> Confirms;
    QByteArray AskPassword(bool confirm) override
    {
        Confirms.push_back(confirm);
        if (Answers.empty())
            return {};
        QByteArray a = Answers.front();
        Answers.pop_front();
        return a;
    }
};

// Records what a dialog draws instead of showing it. The titles start as "unset", so a test can
// tell titles that were never set from titles set to an empty text.
struct CaptureChart : ChartWindow {
    std::vector<ChartShape> Shapes;
    QString Bottom = QStringLiteral("unset"), Left = QStringLiteral("unset");
    int Shown = 0, Cleared = 0;
    void Clear() override
    {
        // Only the shapes are dropped; titles set earlier stay, and the counter shows how often
        // the dialog cleared the chart.
        Shapes.clear();
        ++Cleared;
    }
    void AddShape(const ChartShape& s) override { Shapes.push_back(s); }
    void SetAxisTitles(const QString& b, const QString& l) override
    {
        Bottom = b;
        Left = l;
    }
    void ShowModal() override { ++Shown; }
};

// The header declares k, u and y, the same names as the default data and nodes of
// ModelCircuit::add. Tests derive their edited texts by replacing exact pieces of it, so those
// pieces must stay as they are.
const QByteArray kGainText = "MODEL relay\r\nDATA k {dflt: 2}\r\nINPUT u\r\nOUTPUT y\r\nEXEC\r\n  y:=k*u\r\nENDEXEC\r\nENDMODEL\r\n";

std::vector<DataDef> relayData()
{
    // The definitions are built from c_str() pointers, so the names need static storage to outlive
    // the call. Each call clears them, so a list from an earlier call must not be used after a
    // later one.
    static std::vector<std::string> names;
    names.clear();
    names.reserve(29);
    std::vector<DataDef> d;
    // All names are stored before the first pointer is taken, so growth of the vector cannot move
    // a string that is already pointed to.
    for (int i = 1; i <= 29; ++i)
        names.push_back("d" + std::to_string(i));
    for (int i = 0; i < 29; ++i)
        d.push_back({names[size_t(i)].c_str(), 0, 0, 0, ""});
    return d;
}

struct ModelCircuit : Circuit {
    QueuePrompt prompt;
    CaptureChart chart;
    // The master password of these tests is "open-all"; here it is turned into the hash from which
    // edit builds the checker.
    std::string master = MakeMasterPasswordHash("open-all");
    ModelDataServices models;

    // The kind has to be one for which AddTemplate creates a TRorazodModel, as the members are set
    // straight after the cast. The tests pass 22 and 48, and the default data and nodes fit
    // kGainText.
    TRorazodModel* add(int kind, const QString& support, const QString& name, const QByteArray& text,
                       std::vector<DataDef> data = {{"k", 2}}, std::vector<NodeDef> nodes = {{"u"}, {"y"}})
    {
        auto t = MakeTemplate(kind, data, nodes);
        auto* m = dynamic_cast<TRorazodModel*>(AddTemplate(*t, support));
        EXPECT_NE(m, nullptr);
        m->Id = name;
        m->DataString = text;
        return m;
    }

    // Opens the dialog in one undo step as the circuit editor does.
    bool edit(TRorazodComp& comp, const std::function<bool(ModelDataFormLogic&)>& script)
    {
        // Only the chart is set; the other services keep their defaults.
        CompDataServices s;
        s.Chart = &chart;
        ModelDataFormLogic l(ui, s, models, prompt, BuildMasterPassword(master));
        // Recorded before the dialog runs, so that the undo step holds the component as it was. An
        // accepted edit commits the step and a refused one cancels it.
        doc.UndoRedo->Record(ukOpenComponent, nullptr, &comp);
        const bool ok = EditWith<ModelDataFormLogic>(*this, comp, CompDialog::ModelData, l, script);
        if (ok)
            doc.UndoRedo->Commit();
        else
            doc.UndoRedo->Cancel();
        return ok;
    }
};

// ---------------------------------------------------------------- MODELS dialog

TEST(ModelData, AChangedTextReplacesEveryModelOfTheNameInOneUndoStepOrTheDialogStaysOpen)
{
    const QByteArray newText = QByteArray(kGainText).replace("y:=k*u", "y:=2*k*u");
    // The same edit runs once per answer: Yes must change both models named relay, No must change
    // neither.
    for (ModalResult answer : {ModalResult::Yes, ModalResult::No}) {
        ModelCircuit c;
        TRorazodModel* a = c.add(22, QStringLiteral("RELAY"), QStringLiteral("relay"), kGainText);
        // Differs from the first in kind and in the case of its name, yet still counts as another
        // occurrence of the same model.
        TRorazodModel* b = c.add(48, QStringLiteral("RELAY"), QStringLiteral("RELAY"), kGainText);
        TRorazodModel* other = c.add(22, QStringLiteral("OTHER"), QStringLiteral("other"), "MODEL other\r\n");
        // Has the same name but is no model, so the question must still speak of one other
        // occurrence.
        TRorazodComp* notModel = c.AddTemplate(*MakeTemplate(1, {{"R", 1}}, {{"A"}, {"B"}}), QStringLiteral("RES"));
        notModel->Id = QStringLiteral("relay");
        // Stands in for the text editor: it returns the new text and a position, and that position
        // must arrive in EditorPos.
        c.models.EditModelStr = [&](QByteArray& text, int& top) {
            text = newText;
            top = 3;
            return true;
        };
        c.ui.queueResult(answer);
        bool firstOk = true;
        const bool ok = c.edit(*a, [&](ModelDataFormLogic& l) {
            l.EditModelClick();
            EXPECT_EQ(l.EditorPos, 3);
            // Kept apart from the result of edit, so that the refusal can be pinned to OkClick
            // itself.
            firstOk = l.OkClick();
            return firstOk;
        });
        ASSERT_EQ(c.ui.messages().size(), 1);
        EXPECT_EQ(c.ui.messages()[0], "Replace all other occurrences (1) of the model relay?\n"
                                      "Different models with the same name are not allowed.");
        EXPECT_EQ(other->DataString, "MODEL other\r\n");
        if (answer == ModalResult::Yes) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(a->DataString, newText);
            EXPECT_EQ(b->DataString, newText);
            // A single undo must restore both models; a replacement recorded in a step of its own
            // would leave one of them changed.
            c.doc.Undo();
            EXPECT_EQ(a->DataString, kGainText);
            EXPECT_EQ(b->DataString, kGainText);
        } else {
            EXPECT_FALSE(firstOk);
            EXPECT_EQ(a->DataString, kGainText);
            EXPECT_EQ(b->DataString, kGainText);
        }
    }
}

TEST(ModelData, AnItemAddedToTheHeaderStartsFromItsDefaultInEveryCopy)
{
    // A new DATA item with a default, added in the editor: the edited
    // component and the copies that take the new text over all hold that
    // default, never an empty value that would run as 0.
    const QByteArray newText = QByteArray(kGainText)
                                   .replace("DATA k {dflt: 2}", "DATA k {dflt: 2}, offs {dflt: 1}")
                                   .replace("y:=k*u", "y:=k*u + offs");
    ModelCircuit c;
    // The two copies differ in kind and in the case of the name, so the default has to reach the
    // edited component and also the copy found by name.
    TRorazodModel* a = c.add(22, QStringLiteral("RELAY"), QStringLiteral("relay"), kGainText);
    TRorazodModel* b = c.add(48, QStringLiteral("RELAY"), QStringLiteral("RELAY"), kGainText);
    a->SetDataValue(1, 5);  // a typed value of an item that stays
    c.models.EditModelStr = [&](QByteArray& text, int&) {
        text = newText;
        return true;
    };
    c.ui.queueResult(ModalResult::Yes);
    ASSERT_TRUE(c.edit(*a, [&](ModelDataFormLogic& l) {
        l.EditModelClick();
        return l.OkClick();
    }));
    // Both the text and the number of the new item are checked, as an empty text could not be told
    // apart by a comparison with 0 alone.
    for (TRorazodModel* m : {a, b}) {
        ASSERT_EQ(m->DataCount(), 2) << m->Id.toStdString();
        EXPECT_EQ(m->GetData(2)->Name, QStringLiteral("offs"));
        EXPECT_EQ(m->GetDataText(2), QStringLiteral("1")) << m->Id.toStdString();
        EXPECT_EQ(m->GetDataValue(2), 1) << m->Id.toStdString();
    }
    // 5 was typed and the header's default is 2, so a rebuild that put every item back to its
    // default would show here.
    EXPECT_EQ(a->GetDataValue(1), 5);
}

TEST(ModelData, AFailedStoreChangesNoOtherComponent)
{
    ModelCircuit c;
    // The item k is limited to the range 0 to 10, which makes the 99 entered below a value that OK
    // has to refuse.
    auto t = MakeTemplate(22, {{"k", 2, 0, 10}}, {{"u"}, {"y"}});
    auto* a = dynamic_cast<TRorazodModel*>(c.AddTemplate(*t, QStringLiteral("RELAY")));
    a->Id = QStringLiteral("relay");
    a->DataString = kGainText;
    TRorazodModel* b = c.add(22, QStringLiteral("RELAY"), QStringLiteral("relay"), kGainText);
    c.models.EditModelStr = [](QByteArray& text, int&) {
        text.replace("y:=k*u", "y:=3*k*u");
        return true;
    };
    const bool ok = c.edit(*a, [&](ModelDataFormLogic& l) {
        l.EditModelClick();
        // RowOf counts from 1 and DataRows from 0, hence the minus one.
        l.DataRows[size_t(RowOf(l, QStringLiteral("k")) - 1)].c2 = QStringLiteral("99");
        return l.OkClick();
    });
    EXPECT_FALSE(ok);
    // The range check has to fail before the question about other occurrences is put. Asked in the
    // other order, a Yes could change the second model although the edited one was never stored.
    for (const QString& m : c.ui.messages())
        EXPECT_FALSE(m.startsWith(QStringLiteral("Replace all"))) << m.toStdString();
    EXPECT_EQ(b->DataString, kGainText);
}

TEST(ModelData, EditingWithoutTouchingTheHeaderKeepsNodesAndData)
{
    struct Case {
        const char* what;
        QByteArray edited;
        bool cancelled;
        bool rebuilt;
    };
    // The first text changes just the executable part; the second adds the input w and so changes
    // the header.
    const QByteArray body = QByteArray(kGainText).replace("y:=k*u", "y:=k*u+1");
    const QByteArray header = QByteArray(kGainText).replace("INPUT u", "INPUT u, w");
    for (const Case& k : {Case{"body", body, false, false}, Case{"cancel", header, true, false},
                          Case{"header", header, false, true}}) {
        ModelCircuit c;
        // The nodes are called IN1 and OUT1, unlike u and y in the text, so a rebuild from the
        // header would show in their names.
        TRorazodModel* a =
            c.add(22, QStringLiteral("RELAY"), QStringLiteral("relay"), kGainText, {{"k", 2}}, {{"IN1"}, {"OUT1"}});
        c.models.EditModelStr = [&](QByteArray& text, int&) {
            // The text is overwritten even in the cancelled case, so the return value alone
            // decides whether the dialog takes it.
            text = k.edited;
            return !k.cancelled;
        };
        c.ui.queueResult(ModalResult::No);  // the definitions question of a new header
        ASSERT_TRUE(c.edit(*a, [&](ModelDataFormLogic& l) {
            l.EditModelClick();
            return l.OkClick();
        })) << k.what;
        const QString nodes = a->GetNode(1)->Name + QLatin1Char('|') + a->GetNode(2)->Name;
        if (k.rebuilt) {
            // The new header declares u, w and y, which makes three nodes.
            EXPECT_EQ(a->NodeCount(), 3) << k.what;
            EXPECT_EQ(a->DataString, header);
        } else {
            EXPECT_EQ(nodes, QStringLiteral("IN1|OUT1")) << k.what;
            EXPECT_EQ(a->NodeCount(), 2) << k.what;
            // Without a header change there must be no question at all; the answer queued above
            // then stays unused.
            EXPECT_TRUE(c.ui.messages().isEmpty()) << k.what;
            EXPECT_EQ(a->DataString, k.cancelled ? kGainText : body) << k.what;
        }
    }
}

TEST(ModelData, TheSourceChoiceSetsTheDefinitionsFileEvenWhenCancelled)
{
    struct Case {
        const char* source;
        const char* chosen;  // "" cancels
        const char* shown;
        const char* support;
    };
    // The definitions file is the shown source with its extension replaced by .sup, or with .sup
    // added if it has none. So "/other/b.mod" gives "/other/b.sup" and "/lib/noext" gives
    // "/lib/noext.sup". An empty choice keeps the source but still sets that file.
    for (const Case& k : {Case{"/lib/models/W1RELAY21P.mod", "", "/lib/models/W1RELAY21P.mod", "/lib/models/W1RELAY21P.sup"},
                          Case{"/lib/a.sup", "/other/b.mod", "/other/b.mod", "/other/b.sup"},
                          Case{"/lib/noext", "", "/lib/noext", "/lib/noext.sup"}}) {
        ModelCircuit c;
        TRorazodModel* a = c.add(22, QString::fromLatin1(k.source), QStringLiteral("relay"), kGainText);
        c.ui.queueFileName(QString::fromLatin1(k.chosen));
        ASSERT_TRUE(c.edit(*a, [&](ModelDataFormLogic& l) {
            l.ProButtonClick();
            EXPECT_EQ(l.SourceText, QLatin1String(k.shown));
            // While the dialog is open, the edited copy holds the .sup name even where the source
            // shown is a .mod file.
            EXPECT_EQ(l.EditedComp->SupportName.get(), QLatin1String(k.support));
            return l.OkClick();
        }));
        ASSERT_EQ(c.ui.questions().size(), 1);
        EXPECT_EQ(c.ui.questions()[0].kind, ScriptedUiServices::Question::Kind::OpenFile);
        // OK stores the shown source.
        EXPECT_EQ(a->SupportName.get(), QLatin1String(k.shown));
    }
}

TEST(ModelData, ProtectTakesTheOwnPasswordOrTheMasterValue)
{
    struct Step {
        const char* answer;
        bool checkedAfter;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // In the first case "pw" switches protection on, a wrong and an empty answer leave it on, and
    // "pw" switches it off. The second case takes it off with the master password. In the third,
    // an empty new password does not protect at all.
    const std::vector<Case> cases = {
        {"own", {{"pw", true}, {"wrong", true}, {"", true}, {"pw", false}}},
        {"master", {{"pw", true}, {"open-all", false}}},
        {"empty", {{"", false}}},
    };
    for (const Case& k : cases) {
        ModelCircuit c;
        TRorazodModel* a = c.add(22, QStringLiteral("RELAY"), QStringLiteral("relay"), kGainText);
        for (const Step& s : k.steps)
            c.prompt.Answers.push_back(s.answer);
        bool last = false;
        ASSERT_TRUE(c.edit(*a, [&](ModelDataFormLogic& l) {
            EXPECT_FALSE(l.ProtectChecked);
            for (const Step& s : k.steps) {
                // Read before the click, as the click may change it. A confirmation is asked for
                // just when the box was off, that is, when a new password is being set.
                const bool wasChecked = l.ProtectChecked;
                l.ProtectBoxMouseDown();
                EXPECT_EQ(c.prompt.Confirms.back(), !wasChecked) << k.what;
                EXPECT_EQ(l.ProtectChecked, s.checkedAfter) << k.what << " " << s.answer;
                EXPECT_EQ(l.EditEnabled(), !s.checkedAfter);
            }
            last = l.ProtectChecked;
            // The flag itself is written only by OK.
            EXPECT_FALSE(l.EditedComp->Protected);
            return l.OkClick();
        }));
        EXPECT_EQ(a->Protected, last) << k.what;
        // The password stays with the component even after protection was taken off again. The
        // case that starts with an empty answer never sets one and is left out.
        if (k.steps.front().answer[0]) {
            EXPECT_EQ(a->Password, "pw");
        }
    }
}

TEST(ModelData, LoadShowsNameUseAsAndThePanelsOfItsKind)
{
    struct Case {
        int kind;
        const char* support;
        QByteArray written;
        bool panel, enabled, zones;
    };
    // The zones button goes by the bare file name without regard to case, path or extension, so
    // "/lib/w1relay21p.sup" counts and W1RELAY21C does not. The write panel belongs to kind 48,
    // and written text of blanks alone leaves it disabled.
    for (const Case& k : {Case{22, "W1RELAY21P", "", false, false, true}, Case{48, "/lib/w1relay21p.sup", "1 2\r\n", true, true, true},
                          Case{48, "W1RELAY21C", "  \r\n", true, false, false}}) {
        ModelCircuit c;
        // The name has to be read as "relay" without the comment that follows it on the same line.
        TRorazodModel* a = c.add(k.kind, QString::fromLatin1(k.support), QStringLiteral("relay"),
                                 "MODEL relay -- gain\r\nEXEC\r\n");
        a->WriteText = k.written;
        a->UseAs.setText(QStringLiteral("R1"));
        ASSERT_TRUE(c.edit(*a, [&](ModelDataFormLogic& l) {
            EXPECT_TRUE(l.ModelsVisible);
            EXPECT_EQ(l.ModelName, "relay");
            EXPECT_EQ(l.Caption, "MODEL: relay");
            EXPECT_EQ(l.UseAsText, "R1");
            EXPECT_EQ(l.WritePanelVisible, k.panel) << k.support;
            EXPECT_EQ(l.WriteEnabled, k.enabled) << k.support;
            EXPECT_EQ(l.ZonesVisible, k.zones) << k.support;
            // The blanks around the text must be gone after OK; the component name stays
            // untouched.
            l.UseAsText = QStringLiteral(" OUT ");
            return l.OkClick();
        })) << k.support << " " << c.ui.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(a->UseAs.text(), "OUT");
        EXPECT_EQ(a->Id, "relay");
    }
}

TEST(ModelData, ViewDrawsTheCapturedShapesOrNamesTheBadLine)
{
    const QByteArray relay51 = "MODEL w1relay51\r\nEXEC\r\nwrite('BEGIN WRITE @ W1RELAY51 ')\r\nENDEXEC\r\n";
    const QByteArray monte = "MODEL mc\r\nBEGIN WRITE @WRITEMONTECARLO'\r\n";
    struct Case {
        const char* what;
        QByteArray text;
        QByteArray captured;
        const char* message;  // "" none
        int shapes;           // -1: no chart shown
    };
    for (const Case& k :
         {Case{"relay", relay51, "1 1 2 2 3 3 1\r\n2 2 3 3 4 4 0\r\n", "", 4},
          Case{"short line", relay51, "1 1 2 2 3 3 1\r\n2 2\r\n",
               "Line 2 of the captured results has 2 items; 7 are needed.", -1},
          Case{"monte carlo", monte, "1\r\n-3\r\n", "Withstand voltage violation ratio is 1", 1}}) {
        ModelCircuit c;
        // Named as the Monte Carlo writer's items; the relay reads its items by place.
        std::vector<DataDef> data = {{"Bins", 2}, {"Mode", 1}, {"Tstart", 0}, {"Withstand", 0}};
        TRorazodModel* a = c.add(48, QStringLiteral("W1RELAY51"), QStringLiteral("w1relay51"), k.text, data);
        a->WriteText = k.captured;
        ASSERT_TRUE(c.edit(*a, [&](ModelDataFormLogic& l) {
            EXPECT_TRUE(l.WriteEnabled);
            l.ModelWriteViewBtnClick();
            // The script accepts without calling OkClick, as the test is about the view button and
            // not about storing.
            return true;
        }));
        const QStringList msgs = c.ui.messages();
        if (*k.message) {
            ASSERT_EQ(msgs.size(), 1) << k.what;
            EXPECT_EQ(msgs[0], QLatin1String(k.message)) << k.what;
        } else {
            EXPECT_TRUE(msgs.isEmpty()) << k.what;
        }
        // For a bad line the chart must not open, and there are no shapes to compare.
        if (k.shapes < 0) {
            EXPECT_EQ(c.chart.Shown, 0) << k.what;
            continue;
        }
        EXPECT_EQ(c.chart.Shown, 1) << k.what;
        EXPECT_EQ(c.chart.Cleared, 1) << k.what;
        // The same shapes as the viewer's own plot of this component.
        const ViewerPlot plot = ModelWriteView(ModelViewInputOf(*a), QString::fromLatin1(k.captured));
        // The fixed count from the table comes first; without it, two equally empty plots would
        // pass the comparison.
        ASSERT_EQ(int(c.chart.Shapes.size()), k.shapes) << k.what;
        ASSERT_EQ(plot.Shapes.size(), c.chart.Shapes.size());
        for (size_t i = 0; i < plot.Shapes.size(); ++i) {
            EXPECT_EQ(c.chart.Shapes[i].Legend, plot.Shapes[i].Legend);
            EXPECT_EQ(c.chart.Shapes[i].Colour, plot.Shapes[i].Colour);
            ASSERT_EQ(c.chart.Shapes[i].Points.size(), plot.Shapes[i].Points.size());
            for (size_t p = 0; p < plot.Shapes[i].Points.size(); ++p)
                EXPECT_EQ(c.chart.Shapes[i].Points[p], (ChartPoint{plot.Shapes[i].Points[p].X, plot.Shapes[i].Points[p].Y}));
        }
        // A plot without titles must leave the chart's titles alone, so the start value "unset" is
        // expected to survive.
        EXPECT_EQ(c.chart.Bottom, plot.HasTitles ? plot.Bottom : QStringLiteral("unset"));
    }
}

TEST(ModelData, ReloadReadsTheModFileBesideTheSource)
{
    QTemporaryDir dir;
    const QString mod = dir.filePath(QStringLiteral("relay.mod"));
    {
        // The inner block closes the file when f goes out of scope, so the whole text is on disk
        // before the dialog reads it.
        QFile f(mod);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Written with bare line feeds, while the stored text is expected with carriage return and
        // line feed: reloading has to convert the line ends.
        f.write(QByteArray(kGainText).replace("\r\n", "\n").replace("y:=k*u", "y:=5*u"));
    }
    ModelCircuit c;
    // The source names the .sup file, which is never created here. Reload must turn to the .mod
    // file of the same base name in that folder.
    TRorazodModel* a = c.add(22, dir.filePath(QStringLiteral("relay.sup")), QStringLiteral("relay"), kGainText,
                             {{"k", 2}}, {{"u"}, {"y"}});
    ASSERT_TRUE(c.edit(*a, [&](ModelDataFormLogic& l) {
        l.ReloadModelClick();
        return l.OkClick();
    }));
    EXPECT_EQ(a->DataString, QByteArray(kGainText).replace("y:=k*u", "y:=5*u"));
}

// ---------------------------------------------------------------- model record

TEST(ModelRecord, VariablesGoIntoTheListAndTheOnlyRowDeletedStoresNothing)
{
    ModelCircuit c;
    // The array y[1..3] is expected as three separate entries, so the list holds four variables
    // with the indexes 0 to 3.
    TRorazodModel* a = c.add(22, QStringLiteral("M"), QStringLiteral("m"),
                             "MODEL m\r\nVAR x, y[1..3] {dflt: 0}\r\nEXEC\r\nENDEXEC\r\n");
    ModelRecordFormLogic l;
    l.Load(*a);
    EXPECT_EQ(l.Variables, (QStringList{"x", "y[1]", "y[2]", "y[3]"}));
    EXPECT_FALSE(l.GridVisible);
    l.AddVariable(3);
    l.AddVariable(0);
    l.AddVariable(9);  // outside the list
    // The proposed alias is the variable without its brackets: index 3 gives "y[3] AS y3".
    EXPECT_EQ(l.Rows, (std::vector<QString>{"y[3] AS y3", "x AS x"}));
    // Deleting works on CurrentRow, so the first row goes and "x AS x" moves up.
    l.CurrentRow = 0;
    l.DelBtnClick();
    EXPECT_EQ(l.Rows, (std::vector<QString>{"x AS x"}));
    EXPECT_EQ(l.Result(), "x AS x");
    l.DelBtnClick();
    EXPECT_FALSE(l.GridVisible);
    l.DelBtnClick();  // nothing left: nothing happens
    // An old record is put in place to show that storing an empty list clears it and does not just
    // skip the write.
    a->RecordText = "old AS old";
    l.Store(*a);
    EXPECT_EQ(a->RecordText, "");

    // Loading splits the text into lines and trims each one. The result joins them again with line
    // breaks between the rows and none at the end.
    a->RecordText = "  a AS a\r\nb AS b  \r\n";
    l.Load(*a);
    EXPECT_TRUE(l.GridVisible);
    EXPECT_EQ(l.Rows, (std::vector<QString>{"a AS a", "b AS b"}));
    EXPECT_EQ(l.Result(), "a AS a\r\nb AS b");
}

TEST(ModelRecord, TheFormAddsByDoubleClickAndStoresOnOk)
{
    ModelCircuit c;
    TRorazodModel* a = c.add(22, QStringLiteral("M"), QStringLiteral("m"), "MODEL m\r\nVAR x, y[1..2]\r\nEXEC\r\n");
    a->RecordText = "x AS x";
    TModelRecordForm form;
    ASSERT_TRUE(form.EditModelRecord(*a, [](TModelRecordForm& f) {
        EXPECT_TRUE(f.sgRecordList->isVisibleTo(&f));
        // Row 2 of the list is y[2], after x and y[1]. The double click adds it as the second row
        // of the grid.
        f.sVarList->setCurrentRow(2);
        f.sVarListDblClick();
        EXPECT_EQ(f.sgRecordList->rowCount(), 2);
        // Row 0 is selected once, and two deletions follow: the second must find the remaining row
        // without a new selection.
        f.sgRecordList->setCurrentCell(0, 0);
        f.DelBtnClick();
        f.DelBtnClick();
        EXPECT_FALSE(f.sgRecordList->isVisibleTo(&f));
        f.sVarList->setCurrentRow(1);
        f.AddBtnClick();
        // An alias typed into the grid cell has to reach the component as it stands, in place of
        // the proposed one.
        f.sgRecordList->item(0, 0)->setText(QStringLiteral("y[1] AS first"));
        return true;
    }));
    EXPECT_EQ(a->RecordText, "y[1] AS first");
}

// The first variable put on an empty record and the last taken off move no
// control: the list and the buttons stay under the mouse.
TEST(ModelRecord, FirstAndLastVariableMoveNoControl)
{
    ModelCircuit c;
    TRorazodModel* a = c.add(22, QStringLiteral("M"), QStringLiteral("m"), "MODEL m\r\nVAR x, y[1..2]\r\nEXEC\r\n");
    // The empty record makes the form open with a hidden grid, which is the state the first
    // snapshot needs.
    a->RecordText = "";
    TModelRecordForm form;
    form.EditModelRecord(*a, [](TModelRecordForm& f) {
        f.show();
        // Positions are compared only after the window has been exposed, as the layout may still
        // change before that.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        const auto empty = testsupport::ShownPlaces(f);
        EXPECT_FALSE(f.sgRecordList->isVisibleTo(&f));
        f.sVarList->setCurrentRow(1);
        QTest::mouseClick(f.AddBtn, Qt::LeftButton);
        // Pending layout work has to run before the second snapshot, or a control that is about to
        // move would go unnoticed.
        QApplication::processEvents();
        EXPECT_TRUE(f.sgRecordList->isVisibleTo(&f));
        EXPECT_EQ(testsupport::Moved(empty, testsupport::ShownPlaces(f)).join('\n').toStdString(), "");
        // A new snapshot with one row present, so that the removal is judged by itself and not
        // against the empty form.
        const auto one = testsupport::ShownPlaces(f);
        f.sgRecordList->setCurrentCell(0, 0);
        QTest::mouseClick(f.DelBtn, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(f.sgRecordList->isVisibleTo(&f));
        EXPECT_EQ(testsupport::Moved(one, testsupport::ShownPlaces(f)).join('\n').toStdString(), "");
        return false;
    });
}

// ---------------------------------------------------------------- relay zones

// The reference's answers, one line a request.
std::vector<std::vector<double>> reference(const std::vector<std::string>& requests)
{
    // Runs the Python script with the requests as its arguments. Each line it prints becomes one
    // row of numbers, in the order of the requests, and reading a line stops at the first item
    // that is not a number.
    std::vector<std::string> argv = {testsupport::python(),
                                     (testsupport::sourceDir() / "tests/tools/relay_zones_ref.py").string()};
    argv.insert(argv.end(), requests.begin(), requests.end());
    std::string out;
    EXPECT_EQ(testsupport::runCommand(argv, &out, false), 0) << out;
    std::vector<std::vector<double>> rows;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::vector<double> r;
        double v;
        while (ls >> v)
            r.push_back(v);
        rows.push_back(r);
    }
    // Callers index the rows by request, so a missing or extra line is reported here.
    EXPECT_EQ(rows.size(), requests.size());
    return rows;
}

std::string fmt(double v)
{
    std::ostringstream o;
    // Seventeen significant digits bring a double back exactly, so the script computes with the
    // same input as the C++ code.
    o.precision(17);
    o << v;
    return o.str();
}

void expectNear(double got, double want, const std::string& what)
{
    // The tolerance is relative for large values and absolute for small ones: 1e-9 up to a size of
    // 1, and 2e-8 for an expected 20.
    EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::abs(want))) << what;
}

// Adds a distance relay whose items 28 and 29 hold the line's resistance and reactance. The other
// items start at 0, so a test can see which corners a dialog has written.
TRorazodComp* relay(ModelCircuit& c, double rl, double xl)
{
    TRorazodModel* m = c.add(22, QStringLiteral("W1RELAY21P"), QStringLiteral("w1relay21p"),
                             "MODEL w1relay21p\r\nEXEC\r\n", relayData(), {{"V"}, {"I"}});
    m->SetDataValue(28, rl);
    m->SetDataValue(29, xl);
    return m;
}

// One zone as entered in the dialog. Direction 0 is forward, 1 backward and 2 non-directional. For
// the first two, d4 and d5 are angles in degrees; for a non-directional zone they are the reaches
// X and R in ohm.
struct ZoneCase {
    int dir;
    double x, r, th0, d4, d5;
};

// The corner test takes the rows in threes and would pass over an incomplete last group, so the
// number of rows should stay a multiple of three. The loading test uses the rows with the indexes
// 2 to 4.
const std::vector<ZoneCase> kZones = {
    {0, 8, 3, 75, 30, 30}, {0, 12.5, 6, 80, 20, 15}, {1, 4, 2, 70, 25, 30},
    {2, 20, 17, 79, -10, -17}, {2, 16, 12, 60, -3, -5}, {0, 5, 1, 89, 45, 10},
};

TEST(RelayZones, CornersMatchTheReferenceTables)
{
    // All requests go to the script in a single run, and each answer is found again by the index
    // of its zone.
    std::vector<std::string> requests;
    for (const ZoneCase& z : kZones)
        requests.push_back("store " + std::to_string(z.dir) + " " + fmt(z.x) + " " + fmt(z.r) + " " + fmt(z.th0) +
                           " " + fmt(z.d4) + " " + fmt(z.d5));
    const auto want = reference(requests);
    ASSERT_EQ(want.size(), kZones.size());
    // Three zones at a time through the dialog's store.
    for (size_t first = 0; first + 3 <= kZones.size(); first += 3) {
        ModelCircuit c;
        TRorazodComp* comp = relay(c, 2, 10);
        RelayZonesFormLogic l(c.ui);
        l.Open(*comp);
        for (int z = 0; z < 3; ++z) {
            const ZoneCase& k = kZones[first + size_t(z)];
            // QString::number writes six significant digits by default. The table values are
            // shorter than that, so the texts lose nothing.
            l.Zones[size_t(z)] = {k.dir, QString::number(k.x), QString::number(k.r), QString::number(k.th0),
                                  QString::number(k.d4), QString::number(k.d5), {}, {}};
        }
        ASSERT_TRUE(l.Confirm(*comp));
        // Each zone fills eight consecutive items starting at 8z - 4: zone 1 has 4 to 11, zone 2
        // has 12 to 19 and zone 3 has 20 to 27.
        for (int z = 1; z <= 3; ++z)
            for (int i = 0; i < 8; ++i)
                expectNear(comp->GetDataValue(8 * z - 4 + i), want[first + size_t(z - 1)][size_t(i)],
                           requests[first + size_t(z - 1)] + " corner value " + std::to_string(i));
    }
}

TEST(RelayZones, LoadingMatchesTheReferenceAndWholeDegreesAreAFixedPoint)
{
    ModelCircuit c;
    TRorazodComp* comp = relay(c, 2, 10);
    std::vector<std::string> requests;
    for (size_t i = 0; i < 3; ++i) {
        const ZoneCase& k = kZones[i + 2];  // backward and non-directional among them
        // The corners are computed first and stored in the component, so that opening the dialog
        // has to work back from them to the zone's direction, reaches and angles.
        const auto corners = ZoneCorners(k.dir, k.x, k.r, k.th0, k.d4, k.d5);
        std::string req = "load";
        for (int j = 0; j < 8; ++j) {
            comp->SetDataValue(8 * int(i + 1) - 4 + j, corners[size_t(j)]);
            req += " " + fmt(corners[size_t(j)]);
        }
        requests.push_back(req);
    }
    const auto want = reference(requests);
    std::vector<double> before;
    // The 24 corner items are remembered as they were before the dialog; storing the loaded zones
    // unchanged must give them back.
    for (int n = 4; n <= 27; ++n)
        before.push_back(comp->GetDataValue(n));

    RelayZonesFormLogic l(c.ui);
    l.Open(*comp);
    for (size_t z = 0; z < 3; ++z) {
        const auto& zone = l.Zones[z];
        EXPECT_EQ(zone.Dir, int(want[z][0])) << requests[z];
        // The order follows the script's answer, which has the direction first and then these five
        // values. That is why the index into the answer is one higher.
        const double shown[5] = {zone.X.toDouble(), zone.R.toDouble(), zone.Th0.toDouble(), zone.D4.toDouble(),
                                 zone.D5.toDouble()};
        for (int i = 0; i < 5; ++i)
            expectNear(shown[i], want[z][size_t(i) + 1], requests[z] + " value " + std::to_string(i));
    }
    // The labels keep their design captions whatever was loaded.
    EXPECT_EQ(l.Zones[0].D4Label, QStringLiteral("Angle [deg] \u03f4\u2081:"));
    EXPECT_EQ(l.Zones[2].D4Label, QStringLiteral("Reach [ohm] X \u2081:"));
    EXPECT_EQ(l.DefaultReach, QStringLiteral("Default reach based on line impedance2+j10"));
    // Nothing was edited, so the corners are computed again from the texts shown. If loading
    // rounded a whole degree wrongly, the comparison below would show the drift.
    ASSERT_TRUE(l.Confirm(*comp));
    for (int n = 4; n <= 27; ++n)
        expectNear(comp->GetDataValue(n), before[size_t(n - 4)], "data " + std::to_string(n));
}

TEST(RelayZones, DefaultComesFromTheLineImpedanceAndViewDrawsTheZones)
{
    ModelCircuit c;
    TRorazodComp* comp = relay(c, 2, 10);
    // The single answer holds six numbers per zone, the direction and five values, so zone z (from
    // 0) starts at position 6z.
    const auto want = reference({"default 2 10"});
    RelayZonesFormLogic l(c.ui);
    l.Open(*comp);
    // Fills the controls for a line of 2+j10 ohm, the values that relay() stored in items 28 and
    // 29.
    l.SetDefaultBtnClick();
    for (size_t z = 0; z < 3; ++z) {
        const auto& zone = l.Zones[z];
        const auto& w = want[0];
        EXPECT_EQ(zone.Dir, int(w[6 * z]));
        const QString shown[5] = {zone.X, zone.R, zone.Th0, zone.D4, zone.D5};
        for (size_t i = 0; i < 5; ++i)
            expectNear(shown[i].toDouble(), w[6 * z + 1 + i], "zone " + std::to_string(z + 1));
    }
    // Only the controls changed.
    EXPECT_EQ(comp->GetDataValue(8), 0);
    // Building the plot also stores the zones, but into the dialog's own clone. Expected are three
    // zones followed by the line impedance.
    const ViewerPlot plot = l.ViewPlot();
    ASSERT_EQ(plot.Shapes.size(), 4u);
    EXPECT_EQ(plot.Shapes[0].Legend, "Zone 1");
    EXPECT_EQ(plot.Shapes[2].kind, ViewerShape::Kind::Polygon);
    EXPECT_EQ(plot.Shapes[2].Colour, 0xAAAAAAu);
    EXPECT_EQ(plot.Shapes[3].Legend, "line imp.");
    EXPECT_EQ(plot.Shapes[3].pen, ViewerShape::Pen::DashDot);
    // Resistance runs along the horizontal axis and reactance along the vertical one, so the line
    // ends at (2, 10).
    EXPECT_EQ(plot.Shapes[3].Points[1], (ViewerPoint{2, 10}));
    EXPECT_EQ(plot.Bottom, "R [ohm]");
    // "View" stored into the clone only.
    EXPECT_NE(l.Comp()->GetDataValue(8), 0);
    EXPECT_EQ(comp->GetDataValue(8), 0);
}

TEST(RelayZones, ARefusedCornerKeepsTheComponentsData)
{
    struct Case {
        const char* what;
        ZoneCase zone;
        double max;
        const char* message;
    };
    // In the first case the items are limited to 5 and a reach of 8 breaks that limit. In the
    // second there is no limit, but a line angle of 0 leaves the zone without a corner.
    for (const Case& k : {Case{"range", {0, 8, 3, 75, 30, 30}, 5, "Value out of range"},
                          Case{"no corner", {2, 8, 3, 0, 1, 1}, 0, "The angles of zone 1 give no corner."}}) {
        ModelCircuit c;
        std::vector<DataDef> data = relayData();
        // A maximum of 0 in the table means that the items keep their definitions without limits.
        if (k.max > 0)
            for (auto& d : data)
                d.min = -k.max, d.max = k.max;
        TRorazodModel* comp = c.add(22, QStringLiteral("W1RELAY21P"), QStringLiteral("w"), "MODEL w\r\n", data,
                                    {{"V"}});
        RelayZonesFormLogic l(c.ui);
        l.Open(*comp);
        const ZoneCase& z = k.zone;
        // All three zones get plain values first, and the first one is then replaced by the zone
        // under test, so the message can be pinned to zone 1.
        for (auto& zone : l.Zones)
            zone = {0, "1", "1", "60", "30", "30", {}, {}};
        l.Zones[0] = {z.dir, QString::number(z.x), QString::number(z.r), QString::number(z.th0),
                      QString::number(z.d4), QString::number(z.d5), {}, {}};
        EXPECT_FALSE(l.Confirm(*comp)) << k.what;
        ASSERT_EQ(c.ui.messages().size(), 1) << k.what;
        EXPECT_TRUE(c.ui.messages()[0].startsWith(QLatin1String(k.message))) << c.ui.messages()[0].toStdString();
        // None of the 24 items may change, not even those of zones 2 and 3: the store is all or
        // nothing.
        for (int n = 4; n <= 27; ++n)
            EXPECT_EQ(comp->GetDataValue(n), 0) << k.what << " data " << n;
    }
}

TEST(RelayZones, DirectionBoxesSwitchTheLabelsAndBadTextsCountAsZero)
{
    ModelCircuit c;
    TRorazodComp* comp = relay(c, 2, 10);
    RelayZonesFormLogic l(c.ui);
    l.Open(*comp);
    // The direction alone does not change the labels; cbDirChange has to follow. It counts the
    // zones from 1, while the array counts from 0.
    l.Zones[0].Dir = RelayZonesFormLogic::NonDirectional;
    l.cbDirChange(1);
    EXPECT_EQ(l.Zones[0].D4Label, QStringLiteral("Reach [ohm] X \u2081:"));
    EXPECT_EQ(l.Zones[0].D5Label, QStringLiteral("R\u2081:"));
    l.Zones[2].Dir = RelayZonesFormLogic::Forward;
    l.cbDirChange(3);
    EXPECT_EQ(l.Zones[2].D5Label, QStringLiteral("\u03f4\u2082:"));
    // Zone 1 non-directional from texts: X = 2*3, R = junk (0), reaches 1 and 0.5.
    l.Zones[0] = {RelayZonesFormLogic::NonDirectional, "2*3", "junk", "45", "1", "0.5", {}, {}};
    // The other two zones only need values that give corners, because Confirm stores all three
    // together.
    l.Zones[1] = {RelayZonesFormLogic::Forward, "6", "2", "45", "30", "30", {}, {}};
    l.Zones[2] = {RelayZonesFormLogic::Backward, "6", "2", "45", "30", "30", {}, {}};
    ASSERT_TRUE(l.Confirm(*comp));
    // For a non-directional zone, the first corner is made of the two reaches, with the resistance
    // before the reactance: item 4 is 0.5 and item 5 is 1.
    expectNear(comp->GetDataValue(4), 0.5, "R1");
    expectNear(comp->GetDataValue(5), 1, "X1");
    // The unreadable "junk" counts as R = 0. The corner lies 5 to the left of it, which fits the
    // drop from X = 6 to X1 = 1 at 45 degrees.
    expectNear(comp->GetDataValue(6), 0 - 5, "P2 x");
    expectNear(comp->GetDataValue(8), 0, "P3 x");
    // The text "2*3" is calculated and not refused, so the top corner lies at 6.
    expectNear(comp->GetDataValue(9), 6, "P3 y");
}

// ---------------------------------------------------------------- forms

struct FormCircuit : ModelCircuit {
    // Opens the registered dialog; `script` acts in the open form.
    bool open(TRorazodComp& comp, const std::function<bool(TModelDataForm&)>& script,
              ModelDialogModals modals = {}, ModelDialogServices services = {})
    {
        CompDataServices s;
        s.Chart = &chart;
        // The editors are cleared on each call, so the dialogs registered next, with this call's
        // hooks, are the ones that EditData finds.
        doc.Editors().Clear();
        // Overwrites a Data hook passed in by the caller. The script is captured by reference,
        // which holds because EditData runs it before open returns.
        modals.Data = [&](TCompDataForm& f) { return script(static_cast<TModelDataForm&>(f)); };
        RegisterModelDataDialogs(
            doc.Editors(), ui, s, {}, [this](bool confirm) { return prompt.AskPassword(confirm); },
            [this] { return BuildMasterPassword(master); }, services, modals);
        return comp.EditData();
    }
};

TEST(ModelDataForm, ZonesButtonOnlyForTheDistanceRelayAndItOpensTheZoneDialog)
{
    // The two names differ in the last letter alone, and only the first may show the zones button.
    for (const char* support : {"W1RELAY21P", "W1RELAY21C"}) {
        FormCircuit c;
        TRorazodModel* m = c.add(22, QString::fromLatin1(support), QStringLiteral("w"), "MODEL w\r\nEXEC\r\n",
                                 relayData(), {{"V"}, {"I"}});
        m->SetDataValue(28, 2);
        m->SetDataValue(29, 10);
        bool zonesOpened = false;
        ModelDialogModals modals;
        // Stands in for the modal run of the zone dialog. The true result accepts it, so its
        // corners go back to the data dialog.
        modals.Zones = [&](TRelayZonesForm& z) {
            zonesOpened = true;
            EXPECT_EQ(z.lDefaultReach->text(), QStringLiteral("Default reach based on line impedance2+j10"));
            z.SetDefaultBtnClick();
            EXPECT_EQ(z.Rows[0].eX->text(), "8");
            return true;
        };
        ASSERT_TRUE(c.open(
            *m,
            [&](TModelDataForm& f) {
                EXPECT_EQ(f.SetZoneBtn->isVisibleTo(&f), QLatin1String(support) == QLatin1String("W1RELAY21P"));
                EXPECT_FALSE(f.ModelWritePanel->isVisibleTo(&f));
                if (f.SetZoneBtn->isVisibleTo(&f)) {
                    f.SetZoneBtnClick();
                    // The grid shows the new corners at once.
                    const int row = RowOf(f.Logic(), QStringLiteral("d9"));
                    // Item d9 is the height of the zone's top corner and so equals the reach X.
                    // RowOf counts from 1 and the grid from 0.
                    EXPECT_EQ(f.DataGrid->item(row - 1, 2)->text(), "8");
                }
                f.OkClick();
                // OkClick may refuse to close the form, so the script returns the form's real
                // result and not simply true.
                return f.result() == QDialog::Accepted;
            },
            modals));
        EXPECT_EQ(zonesOpened, QLatin1String(support) == QLatin1String("W1RELAY21P"));
        // Without the zones button nothing writes item 9, and it keeps its 0.
        EXPECT_EQ(m->GetDataValue(9), zonesOpened ? 8 : 0);
    }
}

TEST(ModelDataForm, ProtectBoxAndRecordButtonThroughTheForm)
{
    FormCircuit c;
    TRorazodModel* m = c.add(48, QStringLiteral("MYMODEL"), QStringLiteral("gain"),
                             "MODEL gain\r\nVAR z\r\nEXEC\r\nENDEXEC\r\n");
    // One answer is enough, as the box is clicked once, to switch protection on.
    c.prompt.Answers = {"pw"};
    ModelDialogModals modals;
    // Takes the place of the record dialog: it adds z, the model's one variable, and accepts.
    modals.Record = [](TModelRecordForm& r) {
        r.sVarList->setCurrentRow(0);
        r.AddBtnClick();
        return true;
    };
    ASSERT_TRUE(c.open(
        *m,
        [&](TModelDataForm& f) {
            EXPECT_TRUE(f.ModelWritePanel->isVisibleTo(&f));
            // The panel is visible because of kind 48, but no results have been captured, so there
            // is nothing to view or copy.
            EXPECT_FALSE(f.ModelWriteViewBtn->isEnabled());
            EXPECT_FALSE(f.ModelWriteCopyBtn->isEnabled());
            EXPECT_EQ(f.windowTitle(), "MODEL: gain");
            f.ProtectBoxMouseDown();
            EXPECT_TRUE(f.ProtectBox->isChecked());
            EXPECT_FALSE(f.EditModel->isEnabled());
            f.RecordModelBtnClick();
            f.OkClick();
            return f.result() == QDialog::Accepted;
        },
        modals));
    // Both changes reach the component only because the data dialog itself was accepted with OK.
    EXPECT_TRUE(m->Protected);
    EXPECT_EQ(m->RecordText, "z AS z");
}

TEST(ModelDataForm, RendersAsReviewed)
{
    FormCircuit c;
    TRorazodModel* m = c.add(48, QStringLiteral("W1RELAY21P"), QStringLiteral("w1relay21p"),
                             "MODEL w1relay21p -- distance relay\r\nEXEC\r\n", relayData(), {{"V"}, {"I"}});
    // A captured line of seven items, so the write panel is drawn in its enabled state.
    m->WriteText = "1 1 2 2 3 3 1\r\n";
    m->UseAs.setText(QStringLiteral("Z1"));
    ASSERT_FALSE(c.open(*m, [&](TModelDataForm& f) {
        compareWithGolden(machinestest::Render(f), "model_data_form.png", kGolden);
        // The second page is hidden in the first image, so it is switched to and rendered
        // separately.
        f.ModelsGroup->setCurrentIndex(1);
        compareWithGolden(machinestest::Render(*f.ModelsGroup), "model_data_library.png", kGolden);
        // The false result cancels the dialog after both images are taken, as ASSERT_FALSE
        // expects.
        return false;
    }));
}

TEST(RelayZonesForm, RendersAsReviewed)
{
    ModelCircuit c;
    TRorazodComp* comp = relay(c, 2, 10);
    // One zone for each direction, so that the image shows both kinds of labels.
    const ZoneCase zones[3] = {{0, 8, 3, 75, 30, 30}, {1, 12, 6, 75, 30, 30}, {2, 20, 17, 75, -10, -17}};
    for (int z = 0; z < 3; ++z) {
        const ZoneCase& k = zones[z];
        const auto corners = ZoneCorners(k.dir, k.x, k.r, k.th0, k.d4, k.d5);
        for (int j = 0; j < 8; ++j)
            comp->SetDataValue(8 * z + 4 + j, corners[size_t(j)]);
    }
    TRelayZonesForm form(c.ui, &c.chart);
    ASSERT_FALSE(form.EditRelay21PZones(*comp, [](TRelayZonesForm& f) {
        // Zone 2 is switched from backward to non-directional. Setting the index is followed by
        // the handler call, which takes the zone number from 1, while Rows counts from 0.
        f.Rows[1].cbDir->setCurrentIndex(2);
        f.cbDirChange(2);
        compareWithGolden(machinestest::Render(f), "relay_zones_form.png", kGolden);
        // The zones are drawn into the chart passed to the form's constructor, where the test can
        // count them after the form has gone.
        f.ViewBtnClick();
        return false;
    }));
    EXPECT_EQ(c.chart.Shown, 1);
    // Three zones and the line impedance; the line comes last and is the dash-dotted one.
    EXPECT_EQ(c.chart.Shapes.size(), 4u);
    EXPECT_EQ(c.chart.Shapes[3].pen, ChartShape::Pen::DashDot);
    // Cancel: the component keeps its corners.
    EXPECT_EQ(comp->GetDataValue(9), 8);
}

TEST(ModelRecordForm, RendersAsReviewed)
{
    ModelCircuit c;
    TRorazodModel* a = c.add(22, QStringLiteral("M"), QStringLiteral("m"), "MODEL m\r\nVAR x, y[1..2]\r\nEXEC\r\n");
    // Two rows are present, so the grid is visible in the image. The second has an alias that
    // differs from the variable's name.
    a->RecordText = "x AS x\r\ny[2] AS y2";
    TModelRecordForm form;
    ASSERT_FALSE(form.EditModelRecord(*a, [](TModelRecordForm& f) {
        compareWithGolden(machinestest::Render(f), "model_record_form.png", kGolden);
        return false;
    }));
    // The form was cancelled, so the record text has to stay exactly as it was set, line break
    // included.
    EXPECT_EQ(a->RecordText, "x AS x\r\ny[2] AS y2");
}

} // namespace modeldata_test
