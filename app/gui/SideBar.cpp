/*
 * Fills a tabbed bar beside the circuit windows: a tree of placeable parts, the run settings with
 * the Variables memo, and a tree of the circuit's objects with its documentation. shown_ is the
 * circuit whose values the boxes hold; SettingsToSideBar writes them back to it before loading
 * another's, and SidebarChange stores the run settings at an edit. updating_ is set during both,
 * so that signals from boxes being filled are not taken for edits. The project tree is compared
 * with treeSource() after edits, brought up to date through a timer, and marked stale while out of
 * sight.
 */
#include "app/gui/SideBar.h"

#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "app/gui/SelectionMenu.h"
#include "app/gui/VariablesLexer.h"
#include "settings/Settings.h"
#include "editor/CircuitDocument.h"
#include "editor/UndoRedo.h"
#include "editor/gui/CircuitWindow.h"
#include "model/ExprHelpers.h"
#include "model/Groups.h"
#include "model/ObjectKinds.h"
#include "model/ProjectHeader.h"
#include "model/Traversal.h"
#include "model/components/Model.h"
#include "model/decorations/Text.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTableWidget>
#include <QToolButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace rz {

namespace {

// Data roles of the tree nodes.
constexpr int kObjectRole = Qt::UserRole;       // the circuit object (or menu item) a node stands for
// Kept as data because the icon itself cannot be compared: the in-place update looks here for a
// changed picture, and treeKey makes it part of a node's identity.
constexpr int kImageRole = Qt::UserRole + 1;    // the image index
constexpr int kObjectNodeRole = Qt::UserRole + 2;  // the node is the object's own, not one of its lines
constexpr int kLinesRole = Qt::UserRole + 3;  // the component node's lines are made (they are made when it opens)

// The pictures of the project tree, 16 x 16, drawn by code: 0 to 21 the
// object categories, 22 data and node lists, 23 object lists, 24 a
// nonlinear characteristic.
QIcon loadTreePicture(int index)
{
    // By object category (the component kinds, then the other objects),
    // then the lines of a component: its data and nodes, a list of members,
    // its characteristic.
    static const char* const kPictures[25] = {
        "probe",   "three-phase", "recorder", "branch",     "nonlinear", "line",  "switch",  "source",   "machine",
        "transformer", "models",  "control",  "cards",      "load-flow", "group", "connection", "text",  "shape",
        "picture", "file",        "plot",     "unknown",    "items",     "list",  "characteristic"};
    if (index < 0 || index > 24)
        return QIcon();
    return QIcon(QStringLiteral(":/actions/tree-") + QLatin1String(kPictures[index]) + QStringLiteral(".svg"));
}

// The picture of a top-level node of the selection tree, by its caption.
int selectionPicture(const QString& caption)
{
    // The first word found wins, so the order counts: "Nonlinear" contains "line" when case is
    // ignored, and would get the picture of "Line" if it stood behind it. A caption with none of
    // the words gets the list picture, 23.
    static const struct {
        const char* word;
        int picture;
    } kinds[] = {{"Probe", 0},  {"Nonlinear", 4}, {"Branch", 3}, {"Line", 5},      {"Switch", 6},
                 {"Source", 7}, {"Machine", 8},   {"Transf", 9}, {"MODELS", 10},   {"TACS", 11},
                 {"User", 12},  {"Steady", 13},   {"Power", 14}, {"Object", 17}};
    for (const auto& k : kinds)
        if (caption.contains(QLatin1String(k.word), Qt::CaseInsensitive))
            return k.picture;
    return 23;
}

// The filter items, in the list's order.
enum FilterItem { fComponents, fConnections, fTexts, fShapes, fPictures, fFiles, fPlots, fHidden, fUnknown };
// Must stay in the order of FilterItem: filterChecked uses the enumerator as the row number in
// filterList_.
const char* const kFilterCaptions[] = {"Components", "Connections", "Texts", "Shapes", "Pictures",
                                       "Files",      "Plots",       "Hidden", "Unknown"};

constexpr int kMinWidth = 200;
constexpr int kRevisionRows = 4;

// Restores the updating flag however a routine ends.
class UpdatingScope {
public:
    // The old value is kept rather than taken to be false because scopes nest: storeAll opens one
    // inside that of SettingsToSideBar, and a plain reset at its end would let the signals of the
    // boxes filled afterwards through.
    explicit UpdatingScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~UpdatingScope() { flag_ = old_; }

private:
    bool& flag_;
    bool old_;
};

// The address is stored as an integer and owns nothing. A node without one, such as the
// "ObjectList" root, reads as 0 and so gives null.
TRorazodObject* objectOf(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<TRorazodObject*>(item->data(0, kObjectRole).value<quintptr>()) : nullptr;
}

// An integer typed into an integer box; `ok` false when it is none or does
// not fit [lo, hi].
int readInteger(const QString& text, int lo, int hi, bool& ok)
{
    // The result counts only while ok is true: with limits 0 and 65535 the text "70000" parses but
    // clears ok, and the caller then keeps its old field.
    const int v = text.trimmed().toInt(&ok);
    ok = ok && v >= lo && v <= hi;
    return v;
}

// The memo shows the Variables text with plain line ends; the Variables keep
// each line ended by CR LF.
QString variablesTextOf(const QString& memoText)
{
    QString s = memoText;
    // CR LF has to be joined before single CRs are turned into line ends, or each CR LF would
    // count as two lines.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(u'\r', u'\n');
    QStringList lines = s.split(u'\n');
    // Text that ends with a line end splits into one empty line too many: "A=1\nB=2\n" gives A=1,
    // B=2 and an empty one, which is dropped so the result is "A=1\r\nB=2\r\n". Only one is taken
    // off, so further blank lines at the end survive, and an empty memo gives an empty text.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString out;
    for (const QString& l : lines)
        out += l + QLatin1String("\r\n");
    return out;
}

QString memoTextOf(const QString& variablesText)
{
    QString s = variablesText;
    // The last line end stays, so the memo shows an empty line at the bottom; variablesTextOf
    // takes it off again, and a round trip adds no line.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

// Caption of the tree node of a menu item: the first "&" goes; at the top
// level one character of the first "&&" as well.
QString treeCaption(QString caption, bool topLevel)
{
    // "R && L" becomes "R & L" at either level, its first "&" being half of the pair. "&Lines &&
    // Cables" becomes "Lines && Cables", and at the top level the pair is then cut to "Lines &
    // Cables".
    const int amp = caption.indexOf(u'&');
    if (amp >= 0)
        caption.remove(amp, 1);
    if (topLevel) {
        const int twin = caption.indexOf(QLatin1String("&&"));
        if (twin >= 0)
            caption.remove(twin, 1);
    }
    return caption;
}

} // namespace

// The project tree: drags move nodes within one parent only.
class SideBar::ProjectTreeView : public QTreeWidget {
public:
    ProjectTreeView(SideBar& bar, QWidget* parent) : QTreeWidget(parent), bar_(bar)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::InternalMove);
    }

protected:
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        // This test only asks for another node under the same parent, so lines of a component pass
        // it too; MoveTreeNode is what turns those away.
        if (e->source() == this && bar_.AcceptsTreeDrop(currentItem(), itemAt(e->position().toPoint())))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dropEvent(QDropEvent* e) override
    {
        // The tree is rebuilt from the lists, never moved by the view itself.
        if (e->source() == this)
            bar_.MoveTreeNode(currentItem(), itemAt(e->position().toPoint()));
        // Reporting a move would make the view delete the dragged row when the drag ends, and
        // MoveTreeNode has already put that row in its new place.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The base class goes first so that the pressed node is already the current one when the
        // side bar acts on it.
        QTreeWidget::mousePressEvent(e);
        if (QTreeWidgetItem* item = itemAt(e->position().toPoint()))
            bar_.projectTreePressed(item, e->button());
    }

private:
    SideBar& bar_;
};

