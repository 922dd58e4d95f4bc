/*
 * Keeps the per-curve multipliers, offsets and limits in vectors owned by the caller and changes
 * them through a console dialogue. The three dialogues show the present values first and leave
 * them alone when the input has ended. AUTFACT works without the console, from curve extremes
 * alone, and AUTLIST then shows its result. The routines clamp ncurve to the size of the vectors
 * they were given before indexing them.
 */
#include "postproc/plot/Multipliers.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/list_input.h"
#include "postproc/commands/utilities.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pp {

namespace {

// Five values to a line in the given field; no value gives one empty line.
std::string fiveToALine(std::span<const double> v, int n, int width)
{
    std::string out;
    for (int k = 0; k < n; ++k) {
        out += fmtE(v[static_cast<std::size_t>(k)], width, 4, 1);
        // A line ends after each fifth value and after the last one, so seven values give lines of
        // five and two.
        if (k % 5 == 4 || k + 1 == n)
            out += '\n';
    }
    return n <= 0 ? std::string("\n") : out;
}

void showFactors(Console& con, std::span<const double> fact, int ncurve, int nolog)
{
    con.message("FACTORS FOLLOWS\n", nolog);
    con.message(fiveToALine(fact, ncurve, 15), nolog);
}

void showOffsets(Console& con, std::span<const double> offs, int ncurve, int nolog)
{
    con.message("VECTOR OF OFFSET FOLLOWS\n", nolog);
    con.message(fiveToALine(offs, ncurve, 16), nolog);
}

void prompt(Console& con, const std::string& text, int nolog)
{
    con.print(text);
    con.log(text + "\n", nolog);
}

// Up to `n` numbers of the answer; the rest of the `n` are 0.
void readNumbers(Console& con, const std::string& line, std::span<double> into, int n)
{
    // The numbers go through a zeroed buffer of 20, so a short answer gives zeros for the
    // remaining curves. Entries beyond the twentieth are not written and keep their value.
    std::array<double, 20> v{};
    IW33(con, line, std::span<double>(v.data(), static_cast<std::size_t>(std::clamp(n, 0, 20))));
    for (int k = 0; k < n && k < 20; ++k)
        into[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(k)];
}

} // namespace

void FACTORS(Console& con, std::span<double> fact, int ncurve, int& autoreq, int kfile, int nolog)
{
    ncurve = std::clamp(ncurve, 0, static_cast<int>(fact.size()));
    // Set before the first return, so an empty answer also reports that no automatic scaling was
    // asked for.
    autoreq = -1;
    showFactors(con, fact, ncurve, nolog);
    prompt(con, "    NEW MULTIPLIERS [ <CR> to abort;  AUTO ] : ", nolog);
    const std::optional<std::string> line = con.answer(kfile);
    if (!line || rtrim(*line).empty())
        return;
    // The word may stand anywhere in the line, in capitals or in small letters. The multipliers go
    // back to 1 here; the caller learns from autoreq that new ones are wanted.
    if (line->find("AUTO") != std::string::npos || line->find("auto") != std::string::npos) {
        std::fill_n(fact.begin(), ncurve, 1.0);
        autoreq = 1;
        return;
    }
    readNumbers(con, *line, fact, ncurve);
    // A multiplier of 0 would flatten its curve, so it is read as 1. For three curves the answer
    // "2" therefore gives 2, 1, 1.
    for (int k = 0; k < ncurve; ++k)
        if (fact[static_cast<std::size_t>(k)] == 0.0)
            fact[static_cast<std::size_t>(k)] = 1.0;
    showFactors(con, fact, ncurve, nolog);
}

void OFFSETS(Console& con, std::span<double> offs, int ncurve, int kfile, int nolog)
{
    ncurve = std::clamp(ncurve, 0, static_cast<int>(offs.size()));
    showOffsets(con, offs, ncurve, nolog);
    prompt(con, "NEW OFFSET ", nolog);
    const std::optional<std::string> line = con.answer(kfile);
    if (!line || rtrim(*line).empty())
        return;
    // Unlike a multiplier, an offset of 0 is a proper value and stays: for three curves the answer
    // "5" gives 5, 0, 0. Only an empty answer keeps the old offsets.
    readNumbers(con, *line, offs, ncurve);
    showOffsets(con, offs, ncurve, nolog);
}

