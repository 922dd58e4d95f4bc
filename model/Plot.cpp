/*
 * Keeps a plot of simulation curves: which curves it shows, their points, the chart's look, its
 * frame on the canvas and its binary record. Subscriptions and series are parallel vectors resized
 * together, so an entry of one belongs to the same index of the other, but GetSubscription and
 * SetSubscription count from 1 and the series setters from 0. tag_ is the 1-based series whose
 * values serve as X, or 0 for time; while it is set, that series' X holds the time values for the
 * way back. Drawing hands the chart's rectangle to a peer made by the context's host. Loading sets
 * up the subscriptions first, then the chart block, then the points, and applies the X-axis choice
 * last.
 */
#include "model/Plot.h"
#include "services/StreamReader.h"

#include "model/ProjectHeader.h"
#include "model/ObjectStream.h"
#include "model/DrawColors.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace rz {

namespace {

// Our chart block starts with this tag and a version of its layout; a block
// without it belongs to another program and is kept as it is.
constexpr char kChartTag[8] = {'R', 'Z', 'C', 'H', 'A', 'R', 'T', '1'};
// Readers take the fields they know and ignore the rest of the block, so a new field belongs at
// the very end, under a higher number.
constexpr uint16_t kChartBlockVersion = 2;

// Smallest stored subscription: an empty name, the run and three doubles.
constexpr qint64 kMinSubscription = 4 + 4 + 3 * 8;

// The window bar's face and edge colours.
const Rgba kBarFace(0xD9, 0xE4, 0xED);
const Rgba kBarEdge(0x5E, 0x8C, 0xB0);

std::unique_ptr<TRorazodObject> makePlot(TRorazodCustomList* ownerList)
{
    return std::make_unique<TRorazodPlot>(ownerList);
}

// Stored rectangles may be hostile: their far edges saturate instead of
// overflowing.
int farEdge(int32_t origin, int32_t extent)
{
    // The sum is made in 64 bits, where two 32-bit values cannot overflow: 2147483640 + 100 gives
    // 2147483740, which is cut to 2147483647.
    return int(std::clamp<int64_t>(int64_t(origin) + extent, INT_MIN, INT_MAX));
}

// Points are stored single; a value beyond the single range is stored at
// its end, and a missing one as 0, so no infinity or NaN reaches the file.
float storedFloat(double v)
{
    // This test must come first: a NaN fails both comparisons inside clamp and would pass through
    // it unchanged.
    if (std::isnan(v))
        return 0;
    // Clamping comes before the cast, because converting a double beyond the float range is
    // undefined in C++.
    return float(std::clamp<double>(v, -FLT_MAX, FLT_MAX));
}

void frameRect(ObjectCanvas& g, const Rect& r)
{
    // A polyline does not close itself, so the first corner is repeated as the fifth point.
    const QPoint box[5] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom},
                           {r.Left, r.Top}};
    g.DrawPolyLine(box);
}

void line(ObjectCanvas& g, int x1, int y1, int x2, int y2)
{
    g.MoveTo(x1, y1);
    g.LineTo(x2, y2);
}

// Must keep the field order of readAxis. The three axes are stored back to back without a length,
// so a field added here would shift what follows and break blocks already stored.
void writeAxis(QIODevice& s, const TPlotAxis& a)
{
    WriteWideStr(s, a.Title);
    WriteBool(s, a.Visible);
    WriteBool(s, a.Automatic);
    WriteDouble(s, a.Minimum);
    WriteDouble(s, a.Maximum);
}

void readAxis(TStreamReader& s, TPlotAxis& a)
{
    a.Title = s.WideStr();
    a.Visible = s.UInt8("axis flag") != 0;
    a.Automatic = s.UInt8("axis flag") != 0;
    a.Minimum = s.Double("axis minimum");
    a.Maximum = s.Double("axis maximum");
}

// Layout 2 adds these behind the fields of layout 1.
void writeAxisLook(QIODevice& s, const TPlotAxis& a)
{
    WriteBool(s, a.Grid);
    WriteBool(s, a.Logarithmic);
}

// Called for layout 2 and later; with an older block both flags keep the defaults of TPlotAxis.
void readAxisLook(TStreamReader& s, TPlotAxis& a)
{
    a.Grid = s.UInt8("axis grid flag") != 0;
    a.Logarithmic = s.UInt8("axis scale flag") != 0;
}

