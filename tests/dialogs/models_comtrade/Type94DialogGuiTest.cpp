// The type-94 data dialog: protection, the variant switch with its header
// exchange, a variant whose support file is missing, and the form offscreen.
#include "dialogs/compdata/gui/CompDataForm.h"
#include "dialogs/models/Type94DataLogic.h"
#include "dialogs/models/gui/PhaseAndType94Dialogs.h"
#include "dialogs/models/gui/Type94DataForm.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/components/Model.h"
#include "tests/dialogs/machines/MachinesFixture.h"
#include "tests/support/GoldenFixture.h"
#include "tests/support/TestFiles.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace type94_dialog_test {

using namespace rz;
using namespace compdatatest;
using machinestest::EditWith;

// Model text that each Element starts from. ExchangeModelHeader looks for the two marker lines,
// and the edit tests replace the body line "i := a*v" by an exact match, so a change to either
// here has to be repeated in the expected texts below.
const QByteArray kModel = "MODEL mine\r\n"
                          "-- Start header\r\n"
                          "DATA a {dflt: 2}\r\n"
                          "INPUT v\r\n"
                          "-- End header\r\n"
                          "EXEC\r\n"
                          "  i := a*v\r\n"
                          "ENDEXEC\r\n"
                          "ENDMODEL\r\n";

// A Thevenin type-94 with two data values of its own.
struct Element : Circuit {
    TRorazodModel* m = nullptr;
    Element()
    {
        AddLibrary(QStringLiteral("nTYPE94T"));  // opens the library
        // The active list is emptied after the library has been opened, so the tests start from
        // the component added next.
        doc.ActiveList->Clear();
        auto t = MakeTemplate(46, {{"n", 1}, {"nn", 1}}, {{"K"}, {"M"}});
        // The cast is unchecked, so template kind 46 has to stay one for which AddTemplate creates
        // a TRorazodModel.
        m = static_cast<TRorazodModel*>(AddTemplate(*t, QStringLiteral("NTYPE94T")));
        // 3 and 4 differ from the 1 that the template gives both items, so a value that was kept
        // can be told from one that was reset.
        m->SetDataValue(1, 3);
        m->SetDataValue(2, 4);
        m->DataString = kModel;
        m->Id = QStringLiteral("mine");
    }
    // Builds a new dialog logic for each call, so nothing but the component carries over from one
    // edit to the next. The script's result, normally that of OkClick, tells whether the dialog
    // was accepted.
    bool edit(const std::function<bool(Type94DataFormLogic&)>& script, Type94Services s = {})
    {
        Type94DataFormLogic l(ui, {}, std::move(s));
        return EditWith<Type94DataFormLogic>(*this, *m, CompDialog::Type94Data, l, script);
    }
};

TEST(Type94Dialog, LoadsVariantOutputAndName)
{
    Element c;
    c.m->ModelVariant = 1;
    c.m->Output = 3;
    ASSERT_TRUE(c.edit([](Type94DataFormLogic& l) {
        EXPECT_EQ(l.Caption, "TYPE94: NTYPE94T");
        EXPECT_EQ(l.VariantIndex, 1);
        EXPECT_EQ(l.OutputIndex, 3);
        EXPECT_EQ(l.ModelName, "mine");
        EXPECT_FALSE(l.ProtectChecked);
        EXPECT_TRUE(l.EditEnabled());
        // VariantIndex is set directly, not through Type94TypeClick, so this part checks what OK
        // stores and not the header exchange.
        l.OutputIndex = 4;
        l.VariantIndex = 2;
        return l.OkClick();
    }));
    EXPECT_EQ(c.m->Output, 4);
    EXPECT_EQ(c.m->ModelVariant, 2);
    EXPECT_EQ(c.m->Id, "mine");
}

TEST(Type94Dialog, AVariantSwitchKeepsDataAndExchangesOnlyTheHeader)
{
    Element c;
    ASSERT_TRUE(c.edit([](Type94DataFormLogic& l) {
        // The node rows are rebuilt during the click itself, before OK, from the support file of
        // the chosen variant.
        l.Type94TypeClick(2);
        EXPECT_EQ(l.VariantIndex, 2);
        EXPECT_EQ(l.NodeRows.size(), 3u);  // K, SSV, SSI of the Norton variant
        EXPECT_EQ(l.NodeRows[1].c0, "SSV");
        return l.OkClick();
    }));
    EXPECT_EQ(c.m->SupportName.get(), "NTYPE94N");
    EXPECT_EQ(c.m->GetDataValue(1), 3);
    EXPECT_EQ(c.m->GetDataValue(2), 4);
    EXPECT_EQ(c.m->ModelVariant, 2);
    // Only the lines between the markers come from the support file. "DATA a" is gone from the
    // header while the body still reads "i := a*v", and the values 3 and 4 stay in the component.
    EXPECT_EQ(c.m->DataString, QByteArray("MODEL mine\r\n"
                                          "-- Start header\r\n"
                                          "DATA n {dflt: 1}, nn {dflt: 1}\r\n"
                                          "INPUT v, vs, iss\r\n"
                                          "OUTPUT i, ih, g, flag\r\n"
                                          "-- End header\r\n"
                                          "EXEC\r\n"
                                          "  i := a*v\r\n"
                                          "ENDEXEC\r\n"
                                          "ENDMODEL\r\n"));
}