// The selection tree: a double click (or Enter) on a leaf places its part at
// the window's place point; a drag carries the leaf's menu item to a
// circuit window, which places the part where it is dropped. A single click
// only selects the node: nothing lands in a circuit unasked.
class SideBar::SelectionTreeView : public QTreeWidget {
public:
    explicit SelectionTreeView(SideBar& bar) : bar_(bar)
    {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
        setDefaultDropAction(Qt::CopyAction);
    }

protected:
    QStringList mimeTypes() const override { return {QString::fromLatin1(kSelectionItemMime)}; }
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        // Returning null keeps the drag from starting. One leaf at a time can be dragged, and only
        // if its action has an object name; the plug-in entries SelectionMenu makes have none, so
        // they are placed by a double click or Enter instead.
        if (items.size() != 1 || items.front()->childCount() > 0)
            return nullptr;
        auto* a = qobject_cast<QAction*>(items.front()->data(0, kObjectRole).value<QObject*>());
        if (!a || a->objectName().isEmpty())
            return nullptr;
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(kSelectionItemMime), a->objectName().toUtf8());
        return mime;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentItem() &&
            currentItem()->childCount() == 0) {
            bar_.selectionTreeChosen(currentItem());
            e->accept();
            return;
        }
        QTreeWidget::keyPressEvent(e);
    }

private:
    SideBar& bar_;
};

QStringList RevisionTextFromRows(const std::vector<std::pair<QString, QString>>& rows)
{
    QStringList text;
    for (const auto& [date, revision] : rows) {
        // The result is one flat list of date, revision, date, revision. The first blank date is
        // still written and ends it, so rows below a gap are left out: ("May", "a"), ("", "b"),
        // ("June", "c") gives "May", "a", "".
        text << date;
        if (date.trimmed().isEmpty())
            break;
        text << revision;
    }
    return text;
}

SideBar::SideBar(ActiveCircuitFn activeCircuit, TSettings& settings, UiServices& ui, QWidget* parent)
    : QWidget(parent), activeCircuit_(std::move(activeCircuit)), settings_(settings), ui_(ui)
{
    setObjectName(QStringLiteral("pcSideBar"));
    setMinimumWidth(180);
    resize(kMinWidth, height());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QTabWidget(this);
    layout->addWidget(pages_);
    // connectChanges follows uncounted pointers to boxes of the simulation and project pages, so
    // both pages have to be built before it runs.
    buildSelectionPage();
    buildSimulationPage();
    buildProjectPage();
    connectChanges();
    // All filters start ticked, the one for hidden objects included, so a new tree leaves out no
    // object because of them.
    for (int i = 0; i < filterList_->count(); ++i)
        filterList_->item(i)->setCheckState(Qt::Checked);
}

SideBar::~SideBar() = default;

// ---------------------------------------------------------------- pages

void SideBar::buildSelectionPage()
{
    selectionTree_ = new SelectionTreeView(*this);
    selectionTree_->setObjectName(QStringLiteral("TreeView"));
    selectionTree_->setHeaderHidden(true);
    selectionTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(selectionTree_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { selectionTreeChosen(item); });
    pages_->addTab(selectionTree_, QStringLiteral("Selection"));
}

void SideBar::buildSimulationPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto lineEdit = [](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto checkBox = [](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };

    sAutoError_ = checkBox("sAutoError", QStringLiteral("Auto-detect Zod errors"));
    sAutoError_->setToolTip(QStringLiteral("Search LIS-file for ERROR/ERROR flags"));
    v->addWidget(sAutoError_);
    auto* buttons = new QHBoxLayout;
    // These buttons have neither text nor handler until BindActions finds them by object name and
    // gives them an action.
    for (const char* name : {"sZodSettings", "sResultDir"}) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(name));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);

    simPages_ = new QTabWidget;
    simPages_->setObjectName(QStringLiteral("sSimPages"));
    auto* time = new QWidget;
    auto* tf = new QFormLayout(time);
    lesTstep_ = lineEdit("lesTstep");
    lesTmax_ = lineEdit("lesTmax");
    cbsIntegerDT_ = checkBox("cbsIntegerDT", QStringLiteral("Integer as samples/period "));
    lesXopt_ = lineEdit("lesXopt");
    lesCopt_ = lineEdit("lesCopt");
    lesEpsilon_ = lineEdit("lesEpsilon");
    lesFreq_ = lineEdit("lesFreq");
    lesIPLOT_ = lineEdit("lesIPLOT");
    cbsICAT_ = checkBox("cbsICAT", QStringLiteral("PL4 output"));
    tf->addRow(QStringLiteral("delta T:"), lesTstep_);
    tf->addRow(QStringLiteral("Tmax:"), lesTmax_);
    tf->addRow(cbsIntegerDT_);
    tf->addRow(QStringLiteral("Xopt:"), lesXopt_);
    tf->addRow(QStringLiteral("Copt:"), lesCopt_);
    tf->addRow(QStringLiteral("Epsilon:"), lesEpsilon_);
    tf->addRow(QStringLiteral("Frequency:"), lesFreq_);
    tf->addRow(QStringLiteral("Plot frequency:"), lesIPLOT_);
    tf->addRow(cbsICAT_);
    simPages_->addTab(time, QStringLiteral("Time domain"));

    auto* freq = new QWidget;
    auto* fv = new QVBoxLayout(freq);
    cbsHFS_ = checkBox("cbsHFS", QStringLiteral("Harmonic frequency scan"));
    fv->addWidget(cbsHFS_);
    auto* output = new QGroupBox(QStringLiteral("Frequency scan output"));
    output->setObjectName(QStringLiteral("rgsOutput"));
    auto* ov = new QVBoxLayout(output);
    // A button's place in rgsOutput_ is the header's OutputCode, 0 for "Abs" and 2 for "Re/Im", so
    // the order of the captions must not change.
    for (const char* caption : {"Abs", "Abs/Ang", "Re/Im", "All"}) {
        auto* r = new QRadioButton(QString::fromLatin1(caption));
        ov->addWidget(r);
        rgsOutput_.push_back(r);
    }
    fv->addWidget(output);
    // The four boxes sit in a panel of their own so that ticking the harmonic scan can hide them
    // together with their labels.
    freqPanel_ = new QWidget;
    auto* ff = new QFormLayout(freqPanel_);
    ff->setContentsMargins(0, 0, 0, 0);
    lesFmin_ = lineEdit("lesFmin");
    lesFmax_ = lineEdit("lesFmax");
    lesFdf_ = lineEdit("lesFdf");
    lesFNPD_ = lineEdit("lesFNPD");
    ff->addRow(QStringLiteral("Fmin:"), lesFmin_);
    ff->addRow(QStringLiteral("Fmax:"), lesFmax_);
    ff->addRow(QStringLiteral("df:"), lesFdf_);
    ff->addRow(QStringLiteral("#/decade:"), lesFNPD_);
    fv->addWidget(freqPanel_);
    fv->addStretch();
    simPages_->addTab(freq, QStringLiteral("Frequency scan"));
    v->addWidget(simPages_);

    sCompileSkip2_ = checkBox("sCompileSkip2", QStringLiteral("Skip 'Same node name' test"));
    v->addWidget(sCompileSkip2_);

    auto* vars = new QGroupBox(QStringLiteral("Variables"));
    auto* vv = new QVBoxLayout(vars);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("#Simulations")));
    lesNumSim_ = lineEdit("lesNumSim");
    row->addWidget(lesNumSim_);
    vv->addLayout(row);
    auto* row2 = new QHBoxLayout;
    cbsUseParser_ = checkBox("cbsUseParser", QStringLiteral("Use parser"));
    btnEditVariables_ = new QPushButton(QStringLiteral("Editor..."));
    btnEditVariables_->setObjectName(QStringLiteral("btnEditVariables"));
    row2->addWidget(cbsUseParser_);
    row2->addWidget(btnEditVariables_);
    vv->addLayout(row2);
    scriptMemo_ = new QsciScintilla;
    scriptMemo_->setObjectName(QStringLiteral("sScriptMemo"));
    scriptMemo_->setEolMode(QsciScintilla::EolUnix);
    scriptMemo_->setMarginWidth(0, 0);
    scriptMemo_->setMarginWidth(1, 0);
    scriptMemo_->setUtf8(true);
    lexer_ = new VariablesLexer(scriptMemo_);
    scriptMemo_->setLexer(lexer_);
    scriptMemo_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(scriptMemo_, &QWidget::customContextMenuRequested, this, &SideBar::scriptMenu);
    vv->addWidget(scriptMemo_, 1);
    v->addWidget(vars, 1);
    // Owned by the side bar and not by the context menu, which is made anew at each right click:
    // the caption with its count and the enabled state last from one opening to the next.
    findNextAction_ = new QAction(QStringLiteral("Find next"), this);
    findNextAction_->setObjectName(QStringLiteral("FindNext1"));
    findNextAction_->setEnabled(false);
    connect(findNextAction_, &QAction::triggered, this, &SideBar::FindNextVariable);
    connect(btnEditVariables_, &QPushButton::clicked, this, &SideBar::editVariables);

    // A small main window leaves the page less room than its boxes need:
    // it scrolls rather than cut them off.
    scriptMemo_->setMinimumHeight(60);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sSimulationScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    pages_->addTab(scroll, QStringLiteral("Simulation"));
}

