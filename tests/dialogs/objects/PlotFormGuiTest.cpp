// The plot object dialog offscreen: the grid follows "#Plots", OK stores
// the rows with their defaults, texts that are not numbers, an empty axis
// limit, and Cancel keeping every subscription; the settings page into the
// chart and back, also through a saved and loaded record; the in-cell
// editors, the right-axis boxes, the header hint and the help box.
#include "dialogs/objects/gui/PlotCellEditors.h"
#include "services/StreamReader.h"
#include "services/gui/QtDrawTypes.h"
#include "dialogs/objects/gui/PlotForm.h"
#include "model/ObjectStream.h"
#include "model/Objects.h"
#include "model/Plot.h"
#include "services/ScriptedUiServices.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace rz;

// The members are built in the order they stand here: ui has to come before form, which takes a
// reference to it, and list before plot, which is made for that list.
struct PlotDialog {
    ScriptedUiServices ui;
    TRorazodObjectList list{nullptr, true, nullptr, nullptr};
    TRorazodPlot* plot = new TRorazodPlot(&list);
    TRorazodPlotForm form{ui};
    PlotDialog() { list.AddObject(plot); }
};

// visualRect gives viewport coordinates, which is why the mouse events in these tests go to the
// grid's viewport and not to the grid.
QPoint cellCentre(QTableWidget* g, int row, int column)
{
    return g->visualRect(g->model()->index(row, column)).center();
}

void clickCell(QTableWidget* g, int row, int column)
{
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, row, column));
}

// A plot of two named curves, its dialog shown offscreen.
struct ShownDialog : PlotDialog {
    ShownDialog()
    {
        // Subscriptions count from 1. The dialog is offered a third name, "v:LOAD", that is not
        // plotted yet, so tests can switch a curve to it.
        for (int i = 1; i <= 2; ++i) {
            TPL4Subscription s;
            s.CurveName = i == 1 ? "v:BUSA" : "i:BUSA-BUSB";
            plot->SetSubscription(i, s);
        }
        form.Load(*plot, {"v:BUSA", "i:BUSA-BUSB", "v:LOAD"});
        // Clicks are aimed at cell centres up to column 9, so the grid needs a real layout at a
        // known size before a test uses it.
        form.resize(900, 500);
        form.show();
    }
};

TEST(Plot_form, TwoNewSeriesStoreTheirDefaults)
{
    PlotDialog d;
    d.form.Load(*d.plot, {"V:BUSA", "I:BUSA-BUSB"});
    // isVisibleTo asks whether the grid would be visible if the form were shown, which works here
    // without showing it. With no series there is no grid.
    EXPECT_FALSE(d.form.Grid()->isVisibleTo(&d.form));
    d.form.NumPlots()->setValue(2);
    EXPECT_TRUE(d.form.Grid()->isVisibleTo(&d.form));
    EXPECT_EQ(d.form.Grid()->rowCount(), 2);
    d.form.Store(*d.plot);
    ASSERT_EQ(d.plot->SubscriptionCount(), 2);
    for (int i = 1; i <= 2; ++i) {
        const TPL4Subscription s = d.plot->GetSubscription(i);
        // The names offered to Load are choices for the user. A new row does not pick one by
        // itself, so its name stays empty.
        EXPECT_EQ(s.CurveName, "");
        EXPECT_EQ(s.Run, 1);
        EXPECT_EQ(s.Number, 1);
        EXPECT_EQ(s.Scale, 1.0);
        EXPECT_EQ(s.Offset, 0.0);
        EXPECT_EQ(s.Skew, 0.0);
    }
}

