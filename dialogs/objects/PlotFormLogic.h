#pragma once
// The plot object dialog without its widgets: the rows of the series grid
// and the chart settings as the dialog shows them (texts as typed), read
// from a plot object and stored back into it when the dialog ends with OK.
// The number of series changes only the dialog's rows: the object takes
// the count at OK, so leaving the dialog otherwise keeps its subscriptions.
#include <QColor>
#include <QString>

#include <vector>

namespace rz {

class TRorazodPlot;
struct TPlotChartSettings;

inline constexpr int kMaxPlotSeries = 26;

struct TPlotFormRow {
    QString Name;    // the curve name
    QString Number;  // "#": which occurrence of the name
    QString Title;   // "Name in legend"
    QString Run;
    QString Scale;
    QString Offset;
    QString Skew;
    QColor Color;
    bool Right = false;
};

struct TPlotAxisEdit {
    QString Title, Min, Max;
    bool Visible = true;
    bool Automatic = true;
    bool Grid = true;
    bool Logarithmic = false;
};

struct TPlotLegendEdit {
    QString Top, Left;
    int Align = 3;  // "Left", "Right", "Top", "Bottom"
    bool Visible = true;
    bool CheckBoxes = false;
    bool AutoPos = true;
    bool Shadow = false;
};

struct TPlotFormData {
    std::vector<TPlotFormRow> Rows;
    bool Hidden = false;
    QString HiddenVariable;
    QString Label;
    int SaveMode = 0;
    bool Reduced = false;
    bool GDIPlus = true;
    int XSeries = 0;  // 0 = time
    TPlotAxisEdit Left, Right, Bottom;
    TPlotLegendEdit Legend;
    QColor BorderColor;
    bool BorderVisible = false;
    bool Bevel3D = false;
    QColor PanelColor;
    QString Width, Height;
};

TPlotFormData PlotFormFromObject(const TRorazodPlot& plot);
// The dialog's rows grow with empty series or shrink at the end (1..26).
void SetPlotFormRows(TPlotFormData& d, int n);
// OK: the count, every row's subscription and title, the settings.
void StorePlotForm(TRorazodPlot& plot, const TPlotFormData& d);
// An axis title after the axis came to plot `curves` (the plot's curve
// names, "p:BUS-LOAD" a power): a title the program gave ("Voltage [V]")
// names their quantities, "Power [W]" or "Voltage [V], Current [A]"; a title
// of the user's, and one for curves of other kinds, stays.
QString AxisTitleFor(const QString& title, const std::vector<QString>& curves);
// "X-values": "Time" and the series names.
QStringList XSeriesChoices(const TPlotFormData& d);

// The settings page from the chart's settings, and back into them.
void ChartSettingsToForm(const TPlotChartSettings& c, TPlotFormData& d);
void FormToChartSettings(const TPlotFormData& d, TPlotChartSettings& c);

// The hint of the series grid over a header column: the "#" column explains
// itself, the others have none.
QString PlotGridHeaderHint(int column);

} // namespace rz
