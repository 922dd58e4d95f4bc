/*
 * Runs a plain-text editor window used three ways: editing a file without blocking, editing a
 * caller's string modally, and showing a read-only text modally. The entry methods at the end show
 * or hide menu actions, fill the memo and call showFresh, after which the menu lambdas drive
 * everything else. File name, text type, encoding form, line-end flag and file time are kept
 * together so that saving writes back what loading found. Anything about to discard text from the
 * menus or on closing goes through AskToSave first. Window activation and mouse presses are
 * combined to decide when to look for an outside change of the file.
 */
#include "app/gui/MemoEditorForm.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "services/MsgBoxes.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace rz {

namespace memoeditor {

// One entry of the Insert submenus. Its place in the table is its identity: tag n is element n -
// 1, and both the menu grouping and InsertMenuText work from that number, so an entry added in the
// middle shifts the tags after it.
struct InsertEntry {
    const char* caption;
    const char* text;  // null: the caption's keyword
};

// Tags 1 .. 52 in order.
const InsertEntry kInsertEntries[] = {
    {"/REQUEST", "/REQUEST"}, {"/TACS", "/TACS"}, {"/MODELS", "/MODELS"}, {"/BRANCH", "/BRANCH"},
    {"/SWITCH", "/SWITCH"}, {"/SOURCE", "/SOURCE"}, {"/UM", "/UM"}, {"/LOAD FLOW", "/LOAD FLOW"},
    {"/INITIAL", "/INITIAL"}, {"/OUTPUT", "/OUTPUT"}, {"/PLOT", "/PLOT"}, {"/STATISTICS", "/STATISTICS"},
    {"OPEN",
     "$OPEN, UNIT=2 FILE=file_name FORM=UNFORMATTED STATUS=OLD RECL=8000 -- or FORM=FORMATTED, "
     "STATUS=UNKNOWN/SCRATCH/NEW"},
    {"CLOSE", "$CLOSE, UNIT=2 STATUS=SAVE/DELETE"}, {"DISABLE", "$DISABLE"}, {"ENABLE", "$ENABLE"},
    {"LISTOFF", "$LISTOFF"}, {"LISTON", "$LISTON"}, {"VINTAGE", "$VINTAGE, 0 (low) /1 (high)"},
    {"UNITS", "$UNITS, XOPT, COTP -- -1, -1 reset previous"}, {"PUNCH", "$PUNCH"}, {"ERASE", "$ERASE"},
    {"SETUP", "$SETUP, file_name"}, {"EOF", "$EOF"},
    {"ABS TACS Dimensions", "ABSOLUTE TACS DIMENSIONS\n"}, {"ABS UM Dimensions", nullptr},
    {"Allow even plot freq.", nullptr}, {"Average output", nullptr},
    {"Base current in amps.", "BASE CURRENT IN AMPERES         <PU AMP>"}, {"Base voltage in volts", nullptr},
    {"Begin peak value search", "BEGIN PEAK VALUE SEARCH         <SEC   >"}, {"CAO load flow", nullptr},
    {"Central statistics file", "CENTRAL STATISTICS FILE\nparallel.lis !"}, {"Exact phasor equiv.", nullptr},
    {"Faults to ground", nullptr}, {"Fix source", nullptr}, {"Interpolate switch zero", nullptr},
    {"Iterate pseudo-nonlinear", nullptr}, {"Linear bias usage", nullptr}, {"Load more shots", nullptr},
    {"Models before Tacs", nullptr}, {"Models process extrema", nullptr},
    {"Observe parallel MonteCarlo", nullptr}, {"Omit base case", nullptr},
    {"Peak voltage monitor", "PEAK VOLTAGE MONITOR            <N1B2&3>"}, {"Repeatable random", nullptr},
    {"Truely random", nullptr}, {"UM to TACS", nullptr}, {"User supplied switch times", nullptr},
    {"Voltage source in kV", nullptr}, {"Zero flux tolerance", "ZERO FLUX TOLERANCE             <EPFLUX>"},
    {"Zinc oxide", "ZINC OXIDE      <MAXZNO><EPSZNO><EPWARN><EPSTOP><ZLIM(1><ZLIM(2>"},
};
// Ties the table to the literal 52 in InsertMenuText and in the menu loop of build. The group
// limits 12, 24 and 40 are not covered by this check and must be moved by hand when entries are
// added.
static_assert(std::size(kInsertEntries) == 52);

// Marks a text that has no file yet. Save turns to SaveAs on this name, and CheckFileAge ignores
// it.
const QString kNoname = QStringLiteral("noname.txt");

} // namespace memoeditor

