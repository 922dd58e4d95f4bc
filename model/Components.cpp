/*
 * Implements a circuit component: its layout, its nodes and data items, its drawing and hit tests,
 * and the path from typed text to a stored value. LoadSupport reads a template and ApplyTemplate
 * turns it into flags, data items, nodes and icon; the getters then serve these by numbers that
 * start at 1, while the lists beneath start at 0. An item or node marked as inherited takes its
 * content from the parent group, through nested groups if need be. Typed text goes through
 * TrySetDataText to SetDataText, which refuses by exception, and the former turns the refusal into
 * a dialog. UpdateVarRefs rebuilds the references that UsesVariables and AddVarRefNames read.
 * After loading, FixupAfterLoad may hand back a replacement object of another class.
 */
#include "model/Components.h"
#include "model/ComponentKind.h"
#include "model/RangeEnds.h"
#include "model/RunDataCheck.h"
#include "services/StreamReader.h"

#include "services/MsgBoxes.h"
#include "services/ScriptedUiServices.h"
#include "common/ComponentName.h"
#include "common/Cp1252.h"
#include "model/CompEditors.h"
#include "model/ExprHelpers.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/Template.h"
#include "model/Variables.h"
#include "model/DrawColors.h"
#include "model/RoundEven.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace rz {

namespace {

// Gives -1, 0 or 1. SetNodeFromSupport uses it to push a label away from the centre on the side
// where the node lies.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

bool outOfRange(const TData& d, double x)
{
    return !d.Admits(x);
}

const QString kNotAllowedTail = QStringLiteral("\" not allowed.");
const QString kTurnOnParser = QStringLiteral("Turn on internal parser to accept variable?");

} // namespace

// The caption starts 10 units left of and 10 above the component's position; ApplyTemplate goes
// back to the same offset when it is asked to reset.
TRorazodComp::TRorazodComp(ObjClass cls, TRorazodCustomList* ownerList)
    : TRorazodObject(cls, ownerList), Image(this), Nonlin(this, 0)
{
    CapPos = QPoint(-10, -10);
}

TRorazodComp::~TRorazodComp() = default;

// Null when the component has no circuit context, so each caller must test it before showing a
// dialog.
UiServices* TRorazodComp::ui() const
{
    CircuitContext* ctx = Context();
    return ctx ? &ctx->Ui() : nullptr;
}

QString TRorazodComp::BareSupportName(const QString& supName)
{
    // A library member's name is stored bare already: it is handed back as
    // it is, without a copy, for every component of a large circuit.
    if (std::all_of(supName.cbegin(), supName.cend(), [](QChar c) { return common::KeptInBareName(c.unicode()); }))
        return supName;
    // Reached only when some character is not one a bare name keeps. An empty name passes the test
    // above and comes back as it is.
    return QString::fromStdString(common::BareSupportName(supName.toStdString()));
}

namespace {

// The kinds of which the library has one member: every component of such a
// kind has that member's layout, and the deck writes it by its kind. (The
// three-phase line and the line/cable kind are not among them: drawn with
// the key of a pi section, a switch or a lightning study they are that.)
struct OneMemberKind {
    uint8_t kind;
    const char* member;
};
constexpr OneMemberKind kOneMemberKinds[] = {
    {8, "PROBE_I"},   {9, "PROBE_V"},   {10, "PROBE_T"}, {13, "TRANSP1"},   {14, "TRANSP2"}, {15, "TRANSP3"},
    {16, "TRANSP4"},  {17, "ABC"},      {18, "DEF"},     {24, "LIB"},       {30, "PROBE_B"}, {34, "HFS_SOUR"},
    {43, "PROBE_M"},  {44, "ADDITIONAL"}, {47, "DIODEN"}, {52, "PROBE_D"},  {54, "BUS3"},
    {57, "MULTIMASS"},
};

} // namespace

// Looks for the name in a fixed order: a stored Origin wins, then the table of kinds with one
// member, and only then the component's own support name. ApplyTemplate picks the characteristic's
// kind by the result, so a change of order here changes that too.
QString TRorazodComp::MemberName() const
{
    if (!Origin.get().isEmpty())
        return Origin.get();
    for (const OneMemberKind& k : kOneMemberKinds)
        if (Kind == k.kind)
            return QString::fromLatin1(k.member);
    QString own = BareSupportName(SupportName);
    // Kind 26 writes any name it does not list as the general three-phase
    // saturable transformer; its layout is that member's, and a component
    // of another layout is not taken for it.
    if (Kind == ckSatTrafo && own != QLatin1String("SATTRAFO") && own != QLatin1String("SATTRAFO1") && DataCount() == 18 &&
        NodeCount() == 7)
        return QStringLiteral("SATTRAFO");
    return own;
}

// ---------------------------------------------------------------- virtual operations

bool TRorazodComp::EditData()
{
    CircuitContext* ctx = Context();
    return ctx && ctx->Editors().EditComp(this);
}

// Reads the template from the library by the bare name, with a stand-alone set of UI services
// instead of the circuit's. The loaded flag decides, not the pointer: on failure the object is
// dropped and the caller gets null.
std::unique_ptr<TTemplate> TRorazodComp::LoadOwnTemplate() const
{
    ScriptedUiServices quiet;
    bool loaded = false;
    std::unique_ptr<TTemplate> t =
        TTemplate::CreateFromFile(quiet, BareSupportName(SupportName) + QStringLiteral(".sup"), true, loaded);
    if (!loaded)
        t.reset();
    return t;
}

// Places a component from a support file. When the file can't be loaded the layout stays as it
// was, yet the name and position are still taken over, so success has to be judged by something
// other than those two.
void TRorazodComp::LoadSupport(const QString& supName, QPoint pos, bool withHelp, bool fromLibrary)
{
    ScriptedUiServices quiet;
    UiServices* u = ui();
    bool loaded = false;
    std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(u ? *u : quiet, supName, fromLibrary, loaded);
    // The template reads the name: the kind of a characteristic, a class's
    // typical values follow from it, as when the editor places a component.
    SupportName = supName;
    if (loaded)
        ApplyTemplate(*t, true, withHelp, true, false);
    Pos = pos;
    // Must come after ApplyTemplate, which sets Standard from the template: a standard component
    // keeps the bare name, any other keeps the name as given.
    SupportName = Standard ? BareSupportName(supName) : supName;
}