TEST(Type94Dialog, HeaderExchangeNeedsBothMarkersInOrder)
{
    // The x and y around the markers must not turn up in a result; they would show that more than
    // the header was copied.
    const QByteArray src = "x\r\n-- Start header\r\nNEW\r\n-- End header\r\ny";
    struct Case {
        const char* target;
        const char* expected;
    };
    // One proper exchange, then three targets that come back unchanged: no marker, the start
    // marker alone, and both markers with the end before the start.
    for (const Case& k : {Case{"a\r\n-- Start header\r\nOLD\r\n-- End header\r\nb",
                               "a\r\n-- Start header\r\nNEW\r\n-- End header\r\nb"},
                          Case{"no markers", "no markers"},
                          Case{"-- Start header only", "-- Start header only"},
                          Case{"-- End header\r\n-- Start header\r\n", "-- End header\r\n-- Start header\r\n"}}) {
        EXPECT_EQ(ExchangeModelHeader(k.target, src), QByteArray(k.expected));
    }
    // The opposite case: the target has both markers but the source has none, so the target keeps
    // its own header.
    EXPECT_EQ(ExchangeModelHeader("a-- Start header-- End header", "no markers"), "a-- Start header-- End header");
}

TEST(Type94Dialog, AMissingVariantFileLeavesEverythingUnchanged)
{
    Element c;
    // Remembered before the edit, because OK changes this mark and the final stream comparison
    // needs the old value back.
    const bool unopened = c.m->Unopened;
    const QByteArray before = c.Stream();
    // With the library closed, the support file of variant 3 cannot be found, which gives the one
    // message checked below.
    CloseComponentLibrary();
    ASSERT_TRUE(c.edit([](Type94DataFormLogic& l) {
        l.Type94TypeClick(3);
        // The refused switch puts the index back to the loaded variant, 0, and keeps the two node
        // rows K and M. OK can then still be accepted.
        EXPECT_EQ(l.VariantIndex, 0);
        EXPECT_EQ(l.NodeRows.size(), 2u);
        return l.OkClick();
    }));
    // The library is opened again before the remaining checks, as the support files come from it.
    ASSERT_TRUE(OpenComponentLibrary(
        QString::fromStdString((testsupport::binaryDir() / "library" / "Rorazod.scl").string())));
    ASSERT_EQ(c.ui.messages().size(), 1);
    EXPECT_EQ(c.ui.messages()[0], "Support file nTYPE94NT.sup not found.");
    EXPECT_EQ(c.m->SupportName.get(), "NTYPE94T");
    EXPECT_EQ(c.m->DataString, kModel);
    EXPECT_EQ(c.m->NodeCount(), 2);
    c.m->Unopened = unopened;  // the only mark OK changes
    EXPECT_EQ(c.Stream(), before);
}

