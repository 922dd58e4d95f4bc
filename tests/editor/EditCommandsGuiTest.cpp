// The circuit window's editing commands on a document: rubber bands and end
// flags, turning and flipping, deleting with the inheritance question,
// hiding, group levels, extracting and finding, and random command
// sequences that undo and redo byte for byte.
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/DrawnPictures.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/Groups.h"
#include "model/decorations/Pict.h"
#include "model/decorations/Text.h"
#include "services/gui/PictureImage.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace edit_commands_gui_test {

using namespace rz;

namespace {

// Stands in for the editor's dialogs. It counts and records the calls and answers the selection
// dialog from answer and accept, which a test sets beforehand. The groups in opened let a test
// reach one that is not yet in any list.
struct FakeDialogs : EditorServices {
    int compiled = 0;
    std::vector<std::pair<TRorazodGroup*, bool>> opened;
    SelectChoice answer;
    bool accept = false;
    QStringList offeredOrders, offeredNames;
    void CompileCircuit(TRorazodObjectList&) override { ++compiled; }
    void OpenGroup(TRorazodGroup& g, bool recompress) override { opened.push_back({&g, recompress}); }
    bool SelectGroup(const QStringList& orders, const QStringList& names, SelectChoice& choice) override
    {
        offeredOrders = orders;
        offeredNames = names;
        // The choice is filled in even when the dialog is refused, so the caller has to go by the
        // return value.
        choice = answer;
        return accept;
    }
};

struct Circuit {
    ScriptedUiServices ui;
    FakeDialogs dialogs;
    // A hundred undo entries leave room for the random sequences below, which have to be undone
    // right back to their start.
    CircuitDocument doc{ui, [] {
                            DocumentSettings s;
                            s.UndoBuffers = 100;
                            return s;
                        }()};
    // The document keeps just a pointer. The dialogs are declared before it and so outlive it.
    Circuit() { doc.Services = &dialogs; }

    // A two-terminal component with its nodes 20 to the left and right.
    TRorazodComp* comp(QPoint pos, TRorazodObjectList* level = nullptr)
    {
        // Without a level of its own the component goes to the level shown at the moment, which is
        // inside a group while one is being edited.
        level = level ? level : doc.ActiveList;
        auto* c = new TRorazodComp(level);
        c->Pos = pos;
        c->SetNodeCount(2);
        // Node positions are relative to the component: at (200, 0) the nodes lie at (180, 0) and
        // (220, 0).
        c->GetNode(1)->Position = {-20, 0};
        c->GetNode(2)->Position = {20, 0};
        CircuitDocument::AdoptObject(*level, c);
        return c;
    }
    TRorazodConn* conn(QPoint a, QPoint b)
    {
        auto* w = new TRorazodConn(doc.ActiveList);
        w->End1 = a;
        w->End2 = b;
        doc.ActiveList->AddObject(w);
        return w;
    }
    TRorazodText* text(const QString& s, QPoint p)
    {
        auto* t = new TRorazodText(doc.ActiveList);
        t->Text = s;
        t->Position = p;
        doc.ActiveList->AddObject(t);
        return t;
    }
    TRorazodGroup* group(std::initializer_list<QPoint> members)
    {
        auto* g = new TRorazodGroup(doc.ActiveList);
        g->Pos = {500, 500};
        doc.ActiveList->AddObject(g);
        // Members are placed in coordinates of the group's own level, not as distances from where
        // the group stands.
        for (QPoint p : members)
            comp(p, &g->Members);
        return g;
    }
    // Two of these are compared to see whether undo brought back the saved form of the document in
    // every byte.
    QByteArray stream()
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        doc.WriteProjectStream(b, false);
        return b.data();
    }
};

