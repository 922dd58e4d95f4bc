// Where the program's own windows open: wholly inside the screen's free
// room, over or beside the window they belong to, whatever size and place
// that window has.
#include "editor/gui/ScreenPlace.h"

#include <QRect>

#include <gtest/gtest.h>

namespace screen_place_gui_test {

using namespace rz;

TEST(ScreenPlace, FramesStayInsideTheRoomOverOrBesideTheirOwner)
{
    // A screen of 1600 x 1000 with a panel of 40 at its bottom.
    const QRect room(0, 0, 1600, 960);
    const struct {
        const char* name;
        QRect owner;
        QSize frame;
        ScreenPlace where;
        QRect want;
    } table[] = {
        {"centred over a main window", QRect(100, 100, 1000, 700), QSize(520, 460), ScreenPlace::Centre,
         QRect(340, 220, 520, 460)},
        {"an owner at the bottom: pulled up onto the screen", QRect(0, 700, 600, 300), QSize(520, 460),
         ScreenPlace::Centre, QRect(40, 500, 520, 460)},
        {"taller than the room: cut to it", QRect(0, 0, 1600, 960), QSize(300, 2000), ScreenPlace::Centre,
         QRect(650, 0, 300, 960)},
        {"beside, with room at the right", QRect(100, 100, 900, 600), QSize(120, 240), ScreenPlace::Beside,
         QRect(1000, 100, 120, 240)},
        {"beside an owner reaching the right edge: inside it", QRect(800, 100, 800, 600), QSize(120, 240),
         ScreenPlace::Beside, QRect(1480, 100, 120, 240)},
        {"beside an owner low on the screen", QRect(100, 850, 600, 300), QSize(120, 240), ScreenPlace::Beside,
         QRect(700, 720, 120, 240)},
        {"no owner: the middle of the room", QRect(), QSize(400, 200), ScreenPlace::Centre,
         QRect(600, 380, 400, 200)},
    };
    for (const auto& row : table) {
        const QRect got = PlacedFrame(room, row.owner, QRect(QPoint(0, 0), row.frame), row.where);
        EXPECT_EQ(got, row.want) << row.name;
        EXPECT_TRUE(room.contains(got)) << row.name;
    }
}

} // namespace screen_place_gui_test
