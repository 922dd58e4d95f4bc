// The actions of the line/cable data dialog's buttons on a working copy: the
// recalculation question at OK, the name checks, the template's propagation
// to its references, Run and Verify through a stand-in model maker with a
// temporary result folder, and ".qlc" import and export.
#include "linecable/dialogs/LccDialogActions.h"
#include "linecable/dialogs/LccDataPageLogic.h"

#include "linecable/model/LCCComponent.h"
#include "linecable/model/QlcFile.h"
#include "model/Groups.h"
#include "tests/model/CircuitFixture.h"
#include "tests/support/TestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

using namespace rz;

namespace {

// The initialiser of this constant runs before main, so the class is registered once, whichever
// tests are selected; the bool only gives the call a place at namespace scope.
const bool kActionsRegistered = [] {
    RegisterLCCClass();
    return true;
}();

// Writes a case file into the result folder as the engine route does, and
// takes "punch" as the model text.
class StandInMaker : public TLCCModelMaker {
public:
    // The two counters tell which route made the model: the internal one in a single call, the
    // engine one through MakeLccDataCase. RunZodForPunch is not counted.
    int internalCalls = 0, engineCalls = 0;
    // Decides the outcome of MakeInternalModel and RunZodForPunch, but not of MakeLccDataCase:
    // with false, the engine route still writes its case file and fails in the step after it.
    bool ok = true;
    // The Id as it stood inside the call. The dialog renames the copy for the run and puts the old
    // name back, so afterwards this is the only trace of the run's name.
    QString nameDuringRun;
    // Leaves DataString alone, so after a successful internal run the text is not "punch"; that
    // text shows the engine route alone.
    bool MakeInternalModel(TRorazodLCC& l, bool) override
    {
        ++internalCalls;
        nameDuringRun = l.Id;
        return ok;
    }
    // The file name is joined to the folder without a separator, so the folder must end in a
    // slash, as ResultDir supplies it. "L1" gives "L1.dat".
    bool MakeLccDataCase(TRorazodLCC& l, const QString& dir, int) override
    {
        ++engineCalls;
        nameDuringRun = l.Id;
        QFile f(dir + l.Id + QStringLiteral(".dat"));
        // True only if the file opened and the four bytes of "case" were taken; after a failed
        // open nothing is written.
        return f.open(QIODevice::WriteOnly) && f.write("case") == 4;
    }
    // The text is replaced on success only, so a failed run leaves the copy's old model text for
    // the dialog's actions to deal with.
    bool RunZodForPunch(TRorazodLCC& l, const QString&, int) override
    {
        if (ok)
            l.DataString = "punch";
        return ok;
    }
    TLccError GetLccError() const override { return {QStringLiteral("failed"), {}, {}}; }
    // Answers with an empty fault text for whatever model is asked about, so refusals in these
    // tests come from the section data or from ok.
    QString HeldModelFault(const TRorazodLCC&) override { return {}; }
};

// Supplies the two services the actions take from the circuit, the result folder and the model
// maker. A new instance brings its own counters, scripted answers and folder, which is why most
// loops build one for each case.
class ActionsCircuit : public test::TestCircuit {
public:
    testsupport::TempDir dir;
    StandInMaker maker;
    // The closing slash matters: the maker appends the file name directly, and the tests build
    // their expected paths and messages from this text.
    QString ResultDir() const override { return QString::fromStdString(dir.path().string()) + QLatin1Char('/'); }
    // Hands out the member itself, so a test can set ok before a click and read the counters after
    // it; the pointer lasts as long as the circuit.
    TLCCModelMaker* LccModelMaker() override { return &maker; }

    // Owner and list are the same object, so the group sits where it says it belongs. Passing the
    // returned group's Members as the next list nests groups to a further level.
    TRorazodGroup* addGroup(TRorazodObjectList& into)
    {
        auto* g = new TRorazodGroup(&into);
        into.AddObject(g);
        return g;
    }

    // Builds a complete three-phase overhead section with a model text. The tests use kind 37 for
    // sections and templates and kind 53 for references to a template; without a list the
    // component goes to the top level of the circuit.
    TRorazodLCC* add(const QString& name, uint8_t kind = 37, bool isTemplate = false, TRorazodObjectList* into = nullptr)
    {
        TRorazodObjectList& owner = into ? *into : list;
        auto* l = new TRorazodLCC(&owner);
        owner.AddObject(l);
        l->Kind = kind;
        l->SupportName = QStringLiteral("LCC");
        l->Id = name;
        l->Template = isTemplate;
        // The phase count is held by the component and by its data; both are set to 3 to match the
        // three conductor rows, one for each phase, added below.
        l->NumPhases = 3;
        l->LCCData.SetNumPhases(3);
        // Length (km), frequency (Hz) and earth resistivity (ohm*m).
        l->SetDataValue(1, 10);
        l->SetDataValue(2, 50);
        l->SetDataValue(3, 100);
        // Phases 1, 2 and 3 lie at 2, 4 and 6, all at height 20, so the untouched section has no
        // two conductors at one place and passes the section check.
        for (uint8_t ph = 1; ph <= 3; ++ph) {
            TLine& row = l->LCCData.Lines.emplace_back(ph);
            row.Horiz.SetFloat(2.0 * ph);
            row.Vtow.SetFloat(20);
        }
        // With a text present the model counts as made, so OK on an unchanged copy asks nothing. A
        // test of a component without a model has to clear it.
        l->DataString = "MODEL TEXT";
        return l;
    }
};

// The dialog on component xo: a working copy and the actions with the
// controls showing the copy.
struct Dialog {
    // Declared before the actions, so that it is destroyed after them: the actions are built on a
    // reference to this copy.
    std::unique_ptr<TRorazodLCC> op;
    std::unique_ptr<TLccDialogActions> actions;