TEST(EditCommands, RubberRectangleAndEndFlags)
{
    // The wire runs from (0, 0) to (100, 40). The first rectangle holds only its first end, the
    // one from (50, 30) only its second, and the one up to (110, 50) holds both.
    const struct {
        const char* name;
        bool rubber, byEnds;
        Rect rect;
        bool taken, end1, end2;
    } table[] = {
        {"one end, rubber bands off", false, true, {-10, -10, 50, 10}, false, false, false},
        {"one end, rubber bands on", true, true, {-10, -10, 50, 10}, true, true, false},
        {"other end, rubber bands on", true, true, {50, 30, 110, 50}, true, false, true},
        {"both ends, rubber bands off", false, true, {-10, -10, 110, 50}, true, true, true},
        // Without the end rule the wire's bounds decide: wholly inside, and it
        // moves whole; only touched, and it is left out.
        {"bounds inside", false, false, {-10, -10, 110, 50}, true, true, true},
        {"bounds only met", false, false, {-10, -10, 50, 10}, false, false, false},
        {"bounds missed", true, false, {200, 200, 300, 300}, false, false, false},
    };
    for (const auto& row : table) {
        Circuit c;
        auto* w = c.conn({0, 0}, {100, 40});
        c.doc.RubberBands = row.rubber;
        c.doc.SelectList.ByEnds = row.byEnds;
        c.doc.SelectList.SelectInRect(row.rect);
        ASSERT_EQ(c.doc.SelectList.Count(), row.taken ? 1 : 0) << row.name;
        EXPECT_EQ(w->Selected, row.taken) << row.name;
        // The frame stays the rectangle dragged.
        EXPECT_EQ(c.doc.SelectList.FrameRect, row.rect) << row.name;
        // A wire that was left out is not moved, so its end flags are not looked at.
        if (!row.taken)
            continue;
        EXPECT_EQ(w->End1Selected, row.end1) << row.name;
        EXPECT_EQ(w->End2Selected, row.end2) << row.name;
        // Just the flagged ends follow a move: by 10 down, the first goes from 0 to 10 and the
        // second from 40 to 50, and an end without its flag stays where it was.
        w->MoveBy({0, 10}, false);
        EXPECT_EQ(w->End1, QPoint(0, row.end1 ? 10 : 0)) << row.name;
        EXPECT_EQ(w->End2, QPoint(100, row.end2 ? 50 : 40)) << row.name;
    }
}

TEST(EditCommands, ClickWithRubberBandsTakesTheWiresOnItsNodes)
{
    Circuit c;
    // Its nodes lie at (180, 0) and (220, 0), exactly where the left wire ends and the right one
    // begins. The third wire passes below and touches neither.
    auto* r = c.comp({200, 0});
    auto* left = c.conn({100, 0}, {180, 0});
    auto* right = c.conn({220, 0}, {300, 0});
    auto* away = c.conn({100, 100}, {300, 100});
    c.doc.RubberBands = true;
    c.doc.SelectComponent(r, false);
    ASSERT_EQ(c.doc.SelectList.Count(), 3);
    EXPECT_FALSE(away->Selected);
    // Only the end on the node is flagged; the far one stays fixed, so the wire stretches when the
    // component is dragged.
    EXPECT_TRUE(!left->End1Selected && left->End2Selected);
    EXPECT_TRUE(right->End1Selected && !right->End2Selected);

    Circuit off;
    auto* r2 = off.comp({200, 0});
    off.conn({100, 0}, {180, 0});
    // Rubber bands are off here, so the click takes the component alone, although a wire ends on
    // its node.
    off.doc.SelectComponent(r2, false);
    EXPECT_EQ(off.doc.SelectList.Count(), 1);
}

TEST(EditCommands, RotationTurnsAboutTheFrameCentre)
{
    Circuit c;
    // One quarter turn takes (x, y) from the centre to (y, -x), as y grows downwards: (30, -20)
    // becomes (-20, -30). The angle grows by 90 and starts again at 360, so 270 becomes 0.
    const struct { QPoint pos; int angle; QPoint after; int angleAfter; } table[] = {
        {{100, 0}, 0, {0, -100}, 90},
        {{0, 100}, 270, {100, 0}, 0},
        {{30, -20}, 90, {-20, -30}, 180},
    };
    for (const auto& row : table) {
        auto* r = c.comp(row.pos);
        r->Angle = uint16_t(row.angle);
        TRorazodCustomList list(false);
        list.AddObject(r);
        // The rectangle's centre is (0, 0), so a position in the table is also the distance from
        // the point turned about.
        Rect about{-10, -10, 10, 10};
        c.doc.RotateObjects(1, list, about);
        EXPECT_EQ(r->Pos, row.after) << row.angle;
        EXPECT_EQ(r->Angle, row.angleAfter) << row.angle;
    }
}

// A picture turns with the selection, and undo turns it back, where the
// document has a drawing side to decode it; a document without one (a
// console's) leaves the picture as it is.
TEST(EditCommands, PicturesTurnThroughTheDrawingSide)
{
    for (const bool drawn : {true, false}) {
        Circuit c;
        if (drawn)
            c.doc.Pictures = &DrawnPictureTurning();
        auto* p = new TRorazodPict(c.doc.ActiveList);
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        // One red pixel in the top-left corner shows which way the picture turned.
        // Counterclockwise, it ends up at the bottom left, (0, 39) in a picture 20 wide and 40
        // high.
        image.setPixel(0, 0, qRgb(255, 0, 0));
        p->SetPicture(EncodePicture(image, PictureKind::Png));
        p->Width = 40;
        p->PictFlag = 1;
        c.doc.ActiveList->AddObject(p);
        c.doc.SelectComponent(p, false);
        // A copy from before the turn. Without a drawing side the bytes must be these very ones,
        // not just a picture that looks the same.
        const QByteArray data = p->Picture->data;
        c.doc.RotateSelection(90);
        const QImage turned = DecodePicture(*p->Picture);
        EXPECT_EQ(turned.size(), drawn ? QSize(20, 40) : QSize(40, 20)) << drawn;
        EXPECT_EQ(p->Width, drawn ? 20 : 40) << drawn;
        if (drawn) {
            EXPECT_EQ(turned.pixel(0, 39), qRgb(255, 0, 0));
        } else {
            EXPECT_EQ(p->Picture->data, data);
        }
        // The checks after it hold for both cases: the turned picture comes back, and the one
        // never turned is still the same.
        c.doc.Undo();
        const QImage back = DecodePicture(*p->Picture);
        EXPECT_EQ(back.size(), QSize(40, 20)) << drawn;
        EXPECT_EQ(back.pixel(0, 0), qRgb(255, 0, 0)) << drawn;
    }
}