// Goes by the last suffix alone, in either case: "run.old.dat" gives ttZod, while "run" and
// "run.dat.bak" give ttText. The file itself is not opened.
TTextType TextTypeOf(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("MOD"))
        return TTextType::ttModel;
    if (ext == QLatin1String("ZOD") || ext == QLatin1String("DAT"))
        return TTextType::ttZod;
    if (ext == QLatin1String("LIS"))
        return TTextType::ttLIS;
    if (ext == QLatin1String("LIB"))
        return TTextType::ttLib;
    return TTextType::ttText;
}

// Gives the text that a menu tag inserts, or an empty string outside 1 to 52. A template in the
// table is used as it stands. Tag 26 has none, so its caption becomes "ABS UM DIMENSIONS", 17
// characters, followed by 15 spaces to fill 32 columns.
QString InsertMenuText(int tag)
{
    if (tag < 1 || tag > 52)
        return {};
    const memoeditor::InsertEntry& e = memoeditor::kInsertEntries[tag - 1];
    if (e.text)
        return QString::fromLatin1(e.text);
    if (tag >= 13 && tag <= 24)
        return QStringLiteral("$") + QString::fromLatin1(e.caption);
    // A request without its own template: its keyword in the keyword columns.
    return QString::fromLatin1(e.caption).toUpper().leftJustified(32);
}

// ---------------------------------------------------------------- find box

namespace {

// Called inside the button handlers, so a search uses the boxes as they are ticked at the moment
// of the click, not as they were when the box opened.
TextSearchOptions optionsOf(const TFindReplaceBox& b)
{
    return {b.SearchDown(), b.MatchCase->isChecked(), b.WholeWord->isChecked()};
}

} // namespace

// ---------------------------------------------------------------- editor

TMemoEditorForm::TMemoEditorForm(UiServices& ui, const TSettings& settings, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Window), ui_(ui), settings_(settings), main_(mainWindow)
{
    setObjectName(QStringLiteral("MemoEditorForm"));
    setWindowTitle(QStringLiteral("Text editor"));
    build();
    // Every press in the window is seen, to tell a mouse activation.
    installEventFilter(this);
    // Must follow build, since it reaches just the widgets that exist by now. The memo and its
    // viewport already have this filter, but Qt keeps one installation per filter object, so their
    // events are not handled twice. The find boxes come later and are not covered.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    if (main_) {
        // Takes three quarters of the main window's size, set in by a sixth: a main window of 1200
        // x 900 at 0,0 gives 900 x 675 at 200,150.
        const QRect m = main_->geometry();
        setGeometry(m.left() + m.width() / 6, m.top() + m.height() / 6, m.width() / 4 * 3, m.height() / 4 * 3);
    } else {
        resize(600, 450);
    }
    // Needs the memo and the WordWrap action from build, and brings the wrap mode, scroll bar and
    // check mark into agreement from the start.
    SetWordWrap(false);
}

TMemoEditorForm::~TMemoEditorForm() = default;

// Looks an action up by the object name given in build, through all nested menus. The result is
// null for an unknown name, and several callers use it unchecked, so renaming an action means
// changing its callers too.
QAction* TMemoEditorForm::Action(const QString& name) const { return findChild<QAction*>(name); }

