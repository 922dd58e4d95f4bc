/*
 * Loads sparse points into a form, checks the grid widget's size and painted pixels, then checks
 * that closing empties the list.
 */
#include "numerics/gui/SpyForm.h"

#include <QImage>
#include <gtest/gtest.h>

namespace spy_form_gui_test {

using namespace rz;

TEST(SpyForm, PointsArePaintedBlackAndClosingEmptiesTheList)
{
    TSpyform form;
    EXPECT_EQ(form.windowTitle(), "Spyform");
    form.Points() = {{0, 0}, {5, 3}, {40, 20}};
    form.PointsChanged();
    QWidget* grid = form.SpyGrid();
    // One pixel per coordinate counted from zero, so the largest x of 40 gives width 41.
    EXPECT_EQ(grid->width(), 41);
    EXPECT_EQ(grid->height(), 21);

    QImage image = grid->grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 3), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(40, 20), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(6, 3), QColor(Qt::white));

    form.show();
    form.close();
    EXPECT_TRUE(form.Points().empty());
}

}  // namespace spy_form_gui_test