TEST(EditCommands, RotateSelectionUsesTheAbsoluteAngleAndUndoes)
{
    // The sign is dropped and the angle divided by 90 in whole numbers: -90 makes one turn like
    // 90, 270 makes three, and 45 makes none.
    for (int angle : {90, -90, 270, 45}) {
        Circuit c;
        auto* r = c.comp({100, 0});
        auto* w = c.conn({0, 0}, {80, 0});
        c.doc.SelectComponent(r, false);
        c.doc.SelectComponent(w, false);
        // Taken after both objects are selected, so it describes the state that undo has to return
        // to.
        const QByteArray before = c.stream();
        c.doc.RotateSelection(angle);
        const int turns = std::abs(angle) / 90;
        EXPECT_EQ(r->Angle, (90 * turns) % 360) << angle;
        EXPECT_EQ(c.doc.IsModified, turns > 0) << angle;
        // An angle too small for a quarter turn leaves no undo entry and does not mark the
        // document as changed.
        if (turns == 0) {
            EXPECT_FALSE(c.doc.UndoRedo->CanUndo());
            continue;
        }
        EXPECT_EQ(c.doc.UndoRedo->UndoCaption(), "Undo Rotate");
        c.doc.Undo();
        EXPECT_EQ(c.stream(), before) << angle;
        EXPECT_FALSE(c.doc.IsModified);
    }
}

TEST(EditCommands, FlipKeepsTheLeftEdgeAndUndoes)
{
    Circuit c;
    auto* r = c.comp({200, 100});
    r->Image.EditIcon().SetVectorMode(true);
    // The icon reaches 10 to the left of the position and 30 to the right, so the left edge is at
    // 190. Turned over, it reaches 30 to the left, and the position has to move to 220 to keep
    // that edge.
    r->Image.EditIcon().BRect = {-10, -20, 30, 20};
    c.doc.SelectComponent(r, false);
    const QByteArray before = c.stream();
    const int left = r->GetBounds().Left;
    c.doc.FlipComponent();
    EXPECT_TRUE(r->FlipLR);
    EXPECT_EQ(r->GetBounds().Left, left);
    EXPECT_EQ(r->Pos, QPoint(220, 100));
    c.doc.Undo();
    EXPECT_EQ(c.stream(), before);
    c.doc.Redo();
    EXPECT_TRUE(r->FlipLR);
    EXPECT_EQ(r->Pos, QPoint(220, 100));

    // A bitmap icon is turned over column by column.
    Circuit b;
    auto* p = b.comp({0, 0});
    p->Image.EditIcon().SetVectorMode(false);
    ASSERT_TRUE(p->Image.Icon().Pixels);
    (*p->Image.EditIcon().Pixels)[0] = 7;  // column 1, row 1
    // Pixels are stored column after column, 41 to a column. Turning over sends column 1 to column
    // 41 in the same row, so index 0 goes to 40 * 41.
    b.doc.SelectComponent(p, false);
    b.doc.FlipComponent();
    EXPECT_EQ((*p->Image.Icon().Pixels)[40 * 41], 7);
    EXPECT_EQ((*p->Image.Icon().Pixels)[0], 0);
}

