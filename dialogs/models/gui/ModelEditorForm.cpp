/*
 * Edits a MODELS text in a Scintilla memo, with menus, file import and export, text inserts and
 * syntax checks. Text enters and leaves as cp1252 bytes through SetMemoBytes and MemoBytes, while
 * the memo works in Unicode. EditModelStr and EditModelFile fill the memo, run the dialog and hand
 * the text back on Done. Renames and inserts take the memo apart into lines, let ModelEditorText
 * change the list and put it back through setMemoLines as one undo step. The checks mark a faulty
 * line, and the mark stays until the caret next moves away. Menu actions are registered by
 * caption, and later code finds them by that name.
 */
#include "dialogs/models/gui/ModelEditorForm.h"
#include "services/BoundedFile.h"
#include "services/gui/HelpContext.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "dialogs/models/ModelEditorLogic.h"
#include "dialogs/models/ModelReader.h"
#include "dialogs/models/gui/ModelsLexer.h"
#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"
#include "services/UiServices.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QStatusBar>
#include <QVBoxLayout>

namespace rz {

namespace model_editor {

// Margin numbers of the memo. The same mFolds must be used when folding is switched on and off, or
// the fold marks would land in another margin.
enum Margin { mNumbers = 0, mFolds = 2 };
// A marker number from 0 to 31, used also as a bit position: ErrorMarkLine searches with the mask
// 1 << 1, which is 2.
constexpr int kErrorMarker = 1;
// Scintilla leaves indicators 0 to 7 to lexers, so the editor's own start at 8.
constexpr int kErrorIndicator = 8;

QString fromBytes(const QByteArray& bytes)
{
    return QString::fromStdU16String(common::cp1252ToUtf16(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

// The inverse of fromBytes. QString holds UTF-16 in 16-bit units, so its buffer can be viewed as
// char16_t without a copy; the view is used up before the call returns.
QByteArray toBytes(const QString& text)
{
    return QByteArray::fromStdString(
        common::utf16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()))));
}

QString folderOf(const QString& path)
{
    // Removes trailing separators of either kind, so "/a/b//" becomes "/a/b". The length test
    // leaves a lone "/" as it is.
    QString dir = path;
    while (dir.size() > 1 && (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\'))))
        dir.chop(1);
    return dir;
}

// Captions and patterns alternate, parted by bars, so an entry must be added as a pair.
const QString kModelFilter = QStringLiteral("Models file (*.mod)|*.mod|Text file (*.txt)|*.txt|Any file (*.*)|*.*");

} // namespace model_editor

using namespace model_editor;

// The order matters: the menu bar must be in the layout before buildMenus fetches it, and
// buildMenus must have registered the actions before UpdateEnabling looks them up, since several
// of those lookups are used without a null test.
TModelEditorForm::TModelEditorForm(UiServices& ui, QWidget* parent) : QDialog(parent), ui_(ui), lexer_(new ModelsLexer)
{
    setObjectName(QStringLiteral("ModelEditorForm"));
    setWindowTitle(QStringLiteral("Model Editor"));
    resize(760, 560);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setMenuBar(new QMenuBar);

    ModelsMemo = new QsciScintilla;
    ModelsMemo->setObjectName(QStringLiteral("ModelsMemo"));
    // cp1252 has characters that Latin-1 lacks, such as the euro sign; UTF-8 mode lets the memo
    // hold them.
    ModelsMemo->setUtf8(true);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);  // 13 pixels on a 96 dpi screen
    ModelsMemo->setFont(font);
    // The memo now owns the lexer. It outlives a switch to no highlighting, so the menu can attach
    // the same one again.
    lexer_->setParent(ModelsMemo);
    lexer_->setDefaultFont(font);
    ModelsMemo->setLexer(lexer_);
    ModelsMemo->setWrapMode(QsciScintilla::WrapNone);
    ModelsMemo->setEdgeMode(QsciScintilla::EdgeLine);
    ModelsMemo->setEdgeColumn(80);
    ModelsMemo->setMarginType(mNumbers, QsciScintilla::NumberMargin);
    ModelsMemo->setMarginWidth(mNumbers, QStringLiteral("0000"));
    ModelsMemo->setFolding(QsciScintilla::BoxedTreeFoldStyle, mFolds);
    // An error line shows twice, by a background marker and by a squiggle. They are separate
    // Scintilla features, so clearErrorMarks has to remove both.
    ModelsMemo->markerDefine(QsciScintilla::Background, kErrorMarker);
    ModelsMemo->setMarkerBackgroundColor(QColor(255, 190, 190), kErrorMarker);
    ModelsMemo->indicatorDefine(QsciScintilla::SquiggleIndicator, kErrorIndicator);
    ModelsMemo->setIndicatorForegroundColor(QColor(220, 0, 0), kErrorIndicator);
    // Qt then emits a signal for a right click instead of opening the memo's built-in menu.
    ModelsMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(ModelsMemo, 1);

    auto* status = new QStatusBar;
    // Panel 0 shows the caret, panel 1 the modified state and panel 2 the check result, which also
    // takes the spare width.
    const int widths[3] = {50, 75, 200};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel;
        StatusPanels[i]->setMinimumWidth(widths[i]);
        status->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
    v->addWidget(status);

    // Filling the memo from code fires this too, so EditModelStr and EditModelFile reset the panel
    // after loading. Import doesn't, and its text rightly counts as a change.
    connect(ModelsMemo, &QsciScintilla::textChanged, this, [this] {
        ModelsMemo->setModified(true);
        StatusPanels[1]->setText(QStringLiteral("Modified"));
        UpdateEnabling();
    });
    connect(ModelsMemo, &QsciScintilla::cursorPositionChanged, this, [this](int line, int col) {
        StatusPanels[0]->setText(QString::number(line + 1) + QLatin1Char(':') + QString::number(col + 1));
        // The caret put on the error line by the check itself (reported
        // when the editor next updates) keeps the mark.
        if (marking_ || (line == markedLine_ && col == 0)) {
            markedLine_ = -1;
            return;
        }
        clearErrorMarks();
        StatusPanels[2]->clear();
    });
    connect(ModelsMemo, &QsciScintilla::selectionChanged, this, [this] { UpdateEnabling(); });
    connect(ModelsMemo, &QWidget::customContextMenuRequested, this, [this](QPoint at) { showContextMenu(at); });
    buildMenus();
    UpdateEnabling();
}

TModelEditorForm::~TModelEditorForm() = default;

// Creates an action and files it in actions_ under its caption without the ampersand: "P&rint" is
// found as "Print", and "R&eplace..." keeps its dots. Captions must therefore stay distinct once
// the ampersand is gone, and renaming one means changing the lookups too.
QAction* TModelEditorForm::addAction(const QString& caption, const QKeySequence& key, std::function<void()> fn)
{
    auto* a = new QAction(caption, this);
    if (!key.isEmpty())
        a->setShortcut(key);
    connect(a, &QAction::triggered, this, [fn = std::move(fn)] { fn(); });
    // The action is attached to the dialog as well as to a menu, so its shortcut belongs to the
    // whole window. The qualified name is needed because this method hides the base class's.
    QDialog::addAction(a);
    actions_.insert(QString(caption).remove(QLatin1Char('&')), a);
    return a;
}

void TModelEditorForm::buildMenus()
{
    auto* bar = static_cast<QMenuBar*>(layout()->menuBar());
    QsciScintilla* m = ModelsMemo;
    QMenu* file = bar->addMenu(QStringLiteral("F&ile"));
    // Kept in a variable because the same action appears twice, in the File menu and directly on
    // the bar.
    QAction* done = addAction(QStringLiteral("&Done"), QKeySequence(QStringLiteral("Ctrl+S")), [this] { accept(); });
    file->addAction(done);
    file->addAction(addAction(QStringLiteral("&Cancel"), {}, [this] { reject(); }));
    file->addSeparator();
    file->addAction(addAction(QStringLiteral("&Import"), QKeySequence(QStringLiteral("Ctrl+O")), [this] { Import(); }));
    file->addAction(addAction(QStringLiteral("&Export"), QKeySequence(QStringLiteral("Ctrl+E")), [this] { Export(); }));
    file->addSeparator();
    // Ctrl+P prints; Paste keeps Ctrl+V.
    file->addAction(addAction(QStringLiteral("P&rint"), QKeySequence(QStringLiteral("Ctrl+P")), [this] { printMemo(); }));
    file->addAction(addAction(QStringLiteral("&Print setup..."), {}, [this] {
        // The printer is made on first use and shared with printMemo, so the page settings chosen
        // here apply to the next print.
        if (!printer_)
            printer_ = std::make_unique<QsciPrinter>();
        QPageSetupDialog(printer_.get(), this).exec();
    }));

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->addAction(addAction(QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), [m] { m->undo(); }));
    edit->addAction(addAction(QStringLiteral("&Redo"), QKeySequence(QStringLiteral("Ctrl+Y")), [m] { m->redo(); }));
    edit->addSeparator();
    edit->addAction(addAction(QStringLiteral("&Cut"), QKeySequence(QStringLiteral("Ctrl+X")), [m] { m->cut(); }));
    edit->addAction(addAction(QStringLiteral("C&opy"), QKeySequence(QStringLiteral("Ctrl+C")), [m] { m->copy(); }));
    edit->addAction(addAction(QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), [m] { m->paste(); }));
    edit->addAction(addAction(QStringLiteral("&Select all"), QKeySequence(QStringLiteral("Ctrl+A")), [m] { m->selectAll(); }));
    edit->addSeparator();
    // Shifts the selected lines, or the caret's line when nothing is selected, for which
    // getSelection reports -1. The lambda holds a copy of the memo pointer because it runs long
    // after buildMenus has returned.
    auto indent = [m](int by) {
        int l0, c0, l1, c1;
        m->getSelection(&l0, &c0, &l1, &c1);
        if (l0 < 0) {
            m->getCursorPosition(&l0, &c0);
            l1 = l0;
        }
        // One undo step covers the whole block. An indentation of 1 reduced by 2 stops at 0.
        m->beginUndoAction();
        for (int l = std::min(l0, l1); l <= std::max(l0, l1); ++l)
            m->setIndentation(l, std::max(0, m->indentation(l) + by));
        m->endUndoAction();
    };
    edit->addAction(addAction(QStringLiteral("&Indent"), QKeySequence(QStringLiteral("Ctrl+I")), [indent] { indent(2); }));
    edit->addAction(addAction(QStringLiteral("U&nindent"), QKeySequence(QStringLiteral("Ctrl+U")), [indent] { indent(-2); }));
    edit->addAction(addAction(QStringLiteral("&Delete current line"), {}, [m] { m->SendScintilla(QsciScintilla::SCI_LINEDELETE); }));
    edit->addSeparator();
    edit->addAction(addAction(QStringLiteral("&Find"), QKeySequence(QStringLiteral("Ctrl+F")), [this] { find(); }));
    edit->addAction(addAction(QStringLiteral("R&eplace..."), QKeySequence(QStringLiteral("Ctrl+R")), [this] { replace(); }));

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // Qt toggles a checkable action before it emits triggered, so isChecked already gives the new
    // state. The same holds for Code Folding below.
    QAction* highlight = addAction(QStringLiteral("&Syntax highlight"), {}, [this] {
        ModelsMemo->setLexer(action(QStringLiteral("Syntax highlight"))->isChecked() ? lexer_ : nullptr);
    });
    highlight->setCheckable(true);
    highlight->setChecked(true);
    view->addAction(highlight);
    view->addAction(addAction(QStringLiteral("Select &Font..."), {}, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, ModelsMemo->font(), this);
        if (ok) {
            ModelsMemo->setFont(f);
            // While a lexer is attached its styles decide the font; the memo's own font serves
            // when highlighting is off. Both are set so that they agree.
            lexer_->setFont(f);
        }
    }));
    QAction* folding = addAction(QStringLiteral("&Code Folding"), {}, [this] {
        ModelsMemo->setFolding(action(QStringLiteral("Code Folding"))->isChecked() ? QsciScintilla::BoxedTreeFoldStyle
                                                                                   : QsciScintilla::NoFoldStyle,
                               mFolds);
    });
    folding->setCheckable(true);
    folding->setChecked(true);
    view->addAction(folding);

    QMenu* debug = bar->addMenu(QStringLiteral("De&bug"));
    // False asks for a check without the tester window, true opens it.
    debug->addAction(addAction(QStringLiteral("&Syntax"), QKeySequence(Qt::Key_F2), [this] { aDebugExecute(false); }));
    debug->addAction(addAction(QStringLiteral("&Test"), QKeySequence(Qt::Key_F3), [this] { aDebugExecute(true); }));
    bar->addAction(done);
    SetHelpContext(*this, 401);
    bar->addAction(addAction(QStringLiteral("&Help"), {}, [this] { ui_.showHelp(401); }));

    // The memo's own key bindings give way to the menus' keys: its Ctrl+U
    // would lower-case the selection while the menu says Unindent.
    QsciCommandSet* commands = m->standardCommands();
    // Must come after the last addAction, as it walks the registered actions. Every pass of the
    // inner loop takes the key from one command, whether it is the main or the alternate binding,
    // and boundTo returns null once none is left.
    for (const QAction* a : std::as_const(actions_)) {
        // An action without a shortcut has no first key to read.
        if (a->shortcut().isEmpty())
            continue;
        const int key = a->shortcut()[0].toCombined();
        while (QsciCommand* c = commands->boundTo(key)) {
            if (c->key() == key)
                c->setKey(0);
            else
                c->setAlternateKey(0);
        }
    }
}