TEST(Plot_form, TextsThatAreNotNumbersAndAnEmptyMinimum)
{
    PlotDialog d;
    TPL4Subscription s;
    s.CurveName = "V:BUSA";
    // Scale and offset start away from their defaults. The 1.0 and 0.0 found after Store then show
    // that an unreadable text falls back to the default, not to the earlier value.
    s.Scale = 3;
    s.Offset = 2;
    d.plot->SetSubscription(1, s);
    d.form.Load(*d.plot, {});
    d.form.Grid()->item(0, 6)->setText("x");
    d.form.Grid()->item(0, 7)->setText("y");
    // Column 4 holds the curve's title; left empty, it is filled from the curve name on Store.
    d.form.Grid()->item(0, 4)->setText("");
    const auto& left = d.form.Axis(0);
    // The automatic scale is switched off so that the limits are taken from the edits. An empty
    // minimum is read as 0.
    left.Auto->setChecked(false);
    left.Min->setText("");
    left.Max->setText("5");
    d.form.Store(*d.plot);
    const TPL4Subscription got = d.plot->GetSubscription(1);
    EXPECT_EQ(got.Scale, 1.0);
    EXPECT_EQ(got.Offset, 0.0);
    EXPECT_EQ(got.PlotKey, "4BUSA");
    EXPECT_EQ(d.plot->Series()[0].Title, "V:BUSA");
    EXPECT_FALSE(d.plot->ChartSettings().Left.Automatic);
    EXPECT_EQ(d.plot->ChartSettings().Left.Minimum, 0.0);
    EXPECT_EQ(d.plot->ChartSettings().Left.Maximum, 5.0);
}

TEST(Plot_form, AnAxisTheProgramTitledNamesWhatItPlots)
{
    // A plot made with the default titles and then given a power curve is
    // titled by power; a title of the user's stays, as does one over curves
    // of no known quantity.
    struct Case {
        // One row lists the curves in order, the left title before the dialog, or null for the
        // default, and the titles expected after it. Two quantities on one axis are joined in
        // curve order, as in "Voltage [V], Power [W]". An axis without curves keeps its title, so
        // the right one often stays "Current [A]".
        std::vector<std::pair<const char*, bool>> curves;  // name, on the right axis
        const char* leftBefore;
        const char* left;
        const char* right;
    } cases[] = {
        {{{"p:BUSA-BUSB", false}}, nullptr, "Power [W]", "Current [A]"},
        {{{"e:BUSA-BUSB", false}}, nullptr, "Energy [J]", "Current [A]"},
        {{{"v:BUSA", false}, {"i:BUSA-BUSB", true}}, nullptr, "Voltage [V]", "Current [A]"},
        {{{"v:BUSA", false}, {"p:BUSA-BUSB", false}}, nullptr, "Voltage [V], Power [W]", "Current [A]"},
        {{{"i:BUSA-BUSB", false}, {"p:BUSA-BUSB", true}}, nullptr, "Current [A]", "Power [W]"},
        {{{"v:BUSA", false}}, "Power [W]", "Voltage [V]", "Current [A]"},
        {{{"p:BUSA-BUSB", false}}, "kW at the bus", "kW at the bus", "Current [A]"},
        {{{"t:CTRL", false}}, nullptr, "Voltage [V]", "Current [A]"},
    };
    for (const Case& c : cases) {
        // The first curve's name is added to a failure message, but several rows share it, so the
        // expected title helps to tell them apart.
        SCOPED_TRACE(c.curves.front().first);
        PlotDialog d;
        TPlotChartSettings settings = d.plot->ChartSettings();
        if (c.leftBefore)
            settings.Left.Title = QString::fromLatin1(c.leftBefore);
        d.plot->SetChartSettings(settings);
        for (size_t i = 0; i < c.curves.size(); ++i) {
            TPL4Subscription s;
            s.CurveName = QString::fromLatin1(c.curves[i].first);
            d.plot->SetSubscription(int(i) + 1, s);
            // Series count from 0 and subscriptions from 1, so curve i is subscription i + 1 but
            // series i.
            d.plot->SetSeriesRightAxis(int(i), c.curves[i].second);
        }
        // Nothing is edited between Load and Store: passing through the dialog is enough to renew
        // the titles.
        d.form.Load(*d.plot, {});
        d.form.Store(*d.plot);
        EXPECT_EQ(d.plot->ChartSettings().Left.Title, QString::fromLatin1(c.left));
        EXPECT_EQ(d.plot->ChartSettings().Right.Title, QString::fromLatin1(c.right));
    }
}

