/*
 * Keeps one set of run objects for each circuit window that needs it. of() makes an Entry on first
 * use, with the host that carries reports to the main window, the circuit's runs and its solver
 * form, and drops it when the window is destroyed. solverFormOf and commandsOf go through of() and
 * may create an entry; runningText and anyRunning only look. The windows share the program runner,
 * the BCTRAN runner and one cancel flag, which an application-wide event filter sets on Escape
 * during a run and a host's CancelRequested takes.
 */
#include "app/gui/WindowRuns.h"
#include "services/UiServices.h"
#include "services/MsgBoxes.h"

#include "deck/ZodFile.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitWindow.h"
#include "runs/window/UserCommands.h"
#include "settings/Settings.h"
#include "solver/SolverController.h"
#include "solver/gui/SolverForm.h"
#include "transformers/bctran/BctranComp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace rz {

// Reports of one window's runs: the main window's status, progress and run
// state, the window's record of written files and its repaint.
class WindowRuns::Host : public TRunWindowHost {
public:
    Host(QWidget& main, CircuitWindow& w, WindowRuns& runs) : main_(main), w_(w), runs_(runs) {}

    void SetRunState(bool running) override { runs_.programsHost_.SetRunState(running); }
    void ShowTextModal(const QString& text) override { runs_.programsHost_.ShowTextModal(text); }
    void TextEdit(const QString& fileName) override { runs_.programsHost_.TextEdit(fileName); }
    bool CancelRequested() override { return runs_.takeCancel(); }
    void ShowStatus(const QString& text) override { runs_.reports_.ShowStatus(text); }
    void SetProgress(int percent) override { runs_.reports_.SetProgress(percent); }
    int Progress() const override { return runs_.reports_.Progress(); }
    void SetActionUpdateDelay(int ms) override { runs_.reports_.SetActionUpdateDelay(ms); }
    void RecordWrittenFile(const QString& path) override { w_.RecordWrittenFile(path); }
    void Repaint() override { w_.canvas().repaintAll(); }
    bool ShowRunWarnings(const QString& text, const QStringList& lines, bool failed) override
    {
        solver::TSolverForm* form = runs_.solverFormOf(w_);
        if (form)
            form->AddWarnings(lines, failed);
        // One notice per run, and the run's results stay in reach meanwhile.
        // It belongs to the results window when that shows (modally, right
        // after this report), else to the main window; it is mapped only once
        // its window stands, so that a window manager puts it in front.
        const bool formShows = form && (form->isVisible() || runs_.settings_.SolverSettings.ShowDebugWindow);
        QWidget* owner = formShows ? static_cast<QWidget*>(form) : &main_;
        if (notice_ && notice_->parentWidget() != owner)
            notice_->deleteLater();
        // deleteLater leaves notice_ set until the event loop gets to it, so the owner is compared
        // again here. A notice that already has the right owner is reused with the new text.
        if (!notice_ || notice_->parentWidget() != owner) {
            notice_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), QString(), QMessageBox::Ok, owner);
            notice_->setObjectName(QStringLiteral("RunWarnings"));
            // Closing the box deletes it and the QPointer turns null, so the next warning makes a
            // new one.
            notice_->setAttribute(Qt::WA_DeleteOnClose);
            notice_->setWindowModality(Qt::NonModal);
        }
        notice_->setIcon(failed ? QMessageBox::Critical : QMessageBox::Warning);
        notice_->setWindowTitle(failed ? QStringLiteral("Error") : QStringLiteral("Warning"));
        notice_->setText(text);
        if (formShows && !form->isVisible())
            QTimer::singleShot(0, notice_.data(), [this] { presentNotice(); });
        else
            presentNotice();
        return true;
    }
    bool ApplicationActive() const override { return QApplication::applicationState() == Qt::ApplicationActive; }

private:
    // Shows the notice in front of its window, with the keyboard.
    void presentNotice()
    {
        if (!notice_)
            return;
        notice_->show();
        notice_->raise();
        notice_->activateWindow();
    }

    QWidget& main_;
    CircuitWindow& w_;
    WindowRuns& runs_;
    QPointer<QMessageBox> notice_;
};

// The order of members matters: runs is built with a reference to host and the form is connected
// to runs' controller. On destruction the form goes first, in the destructor's body, then runs,
// then host.
struct WindowRuns::Entry {
    Entry(QWidget& main, CircuitWindow& w, WindowRuns& owner, UiServices& ui, TSettings& settings)
        : host(main, w, owner), runs(w.document(), w.zodNames(), settings, ui, host),
          form(new solver::TSolverForm(ui, &main))
    {
        solver::ConnectSolverForm(runs.SolverController(), *form);
        form->OnHelp = [&ui] { ui.showHelp(2020406); };
    }
    // The form may go with the main window first.
    ~Entry() { delete form.data(); }
    Host host;
    TCircuitRuns runs;
    QPointer<solver::TSolverForm> form;
};