// Takes a template's definitions over. reset puts the caption and node labels back and gives data
// items their defaults; withData off leaves the values and item definitions alone, though the item
// count still follows the template; keepMatching carries items and nodes of the same name across.
void TRorazodComp::ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching)
{
    Kind = t.Kind;
    OutputEnable = t.OutputEnable != 0;
    HighPrecision = t.HighPrecision != 0;
    Nonlinear = t.Nonlinear != 0;
    MultiPhase = t.MultiPhase != 0;
    Standard = t.Standard != 0;
    // A template of no origin (a member itself, or one read from a file
    // that does not keep it) leaves the component's as it is.
    if (!t.Origin.isEmpty())
        Origin = t.Origin;
    NumPhases = 1;
    SetDataCount(t.DataCount());
    SetNodeCount(t.NodeCount());
    if (reset)
        CapPos = QPoint(-10, -10);

    if (withData) {
        // The loop below writes into Data in place, so matches are looked up in a copy. Without
        // it, an item that moves from place 1 to place 3 would already be overwritten by the time
        // place 3 asks for it.
        TDataList before;
        if (keepMatching)
            before.AssignData(Data);
        for (int d = 1; d <= t.DataCount(); ++d) {
            const SUPData def = t.GetData(d);
            const QString name = def.Name.text();
            const TData* match = nullptr;
            if (keepMatching)
                for (int i = 0; i < before.Count() && !match; ++i)
                    if (before.GetItem(i)->Name == name)
                        match = before.GetItem(i);
            if (match) {
                TData* item = Data.GetItem(d - 1);
                item->Assign(*match);
                // A matched item keeps what the component held, except for the unit, which follows
                // the template.
                item->Unit = def.Units.text();
            } else {
                // An item the component did not have before (added to the
                // definitions, or renamed) starts from its default: left
                // without a value it would run as 0, or as nothing in a
                // copy that takes the definitions over.
                SetDataFromSupport(d, def, reset || keepMatching);
            }
        }
    }

    // Nodes are matched through a copy for the same reason as the data items. The phase count must
    // agree as well as the name: a node that went from one phase to three is set up afresh from
    // the definition.
    TNodeList nodesBefore;
    if (keepMatching)
        nodesBefore.AssignNodes(Nodes);
    for (int d = 1; d <= t.NodeCount(); ++d) {
        const SUPNode def = t.GetNode(d);
        const QString name = def.Name.text();
        const TNode* match = nullptr;
        if (keepMatching)
            for (int i = 0; i < nodesBefore.Count() && !match; ++i) {
                const TNode* n = nodesBefore.GetItem(i);
                if (n->Name == name && n->NumPhases == def.NumPhases)
                    match = n;
            }
        if (match)
            Nodes.GetItem(d - 1)->Assign(*match);
        else
            SetNodeFromSupport(d, def, reset);
    }

    // The template holds its help text as Windows-1252 bytes, so it is converted and not read as
    // UTF-8.
    if (withHelp)
        Help = QString::fromStdU16String(common::cp1252ToUtf16(std::string_view(t.Help.constData(), size_t(t.Help.size()))));
    // MemberName reads Origin, Kind, SupportName and the data and node counts, so this has to stay
    // below the steps that set them.
    if (Nonlinear)
        Nonlin.SetKindFromSupport(MemberName());
    Image.Assign(t.Image);
}

// Gives a node's offset from the component's position: mirror first, then scale, then turn. A node
// at (10, 20) with scale 1 and angle 90 lands at (20, -10); with FlipLR as well it lands at (20,
// 10). GetBounds has to follow the same conventions, or nodes would drift off the icon.
QPoint TRorazodComp::nodeOffset(const TNode& node) const
{
    int dx = node.Position.x();
    int dy = node.Position.y();
    if (FlipLR)
        dx = -dx;
    dx *= Image.ScaleIconX;
    dy *= Image.ScaleIconY;
    switch (Angle) {
    case 0: return {dx, dy};
    case 90: return {dy, -dx};
    case 180: return {-dx, -dy};
    case 270: return {-dy, dx};
    // An angle that is not a quarter turn puts the node on the component's own position.
    default: return {0, 0};
    }
}

// A number without a node gives the component's position, not an error.
QPoint TRorazodComp::GetNodePos(int nodeNo) const
{
    const TNode* node = GetNode(nodeNo);
    return node ? Pos + nodeOffset(*node) : Pos;
}

// With changedOnly off, one reference is enough. With it on, a reference counts when its variable
// has changed or when its index is 0 or less, that is, when it points at no variable of the
// circuit.
bool TRorazodComp::UsesVariables(bool changedOnly) const
{
    if (!changedOnly)
        return !VarRefs.IsEmpty();
    TVariables* vars = Vars();
    for (int i = 0; i < VarRefs.Count(); ++i) {
        const TVarRef* r = VarRefs.GetItem(i);
        if (r->Index <= 0 || (vars && vars->IsChanged(r->Index)))
            return true;
    }
    return false;
}

// Resolves the hidden flag, the data items and the characteristic's values against the circuit's
// variables. A count of 0 or less means all data items; a larger one is capped, so 3 resolves the
// first three items and 50 on a component of ten resolves ten.
void TRorazodComp::UpdateVarRefs(int count)
{
    // Emptied before anything is resolved, so that references from values since replaced do not
    // linger.
    VarRefs.Clear();
    if (Hidden.get().Kind == TValue::vkVariable) {
        Hidden.edit().ResolveVariable(*this);
        Hidden.Settle();
    }
    const int last = count <= 0 ? DataCount() : std::min(count, DataCount());
    for (int i = 0; i < last; ++i)
        Data.GetItem(i)->Value.ResolveVariable(*this);
    for (TValue& v : Nonlin.Values)
        v.ResolveVariable(*this);
}

// ---------------------------------------------------------------- drawing

void TRorazodComp::Draw(ObjectCanvas& g, int nodeSize, int mode)
{
    CircuitContext* ctx = Context();
    // Without a context the default view options apply, so a component outside a circuit can still
    // be drawn.
    const ViewOptions view = ctx ? ctx->View() : ViewOptions{};
    if (!view.ShowComponents)
        return;
    DrawIcon(g, mode);
    DrawNodes(g, 0, mode, nodeSize);
    if (view.ShowLabels)
        DrawNodeNames(g, mode);
}

void TRorazodComp::DrawIcon(ObjectCanvas& g, int mode)
{
    CircuitContext* ctx = Context();
    const ViewOptions view = ctx ? ctx->View() : ViewOptions{};
    Image.Draw(g, Pos, view.ShowOutput, view.ShowStatistics, mode);
}

