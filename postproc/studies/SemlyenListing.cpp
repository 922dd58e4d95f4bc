/*
 * Reads the exact and approximated modal tables of a Semlyen setup, converts them to kilometres
 * and draws each variant alone and both together. SemlyenReader::read walks the listing after its
 * start marker, trying each line against a fixed series of tests. A table reader returns the line
 * to go on with, and a position in that series tells where testing resumes. The unit found in a
 * propagation header applies to all values, so scaling waits until the listing has been read.
 * readSemlyen then builds the plots from the filled reader.
 */
#include "postproc/studies/SemlyenListing.h"

#include "postproc/commands/console.h"
#include "postproc/studies/ListingSource.h"
#include "postproc/studies/ModalPlots.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace pp {
namespace {

constexpr double kKmPerMile = 1.6093;
constexpr double kKmPerMetre = 0.001;
// Both variants side by side fill the 20 curves of a plot.
constexpr int kCombinedModes = 10;

// The values index Variant::q, so kQuantities has to stay last. An impedance table fills the first
// three entries and a propagation table the other four.
enum Quantity { R, X, B, Alfa, Beta, Attenuation, Speed, kQuantities };

// One variant (exact or approximated) of every quantity, as the listing
// gives it; the kilometre factor is applied once the unit is known.
struct Variant {
    std::array<ModalTable, kQuantities> q;
};

// The column of the word "Mode" is what tells the two kinds of table apart.
bool impedanceHeader(const std::string& l) { return cols(l, 2, 5) == "Mode"; }
bool propagationHeader(const std::string& l) { return cols(l, 9, 12) == "Mode"; }

class SemlyenReader {
public:
    SemlyenReader(ListingSource& lis) : lis_(lis) {}

    // Reads everything after the start marker; false when there is none.
    bool read();

    std::vector<double> freq;
    Variant exact, approx;
    // The last mode number kept from an exact impedance table and from an exact propagation table;
    // 0 when there was none.
    int M = 0, P = 0;
    // A header per mile sets unitKnown but leaves perMetre false.
    bool perMetre = false, unitKnown = false, outOfRange = false;

private:
    // The tests of a scanned line, in order; a line that ended a table is
    // tried from a later one.
    enum Test { Frequency = 1, ExactImpedance, ApproxImpedance, ExactPropagation, ApproxPropagation };

    // Returns the line that ended the table, for read to test again, or null at the end of the
    // listing.
    const std::string* impedanceTable(Variant& v, bool isExact);
    // The line to try next and the test to try it from; nothing at the end.
    const std::string* propagationTable(Variant& v, bool isExact, Test& from);
    bool keep(int mode);