void SideBar::buildProjectPage()
{
    auto* tabs = new QTabWidget;
    projectTabs_ = tabs;
    auto* objects = new QWidget;
    objectsPage_ = objects;
    auto* ov = new QVBoxLayout(objects);
    projectTree_ = new ProjectTreeView(*this, objects);
    projectTree_->setObjectName(QStringLiteral("sProjectTreeView"));
    projectTree_->setHeaderHidden(true);
    projectTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The signal also comes for setExpanded(true), which is how restoreOpen gets the lines of a
    // reopened component made.
    connect(projectTree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { addLines(item); });
    ov->addWidget(projectTree_, 1);
    auto* buttons = new QHBoxLayout;
    auto* update = new QPushButton(QStringLiteral("Update"));
    update->setObjectName(QStringLiteral("ObjectsUpdateBtn"));
    auto* filter = new QPushButton(QStringLiteral("Filter"));
    filter->setObjectName(QStringLiteral("ObjectsFilterBtn"));
    auto* conn = new QToolButton;
    conn->setObjectName(QStringLiteral("bsConnBack"));
    conn->setText(QStringLiteral("Conn"));
    buttons->addWidget(update);
    buttons->addWidget(filter);
    buttons->addWidget(conn);
    ov->addLayout(buttons);
    filterList_ = new QListWidget;
    filterList_->setObjectName(QStringLiteral("sFilterList"));
    for (const char* caption : kFilterCaptions) {
        auto* item = new QListWidgetItem(QString::fromLatin1(caption), filterList_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    }
    filterList_->hide();
    ov->addWidget(filterList_);
    connect(update, &QPushButton::clicked, this, &SideBar::BuildProjectTree);
    // start() on a running timer begins the wait again, so a burst of edits leads to one refresh,
    // 250 ms after the last of them.
    treeTimer_ = new QTimer(this);
    treeTimer_->setSingleShot(true);
    treeTimer_->setInterval(250);
    connect(treeTimer_, &QTimer::timeout, this, &SideBar::refreshProjectTree);
    // The button shows and hides the list by turns. Ticking a filter does not touch the tree by
    // itself; closing the list builds it anew with the ticks as they then stand.
    connect(filter, &QPushButton::clicked, this, [this] {
        filterList_->setVisible(filterList_->isHidden());
        if (filterList_->isHidden())
            BuildProjectTree();
    });
    tabs->addTab(objects, QStringLiteral("Objects"));

    auto* docs = new QWidget;
    auto* df = new QFormLayout(docs);
    sProjectTitle_ = new QLineEdit;
    sProjectTitle_->setObjectName(QStringLiteral("sProjectTitle"));
    sProjectDescription_ = new QPlainTextEdit;
    sProjectDescription_->setObjectName(QStringLiteral("sProjectDescription"));
    sProjectAuthors_ = new QLineEdit;
    sProjectAuthors_->setObjectName(QStringLiteral("sProjectAuthors"));
    sDateTimePicker_ = new QDateTimeEdit(QDateTime::currentDateTime());
    sDateTimePicker_->setObjectName(QStringLiteral("sDateTimePicker"));
    sDateTimePicker_->setCalendarPopup(true);
    revisionGrid_ = new QTableWidget(kRevisionRows, 2);
    revisionGrid_->setObjectName(QStringLiteral("sgRevisionHistory"));
    revisionGrid_->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Revision")});
    revisionGrid_->verticalHeader()->hide();
    df->addRow(QStringLiteral("Title:"), sProjectTitle_);
    df->addRow(QStringLiteral("Description:"), sProjectDescription_);
    df->addRow(QStringLiteral("Author(s):"), sProjectAuthors_);
    df->addRow(QStringLiteral("Date:"), sDateTimePicker_);
    df->addRow(revisionGrid_);
    // Filling the grid raises this signal as well; revisionEdited tells that from typing by
    // updating_.
    connect(revisionGrid_, &QTableWidget::itemChanged, this, &SideBar::revisionEdited);
    tabs->addTab(docs, QStringLiteral("Documentation"));

    pages_->addTab(tabs, QStringLiteral("Project"));
    // A tree nobody sees is not kept up to date: it follows when it shows.
    connect(pages_, &QTabWidget::currentChanged, this, [this] { projectTreeShown(); });
    connect(tabs, &QTabWidget::currentChanged, this, [this] { projectTreeShown(); });
}

QIcon SideBar::treePicture(int index)
{
    if (index < 0 || index >= int(pictures_.size()))
        return QIcon();
    // Each picture is read once: a large circuit's tree has an item (and
    // with it a picture) for every object.
    QIcon& icon = pictures_[size_t(index)];
    if (icon.isNull())
        icon = loadTreePicture(index);
    return icon;
}

bool SideBar::ProjectTreeVisible() const
{
    // All three have to hold: the bar is on screen, its Project tab is in front, and within that
    // tab the Objects page is.
    return isVisible() && pages_->currentWidget() == projectTabs_ && projectTabs_->currentWidget() == objectsPage_;
}

void SideBar::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    projectTreeShown();
}

void SideBar::projectTreeShown()
{
    // Without the mark a change of tab costs nothing; with it the refresh that was put off while
    // the tree was out of sight is made now.
    if (treeStale_ && ProjectTreeVisible())
        refreshProjectTree();
}

void SideBar::requestProjectTree()
{
    if (ProjectTreeVisible()) {
        BuildProjectTree();
        return;
    }
    // Emptied at once: nothing of another circuit, or of freed objects,
    // stays behind in it.
    projectTree_->clear();
    // clear() has deleted the root item, so the pointer must go with it. With treeBuiltFrom_
    // emptied too, CircuitEdited has nothing to compare with and leaves the tree marked stale.
    projectTreeRoot_ = nullptr;
    treeBuiltFrom_ = {};
    treeStale_ = true;
}

void SideBar::BindActions(const ActionFn& actionOf)
{
    auto bind = [&](const char* button, const char* action) {
        auto* b = findChild<QToolButton*>(QString::fromLatin1(button));
        // The default action gives the button its text, its enabled state and its handler. If the
        // button or the action is not found, the button stays as it was built.
        if (QAction* a = actionOf(QString::fromLatin1(action)); b && a)
            b->setDefaultAction(a);
    };
    bind("sZodSettings", "aZodSettings");
    bind("sResultDir", "aResultDir");
    bind("bsConnBack", "aSendConnBack");
}