    explicit Dialog(TRorazodLCC& xo)
    {
        // Clone returns an owner of the base type; release and the cast move that ownership to the
        // derived pointer. The cast relies on the clone of a TRorazodLCC being one itself.
        op.reset(static_cast<TRorazodLCC*>(xo.Clone().release()));
        actions = std::make_unique<TLccDialogActions>(*op, xo);
        // Fields stand for the controls, and OK reads name, comment and calculation route from
        // them. They must therefore start with the copy's values: a blank ObjectName, for one,
        // would bring up the name question.
        TLccDialogFields& f = actions->Fields;
        f.ObjectName = op->Id;
        f.Template = op->Template;
        f.InternalCalculation = op->InternalLCC;
        f.Comment = op->Comment;
        f.Order = QString::number(op->Order);
    }
};

// Needs at least one conductor row. 7.5 differs from the 2, 4 and 6 that add gives, so the section
// changes without two conductors coming to lie together.
void changeDatum(TRorazodLCC& l) { l.LCCData.Lines[0].Horiz.SetFloat(7.5); }

// The comment is changed in all four cases, the section in three. The comment alone brings no
// question, and with a changed section the scripted answer decides whether the dialog closes and
// what becomes of the model text.
TEST(lcc_dialog_actions, RecalculationAskedOnlyWhenSectionChanged)
{
    const QString question = QStringLiteral("The model must be recalculated.\nDo you want to generate it now?");
    struct Case {
        const char* what;
        bool changeSection;
        // None stands for a case where no question is expected, so no answer is queued for it.
        ModalResult answer;
        bool closes;
        QByteArray modelAfter;
    };
    const Case cases[] = {
        {"comment only", false, ModalResult::None, true, "MODEL TEXT"},
        {"datum, Cancel", true, ModalResult::Cancel, false, "MODEL TEXT"},
        {"datum, No", true, ModalResult::No, true, ""},
        {"datum, Yes", true, ModalResult::Yes, true, "punch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionsCircuit circuit;
        TRorazodLCC* xo = circuit.add(QStringLiteral("L1"));
        Dialog d(*xo);
        d.actions->Fields.Comment = QStringLiteral("new comment");
        if (c.changeSection)
            changeDatum(*d.op);
        // The answer has to be queued before the click, since the question is put and answered
        // inside OkBtnClick.
        if (c.answer != ModalResult::None)
            circuit.ui.queueResult(c.answer);
        EXPECT_EQ(d.actions->OkBtnClick(), c.closes);
        const QStringList asked = circuit.ui.messages();
        EXPECT_EQ(asked.contains(question), c.changeSection);
        EXPECT_EQ(d.op->DataString, c.modelAfter);
        // Cancel keeps the edits and the dialog open.
        EXPECT_EQ(d.op->LCCData.Lines[0].Horiz.GetFloat(nullptr), c.changeSection ? 7.5 : 2.0);
        // The comment goes from Fields to the copy only when OK closes. The datum was changed in
        // the copy directly, which is why it stays after Cancel while the comment is not yet
        // there.
        EXPECT_EQ(d.op->Comment, c.closes ? QStringLiteral("new comment") : QString());
        if (c.answer == ModalResult::No) {
            // No closes the dialog with the text gone, and this mark is what tells that a model is
            // still to be made.
            EXPECT_TRUE(d.op->NeedsUpdate);
        }
        if (c.answer == ModalResult::Yes) {
            EXPECT_EQ(circuit.maker.engineCalls, 1);
            EXPECT_FALSE(d.op->NeedsUpdate);
            EXPECT_TRUE(asked.contains(QStringLiteral("New files have been successfully generated and are located in\n") +
                                       circuit.ResultDir()));
        }
        // The component itself is the caller's to change.
        EXPECT_EQ(xo->DataString, QByteArray("MODEL TEXT"));
    }
}

// A model the making refuses at OK is no model: the dialog stays open on
// the Model page and the section keeps no text as its model; No at a second
// OK closes it marked for a later making.
TEST(lcc_dialog_actions, RefusedMakingAtOkKeepsTheDialogOpen)
{
    // The two routes fail at different steps: the internal one in MakeInternalModel, the engine
    // one in RunZodForPunch after its case file was written.
    for (const bool internal : {true, false}) {
        SCOPED_TRACE(internal ? "internal" : "engine");
        ActionsCircuit circuit;
        circuit.maker.ok = false;
        TRorazodLCC* xo = circuit.add(QStringLiteral("L1"));
        Dialog d(*xo);
        // The route is set in the copy and in the control alike, so that both agree when OK reads
        // the control.
        d.op->InternalLCC = internal;
        d.actions->Fields.InternalCalculation = internal;
        d.op->DataString = "<ZY NumPhases=\"3\"></ZY>";
        changeDatum(*d.op);
        int modelPageShown = 0;
        d.actions->Hooks.ShowModelPage = [&] { ++modelPageShown; };
        circuit.ui.queueResult(ModalResult::Yes);
        // The engine route puts one more question after the failure, answered here with Abort.
        // Queued for the internal route too, Abort would be left over and be taken by the second
        // OK in place of No.
        if (!internal)
            circuit.ui.queueResult(ModalResult::Abort);
        EXPECT_FALSE(d.actions->OkBtnClick());
        EXPECT_EQ(modelPageShown, 1);
        // The refused making must not clear the mark; it makes the second OK ask about the model
        // again.
        EXPECT_TRUE(d.op->NeedsUpdate);
        circuit.ui.queueResult(ModalResult::No);
        EXPECT_TRUE(d.actions->OkBtnClick());
        EXPECT_TRUE(d.op->DataString.isEmpty());
        EXPECT_TRUE(d.op->NeedsUpdate);
    }
}

TEST(lcc_dialog_actions, NewComponentWithoutNameAsksNameRequired)
{
    ActionsCircuit circuit;
    TRorazodLCC* xo = circuit.add(QString());
    // A section without a model text needs one made even though no datum was changed, so OK puts
    // the recalculation question here as well.
    xo->DataString.clear();
    Dialog d(*xo);
    // Without a model the question comes first; then the name.
    circuit.ui.queueResult(ModalResult::No);
    // An empty input is a name question left without an answer: OK gives up and the dialog stays
    // open.
    circuit.ui.queueInput(QString());
    EXPECT_FALSE(d.actions->OkBtnClick());
    // Stops the test if nothing was asked, because last() must not be called on an empty list.
    ASSERT_FALSE(circuit.ui.questions().isEmpty());
    EXPECT_EQ(circuit.ui.questions().last().text, QStringLiteral("Name required!"));
    EXPECT_EQ(circuit.ui.questions().last().prompt, QStringLiteral("Specify a line/cable name"));

    // The first OK was refused, so the second starts from the beginning: the model question and
    // the name question both come again and need new answers.
    circuit.ui.queueResult(ModalResult::No);
    // The spaces around the name are dropped, "  N1 " becoming "N1", and the trimmed name must
    // reach the copy as well as the control.
    circuit.ui.queueInput(QStringLiteral("  N1 "));
    EXPECT_TRUE(d.actions->OkBtnClick());
    EXPECT_EQ(d.op->Id, QStringLiteral("N1"));
    EXPECT_EQ(d.actions->Fields.ObjectName, QStringLiteral("N1"));
}

// The template's new name AB is compared with the other templates without regard to case or outer
// spaces, so "ab" and " AB " both count. The template itself is not among the others, and neither
// are plain sections.
TEST(lcc_dialog_actions, TemplateSharingANameIsRefused)
{
    struct Case {
        // The number in brackets in the message, which also chooses between "template" and
        // "templates".
        int others;
        bool othersAreTemplates;
        // Empty where the name is accepted and OK closes the dialog.
        QString message;
    };
    const Case cases[] = {
        {1, true, QStringLiteral("This LCC template shares the name AB with (1) other template.\nRename the template!")},
        {2, true, QStringLiteral("This LCC template shares the name AB with (2) other templates.\nRename the template!")},
        {2, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.others);
        ActionsCircuit circuit;
        // The component starts as T1 and only the control is set to AB, so the clash arises from
        // the renaming at OK.
        TRorazodLCC* xo = circuit.add(QStringLiteral("T1"), 37, true);
        for (int i = 0; i < c.others; ++i)
            circuit.add(i == 0 ? QStringLiteral("ab") : QStringLiteral(" AB "), 37, c.othersAreTemplates);
        // A reference of that name is no template.
        circuit.add(QStringLiteral("AB"), 53);
        Dialog d(*xo);
        d.actions->Fields.ObjectName = QStringLiteral("AB");
        // The new name alone makes the model due, so the recalculation question takes this No
        // before the names are compared.
        circuit.ui.queueResult(ModalResult::No);
        EXPECT_EQ(d.actions->OkBtnClick(), c.message.isEmpty());
        // The list is searched for a whole entry, not for part of one. In the accepted case this
        // says just that no empty message was shown.
        EXPECT_EQ(circuit.ui.messages().contains(c.message), !c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(circuit.ui.questions().last().type, DlgType::Error);
        }
    }
}

// A template's references carry its name, and OK passes the new name, section data, route and
// model state on to them. With a second template of the old name it is not clear whose references
// they are, so they are left as they were.
TEST(lcc_dialog_actions, RenamedTemplateUpdatesItsReferences)
{
    for (const bool secondTemplate : {false, true}) {
        SCOPED_TRACE(secondTemplate);
        ActionsCircuit circuit;
        TRorazodLCC* xo = circuit.add(QStringLiteral("T1"), 37, true);
        TRorazodLCC* ref1 = circuit.add(QStringLiteral("T1"), 53);
        TRorazodLCC* ref2 = circuit.add(QStringLiteral("T1"), 53);
        // The link from reference to template distinguishes upper and lower case: "t1" does not
        // belong to "T1". The check for clashing template names, in contrast, ignores case.
        TRorazodLCC* otherCase = circuit.add(QStringLiteral("t1"), 53);
        TRorazodLCC* otherName = circuit.add(QStringLiteral("T2"), 53);
        if (secondTemplate)
            circuit.add(QStringLiteral("T1"), 37, true);
        Dialog d(*xo);
        // Besides the name, a datum and the calculation route are changed, so that the test can
        // see all of them arrive at the references.
        changeDatum(*d.op);
        d.actions->Fields.ObjectName = QStringLiteral("T9");
        d.actions->Fields.InternalCalculation = true;
        // No empties the copy's model text and marks it for a later making; the references are
        // then expected in the same state.
        circuit.ui.queueResult(ModalResult::No);
        EXPECT_TRUE(d.actions->OkBtnClick());
        for (TRorazodLCC* r : {ref1, ref2}) {
            if (secondTemplate) {
                EXPECT_EQ(r->Id, QStringLiteral("T1"));
                EXPECT_EQ(r->DataString, QByteArray("MODEL TEXT"));
                // The changed datum must be missing too, which shows that the data were held back
                // and not just the name.
                EXPECT_FALSE(r->LCCData.SameAs(d.op->LCCData));
            } else {
                EXPECT_EQ(r->Id, QStringLiteral("T9"));
                EXPECT_TRUE(r->DataString.isEmpty());
                EXPECT_TRUE(r->NeedsUpdate);
                EXPECT_TRUE(r->InternalLCC);
                EXPECT_TRUE(r->LCCData.SameAs(d.op->LCCData));
            }
        }
        // These two must not change whether or not there is a second template.
        for (TRorazodLCC* r : {otherCase, otherName}) {
            EXPECT_NE(r->Id, QStringLiteral("T9"));
            EXPECT_EQ(r->DataString, QByteArray("MODEL TEXT"));
            EXPECT_FALSE(r->InternalLCC);
        }
    }
}

TEST(lcc_dialog_actions, TemplateInAGroupSeesTheWholeCircuit)
{
    ActionsCircuit circuit;
    // The template lies two groups deep, the clashing template and one reference at the top level,
    // the other reference in a neighbouring group. A search of the template's own list alone would
    // find none of them.
    TRorazodGroup* outer = circuit.addGroup(circuit.list);
    TRorazodGroup* inner = circuit.addGroup(outer->Members);
    TRorazodLCC* xo = circuit.add(QStringLiteral("T1"), 37, true, &inner->Members);
    circuit.add(QStringLiteral("USED"), 37, true);
    TRorazodLCC* topRef = circuit.add(QStringLiteral("T1"), 53);
    TRorazodGroup* other = circuit.addGroup(circuit.list);
    TRorazodLCC* groupRef = circuit.add(QStringLiteral("T1"), 53, false, &other->Members);

    Dialog d(*xo);
    d.actions->Fields.ObjectName = QStringLiteral("used");
    circuit.ui.queueResult(ModalResult::No);
    EXPECT_FALSE(d.actions->OkBtnClick());
    // The message gives the name as typed, "used", although the other template is called "USED".
    EXPECT_TRUE(circuit.ui.messages().contains(
        QStringLiteral("This LCC template shares the name used with (1) other template.\nRename the template!")));

    // After the refused OK the references still carry the component's name.
    d.actions->Fields.ObjectName = QStringLiteral("T5");
    // The earlier No was used up by the refused OK, and the renaming makes the model due once
    // more.
    circuit.ui.queueResult(ModalResult::No);
    EXPECT_TRUE(d.actions->OkBtnClick());
    EXPECT_EQ(topRef->Id, QStringLiteral("T5"));
    EXPECT_EQ(groupRef->Id, QStringLiteral("T5"));
}

TEST(lcc_dialog_actions, VerifyOfUnchangedEngineModelWritesLibraryOnly)
{
    ActionsCircuit circuit;
    // The library file is named after the component without folder part and extension: "sub/L1.x"
    // gives "L1.lib", directly in the result folder.
    TRorazodLCC* xo = circuit.add(QStringLiteral("sub/L1.x"));
    Dialog d(*xo);
    QString verified;
    // Takes the place of the verification and fills in its outcome. Kind 0 leads on to the scan
    // window, and Phases is the number that window is given.
    d.actions->Hooks.VerifyModel = [&](TRorazodLCC&, const QString& lib, TLccVerifyOutcome& o) {
        verified = lib;
        o.Kind = 0;
        o.Phases = 3;
        return true;
    };
    // The scan window asks for the verification files to go.
    testsupport::writeFile(circuit.dir / "xVerify.dat", "case");
    // A file that is no part of the verification; it shows that the clearing does not take the
    // whole folder.
    testsupport::writeFile(circuit.dir / "keep.txt", "mine");
    QString listing;
    // Returning true asks for the verification files to be removed. The listing is passed as a
    // path only; no such file is written here.
    d.actions->Hooks.ShowScanResults = [&](const QString& lis, int n) {
        listing = lis;
        EXPECT_EQ(n, 3);
        return true;
    };
    d.actions->VerifyBtnClick();
    const QString lib = circuit.ResultDir() + QStringLiteral("L1.lib");
    EXPECT_EQ(verified, lib);
    EXPECT_EQ(testsupport::readFile(lib.toStdString()), "MODEL TEXT");
    // The model is up to date, so neither route may run; the text for the library comes from the
    // copy.
    EXPECT_EQ(circuit.maker.engineCalls + circuit.maker.internalCalls, 0);
    EXPECT_TRUE(circuit.ui.messages().isEmpty());
    EXPECT_EQ(listing, circuit.ResultDir() + QStringLiteral("xVerify.lis"));
    EXPECT_FALSE(std::filesystem::exists(circuit.dir / "xVerify.dat"));
    EXPECT_TRUE(std::filesystem::exists(circuit.dir / "keep.txt"));
}

// A changed section has to be run before it can be verified. The engine route asks first and stops
// at No, while the internal route runs without a question; with model type 5 it runs but goes no
// further.
TEST(lcc_dialog_actions, VerifyOfChangedModelRunsFirst)
{
    struct Case {
        const char* what;
        bool internal;
        uint8_t modelType;
        ModalResult answer;
        // The calls expected on the two routes; no case has both above zero.
        int engineCalls, internalCalls;
        // Whether the verification hook is reached. A completed run is not enough for it, as the
        // last case shows.
        bool verified;
    };
    const Case cases[] = {
        {"engine, No", false, 0, ModalResult::No, 0, 0, false},
        {"engine, Yes", false, 0, ModalResult::Yes, 1, 0, true},
        {"internal JMarti", true, 2, ModalResult::None, 0, 1, true},
        {"internal ULM stops", true, 5, ModalResult::None, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionsCircuit circuit;
        TRorazodLCC* xo = circuit.add(QStringLiteral("L1"));
        Dialog d(*xo);
        changeDatum(*d.op);
        d.op->LCCData.ModelType = c.modelType;
        d.actions->Fields.InternalCalculation = c.internal;
        // The library file is named as the run names the model.
        d.actions->Fields.ObjectName = QStringLiteral(" V2.x ");
        // Declared outside the hook, so that a hook that was not called leaves it false.
        bool verified = false;
        d.actions->Hooks.VerifyModel = [&](TRorazodLCC& l, const QString& lib, TLccVerifyOutcome& o) {
            verified = true;
            // " V2.x " is trimmed and loses its extension, so the library is "V2.lib".
            EXPECT_EQ(lib, circuit.ResultDir() + QStringLiteral("V2.lib"));
            // Kind 1 leads to the power-frequency listing, where Kind 0 in the test before led to
            // the scan window.
            o.Kind = 1;
            return true;
        };
        QString powerListing;
        d.actions->Hooks.ShowPowerFrequencyResults = [&](const QString& lis) { powerListing = lis; };
        if (c.answer != ModalResult::None)
            circuit.ui.queueResult(c.answer);
        d.actions->VerifyBtnClick();
        EXPECT_EQ(circuit.maker.engineCalls, c.engineCalls);
        EXPECT_EQ(circuit.maker.internalCalls, c.internalCalls);
        EXPECT_EQ(verified, c.verified);
        EXPECT_EQ(powerListing.isEmpty(), !c.verified);
        // Verify gives no notice of its own after the run.
        EXPECT_FALSE(circuit.ui.messages().contains(QStringLiteral("New model has been successfully generated.")));
        // The name to use is the one in the control; a file under the component's old name would
        // mean that the run took the copy's Id.
        EXPECT_FALSE(std::filesystem::exists(circuit.dir / "L1.lib"));
    }
}

TEST(lcc_dialog_actions, CancelAfterRunLeavesComponentFilesStay)
{
    ActionsCircuit circuit;
    TRorazodLCC* xo = circuit.add(QStringLiteral("L1"));
    xo->LCCData.LineCablePipe = 2;
    double x = 0;
    // The conductor counts 1, 3 and 2 are not in order, so the run has something to sort, and the
    // current cable changes its place. The positions come out as 0.2, 0.4 and 0.6.
    for (int8_t n : {1, 3, 2}) {
        TCable& cable = xo->LCCData.Cables.emplace_back();
        cable.NumCond = n;
        // Apart, 1 m deep.
        cable.PosX.SetFloat(x += 0.2);
        cable.PosY.SetFloat(1);
    }
    // Taken before the dialog opens, as the state the component must still have after Cancel.
    const std::unique_ptr<TRorazodObject> before = xo->Clone();
    Dialog d(*xo);
    changeDatum(*d.op);
    d.actions->Fields.ObjectName = QStringLiteral(" Run1 ");
    // With the cable panel shown, the run has to carry its current cable, the third counted from
    // 1, over to the new order and report the new number through SetCableNumber.
    d.actions->Fields.CablePanelShown = true;
    d.actions->Fields.LastCPos = 3;
    int cableShown = 0;
    d.actions->Hooks.SetCableNumber = [&](int n) { cableShown = n; };
    d.actions->RunBtnClick();
    EXPECT_TRUE(d.actions->LastRunSucceeded);
    EXPECT_EQ(circuit.maker.nameDuringRun, QStringLiteral("Run1"));
    // The name is the entry name again; the model stays with the copy.
    EXPECT_EQ(d.op->Id, QStringLiteral("L1"));
    // Cancel has not come yet: the result is held by the copy, and the component gets it only if
    // the caller takes the copy over.
    EXPECT_EQ(d.op->DataString, QByteArray("punch"));
    // Cable 3 (two conductors) is second once sorted by conductor count.
    EXPECT_EQ(cableShown, 2);
    EXPECT_EQ(d.actions->Fields.LastCPos, 2);
    // Cancel: the copy goes, the component is as it was, the files stay.
    d.actions.reset();
    d.op.reset();
    EXPECT_TRUE(xo->SameAs(*before));
    EXPECT_EQ(xo->DataString, QByteArray("MODEL TEXT"));
    EXPECT_TRUE(std::filesystem::exists(circuit.dir / "Run1.dat"));

    // A failed model making reports nothing of the dialog's own.
    Dialog failed(*xo);
    // The case file is still written on the engine route; the failure comes from RunZodForPunch.
    circuit.maker.ok = false;
    // Removes the notice of the successful run above, which begins with "New " and would fail the
    // check below.
    circuit.ui.clear();
    failed.actions->RunBtnClick();
    EXPECT_FALSE(failed.actions->LastRunSucceeded);
    for (const QString& m : circuit.ui.messages())
        EXPECT_FALSE(m.startsWith(QStringLiteral("New ")));
}

TEST(lcc_dialog_actions, ExportThenImportGivesTheSameComponent)
{
    ActionsCircuit circuit;
    TRorazodLCC* xo = circuit.add(QStringLiteral("Sec A"));
    Dialog d(*xo);
    changeDatum(*d.op);
    // A second value away from the default setup, looked for again after the import through the
    // fixed record.
    d.op->LCCData.ModelType = 2;
    // Export proposes the name; a name without extension gets ".qlc".
    circuit.ui.queueFileName(QString::fromStdString((circuit.dir / "Sec A").string()));
    d.actions->ExportBtnClick();
    ASSERT_FALSE(circuit.ui.questions().isEmpty());
    // The scripted services record the file dialog as a question, with its title as the text.
    EXPECT_EQ(circuit.ui.questions().last().text, QStringLiteral("Save Model As"));
    ASSERT_TRUE(std::filesystem::exists(circuit.dir / "Sec A.qlc"));

    // The target differs in name and section, and its current cable is set to 4, so that what the
    // import replaces or resets can be told from what was there.
    TRorazodLCC* other = circuit.add(QStringLiteral("other"));
    Dialog e(*other);
    int loads = 0;
    e.actions->Hooks.LoadAllControls = [&] { ++loads; };
    e.actions->Fields.LastCPos = 4;
    circuit.ui.queueFileName(QString::fromStdString((circuit.dir / "Sec A.qlc").string()));
    e.actions->ImportBtnClick();
    EXPECT_EQ(e.op->Id, QStringLiteral("Sec A"));
    EXPECT_EQ(e.actions->Fields.ObjectName, QStringLiteral("Sec A"));
    // The imported section may have fewer cables than the old one, so the current cable goes back
    // to the first.
    EXPECT_EQ(e.actions->Fields.LastCPos, 1);
    EXPECT_EQ(loads, 1);
    // The comparison is with the copy that was exported, not with the component behind it, which
    // never got the changed datum.
    EXPECT_TRUE(e.op->SameAs(*d.op));

    // The fixed record reads too, and renames after its file.
    testsupport::writeFile(circuit.dir / "fixed.qlc", WriteQlc(d.op->LCCData).Data.toStdString());
    Dialog f(*other);
    circuit.ui.queueFileName(QString::fromStdString((circuit.dir / "fixed.qlc").string()));
    f.actions->ImportBtnClick();
    EXPECT_EQ(f.op->Id, QStringLiteral("fixed"));
    // Guards the access to row 0 below: a record read without rows ends the test here.
    ASSERT_EQ(f.op->LCCData.LineCount(), 3);
    EXPECT_EQ(f.op->LCCData.Lines[0].Horiz.GetFloat(nullptr), 7.5);
    EXPECT_EQ(f.op->LCCData.ModelType, 2);
}

TEST(lcc_dialog_actions, BadImportChangesNothing)
{
    ActionsCircuit circuit;
    TRorazodLCC* src = circuit.add(QStringLiteral("src"));
    // The stream holds 7.5 where the target holds 2, so even a partly read file would show up as a
    // changed section.
    changeDatum(*src);
    const std::string stream = src->LCCData.StreamBytes().toStdString();
    struct Case {
        const char* what;
        std::string bytes;
        // Empty where the wording is left open; a message must still appear unless the file itself
        // is empty.
        QString message;
    };
    // The fixed record is given its length, 6, because a zero byte stands within it and would
    // otherwise end the text after "QLCM". With "xyz" it comes to nine bytes. The last two cases
    // are a stream cut in half and a complete one with extra bytes behind it.
    const Case cases[] = {
        {"empty", "", QString()},
        {"no line/cable id", "NOT A LINE FILE", QStringLiteral("Incorrect file format")},
        {"short fixed record", std::string("QLCM\x00\x02", 6) + "xyz", QStringLiteral("Illegal QLC file format!")},
        {"cut stream form", stream.substr(0, stream.size() / 2), QString()},
        {"stream form with more after it", stream + "junk", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The circuit is shared by all cases here, so the messages of the case before have to go
        // before they are counted.
        circuit.ui.clear();
        TRorazodLCC* xo = circuit.add(QStringLiteral("L1"));
        Dialog d(*xo);
        // The comparison is made against the working copy itself, since the import writes there.
        const std::unique_ptr<TRorazodObject> before = d.op->Clone();
        testsupport::writeFile(circuit.dir / "bad.qlc", c.bytes);
        circuit.ui.queueFileName(QString::fromStdString((circuit.dir / "bad.qlc").string()));
        int loads = 0;
        d.actions->Hooks.LoadAllControls = [&] { ++loads; };
        d.actions->ImportBtnClick();
        // Reloading the controls belongs to a successful import; after a refused one they still
        // show the old section.
        EXPECT_EQ(loads, 0);
        EXPECT_EQ(d.op->Id, QStringLiteral("L1"));
        EXPECT_TRUE(d.op->SameAs(*before));
        EXPECT_EQ(d.op->LCCData.LineCount(), 3);
        const QStringList shown = circuit.ui.messages();
        // An empty file is passed over without a word, whereas the others bring exactly one
        // message.
        if (c.bytes.empty()) {
            EXPECT_TRUE(shown.isEmpty());
        } else {
            ASSERT_EQ(shown.size(), 1);
            if (!c.message.isEmpty()) {
                EXPECT_TRUE(shown[0].contains(c.message)) << shown[0].toStdString();
            }
        }
    }
}

// Impossible section data typed into the dialog: Run and OK refuse them
// before any model is made, on the engine's road and inside the program,
// with the row, field and value named and the user put on the cell; no
// model text, no case file, the component untouched.
TEST(lcc_dialog_actions, ImpossibleSectionDataAreRefusedBeforeAnyModel)
{
    using P = TSectionFault::TPlace;
    using F = TSectionFault;
    struct Row {
        const char* what;
        // Spoils one value in the working copy after the dialog was set up, as typing into the
        // dialog would.
        std::function<void(TRorazodLCC&)> set;
        P place;
        // Rows, cables and conductors count from 1; row 0 goes with faults that belong to no
        // single row, such as a missing phase or the length.
        int row, field;
        // Only the beginning of the message: the closing sentence is the same for all rows and is
        // checked separately.
        const char* message;
    };
    // Takes the row number as the messages give it, from 1, and turns it into the index from 0.
    auto line = [](TRorazodLCC& l, int i) -> TLine& { return l.LCCData.Lines[size_t(i - 1)]; };
    // The faults start from the section that add builds. Setting row 2 from 4 to 2 puts it on row
    // 1 at the same height; giving row 2 phase 1 leaves the phases 1, 1 and 3, so phase 2 has no
    // row. Where two rows or cables collide, the later one is reported.
    const Row rows[] = {
        {"two conductors at one place", [&](TRorazodLCC& l) { line(l, 2).Horiz.SetFloat(2); }, P::LineRow, 2,
         F::lfHoriz, "Section L1: conductor rows 1 and 2 lie at one place"},
        {"radius 0", [&](TRorazodLCC& l) { line(l, 3).Rout.SetFloat(0); }, P::LineRow, 3, F::lfRout,
         "Section L1, conductor row 3: Rout 0 cm"},
        {"radius negative", [&](TRorazodLCC& l) { line(l, 1).Rout.SetFloat(-1); }, P::LineRow, 1, F::lfRout,
         "Section L1, conductor row 1: Rout -1 cm"},
        {"inner radius above outer",
         [&](TRorazodLCC& l) {
             // Switched on so that Rin is judged as the inner radius: 1.5 cm is then above the
             // outer radius of 1 cm that the row has.
             l.LCCData.SkinEffect = true;
             line(l, 2).Rin.SetFloat(1.5);
         },
         P::LineRow, 2, F::lfRinReact, "Section L1, conductor row 2: Rin 1.5 cm is not below Rout 1 cm"},
        {"negative resistance", [&](TRorazodLCC& l) { line(l, 2).Resis.SetFloat(-0.1); }, P::LineRow, 2, F::lfResis,
         "Section L1, conductor row 2: Resis -0.1 ohm/km is negative"},
        {"at height 0", [&](TRorazodLCC& l) { line(l, 2).Vtow.SetFloat(0); }, P::LineRow, 2, F::lfVtower,
         "Section L1, conductor row 2: Vtower 0 m"},
        {"mid-span below ground", [&](TRorazodLCC& l) { line(l, 2).Vmid.SetFloat(-1); }, P::LineRow, 2, F::lfVmid,
         "Section L1, conductor row 2: Vmid -1 m"},
        {"a phase without a row", [&](TRorazodLCC& l) { line(l, 2).PhNo = 1; }, P::LineRow, 0, F::lfPhNo,
         "Section L1: phase 2 has no conductor row"},
        {"earth resistivity 0", [](TRorazodLCC& l) { l.SetDataValue(3, 0); }, P::Section, 0, F::sfRho,
         "Section L1: the earth resistivity is 0."},
        {"length 0", [](TRorazodLCC& l) { l.SetDataValue(1, 0); }, P::Section, 0, F::sfLength,
         "Section L1: Length 0 km"},
        {"sheath inner radius above its outer",
         [](TRorazodLCC& l) {
             // Turns the section into one of cables, so the check goes by the cables added here
             // although the conductor rows are still there.
             l.LCCData.LineCablePipe = 2;
             for (double x : {0.0, 0.5, 1.0}) {
                 TCable& c = l.LCCData.Cables.emplace_back();
                 c.PosX.SetFloat(x);
                 c.PosY.SetFloat(1);
             }
             TCable& second = l.LCCData.Cables[1];
             // The second conductor has to exist before its radius is set. It is the one the
             // message calls the sheath, with an outer radius of 0.03 m that 0.035 m exceeds.
             second.NumCond = 2;
             second.Conductor(2)->Rin.SetFloat(0.035);
         },
         P::Conductor, 2, F::cfRin, "Section L1, cable 2, sheath: Rin 0.035 m is not below Rout 0.03 m"},
        {"two cables at one place",
         [](TRorazodLCC& l) {
             l.LCCData.LineCablePipe = 2;
             // The second and third cable share position 0.5 and depth 1; the first lies apart.
             for (double x : {0.0, 0.5, 0.5}) {
                 TCable& c = l.LCCData.Cables.emplace_back();
                 c.PosX.SetFloat(x);
                 c.PosY.SetFloat(1);
             }
         },
         P::Cable, 3, F::kfPosX, "Section L1: cables 2 and 3 lie at one place"},
    };
    // The faults are run through both routes and both buttons, twelve faults four ways, since the
    // check has to come before the routes part.
    for (const bool internal : {false, true})
        for (const bool ok : {false, true})
            for (const Row& r : rows) {
                SCOPED_TRACE(std::string(r.what) + (internal ? ", internal" : ", engine") + (ok ? ", OK" : ", Run"));
                ActionsCircuit circuit;
                TRorazodLCC* xo = circuit.add(QStringLiteral("L1"));
                // Set in the component before it is copied, so that copy and control agree and the
                // route itself is no change.
                xo->InternalLCC = internal;
                const std::unique_ptr<TRorazodObject> before = xo->Clone();
                Dialog d(*xo);
                r.set(*d.op);
                std::vector<TSectionFault> shown;
                // Collects the faults instead of moving the focus, so that a fault reported twice
                // would be noticed.
                d.actions->Hooks.ShowSectionFault = [&](const TSectionFault& f) { shown.push_back(f); };
                if (ok) {
                    circuit.ui.queueResult(ModalResult::Yes); // would make the model
                    EXPECT_FALSE(d.actions->OkBtnClick());
                } else {
                    d.actions->RunBtnClick();
                    EXPECT_FALSE(d.actions->LastRunSucceeded);
                }
                // The message names row, field and value; no question was asked.
                const QStringList said = circuit.ui.messages();
                // Stops before said[0] is read and prints what was said; a recalculation question
                // would count as a second message.
                ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
                EXPECT_TRUE(said[0].startsWith(QString::fromUtf8(r.message))) << said[0].toStdString();
                EXPECT_TRUE(said[0].endsWith(QStringLiteral("\nPlease correct the error before you continue.")));
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0].Place, r.place);
                EXPECT_EQ(shown[0].Row, r.row);
                EXPECT_EQ(shown[0].Field, r.field);
                // Nothing made, nothing written.
                EXPECT_EQ(circuit.maker.internalCalls + circuit.maker.engineCalls, 0);
                // The old text stays, unlike after No to the recalculation question: a refusal at
                // the check does not touch the model.
                EXPECT_EQ(d.op->DataString, QByteArray("MODEL TEXT"));
                EXPECT_FALSE(std::filesystem::exists(circuit.dir / "L1.dat"));
                EXPECT_TRUE(xo->SameAs(*before));
                EXPECT_EQ(xo->DataString, QByteArray("MODEL TEXT"));
            }
}

// Where the Data page puts the user for a refused cable value: that cable
// shown, the focus on its conductor's cell or its own edit.
TEST(lcc_dialog_actions, ARefusedCableValueShowsItsCable)
{
    ActionsCircuit circuit;
    TRorazodLCC* xo = circuit.add(QStringLiteral("L1"));
    xo->LCCData.LineCablePipe = 2;
    // The depths 1, 2 and 3 equal the cable numbers, so the text in the panel's depth edit tells
    // which cable is shown.
    for (int i = 0; i < 3; ++i)
        xo->LCCData.Cables.emplace_back().PosY.SetFloat(1 + i);
    TLccDataPageLogic page;
    page.Load(*xo, 1);
    ASSERT_EQ(page.LastCPos, 1);
    TSectionFault f;
    f.Place = TSectionFault::TPlace::Conductor;
    f.Row = 3;
    f.Conductor = 2;
    f.Field = TSectionFault::cfRin;
    f.Message = "m";
    // The call does more than look up a place: it also makes the faulty cable the current one and
    // loads its values into the panel.
    const TDataFailure at = page.SectionFaultPlace(f);
    EXPECT_EQ(page.LastCPos, 3);
    EXPECT_EQ(page.Panel.Vert, QStringLiteral("3"));
    EXPECT_EQ(at.Focus, TDataFocus::CableGrid);
    // In the cable grid the conductors are the columns and the values the rows, so conductor 2
    // gives column 2, and its Rin lies in row 1.
    EXPECT_EQ(at.Column, 2);
    EXPECT_EQ(at.Row, 1);
    EXPECT_EQ(at.Line1, QStringLiteral("m"));
    f.Place = TSectionFault::TPlace::Cable;
    f.Row = 2;
    f.Field = TSectionFault::kfPosY;
    // A value of the cable as a whole has an edit of its own outside the grid. The current cable
    // moves from 3 to 2.
    EXPECT_EQ(page.SectionFaultPlace(f).Focus, TDataFocus::Vert);
    EXPECT_EQ(page.LastCPos, 2);
    f.Place = TSectionFault::TPlace::LineRow;
    // The section has only three conductor rows; the place follows from the fault's numbers alone,
    // and row 4 gives grid row 5.
    f.Row = 4;
    f.Field = TSectionFault::lfVmid;
    const TDataFailure cell = page.SectionFaultPlace(f);
    EXPECT_EQ(cell.Focus, TDataFocus::LineGrid);
    EXPECT_EQ(cell.Column, 7);
    EXPECT_EQ(cell.Row, 5);
    f.Place = TSectionFault::TPlace::Section;
    // A fault of the section as a whole has no cell on this page, so no control is named for the
    // focus.
    EXPECT_EQ(page.SectionFaultPlace(f).Focus, TDataFocus::None);
}

TEST(lcc_dialog_actions, ViewDefinitionsAndHelpGoToTheirHooks)
{
    ActionsCircuit circuit;
    TRorazodLCC* xo = circuit.add(QStringLiteral("L1"));
    Dialog d(*xo);
    QStringList calls;
    d.actions->Hooks.ShowLccMatrices = [&](TRorazodLCC& l) { calls << QStringLiteral("matrices"); };
    d.actions->Hooks.ShowCrossSection = [&](TRorazodLCC& l) { calls << QStringLiteral("section ") + l.Id; };
    d.actions->Hooks.EditDefinitions = [&](TRorazodLCC&) { calls << QStringLiteral("definitions"); };
    d.actions->Hooks.ShowHelp = [&](int context) { calls << QString::number(context); };
    bool pagePasses = false;
    // Reads the flag at the time of the click, so changing pagePasses between clicks changes the
    // answer.
    d.actions->Hooks.ValidateCurrentPage = [&] { return pagePasses; };
    // The current page does not pass, so this click must open nothing; the list checked at the end
    // has no entry for it.
    d.actions->ViewBtnClick();
    pagePasses = true;
    d.actions->ViewBtnClick();
    // With imported matrices selected, View shows the matrices, and it does so although the page
    // is set not to pass.
    d.actions->Fields.MatrixImportSelected = true;
    pagePasses = false;
    d.actions->ViewBtnClick();
    d.actions->DefinitionBtnClick();
    d.actions->HelpBtnClick();
    // Four entries from six clicks' worth of setup would hide nothing: the order shows which click
    // led where, and the refused View is absent.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("section L1"), QStringLiteral("matrices"),
                                  QStringLiteral("definitions"), QStringLiteral("20405")}));
}

} // namespace
