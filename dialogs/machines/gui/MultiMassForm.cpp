/*
 * Builds and runs the dialog that edits the masses of a shaft in two tables, one row per mass and
 * one per section between masses, plus general settings. The values live in logic_: ShowState
 * copies them into the widgets and ReadState copies them back. OpenObject lets the logic drive the
 * session and shows the dialog from a callback, and OkClick closes it only when the logic agrees.
 * Check boxes in the tables are not items with a state; a delegate paints them from the logic's
 * flags, and an event filter feeds the mouse to the logic. The counter updating_ mutes change
 * handlers while widgets are being filled.
 */
#include "dialogs/machines/gui/MultiMassForm.h"
#include "services/gui/HelpContext.h"

#include "dialogs/compdata/gui/CompDataForm.h"
#include "dialogs/compdata/gui/FormKit.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace rz {

using namespace formkit;
using Grid = MultiMassFormLogic::Grid;

namespace {

// Draws the check column of a grid as check boxes, hot under the mouse.
class CheckCellDelegate : public QStyledItemDelegate {
public:
    CheckCellDelegate(const MultiMassFormLogic& logic, Grid grid, int checkCol, QObject* parent)
        : QStyledItemDelegate(parent), logic_(logic), grid_(grid), col_(checkCol)
    {
    }
    // Columns other than the check column get the standard painting. Model rows count from 0 and
    // the logic's rows from 1, hence the added one.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != col_) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        DrawCheckCell(p, option, index.row() + 1);
    }

private:
    void DrawCheckCell(QPainter* p, const QStyleOptionViewItem& option, int row) const
    {
        // The standard painting is bypassed for this cell, so the background has to be filled
        // here, or old pixels could show through around the box.
        p->fillRect(option.rect, option.palette.base());
        QStyleOptionButton box;
        // Makes the largest centred square inside a 2 pixel margin. A 30 by 18 cell shrinks to 26
        // by 14, so the side is 14. Resizing keeps the top left corner, which is why the square is
        // then moved to the centre.
        box.rect = option.rect.adjusted(2, 2, -2, -2);
        const int side = std::min(box.rect.width(), box.rect.height());
        box.rect.setSize(QSize(side, side));
        box.rect.moveCenter(option.rect.center());
        box.state = QStyle::State_Enabled | (logic_.Flag(grid_, row) ? QStyle::State_On : QStyle::State_Off);
        // The logic keeps one hot row per grid, so at most one box in a column is highlighted.
        if (logic_.HotRow(grid_) == row)
            box.state |= QStyle::State_MouseOver;
        // A style option may carry no widget; the application's style then draws the box.
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, w);
    }

    // Held by reference, so each repaint sees the current flags and hot row without any copying
    // into the table.
    const MultiMassFormLogic& logic_;
    Grid grid_;
    int col_;
};