TEST(EditCommands, DeleteAsksAboutInheritingComponents)
{
    // Only the first and the last component inherit, so only they are asked about and the plain
    // one goes without a question. No spares a single object, while Cancel gives up the whole
    // deletion.
    const struct {
        const char* name;
        std::vector<ModalResult> answers;
        int left;
        int entries;
    } table[] = {
        {"No keeps the first", {ModalResult::No, ModalResult::Yes}, 1, 1},
        {"Yes to both", {ModalResult::Yes, ModalResult::Yes}, 0, 1},
        {"Cancel deletes nothing", {ModalResult::Cancel}, 3, 0},
        {"No to both deletes the plain one", {ModalResult::No, ModalResult::No}, 2, 1},
    };
    for (const auto& row : table) {
        Circuit c;
        auto* first = c.comp({0, 0});
        auto* plain = c.comp({100, 0});
        auto* last = c.comp({200, 0});
        first->GetNode(1)->Inherited = 1;
        last->GetNode(2)->Inherited = 2;
        // The order of adding is the order of the questions, which the queued answers rely on.
        for (auto* o : {first, plain, last})
            c.doc.SelectList.Add(o);
        for (ModalResult r : row.answers)
            c.ui.queueResult(r);
        c.doc.DeleteSelection();
        EXPECT_EQ(c.doc.ActiveList->Count(), row.left) << row.name;
        EXPECT_EQ(c.doc.UndoRedo->UndoCount(), row.entries) << row.name;
        // As many questions as answers: after Cancel the second one is not asked.
        EXPECT_EQ(c.ui.questions().size(), row.answers.size()) << row.name;
        EXPECT_EQ(c.ui.questions().front().text,
                  "Selected object subscribes to compressed group's data or node, delete it?");
        if (row.entries) {
            EXPECT_EQ(c.doc.SelectList.Count(), 0) << row.name;
            c.doc.Undo();
            EXPECT_EQ(c.doc.ActiveList->Count(), 3) << row.name;
        } else {
            // After Cancel the selection is as it was, so the user can go on with it.
            EXPECT_EQ(c.doc.SelectList.Count(), 3) << row.name;
        }
    }
}

TEST(EditCommands, HideFollowsTheContextMenuObject)
{
    // The whole selection takes the opposite of the state of the object under the menu, not each
    // object the opposite of its own. In the third row the other text is hidden already and stays
    // so.
    const struct { bool popupHidden, otherHidden, expectHidden, modified; } table[] = {
        {true, false, false, true},
        {false, false, true, true},
        {false, true, true, true},
        {true, true, false, true},
    };
    for (const auto& row : table) {
        Circuit c;
        auto* popup = c.text("p", {0, 0});
        auto* other = c.text("o", {50, 0});
        popup->SetHidden(row.popupHidden);
        other->SetHidden(row.otherHidden);
        c.doc.SelectList.Add(popup);
        c.doc.SelectList.Add(other);
        c.doc.PopupObject = popup;
        EXPECT_EQ(c.doc.IsPopupObjectHidden(), row.popupHidden);
        c.doc.ToggleHideSelection();
        EXPECT_EQ(popup->IsHidden(), row.expectHidden);
        EXPECT_EQ(other->IsHidden(), row.expectHidden);
        EXPECT_EQ(c.doc.IsModified, row.modified);
        // Undo must give each text its own earlier state. Where the two differed, simply toggling
        // both again would be wrong.
        c.doc.Undo();
        EXPECT_EQ(popup->IsHidden(), row.popupHidden);
        EXPECT_EQ(other->IsHidden(), row.otherHidden);
    }
}

TEST(EditCommands, UnselectRecordsAndOverlapAsks)
{
    Circuit c;
    auto* a = c.comp({0, 0});
    auto* b = c.comp({10, 0});  // its position lies inside a's bounds
    c.doc.SelectComponent(a, false);
    ASSERT_TRUE(c.doc.SelectionOverlaps());
    // No to the question stops the unselecting: the call returns false and the component stays
    // selected.
    c.ui.queueResult(ModalResult::No);
    EXPECT_FALSE(c.doc.UnselectAll());
    EXPECT_TRUE(a->Selected);
    EXPECT_EQ(c.ui.questions().back().text, "Sub-circuits overlap.\nOK to proceed?");
    c.ui.queueResult(ModalResult::Yes);
    EXPECT_TRUE(c.doc.UnselectAll());
    EXPECT_FALSE(a->Selected);
    EXPECT_EQ(c.doc.UndoRedo->UndoCaption(), "Undo Unselect");
    // Letting go is an undo entry like others, so undoing it selects a again and leaves b alone.
    c.doc.Undo();
    EXPECT_TRUE(a->Selected);
    EXPECT_FALSE(b->Selected);

    // Moved while selected, an object lands on the grid when let go.
    a->MoveBy({13, 7}, false);
    c.ui.queueResult(ModalResult::Yes);
    c.doc.UnselectAll();
    // Both coordinates go to the nearest ten: 13 down and 7 up.
    EXPECT_EQ(a->Pos, QPoint(10, 10));
}

