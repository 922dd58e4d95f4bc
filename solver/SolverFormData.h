#pragma once
// What the "Solver" results window shows and exports, kept apart from its
// widgets: the curves of a finished run, the timing curve, the values under
// the cursor line and the lines of a text export.
#include "solver/SolverThread.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rz::solver {

struct TResultCurve {
    QString Title;
    QList<QPointF> Points;
};

struct TResultCurves {
    QString BottomTitle;
    // A logarithmic scan: the bottom axis is logarithmic from Fmin to Fmax.
    bool LogAxis = false;
    double AxisMin = 0, AxisMax = 0;
    // One curve per result column; a scan's A columns of an output share its name.
    std::vector<TResultCurve> Curves;
    // Microseconds per step against time in seconds.
    QList<QPointF> Timings;
};

// The curves of a finished run. Only the rows Results holds are shown: a
// stopped run gives shorter curves, never values from beyond the table.
TResultCurves ResultCurves(const TSolverThread& run);

// What a chart draws of a curve of many points: per bucket of consecutive
// points (at most `buckets` of them), its lowest and its highest point in
// their order, and the curve's first and last points, so that every peak
// and dip the curve has is drawn at the chart's resolution. A curve of at
// most 2 * buckets + 2 points is drawn whole. A chart of millions of points
// holds the window for minutes and its memory many times over.
QList<QPointF> ChartEnvelope(const QList<QPointF>& points, qsizetype buckets = 4096);

// The "Diagnosis" page's text of a run's log: the whole log when it is at
// most `keep` bytes, else its head and its end with a line in between that
// says how many lines are left out and names the listing file.
QString DiagnosisText(const std::string& log, const std::filesystem::path& listing, std::size_t keep = std::size_t(2) << 20);

// One series as the chart holds it.
struct TSeriesView {
    bool Active = true;
    const QList<QPointF>* Points = nullptr;
    // The curve's name, as its legend shows it.
    QString Name;
};

// The export: a header row of `xTitle` and the active series' names, then
// the first active series gives x and y per point, every later active one
// appends its y to the line of the same point index. Numbers with '.'
// whatever the locale, so other programs read the file alike everywhere.
// No active series: no lines.
QStringList CsvLines(const std::vector<TSeriesView>& series, const QString& xTitle);
// Writes the lines (each ended by CR LF) in one piece; an empty list gives an
// empty file. Throws common::FileWriteError.
void WriteCsvFile(const std::filesystem::path& file, const QStringList& lines);

// The point of the first series the cursor stands on: the first whose x is
// not below v, 0 when every point lies below.
int CursorPointIndex(const QList<QPointF>& firstSeries, double v);

// A line of the cursor window; Series -1 is the x line (black).
struct TCursorLine {
    int Series = -1;
    QString Text;
};
// "x:" and the x of point c of the first series, then the name and the y of
// point c of every active series that has points, in series order: the
// colour alone tells no curve from another for every reader.
std::vector<TCursorLine> CursorLines(const std::vector<TSeriesView>& series, double v);

// A number as the cursor window shows it: general format, 6 digits.
QString CursorNumber(double v);

// The colour of curve i as 0xRRGGBB: the first ones of hues of their own
// (never a darker twin of another, which a reader takes for the same curve),
// then black and grey; past the list the hue turns on by the golden angle.
uint32_t CurveRgb(std::size_t i);
// How many curves take a colour of the list.
std::size_t CurveListColours();

// An axis limit typed by the user: the user's locale, else '.', else 0.
double AxisLimit(const QString& text);

} // namespace rz::solver
