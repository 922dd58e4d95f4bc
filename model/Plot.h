#pragma once
// A plot object: a rectangle of the circuit in which a chart shows curves of
// the engine's plot file. The model keeps the chart's data only (the curves'
// subscriptions and points, their titles and colours, the X-axis choice and
// the stored settings); the window layer shows it through a chart peer that
// the circuit's chart host makes, so the model stays free of widgets.
#include "model/Objects.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace rz {

// One curve of a plot: which plot-file variable, of which run, and how its
// values are transformed.
struct TPL4Subscription {
    QString CurveName;
    QString PlotKey;
    int32_t Run = 1;
    // Which occurrence of the curve in the plot file's variable list, 1 = the first.
    uint8_t Number = 1;
    double Scale = 1.0;
    double Offset = 0;
    double Skew = 0;
    bool operator==(const TPL4Subscription&) const = default;
};

// One series of a chart. X holds the time axis unless another series was
// chosen as X axis (then the Y values of that series).
struct TPlotSeries {
    QString Title;
    Rgba Color;
    QList<double> X;
    QList<double> Y;
    bool Active = true;
    bool DrawAllPoints = true;
    // Drawn against the right axis instead of the left one.
    bool RightAxis = false;
    bool operator==(const TPlotSeries&) const = default;
};

struct TPlotAxis {
    QString Title;
    bool Visible = true;
    bool Automatic = true;
    double Minimum = 0;
    double Maximum = 0;
    bool Grid = true;
    bool Logarithmic = false;
    bool operator==(const TPlotAxis&) const = default;
};

enum class TLegendAlign : uint8_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };

struct TPlotLegend {
    bool Visible = true;
    TLegendAlign Align = TLegendAlign::Bottom;
    // A legend at a place of its own: Top and Left in chart pixels.
    bool Custom = false;
    int32_t Top = 0;
    int32_t Left = 0;
    // A check box in front of each entry switches its series.
    bool CheckBoxes = false;
    bool Shadow = false;
    bool operator==(const TPlotLegend&) const = default;
};

// The chart settings a plot keeps in its chart block.
struct TPlotChartSettings {
    QString Title;
    TPlotLegend Legend;
    TPlotAxis Bottom;
    TPlotAxis Left;
    TPlotAxis Right;
    Rgba BorderColor{0, 0, 0};
    bool BorderVisible = false;
    // A raised outer bevel around the chart.
    bool Bevel3D = false;
    Rgba PanelColor{255, 255, 255};
    bool operator==(const TPlotChartSettings&) const = default;
};

// The look every new chart starts from (the main window's chart template).
TPlotChartSettings ChartTemplateSettings();
// The template's series colours, repeated after the twelfth.
Rgba ChartSeriesColor(int index);

class TRorazodPlot;

// The window side of one plot's chart: a chart widget with its cursor window.
// It belongs to the plot and goes with it.
class PlotChartPeer {
public:
    virtual ~PlotChartPeer() = default;
    // Shows the chart over r, given in the virtual coordinates of the
    // window's own drawing context g.
    virtual void Show(ObjectCanvas& g, const Rect& r) = 0;
    virtual void Hide() = 0;
    // Paints the chart into another drawing context (printing, export) in r,
    // given in g's virtual coordinates.
    virtual void Render(ObjectCanvas& g, const Rect& r) = 0;
};

// What a circuit window offers its plots; a circuit without a window has none.
class PlotChartHost {
public:
    virtual ~PlotChartHost() = default;
    // True for the window's own drawing context, where chart widgets live.
    virtual bool IsWindowCanvas(const ObjectCanvas& g) const = 0;
    virtual std::unique_ptr<PlotChartPeer> CreatePeer(TRorazodPlot& plot) = 0;
};

// The bar along the right edge of a plot on the window, in virtual units.
inline constexpr int kPlotBarWidth = 16;

class TRorazodPlot : public TRorazodObject {
public:
    enum : uint8_t { smDefinitions = 0, smSettings = 1, smData = 2 };

    explicit TRorazodPlot(TRorazodCustomList* ownerList);
    ~TRorazodPlot() override;