    ListingSource& lis_;
    // True while the next header of that kind opens an exact table. Each header flips its flag, so
    // exact and approximated tables have to alternate.
    bool impExact_ = true, propExact_ = true;
};

bool SemlyenReader::keep(int mode)
{
    if (mode >= 1 && mode <= kMaxModes)
        return true;
    // Noted for one notice after the scan; the caller skips the row and goes on with the table.
    outOfRange = true;
    return false;
}

const std::string* SemlyenReader::impedanceTable(Variant& v, bool isExact)
{
    static constexpr std::array<Span, 4> kFields{{{6, 18}, {19, 30}, {31, 43}, {44, 55}}};
    while (const std::string* row = lis_.next()) {
        const std::optional<int> m = intAt(*row, {1, 4});
        std::array<double, 4> n{};
        // A row that does not read, or with no frequency yet, ends the table unstored.
        if (!m || *m == 0 || freq.empty() || !readAll(*row, kFields.data(), kFields.size(), n.data()))
            return row;
        if (!keep(*m))
            continue;
        // The row index is the count of frequencies so far. The third number is not stored, yet it
        // has to read or the row ends the table.
        v.q[R].set(freq.size(), *m, n[0]);
        v.q[X].set(freq.size(), *m, n[1]);
        v.q[B].set(freq.size(), *m, n[3]);
        // The exact table alone sets the curve count, so approximated modes above it are not
        // drawn.
        if (isExact)
            M = *m;
    }
    return nullptr;
}

const std::string* SemlyenReader::propagationTable(Variant& v, bool isExact, Test& from)
{
    static constexpr std::array<Span, 4> kFields{{{13, 37}, {38, 62}, {63, 87}, {88, 112}}};
    while (const std::string* row = lis_.next()) {
        const std::optional<int> m = intAt(*row, {1, 12});
        std::array<double, 4> n{};
        if (m && *m == 0) {
            // The line that ends an exact table may open the approximated one.
            from = isExact ? ApproxPropagation : Frequency;
            return isExact ? row : lis_.next();
        }
        if (!m || freq.empty() || !readAll(*row, kFields.data(), kFields.size(), n.data())) {
            // Unlike a row with mode 0, a row that does not read is not tested again; the scan
            // goes on with the line after it, from the first test.
            from = Frequency;
            return lis_.next(); // dropped
        }
        if (!keep(*m))
            continue;
        v.q[Alfa].set(freq.size(), *m, n[0]);
        v.q[Beta].set(freq.size(), *m, n[1]);
        v.q[Attenuation].set(freq.size(), *m, n[2]);
        v.q[Speed].set(freq.size(), *m, n[3]);
        if (isExact)
            P = *m;
    }
    return nullptr;
}

// Meant for one call per reader: a second one would append to the frequencies and scale the stored
// values again.
bool SemlyenReader::read()
{
    lis_.rewind();
    const std::string* line = nullptr;
    while ((line = lis_.next()) && cols(*line, 1, 21) != "Number of frequencies") {
    }
    if (!line)
        return false;
    line = lis_.next();
    Test from = Frequency;
    // The tests from "from" onward apply to the current line; a line that fits none is dropped and
    // the next starts at Frequency. After an exact impedance table the ending line is tried as the
    // approximated header, but not as a frequency line.
    while (line) {
        const std::string& l = *line;
        if (from <= Frequency && cols(l, 51, 59) == "Frequency") {
            // An unreadable frequency still counts the line, as the rows go by position.
            freq.push_back(realAt(l, {62, 76}).value_or(std::nan("")));
        } else if (from <= ExactImpedance && impedanceHeader(l) && impExact_) {
            impExact_ = false;
            line = impedanceTable(exact, true);
            from = ApproxImpedance;
            continue;
        } else if (from <= ApproxImpedance && impedanceHeader(l) && !impExact_) {
            impExact_ = true;
            line = impedanceTable(approx, false);
            from = ExactPropagation;
            continue;
        } else if (from <= ExactPropagation && propagationHeader(l) && propExact_) {
            propExact_ = false;
            // The first exact header naming its unit decides it for the whole listing.
            if (!unitKnown && cols(l, 30, 36) == "neper/m") {
                // Both unit texts end in column 36, so "neper/m" and "neper/mi" cannot be taken
                // for each other.
                unitKnown = perMetre = true;
            } else if (!unitKnown && cols(l, 29, 36) == "neper/mi") {
                unitKnown = true;
            }
            line = propagationTable(exact, true, from);
            continue;
        } else if (from <= ApproxPropagation && propagationHeader(l) && !propExact_) {
            propExact_ = true;
            line = propagationTable(approx, false, from);
            continue;
        }
        line = lis_.next();
        from = Frequency;
    }
    // Lengths per kilometre, speeds in kilometres.
    const double factor = perMetre ? kKmPerMetre : kKmPerMile;
    for (Variant* v : {&exact, &approx})
        for (int q = 0; q < kQuantities; ++q)
            v->q[static_cast<std::size_t>(q)].scale(q == Speed ? factor : 1 / factor);
    return true;
}

std::string combinedName(int m, const char* variant)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "MODE %2d %s", m, variant);
    return buf;
}

} // namespace