// Makes an empty table with one column per heading; rows come later from showGrids. The object
// name matters beyond lookup, since the constructor's cell handler tells the two tables apart by
// it.
QTableWidget* grid(const char* name, const QStringList& headings, const std::vector<int>& widths, QWidget* parent)
{
    auto* g = new QTableWidget(0, int(headings.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(headings);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(18);
    for (int c = 0; c < int(widths.size()); ++c)
        g->setColumnWidth(c, widths[size_t(c)]);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without tracking, move events arrive only while a button is held down, and the hot box could
    // not follow a free mouse.
    g->setMouseTracking(true);
    return g;
}

// Clears just the editable flag, so a fixed cell can still be selected. The item belongs to the
// caller until setItem hands it to a table.
QTableWidgetItem* cell(const QString& text, bool editable)
{
    auto* it = new QTableWidgetItem(text);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

} // namespace

TMultiMassForm::TMultiMassForm(UiServices& ui, HelpViewer* help, QWidget* parent)
    : QDialog(parent), logic_(ui, help)
{
    setObjectName(QStringLiteral("MultiMassForm"));
    setWindowTitle(QStringLiteral("MultiMassForm"));
    SetHelpContext(*this, 2040417);
    auto* top = new QVBoxLayout(this);
    SelfGrid = grid("SelfGrid",
                    {QStringLiteral("Mass"), QStringLiteral("Inertia"), QStringLiteral("Damp abs"),
                     QStringLiteral("Damp dev"), QStringLiteral("Share pu"), QStringLiteral("Out")},
                    {50, 65, 65, 65, 60, 30}, this);
    MutualGrid = grid("MutualGrid",
                      {QStringLiteral("Masses"), QStringLiteral("Spring"), QStringLiteral("Damp i-1,i"),
                       QStringLiteral("Out")},
                      {50, 65, 65, 30}, this);
    // A view does not take ownership of its delegate, so the table is passed as parent to have the
    // delegate deleted with it.
    SelfGrid->setItemDelegate(new CheckCellDelegate(logic_, Grid::Self, MultiMassFormLogic::kSelfCheckCol, SelfGrid));
    MutualGrid->setItemDelegate(
        new CheckCellDelegate(logic_, Grid::Mutual, MultiMassFormLogic::kMutualCheckCol, MutualGrid));
    SelfGrid->setMinimumSize(355, 150);
    MutualGrid->setMinimumSize(230, 150);
    // Mouse events of a scroll area go to its viewport, so a filter on the table itself would miss
    // them.
    for (QTableWidget* g : {SelfGrid, MutualGrid})
        g->viewport()->installEventFilter(this);
    auto* grids = new QHBoxLayout;
    grids->addWidget(SelfGrid);
    grids->addWidget(MutualGrid);
    top->addLayout(grids);

    auto* settings = new QGridLayout;
    udNumMasses = Spin("udNumMasses", 1, MultiMassFormLogic::kMaxMasses, this);
    udRotorAt = Spin("udRotorAt", 1, MultiMassFormLogic::kMaxMasses, this);
    // This range begins at 0, while the rotor's begins at 1.
    udExciterAt = Spin("udExciterAt", 0, MultiMassFormLogic::kMaxMasses, this);
    cbUnits = Combo("cbUnits", MultiMassFormLogic::UnitItems(), this);
    settings->addWidget(new QLabel(QStringLiteral("#Masses"), this), 0, 0);
    settings->addWidget(udNumMasses, 0, 1);
    settings->addWidget(new QLabel(QStringLiteral("Rotor@"), this), 0, 2);
    settings->addWidget(udRotorAt, 0, 3);
    settings->addWidget(new QLabel(QStringLiteral("Exciter@"), this), 0, 4);
    settings->addWidget(udExciterAt, 0, 5);
    settings->addWidget(new QLabel(QStringLiteral("Units [J, D, K]:"), this), 1, 0);
    settings->addWidget(cbUnits, 1, 1, 1, 3);
    // Groups the power and speed fields with their labels, so that one setVisible call shows or
    // hides all four.
    pUnits = new QWidget(this);
    pUnits->setObjectName(QStringLiteral("pUnits"));
    auto* ul = new QHBoxLayout(pUnits);
    ul->setContentsMargins(0, 0, 0, 0);
    lePower = Edit("lePower", pUnits);
    leSpeed = Edit("leSpeed", pUnits);
    ul->addWidget(new QLabel(QStringLiteral("Power [kVA]"), pUnits));
    ul->addWidget(lePower);
    ul->addWidget(new QLabel(QStringLiteral("Speed [rpm]"), pUnits));
    ul->addWidget(leSpeed);
    settings->addWidget(pUnits, 2, 0, 1, 6);
    cbConstPower = Box("cbConstPower", QStringLiteral("Constant power"), this);
    cbConstPower->setToolTip(QStringLiteral("SM59 type power assumption (not supported by Zod)"));
    settings->addWidget(cbConstPower, 3, 0, 1, 3);
    top->addLayout(settings);

    auto* attrs = new QGridLayout;
    LabelEdit = Edit("LabelEdit", this, {}, 160);
    // The caption stays empty until ShowState or a click sets the arrow for the current label
    // angle.
    CapAngleBtn = Button("CapAngleBtn", QString(), this);
    CommentLine = Edit("CommentLine", this, {}, 400);
    CommentLine->setMaxLength(CompDataFormLogic::kCommentLength);
    cbHide = Box("cbHide", QStringLiteral("Hi&de"), this);
    cbHide->setToolTip(QStringLiteral("Not written to Zod-file"));
    eHide = Edit("eHide", this, QStringLiteral("Specify a name to hide the component via Variables"));
    attrs->addWidget(new QLabel(QStringLiteral("Label:"), this), 0, 0);
    attrs->addWidget(LabelEdit, 0, 1);
    attrs->addWidget(CapAngleBtn, 0, 2);
    attrs->addWidget(cbHide, 0, 3);
    attrs->addWidget(eHide, 0, 4);
    attrs->addWidget(new QLabel(QStringLiteral("Comment:"), this), 1, 0);
    attrs->addWidget(CommentLine, 1, 1, 1, 4);
    top->addLayout(attrs);

    auto* buttons = new QHBoxLayout;
    OkBtn = Button("OkBtn", QStringLiteral("&OK"), this);
    OkBtn->setDefault(true);
    CancelBtn = Button("CancelBtn", QStringLiteral("&Cancel"), this);
    HelpBtn = Button("HelpBtn", QStringLiteral("&Help"), this);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    top->addLayout(buttons);

    // OK is not wired to accept directly, because the logic may refuse the input and the dialog
    // must then stay open.
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { logic_.HelpBtnClick(); });
    connect(CapAngleBtn, &QPushButton::clicked, this, [this] {
        logic_.CapAngleBtnClick();
        CapAngleBtn->setText(LabelArrow(logic_.LabelAngle));
    });
    // The clicked signal comes from user action and not from setChecked, so no updating_ test is
    // needed. The name field is visible only while the box is unchecked.
    connect(cbHide, &QCheckBox::clicked, this, [this](bool on) {
        logic_.HideClick(on);
        eHide->setVisible(!on);
    });
    // This signal also fires when code changes the index, so the guard keeps ShowState from
    // reporting its own update as a user's choice.
    connect(cbUnits, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (updating_)
            return;
        logic_.UnitsChange(i);
        pUnits->setVisible(logic_.UnitsPanelVisible);
    });
    connect(udNumMasses, &QSpinBox::valueChanged, this, [this](int n) {
        if (updating_)
            return;
        // Typed cell texts must reach the logic before the count changes, because showGrids
        // replaces the items. Going from 3 to 4 masses, the three edited rows are stored first and
        // the tables are then rebuilt from the logic. If the logic returns false, the tables stay
        // as they are.
        ReadState();
        if (logic_.NumMassesChanging(n))
            showGrids();
    });
    // Edit triggers belong to the whole table, so they are switched each time the current cell
    // moves, according to the column it lands in.
    for (QTableWidget* g : {SelfGrid, MutualGrid})
        connect(g, &QTableWidget::currentCellChanged, this, [g](int, int col, int, int) {
            const Grid which = g->objectName() == QLatin1String("SelfGrid") ? Grid::Self : Grid::Mutual;
            g->setEditTriggers(MultiMassFormLogic::CellEditable(which, col) ? QAbstractItemView::AllEditTriggers
                                                                           : QAbstractItemView::NoEditTriggers);
        });
}

