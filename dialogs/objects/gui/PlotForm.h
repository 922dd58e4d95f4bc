#pragma once
// "Rorazod Plot": the modal dialog of a plot object. The series grid edits
// the subscriptions (curve, "#", colour, legend name, run, scale, offset,
// skew, right axis), the settings page the chart's axes and legend, and the
// bottom row the object's label and hide switch.
#include "dialogs/objects/PlotFormLogic.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace rz {

class TRorazodPlot;

class TRorazodPlotForm : public QDialog {
public:
    explicit TRorazodPlotForm(QWidget* parent = nullptr);

    // Shows the dialog on the plot; true when OK ended it.
    bool OpenObject(TRorazodPlot& plot, const QStringList& outputs);

    // The steps of OpenObject, for a caller that drives the dialog itself.
    void Load(const TRorazodPlot& plot, const QStringList& outputs);
    void Store(TRorazodPlot& plot);

    QSpinBox* NumPlots() const { return numPlots_; }
    QTableWidget* Grid() const { return grid_; }
    struct AxisControls {
        QLineEdit *Title, *Min, *Max;
        QCheckBox *Visible, *Auto;
    };
    const AxisControls& Axis(int i) const { return axes_[i]; }  // 0 left, 1 right, 2 bottom
    QComboBox* XAxisBox() const { return xAxis_; }

private:
    QWidget* buildPlotsPage();
    QWidget* buildSettingsPage();
    void rowsToGrid();
    void gridToRows();
    void setRows(int n);
    void settingsToControls();
    void controlsToSettings();
    void advancedSettings();
    void fillXAxisBox();

    TPlotFormData data_;
    QStringList outputs_;
    QTabWidget* pages_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QSpinBox* numPlots_ = nullptr;
    QRadioButton* save_[3] = {};
    QCheckBox* downSample_ = nullptr;
    QCheckBox* gdiPlus_ = nullptr;
    AxisControls axes_[3] = {};
    QCheckBox* legendVisible_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QComboBox* xAxis_ = nullptr;
    QLineEdit* label_ = nullptr;
    QCheckBox* hide_ = nullptr;
    QLineEdit* hideVariable_ = nullptr;
    bool updating_ = false;
};

} // namespace rz
