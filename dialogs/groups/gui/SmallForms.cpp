/*
 * Two small modal dialogs, one for a line of text and one for choosing what to select by. Both
 * work alike: the call fills the controls, runs exec() or the function passed in its place, and
 * writes to the caller's variable only after the result is accepted. The text box checks its input
 * after it has closed, while the select dialog checks in OkClick and stays open when the logic
 * refuses.
 */
#include "dialogs/groups/gui/SmallForms.h"
#include "services/gui/HelpContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rz {

TMyInputBox::TMyInputBox(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("MyInputBox"));
    setWindowTitle(QStringLiteral("Input data"));
    // With CustomizeWindowHint just the listed parts of the frame are asked for, so the title bar
    // gets no close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    auto* top = new QVBoxLayout(this);
    EditBox = new QLineEdit(this);
    EditBox->setObjectName(QStringLiteral("EditBox"));
    EditBox->setMinimumWidth(220);
    top->addWidget(EditBox);
    auto* row = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("&OK"), this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    row->addStretch();
    row->addWidget(OkBtn);
    row->addWidget(CancelBtn);
    top->addLayout(row);
    top->setSizeConstraint(QLayout::SetFixedSize);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(EditBox, &QLineEdit::returnPressed, this, &QDialog::accept);
}

// Centring waits until the box is shown, when its layout has given it a size.
void TMyInputBox::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect g = main->geometry();
        move(g.left() + g.width() / 2 - width() / 2, g.top() + g.height() / 2 - height() / 2);
    }
    EditBox->setFocus();
}

// maxLen is set before the text, so a longer `ret` is shown cut: "ABCDEFG" with maxLen 6 appears
// as "ABCDEF". `ret` itself keeps the full text until the result is accepted, and InputAccepted is
// given that full text.
bool TMyInputBox::GetInput(const QString& header, int maxLen, QString& ret,
                           const std::function<int(TMyInputBox&)>& modal)
{
    setWindowTitle(header);
    EditBox->setMaxLength(maxLen);
    EditBox->setText(ret);
    const int r = modal ? modal(*this) : exec();
    const QString typed = EditBox->text();
    if (!InputAccepted(r == QDialog::Accepted, ret, typed))
        return false;
    ret = typed;
    return true;
}

bool QtTextInput::GetInput(const QString& header, int maxLen, QString& ret)
{
    TMyInputBox box(owner_);
    return box.GetInput(header, maxLen, ret);
}

TSelectForm::TSelectForm(UiServices& ui, QWidget* owner) : QDialog(owner), ui_(ui)
{
    setObjectName(QStringLiteral("SelectForm"));
    setWindowTitle(QStringLiteral("Select "));
    SetHelpContext(*this, 21201);
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Select"), this);
    auto* grid = new QVBoxLayout(group);
    cbGroupNo = new QCheckBox(QStringLiteral("Order number"), group);
    cbGroupNo->setObjectName(QStringLiteral("cbGroupNo"));
    coGroupNo = new QComboBox(group);
    coGroupNo->setObjectName(QStringLiteral("coGroupNo"));
    // Editable, so the user may type a value that is not in the list; OkClick therefore reads the
    // text and not the index.
    coGroupNo->setEditable(true);
    cbSupport = new QCheckBox(QStringLiteral("Component name"), group);
    cbSupport->setObjectName(QStringLiteral("cbSupport"));
    coSupport = new QComboBox(group);
    coSupport->setObjectName(QStringLiteral("coSupport"));
    coSupport->setEditable(true);
    coSupport->setMinimumWidth(160);
    auto* r1 = new QHBoxLayout;
    r1->addWidget(cbGroupNo);
    r1->addWidget(coGroupNo);
    auto* r2 = new QHBoxLayout;
    r2->addWidget(cbSupport);
    r2->addWidget(coSupport);
    grid->addLayout(r1);
    grid->addLayout(r2);
    top->addWidget(group);
    auto* row = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    row->addStretch();
    row->addWidget(OkBtn);
    row->addWidget(CancelBtn);
    top->addLayout(row);
    // Hidden to match the unticked boxes; from here on the toggled signals keep each list in step
    // with its box.
    coGroupNo->hide();
    coSupport->hide();
    connect(cbGroupNo, &QCheckBox::toggled, coGroupNo, &QWidget::setVisible);
    connect(cbSupport, &QCheckBox::toggled, coSupport, &QWidget::setVisible);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelectForm::OkClick()
{
    logic_.ByOrder = cbGroupNo->isChecked();
    logic_.ByName = cbSupport->isChecked();
    logic_.OrderText = coGroupNo->currentText();
    logic_.NameText = coSupport->currentText();
    if (logic_.Ok(ui_, choice_))
        accept();
}

// Both lists must have entries, or nothing is shown. Ticks stay as they were after an earlier call
// on the same form. choice_ is filled in OkClick, so a `modal` that returns Accepted must have
// gone through it.
bool TSelectForm::SelectGroup(const QStringList& orders, const QStringList& names, SelectChoice& choice,
                              const std::function<int(TSelectForm&)>& modal)
{
    if (orders.isEmpty() || names.isEmpty())
        return false;
    logic_.Load(orders, names);
    coGroupNo->clear();
    coGroupNo->addItems(orders);
    coGroupNo->setCurrentIndex(0);
    coSupport->clear();
    coSupport->addItems(names);
    coSupport->setCurrentIndex(0);
    const int r = modal ? modal(*this) : exec();
    if (r != QDialog::Accepted)
        return false;
    choice = choice_;
    return true;
}

} // namespace rz