// The logic calls the lambda to run the dialog and learns from its result whether the user
// accepted. A caller can pass modal to replace exec, for instance to drive the form from code; it
// receives the form already filled. An empty modal means a normal modal run.
bool TMultiMassForm::OpenObject(TRorazodComp& copy, const std::function<bool(TMultiMassForm&)>& modal)
{
    return logic_.OpenObject(copy, [&] {
        setWindowTitle(logic_.Caption);
        ShowState();
        adjustSize();
        return modal ? modal(*this) : exec() == QDialog::Accepted;
    });
}

bool TMultiMassForm::eventFilter(QObject* watched, QEvent* e)
{
    for (QTableWidget* g : {SelfGrid, MutualGrid}) {
        if (watched != g->viewport())
            continue;
        const Grid which = g == SelfGrid ? Grid::Self : Grid::Mutual;
        const auto type = e->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove) {
            const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
            // The event was sent to the viewport, so its position is already in the coordinates
            // indexAt expects.
            const QModelIndex at = g->indexAt(p);
            // A position outside the cells is still forwarded, as -1 for both column and row, so
            // the logic learns that the pointer is over no cell. A valid model row 2 is passed as
            // row 3.
            const int col = at.isValid() ? at.column() : -1;
            const int row = at.isValid() ? at.row() + 1 : -1;
            if (type == QEvent::MouseButtonPress)
                logic_.MouseDown(which, col, row);
            else if (type == QEvent::MouseButtonRelease)
                logic_.MouseUp(which, col, row);
            else
                logic_.MouseMove(which, col, row);
            // The flags and the hot row live in the logic, so the table cannot notice a change and
            // has to be told to repaint.
            g->viewport()->update();
        }
    }
    // The event is observed and not consumed, so selection and editing in the table keep working.
    return QDialog::eventFilter(watched, e);
}

