// The order commands on a level [A, B, C, D] with the selection [B, C].
#include "app/shell/ObjectOrder.h"
#include "model/Objects.h"
#include "model/decorations/Text.h"

#include <gtest/gtest.h>

namespace object_order_test {

using namespace rz;

namespace {

struct Level {
    TRorazodObjectList list{nullptr, true, nullptr, nullptr};
    TRorazodCustomList selection{false};
    Level(const QString& names)
    {
        for (QChar c : names) {
            auto* t = new TRorazodText(&list);
            t->Text = QString(c);
            list.AddObject(t);
        }
    }
    void select(const QString& names)
    {
        for (QChar c : names)
            for (int i = 0; i < list.Count(); ++i)
                if (static_cast<TRorazodText*>(list.GetItem(i))->Text == QString(c))
                    selection.AddObject(list.GetItem(i));
    }
    QString order() const
    {
        QString s;
        for (int i = 0; i < list.Count(); ++i)
            s += static_cast<TRorazodText*>(list.GetItem(i))->Text;
        return s;
    }
};

} // namespace

TEST(ObjectOrder, CommandsOnABlockOfTwo)
{
    struct Case {
        const char* level;
        const char* selected;
        OrderCommand cmd;
        const char* expected;
        bool moved;
    } cases[] = {
        {"ABCD", "BC", OrderCommand::SendToBack, "BCAD", true},
        {"ABCD", "BC", OrderCommand::BringToFront, "ADBC", true},
        // The selection keeps its own order: C was picked first.
        {"ABCD", "CB", OrderCommand::SendToBack, "CBAD", true},
        // One step each, as a block: selected objects never pass each other.
        {"ABCD", "BC", OrderCommand::BringForward, "ADBC", true},
        {"ABCD", "BC", OrderCommand::SendBackward, "BCAD", true},
        {"ABCD", "CB", OrderCommand::BringForward, "ADBC", true},
        {"ABCD", "CD", OrderCommand::BringForward, "ABCD", false},
        {"ABCD", "AB", OrderCommand::SendBackward, "ABCD", false},
        {"ABCD", "AD", OrderCommand::BringForward, "BACD", true},
        {"ABCD", "", OrderCommand::BringToFront, "ABCD", false},
    };
    for (const Case& c : cases) {
        Level l(QString::fromLatin1(c.level));
        l.select(QString::fromLatin1(c.selected));
        SCOPED_TRACE(std::string(c.level) + " / " + c.selected + " cmd " + std::to_string(int(c.cmd)));
        EXPECT_EQ(ApplyOrderCommand(l.list, l.selection, c.cmd), c.moved);
        EXPECT_EQ(l.order(), QString::fromLatin1(c.expected));
        // The level still owns every object and they still know their list.
        for (int i = 0; i < l.list.Count(); ++i)
            EXPECT_EQ(l.list.GetItem(i)->OwnerList, &l.list);
    }
}

}  // namespace object_order_test
