/*
 * Runs one text window as a read-only viewer, an editor of a caller's text, or an editor of files.
 * Configure picks the mode, after which the dialog runs modally and the text is cleared when it
 * ends. Rich text goes in through SetRichText and AppendRichText, which turn parsed paragraphs
 * into document blocks, and comes out through GetRichText. The file name fn_ decides how SaveFile
 * writes, and tm_ decides whether closing asks about unsaved changes. Find and replace boxes are
 * made on first use and work on the same document through FindNext and ReplaceText.
 */
#include "dialogs/help/RichText.h"
#include "dialogs/help/gui/HelpForm.h"
#include "dialogs/help/gui/FindReplaceBox.h"
#include "services/gui/HelpContext.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "dialogs/help/HelpStore.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"
#include "services/UiServices.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QVBoxLayout>

#include <cmath>

namespace rz {

namespace help_form {

// The length is passed along with the pointer, so a zero byte inside the text does not cut it
// short.
QString fromBytes(const QByteArray& bytes)
{
    return QString::fromStdU16String(common::cp1252ToUtf16(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

QByteArray toBytes(const QString& text)
{
    return QByteArray::fromStdString(
        common::utf16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()))));
}

// Turns a run's style into Qt's. Sizes are kept in half points, so 25 becomes 12.5 points. Without
// a font name the family stays unset and the document's default font shows through.
QTextCharFormat runFormat(const RichRun& r)
{
    QTextCharFormat f;
    if (!r.Font.isEmpty())
        f.setFontFamilies(QStringList{r.Font});
    f.setFontPointSize(r.HalfPoints / 2.0);
    f.setFontWeight(r.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(r.Italic);
    f.setFontUnderline(r.Underline);
    f.setFontStrikeOut(r.Strike);
    return f;
}

// The paragraphs inserted at the cursor; the first goes into the cursor's
// block.
void insertParagraphs(QTextCursor& c, const RichDocument& doc)
{
    // Starts from the list the cursor already stands in, if there is one, so that bullets inserted
    // there carry it on.
    QTextList* list = c.block().textList();
    for (size_t k = 0; k < doc.size(); ++k) {
        const RichParagraph& p = doc[k];
        if (k > 0)
            c.insertBlock(QTextBlockFormat());
        // Neighbouring bullets share one list. A block already in a list keeps it, otherwise it
        // joins the list of the bullet before, and only without either is a new list made.
        if (p.Bullet) {
            if (QTextList* own = c.block().textList())
                list = own;
            else if (list)
                list->add(c.block());
            else
                list = c.createList(QTextListFormat::ListDisc);
        } else {
            // The cursor's block may still belong to a list. Leaving the list and resetting the
            // block format drops both the bullet and its indent.
            if (QTextList* own = c.block().textList())
                own->remove(c.block());
            c.setBlockFormat(QTextBlockFormat());
            // A plain paragraph ends the list: bullet, bullet, plain, bullet gives two lists, the
            // first with two items.
            list = nullptr;
        }
        for (const RichRun& r : p.Runs)
            c.insertText(r.Text, runFormat(r));
    }
}

} // namespace help_form

using namespace help_form;

THelpForm::THelpForm(UiServices& ui, QWidget* parent) : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Helper"));
    if (parent) {
        const QRect r = parent->geometry();
        // Takes about three quarters of the parent's size, set in by a sixth. A parent 1200 wide
        // gives a left offset of 200 and a width of 900.
        setGeometry(r.left() + r.width() / 6, r.top() + r.height() / 6, r.width() / 4 * 3, r.height() / 4 * 3);
    } else {
        resize(640, 480);
    }
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // Must come before buildMenus, which fetches this bar back from the layout.
    v->setMenuBar(new QMenuBar);
    HelpMemo = new QTextEdit;
    HelpMemo->setObjectName(QStringLiteral("HelpMemo"));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    // The size is in pixels, so the font has no point size of its own; GetRichText has to ask
    // QFontInfo for it.
    font.setPixelSize(13);
    HelpMemo->setFont(font);
    HelpMemo->document()->setDefaultFont(font);
    HelpMemo->setTabChangesFocus(false);
    HelpMemo->setAcceptRichText(true);
    HelpMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(HelpMemo, 1);
    StatusBar = new QStatusBar;
    const int widths[3] = {80, 80, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel;
        StatusPanels[i]->setMinimumWidth(widths[i]);
        if (i < 2)
            StatusPanels[i]->setAlignment(Qt::AlignCenter);
        StatusBar->addWidget(StatusPanels[i]);
    }
    v->addWidget(StatusBar);
    buildMenus();
    connect(HelpMemo, &QWidget::customContextMenuRequested, this, [this](QPoint at) { showContextMenu(at); });
    connect(HelpMemo, &QTextEdit::cursorPositionChanged, this, [this] { UpdateStatus(); });
    connect(HelpMemo->document(), &QTextDocument::modificationChanged, this, [this] { UpdateStatus(); });
    // Comes after buildMenus so that the Word Wrap item exists and its check mark can be set to
    // match.
    SetWordWrap(false);
}

THelpForm::~THelpForm() = default;

// Looks an item up by its caption without the ampersands, so "Save &As..." is found as "Save
// As...". Gives null when nothing matches. Configure uses the results untested, so a caption
// changed in buildMenus must be changed there and in showContextMenu too.
QAction* THelpForm::action(const QString& caption) const
{
    for (QAction* a : findChildren<QAction*>())
        if (QString(a->text()).remove(QLatin1Char('&')) == caption)
            return a;
    return nullptr;
}

// Makes an action owned by the form, which is what lets action() find it among the children. A
// null menu leaves the placing to the caller, as for Done and Help, which sit directly on the menu
// bar.
QAction* THelpForm::addItem(QMenu* menu, const QString& caption, const QKeySequence& key, std::function<void()> fn)
{
    auto* a = new QAction(caption, this);
    if (!key.isEmpty())
        a->setShortcut(key);
    connect(a, &QAction::triggered, this, [fn = std::move(fn)] { fn(); });
    // Adding the action to the dialog as well ties its shortcut to the window and not just to the
    // menu.
    QDialog::addAction(a);
    if (menu)
        menu->addAction(a);
    return a;
}

void THelpForm::buildMenus()
{
    auto* bar = static_cast<QMenuBar*>(layout()->menuBar());
    fileMenu_ = bar->addMenu(QStringLiteral("&File"));
    addItem(fileMenu_, QStringLiteral("&New"), {}, [this] { SetRichText({}); })->setVisible(false);
    addItem(fileMenu_, QStringLiteral("&Open..."), QKeySequence(QStringLiteral("Ctrl+O")), [this] { Open(); });
    addItem(fileMenu_, QStringLiteral("&Save"), {}, [this] {
        // The modified mark is cleared only after a successful save, so a failed or cancelled one
        // still leads to the question on closing.
        if (SaveFile())
            HelpMemo->document()->setModified(false);
    });
    addItem(fileMenu_, QStringLiteral("Save &As..."), {}, [this] { SaveFileAs(); });
    printSeparator_ = fileMenu_->addSeparator();
    addItem(fileMenu_, QStringLiteral("&Print..."), QKeySequence(QStringLiteral("Ctrl+P")), [this] { print(); });
    addItem(fileMenu_, QStringLiteral("Print &Setup..."), {}, [this] {
        // The printer is made on first use and shared with print(), so what is set up here holds
        // for later printing.
        if (!printer_)
            printer_ = std::make_unique<QPrinter>();
        QPageSetupDialog(printer_.get(), this).exec();
    });
    fileMenu_->addSeparator();
    // Configure changes this item's caption between Exit and Cancel, so it is found by its object
    // name and not through action().
    addItem(fileMenu_, QStringLiteral("E&xit"), {}, [this] { Exit(); })->setObjectName(QStringLiteral("hmExit"));

    editMenu_ = bar->addMenu(QStringLiteral("&Edit"));
    QTextEdit* m = HelpMemo;
    addItem(editMenu_, QStringLiteral("&Undo"), QKeySequence(Qt::ALT | Qt::Key_Backspace), [m] { m->undo(); });
    editMenu_->addSeparator();
    addItem(editMenu_, QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")), [m] { m->cut(); });
    addItem(editMenu_, QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")), [m] { m->copy(); });
    addItem(editMenu_, QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), [m] { m->paste(); });
    addItem(editMenu_, QStringLiteral("Select &All"), QKeySequence(QStringLiteral("Ctrl+A")), [m] { m->selectAll(); });
    editMenu_->addSeparator();
    addItem(editMenu_, QStringLiteral("&Find..."), QKeySequence(QStringLiteral("Ctrl+F")), [this] { ShowFind(); });
    addItem(editMenu_, QStringLiteral("&Replace..."), QKeySequence(QStringLiteral("Ctrl+R")),
            [this] { ShowReplace(); });

    QMenu* character = bar->addMenu(QStringLiteral("&Character"));
    // The wanted state comes from ww_, not from the item's check mark. SetWordWrap then sets the
    // mark, which emits no triggered signal and so does not come back here.
    QAction* wrap = addItem(character, QStringLiteral("&Word Wrap"), {}, [this] { SetWordWrap(!ww_); });
    wrap->setCheckable(true);
    addItem(character, QStringLiteral("&Font..."), {}, [this] { chooseFont(false); });
    doneMenu_ = addItem(nullptr, QStringLiteral("&Done"), {}, [this] { Done(); });
    bar->addAction(doneMenu_);
    // The same number serves here and in the Help item below; change both together.
    SetHelpContext(*this, 208);
    bar->addAction(addItem(nullptr, QStringLiteral("Help"), {}, [this] { ui_.showHelp(208); }));
}

// Shows the editing menu at the pointer; a read-only text gets none. The edit items are the form's
// own actions, borrowed by name, and outlive this local menu. The style items belong to the menu
// and go with it.
void THelpForm::showContextMenu(const QPoint& at)
{
    if (HelpMemo->isReadOnly())
        return;
    QMenu menu;
    for (const char* name : {"Undo", "Cut", "Copy", "Paste", "Select All"})
        menu.addAction(action(QString::fromLatin1(name)));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Select &Font..."), this, [this] { chooseFont(true); });
    // Adds one checkable style item. test reads the format at the cursor for the check mark, and
    // apply writes a single property into an empty format. Merging that format changes the one
    // property and leaves font, size and other styles of the selection as they are.
    auto toggle = [this, &menu](const QString& caption, const QKeySequence& key, auto test, auto apply) {
        QAction* a = menu.addAction(caption);
        a->setShortcut(key);
        a->setCheckable(true);
        a->setChecked(test(HelpMemo->currentCharFormat()));
        // apply is captured by value because the click comes after this lambda has returned.
        connect(a, &QAction::triggered, this, [this, apply](bool on) {
            QTextCharFormat f;
            apply(f, on);
            HelpMemo->mergeCurrentCharFormat(f);
        });
    };
    toggle(QStringLiteral("&Bold"), QKeySequence(QStringLiteral("Ctrl+B")),
           [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; },
           [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    toggle(QStringLiteral("&Italic"), QKeySequence(QStringLiteral("Ctrl+I")),
           [](const QTextCharFormat& f) { return f.fontItalic(); },
           [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
    toggle(QStringLiteral("&Underline"), QKeySequence(QStringLiteral("Ctrl+U")),
           [](const QTextCharFormat& f) { return f.fontUnderline(); },
           [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
    toggle(QStringLiteral("&Strikeout"), {}, [](const QTextCharFormat& f) { return f.fontStrikeOut(); },
           [](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); });
    QAction* bullets = menu.addAction(QStringLiteral("&Bullets"));
    bullets->setCheckable(true);
    bullets->setChecked(HelpMemo->textCursor().currentList() != nullptr);
    connect(bullets, &QAction::triggered, this, [this](bool on) {
        QTextCursor c = HelpMemo->textCursor();
        if (on) {
            c.createList(QTextListFormat::ListDisc);
        } else if (QTextList* l = c.currentList()) {
            // Takes the cursor's block out of its list and resets the block format, since the
            // list's indent would otherwise remain.
            l->remove(c.block());
            c.setBlockFormat(QTextBlockFormat());
        }
    });
    menu.exec(HelpMemo->mapToGlobal(at));
}

// ---- rich text ----

void THelpForm::SetRichText(const QByteArray& text)
{
    HelpMemo->clear();
    if (!IsRichText(text)) {
        QString plain = fromBytes(text);
        // The document holds single line feeds; SaveFile puts the carriage returns back when it
        // writes plain text.
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        HelpMemo->setPlainText(plain);
        return;
    }
    QTextCursor c(HelpMemo->document());
    // The edit block makes the whole insertion one undo step.
    c.beginEditBlock();
    insertParagraphs(c, ReadRichText(text));
    c.endEditBlock();
    HelpMemo->moveCursor(QTextCursor::Start);
}

// Adds a text below what is there. In an empty document the first paragraph uses the existing
// block, so no blank line appears on top. The cursor is left at the end; showEvent brings it back
// to the start.
void THelpForm::AppendRichText(const QByteArray& text)
{
    QTextCursor c(HelpMemo->document());
    c.movePosition(QTextCursor::End);
    c.beginEditBlock();
    if (!HelpMemo->document()->isEmpty())
        c.insertBlock(QTextBlockFormat());
    if (IsRichText(text)) {
        insertParagraphs(c, ReadRichText(text));
    } else {
        QString plain = fromBytes(text);
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        c.setBlockFormat(QTextBlockFormat());
        // The empty format keeps plain text from taking on the style of the run before it.
        c.insertText(plain, QTextCharFormat());
    }
    c.endEditBlock();
    HelpMemo->setTextCursor(c);
}

// Walks the blocks and their fragments and builds one paragraph per block. An empty block gives a
// paragraph without runs, so blank lines survive. What the fragments leave unset is filled from
// the default font, so each run written has a family and a size.
QByteArray THelpForm::GetRichText() const
{
    const QFont base = HelpMemo->document()->defaultFont();
    // QFontInfo gives the point size of the font really used; the default font is set in pixels
    // and would itself report -1.
    const double basePoints = QFontInfo(base).pointSizeF();
    RichDocument doc;
    for (QTextBlock b = HelpMemo->document()->begin(); b.isValid(); b = b.next()) {
        RichParagraph p;
        p.Bullet = b.textList() != nullptr;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat f = frag.charFormat();
            RichRun r;
            r.Text = frag.text();
            // A line separator is a break inside a paragraph; a space in its place keeps the words
            // on both sides apart.
            r.Text.replace(QChar::LineSeparator, QLatin1Char(' '));
            const QStringList families = f.fontFamilies().toStringList();
            r.Font = families.isEmpty() ? base.family() : families.first();
            const double points = f.fontPointSize() > 0 ? f.fontPointSize() : basePoints;
            // Rounds to the nearest half point and never below 1: 10.25 points give 20.5, stored
            // as 21.
            r.HalfPoints = std::max(1, int(std::lround(points * 2)));
            r.Bold = f.fontWeight() >= QFont::Bold;
            r.Italic = f.fontItalic();
            r.Underline = f.fontUnderline();
            r.Strike = f.fontStrikeOut();
            // Qt may split text of one look into several fragments. Joining equal neighbours keeps
            // the written text short.
            if (!p.Runs.empty() && p.Runs.back().SameStyle(r))
                p.Runs.back().Text += r.Text;
            else
                p.Runs.push_back(r);
        }
        doc.push_back(p);
    }
    return WriteRichText(doc);
}

// ---- modes ----

void THelpForm::Configure(Mode mode, const QString& caption)
{
    mode_ = mode;
    const bool viewer = mode == Mode::Viewer, text = mode == Mode::TextEditor, file = mode == Mode::FileEditor;
    HelpMemo->setReadOnly(viewer);
    doneMenu_->setVisible(text);
    action(QStringLiteral("Open..."))->setVisible(file);
    action(QStringLiteral("Save"))->setVisible(file);
    // Save starts disabled, as do printing and the Edit menu in file mode; openSupportHelp enables
    // them once a text is loaded.
    action(QStringLiteral("Save"))->setEnabled(false);
    action(QStringLiteral("Save As..."))->setVisible(false);
    action(QStringLiteral("New"))->setVisible(false);
    printSeparator_->setVisible(file);
    action(QStringLiteral("Print..."))->setEnabled(!file);
    editMenu_->setEnabled(!file);
    StatusBar->setVisible(!viewer);
    findChild<QAction*>(QStringLiteral("hmExit"))->setText(text ? QStringLiteral("&Cancel") : QStringLiteral("E&xit"));
    setWindowTitle(viewer ? QStringLiteral("Help Viewer")
                   : text ? (caption.isEmpty() ? QStringLiteral("Help Editor") : caption)
                          : QStringLiteral("Help Editor"));
    SetWordWrap(ww_);
    fn_.clear();
    // A folder here gives the file dialogs a place to start. SaveFile recognises that it names no
    // file and asks for a name instead.
    if (file)
        fn_ = UspFileDir;
}

void THelpForm::SetWordWrap(bool on)
{
    ww_ = on;
    HelpMemo->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    HelpMemo->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    HelpMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (QAction* a = action(QStringLiteral("Word Wrap")))
        a->setChecked(on);
}

void THelpForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only an editable text can have changes worth asking about on closing. Done and Exit may
    // switch this off again.
    tm_ = !HelpMemo->isReadOnly();
    QTextCursor c = HelpMemo->textCursor();
    c.movePosition(QTextCursor::Start);
    HelpMemo->setTextCursor(c);
    // Filling in the text before showing counted as a change. Clearing the mark here leaves it to
    // tell of the user's edits alone, which is what EditHelp tests.
    HelpMemo->document()->setModified(false);
    if (FindDlg)
        FindDlg->What->clear();
    if (ReplaceDlg && !HelpMemo->isReadOnly()) {
        ReplaceDlg->What->clear();
        ReplaceDlg->With->clear();
    }
    // Forced, since the position and mark may equal those remembered from the text shown before.
    UpdateStatus(true);
}

// Runs the dialog and empties it afterwards. EditHelp does not use this, because it has to read
// the text between the two steps.
int THelpForm::runModal()
{
    const int r = exec();
    HelpMemo->clear();
    HelpMemo->document()->setModified(false);
    return r;
}

// Gathers help from up to three places in order: the library's text for a standard component, the
// component's own, and a text file named after its support file. The viewer opens only if
// something readable came together; otherwise a message is shown.
void THelpForm::CompHelp(const TRorazodComp& comp)
{
    HelpMemo->clear();
    HelpMemo->setReadOnly(false);
    HelpMemo->setCurrentFont(HelpMemo->font());
    // Stays empty for a component that is not standard, so the comparison below then lets any text
    // of its own through.
    QByteArray library;
    if (comp.Standard) {
        if (LoadLibraryHelp(ui_, comp.SupportName + QStringLiteral(".sup"), library))
            SetRichText(library);
        else
            HelpMemo->clear();
    }
    // A component placed from the library carries a copy of the library's
    // text as its own help: that copy would only say the same thing again.
    // A protected component's own help is part of what it protects: a model
    // read from a file carries its model text there.
    const QByteArray own = comp.IsProtected() ? QByteArray() : toBytes(comp.Help);
    // Compared without surrounding white space, so a copy that differs only by a final line end
    // still counts as the same.
    if (!own.trimmed().isEmpty() && own.trimmed() != library.trimmed())
        AppendRichText(own);
    const QString txt = HlpFileDir + QString::fromStdString(ExtractBaseName(comp.SupportName.get().toStdString())) +
                        QStringLiteral(".txt");
    if (QFileInfo(txt).isFile()) {
        QFile f(txt);
        if (f.open(QIODevice::ReadOnly))
            AppendRichText(f.readAll());
    }
    // Tests the visible text, so rich text holding nothing but formatting counts as no help.
    if (HelpMemo->document()->toPlainText().trimmed().isEmpty()) {
        HelpMemo->clear();
        ShowInformation(ui_, QStringLiteral("No help available for this component."));
        return;
    }
    Configure(Mode::Viewer, QString());
    runModal();
}

// Lets the user edit the text and returns true only when Done was chosen and something was
// changed. In all other cases the caller's text is left as it was.
bool THelpForm::EditHelp(QByteArray& text, const QString& caption)
{
    Configure(Mode::TextEditor, caption);
    SetRichText(text);
    bool changed = false;
    if (exec() == QDialog::Accepted && HelpMemo->document()->isModified()) {
        text = GetRichText();
        changed = true;
    }
    HelpMemo->clear();
    HelpMemo->document()->setModified(false);
    return changed;
}

void THelpForm::OpenHelp()
{
    HelpMemo->clear();
    Configure(Mode::FileEditor, QString());
    runModal();
}

// ---- files ----

bool THelpForm::askSaveChanges(bool& proceed)
{
    proceed = true;
    const ModalResult r = ShowMessageBox2(ui_, QStringLiteral("Editor buffer has been modified."),
                                          QStringLiteral("Save changes?"), DlgType::Confirmation, mbYesNoCancel);
    if (r == ModalResult::Cancel) {
        proceed = false;
        return false;
    }
    if (r == ModalResult::Yes) {
        proceed = SaveFile();
        return proceed;
    }
    return false;
}

void THelpForm::Open()
{
    if (HelpMemo->document()->isModified()) {
        bool proceed = true;
        askSaveChanges(proceed);
        if (!proceed)
            return;
    }
    const QString name = ui_.openFileName(QStringLiteral("Open File"), fn_,
                                          QStringLiteral("Templates (*.sup)|*.sup|Text files (*.txt)|*.txt|All files|*.*"));
    if (!name.isEmpty())
        OpenFile(name);
}

bool THelpForm::OpenFile(const QString& fileName)
{
    // The suffix is compared in lower case, so "X.SUP" is also read as a support file.
    if (QFileInfo(fileName).suffix().toLower() == QStringLiteral("sup"))
        return openSupportHelp(fileName);
    return openTextFile(fileName);
}

bool THelpForm::openSupportHelp(const QString& fileName)
{
    QByteArray help;
    // Loads before anything is changed, so a failure leaves the current text and file name in
    // place.
    if (!LoadLibraryHelp(ui_, fileName, help))
        return false;
    fn_ = fileName;
    SetRichText(help);
    HelpMemo->moveCursor(QTextCursor::Start);
    HelpMemo->document()->setModified(false);
    setWindowTitle(QStringLiteral("Help Editor: ") + fileName);
    action(QStringLiteral("Save"))->setEnabled(true);
    action(QStringLiteral("Print..."))->setEnabled(true);
    editMenu_->setEnabled(true);
    UpdateStatus(true);
    return true;
}

bool THelpForm::openTextFile(const QString& fileName)
{
    QFile f(fileName);
    // isFile turns folders away before the attempt to open. Failure returns false without a
    // message.
    if (!QFileInfo(fileName).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    fn_ = fileName;
    QString text = fromBytes(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    HelpMemo->setPlainText(text);
    HelpMemo->moveCursor(QTextCursor::Start);
    HelpMemo->document()->setModified(false);
    setWindowTitle(QStringLiteral("Text Editor: ") + fileName);
    UpdateStatus(true);
    return true;
}

// Writes to fn_ in the form its suffix asks for: a "sup" file gets the rich text, any other file
// plain text in Windows-1252. If fn_ names no file, SaveFileAs asks for a name and calls back
// here.
bool THelpForm::SaveFile()
{
    const QFileInfo fi(fn_);
    if (fn_.isEmpty() || fi.fileName().isEmpty() || fi.isDir())
        return SaveFileAs();
    if (fi.suffix().toLower() != QStringLiteral("sup")) {
        const QString plain = HelpMemo->document()->toPlainText();
        // Puts the plain text back into the window, so that what is seen matches the file, which
        // keeps no formatting.
        HelpMemo->setPlainText(plain);
        QString lines = plain;
        // The window's "a\nb" is written as "a\r\nb".
        lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        const QByteArray bytes = toBytes(lines);
        try {
            common::writeFileAtomically(fn_.toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())));
        } catch (const std::exception& e) {
            ShowError2(ui_, QStringLiteral("Cannot write file ") + fn_, QString::fromLocal8Bit(e.what()));
            return false;
        }
        return true;
    }
    return StoreSupportHelp(ui_, GetRichText(), fn_, UserLibrary);
}

bool THelpForm::SaveFileAs()
{
    const QString name = ui_.saveFileName(
        QStringLiteral("Save As"), fn_, QStringLiteral("Template files (*.sup)|*.sup|Text files (*.txt)|*.txt|All files|*.*"));
    if (name.isEmpty())
        return false;
    const QString old = fn_;
    // SaveFile reads fn_, so the new name must be set first; a failed save restores the old one. A
    // name without a suffix becomes a template: "notes" turns into "notes.sup", while "notes.txt"
    // stays.
    fn_ = QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".sup") : name;
    if (SaveFile()) {
        setWindowTitle(QStringLiteral("Text Editor: ") + fn_);
        return true;
    }
    fn_ = old;
    return false;
}

// ---- closing ----

void THelpForm::Done()
{
    // With tm_ off no question about saving follows; accepting is itself the answer, and EditHelp
    // takes the text over.
    tm_ = false;
    accept();
}

void THelpForm::Exit()
{
    // In the text editor this item is Cancel: the edits are dropped without a question. The file
    // editor keeps tm_, so closeEvent asks there.
    if (doneMenu_->isVisible() || HelpMemo->isReadOnly())
        tm_ = false;
    close();
}

// Asks about unsaved changes while tm_ is set. Cancel or a failed save keeps the window open, Yes
// ends the dialog as accepted, and No goes on to the plain close below.
void THelpForm::closeEvent(QCloseEvent* e)
{
    if (tm_ && HelpMemo->document()->isModified()) {
        const ModalResult r = ShowMessageBox2(ui_, QStringLiteral("Editor buffer has been modified."),
                                              QStringLiteral("Save changes?"), DlgType::Confirmation, mbYesNoCancel);
        if (r == ModalResult::Cancel) {
            e->ignore();
            return;
        }
        if (r == ModalResult::Yes) {
            if (!SaveFile()) {
                e->ignore();
                return;
            }
            e->accept();
            done(QDialog::Accepted);
            return;
        }
    }
    for (TFindReplaceBox* box : {FindDlg, ReplaceDlg})
        if (box)
            box->close();
    // QDialog's close handler calls reject(), which is overridden to call close(). The flag lets
    // that inner call through to QDialog instead of going round in a circle.
    closing_ = true;
    QDialog::closeEvent(e);
    closing_ = false;
}

// Escape arrives here. Sending it through close() makes it pass the same question as the window's
// close button.
void THelpForm::reject()
{
    if (closing_ || !isVisible()) {
        QDialog::reject();
        return;
    }
    close();
}

// ---- search ----

bool THelpForm::FindNext(const QString& search, const FindOptions& options)
{
    // The current selection is handed to FindText as start and length, so a repeated search can go
    // on from the last match. Plain text positions equal document positions, as each paragraph
    // break counts as one character in both.
    const QTextCursor c = HelpMemo->textCursor();
    const auto found = FindText(HelpMemo->document()->toPlainText(), c.selectionStart(),
                                c.selectionEnd() - c.selectionStart(), search, options);
    if (!found) {
        ShowInformation(ui_, QStringLiteral("'") + search + QStringLiteral("' not found"));
        return false;
    }
    QTextCursor sel(HelpMemo->document());
    sel.setPosition(found->Start);
    // The anchor stays at the start while the position moves: a match at 10 of length 4 selects 10
    // to 14.
    sel.setPosition(found->Start + found->Length, QTextCursor::KeepAnchor);
    HelpMemo->setTextCursor(sel);
    HelpMemo->ensureCursorVisible();
    UpdateStatus();
    return true;
}

// Replaces the next match or all from the cursor on. An empty search, an empty replacement or a
// read-only text does nothing, and no match ends quietly, unlike in FindNext.
void THelpForm::ReplaceText(const QString& search, const QString& with, const FindOptions& options, bool all)
{
    if (with.isEmpty() || search.isEmpty() || HelpMemo->isReadOnly())
        return;
    QTextCursor c = HelpMemo->textCursor();
    // Drops the selection back to its start, so that a match just selected by Find Next is itself
    // the first to be replaced.
    c.setPosition(c.selectionStart());
    HelpMemo->setTextCursor(c);
    // Each replacement moves the start past the text put in, so the loop
    // ends even when the replacement holds the search text.
    for (int guard = 0; guard <= HelpMemo->document()->characterCount(); ++guard) {
        const QTextCursor at = HelpMemo->textCursor();
        const auto found = FindText(HelpMemo->document()->toPlainText(), at.selectionStart(),
                                    at.selectionEnd() - at.selectionStart(), search, options);
        if (!found)
            break;
        QTextCursor sel(HelpMemo->document());
        sel.setPosition(found->Start);
        sel.setPosition(found->Start + found->Length, QTextCursor::KeepAnchor);
        sel.insertText(with);
        // The cursor now stands behind the inserted text. Replacing "a" by "aa" in "a a" gives "aa
        // a" with the cursor at 2, and the next search finds the second "a" at 3.
        HelpMemo->setTextCursor(sel);
        if (!all)
            break;
    }
    UpdateStatus();
}

FindOptions THelpForm::boxOptions(const TFindReplaceBox& box) const
{
    // The values are given by position, so their order must follow the fields of FindOptions:
    // direction, case, whole word.
    return FindOptions{box.SearchDown(), box.MatchCase->isChecked(), box.WholeWord->isChecked()};
}

TFindReplaceBox* THelpForm::openBox(bool replace)
{
    // A reference to the member itself, so the box made below is kept for the next call. The
    // buttons are therefore connected once, and the form owns the box as its parent.
    TFindReplaceBox*& box = replace ? ReplaceDlg : FindDlg;
    if (!box) {
        box = new TFindReplaceBox(replace, this);
        // The handlers capture this copy of the pointer, not the local reference.
        TFindReplaceBox* b = box;
        connect(b->FindNext, &QPushButton::clicked, this, [this, b] {
            if (!b->What->text().isEmpty())
                FindNext(b->What->text(), boxOptions(*b));
        });
        connect(b->Replace, &QPushButton::clicked, this,
                [this, b] { ReplaceText(b->What->text(), b->With->text(), boxOptions(*b), false); });
        connect(b->ReplaceAll, &QPushButton::clicked, this,
                [this, b] { ReplaceText(b->What->text(), b->With->text(), boxOptions(*b), true); });
    }
    const QString selected = HelpMemo->textCursor().selectedText().trimmed();
    // Without a selection the previous search text stays in the box.
    if (!selected.isEmpty())
        box->What->setText(selected);
    // The text is read-only in the viewer: nothing to replace there.
    box->Replace->setEnabled(!HelpMemo->isReadOnly() && !box->What->text().isEmpty());
    box->ReplaceAll->setEnabled(box->Replace->isEnabled());
    box->show();
    box->raise();
    box->activateWindow();
    box->What->setFocus();
    box->What->selectAll();
    return box;
}

TFindReplaceBox* THelpForm::ShowFind() { return openBox(false); }

TFindReplaceBox* THelpForm::ShowReplace() { return openBox(true); }

void THelpForm::UpdateStatus(bool force)
{
    // Runs on each cursor move, so it returns early when the bar is hidden or when position and
    // mark equal those last shown in cp_ and ms_.
    if (!StatusBar->isVisible() && !force)
        return;
    const QTextCursor c = HelpMemo->textCursor();
    const int pos = c.position();
    const bool modified = HelpMemo->document()->isModified();
    if (!force && pos == cp_ && modified == ms_)
        return;
    cp_ = pos;
    ms_ = modified;
    QTextCursor end(HelpMemo->document());
    end.setPosition(c.selectionEnd());
    // Line and column count from 1 and belong to the end of the selection: a cursor at the very
    // start shows "1:1".
    StatusPanels[0]->setText(QString::number(end.blockNumber() + 1) + QLatin1Char(':') +
                             QString::number(end.positionInBlock() + 1));
    StatusPanels[1]->setText(modified ? QStringLiteral("Modified") : QString());
}

void THelpForm::print()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    QPrintDialog dialog(printer_.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printer_->setDocName(fn_);
    HelpMemo->print(printer_.get());
}

// With selectionOnly the font goes to the selection or to what is typed next, and this counts as
// an edit. Otherwise it goes to the whole text.
void THelpForm::chooseFont(bool selectionOnly)
{
    bool ok = false;
    const QFont start = selectionOnly ? HelpMemo->currentCharFormat().font() : HelpMemo->font();
    const QFont f = QFontDialog::getFont(&ok, start, this);
    if (!ok)
        return;
    if (selectionOnly) {
        QTextCharFormat fmt;
        fmt.setFontFamilies(QStringList{f.family()});
        // A font sized in pixels reports -1 points; 10 is used then. Only family and size are
        // merged, so bold or italic text stays so.
        fmt.setFontPointSize(f.pointSizeF() > 0 ? f.pointSizeF() : 10);
        HelpMemo->mergeCurrentCharFormat(fmt);
        return;
    }
    // The mark is put back at the end, so a font chosen for the whole text does not by itself
    // count as an unsaved change.
    const bool modified = HelpMemo->document()->isModified();
    QTextCursor all(HelpMemo->document());
    all.select(QTextCursor::Document);
    QTextCharFormat fmt;
    fmt.setFontFamilies(QStringList{f.family()});
    fmt.setFontPointSize(f.pointSizeF() > 0 ? f.pointSizeF() : 10);
    all.mergeCharFormat(fmt);
    QTextCursor c = HelpMemo->textCursor();
    c.clearSelection();
    HelpMemo->setTextCursor(c);
    HelpMemo->document()->setModified(modified);
}

} // namespace rz
