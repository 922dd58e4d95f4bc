// The line/cable data dialog's buttons offscreen, each reaching its action
// through the window: OK with and without a changed section datum, Run with a
// stand-in model maker, Import and Export of ".qlc" files, View of the
// imported matrices and of the cross-section, Verify through the verification
// dialog with a stand-in engine, and the buttons that need the program's
// services.
#include "linecable/dialogs/gui/LccDataForm.h"
#include "linecable/dialogs/gui/LccViewForm.h"
#include "linecable/engine/gui/VerifyForms.h"
#include "linecable/fitting/gui/ShowFitForm.h"
#include "linecable/model/LCCComponent.h"
#include "model/CompEditors.h"
#include "model/ComplexTextFormat.h"
#include "tests/model/CircuitFixture.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace lcc_dialog_buttons_gui_test {

namespace {

using namespace rz;

// Done at namespace scope so that a test run on its own finds the class registered as well.
const bool kRegistered = [] {
    RegisterLCCClass();
    return true;
}();

// Writes a case file into the result folder as the engine route does and
// takes "punch" as the model text.
class StandInMaker : public TLCCModelMaker {
public:
    // Counts the case files begun on the engine route; a test expecting 0 shows that the model was
    // taken as it stood.
    int engineCalls = 0;
    // Reports success without touching the model text, so "punch" in a component can only come
    // from the engine route.
    bool MakeInternalModel(TRorazodLCC&, bool) override { return true; }
    bool MakeLccDataCase(TRorazodLCC& l, const QString& dir, int) override
    {
        ++engineCalls;
        QFile f(dir + l.Id + QStringLiteral(".dat"));
        return f.open(QIODevice::WriteOnly) && f.write("case") == 4;
    }
    bool RunZodForPunch(TRorazodLCC& l, const QString&, int) override
    {
        l.DataString = "punch";
        return true;
    }
    TLccError GetLccError() const override { return {QStringLiteral("failed"), {}, {}}; }
    QString HeldModelFault(const TRorazodLCC&) override { return {}; }
};

// Gives the window the result folder and the model maker through the circuit, as the program does,
// and keeps both for the checks after the window has closed.
struct Circuit : test::TestCircuit {
    testsupport::TempDir dir;
    StandInMaker maker;
    QString ResultDir() const override { return folder(); }
    TLCCModelMaker* LccModelMaker() override { return &maker; }
    // Ends in a slash, so that file names can be appended directly; the tests compare whole paths
    // and messages with it.
    QString folder() const { return QString::fromStdString(dir.path().string()) + QLatin1Char('/'); }