// Creates the widgets, then the menus, then the status connections. The handlers refer to members
// such as memo_ and the status labels, so these must be in place before the first signal arrives.
void TMemoEditorForm::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    memo_->setFont(mono);
    memo_->setContextMenuPolicy(Qt::CustomContextMenu);
    memo_->installEventFilter(this);
    memo_->viewport()->installEventFilter(this);
    layout->addWidget(memo_);
    auto* status = new QStatusBar(this);
    position_ = new QLabel(status);
    modified_ = new QLabel(status);
    position_->setMinimumWidth(80);
    status->addWidget(position_);
    status->addWidget(modified_, 1);
    status->setSizeGripEnabled(false);
    layout->addWidget(status);

    // The name is the key that Action() searches for, not a caption. The handler gets this form as
    // its context object, so the connection ends with the form.
    auto add = [this](QMenu* menu, const char* name, const QString& text, auto fn, QKeySequence key = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    add(file, "FileNew", QStringLiteral("&New"), [this] { New(); });
    add(file, "FileOpen", QStringLiteral("&Open..."), [this] { Open(); });
    add(file, "FileSave", QStringLiteral("&Save"), [this] { Save(); }, QKeySequence::Save);
    add(file, "FileSaveAs", QStringLiteral("Save &As..."), [this] { SaveAs(); });
    file->addSeparator();
    add(file, "FilePrint", QStringLiteral("&Print..."), [this] { print(); });
    add(file, "FilePrintSetup", QStringLiteral("P&rint Setup..."), [this] {
        QPrinter printer;
        QPageSetupDialog(&printer, this).exec();
    });
    file->addSeparator();
    add(file, "FileExit", QStringLiteral("E&xit"), [this] { close(); });
    QMenu* edit = menuBar_->addMenu(QStringLiteral("&Edit"));
    add(edit, "EditUndo", QStringLiteral("&Undo"), [this] { memo_->undo(); }, QKeySequence::Undo);
    edit->addSeparator();
    add(edit, "EditCut", QStringLiteral("Cu&t"), [this] { memo_->cut(); });
    add(edit, "EditCopy", QStringLiteral("&Copy"), [this] { memo_->copy(); });
    add(edit, "EditPaste", QStringLiteral("&Paste"), [this] {
        if (!memo_->isReadOnly())
            memo_->paste();
        UpdateStatus();
    });
    add(edit, "EditDelete", QStringLiteral("&Delete"), [this] {
        if (memo_->isReadOnly())
            return;
        QTextCursor c = memo_->textCursor();
        // With nothing selected, the character after the cursor is taken, which at a line's end
        // joins the next line. At the end of the text the cursor cannot move, the selection stays
        // empty and nothing is removed.
        if (!c.hasSelection())
            c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        memo_->setTextCursor(c);
    });
    add(edit, "EditSelectAll", QStringLiteral("Select &All"), [this] { memo_->selectAll(); });
    edit->addSeparator();
    add(edit, "EditFind", QStringLiteral("&Find..."), [this] { openFind(false); }, QKeySequence::Find);
    add(edit, "EditReplace", QStringLiteral("Find and &Replace"), [this] { openFind(true); });
    QMenu* character = menuBar_->addMenu(QStringLiteral("&Character"));
    // A checkable action flips its own mark before the handler runs. SetWordWrap then sets the
    // mark from ww_, and since setChecked does not emit triggered, this does not call the handler
    // again.
    QAction* wrap = add(character, "WordWrap", QStringLiteral("&Word Wrap"), [this] { SetWordWrap(!ww_); });
    wrap->setCheckable(true);
    add(character, "CharFont", QStringLiteral("&Font..."), [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, memo_->font(), this);
        if (ok)
            memo_->setFont(f);
    });
    QAction* done = menuBar_->addAction(QStringLiteral("&Done"));
    done->setObjectName(QStringLiteral("Done"));
    // Accepting is what makes EditStringModal hand the edited text back to its caller.
    connect(done, &QAction::triggered, this, [this] { accept(); });
    QAction* help = menuBar_->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help"));
    SetHelpContext(*this, 20215);
    connect(help, &QAction::triggered, this, [this] { ui_.showHelp(20215); });

    // The context menu: editing commands and the Insert submenu.
    insert_ = new QMenu(QStringLiteral("Insert"), this);
    QMenu* slash = insert_->addMenu(QStringLiteral("/-cards"));
    QMenu* dollar = insert_->addMenu(QStringLiteral("$-cards"));
    QMenu* special = insert_->addMenu(QStringLiteral("Special requests"));
    QMenu* al = special->addMenu(QStringLiteral("(A..L)"));
    QMenu* mz = special->addMenu(QStringLiteral("(M..Z)"));
    for (int tag = 1; tag <= 52; ++tag) {
        // Tags 1 to 12 go to the first submenu, 13 to 24 to the second, 25 to 40 to (A..L) and 41
        // to 52 to (M..Z). Tag 40 is "Load more shots" and 41 "Models before Tacs", so the split
        // follows the captions' order.
        QMenu* into = tag <= 12 ? slash : tag <= 24 ? dollar : tag <= 40 ? al : mz;
        QAction* a = into->addAction(QString::fromLatin1(memoeditor::kInsertEntries[tag - 1].caption));
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { InsertText(tag); });
    }
    connect(memo_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        if (memo_->isReadOnly())
            return;
        // A temporary menu that borrows the Edit menu's own actions and the lasting insert_
        // submenu. Destroying it leaves both intact, because adding an existing action or menu
        // does not pass ownership.
        QMenu menu(this);
        for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditDelete", "EditSelectAll"})
            menu.addAction(Action(QString::fromLatin1(name)));
        menu.addSeparator();
        menu.addMenu(insert_);
        menu.exec(memo_->mapToGlobal(at));
    });
    connect(memo_, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateStatus(); });
    connect(memo_->document(), &QTextDocument::modificationChanged, this, [this] { UpdateStatus(); });
}

