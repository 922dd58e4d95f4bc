/*
 * Goes through a JMarti listing twice with the one cursor of the ListingSource. The first pass,
 * readJMarti, looks for the comparison headers, reads the rows under each into a Comparison and
 * draws it at once as a theoretical and a fitted curve. It then calls readSacazat, which rewinds,
 * gathers the equivalent modal tables into three ModalTables and draws them after its scan. Both
 * passes number the modes by counting headers, as no mode number is read from the listing.
 */
#include "postproc/studies/JMartiListing.h"

#include "postproc/commands/console.h"
#include "postproc/studies/ListingSource.h"
#include "postproc/studies/ModalPlots.h"

#include <array>
#include <cstdio>

namespace pp {
namespace {

constexpr const char* kTitle = "JMARTI SETUP";

// "Plot of  Zc" or "Plot of  A1" with a blank after it.
bool comparisonHeader(const std::string& line, const char* quantity)
{
    // The quantity has to be two characters long: "Plot of  " fills columns 1 to 9, "Zc" columns
    // 10 and 11, and line[11] is column 12.
    return cols(line, 1, 11) == std::string("Plot of  ") + quantity && line[11] == ' ';
}

// Passes over n lines; false when the listing ends first.

std::string numbered(const char* text, int n)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%3d", text, n);
    return buf;
}

// A comparison table: theory, fitted and frequency per row, up to the row
// that ends it.
struct Comparison {
    std::vector<double> freq;
    std::vector<double> theory, fitted;
    // Points into the lines held by the ListingSource, so it is valid only while that object
    // lives.
    const std::string* end = nullptr; // the line that ended the table; nothing at the listing's end
    bool unreadable = false;          // ended by a row that does not read
};

Comparison readComparison(ListingSource& lis)
{
    static constexpr std::array<Span, 3> kFields{{{1, 10}, {11, 22}, {23, 34}}};
    Comparison c;
    while ((c.end = lis.next())) {
        std::array<double, 3> v{};
        if (!readAll(*c.end, kFields.data(), kFields.size(), v.data())) {
            c.unreadable = true;
            return c;
        }
        // A zero frequency ends the table but leaves unreadable false, so the caller keeps all the
        // rows before it.
        if (v[2] == 0)
            return c; // the zero row is not drawn
        c.theory.push_back(v[0]);
        c.fitted.push_back(v[1]);
        c.freq.push_back(v[2]);
    }
    return c;
}

void drawComparison(Comparison& c, std::size_t points, const std::string& title2, const char* yName,
                    const std::string& listingName, int nognu, Console& con, ModalPlotter& plotter)
{
    if (points == 0) {
        nothingToPlot(con, listingName, "no readable row for " + title2);
        return;
    }
    // Cuts the three columns to one length. The count must not exceed the rows read, or the resize
    // would append zeros as points.
    c.freq.resize(points);
    c.theory.resize(points);
    c.fitted.resize(points);
    ParameterPlot plot = modalPlot(c.freq, {c.theory, c.fitted}, kTitle, title2, yName, {"Theory", "Fitted"}, 7);
    plotter.draw(plot, nognu == 0);
}

} // namespace

void readJMarti(ListingSource& lis, const std::string& listingName, int nognu, Console& con, ModalPlotter& plotter)
{
    con.print(" PROGRAM TO READ MARTI SETUP RESULT\n");
    lis.rewind();
    int zc = 0, a1 = 0;
    const std::string* line = lis.next();
    while (line) {
        if (comparisonHeader(*line, "Zc")) {
            ++zc;
            // A listing that ends under a header only leaves the loop; readSacazat still runs.
            if (!skip(lis, 3))
                break;
            Comparison c = readComparison(lis);
            drawComparison(c, c.freq.size(), numbered("CHARACTERISTIC IMPEDANCE MODE: ", zc), "Ohm", listingName,
                           nognu, con, plotter);
            // The line that ended the table may open the next one.
            line = c.end;
            if (!line)
                break;
        }
        if (comparisonHeader(*line, "A1")) {
            ++a1;
            if (!skip(lis, 3))
                break;
            // Five good rows followed by an unreadable one give 4 points below; five followed by a
            // zero row give 5. The test for an empty table keeps the unsigned size from wrapping
            // round below zero.
            Comparison c = readComparison(lis);
            // A row that does not read takes the row before it along.
            const std::size_t points = c.unreadable && !c.freq.empty() ? c.freq.size() - 1 : c.freq.size();
            drawComparison(c, points, numbered("PROPAGATION FACTOR MODE: ", a1), "PU", listingName, nognu, con,
                           plotter);
            if (!c.end)
                break;
        }
        line = lis.next();
    }
    readSacazat(lis, listingName, nognu, con, plotter);
}

