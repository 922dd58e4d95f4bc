/*
 * Pulls the modal quantities out of a cable listing and hands six plots to the plotter. A layout
 * table for each kind says in which columns the frequency, the mode header and the numbers stand,
 * so a single scan serves all kinds. The scan goes forward once: a frequency line adds a point,
 * and the mode rows after it are filed under that latest point. The tables are turned into curves
 * only after the scan, when the number of points and modes is known.
 */
#include "postproc/studies/CableModes.h"

#include "postproc/commands/console.h"
#include "postproc/commands/list_input.h"
#include "postproc/studies/ListingSource.h"
#include "postproc/studies/ModalPlots.h"

#include <array>
#include <cmath>
#include <optional>

namespace pp {
namespace {

// Both ends belong to the range: columns 2 to 5 are compared with the four letters of "Mode".
struct Span {
    std::size_t a, b;
};

// How each kind of listing lays out its scan and which numbers it plots.
struct CableLayout {
    const char* banner1;
    const char* banner2;
    const char* title1;
    const char* speedUnit;
    Span freqMarker;
    const char* freqText;
    Span freqValue;
    Span modeHeader;
    Span modeNumber;
    std::array<Span, 10> numbers;
    int count;              // numbers in a row
    int susceptance;        // 1-based index into the numbers
    int zcReal, zcImag;
};

// The tenth span is a filler; with count 9 the row loop stops before it. Susceptance 5 picks v[4],
// read from columns 61 to 74, and the impedance parts 6 and 7 pick v[5] and v[6].
constexpr CableLayout kCable{
    "READING DATA FROM A CABLE CONSTANTS CASE", "IT IS A CABLE", "CABLE CONSTANTS", "m/s",
    {53, 61}, "frequency", {62, 77}, {2, 5}, {1, 4},
    {{{8, 18}, {19, 31}, {32, 46}, {47, 60}, {61, 74}, {75, 89}, {90, 103}, {104, 118}, {119, 131}, {0, 0}}},
    9, 5, 6, 7};

constexpr CableLayout kLine{
    "READING DATA FROM A CABLE CONSTANTS CASE", "IT IS A OH LINE", "CABLE CONSTANTS (LINES)", "m/s",
    {61, 69}, "frequency", {71, 86}, {2, 5}, {1, 4}, kCable.numbers, 9, 5, 6, 7};

// Rows here hold ten numbers, and susceptance and impedance sit one place later than in the other
// two layouts.
constexpr CableLayout kParameters{
    "READING DATA FROM A CABLE PARAMETERS CASE", "IT IS A CABLE", "CABLE PARAMETERS", "m/us",
    {14, 22}, "Frequency", {23, 37}, {3, 6}, {1, 5},
    {{{6, 18}, {19, 28}, {29, 41}, {42, 54}, {55, 67}, {68, 80}, {81, 91}, {92, 101}, {102, 114}, {115, 127}}},
    10, 6, 7, 8};

const CableLayout& layoutOf(CableKind k)
{
    switch (k) {
    case CableKind::Cable:
        return kCable;
    case CableKind::OverheadLine:
        return kLine;
    default:
        return kParameters;
    }
}

// An unreadable field becomes an empty result, so the scan can take it as the end of a table
// instead of stopping the command.
std::optional<double> realAt(const std::string& line, Span s)
{
    try {
        return readFixedReal(cols(line, s.a, s.b));
    } catch (const ListInputError&) {
        return std::nullopt;
    }
}

std::optional<int> intAt(const std::string& line, Span s)
{
    try {
        return readFixedInt(cols(line, s.a, s.b));
    } catch (const ListInputError&) {
        return std::nullopt;
    }
}

enum Quantity { Atten, Speed, Resist, React, Suscept, Imped, QuantityCount };

} // namespace

void readCableModes(CableKind kind, ListingSource& lis, const std::string& listingName, int nognu, Console& con,
                    ModalPlotter& plotter)
{
    const CableLayout& L = layoutOf(kind);
    con.print(std::string(" ") + L.banner1 + "\n");
    con.print(std::string(" ") + L.banner2 + "\n");
    lis.rewind();

    std::vector<double> freq;
    std::array<ModalTable, QuantityCount> tables;
    int modes = 0;
    bool outOfRange = false;
    while (const std::string* line = lis.next()) {
        if (cols(*line, L.freqMarker.a, L.freqMarker.b) == L.freqText) {
            // An unreadable frequency still counts the line, as the rows go by position.
            freq.push_back(realAt(*line, L.freqValue).value_or(std::nan("")));
        }
        if (cols(*line, L.modeHeader.a, L.modeHeader.b) != "Mode")
            continue;
        if (!lis.next())
            break;
        // The line that ends a table is used up here and is not tested for a frequency or a
        // header.
        while (const std::string* row = lis.next()) {
            const std::optional<int> k = intAt(*row, L.modeNumber);
            // A row needs a frequency to be filed under; mode number 0 or an unreadable one ends
            // the table.
            if (!k || *k == 0 || freq.empty())
                break;
            std::array<double, 10> v{};
            bool ok = true;
            for (int j = 0; j < L.count && ok; ++j) {
                const std::optional<double> x = realAt(*row, L.numbers[static_cast<std::size_t>(j)]);
                ok = x.has_value();
                if (ok)
                    v[static_cast<std::size_t>(j)] = *x;
            }
            if (!ok)
                break;
            // A mode number outside the range loses its row, but the rows after it are still read.
            if (*k < 1 || *k > kMaxModes) {
                outOfRange = true;
                continue;
            }
            // The last row stored decides how many curves and names are made below.
            modes = *k;
            // Rows are filed by the count of frequencies so far: after the third frequency line n
            // is 3.
            const std::size_t n = freq.size();
            tables[Atten].set(n, *k, v[0]);
            tables[Speed].set(n, *k, v[1]);
            tables[Resist].set(n, *k, v[2]);
            tables[React].set(n, *k, v[3]);
            tables[Suscept].set(n, *k, v[static_cast<std::size_t>(L.susceptance - 1)]);
            // The impedance is plotted as a magnitude: parts 3 and 4 give 5.
            tables[Imped].set(n, *k, std::hypot(v[static_cast<std::size_t>(L.zcReal - 1)],
                                                v[static_cast<std::size_t>(L.zcImag - 1)]));
        }
    }
    if (outOfRange)
        con.print(" Mode numbers outside 1 to 20 in " + listingName + " are left out.\n");
    if (freq.empty() || modes == 0) {
        con.print(" Nothing to plot in " + listingName + ": no modal quantities.\n");
        return;
    }

    struct PlotRow {
        const char* title2;
        const char* yName;
        Quantity q;
        int legend;
    };
    const PlotRow plots[] = {
        {"ATENNUATION", "dB/km", Atten, 6},
        {"SPEED", L.speedUnit, Speed, 6},
        {"CHARACTERISTIC IMPEDANCE", "Ohm", Imped, 7},
        {"MODAL RESISTANCE", "Ohm/m", Resist, 6},
        {"MODAL REACTANCE", "Ohm/m", React, 6},
        {"MODAL SUSCEPTANCE", "S/m", Suscept, 6},
    };
    const std::vector<std::string> names = modeNames(modes);
    for (const PlotRow& p : plots) {
        ParameterPlot plot;
        plot.freq = freq;
        plot.curves = tables[p.q].curves(freq.size(), modes);
        plot.title1 = L.title1;
        plot.title2 = p.title2;
        plot.xName = "Frequency (Hz)";
        plot.yName = p.yName;
        plot.names = names;
        plot.xScale = -1;
        plot.yScale = -1;
        plot.legendPos = p.legend;
        plotter.draw(plot, nognu == 0);
    }
}

} // namespace pp