    // Adds a section that the dialog can load and store without altering it. That matters because
    // OK compares the edited copy with the component: a value the dialog would fill in by itself
    // would bring up the recalculation question in the case where only the comment changes.
    TRorazodLCC* addLcc(const QString& name)
    {
        auto* l = new TRorazodLCC(&list);
        list.AddObject(l);
        l->Kind = 37;
        l->SupportName = QStringLiteral("LCC");
        l->Id = name;
        l->NumPhases = 3;
        l->LCCData.SetNumPhases(3);
        for (uint8_t ph = 1; ph <= 3; ++ph) {
            TLine& row = l->LCCData.Lines.emplace_back(ph);
            row.Horiz.SetFloat(2.0 * ph);
            row.Vtow.SetFloat(20);
            row.Vmid.SetFloat(15);
        }
        l->LCCData.Cables.emplace_back();
        l->SetDataValue(1, 100);
        l->SetDataValue(2, 50);
        l->SetDataValue(3, 10);
        l->SetNodeCount(2);
        // Nodes are counted from 1; the two ends get different names and the same three phases as
        // the section.
        for (int k = 1; k <= 2; ++k) {
            TNode* n = l->GetNode(k);
            n->Name = k == 1 ? QStringLiteral("IN") : QStringLiteral("OUT");
            n->NumPhases = 3;
        }
        // As the dialog stores them.
        l->LCCData.NPAIS = 1;
        l->LCCData.RSG.SetText(QStringLiteral("0"), true, nullptr);
        // Stands for a model already made, so that opening the dialog and pressing OK needs no
        // run.
        l->DataString = "MODEL TEXT";
        l->Unopened = false;
        return l;
    }
};

template <class W> W* child(const QWidget& form, const char* name)
{
    // Looks the control up by its object name and type. A missing control is reported by name but
    // null is still returned, because a function with a result cannot use the fatal ASSERT macros;
    // a caller that uses it at once will then crash after the report.
    W* w = form.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Runs `act` on the next modal window that opens within five seconds.
void OnNextModal(std::function<void(QWidget*)> act)
{
    // On the heap, because it has to outlive this function: it fires later, from the event loop of
    // the modal window, and deletes itself then. The caller has to arm it before the click, which
    // does not return while that window is open.
    auto* timer = new QTimer;
    timer->setInterval(10);
    const QDeadlineTimer deadline(5000);
    // Timer, action and deadline are captured by value, as the locals are gone when the timer
    // fires. What the action itself refers to must live until then.
    QObject::connect(timer, &QTimer::timeout, [timer, act, deadline] {
        QWidget* w = QApplication::activeModalWidget();
        // No window yet and time left: wait for the next tick, 10 ms later.
        if (!w && !deadline.hasExpired())
            return;
        // Stopped before the action runs, which may itself keep the event loop going; a further
        // tick would then start the action a second time.
        timer->stop();
        timer->deleteLater();
        // After five seconds without a window the action is dropped silently, so the caller has to
        // check some sign that it ran.
        if (w)
            act(w);
    });
    timer->start();
}

// Opens the dialog on the circuit's component through its registration, so
// that the dialog edits a copy and compares with the component.
bool EditThroughEditors(Circuit& c, TRorazodLCC& l, TComplexTextFormat& fmt,
                        const std::function<bool(TLCC_DataForm&)>& body,
                        const std::function<void(TLCC_DataForm&)>& prepare = {})
{
    // The body takes the user's place at the window, and its result tells whether the edit is
    // confirmed. The optional prepare function gets the form earlier, in time to set services that
    // decide which buttons are enabled. Tests call this repeatedly on one circuit with different
    // bodies.
    RegisterLccDataDialog(c.editors, c.ui, fmt, nullptr, prepare, body);
    return c.editors.EditComp(&l);
}

} // namespace

// The question and its three answers, here seen from the component's side: a confirmed dialog puts
// comment, datum and model into it, a cancelled one none of them.
TEST(lcc_dialog_buttons, OkAsksAboutTheModelOnlyWhenASectionDatumChanged)
{
    const QString question = QStringLiteral("The model must be recalculated.\nDo you want to generate it now?");
    struct Case {
        const char* what;
        bool changeDatum;
        ModalResult answer;
        bool closes;
        QByteArray modelAfter;
        // The engine runs expected; only Yes leads to one.
        int runs;
    };
    const Case cases[] = {
        {"comment only", false, ModalResult::None, true, "MODEL TEXT", 0},
        {"datum, Cancel", true, ModalResult::Cancel, false, "MODEL TEXT", 0},
        {"datum, No", true, ModalResult::No, true, "", 0},
        {"datum, Yes", true, ModalResult::Yes, true, "punch", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Circuit c;
        TComplexTextFormat fmt;
        TRorazodLCC* l = c.addLcc(QStringLiteral("L1"));
        if (k.answer != ModalResult::None)
            c.ui.queueResult(k.answer);
        bool okResult = false;
        const bool confirmed = EditThroughEditors(c, *l, fmt, [&](TLCC_DataForm& f) {
            child<QLineEdit>(f, "CommentEdit")->setText(QStringLiteral("new comment"));
            if (k.changeDatum)
                child<QCheckBox>(f, "SkinBox")->click();
            child<QPushButton>(f, "OkBtn")->click();
            okResult = f.result() == QDialog::Accepted;
            if (!okResult) {
                // Still open with the edits.
                EXPECT_EQ(child<QLineEdit>(f, "CommentEdit")->text(), QStringLiteral("new comment"));
                // The dialog is still open after Cancel to the question, so the body has to end it
                // itself; the edits are then dropped.
                f.reject();
            }
            return okResult;
        });
        EXPECT_EQ(confirmed, k.closes);
        EXPECT_EQ(c.ui.messages().contains(question), k.changeDatum);
        EXPECT_EQ(c.maker.engineCalls, k.runs);
        if (k.closes) {
            EXPECT_EQ(l->Comment, QStringLiteral("new comment"));
            // The changed datum was the skin effect, so the flag that chose the case is also the
            // value expected in the component.
            EXPECT_EQ(l->LCCData.SkinEffect, k.changeDatum);
            EXPECT_EQ(l->DataString, k.modelAfter);
        } else {
            EXPECT_EQ(l->Comment, QString());
            EXPECT_FALSE(l->LCCData.SkinEffect);
            EXPECT_EQ(l->DataString, QByteArray("MODEL TEXT"));
        }
    }
}

TEST(lcc_dialog_buttons, OkWithoutNameAsksForOne)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc(QStringLiteral("L1"));
    // The name is part of the component: the model question comes first.
    c.ui.queueResult(ModalResult::No);
    // The answers are used in order over two clicks on OK: No and an empty name for the first, No
    // and " N7 " for the second.
    c.ui.queueInput(QString());
    c.ui.queueResult(ModalResult::No);
    c.ui.queueInput(QStringLiteral(" N7 "));
    EXPECT_TRUE(EditThroughEditors(c, *l, fmt, [&](TLCC_DataForm& f) {
        // Two spaces: a name of blanks counts as no name.
        child<QLineEdit>(f, "eObjectName")->setText(QStringLiteral("  "));
        // Cancelling the name question keeps the dialog open.
        child<QPushButton>(f, "OkBtn")->click();
        EXPECT_NE(f.result(), int(QDialog::Accepted));
        child<QPushButton>(f, "OkBtn")->click();
        // The trimmed name is shown in the edit as well, not just stored.
        EXPECT_EQ(child<QLineEdit>(f, "eObjectName")->text(), QStringLiteral("N7"));
        return f.result() == QDialog::Accepted;
    }));
    EXPECT_EQ(l->Id, QStringLiteral("N7"));
    QStringList inputs;
    // The model questions are recorded in the same list, so the name questions are picked out by
    // their kind.
    for (const auto& q : c.ui.questions())
        if (q.kind == ScriptedUiServices::Question::Kind::Input)
            inputs << q.text;
    EXPECT_EQ(inputs, (QStringList{QStringLiteral("Name required!"), QStringLiteral("Name required!")}));
}

// OK on a line without a name, the model made at once: the run asks for
// the name, and OK takes it without asking again.
TEST(lcc_dialog_buttons, OkWithARunAsksForTheNameOnce)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc(QStringLiteral("L1"));
    // Yes makes the model inside OK, and the run needs a name for its files, so the name question
    // comes from the run.
    c.ui.queueResult(ModalResult::Yes);
    // Only one name is queued: OK must use the name the run was given and not ask again when it
    // checks the name itself.
    c.ui.queueInput(QStringLiteral("N7"));
    EXPECT_TRUE(EditThroughEditors(c, *l, fmt, [&](TLCC_DataForm& f) {
        child<QLineEdit>(f, "eObjectName")->setText(QStringLiteral("  "));
        child<QPushButton>(f, "OkBtn")->click();
        return f.result() == QDialog::Accepted;
    })) << c.ui.messages().join(u'|').toStdString();
    EXPECT_EQ(l->Id, QStringLiteral("N7"));
    QStringList inputs;
    for (const auto& q : c.ui.questions())
        if (q.kind == ScriptedUiServices::Question::Kind::Input)
            inputs << q.text;
    EXPECT_EQ(inputs.size(), 1) << inputs.join(u'|').toStdString();
}

