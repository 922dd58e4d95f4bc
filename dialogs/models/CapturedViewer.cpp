/*
 * Splits captured listing text into lines and items and builds from them the shapes, axis titles
 * and info text of a plot. ModelWriteView reads a tag from the model text, and ModelViewer picks
 * by that tag how the items of a line become points; ComtradeView does the same for the recorder
 * with one fixed layout. Both read their lines through Captured, which throws EViewerLine when a
 * line is too short, so the caller gets a whole plot or none. Data values are numbered from 1,
 * items and lines from 0, and errors name lines from 1.
 */
#include "dialogs/models/CapturedViewer.h"

#include "dialogs/models/ComtradeDataLogic.h"
#include "model/ExprHelpers.h"
#include "model/RoundEven.h"
#include "model/components/COMTRADE.h"
#include "model/components/Model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz {

namespace {

// The order decides what a phase looks like: index 0 is red, 1 green and 2 blue, so phases A, B
// and C keep these colours in every plot that uses SeriesColour by phase.
constexpr unsigned kSeriesColours[25] = {
    0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x800000, 0x808080, 0x00FFFF, 0x808000,
    0xFFA500, 0x008000, 0x000080, 0xC0DCC0, 0x800080, 0x008080, 0xC0C0C0, 0xA6CAF0, 0xF5DEB3,
    0xFAF0E6, 0xD2B48C, 0xFF7F50, 0xADFF2F, 0xFFD700, 0x8A2BE2, 0x8B0000};
// Fixed colours outside the series table: grey for relay characteristics, blue for the line
// impedance, black for plots with a single curve.
constexpr unsigned kGrey = 0xAAAAAA;
constexpr unsigned kBlue = 0x0000FF;
constexpr unsigned kBlack = 0x000000;

// Control characters such as tab count as blanks too, since they all lie below the space in
// Unicode.
bool isBlank(QChar c) { return c.unicode() <= u' '; }

QChar phaseLetter(int i) { return QChar(char16_t(u'A' + i)); }

// The captured lines split into items once, with the line numbers errors name.
class Captured {
public:
    explicit Captured(const QString& text)
    {
        // Empty lines stay in the list as entries without items, so index i + 1 remains both the
        // line number in messages and the simulation number of writers that give one line a
        // simulation.
        for (const QString& l : CapturedLines(text))
            items_.push_back(CapturedItems(l));
    }
    int count() const { return int(items_.size()); }
    int size(int i) const { return int(items_[size_t(i)].size()); }
    // Item k of line i as an expression value, 0 when it does not evaluate.
    double value(int i, int k) const { return EvaluateDefault(item(i, k), 0); }
    // Item k of line i read as a plain number.
    double number(int i, int k) const
    {
        const QString t = item(i, k).trimmed();
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw EViewerLine(QStringLiteral("Line %1 of the captured results: '%2' is not a valid number.")
                                  .arg(i + 1)
                                  .arg(t),
                              i + 1);
        return v;
    }
    // Throws unless line i has at least n items.
    void need(int i, int n) const
    {
        if (size(i) < n)
            throw EViewerLine(QStringLiteral("Line %1 of the captured results has %2 items; %3 are needed.")
                                  .arg(i + 1)
                                  .arg(size(i))
                                  .arg(n),
                              i + 1);
    }

private:
    const QString& item(int i, int k) const
    {
        // Turns a missing item into an EViewerLine before the list is indexed. The 0 that value()
        // falls back to therefore stands for an item that is there but does not evaluate, not for
        // one that is absent.
        need(i, k + 1);
        return items_[size_t(i)][k];
    }
    std::vector<QStringList> items_;
};

// The gate that keeps infinite and NaN coordinates out of a shape. Callers can divide by a data
// value that may be 0 without testing it first; the point is then dropped and the curve joins its
// neighbours.
void addPoint(ViewerShape& s, double x, double y)
{
    if (std::isfinite(x) && std::isfinite(y))
        s.Points.push_back({x, y});
}

ViewerShape shape(ViewerShape::Kind kind, const QString& legend, unsigned colour)
{
    ViewerShape s;
    s.kind = kind;
    s.Legend = legend;
    s.Colour = colour;
    return s;
}

void titles(ViewerPlot& p, const QString& bottom, const QString& left)
{
    p.HasTitles = true;
    p.Bottom = bottom;
    p.Left = left;
}

// The general number format: up to 15 significant digits, no exponent
// padding.
QString generalText(double x)
{
    // Qt writes the exponent with a small e, a sign and at least two digits. The rest rewrites it:
    // 1e-06 becomes 1E-6 and 1e+20 becomes 1E20.
    QString t = QString::number(x, 'g', 15);
    const int e = int(t.indexOf(u'e'));
    if (e < 0)
        return t;
    QString mant = t.left(e);
    QString exp = t.mid(e + 1);
    QString sign;
    if (exp.startsWith(u'-'))
        sign = QStringLiteral("-");
    exp.remove(0, exp.startsWith(u'-') || exp.startsWith(u'+') ? 1 : 0);
    // The size test keeps the last digit, so an exponent of zeros alone would still leave one 0.
    while (exp.size() > 1 && exp.startsWith(u'0'))
        exp.remove(0, 1);
    return mant + u'E' + sign + exp;
}

// Builds one plot from one input. It keeps a reference to the input, which must outlive it, and
// run() moves the plot out, so an object serves for a single run.
class ModelViewer {
public:
    ModelViewer(const ModelViewInput& in, const QString& captured) : in_(in), lines_(captured) {}

