/*
 * Lets the user edit, check and step through the text of a TVariables in a modal dialog built
 * round a QScintilla memo. EditVariables loads the text, creates a TScriptRunner for as long as
 * the dialog is open, and at the end hands it the final text or cancels it. Run, StepOver and
 * ParseKNT pass the memo's current text to that runner, then show its results in the workspace
 * tree, the first two also marking the line reached. Outside EditVariables runner_ and vars_ are
 * null, so the handlers that use them test for that. The menu actions are found again by caption,
 * which links the menus, the context menu and UpdateEnabling.
 */
#include "runs/gui/ScriptEditorForm.h"
#include "services/gui/HelpContext.h"

#include "model/Variables.h"
#include "services/MsgBoxes.h"
#include "services/UiServices.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace rz {

namespace scripteditor {

enum Margin { mNumbers = 0, mBreakpoints = 1, mFolds = 2 };
// Marker numbers are also bit positions in a margin's mask, so they must stay distinct and clear
// of the high numbers that Scintilla uses for folding.
enum Marker { kBreakpoint = 1, kActiveLine = 2, kActiveBackground = 3 };

// The memo's text as the Variables get it.
QString variablesText(const QString& memo) { return memo; }

// Lets ValidateScript work on the memo through the VariablesEditor interface. It borrows the memo
// by reference, so it must not outlive it; the syntax check makes one on the stack for a single
// call.
class MemoEditor : public VariablesEditor {
public:
    explicit MemoEditor(QsciScintilla& m) : m_(m) {}
    QString text() const override { return m_.text(); }
    void setText(const QString& text) override { m_.setText(text); }
    void clearErrorMarks() override { m_.clearIndicatorRange(0, 0, m_.lines(), 0, 0); }
    void markErrorLine(int lineIndex) override
    {
        // The line is marked by selecting it, so the next cursor move removes the mark. lineIndex
        // counts from 0, as Scintilla's lines do.
        m_.setCursorPosition(lineIndex, 0);
        m_.setSelection(lineIndex, 0, lineIndex, m_.lineLength(lineIndex));
    }

private:
    QsciScintilla& m_;
};

} // namespace scripteditor

using namespace scripteditor;

