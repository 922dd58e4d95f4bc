/*
 * Lets the user pick one member of the component library, from a list or by typing. The search
 * field holds the choice: a click in the list only writes the item's text there, the field's
 * change signal hands it to the chooser, and the chooser's answer moves the list's current row.
 * SelectStandardSupport fills the list, runs the dialog and, after OK, has the chooser deliver the
 * name.
 */
#include "dialogs/library/gui/StdSupportForm.h"

#include "model/ComponentLibrary.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace rz {

TStdSupportForm::TStdSupportForm(QWidget* owner, const QStringList& names) : QDialog(owner), chooser_(names)
{
    setWindowTitle(QStringLiteral("Standard library"));
    setObjectName(QStringLiteral("StdSupportForm"));
    auto* layout = new QVBoxLayout(this);
    fileList_ = new QListWidget(this);
    fileList_->setObjectName(QStringLiteral("FileList"));
    fileList_->addItems(chooser_.items());
    eSearch_ = new QLineEdit(this);
    eSearch_->setObjectName(QStringLiteral("eSearch"));
    eSearch_->setPlaceholderText(QStringLiteral("Search for sup-name"));
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    layout->addWidget(fileList_);
    layout->addWidget(eSearch_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(eSearch_, &QLineEdit::textChanged, this, &TStdSupportForm::eSearchChange);
    connect(fileList_, &QListWidget::itemClicked, this, &TStdSupportForm::FileListClick);
    connect(fileList_, &QListWidget::itemDoubleClicked, this, &TStdSupportForm::FileListDblClick);
    resize(260, 360);
    eSearch_->setFocus();
}

void TStdSupportForm::eSearchChange(const QString& text)
{
    chooser_.setSearchText(text);
    const QSignalBlocker block(fileList_);
    // A negative index stands for no row, so both the highlight and the current row are taken
    // away.
    if (chooser_.selected() < 0) {
        fileList_->clearSelection();
        fileList_->setCurrentRow(-1);
    } else {
        fileList_->setCurrentRow(chooser_.selected());
    }
}

void TStdSupportForm::FileListClick(QListWidgetItem* item)
{
    if (item)
        eSearch_->setText(item->text());
}

void TStdSupportForm::FileListDblClick(QListWidgetItem* item)
{
    if (!item)
        return;
    // The text must reach the chooser before accept ends the dialog, because SelectStandardSupport
    // takes the name from the chooser and not from the list.
    FileListClick(item);
    accept();
}

bool SelectStandardSupport(QWidget* owner, QString& name)
{
    // Emptied before the dialog opens, so that after Cancel the caller finds an empty string and
    // not its former text.
    name.clear();
    QStringList members;
    ListComponentLibrary(members);
    TStdSupportForm form(owner, members);
    if (form.exec() != QDialog::Accepted)
        return false;
    return form.chooser().accept(name);
}

} // namespace rz
