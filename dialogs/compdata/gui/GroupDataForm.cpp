/*
 * Shows and edits the data of a group component: a tabbed grid of values, the group name and the
 * protection box, added to the common component dialog. The logic object holds the state;
 * ShowState and showPage copy it to the widgets, ReadState and readPage copy it back. Actions on
 * the page first read the grid, then call the logic, then redraw, so typed values are not lost.
 * Rows that follow the enclosing group are coloured and cannot be edited. RegisterGroupDataDialog
 * makes the dialog the editor for the group kind.
 */
#include "dialogs/compdata/gui/GroupDataForm.h"

#include "model/CompEditors.h"
#include "model/ComponentKind.h"
#include "model/ObjectKinds.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rz {

namespace {

const QColor kInheritedRow(0, 255, 0);
const QColor kInheritedSelected(255, 0, 255);

// Cells drawn 6 pixels from the left and 3 from the top; a value that
// follows the enclosing group in lime (fuchsia on the highlight).
class PageCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the whole cell itself without calling the base class. The flag under Qt::UserRole + 1
    // is set by showPage on the three cells of a row, but only the value column changes colour.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? option.palette.highlight() : QBrush(Qt::white));
        const bool inherited = index.data(Qt::UserRole + 1).toBool() && index.column() == 2;
        QColor c = selected ? option.palette.highlightedText().color() : QColor(Qt::black);
        if (inherited)
            c = selected ? kInheritedSelected : kInheritedRow;
        p->setPen(c);
        p->setFont(option.font);
        p->drawText(option.rect.adjusted(6, 3, -2, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    }
};

// Lets a plain function serve as the logic's password prompt; with no function set, the answer is
// an empty password.
class FunctionPrompt : public PasswordPrompt {
public:
    explicit FunctionPrompt(std::function<QByteArray(bool)> ask) : ask_(std::move(ask)) {}
    QByteArray AskPassword(bool confirm) override { return ask_ ? ask_(confirm) : QByteArray(); }

private:
    std::function<QByteArray(bool)> ask_;
};


} // namespace

// The stored editor keeps `ui` by reference, so that object must outlive the registration; the
// other arguments are copied. `parent` and `master` are called at each opening, so they give the
// values of that moment, and both may be empty.
void RegisterGroupDataDialog(CompEditors& editors, UiServices& ui, CompDataServices services,
                             std::function<QWidget*()> parent, std::function<QByteArray(bool)> askPassword,
                             std::function<TMasterPassword()> master, std::function<bool(TGroupDataForm&)> modal)
{
    editors.Register(ckGroup, [&ui, services, parent, askPassword, master, modal](TRorazodComp& copy) {
        // Declared before the form because the form's logic is given a reference to it; locals are
        // destroyed in reverse order, so the prompt outlasts the form.
        FunctionPrompt prompt(askPassword);
        TGroupDataForm form(ui, services, prompt, master ? master() : TMasterPassword{}, parent ? parent() : nullptr);
        std::function<bool(TCompDataForm&)> run;
        if (modal)
            run = [&modal](TCompDataForm& f) { return modal(static_cast<TGroupDataForm&>(f)); };
        // With `modal` empty, `run` stays empty too and Run shows the dialog in the normal way.
        // The cast in the wrapper holds because the form run here is a TGroupDataForm.
        return form.Run(copy, run);
    });
}