WindowRuns::WindowRuns(QWidget& main, MainWindowReports reports, UiServices& ui, TSettings& settings,
                       TProgramStartHost& programsHost)
    : QObject(&main), main_(main), reports_(std::move(reports)), programsHost_(programsHost), ui_(ui),
      settings_(settings), programs_(settings, programsHost), bctran_(&ui)
{
    // Installed on the application object, the filter sees key presses whichever window or dialog
    // has the focus.
    qApp->installEventFilter(this);
    bctran_.RunEngine = [this](const QString& file, const QString& folder) {
        if (programs_.RunEngineProcess(settings_.Zod_Cmd, file, folder, true, settings_.Zebhidden, true))
            return true;
        // An engine that ran and failed made no model; its words say why.
        const TEngineEnding& end = programs_.LastEnding();
        // An engine that did not start gives only false here, with no message from this callback.
        if (end.Started && end.Failed())
            ShowError(ui_, QStringLiteral("On the BCTRAN case ") + folder + file + QStringLiteral(":\n") +
                               end.Report(12, folder + ChangeFileExt(file, QStringLiteral(".lis")))
                                   .join(QLatin1Char('\n')));
        return false;
    };
    // The setting is read at each call, so a changed engine command counts at once; a command of
    // blanks only counts as not set.
    bctran_.EngineSet = [this] { return !settings_.Zod_Cmd.trimmed().isEmpty(); };
}

WindowRuns::~WindowRuns() { qApp->removeEventFilter(this); }

// The entry lives behind a unique_ptr, so the returned reference stays valid while other windows
// are added, until this window is destroyed.
TCircuitRuns& WindowRuns::of(CircuitWindow& w)
{
    auto it = entries_.find(&w);
    if (it == entries_.end()) {
        it = entries_.emplace(&w, std::make_unique<Entry>(main_, w, *this, ui_, settings_)).first;
        // A BCTRAN component's model is made in its own circuit's result folder.
        it->second->runs.PrepareWriter = [this](TZodFile& zod) {
            zod.Writers.RunBCTRAN = [this](TZodFile& z, TRorazodComp& c) {
                // A component of another type yields false and no engine is started.
                auto* b = dynamic_cast<TRorazodBCTRAN*>(&c);
                return b && bctran_.RunBCTRAN(*b, z.aResultDir);
            };
        };
        // By the time destroyed is emitted the CircuitWindow part is gone, so p serves only as a
        // key. Without the erase, a new window at the same address would be given the old window's
        // runs.
        connect(&w, &QObject::destroyed, this, [this, p = &w] { entries_.erase(p); });
    }
    return it->second->runs;
}

solver::TSolverForm* WindowRuns::solverFormOf(CircuitWindow& w)
{
    of(w);
    // The call to of() guarantees the entry, but the form in it can be null once the main window
    // has deleted it.
    return entries_.at(&w)->form.data();
}

TUserCommands WindowRuns::commandsOf(CircuitWindow& w)
{
    TUserCommands commands(of(w), settings_, ui_, programs_);
    // The geometry is taken when the commands are made, so a set of commands kept for later would
    // not follow a moved window; with no screen both fields keep their defaults.
    if (const QScreen* screen = main_.screen()) {
        commands.ScreenRoom = screen->availableGeometry();
        commands.MainFrame = main_.frameGeometry();
    }
    return commands;
}

bool WindowRuns::anyRunning() const
{
    if (reports_.EngineRunning())
        return true;
    for (const auto& [w, entry] : entries_)
        if (entry->runs.SolverController().Running > 0)
            return true;
    return false;
}

// Looks the window up without of(), so that asking creates no entry. An empty text means that
// neither the solver nor a case is running for it. In a series with Finished 3 and NumSim 10 it
// reports "3 of its 10 simulations solved".
QString WindowRuns::runningText(CircuitWindow& w) const
{
    const auto it = entries_.find(&w);
    if (it == entries_.end())
        return {};
    const TCircuitRuns& runs = it->second->runs;
    const solver::TSolverController& c = runs.SolverController();
    if (c.Running > 0) {
        if (c.Series > 1)
            return QStringLiteral("The built-in solver is still running this project's series: %1 of its %2 "
                                  "simulations solved.")
                .arg(c.Finished)
                .arg(c.NumSim);
        return QStringLiteral("The built-in solver is still running this project.");
    }
    if (runs.Running())
        return QStringLiteral("Zod is still running this project's case.");
    return {};
}

// Reading clears the flag, so one press of Escape answers true once and does not cancel a
// following run as well.
bool WindowRuns::takeCancel()
{
    const bool c = cancel_;
    cancel_ = false;
    return c;
}

bool WindowRuns::eventFilter(QObject* watched, QEvent* e)
{
    // anyRunning comes last, so the entries are searched only for an Escape press. With nothing
    // running the flag stays as it is, and a stray Escape does not cancel the next run.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && anyRunning())
        cancel_ = true;
    // The base class returns false, so the key press still reaches the widget it was meant for.
    return QObject::eventFilter(watched, e);
}

} // namespace rz