TScriptEditorForm::TScriptEditorForm(UiServices& ui, QsciLexer* lexer, QWidget* parent)
    : QDialog(parent), ui_(ui), lexer_(lexer)
{
    setObjectName(QStringLiteral("ScriptEditorForm"));
    setWindowTitle(QStringLiteral("Variables Editor"));
    resize(820, 560);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar;
    v->setMenuBar(bar);

    auto* split = new QSplitter(Qt::Horizontal);
    ScriptMemo = new QsciScintilla;
    ScriptMemo->setObjectName(QStringLiteral("ScriptMemo"));
    // Lines end in a bare LF here, which the splitting in blockComment and the CRLF replacement on
    // loading and importing depend on.
    ScriptMemo->setEolMode(QsciScintilla::EolUnix);
    ScriptMemo->setUtf8(true);
    if (lexer_) {
        // The memo becomes the lexer's parent and so keeps it alive while highlighting is switched
        // off and lexer_ is the form's only use of it.
        lexer_->setParent(ScriptMemo);
        ScriptMemo->setLexer(lexer_);
    }
    ScriptMemo->setMarginType(mNumbers, QsciScintilla::NumberMargin);
    ScriptMemo->setMarginWidth(mNumbers, QStringLiteral("0000"));
    ScriptMemo->setMarginType(mBreakpoints, QsciScintilla::SymbolMargin);
    ScriptMemo->setMarginWidth(mBreakpoints, 16);
    // Without this the margin does not emit marginClicked and breakpoints could not be set with
    // the mouse.
    ScriptMemo->setMarginSensitivity(mBreakpoints, true);
    // The mask is (1 << 1) | (1 << 2) = 6, so this margin draws the circle and the arrow.
    // kActiveBackground, bit 8, is left out on purpose: a Background marker that no margin shows
    // colours the whole text line instead.
    ScriptMemo->setMarginMarkerMask(mBreakpoints, (1 << kBreakpoint) | (1 << kActiveLine));
    ScriptMemo->markerDefine(QsciScintilla::Circle, kBreakpoint);
    ScriptMemo->setMarkerBackgroundColor(QColor(200, 0, 0), kBreakpoint);
    ScriptMemo->markerDefine(QsciScintilla::RightArrow, kActiveLine);
    ScriptMemo->setMarkerBackgroundColor(QColor(255, 200, 0), kActiveLine);
    ScriptMemo->markerDefine(QsciScintilla::Background, kActiveBackground);
    ScriptMemo->setMarkerBackgroundColor(QColor(255, 255, 160), kActiveBackground);
    ScriptMemo->setFolding(QsciScintilla::BoxedTreeFoldStyle, mFolds);
    ScriptMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    split->addWidget(ScriptMemo);

    auto* ws = new QGroupBox(QStringLiteral("Workspace"));
    auto* wv = new QVBoxLayout(ws);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Parse @KNT:")));
    leParseKNT = new QLineEdit(QStringLiteral("1"));
    leParseKNT->setObjectName(QStringLiteral("leParseKNT"));
    leParseKNT->setToolTip(QStringLiteral("Parse variables with KNT equal to this quantity."));
    // Read-only because it mirrors the spin box, whose value is the one passed to the runner.
    leParseKNT->setReadOnly(true);
    udParseKNT = new QSpinBox;
    udParseKNT->setObjectName(QStringLiteral("udParseKNT"));
    udParseKNT->setRange(1, 10000);
    btnParseKNT = new QPushButton(QStringLiteral("Parse"));
    btnParseKNT->setObjectName(QStringLiteral("btnParseKNT"));
    row->addWidget(leParseKNT);
    row->addWidget(udParseKNT);
    row->addWidget(btnParseKNT);
    wv->addLayout(row);
    tvWorkSpace = new QTreeWidget;
    tvWorkSpace->setObjectName(QStringLiteral("tvWorkSpace"));
    tvWorkSpace->setHeaderHidden(true);
    tvWorkSpace->setSortingEnabled(true);
    tvWorkSpace->sortByColumn(0, Qt::AscendingOrder);
    wv->addWidget(tvWorkSpace, 1);
    split->addWidget(ws);
    split->setStretchFactor(0, 3);
    v->addWidget(split, 1);
    auto* status = new QStatusBar;
    for (auto*& p : StatusPanels) {
        p = new QLabel;
        status->addWidget(p, 1);
    }
    v->addWidget(status);

    connect(btnParseKNT, &QPushButton::clicked, this, [this] { ParseKNT(); });
    // Stepping the spin box parses at once, without the Parse button. Before EditVariables has
    // made a runner, ParseKNT returns without effect.
    connect(udParseKNT, &QSpinBox::valueChanged, this, [this](int k) {
        leParseKNT->setText(QString::number(k));
        ParseKNT();
    });
    connect(ScriptMemo, &QsciScintilla::marginClicked, this,
            [this](int margin, int line, Qt::KeyboardModifiers) { marginClicked(margin, line); });
    // This also fires when code replaces the text, so EditVariables has to clear the modified
    // state after loading.
    connect(ScriptMemo, &QsciScintilla::textChanged, this, [this] {
        ScriptMemo->setModified(true);
        StatusPanels[1]->setText(QStringLiteral("Modified"));
        UpdateEnabling();
    });
    connect(ScriptMemo, &QsciScintilla::cursorPositionChanged, this, [this](int line, int col) {
        StatusPanels[0]->setText(QString::number(line + 1) + QLatin1Char(':') + QString::number(col + 1));
        StatusPanels[2]->clear();
    });
    connect(ScriptMemo, &QsciScintilla::selectionChanged, this, [this] { UpdateEnabling(); });
    // Comes last, since the menus use ScriptMemo and the menu bar already set on the layout.
    buildMenus();
}

TScriptEditorForm::~TScriptEditorForm() = default;

QString TScriptEditorForm::memo() const { return variablesText(ScriptMemo->text()); }

// Makes an action, registers it with the dialog so that its shortcut works without opening a menu,
// and files it under its caption without ampersands: "Select &Font..." becomes "Select Font...".
// Captions must therefore be unique, and changing one means changing the lookups by name as well.
QAction* TScriptEditorForm::addAction(const QString& caption, const QKeySequence& key, std::function<void()> fn)
{
    auto* a = new QAction(caption, this);
    a->setShortcut(key);
    connect(a, &QAction::triggered, this, [fn = std::move(fn)] { fn(); });
    QDialog::addAction(a);
    actions_.insert(QString(caption).remove(QLatin1Char('&')), a);
    return a;
}

