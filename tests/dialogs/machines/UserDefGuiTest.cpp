// The user-specified, additional-cards and control-system dialogs: their
// logic on copies through the circuit's component editors, and the forms'
// slots and the transfer-function preview offscreen.
#include "dialogs/userdef/UserDefLogic.h"
#include "dialogs/userdef/gui/UserDefDialogs.h"
#include "dialogs/userdef/gui/UserDefForms.h"
#include "editor/UndoRedo.h"
#include "model/Components.h"
#include "model/Traversal.h"
#include "model/components/SM.h"
#include "model/components/USP.h"
#include "tests/dialogs/machines/MachinesFixture.h"
#include "tests/support/GoldenFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace userdef_test {

using namespace rz;
using namespace compdatatest;
using machinestest::EditWith;

// Tests the dialogs for user-specified library parts, additional cards and control-system blocks.
// The logic tests build a circuit and let EditWith run a script on the dialog logic through the
// circuit's component editors; the script sets fields, calls handlers and returns the result of
// OkClick(), or false to cancel. Afterwards the component's data, nodes or icon show what was
// stored. Fakes answer for the password prompt and the text editor. The form tests go the same way
// through the widgets, where useForms() registers a function that takes the place of the modal
// loop.
class NoPrompt : public PasswordPrompt {
public:
    QByteArray AskPassword(bool) override { return {}; }
};

class FakeStrings : public StringEditor {
public:
    QByteArray Text;
    QString FileName;
    QString SeenName;
    bool EditStringModal(QByteArray& text, QString& fileName) override
    {
        // The name is an in and out parameter, so the incoming one has to be kept before it is
        // overwritten below.
        SeenName = fileName;
        text = Text;
        fileName = FileName;
        return true;
    }
};

struct UspCircuit : Circuit {
    NoPrompt prompt;
    FakeStrings strings;
    bool edit(TRorazodComp& comp, const std::function<bool(USPDataFormLogic&)>& script)
    {
        CompDataServices s;
        s.Strings = &strings;
        USPDataFormLogic l(ui, s, prompt, {});
        // The undo step is opened before the edit, then committed on OK and dropped on cancel. The
        // replace test relies on this, as one Undo there has to restore several components.
        doc.UndoRedo->Record(ukOpenComponent, nullptr, &comp);
        const bool ok = EditWith<USPDataFormLogic>(*this, comp, CompDialog::USPData, l, script);
        if (ok)
            doc.UndoRedo->Commit();
        else
            doc.UndoRedo->Cancel();
        return ok;
    }
    TRorazodComp* lib(const QString& include, const QByteArray& text)
    {
        TRorazodComp* c = AddLibrary(QStringLiteral("LIB"));
        c->Id = include;
        c->DataString = text;
        return c;
    }
};

TEST(UserSpecified, AnEmptyNameIsAskedForAndKeptAsTheStemOfItsLastPathPart)
{
    struct Case {
        const char* answer;
        const char* stored;
    };
    // Both kinds of slash separate path parts, and only the last extension is removed: the second
    // answer ends in my.lib.lib and gives my.lib, the third ends in y.lib and gives y.
    for (const Case& k : {Case{"mylib", "mylib"}, Case{"C:\\libs\\Sub/my.lib.lib", "my.lib"},
                          Case{"/home/u/x\\y.lib", "y"}}) {
        UspCircuit c;
        TRorazodComp* u = c.lib(QString(), "BRANCH\n");
        c.ui.queueInput(QString::fromLatin1(k.answer));
        ASSERT_TRUE(c.edit(*u, [](USPDataFormLogic& l) {
            EXPECT_EQ(l.Caption, "User specified: LIB");
            EXPECT_TRUE(l.NameText.isEmpty());
            return l.OkClick();
        }));
        ASSERT_EQ(c.ui.questions().size(), 1);
        EXPECT_EQ(c.ui.questions()[0].text, "Name missing!");
        EXPECT_EQ(c.ui.questions()[0].prompt, "Specify a $Include name");
        EXPECT_EQ(u->Id, QLatin1String(k.stored)) << k.answer;
    }
}