// A click on "Internal calculation" moves none of the controls beside it
// that stay shown: nothing jumps away under the mouse.
TEST(lcc_dialog_buttons, InternalCalculationMovesNothingUnderTheMouse)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc(QStringLiteral("L1"));
    EditThroughEditors(c, *l, fmt, [&](TLCC_DataForm& f) {
        // The geometry and the visibility of the controls mean something only once the window is
        // shown and its pending layout events are handled.
        f.show();
        QApplication::processEvents();
        auto* box = child<QCheckBox>(f, "cbInternalCalculation");
        QWidget* group = box->parentWidget();
        std::map<QWidget*, QRect> before;
        // Direct children only, because the geometry is relative to the parent, and what lies
        // deeper moves along with it.
        for (QWidget* w : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                before[w] = w->geometry();
        // Two clicks, so that both switching the calculation over and switching it back are looked
        // at.
        for (int k = 0; k < 2; ++k) {
            box->click();
            QApplication::processEvents();
            for (const auto& [w, r] : before) {
                // A control that the click hides may go; only those still shown have to keep their
                // place.
                if (w->isVisible()) {
                    EXPECT_EQ(w->geometry(), r) << w->objectName().toStdString() << " after click " << k + 1;
                }
            }
        }
        f.reject();
        return false;
    });
}

