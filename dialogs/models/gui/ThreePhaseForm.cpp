/*
 * Shows a component's nodes, order, label, comment and hide setting, and lets the user edit them.
 * The rules and the values live in logic_, and the form only carries values between it and the
 * widgets. ShowState fills the widgets when the dialog opens, and ReadState takes the edits back
 * before logic_ judges them on OK. The counter updating_ keeps the form's own grid changes from
 * being taken for user edits.
 */
#include "dialogs/models/gui/ThreePhaseForm.h"
#include "services/gui/HelpContext.h"

#include "dialogs/compdata/gui/CellGrid.h"
#include "dialogs/compdata/gui/CompDataForm.h"
#include "dialogs/compdata/gui/FormKit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace rz {

using namespace formkit;

namespace {

QTableWidgetItem* threePhaseCell(const QString& text, bool editable)
{
    auto* it = new QTableWidgetItem(text);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

} // namespace

TThreePhaseForm::TThreePhaseForm(UiServices& ui, HelpViewer* help, QWidget* parent)
    : QDialog(parent), logic_(ui, help)
{
    setObjectName(QStringLiteral("ThreePhaseForm"));
    setWindowTitle(QStringLiteral("Three-phase "));
    SetHelpContext(*this, 2040408);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* top = new QVBoxLayout(this);
    NodeGrid = new CellGrid(0, 3, this);
    NodeGrid->setObjectName(QStringLiteral("NodeGrid"));
    NodeGrid->setHorizontalHeaderLabels({QStringLiteral("NODE"), QStringLiteral("PHASE"), QStringLiteral("NAME")});
    NodeGrid->verticalHeader()->hide();
    NodeGrid->verticalHeader()->setDefaultSectionSize(20);
    NodeGrid->setColumnWidth(0, 90);
    NodeGrid->setColumnWidth(1, 60);
    NodeGrid->setColumnWidth(2, 90);
    NodeGrid->setMinimumSize(250, 140);
    NodeGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts as soon as a cell is clicked or becomes current. Cells without the editable
    // flag still refuse it.
    NodeGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    top->addWidget(NodeGrid);

    auto* form = new QGridLayout;
    OrderEdit = Edit("OrderEdit", this, {}, 60);
    LabelEdit = Edit("LabelEdit", this, {}, 140);
    CapAngleBtn = formkit::Button("CapAngleBtn", LabelArrow(0), this);
    CapAngleBtn->setFixedWidth(28);
    CommentLine = Edit("CommentLine", this, {}, 400);
    CommentLine->setMaxLength(ThreePhaseFormLogic::kCommentLength);
    form->addWidget(new QLabel(QStringLiteral("Order:"), this), 0, 0);
    form->addWidget(OrderEdit, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Label:"), this), 0, 2);
    form->addWidget(LabelEdit, 0, 3);
    form->addWidget(CapAngleBtn, 0, 4);
    form->addWidget(new QLabel(QStringLiteral("Comment:"), this), 1, 0);
    form->addWidget(CommentLine, 1, 1, 1, 4);
    cbHide = Box("cbHide", QStringLiteral("Hi&de"), this);
    cbHide->setToolTip(QStringLiteral("Not written to Zod-file"));
    eHide = Edit("eHide", this, QStringLiteral("Specify a name to hide the component via Variables"), 140);
    form->addWidget(cbHide, 2, 0);
    form->addWidget(eHide, 2, 1, 1, 3);
    top->addLayout(form);

    auto* buttons = new QHBoxLayout;
    OkBtn = formkit::Button("OkBtn", QStringLiteral("&OK"), this);
    OkBtn->setDefault(true);
    CancelBtn = formkit::Button("CancelBtn", QStringLiteral("&Cancel"), this);
    HelpBtn = formkit::Button("HelpBtn", QStringLiteral("&Help"), this);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    top->addLayout(buttons);
    // The dialog keeps to its layout's size hint, so it follows when eHide appears or disappears.
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    connect(CapAngleBtn, &QPushButton::clicked, this, [this] { CapAngleBtnClick(); });
    // The clicked signal comes from the user's action and not from setting the box in code, so
    // filling the form does not run the handler.
    connect(cbHide, &QCheckBox::clicked, this, [this] { cbHideClick(); });
    // itemChanged also fires when code sets an item or its colour, hence the check of updating_.
    // The new name must reach logic_ before the colours are worked out, because NameColourOf
    // answers from there.
    connect(NodeGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (updating_ == 0 && it->column() == 2) {
            ReadState();
            colourNames();
        }
    });
}

// The window part is handed over as a callback, so logic_ decides when it runs and learns from the
// result whether the user accepted.
bool TThreePhaseForm::OpenObject(TRorazodComp& comp, const std::function<bool(TThreePhaseForm&)>& modal)
{
    return logic_.OpenObject(comp, [&] {
        ShowState();
        adjustSize();
        // The size has to be settled first, as half of it is subtracted. With the parent's centre
        // at (500, 400) and a dialog of 300 by 200, rect().center() is (149, 99) and the dialog
        // moves to (351, 301).
        if (parentWidget())
            move(parentWidget()->geometry().center() - rect().center());
        return modal ? modal(*this) : exec() == QDialog::Accepted;
    });
}

void TThreePhaseForm::ShowState()
{
    // A counter is used because colourNames, called below, raises and lowers it too. It goes 1, 2,
    // 1, 0, where a plain flag would be cleared too early.
    ++updating_;
    const ThreePhaseFormLogic& l = logic_;
    setWindowTitle(l.Caption);
    NodeGrid->setRowCount(int(l.NodeRows.size()));
    for (int r = 0; r < int(l.NodeRows.size()); ++r) {
        const ThreePhaseFormLogic::NodeLine& row = l.NodeRows[size_t(r)];
        NodeGrid->setItem(r, 0, threePhaseCell(row.Node, false));
        NodeGrid->setItem(r, 1, threePhaseCell(row.Phase, false));
        // An inherited name can't be edited here. Grid rows count from 0 but NameColourOf counts
        // from 1, hence r + 1.
        NodeGrid->setItem(r, 2, threePhaseCell(row.Name, l.NameColourOf(r + 1) != ThreePhaseFormLogic::NameColour::Inherited));
    }
    NodeGrid->setVisible(l.NodeGridVisible);
    NodeGrid->setEnabled(l.NodeGridEnabled);
    // NodeRow counts from 1 as well: 3 selects grid row 2, and 0 leaves the current cell alone.
    if (l.NodeRow > 0)
        NodeGrid->setCurrentCell(l.NodeRow - 1, 2);
    SetText(OrderEdit, l.OrderText);
    SetText(LabelEdit, l.LabelText);
    SetText(CommentLine, l.CommentText);
    SetCheck(cbHide, l.HideChecked);
    SetText(eHide, l.HideName);
    eHide->setVisible(!l.HideChecked);
    CapAngleBtn->setText(LabelArrow(l.LabelAngle));
    HelpBtn->setEnabled(l.HelpEnabled());
    colourNames();
    --updating_;
}

// Setting a foreground fires itemChanged. Without the guard, the handler would call this method
// again from inside its own loop.
void TThreePhaseForm::colourNames()
{
    ++updating_;
    for (int r = 0; r < NodeGrid->rowCount(); ++r) {
        QTableWidgetItem* it = NodeGrid->item(r, 2);
        if (!it)
            continue;
        QColor c = Qt::black;
        // Inherited names are green, names given by the user red and the rest black.
        switch (logic_.NameColourOf(r + 1)) {
        case ThreePhaseFormLogic::NameColour::Inherited: c = QColor(0x00, 0xFF, 0x00); break;
        case ThreePhaseFormLogic::NameColour::UserNamed: c = QColor(0xFF, 0x00, 0x00); break;
        case ThreePhaseFormLogic::NameColour::Plain: break;
        }
        it->setForeground(c);
    }
    --updating_;
}

// Copies the widgets' contents into logic_ without checking them. The loop stops at the shorter of
// the two row counts, and a missing cell leaves the stored name as it was.
void TThreePhaseForm::ReadState()
{
    ThreePhaseFormLogic& l = logic_;
    for (int r = 0; r < int(l.NodeRows.size()) && r < NodeGrid->rowCount(); ++r)
        if (const QTableWidgetItem* it = NodeGrid->item(r, 2))
            l.NodeRows[size_t(r)].Name = it->text();
    l.OrderText = OrderEdit->text();
    l.LabelText = LabelEdit->text();
    l.CommentText = CommentLine->text();
    l.HideChecked = cbHide->isChecked();
    l.HideName = eHide->text();
}

// logic_ judges its own fields, so they are refreshed first. If it refuses, the dialog stays open
// with the entries intact.
void TThreePhaseForm::OkBtnClick()
{
    ReadState();
    if (logic_.OkBtnClick())
        accept();
}

void TThreePhaseForm::CapAngleBtnClick()
{
    logic_.CapAngleBtnClick();
    CapAngleBtn->setText(LabelArrow(logic_.LabelAngle));
}

// The name field shows only while the box is unchecked. Its text is kept while hidden, and
// ReadState still reads it.
void TThreePhaseForm::cbHideClick()
{
    logic_.cbHideClick(cbHide->isChecked());
    eHide->setVisible(!cbHide->isChecked());
}

void TThreePhaseForm::HelpBtnClick() { logic_.HelpBtnClick(); }

} // namespace rz