TEST(Plot_form, FewerSeriesThenCancelKeepsEverySubscription)
{
    PlotDialog d;
    d.plot->SetSubscriptionCount(3);
    d.form.Load(*d.plot, {});
    // The grid drops to one row, but this is the dialog's own state; the plot keeps its three
    // subscriptions until Store is called.
    d.form.NumPlots()->setValue(1);
    EXPECT_EQ(d.form.Grid()->rowCount(), 1);
    d.form.reject();  // no Store
    EXPECT_EQ(d.plot->SubscriptionCount(), 3);
}

// One edit of the settings page and what the chart settings then hold.
struct SettingsCase {
    // Printed when a check fails, to tell which row of the table it was.
    const char* what;
    // Runs on the loaded form before Store, so it acts like a user working on the settings page.
    std::function<void(TRorazodPlotForm&)> edit;
    std::function<bool(const TPlotChartSettings&)> holds;
};

// Holds no state of its own; TEST_P needs a class that carries the parameter.
class Plot_form_settings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(Plot_form_settings, ReachTheChartAndComeBackFromASavedRecord)
{
    const SettingsCase& k = GetParam();
    PlotDialog d;
    d.plot->SetSubscriptionCount(1);
    // Stands for a colour dialog that is confirmed with a fixed colour. The custom border case
    // relies on the value 1, 2, 3.
    d.form.SetColorChooser([](QColor& c) {
        c = QColor(1, 2, 3);
        return true;
    });
    d.form.Load(*d.plot, {});
    k.edit(d.form);
    d.form.Store(*d.plot);
    EXPECT_TRUE(k.holds(d.plot->ChartSettings())) << k.what;

    // Saved with its chart settings and read back into a new plot, the
    // dialog shows the same page.
    d.plot->SaveMode = TRorazodPlot::smSettings;
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    d.plot->SaveToStream(b);
    // The record is read from the bytes just written, into a plot that has not seen the edits, so
    // equal settings must have come through the stream.
    TStreamReader in(b.data());
    TRorazodObjectList list{nullptr, true, nullptr, nullptr};
    auto* again = new TRorazodPlot(&list);
    list.AddObject(again);
    LoadObjectRecord(in, *again, kObjectStreamVersion, nullptr);
    EXPECT_EQ(again->ChartSettings(), d.plot->ChartSettings()) << k.what;
    ScriptedUiServices ui;
    TRorazodPlotForm second(ui);
    second.Load(*again, {});
    // Loading and storing without an edit must change nothing. A setting that the page shows but
    // does not hand back would be lost here.
    second.Store(*again);
    EXPECT_EQ(again->ChartSettings(), d.plot->ChartSettings()) << k.what;
}