TEST(lcc_dialog_buttons, RunMakesTheFilesAndCancelKeepsTheComponent)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc(QStringLiteral("L1"));
    EXPECT_FALSE(EditThroughEditors(c, *l, fmt, [&](TLCC_DataForm& f) {
        child<QPushButton>(f, "RunBtn")->click();
        // The result of the run is in the working copy at this point, and Cancel below must keep
        // it from the component.
        EXPECT_EQ(f.WorkingCopy()->DataString, QByteArray("punch"));
        f.reject();
        return false;
    }));
    EXPECT_EQ(c.maker.engineCalls, 1);
    EXPECT_TRUE(QFile::exists(c.folder() + QStringLiteral("L1.dat")));
    EXPECT_TRUE(c.ui.messages().contains(
        QStringLiteral("New files have been successfully generated and are located in\n") + c.folder()))
        << c.ui.messages().join(u'|').toStdString();
    EXPECT_EQ(l->DataString, QByteArray("MODEL TEXT"));
}

TEST(lcc_dialog_buttons, ExportThenImportAndABadFileChangesNothing)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* first = c.addLcc(QStringLiteral("L1"));
    // Skin effect and the position of row 2 are set apart from the second component's values, so
    // that a successful import is visible in both the box and the data.
    first->LCCData.SkinEffect = true;
    first->LCCData.Lines[1].Horiz.SetFloat(3.25);
    TRorazodLCC* second = c.addLcc(QStringLiteral("L2"));
    // Given without extension; the export has to add ".qlc".
    const QString exported = c.folder() + QStringLiteral("exp");
    c.ui.queueFileName(exported);
    EditThroughEditors(c, *first, fmt, [&](TLCC_DataForm& f) {
        child<QPushButton>(f, "ExportBtn")->click();
        // The file is written by the button itself, so cancelling the dialog afterwards does not
        // take it back.
        f.reject();
        return false;
    });
    ASSERT_TRUE(QFile::exists(exported + QStringLiteral(".qlc"))) << c.ui.messages().join(u'|').toStdString();

    const QString bad = c.folder() + QStringLiteral("bad.qlc");
    {
        // The block closes the file, and so writes it out, before the dialog reads it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a line/cable file");
    }
    c.ui.clear();
    // Two imports follow in one window, and the names are taken in this order: first the bad file,
    // then the exported one.
    c.ui.queueFileName(bad);
    c.ui.queueFileName(exported + QStringLiteral(".qlc"));
    EditThroughEditors(c, *second, fmt, [&](TLCC_DataForm& f) {
        // A separate snapshot of the section, needed because the import works on the copy in
        // place.
        TLCCData before(nullptr);
        before.Assign(f.WorkingCopy()->LCCData);
        child<QPushButton>(f, "ImportBtn")->click();
        EXPECT_TRUE(c.ui.messages().contains(QStringLiteral("Incorrect file format")))
            << c.ui.messages().join(u'|').toStdString();
        EXPECT_EQ(child<QLineEdit>(f, "eObjectName")->text(), QStringLiteral("L2"));
        EXPECT_EQ(f.WorkingCopy()->Id, QStringLiteral("L2"));
        EXPECT_TRUE(f.WorkingCopy()->LCCData.SameAs(before));

        // The same window is used again, which shows that the refused import left it in working
        // order.
        child<QPushButton>(f, "ImportBtn")->click();
        // The component takes the name of the file, "exp", and not the name L1 it was exported
        // under; edit and window title follow.
        EXPECT_EQ(child<QLineEdit>(f, "eObjectName")->text(), QStringLiteral("exp"));
        EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral(": exp"))) << f.windowTitle().toStdString();
        EXPECT_TRUE(f.WorkingCopy()->LCCData.SameAs(first->LCCData));
        EXPECT_TRUE(child<QCheckBox>(f, "SkinBox")->isChecked());
        // A successful import also brings the user to the Model page.
        EXPECT_EQ(f.Pages()->currentIndex(), int(TLCC_DataForm::ModelPage));
        f.reject();
        return false;
    });
    // Cancel: the component keeps its name and section.
    EXPECT_EQ(second->Id, QStringLiteral("L2"));
    EXPECT_FALSE(second->LCCData.SkinEffect);
}