TGroupDataForm::TGroupDataForm(UiServices& ui, CompDataServices services, PasswordPrompt& prompt,
                               TMasterPassword master, QWidget* parent)
    : TCompDataForm(std::make_unique<GroupDataFormLogic>(ui, std::move(services), prompt, std::move(master)),
                    parent)
{
    setObjectName(QStringLiteral("GroupDataForm"));
    auto* pages = new QWidget(this);
    auto* pagesLayout = new QVBoxLayout(pages);
    pagesLayout->setContentsMargins(0, 0, 0, 0);
    tcPageControl = new QTabBar(pages);
    tcPageControl->setObjectName(QStringLiteral("tcPageControl"));
    sgPageData = new QTableWidget(0, 3, pages);
    sgPageData->setObjectName(QStringLiteral("sgPageData"));
    sgPageData->setHorizontalHeaderLabels({QStringLiteral("DATA"), QStringLiteral("UNIT"), QStringLiteral("VALUE")});
    sgPageData->verticalHeader()->hide();
    sgPageData->verticalHeader()->setDefaultSectionSize(20);
    sgPageData->setSelectionMode(QAbstractItemView::SingleSelection);
    sgPageData->setColumnWidth(0, 110);
    sgPageData->setColumnWidth(1, 70);
    sgPageData->setColumnWidth(2, 130);
    sgPageData->setMinimumWidth(330);
    sgPageData->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgPageData->setItemDelegate(new PageCellDelegate(sgPageData));
    sgPageData->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse events on the cells arrive at the viewport, not at the table, so the filter has to sit
    // there.
    sgPageData->viewport()->installEventFilter(this);
    PageMenu = new QMenu(this);
    PageMenu->setObjectName(QStringLiteral("PageMenu"));
    QAction* copyAll = PageMenu->addAction(QStringLiteral("Copy all"));
    copyAll->setToolTip(QStringLiteral("Copies all data in \"name=value\" style"));
    QAction* pasteSeq = PageMenu->addAction(QStringLiteral("Paste sequence"));
    pasteSeq->setToolTip(QStringLiteral("Paste the data in sequence"));
    QAction* pasteName = PageMenu->addAction(QStringLiteral("Paste by name"));
    pasteName->setToolTip(QStringLiteral("Paste the data given by the \"name\" part"));
    connect(copyAll, &QAction::triggered, this, [this] { PageCopyClick(); });
    connect(pasteSeq, &QAction::triggered, this, [this] { PagePasteSequenceClick(); });
    connect(pasteName, &QAction::triggered, this, [this] { PagePasteByNameClick(); });
    connect(sgPageData, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The position comes in viewport coordinates, hence the mapping through the viewport.
        if (Group().PageMenuAllowed())
            PageMenu->popup(sgPageData->viewport()->mapToGlobal(p));
    });
    pagesLayout->addWidget(tcPageControl);
    pagesLayout->addWidget(sgPageData);
    pages->setObjectName(QStringLiteral("PagePanel"));
    pages->hide();
    LowerPanels()->addWidget(pages);

    GroupBox = new QGroupBox(QStringLiteral("Group data"), this);
    auto* g = new QHBoxLayout(GroupBox);
    g->addWidget(new QLabel(QStringLiteral("Name:"), GroupBox));
    leGroupName = new QLineEdit(GroupBox);
    leGroupName->setObjectName(QStringLiteral("leGroupName"));
    leGroupName->setToolTip(QStringLiteral("Name of group component used in dialog header "));
    g->addWidget(leGroupName);
    leGroupUseAs = new QLineEdit(GroupBox);
    leGroupUseAs->setObjectName(QStringLiteral("leGroupUseAs"));
    leGroupUseAs->setMaxLength(10);
    leGroupUseAs->setToolTip(QStringLiteral("UseAs root (max 10 char) for internal MODELS"));
    leGroupUseAs->hide();
    ProtectBox = new QCheckBox(QStringLiteral("Protect"), GroupBox);
    ProtectBox->setObjectName(QStringLiteral("ProtectBox"));
    ProtectBox->setToolTip(QStringLiteral("Protect the group's data with a password"));
    // Routes mouse clicks through eventFilter, so the logic decides whether the check changes.
    ProtectBox->installEventFilter(this);
    g->addWidget(ProtectBox);
    LowerPanels()->addWidget(GroupBox);

    connect(tcPageControl, &QTabBar::tabBarClicked, this, [this](int tab) {
        // A click beside the tabs gives -1; that and a click on the current tab change nothing.
        if (tab >= 0 && tab != tcPageControl->currentIndex())
            ChangeTab(tab);
    });
    connect(sgPageData, &QTableWidget::currentCellChanged, this, [this](int row, int, int prevRow, int) {
        if (Updating() || row < 0)
            return;
        // The logic counts page rows from 1, the table from 0. Moving from row 2 to an inherited
        // row 3 asks about row 4 and puts the cursor back on row 2, value column. The blocker
        // keeps that step from calling this handler again.
        if (Group().PageRowInherited(row + 1)) {
            const QSignalBlocker block(sgPageData);
            sgPageData->setCurrentCell(prevRow, 2);
        }
    });
}

bool TGroupDataForm::eventFilter(QObject* watched, QEvent* e)
{
    // The logic is only told of the release; the event goes on to the base filter.
    if (watched == sgPageData->viewport() && e->type() == QEvent::MouseButtonRelease)
        Group().PageGridMouseUp();
    if (watched == ProtectBox) {
        if (e->type() == QEvent::MouseButtonPress) {
            // Press, release and double click are all swallowed, otherwise the box would also
            // toggle by itself and could differ from the logic's state.
            ProtectBoxMouseDown();
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonDblClick)
            return true;
    }
    return TCompDataForm::eventFilter(watched, e);
}