void readSacazat(ListingSource& lis, const std::string& listingName, int nognu, Console& con,
                 ModalPlotter& plotter)
{
    static constexpr std::array<Span, 7> kZc{{{1, 19}, {20, 37}, {38, 55}, {56, 73}, {74, 91}, {92, 109}, {110, 127}}};
    static constexpr std::array<Span, 10> kA1{
        {{1, 14}, {15, 27}, {28, 40}, {41, 53}, {54, 66}, {67, 79}, {80, 92}, {93, 105}, {106, 118}, {119, 131}}};
    // The cells a mode leaves unfilled stay 0, as the plots rely on.
    std::vector<double> freq;
    ModalTable zeq(0.0), a1eq(0.0), transit(0.0);
    int k = 0, c = 0;
    std::size_t n = 0;
    bool outOfRange = false;
    lis.rewind();
    const std::string* line = lis.next();
    bool stop = false;
    while (line && !stop) {
        if (cols(*line, 1, 12) == "Table of  Zc") {
            ++k;
            if (!skip(lis, 2))
                break;
            std::size_t j = 0;
            for (;;) {
                line = lis.next();
                // "Total" or the end of the listing ends the whole scan, while "Plot" or an
                // unreadable row ends just this mode's table. In that second case the line is kept
                // and tested as an A1 header below.
                stop = !line || cols(*line, 1, 5) == "Total";
                std::array<double, 7> v{};
                if (stop || cols(*line, 1, 4) == "Plot" || !readAll(*line, kZc.data(), kZc.size(), v.data()))
                    break;
                ++j;
                if (freq.size() < j)
                    freq.resize(j, 0.0);
                // All modes share one frequency list, so row j holds the value from the latest
                // table that reached it.
                freq[j - 1] = v[0];
                // The flag puts the message off to the end of the scan, so it comes once however
                // many rows lie beyond kMaxModes.
                if (k > kMaxModes)
                    outOfRange = true;
                zeq.set(j, k, v[2]);
            }
            // The first mode's row count sets the length of all the curves; a longer table of a
            // later mode is cut back to it when the plots are made.
            if (k == 1)
                n = j;
            if (stop)
                break;
        }
        if (cols(*line, 1, 12) == "Table of  A1") {
            ++c;
            if (!skip(lis, 2))
                break;
            std::size_t j = 0;
            std::array<double, 10> v{};
            while ((line = lis.next()) && cols(*line, 1, 4) != "Plot" &&
                   readAll(*line, kA1.data(), kA1.size(), v.data())) {
                ++j;
                if (c > kMaxModes)
                    outOfRange = true;
                // Of the ten fields only the third and the ninth are kept, yet all ten must read
                // for the row to count.
                a1eq.set(j, c, v[2]);
                transit.set(j, c, v[8]);
            }
            if (!line)
                break;
        }
        line = lis.next();
    }
    if (outOfRange)
        modesLeftOut(con, listingName);
    if (k == 0 || n == 0) {
        nothingToPlot(con, listingName, "no equivalent modal quantities");
        return;
    }
    const int modes = k < kMaxModes ? k : kMaxModes;
    const std::vector<std::string> names = modeNames(modes);
    freq.resize(n);
    const struct {
        const char* title2;
        const char* yName;
        const ModalTable& table;
    } plots[] = {{"MODAL ZEQ", "OHM", zeq}, {"MODAL A1EQ", "PU", a1eq}, {"TRANSIT TIME", "ms", transit}};
    for (const auto& p : plots) {
        ParameterPlot plot = modalPlot(freq, p.table.curves(n, modes), kTitle, p.title2, p.yName, names, 7);
        plotter.draw(plot, nognu == 0);
    }
}

} // namespace pp
