#pragma once
// The chooser "Standard library": one member of the component library by name.
#include "dialogs/library/StdSupportLogic.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace rz {

class TStdSupportForm : public QDialog {
public:
    TStdSupportForm(QWidget* owner, const QStringList& names);

    QLineEdit* eSearch() const { return eSearch_; }
    QListWidget* FileList() const { return fileList_; }
    const StdSupportChooser& chooser() const { return chooser_; }

private:
    void eSearchChange(const QString& text);
    void FileListClick(QListWidgetItem* item);
    void FileListDblClick(QListWidgetItem* item);

    StdSupportChooser chooser_;
    QLineEdit* eSearch_ = nullptr;
    QListWidget* fileList_ = nullptr;
};

// Runs the chooser over the members of the component library; true with the
// chosen (or typed) name on OK with a non-empty text.
bool SelectStandardSupport(QWidget* owner, QString& name);

} // namespace rz
