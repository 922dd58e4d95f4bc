/*
 * Turns the modal tables of one listing into frequency plots, with a single scan that serves four
 * kinds of listing through constant layouts of column positions. readModalListing picks the
 * layout, collects the frequencies and one table per plotted quantity, and then hands the plots
 * one by one to the plotter. The count of frequencies read so far is the row under which mode
 * values are stored, so a frequency line has to come before its mode table. Nothing is drawn until
 * the scan has ended.
 */
#include "postproc/studies/ModalListing.h"

#include "postproc/commands/console.h"
#include "postproc/studies/ListingSource.h"
#include "postproc/studies/ModalPlots.h"

#include <array>
#include <cmath>
#include <optional>

namespace pp {
namespace {

// A plotted quantity: number `source` of a mode row (from 1), or, for 0,
// the magnitude of the characteristic impedance from its two parts.
struct ModalPlotRow {
    const char* title2;
    const char* yName;
    int source;
    int legend;
    bool keepYScale; // takes the y-scale request as the plot before left it
};

// How each kind of listing lays out its scan and what it plots.
struct ModalLayout {
    const char* banner1; // nullptr: no banner
    const char* banner2;
    const char* title1;
    Span freqMarker;
    const char* freqText;
    Span freqValue;
    Span modeHeader;
    Span modeNumber;
    std::array<Span, 10> numbers;
    // The scan reads just the first count spans, so the {0, 0} that fills up a shorter layout is
    // not reached.
    int count; // numbers in a row
    // Places in the row counted from 1, like ModalPlotRow::source.
    int zcReal, zcImag;
    std::array<ModalPlotRow, 7> plots;
    int plotCount;
};

constexpr std::array<Span, 10> kCableNumbers{
    {{8, 18}, {19, 31}, {32, 46}, {47, 60}, {61, 74}, {75, 89}, {90, 103}, {104, 118}, {119, 131}, {0, 0}}};

// The three layouts that share these plots differ in the speed unit and in where the susceptance
// stands: number 5 of a row, or number 6 in kParameters. The empty seventh entry lies beyond their
// plotCount of 6.
constexpr std::array<ModalPlotRow, 7> cablePlots(const char* speedUnit, int susceptance)
{
    return {{{"ATENNUATION", "dB/km", 1, 6, false},
             {"SPEED", speedUnit, 2, 6, false},
             {"CHARACTERISTIC IMPEDANCE", "Ohm", 0, 7, false},
             {"MODAL RESISTANCE", "Ohm/m", 3, 6, false},
             {"MODAL REACTANCE", "Ohm/m", 4, 6, false},
             {"MODAL SUSCEPTANCE", "S/m", susceptance, 6, false},
             {}}};
}

constexpr ModalLayout kCable{
    "READING DATA FROM A CABLE CONSTANTS CASE", "IT IS A CABLE", "CABLE CONSTANTS",
    {53, 61}, "frequency", {62, 77}, {2, 5}, {1, 4}, kCableNumbers, 9, 6, 7, cablePlots("m/s", 5), 6};

constexpr ModalLayout kLine{
    "READING DATA FROM A CABLE CONSTANTS CASE", "IT IS A OH LINE", "CABLE CONSTANTS (LINES)",
    {61, 69}, "frequency", {71, 86}, {2, 5}, {1, 4}, kCableNumbers, 9, 6, 7, cablePlots("m/s", 5), 6};

constexpr ModalLayout kParameters{
    "READING DATA FROM A CABLE PARAMETERS CASE", "IT IS A CABLE", "CABLE PARAMETERS",
    {14, 22}, "Frequency", {23, 37}, {3, 6}, {1, 5},
    {{{6, 18}, {19, 28}, {29, 41}, {42, 54}, {55, 67}, {68, 80}, {81, 91}, {92, 101}, {102, 114}, {115, 127}}},
    10, 7, 8, cablePlots("m/us", 6), 6};

constexpr ModalLayout kLineConstants{
    nullptr, nullptr, "LINE CONSTANTS",
    {1, 29}, "Modal parameters at frequency", {38, 52}, {2, 5}, {1, 5},
    {{{6, 19}, {20, 33}, {34, 47}, {48, 61}, {62, 75}, {76, 89}, {90, 103}, {104, 117}, {118, 131}, {0, 0}}},
    9, 4, 5,
    {{{"ATENNUATION", "Neper/km", 9, 6, false},
      {"MODAL SPEED WITHOUT LOSSES", "km/s", 8, 6, false},
      {"MODAL SPEED WITH LOSSES", "km/s", 7, 7, false},
      {"CHARACTERISTIC MODAL IMPEDANCE", "Ohm", 0, 7, false},
      {"MODAL RESISTANCE", "Ohm/km", 1, 6, false},
      {"MODAL REACTANCE", "Ohm/km", 2, 6, true},
      {"MODAL SUSCEPTANCE", "S/km", 3, 6, true}}},
    7};

const ModalLayout& layoutOf(ModalKind k)
{
    switch (k) {
    case ModalKind::Cable:
        return kCable;
    case ModalKind::OverheadLine:
        return kLine;
    case ModalKind::CableParameters:
        return kParameters;
    default:
        return kLineConstants;
    }
}

} // namespace

void readModalListing(ModalKind kind, ListingSource& lis, const std::string& listingName, int nognu, Console& con,
                      ModalPlotter& plotter)
{
    const ModalLayout& L = layoutOf(kind);
    if (L.banner1) {
        con.print(std::string(" ") + L.banner1 + "\n");
        con.print(std::string(" ") + L.banner2 + "\n");
    }
    lis.rewind();

    std::vector<double> freq;
    std::array<ModalTable, 7> tables;
    int modes = 0;
    bool outOfRange = false;
    while (const std::string* line = lis.next()) {
        if (cols(*line, L.freqMarker.a, L.freqMarker.b) == L.freqText) {
            // An unreadable frequency still counts the line, as the rows go by position.
            freq.push_back(realAt(*line, L.freqValue).value_or(std::nan("")));
        }
        if (cols(*line, L.modeHeader.a, L.modeHeader.b) != "Mode")
            continue;
        // The line under the header is passed over without a test; a listing that ends there ends
        // the scan.
        if (!lis.next())
            break;
        // Rows run until one has no mode number, has mode 0 or holds a number that does not read.
        // That ending line is used up here, so the outer scan goes on with the line after it.
        while (const std::string* row = lis.next()) {
            const std::optional<int> k = intAt(*row, L.modeNumber);
            if (!k || *k == 0 || freq.empty())
                break;
            std::array<double, 10> v{};
            if (!readAll(*row, L.numbers.data(), static_cast<std::size_t>(L.count), v.data()))
                break;
            // Tested after the numbers, so a readable row with a mode out of range is skipped and
            // the table goes on.
            if (*k < 1 || *k > kMaxModes) {
                outOfRange = true;
                continue;
            }
            // The last mode kept, not the largest, sets how many curves are drawn; this relies on
            // rows in rising mode order.
            modes = *k;
            for (int p = 0; p < L.plotCount; ++p) {
                const int src = L.plots[static_cast<std::size_t>(p)].source;
                // Sources count from 1 and v from 0. In kCable the impedance parts are numbers 6
                // and 7, so v[5] = 3 and v[6] = 4 give 5.
                const double value = src == 0 ? std::hypot(v[static_cast<std::size_t>(L.zcReal - 1)],
                                                           v[static_cast<std::size_t>(L.zcImag - 1)])
                                              : v[static_cast<std::size_t>(src - 1)];
                // A second table under the same frequency writes over the first, as freq.size()
                // has not moved on.
                tables[static_cast<std::size_t>(p)].set(freq.size(), *k, value);
            }
        }
    }
    if (outOfRange)
        modesLeftOut(con, listingName);
    // When every mode number was out of range modes is still 0, and the listing gets both notices.
    if (freq.empty() || modes == 0) {
        nothingToPlot(con, listingName, "no modal quantities");
        return;
    }

    const std::vector<std::string> names = modeNames(modes);
    int yScale = -1;
    for (int p = 0; p < L.plotCount; ++p) {
        const ModalPlotRow& r = L.plots[static_cast<std::size_t>(p)];
        ParameterPlot plot = modalPlot(freq, tables[static_cast<std::size_t>(p)].curves(freq.size(), modes), L.title1,
                                       r.title2, r.yName, names, r.legend);
        // In kLineConstants the reactance plot starts from the request the resistance plot ended
        // with, and the susceptance plot from that of the reactance plot. The other plots keep the
        // -1 from modalPlot.
        if (r.keepYScale)
            plot.yScale = yScale;
        plotter.draw(plot, nognu == 0);
        // Read back after draw, which may have changed it.
        yScale = plot.yScale;
    }
}

} // namespace pp