void TGroupDataForm::ProtectBoxMouseDown()
{
    Group().ProtectBoxMouseDown();
    // The check mark is taken from the logic after the call, whatever the click led to. The button
    // depends on the protection state as well, so it is updated here with the same condition as in
    // ShowState.
    ProtectBox->setChecked(Group().ProtectChecked);
    SupBtn->setEnabled(Logic().SupEnabled() && Group().DefinitionsEnabled());
}

// Rebuilds the grid from the logic's PageRows. The guard makes the cell-change handler ignore
// cursor moves caused by the rebuild. The table owns the new items and deletes those they replace.
void TGroupDataForm::showPage()
{
    UpdateGuard guard(*this);
    GroupDataFormLogic& l = Group();
    sgPageData->setRowCount(int(l.PageRows.size()));
    for (int r = 0; r < int(l.PageRows.size()); ++r) {
        const GridRow& row = l.PageRows[size_t(r)];
        const bool inherited = l.PageRowInherited(r + 1);
        const QString texts[3] = {row.c0, row.c1, row.c2};
        for (int c = 0; c < 3; ++c) {
            auto* it = new QTableWidgetItem(texts[c]);
            it->setData(Qt::UserRole + 1, inherited);
            // Names and units are read-only; a value can be edited only if its row is not
            // inherited.
            if (c < 2 || inherited)
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            sgPageData->setItem(r, c, it);
        }
    }
    // Header allowance of 26 plus 20 per row, the section size set in the constructor, for 1 to 12
    // rows: 0 rows give 46, 5 give 126, 30 give 266, and longer pages scroll.
    sgPageData->setFixedHeight(26 + 20 * std::max(std::min(int(l.PageRows.size()), 12), 1));
}

// Only the value column goes back to the logic. Rows beyond either the grid or PageRows are
// skipped, and a missing item leaves the stored value alone.
void TGroupDataForm::readPage()
{
    GroupDataFormLogic& l = Group();
    for (int r = 0; r < int(l.PageRows.size()) && r < sgPageData->rowCount(); ++r)
        if (QTableWidgetItem* it = sgPageData->item(r, 2))
            l.PageRows[size_t(r)].c2 = it->text();
}

// The order matters: the grid is read while PageRows still belongs to the old tab, then the logic
// may refuse to leave it, and only then does FillPage load the new rows. Reading later would write
// old values into the new page. Returns false if the page stays.
bool TGroupDataForm::ChangeTab(int tab)
{
    readPage();
    if (!Group().TabChanging()) {
        showPage();
        return false;
    }
    Group().FillPage(tab);
    {
        UpdateGuard guard(*this);
        tcPageControl->setCurrentIndex(tab);
    }
    showPage();
    return true;
}

void TGroupDataForm::PageCopyClick()
{
    readPage();
    const QString text = Group().PageCopyClick();
    // With nothing to copy, the clipboard keeps its contents.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TGroupDataForm::PagePasteSequenceClick()
{
    // Edits in the grid go to the logic first, since showPage afterwards rewrites every cell from
    // PageRows.
    readPage();
    Group().PagePasteSequenceClick(QApplication::clipboard()->text());
    showPage();
}

void TGroupDataForm::PagePasteByNameClick()
{
    readPage();
    Group().PagePasteByNameClick(QApplication::clipboard()->text());
    showPage();
}

void TGroupDataForm::ShowState()
{
    TCompDataForm::ShowState();
    // Guards nest because they count, so the one inside showPage does not end this one early.
    UpdateGuard guard(*this);
    GroupDataFormLogic& l = Group();
    QWidget* pages = tcPageControl->parentWidget();
    pages->setVisible(l.Paged);
    // Tabs are rebuilt on each call; leftovers would otherwise pile up in front of the new ones.
    while (tcPageControl->count() > 0)
        tcPageControl->removeTab(0);
    for (const QString& t : l.Tabs)
        tcPageControl->addTab(t);
    if (l.Paged)
        tcPageControl->setCurrentIndex(l.Tab);
    // Tabs added while the bar is hidden do not reach the layout by themselves.
    tcPageControl->setMinimumHeight(l.Tabs.isEmpty() ? 0 : tcPageControl->sizeHint().height());
    showPage();
    leGroupName->setText(l.GroupName);
    ProtectBox->setVisible(l.ProtectVisible);
    ProtectBox->setChecked(l.ProtectChecked);
    SupBtn->setEnabled(Logic().SupEnabled() && l.DefinitionsEnabled());
}

// The protection state is not read here, because each mouse click on its box already went through
// the logic.
void TGroupDataForm::ReadState()
{
    TCompDataForm::ReadState();
    readPage();
    Group().GroupName = leGroupName->text();
}

} // namespace rz