// Top goes before Left, as readLegend expects. The legend's Visible flag is not among these
// fields, since layout 1 already stores it behind the chart title.
void writeLegend(QIODevice& s, const TPlotLegend& l)
{
    WriteUInt8(s, uint8_t(l.Align));
    WriteBool(s, l.Custom);
    WriteInt32(s, l.Top);
    WriteInt32(s, l.Left);
    WriteBool(s, l.CheckBoxes);
    WriteBool(s, l.Shadow);
}

void readLegend(TStreamReader& s, TPlotLegend& l)
{
    const uint8_t align = s.UInt8("legend alignment");
    // Checked before the cast, so that Align never takes a number without an enumerator; this
    // relies on Bottom being the highest one.
    if (align > uint8_t(TLegendAlign::Bottom))
        throw EStreamError("Unknown legend alignment " + std::to_string(align));
    l.Align = TLegendAlign(align);
    l.Custom = s.UInt8("legend position flag") != 0;
    l.Top = s.Int32("legend top");
    l.Left = s.Int32("legend left");
    l.CheckBoxes = s.UInt8("legend check flag") != 0;
    l.Shadow = s.UInt8("legend shadow flag") != 0;
}

// Upper-cases before the conversion, so names differing in case alone give the same key, and trims
// after it, so blanks left at the ends do not count.
QString plotKeyOf(const QString& curveName)
{
    return QString::fromStdString(CurveNameToPlotKey(curveName.toUpper().toStdString())).trimmed();
}

} // namespace

void RegisterPlotClass()
{
    RegisterObjectMaker(ObjClass::Plot, &makePlot);
}

// The constructor starts from these settings and replaces the axis titles. readChartBlock does not
// use them: it starts from the plain defaults of TPlotChartSettings.
TPlotChartSettings ChartTemplateSettings()
{
    TPlotChartSettings s;
    s.Legend.Visible = true;
    s.Legend.Align = TLegendAlign::Bottom;
    s.Legend.Shadow = false;
    s.Bottom.Title = QStringLiteral("time [s]");
    s.Left.Title = QStringLiteral("voltage [V]");
    return s;
}

// The colours repeat after twelve: index 12 gives blue again, like index 0. The remainder is taken
// before abs, so a negative index works too (-1 gives entry 1) and abs never meets INT_MIN, whose
// absolute value does not fit an int.
Rgba ChartSeriesColor(int index)
{
    static const std::array<Rgba, 12> colours = {
        Rgba(0, 0, 255),     Rgba(255, 0, 0),   Rgba(0, 255, 0),     Rgba(0, 255, 255),
        Rgba(255, 0, 255),   Rgba(255, 255, 0), Rgba(0, 0, 128),     Rgba(128, 0, 0),
        Rgba(0, 128, 0),     Rgba(135, 206, 235), Rgba(128, 0, 128), Rgba(128, 128, 0)};
    return colours[size_t(std::abs(index) % int(colours.size()))];
}

// ---------------------------------------------------------------- TRorazodPlot

TRorazodPlot::TRorazodPlot(TRorazodCustomList* ownerList) : TRorazodObject(ObjClass::Plot, ownerList)
{
    settings_ = ChartTemplateSettings();
    settings_.Bottom.Title = QStringLiteral("Time [s]");
    settings_.Left.Title = QStringLiteral("Voltage [V]");
    settings_.Right.Title = QStringLiteral("Current [A]");
    // Uses the value Left has at construction; moving the plot later does not change the name.
    CursorWindowName = QStringLiteral("Plot") + QString::number(Left);
}

TRorazodPlot::~TRorazodPlot() = default;

// Resizes both vectors together. An unchanged count returns at once, which leaves the X-axis
// choice and a kept foreign block alone; a real change resets the first and drops the second.
void TRorazodPlot::SetSubscriptionCount(int n)
{
    if (n < 0 || n == SubscriptionCount())
        return;
    // Must run before the resize: it gives the time values back to the series while the one
    // holding them still exists. With series 3 as X, shrinking to 2 would otherwise lose the time.
    SetXSeries(0);
    const size_t old = subs_.size();
    subs_.resize(size_t(n));
    series_.resize(size_t(n));
    // Series that were there before keep their colour and points; the loop starts at the first new
    // one.
    for (size_t i = old; i < size_t(n); ++i) {
        TPlotSeries& s = series_[i];
        s.Color = ChartSeriesColor(int(i));
        s.DrawAllPoints = !Reduced;
    }
    chartEdited();
}

