#pragma once
// "Rorazod Plot": the modal dialog of a plot object. The series grid edits
// the subscriptions (curve, "#", colour, legend name, run, scale, offset,
// skew, right axis) through in-cell editors, the settings page the chart's
// axes, legend, border and panel, and the bottom row the object's label and
// hide switch.
#include "dialogs/objects/PlotFormLogic.h"
#include "dialogs/objects/gui/FormParts.h"

#include <QDialog>
#include <QModelIndex>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace rz {

class PlotColorBox;
class PlotGridDelegate;
class PlotOutputBox;
class TRorazodPlot;
class UiServices;

class TRorazodPlotForm : public QDialog {
public:
    explicit TRorazodPlotForm(UiServices& ui, QWidget* parent = nullptr);

    // Shows the dialog on the plot; true when OK ended it.
    bool OpenObject(TRorazodPlot& plot, const QStringList& outputs);

    // The steps of OpenObject, for a caller that drives the dialog itself.
    // The caption-direction button turns the plot's caption at once.
    void Load(TRorazodPlot& plot, const QStringList& outputs);
    void Store(TRorazodPlot& plot);

    // Where "Custom..." of the colour boxes asks for a colour.
    void SetColorChooser(const ColorChooser& chooser);

    QTabWidget* Pages() const { return pages_; }
    QSpinBox* NumPlots() const { return numPlots_; }
    QTableWidget* Grid() const { return grid_; }
    PlotOutputBox* OutputBox() const { return outputBox_; }
    PlotColorBox* ColorBox() const { return colorBox_; }
    struct AxisControls {
        QLineEdit *Title, *Min, *Max;
        QCheckBox *Visible, *Grid, *Auto, *Log;
    };
    const AxisControls& Axis(int i) const { return axes_[i]; }  // 0 left, 1 right, 2 bottom
    struct LegendControls {
        QLineEdit *Top, *Left;
        QComboBox* Align;
        QCheckBox *Visible, *Check, *AutoPos, *Shadow;
    };
    const LegendControls& Legend() const { return legend_; }
    PlotColorBox* BorderColor() const { return borderColor_; }
    QCheckBox* BorderVisible() const { return borderVisible_; }
    QCheckBox* Bevel3D() const { return bevel3D_; }
    PlotColorBox* PanelColor() const { return panelColor_; }
    QLineEdit* WindowWidth() const { return width_; }
    QLineEdit* WindowHeight() const { return height_; }
    QComboBox* XAxisBox() const { return xAxis_; }
    QPushButton* HelpButton() const { return help_; }
    QPushButton* DirectionButton() const { return direction_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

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
    void cellSelected(int row, int column);
    void commitOutput();
    void commitColor(const QColor& c);
    void toggleRight(int row);
    void setHot(const QModelIndex& index);

    UiServices& ui_;
    TPlotFormData data_;
    QTabWidget* pages_ = nullptr;
    QTableWidget* grid_ = nullptr;
    PlotGridDelegate* delegate_ = nullptr;
    PlotOutputBox* outputBox_ = nullptr;
    PlotColorBox* colorBox_ = nullptr;
    int editorRow_ = -1;
    // Where the left button went down in the grid.
    QModelIndex pressed_;
    QSpinBox* numPlots_ = nullptr;
    QRadioButton* save_[3] = {};
    QCheckBox* downSample_ = nullptr;
    QCheckBox* gdiPlus_ = nullptr;
    AxisControls axes_[3] = {};
    LegendControls legend_ = {};
    PlotColorBox* borderColor_ = nullptr;
    QCheckBox* borderVisible_ = nullptr;
    QCheckBox* bevel3D_ = nullptr;
    PlotColorBox* panelColor_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QComboBox* xAxis_ = nullptr;
    QLineEdit* label_ = nullptr;
    QCheckBox* hide_ = nullptr;
    QLineEdit* hideVariable_ = nullptr;
    QPushButton* help_ = nullptr;
    QPushButton* direction_ = nullptr;
    TRorazodPlot* plot_ = nullptr;
    // Silences the editors while they are placed and filled.
    bool updating_ = false;
};

} // namespace rz