TEST(EditCommands, SelectAllByPropertiesAndOverlapped)
{
    Circuit c;
    auto* r1 = c.comp({0, 0});
    auto* r2 = c.comp({100, 0});
    auto* l1 = c.comp({200, 0});
    c.text("t", {300, 0});
    r1->SupportName = r2->SupportName = "RES.SUP";
    l1->SupportName = "IND.SUP";
    r1->Order = 1;
    r2->Order = 2;
    l1->Order = 1;
    c.dialogs.accept = true;
    // The two conditions narrow each other: order 1 fits r1 and l1, the name fits r1 and r2, and
    // both together fit r1 alone. With neither ticked nothing is selected, though values are
    // filled in.
    const struct { bool byOrder, byName; int order; const char* name; int count; } table[] = {
        {true, false, 1, "", 2}, {false, true, 0, "RES.SUP", 2}, {true, true, 1, "RES.SUP", 1},
        {false, false, 1, "RES.SUP", 0}};
    for (const auto& row : table) {
        c.dialogs.answer = {row.byOrder, row.byName, row.order, row.name};
        // Each call starts the selection afresh; otherwise the counts of the rows would add up.
        EXPECT_TRUE(c.doc.SelectByProperties());
        EXPECT_EQ(c.doc.SelectList.Count(), row.count);
    }
    // Each name and order is offered once, in the order in which the components first show it, and
    // the text adds nothing.
    EXPECT_EQ(c.dialogs.offeredNames, QStringList({"RES.SUP", "IND.SUP"}));
    EXPECT_EQ(c.dialogs.offeredOrders, QStringList({"1", "2"}));
    c.dialogs.accept = false;
    EXPECT_FALSE(c.doc.SelectByProperties());

    c.doc.SelectAll(true);
    EXPECT_EQ(c.doc.SelectList.Count(), 4);
    EXPECT_EQ(c.doc.SelectList.FrameRect, GetListBounds(*c.doc.ActiveList));
    c.doc.UnselectAll();
    // Set by hand here, as selecting the overlapped objects goes by this mark, and no overlap test
    // has been run.
    r2->Highlighted = true;
    c.doc.SelectOverlapped();
    ASSERT_EQ(c.doc.SelectList.Count(), 1);
    EXPECT_EQ(c.doc.SelectList.GetItem(0), r2);
}

TEST(EditCommands, SendConnectionsBackKeepsTheirOrder)
{
    Circuit c;
    auto* w1 = c.conn({0, 0}, {10, 0});
    auto* t = c.text("t", {0, 0});
    auto* w2 = c.conn({0, 10}, {10, 10});
    auto* r = c.comp({100, 0});
    c.doc.SendConnectionsBack();
    // Wires move to the end of the list, and both they and the rest keep their order among
    // themselves: wire, text, wire, component becomes text, component, wire, wire.
    const std::vector<TRorazodObject*> expected{t, r, w1, w2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.doc.ActiveList->GetItem(i), expected[size_t(i)]);
    // The new order counts neither as a change to the document nor as a step to undo.
    EXPECT_FALSE(c.doc.IsModified);
    EXPECT_FALSE(c.doc.UndoRedo->CanUndo());
}

TEST(EditCommands, ExtractPutsTheMembersWhereTheGroupStands)
{
    // A group standing at the centre of its members, as Compress leaves it:
    // the copies land exactly where the members stand, whatever the view
    // shows; a group moved since takes its members along.
    Circuit c;
    // The view covers 0 to 800 by 0 to 600, so the members around (1000, 1000) lie outside it.
    // Copies placed by the view would land somewhere else.
    c.doc.ScrollToView({0, 0});
    c.doc.ViewSize = {800, 600};
    auto* g = c.group({{1000, 1000}, {1100, 1000}});
    Rect around = g->GetMember(0)->GetExtent().United(g->GetMember(1)->GetExtent());
    // The group's position is the middle of its members' common extent, put on the grid of 10.
    // Extracting shifts the copies by the distance between these two, here none.
    g->Pos = TGrafix::SnapPt(QPoint((around.Left + around.Right) / 2, (around.Top + around.Bottom) / 2), 10);
    // A member may take a node from its group. Taken out, the copy has no group to take it from,
    // so the link must be gone afterwards.
    static_cast<TRorazodComp*>(g->GetMember(0))->GetNode(1)->Inherited = 1;
    c.doc.SelectComponent(g, false);
    c.doc.ExtractGroup();
    ASSERT_EQ(c.doc.ActiveList->Count(), 2);
    ASSERT_EQ(c.doc.SelectList.Count(), 2);
    auto* first = static_cast<TRorazodComp*>(c.doc.ActiveList->GetItem(0));
    EXPECT_EQ(first->Pos, QPoint(1000, 1000));
    EXPECT_EQ(static_cast<TRorazodComp*>(c.doc.ActiveList->GetItem(1))->Pos, QPoint(1100, 1000));
    EXPECT_FALSE(first->HasInheritance());
    EXPECT_TRUE(c.doc.IsModified);
    // The group still has its members, as the level received copies; undo can therefore put the
    // very same group back.
    EXPECT_EQ(g->MemberCount(), 2);
    c.doc.Undo();
    ASSERT_EQ(c.doc.ActiveList->Count(), 1);
    EXPECT_EQ(c.doc.ActiveList->GetItem(0), g);
    EXPECT_TRUE(g->Selected);
    c.doc.Redo();
    EXPECT_EQ(c.doc.ActiveList->Count(), 2);
    // Undone again, moved, taken apart: the members follow the group.
    c.doc.Undo();
    ASSERT_EQ(c.doc.ActiveList->GetItem(0), g);
    // Moves the group and not its members. The copies are shifted by the same way: (1000, 1000)
    // becomes (700, 1200).
    g->MoveBy(QPoint(-300, 200), false);
    c.doc.UnselectAll();
    c.doc.SelectComponent(g, false);
    c.doc.ExtractGroup();
    ASSERT_EQ(c.doc.ActiveList->Count(), 2);
    EXPECT_EQ(static_cast<TRorazodComp*>(c.doc.ActiveList->GetItem(0))->Pos, QPoint(700, 1200));
}

