#pragma once
// "Support parameters": the editor of one support file or of a component's
// own definitions. The logic holds the state; this form shows it and passes
// the user's actions on.
#include "dialogs/library/SupFileFormLogic.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTabBar;
class QToolButton;
class QAction;

namespace rz {

class TRorazodComp;

class TSupFileForm : public QDialog {
public:
    TSupFileForm(QWidget* owner, UiServices& ui, SupFileEditors editors, SupFileFolders folders);

    SupFileFormLogic& Logic() { return logic_; }

    // Shows the logic's state in the controls.
    void ShowState();
    // Fills, runs `modal` (exec() when empty) and finishes; true on OK.
    using Modal = std::function<void(TSupFileForm&)>;
    bool RunEditor(const Modal& modal = {});

    // Handlers, open for the tests.
    void DoneButtonClick();
    void SaveButtonClick();
    void SaveAsButtonClick();
    void HelpEditBtnClick();
    void IconBtnClick();
    void BitmapBtnClick();
    void rgIconTypeClick(bool vector);
    // A key in one of the grids; true when it was handled here.
    bool GridKeyDown(QTableWidget* grid, int key, Qt::KeyboardModifiers mods);

    QComboBox* cbKind;
    QSpinBox* cbNumData;
    QSpinBox* cbNumNode;
    QCheckBox* cbHighPrEnable;
    QCheckBox* cbOutputEnable;
    QCheckBox* cbNonlin;
    QCheckBox* cbMultiPhase;
    QRadioButton* rbBitmap;
    QRadioButton* rbVector;
    QTabWidget* Pages;
    QTableWidget* DataGrid;
    QTableWidget* NodeGrid;
    QTableWidget* sgPageTexts;
    QSpinBox* udNumPages;
    QTabBar* PageTabs;
    QToolButton* HelpEditBtn;
    QToolButton* IconBtn;
    QToolButton* BitmapBtn;
    QPushButton* DoneButton;
    QPushButton* SaveButton;
    QPushButton* HelpButton;
    QPushButton* SaveAsButton;
    QAction* popEditMode;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void fillGrid(QTableWidget* grid, const QStringList& headers, int rows,
                  const std::function<QString(int, int)>& cell);
    void layoutDataColumns();
    void showFaultCell();
    void afterAction();
    void DataItemChanged(int row, int col);
    void NodeItemChanged(int row, int col);
    void popCopyCellsClick();
    void popPasteCellsClick();

    SupFileFormLogic logic_;
    bool filling_ = false;
    QMenu* dataMenu_ = nullptr;
};

// The three entries. Each makes one form, runs it and frees it; `modal`
// replaces exec() (tests drive the open form).
void EditSupportFile(QWidget* owner, UiServices& ui, const SupFileEditors& editors, const SupFileFolders& folders,
                     bool isNew, int kind, const QString& fileName, const TSupFileForm::Modal& modal = {});
bool EditLocalDefinitions(QWidget* owner, UiServices& ui, const SupFileEditors& editors,
                          const SupFileFolders& folders, TTemplate& t, const QString& name,
                          const TSupFileForm::Modal& modal = {});
bool EditCompDefinitions(QWidget* owner, UiServices& ui, const SupFileEditors& editors,
                         const SupFileFolders& folders, TRorazodComp& comp, const TSupFileForm::Modal& modal = {});

} // namespace rz