void SideBar::connectChanges()
{
    // A change in one box stores all the run settings again, since SidebarChange is not told which
    // box it came from.
    for (QLineEdit* e : {lesTstep_, lesTmax_, lesXopt_, lesCopt_, lesEpsilon_, lesFreq_, lesIPLOT_, lesFdf_, lesFmin_,
                         lesFNPD_, lesFmax_, lesNumSim_, sProjectTitle_, sProjectAuthors_})
        connect(e, &QLineEdit::textChanged, this, &SideBar::SidebarChange);
    for (QCheckBox* c : {sAutoError_, cbsIntegerDT_, sCompileSkip2_, cbsUseParser_, cbsICAT_})
        connect(c, &QCheckBox::toggled, this, &SideBar::SidebarChange);
    for (QRadioButton* r : rgsOutput_)
        connect(r, &QRadioButton::toggled, this, &SideBar::SidebarChange);
    // The panel follows the tick even while updating_ is set, because its visibility is no value
    // to store; SidebarChange does its own check.
    connect(cbsHFS_, &QCheckBox::toggled, this, [this](bool on) {
        freqPanel_->setVisible(!on);
        SidebarChange();
    });
    // The page in front is a setting in itself: storeCircuitSettings derives the simulation type
    // from it.
    connect(simPages_, &QTabWidget::currentChanged, this, &SideBar::SidebarChange);
    connect(scriptMemo_, &QsciScintilla::textChanged, this, &SideBar::SidebarChange);
    // SidebarChange does not store the documentation boxes. For them it serves to mark the circuit
    // modified; storeAll writes their contents later.
    connect(sProjectDescription_, &QPlainTextEdit::textChanged, this, &SideBar::SidebarChange);
    connect(sDateTimePicker_, &QDateTimeEdit::dateTimeChanged, this, &SideBar::SidebarChange);
}

// ---------------------------------------------------------------- settings

void SideBar::SettingsToSideBar(bool defaults)
{
    // Each setText or setChecked below raises a change signal. Without the scope the first would
    // store a mix of new and old boxes into a circuit.
    UpdatingScope scope(updating_);
    // The finds are pointers into the circuit that was searched, so they are dropped whenever the
    // boxes are loaded, and "Find next" goes back to its disabled state.
    foundComps_.clear();
    updateFindNext(0);
    CircuitWindow* w = activeCircuit_();
    // `defaults` shows the default settings even while a circuit is open and leaves shown_ null;
    // the first edit after that makes SidebarChange load the circuit's own values.
    const bool fromDefaults = !w || defaults;
    CircuitWindow* next = fromDefaults ? nullptr : w;
    // The values in the boxes are the shown circuit's: it keeps them (and
    // its documentation, which is written at this point only) before the
    // boxes take another's.
    if (shown_ && shown_ != next && !isHidden())
        storeAll(*shown_);
    // Moves on only after the write-back, which needs the circuit the boxes still describe.
    shown_ = next;
    const TProjectHeader& h = fromDefaults ? settings_.DefaultHeader : w->document().Header;

    lesFmin_->setText(FormatGeneral(h.Fmin));
    lesFmax_->setText(FormatGeneral(h.Fmax));
    lesFNPD_->setText(QString::number(h.Fnpd));
    lesFdf_->setText(FormatGeneral(h.Fdf));
    lesTstep_->setText(FormatGeneral(h.DeltaT));
    lesTmax_->setText(FormatGeneral(h.Tmax));
    lesXopt_->setText(FormatGeneral(h.Xopt));
    lesCopt_->setText(FormatGeneral(h.Copt));
    lesEpsilon_->setText(FormatGeneral(h.Epsiln));
    lesFreq_->setText(FormatGeneral(h.SysFreq));
    // A stored code without a button leaves the present choice as it is.
    if (h.OutputCode < rgsOutput_.size())
        rgsOutput_[h.OutputCode]->setChecked(true);
    cbsICAT_->setChecked(h.ICat == 1);
    lesIPLOT_->setText(QString::number(h.IPlot));
    sAutoError_->setChecked(h.AutoError && (h.AutoErrorCode & 1) != 0);
    sCompileSkip2_->setChecked(h.CompileSkip2);

    std::vector<std::pair<QString, QString>> revisions;
    if (fromDefaults) {
        simPages_->setCurrentIndex(0);
        lesNumSim_->setText(QStringLiteral("1"));
        cbsUseParser_->setChecked(false);
        scriptMemo_->setText(QString());
        sProjectTitle_->clear();
        sProjectDescription_->clear();
        sProjectAuthors_->clear();
        sDateTimePicker_->setDateTime(QDateTime::currentDateTime());
    } else {
        CircuitDocument& doc = w->document();
        // SimType 0 is the time domain page; 1 and 2 share the frequency page, 2 with the harmonic
        // scan ticked. storeCircuitSettings goes the other way: the second page gives 1, and the
        // tick adds 1.
        simPages_->setCurrentIndex(h.SimType != 0 ? 1 : 0);
        cbsHFS_->setChecked(h.SimType == 2);
        // toggled comes only when the tick really changes, so the panel is set here as well for a
        // box that already had the right state.
        freqPanel_->setVisible(!cbsHFS_->isChecked());
        cbsIntegerDT_->setVisible(IntegerDTApplies(h.DeltaT));
        cbsIntegerDT_->setChecked(h.IntegerDT);
        lesNumSim_->setText(QString::number(doc.Vars.NumSim()));
        cbsUseParser_->setChecked(doc.GetUseParser());
        scriptMemo_->setText(memoTextOf(doc.Vars.GetText()));
        const QStringList& text = doc.Docs.RevisionText;
        // Whole pairs only: a list of five entries gives two pairs, and the fifth, the blank date
        // RevisionTextFromRows can end with, makes no row.
        for (int k = 0; k + 1 < text.size(); k += 2)
            revisions.emplace_back(text.at(k), text.at(k + 1));
        sProjectTitle_->setText(doc.Docs.Title);
        sProjectDescription_->setPlainText(doc.Docs.Description);
        sProjectAuthors_->setText(doc.Docs.Authors);
        // A project without a valid date shows the present time, and the next storeAll writes that
        // into its documentation.
        sDateTimePicker_->setDateTime(doc.Docs.Date.isValid() ? doc.Docs.Date : QDateTime::currentDateTime());
    }
    // The grid grows rather than drop pairs it has no row for: they would be
    // lost at the next write-back.
    revisionGrid_->setRowCount(std::max<int>(kRevisionRows, int(revisions.size())));
    for (int r = 0; r < revisionGrid_->rowCount(); ++r) {
        const bool filled = size_t(r) < revisions.size();
        // The table owns its items and deletes the one that is replaced. Rows past the last pair
        // get empty items, which clears what another circuit left there.
        revisionGrid_->setItem(r, 0, new QTableWidgetItem(filled ? revisions[size_t(r)].first : QString()));
        revisionGrid_->setItem(r, 1, new QTableWidgetItem(filled ? revisions[size_t(r)].second : QString()));
    }
    // With no circuit behind the boxes the empty tree counts as current, so showing the tab builds
    // nothing.
    if (fromDefaults) {
        projectTree_->clear();
        projectTreeRoot_ = nullptr;
        treeBuiltFrom_ = {};
        treeStale_ = false;
    } else {
        requestProjectTree();
    }
}

// Tmax is not read here; both callers take it from its box themselves after this call. The rest is
// written over a header that already holds values, so a field whose box cannot be read has
// something to fall back on.
void SideBar::readHeaderInto(TProjectHeader& h, bool& integerShown)
{
    // The field's present value is passed along as the default for the evaluation.
    auto real = [](QLineEdit* e, double& field) { field = EvaluateDefault(e->text(), field); };
    bool ok = false;
    real(lesFmin_, h.Fmin);
    real(lesFmax_, h.Fmax);
    // The limits are those of the 16-bit field, so the cast below cannot cut the number. Text that
    // is no integer, or lies outside them, leaves Fnpd as it was; IPlot is treated the same way
    // with its unsigned range.
    const int npd = readInteger(lesFNPD_->text(), INT16_MIN, INT16_MAX, ok);
    if (ok)
        h.Fnpd = int16_t(npd);
    real(lesFdf_, h.Fdf);
    real(lesTstep_, h.DeltaT);
    // Has to follow the reading of DeltaT, because the new step decides whether the box is
    // offered. A hidden box counts as off even if it is ticked.
    integerShown = IntegerDTApplies(h.DeltaT);
    cbsIntegerDT_->setVisible(integerShown);
    h.IntegerDT = integerShown && cbsIntegerDT_->isChecked();
    real(lesXopt_, h.Xopt);
    real(lesCopt_, h.Copt);
    real(lesEpsilon_, h.Epsiln);
    real(lesFreq_, h.SysFreq);
    for (size_t i = 0; i < rgsOutput_.size(); ++i)
        if (rgsOutput_[i]->isChecked())
            h.OutputCode = uint8_t(i);
    h.ICat = cbsICAT_->isChecked() ? 1 : 0;
    const int iplot = readInteger(lesIPLOT_->text(), 0, UINT16_MAX, ok);
    if (ok)
        h.IPlot = uint16_t(iplot);
    // Only bit 0 of the code is touched, so a code of 6 becomes 7 when the box is ticked. Clearing
    // the tick clears the flag and leaves the code alone; loading therefore asks for both the flag
    // and the bit.
    h.AutoError = sAutoError_->isChecked();
    if (h.AutoError)
        h.AutoErrorCode |= 1;
    h.CompileSkip2 = sCompileSkip2_->isChecked();
}