    ViewerPlot run()
    {
        // The relay test looks for a part of the tag, the others for the whole of it. A tag that
        // no branch knows ends in pointTags, which then adds no shape and no titles.
        const QString tag = ModelWriteTag(in_.ModelText);
        if (tag.contains(QStringLiteral("W1RELAY")))
            relay(tag);
        else if (tag == QStringLiteral("COMTRADE"))
            comtrade();
        else if (tag == QStringLiteral("EXTRACT1") || tag == QStringLiteral("EXTRACT3"))
            extract(tag == QStringLiteral("EXTRACT3") ? 3 : 1);
        else if (tag == QStringLiteral("ENVELOPE1") || tag == QStringLiteral("ENVELOPE3"))
            envelope(tag == QStringLiteral("ENVELOPE3") ? 3 : 1);
        else
            pointTags(tag);
        return std::move(plot_);
    }

private:
    // Data item n counted from 1, or 0 when the component has no such item. A component with fewer
    // items than its tag expects thus gives a flattened or empty shape, not an access outside the
    // vector.
    double d(int n) const
    {
        return n >= 1 && n <= int(in_.Data.size()) ? in_.Data[size_t(n - 1)] : 0.0;
    }
    int q() const { return lines_.count(); }
    // A line of a writer that takes one line a simulation is empty where the
    // simulation gave none (it failed, or was not run): it has no point.
    bool empty(int i) const { return lines_.size(i) == 0; }
    // The number of data item `name` (its place when the names are not known).
    int item(const QString& name, int place) const
    {
        // The place is used just when no names are known at all. With names present and none
        // matching the result is 0, which callers must read as "no such item".
        if (in_.DataNames.isEmpty())
            return place;
        for (int n = 1; n <= int(in_.DataNames.size()); ++n)
            if (in_.DataNames[n - 1].trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return n;
        return 0;
    }

    void relay(const QString& tag)
    {
        // One measured quantity for the 67N relay, three phases for the others. A line holds an x
        // and y pair for each phase and then a flag: with three phases the pairs are items 0 to 5
        // and the flag is item 6.
        const int p = tag == QStringLiteral("W1RELAY67N") ? 1 : 3;
        std::vector<ViewerShape> traj;
        for (int s = 0; s < p; ++s)
            traj.push_back(shape(ViewerShape::Kind::Polyline, QStringLiteral("Phase ") + phaseLetter(s),
                                 SeriesColour(s)));
        for (int i = 0; i < q(); ++i) {
            lines_.need(i, 2 * p + 1);
            // A flag that rounds to 0 marks the end of the trajectory; this line and those after
            // it give no points and are not checked.
            if (roundEven(lines_.number(i, 2 * p)) == 0)
                break;
            for (int s = 0; s < p; ++s)
                addPoint(traj[size_t(s)], lines_.value(i, 2 * s), lines_.value(i, 2 * s + 1));
        }
        for (ViewerShape& s : traj)
            plot_.Shapes.push_back(std::move(s));
        characteristic(tag);
    }

    // The reference points into plot_.Shapes and holds only until the next shape is pushed, as the
    // vector may then move its elements. Finish one zone before asking for another or calling
    // lineImpedance.
    ViewerShape& trip(ViewerShape::Kind kind = ViewerShape::Kind::Polyline,
                      const QString& legend = QStringLiteral("Trip zone"))
    {
        plot_.Shapes.push_back(shape(kind, legend, kGrey));
        return plot_.Shapes.back();
    }

    void lineImpedance(double r, double x)
    {
        ViewerShape s = shape(ViewerShape::Kind::Polyline, QStringLiteral("line imp."), kBlue);
        s.pen = ViewerShape::Pen::DashDot;
        addPoint(s, 0, 0);
        addPoint(s, r, x);
        plot_.Shapes.push_back(std::move(s));
    }

    // Adds the relay's own curve, computed from the data items alone, after the measured
    // trajectories. The numbers passed to d() are the places of the settings in the component's
    // data; a relay tag without a branch here gets no curve and no titles.
    void characteristic(const QString& tag)
    {
        if (tag == QStringLiteral("W1RELAY51")) {
            // A definite-time step: down at current d(1) from ten times the delay to the delay
            // d(2), then level out to ten times the current.
            ViewerShape& s = trip();
            addPoint(s, d(1), 10 * d(2));
            addPoint(s, d(1), d(2));
            addPoint(s, 10 * d(1), d(2));
            titles(plot_, QStringLiteral("Is [A]"), QStringLiteral("t [s]"));
        } else if (tag == QStringLiteral("W1RELAY51I")) {
            ViewerShape& s = trip();
            // The x values run from 1.09 to 10 times d(1), so 100 A gives 109 A to 1000 A.
            // Starting above d(1) matters because at x = d(1) the power is 1 and the divisor 0.
            for (int k = 1; k <= 100; ++k) {
                const double x = d(1) * (1 + 0.09 * k);
                addPoint(s, x, d(2) * (d(3) / (std::pow(x / d(1), d(5)) - 1) + d(4)));
            }
            titles(plot_, QStringLiteral("Is [A]"), QStringLiteral("t [s]"));
        } else if (tag == QStringLiteral("W1RELAY21P")) {
            for (int z = 0; z < 3; ++z) {
                ViewerShape& s = trip(ViewerShape::Kind::Polygon, QStringLiteral("Zone %1").arg(z + 1));
                // Four corners of two items each make eight items a zone: zone 1 uses items 4 to
                // 11, zone 2 items 12 to 19 and zone 3 items 20 to 27. The line impedance follows
                // in 28 and 29.
                for (int k = 0; k < 4; ++k)
                    addPoint(s, d(8 * z + 2 * k + 4), d(8 * z + 2 * k + 5));
            }
            lineImpedance(d(28), d(29));
            titles(plot_, QStringLiteral("R [ohm]"), QStringLiteral("X [ohm]"));
        } else if (tag == QStringLiteral("W1RELAY21C")) {
            const double phi = std::atan2(d(14), d(13));
            // Zone 3 is added first and zone 1 last. Each takes three items, centre x, centre y
            // and radius, so zone 1 reads 4 to 6 and zone 3 reads 10 to 12.
            for (int z = 2; z >= 0; --z) {
                double cx = d(3 * z + 4), cy = d(3 * z + 5);
                const double r = d(3 * z + 6);
                // A negative centre x is a mark, not a coordinate: the centre then lies at
                // distance r along the line angle, which makes the circle pass through the origin.
                // With a line of 3 + j4 ohm and r = 5 the centre is (3, 4).
                if (cx < 0) {
                    cx = r * std::cos(phi);
                    cy = r * std::sin(phi);
                }
                ViewerShape& s = trip(ViewerShape::Kind::Ellipse, QStringLiteral("Zone %1").arg(z + 1));
                // An ellipse is given by two opposite corners of its bounding box, upper left and
                // lower right.
                addPoint(s, cx - r, cy + r);
                addPoint(s, cx + r, cy - r);
            }
            lineImpedance(d(13), d(14));
            titles(plot_, QStringLiteral("R [ohm]"), QStringLiteral("X [ohm]"));
        } else if (tag == QStringLiteral("W1RELAY87T") || tag == QStringLiteral("W1RELAY87L")) {
            ViewerShape& s = trip();
            // Two slopes that meet at d(4). With slopes d(1) = 0.2 and d(2) = 0.5, offset d(3) = 1
            // and d(4) = 10 the points are (0, 1), (10, 3) and (20, 8).
            addPoint(s, 0, d(3));
            addPoint(s, d(4), d(3) + d(1) * d(4));
            addPoint(s, 2 * d(4), d(3) + d(1) * d(4) + d(2) * d(4));
            titles(plot_, QStringLiteral("I restraint [A]"), QStringLiteral("I difference [A]"));
        } else if (tag == QStringLiteral("W1RELAY27") || tag == QStringLiteral("W1RELAY59")) {
            // The same staircase serves both relays and only its outer end differs: undervoltage
            // starts at 0 pu, overvoltage at 2 pu. Voltages are held in percent, so d(3) = 50 puts
            // the first step at 0.5 pu; the curve ends at 60 s.
            const double x0 = tag == QStringLiteral("W1RELAY27") ? 0 : 2;
            ViewerShape& s = trip();
            addPoint(s, x0, d(5));
            addPoint(s, d(3) / 100, d(5));
            addPoint(s, d(3) / 100, d(4));
            addPoint(s, d(2) / 100, d(4));
            addPoint(s, d(2) / 100, 60);
            titles(plot_, QStringLiteral("Voltage [pu]"), QStringLiteral("Time [sec]"));
        } else if (tag == QStringLiteral("W1RELAY81")) {
            // Two staircases. The first starts at d(1) + d(2), the second at 0, and each steps at
            // d(k + 2) from delay d(6) to d(5) and at d(k) up to 60 s. With 51 and 49 Hz the outer
            // ends are at 100 and 0.
            for (int k = 1; k <= 2; ++k) {
                ViewerShape& s = trip();
                addPoint(s, k == 1 ? d(1) + d(2) : 0, d(6));
                addPoint(s, d(k + 2), d(6));
                addPoint(s, d(k + 2), d(5));
                addPoint(s, d(k), d(5));
                addPoint(s, d(k), 60);
            }
            titles(plot_, QStringLiteral("Frequency [Hz]"), QStringLiteral("Time [sec]"));
        } else if (tag == QStringLiteral("W1RELAY67N")) {
            const double r = d(4);
            const double deg = std::numbers::pi / 180;
            ViewerShape& s = trip();
            // The outline comes in along the ray at angle d(6) from three times the radius,
            // follows the arc of radius d(4) to angle d(5) in 100 steps, and leaves along that
            // ray. The angles are in degrees.
            addPoint(s, 3 * r * std::cos(d(6) * deg), 3 * r * std::sin(d(6) * deg));
            for (int k = 0; k <= 100; ++k) {
                const double a = (d(6) + (d(5) - d(6)) * k / 100) * deg;
                addPoint(s, r * std::cos(a), r * std::sin(a));
            }
            addPoint(s, 3 * r * std::cos(d(5) * deg), 3 * r * std::sin(d(5) * deg));
            titles(plot_, QStringLiteral("I0 real [A]"), QStringLiteral("I0 imag [A]"));
        }
    }

    void comtrade()
    {
        // The counts come from data values, which may hold anything: no more
        // channels than the recorder's data form holds.
        const int mul = in_.KindKey == QStringLiteral("COMTRADE") ? 3 : 1;
        // Dividing the limit by mul before the counts are scaled keeps the total within the limit
        // after the multiplication by three.
        const int most = ComtradeDataFormLogic::kMaxChannels / mul;
        const int analog = mul * std::clamp(roundEven(d(2)), -most, most);
        // Rounds the sum of the two counts, analog channels first. For the kind COMTRADE, d(2) = 1
        // and d(3) = 1 give analog = 3 and n = 6, so the series are Analog 1 to 3 and Digital 1 to
        // 3.
        const int n = mul * std::clamp(roundEven(d(2) + d(3)), 0, most);
        // The rate is the last data item but one. If it is 0 or absent, the division below gives
        // no finite time and addPoint drops the points.
        const double rate = d(int(in_.Data.size()) - 1);
        std::vector<ViewerShape> series;
        for (int s = 0; s < n; ++s)
            series.push_back(shape(ViewerShape::Kind::Polyline,
                                   s < analog ? QStringLiteral("Analog %1").arg(s + 1)
                                              : QStringLiteral("Digital %1").arg(s - std::max(analog, 0) + 1),
                                   SeriesColour(s)));
        for (int i = 0; i < q(); ++i) {
            if (n > 0)
                lines_.need(i, n + 2);
            for (int s = 0; s < n; ++s)
                addPoint(series[size_t(s)], lines_.value(i, 1) / rate, lines_.value(i, s + 2));
        }
        for (ViewerShape& s : series)
            plot_.Shapes.push_back(std::move(s));
        titles(plot_, QStringLiteral("Time"), QStringLiteral("Signal"));
    }

    void extract(int n)
    {
        // The x item, when written, follows the values of the phases. A line "1.2,1.3,1.1,50" puts
        // phase A at (50, 1.2) if data 1 is variable; otherwise x is the line number.
        const int xItem = n == 3 ? 3 : 1;
        for (int s = 0; s < n; ++s) {
            ViewerShape sh = shape(ViewerShape::Kind::Polyline, in_.Node1Name + phaseLetter(s), SeriesColour(s));
            for (int i = 0; i < q(); ++i) {
                // A skipped line still counts in i, so the simulations after it keep their own
                // numbers as x.
                if (empty(i))
                    continue;
                lines_.need(i, s + 1);
                const double x = in_.Data1IsVariable && lines_.size(i) > xItem ? lines_.value(i, xItem) : i + 1;
                addPoint(sh, x, lines_.value(i, s));
            }
            plot_.Shapes.push_back(std::move(sh));
        }
        titles(plot_, in_.Data1IsVariable ? in_.Data1Text : QStringLiteral("KNT"), in_.Node1Name);
    }

    void envelope(int n)
    {
        for (int s = 0; s < n; ++s) {
            ViewerShape sh =
                shape(ViewerShape::Kind::Polyline, QStringLiteral("Phase ") + phaseLetter(s), SeriesColour(s));
            // Each phase has its own x and y pair: phase B reads items 2 and 3. Empty lines are
            // not skipped here, so one of them raises the error for too few items.
            for (int i = 0; i < q(); ++i)
                addPoint(sh, lines_.value(i, 2 * s), lines_.value(i, 2 * s + 1));
            plot_.Shapes.push_back(std::move(sh));
        }
        titles(plot_, QStringLiteral("Time"), QStringLiteral("Signal"));
    }

    void pointTags(const QString& tag)
    {
        // The x of a line without its own is its simulation number.
        std::vector<ViewerPoint> pts;
        // The line index of each point. Once empty lines are skipped, a place in pts no longer
        // tells the simulation number.
        std::vector<int> at;
        for (int i = 0; i < q(); ++i) {
            // For WRITEPHASOR an empty line goes on to need(), which throws. This keeps pts as
            // long as the lines, and the phasor loop below relies on that when it indexes pts by
            // line.
            if (empty(i) && tag != QStringLiteral("WRITEPHASOR"))
                continue;
            lines_.need(i, 1);
            const double y = lines_.value(i, 0);
            // The first item is y and the second, if there is one, is x.
            pts.push_back({lines_.size(i) == 1 ? double(i + 1) : lines_.value(i, 1), y});
            at.push_back(i);
        }
        if (tag == QStringLiteral("WRITEPHASOR")) {
            for (int i = 0; i < q(); ++i) {
                ViewerShape s = shape(ViewerShape::Kind::Arrow, in_.Node1Name + phaseLetter(i), SeriesColour(i));
                s.Points.push_back({0, 0});
                addPoint(s, pts[size_t(i)].X, pts[size_t(i)].Y);
                plot_.Shapes.push_back(std::move(s));
            }
            titles(plot_, QStringLiteral("Re(") + in_.Node1Name + u')', QStringLiteral("Im(") + in_.Node2Name + u')');
        } else if (tag == QStringLiteral("WRITEMAXMIN")) {
            const QString legend = in_.Data1IsVariable ? in_.Data1Text : QStringLiteral("KNT");
            ViewerShape s = shape(ViewerShape::Kind::Polyline, legend, kBlack);
            for (size_t k = 0; k < pts.size(); ++k)
                addPoint(s, in_.Data1IsVariable ? pts[k].X : double(at[k] + 1), pts[k].Y);
            plot_.Shapes.push_back(std::move(s));
            titles(plot_, legend, in_.Node1Name);
        } else if (tag == QStringLiteral("WRITESCREEN")) {
            ViewerShape s = shape(ViewerShape::Kind::Polyline, QString(), kBlack);
            for (const ViewerPoint& p : pts)
                addPoint(s, p.X, p.Y);
            plot_.Shapes.push_back(std::move(s));
            titles(plot_, QStringLiteral("KNT"), in_.Node1Name);
        } else if (tag == QStringLiteral("WRITEMONTECARLO")) {
            monteCarlo(pts);
        }
    }

    // A histogram of |y| over the simulations that gave a value: the
    // largest value split into Round(bins) bins, each the share of those
    // simulations in it; with no spread or no bins every line counts in one
    // bin at 0. The bins and the withstand voltage [kV] are the items so
    // named; a component without a withstand item compares none (its last
    // item is the listing block's number, no voltage).
    void monteCarlo(const std::vector<ViewerPoint>& pts)
    {
        // The places 1 and 4 apply only when the component gave no names. A missing "Bins" then
        // falls back to item 1, while a missing "Withstand" stays 0 and switches the comparison
        // off.
        const int binsItem = item(QStringLiteral("Bins"), 1);
        const int withstandItem = item(QStringLiteral("Withstand"), 4);
        const double b = d(binsItem > 0 ? binsItem : 1);
        const int n = int(pts.size());
        double m = 0;
        for (const ViewerPoint& p : pts)
            m = std::max(m, std::fabs(p.Y));
        int bins = roundEven(b);
        // The width uses the unrounded b. With b = 0 it is not finite, and the test below then
        // chooses the single bin.
        const double w = m / b;
        const bool oneBin = m == 0 || bins < 1 || !std::isfinite(w) || w <= 0;
        if (oneBin)
            bins = 1;
        // The bin count comes from a data value of any size, so it is capped before it sizes the
        // vector.
        bins = std::min(bins, 1000000);
        std::vector<double> count(size_t(bins), 0.0);
        int violations = 0;
        for (const ViewerPoint& p : pts) {
            const double y = std::fabs(p.Y);
            int j = 0;
            if (!oneBin) {
                const double t = std::trunc(y / w);
                // The largest value would fall one bin past the end and is put into the last one.
                // With m = 2000 and 10 bins the width is 200: 1000 goes to bin 5, and 2000 gives t
                // = 10 and goes to bin 9.
                j = t >= bins - 1 ? bins - 1 : int(t);
            }
            count[size_t(j)] += 1.0 / n;
            // The results are in volts and the setting in kilovolts. A value equal to the
            // withstand voltage is no violation.
            if (withstandItem > 0 && y > 1000 * d(withstandItem))
                ++violations;
        }
        ViewerShape s = shape(ViewerShape::Kind::Polyline, QStringLiteral("N"), kBlack);
        // A bin is drawn at its lower edge. With no points at all the curve is the single point
        // (0, 0).
        for (int j = 0; j < bins; ++j)
            addPoint(s, oneBin ? 0.0 : j * w, count[size_t(j)]);
        plot_.Shapes.push_back(std::move(s));
        plot_.Info = withstandItem > 0 ? QStringLiteral("Withstand voltage violation ratio is ") +
                                             generalText(n > 0 ? double(violations) / n : 0.0)
                                       : QStringLiteral("No withstand voltage is given: the component has no item "
                                                        "Withstand [kV].");
        // What each simulation wrote is the extreme voltage at node 1 in
        // volts; a bin's height is the share of the simulations in it.
        const QString node = in_.Node1Name.trimmed();
        titles(plot_,
               node.isEmpty() ? QStringLiteral("Peak voltage [V]")
                              : QStringLiteral("Peak voltage at %1 [V]").arg(node),
               QStringLiteral("Share of simulations [-]"));
    }

    const ModelViewInput& in_;
    Captured lines_;
    ViewerPlot plot_;
};

} // namespace

unsigned SeriesColour(int index)
{
    const int n = int(std::size(kSeriesColours));
    // The second modulo brings a negative index into range: -1 gives 24, and 25 starts again at 0.
    return kSeriesColours[((index % n) + n) % n];
}

QStringList CapturedLines(const QString& text)
{
    QStringList lines;
    const int n = int(text.size());
    int start = 0;
    for (int p = 0; p < n; ++p) {
        const QChar c = text[p];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, p - start);
        // A carriage return followed by a line feed is one break. Taken as two it would add an
        // empty line after each line and shift all line numbers.
        if (c == u'\r' && p + 1 < n && text[p + 1] == u'\n')
            ++p;
        start = p + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QStringList CapturedItems(const QString& line)
{
    QStringList items;
    const int n = int(line.size());
    int p = 0;
    // Leading blanks do not make an empty first item, whereas a leading comma does.
    while (p < n && isBlank(line[p]))
        ++p;
    while (p < n) {
        QString item;
        if (line[p] == u'"') {
            ++p;
            while (p < n) {
                if (line[p] == u'"') {
                    // Two quotes inside a quoted item stand for one, so "a""b" reads as a"b. An
                    // item whose closing quote is missing takes the rest of the line.
                    if (p + 1 < n && line[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += line[p++];
            }
        } else {
            const int start = p;
            while (p < n && !isBlank(line[p]) && line[p] != u',')
                ++p;
            item = line.mid(start, p - start);
        }
        items << item;
        while (p < n && isBlank(line[p]))
            ++p;
        // At most one comma is taken after an item, so a second comma is met at the start of the
        // next round and gives an empty item: "1,,2" has three. A comma as the very last character
        // adds its empty item here because the loop ends.
        if (p < n && line[p] == u',') {
            if (p + 1 >= n)
                items << QString();
            do
                ++p;
            while (p < n && isBlank(line[p]));
        }
    }
    return items;
}

ModelViewInput ModelViewInputOf(const TRorazodModel& comp)
{
    ModelViewInput in;
    in.ModelText = QString::fromLatin1(comp.DataString);
    in.KindKey = comp.MemberName();
    for (int n = 1; n <= comp.DataCount(); ++n) {
        in.Data.push_back(comp.GetDataValue(n));
        const TData* item = comp.GetData(n);
        // A missing item still adds an empty name, which keeps the names in step with Data.
        in.DataNames << (item ? item->Name.get() : QString());
    }
    if (comp.DataCount() >= 1) {
        in.Data1IsVariable = comp.IsDataVariable(1);
        in.Data1Text = comp.GetDataText(1);
    }
    in.Node1Name = comp.GetNodeRawName(1).trimmed();
    in.Node2Name = comp.GetNodeRawName(2).trimmed();
    return in;
}

QString ModelWriteTag(const QString& modelText)
{
    // The search is case-sensitive although the tag itself is not. A model text with 'BEGIN WRITE
    // @WriteMaxMin' gives WRITEMAXMIN; without a closing apostrophe there is no tag.
    static const QString key = QStringLiteral("BEGIN WRITE @");
    const qsizetype p = modelText.indexOf(key);
    if (p < 0)
        return {};
    const qsizetype from = p + key.size();
    const qsizetype e = modelText.indexOf(u'\'', from);
    if (e < 0)
        return {};
    return modelText.mid(from, e - from).trimmed().toUpper();
}

ViewerPlot ModelWriteView(const ModelViewInput& in, const QString& captured)
{
    return ModelViewer(in, captured).run();
}

ComtradeViewInput ComtradeViewInputOf(const TRorazodCOMTRADE& comp)
{
    ComtradeViewInput in;
    for (int i = 1; i <= comp.AnalogCount(); ++i) {
        const TAChannel c = comp.GetAnalogChannel(i);
        in.Analogs.push_back({c.a, c.b});
    }
    in.DigitalCount = comp.DigitalCount();
    return in;
}

ViewerPlot ComtradeView(const ComtradeViewInput& in, const QString& captured)
{
    const Captured lines(captured);
    // Analog channels take their places first and digital ones share what is left of the limit, so
    // n never exceeds kMaxChannels.
    const int analog = std::min(int(in.Analogs.size()), ComtradeDataFormLogic::kMaxChannels);
    const int n = analog + std::clamp(in.DigitalCount, 0, ComtradeDataFormLogic::kMaxChannels - analog);
    std::vector<ViewerShape> series;
    for (int s = 0; s < n; ++s)
        series.push_back(shape(ViewerShape::Kind::Polyline,
                               s < analog ? QStringLiteral("Analog %1").arg(s + 1)
                                          : QStringLiteral("Digital %1").arg(s - analog + 1),
                               SeriesColour(s)));
    for (int i = 0; i < lines.count(); ++i) {
        // One item for the time and one for each channel. Here the time is used as written,
        // without the rate that comtrade() divides by.
        lines.need(i, n + 1);
        const double t = lines.value(i, 0);
        for (int s = 0; s < n; ++s) {
            double y = lines.value(i, s + 1);
            // Only analog items are scaled: a = 2 and b = 1 turn an item of 3 into 7.
            if (s < analog)
                y = in.Analogs[size_t(s)].a * y + in.Analogs[size_t(s)].b;
            addPoint(series[size_t(s)], t, y);
        }
    }
    ViewerPlot plot;
    plot.Shapes = std::move(series);
    titles(plot, QStringLiteral("Time"), QStringLiteral("Signal"));
    return plot;
}

QString TimeMultiplierText(double multiplier)
{
    if (multiplier == 0)
        multiplier = 1;
    return generalText(multiplier);
}

double TimeMultiplierOfText(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // An entered 0 is accepted and returned as 0; TimeMultiplierText shows it as 1 the next time.
    return ok && std::isfinite(v) && v >= 0 ? v : 1e-6;
}

} // namespace rz