// Draws the node dots with their marks. which chooses the nodes: 0 takes them all, 1 those that
// are named by the user, inherited or short-circuited, 2 those in error. A marked node is drawn
// whatever the choice, a disabled or internal one not at all.
void TRorazodComp::DrawNodes(ObjectCanvas& g, int which, int mode, int nodeSize)
{
    // In this pen mode nothing is drawn for the nodes, since the dots below are painted in copy
    // mode and would not fit a drawing made in the other one.
    if (mode == pmNotXor || IsHidden())
        return;
    g.SetPenMode(pmCopy);
    g.SetPenStyle(PenStyle::Solid);
    g.PenWidth(1);
    g.SetBrushStyle(BrushStyle::Solid);
    // The dot's radius is 5 percent of nodeSize: 40 gives 2, 100 gives 5.
    const int r = roundEven(nodeSize * 5 / 100.0);
    const bool inGroup = ParentGroup() != nullptr;
    for (int i = 1; i <= NodeCount(); ++i) {
        const TNode* node = GetNode(i);
        const bool userNamed = IsNodeUserNamed(i);
        // The order of the tests is the priority of the colours: a marked node is lime even when
        // it is also in error or named by the user. Teal for an error appears only when errors are
        // what is being shown.
        const Rgba c = node->Marked                  ? kLime
                         : (which == 2 && node->Error) ? kTeal
                         : userNamed                   ? kRed
                                                       : kBlack;
        g.PenColor(c);
        g.BackColor(c);
        if (!node->Enabled || node->Internal)
            continue;
        const bool shown = which == 0 || (which == 1 && (userNamed || node->Inherited != 0 || node->ShortCir)) ||
                           (which == 2 && node->Error) || node->Marked;
        if (!shown)
            continue;
        const QPoint p = GetNodePos(i);
        g.PaintNodeDot(p, r);
        if (node->Ground != 0)
            DrawNodeSymbol(g, p, mode, node->Ground);
        if (node->ShortCir) {
            // Points are given relative to the node, so the zigzag of a short-circuited node moves
            // with it.
            auto poly = [&g, p](std::initializer_list<QPoint> rel) {
                std::vector<QPoint> pts;
                for (QPoint q : rel)
                    pts.push_back(p + q);
                g.DrawPolyLine(pts);
            };
            g.PenWidth(roundEven(g.ZoomFactor()));
            g.PenColor(kRed);
            poly({{2, -4}, {-2, 0}, {2, 0}, {-2, 4}});
            g.PenColor(kOrange);
            poly({{1, -4}, {-4, 1}, {0, 1}, {-3, 4}});
            poly({{3, -4}, {0, -1}, {4, -1}, {-1, 4}});
            // Width and colour go back to the node's own, as what follows in this pass expects
            // them.
            g.PenWidth(1);
            g.PenColor(c);
        }
        if (node->Inherited != 0 && inGroup) {
            // The ring's far edge is reckoned from the near one plus the full side, so an odd side
            // is not cut short by the halving. With r = 5 the side is 9 and the box runs from p -
            // 4 to p + 5.
            const int side = r + 4;
            const Rect box{p.x() - side / 2, p.y() - side / 2, p.x() - side / 2 + side, p.y() - side / 2 + side};
            g.PenColor(kRed);
            // The brush is cleared so that the ring does not cover the dot, and made solid again
            // because the next node's dot needs it filled.
            g.SetBrushStyle(BrushStyle::Clear);
            g.DrawEllipse(box, 0);
            g.SetBrushStyle(BrushStyle::Solid);
        }
    }
}

// Draws the ground sign: 1 points down, 2 up, 4 right and any other direction left. The pen mode
// is put back at the end, but the pen colour is not; DrawNodes sets it anew for each node.
void TRorazodComp::DrawNodeSymbol(ObjectCanvas& g, QPoint p, int mode, int direction)
{
    g.PenColor(mode != pmCopy ? kLime : IsHidden() ? kSilver : kBlack);
    g.SetPenStyle(PenStyle::Solid);
    const int oldMode = g.GetPenMode();
    g.SetPenMode(mode);
    g.PenWidth(1);
    // The sign pointing down; the other directions mirror or turn it.
    static const QPoint down[4][2] = {{{0, 0}, {0, 8}}, {{-4, 8}, {5, 8}}, {{-2, 10}, {3, 10}}, {{-1, 12}, {2, 12}}};
    static const QPoint left[4][2] = {{{0, 0}, {-8, 0}}, {{-8, -4}, {-8, 5}}, {{-10, -2}, {-10, 3}}, {{-12, -1}, {-12, 2}}};
    const bool vertical = direction == 1 || direction == 2;
    const auto& segs = vertical ? down : left;
    for (const auto& s : segs) {
        QPoint a = s[0], b = s[1];
        // Up is the down table with y negated, so (0, 8) becomes (0, -8); right is the left table
        // with x negated.
        if (direction == 2) {
            a.setY(-a.y());
            b.setY(-b.y());
        } else if (direction == 4) {
            a.setX(-a.x());
            b.setX(-b.x());
        }
        g.MoveTo(p.x() + a.x(), p.y() + a.y());
        g.LineTo(p.x() + b.x(), p.y() + b.y());
    }
    g.SetPenMode(oldMode);
}

// Draws the caption and the node names. A node's name shows when the node asks for it, when the
// view shows them all, or when the node is in error, so that a faulty node can be told by name
// even with names turned off.
void TRorazodComp::DrawNodeNames(ObjectCanvas& g, int mode)
{
    if (IsHidden())
        return;
    CircuitContext* ctx = Context();
    const ViewOptions view = ctx ? ctx->View() : ViewOptions{};
    g.SetPenMode(mode);
    DrawCaption(g, Pos, 0, kNavy, mode);
    if (mode == pmNotXor)
        g.PenColor(kLime);
    g.SetFont(Font());
    for (int i = 1; i <= NodeCount(); ++i) {
        const TNode* node = GetNode(i);
        if (!node->Enabled || node->Internal || !(node->NameOut || view.ShowNodeNames || node->Error))
            continue;
        const QPoint at = GetNodePos(i) + node->LabelPos;
        // Only copy mode draws plain coloured text; every other mode goes through XORText.
        if (mode == pmCopy) {
            g.PenColor(node->Error ? kTeal : kMaroon);
            g.DrawText(at.x(), at.y(), node->DeckName);
        } else {
            g.XORText(at, node->DeckName, 0);
        }
    }
}

// ---------------------------------------------------------------- object operations

void TRorazodComp::Assign(const TRorazodObject& source, bool deep)
{
    // The base part is copied first. A source that is no component gives only that part, and
    // copying onto itself stops before the lists are touched.
    TRorazodObject::Assign(source, deep);
    const auto* s = dynamic_cast<const TRorazodComp*>(&source);
    if (!s || s == this)
        return;
    Kind = s->Kind;
    Unopened = s->Unopened;
    Protected = s->Protected;
    Standard = s->Standard;
    SupportName = s->SupportName;
    Origin = s->Origin;
    Id = s->Id;
    Pos = s->Pos;
    Angle = s->Angle;
    FlipLR = s->FlipLR;
    Spare = s->Spare;
    Order = s->Order;
    AuxNumber = s->AuxNumber;
    Comment = s->Comment;
    HighPrecision = s->HighPrecision;
    HighRes = s->HighRes;
    OutputEnable = s->OutputEnable;
    Output = s->Output;
    Nonlinear = s->Nonlinear;
    NumPhases = s->NumPhases;
    NeedsUpdate = s->NeedsUpdate;
    MultiPhase = s->MultiPhase;
    SinglePhaseIcon = s->SinglePhaseIcon;
    Password = s->Password;
    Data.AssignData(s->Data);
    Nodes.AssignNodes(s->Nodes);
    StatTab = s->StatTab;
    Help = s->Help;
    Image.Assign(s->Image);
    DataString = s->DataString;
    // The characteristic is copied only for a nonlinear component; otherwise this object keeps the
    // one it has. FixupAfterLoad copies it itself for that reason.
    if (Nonlinear)
        Nonlin.Assign(s->Nonlin);
    VarRefs.AssignRefs(s->VarRefs);
}

