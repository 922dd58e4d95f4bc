/*
 * Edits a plot object through a working copy, data_, so that nearly every change reaches the plot
 * only when Store runs. Load fills data_ from the plot and spreads it over the grid, the settings
 * page and the bottom row; Store gathers the controls back into data_ and writes it out. The grid
 * cells hold the text columns between those two steps, while colours and the right-axis flag go
 * into data_ at once. Two combo boxes float over the grid as in-cell editors, with editorRow_
 * naming their row. The updating_ flag keeps signals raised by the code's own filling from being
 * taken for user input.
 */
#include "dialogs/objects/gui/PlotForm.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "dialogs/objects/gui/PlotCellEditors.h"
#include "editor/gui/ChartTools.h"
#include "model/Plot.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>

namespace rz {

namespace {

// The order is shared by the header labels, kWidths and the cells rowsToGrid creates, so a new
// column has to be added in the same place in each. cCount stays last because it serves as the
// number of columns.
enum Column { cSeries, cName, cNumber, cColor, cTitle, cRun, cScale, cOffset, cSkew, cRight, cCount };

// Pixel widths indexed by Column. cName gets 100 and cColor 60, both narrower than the editors
// that cellSelected lays over them.
constexpr int kWidths[cCount] = {40, 100, 20, 60, 100, 40, 40, 40, 40, 40};

// Cells made with editable false still change, but through code: the name by its combo box, the
// colour by the colour box, the right-axis flag by a click. Clearing the flag keeps the table's
// own text editor from opening there. The grid takes ownership of the item in setItem.
QTableWidgetItem* textItem(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QCheckBox* check(const char* text) { return new QCheckBox(QString::fromLatin1(text)); }

// The cast is unchecked, so w must be a direct child of a widget whose layout is a QFormLayout.
// That holds for the axis and legend edits, because addRow reparents them to the group box that
// carries the form.
QFormLayout* formOf(QWidget* w) { return static_cast<QFormLayout*>(w->parentWidget()->layout()); }

// Checking `box` hides the rows of the edits, labels and all.
void hideRows(QFormLayout* form, bool hidden, std::initializer_list<QWidget*> edits)
{
    for (QWidget* w : edits)
        form->setRowVisible(w, !hidden);
}

// Keeps the rows in step with later clicks on box. It does not set the starting state, since
// toggled is emitted on a change only; settingsToControls does that through hideRows.
void hideWhileChecked(QCheckBox* box, QFormLayout* form, std::initializer_list<QWidget*> edits, QObject* owner)
{
    // The lambda outlives this call, so it needs its own vector: the array behind an
    // initializer_list is gone once the caller's statement ends. Passing owner as context drops
    // the connection when the owner is destroyed.
    QObject::connect(box, &QCheckBox::toggled, owner,
                     [form, list = std::vector<QWidget*>(edits)](bool on) {
                         for (QWidget* w : list)
                             form->setRowVisible(w, !on);
                     });
}

} // namespace

// Builds both pages before the bottom row and buttons, and leaves the controls without plot data;
// Load has to run before they mean anything. OK merely ends the dialog with Accepted, and writing
// to the plot is left to whoever calls Store.
TRorazodPlotForm::TRorazodPlotForm(UiServices& ui, QWidget* parent) : QDialog(parent), ui_(ui)
{
    setWindowTitle(QStringLiteral("Rorazod Plot"));
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget;
    pages_->addTab(buildPlotsPage(), QStringLiteral("Plots"));
    pages_->addTab(buildSettingsPage(), QStringLiteral("Settings"));
    layout->addWidget(pages_);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Label:")));
    label_ = new QLineEdit;
    label_->setObjectName(QStringLiteral("LabelEdit"));
    bottom->addWidget(label_);
    direction_ = new QPushButton(DirectionText(0));
    direction_->setObjectName(QStringLiteral("bDirection"));
    // The turn goes straight into the plot instead of data_, so it does not wait for Store. Steps
    // are 90 degrees and wrap: 270 + 90 = 360, and 360 % 360 gives 0. Before Load there is no plot
    // and the click does nothing.
    connect(direction_, &QPushButton::clicked, this, [this] {
        if (!plot_)
            return;
        plot_->CapAngl = int16_t((plot_->CapAngl + 90) % 360);
        direction_->setText(DirectionText(plot_->CapAngl));
    });
    bottom->addWidget(direction_);
    hide_ = new QCheckBox(QStringLiteral("Hi&de"));
    hide_->setObjectName(QStringLiteral("cbHide"));
    hide_->setToolTip(QStringLiteral("Not written to Zod-file"));
    bottom->addWidget(hide_);
    hideVariable_ = new QLineEdit;
    hideVariable_->setObjectName(QStringLiteral("eHide"));
    hideVariable_->setMaximumWidth(80);
    bottom->addWidget(hideVariable_);
    BindHideControls(hide_, hideVariable_);
    layout->addLayout(bottom);

    auto* buttons = new QDialogButtonBox;
    // ActionRole makes the button emit neither accepted nor rejected, so the dialog stays open
    // while the chart editor runs on top of it.
    auto* advanced = buttons->addButton(QStringLiteral("&Advanced settings"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    help_ = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    connect(advanced, &QPushButton::clicked, this, [this] { advancedSettings(); });
    SetHelpContext(*this, 20412);
    connect(help_, &QPushButton::clicked, this, [this] { ui_.showHelp(20412); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Creates the grid, its two floating editors and the row of plot options. The editors are children
// of the grid's viewport, so the cell rectangles from visualRect can be used as their geometry
// without conversion.
QWidget* TRorazodPlotForm::buildPlotsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    grid_ = new QTableWidget(0, cCount);
    grid_->setObjectName(QStringLiteral("sgPlotControl"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("Series"), QStringLiteral("Series name"), QStringLiteral("#"),
                                      QStringLiteral("Color"), QStringLiteral("Name in legend"), QStringLiteral("run"),
                                      QStringLiteral("Scale"), QStringLiteral("Offset"), QStringLiteral("Skew"),
                                      QStringLiteral("Right")});
    grid_->verticalHeader()->hide();
    for (int c = 0; c < cCount; ++c)
        grid_->setColumnWidth(c, kWidths[c]);
    delegate_ = new PlotGridDelegate(cColor, cRight, grid_);
    grid_->setItemDelegate(delegate_);
    // Without tracking, move events arrive only while a button is held, and neither the hot cell
    // nor the header hints would follow the pointer. The filters sit on the viewports because
    // those receive the mouse events, not the views themselves.
    grid_->setMouseTracking(true);
    grid_->viewport()->installEventFilter(this);
    grid_->horizontalHeader()->setMouseTracking(true);
    grid_->horizontalHeader()->viewport()->installEventFilter(this);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column) { cellSelected(row, column); });
    // A click on the cell that is already current raises no currentCellChanged, so this second
    // connection is what reopens an editor there. When a click does move the current cell both
    // signals arrive, and cellSelected simply places the same editor twice.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) { cellSelected(row, column); });

    outputBox_ = new PlotOutputBox(grid_->viewport());
    outputBox_->installEventFilter(this);
    // The activated signal comes from a choice by the user, not from setting the index in code, so
    // Preselect and SetOutputs cannot trigger a commit through it.
    connect(outputBox_, &QComboBox::activated, this, [this] { commitOutput(); });
    colorBox_ = new PlotColorBox(grid_->viewport());
    colorBox_->hide();
    colorBox_->installEventFilter(this);
    colorBox_->OnChosen = [this](const QColor& c) { commitColor(c); };
    layout->addWidget(grid_);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("#Plots")));
    numPlots_ = new QSpinBox;
    numPlots_->setObjectName(QStringLiteral("udNumPlot"));
    numPlots_->setRange(0, kMaxPlotSeries);
    // rowsToGrid sets this box itself; without the guard that would call setRows again from inside
    // the rebuild.
    connect(numPlots_, &QSpinBox::valueChanged, this, [this](int n) {
        if (!updating_)
            setRows(n);
    });
    row->addWidget(numPlots_);
    auto* save = new QGroupBox(QStringLiteral("Save plots in project"));
    save->setToolTip(QStringLiteral("Full chart saves all settings, but requires substantial memory"));
    auto* saveLayout = new QHBoxLayout(save);
    // The position of a text is the SaveMode value it stands for: 0 for definitions, 1 with chart
    // settings, 2 with data values. Load and Store index save_ the same way, so the order cannot
    // change on its own.
    const char* texts[] = {"Plot definitions", "+chart settings", "+data values"};
    for (int i = 0; i < 3; ++i) {
        save_[i] = new QRadioButton(QString::fromLatin1(texts[i]));
        saveLayout->addWidget(save_[i]);
    }
    row->addWidget(save);
    downSample_ = new QCheckBox(QStringLiteral("Draw reduced samples"));
    gdiPlus_ = new QCheckBox(QStringLiteral("GDI+"));
    for (QCheckBox* b : {downSample_, gdiPlus_}) {
        b->setToolTip(QStringLiteral("will speed up plotting with many samples"));
        row->addWidget(b);
    }
    layout->addLayout(row);
    return page;
}

// Lays out the axis, legend, border, panel and window groups. The axes are built in the order
// left, right, bottom, the same order as the edits arrays in settingsToControls and
// controlsToSettings; those three lists have to move together.
QWidget* TRorazodPlotForm::buildSettingsPage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    const char* names[] = {"Left axis", "Right axis", "Bottom axis"};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QGroupBox(QString::fromLatin1(names[i]));
        auto* form = new QFormLayout(box);
        AxisControls& a = axes_[i];
        a.Title = new QLineEdit;
        a.Min = new QLineEdit;
        a.Max = new QLineEdit;
        a.Visible = check("Visible");
        a.Grid = check("Grid");
        a.Auto = check("Auto-scale");
        a.Log = check("Log-scale");
        form->addRow(QStringLiteral("Title:"), a.Title);
        form->addRow(QStringLiteral("min:"), a.Min);
        form->addRow(QStringLiteral("max:"), a.Max);
        auto* flags = new QGridLayout;
        flags->addWidget(a.Visible, 0, 0);
        flags->addWidget(a.Grid, 0, 1);
        flags->addWidget(a.Auto, 1, 0);
        flags->addWidget(a.Log, 1, 1);
        form->addRow(flags);
        hideWhileChecked(a.Auto, form, {a.Min, a.Max}, this);
        layout->addWidget(box, 0, i);
    }