TEST(lcc_dialog_buttons, ViewShowsTheImportedMatricesOrTheCrossSection)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* overhead = c.addLcc(QStringLiteral("L1"));
    TRorazodLCC* imported = c.addLcc(QStringLiteral("M1"));
    imported->InternalLCC = true;
    // This value makes the section one of imported matrices, which View shows instead of a
    // cross-section.
    imported->LCCData.LineCablePipe = 4;
    // One frequency, 50, goes with one impedance and one admittance matrix added below; the three
    // lists have to keep the same length.
    imported->MatrixData.Frequencies.SetSize(1, false);
    imported->MatrixData.Frequencies.Put(0, 50);
    // A complex 3 by 3 matrix: the real part grows by row, 0.05, 0.1 and 0.15, the imaginary part
    // by column, 0.3, 0.4 and 0.5.
    auto z = std::make_unique<TMatrix>(3, true);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            z->SetComplex(r, k, {0.05 * (r + 1), 0.3 + 0.1 * k});
    // The move hands the matrix over to the component's data; z is empty afterwards.
    imported->MatrixData.ZMatrices.Add(std::move(z));
    auto y = std::make_unique<TMatrix>(3, true);
    for (int r = 0; r < 3; ++r)
        y->SetComplex(r, r, {0, 3e-6});
    imported->MatrixData.YMatrices.Add(std::move(y));

    struct Case {
        TRorazodLCC* lcc;
        bool matrices;
    };
    for (const Case& k : {Case{imported, true}, Case{overhead, false}}) {
        SCOPED_TRACE(k.lcc->Id.toStdString());
        QString seen;
        EditThroughEditors(c, *k.lcc, fmt, [&](TLCC_DataForm& f) {
            // Armed before the click, because the View window is modal and the click returns only
            // after it is closed.
            OnNextModal([&](QWidget* w) {
                if (qobject_cast<TShowFitForm*>(w))
                    seen = QStringLiteral("matrices");
                else if (qobject_cast<TLCC_ViewForm*>(w))
                    seen = QStringLiteral("cross-section");
                else
                    seen = w->windowTitle();
                // Lets the click on View return; without it the test would hang in the window.
                w->close();
            });
            child<QPushButton>(f, "ViewBtn")->click();
            f.reject();
            return false;
        });
        EXPECT_EQ(seen, k.matrices ? QStringLiteral("matrices") : QStringLiteral("cross-section"));
    }
}