TEST(Type94Dialog, ProtectedDisablesEditAndNeedsThePassword)
{
    Element c;
    c.m->Protected = true;
    c.m->Password = "pw";
    int edits = 0;
    Type94Services s;
    // Counts the calls and returns false, which stands for an editor closed without a change. The
    // count shows whether the click got as far as the editor.
    s.EditModelText = [&](QByteArray&) { return ++edits, false; };
    // Each prompt takes one answer from the front. There must be as many answers as prompts, since
    // front() on an empty vector is undefined.
    std::vector<QByteArray> answers = {"wrong", "pw"};
    s.AskPassword = [&](bool) {
        QByteArray a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    ASSERT_TRUE(c.edit(
        [&](Type94DataFormLogic& l) {
            EXPECT_TRUE(l.ProtectChecked);
            EXPECT_FALSE(l.EditEnabled());
            // Called directly although the button would be disabled: the handler itself has to
            // refuse while the model is protected.
            l.EditModfile94Click();
            EXPECT_EQ(edits, 0);
            l.ProtectBoxMouseDown();  // a wrong password keeps it
            EXPECT_TRUE(l.ProtectChecked);
            l.ProtectBoxMouseDown();
            EXPECT_FALSE(l.ProtectChecked);
            EXPECT_TRUE(l.EditEnabled());
            l.EditModfile94Click();
            EXPECT_EQ(edits, 1);
            return l.OkClick();
        },
        s));
    // The password only cleared the check box; OK then wrote the cleared flag to the component.
    EXPECT_FALSE(c.m->Protected);

    // Switched on again with a new password, OK leaves it protected.
    answers = {"new"};
    // The same services serve again, because their lambdas hold the answers and the counter by
    // reference and so see the new list.
    ASSERT_TRUE(c.edit(
        [&](Type94DataFormLogic& l) {
            l.ProtectBoxMouseDown();
            EXPECT_TRUE(l.ProtectChecked);
            EXPECT_FALSE(l.EditEnabled());
            return l.OkClick();
        },
        s));
    EXPECT_TRUE(c.m->Protected);
    EXPECT_EQ(c.m->Password, "new");
}

TEST(Type94Dialog, AnEditThatKeepsTheHeaderLeavesDataAndNodes)
{
    Element c;
    Type94Services s;
    int rebuilt = 0;
    s.EditModelText = [](QByteArray& t) {
        t.replace("i := a*v", "i := 2*a*v");
        return true;
    };
    // Counts the rebuilds of the template from the model text. With the header untouched there
    // must be none, or the nodes and data could be replaced.
    s.ModStrToSup = [&](const QString&, TTemplate&) { return ++rebuilt, true; };
    ASSERT_TRUE(c.edit(
        [](Type94DataFormLogic& l) {
            l.EditModfile94Click();
            return l.OkClick();
        },
        s));
    EXPECT_EQ(rebuilt, 0);
    EXPECT_TRUE(c.m->DataString.contains("i := 2*a*v"));
    EXPECT_EQ(c.m->NodeCount(), 2);
    EXPECT_EQ(c.m->GetDataValue(1), 3);
}

TEST(Type94Dialog, AChangedTextReplacesOtherOccurrencesOrStaysOpen)
{
    for (ModalResult answer : {ModalResult::No, ModalResult::Yes}) {
        Element c;
        auto t = MakeTemplate(46, {{"n", 1}, {"nn", 1}}, {{"K"}, {"M"}});
        // The second component carries the same model under the name "MINE". The names are matched
        // without regard to case, and the edited component is not counted, hence "(1)" in the
        // message.
        auto* other = static_cast<TRorazodModel*>(c.AddTemplate(*t, QStringLiteral("NTYPE94T")));
        other->DataString = kModel;
        other->Id = QStringLiteral("MINE");
        Type94Services s;
        s.EditModelText = [](QByteArray& text) {
            text.replace("i := a*v", "i := -a*v");
            return true;
        };
        // Queued before the edit starts, because the question comes up inside OkClick.
        c.ui.queueResult(answer);
        const bool ok = c.edit(
            [](Type94DataFormLogic& l) {
                l.EditModfile94Click();
                return l.OkClick();
            },
            s);
        // With No the store is refused, so OkClick returns false and the other component keeps its
        // text.
        EXPECT_EQ(ok, answer == ModalResult::Yes);
        ASSERT_EQ(c.ui.messages().size(), 1);
        EXPECT_EQ(c.ui.messages()[0], "Replace all other occurrences (1) of the model mine?\n"
                                      "Different models with the same name are not allowed.");
        EXPECT_EQ(other->DataString.contains("i := -a*v"), answer == ModalResult::Yes);
    }
}

// ---------------------------------------------------------------- the form

TEST(Type94Form, ProtectedFormOffscreen)
{
    Element c;
    c.m->Protected = true;
    c.m->Password = "pw";
    // Existing editors are removed first, so that EditData reaches the dialogs registered below.
    c.doc.Editors().Clear();
    PhaseAndType94Modals modals;
    // This hook gets the finished form in place of a modal run. Its false result counts as a
    // cancel, which is why EditData returns false at the end.
    modals.Data = [](TCompDataForm& base) {
        auto& f = static_cast<TType94DataForm&>(base);
        EXPECT_EQ(f.windowTitle(), "TYPE94: NTYPE94T");
        EXPECT_FALSE(f.EditModfile94->isEnabled());
        EXPECT_FALSE(f.SupBtn->isEnabled());
        EXPECT_EQ(f.Type94Modfile->text(), "mine");
        EXPECT_EQ(f.cbOutput94->currentText(), "0 - No");
        compareWithGolden(machinestest::Render(f), "type94_protected.png", "tests/dialogs/models_comtrade/golden");
        return false;
    };
    RegisterPhaseAndType94Dialogs(c.doc.Editors(), c.ui, {}, {}, {}, modals);
    EXPECT_FALSE(c.m->EditData());
}

} // namespace type94_dialog_test