TPL4Subscription TRorazodPlot::GetSubscription(int i) const
{
    // An index out of range yields a default subscription instead of an error.
    if (i < 1 || i > SubscriptionCount())
        return {};
    return subs_[size_t(i - 1)];
}

// An index past the end grows the plot up to it, with default subscriptions in between, and
// through SetSubscriptionCount returns the X axis to time. An index below 1 is ignored.
void TRorazodPlot::SetSubscription(int i, const TPL4Subscription& s)
{
    if (i < 1)
        return;
    if (i > SubscriptionCount())
        SetSubscriptionCount(i);
    subs_[size_t(i - 1)] = s;
}

void TRorazodPlot::SetSeriesPoints(int i, QList<double> x, QList<double> y)
{
    if (i < 0 || i >= int(series_.size()))
        return;
    // X and Y are cut to the shorter list, so 5 times and 3 values leave 3 points.
    const qsizetype n = std::min(x.size(), y.size());
    x.resize(n);
    y.resize(n);
    series_[size_t(i)].X = std::move(x);
    series_[size_t(i)].Y = std::move(y);
    // Points are not part of the chart block, so changed() is enough here and a kept foreign block
    // survives new results.
    changed();
}

void TRorazodPlot::ClearSeriesPoints()
{
    for (TPlotSeries& s : series_) {
        s.X.clear();
        s.Y.clear();
    }
    changed();
}

// Makes series k supply the X values of the others, or time when k is 0. From time, choosing 2
// puts Y of series 2 into X of series 1 and 3, while series 2 keeps the time in its own X and is
// switched off. Choosing 3 next passes the time on from series 2 to series 3 and switches series 2
// on again.
void TRorazodPlot::SetXSeries(int k)
{
    const int t = tag_;
    if (k < 0 || k > SubscriptionCount() || k == t)
        return;
    if (k > 0) {
        TPlotSeries& s = series_[size_t(k - 1)];
        // Series t holds the time values that s gave away.
        if (t > 0)
            s.X = series_[size_t(t - 1)].X;
        // Has to follow the copy above, because this loop also overwrites the X of series t, which
        // held the time until now.
        for (TPlotSeries& o : series_)
            if (&o != &s)
                o.X = s.Y;
        s.Active = false;
        if (t > 0)
            series_[size_t(t - 1)].Active = true;
    } else {
        // Here k is 0 and differs from t, so t is at least 1 and the index is valid.
        TPlotSeries& time = series_[size_t(t - 1)];
        for (TPlotSeries& o : series_)
            if (&o != &time)
                o.X = time.X;
        time.Active = true;
    }
    tag_ = k;
    changed();
}

void TRorazodPlot::SetChartSettings(const TPlotChartSettings& s)
{
    settings_ = s;
    chartEdited();
}

// The flag is not written by SaveRecord, so SameAs does not see it either.
void TRorazodPlot::SetPreviousRun(bool on)
{
    if (previousRun_ == on)
        return;
    previousRun_ = on;
    changed();
}

void TRorazodPlot::SetSeriesTitle(int i, const QString& title)
{
    if (i < 0 || i >= int(series_.size()))
        return;
    series_[size_t(i)].Title = title;
    chartEdited();
}

void TRorazodPlot::SetSeriesColor(int i, Rgba c)
{
    if (i < 0 || i >= int(series_.size()))
        return;
    series_[size_t(i)].Color = c;
    chartEdited();
}

void TRorazodPlot::SetSeriesRightAxis(int i, bool right)
{
    if (i < 0 || i >= int(series_.size()) || series_[size_t(i)].RightAxis == right)
        return;
    series_[size_t(i)].RightAxis = right;
    chartEdited();
}

// Once the chart has been edited here, another program's block no longer describes it. Dropping
// the kept bytes makes writeChartBlock build our own block from the next save on.
void TRorazodPlot::chartEdited()
{
    foreign_.clear();
    changed();
}

void TRorazodPlot::SetPosition(QPoint p)
{
    Left = p.x();
    Top = p.y();
}

// ---- geometry

