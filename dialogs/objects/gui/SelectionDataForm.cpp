/*
 * Asks for values to be set on a whole selection, with logic_ doing the checking and applying and
 * the form supplying its input. InputGroupData drives the sequence: Prepare fills the controls
 * from logic_, the dialog runs, takeControls copies the choices back and Apply carries them out.
 * Grid edits go into logic_.Values as they happen, and a row is checked before the user may leave
 * it. The filling_ flag separates the form's own grid changes from those of the user.
 */
#include "dialogs/objects/gui/SelectionDataForm.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "dialogs/objects/gui/FormParts.h"
#include "editor/CircuitDocument.h"
#include "services/MsgBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rz {

// Builds the controls and their connections, but leaves them empty until Prepare. There is no
// Cancel button; closing the window rejects the dialog, and InputGroupData then applies nothing.
TSelectionDataForm::TSelectionDataForm(CircuitDocument& doc, QWidget* parent)
    : QDialog(parent), doc_(doc), logic_(doc.SelectList, doc.Vars, doc.Ui())
{
    setObjectName(QStringLiteral("SelectionDataForm"));
    setWindowTitle(QStringLiteral("Selection input"));
    cbSetCommonData = new QCheckBox(QStringLiteral("Set common data"), this);
    cbSetCommonData->setObjectName(QStringLiteral("cbSetCommonData"));
    pCommonData = new QWidget(this);
    pCommonData->setObjectName(QStringLiteral("pCommonData"));
    GroupData = new QTableWidget(0, 2, pCommonData);
    GroupData->setObjectName(QStringLiteral("GroupData"));
    GroupData->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    GroupData->verticalHeader()->hide();
    GroupData->horizontalHeader()->setStretchLastSection(true);
    // Catches the keys sent to the table itself, where eventFilter adds row checking, wrap-around
    // and the range information.
    GroupData->installEventFilter(this);
    bNow = new QPushButton(QStringLiteral("&now"), pCommonData);
    bNow->setObjectName(QStringLiteral("bNow"));
    auto* cl = new QVBoxLayout(pCommonData);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(GroupData);
    cl->addWidget(bNow, 0, Qt::AlignLeft);
    pTypeData = new QWidget(this);
    pTypeData->setObjectName(QStringLiteral("pTypeData"));
    cbSetTypeData = new QCheckBox(QStringLiteral("&Set data of member type:"), pTypeData);
    cbSetTypeData->setObjectName(QStringLiteral("cbSetTypeData"));
    cbEditType = new QComboBox(pTypeData);
    cbEditType->setObjectName(QStringLiteral("cbEditType"));
    auto* tl = new QHBoxLayout(pTypeData);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(cbSetTypeData);
    tl->addWidget(cbEditType, 1);
    cbSetOrder = new QCheckBox(QStringLiteral("Set &Order"), this);
    cbSetOrder->setObjectName(QStringLiteral("cbSetOrder"));
    pOrderData = new QWidget(this);
    pOrderData->setObjectName(QStringLiteral("pOrderData"));
    eGroupOrder = new QLineEdit(pOrderData);
    eGroupOrder->setObjectName(QStringLiteral("eGroupOrder"));
    eGroupOrder->setMaxLength(3);
    auto* ol = new QHBoxLayout(pOrderData);
    ol->setContentsMargins(0, 0, 0, 0);
    auto* orderLabel = new QLabel(QStringLiteral("&Order:"), pOrderData);
    orderLabel->setBuddy(eGroupOrder);
    ol->addWidget(orderLabel);
    ol->addWidget(eGroupOrder);
    ol->addStretch();
    cbSetHide = new QCheckBox(QStringLiteral("Set &Hide"), this);
    cbSetHide->setObjectName(QStringLiteral("cbSetHide"));
    cbHide = new QCheckBox(QStringLiteral("Hi&de"), this);
    cbHide->setObjectName(QStringLiteral("cbHide"));
    eHide = new QLineEdit(this);
    eHide->setObjectName(QStringLiteral("eHide"));
    eHide->setMaxLength(3);
    auto* hl = new QHBoxLayout;
    hl->addWidget(cbSetHide);
    hl->addWidget(cbHide);
    hl->addWidget(eHide);
    auto* orderRow = new QHBoxLayout;
    orderRow->addWidget(cbSetOrder);
    orderRow->addWidget(pOrderData, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cbSetCommonData);
    layout->addWidget(pCommonData);
    layout->addWidget(pTypeData);
    layout->addLayout(orderRow);
    layout->addLayout(hl);
    layout->addWidget(buttons);

    // One handler serves the five check boxes, because showPanels works out the whole visibility
    // from their present states and does not care which one changed.
    auto panels = [this](bool) { showPanels(); };
    connect(cbSetCommonData, &QCheckBox::toggled, this, panels);
    connect(cbSetTypeData, &QCheckBox::toggled, this, panels);
    connect(cbSetOrder, &QCheckBox::toggled, this, panels);
    connect(cbSetHide, &QCheckBox::toggled, this, panels);
    connect(cbHide, &QCheckBox::toggled, this, panels);
    connect(GroupData, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Copies an edited value to the logic at once, so checks see it without a separate read of
        // the grid. Column 0 holds fixed names, and fillGrid's own writes are kept out by
        // filling_.
        if (!filling_ && item->column() == 1 && item->row() < logic_.Values.size())
            logic_.Values[item->row()] = item->text();
    });
    connect(GroupData, &QTableWidget::currentCellChanged, this, [this](int row, int, int oldRow, int) {
        if (filling_ || oldRow < 0 || oldRow == row)
            return;
        // Leaving a row with a bad value sends the user back to it. The flag is needed because
        // setCurrentCell raises this same signal, which would otherwise check the row being
        // returned from. An oldRow below 0 means there was no current row to check.
        if (!checkRow(oldRow, true)) {
            filling_ = true;
            GroupData->setCurrentCell(oldRow, 1);
            filling_ = false;
            return;
        }
        dr_ = row;
    });
    connect(bNow, &QPushButton::clicked, this, [this] {
        // Now may change the values held by the logic, so the grid is drawn again from them.
        logic_.Now();
        fillGrid();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // OK is wired to the check and not straight to accept, so a refused input leaves the
        // dialog open for correction.
        if (OkPressed())
            accept();
    });
    SetHelpContext(*this, 20403);
    connect(help, &QPushButton::clicked, this, [this] { doc_.Ui().showHelp(20403); });
}