// Rebuilds both tables from the logic. Setting an item deletes the one it replaces, so any text
// not yet read back is lost. SelfRows must hold at least NumMasses rows, as the loop indexes it
// without a check.
void TMultiMassForm::showGrids()
{
    // A counter and not a flag, because ShowState calls this with its own guard active: it goes
    // from 1 to 2 and back to 1, and the handlers stay muted.
    ++updating_;
    const MultiMassFormLogic& l = logic_;
    SelfGrid->setRowCount(l.NumMasses);
    for (int k = 0; k < l.NumMasses; ++k) {
        SelfGrid->setItem(k, 0, cell(QString::number(k + 1), false));
        // Column 0 holds the mass number, so text j goes to column j + 1; the last one, j = 3,
        // lands under "Share pu".
        for (int j = 0; j < 4; ++j)
            SelfGrid->setItem(k, j + 1, cell(l.SelfRows[size_t(k)][size_t(j)], true));
        // The item is blank because the delegate draws the box, and not editable so that no text
        // editor opens over it.
        SelfGrid->setItem(k, MultiMassFormLogic::kSelfCheckCol, cell(QString(), false));
    }
    MutualGrid->setVisible(l.MutualVisible);
    // The row count follows MutualRows itself and is not worked out from NumMasses.
    MutualGrid->setRowCount(int(l.MutualRows.size()));
    for (int k = 0; k < int(l.MutualRows.size()); ++k) {
        MutualGrid->setItem(k, 0, cell(MultiMassFormLogic::SectionLabel(k + 1), false));
        for (int j = 0; j < 2; ++j)
            MutualGrid->setItem(k, j + 1, cell(l.MutualRows[size_t(k)][size_t(j)], true));
        MutualGrid->setItem(k, MultiMassFormLogic::kMutualCheckCol, cell(QString(), false));
    }
    --updating_;
}

void TMultiMassForm::ShowState()
{
    ++updating_;
    const MultiMassFormLogic& l = logic_;
    showGrids();
    // Should this raise valueChanged unguarded, the handler would run ReadState and copy the old
    // rotor and exciter values still in their spin boxes over the logic's new ones.
    SetSpin(udNumMasses, l.NumMasses);
    SetSpin(udRotorAt, l.RotorAt);
    SetSpin(udExciterAt, l.ExciterAt);
    SetCombo(cbUnits, l.UnitsIndex);
    pUnits->setVisible(l.UnitsPanelVisible);
    SetText(lePower, l.PowerText);
    SetText(leSpeed, l.SpeedText);
    SetCheck(cbConstPower, l.ConstPower);
    SetText(LabelEdit, l.LabelText);
    CapAngleBtn->setText(LabelArrow(l.LabelAngle));
    SetText(CommentLine, l.CommentText);
    SetCheck(cbHide, l.HideChecked);
    SetText(eHide, l.HideName);
    eHide->setVisible(!l.HideChecked);
    --updating_;
}

// Copies the widgets back as raw text, without checking or converting it. The mass count, the
// label angle and the table check boxes are left out, since their own handlers pass them to the
// logic.
void TMultiMassForm::ReadState()
{
    MultiMassFormLogic& l = logic_;
    // Bounded by both sizes, so a table and a logic that differ in row count cannot cause an
    // access out of range.
    for (int k = 0; k < int(l.SelfRows.size()) && k < SelfGrid->rowCount(); ++k)
        for (int j = 0; j < 4; ++j)
            if (QTableWidgetItem* it = SelfGrid->item(k, j + 1))
                l.SelfRows[size_t(k)][size_t(j)] = it->text();
    for (int k = 0; k < int(l.MutualRows.size()) && k < MutualGrid->rowCount(); ++k)
        for (int j = 0; j < 2; ++j)
            if (QTableWidgetItem* it = MutualGrid->item(k, j + 1))
                l.MutualRows[size_t(k)][size_t(j)] = it->text();
    l.RotorAt = udRotorAt->value();
    l.ExciterAt = udExciterAt->value();
    // The index is -1 when the combo box has no selection.
    l.UnitsIndex = cbUnits->currentIndex();
    l.PowerText = lePower->text();
    l.SpeedText = leSpeed->text();
    l.ConstPower = cbConstPower->isChecked();
    l.LabelText = LabelEdit->text();
    l.CommentText = CommentLine->text();
    l.HideChecked = cbHide->isChecked();
    l.HideName = eHide->text();
}

// The logic judges what ReadState has just stored. On success accept ends exec, and the callback
// in OpenObject returns true. On refusal the form is refilled, so it shows what the logic now
// holds and the user can go on editing.
void TMultiMassForm::OkClick()
{
    ReadState();
    if (logic_.OkClick())
        accept();
    else
        ShowState();
}

} // namespace rz
