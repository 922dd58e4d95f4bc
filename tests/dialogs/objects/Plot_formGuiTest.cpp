// The plot object dialog offscreen: the grid follows "#Plots", OK stores
// the rows with their defaults, texts that are not numbers, an empty axis
// limit, and Cancel keeping every subscription.
#include "dialogs/objects/gui/PlotForm.h"
#include "model/Objects.h"
#include "model/Plot.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using namespace rz;

// list comes before plot because members initialize in declaration order and the plot is built
// with the list's address.
struct PlotDialog {
    TRorazodObjectList list{nullptr, true, nullptr, nullptr};
    TRorazodPlot* plot = new TRorazodPlot(&list);
    TRorazodPlotForm form;
    PlotDialog() { list.AddObject(plot); }
};

TEST(Plot_form, TwoNewSeriesStoreTheirDefaults)
{
    PlotDialog d;
    d.form.Load(*d.plot, {"V:BUSA", "I:BUSA-BUSB"});
    // The form is never shown, so isVisible() would be false throughout. isVisibleTo() asks
    // whether the grid would appear once its form does.
    EXPECT_FALSE(d.form.Grid()->isVisibleTo(&d.form));
    d.form.NumPlots()->setValue(2);
    EXPECT_TRUE(d.form.Grid()->isVisibleTo(&d.form));
    EXPECT_EQ(d.form.Grid()->rowCount(), 2);
    d.form.Store(*d.plot);
    ASSERT_EQ(d.plot->SubscriptionCount(), 2);
    // Subscriptions count from 1, while grid rows and Series() count from 0.
    for (int i = 1; i <= 2; ++i) {
        const TPL4Subscription s = d.plot->GetSubscription(i);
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
    // Values other than the defaults, so that 1.0 and 0.0 after Store can only come from the
    // refused texts.
    s.Scale = 3;
    s.Offset = 2;
    d.plot->SetSubscription(1, s);
    d.form.Load(*d.plot, {});
    d.form.Grid()->item(0, 6)->setText("x");
    d.form.Grid()->item(0, 7)->setText("y");
    d.form.Grid()->item(0, 4)->setText("");
    const auto& left = d.form.Axis(0);
    // The limits typed below belong to a manual axis, so Auto goes off first.
    left.Auto->setChecked(false);
    left.Min->setText("");
    left.Max->setText("5");
    d.form.Store(*d.plot);
    const TPL4Subscription got = d.plot->GetSubscription(1);
    EXPECT_EQ(got.Scale, 1.0);
    EXPECT_EQ(got.Offset, 0.0);
    // The key is derived from the curve name V:BUSA, while the title of the series keeps that name
    // in full.
    EXPECT_EQ(got.PlotKey, "4BUSA");
    EXPECT_EQ(d.plot->Series()[0].Title, "V:BUSA");
    EXPECT_FALSE(d.plot->ChartSettings().Left.Automatic);
    EXPECT_EQ(d.plot->ChartSettings().Left.Minimum, 0.0);
    EXPECT_EQ(d.plot->ChartSettings().Left.Maximum, 5.0);
}

TEST(Plot_form, FewerSeriesThenCancelKeepsEverySubscription)
{
    PlotDialog d;
    d.plot->SetSubscriptionCount(3);
    d.form.Load(*d.plot, {});
    d.form.NumPlots()->setValue(1);
    EXPECT_EQ(d.form.Grid()->rowCount(), 1);
    // The smaller row count lives only in the form until Store, so rejecting leaves all three
    // subscriptions.
    d.form.reject();  // no Store
    EXPECT_EQ(d.plot->SubscriptionCount(), 3);
}

} // namespace
