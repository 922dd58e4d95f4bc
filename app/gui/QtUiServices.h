#pragma once
// The program's UiServices: Qt message boxes, the list-choice dialog, an input
// box and the platform's file dialogs.
#include "services/UiServices.h"

#include <QDialog>
#include <QSize>

#include <functional>

class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace rz {

// The small modal choice dialog: a prompt, a drop-down list that cannot be
// edited, OK and Cancel. Its geometry follows the dialog font's average
// character size so that it scales with the font like the other dialogs.
class ChoiceDialog : public QDialog {
    Q_OBJECT
public:
    ChoiceDialog(const QString& caption, const QString& prompt, const QStringList& items, QWidget* parent = nullptr);

    // Yes for OK, Cancel for Cancel or the window's close box.
    ModalResult modalResult() const { return result_; }
    // The chosen index, or -1 when cancelled or the list is empty.
    int chosenIndex() const;

    QLabel* promptLabel() const { return label_; }
    QComboBox* comboBox() const { return combo_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Dialog units of a font: average character width and text height.
    static void dialogUnits(const QFont& font, int& w, int& h);

    void done(int r) override;

private:
    QLabel* label_;
    QComboBox* combo_;
    QPushButton* ok_;
    QPushButton* cancel_;
    ModalResult result_ = ModalResult::Cancel;
};

class QtUiServices : public UiServices {
public:
    // Dialogs are owned by `parent` (the main window) while shown; null gives
    // application-owned dialogs.
    explicit QtUiServices(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    // The file where the size the user last gave a file dialog is kept from
    // one run to the next; it is read here. Without one the size is kept for
    // this run only.
    void setStateFile(const QString& path);

    ModalResult messageBox(const QString& msg, DlgType type, Buttons buttons) override;
    int chooseFromList(const QString& caption, const QString& prompt, const QStringList& items,
                       ModalResult& result) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString chooseFolder(const QString& caption, const QString& folder) override;
    // The application's override cursor: the wait cursor while on.
    void setBusyCursor(bool on) override;
    // Goes to `Help`, which the program sets to its help book.
    void showHelp(int context) override
    {
        if (Help)
            Help(context);
    }
    std::function<void(int context)> Help;

    // A file filter in the "Text files|*.txt;*.lis|All files|*.*" form turned
    // into Qt's "Text files (*.txt *.lis);;All files (*)"; a filter without
    // '|' is taken to be in Qt's form already.
    static QString toQtFilter(const QString& filter);

private:
    // The size the next file dialog opens with: the one the user last gave a
    // file dialog, else one that shows the columns of name, size, type and
    // date of the files beside the dialog's list of places.
    QSize fileDialogSize(const QFileDialog& dlg) const;
    // Shows the dialog at the remembered size and keeps the size it is left
    // with; the chosen path, or empty when cancelled.
    QString runFileDialog(QFileDialog& dlg);

    // The window a dialog is shown for: a window that stays on top of the
    // others (the optimisation window while it runs) when one is shown, the
    // active one first, so that no message hides beneath it; else parent_.
    QWidget* dialogParent() const;

    QWidget* parent_;
    QSize fileDialogSize_;
    QString stateFile_;
};

} // namespace rz