// Case 2 of a change: the side bar's run settings and Variables into the
// circuit.
static void writeCircuitSettings(CircuitWindow& w, const TProjectHeader& read, int simType, bool useParser,
                                 int numSim, const QString& variablesText)
{
    CircuitDocument& doc = w.document();
    const double tmax = read.Tmax;
    TProjectHeader h = read;
    // The header is assigned with the document's old Tmax in it, and the new value then goes
    // through SetTmax, so the assignment does not bypass that setter.
    h.Tmax = doc.Header.Tmax;
    h.SimType = uint8_t(simType);
    doc.Header = h;
    doc.SetTmax(tmax);
    doc.SetUseParser(useParser);
    // The lock is held over both Variables calls and then put back to its former value rather than
    // cleared, so one that a caller has set outlives this routine.
    const bool locked = doc.Vars.LockChange;
    doc.Vars.LockChange = true;
    doc.Vars.SetNumSim(numSim);
    doc.Vars.SetText(variablesText);
    doc.Vars.LockChange = locked;
}

void SideBar::SidebarChange()
{
    // Signals raised while boxes are being filled are no edits, and a hidden bar does not write.
    if (updating_ || isHidden())
        return;
    UpdatingScope scope(updating_);
    CircuitWindow* w = shown_;
    // The edit that led here is given up: loading the circuit's values overwrites the box it was
    // made in.
    if (!w && activeCircuit_()) {
        // Defaults in the boxes while a circuit is open: they are none of
        // its values, and the boxes show its own from now on.
        SettingsToSideBar();
        return;
    }
    bool integerShown = false;
    // With no circuit open an edit goes straight into the default header. The page in front, the
    // simulation count, the parser tick and the Variables have no place there and are not kept.
    if (!w) {
        TProjectHeader& h = settings_.DefaultHeader;
        readHeaderInto(h, integerShown);
        h.Tmax = EvaluateDefault(lesTmax_->text(), h.Tmax);
        return;
    }
    storeCircuitSettings(*w);
    // The mark is set here and not in storeCircuitSettings, because storeAll uses that routine for
    // a write-back that is not an edit.
    w->SetModified(true);
}

void SideBar::storeCircuitSettings(CircuitWindow& w)
{
    // Starting from the circuit's own header keeps the fields that have no box here, since
    // writeCircuitSettings assigns the header back as a whole.
    TProjectHeader h = w.document().Header;
    bool integerShown = false;
    readHeaderInto(h, integerShown);
    h.Tmax = EvaluateDefault(lesTmax_->text(), h.Tmax);
    bool ok = false;
    // The other integer boxes keep the old value when they cannot be read; this one falls back to
    // a single simulation.
    int numSim = readInteger(lesNumSim_->text(), INT32_MIN, INT32_MAX, ok);
    if (!ok)
        numSim = 1;
    const int simType = simPages_->currentIndex() == 0 ? 0 : 1 + (cbsHFS_->isChecked() ? 1 : 0);
    writeCircuitSettings(w, h, simType, cbsUseParser_->isChecked(), numSim, variablesTextOf(scriptMemo_->text()));
}

CircuitWindow* SideBar::ShownCircuit() const { return shown_; }

void SideBar::CircuitGoing(const CircuitWindow& w)
{
    // To be called while the window still exists. Otherwise shown_ would dangle, and the next
    // SettingsToSideBar would write the boxes into a window that is gone. Nothing is stored here;
    // SideBarToSettings is the call for that.
    if (shown_ == &w)
        shown_ = nullptr;
}

void SideBar::SideBarToSettings()
{
    // A hidden bar stores nothing, which matches SidebarChange and the change of circuit in
    // SettingsToSideBar.
    if (isHidden())
        return;
    if (shown_) {
        UpdatingScope scope(updating_);
        storeAll(*shown_);
    }
    // The commands that sync first work on the active circuit.
    if (activeCircuit_() != shown_)
        SettingsToSideBar();
}

// Writes everything the boxes hold, run settings and documentation alike, without marking the
// circuit modified: edits have already done that when they were made.
void SideBar::storeAll(CircuitWindow& w)
{
    UpdatingScope scope(updating_);
    storeCircuitSettings(w);

    std::vector<std::pair<QString, QString>> rows;
    for (int r = 0; r < revisionGrid_->rowCount(); ++r) {
        auto cell = [this, r](int c) {
            // A cell can be without an item, since setRowCount makes none; it reads as empty text.
            const QTableWidgetItem* it = revisionGrid_->item(r, c);
            return it ? it->text() : QString();
        };
        rows.emplace_back(cell(0), cell(1));
    }
    ProjectDocumentation& docs = w.document().Docs;
    docs.RevisionText = RevisionTextFromRows(rows);
    docs.Title = sProjectTitle_->text();
    docs.Description = sProjectDescription_->toPlainText();
    docs.Authors = sProjectAuthors_->text();
    docs.Date = sDateTimePicker_->dateTime();
}

void SideBar::revisionEdited()
{
    if (updating_)
        return;
    // Only the mark is set; the grid's text reaches the circuit when storeAll reads the rows.
    if (CircuitWindow* w = shown_)
        w->SetModified(true);
}

// ---------------------------------------------------------------- project tree

bool SideBar::filterChecked(int index) const
{
    const QListWidgetItem* item = filterList_->item(index);
    return item && item->checkState() == Qt::Checked;
}

SideBar::TreeSource SideBar::treeSource() const
{
    CircuitWindow* w = activeCircuit_();
    if (!w)
        return {};
    const CircuitDocument& doc = w->document();
    // A fingerprint of the top-level list: its count, the address of each object in turn, and the
    // wording of the text objects. Adding, removing or reordering objects changes it, while a
    // change inside a component has to show through the undo history.
    size_t level = size_t(doc.RootList.Count());
    for (int i = 0; i < doc.RootList.Count(); ++i) {
        const TRorazodObject* o = doc.RootList.GetItem(i);
        level = qHashMulti(level, o);
        if (const auto* text = dynamic_cast<const TRorazodText*>(o))
            level = qHashMulti(level, text->Text);
    }
    // Without a history, two states are told apart by the circuit and the fingerprint alone.
    const TUndoRedo* history = doc.UndoRedo.get();
    if (!history)
        return {&doc, nullptr, nullptr, 0, 0, level};
    // The counts are not enough by themselves: undoing one of 5 steps and then making another edit
    // can lead back to 5, so UndoHead is compared as well.
    return {&doc, history, history->UndoHead(), history->UndoCount(), history->RedoCount(), level};
}

void SideBar::CircuitEdited()
{
    if (!treeTimer_)
        return;
    if (!ProjectTreeVisible()) {
        // Built again when it shows; until then the timer has nothing to do.
        if (projectTreeRoot_ || treeBuiltFrom_.circuit)
            treeStale_ = !(treeSource() == treeBuiltFrom_);
        else
            treeStale_ = true;
        return;
    }
    if (!(treeSource() == treeBuiltFrom_))
        treeTimer_->start();
}

namespace {

// A node is known again by what it stands for and its caption without its
// count.
QString treeKey(const QTreeWidgetItem* item)
{
    // The address alone would not do, because a component's lines carry the address of the
    // component. The count is cut so that "Nodes (2)" and "Nodes (3)" are the same node; a caption
    // without " (" gives -1, and left(-1) keeps it whole.
    const QString text = item->text(0);
    return QString::number(item->data(0, kObjectRole).value<quintptr>()) + QLatin1Char('|') +
           item->data(0, kImageRole).toString() + QLatin1Char('|') + text.left(text.indexOf(QStringLiteral(" (")));
}

void collectOpen(const QTreeWidgetItem* item, QSet<QString>& open)
{
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem* c = item->child(i);
        // The search goes down through open nodes only, so a node left open below a closed one is
        // not remembered.
        if (c->isExpanded()) {
            open.insert(treeKey(c));
            collectOpen(c, open);
        }
    }
}

