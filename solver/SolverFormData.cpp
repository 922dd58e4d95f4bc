/*
 * Turns the tables and log of a run into curves, cursor texts, CSV lines and a shortened log.
 * ResultCurves splits the row-by-row result table into one point list per column; a chart can thin
 * such a list with ChartEnvelope. The CSV and cursor functions work on TSeriesView entries, which
 * only point at their points, so those lists must outlive the call. The functions share no
 * changing state and can be called in any order.
 */
#include "SolverFormData.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "solver/SolverController.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace rz::solver {

// Builds the x values from the settings alone, then pairs them with the columns of Results. The x
// list may therefore be longer than the rows a stopped run left.
TResultCurves ResultCurves(const TSolverThread& run) {
    const TRunSettings& s = run.Settings;
    TResultCurves out;
    std::vector<double> x;
    int perOutput = 1;
    if (s.SimType == 1) {
        out.BottomTitle = QStringLiteral("Frequency [Hz]");
        perOutput = ScanValuesPerOutput(s.Output);
        x = ScanFrequencies(s);
        if (s.Fnpd >= 1) {
            out.LogAxis = true;
            out.AxisMin = s.Fmin;
            out.AxisMax = s.Fmax;
        }
    } else {
        // Type 2 runs the time loop, so it is shown as the time run it is.
        out.BottomTitle = QStringLiteral("Time [ms]");
        const int iplot = std::max(s.IPLOT, 1);
        // Counts the recorded steps, and the + 1 below adds the row at t = 0. Tmax 0.1 s, Timestep
        // 1e-6 s and IPLOT 10 give 10000 + 1 points, 0.01 ms apart. A count that is not finite or
        // is negative leaves the single point at 0, so x[0] exists in each case.
        const double n = std::nearbyint(s.Tmax / s.Timestep / iplot);
        const int c = std::isfinite(n) && n >= 0 ? static_cast<int>(std::min(n, 1e9)) + 1 : 1;
        x.resize(static_cast<std::size_t>(c));
        x[0] = 0;
        for (std::size_t i = 1; i < x.size(); ++i)
            x[i] = x[i - 1] + s.Timestep * 1000 * iplot;
    }

    const int cols = run.OutputCount;
    // The integer division drops a row that was only partly written: 10 values in 3 columns make 3
    // rows. Testing cols first avoids a division by zero.
    const std::size_t rows = cols > 0 ? std::min<std::size_t>(x.size(), run.Results.size() / static_cast<std::size_t>(cols)) : 0;
    out.Curves.resize(static_cast<std::size_t>(std::max(cols, 0)));
    for (int j = 0; j < cols; ++j) {
        TResultCurve& curve = out.Curves[static_cast<std::size_t>(j)];
        // With two values per output, columns 0 and 1 take name 0, columns 2 and 3 name 1. A
        // column without a name keeps an empty title.
        const std::size_t name = static_cast<std::size_t>(j / perOutput);
        if (name < run.OutputNames.size())
            curve.Title = MessageText(run.OutputNames[name]);
        curve.Points.reserve(static_cast<qsizetype>(rows));
        for (std::size_t i = 0; i < rows; ++i)
            curve.Points.append(QPointF(x[i], run.Results[i * static_cast<std::size_t>(cols) + static_cast<std::size_t>(j)]));
    }

    // The stopwatch readings become the time each step took; the first
    // reading has no step before it and is not shown.
    const std::size_t readings = std::min(run.Timings.size(), static_cast<std::size_t>(std::max(run.TimingCount, 0)));
    // Readings count 100 ns ticks, so a difference of 250 is 25 microseconds. TimingCount goes on
    // counting when Timings is full, hence the smaller of the two as the bound.
    for (std::size_t j = 1; j < readings; ++j)
        out.Timings.append(QPointF(static_cast<double>(j) * s.Timestep,
                                   static_cast<double>(run.Timings[j] - run.Timings[j - 1]) / 10.0));
    return out;
}

QList<QPointF> ChartEnvelope(const QList<QPointF>& points, qsizetype buckets) {
    const qsizetype n = points.size();
    // Past this test there are more than two inner points per bucket, so thinning really shortens
    // the list. It also keeps a bucket count of 0 out of the division below.
    if (buckets < 1 || n <= 2 * buckets + 2)
        return points;
    QList<QPointF> out;
    out.reserve(2 * buckets + 2);
    out.append(points.front());
    // Each bucket is the half-open range from..to. With 12 points and 3 buckets these are 1..4,
    // 4..7 and 7..11, which leaves points 0 and 11 to the appends outside the loop.
    for (qsizetype b = 0; b < buckets; ++b) {
        // Points 1 .. n-2, split as evenly as whole points allow.
        const qsizetype from = 1 + (n - 2) * b / buckets, to = 1 + (n - 2) * (b + 1) / buckets;
        if (from >= to)
            continue;
        qsizetype lo = from, hi = from;
        for (qsizetype i = from + 1; i < to; ++i) {
            // A value that is not a number is drawn as a gap: kept.
            if (!std::isfinite(points[i].y())) {
                // Setting both to i makes the bucket give this one point, and the break keeps
                // later values from replacing it.
                lo = hi = i;
                break;
            }
            if (points[i].y() < points[lo].y())
                lo = i;
            if (points[i].y() > points[hi].y())
                hi = i;
        }
        // The earlier of the two goes first, so x keeps its order; a bucket whose lowest and
        // highest point coincide adds it once.
        out.append(points[std::min(lo, hi)]);
        if (lo != hi)
            out.append(points[std::max(lo, hi)]);
    }
    out.append(points.back());
    return out;
}

namespace {

// A field of the header row: quoted when it holds the separator or a quote.
QString CsvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"'))
        return text;
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

} // namespace