// Shows line and column, both counted from 1, at the far end of the selection whichever way it was
// made. Position 12 in a second line that starts at position 10 reads "2:3".
void TMemoEditorForm::UpdateStatus()
{
    const QTextCursor c = memo_->textCursor();
    const int at = c.selectionEnd();
    const QTextBlock b = memo_->document()->findBlock(at);
    position_->setText(QString::number(b.blockNumber() + 1) + QLatin1Char(':') +
                       QString::number(at - b.position() + 1));
    modified_->setText(memo_->document()->isModified() ? QStringLiteral("Modified") : QString());
}

// Keeps ww_, the memo and the menu's check mark in step, so the wrap state should be changed here
// and not on the memo directly. Wrapped lines fit the widget's width, which leaves a horizontal
// scroll bar without use.
void TMemoEditorForm::SetWordWrap(bool on)
{
    ww_ = on;
    memo_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (QAction* a = Action(QStringLiteral("WordWrap")))
        a->setChecked(on);
}

void TMemoEditorForm::setCaptionFile(const QString& name)
{
    setWindowTitle(QStringLiteral("Text Editor: ") + name);
}

// Puts a just-filled memo into its starting state and must therefore run after the text is set.
// Clearing the modified flag keeps the filling from counting as a user's edit when AskToSave or
// closeEvent looks at it.
void TMemoEditorForm::showFresh(bool editable)
{
    QTextCursor c = memo_->textCursor();
    c.movePosition(QTextCursor::Start);
    memo_->setTextCursor(c);
    memo_->setReadOnly(!editable);
    memo_->document()->setModified(false);
    // The boxes are created on first use, so either pointer can still be null here.
    if (find_)
        find_->What->clear();
    if (replace_) {
        replace_->What->clear();
        if (editable)
            replace_->With->clear();
    }
    if (editable)
        UpdateStatus();
    memo_->setFocus();
}