TEST(EditCommands, CompressAcceptedCancelledAndLevels)
{
    Circuit c;
    auto* a = c.comp({0, 0});
    auto* b = c.comp({100, 0});
    auto* keep = c.text("keep", {0, 300});
    c.doc.SelectComponent(a, false);
    c.doc.SelectComponent(b, false);
    ASSERT_TRUE(c.doc.CanCompress());
    // This is only the first half of compressing: the parts leave the level, the group is compiled
    // and opened, and the document waits for CompressAccepted or CompressCancelled.
    c.doc.CompressSelection();
    ASSERT_EQ(c.dialogs.opened.size(), 1u);
    TRorazodGroup* g = c.dialogs.opened[0].first;
    EXPECT_EQ(c.dialogs.compiled, 1);
    EXPECT_EQ(c.doc.ActiveList, &g->Members);
    // The outer level's history is put aside on the stack while the group is open.
    EXPECT_EQ(c.doc.UndoStack.Count(), 1);
    EXPECT_EQ(g->MemberCount(), 2);
    EXPECT_EQ(c.doc.RootList.Count(), 1);  // the group is in no list yet
    c.doc.CompressAccepted(*g, false);
    EXPECT_EQ(c.doc.ActiveList, &c.doc.RootList);
    EXPECT_EQ(c.doc.UndoStack.Count(), 0);
    ASSERT_EQ(c.doc.RootList.Count(), 2);
    EXPECT_EQ(c.doc.RootList.GetItem(1), g);
    EXPECT_TRUE(g->Selected);
    EXPECT_EQ(c.doc.UndoRedo->UndoCaption(), "Undo Compress");

    // Entering the group gives it its own history; leaving takes the
    // outer one back with its entries.
    const int outer = c.doc.UndoRedo->UndoCount();
    // Works on the selected group, and accepting has just left g selected.
    c.doc.EditGroup();
    EXPECT_EQ(c.doc.ActiveList, &g->Members);
    EXPECT_FALSE(c.doc.UndoRedo->CanUndo());
    c.doc.SelectComponent(g->GetMember(0), false);
    // This step goes into the group's own history and must not show up in the outer one, whose
    // count is checked after leaving.
    c.doc.RotateSelection(90);
    EXPECT_EQ(c.doc.UndoRedo->UndoCount(), 1);
    c.doc.EditCircuit();
    EXPECT_EQ(c.doc.ActiveList, &c.doc.RootList);
    EXPECT_EQ(c.doc.UndoRedo->UndoCount(), outer);
    ASSERT_EQ(c.doc.UndoRedo->UndoCaption(), "Undo Compress");
    c.doc.Undo();
    // The two components are back beside the text, and the group has left the level.
    EXPECT_EQ(c.doc.RootList.Count(), 3);
    EXPECT_EQ(c.doc.RootList.IndexOf(g), -1);

    // Cancelled: the members come back selected and the entry goes.
    Circuit d;
    auto* x = d.comp({0, 0});
    auto* y = d.comp({100, 0});
    d.doc.SelectComponent(x, false);
    d.doc.SelectComponent(y, false);
    d.doc.CompressSelection();
    const int before = d.doc.UndoStack.Count();
    EXPECT_EQ(before, 1);
    // The group reached through the dialog is given back to be dropped, and its parts return to
    // the top level.
    d.doc.CompressCancelled(*d.dialogs.opened[0].first, false);
    EXPECT_EQ(d.doc.ActiveList, &d.doc.RootList);
    ASSERT_EQ(d.doc.RootList.Count(), 2);
    EXPECT_TRUE(x->Selected && y->Selected);
    EXPECT_NE(d.doc.UndoRedo->UndoCaption(), "Undo Compress");
    (void)keep;
}