// Opens again, level by level, what was open: opening a component's node
// makes its lines.
void restoreOpen(QTreeWidgetItem* item, const QSet<QString>& open)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* c = item->child(i);
        if (open.contains(treeKey(c))) {
            c->setExpanded(true);
            restoreOpen(c, open);
        }
    }
}

} // namespace

void SideBar::refreshProjectTree()
{
    // The tab may have been left during the timer's wait; the mark brings projectTreeShown() back
    // here when it is in front again.
    if (!ProjectTreeVisible()) {
        treeStale_ = true;
        return;
    }
    // The former mark is kept in a local because it forces the work: the comparison of sources is
    // made only for a tree that was not marked.
    const bool stale = treeStale_;
    treeStale_ = false;
    if (!stale && treeSource() == treeBuiltFrom_)
        return;
    // Taken before any node is touched and put back last, when the nodes are open again and the
    // scroll range is long enough to hold it.
    const int scrolled = projectTree_->verticalScrollBar()->value();
    // The in-place update is tried first because it keeps the items, and with them the current
    // node. A full build deletes them all, so what was open has to be noted by key beforehand.
    if (!updateProjectTreeInPlace()) {
        QSet<QString> open;
        for (int i = 0; i < projectTree_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = projectTree_->topLevelItem(i);
            if (top->isExpanded())
                open.insert(treeKey(top));
            collectOpen(top, open);
        }
        BuildProjectTree();
        projectTree_->setUpdatesEnabled(false);
        for (int i = 0; i < projectTree_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = projectTree_->topLevelItem(i);
            if (open.contains(treeKey(top)))
                top->setExpanded(true);
            restoreOpen(top, open);
        }
        projectTree_->setUpdatesEnabled(true);
    }
    projectTree_->verticalScrollBar()->setValue(scrolled);
}

bool SideBar::showsInTree(const TRorazodObject* obj, QString* caption, int* image) const
{
    // Either out pointer may be null; updateProjectTreeInPlace passes two nulls to learn only
    // whether the object is shown. A hidden object has to pass its own class's filter as well as
    // the one for hidden objects.
    if (!obj || (obj->IsHidden() && !filterChecked(fHidden)))
        return false;
    // The objects that are not components: caption, image and filter item.
    static const struct {
        ObjClass cls;
        int filter;
        const char* caption;
        int image;
    } kPlain[] = {{ObjClass::Conn, fConnections, "Conn", 15}, {ObjClass::Text, fTexts, "", 16},
                  {ObjClass::Shape, fShapes, "Shape", 17},     {ObjClass::File, fFiles, "File", 19},
                  {ObjClass::Pict, fPictures, "Pict", 18},     {ObjClass::Plot, fPlots, "Plot", 20},
                  {ObjClass::Unknown, fUnknown, "Unknown", 21}};
    const auto plain =
        std::find_if(std::begin(kPlain), std::end(kPlain), [obj](const auto& p) { return p.cls == obj->Class(); });
    if (plain != std::end(kPlain)) {
        if (!filterChecked(plain->filter))
            return false;
        if (image)
            *image = plain->image;
        if (caption) {
            // The dots are added whatever the length: "Bus" is shown as "Bus...".
            if (const auto* text = dynamic_cast<const TRorazodText*>(obj))
                *caption = text->Text.left(12) + QStringLiteral("...");
            else
                *caption = QString::fromLatin1(plain->caption);
        }
        return true;
    }
    const auto* comp = IsComponentClass(obj->Class()) ? dynamic_cast<const TRorazodComp*>(obj) : nullptr;
    if (!comp || !filterChecked(fComponents))
        return false;
    if (image)
        *image = ObjectCategoryOf(*obj);
    if (caption) {
        // A group shows its support name as it stands and a model its model name. Others show the
        // support file without folder and last extension, so "RLC.SUP" becomes "RLC".
        if (obj->Class() == ObjClass::Group)
            *caption = comp->SupportName;
        else if (const auto* model = dynamic_cast<const TRorazodModel*>(comp))
            *caption = model->GetModelName();
        else
            *caption = QFileInfo(comp->SupportName).completeBaseName();
    }
    return true;
}

bool SideBar::updateProjectTreeInPlace()
{
    CircuitWindow* w = activeCircuit_();
    // A tree built from another circuit, or none at all, cannot be updated and needs a full build.
    if (!w || !projectTreeRoot_ || treeBuiltFrom_.circuit != &w->document())
        return false;
    const TRorazodObjectList& root = w->document().RootList;
    // The same objects shown in the same order: only what they show changes.
    int at = 0;
    for (int i = 0; i < root.Count(); ++i) {
        const TRorazodObject* obj = root.GetItem(i);
        if (!showsInTree(obj, nullptr, nullptr))
            continue;
        // `at` counts the objects shown so far: if the filter drops B from A, B, C, then A and C
        // must match children 0 and 1. Only addresses are compared here, because a node may still
        // stand for an object that has been freed.
        if (at >= projectTreeRoot_->childCount() || objectOf(projectTreeRoot_->child(at)) != obj)
            return false;
        ++at;
    }
    // Fewer objects than nodes means that some at the end are gone, which the loop by itself does
    // not notice.
    if (at != projectTreeRoot_->childCount())
        return false;
    treeBuiltFrom_ = treeSource();
    projectTree_->setUpdatesEnabled(false);
    // Counts the whole list, filtered objects included, so the number can be larger than that of
    // the nodes below.
    projectTreeRoot_->setText(0, QStringLiteral("ObjectList (%1)").arg(root.Count()));
    for (int i = 0; i < projectTreeRoot_->childCount(); ++i) {
        QTreeWidgetItem* node = projectTreeRoot_->child(i);
        QString caption;
        int image = -1;
        // Every node has been matched with an object of the list by now, so its address may be
        // followed.
        showsInTree(objectOf(node), &caption, &image);
        if (node->text(0) != caption)
            node->setText(0, caption);
        if (node->data(0, kImageRole).toInt() != image) {
            node->setData(0, kImageRole, image);
            node->setIcon(0, treePicture(image));
        }
        // Lines are only made for what was opened; they are made again.
        if (node->data(0, kLinesRole).toBool()) {
            QSet<QString> open;
            collectOpen(node, open);
            qDeleteAll(node->takeChildren());
            // addLines returns at once while this mark is set, so it has to be cleared first. The
            // open nodes are noted before the old lines are deleted, and opened again on the new
            // ones.
            node->setData(0, kLinesRole, false);
            addLines(node);
            restoreOpen(node, open);
        }
    }
    projectTree_->setUpdatesEnabled(true);
    return true;
}

void SideBar::BuildProjectTree()
{
    // Recorded before anything else, and for an empty or missing circuit too, so that later
    // comparisons have the state this tree stands for.
    treeBuiltFrom_ = treeSource();
    treeStale_ = false;
    projectTree_->clear();
    projectTreeRoot_ = nullptr;
    CircuitWindow* w = activeCircuit_();
    if (!w || w->document().RootList.Count() == 0)
        return;
    const TRorazodObjectList& root = w->document().RootList;
    projectTree_->setUpdatesEnabled(false);
    projectTreeRoot_ = new QTreeWidgetItem(projectTree_);
    projectTreeRoot_->setText(0, QStringLiteral("ObjectList (%1)").arg(root.Count()));
    projectTreeRoot_->setData(0, kImageRole, 23);
    projectTreeRoot_->setIcon(0, treePicture(23));
    addProjectTreeItems(projectTreeRoot_, root);
    projectTreeRoot_->setExpanded(true);
    projectTree_->setUpdatesEnabled(true);
}