// On success the text, name, type, form, line-end flag and file time change together. On failure
// the memo is left as it is and the name becomes the unnamed one, which is why Open and TextEdit
// clear the memo beforehand.
bool TMemoEditorForm::Load(const QString& fileName)
{
    LoadedText t;
    const bool ok = QFileInfo(fileName).isFile() && LoadTextFile(fileName, t);
    if (ok) {
        // While this is set, an activation or press does not start CheckFileAge, which could
        // otherwise compare the new name with the previous file's time.
        updating_ = true;
        fn_ = fileName;
        tt_ = TextTypeOf(fileName);
        form_ = t.Form;
        crlf_ = t.Crlf;
        memo_->setPlainText(t.Text);
        QTextCursor c = memo_->textCursor();
        c.movePosition(QTextCursor::Start);
        memo_->setTextCursor(c);
        memo_->document()->setModified(false);
        myFileAge_ = QFileInfo(fileName).lastModified();
        updating_ = false;
    } else {
        tt_ = TTextType::ttText;
        fn_ = memoeditor::kNoname;
    }
    setCaptionFile(fn_);
    return ok;
}

// Returns true once the text is written. A cancelled file dialog or a failed write gives false,
// and the modified flag then stays set.
bool TMemoEditorForm::Save()
{
    if (fn_.isEmpty() || fn_ == memoeditor::kNoname)
        return SaveAs();
    QString error;
    if (!SaveTextFile(fn_, memo_->toPlainText(), form_, error, crlf_)) {
        ShowError2(ui_, QStringLiteral("Could not save ") + fn_, error);
        return false;
    }
    memo_->document()->setModified(false);
    // Takes over the time of our own write, so that CheckFileAge does not report it as a change
    // from outside.
    myFileAge_ = QFileInfo(fn_).lastModified();
    UpdateStatus();
    return true;
}

QString TMemoEditorForm::fileFilter() const
{
    return QStringLiteral("Text files (*.txt);;Zod files (*.zod *.dat);;LIS files (*.lis);;Model files (*.mod);;"
                          "Library files (*.lib);;Initialization files (*.ini);;All files (*)");
}

// Model and library texts are proposed in their configured folders, other types beside the current
// file. For an unnamed text that means the current directory.
bool TMemoEditorForm::SaveAs()
{
    QString folder = QFileInfo(fn_).absolutePath();
    if (tt_ == TTextType::ttModel)
        folder = settings_.ModFileDir;
    else if (tt_ == TTextType::ttLib)
        folder = settings_.UspFileDir;
    const QString proposed = folder.isEmpty() ? QFileInfo(fn_).fileName()
                                              : QDir(folder).filePath(QFileInfo(fn_).fileName());
    QString chosen = ui_.saveFileName(QStringLiteral("Save As"), proposed, fileFilter());
    if (chosen.isEmpty())
        return false;
    if (QFileInfo(chosen).suffix().isEmpty()) {
        // Indexed by the numeric value of TTextType, so the order here must follow that
        // enumeration. A name that has a suffix keeps it, whatever the text's type.
        static const char* defaults[] = {"txt", "txt", "mod", "zod", "lis", "lib", "txt"};
        chosen += QLatin1Char('.') + QString::fromLatin1(defaults[int(tt_)]);
    }
    const QString old = fn_;
    // Save writes to fn_, so the new name has to be in place before the call. The old one is put
    // back on failure, leaving the editor attached to its former file.
    fn_ = chosen;
    if (!Save()) {
        fn_ = old;
        return false;
    }
    setCaptionFile(QFileInfo(fn_).fileName());
    return true;
}

void TMemoEditorForm::New()
{
    // The question has to come before the memo is cleared, since saving reads the text from the
    // memo.
    if (!AskToSave())
        return;
    memo_->clear();
    memo_->document()->setModified(false);
    fn_ = memoeditor::kNoname;
    setCaptionFile(fn_);
    UpdateStatus();
}