TEST(EditCommands, FindNodeAndVariable)
{
    Circuit c;
    auto* r = c.comp({0, 0});
    auto* g = c.group({{2000, 2000}});
    auto* inner = static_cast<TRorazodComp*>(g->GetMember(0));
    r->GetNode(2)->DeckName = "ABCDEF";
    inner->GetNode(1)->DeckName = "abcdef";
    // The input is trimmed, put in capitals and cut to six characters, so it becomes ABCDEF. The
    // comparison ignores case, which lets the node in the group match as well.
    c.ui.queueInput("  abcdefgh ");
    c.doc.FindNode();
    EXPECT_EQ(c.doc.FindText, "ABCDEF");
    EXPECT_EQ(c.doc.FoundComp, r);
    // For a node the index is its number in the component, here the second.
    EXPECT_EQ(c.doc.PopupIndex, 2);
    EXPECT_TRUE(r->GetNode(2)->Marked);
    EXPECT_EQ(c.doc.GetViewCentre(), QPoint(0, 0));
    c.doc.FindNextNode();
    EXPECT_EQ(c.doc.FoundComp, inner);
    // Only the latest find is marked, so going on takes the mark off the one before.
    EXPECT_FALSE(r->GetNode(2)->Marked);
    EXPECT_TRUE(inner->GetNode(1)->Marked);
    // Shown in its own level, with a history of its own.
    EXPECT_EQ(c.doc.ActiveList, &g->Members);
    EXPECT_EQ(c.doc.UndoStack.Count(), 1);
    c.doc.FindNextNode();
    EXPECT_EQ(c.ui.messages().back(),
              "No further node named ABCDEF in the circuit: the search has passed its last component.");
    EXPECT_FALSE(inner->GetNode(1)->Marked);
    // The search left the document inside the group; the variable search below starts from the top
    // level again.
    c.doc.EditCircuit();
    EXPECT_EQ(c.doc.ActiveList, &c.doc.RootList);
    EXPECT_EQ(c.doc.UndoStack.Count(), 0);

    r->SetDataCount(2);
    r->GetData(2)->Value.Text = "vsrc1";
    // The same name in another case inside the group: it would match if the search went into
    // groups.
    inner->SetDataCount(1);
    inner->GetData(1)->Value.Text = "VSRC1";
    c.ui.queueInput("vsrc1");
    c.doc.FindVariable();
    EXPECT_EQ(c.doc.FoundComp, r);
    EXPECT_TRUE(r->Highlighted);
    // Variables are looked for on the top level only.
    c.doc.FindNextVariable();
    EXPECT_FALSE(r->Highlighted);
    EXPECT_EQ(c.ui.messages().back(), "No further component data name VSRC1: the search has passed the data of "
                                      "the circuit's top level.\nThe project has no Variables.");
}

// Find next before any search asks what to find, as Find does: no "Not
// found" for a search nobody made.
TEST(EditCommands, FindNextBeforeAnySearchAsksWhatToFind)
{
    // Member pointers let both commands run through the same body, each on a fresh circuit without
    // an earlier search.
    const struct {
        const char* caption;
        void (CircuitDocument::*next)();
    } cases[] = {{"Find node", &CircuitDocument::FindNextNode}, {"Find variable", &CircuitDocument::FindNextVariable}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.caption);
        Circuit c;
        auto* r = c.comp({0, 0});
        // The node and the data value get the same name, so one queued input serves either search.
        r->GetNode(1)->DeckName = "BUSA";
        r->SetDataCount(1);
        r->GetData(1)->Value.Text = "BUSA";
        c.ui.queueInput("busa");
        (c.doc.*k.next)();
        ASSERT_FALSE(c.ui.questions().isEmpty());
        EXPECT_EQ(c.ui.questions().first().text, k.caption);
        EXPECT_TRUE(c.ui.messages().isEmpty());
        EXPECT_EQ(c.doc.FoundComp, r);
    }
}

TEST(EditCommands, PlacePointAndGroupEntryView)
{
    Circuit c;
    c.doc.ScrollToView({100, 100});
    c.doc.ViewSize = {405, 203};
    // The middle of the view is 100 + 405 / 2 = 302 and 100 + 203 / 2 = 201, which the grid of 10
    // turns into (300, 200).
    EXPECT_EQ(c.doc.GetPlacePoint(), QPoint(300, 200));
    // A point that has been set goes before the middle of the view, and is put on the grid as
    // well.
    c.doc.PlacePoint = {47, 52};
    EXPECT_EQ(c.doc.GetPlacePoint(), QPoint(50, 50));

    auto* g = c.group({{1000, 1000}});
    c.doc.SelectComponent(g, false);
    ASSERT_TRUE(c.doc.CanEditGroup());
    c.doc.EditGroup();
    // Entering a group stores the corner of the level being left. On a first visit the group has
    // no stored corner, so the view is centred on its member.
    EXPECT_EQ(c.doc.RootList.SavedTopLeft, QPoint(100, 100));
    EXPECT_EQ(c.doc.GetViewCentre(), QPoint(1000, 1000));
    c.doc.ScrollToView({7, 7});
    c.doc.EditCircuit();
    EXPECT_EQ(c.doc.ViewTopLeft, QPoint(100, 100));
    // Leaving stores the group's corner in the same way, and the second visit returns to it
    // instead of centring again.
    EXPECT_EQ(g->Members.SavedTopLeft, QPoint(7, 7));
    c.doc.SelectComponent(g, false);
    c.doc.EditGroup();
    EXPECT_EQ(c.doc.ViewTopLeft, QPoint(7, 7));
}