const SettingsCase kSettingsCases[] = {
    {"grid off on the right axis", [](TRorazodPlotForm& f) { f.Axis(1).Grid->setChecked(false); },
     [](const TPlotChartSettings& s) { return !s.Right.Grid && s.Left.Grid && s.Bottom.Grid; }},
    {"log scale at the bottom", [](TRorazodPlotForm& f) { f.Axis(2).Log->setChecked(true); },
     [](const TPlotChartSettings& s) { return s.Bottom.Logarithmic && !s.Left.Logarithmic; }},
    {"legend on top", [](TRorazodPlotForm& f) { f.Legend().Align->setCurrentText("Top"); },
     [](const TPlotChartSettings& s) { return s.Legend.Align == TLegendAlign::Top && !s.Legend.Custom; }},
    {"legend placed, left not a number",
     [](TRorazodPlotForm& f) {
         // Switching automatic placing off makes the position the user's own. Top takes 12, and
         // the text "x" for the left falls back to 0.
         f.Legend().AutoPos->setChecked(false);
         f.Legend().Top->setText("12");
         f.Legend().Left->setText("x");
     },
     [](const TPlotChartSettings& s) { return s.Legend.Custom && s.Legend.Top == 12 && s.Legend.Left == 0; }},
    {"auto-pos ignores top and left",
     [](TRorazodPlotForm& f) {
         // With automatic placing on, the typed 40 is not stored and Top stays 0.
         f.Legend().AutoPos->setChecked(true);
         f.Legend().Top->setText("40");
     },
     [](const TPlotChartSettings& s) { return !s.Legend.Custom && s.Legend.Top == 0; }},
    {"legend hidden, checks and shadow",
     [](TRorazodPlotForm& f) {
         f.Legend().Visible->setChecked(false);
         f.Legend().Check->setChecked(true);
         f.Legend().Shadow->setChecked(true);
     },
     [](const TPlotChartSettings& s) { return !s.Legend.Visible && s.Legend.CheckBoxes && s.Legend.Shadow; }},
    {"border shown in 3D",
     [](TRorazodPlotForm& f) {
         f.BorderVisible()->setChecked(true);
         f.Bevel3D()->setChecked(true);
     },
     [](const TPlotChartSettings& s) { return s.BorderVisible && s.Bevel3D; }},
    {"panel in a standard colour",
     [](TRorazodPlotForm& f) {
         PlotColorBox* box = f.PanelColor();
         // The entry is looked up by name, so the test does not depend on its place in the list.
         // As with other combo boxes here, activated is emitted by hand because setCurrentIndex
         // does not send it.
         const int aqua = box->findText("Aqua");
         box->setCurrentIndex(aqua);
         emit box->activated(aqua);
     },
     [](const TPlotChartSettings& s) { return s.PanelColor == Rgba(0, 255, 255); }},
    {"border in a custom colour",
     [](TRorazodPlotForm& f) {
         // Entry 0 is "Custom...", which calls the chooser set by the test and so yields 1, 2, 3.
         f.BorderColor()->setCurrentIndex(0);
         emit f.BorderColor()->activated(0);
     },
     [](const TPlotChartSettings& s) { return s.BorderColor == Rgba(1, 2, 3); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, Plot_form_settings, ::testing::ValuesIn(kSettingsCases));

TEST(Plot_form, AutoScaleAndAutoPosHideTheirEdits)
{
    PlotDialog d;
    d.form.Load(*d.plot, {});
    d.form.show();
    // The settings page has to be the current one: a tab widget hides its other pages, and
    // isVisibleTo would be false for edits on a hidden page whatever their own state.
    d.form.Pages()->setCurrentIndex(1);
    const auto& bottom = d.form.Axis(2);
    const auto& legend = d.form.Legend();
    EXPECT_TRUE(bottom.Auto->isChecked());
    EXPECT_FALSE(bottom.Min->isVisibleTo(&d.form));
    EXPECT_FALSE(legend.Top->isVisibleTo(&d.form));
    // The edits appear as soon as the boxes are cleared, with no Store in between.
    bottom.Auto->setChecked(false);
    legend.AutoPos->setChecked(false);
    EXPECT_TRUE(bottom.Min->isVisibleTo(&d.form));
    EXPECT_TRUE(bottom.Max->isVisibleTo(&d.form));
    EXPECT_TRUE(legend.Top->isVisibleTo(&d.form));
    EXPECT_TRUE(legend.Left->isVisibleTo(&d.form));
}

TEST(Plot_form, AnotherXSeriesMakesTheBottomAxisScaleItself)
{
    ShownDialog d;
    TPlotChartSettings s = d.plot->ChartSettings();
    // The bottom axis is given fixed limits first, so the automatic scale found at the end comes
    // from choosing another X series. Limits made for the earlier X values would not fit the new
    // ones.
    s.Bottom.Automatic = false;
    d.plot->SetChartSettings(s);
    // The dialog was loaded when the fixture was built, so it is loaded again to pick up the
    // changed setting.
    d.form.Load(*d.plot, {});
    d.form.XAxisBox()->setCurrentIndex(2);
    d.form.Store(*d.plot);
    EXPECT_EQ(d.plot->GetXSeries(), 2);
    EXPECT_TRUE(d.plot->ChartSettings().Bottom.Automatic);
}

TEST(Plot_form, OutputBoxOverTheNameCell)
{
    ShownDialog d;
    QTableWidget* g = d.form.Grid();
    PlotOutputBox* box = d.form.OutputBox();
    EXPECT_FALSE(box->isVisible());
    // Cells count from 0: row 1 is the second curve and column 1 holds its name.
    clickCell(g, 1, 1);
    ASSERT_TRUE(box->isVisible());
    // The box has to lie over the clicked cell, so its top left corner is looked for inside that
    // cell's rectangle.
    EXPECT_TRUE(g->visualRect(g->model()->index(1, 1)).contains(box->geometry().topLeft()));
    EXPECT_EQ(box->currentText(), "i:BUSA-BUSB");
    box->setCurrentIndex(2);
    // The choice takes effect on activated: the box closes and the name goes into the cell.
    emit box->activated(2);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(g->item(1, 1)->text(), "v:LOAD");
    // The list of X series follows the grid at once, before Store; its entry 2 is the second
    // curve.
    EXPECT_EQ(d.form.XAxisBox()->itemText(2), "v:LOAD");
    d.form.Store(*d.plot);
    EXPECT_EQ(d.plot->GetSubscription(2).CurveName, "v:LOAD");
    // The key is renewed together with the name, so the old curve's key does not stay behind.
    EXPECT_EQ(d.plot->GetSubscription(2).PlotKey, "4LOAD");
}

TEST(Plot_form, LeavingTheOutputBoxWithoutAChoiceKeepsTheName)
{
    ShownDialog d;
    // The offered names do not include the curve's own, as when another result file is at hand.
    // The box then opens with no entry chosen.
    d.form.Load(*d.plot, {"v:OTHER"});
    QTableWidget* g = d.form.Grid();
    clickCell(g, 0, 1);
    ASSERT_TRUE(d.form.OutputBox()->isVisible());
    EXPECT_EQ(d.form.OutputBox()->currentIndex(), -1);
    // Store closes the open box. With index -1 there is no choice to take over, so the cell's name
    // is stored and not an empty one.
    d.form.Store(*d.plot);
    EXPECT_FALSE(d.form.OutputBox()->isVisible());
    EXPECT_EQ(d.plot->GetSubscription(1).CurveName, "v:BUSA");
}

TEST(Plot_form, ColorBoxOverTheColourCell)
{
    ShownDialog d;
    QTableWidget* g = d.form.Grid();
    PlotColorBox* box = d.form.ColorBox();
    clickCell(g, 0, 3);
    ASSERT_TRUE(box->isVisible());
    // The box opens with the series' present colour, so leaving it does not suggest another one.
    EXPECT_EQ(box->Color(), ToQColor(d.plot->Series()[0].Color));
    const int teal = box->findText("Teal");
    box->setCurrentIndex(teal);
    emit box->activated(teal);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(g->item(0, 3)->background().color(), QColor(0, 128, 128));
    d.form.Store(*d.plot);
    EXPECT_EQ(d.plot->Series()[0].Color, Rgba(0, 128, 128));
    // The other series keeps the default colour for its place, which shows that the choice went to
    // the clicked row alone.
    EXPECT_EQ(d.plot->Series()[1].Color, ChartSeriesColor(1));
}

TEST(Plot_form, ColorBoxNamesItsColoursAndStartsSilver)
{
    PlotColorBox box;
    EXPECT_EQ(box.Color(), QColor(192, 192, 192));
    EXPECT_EQ(box.currentText(), "Silver");
    EXPECT_EQ(box.itemText(0), "Custom...");
    // A colour without a name in the list is shown as hex digits: 10, 20 and 30 are 0A, 14 and 1E.
    box.SetColor(QColor(10, 20, 30));
    EXPECT_EQ(box.currentText(), "#0A141E");
    box.SetChooser([](QColor&) { return false; });
    box.setCurrentIndex(0);
    emit box.activated(0);
    // The chooser was cancelled, so the box must go back to the colour it had before "Custom..."
    // was picked.
    EXPECT_EQ(box.Color(), QColor(10, 20, 30));
}

TEST(Plot_form, RightBoxTogglesOnPressAndReleaseInTheSameCell)
{
    struct Case {
        const char* what;
        int releaseRow, releaseColumn;
        bool right;
    };
    // The press is on row 1, column 9 in all three cases; the rows differ in where the button is
    // released. The last two change one coordinate at a time, so both the row and the column must
    // be compared.
    const Case cases[] = {
        {"same cell", 1, 9, true},
        {"released on another row", 0, 9, false},
        {"released on another column", 1, 8, false},
    };
    for (const Case& k : cases) {
        // A new dialog for each case, because a toggled box would carry over into the next one.
        ShownDialog d;
        QTableWidget* g = d.form.Grid();
        QTest::mousePress(g->viewport(), Qt::LeftButton, {}, cellCentre(g, 1, 9));
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, cellCentre(g, k.releaseRow, k.releaseColumn));
        d.form.Store(*d.plot);
        EXPECT_EQ(d.plot->Series()[1].RightAxis, k.right) << k.what;
        EXPECT_FALSE(d.plot->Series()[0].RightAxis) << k.what;
        // The flag comes back with the dialog.
        TRorazodPlotForm again(d.ui);
        again.Load(*d.plot, {});
        // The cell keeps the flag as user data, so it is read there and not from a text.
        EXPECT_EQ(again.Grid()->item(1, 9)->data(Qt::UserRole).toBool(), k.right) << k.what;
    }
}

TEST(Plot_form, OnlyTheNumberHeaderHasAHint)
{
    ShownDialog d;
    QTableWidget* g = d.form.Grid();
    QHeaderView* h = g->horizontalHeader();
    const auto hover = [&](int column) {
        // Aims at the middle of the header section, in the header viewport's coordinates, so that
        // the column is found from the position.
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QMouseEvent move(QEvent::MouseMove, at, h->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // The event is sent straight to the header's viewport and handled before sendEvent
        // returns, so the hint can be read on the next line without waiting.
        QApplication::sendEvent(h->viewport(), &move);
        return g->toolTip();
    };
    EXPECT_EQ(hover(2), "Frequency scan; #=1 for abs/re, #=2 for ang/im, #=3 for re, #4 for im");
    EXPECT_EQ(hover(4), "");
    // The hint is brought back first; otherwise the empty text below would be left over from
    // column 4 and would not show that moving into the grid clears it.
    hover(2);
    QTest::mouseMove(g->viewport(), cellCentre(g, 0, 4));
    EXPECT_EQ(g->toolTip(), "");
}

TEST(Plot_form, HelpAsksForThePlotTopic)
{
    PlotDialog d;
    d.form.Load(*d.plot, {});
    d.form.HelpButton()->click();
    // Help opens directly: no question is asked, and a single topic is requested.
    EXPECT_TRUE(d.ui.questions().isEmpty());
    EXPECT_EQ(d.ui.helpContexts(), QList<int>{20412});
}

TEST(Plot_form, CaptionDirectionTurnsThePlotAtOnce)
{
    PlotDialog d;
    // The arrow shows the direction: 270 is down and 90 is up. One click adds 90 and wraps at 360,
    // so two clicks go from 270 through 0 to 90.
    d.plot->CapAngl = 270;
    d.form.Load(*d.plot, {});
    EXPECT_EQ(d.form.DirectionButton()->text(), "Caption \u2193");
    d.form.DirectionButton()->click();
    EXPECT_EQ(d.plot->CapAngl, 0);
    d.form.DirectionButton()->click();
    EXPECT_EQ(d.form.DirectionButton()->text(), "Caption \u2191");
    // The button writes to the plot itself, so Cancel has nothing to take back and the caption
    // stays at 90.
    d.form.reject();
    EXPECT_EQ(d.plot->CapAngl, 90);
}

} // namespace