void TMemoEditorForm::Open()
{
    if (!AskToSave())
        return;
    const QString chosen =
        ui_.openFileName(QStringLiteral("Open File"), QFileInfo(fn_).absolutePath(), fileFilter());
    if (chosen.isEmpty())
        return;
    // Cleared first so that a file that cannot be loaded leaves an empty unnamed text, not the
    // previous file's text under the unnamed name.
    memo_->clear();
    Load(chosen);
    UpdateStatus();
}

// Returns whether the caller may go on and discard the text. Yes passes on the result of Save, so
// cancelling the file dialog also stops the caller. No returns true but leaves the modified flag
// set, a difference closeEvent relies on.
bool TMemoEditorForm::AskToSave()
{
    if (memo_->isReadOnly() || !memo_->document()->isModified())
        return true;
    switch (ShowMessageBox2(ui_, QStringLiteral("Editor buffer has been modified."), QStringLiteral("Save changes?"),
                            DlgType::Confirmation, mbYesNoCancel)) {
    case ModalResult::Yes: return Save();
    case ModalResult::No: return true;
    default: return false;
    }
}

void TMemoEditorForm::closeEvent(QCloseEvent* e)
{
    const QAction* done = Action(QStringLiteral("Done"));
    // A hidden Done marks the file editing set up by TextEdit, where closing has to offer a save.
    // In EditStringModal Done stays visible, and closing the window without it drops the changes
    // without a question.
    if (!memo_->isReadOnly() && memo_->document()->isModified() && done && !done->isVisible()) {
        const bool wasModified = true;
        if (!AskToSave()) {
            e->ignore();
            return;
        }
        // The flag is clear here after a save, but still set when the user answered No, so only
        // the saved case gives Accepted.
        if (wasModified && !memo_->document()->isModified())
            setResult(QDialog::Accepted);
    }
    if (find_)
        find_->close();
    if (replace_)
        replace_->close();
    QDialog::closeEvent(e);
}

// Offers to reload a file that has become newer on disk than the time last recorded. Read-only and
// unnamed texts are passed over, as is a file that no longer exists.
void TMemoEditorForm::CheckFileAge()
{
    if (memo_->isReadOnly() || fn_.isEmpty() || fn_ == memoeditor::kNoname)
        return;
    const QFileInfo info(fn_);
    if (!info.isFile() || !myFileAge_.isValid() || info.lastModified() <= myFileAge_)
        return;
    // Recorded before asking, so a refusal holds until the file changes again. It also keeps the
    // message box, whose closing reactivates this window, from raising the same question once
    // more.
    myFileAge_ = info.lastModified();
    if (ShowMessageBox2(ui_, QStringLiteral("File date/time has changed"), QStringLiteral("Reload the new file?"),
                        DlgType::Confirmation, mbYesNo) == ModalResult::Yes)
        Load(fn_);
}

// Works with eventFilter to check the file when the window is activated by mouse. If a press was
// already seen or a button is down, the check runs here. Otherwise a timer starts and eventFilter
// waits for a press that follows shortly. Losing activation clears both flags.
void TMemoEditorForm::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() != QEvent::ActivationChange)
        return;
    awaitingPress_ = false;
    if (!isActiveWindow()) {
        pressWhileInactive_ = false;
        return;
    }
    // Which of the press and the activation comes first depends on the
    // window system: either way round counts as the mouse's.
    const bool byMouse = pressWhileInactive_ || QGuiApplication::mouseButtons() != Qt::NoButton;
    pressWhileInactive_ = false;
    if (byMouse) {
        if (!updating_)
            CheckFileAge();
        return;
    }
    awaitingPress_ = true;
    activatedAt_.start();
}