void TRorazodComp::MoveBy(QPoint delta, bool snap)
{
    Pos += delta;
    if (snap)
        SnapToGrid();
}

// Scales a vector icon so that its edge follows the dragged handle. The distance from the centre
// is set against half the icon's size: an icon 40 wide dragged to 40 from the centre gets 2 * 40 /
// 40 = 2.
void TRorazodComp::MoveHandle(QPoint newPt, QPoint, int)
{
    if (!Image.Icon().IsVector)
        return;
    const IconRect& b = Image.Icon().BRect;
    // An icon without width or height can't be scaled and would divide by zero below.
    const int w = b.Right - b.Left;
    const int h = b.Bottom - b.Top;
    if (w <= 0 || h <= 0)
        return;
    int ax = std::abs(newPt.x() - Pos.x());
    int ay = std::abs(newPt.y() - Pos.y());
    // The scales belong to the icon before it is turned, so at a quarter turn the horizontal
    // distance on the screen sets the vertical scale and the other way round.
    if (Angle == 90 || Angle == 270)
        std::swap(ax, ay);
    // The scales are stored in one byte each. Without the clamp 256 would wrap to 0, and a scale
    // of 0 would collapse the icon and its nodes onto one point.
    auto scale = [](int dist, int size) { return std::clamp(roundEven(2.0 * dist / size), 1, 255); };
    Image.ScaleIconX = uint8_t(scale(ax, w));
    Image.ScaleIconY = uint8_t(scale(ay, h));
}

void TRorazodComp::SnapToGrid()
{
    SnapPointToGrid(Pos, 10);
}

// An icon that is not a vector gets a fixed box of 40 by 40 around the position. A vector icon's
// box is scaled, mirrored and turned in the same order as the nodes in nodeOffset.
Rect TRorazodComp::GetBounds() const
{
    if (!Image.Icon().IsVector)
        return Rect{-20, -20, 20, 20}.Offset(Pos);
    const IconRect& ib = Image.Icon().BRect;
    Rect r{ib.Left * Image.ScaleIconX, ib.Top * Image.ScaleIconY, ib.Right * Image.ScaleIconX,
           ib.Bottom * Image.ScaleIconY};
    // Mirroring negates the sides and swaps them: a box from -10 to 30 becomes one from -30 to 10.
    if (FlipLR)
        r = Rect{-r.Right, r.Top, -r.Left, r.Bottom}.Normalized();
    return RotateRect(r, Angle).Offset(Pos);
}

// Index 0 stands for the caption, which may be turned; 1 and up stand for the node names, which
// are not. An unknown node gives an empty rectangle.
Rect TRorazodComp::GetLabelRect(ObjectCanvas& g, int index) const
{
    if (index == 0)
        return RotateRectSize(g.TextRect(Pos + CapPos, Caption, 100), CapAngl);
    const TNode* node = GetNode(index);
    if (!node)
        return {};
    return g.TextRect(GetNodePos(index) + node->LabelPos, node->DeckName, 100);
}

// Index 0 moves the caption through the base class. A node's label is held as an offset from its
// node, so it is the offset that snaps, to steps of 5, and not the place on the sheet.
void TRorazodComp::MoveLabel(QPoint delta, int index, bool snap)
{
    if (index == 0) {
        TRorazodObject::MoveLabel(delta, index, snap);
        return;
    }
    if (TNode* node = GetNode(index)) {
        node->LabelPos += delta;
        if (snap)
            SnapPointToGrid(node->LabelPos, 5);
    }
}

// Tells what lies under p: part 0 means the component itself, a higher number the node. Nodes are
// tested even when p is outside the bounds, since they may lie beyond the icon, and the first that
// matches wins. A hidden or selected component answers by its bounds alone.
int TRorazodComp::HitTest(ObjectCanvas&, QPoint p, int& part, int size)
{
    int result = GetBounds().Contains(p) ? htObject : htMiss;
    part = 0;
    if (IsHidden() || IsSelected())
        return result;
    const Rect probe{p.x() - size / 2, p.y() - size, p.x() + size / 2, p.y() + size};
    for (int i = 1; i <= NodeCount(); ++i) {
        const TNode* node = GetNode(i);
        if (!node->Enabled || node->Internal)
            continue;
        if (probe.Contains(GetNodePos(i))) {
            part = i;
            // A node that carries a user's name or a ground sign is reported as special, the
            // others as a plain object hit with part set.
            return (IsNodeUserNamed(i) || node->Ground != 0) ? htSpecial : htObject;
        }
    }
    return result;
}

// The caption is tried before the node names, so it wins where they overlap. On a miss index is
// left untouched, and the caller must not read it.
bool TRorazodComp::HitLabel(ObjectCanvas& g, QPoint p, int& index)
{
    if (IsHidden())
        return false;
    // Set before any rectangle is asked for, because the label sizes are measured with the
    // canvas's current font.
    g.SetFont(Font());
    CircuitContext* ctx = Context();
    const ViewOptions view = ctx ? ctx->View() : ViewOptions{};
    if (view.ShowLabels && GetLabelRect(g, 0).Contains(p)) {
        index = 0;
        return true;
    }
    for (int i = 1; i <= NodeCount(); ++i) {
        const TNode* node = GetNode(i);
        if (!node->Enabled || node->Internal || !(view.ShowNodeNames || node->NameOut))
            continue;
        if (GetLabelRect(g, i).Contains(p)) {
            index = i;
            return true;
        }
    }
    return false;
}

// The record and element forms live with the object stream and XML modules.
void TRorazodComp::SaveToStream(QIODevice& s) const { WriteCompRecord(s, *this, Help); }
// The node name list is not used here; FixupAfterLoad is the step that enters user names into such
// a list.
void TRorazodComp::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList*) { ReadCompRecord(s, *this, version, &ctx); }
void TRorazodComp::WriteXML(QXmlStreamWriter& w) const { WriteCompXml(*this, w); }
void TRorazodComp::ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report)
{
    ReadCompXml(*this, r, version, report);
}

// An object of another sort is not equal. Two components are compared by what the stream record
// writes.
bool TRorazodComp::SameAs(const TRorazodObject& other) const
{
    const auto* c = dynamic_cast<const TRorazodComp*>(&other);
    return c && SameCompRecordAs(*c);
}

// Writes both records to memory and compares the bytes. A field the record does not hold makes no
// difference here, and one added to the record starts to count without any change to this method.
bool TRorazodComp::SameCompRecordAs(const TRorazodComp& other) const
{
    QBuffer a, b;
    a.open(QIODevice::WriteOnly);
    b.open(QIODevice::WriteOnly);
    WriteCompRecord(a, *this, Help);
    WriteCompRecord(b, other, other.Help);
    return a.data() == b.data();
}

// ---------------------------------------------------------------- nodes