TEST(UserSpecified, AChangedTextGoesToEveryComponentOfTheNameOrTheDialogStaysOpen)
{
    for (ModalResult answer : {ModalResult::Yes, ModalResult::No}) {
        UspCircuit c;
        // Names are compared without regard to case, so CTL belongs to ctl. While a is edited, b
        // and d are the two other occurrences the question counts, and other must stay untouched.
        TRorazodComp* a = c.lib(QStringLiteral("ctl"), "OLD\n");
        TRorazodComp* b = c.lib(QStringLiteral("CTL"), "OLD\n");
        TRorazodComp* other = c.lib(QStringLiteral("else"), "OTHER\n");
        TRorazodComp* d = c.lib(QStringLiteral("ctl"), "OLD\n");
        c.strings.Text = "NEW\n";
        c.strings.FileName = QStringLiteral("/lib/ctl.lib");
        c.ui.queueResult(answer);
        // Starts true so that the later EXPECT_FALSE cannot pass if the script never reached
        // OkClick().
        bool firstOk = true;
        const bool ok = c.edit(*a, [&](USPDataFormLogic& l) {
            l.USPEditBtnClick();
            EXPECT_EQ(c.strings.SeenName, "ctl");
            EXPECT_EQ(l.NameText, "ctl");
            firstOk = l.OkClick();
            return firstOk;
        });
        ASSERT_EQ(c.ui.messages().size(), 1);
        EXPECT_EQ(c.ui.messages()[0], "Replace all other occurrences (2) of the user specified component ctl?\n"
                                      "Different user specified with the same name are not allowed.");
        EXPECT_EQ(other->DataString, "OTHER\n");
        if (answer == ModalResult::Yes) {
            EXPECT_TRUE(ok);
            for (TRorazodComp* s : {a, b, d})
                EXPECT_EQ(s->DataString, "NEW\n");
            // One Undo has to bring back all three texts, as the replacement belongs to the undo
            // step that edit() opened.
            c.doc.Undo();
            for (TRorazodComp* s : {a, b, d})
                EXPECT_EQ(s->DataString, "OLD\n");
        } else {
            // Answering No makes OkClick() return false, and the script passes that on as a
            // cancel, so the edited component keeps its old text too.
            EXPECT_FALSE(firstOk);
            for (TRorazodComp* s : {a, b, d})
                EXPECT_EQ(s->DataString, "OLD\n");
        }
    }
}

TEST(UserSpecified, MethodThreeIsHiddenAndKeptAndEmptyClearsTheText)
{
    UspCircuit c;
    TRorazodComp* u = c.lib(QStringLiteral("x"), "TEXT\n");
    // With method 3 the choice is hidden and MethodIndex has no effect: the script sets it to 1
    // and 3 is still stored.
    static_cast<TRorazodUSP*>(u)->UspMethod = 3;
    ASSERT_TRUE(c.edit(*u, [](USPDataFormLogic& l) {
        EXPECT_FALSE(l.MethodVisible);
        EXPECT_FALSE(l.EmptyChecked);
        l.MethodIndex = 1;
        l.EmptyChecked = true;
        l.SendParams = true;
        l.InternalSeq = true;
        return l.OkClick();
    }));
    auto* usp = static_cast<TRorazodUSP*>(u);
    EXPECT_EQ(usp->UspMethod, 3);
    EXPECT_TRUE(u->DataString.isEmpty());
    EXPECT_TRUE(usp->UspParams);
    EXPECT_TRUE(usp->Usp3ph5);
}

TEST(AdditionalCards, CaretPositionsAndSectionTenCountsAsASynchronousMachine)
{
    const QString text = QStringLiteral("C first\nBRANCH\nXX\nlast");
    struct Case {
        int pos;
        const char* shown;
    };
    // Line and column count from 1. BRANCH starts at offset 8, after seven characters and a line
    // break, so 8 gives 2:1. The last case is the position behind the final character, 22, and
    // gives 4:5.
    for (const Case& k : {Case{0, "1:1"}, Case{3, "1:4"}, Case{8, "2:1"}, Case{15, "3:1"}, Case{16, "3:2"},
                          Case{int(text.size()), "4:5"}})
        EXPECT_EQ(AdditionalDataFormLogic::CaretText(text, k.pos), QLatin1String(k.shown)) << k.pos;

    Circuit c;
    TRorazodComp* add = c.AddLibrary(QStringLiteral("ADDITIONAL"));
    add->Pos = QPoint(0, 0);
    TRorazodComp* sm = c.AddLibrary(QStringLiteral("SM"));
    sm->Pos = QPoint(100, 0);
    AdditionalDataFormLogic l(c.ui);
    ASSERT_TRUE(EditWith<AdditionalDataFormLogic>(c, *add, CompDialog::AdditionalData, l, [&](auto& l) {
        EXPECT_EQ(l.CardText, AdditionalDataFormLogic::Ruler());
        EXPECT_FALSE(l.NodeGridVisible);
        EXPECT_FALSE(l.DataGridVisible);
        l.CardText = text;
        l.MemoCaretMoved(15);
        EXPECT_EQ(l.PositionText, "3:1");
        l.SectionIndex = 10;
        return l.OkClick();
    }));
    EXPECT_EQ(add->DataString, text.toLatin1());
    EXPECT_EQ(add->GetDataValue(1), 10);
    // Section 10 makes the additional component count as a synchronous machine. It was added first
    // and stands to the left, so it takes number 1 and the SM gets 2.
    NumberMachines(c.doc.RootList, false, true);
    EXPECT_EQ(static_cast<TRorazodSM*>(sm)->MachineNumber, 2);
}