    int32_t Top = 0;
    int32_t Left = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t SaveMode = smDefinitions;
    bool Reduced = false;
    bool CursorOn = false;
    // The cursor line's X in chart pixels.
    int32_t CursorX = 200;
    // The chart widget is shown on the window, and takes input.
    bool ChartVisible = false;
    bool ChartEnabled = true;
    // The name of the cursor window ("Plot" and the Left the plot had when made).
    QString CursorWindowName;

    // The curves are a previous run's, shown marked while a new run goes
    // (and while its messages wait for an answer); never stored.
    bool PreviousRun() const { return previousRun_; }
    void SetPreviousRun(bool on);

    // ---- subscriptions and series (series i shows subscription i + 1)
    int SubscriptionCount() const { return int(subs_.size()); }
    void SetSubscriptionCount(int n);
    // 1-based; outside the count an empty subscription.
    TPL4Subscription GetSubscription(int i) const;
    // 1-based; grows the count when needed, ignores i < 1.
    void SetSubscription(int i, const TPL4Subscription& s);
    const std::vector<TPlotSeries>& Series() const { return series_; }
    // Loads a curve's points (0-based series); both lists the same length.
    void SetSeriesPoints(int i, QList<double> x, QList<double> y);
    void ClearSeriesPoints();

    // 0 = time, k = subscription k gives the X values.
    int GetXSeries() const { return tag_; }
    void SetXSeries(int k);

    // ---- chart settings
    const TPlotChartSettings& ChartSettings() const { return settings_; }
    // Editing the chart's look drops a chart block of another program.
    void SetChartSettings(const TPlotChartSettings& s);
    void SetSeriesTitle(int i, const QString& title);  // 0-based
    void SetSeriesColor(int i, Rgba c);              // 0-based
    void SetSeriesRightAxis(int i, bool right);        // 0-based
    // A chart block read from a stream that is not ours, written back as it
    // was until the chart is edited; empty otherwise.
    const QByteArray& ForeignChartBlock() const { return foreign_; }
    // Kept for the record, without effect on drawing.
    bool GetGDIPlus() const { return gdiPlus_; }
    void SetGDIPlus(bool on) { gdiPlus_ = on; }

    // (Left, Top); the virtual GetPosition gives the centre.
    QPoint TopLeft() const { return {Left, Top}; }
    void SetPosition(QPoint p);

    // Counts every change the chart peer must show.
    uint64_t Revision() const { return revision_; }
    PlotChartPeer* Peer() const { return peer_.get(); }

    void Draw(ObjectCanvas& g, int nodeSize, int mode) override;
    void Assign(const TRorazodObject& source, bool deep = false) override;
    std::unique_ptr<TRorazodObject> Clone() const override;
    void MoveBy(QPoint delta, bool snap) override;
    void MoveHandle(QPoint newPt, QPoint oldPt, int handle) override;
    void SnapToGrid() override;
    Rect GetBounds() const override;
    QPoint GetPosition() const override;
    Rect GetLabelRect(ObjectCanvas& g, int index) const override;
    int HitTest(ObjectCanvas& g, QPoint p, int& part, int size) override;
    bool HitLabel(ObjectCanvas& g, QPoint p, int& index) override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    bool SameAs(const TRorazodObject& other) const override;

    // The record as it would be stored with the given save mode.
    void SaveRecord(QIODevice& s, uint8_t saveMode) const;

private:
    void changed() { ++revision_; }
    void chartEdited();
    void drawFrame(ObjectCanvas& g, int mode);
    void drawBar(ObjectCanvas& g);
    PlotChartPeer* peer();
    void writeChartBlock(QIODevice& s) const;
    // Parses a chart block; false when it is not ours. The stored X-axis
    // choice comes back in tag.
    bool readChartBlock(const QByteArray& block, int& tag);

    std::vector<TPL4Subscription> subs_;
    std::vector<TPlotSeries> series_;
    TPlotChartSettings settings_;
    QByteArray foreign_;
    int tag_ = 0;
    bool gdiPlus_ = true;
    bool previousRun_ = false;
    uint64_t revision_ = 0;
    std::unique_ptr<PlotChartPeer> peer_;
};

void RegisterPlotClass();

} // namespace rz