void TRorazodPlot::MoveBy(QPoint delta, bool snap)
{
    Left += delta.x();
    Top += delta.y();
    if (snap)
        SnapToGrid();
}

// Handle 1 is the top-left corner, 2 the bottom-right, 3 the top-right and 4 the bottom-left; the
// opposite corner stays put. Dragging handle 1 by 5 to the right takes Left 10, Width 100 to Left
// 15, Width 95, and the right edge remains at 110.
void TRorazodPlot::MoveHandle(QPoint newPt, QPoint oldPt, int handle)
{
    const QPoint d = newPt - oldPt;
    switch (handle) {
    case 1:
        Left += d.x();
        Top += d.y();
        Width -= d.x();
        Height -= d.y();
        break;
    case 2:
        Width += d.x();
        Height += d.y();
        break;
    case 3:
        Top += d.y();
        Width += d.x();
        Height -= d.y();
        break;
    case 4:
        Left += d.x();
        Width -= d.x();
        Height += d.y();
        break;
    default: break;
    }
}

// Moves the top-left corner to the grid and leaves the size alone, so the far edges need not land
// on it.
void TRorazodPlot::SnapToGrid()
{
    QPoint p(Left, Top);
    SnapPointToGrid(p, 10);
    SetPosition(p);
}

Rect TRorazodPlot::GetBounds() const
{
    return {Left, Top, farEdge(Left, Width), farEdge(Top, Height)};
}

// Gives the centre of the bounds, while SetPosition takes the top-left corner, so the two are not
// inverse. Left 10 and Width 100 give an x of 60. The sum is made in 64 bits because two saturated
// edges would overflow an int.
QPoint TRorazodPlot::GetPosition() const
{
    const Rect b = GetBounds();
    return {int((int64_t(b.Left) + b.Right) / 2), int((int64_t(b.Top) + b.Bottom) / 2)};
}

// The text is measured in the plot's own font, so the canvas font is swapped for the call and put
// back for the caller.
Rect TRorazodPlot::GetLabelRect(ObjectCanvas& g, int) const
{
    const FontSpec saved = g.Font();
    g.SetFont(Font());
    const Rect r = g.TextRect(TopLeft() + CapPos, Caption, 100);
    g.SetFont(saved);
    return RotateRectSize(r, CapAngl);
}

int TRorazodPlot::HitTest(ObjectCanvas&, QPoint p, int& part, int size)
{
    const Rect b = GetBounds();
    int hit = b.Contains(p) ? htObject : htMiss;
    part = 0;
    // Handles can be hit while the plot is selected; otherwise part stays 0 and the bounds alone
    // decide.
    if (Selected) {
        auto near = [&](int x, int y) { return std::abs(p.x() - x) <= size && std::abs(p.y() - y) <= size; };
        if (near(b.Left, b.Top))
            part = 1;
        else if (near(b.Right, b.Bottom))
            part = 2;
    }
    // A handle wins over the body and also over a miss, since it reaches beyond the bounds: with
    // Left 10 and size 3, x = 7 still counts.
    if (part != 0)
        hit = htSpecial;
    return hit;
}

// A blank caption cannot be hit and is not measured. On a miss, index keeps the caller's value.
bool TRorazodPlot::HitLabel(ObjectCanvas& g, QPoint p, int& index)
{
    if (Caption.get().trimmed().isEmpty() || !GetLabelRect(g, 0).Contains(p))
        return false;
    index = 0;
    return true;
}

// ---- copies

void TRorazodPlot::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodObject::Assign(source, deep);
    // From an object of another class just the base part is taken.
    const auto* o = dynamic_cast<const TRorazodPlot*>(&source);
    if (!o || o == this)
        return;
    Left = o->Left;
    Top = o->Top;
    Width = o->Width;
    Height = o->Height;
    Reduced = o->Reduced;
    SaveMode = o->SaveMode;
    // This call may reset tag_ and clear foreign_, so both are copied after it.
    SetSubscriptionCount(o->SubscriptionCount());
    subs_ = o->subs_;
    // The chart: its series, settings, X-axis choice and kept block.
    series_ = o->series_;
    settings_ = o->settings_;
    foreign_ = o->foreign_;
    // Set directly, because the copied series already have their X values switched; SetXSeries
    // would switch them a second time.
    tag_ = o->tag_;
    gdiPlus_ = o->gdiPlus_;
    changed();
}

