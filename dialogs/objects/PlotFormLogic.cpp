/*
 * Moves a plot object's series and chart settings into a form of typed texts and back.
 * PlotFormFromObject fills the form, SetPlotFormRows resizes it without touching the plot, and
 * StorePlotForm writes it to the plot. Numbers travel as text, so they are parsed again on the way
 * back, with a fallback for text that does not parse. ChartSettingsToForm and FormToChartSettings
 * are the chart half of the two directions. Subscriptions count from 1 while form rows and chart
 * series count from 0, so the loops shift the index by one.
 */
#include "dialogs/objects/PlotFormLogic.h"

#include "common/Cp1252.h"
#include "model/Plot.h"
#include "model/ProjectHeader.h"
#include "services/gui/QtDrawTypes.h"

#include <QStringList>

#include <algorithm>

namespace rz {

namespace {

// Parses with a decimal point whatever the locale; "1,5" or an empty field does not parse and
// gives the fallback.
double number(const QString& text, double fallback)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : fallback;
}

// Whole numbers only: "2.5" does not parse and gives the fallback, not 2.
int integer(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

TPlotAxisEdit axisEdit(const TPlotAxis& a)
{
    return {a.Title, QString::number(a.Minimum), QString::number(a.Maximum), a.Visible, a.Automatic, a.Grid,
            a.Logarithmic};
}

void storeAxis(TPlotAxis& a, const TPlotAxisEdit& e)
{
    a.Title = e.Title;
    a.Automatic = e.Automatic;
    a.Logarithmic = e.Logarithmic;
    // An automatic axis keeps the limits it had and the Min and Max texts are dropped; on a fixed
    // axis an unreadable limit becomes 0.
    if (!e.Automatic) {
        a.Minimum = number(e.Min, 0);
        a.Maximum = number(e.Max, 0);
    }
    a.Visible = e.Visible;
    a.Grid = e.Grid;
}

// The key is built from the upper-case name in Windows-1252 bytes, then turned back into a QString
// without outer blanks.
QString plotKey(const QString& name)
{
    const std::string key =
        CurveNameToPlotKey(common::utf16ToCp1252(name.toUpper().toStdU16String()));
    return QString::fromStdU16String(common::cp1252ToUtf16(key)).trimmed();
}

// The titles the program gives an axis by what it plots; any other title
// is the user's and stays.
const char* const kQuantityTitles[][2] = {
    {"v", "Voltage [V]"}, {"i", "Current [A]"}, {"p", "Power [W]"}, {"e", "Energy [J]"}};

bool isProgramTitle(const QString& title)
{
    // A title may join several quantities: "Voltage [V], Current [A]" splits into two known parts
    // and counts as the program's, "Voltage [V], bus 3" does not. An empty title splits into one
    // empty part that matches nothing, so it counts as the user's.
    const QStringList parts = title.split(QStringLiteral(", "));
    return std::all_of(parts.begin(), parts.end(), [](const QString& part) {
        return std::any_of(std::begin(kQuantityTitles), std::end(kQuantityTitles),
                           [&part](const auto& q) { return part == QLatin1String(q[1]); });
    });
}

// The title of the quantities a set of curves holds ("p:BUS-LOAD" is a
// power); empty when one of them is none of these or there are none.
QString quantitiesTitle(const std::vector<QString>& curves)
{
    QStringList titles;
    for (const QString& curve : curves) {
        const qsizetype colon = curve.indexOf(QLatin1Char(':'));
        // A colon in first place leaves no kind, so ":A" is treated like a name without a colon.
        const QString kind = colon > 0 ? curve.left(colon).trimmed().toLower() : QString();
        const auto* q = std::find_if(std::begin(kQuantityTitles), std::end(kQuantityTitles),
                                     [&kind](const auto& t) { return kind == QLatin1String(t[0]); });
        if (q == std::end(kQuantityTitles))
            return {};
        // Each quantity is named once, in order of first appearance: v:A, i:B, v:C give "Voltage
        // [V], Current [A]".
        if (!titles.contains(QLatin1String((*q)[1])))
            titles << QLatin1String((*q)[1]);
    }
    return titles.join(QStringLiteral(", "));
}

} // namespace

QString AxisTitleFor(const QString& title, const std::vector<QString>& curves)
{
    if (!isProgramTitle(title))
        return title;
    const QString own = quantitiesTitle(curves);
    // An axis that has lost its last curve also gets an empty string here and keeps its title.
    return own.isEmpty() ? title : own;
}

TPlotFormData PlotFormFromObject(const TRorazodPlot& plot)
{
    TPlotFormData d;
    plot.HiddenToControls(d.Hidden, d.HiddenVariable);
    d.Label = plot.Caption;
    d.SaveMode = plot.SaveMode;
    d.Reduced = plot.Reduced;
    d.GDIPlus = plot.GetGDIPlus();
    d.XSeries = plot.GetXSeries();
    for (int i = 1; i <= plot.SubscriptionCount(); ++i) {
        const TPL4Subscription s = plot.GetSubscription(i);
        const TPlotSeries& series = plot.Series()[size_t(i - 1)];
        TPlotFormRow r;
        r.Name = s.CurveName;
        // A stored 0 is shown as 1, and StorePlotForm then writes it back as 1.
        r.Number = QString::number(s.Number == 0 ? 1 : s.Number);
        r.Title = series.Title;
        r.Run = QString::number(s.Run);
        r.Scale = QString::number(s.Scale);
        r.Offset = QString::number(s.Offset);
        r.Skew = QString::number(s.Skew);
        r.Color = ToQColor(series.Color);
        r.Right = series.RightAxis;
        d.Rows.push_back(r);
    }
    ChartSettingsToForm(plot.ChartSettings(), d);
    d.Width = QString::number(plot.Width);
    d.Height = QString::number(plot.Height);
    return d;
}

void SetPlotFormRows(TPlotFormData& d, int n)
{
    n = std::clamp(n, 0, kMaxPlotSeries);
    const size_t old = d.Rows.size();
    d.Rows.resize(size_t(n));
    // New rows get only a colour; StorePlotForm reads their empty Number, Run and Scale as 1, and
    // Offset and Skew as 0.
    for (size_t i = old; i < d.Rows.size(); ++i)
        d.Rows[i].Color = ToQColor(ChartSeriesColor(int(i)));
    // XSeries counts rows from 1, so with 3 rows left a choice of 4 has no row any more and falls
    // back to time.
    if (d.XSeries > n)
        d.XSeries = 0;
}

void StorePlotForm(TRorazodPlot& plot, const TPlotFormData& d)
{
    const int n = int(d.Rows.size());
    // The count goes first, so that subscriptions 1 to n are there when the loop below fills them.
    plot.SetSubscriptionCount(n);
    plot.HiddenFromControls(d.Hidden, d.HiddenVariable);
    plot.Caption = d.Label.trimmed();
    plot.SaveMode = uint8_t(std::clamp(d.SaveMode, 0, 2));
    plot.Reduced = d.Reduced;
    plot.SetGDIPlus(d.GDIPlus);
    for (int i = 1; i <= n; ++i) {
        const TPlotFormRow& r = d.Rows[size_t(i - 1)];
        TPL4Subscription s;
        s.CurveName = r.Name.trimmed();
        s.PlotKey = plotKey(s.CurveName);
        const int occurrence = integer(r.Number, 1);
        // Tested before the cast to a byte, where 256 would wrap to 0; anything outside 1..255
        // becomes 1.
        s.Number = uint8_t(occurrence < 1 || occurrence > 255 ? 1 : occurrence);
        s.Run = integer(r.Run, 1);
        s.Scale = number(r.Scale, 1);
        s.Offset = number(r.Offset, 0);
        s.Skew = number(r.Skew, 0);
        plot.SetSubscription(i, s);
        const QString title = r.Title.trimmed();
        plot.SetSeriesTitle(i - 1, title.isEmpty() ? s.CurveName : title);
        if (r.Color.isValid())
            plot.SetSeriesColor(i - 1, FromQColor(r.Color));
        plot.SetSeriesRightAxis(i - 1, r.Right);
    }
    // The edits go into a copy, so that the comparison below can tell whether the settings changed
    // at all.
    TPlotChartSettings c = plot.ChartSettings();
    FormToChartSettings(d, c);
    // An axis the program titled is titled by what it now plots.
    std::vector<QString> onAxis[2];
    for (const TPlotFormRow& r : d.Rows)
        if (!r.Name.trimmed().isEmpty())
            onAxis[r.Right ? 1 : 0].push_back(r.Name.trimmed());
    c.Left.Title = AxisTitleFor(c.Left.Title, onAxis[0]);
    c.Right.Title = AxisTitleFor(c.Right.Title, onAxis[1]);
    // Another X series: the bottom axis scales itself.
    if (d.XSeries != plot.GetXSeries())
        c.Bottom.Automatic = true;
    if (!(c == plot.ChartSettings()))
        plot.SetChartSettings(c);
    // Text that is no whole number leaves the size as it was.
    plot.Width = integer(d.Width, plot.Width);
    plot.Height = integer(d.Height, plot.Height);
    // Stored last, because the test for another X series above needs the plot's old value.
    plot.SetXSeries(d.XSeries);
}

void ChartSettingsToForm(const TPlotChartSettings& c, TPlotFormData& d)
{
    d.Left = axisEdit(c.Left);
    d.Right = axisEdit(c.Right);
    d.Bottom = axisEdit(c.Bottom);
    TPlotLegendEdit& l = d.Legend;
    l.Align = int(c.Legend.Align);
    l.AutoPos = !c.Legend.Custom;
    l.Top = QString::number(c.Legend.Top);
    l.Left = QString::number(c.Legend.Left);
    l.Visible = c.Legend.Visible;
    l.Shadow = c.Legend.Shadow;
    l.CheckBoxes = c.Legend.CheckBoxes;
    d.PanelColor = ToQColor(c.PanelColor);
    d.BorderColor = ToQColor(c.BorderColor);
    d.BorderVisible = c.BorderVisible;
    d.Bevel3D = c.Bevel3D;
}

void FormToChartSettings(const TPlotFormData& d, TPlotChartSettings& c)
{
    storeAxis(c.Left, d.Left);
    storeAxis(c.Right, d.Right);
    storeAxis(c.Bottom, d.Bottom);
    const TPlotLegendEdit& l = d.Legend;
    c.Legend.Align = TLegendAlign(std::clamp(l.Align, 0, int(TLegendAlign::Bottom)));
    c.Legend.Custom = !l.AutoPos;
    // The position is written only for a custom legend; an automatic one keeps its old Top and
    // Left.
    if (c.Legend.Custom) {
        c.Legend.Top = integer(l.Top, 0);
        c.Legend.Left = integer(l.Left, 0);
    }
    c.Legend.Visible = l.Visible;
    c.Legend.CheckBoxes = l.CheckBoxes;
    c.Legend.Shadow = l.Shadow;
    // An invalid QColor stands for no choice, and the old colour stays.
    if (d.PanelColor.isValid())
        c.PanelColor = FromQColor(d.PanelColor);
    if (d.BorderColor.isValid())
        c.BorderColor = FromQColor(d.BorderColor);
    c.BorderVisible = d.BorderVisible;
    c.Bevel3D = d.Bevel3D;
}

QString PlotGridHeaderHint(int column)
{
    return column == 2 ? QStringLiteral("Frequency scan; #=1 for abs/re, #=2 for ang/im, #=3 for re, #4 for im")
                       : QString();
}

QStringList XSeriesChoices(const TPlotFormData& d)
{
    // "Time" takes index 0 and row i index i + 1, so a list index is an XSeries value. Rows with a
    // blank name are listed too, which keeps the indexes in step.
    QStringList list{QStringLiteral("Time")};
    for (const TPlotFormRow& r : d.Rows)
        list.append(r.Name.trimmed());
    return list;
}

} // namespace rz