TEST(Tacs, CouplingKindsStoreTheirCodesAndTheMachineVariable)
{
    struct Case {
        int kind, machines, number, variable;
        int item1, output, aux;
        bool allowed;
    };
    // Item 1 is 90 plus the kind. Only kind 2 with machine choice 1 stores variable 7 as Output
    // and number 4 as AuxNumber and enables the output; the other cases are given the same 7 and 4
    // but store Output 0.
    for (const Case& k : {Case{3, 1, 4, 7, 93, 0, 0, false}, Case{2, 1, 4, 7, 92, 7, 4, true},
                          Case{2, 0, 4, 7, 92, 0, 0, false}, Case{0, 1, 4, 7, 90, 0, 0, false}}) {
        Circuit c;
        TRorazodComp* d = c.AddLibrary(QStringLiteral("DREL_OUT"));
        TACSDataFormLogic l(c.ui);
        ASSERT_TRUE(EditWith<TACSDataFormLogic>(c, *d, CompDialog::TACSData, l, [&](auto& l) {
            EXPECT_TRUE(l.CouplingVisible);
            EXPECT_EQ(l.DataRows.size(), 2u);
            l.cbDREL_OutKindChange(k.kind);
            l.rgDREL_OUT92Click(k.machines);
            EXPECT_EQ(l.UMPanelVisible, k.kind == 2 && k.machines == 1);
            EXPECT_EQ(l.SMNoteVisible, k.kind == 2 && k.machines == 0);
            l.MachineNumber = k.number;
            l.VariableIndex = k.variable;
            return l.OkClick();
        }));
        EXPECT_EQ(d->GetDataValue(1), k.item1);
        EXPECT_EQ(d->Output, k.output);
        EXPECT_EQ(d->OutputEnable, k.allowed);
        if (k.allowed) {
            EXPECT_EQ(d->AuxNumber, k.aux);
        }
    }
}

TEST(Tacs, FortranShowsItsItemsClampedToTheDataThereAre)
{
    Circuit c;
    // Params asks for 300 items, but the template has only five data entries, so the dialog has to
    // stop at five rows.
    auto t = MakeTemplate(21, {{"Inputs", 2}, {"Params", 300}, {"D1"}, {"D2"}, {"D3"}}, {{"Out"}, {"In1"}});
    TRorazodComp* f = c.AddTemplate(*t, QStringLiteral("TFORTRAN"));
    f->DataString = "IN1*2";
    TACSDataFormLogic l(c.ui);
    ASSERT_TRUE(EditWith<TACSDataFormLogic>(c, *f, CompDialog::TACSData, l, [&](auto& l) {
        EXPECT_EQ(l.DataRows.size(), 5u);
        EXPECT_TRUE(l.FortranVisible);
        EXPECT_EQ(l.FortranText, "IN1*2");
        EXPECT_EQ(l.HelpContext, 2040414);
        l.FortranText = QStringLiteral("IN1+IN2");
        return l.OkClick();
    }));
    EXPECT_EQ(f->DataString, "IN1+IN2");
}