// Returns false when logic_ has nothing to offer, and the dialog is then not shown. Otherwise the
// controls take over its state, starting with the common data switched off.
bool TSelectionDataForm::Prepare()
{
    if (!logic_.Prepare())
        return false;
    cbHide->setChecked(false);
    cbHide->setChecked(logic_.HideChecked);
    eHide->setText(logic_.HideName);
    eGroupOrder->setText(logic_.OrderText);
    cbEditType->addItems(logic_.TypeNames);
    cbEditType->setCurrentIndex(0);
    cbSetCommonData->setChecked(false);
    cbSetCommonData->setEnabled(logic_.CommonDataEnabled());
    fillGrid();
    dr_ = logic_.NumCut > 0 ? 0 : -1;
    // The rows must exist by now, so fillGrid comes first. Going from no current cell to row 0
    // gives an oldRow of -1, so no check is triggered.
    if (dr_ == 0)
        GroupData->setCurrentCell(0, 1);
    // Called explicitly because the boxes emit toggled only when their state changes; those that
    // kept their state would leave the panels as they were.
    showPanels();
    return true;
}

// QList::value yields an empty string for an index past the end, so a short list shows blank cells
// instead of failing. The old items are replaced and deleted by setItem.
void TSelectionDataForm::fillGrid()
{
    filling_ = true;
    GroupData->setRowCount(logic_.NumCut);
    for (int r = 0; r < logic_.NumCut; ++r) {
        auto* name = new QTableWidgetItem(logic_.RowNames.value(r));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        GroupData->setItem(r, 0, name);
        GroupData->setItem(r, 1, new QTableWidgetItem(logic_.Values.value(r)));
    }
    filling_ = false;
}