QStringList CsvLines(const std::vector<TSeriesView>& series, const QString& xTitle) {
    QStringList lines;
    bool first = true;
    for (const TSeriesView& s : series) {
        // The first series to pass this test supplies the x column, which need not be the first in
        // the list.
        if (!s.Active || !s.Points)
            continue;
        if (first) {
            first = false;
            lines.reserve(s.Points->size() + 1);
            // Which column is which: the axis and the curves by their names.
            lines.append(CsvField(xTitle) + u',' + CsvField(s.Name));
            for (const QPointF& p : *s.Points)
                lines.append(QString::number(p.x(), 'g', 15) + u',' + QString::number(p.y(), 'g', 15));
            continue;
        }
        lines[0] += u',' + CsvField(s.Name);
        // A longer later series has no line for its extra points.
        const qsizetype n = std::min(lines.size() - 1, s.Points->size());
        for (qsizetype i = 0; i < n; ++i)
            lines[i + 1] += u',' + QString::number((*s.Points)[i].y(), 'g', 15);
    }
    return lines;
}

void WriteCsvFile(const std::filesystem::path& file, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += l.toLatin1();
        bytes += "\r\n";
    }
    common::writeFileAtomically(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// This is the next point at or above v, not the nearest: x values 0, 1, 2 and v = 1.2 give index
// 2. An empty list also gives 0, so a caller must check for that before indexing.
int CursorPointIndex(const QList<QPointF>& firstSeries, double v) {
    const auto it = std::find_if(firstSeries.begin(), firstSeries.end(), [v](const QPointF& p) { return !(p.x() < v); });
    return it == firstSeries.end() ? 0 : static_cast<int>(it - firstSeries.begin());
}

QString CursorNumber(double v) {
    return QString::number(v, 'g', 6);
}

std::vector<TCursorLine> CursorLines(const std::vector<TSeriesView>& series, double v) {
    std::vector<TCursorLine> out;
    if (series.empty() || !series.front().Points || series.front().Points->isEmpty())
        return out;
    const QList<QPointF>& first = *series.front().Points;
    const int c = CursorPointIndex(first, v);
    out.push_back({-1, QStringLiteral("x:") + CursorNumber(first[c].x())});
    // k counts skipped series too, so Series stays the position in the caller's list. The size
    // test keeps a series shorter than the first from being read past its end.
    for (std::size_t k = 0; k < series.size(); ++k) {
        const TSeriesView& s = series[k];
        if (s.Active && s.Points && c < s.Points->size())
            out.push_back({static_cast<int>(k), (s.Name.isEmpty() ? QString() : s.Name + QStringLiteral("  ")) +
                                                    CursorNumber((*s.Points)[c].y())});
    }
    return out;
}

namespace {

constexpr uint32_t kCurveRgb[] = {
    0x0000FF, // blue
    0xDC0000, // red
    0x00A000, // green
    0xF07800, // orange
    0xC800C8, // magenta
    0x00B4B4, // teal
    0x000000, // black
    0x8232E6, // violet
    0x969600, // olive
    0x0078FF, // azure
    0xE60078, // rose
    0x6EC800, // lime
    0x00AF5F, // sea green
    0x808080, // grey
};

} // namespace

std::size_t CurveListColours() { return std::size(kCurveRgb); }

uint32_t CurveRgb(std::size_t i) {
    if (i < std::size(kCurveRgb))
        return kCurveRgb[i];
    // HSV (h, 230, 190) to RGB.
    const double h = std::fmod(double(i - std::size(kCurveRgb)) * 137.508, 360.0) / 60.0;
    // The first curve past the list has h = 0: c is about 171.4, x is 0 and m about 18.6, which
    // gives 190, 19, 19 or 0xBE1313.
    const double v = 190, c = v * 230 / 255.0, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h) % 6) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    const auto byte = [m](double u) { return static_cast<uint32_t>(std::lround(std::clamp(u + m, 0.0, 255.0))); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

double AxisLimit(const QString& text) {
    bool ok = false;
    const QString t = text.trimmed();
    // The user's locale comes first, so a text that both locales can read takes the user's
    // meaning. Text neither can read, and infinities, end as 0.
    double v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString DiagnosisText(const std::string& log, const std::filesystem::path& listing, std::size_t keep) {
    // A large circuit's log (every element's description, the phasor
    // report) runs to hundreds of megabytes: the page shows its head and its
    // end, where the run's messages stand, and names the file that holds it
    // all.
    auto text = [](std::string_view part) {
        // Code page 1252 has one byte per character, so a cut at any byte leaves whole characters
        // to convert.
        return QString::fromStdString(common::cp1252ToUtf8(std::string(part))).replace(QStringLiteral("\r\n"),
                                                                                        QStringLiteral("\n"));
    };
    if (log.size() <= keep)
        return text(log);
    // Both cuts move to just after a line end where there is one. For 100 bytes and keep = 40,
    // line ends at 17 and 83 give head 18 and tail 84. Head is at most keep / 2 + 1 and the log is
    // longer than keep, so the two parts never overlap.
    std::size_t head = log.rfind('\n', keep / 2);
    head = head == std::string::npos ? keep / 2 : head + 1;
    std::size_t tail = log.find('\n', log.size() - keep / 2);
    tail = tail == std::string::npos ? log.size() - keep / 2 : tail + 1;
    const auto skipped = std::count(log.begin() + std::ptrdiff_t(head), log.begin() + std::ptrdiff_t(tail), '\n');
    return text(std::string_view(log).substr(0, head)) +
           QStringLiteral("\n... %1 lines left out here: the whole log is the listing file %2\n\n")
               .arg(skipped)
               .arg(QString::fromStdString(listing.string())) +
           text(std::string_view(log).substr(tail));
}

} // namespace rz::solver