TEST(Tacs, ADisconnectedInputDisablesItsNodeAndPaintsItsTagWhite)
{
    Circuit c;
    TRorazodComp* t = c.AddLibrary(QStringLiteral("DEVICE50"));
    ASSERT_TRUE(t->Image.Icon().IsVector);
    // The shapes go to the end of the icon with tags that match nodes 3 and 4, so tag 4 ends up at
    // count - 1 and tag 3 at count - 2.
    for (int tag : {3, 4}) {
        auto e = std::make_unique<TIconShape>();
        e->Tag = uint8_t(tag);
        t->Image.EditIcon().Elements.Add(std::move(e));
    }
    const int count = t->Image.Icon().Elements.Count();
    TACSDataFormLogic l(c.ui);
    ASSERT_TRUE(EditWith<TACSDataFormLogic>(c, *t, CompDialog::TACSData, l, [&](auto& l) {
        EXPECT_TRUE(l.InputPagesVisible);
        EXPECT_FALSE(l.TransferTabVisible);
        // Sign i, counted from 0, belongs to node i + 2 and is stored as Kind sign + 1. Value 2 is
        // the disconnected input: node 4 gets Kind 3, is disabled, and its shape turns white.
        l.Signs = {0, 1, 2, 0, 0};
        return l.OkClick();
    }));
    EXPECT_EQ(t->GetNode(2)->Kind, 1);
    EXPECT_EQ(t->GetNode(3)->Kind, 2);
    EXPECT_EQ(t->GetNode(4)->Kind, 3);
    EXPECT_FALSE(t->GetNode(4)->Enabled);
    EXPECT_TRUE(t->GetNode(3)->Enabled);
    EXPECT_EQ(t->Image.Icon().Elements.GetItem(count - 1)->Color, 0xFFFFFF);
    EXPECT_EQ(t->Image.Icon().Elements.GetItem(count - 2)->Color, 0xFF0000);
}

// ---------------------------------------------------------------- the preview

struct Preview {
    const char* name;
    std::vector<std::pair<int, const char*>> cells;  // row, text
    const char* num;
    const char* den;
    const char* gain;  // what follows the bar
    const char* lo;
    const char* hi;
};

TEST(Tacs, TransferPreviewTermsSignsPowersAndGain)
{
    // Row 1 is the gain. Numerator coefficients start at row 2 and denominator ones at row 10,
    // both from power 0, so row 17 is the seventh power; rows 18 and 19 are the limits. Zero terms
    // vanish, a coefficient of 1 before s is left out, a negative one brings its own minus, and
    // gain 1 adds nothing behind the bar. Of the unreadable texts, x and zz appear as typed before
    // s, but the constant K1 is dropped.
    for (const Preview& k : {
             Preview{"example", {{1, "2"}, {2, "1"}, {3, "0.5"}, {10, "1"}, {11, "0.1"}, {12, "-0.01"}},
                     "1+0.5s", "1+0.1s-0.01s\u00B2", "\u00B72", "", ""},
             Preview{"ones", {{1, "1"}, {2, "0"}, {3, "1"}, {10, "1"}, {11, "0"}, {12, "0"}, {17, "3"}},
                     "s", "1+3s\u2077", "", "", ""},
             Preview{"unreadable", {{1, "1"}, {2, "K1"}, {3, "x"}, {10, "2"}, {11, "zz"}, {18, "-1"}, {19, "5"}},
                     "xs", "2+zzs", "", "Fixed_Lo: -1", "Fixed_Hi: 5"},
         }) {
        Circuit c;
        TRorazodComp* t = c.AddLibrary(QStringLiteral("TRANSF"));
        TACSDataFormLogic l(c.ui);
        EditWith<TACSDataFormLogic>(c, *t, CompDialog::TACSData, l, [&](auto& l) {
            EXPECT_TRUE(l.TransferTabVisible);
            EXPECT_TRUE(l.InputTabVisible);
            for (auto [row, text] : k.cells)
                l.DataRows[size_t(row) - 1].c2 = QString::fromUtf8(text);
            l.ShownTab = 1;
            // The cell texts were set directly, so this key release is what makes the logic
            // rebuild the preview from them.
            l.DataGridKeyUp(u'5');
            EXPECT_EQ(l.Numerator, QString::fromUtf8(k.num)) << k.name;
            EXPECT_EQ(l.Denominator, QString::fromUtf8(k.den)) << k.name;
            EXPECT_TRUE(l.Bar.startsWith(QStringLiteral("G(s)= \u2500"))) << k.name;
            EXPECT_TRUE(l.Bar.endsWith(QString::fromUtf8(k.gain))) << k.name;
            const int dashes = int(l.Bar.count(u'\u2500'));
            // The 6 is the length of "G(s)= ", so the bar needs at least one dash more than the
            // longer text: 14 for the 13 characters of the first denominator.
            EXPECT_GE(dashes + 6, int(std::max(l.Numerator.size(), l.Denominator.size())) + 7) << k.name;
            EXPECT_EQ(l.FixedLoText, QString::fromUtf8(k.lo)) << k.name;
            EXPECT_EQ(l.FixedHiText, QString::fromUtf8(k.hi)) << k.name;
            return false;
        });
    }
}

// ---------------------------------------------------------------- forms