void SideBar::addProjectTreeItems(QTreeWidgetItem* parent, const TRorazodObjectList& list)
{
    // The nodes are gathered first and handed over in one call, so the view handles one insertion
    // instead of one for each object. The same routine serves the root list and the members of a
    // group.
    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        TRorazodObject* obj = list.GetItem(i);
        QString caption;
        int image = -1;
        if (!showsInTree(obj, &caption, &image))
            continue;
        auto* node = new QTreeWidgetItem;
        node->setText(0, caption);
        node->setData(0, kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(obj)));
        node->setData(0, kImageRole, image);
        node->setIcon(0, treePicture(image));
        // Sets the object's own node apart from its lines, which hold the same address: only a
        // node with this mark gets lines or can be moved.
        node->setData(0, kObjectNodeRole, true);
        // A component's lines (data, nodes, characteristic, members) are
        // made when its node opens: a large circuit has a dozen a component.
        if (const auto* comp = IsComponentClass(obj->Class()) ? dynamic_cast<const TRorazodComp*>(obj) : nullptr;
            comp && (comp->DataCount() > 0 || comp->NodeCount() > 0 || comp->Nonlinear ||
                     obj->Class() == ObjClass::Group))
            node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        nodes.append(node);
    }
    parent->addChildren(nodes);
}

void SideBar::addLines(QTreeWidgetItem* node)
{
    // Runs at each opening of a node, so one that has its lines already, or is itself a line, is
    // left alone; without this a second opening would double them.
    if (!node || !node->data(0, kObjectNodeRole).toBool() || node->data(0, kLinesRole).toBool())
        return;
    auto* comp = dynamic_cast<TRorazodComp*>(objectOf(node));
    if (!comp || !IsComponentClass(comp->Class()))
        return;
    node->setData(0, kLinesRole, true);
    // Each line holds its component's address, so pressing the line shows or opens the component.
    auto line = [this, comp](QTreeWidgetItem* under, const QString& text, int lineImage) {
        auto* n = new QTreeWidgetItem(under);
        n->setText(0, text);
        n->setData(0, kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(comp)));
        n->setData(0, kImageRole, lineImage);
        if (lineImage >= 0)
            n->setIcon(0, treePicture(lineImage));
        return n;
    };
    if (comp->DataCount() > 0) {
        QTreeWidgetItem* data = line(node, QStringLiteral("Data (%1)").arg(comp->DataCount()), 22);
        // Data and nodes are numbered from 1. An Inherited of 1 or more is shown in place of the
        // value, so 2 gives "Inherit 2".
        for (int d = 1; d <= comp->DataCount(); ++d) {
            const TData* item = comp->GetData(d);
            const QString value =
                item->Inherited >= 1 ? QStringLiteral("Inherit %1").arg(item->Inherited) : item->Value.Text;
            line(data, item->Name + QStringLiteral(": ") + value, -1);
        }
    }
    if (comp->NodeCount() > 0) {
        QTreeWidgetItem* nodes = line(node, QStringLiteral("Nodes (%1)").arg(comp->NodeCount()), 22);
        for (int n = 1; n <= comp->NodeCount(); ++n) {
            const TNode* nd = comp->GetNode(n);
            const QString value = nd->Inherited >= 1 ? QStringLiteral("Inherit %1").arg(nd->Inherited)
                                                     : nd->DeckName.left(6) + comp->GetNodePhaseText(n);
            line(nodes, nd->Name + QStringLiteral(": ") + value, -1);
        }
    }
    if (comp->Nonlinear) {
        line(node,
             comp->Nonlin.Inherited ? QStringLiteral("Nonlin (Inherit)")
                                    : QStringLiteral("Nonlin (%1)").arg(comp->Nonlin.PointCount()),
             24);
    }
    if (const auto* group = dynamic_cast<const TRorazodGroup*>(comp)) {
        QTreeWidgetItem* children = line(node, QStringLiteral("Children (%1)").arg(group->MemberCount()), 23);
        // The members become object nodes themselves and get their lines when they are opened,
        // which lets groups nest to any depth without the whole tree being made at once.
        addProjectTreeItems(children, group->Members);
    }
    // After an edit a component may have nothing left to list, and the arrow that promised lines
    // is then taken away.
    if (node->childCount() == 0)
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void SideBar::projectTreePressed(QTreeWidgetItem* item, Qt::MouseButton button)
{
    CircuitWindow* w = activeCircuit_();
    TRorazodObject* obj = objectOf(item);
    if (!w || !obj)
        return;
    if (button == Qt::RightButton) {
        // Neither item nor obj is used after the signal, so its handler may rebuild the tree.
        emit objectOpenRequested(w, obj);
        return;
    }
    // The flag is on only while ShowObject runs and is taken off straight after, so the mark does
    // not stay with the object.
    obj->Highlighted = true;
    if (auto* comp = dynamic_cast<TRorazodComp*>(obj))
        w->ShowObject(comp);
    obj->Highlighted = false;
}

bool SideBar::AcceptsTreeDrop(QTreeWidgetItem* node, QTreeWidgetItem* target) const
{
    return node && target && node != target && node->parent() == target->parent();
}

bool SideBar::MoveTreeNode(QTreeWidgetItem* node, QTreeWidgetItem* target)
{
    // Lines can be siblings and so pass AcceptsTreeDrop, but their order is not that of a list;
    // both nodes have to stand for objects.
    if (!AcceptsTreeDrop(node, target) || !node->data(0, kObjectNodeRole).toBool() ||
        !target->data(0, kObjectNodeRole).toBool())
        return false;
    TRorazodObject* obj = objectOf(node);
    TRorazodObject* to = objectOf(target);
    if (!obj || !to || obj == to || !obj->OwnerList || obj->OwnerList != to->OwnerList)
        return false;
    TRorazodCustomList& list = *obj->OwnerList;
    // Extracting frees nothing, so the objects from the target on are taken
    // out and put back behind the moved one.
    list.ExtractObject(obj);
    // The moved object lands in front of the target. With A B C D and D dropped on B, D goes out,
    // then B and C; D is added behind A, and B and C follow: A D B C. Moving down works alike: A
    // dropped on C gives B A C D.
    std::vector<TRorazodObject*> tail;
    // `i` is not advanced, because each extraction brings the next object to the same place; the
    // loop ends when the list has shrunk to `i` objects.
    for (int i = list.IndexOf(to); i >= 0 && i < list.Count();)
        tail.push_back(list.ExtractObject(list.GetItem(i)));
    list.AddObject(obj);
    for (TRorazodObject* o : tail)
        list.AddObject(o);
    QTreeWidgetItem* parent = node->parent();
    // Mirrors the list without a rebuild. removeChild does not delete the node, and the target's
    // index has to be looked up after it, since taking out a node above the target moves the
    // target up by one.
    parent->removeChild(node);
    parent->insertChild(parent->indexOfChild(target), node);
    projectTree_->setCurrentItem(node);
    return true;
}

// ---------------------------------------------------------------- selection tree

void SideBar::BuildSelectionTree(const QMenu& menu)
{
    selectionTree_->clear();
    // Held in a std::function so that the lambda can call itself for submenus at any depth.
    const std::function<void(QTreeWidgetItem*, const QMenu&)> addItems = [&](QTreeWidgetItem* parent,
                                                                             const QMenu& sub) {
        for (QAction* a : sub.actions()) {
            if (!a->isVisible() || a->isSeparator())
                continue;
            auto* node = new QTreeWidgetItem(parent);
            node->setText(0, treeCaption(a->text(), false));
            // A bare pointer to the menu's action. The tree has to be built again when actions are
            // deleted, as LoadPlugins does with those of an earlier plug-in submenu.
            node->setData(0, kObjectRole, QVariant::fromValue(static_cast<QObject*>(a)));
            if (a->menu())
                addItems(node, *a->menu());
        }
    };
    for (QAction* a : menu.actions()) {
        if (!a->isVisible() || a->isSeparator())
            continue;
        auto* node = new QTreeWidgetItem(selectionTree_);
        node->setText(0, treeCaption(a->text(), true));
        node->setData(0, kObjectRole, QVariant::fromValue(static_cast<QObject*>(a)));
        if (a->menu())
            addItems(node, *a->menu());
        // Every node of a top-level submenu shows the picture of its kind.
        const QIcon picture = a->icon().isNull() ? treePicture(selectionPicture(node->text(0))) : a->icon();
        // The iterator passes over the whole tree made so far, and the climb to the top picks out
        // the nodes below this one. Nodes with children lose the drag flag, in line with mimeData,
        // which takes only leaves.
        for (QTreeWidgetItemIterator it(node->treeWidget()); *it; ++it) {
            QTreeWidgetItem* n = *it;
            QTreeWidgetItem* top = n;
            while (top->parent())
                top = top->parent();
            if (top == node) {
                n->setIcon(0, picture);
                if (n->childCount() > 0)
                    n->setFlags(n->flags() & ~Qt::ItemIsDragEnabled);
            }
        }
    }
}