// Assign does not copy the peer, so the clone gets a chart peer of its own when it first needs
// one.
std::unique_ptr<TRorazodObject> TRorazodPlot::Clone() const
{
    auto copy = std::make_unique<TRorazodPlot>(OwnerList);
    copy->Assign(*this);
    return copy;
}

// Compares the stored records, both written with smSettings. Place, size, subscriptions and chart
// look therefore count, while the points and each plot's own SaveMode do not.
bool TRorazodPlot::SameAs(const TRorazodObject& other) const
{
    const auto* o = dynamic_cast<const TRorazodPlot*>(&other);
    if (!o)
        return false;
    QBuffer a, b;
    a.open(QIODevice::WriteOnly);
    b.open(QIODevice::WriteOnly);
    SaveRecord(a, smSettings);
    o->SaveRecord(b, smSettings);
    return a.data() == b.data();
}

// ---- drawing

PlotChartPeer* TRorazodPlot::peer()
{
    // The peer is made at first need and then kept. Without a context or a host the result is null
    // and the next call tries again, so callers must test it.
    if (!peer_)
        if (CircuitContext* ctx = Context())
            if (PlotChartHost* host = ctx->PlotCharts())
                peer_ = host->CreatePeer(*this);
    return peer_.get();
}

void TRorazodPlot::drawFrame(ObjectCanvas& g, int mode)
{
    const Rgba c = IsHidden() ? kGray : kLime;
    g.PenColor(c);
    g.BackColor(c);
    g.SetPenStyle(PenStyle::Solid);
    g.SetBrushStyle(BrushStyle::Clear);
    g.PenWidth(1);
    frameRect(g, GetBounds());
    const CircuitContext* ctx = Context();
    // The handles appear when this is the sole selected object; a plot without a context is
    // treated as such.
    if (mode == pmNotXor && Selected && (!ctx || ctx->SelectedCount() <= 1))
        for (int i = 1; i <= HandleCount(); ++i)
            frameRect(g, GetHandleRect(i));
}

void TRorazodPlot::drawBar(ObjectCanvas& g)
{
    const Rect b = GetBounds();
    // The same strip that Draw leaves out of the chart's rectangle, so both must use
    // kPlotBarWidth.
    const Rect bar{b.Right - kPlotBarWidth, b.Top, b.Right, b.Bottom};
    g.SetPenStyle(PenStyle::Solid);
    g.PenWidth(1);
    g.PenColor(kBarFace);
    g.BackColor(kBarFace);
    g.SetBrushStyle(BrushStyle::Solid);
    const QPoint face[4] = {{bar.Left, bar.Top}, {bar.Right, bar.Top}, {bar.Right, bar.Bottom}, {bar.Left, bar.Bottom}};
    g.DrawPolygonScale(face, 1);
    g.PenColor(kWhite);
    line(g, bar.Left, bar.Top, bar.Right, bar.Top);
    g.PenColor(kBarEdge);
    const QPoint leftBottom[3] = {{bar.Left, bar.Top}, {bar.Left, bar.Bottom}, {bar.Right, bar.Bottom}};
    g.DrawPolyLine(leftBottom);
    line(g, bar.Right, bar.Top, bar.Right, bar.Bottom);
    for (int dy : {2, 4, 6})
        line(g, bar.Left + 2, bar.Top + dy, bar.Right - 2, bar.Top + dy);
    // Three diagonals across the bottom-right corner: with Right 200 and Bottom 100, d = 4 runs
    // from (196, 100) to (200, 96).
    for (int d : {2, 4, 6})
        line(g, bar.Right - d, bar.Bottom, bar.Right, bar.Bottom - d);
}

