// Commands on a large selection cost work in proportion to it, counted in
// the objects' measures of their bounds and positions: undoing and redoing a
// move reselects the objects and measures the frame once, not once an
// object; the overlap test of Select None asks each selected component only
// about the components near it.
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "editor/UndoRedo.h"
#include "model/Components.h"

#include <gtest/gtest.h>

namespace large_selection_gui_test {

using namespace rz;

namespace {

int gBounds = 0;
int gPositions = 0;

// A component that counts how often it is measured.
class CountingComp : public TRorazodComp {
public:
    using TRorazodComp::TRorazodComp;
    Rect GetBounds() const override
    {
        ++gBounds;
        return TRorazodComp::GetBounds();
    }
    QPoint GetPosition() const override
    {
        ++gPositions;
        return TRorazodComp::GetPosition();
    }
};

struct Circuit {
    ScriptedUiServices ui;
    CircuitDocument doc{ui, [] {
                            DocumentSettings s;
                            s.UndoBuffers = 100;
                            return s;
                        }()};

    // A grid of two-terminal components, none under another.
    explicit Circuit(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* c = new CountingComp(doc.ActiveList);
            c->Pos = QPoint(1000 + 100 * (i % 50), 1000 + 100 * (i / 50));
            c->SetNodeCount(2);
            c->GetNode(1)->Position = {-20, 0};
            c->GetNode(2)->Position = {20, 0};
            CircuitDocument::AdoptObject(*doc.ActiveList, c);
        }
    }
    void resetCounts() { gBounds = gPositions = 0; }
};

} // namespace

TEST(LargeSelection, UndoAndRedoOfAMoveMeasureTheFrameOncePerCommand)
{
    constexpr int kCount = 1000;
    Circuit c(kCount);
    c.doc.SelectAll(true);
    ASSERT_EQ(c.doc.SelectList.Count(), kCount);
    const Rect before = c.doc.SelectList.FrameRect;
    for (int i = 0; i < c.doc.SelectList.Count(); ++i)
        c.doc.SelectList.GetItem(i)->MoveBy({30, 0}, false);
    c.doc.SelectList.OffsetFrame({30, 0});
    c.doc.UndoRedo->RecordAndCommit(ukMove, &c.doc.SelectList, nullptr, 30, 0);

    c.resetCounts();
    c.doc.Undo();
    // Each object measured a few times at most: once an object per frame,
    // not once for every object reselected before it.
    EXPECT_LE(gBounds, 4 * kCount);
    EXPECT_EQ(c.doc.SelectList.Count(), kCount);
    EXPECT_EQ(c.doc.SelectList.FrameRect, before);

    c.resetCounts();
    c.doc.Redo();
    EXPECT_LE(gBounds, 4 * kCount);
    EXPECT_EQ(c.doc.SelectList.FrameRect, before.Offset(30, 0));
}

TEST(LargeSelection, TheOverlapTestIsLinearAndStillFindsAComponentUnderAnother)
{
    constexpr int kCount = 2000;
    // Half selected, half not: every selected one is asked about its
    // neighbours only.
    Circuit c(kCount);
    for (int i = 0; i < kCount; i += 2)
        c.doc.SelectComponent(c.doc.ActiveList->GetItem(i), false);
    ASSERT_EQ(c.doc.SelectList.Count(), kCount / 2);
    c.resetCounts();
    EXPECT_FALSE(c.doc.SelectionOverlaps());
    EXPECT_LE(gBounds + gPositions, 4 * kCount);

    // All selected: nothing to ask about.
    c.doc.SelectAll(true);
    c.resetCounts();
    EXPECT_FALSE(c.doc.SelectionOverlaps());
    EXPECT_LE(gBounds + gPositions, 4 * kCount);

    // One unselected component whose position lies inside a selected one's
    // bounds, across a cell edge of the search grid and at negative
    // coordinates alike.
    for (const QPoint at : {QPoint(1000, 1000), QPoint(1280, 1000), QPoint(-3, -3)}) {
        Circuit small(4);
        auto* under = static_cast<TRorazodComp*>(small.doc.ActiveList->GetItem(3));
        auto* over = static_cast<TRorazodComp*>(small.doc.ActiveList->GetItem(2));
        static_cast<TRorazodComp*>(small.doc.ActiveList->GetItem(0))->Pos = QPoint(-5000, -5000);
        static_cast<TRorazodComp*>(small.doc.ActiveList->GetItem(1))->Pos = QPoint(9000, 9000);
        over->Pos = at;
        under->Pos = at + QPoint(10, 0);
        small.doc.SelectComponent(over, false);
        EXPECT_TRUE(small.doc.SelectionOverlaps()) << at.x();
        under->Pos = at + QPoint(0, 500);
        EXPECT_FALSE(small.doc.SelectionOverlaps()) << at.x();
    }
}

} // namespace large_selection_gui_test