    auto* legendBox = new QGroupBox(QStringLiteral("Legend"));
    auto* legend = new QFormLayout(legendBox);
    LegendControls& l = legend_;
    l.Top = new QLineEdit;
    l.Left = new QLineEdit;
    l.Align = new QComboBox;
    // The index of the entry is what gets stored as the legend's Align, 0 for Left up to 3 for
    // Bottom, so reordering the texts would change the meaning of stored values.
    l.Align->addItems({QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Top"), QStringLiteral("Bottom")});
    l.Visible = check("Visible");
    l.Check = check("Check");
    l.Check->setToolTip(QStringLiteral("Check boxes in the legend"));
    l.AutoPos = check("Auto-pos");
    l.Shadow = check("Shadow");
    legend->addRow(QStringLiteral("top:"), l.Top);
    legend->addRow(QStringLiteral("left:"), l.Left);
    legend->addRow(QStringLiteral("Align:"), l.Align);
    auto* legendFlags = new QGridLayout;
    legendFlags->addWidget(l.Visible, 0, 0);
    legendFlags->addWidget(l.Check, 0, 1);
    legendFlags->addWidget(l.AutoPos, 1, 0);
    legendFlags->addWidget(l.Shadow, 1, 1);
    legend->addRow(legendFlags);
    hideWhileChecked(l.AutoPos, legend, {l.Top, l.Left}, this);
    layout->addWidget(legendBox, 1, 0);

    auto* looks = new QVBoxLayout;
    auto* borderBox = new QGroupBox(QStringLiteral("Border"));
    auto* border = new QFormLayout(borderBox);
    borderColor_ = new PlotColorBox;
    borderColor_->setObjectName(QStringLiteral("BorderColorBox"));
    borderVisible_ = check("Visible");
    bevel3D_ = check("3D effect");
    border->addRow(QStringLiteral("Color:"), borderColor_);
    border->addRow(borderVisible_);
    border->addRow(bevel3D_);
    looks->addWidget(borderBox);
    auto* panelBox = new QGroupBox(QStringLiteral("Panel"));
    auto* panel = new QFormLayout(panelBox);
    panelColor_ = new PlotColorBox;
    panelColor_->setObjectName(QStringLiteral("PanelColorBox"));
    panel->addRow(QStringLiteral("Color:"), panelColor_);
    looks->addWidget(panelBox);
    looks->addStretch();
    layout->addLayout(looks, 1, 1);

    auto* windowBox = new QGroupBox(QStringLiteral("Window"));
    auto* window = new QFormLayout(windowBox);
    width_ = new QLineEdit;
    height_ = new QLineEdit;
    window->addRow(QStringLiteral("Width:"), width_);
    window->addRow(QStringLiteral("Heigth:"), height_);
    xAxis_ = new QComboBox;
    xAxis_->setObjectName(QStringLiteral("XAxisBox"));
    window->addRow(QStringLiteral("X-values"), xAxis_);
    layout->addWidget(windowBox, 1, 2);
    return page;
}

// Gives the in-cell colour box and the two boxes of the settings page the same chooser. A further
// colour box has to be added to this list to take part.
void TRorazodPlotForm::SetColorChooser(const ColorChooser& chooser)
{
    for (PlotColorBox* box : {colorBox_, borderColor_, panelColor_})
        box->SetChooser(chooser);
}

// ---------------------------------------------------------------- the grid

void TRorazodPlotForm::rowsToGrid()
{
    updating_ = true;
    // Dropping the row before hiding the editors turns a commit that is still queued from a lost
    // focus into a no-op, so it cannot write into a row that has been rebuilt or removed.
    editorRow_ = -1;
    outputBox_->hide();
    colorBox_->hide();
    const int n = int(data_.Rows.size());
    grid_->setRowCount(n);
    grid_->setVisible(n > 0);
    for (int i = 0; i < n; ++i) {
        const TPlotFormRow& r = data_.Rows[size_t(i)];
        grid_->setItem(i, cSeries, textItem(QString::number(i + 1), false));
        grid_->setItem(i, cName, textItem(r.Name, false));
        grid_->setItem(i, cNumber, textItem(r.Number, true));
        auto* color = textItem(QString(), false);
        color->setBackground(r.Color);
        grid_->setItem(i, cColor, color);
        grid_->setItem(i, cTitle, textItem(r.Title, true));
        grid_->setItem(i, cRun, textItem(r.Run, true));
        grid_->setItem(i, cScale, textItem(r.Scale, true));
        grid_->setItem(i, cOffset, textItem(r.Offset, true));
        grid_->setItem(i, cSkew, textItem(r.Skew, true));
        auto* right = textItem(QString(), false);
        // The flag travels as item data instead of text. toggleRight updates the same role, so
        // both places must use Qt::UserRole.
        right->setData(Qt::UserRole, r.Right);
        grid_->setItem(i, cRight, right);
    }
    numPlots_->setValue(n);
    updating_ = false;
    // Has to come after the cells are filled, because fillXAxisBox first reads the grid back into
    // data_; run earlier, it would copy old or empty cells over the rows.
    fillXAxisBox();
}

// Takes the text columns back into data_. Color and Right are left out because commitColor and
// toggleRight already wrote them there and their cells carry no text. The loop stops at the
// shorter of grid and data, and a missing item reads as an empty string.
void TRorazodPlotForm::gridToRows()
{
    for (int i = 0; i < grid_->rowCount() && i < int(data_.Rows.size()); ++i) {
        TPlotFormRow& r = data_.Rows[size_t(i)];
        const auto text = [&](int c) { return grid_->item(i, c) ? grid_->item(i, c)->text() : QString(); };
        r.Name = text(cName);
        r.Number = text(cNumber);
        r.Title = text(cTitle);
        r.Run = text(cRun);
        r.Scale = text(cScale);
        r.Offset = text(cOffset);
        r.Skew = text(cSkew);
    }
}

// The order matters: typed text is saved, the row list is brought to n, then the grid is drawn
// anew. Without the first step, changing the number of plots would discard edits in the rows that
// remain.
void TRorazodPlotForm::setRows(int n)
{
    gridToRows();
    SetPlotFormRows(data_, n);
    rowsToGrid();
}

// Rebuilds the X-values list from the current rows, since a new row count or series name can
// change it, and selects data_.XSeries again. An index beyond the end falls back to the last
// entry: with 3 entries, 5 becomes 2.
void TRorazodPlotForm::fillXAxisBox()
{
    gridToRows();
    // The earlier value is put back instead of false, so a caller that had the flag set keeps its
    // protection.
    const bool was = updating_;
    updating_ = true;
    xAxis_->clear();
    xAxis_->addItems(XSeriesChoices(data_));
    // XSeriesChoices has to deliver at least one entry, because std::clamp requires its upper
    // bound, count - 1, not to lie below 0.
    xAxis_->setCurrentIndex(std::clamp(data_.XSeries, 0, xAxis_->count() - 1));
    updating_ = was;
}

// Opens the output list over a name cell or the colour box over a colour cell; other columns use
// the table's own editing or the click handling in eventFilter. Calls made while updating_ is set,
// or for a row without data, are ignored, which covers the current-cell changes raised by a
// rebuild.
void TRorazodPlotForm::cellSelected(int row, int column)
{
    if (updating_ || row < 0 || row >= int(data_.Rows.size()))
        return;
    QWidget* editor = nullptr;
    if (column == cName) {
        outputBox_->Preselect(grid_->item(row, cName)->text());
        editor = outputBox_;
    } else if (column == cColor) {
        colorBox_->SetColor(data_.Rows[size_t(row)].Color);
        editor = colorBox_;
    } else {
        return;
    }
    // Placing and focusing the editor can itself raise focus and selection events; the flag makes
    // cellSelected and the commit methods ignore those that arrive during these steps.
    updating_ = true;
    editorRow_ = row;
    QRect r = grid_->visualRect(grid_->model()->index(row, column));
    // The editor may be wider than its cell: a 100 pixel name column gives a box of 140, a 60
    // pixel colour column one of 110. If the user has widened the column further, the cell's own
    // width is used.
    r.setWidth(std::max(r.width(), column == cColor ? 110 : 140));
    r.setHeight(std::max(r.height(), editor->sizeHint().height()));
    editor->setGeometry(r);
    editor->show();
    editor->raise();
    editor->setFocus();
    updating_ = false;
}

// Writes the chosen output into the name cell and closes the box. It does nothing when no editor
// row is set or the box is hidden, so the activated signal, the delayed focus check and Store may
// each call it without coordinating.
void TRorazodPlotForm::commitOutput()
{
    const int row = editorRow_;
    if (updating_ || row < 0 || !outputBox_->isVisible())
        return;
    // Cleared before the box is hidden, because hiding it takes the focus away and may lead to
    // another commit; that one then finds no row and returns.
    editorRow_ = -1;
    // Leaving without a choice keeps the name the cell had.
    if (outputBox_->currentIndex() >= 0 && row < grid_->rowCount())
        grid_->item(row, cName)->setText(outputBox_->currentText());
    outputBox_->hide();
    // The new name reaches data_ through the gridToRows at the start of this call, and the
    // X-values list is then built from it.
    fillXAxisBox();
}

// Follows the same pattern as commitOutput, but stores the colour in data_ directly, because
// gridToRows does not read this column. The cell background is display only.
void TRorazodPlotForm::commitColor(const QColor& c)
{
    const int row = editorRow_;
    if (updating_ || row < 0 || !colorBox_->isVisible())
        return;
    editorRow_ = -1;
    if (row < int(data_.Rows.size())) {
        data_.Rows[size_t(row)].Color = c;
        grid_->item(row, cColor)->setBackground(c);
    }
    colorBox_->hide();
}

// The row must already be valid for both data_ and the grid; the caller ensures the former with
// inRightColumn. Setting the item data also makes the table repaint the cell.
void TRorazodPlotForm::toggleRight(int row)
{
    TPlotFormRow& r = data_.Rows[size_t(row)];
    r.Right = !r.Right;
    grid_->item(row, cRight)->setData(Qt::UserRole, r.Right);
}

// An invalid index means that no cell is hot. Returning early when nothing changed avoids
// repainting the viewport for each mouse move within one cell.
void TRorazodPlotForm::setHot(const QModelIndex& index)
{
    if (delegate_->Hot() == index)
        return;
    delegate_->SetHot(index);
    grid_->viewport()->update();
}

// Serves three kinds of watched object: the in-cell editors, the header and the cells. In each
// case the event is passed on to QDialog instead of being consumed, so the table and the boxes
// still do their normal work.
bool TRorazodPlotForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == outputBox_ || watched == colorBox_) {
        // Leaving an in-cell editor takes what it shows, unless its own list
        // or the colour chooser took the focus.
        // The focus leaves too when the box's own arrow opens its list (on
        // some window systems with another reason than a popup's): the
        // editor closes only when, once the events have settled, neither it
        // nor its list has the focus.
        if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
            auto* box = static_cast<QComboBox*>(watched);
            // A zero timer runs after the events already waiting, when the new focus owner and the
            // box's list are settled. With this as context the check is dropped if the dialog is
            // destroyed first.
            QTimer::singleShot(0, this, [this, box] {
                if (!box->isVisible() || box->hasFocus() || box->view()->isVisible() ||
                    QApplication::activePopupWidget())
                    return;
                if (box == outputBox_)
                    commitOutput();
                else if (!colorBox_->Choosing())
                    commitColor(colorBox_->Color());
            });
        }
        return QDialog::eventFilter(watched, e);
    }
    if (watched == grid_->horizontalHeader()->viewport()) {
        if (e->type() == QEvent::MouseMove) {
            const int x = static_cast<QMouseEvent*>(e)->position().toPoint().x();
            // The hint is set on the grid as a whole, so the column under the pointer decides its
            // text on each move. Moving over the cells clears it again, otherwise a header hint
            // would linger there.
            grid_->setToolTip(PlotGridHeaderHint(grid_->horizontalHeader()->logicalIndexAt(x)));
        }
        return QDialog::eventFilter(watched, e);
    }
    if (watched == grid_->viewport()) {
        const auto cellAt = [&](QEvent* ev) {
            return grid_->indexAt(static_cast<QMouseEvent*>(ev)->position().toPoint());
        };
        const auto inRightColumn = [&](const QModelIndex& i) {
            return i.isValid() && i.column() == cRight && i.row() < int(data_.Rows.size());
        };
        switch (e->type()) {
        case QEvent::MouseMove: {
            grid_->setToolTip(QString());
            const QModelIndex i = cellAt(e);
            // Only the right-axis column gets a hot cell; over other columns an invalid index
            // removes the highlight.
            setHot(inRightColumn(i) ? i : QModelIndex());
            break;
        }
        case QEvent::Leave: setHot({}); break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                pressed_ = cellAt(e);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
                const QModelIndex i = cellAt(e);
                // Press and release must hit the same cell, as with a button: pressing in row 1
                // and letting go in row 2 changes neither.
                if (inRightColumn(i) && i == pressed_)
                    toggleRight(i.row());
                pressed_ = {};
            }
            break;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// ---------------------------------------------------------------- the settings page

void TRorazodPlotForm::settingsToControls()
{
    const TPlotAxisEdit* edits[] = {&data_.Left, &data_.Right, &data_.Bottom};
    for (int i = 0; i < 3; ++i) {
        const AxisControls& a = axes_[i];
        a.Title->setText(edits[i]->Title);
        a.Min->setText(edits[i]->Min);
        a.Max->setText(edits[i]->Max);
        a.Visible->setChecked(edits[i]->Visible);
        a.Grid->setChecked(edits[i]->Grid);
        a.Auto->setChecked(edits[i]->Automatic);
        a.Log->setChecked(edits[i]->Logarithmic);
        // Setting a check box to the state it already has emits no toggled, so the row visibility
        // is set here from the data instead of relying on the signal.
        hideRows(formOf(a.Min), edits[i]->Automatic, {a.Min, a.Max});
    }
    const TPlotLegendEdit& l = data_.Legend;
    legend_.Top->setText(l.Top);
    legend_.Left->setText(l.Left);
    legend_.Align->setCurrentIndex(std::clamp(l.Align, 0, 3));
    legend_.Visible->setChecked(l.Visible);
    legend_.Check->setChecked(l.CheckBoxes);
    legend_.AutoPos->setChecked(l.AutoPos);
    legend_.Shadow->setChecked(l.Shadow);
    hideRows(formOf(legend_.Top), l.AutoPos, {legend_.Top, legend_.Left});
    borderColor_->SetColor(data_.BorderColor);
    borderVisible_->setChecked(data_.BorderVisible);
    bevel3D_->setChecked(data_.Bevel3D);
    panelColor_->SetColor(data_.PanelColor);
    width_->setText(data_.Width);
    height_->setText(data_.Height);
}

// Reverse of settingsToControls. It overwrites the settings in data_ with whatever the controls
// show, so the page must have been filled before.
void TRorazodPlotForm::controlsToSettings()
{
    // The values are assigned by position and must follow the member order of TPlotAxisEdit, in
    // which Automatic comes before Grid. The flags are all bool, so swapping two of them would
    // still compile.
    TPlotAxisEdit* edits[] = {&data_.Left, &data_.Right, &data_.Bottom};
    for (int i = 0; i < 3; ++i) {
        const AxisControls& a = axes_[i];
        *edits[i] = {a.Title->text(),       a.Min->text(),       a.Max->text(),      a.Visible->isChecked(),
                     a.Auto->isChecked(),   a.Grid->isChecked(), a.Log->isChecked()};
    }
    TPlotLegendEdit& l = data_.Legend;
    l.Top = legend_.Top->text();
    l.Left = legend_.Left->text();
    l.Align = legend_.Align->currentIndex();
    l.Visible = legend_.Visible->isChecked();
    l.CheckBoxes = legend_.Check->isChecked();
    l.AutoPos = legend_.AutoPos->isChecked();
    l.Shadow = legend_.Shadow->isChecked();
    data_.BorderColor = borderColor_->Color();
    data_.BorderVisible = borderVisible_->isChecked();
    data_.Bevel3D = bevel3D_->isChecked();
    data_.PanelColor = panelColor_->Color();
    data_.Width = width_->text();
    data_.Height = height_->text();
}

void TRorazodPlotForm::advancedSettings()
{
    // The chart editor works on a chart made from the settings page and
    // gives back what it edits: the axis titles.
    controlsToSettings();
    // The chart owns both axes after addAxis, so x and y stay valid until the function ends. It is
    // declared before the dialog and therefore destroyed after it, which matters because the
    // dialog refers to it.
    QChart chart;
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    x->setTitleText(data_.Bottom.Title);
    y->setTitleText(data_.Left.Title);
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    ChartEditDialog dialog(chart, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.Apply();
    // The titles may be read only after Apply has put the edits into the chart. settingsToControls
    // then shows them; without it the next controlsToSettings would overwrite them with the old
    // text. On Cancel the controls stay as they were.
    data_.Bottom.Title = x->titleText();
    data_.Left.Title = y->titleText();
    settingsToControls();
}

// ---------------------------------------------------------------- opening and storing

void TRorazodPlotForm::Load(TRorazodPlot& plot, const QStringList& outputs)
{
    plot_ = &plot;
    data_ = PlotFormFromObject(plot);
    direction_->setText(DirectionText(plot.CapAngl));
    outputBox_->SetOutputs(outputs);
    label_->setText(data_.Label);
    hide_->setChecked(data_.Hidden);
    hideVariable_->setText(data_.HiddenVariable);
    // A stored mode outside 0 to 2 picks the nearest button, so 7 selects the last one, instead of
    // indexing past the array.
    save_[std::clamp(data_.SaveMode, 0, 2)]->setChecked(true);
    downSample_->setChecked(data_.Reduced);
    gdiPlus_->setChecked(data_.GDIPlus);
    rowsToGrid();
    settingsToControls();
}

// Collects everything into data_ and hands it to StorePlotForm in one go. The open editors come
// first, so that gridToRows already sees their result.
void TRorazodPlotForm::Store(TRorazodPlot& plot)
{
    // An editor still open gives its choice first; that rebuilds the
    // X-values list, whose choice stays.
    const int xSeries = std::max(0, xAxis_->currentIndex());
    commitOutput();
    if (colorBox_->isVisible())
        commitColor(colorBox_->Color());
    gridToRows();
    controlsToSettings();
    data_.Label = label_->text();
    data_.Hidden = hide_->isChecked();
    data_.HiddenVariable = hideVariable_->text();
    for (int i = 0; i < 3; ++i)
        if (save_[i]->isChecked())
            data_.SaveMode = i;
    data_.Reduced = downSample_->isChecked();
    data_.GDIPlus = gdiPlus_->isChecked();
    // Limits the saved choice to the number of rows: with 2 rows an index of 3 becomes 2. The
    // index was read before the commits because refilling the list selects data_.XSeries again.
    data_.XSeries = std::min(xSeries, int(data_.Rows.size()));
    StorePlotForm(plot, data_);
}

// Runs the modal sequence Load, exec, Store. Any ending other than OK skips Store, so the edits
// held in data_ and the controls are dropped.
bool TRorazodPlotForm::OpenObject(TRorazodPlot& plot, const QStringList& outputs)
{
    Load(plot, outputs);
    if (exec() != QDialog::Accepted)
        return false;
    Store(plot);
    return true;
}

} // namespace rz