void TRorazodPlot::Draw(ObjectCanvas& g, int, int mode)
{
    CircuitContext* ctx = Context();
    if (ctx && !ctx->View().ShowPictures)
        return;
    g.SetPenMode(mode);
    // In this mode or when highlighted, the frame stands in for the chart, and an existing peer is
    // hidden so that it does not cover the frame.
    if (mode == pmNotXor || Highlighted) {
        drawFrame(g, mode);
        ChartVisible = false;
        if (peer_)
            peer_->Hide();
    } else {
        ChartEnabled = !IsHidden();
        bool flipped = false;
        for (size_t i = 0; i < series_.size(); ++i) {
            // The series that supplies X is not drawn as a curve: tag_ 2 switches off index 1. A
            // hidden plot switches off all of them.
            const bool active = ChartEnabled && int(i) + 1 != tag_;
            flipped |= series_[i].Active != active;
            series_[i].Active = active;
        }
        // Reported just when a flag really flipped; otherwise each repaint would count as a
        // change.
        if (flipped)
            changed();
        const Rect b = GetBounds();
        const Rect chart{b.Left, b.Top, b.Right - kPlotBarWidth, b.Bottom};
        PlotChartHost* host = ctx ? ctx->PlotCharts() : nullptr;
        // On the window's canvas the peer is shown in place and gets the bar beside it; on another
        // canvas the chart is rendered into the picture without the bar.
        if (host && host->IsWindowCanvas(g)) {
            ChartVisible = true;
            if (PlotChartPeer* p = peer())
                p->Show(g, chart);
            drawBar(g);
        } else if (PlotChartPeer* p = host ? peer() : nullptr) {
            p->Render(g, chart);
        }
    }
    DrawCaption(g, TopLeft(), 0, kBlack, mode);
}

// ---- the record

void TRorazodPlot::writeChartBlock(QIODevice& s) const
{
    // Another program's block goes back byte for byte, behind the same 64-bit size that our own
    // block gets.
    if (!foreign_.isEmpty()) {
        WriteInt64(s, foreign_.size());
        WriteBytes(s, foreign_.constData(), foreign_.size());
        return;
    }
    // The size stands in front of the block, so the block is first built in memory, where its
    // length becomes known.
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    WriteBytes(b, kChartTag, sizeof kChartTag);
    WriteUInt16(b, kChartBlockVersion);
    WriteInt32(b, tag_);
    WriteWideStr(b, settings_.Title);
    WriteBool(b, settings_.Legend.Visible);
    writeAxis(b, settings_.Bottom);
    writeAxis(b, settings_.Left);
    writeAxis(b, settings_.Right);
    WriteInt32(b, int32_t(series_.size()));
    for (const TPlotSeries& ser : series_) {
        WriteWideStr(b, ser.Title);
        WriteUInt32(b, ser.Color.Argb());
    }
    // Layout 2.
    writeAxisLook(b, settings_.Bottom);
    writeAxisLook(b, settings_.Left);
    writeAxisLook(b, settings_.Right);
    writeLegend(b, settings_.Legend);
    WriteUInt32(b, settings_.BorderColor.Argb());
    WriteBool(b, settings_.BorderVisible);
    WriteBool(b, settings_.Bevel3D);
    WriteUInt32(b, settings_.PanelColor.Argb());
    // The count is stored a second time because the reader checks and uses it separately from the
    // one for titles and colours.
    WriteInt32(b, int32_t(series_.size()));
    for (const TPlotSeries& ser : series_)
        WriteBool(b, ser.RightAxis);
    WriteInt64(s, b.data().size());
    WriteBytes(s, b.data().constData(), b.data().size());
}