TNode* TRorazodComp::GetNode(int n) const
{
    // Returns null when the list has no such item. An inherited node is brought up to date from
    // the parent group on each call, so this method writes to the node although it is const. The
    // phase count is not copied over; GetNodeNumPhases has to be asked for that.
    TNode* node = Nodes.GetItem(n - 1);
    if (node && node->Inherited != 0)
        if (const TRorazodComp* g = ParentGroup())
            if (const TNode* gn = g->GetNode(node->Inherited)) {
                node->DeckName = gn->DeckName;
                node->PhaseIndex = gn->PhaseIndex;
                node->PhaseOrder = gn->PhaseOrder;
            }
    return node;
}

// Follows the inheritance up to the group that owns the node and writes nothing on the way.
// Without a parent group the node's own count stands; a missing node gives 0.
int TRorazodComp::GetNodeNumPhases(int n) const
{
    const TNode* node = Nodes.GetItem(n - 1);
    if (!node)
        return 0;
    if (node->Inherited != 0)
        if (const TRorazodComp* g = ParentGroup())
            return g->GetNodeNumPhases(node->Inherited);
    return node->NumPhases;
}

int TRorazodComp::GetNodePhaseIndex(int n) const
{
    const TNode* node = Nodes.GetItem(n - 1);
    if (!node)
        return 0;
    if (node->Inherited != 0)
        if (const TRorazodComp* g = ParentGroup())
            return g->GetNodePhaseIndex(node->Inherited);
    return node->PhaseIndex;
}

// The node's own mark is enough. Only when it is not set is the group's node asked.
bool TRorazodComp::IsNodeReferenced(int n) const
{
    const TNode* node = Nodes.GetItem(n - 1);
    if (!node)
        return false;
    if (node->Referenced)
        return true;
    if (node->Inherited != 0)
        if (const TRorazodComp* g = ParentGroup())
            return g->IsNodeReferenced(node->Inherited);
    return false;
}

// For an inherited node the group alone decides, and the node's own mark counts only when there is
// no parent group. This differs from IsNodeReferenced, where either is enough.
bool TRorazodComp::IsNodeUserNamed(int n) const
{
    const TNode* node = Nodes.GetItem(n - 1);
    if (!node)
        return false;
    if (node->Inherited != 0)
        if (const TRorazodComp* g = ParentGroup())
            return g->IsNodeUserNamed(node->Inherited);
    return node->UserNamed;
}

// Gives the name as stored, without trimming, capitals or phase letter, and leaves the node as it
// is, unlike GetNode.
QString TRorazodComp::GetNodeRawName(int n) const
{
    const TNode* node = Nodes.GetItem(n - 1);
    if (!node)
        return {};
    if (node->Inherited != 0)
        if (const TRorazodComp* g = ParentGroup())
            return g->GetNodeRawName(node->Inherited);
    return node->DeckName;
}

// Builds the name for one phase: trimmed, in capitals and, where there is room, with a phase
// letter at the end. pad fills it with blanks to six characters, and a missing node then gives six
// blanks.
QString TRorazodComp::GetNodeName(int n, int phase, bool pad) const
{
    QString name;
    if (const TNode* node = GetNode(n)) {
        name = node->DeckName.trimmed().toUpper();
        // The phases of a short-circuited node are one electrical point, so all of them get the
        // name of the first.
        if (node->ShortCir)
            phase = 1;
        // A name that already has six characters gets no letter, as it would outgrow the field; an
        // empty one stays empty.
        if (node->PhaseIndex != 0 && !name.isEmpty() && name.size() < 6) {
            // With PhaseIndex 1 and no order, phase 2 gives 1 + 2 + 63 = 66, the letter B. With
            // the order byte 0x1E the pairs read 2, 3, 1 from the lowest bits up, so phases 1 to 3
            // become B, C and A.
            int code;
            // The order byte holds two bits for each of the first four phases.
            if (node->PhaseOrder != 0 && phase >= 1 && phase <= 4)
                code = ((node->PhaseOrder >> (2 * phase - 2)) & 3) + node->PhaseIndex + 63;
            else
                code = node->PhaseIndex + phase + 63;
            name += QChar(code);
        }
    }
    if (pad)
        name = name.leftJustified(6, QLatin1Char(' '));
    return name;
}

// Describes the node's phases for display, in the same letters GetNodeName appends. Three phases
// from index 1 read "A..C", a single or short-circuited one "A", and a three-phase node with the
// order byte 0x1E "BCA".
QString TRorazodComp::GetNodePhaseText(int n) const
{
    const TNode* node = GetNode(n);
    if (!node || node->PhaseIndex == 0)
        return {};
    const int pi = node->PhaseIndex;
    if (node->ShortCir)
        return QString(QChar(pi + 64));
    const int phases = GetNodeNumPhases(n);
    if (phases == 3 && node->PhaseOrder != 0) {
        QString s;
        for (int k = 1; k <= 3; ++k) {
            const int offset = (node->PhaseOrder >> (2 * k - 2)) & 3;
            // An offset of 0 means that no phase is set in that place, and it gets no letter.
            if (offset != 0)
                s += QChar(offset + pi + 63);
        }
        return s;
    }
    QString s(QChar(pi + 64));
    if (phases > 1)
        s += QStringLiteral("..") + QChar(pi + phases + 63);
    return s;
}

// A node counts as one terminal even when its phase count is 0.
int TRorazodComp::TerminalCount() const
{
    int total = 0;
    for (int i = 1; i <= NodeCount(); ++i)
        total += std::max(GetNodeNumPhases(i), 1);
    return total;
}

// Goes by the node's own mark and does not ask the group, so an inherited node's copied name is
// cleared too unless the node itself is marked; GetNode fetches it again.
void TRorazodComp::ClearAutoNodeNames()
{
    for (int i = 0; i < Nodes.Count(); ++i)
        if (!Nodes.GetItem(i)->UserNamed)
            Nodes.GetItem(i)->DeckName.clear();
}

// Sets up a node from its definition as one that is enabled and not inherited. The deck name, the
// ground sign and the user's marks are not touched.
void TRorazodComp::SetNodeFromSupport(int n, const SUPNode& def, bool placeLabel)
{
    TNode* node = Nodes.GetItem(n - 1);
    if (!node)
        return;
    node->Name = def.Name.text();
    node->Kind = def.Kind;
    node->BorderPos = def.Pos;
    node->NumPhases = def.NumPhases;
    node->Position = QPoint(def.PosX, def.PosY);
    node->Internal = def.Internal != 0;
    node->Inherited = 0;
    node->Enabled = true;
    // The label goes 4 units outward on each axis: a node at (-20, 0) gets its label at (-4, 0).
    if (placeLabel)
        node->LabelPos = QPoint(4 * sign(def.PosX), 4 * sign(def.PosY));
}

// ---------------------------------------------------------------- data items

