#pragma once
// The window side of plot objects: each plot's chart is a chart view over
// the circuit, with a small cursor window for the values under the cursor
// line. The views follow the plot's data; for printing and export the same
// chart renders into any painter.
#include "editor/gui/PlotChartHandlers.h"
#include "model/Plot.h"

#include <QChartView>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
class QTextEdit;

namespace rz {

class TGrafix;

// A stay-on-top tool window captioned "Cursor" whose text box shows the
// values under a plot's cursor line. Hidden until the cursor is switched on.
class PlotCursorWindow : public QWidget {
    Q_OBJECT
public:
    PlotCursorWindow(const QString& name, QWidget* mainWindow);
    QTextEdit* Text() const { return text_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QTextEdit* text_;
    bool placed_ = false;
};

// The caption over a previous run's curves while a new run goes.
inline const QString kPreviousRunCaption = QStringLiteral("(previous run)");

// The chart of one plot. Sync rebuilds it only when the plot changed since.
// A chart attached to its plot takes the mouse: the cursor line (drawn over
// the chart) is dragged along the plotting rectangle with its values in the
// read-out window, a rubber band zooms with rounded axes, a double click
// opens the plot's dialog, and a right click shows the chart's pop-up menu,
// whose commands go to `OnCommand` (command, the item's check state).
class PlotChartView : public QChartView {
    Q_OBJECT
public:
    explicit PlotChartView(QWidget* parent = nullptr);
    void Sync(const TRorazodPlot& plot);
    // Paints the chart, laid out for target's size, into the painter.
    void RenderInto(QPainter& painter, const QRectF& target);

    void Attach(TRorazodPlot& plot, PlotCursorWindow* readout);
    std::function<void(int command, bool checked)> OnCommand;
    // The plotting rectangle in the view's pixels.
    QRect PlotRect() const;
    QMenu* PopupChart() const { return menu_; }
    // Where the cursor line is drawn, in the viewport's pixels; empty while
    // the cursor is off.
    QRect CursorLineRect() const { return cursorRect_; }
    const PlotChartHandlers& Handlers() const { return handlers_; }
    // Places the cursor line from the plot (shown while its cursor is on).
    void UpdateCursorLine();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void showReadout();
    void roundAxes();

    uint64_t synced_ = ~uint64_t(0);
    const TRorazodPlot* plot_ = nullptr;
    TRorazodPlot* live_ = nullptr;
    QPointer<PlotCursorWindow> readout_;
    PlotChartHandlers handlers_;
    QRect cursorRect_;
    QMenu* menu_ = nullptr;
};

// The points a series shows: all of them, or with Reduced drawing the
// lowest and highest of each of `columns` slices, in their order.
QList<QPointF> ShownPoints(const TPlotSeries& s, int columns);

// What a circuit window gives its plots: views parented to its drawing area,
// cursor windows parented to the main window.
class PlotChartWidgets : public PlotChartHost {
public:
    PlotChartWidgets(const TGrafix* windowCanvas, QWidget* drawingArea, QWidget* mainWindow)
        : canvas_(windowCanvas), area_(drawingArea), main_(mainWindow)
    {
    }
    bool IsWindowCanvas(const ObjectCanvas& g) const override;
    std::unique_ptr<PlotChartPeer> CreatePeer(TRorazodPlot& plot) override;
    // Where the charts' pop-up commands go: the chart's peer, the item's
    // check state and the command.
    std::function<void(const PlotChartPeer*, bool, int)> OnCommand;

private:
    const TGrafix* canvas_;
    QPointer<QWidget> area_;
    QPointer<QWidget> main_;
};

// The peer the widgets make: the view and its cursor window, freed with the plot.
class PlotChartWidgetPeer : public PlotChartPeer {
public:
    PlotChartWidgetPeer(TRorazodPlot& plot, QWidget* drawingArea, QWidget* mainWindow);
    ~PlotChartWidgetPeer() override;
    void Show(ObjectCanvas& g, const Rect& r) override;
    void Hide() override;
    void Render(ObjectCanvas& g, const Rect& r) override;

    PlotChartView* View() const { return view_; }
    PlotCursorWindow* CursorWindow() const { return cursor_; }

private:
    TRorazodPlot& plot_;
    QPointer<PlotChartView> view_;
    QPointer<PlotCursorWindow> cursor_;
};

} // namespace rz