// Random command sequences on a fixture circuit: undo all gives the first
// stream back, redo all the last, and the modified flag follows.
TEST(EditCommands, RandomCommandSequencesComeBackByteForByte)
{
    // Counts how often each command really ran. The check at the end fails if one of the eight was
    // skipped in every sequence.
    std::array<int, 8> ran{};
    for (unsigned seed = 1; seed <= 12; ++seed) {
        Circuit c;
        std::mt19937 rng(seed);
        for (int i = 0; i < 3; ++i)
            c.comp({i * 100, 0});
        c.text("t", {0, 200});
        // The objects so far were added without undo entries, so this is the state that undoing
        // everything must reach.
        const QByteArray start = c.stream();
        auto& level = c.doc.RootList;
        int step = 0;
        for (int n = 0; n < 25; ++n) {
            // Each step starts with nothing selected. The level may be empty after deletions, and
            // then there is no object left to pick.
            c.doc.UnselectAll();
            if (level.Count() == 0)
                break;
            TRorazodObject* last = level.GetItem(level.Count() - 1);
            TRorazodObject* any = level.GetItem(int(rng() % unsigned(level.Count())));
            auto* comp = dynamic_cast<TRorazodComp*>(any);
            const unsigned command = rng() % 8;
            switch (command) {
            case 0: {
                auto* t = c.text(QString("n%1").arg(step), {int(rng() % 20) * 10, 300});
                // The text is already in the level when the entry is made. The entry is recorded
                // directly here, so the changed mark has to be set separately.
                c.doc.UndoRedo->RecordAndCommit(ukNewShape, nullptr, t);
                c.doc.SetModified(true);
                break;
            }
            case 1:
                c.doc.SelectComponent(any, false);
                any->MoveBy({20, -10}, false);
                // The move is done first; the entry holds the same distance, so that undo can go
                // the opposite way.
                c.doc.UndoRedo->RecordAndCommit(ukMove, &c.doc.SelectList, nullptr, 20, -10);
                c.doc.SetModified(true);
                break;
            case 2:
                // Undo puts deleted objects back at the end of the level.
                c.doc.SelectComponent(last, false);
                c.doc.DeleteSelection();
                break;
            case 3:
                c.doc.SelectComponent(any, false);
                c.doc.PopupObject = any;
                c.doc.ToggleHideSelection();
                break;
            case 4:
                if (!comp)
                    continue;
                c.doc.SelectComponent(comp, false);
                c.doc.RotateSelection(rng() % 2 ? 90 : 270);
                break;
            case 5:
                if (!comp || comp->Class() == ObjClass::Group)
                    continue;
                c.doc.SelectComponent(comp, false);
                c.doc.FlipComponent();
                break;
            case 6: {
                // The last two objects, so that undo puts copies back in place.
                if (level.Count() < 2)
                    continue;
                c.doc.SelectComponent(level.GetItem(level.Count() - 2), false);
                c.doc.SelectComponent(last, false);
                c.doc.CompressSelection();
                // The newest group opened is the one just made; accepting it puts it at the end of
                // the level.
                c.doc.CompressAccepted(*c.dialogs.opened.back().first, false);
                break;
            }
            case 7:
                if (last->Class() != ObjClass::Group)
                    continue;
                c.doc.SelectComponent(last, false);
                c.doc.ExtractGroup();
                break;
            }
            ++step;
            ++ran[command];
        }
        // The context menu object may have been deleted or packed into a group, so the pointer is
        // dropped before the rest.
        c.doc.PopupObject = nullptr;
        c.doc.UnselectAll();
        const QByteArray end = c.stream();
        const bool endModified = c.doc.IsModified;
        while (c.doc.UndoRedo->CanUndo())
            c.doc.Undo();
        // Undoing also brings back earlier selections. The first stream was taken with nothing
        // selected, so the list is emptied before comparing.
        c.doc.SelectList.Clear();
        EXPECT_EQ(c.stream(), start) << seed;
        EXPECT_FALSE(c.doc.IsModified) << seed;
        while (c.doc.UndoRedo->CanRedo())
            c.doc.Redo();
        c.doc.SelectList.Clear();
        EXPECT_EQ(c.stream(), end) << seed;
        // Redoing everything must restore the changed mark too, not just the contents.
        EXPECT_EQ(c.doc.IsModified, endModified) << seed;
    }
    for (int n : ran)
        EXPECT_GT(n, 0);
}

} // namespace

}  // namespace edit_commands_gui_test