TData* TRorazodComp::GetData(int n) const
{
    // Refreshes an inherited item's value from the group before handing it out, so it writes to
    // the item although it is const. When there is no group, or the group has too few items, the
    // value last held stays.
    TData* item = Data.GetItem(n - 1);
    if (item && item->Inherited >= 1)
        if (const TRorazodComp* g = ParentGroup(); g && g->DataCount() >= item->Inherited)
            item->Value = g->GetData(item->Inherited)->Value;
    return item;
}

// Reads an inherited value straight from the group and stores nothing. A missing item gives 0, and
// so does an inherited one without a group, where GetData would still show the value last copied.
double TRorazodComp::GetDataValue(int n) const
{
    const TData* item = Data.GetItem(n - 1);
    if (!item)
        return 0;
    if (item->Inherited >= 1) {
        const TRorazodComp* g = ParentGroup();
        return g ? g->GetDataValue(item->Inherited) : 0.0;
    }
    return item->Value.GetFloat(Vars());
}

// Takes the same path as GetDataValue, with an empty text in place of 0.
QString TRorazodComp::GetDataText(int n) const
{
    const TData* item = Data.GetItem(n - 1);
    if (!item)
        return {};
    if (item->Inherited >= 1) {
        const TRorazodComp* g = ParentGroup();
        return g ? g->GetDataText(item->Inherited) : QString();
    }
    return item->Value.Text;
}

namespace {

// A data item's range as the library writes it: "0..1", "(0..", "0.." for
// one without an upper limit (the library's 1E30).
QString rangeAsTyped(const TData& item)
{
    // Set a decade below 1E30, so that the test does not depend on how that number is rounded when
    // stored as a float.
    constexpr float kNoLimit = 1e29f;
    return RangeNotation(item.Min <= -kNoLimit ? QString() : FormatStoredNumber(item.Min),
                         item.Max >= kNoLimit ? QString() : FormatStoredNumber(item.Max), item.Ends);
}

} // namespace

// Stores a number, growing the list when n lies past its end. The range is tested before the value
// is written, so a refusal by ERangeError leaves the old value. An inherited item is passed over
// silently, because its value belongs to the group.
void TRorazodComp::SetDataValue(int n, double x)
{
    if (n < 1)
        return;
    if (const TData* existing = Data.GetItem(n - 1); existing && existing->Inherited >= 1)
        return;
    if (DataCount() < n)
        SetDataCount(n);
    TData* item = Data.GetItem(n - 1);
    if (outOfRange(*item, x)) {
        // The run's own words where the end passed tells more than the range.
        if (QString end = EndRefusal(*this, n, x); !end.isEmpty())
            throw ERangeError(end);
        throw ERangeError(QStringLiteral("Value out of range ") + rangeAsTyped(*item));
    }
    item->Value.SetFloat(x);
}

// Takes typed text as a number, a variable or an expression, in that order. Blank text and
// inherited items are passed over. Refusals are thrown: ERangeError for a number outside the
// range, ENotNamable where no name may stand, EInvalidVariable for text that can't be evaluated.
// TrySetDataText relies on these types to choose its dialog.
void TRorazodComp::SetDataText(int n, const QString& text)
{
    if (DataCount() < n)
        SetDataCount(n);
    TData* item = Data.GetItem(n - 1);
    if (text.trimmed().isEmpty() || n < 1 || !item || item->Inherited >= 1)
        return;
    const QString t = text.toUpper();
    double v = 0;
    if (TryEvaluate(t, v)) {
        if (outOfRange(*item, v)) {
            if (QString end = EndRefusal(*this, n, v); !end.isEmpty())
                throw ERangeError(end);
            throw ERangeError(QStringLiteral("'%1' is out of range [%2]").arg(item->Name, rangeAsTyped(*item)));
        }
        item->Value.SetFloat(v);
        return;
    }
    TVariables* vars = Vars();
    // Names and expressions need either an item that allows them or the internal parser turned on.
    // This is tested before any variable is added, so a refusal leaves the circuit's variables as
    // they were.
    if (!item->Param && !(vars && vars->UseParser()))
        throw ENotNamable(QStringLiteral("Variable not accepted :") + t + QStringLiteral(", try Internal Parser"));
    const bool isName = TVariables::IsValidName(t);
    bool evaluates = false;
    // A valid name the circuit does not have is not evaluated, as it is about to be added.
    if (!(vars && isName && !vars->Exists(t))) {
        try {
            evaluates = vars && vars->EvaluateExpression(t, v, 0);
        } catch (const EbcMathError&) {
            // "1E400": a number no value holds is no expression either.
        }
    }
    if (vars && isName && !vars->Exists(t)) {
        // The new variable starts with the number the item holds now: typing RLOAD over 5 creates
        // RLOAD with the value 5, so the circuit's behaviour does not change until the user gives
        // it another.
        vars->AddVariable(t, FormatStoredNumber(item->Value.Float), false);
    } else if (!evaluates) {
        throw EInvalidVariable(QStringLiteral("Invalid variable name :") + t);
    }
    item->Value.Kind = isName ? TValue::vkVariable : TValue::vkExpression;
    item->Value.Text = t;
    // An index left from an earlier variable must not stay beside the new text; UpdateVarRefs has
    // the value resolved anew.
    item->Value.VarIndex = 0;
}

// Stores text without the range test and the refusals of SetDataText: a number outside the range
// is kept as it is, and an inherited item is written as well.
void TRorazodComp::SetDataTextQuiet(int n, const QString& text)
{
    if (n < 1)
        return;
    if (DataCount() < n)
        SetDataCount(n);
    TData* item = Data.GetItem(n - 1);
    double v = 0;
    if (TryEvaluate(text.trimmed(), v)) {
        item->Value.SetFloat(v);
        return;
    }
    // Kept to tell whether SetText accepted the text: when kind and text are both as before,
    // although the new text differs, it was not taken.
    const TValue before = item->Value;
    try {
        item->Value.SetText(text, false, Vars());
    } catch (const EbcMathError&) {
        // An expression whose value overflows is no value either.
    }
    if (item->Value.Kind == before.Kind && item->Value.Text == before.Text && text != before.Text) {
        // Neither a number, a Variable nor an expression ("1,5", "0x10",
        // "1e400", nothing at all): the text stays as written, so that no
        // other number stands in for it without a word; the deck and the
        // run refuse it by its item.
        item->Value.Kind = TValue::vkNumber;
        item->Value.Text = text;
        item->Value.VarIndex = 0;
    }
}

namespace {

// A word typed where a number was expected has become a Variable the
// circuit did not have: the user learns it where the word was typed.
void tellNewVariable(UiServices* u, TVariables* vars, const QString& field, const QString& name)
{
    if (!u || !vars)
        return;
    // The position counts from 1, so 0 or less means that the name is not there and there is no
    // value to tell.
    const int at = vars->IndexOf(name);
    ShowInformation2(*u, field + QStringLiteral(": Variable ") + name + QStringLiteral(" not found. Added automatically."),
                     QStringLiteral("It holds ") + (at > 0 ? vars->GetExpression(at) : QString()) +
                         QStringLiteral(" until the Variables give it another value."));
}

} // namespace