void useForms(Circuit& c, const std::function<bool(TCompDataForm&)>& modal, FakeStrings* strings = nullptr)
{
    // Clearing lets the new modal function replace that of an earlier call. The text editor is
    // passed on as a pointer, so it has to outlive the edits made through these forms.
    c.doc.Editors().Clear();
    CompDataServices s;
    s.Strings = strings;
    RegisterUserDefDialogs(c.doc.Editors(), c.ui, s, {}, {}, {}, modal);
}

// A refused OK leaves the result unaccepted, so the edit then ends as a cancel.
bool ok(TCompDataForm& f)
{
    f.OkClick();
    return f.result() == QDialog::Accepted;
}

TEST(UserDefForms, TransferPreviewMatchesItsReviewedPicture)
{
    Circuit c;
    TRorazodComp* t = c.AddLibrary(QStringLiteral("TRANSF"));
    // These are the values of the logic test's first example, stored as numbers, so the preview
    // has to be complete when the form opens.
    for (auto [item, v] : std::vector<std::pair<int, double>>{{1, 2}, {2, 1}, {3, 0.5}, {10, 1}, {11, 0.1}, {12, -0.01}})
        t->SetDataValue(item, v);
    useForms(c, [](TCompDataForm& f) {
        auto& form = static_cast<TTACSDataForm&>(f);
        EXPECT_EQ(form.lNumerator->text(), "1+0.5s");
        EXPECT_EQ(form.lDenominator->text(), "1+0.1s-0.01s\u00B2");
        EXPECT_TRUE(form.lBar->text().endsWith(QStringLiteral("\u00B72")));
        // Typing a new gain redraws the preview.
        form.pcInput->setCurrentWidget(form.TransferSheet);
        form.DataGrid->item(0, 2)->setText(QStringLiteral("3"));
        // setText() changes the cell without a key event; the key click supplies the release that
        // redraws the preview.
        QTest::keyClick(form.DataGrid, Qt::Key_3);
        EXPECT_TRUE(form.lBar->text().endsWith(QStringLiteral("\u00B73")));
        // The gain goes back to 2 so that the picture shows the component's own values; the fixed
        // size and pixel format keep the grabbed image comparable.
        form.DataGrid->item(0, 2)->setText(QStringLiteral("2"));
        QTest::keyClick(form.DataGrid, Qt::Key_2);
        form.TransferSheet->resize(260, 150);
        compareWithGolden(form.TransferSheet->grab().toImage().convertToFormat(QImage::Format_RGB32),
                          "transf_preview.png", machinestest::kGolden);
        return false;
    });
    EXPECT_FALSE(t->EditData());
}

TEST(UserDefForms, CardsAndLibraryTextThroughTheForms)
{
    Circuit c;
    TRorazodComp* add = c.AddLibrary(QStringLiteral("ADDITIONAL"));
    useForms(c, [](TCompDataForm& f) {
        auto& form = static_cast<TAdditionalDataForm&>(f);
        form.mMemo->setPlainText(QStringLiteral("A\nB\nC"));
        QTextCursor cur = form.mMemo->textCursor();
        // A, break, B and break come before offset 4, so the caret stands at 3:1. Moving the
        // cursor in code sends no key event, so one is sent for the position label to follow.
        cur.setPosition(4);
        form.mMemo->setTextCursor(cur);
        QTest::keyRelease(form.mMemo, Qt::Key_Right);
        EXPECT_EQ(form.pPosition->text(), "3:1");
        form.cbCard->setCurrentIndex(11);
        return ok(f);
    });
    ASSERT_TRUE(add->EditData());
    EXPECT_EQ(add->DataString, "A\nB\nC");
    EXPECT_EQ(add->GetDataValue(1), 11);

    FakeStrings strings;
    strings.Text = "NEW\n";
    strings.FileName = QStringLiteral("C:\\x\\mine.lib");
    TRorazodComp* u = c.AddLibrary(QStringLiteral("LIB"));
    useForms(
        c,
        [](TCompDataForm& f) {
            auto& form = static_cast<TUSPDataForm&>(f);
            form.EditBtn->click();
            // The name field takes the stem of the file name the fake editor returned, and OK
            // stores it as the component's Id.
            EXPECT_EQ(form.NameEdit->text(), "mine");
            EXPECT_FALSE(form.EmptyBox->isChecked());
            return ok(f);
        },
        &strings);
    ASSERT_TRUE(u->EditData());
    EXPECT_EQ(u->Id, "mine");
    EXPECT_EQ(u->DataString, "NEW\n");
}

} // namespace userdef_test