void TScriptEditorForm::buildMenus()
{
    auto* bar = static_cast<QMenuBar*>(layout()->menuBar());
    QsciScintilla* m = ScriptMemo;
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->addAction(addAction(QStringLiteral("Done"), QKeySequence(QStringLiteral("Ctrl+S")), [this] { accept(); }));
    file->addAction(addAction(QStringLiteral("Cancel"), {}, [this] { reject(); }));
    file->addAction(addAction(QStringLiteral("Import"), QKeySequence(QStringLiteral("Ctrl+O")), [this] { importFile(); }));
    file->addAction(addAction(QStringLiteral("Export"), QKeySequence(QStringLiteral("Ctrl+E")), [this] { exportFile(); }));
    file->addAction(addAction(QStringLiteral("Print"), QKeySequence(QStringLiteral("Ctrl+P")), [this] { printMemo(); }));
    file->addAction(addAction(QStringLiteral("Print setup"), {}, [this] {
        // Created on first use and kept, so that the page set up here is the one printMemo prints
        // with.
        if (!printer_)
            printer_ = std::make_unique<QsciPrinter>();
        QPageSetupDialog(printer_.get(), this).exec();
    }));
    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    edit->addAction(addAction(QStringLiteral("Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), [m] { m->undo(); }));
    edit->addAction(addAction(QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Y")), [m] { m->redo(); }));
    edit->addAction(addAction(QStringLiteral("Cut"), QKeySequence(QStringLiteral("Ctrl+X")), [m] { m->cut(); }));
    edit->addAction(addAction(QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C")), [m] { m->copy(); }));
    edit->addAction(addAction(QStringLiteral("Paste"), {}, [m] { m->paste(); }));
    edit->addAction(addAction(QStringLiteral("Select all"), QKeySequence(QStringLiteral("Ctrl+A")), [m] { m->selectAll(); }));
    edit->addAction(addAction(QStringLiteral("Indent"), QKeySequence(QStringLiteral("Ctrl+I")), [m] {
        int l0, c0, l1, c1;
        m->getSelection(&l0, &c0, &l1, &c1);
        if (l0 < 0)
            l0 = l1 = m->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, m->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
        for (int l = std::min(l0, l1); l <= std::max(l0, l1); ++l)
            m->setIndentation(l, m->indentation(l) + 2);
    }));
    edit->addAction(addAction(QStringLiteral("Unindent"), QKeySequence(QStringLiteral("Ctrl+U")), [m] {
        int l0, c0, l1, c1;
        m->getSelection(&l0, &c0, &l1, &c1);
        if (l0 < 0)
            l0 = l1 = m->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, m->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
        for (int l = std::min(l0, l1); l <= std::max(l0, l1); ++l)
            m->setIndentation(l, std::max(0, m->indentation(l) - 2));
    }));
    edit->addAction(addAction(QStringLiteral("Block comment"), QKeySequence(QStringLiteral("Ctrl+Q")), [this] { blockComment(true); }));
    edit->addAction(addAction(QStringLiteral("Block uncomment"), QKeySequence(QStringLiteral("Ctrl+T")), [this] { blockComment(false); }));
    edit->addAction(addAction(QStringLiteral("Delete current line"), {}, [m] { m->SendScintilla(QsciScintilla::SCI_LINEDELETE); }));
    edit->addAction(addAction(QStringLiteral("Find"), QKeySequence(QStringLiteral("Ctrl+F")), [this, m] {
        QString text;
        // The flags mean plain text, any case, parts of words too, and wrapping round at the end
        // of the memo.
        if (ui_.inputQuery(QStringLiteral("Find"), QStringLiteral("Text to find:"), text) && !text.isEmpty())
            m->findFirst(text, false, false, false, true);
    }));
    edit->addAction(addAction(QStringLiteral("Replace..."), QKeySequence(QStringLiteral("Ctrl+R")), [this, m] {
        QString what, with;
        if (!ui_.inputQuery(QStringLiteral("Replace"), QStringLiteral("Text to find:"), what) || what.isEmpty())
            return;
        // Only cancelling stops here; an empty replacement is accepted and deletes the matches.
        if (!ui_.inputQuery(QStringLiteral("Replace"), QStringLiteral("Replace with:"), with))
            return;
        // Starts at the top and does not wrap. With wrapping, replacing "a" by "ab" would find its
        // own results again and never end.
        for (bool found = m->findFirst(what, false, false, false, false, true, 0, 0); found; found = m->findNext())
            m->replace(with);
    }));
    QMenu* view = bar->addMenu(QStringLiteral("View"));
    QAction* highlight = addAction(QStringLiteral("Syntax highlight"), {}, [this] {
        // Qt switches a checkable action before it emits triggered, so isChecked already gives the
        // new state. The setChecked call below emits no triggered and does not run this.
        ScriptMemo->setLexer(action(QStringLiteral("Syntax highlight"))->isChecked() ? lexer_ : nullptr);
    });
    highlight->setCheckable(true);
    highlight->setChecked(true);
    view->addAction(highlight);
    view->addAction(addAction(QStringLiteral("Select &Font..."), {}, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, ScriptMemo->font(), this);
        if (ok) {
            // While a lexer is set its styles decide the font, so both get it; the memo's own font
            // shows when highlighting is off.
            ScriptMemo->setFont(f);
            if (lexer_)
                lexer_->setFont(f);
        }
    }));
    QAction* folding = addAction(QStringLiteral("Code Folding"), {}, [this] {
        ScriptMemo->setFolding(action(QStringLiteral("Code Folding"))->isChecked() ? QsciScintilla::BoxedTreeFoldStyle
                                                                                    : QsciScintilla::NoFoldStyle,
                               mFolds);
    });
    folding->setCheckable(true);
    folding->setChecked(true);
    view->addAction(folding);
    QMenu* debug = bar->addMenu(QStringLiteral("Debug"));
    debug->addAction(addAction(QStringLiteral("Check syntax"), QKeySequence(QStringLiteral("Ctrl+F9")), [this] {
        if (!vars_)
            return;
        // Works on vars_ directly and leaves the runner alone; the modified result is not used
        // here.
        MemoEditor editor(*ScriptMemo);
        bool modified = false;
        vars_->ValidateScript(editor, false, modified);
    }));
    debug->addAction(addAction(QStringLiteral("Run"), QKeySequence(Qt::Key_F9), [this] { Run(); }));
    debug->addAction(addAction(QStringLiteral("Step Over"), QKeySequence(Qt::Key_F8), [this] { StepOver(); }));
    debug->addAction(addAction(QStringLiteral("Clear breakpoints"), {}, [this] {
        // The runner's breakpoints and the circles in the margin are separate records and have to
        // be cleared together.
        if (runner_)
            runner_->ClearBreakpoints();
        ScriptMemo->markerDeleteAll(kBreakpoint);
    }));
    // The same action as in the File menu, so its shortcut and enabled state are shared.
    bar->addAction(action(QStringLiteral("Done")));
    SetHelpContext(*this, 20506);
    bar->addAction(addAction(QStringLiteral("Help"), {}, [this] { ui_.showHelp(20506); }));

    // The context menu with the insert menus.
    connect(ScriptMemo, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QMenu menu;
        for (const char* name : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select all"})
            menu.addAction(action(QString::fromLatin1(name)));
        // Submenus by path, so that items with the same path share one. For "A/B" the top menu A
        // is made once and B goes below it; for "A" the items go straight into the top menu;
        // "A/B/C" gives one submenu titled "B/C".
        QMap<QString, QMenu*> menus;
        for (const TInsertItem& item : InsertItems()) {
            const QString path = QString::fromLatin1(item.Menu);
            // sub stays a valid reference while menus[parts[0]] may insert another entry, because
            // a QMap does not move its nodes. A QHash in its place could leave it dangling.
            QMenu*& sub = menus[path];
            if (!sub) {
                const QStringList parts = path.split(QLatin1Char('/'));
                QMenu*& top = menus[parts[0]];
                if (!top)
                    top = menu.addMenu(parts[0]);
                sub = parts.size() > 1 ? top->addMenu(parts.mid(1).join(QLatin1Char('/'))) : top;
            }
            sub->addAction(QString::fromLatin1(item.Caption), this, [this, item] { insertItem(item); });
        }
        menu.exec(ScriptMemo->mapToGlobal(at));
    });
}

// Runs the dialog on vars and returns true when it was accepted. topLine is read as the first line
// to show and written back on acceptance only; changed is set on both ways out.
bool TScriptEditorForm::EditVariables(TVariables& vars, const QStringList& keyWords, int& topLine, bool& changed)
{
    vars_ = &vars;
    runner_ = std::make_unique<TScriptRunner>(vars);
    ScriptMemo->setText(vars.GetText().trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    ScriptMemo->markerDeleteAll();
    activeHandle_ = -1;
    ScriptMemo->setFirstVisibleLine(std::max(0, topLine));
    // Must follow setText, whose textChanged handler has just flagged the freshly loaded text as
    // modified.
    ScriptMemo->setModified(false);
    StatusPanels[1]->clear();
    if (SetKeyWords)
        SetKeyWords(lexer_, keyWords);
    tvWorkSpace->clear();
    UpdateEnabling();
    // Blocks until Done or Cancel; every menu action and margin click on this runner happens
    // inside this call.
    const bool ok = exec() == QDialog::Accepted;
    if (ok) {
        // The runner takes the final text before it is destroyed below, and its answer tells the
        // caller whether anything changed.
        changed = runner_->Done(memo());
        topLine = ScriptMemo->firstVisibleLine();
    } else {
        changed = false;
        runner_->Cancel();
    }
    // The form can be opened again, so it must not keep a runner or a pointer to variables it does
    // not own.
    runner_.reset();
    vars_ = nullptr;
    return ok;
}

// Moves the arrow and the line colour to the runner's line. Old markers are deleted first, since
// Scintilla keeps them until told otherwise; a negative RunLine leaves none.
void TScriptEditorForm::showActiveLine()
{
    ScriptMemo->markerDeleteAll(kActiveLine);
    ScriptMemo->markerDeleteAll(kActiveBackground);
    if (runner_ && runner_->RunLine >= 0) {
        ScriptMemo->markerAdd(runner_->RunLine, kActiveLine);
        ScriptMemo->markerAdd(runner_->RunLine, kActiveBackground);
        ScriptMemo->ensureLineVisible(runner_->RunLine);
    }
    UpdateEnabling();
}

void TScriptEditorForm::Run()
{
    if (!runner_)
        return;
    // The memo's text is passed on every call, so edits made between runs count without being
    // stored first.
    runner_->Run(memo(), udParseKNT->value());
    showActiveLine();
    RefreshWorkspace(runner_->RunLine);
}

void TScriptEditorForm::StepOver()
{
    // Asks the runner itself, so a step does not depend on how recently the action's enabled state
    // was refreshed.
    if (!runner_ || !runner_->StepOverEnabled(memo()))
        return;
    runner_->StepOver(memo(), udParseKNT->value());
    showActiveLine();
    RefreshWorkspace(runner_->RunLine);
}

void TScriptEditorForm::ParseKNT()
{
    if (!runner_)
        return;
    runner_->ParseAtKnt(memo(), udParseKNT->value());
    RefreshWorkspace(-1);
}

// Brings the tree in line with the runner's values: a top-level item per name, with the value as
// its child. Items are updated in place rather than rebuilt, so that branches the user has opened
// stay open.
void TScriptEditorForm::RefreshWorkspace(int limit)
{
    if (!runner_)
        return;
    const auto values = runner_->Workspace(limit);
    QSet<QString> names;
    for (const auto& [name, value] : values) {
        names.insert(name);
        // Without the recursive flag this searches top-level items only, so a value that reads
        // like a variable's name is not mistaken for it.
        const auto found = tvWorkSpace->findItems(name, Qt::MatchExactly);
        QTreeWidgetItem* item = found.isEmpty() ? nullptr : found.first();
        if (!item) {
            item = new QTreeWidgetItem(tvWorkSpace, QStringList{name});
            new QTreeWidgetItem(item, QStringList{value});
        } else if (item->childCount() > 0) {
            item->child(0)->setText(0, value);
        }
    }
    // Runs backwards because taking an item out shifts the ones after it. With A, B, C shown and B
    // gone from the values, index 1 is removed after C was checked, and A is still at 0. The taken
    // item belongs to the caller, hence the delete.
    for (int i = tvWorkSpace->topLevelItemCount() - 1; i >= 0; --i)
        if (!names.contains(tvWorkSpace->topLevelItem(i)->text(0)))
            delete tvWorkSpace->takeTopLevelItem(i);
}

void TScriptEditorForm::printMemo()
{
    if (!printer_)
        printer_ = std::make_unique<QsciPrinter>();
    QPrintDialog dialog(printer_.get(), this);
    if (dialog.exec() == QDialog::Accepted)
        printer_->printRange(ScriptMemo);
}

// Collects the state of the memo, clipboard and runner, lets ScriptEditorEnabling decide, and
// applies the answer to the actions. Names that match no action are skipped.
void TScriptEditorForm::UpdateEnabling()
{
    TScriptEditorState s;
    s.MemoBlank = ScriptMemo->text().trimmed().isEmpty();
    s.HasSelection = ScriptMemo->hasSelectedText();
    s.ClipboardHasText = !QApplication::clipboard()->text().isEmpty();
    s.CanUndo = ScriptMemo->isUndoAvailable();
    s.CanRedo = ScriptMemo->isRedoAvailable();
    s.RunLine = runner_ ? runner_->RunLine : -1;
    for (const auto& [name, on] : ScriptEditorEnabling(s))
        if (QAction* a = actions_.value(QString(name).remove(QLatin1Char('&'))))
            a->setEnabled(on);
}

void TScriptEditorForm::marginClicked(int margin, int line)
{
    if (margin != mBreakpoints || !runner_)
        return;
    // The runner decides whether the line now has a breakpoint and the marker follows its answer,
    // so the two cannot drift apart.
    runner_->ToggleBreakpoint(line);
    if (runner_->Breakpoints.count(line))
        ScriptMemo->markerAdd(line, kBreakpoint);
    else
        ScriptMemo->markerDelete(line, kBreakpoint);
}

void TScriptEditorForm::insertItem(const TInsertItem& item)
{
    const QString selected = ScriptMemo->selectedText();
    // With nothing selected the text goes in at the caret.
    ScriptMemo->replaceSelectedText(InsertText(item, selected));
}

// Rewrites the whole memo with the selected lines, or the caret's line if there is no selection,
// commented or uncommented.
void TScriptEditorForm::blockComment(bool comment)
{
    int l0, c0, l1, c1;
    ScriptMemo->getSelection(&l0, &c0, &l1, &c1);
    if (l0 < 0) {
        ScriptMemo->getCursorPosition(&l0, &c0);
        l1 = l0;
    }
    QStringList lines = ScriptMemo->text().split(QLatin1Char('\n'));
    lines = comment ? BlockComment(lines, l0, l1) : BlockUncomment(lines, l0, l1);
    // Replacing the selected text keeps the undo history, which setText would clear, and the
    // grouping lets one Undo take back the whole change.
    ScriptMemo->beginUndoAction();
    ScriptMemo->selectAll();
    ScriptMemo->replaceSelectedText(lines.join(QLatin1Char('\n')));
    ScriptMemo->endUndoAction();
}

void TScriptEditorForm::importFile()
{
    QString dir = ModFileDir;
    // Drops trailing slashes but keeps a lone root: "/a/b//" becomes "/a/b" and "/" stays.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QString name = ui_.openFileName(QStringLiteral("Open Variables"), dir,
                                          QStringLiteral("Script file (*.var)|*.var|Text file (*.txt)|*.txt|Any file (*.*)|*.*"));
    if (name.isEmpty())
        return;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError2(ui_, QStringLiteral("Cannot open file"), name);
        return;
    }
    // Replaces the whole memo, and setText also clears the undo history, so Undo does not bring
    // the former text back.
    ScriptMemo->setText(QString::fromLocal8Bit(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TScriptEditorForm::exportFile()
{
    const QString name = ui_.saveFileName(QStringLiteral("Export Variables"), ModFileDir + QStringLiteral("*.txt"),
                                          QStringLiteral("Variables file (*.var)|*.var|Text file (*.txt)|*.txt|Any file (*.*)|*.*"));
    if (name.isEmpty())
        return;
    QFile f(name);
    // One message serves for a file that cannot be opened and for a write that reports failure.
    // The text goes out in the local 8-bit encoding, the one importFile reads.
    if (!f.open(QIODevice::WriteOnly) || f.write(ScriptMemo->text().toLocal8Bit()) < 0)
        ShowError2(ui_, QStringLiteral("Cannot write file"), name);
}

} // namespace rz