// Common data and type data exclude each other, so exactly one of their two panels is switched on.
// The hide name appears only with "Set Hide" on and "Hide" off: a checked "Hide" leaves no use for
// a name here.
void TSelectionDataForm::showPanels()
{
    pCommonData->setVisible(cbSetCommonData->isChecked());
    pTypeData->setVisible(!cbSetCommonData->isChecked());
    cbEditType->setVisible(cbSetTypeData->isChecked());
    pOrderData->setVisible(cbSetOrder->isChecked());
    cbHide->setVisible(cbSetHide->isChecked());
    eHide->setVisible(cbSetHide->isChecked() && !cbHide->isChecked());
    logic_.SetCommonData = cbSetCommonData->isChecked();
}

// Passes the current mode to the logic before checking the row. A failing row is scrolled into
// view, and with report set there is also a beep. The null test covers a row number without a
// cell.
bool TSelectionDataForm::checkRow(int r, bool report)
{
    logic_.SetCommonData = cbSetCommonData->isChecked();
    const bool ok = logic_.CheckRow(r, report);
    if (!ok) {
        if (QTableWidgetItem* item = GroupData->item(r, 1))
            GroupData->scrollToItem(item);
        if (report)
            QApplication::beep();
    }
    return ok;
}

// Returning true swallows the key, so the table does not act on it. Ctrl+F1 in the value column
// shows the range of the current row; Tab, Enter and the plain arrows first have to pass checkRow,
// and a failure keeps the cursor in place.
bool TSelectionDataForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != GroupData || e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const int row = GroupData->currentRow();
    const int rows = GroupData->rowCount();
    if (k->key() == Qt::Key_F1 && (k->modifiers() & Qt::ControlModifier) && GroupData->currentColumn() == 1) {
        ShowInformation(doc_.Ui(), logic_.RangeInfo(row));
        return true;
    }
    // The keypad modifier is deliberately absent from the mask, since Enter on the numeric keypad
    // carries it and should count as plain.
    const bool plain = !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    const bool enter = plain && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter);
    const bool up = plain && k->key() == Qt::Key_Up;
    const bool down = plain && k->key() == Qt::Key_Down;
    if (k->key() != Qt::Key_Tab && !enter && !up && !down)
        return QDialog::eventFilter(watched, e);
    if (!checkRow(row, true))
        return true;
    if (rows > 1 && (enter || (up && row == 0) || (down && row == rows - 1))) {
        // Wraps around at the ends: with 3 rows, Enter or Down in row 2 gives (2 + 1) % 3 = 0, and
        // Up in row 0 gives 2. Arrows between the ends go on to the table's own handling.
        const int next = up ? rows - 1 : (row + 1) % rows;
        // The row being left was checked just above, so the flag stops currentCellChanged from
        // checking it a second time.
        filling_ = true;
        GroupData->setCurrentCell(next, 1);
        filling_ = false;
        dr_ = next;
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// The grid values are not read here because itemChanged has already placed them in logic_.Values.
void TSelectionDataForm::takeControls()
{
    logic_.SetCommonData = cbSetCommonData->isChecked();
    logic_.SetTypeData = cbSetTypeData->isChecked();
    logic_.TypeIndex = cbEditType->currentIndex();
    logic_.SetOrder = cbSetOrder->isChecked();
    logic_.OrderText = eGroupOrder->text();
    logic_.SetHide = cbSetHide->isChecked();
    logic_.HideChecked = cbHide->isChecked();
    logic_.HideName = eHide->text();
}

// Hands the controls to the logic and lets it judge them together with the current row. On refusal
// it beeps and returns false without closing the dialog.
bool TSelectionDataForm::OkPressed()
{
    takeControls();
    const bool ok = logic_.OkPressed(GroupData->currentRow());
    if (!ok)
        QApplication::beep();
    return ok;
}

// Returns true only if the preparation succeeded, the dialog was accepted and Apply reported
// success. editTarget is passed through to Apply untouched.
bool TSelectionDataForm::InputGroupData(const std::function<bool(TRorazodComp&)>& editTarget)
{
    if (!Prepare())
        return false;
    if (exec() != QDialog::Accepted)
        return false;
    takeControls();
    return logic_.Apply(editTarget);
}

} // namespace rz