// The form of SetDataText for dialogs: it returns true once the text is taken and shows a refusal
// to the user. Without UI services a refusal just gives false.
bool TRorazodComp::TrySetDataText(const QString& text, int n, const QString& field)
{
    UiServices* u = ui();
    const QString name = text.trimmed().toUpper();
    TVariables* before = Vars();
    // Has to be found out before SetDataText runs, since that adds the variable and the name would
    // exist afterwards.
    const bool isNew = before && TVariables::IsValidName(name) && !before->Exists(name);
    // The notice is shown only when the word really became a variable, not when the item passed
    // the text over, as an inherited one does.
    const auto told = [&] {
        const TData* item = Data.GetItem(n - 1);
        if (isNew && item && item->Value.Kind == TValue::vkVariable && before->Exists(name))
            tellNewVariable(u, before, field.isEmpty() ? item->Name.get().trimmed() : field, name);
        return true;
    };
    try {
        SetDataText(n, text);
        return told();
    } catch (const ENotNamable& e) {
        if (!u)
            return false;
        TVariables* vars = Vars();
        double v = 0;
        bool evaluates = false;
        try {
            evaluates = vars && vars->EvaluateExpression(text, v, 0);
        } catch (const EbcMathError&) {
            // A number past what a value holds ("1e400") is no expression.
        }
        // The parser is offered only for text that would evaluate with it. For other text turning
        // it on would not help, so an error is shown.
        if (evaluates) {
            if (ShowMessageBox2(*u, QStringLiteral("Variable \"") + text + kNotAllowedTail, kTurnOnParser,
                                DlgType::Confirmation, mbYesNo) != ModalResult::Yes)
                return false;
            // The setting belongs to the circuit's variables and stays on even if the second
            // attempt fails, for instance on an item that refuses the text for another reason.
            vars->SetUseParser(true);
            try {
                SetDataText(n, text);
                return told();
            } catch (const EModelError& e2) {
                ShowError(*u, e2.message());
                return false;
            }
        }
        ShowError2(*u, e.message(), QStringLiteral("Not legal variable:") + text);
        return false;
    } catch (const EInvalidVariable& e) {
        if (!u)
            return false;
        const TData* item = Data.GetItem(n - 1);
        QString newText = text;
        // The user gets one chance to correct the text. Cancelling or a second refusal ends with
        // false, so this can't loop.
        if (!u->inputQuery(e.message(), (item ? item->Name.get() : QString()) + QStringLiteral("="), newText))
            return false;
        try {
            SetDataText(n, newText);
            return true;
        } catch (const EModelError& e2) {
            ShowError2(*u, e2.message(), QStringLiteral("Problem not solved:") + newText);
            return false;
        }
    } catch (const ERangeError& e) {
        if (u)
            ShowError(*u, e.message());
        return false;
    }
}

bool TRorazodComp::TextToValue(const QString& text, TValue& value, const QString& field)
{
    QString newText;
    return TextToValueEx(text, value, newText, field);
}

// Turns text into a value that belongs to no data item, so there is no range to test and no item
// to forbid names. Blank text means 0. newText stays empty unless the user typed a replacement,
// which tells the caller to update the field it came from.
bool TRorazodComp::TextToValueEx(const QString& text, TValue& value, QString& newText, const QString& field)
{
    newText.clear();
    if (text.trimmed().isEmpty()) {
        value.SetFloat(0);
        return true;
    }
    // Taken before the value changes: it becomes the content of a variable created below. For a
    // variable that is its present number, otherwise the text itself.
    const QString old = value.IsVariable() ? FormatStoredNumber(value.Float) : value.Text;
    double v = 0;
    if (TryEvaluate(text, v)) {
        value.SetFloat(v);
        return true;
    }
    TVariables* vars = Vars();
    UiServices* u = ui();
    // Declining does not end the attempt: the text then goes to the question for a new value
    // further down.
    if (vars && !vars->UseParser() && u &&
        ShowMessageBox2(*u, QStringLiteral("Variable \"") + text + kNotAllowedTail, kTurnOnParser,
                        DlgType::Confirmation, mbYesNo) == ModalResult::Yes)
        vars->SetUseParser(true);
    if (vars && vars->UseParser()) {
        if (TVariables::IsValidName(text)) {
            if (!vars->Exists(text)) {
                vars->AddVariable(text, old, false);
                tellNewVariable(u, vars, field.isEmpty() ? QStringLiteral("A value") : field, text);
            }
            value.Kind = TValue::vkVariable;
            value.Text = text;
            value.VarIndex = 0;
            return true;
        }
        if (vars->EvaluateExpression(text, v, 0)) {
            value.Kind = TValue::vkExpression;
            value.Text = text;
            value.VarIndex = 0;
            return true;
        }
    }
    if (!u)
        return false;
    // The replacement must be a plain number; a name or expression typed here is refused, and
    // value stays as it was.
    QString again = text;
    if (u->inputQuery(QStringLiteral("Invalid expression \"") + text + QStringLiteral("\""),
                      QStringLiteral("New value:"), again) &&
        TryEvaluate(again, v)) {
        value.SetFloat(v);
        newText = again;
        return true;
    }
    return false;
}

// Takes item n over from its definition, growing the list when needed. With setValue off the text
// and kind of the value stay. The link to a group is cut, so the item answers for itself from here
// on.
void TRorazodComp::SetDataFromSupport(int n, const SUPData& def, bool setValue)
{
    if (n < 1)
        return;
    if (DataCount() < n)
        SetDataCount(n);
    if (setValue)
        SetDataValue(n, def.Default);
    TData* item = Data.GetItem(n - 1);
    item->Value.Float = float(def.Default);
    item->Name = def.Name.text();
    item->Min = float(def.Min);
    item->Max = float(def.Max);
    item->Ends = uint8_t(def.Ends() | kEndsKnown);
    item->Unit = def.Units.text();
    item->Param = def.Param != 0;
    item->Page = uint8_t(def.Page);
    item->Digits = def.Digits;
    item->DigitsHigh = def.DigitsHigh;
    item->Inherited = 0;
}

// Refreshes only the wording and the number of digits. Value, range, page and inheritance stay,
// and an item that does not exist is not created.
void TRorazodComp::SetDataDefinition(bool skip, int n, const SUPData& def)
{
    TData* item = Data.GetItem(n - 1);
    if (skip || !item)
        return;
    item->Name = def.Name.text();
    item->Unit = def.Units.text();
    item->Digits = def.Digits;
    item->DigitsHigh = def.DigitsHigh;
}

// When names are no longer allowed, a variable already in the item is replaced by x, so no name is
// left where none may stand. x is not used in any other case.
void TRorazodComp::SetDataVarAllowed(int n, bool allowed, double x)
{
    TData* item = Data.GetItem(n - 1);
    if (!item)
        return;
    if (item->Value.IsVariable() && !allowed)
        item->Value.SetFloat(x);
    item->Param = allowed;
}

