/*
 * Reads curve numbers from a request line and lists the chosen curves in a table. A digit followed
 * directly by a dash makes the line a range for LEEDOR; otherwise IW33 reads it as a list. Both
 * paths fill the same array of numbers, which one loop filters against the variable count and
 * splits into curve and sign. listRequest then prints the result and can also be called alone,
 * with numbers already chosen.
 */
#include "postproc/plot/Getvar.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/commands/utilities.h"
#include "postproc/plot/FixedText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pp {

namespace {

constexpr std::string_view kNoCurve =
    " --- Error.  No valid plot variables of any type were specified. Try again.\n";

// 1-based column of the first occurrence, 0 when absent.
std::size_t firstColumn(std::string_view line, std::string_view what)
{
    const std::size_t p = line.find(what);
    return p == std::string_view::npos ? 0 : p + 1;
}

// A curve is flagged when its negated number stands in the list of its type; only the first NTYPE8
// or NTYPE9 entries count.
bool isPowerOrEnergy(const CurveStore& c, const PlotHeader& h, int k)
{
    const int type = c.VTYPE[static_cast<std::size_t>(k - 1)];
    const std::vector<int>* list = type == 8 ? &c.LIST8 : type == 9 ? &c.LIST9 : nullptr;
    if (!list)
        return false;
    const int count = std::min<int>(type == 8 ? h.NTYPE8 : h.NTYPE9, static_cast<int>(list->size()));
    return std::find(list->begin(), list->begin() + count, -k) != list->begin() + count;
}

std::string name6(const std::vector<std::string>& names, int k)
{
    return fixedText(static_cast<std::size_t>(k - 1) < names.size() ? names[static_cast<std::size_t>(k - 1)] : "", 6);
}

} // namespace

void GETVAR(Console& con, const SharedData& data, std::string_view lineIn, std::span<int> kplot, int& ncurve,
            std::span<double> signc, int fileOpen)
{
    const int nolog = data.hdr.NOLOG;
    std::string line(lineIn.substr(0, std::min<std::size_t>(254, lineIn.size())));
    // An absent marker adds 0, so the sum is the column of the marker when the line holds just one
    // of the three.
    const std::size_t marker = firstColumn(line, "#") + firstColumn(line, "$") + firstColumn(line, "/");
    if (fileOpen != 1) {
        con.message(kNoCurve, nolog);
        return;
    }
    std::size_t range = 0;
    for (const char* pair : {"1-", "2-", "3-", "4-", "5-", "6-", "7-", "8-", "9-", "0-"})
        range += firstColumn(line, pair);

    std::array<double, 20> taken{};
    int count = 0;
    if (range != 0) {
        // The range is read from the ten characters after the marker, which
        // the range reader finds by "#"; its dash is counted within them.
        if (marker >= 1 && marker <= line.size())
            line[marker - 1] = '#';
        const std::size_t start = marker ? marker + 1 : 1;
        // For "#3-7" the marker is 1, the pair "3-" starts in column 2 and start is 2, so the dash
        // is character 3 - 2 + 1 = 2 of the ten.
        const long dashInTen = static_cast<long>(range + 1) - static_cast<long>(start) + 1;
        std::array<int, 20> list{};
        count = LEEDOR(con, line, static_cast<int>(std::clamp(dashInTen, 0L, 11L)), list);
        if (count == 0) {
            ncurve = 0;
            return;
        }
        for (int k = 0; k < count; ++k)
            taken[static_cast<std::size_t>(k)] = list[static_cast<std::size_t>(k)];
    } else {
        if (marker >= 1 && marker <= line.size())
            line[marker - 1] = ' ';
        IW33(con, line, taken);
        // The unused slots hold zero, which the loop below skips.
        count = 20;
    }

    const int numvar = data.hdr.NUMVAR;
    const std::size_t slots = std::min(kplot.size(), signc.size());
    ncurve = 0;
    for (int k = 0; k < count; ++k) {
        const double n = std::trunc(taken[static_cast<std::size_t>(k)]);
        // Compared as a double before the casts, so a huge number or NaN is dropped rather than
        // converted.
        if (n == 0 || !(std::fabs(n) <= numvar) || static_cast<std::size_t>(ncurve) >= slots)
            continue;
        // Accepted numbers are packed without gaps and repeats are kept: -4 becomes curve 4 with
        // sign -1.
        kplot[static_cast<std::size_t>(ncurve)] = static_cast<int>(std::fabs(n));
        signc[static_cast<std::size_t>(ncurve)] = n > 0 ? 1.0 : -1.0;
        ++ncurve;
    }
    if (ncurve == 0) {
        con.message(kNoCurve, nolog);
        return;
    }
    listRequest(con, data, kplot, ncurve);
}

void listRequest(Console& con, const SharedData& data, std::span<const int> kplot, int ncurve)
{
    const int nolog = data.hdr.NOLOG;
    const CurveStore& c = data.curves;
    std::string out = "\n           Request    Type   Curve    Name-1 Name-2\n";
    for (int k = 1; k <= ncurve; ++k) {
        const int var = kplot[static_cast<std::size_t>(k - 1)];
        // A number of 0 wraps to a huge index here and gives type 0 instead of reading outside
        // VTYPE. isPowerOrEnergy has no such test of its own, hence the same check before it.
        const int type = static_cast<std::size_t>(var - 1) < c.VTYPE.size() ? c.VTYPE[static_cast<std::size_t>(var - 1)] : 0;
        const bool flag = static_cast<std::size_t>(var - 1) < c.VTYPE.size() && isPowerOrEnergy(c, data.hdr, var);
        out += std::string(13, ' ') + fmtI(k, 5) + fmtI(type, 8) + fmtI(var, 8) + (flag ? "*" : " ") + "   " +
               name6(c.BUS1, var) + " " + name6(c.BUS2, var) + "\n";
    }
    con.message(out, nolog);
}

} // namespace pp
