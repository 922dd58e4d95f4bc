#pragma once
// The "Solver" results window: the curves of the first simulation, the run
// log and the time per step, with viewing tools only (axis ranges and fonts,
// legend, hiding curves, a measuring cursor, copying and text export). What
// it shows and exports is worked out by solver/SolverFormData.
#include <QChartView>
#include <QDialog>
#include <QFrame>
#include <QStringList>

#include <functional>
#include <limits>
#include <vector>

class QAbstractAxis;
class QButtonGroup;
class QChart;
class QCheckBox;
class QLineEdit;
class QLineSeries;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace rz {
class PlotCursorWindow;
class UiServices;
} // namespace rz

namespace rz::solver {

class TSolverController;
class TSolverForm;
class TSolverThread;

// Chart1's view: hands the mouse to the form's cursor and popup handling
// before the view's own zooming.
class TSolverChartView : public QChartView {
    Q_OBJECT
public:
    TSolverChartView(QChart* chart, TSolverForm& form);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TSolverForm& form_;
};

class TSolverForm : public QDialog {
    Q_OBJECT
public:
    explicit TSolverForm(UiServices& ui, QWidget* parent = nullptr);
    ~TSolverForm() override;

    // The controller's filling from simulation 1: log, curves, timing.
    void Fill(const TSolverThread& run);
    // What the runs went on after, at the end of the Diagnosis page; with
    // `failed`, why a run did not reach its end comes first among them.
    void AddWarnings(const QStringList& lines, bool failed = false);

    // Handlers, public so the controller and tests reach them as the
    // window's own controls do.
    void ExitBtnClick();
    // "Help" and F1: whatever the owner wired (the main window's help).
    void HelpBtnClick();
    void AxisAutoClick(QCheckBox* sender);
    void AxisChange();
    void leLeftFontChange();
    void leBottomFontChange();
    void rgLegendClick();
    void SelectBtnClick();
    void cbCursorOnClick();
    void Chart1MouseDown(QPoint pos);
    void Chart1MouseMove(QPoint pos);
    void Chart1MouseUp(Qt::MouseButton button, QPoint pos, QPoint globalPos);
    void miSaveToFileClick();
    void miEditChartClick();
    void miCopyMetaFileClick();
    void miCopybitmapClick();

    // The chart's plot rectangle in the view's pixels.
    QRect PlotRect() const;

    QPushButton* ExitBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    std::function<void()> OnHelp;
    QTabWidget* PageControl1 = nullptr;
    QChart* Chart1 = nullptr;
    TSolverChartView* Chart1View = nullptr;
    // The cursor line over the chart; dragging it drags the cursor.
    QFrame* sCursor = nullptr;
    QCheckBox* LeftAuto = nullptr;
    QLineEdit* LeftMin = nullptr;
    QLineEdit* LeftMax = nullptr;
    QSpinBox* leLeftFont = nullptr;
    QCheckBox* Bottomauto = nullptr;
    QLineEdit* BottomMin = nullptr;
    QLineEdit* BottomMax = nullptr;
    QSpinBox* leBottomFont = nullptr;
    QPushButton* SelectBtn = nullptr;
    QButtonGroup* rgLegend = nullptr;
    QCheckBox* cbCursorOn = nullptr;
    QPlainTextEdit* ErrorLog = nullptr;
    QChart* Chart2 = nullptr;
    QChartView* Chart2View = nullptr;
    QMenu* ChartPopup = nullptr;
    QAction* miSaveToFile = nullptr;
    QAction* miEditChart = nullptr;
    QAction* miCopyMetaFile = nullptr;
    QAction* miCopybitmap = nullptr;

    std::vector<QLineSeries*> LineSeries;
    // Every point of each curve of LineSeries, which draw their envelopes:
    // the cursor and the export read these.
    std::vector<QList<QPointF>> FullPoints;
    QLineSeries* TimingSeries = nullptr;
    bool Dragging = false;
    int CursorX = 200;
    int DownX = 0, DownY = 0;
    PlotCursorWindow* CursorForm = nullptr;
    // Where the export dialog starts: the folder of the run's results.
    QString ResultFolder;
    // The chart the popup menu was opened on.
    QChart* PopupChart = nullptr;

    // The axis of the currents when voltages share the chart: curves named
    // "i: ..." go on it, the rest on the left axis.
    QAbstractAxis* RightAxis() const { return right_; }
    QAbstractAxis* LeftAxis() const { return left_; }
    QAbstractAxis* BottomAxis() const { return bottom_; }
    // The time (or frequency) the cursor line stands at.
    double CursorValue() const { return cursorValue_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void SetBottomAxis(bool logarithmic);
    void ApplyAutoRanges();
    // The data ranges of the shown curves, per axis; then the automatic axes.
    void Rescale();
    void ConnectMarkers();
    void MarkerClicked();
    void CopyChart(bool asSvg);
    // The cursor line at the pixel of cursorValue_, and its read-out.
    void PlaceCursor();
    void ShowCursorValues();
    bool OnRightAxis(const QLineSeries* s) const;

    UiServices& ui_;
    QAbstractAxis* bottom_ = nullptr;
    QAbstractAxis* left_ = nullptr;
    QAbstractAxis* right_ = nullptr;
    bool currentsRight_ = false;
    // The ranges of the data, for the automatic axes.
    double xLo_ = 0, xHi_ = 1, yLo_ = 0, yHi_ = 1, rLo_ = 0, rHi_ = 1;
    bool resizeCursor_ = false;
    double cursorValue_ = std::numeric_limits<double>::quiet_NaN();
};

// The controller fills the form from simulation 1 and shows it modally when
// every simulation has ended.
void ConnectSolverForm(TSolverController& controller, TSolverForm& form);

} // namespace rz::solver