bool TRorazodComp::IsDataVariable(int n) const
{
    const TData* item = GetData(n);
    return item && item->Value.IsVariable();
}

bool TRorazodComp::IsDataNumber(int n) const
{
    const TData* item = GetData(n);
    return item && item->Value.Kind == TValue::vkNumber;
}

// A variable counts as non-zero whatever it holds now, since it can be given another value later.
// Numbers within 1e-12 of zero count as zero.
bool TRorazodComp::IsDataNonZero(int n) const
{
    return IsDataVariable(n) || (IsDataNumber(n) && std::fabs(GetDataValue(n)) > 1e-12);
}

// Only a plain number can be equal. The tolerance is 1e-12 for values up to 1 and grows with the
// smaller of the two above that: near 1e6 it is 1e-6.
bool TRorazodComp::IsDataEqual(int n, double x) const
{
    if (!IsDataNumber(n))
        return false;
    const double v = GetDataValue(n);
    return std::fabs(v - x) <= std::max(1e-12, 1e-12 * std::min(std::fabs(v), std::fabs(x)));
}

// Gives the item's number from 1, or 0 when none matches. Only the first 12 characters of the
// wanted name are compared, case counts, and the first of two equal names wins.
int TRorazodComp::DataIndexByName(const QString& name) const
{
    const QString want = name.trimmed().left(12);
    for (int i = 0; i < DataCount(); ++i)
        if (Data.GetItem(i)->Name.get().trimmed() == want)
            return i + 1;
    return 0;
}

// ---------------------------------------------------------------- other

bool TRorazodComp::IsProtected() const
{
    // Protection of any enclosing group covers the components in it, however deep they lie.
    if (Protected)
        return true;
    const TRorazodComp* g = ParentGroup();
    return g && g->IsProtected();
}

bool TRorazodComp::HasInheritance() const
{
    for (int i = 0; i < DataCount(); ++i)
        if (Data.GetItem(i)->Inherited >= 1)
            return true;
    for (int i = 0; i < NodeCount(); ++i)
        if (Nodes.GetItem(i)->Inherited != 0)
            return true;
    return false;
}

// Cuts the links to the group. The items keep the content they hold at that moment, which is what
// GetData and GetNode last copied, so a caller that wants the group's present values must read
// them through those first.
void TRorazodComp::ClearInheritance()
{
    for (int i = 0; i < DataCount(); ++i)
        Data.GetItem(i)->Inherited = 0;
    for (int i = 0; i < NodeCount(); ++i)
        Nodes.GetItem(i)->Inherited = 0;
    Nonlin.Inherited = false;
}

// An index outside the table gives an empty entry, so callers may ask without checking the count.
TStatTab TRorazodComp::GetStatTab(int i) const
{
    return i >= 0 && i < StatTabCount() ? StatTab.get()[size_t(i)] : TStatTab{};
}

// Writing past the end grows the table up to i; a negative index is ignored.
void TRorazodComp::SetStatTab(int i, const TStatTab& e)
{
    if (i < 0)
        return;
    if (i >= StatTabCount())
        SetStatTabCount(i + 1);
    StatTab.edit()[size_t(i)] = e;
}

bool TRorazodComp::HasStatTab() const
{
    return std::any_of(StatTab.begin(), StatTab.end(), [](const TStatTab& t) { return t.IsSet(); });
}

void TRorazodComp::AddVarRefNames(QStringList& list) const
{
    for (int i = 0; i < VarRefs.Count(); ++i)
        list << VarRefs.GetItem(i)->Name;
}

// Finishes a component after loading. Null means that this object stays; otherwise the result is a
// copy in the right class, which the caller has to put in this object's place.
std::unique_ptr<TRorazodComp> TRorazodComp::FixupAfterLoad(TNodeNameList* nodeNames)
{
    for (int n = 1; n <= NodeCount(); ++n) {
        TNode* node = GetNode(n);
        // Entered before the names are changed below. The entry points at this object, which is
        // why it is redirected at the end if another object takes over.
        if (node->UserNamed && nodeNames && !nodeNames->NewCir)
            nodeNames->Refs.push_back({this, GetNodeNumPhases(n), n, GetNodeRawName(n).toUpper()});
        if (node->UserNamed && nodeNames)
            node->DeckName = GetNodeRawName(n).trimmed();
        else
            node->DeckName.clear();
        // Depends on the step above: without a name list a node's own name has just been cleared,
        // and its mark as named by the user goes with it.
        if (GetNodeRawName(n).isEmpty())
            node->UserNamed = false;
        node->Error = false;
        node->Marked = false;
    }

    // Starts as the present class, so a kind not listed below leads to no new object. The TACS
    // kinds change only their number and keep the class.
    ObjClass target = Class();
    switch (Kind) {
    case ckTrafoNLin: target = ObjClass::SatTrafo; break;
    case ckTrafoIdeal: target = ObjClass::TrfIdeal; break;
    case ckTacsTrans:
    case ckTacs56: Kind = ckTacs; break;
    case ckLoadFlow: target = ObjClass::LoadFlow; break;
    // The general line kind is split by the support name, without regard to case. PI is looked for
    // first, so a name with both PI and LINEZ becomes a pi line; a name with neither becomes the
    // RL line. Kind is changed on this object, and Assign carries it to the new one.
    case ckLine: {
        const QString up = SupportName.get().toUpper();
        if (up.contains(QLatin1String("PI"))) {
            target = ObjClass::LinePI;
            Kind = ckLinePI;
        } else if (up.contains(QLatin1String("LINEZ"))) {
            target = ObjClass::LineZ;
            Kind = ckLineZ;
        } else {
            target = ObjClass::LineRL;
            Kind = ckLineRL;
            if (up == QLatin1String("LINESY_3.SUP"))
                SupportName = QStringLiteral("LineRL3S.sup");
            else if (up == QLatin1String("LINESY_6.SUP"))
                SupportName = QStringLiteral("LineRL6N.sup");
        }
        break;
    }
    default: break;
    }
    if (target == Class())
        return nullptr;

    std::unique_ptr<TRorazodObject> made = CreateObject(target, OwnerList);
    auto* comp = dynamic_cast<TRorazodComp*>(made.get());
    if (!comp)
        return nullptr;
    // Ownership passes on only after the cast has succeeded; before that the first pointer still
    // deletes the object on the early return.
    made.release();
    std::unique_ptr<TRorazodComp> next(comp);
    next->Assign(*this);
    // Fields the copy of a dialog or the clipboard leaves alone still belong
    // to the object that moves into its new class.
    next->Selected = Selected;
    next->Highlighted = Highlighted;
    next->Visited = Visited;
    next->Reserved = Reserved;
    // Assign skips the characteristic when the component is not nonlinear, but here the object
    // must move over whole.
    next->Nonlin.Assign(Nonlin);
    if (nodeNames)
        for (TNodeNameRef& r : nodeNames->Refs)
            if (r.Comp == this)
                r.Comp = next.get();
    return next;
}

} // namespace rz
