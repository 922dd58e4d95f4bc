// The charts of plot objects on a circuit window: painting the level shows
// a chart view over the plot, inside the viewport whatever the scroll
// position; leaving the level hides it, coming back shows it again.
#include "editor/gui/CircuitWindow.h"
#include "editor/gui/PlotChartView.h"
#include "model/Groups.h"
#include "model/Plot.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace window_plot_charts_gui_test {

using namespace rz;

TEST(WindowPlotCharts, ChartShowsOnItsLevelAndHidesOffIt)
{
    ScriptedUiServices ui;
    TSettings settings{ui};
    CircuitWindowHost host;
    QPointer<CircuitWindow> w = new CircuitWindow(host, ui, settings);
    w->resize(600, 500);
    w->show();
    QApplication::processEvents();
    CircuitDocument& doc = w->document();
    CircuitCanvas& canvas = w->canvas();

    auto* plot = new TRorazodPlot(&doc.RootList);
    const QPoint centre = canvas.viewportToVirtual(canvas.viewport()->rect().center());
    plot->SetPosition(centre - QPoint(100, 60));
    plot->Width = 200;
    plot->Height = 120;
    doc.RootList.AddObject(plot);
    auto* group = new TRorazodGroup(&doc.RootList);
    group->Pos = centre + QPoint(0, 300);
    doc.RootList.AddObject(group);
    canvas.viewport()->repaint();
    QApplication::processEvents();

    auto* peer = dynamic_cast<PlotChartWidgetPeer*>(plot->Peer());
    ASSERT_NE(peer, nullptr);
    PlotChartView* view = peer->View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), canvas.viewport());
    EXPECT_TRUE(view->isVisible());
    // The view stands where the plot is painted, in the viewport's pixels.
    const QPoint expected = canvas.virtualToViewport(plot->TopLeft());
    EXPECT_LE((view->geometry().topLeft() - expected).manhattanLength(), 2);
    EXPECT_TRUE(canvas.viewport()->rect().intersects(view->geometry()));

    doc.SelectList.Add(group);
    doc.EditGroup();
    QApplication::processEvents();
    EXPECT_FALSE(view->isVisible());

    doc.EditCircuit();
    canvas.viewport()->repaint();
    QApplication::processEvents();
    EXPECT_TRUE(view->isVisible());
    delete w.data();
}

} // namespace window_plot_charts_gui_test