bool TRorazodPlot::readChartBlock(const QByteArray& block, int& tag)
{
    // Returning false tells the caller to keep the block as foreign, with tag untouched. A block
    // that has our tag but is malformed throws instead.
    if (!block.startsWith(QByteArray::fromRawData(kChartTag, sizeof kChartTag)))
        return false;
    TStreamReader b(block);
    b.Skip(sizeof kChartTag, "chart tag");
    // Later layouts only add fields at the end; what an older layout lacks
    // keeps its default.
    const uint16_t layout = b.UInt16("chart block version");
    if (layout < 1)
        throw EStreamError("The chart block has no layout version");
    tag = b.Int32("X-axis choice");
    // The fields are collected in locals and taken over after the last read, so a block that
    // breaks off leaves the present settings and series as they were.
    TPlotChartSettings in;
    in.Title = b.WideStr();
    in.Legend.Visible = b.UInt8("legend flag") != 0;
    readAxis(b, in.Bottom);
    readAxis(b, in.Left);
    readAxis(b, in.Right);
    const int32_t n = b.Int32("series count");
    // An entry takes at least 8 bytes, 4 for the length of an empty title and 4 for the colour, so
    // 80 bytes left allow 10 entries. The check comes before the count sizes a vector.
    if (n < 0 || n > b.Left() / 8)
        throw EStreamError("The chart block's series count " + std::to_string(n) + " does not fit the block");
    std::vector<std::pair<QString, uint32_t>> looks(static_cast<size_t>(n));
    for (auto& [title, colour] : looks) {
        title = b.WideStr();
        colour = b.UInt32("series colour");
    }
    std::vector<bool> right;
    if (layout >= 2) {
        readAxisLook(b, in.Bottom);
        readAxisLook(b, in.Left);
        readAxisLook(b, in.Right);
        readLegend(b, in.Legend);
        in.BorderColor = Rgba::FromArgb(b.UInt32("border colour"));
        in.BorderVisible = b.UInt8("border flag") != 0;
        in.Bevel3D = b.UInt8("bevel flag") != 0;
        in.PanelColor = Rgba::FromArgb(b.UInt32("panel colour"));
        const int32_t flags = b.Int32("right-axis count");
        if (flags < 0 || flags > b.Left())
            throw EStreamError("The chart block's right-axis count " + std::to_string(flags) +
                               " does not fit the block");
        right.resize(size_t(flags));
        for (int32_t i = 0; i < flags; ++i)
            right[size_t(i)] = b.UInt8("right-axis flag") != 0;
    }
    settings_ = in;
    // The subscriptions decide how many series there are. Surplus stored looks are ignored, and a
    // series without one keeps its title and colour, but its right-axis flag becomes false.
    for (size_t i = 0; i < series_.size(); ++i) {
        if (i < looks.size()) {
            series_[i].Title = looks[i].first;
            series_[i].Color = Rgba::FromArgb(looks[i].second);
        }
        series_[i].RightAxis = i < right.size() && right[i];
    }
    return true;
}

void TRorazodPlot::SaveToStream(QIODevice& s) const
{
    SaveRecord(s, SaveMode);
}

// The mode is a parameter so that SameAs can write a record independent of SaveMode. The order
// must match LoadFromStream, with Top before Left. PlotKey is not stored, as loading derives it
// again.
void TRorazodPlot::SaveRecord(QIODevice& s, uint8_t saveMode) const
{
    WriteBaseRecord(s, *this);
    WriteInt32(s, Top);
    WriteInt32(s, Left);
    WriteInt32(s, Width);
    WriteInt32(s, Height);
    WriteUInt8(s, saveMode);
    WriteBool(s, Reduced);
    WriteInt32(s, int32_t(subs_.size()));
    for (const TPL4Subscription& sub : subs_) {
        WriteWideStr(s, sub.CurveName);
        WriteInt32(s, sub.Run);
        WriteDouble(s, sub.Scale);
        WriteDouble(s, sub.Offset);
        WriteDouble(s, sub.Skew);
        WriteUInt8(s, sub.Number);
    }
    if (saveMode != smDefinitions)
        writeChartBlock(s);
    if (saveMode == smData) {
        // The time column comes from the series that holds the time. The null case is harmless, as
        // without series q is 0 and the loop below never reads it.
        const TPlotSeries* timeSeries = tag_ > 0 ? &series_[size_t(tag_ - 1)] : series_.empty() ? nullptr : &series_[0];
        const qsizetype q = series_.empty() ? 0 : series_[0].Y.size();
        WriteInt32(s, int32_t(q));
        // The first series sets the number of rows. With 3 points there and 2 in the second
        // series, the third row stores 0 for the second.
        auto at = [](const QList<double>& v, qsizetype i) { return i < v.size() ? v[i] : 0.0; };
        for (qsizetype i = 0; i < q; ++i) {
            WriteSingle(s, storedFloat(at(timeSeries->X, i)));
            for (const TPlotSeries& ser : series_)
                WriteSingle(s, storedFloat(at(ser.Y, i)));
        }
    }
    // Without a chart block the titles have no other place in the record, so they follow at its
    // end.
    if (saveMode == smDefinitions)
        for (const TPlotSeries& ser : series_)
            WriteWideStr(s, ser.Title);
}