void SideBar::selectionTreeChosen(QTreeWidgetItem* item)
{
    if (!item || item->childCount() > 0)
        return;
    TriggerMenuItem(qobject_cast<QAction*>(item->data(0, kObjectRole).value<QObject*>()));
}

// ---------------------------------------------------------------- splitter

void SideBar::AttachSplitter(QSplitter& splitter, int index)
{
    // The splitter refuses widths below the side bar's minimum; one move
    // report per drag, at its end.
    setMinimumWidth(kMinWidth);
    splitter.setChildrenCollapsible(false);
    splitter.setOpaqueResize(false);
    // The width is read from the splitter by the bar's index, and kMinWidth stands in when there
    // is no such entry.
    connect(&splitter, &QSplitter::splitterMoved, this, [this, &splitter, index](int, int) {
        SplitterMoved(splitter.sizes().value(index, kMinWidth));
    });
    splitterOldLeft_ = std::max(width(), kMinWidth);
}

void SideBar::SplitterMoved(int newLeft)
{
    if (newLeft < kMinWidth)
        newLeft = kMinWidth;
    // A negative old width means that none is known yet; the first report then becomes its own
    // starting point, with a difference of 0.
    if (splitterOldLeft_ < 0)
        splitterOldLeft_ = newLeft;
    if (!splitterToggle_) {
        const int w = revisionGrid_->columnWidth(1) + (newLeft - splitterOldLeft_);
        revisionGrid_->setColumnWidth(1, std::max(w, 20));
    }
    splitterToggle_ = !splitterToggle_;
    splitterOldLeft_ = newLeft;
}

// ---------------------------------------------------------------- Variables memo

void SideBar::editVariables()
{
    CircuitWindow* w = activeCircuit_();
    if (!w)
        return;
    // The memo is to show the Variables the editor changes.
    if (w != shown_)
        SettingsToSideBar();
    CircuitDocument& doc = w->document();
    QStringList names;
    TCompScan scan(doc.RootList);
    while (TRorazodComp* c = scan.Next())
        c->AddVarRefNames(names);
    // Sorting without regard to case puts equal names side by side, so a comparison with the last
    // one kept is enough: "Rg" and "RG" give one key word.
    names.sort(Qt::CaseInsensitive);
    QStringList keyWords;
    for (const QString& n : names)
        if (keyWords.isEmpty() || keyWords.last().compare(n, Qt::CaseInsensitive) != 0)
            keyWords << n;
    // The receiver changes the Variables in the document itself, and has to be done when the
    // signal returns: the comparison right after it is what notices the edit.
    const QString before = doc.Vars.GetText();
    emit variablesEditRequested(w, keyWords);
    if (doc.Vars.GetText() == before)
        return;
    w->SetModified(true);
    // Keeps the new memo text from coming back through SidebarChange as a second edit.
    UpdatingScope scope(updating_);
    scriptMemo_->setText(memoTextOf(doc.Vars.GetText()));
}

void SideBar::scriptMenu(const QPoint& pos)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Undo"), scriptMemo_, &QsciScintilla::undo);
    menu.addAction(QStringLiteral("Redo"), scriptMemo_, &QsciScintilla::redo);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Find"), this, &SideBar::FindVariable);
    menu.addAction(findNextAction_);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete"));
    menu.addAction(QStringLiteral("Copy"), this, [this] {
        // With nothing selected the whole memo is copied.
        const QString text = scriptMemo_->hasSelectedText() ? scriptMemo_->selectedText() : scriptMemo_->text();
        QApplication::clipboard()->setText(text);
    });
    menu.addAction(QStringLiteral("Paste"), this, [this] {
        // insert() leaves the cursor in front of the new text, so the lines below move it on.
        scriptMemo_->insert(QApplication::clipboard()->text());
        int line = 0, index = 0;
        scriptMemo_->getCursorPosition(&line, &index);
        scriptMemo_->setCursorPosition(line, index + int(QApplication::clipboard()->text().size()));
    });
    menu.exec(scriptMemo_->mapToGlobal(pos));
}

void SideBar::updateFindNext(int remaining)
{
    // `remaining` still includes the component about to be shown: with 3 found the caption is
    // "Find next (2)", and with 1 there is no next, so the action is disabled. Callers must
    // therefore call this before they take that one off the list.
    findNextAction_->setEnabled(remaining > 1);
    findNextAction_->setText(remaining > 1 ? QStringLiteral("Find next (%1)").arg(remaining - 1)
                                           : QStringLiteral("Find next"));
}

void SideBar::showFound(TRorazodComp* comp)
{
    CircuitWindow* w = activeCircuit_();
    if (!w)
        return;
    // Stays set for the dialog as well as for ShowObject, unlike a press in the project tree,
    // which marks the object for ShowObject only.
    comp->Highlighted = true;
    w->ShowObject(comp);
    if (openFoundDialogs_)
        emit objectOpenRequested(w, comp);
    comp->Highlighted = false;
}

void SideBar::FindVariable()
{
    CircuitWindow* w = activeCircuit_();
    if (!w)
        return;
    int line = -1, index = 0;
    scriptMemo_->getCursorPosition(&line, &index);
    if (line < 0)
        return;
    foundComps_.clear();
    // The line the cursor is on names the variable: " rg = 25" gives "RG", which is compared with
    // the references in upper case.
    QString text = scriptMemo_->text(line);
    text.remove(u'\n').remove(u'\r');
    const int eq = text.indexOf(u'=');
    // The Variables text trims its names; so does the look-up.
    const QString name = eq >= 0 ? text.left(eq).trimmed().toUpper() : QString();
    TCompScan scan(w->document().RootList);
    while (TRorazodComp* c = scan.Next()) {
        for (int i = 0; i < c->VarRefs.Count(); ++i) {
            if (c->VarRefs.GetItem(i)->Name.toUpper() == name) {
                foundComps_.push_back(c);
                // One match is enough, so a component that refers to the variable twice is listed
                // and counted once.
                break;
            }
        }
    }
    if (foundComps_.empty()) {
        updateFindNext(0);
        ShowInformation(ui_, QStringLiteral("The variable ") + name +
                                 QStringLiteral(" is not found in any component."));
        return;
    }
    const ModalResult answer =
        ShowMessageBox2(ui_, QStringLiteral("The variable %1 is found in %2 components.").arg(name).arg(foundComps_.size()),
                        QStringLiteral("Open the first component's dialog?"), DlgType::Confirmation, mbYesNo);
    // The answer decides only about dialogs: after a No the components are still shown one by one.
    // It holds for the following "Find next" steps until another find asks again.
    openFoundDialogs_ = answer == ModalResult::Yes;
    updateFindNext(int(foundComps_.size()));
    TRorazodComp* first = foundComps_.front();
    foundComps_.erase(foundComps_.begin());
    showFound(first);
}

void SideBar::FindNextVariable()
{
    // The finds are bare pointers, so the front one is looked up in the active circuit before its
    // fields are used. Once none is left the action goes back to disabled, and the search does not
    // start over.
    CircuitWindow* w = activeCircuit_();
    // Components deleted since the find are passed over.
    while (w && !foundComps_.empty() && !InCircuit(w->document().RootList, foundComps_.front()))
        foundComps_.erase(foundComps_.begin());
    if (!w || foundComps_.empty()) {
        updateFindNext(0);
        return;
    }
    updateFindNext(int(foundComps_.size()));
    TRorazodComp* next = foundComps_.front();
    foundComps_.erase(foundComps_.begin());
    showFound(next);
}

} // namespace rz