// Observes and passes events on to the base class, so the widgets still receive them. A press
// while inactive is noted for changeEvent. A press soon after activation counts as the one that
// caused it: with a double-click interval of 400 ms, one after 50 ms checks the file and one after
// 1000 ms does not.
bool TMemoEditorForm::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        if (!isActiveWindow()) {
            pressWhileInactive_ = true;
        } else if (awaitingPress_) {
            // Cleared before the check, because one press can pass the filter again as it travels
            // from a child to its parents, and the check can open a message box.
            awaitingPress_ = false;
            if (activatedAt_.elapsed() <= QApplication::doubleClickInterval() && !updating_)
                CheckFileAge();
        }
        break;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        // A key means the window is being used from the keyboard, so a later click is no longer
        // taken for the activating one.
        awaitingPress_ = false;
        break;
    default:
        break;
    }
    if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::KeyRelease)
        UpdateStatus();
    return QDialog::eventFilter(watched, e);
}

void TMemoEditorForm::FindNext(const QString& what, const TextSearchOptions& o, bool report)
{
    const QTextCursor c = memo_->textCursor();
    // Indexes into the plain text equal document positions, as each line break counts as one
    // character in both. The hit can therefore be selected directly from SelStart and SelLength.
    TextSelection t{memo_->toPlainText(), c.selectionStart(), c.selectionEnd() - c.selectionStart()};
    if (TextSearch::Find(t, what, o)) {
        QTextCursor hit(memo_->document());
        hit.setPosition(t.SelStart);
        hit.setPosition(t.SelStart + t.SelLength, QTextCursor::KeepAnchor);
        memo_->setTextCursor(hit);
        memo_->ensureCursorVisible();
        return;
    }
    QApplication::beep();
    if (report)
        ShowInformation(ui_, QStringLiteral("'") + what + QStringLiteral("' not found"));
}

// Replaces one match and leaves the cursor behind the new text. An empty replacement does nothing,
// so this cannot be used to delete matches.
void TMemoEditorForm::ReplaceNext(const QString& what, const QString& with, const TextSearchOptions& o)
{
    if (with.isEmpty() || memo_->isReadOnly())
        return;
    QTextCursor c = memo_->textCursor();
    // Drops the selection back to its start, so that the search begins at a match FindNext has
    // just selected and not after it.
    c.setPosition(c.selectionStart());
    memo_->setTextCursor(c);
    const int at = TextSearch::FindFrom(memo_->toPlainText(), what, c.position(), 0, o);
    if (at < 0) {
        QApplication::beep();
        return;
    }
    QTextCursor hit(memo_->document());
    hit.setPosition(at);
    hit.setPosition(at + int(what.size()), QTextCursor::KeepAnchor);
    hit.insertText(with);
    memo_->setTextCursor(hit);
    memo_->ensureCursorVisible();
}

// Replaces from the start of the selection onward in the chosen direction, without wrapping round,
// and returns the number of replacements. As in ReplaceNext, an empty replacement does nothing.
int TMemoEditorForm::ReplaceAll(const QString& what, const QString& with, const TextSearchOptions& o)
{
    if (with.isEmpty() || memo_->isReadOnly())
        return 0;
    int count = 0;
    QTextCursor edit(memo_->document());
    // The edit block belongs to the document, so the changes made through the other cursors in the
    // loop join it and one Undo takes them all back.
    edit.beginEditBlock();
    int from = memo_->textCursor().selectionStart();
    for (;;) {
        const int at = TextSearch::FindFrom(memo_->toPlainText(), what, from, 0, o);
        if (at < 0)
            break;
        QTextCursor hit(memo_->document());
        hit.setPosition(at);
        hit.setPosition(at + int(what.size()), QTextCursor::KeepAnchor);
        hit.insertText(with);
        // Going down, the search resumes behind the inserted text: a match at 10 replaced by 3
        // characters continues at 13. Without this, replacing "a" by "aa" would keep finding its
        // own output and not end.
        from = o.Down ? at + int(with.size()) : at;
        ++count;
    }
    edit.endEditBlock();
    return count;
}

