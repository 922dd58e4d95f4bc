#pragma once
// "Selection input": common data values, order number or Hidden value for
// every selected object, or the data of one member type copied to the
// others of that type.
#include "dialogs/objects/SelectionDataLogic.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace rz {

class CircuitDocument;

class TSelectionDataForm : public QDialog {
public:
    TSelectionDataForm(CircuitDocument& doc, QWidget* parent);

    // Prepares, runs the dialog and applies it; true when OK changed
    // something. editTarget opens a member's data dialog.
    bool InputGroupData(const std::function<bool(TRorazodComp&)>& editTarget);
    // The preparation and the controls; false when the selection has no component.
    bool Prepare();
    // What OK does before the dialog closes; false keeps it open.
    bool OkPressed();
    SelectionDataLogic& Logic() { return logic_; }

    QCheckBox* cbSetCommonData;
    QWidget* pCommonData;
    QTableWidget* GroupData;
    QPushButton* bNow;
    QWidget* pTypeData;
    QCheckBox* cbSetTypeData;
    QComboBox* cbEditType;
    QCheckBox* cbSetOrder;
    QWidget* pOrderData;
    QLineEdit* eGroupOrder;
    QCheckBox* cbSetHide;
    QCheckBox* cbHide;
    QLineEdit* eHide;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showPanels();
    void fillGrid();
    void takeControls();
    bool checkRow(int r, bool report);

    CircuitDocument& doc_;
    SelectionDataLogic logic_;
    bool filling_ = false;
    int dr_ = -1;
};

} // namespace rz