void readSemlyen(ListingSource& lis, const std::string& listingName, int nognu, Console& con,
                 ModalPlotter& plotter)
{
    SemlyenReader r(lis);
    const bool started = r.read();
    if (r.outOfRange)
        modesLeftOut(con, listingName);
    // Without an exact impedance table there is no plot, even if other tables were read.
    if (!started || r.freq.empty() || r.M == 0) {
        nothingToPlot(con, listingName, "no modal quantities");
        return;
    }
    const std::size_t nf = r.freq.size();
    const int M = r.M;
    // Ten modes in two variants make 20 curves; with M = 12 the combined plots stop at mode 10
    // while the single ones show all 12.
    const int Mc = M < kCombinedModes ? M : kCombinedModes;
    const std::string title1 = r.perMetre ? "SEMLYEN SETUP (CABLE)" : "SEMLYEN SETUP (LINE)";
    const std::vector<std::string> names = modeNames(M);
    std::vector<std::string> both;
    // Names run through the exact modes first and then the approximated ones, the order in which
    // the curves are joined below.
    for (const char* variant : {"(EXACT)", "(APPR.)"})
        for (int m = 1; m <= Mc; ++m)
            both.push_back(combinedName(m, variant));
    if (M > kCombinedModes)
        con.print(" " + listingName + ": the plots of both variants show modes 1 to " +
                  std::to_string(kCombinedModes) + " of " + std::to_string(M) + ".\n");

    enum Shows { Exact, Approx, Both };
    const struct {
        const char* title2;
        const char* yName;
        Quantity q;
        Shows shows;
    } plots[] = {
        {"MODAL RESISTANCE (EXACT)", "Ohm/km", R, Exact},
        {"MODAL REACTANCE (EXACT)", "Ohm/km", X, Exact},
        {"MODAL SUSCEPTANCE (EXACT)", "S/km", B, Exact},
        {"MODAL RESISTANCE (APPROXIMATED)", "Ohm/km", R, Approx},
        {"MODAL REACTANCE (APPROXIMATED)", "Ohm/km", X, Approx},
        {"MODAL SUSCEPTANCE (APPROXIMATED)", "S/km", B, Approx},
        {"MODAL RESISTANCE", "Ohm/km", R, Both},
        {"MODAL REACTANCIA", "Ohm/km", X, Both},
        {"MODAL SUSCEPTANCE", "S/km", B, Both},
        {"MODAL ALFA", "Neper/km", Alfa, Exact},
        {"MODAL BETA", "Rad/km", Beta, Exact},
        {"MODAL ATTENUATION", "Db/km", Attenuation, Exact},
        {"MODAL SPEED", "km/s", Speed, Exact},
        {"MODAL ALFA (APPROXIMATED)", "Neper/km", Alfa, Approx},
        {"MODAL BETA (APPROXIMATED)", "Rad/km", Beta, Approx},
        {"MODAL ATTENUATION (APPROXIMATED)", "dB/km", Attenuation, Approx},
        {"MODAL SPEED (APPROXIMATED)", "km/s", Speed, Approx},
        {"MODAL ALFA", "Neper/km", Alfa, Both},
        {"MODAL BETA", "Rad/km", Beta, Both},
        {"MODAL ATTENUATION", "dB/km", Attenuation, Both},
        {"MODAL SPEED", "km/s", Speed, Both},
    };
    // The propagation plots need an exact propagation table.
    const std::size_t count = r.P != 0 ? std::size(plots) : 9;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& p = plots[i];
        const std::size_t q = static_cast<std::size_t>(p.q);
        std::vector<std::vector<double>> curves;
        if (p.shows == Both) {
            // The approximated curves go behind the exact ones, so with Mc = 3 curve 4 is
            // approximated mode 1.
            curves = r.exact.q[q].curves(nf, Mc);
            for (auto& c : r.approx.q[q].curves(nf, Mc))
                curves.push_back(std::move(c));
        } else {
            // M sets the number of curves for propagation plots too; a mode with no propagation
            // row is a curve of blanks.
            curves = (p.shows == Exact ? r.exact : r.approx).q[q].curves(nf, M);
        }
        ParameterPlot plot =
            modalPlot(r.freq, std::move(curves), title1, p.title2, p.yName, p.shows == Both ? both : names, 8);
        plotter.draw(plot, nognu == 0);
    }
}

} // namespace pp