void TRorazodPlot::LoadFromStream(TStreamReader& s, TReadContext&, uint16_t version, TNodeNameList*)
{
    const bool after74 = IsAfter74(version);
    // Older files carry a plot's length in front of its base record.
    if (!after74)
        s.Int64("plot record length");
    ReadBaseRecord(s, *this, version);
    Top = s.Int32("plot top");
    Left = s.Int32("plot left");
    Width = s.Int32("plot width");
    Height = s.Int32("plot height");
    const uint8_t mode = s.UInt8("plot save mode");
    if (mode > smData)
        throw EStreamError("Unknown plot save mode " + std::to_string(mode));
    Reduced = s.UInt8("plot flag") != 0;
    const int32_t count = s.Int32("subscription count");
    // A subscription needs at least 32 bytes, so 100 bytes left allow 3. This bounds the
    // allocation before it is made.
    if (count < 0 || count > s.Left() / kMinSubscription)
        throw EStreamError("The subscription count " + std::to_string(count) +
                           " is larger than the rest of the stream can hold");

    // Read into a local first, so a record that breaks off here throws before the old
    // subscriptions and series are cleared.
    std::vector<TPL4Subscription> subs(static_cast<size_t>(count));
    for (TPL4Subscription& sub : subs) {
        sub.CurveName = s.WideStr();
        sub.Run = s.Int32("run number");
        sub.Scale = s.Double("curve scale");
        sub.Offset = s.Double("curve offset");
        sub.Skew = s.Double("curve skew");
        sub.Number = after74 ? s.UInt8("curve number") : 1;
    }
    // tag_ must be 0 before the resize: SetSubscriptionCount calls SetXSeries(0), which would
    // otherwise index the emptied series_. Clearing also gives the new series their default
    // colours.
    tag_ = 0;
    subs_.clear();
    series_.clear();
    SaveMode = mode;
    SetSubscriptionCount(count);
    subs_ = std::move(subs);

    int storedTag = 0;
    bool titlesRead = false;
    if (mode != smDefinitions) {
        const int64_t c = s.Int64("chart block size");
        if (c < 0 || c > s.Left())
            throw EStreamError("The chart block size " + std::to_string(c) + " does not fit the " +
                               std::to_string(s.Left()) + " bytes left");
        QByteArray block(qsizetype(c), Qt::Uninitialized);
        s.Bytes(block.data(), c, "chart block");
        titlesRead = readChartBlock(block, storedTag);
        if (!titlesRead)
            foreign_ = block;
        // A choice beyond the series falls back to time. It also stays 0 for a foreign block,
        // whose choice is not known.
        if (storedTag < 0 || storedTag > count)
            storedTag = 0;
    }
    if (mode == smData) {
        const int32_t q = s.Int32("point count");
        // A row holds one 4-byte time and one 4-byte value per curve. With 2 curves that is 12
        // bytes, so 120 bytes left allow 10 rows.
        if (q < 0 || q > s.Left() / (4 * (int64_t(count) + 1)))
            throw EStreamError("The point count " + std::to_string(q) +
                               " is larger than the rest of the stream can hold");
        QList<double> time(q);
        std::vector<QList<double>> ys(static_cast<size_t>(count), QList<double>(qsizetype(q), 0.0));
        for (int32_t i = 0; i < q; ++i) {
            time[i] = s.Single("point time");
            for (int32_t k = 0; k < count; ++k)
                ys[size_t(k)][i] = s.Single("point value");
        }
        for (int32_t k = 0; k < count; ++k) {
            series_[size_t(k)].X = time;
            series_[size_t(k)].Y = std::move(ys[size_t(k)]);
        }
        // The file holds plain time and values. The series start in the time state with tag_ 0,
        // and this call then does the switch and sets tag_.
        SetXSeries(storedTag);
    } else {
        // There are no points to switch, so the choice is set directly; Draw works out the Active
        // flags from it.
        tag_ = storedTag;
    }
    if (mode == smDefinitions) {
        for (TPlotSeries& ser : series_)
            ser.Title = s.WideStr();
        titlesRead = true;
    }

    CursorX = 200;
    ChartVisible = false;
    // From this version on the stored text is the curve's name and the key is derived from it.
    if (version >= 0x0704) {
        for (TPL4Subscription& sub : subs_)
            sub.PlotKey = plotKeyOf(sub.CurveName);
    } else {
        // The stored text is the plot key; the curve's name is the series
        // title, unless the chart block was another program's.
        for (size_t i = 0; i < subs_.size(); ++i) {
            // The key must take the stored text before the next step replaces CurveName with the
            // title.
            subs_[i].PlotKey = subs_[i].CurveName;
            if (titlesRead)
                subs_[i].CurveName = series_[i].Title;
        }
    }
    changed();
}

} // namespace rz