void LIMITS(Console& con, std::span<double> lower, std::span<double> upper, int ncurve, std::string_view osname,
            int kfile, int nolog)
{
    ncurve = std::clamp(ncurve, 0, static_cast<int>(std::min(lower.size(), upper.size())));
    auto list = [&] {
        for (int i = 1; i <= ncurve; ++i)
            con.message(fformat("('CURVE ',I3,' LIMITS ',2(1P,E16.6))",
                                {i, lower[static_cast<std::size_t>(i - 1)], upper[static_cast<std::size_t>(i - 1)]}),
                        nolog);
    };
    CLS(con, osname);
    list();
    for (int j = 1; j <= ncurve; ++j) {
        // The same curve is asked for again until its line can be read or the input ends.
        for (;;) {
            con.print(fformat("(/,'CURVE ',I3,' NEW LOWER, UPPER LIMITS ',$)", {j}));
            const std::optional<std::string> line = con.answer(kfile);
            if (!line)
                break; // the end of the input leaves the pair
            // The pair is read into copies, so an error in the second number cannot leave a new
            // lower limit beside an old upper one.
            double lo = lower[static_cast<std::size_t>(j - 1)], hi = upper[static_cast<std::size_t>(j - 1)];
            try {
                ListInput in(*line);
                if (in.read(lo) != ListInput::Got::End)
                    in.read(hi);
            } catch (const ListInputError&) {
                con.print("  --- Error in data. Resend line \n");
                continue;
            }
            lower[static_cast<std::size_t>(j - 1)] = lo;
            upper[static_cast<std::size_t>(j - 1)] = hi;
            break;
        }
        // The whole list is drawn again after each curve, so the next prompt stands below the
        // limits now in force.
        CLS(con, osname);
        list();
    }
}

// Each factor is the largest peak of all curves over the curve's own peak, where a peak is the
// greater magnitude of its two extremes. Peaks of 2, 10 and 0 give factors of 5, 1 and 1; the zero
// curve is set apart to avoid a division by zero.
void AUTFACT(int ncurve, std::span<const double> cmin, std::span<const double> cmax, std::span<double> fact)
{
    ncurve = std::clamp(ncurve, 0, static_cast<int>(std::min({cmin.size(), cmax.size(), fact.size()})));
    auto peak = [&](int k) {
        return std::max(std::fabs(cmin[static_cast<std::size_t>(k)]), std::fabs(cmax[static_cast<std::size_t>(k)]));
    };
    // Any start below zero would do, since a peak is a magnitude and the first curve replaces it.
    double most = -1.0e10;
    for (int k = 0; k < ncurve; ++k)
        most = std::max(most, peak(k));
    for (int k = 0; k < ncurve; ++k) {
        const double m = peak(k);
        fact[static_cast<std::size_t>(k)] = m == 0.0 ? 1.0 : most / m;
    }
}

void AUTLIST(Console& con, int ncurve, std::span<const double> fact, int quiet)
{
    // The text reaches the console in every case; quiet governs only the copy in the log.
    auto say = [&](const std::string& text) {
        con.print(text);
        if (quiet == 0)
            con.log(text, 0);
    };
    ncurve = std::clamp(ncurve, 0, static_cast<int>(fact.size()));
    if (ncurve >= 2) {
        // The heading goes to the console alone, so the log receives the bare numbers.
        con.print("   Vector of new (modified) multipliers follows :\n");
        say(fiveToALine(fact, ncurve, 15));
    }
    say("===  Remember that  \"RESCALE\"  will cancel the distorted scaling now in effect.\n");
    if (ncurve < 2)
        say(" --- Reject request for automatic scaling of all curves for better visibility.\n"
            "     The required minimum of two curves does not exist.\n");
}

} // namespace pp