// Builds the menu anew for each right click; it lives on the stack until exec returns. The entries
// at the top are the dialog's own actions, so they carry the enabled state set by UpdateEnabling
// and survive the menu.
void TModelEditorForm::showContextMenu(const QPoint& at)
{
    QMenu menu;
    for (const char* name : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select all"})
        menu.addAction(action(QString::fromLatin1(name)));
    menu.addSeparator();
    // The entry keeps the bare pointers, not copies of the texts, so name and args must be string
    // literals or otherwise outlive the menu.
    auto call = [this](QMenu* sub, const char* name, const char* args) {
        sub->addAction(QString::fromLatin1(name), this,
                       [this, name, args] { InsertCall(QString::fromLatin1(name), QString::fromLatin1(args)); });
    };
    auto plain = [this](QMenu* sub, const char* name) {
        sub->addAction(QString::fromLatin1(name), this, [this, name] { InsertName(QString::fromLatin1(name)); });
    };
    QMenu* time = menu.addMenu(QStringLiteral("Insert time functions"));
    for (const char* n : {"deriv", "deriv2", "prevval", "histdef"})
        call(time, n, "(x)");
    // These entries show just the name but insert the whole pattern: "delay(x,d,pol)" is listed as
    // "delay".
    for (const char* t : {"delay(x,d,pol)", "backval(x,t,pol)", "predval(x,t,pol)", "predtime(x,val,pol)", "histval(x,t)"}) {
        const QString text = QString::fromLatin1(t);
        time->addAction(text.section(QLatin1Char('('), 0, 0), this, [this, text] { InsertName(text); });
    }
    QMenu* math = menu.addMenu(QStringLiteral("Insert math functions"));
    QMenu* common = math->addMenu(QStringLiteral("common"));
    for (const char* n : {"sqrt", "recip", "sign", "deg", "rad"})
        call(common, n, "(x)");
    plain(common, "random");
    for (const char* n : {"min", "max", "norm"})
        call(common, n, "(x1,x2,...)");
    QMenu* trig = math->addMenu(QStringLiteral("sin..atanh"));
    for (const char* n : {"sin", "cos", "tan", "asin", "acos", "atan", "cosh", "sinh", "tanh", "acosh", "asinh", "atanh"})
        call(trig, n, "(x)");
    call(trig, "atan2", "(x,y)");
    QMenu* explog = math->addMenu(QStringLiteral("exp/log"));
    for (const char* n : {"exp", "ln", "log10", "log2"})
        call(explog, n, "(x)");
    QMenu* integer = math->addMenu(QStringLiteral("integer"));
    for (const char* n : {"round", "trunc", "fract", "factorial"})
        call(integer, n, "(x)");
    for (const char* n : {"binom", "permut"})
        call(integer, n, "(x,y)");
    QMenu* calculus = math->addMenu(QStringLiteral("calculus"));
    // The caption is also the key that InsertCalculus passes to CalculusText, so the two must keep
    // the same spelling.
    for (const char* n : {"integral", "integral lim", "laplace", "laplace lim", "diffeq"})
        calculus->addAction(QString::fromLatin1(n), this, [this, n] { InsertCalculus(QString::fromLatin1(n)); });
    QMenu* logical = math->addMenu(QStringLiteral("logical"));
    call(logical, "bool", "(x)");
    for (const char* n : {"and", "or", "nand", "nor", "xor"})
        call(logical, n, "(x1,x2,...)");
    QMenu* loops = menu.addMenu(QStringLiteral("Insert loop controls"));
    using S = ModelEditorText::Statement;
    // Pairs each menu label with its statement. The enum travels as an int and InsertStatement
    // casts it back.
    const std::pair<const char*, S> statements[] = {
        {"for - endfor", S::For},         {"if - endif", S::IfThen},       {"if - else- endif", S::IfElse},
        {"if - elsif - endif", S::IfElsif}, {"while - endwhile", S::While}, {"combine - endcombine", S::Combine}};
    for (const auto& statement : statements)
        loops->addAction(QString::fromLatin1(statement.first), this,
                         [this, which = statement.second] { InsertStatement(int(which)); });
    QMenu* vars = menu.addMenu(QStringLiteral("Insert time variables"));
    for (const char* n : {"t", "timestep", "prevtime", "endtime", "fullstep", "maxstep", "minstep", "starttime",
                          "stoptime", "startstep"})
        plain(vars, n);
    QMenu* constants = menu.addMenu(QStringLiteral("Insert constants"));
    for (const char* n : {"pi", "inf", "undefined", "false", "true", "no", "yes", "open", "closed", "off", "on"})
        plain(constants, n);
    // The signal gives the position in the memo's coordinates, while exec wants screen
    // coordinates.
    menu.exec(ModelsMemo->mapToGlobal(at));
}

// ---- text ----

QByteArray TModelEditorForm::MemoBytes() const { return toBytes(ModelsMemo->text()); }

// Sets the line-end mode from the text, because eol() and with it memoLines rely on that mode.
// Existing breaks aren't converted, so unedited text keeps the ones it came with.
void TModelEditorForm::SetMemoBytes(const QByteArray& bytes)
{
    const QString text = fromBytes(bytes);
    // The pair has to be tested first, since "\r\n" also contains "\r". Text with no break at all
    // gets the Unix mode.
    ModelsMemo->setEolMode(text.contains(QStringLiteral("\r\n")) ? QsciScintilla::EolWindows
                           : text.contains(QLatin1Char('\r'))     ? QsciScintilla::EolMac
                                                                  : QsciScintilla::EolUnix);
    ModelsMemo->setText(text);
}

// Gives the break that memoLines splits on and setMemoLines joins with. Using one source for both
// makes an unchanged list come back as the same text.
QString TModelEditorForm::eol() const
{
    switch (ModelsMemo->eolMode()) {
    case QsciScintilla::EolWindows:
        return QStringLiteral("\r\n");
    case QsciScintilla::EolMac:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\n");
    }
}

// A final break yields an empty last element, so "a\n" becomes "a" and "", and joining restores
// the break.
QStringList TModelEditorForm::memoLines() const { return ModelsMemo->text().split(eol()); }

// Replaces the selected whole instead of calling setText, which would empty the undo history. The
// grouping makes one Undo restore the former text.
void TModelEditorForm::setMemoLines(const QStringList& lines, int caretLine, int caretColumn)
{
    const int top = ModelsMemo->firstVisibleLine();
    ModelsMemo->beginUndoAction();
    ModelsMemo->selectAll();
    ModelsMemo->replaceSelectedText(lines.join(eol()));
    ModelsMemo->endUndoAction();
    // The scroll position is restored first; setting the caret afterwards may still scroll, so
    // that the caret is in view.
    ModelsMemo->setFirstVisibleLine(top);
    ModelsMemo->setCursorPosition(caretLine, caretColumn);
}

bool TModelEditorForm::memoBlank() const { return ModelsMemo->text().trimmed().isEmpty(); }

// The memo is filled only after the read has succeeded, so a failure leaves the present text
// alone. The user has been told by the time false is returned.
bool TModelEditorForm::LoadFile(const QString& fileName)
{
    QByteArray bytes;
    try {
        bytes = ReadBoundedFile(fileName, kMaxModelTextBytes, "model text");
    } catch (const common::InputTooLarge& e) {
        ShowError2(ui_, QStringLiteral("Cannot read file"), QString::fromStdString(e.what()));
        return false;
    } catch (const common::FileReadError&) {
        ShowError2(ui_, QStringLiteral("Cannot read file"), fileName);
        return false;
    }
    SetMemoBytes(bytes);
    return true;
}

bool TModelEditorForm::SaveFile(const QString& fileName)
{
    // The bytes need a variable of their own, because the view passed to the writer points into
    // them.
    const QByteArray bytes = MemoBytes();
    try {
        common::writeFileAtomically(fileName.toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())));
    } catch (const std::exception& e) {
        ShowError2(ui_, QStringLiteral("Cannot write file ") + fileName, QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

// ---- uses ----

bool TModelEditorForm::EditModelStr(QByteArray& text, int& topLine)
{
    // text and topLine are both input and output, and change only when the dialog is accepted.
    // Filling the memo sets the Modified panel through textChanged, so the resets must follow it.
    SetMemoBytes(text);
    ModelsMemo->setFirstVisibleLine(std::max(0, topLine));
    ModelsMemo->setModified(false);
    StatusPanels[1]->clear();
    StatusPanels[2]->clear();
    UpdateEnabling();
    if (exec() != QDialog::Accepted)
        return false;
    text = MemoBytes();
    topLine = ModelsMemo->firstVisibleLine();
    return true;
}

// For an existing file, a failed read ends the call before the dialog opens, so Done can't
// overwrite that file with unrelated text. For a new one the name is asked after editing and
// fileName is just the suggestion.
void TModelEditorForm::EditModelFile(const QString& fileName, bool isNew)
{
    if (isNew) {
        QByteArray help;
        // The template is RTF and is reduced to plain text. Going through bytes lets SetMemoBytes
        // choose the line-end mode here as well. Without a template the memo stays as it was.
        if (LoadModelTemplate && LoadModelTemplate(help))
            SetMemoBytes(toBytes(RtfToPlainText(std::string_view(help.constData(), size_t(help.size())))));
    } else if (!LoadFile(fileName)) {
        return;
    }
    ModelsMemo->setModified(false);
    StatusPanels[1]->clear();
    StatusPanels[2]->clear();
    UpdateEnabling();
    if (exec() != QDialog::Accepted)
        return;
    if (!isNew) {
        SaveFile(fileName);
        return;
    }
    const QString target = ui_.saveFileName(QStringLiteral("Save As"),
                                            QFileInfo(fileName).absolutePath() + QLatin1Char('/') +
                                                QFileInfo(fileName).fileName(),
                                            QStringLiteral("Model files (*.mod)|*.mod|All files|*.*"));
    if (target.isEmpty())
        return;
    // A name typed without an extension gets one: "pump" is saved as "pump.mod", while "pump.txt"
    // is kept.
    SaveFile(QFileInfo(target).suffix().isEmpty() ? target + QStringLiteral(".mod") : target);
}

void TModelEditorForm::Import()
{
    // ModFileDir is stripped of its trailing separators here, whereas Export needs one there to
    // append the name.
    const QString name = ui_.openFileName(QStringLiteral("Open Model"), folderOf(ModFileDir), kModelFilter);
    if (!name.isEmpty())
        LoadFile(name);
}

void TModelEditorForm::Export()
{
    if (memoBlank())
        return;
    // The suggested file name is the model's own name as read from the text.
    const QString modelName = TModelReader().GetModelName(ModelsMemo->text());
    QString name = ui_.saveFileName(QStringLiteral("Save Model"), ModFileDir + modelName, kModelFilter);
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".mod");
    // The model takes the name of the chosen file before saving, so the two agree. This changes
    // the memo too, as a step that can be undone. If there is nothing to rename, the text is saved
    // unchanged.
    RenameModel(QString::fromStdString(ExtractBaseName(name.toStdString())));
    SaveFile(name);
}

bool TModelEditorForm::RenameModel(const QString& name)
{
    // Works on a copy of the lines; when ModelEditorText reports failure the memo isn't touched
    // and gains no undo step.
    QStringList lines = memoLines();
    if (!ModelEditorText::RenameModel(lines, name))
        return false;
    int line, col;
    ModelsMemo->getCursorPosition(&line, &col);
    // The caret returns to its line but at column 0, since the old column may no longer fit a line
    // that has changed.
    setMemoLines(lines, line, 0);
    return true;
}

// ---- the checks ----

void TModelEditorForm::clearErrorMarks()
{
    // Forgetting the marked line also ends the exemption in the caret handler.
    markedLine_ = -1;
    ModelsMemo->markerDeleteAll(kErrorMarker);
    ModelsMemo->clearIndicatorRange(0, 0, std::max(0, ModelsMemo->lines() - 1),
                                    ModelsMemo->lineLength(std::max(0, ModelsMemo->lines() - 1)), kErrorIndicator);
}

// Takes a line counted from 0. marking_ covers caret reports that arrive during the calls,
// markedLine_ the one that comes later.
void TModelEditorForm::markErrorLine(int line)
{
    marking_ = true;
    ModelsMemo->setFirstVisibleLine(line);
    ModelsMemo->setCursorPosition(line, 0);
    ModelsMemo->markerAdd(line, kErrorMarker);
    ModelsMemo->fillIndicatorRange(line, 0, line, ModelsMemo->text(line).size(), kErrorIndicator);
    marking_ = false;
    // Set last, because the caret handler resets markedLine_ to -1 when it runs while marking_ is
    // on.
    markedLine_ = line;
}

int TModelEditorForm::ErrorMarkLine() const
{
    // The first argument is the line to start from, the second a mask of marker numbers. The
    // result is -1 when no line is marked.
    const int line = ModelsMemo->markerFindNext(0, 1 << kErrorMarker);
    return line;
}

// The old marks and result go first, so whatever shows afterwards belongs to this check. A blank
// memo is left alone. ShowOutcome is optional and receives the result in words as well.
void TModelEditorForm::aDebugExecute(bool show)
{
    if (memoBlank())
        return;
    clearErrorMarks();
    StatusPanels[2]->clear();
    StatusPanels[2]->setToolTip(QString());
    // Only the plain syntax check can do without an engine; the tester window opens regardless. An
    // unset EngineSet counts as an engine being there.
    if (!show && TesterHost.EngineSet && !TesterHost.EngineSet()) {
        builtInSyntaxCheck();
        return;
    }
    // The tester lives for this one check, and its temporary folder goes with it on return.
    TModelDebugForm tester(ui_, TesterHost, this);
    int errorLine = -1;
    const bool ok = tester.TestModel(ModelsMemo->text(), errorLine, show);
    const auto outcome = [this](const QString& text) {
        if (ShowOutcome)
            ShowOutcome(text);
    };
    // Must be asked before ok, because TestModel also returns true when a run never reached a
    // listing.
    if (!tester.Problem().isEmpty()) {
        outcome(QStringLiteral("Model check not done"));
        ShowError(ui_, tester.Problem());
        return;
    }
    if (ok) {
        StatusPanels[2]->setText(QStringLiteral("No syntax error found"));
        outcome(StatusPanels[2]->text());
    } else if (errorLine < 0) {
        outcome(QStringLiteral("Syntax error identified but not found by Zod."));
        ShowError2(ui_, QStringLiteral("Syntax error identified but not found by Zod."),
                   QStringLiteral("Check carefully loop controls."));
    } else {
        markErrorLine(errorLine);
        StatusPanels[2]->setText(QStringLiteral("Syntax error found in line ") + QString::number(errorLine + 1));
        outcome(StatusPanels[2]->text());
    }
}

// Stands in for the engine run and ends in one of three ways: no error, an error without a line,
// or a marked line.
void TModelEditorForm::builtInSyntaxCheck()
{
    const QString text = ModelsMemo->text();
    const BuiltInCheck check = CheckWithBuiltInCompiler(text, PrepareTester(text));
    const auto outcome = [this](const QString& t) {
        if (ShowOutcome)
            ShowOutcome(t);
    };
    if (check.Ok) {
        StatusPanels[2]->setText(QStringLiteral("No syntax error found"));
        outcome(StatusPanels[2]->text());
        return;
    }
    // The compiler's own words stay at hand on the status panel.
    StatusPanels[2]->setToolTip(check.Messages.join(QLatin1Char('\n')));
    // Here the compiler's messages go into the box, as there is no line to show.
    if (check.ErrorLine < 0) {
        outcome(QStringLiteral("Model check not done"));
        ShowError2(ui_, QStringLiteral("The model does not compile:"), check.Messages.join(QLatin1Char('\n')));
        return;
    }
    markErrorLine(check.ErrorLine);
    StatusPanels[2]->setText(QStringLiteral("Syntax error found in line ") + QString::number(check.ErrorLine + 1));
    // value(0) gives an empty text when the list has no messages, where an index would be out of
    // range.
    outcome(StatusPanels[2]->text() + QStringLiteral(": ") + check.Messages.value(0));
}

// ---- inserts ----

void TModelEditorForm::InsertCall(const QString& name, const QString& args)
{
    QStringList lines = memoLines();
    int l0, c0, l1, c1;
    ModelsMemo->getSelection(&l0, &c0, &l1, &c1);
    // Without a selection both ends are set to the caret, so ModelEditorText gets an empty range
    // at that point.
    const bool selected = l0 >= 0 && ModelsMemo->hasSelectedText();
    if (!selected) {
        ModelsMemo->getCursorPosition(&l0, &c0);
        l1 = l0;
        c1 = c0;
    }
    ModelEditorText::InsertCall(lines, {l0, c0}, {l1, c1}, selected, name, args);
    // The caret goes to the start of the insert, not behind it.
    setMemoLines(lines, l0, c0);
}

void TModelEditorForm::InsertName(const QString& name) { InsertCall(name, QString()); }

void TModelEditorForm::InsertCalculus(const QString& caption)
{
    QString text, reminder;
    // A caption that CalculusText doesn't accept leaves the memo unchanged.
    if (!ModelEditorText::CalculusText(caption, text, reminder))
        return;
    QStringList lines = memoLines();
    int l0, c0, l1, c1;
    ModelsMemo->getSelection(&l0, &c0, &l1, &c1);
    if (l0 < 0 || !ModelsMemo->hasSelectedText())
        ModelsMemo->getCursorPosition(&l0, &c0);
    ModelEditorText::InsertWithReminder(lines, {l0, c0}, text, reminder);
    setMemoLines(lines, l0 + 1, c0);
}

// which must be the int value of a ModelEditorText::Statement. Of a selection just the start is
// used, as the insertion point.
void TModelEditorForm::InsertStatement(int which)
{
    QStringList lines = memoLines();
    int l0, c0, l1, c1;
    ModelsMemo->getSelection(&l0, &c0, &l1, &c1);
    if (l0 < 0 || !ModelsMemo->hasSelectedText())
        ModelsMemo->getCursorPosition(&l0, &c0);
    ModelEditorText::InsertStatement(lines, {l0, c0}, ModelEditorText::Statement(which));
    setMemoLines(lines, l0, c0);
}

// ---- find, replace, print ----

void TModelEditorForm::find()
{
    // Selected text becomes the proposal, otherwise the last search text does.
    if (ModelsMemo->hasSelectedText())
        findText_ = ModelsMemo->selectedText();
    QString text = findText_;
    if (!ui_.inputQuery(QStringLiteral("Find"), QStringLiteral("Text to find:"), text) || text.isEmpty())
        return;
    findText_ = text;
    int line, col;
    ModelsMemo->getCursorPosition(&line, &col);
    // The search is plain text, ignores case, and runs forward from the caret without wrapping. A
    // hit is selected with the caret at its end, so repeating Find moves on to the next one.
    if (!ModelsMemo->findFirst(text, false, false, false, false, true, line, col))
        ShowInformation(ui_, QStringLiteral("Finished searching the document. The search item was not found."));
}

void TModelEditorForm::replace()
{
    if (ModelsMemo->hasSelectedText())
        findText_ = ModelsMemo->selectedText();
    QString what = findText_, with = replaceText_;
    if (!ui_.inputQuery(QStringLiteral("Replace"), QStringLiteral("Text to find:"), what) || what.isEmpty())
        return;
    // An empty replacement is accepted and deletes the hits, whereas an empty search text ends the
    // command. The new texts are remembered once both questions are answered.
    if (!ui_.inputQuery(QStringLiteral("Replace"), QStringLiteral("Replace with:"), with))
        return;
    findText_ = what;
    replaceText_ = with;
    int line, col;
    ModelsMemo->getCursorPosition(&line, &col);
    bool any = false;
    ModelsMemo->beginUndoAction();
    // Replaces from the caret to the end of the text. The search resumes behind each replacement
    // and doesn't wrap, so turning "a" into "aa" still comes to an end. One Undo takes back the
    // lot.
    for (bool found = ModelsMemo->findFirst(what, false, false, false, false, true, line, col); found;
         found = ModelsMemo->findNext()) {
        ModelsMemo->replace(with);
        any = true;
    }
    ModelsMemo->endUndoAction();
    if (!any)
        ShowInformation(ui_, QStringLiteral("Text not found"));
}

void TModelEditorForm::printMemo()
{
    if (memoBlank())
        return;
    if (!printer_)
        printer_ = std::make_unique<QsciPrinter>();
    QPrintDialog dialog(printer_.get(), this);
    if (dialog.exec() == QDialog::Accepted)
        printer_->printRange(ModelsMemo);
}

// Sets what the menus offer from the text, the selection, the clipboard and the undo history. It
// runs on every text or selection change and after the edit methods load their text.
void TModelEditorForm::UpdateEnabling()
{
    const bool text = !memoBlank();
    // The names are captions without the ampersand, as addAction files them. A name with no action
    // is passed over here, but the lookups below must succeed.
    for (const char* name : {"Export", "Print", "Select all", "Indent", "Unindent", "Delete current line", "Find",
                             "Replace...", "Code Folding", "Syntax", "Test"})
        if (QAction* a = action(QString::fromLatin1(name)))
            a->setEnabled(text);
    const bool selected = ModelsMemo->hasSelectedText();
    action(QStringLiteral("Cut"))->setEnabled(selected);
    action(QStringLiteral("Copy"))->setEnabled(selected);
    action(QStringLiteral("Paste"))->setEnabled(!QApplication::clipboard()->text().isEmpty());
    action(QStringLiteral("Undo"))->setEnabled(ModelsMemo->isUndoAvailable());
    action(QStringLiteral("Redo"))->setEnabled(ModelsMemo->isRedoAvailable());
}

} // namespace rz
