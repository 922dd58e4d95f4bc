// Value axes labelled on round numbers, through a real axis whose range the
// chart sets as data come in.
#include "editor/gui/RoundTicks.h"

#include <QCategoryAxis>

#include <gtest/gtest.h>

#include <memory>

namespace round_ticks_gui_test {

using namespace rz;

// Takes one axis through a table of ranges in turn, so setRange has to replace the labels of the
// range before, and compares the label texts exactly. The tick function is then called directly
// for cases the labels cannot show.
TEST(RoundTicks, AxesLabelRoundNumbersAndZeroWithoutSign)
{
    const struct {
        double lo, hi;
        QStringList labels;
    } cases[] = {
        {0, 233444, {"0", "50000", "100000", "150000", "200000"}},
        {-0.3, 0.3, {"-0.2", "0", "0.2"}},
        {-0.5, 0.5, {"-0.4", "-0.2", "0", "0.2", "0.4"}},
        {-1.7, 2.9, {"-1", "0", "1", "2"}},
        {0, 0.02, {"0", "0.005", "0.01", "0.015", "0.02"}},
        {0.1, 0.7, {"0.2", "0.4", "0.6"}},
        {-1e-3, 4e-3, {"-0.001", "0", "0.001", "0.002", "0.003", "0.004"}},
        {-46688.8, 46688.8, {"-40000", "-20000", "0", "20000", "40000"}},
        {0, 2.5e8, {"0", "5e+07", "1e+08", "1.5e+08", "2e+08", "2.5e+08"}},
    };
    std::unique_ptr<QValueAxis> axis(NewRoundTickAxis());
    auto* labelled = qobject_cast<QCategoryAxis*>(axis.get());
    ASSERT_NE(labelled, nullptr);
    for (const auto& c : cases) {
        axis->setRange(c.lo, c.hi);
        EXPECT_EQ(labelled->categoriesLabels(), c.labels) << c.lo << " .. " << c.hi;
        // A minus before a real value such as "-0.2" is fine; only a label that reads back as 0
        // must not carry one.
        for (const QString& l : labelled->categoriesLabels())
            EXPECT_FALSE(l.startsWith(QLatin1String("-0")) && l.toDouble() == 0) << l.toStdString();
    }
    // Plain sums leave a residue here: -0.3 + 3 * 0.1 is about 5.6e-17 in doubles, and index 3
    // must be exactly 0.
    EXPECT_EQ(RoundTicks(-0.3, 0.3, 0.1).at(3), 0.0);
    EXPECT_TRUE(RoundTicks(1, 0, 1).empty());
    EXPECT_TRUE(RoundTicks(0, 1, 0).empty());
}

} // namespace round_ticks_gui_test
