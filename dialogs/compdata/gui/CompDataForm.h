#pragma once
// "Component": the data dialog of a circuit component, with the pages
// "Attributes" (data grid, node grid, label, comment, order, phases, hiding)
// and "Characteristic". It shows the state of its logic object and forwards
// every action to it; the dialogs of particular kinds add their panels.
#include "dialogs/compdata/CompDataLogic.h"
#include "dialogs/compdata/gui/CellGrid.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;
class QWidget;

namespace rz {

class TCompDataForm : public QDialog {
public:
    static constexpr int kArresterHelpContext = 2040410;
    TCompDataForm(std::unique_ptr<CompDataFormLogic> logic, QWidget* parent);
    ~TCompDataForm() override;

    // Runs the dialog on the copy; `modal` replaces exec() (tests drive the
    // open dialog through it and return whether it closed with OK).
    bool Run(TRorazodComp& copy, const std::function<bool(TCompDataForm&)>& modal = {});

    CompDataFormLogic& Logic() { return *logic_; }

    // Widgets to logic, and logic to widgets.
    virtual void ReadState();
    virtual void ShowState();

    // --- handlers ---
    virtual void OkClick();
    virtual void DataCopyClick();
    virtual void DataPasteSequenceClick();
    virtual void DataPasteByNameClick();
    virtual void DataResetClick();
    void CapAngleBtnClick();
    void HideClick();
    void HelpBtnClick();
    void SupBtnClick();
    void AddBtnClick();
    void RemoveBtnClick();
    void UpBtnClick();
    void DownBtnClick();
    void SortBtnClick();
    void CopyPointsClick();
    void PastePointsClick();
    void SavePointsClick();
    void ViewPointsClick();
    void EditNonlinClick();
    void NlinIndRmsClick();
    // Before the page changes.
    virtual void PageChanging() {}

    QTabWidget* pcComponent;
    QWidget* AttributeSheet;
    QWidget* CharacteristicSheet;
    CellGrid* DataGrid;
    CellGrid* NodeGrid;
    QCheckBox* cbHide;
    QLineEdit* eHide;
    QLineEdit* CommentLine;
    QLineEdit* OrderEdit;
    QLineEdit* LabelEdit;
    QPushButton* CapAngleBtn;
    QWidget* pNumPhases;
    QSpinBox* udNumPhases;
    QCheckBox* HighBox;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    QPushButton* SupBtn;
    QMenu* CopyPasteMenu;
    // Characteristic page.
    QGroupBox* PointsGrp;
    CellGrid* PointsGrid;
    QPushButton* UpBtn;
    QPushButton* DownBtn;
    QPushButton* AddBtn;
    QPushButton* RemoveBtn;
    QPushButton* SortBtn;
    QGroupBox* FileGroup;
    QLineEdit* IncludeEdit3;
    QCheckBox* cbIncludeNonlin;
    QPushButton* EditNonlin;
    QPushButton* bSavePoints;
    QPushButton* bCopyPoints;
    QPushButton* bPastePoints;
    QPushButton* bViewPoints;
    QCheckBox* cbNlinIndRMS;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The highlighted value cell takes what the user types: the grid has
    // the keyboard, and Enter moves in it instead of pressing OK.
    void showEvent(QShowEvent* e) override;
    // Where the dialogs of particular kinds put their panels: beside the
    // data grid, and under it.
    QVBoxLayout* SidePanels() const { return side_; }
    QVBoxLayout* LowerPanels() const { return lower_; }
    // Sizes the dialog to what it shows.
    void FitToContents();
    bool Updating() const { return updating_ > 0; }
    class UpdateGuard {
    public:
        explicit UpdateGuard(TCompDataForm& f) : f_(f) { ++f_.updating_; }
        ~UpdateGuard() { --f_.updating_; }
        UpdateGuard(const UpdateGuard&) = delete;
        UpdateGuard& operator=(const UpdateGuard&) = delete;

    private:
        TCompDataForm& f_;
    };

private:
    void buildAttributes();
    void buildCharacteristic();
    void showGrids();
    void showPoints();
    void readPoints();
    void gridKey(QTableWidget* grid, bool nodeGrid, QKeyEvent* k, bool& eaten);
    void dataCellChanging(int row, int col, int prevRow, int prevCol);
    void nodeCellChanging(int row, int col, int prevRow, int prevCol);
    void nodeTextChanged(int row, int col);
    void pointCellChanging(int row, int col, int prevRow, int prevCol);

    std::unique_ptr<CompDataFormLogic> logic_;
    QVBoxLayout* side_ = nullptr;
    QVBoxLayout* lower_ = nullptr;
    int updating_ = 0;
};

// The arrow shown on the label-direction button for 0, 90, 180, 270 degrees.
QString LabelArrow(int angle);

} // namespace rz