TEST(lcc_dialog_buttons, VerifyOfAnUnchangedModelGoesThroughTheVerificationDialog)
{
    // The stand-in engine leaves no listing, or one without results that the
    // scan window's reader refuses.
    struct Case {
        const char* what;
        // Left empty, no listing file is written at all.
        QByteArray listing;
        // A part of the message, looked for in all messages joined together.
        const char* message;
    };
    const Case cases[] = {
        {"no listing", {}, "Comparison failed."},
        {"listing without results", "NO RESULTS HERE\n", "The LIS file does not contain"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Circuit c;
        TComplexTextFormat fmt;
        TRorazodLCC* l = c.addLcc(QStringLiteral("L1"));
        // The constants case an earlier run left, which the scan copies.
        {
            QFile f(c.folder() + QStringLiteral("L1.dat"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("BEGIN NEW DATA CASE\nLINE CONSTANTS\nMETRIC\nBLANK CARD ENDING CONDUCTOR CARDS\n");
        }
        // Collects the files the engine is asked to run; exactly one is expected.
        QStringList runs;
        bool dialogSeen = false;
        EditThroughEditors(
            c, *l, fmt,
            [&](TLCC_DataForm& f) {
                // Armed before Verify is clicked, since the verification dialog is modal. It
                // presses OK there with the dialog's default values.
                OnNextModal([&](QWidget* w) {
                    dialogSeen = dynamic_cast<TVerifyDataForm*>(w) != nullptr;
                    for (QPushButton* b : w->findChildren<QPushButton*>())
                        if (b->text() == QStringLiteral("&OK")) {
                            b->click();
                            // Leaves at once: the click may already have closed the dialog, and
                            // its other buttons are of no interest then.
                            return;
                        }
                    // Without an OK button the window is closed, so that the test fails on its
                    // checks instead of hanging.
                    w->close();
                });
                child<QPushButton>(f, "VerifyBtn")->click();
                f.reject();
                return false;
            },
            [&](TLCC_DataForm& f) {
                // Set in the prepare step because the Verify button is enabled only if the form
                // has an engine to run.
                f.Services.EngineRun = [&](const QString& file, const QString& folder) {
                    runs << folder + QLatin1Char('/') + file;
                    if (!k.listing.isEmpty()) {
                        QFile lis(folder + QStringLiteral("/xVerify.lis"));
                        if (lis.open(QIODevice::WriteOnly))
                            lis.write(k.listing);
                    }
                    // The engine reports success in both cases, so the fault has to be noticed
                    // from the missing or unreadable listing.
                    return true;
                };
            });
        EXPECT_TRUE(dialogSeen);
        // The model was up to date: no model making, its text in the library
        // file the verification uses.
        EXPECT_EQ(c.maker.engineCalls, 0);
        // Named after the component in the result folder, with the text the component already had.
        QFile lib(c.folder() + QStringLiteral("L1.lib"));
        ASSERT_TRUE(lib.open(QIODevice::ReadOnly));
        EXPECT_EQ(lib.readAll(), QByteArray("MODEL TEXT"));
        ASSERT_EQ(runs.size(), 1) << c.ui.messages().join(u'|').toStdString();
        EXPECT_EQ(QFileInfo(runs[0]).fileName(), QStringLiteral("xVerify.dat"));
        // absolutePath gives the folder without a closing slash, so one is added for the
        // comparison with folder().
        EXPECT_EQ(QFileInfo(runs[0]).absolutePath() + QLatin1Char('/'), c.folder());
        EXPECT_TRUE(c.ui.messages().join(u'|').contains(QLatin1String(k.message)))
            << c.ui.messages().join(u'|').toStdString();
        // A refused listing keeps the verification files.
        EXPECT_TRUE(QFile::exists(c.folder() + QStringLiteral("xVerify.dat")));
    }
}

// The first opening has no services set, the second has all three; only the buttons that depend on
// them may differ.
TEST(lcc_dialog_buttons, ButtonsFollowTheProgramsServices)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc(QStringLiteral("L1"));
    const char* always[] = {"OkBtn", "CancelBtn", "RunBtn", "ViewBtn", "ImportBtn", "ExportBtn"};
    const char* served[] = {"VerifyBtn", "DefinitionBtn", "HelpBtn"};
    EditThroughEditors(c, *l, fmt, [&](TLCC_DataForm& f) {
        for (const char* b : always)
            EXPECT_TRUE(child<QPushButton>(f, b)->isEnabled()) << b;
        for (const char* b : served)
            EXPECT_FALSE(child<QPushButton>(f, b)->isEnabled()) << b;
        f.reject();
        return false;
    });
    QStringList calls;
    EditThroughEditors(
        c, *l, fmt,
        [&](TLCC_DataForm& f) {
            for (const char* b : served)
                EXPECT_TRUE(child<QPushButton>(f, b)->isEnabled()) << b;
            // Help is clicked before Definition, and the list at the end is compared in that
            // order.
            child<QPushButton>(f, "HelpBtn")->click();
            child<QPushButton>(f, "DefinitionBtn")->click();
            f.reject();
            return false;
        },
        [&](TLCC_DataForm& f) {
            f.Services.CompHelp = [&](TRorazodComp& comp) { calls << QStringLiteral("help %1").arg(comp.Kind); };
            f.Services.EditDefinitions = [&](TRorazodComp& comp) {
                calls << QStringLiteral("definitions %1").arg(comp.Kind);
            };
            // Its presence is enough to enable Verify; the button is not clicked here, so the
            // result false plays no part.
            f.Services.EngineRun = [](const QString&, const QString&) { return false; };
        });
    // Both services are handed the component being edited, recognised here by its kind, 37 from
    // addLcc.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("help 37"), QStringLiteral("definitions 37")}));
}

TEST(lcc_dialog_buttons, ModelPageDropsRowsBeyondTheGridAndDataPageFocusesItsGrid)
{
    Circuit c;
    TComplexTextFormat fmt;
    TRorazodLCC* l = c.addLcc(QStringLiteral("L1"));
    EditThroughEditors(c, *l, fmt, [&](TLCC_DataForm& f) {
        // The window has to be shown first, since the focus is checked further down.
        f.show();
        // A row the conductor grid does not show.
        f.WorkingCopy()->LCCData.Lines.emplace_back(uint8_t(3));
        // The grid shows three rows for the three phases, so the validation cuts the four rows of
        // the copy back to three.
        EXPECT_TRUE(f.ValidateCurrentPage());
        EXPECT_EQ(f.WorkingCopy()->LCCData.LineCount(), 3);
        EXPECT_TRUE(f.ChangePage(TLCC_DataForm::DataPage));
        // Changing to the Data page must put the focus on the conductor grid, ready for typing.
        EXPECT_EQ(f.focusWidget(), f.findChild<QWidget*>(QStringLiteral("LineGrid")));
        f.reject();
        return false;
    });
}

} // namespace lcc_dialog_buttons_gui_test