void TMemoEditorForm::openFind(bool replace)
{
    // A reference to the member, so that the new box is stored in replace_ or find_. Each box is
    // created and connected once; connecting again on every opening would run the handlers several
    // times per click.
    TFindReplaceBox*& box = replace ? replace_ : find_;
    if (!box) {
        box = new TFindReplaceBox(replace, this);
        TFindReplaceBox* b = box;
        connect(b->FindNext, &QPushButton::clicked, this, [this, b] { FindNext(b->What->text(), optionsOf(*b)); });
        connect(b->Replace, &QPushButton::clicked, this,
                [this, b] { ReplaceNext(b->What->text(), b->With->text(), optionsOf(*b)); });
        connect(b->ReplaceAll, &QPushButton::clicked, this,
                [this, b] { ReplaceAll(b->What->text(), b->With->text(), optionsOf(*b)); });
    }
    box->What->setText(memo_->textCursor().selectedText().trimmed());
    box->show();
    box->raise();
}

// Inserted text takes the place of any selection.
void TMemoEditorForm::InsertText(int tag)
{
    if (memo_->isReadOnly())
        return;
    memo_->insertPlainText(InsertMenuText(tag));
    memo_->document()->setModified(true);
    UpdateStatus();
}

void TMemoEditorForm::print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        memo_->print(&printer);
}

// Opens a file in this window without blocking. Hiding Done is more than looks, since closeEvent
// reads it to decide whether to offer a save.
void TMemoEditorForm::TextEdit(const QString& fileName)
{
    Action(QStringLiteral("EditFind"))->setVisible(true);
    Action(QStringLiteral("EditReplace"))->setVisible(true);
    QAction* wrap = Action(QStringLiteral("WordWrap"));
    memo_->setReadOnly(false);
    Action(QStringLiteral("FileNew"))->setVisible(true);
    Action(QStringLiteral("FileOpen"))->setVisible(true);
    Action(QStringLiteral("FileSave"))->setVisible(true);
    Action(QStringLiteral("Done"))->setVisible(false);
    memo_->clear();
    Load(fileName);
    wrap->setEnabled(tt_ == TTextType::ttText);
    // Wrapping is kept for ttText alone. Loading a .dat file sets ww_ to false, and a .txt file
    // loaded afterwards stays unwrapped until the user turns wrapping on again.
    SetWordWrap(ww_ && tt_ == TTextType::ttText);
    showFresh(true);
    show();
    raise();
    activateWindow();
}

// Both text and fileName are input and output, and change just when the dialog is accepted. The
// name is read back from the form because New, Open and Save As can alter it during the edit.
bool TMemoEditorForm::EditStringModal(UiServices& ui, const TSettings& settings, QWidget* owner, QString& text,
                                      QString& fileName, TTextType type)
{
    TMemoEditorForm f(ui, settings, owner);
    f.memo_->setPlainText(text);
    f.Action(QStringLiteral("FileSave"))->setVisible(false);
    f.fn_ = fileName;
    f.tt_ = type;
    f.setWindowTitle(QStringLiteral("Edit string: ") + fileName);
    f.showFresh(true);
    if (f.exec() != QDialog::Accepted)
        return false;
    text = f.memo_->toPlainText();
    fileName = f.fn_;
    return true;
}

// The read-only state set by showFresh also makes closeEvent and AskToSave skip their question, so
// the window closes at once.
void TMemoEditorForm::ShowTextModal(UiServices& ui, const TSettings& settings, QWidget* owner, const QString& text)
{
    TMemoEditorForm f(ui, settings, owner);
    f.memo_->setPlainText(text);
    for (const char* name : {"FileNew", "FileOpen", "FileSave"})
        f.Action(QString::fromLatin1(name))->setVisible(false);
    f.showFresh(false);
    f.exec();
}

} // namespace rz
