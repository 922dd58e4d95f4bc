/*
 * Lists the channels of a loaded COMTRADE record and reads the user's choice of curves. Channels
 * have one running number from 1, the analogue ones first and the digital ones after them, and
 * both functions use it. CHOICECOM prints the groups through listGroup, while GETCOM turns an
 * input line into channel numbers and signs for the caller. Both work from the data in the session
 * and leave that unchanged.
 */
#include "postproc/readers/ComtradeChannels.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pp {

namespace {

constexpr std::string_view kNoChannel =
    " --- Error.  No valid plot variables of any type were specified. Try again.\n";

// Channel numbers start at 1. A number without a name yields 20 blanks, and a longer name is cut,
// so columns keep their width.
std::string name20(const ComtradeData& c, int k)
{
    std::string n = k >= 1 && k <= static_cast<int>(c.CHNAME.size()) ? c.CHNAME[static_cast<std::size_t>(k - 1)] : "";
    n.resize(20, ' ');
    return n;
}

std::string entry(const ComtradeData& c, int k)
{
    // Numbers above 9999 do not fit four places and show as asterisks, as Fortran prints them.
    return (k <= 9999 ? fmtI(k, 4) : std::string("****")) + " " + name20(c, k) + std::string(5, ' ');
}

// One group of channels, three to a line; after every 19 full lines the
// keyboard is waited for.
void listGroup(Console& con, const ComtradeData& c, int first, int count, int nolog)
{
    int counter = 1;
    int k = first;
    for (; k + 2 < first + count; k += 3) {
        // counter is the number of the line about to be printed, so at 20 there are 19 on the
        // screen. The prompt itself stays out of the log.
        if (counter == 20) {
            con.print("<CR> to continue");
            (void)con.keyboardLine();
            counter = 1;
        }
        const std::string line = entry(c, k) + entry(c, k + 1) + entry(c, k + 2) + "\n";
        con.log(line, nolog);
        con.print(line);
        ++counter;
    }
    // One or two channels are left over when the count is not a multiple of three: of 7 channels,
    // the loop prints 1 to 6 and this line shows the last.
    if (k < first + count) {
        std::string line;
        for (; k < first + count; ++k)
            line += entry(c, k);
        line += "\n";
        con.log(line, nolog);
        con.print(line);
    }
}

} // namespace

void CHOICECOM(Session& s, Console& con)
{
    const ComtradeData& c = s.shared.comtrade;
    const int nolog = s.shared.hdr.NOLOG;
    con.print("  Data file [ " + rtrim(s.shared.FILENAME) + "]\n");
    if (c.NANALOG > 0) {
        con.print("Analogical channels:\n");
        listGroup(con, c, 1, c.NANALOG, nolog);
    }
    if (c.NDIGITAL > 0) {
        con.print("Digital channels:\n");
        // With 8 analogue channels the first digital one is number 9.
        listGroup(con, c, c.NANALOG + 1, c.NDIGITAL, nolog);
    }
}

// Fills kplot with channel numbers and signc with 1 or -1 at the same positions, and returns how
// many were stored. A result of 0 means that nothing usable was given.
int GETCOM(Session& s, Console& con, std::string_view lineIn, std::span<int> kplot, std::span<double> signc)
{
    const int nolog = s.shared.hdr.NOLOG;
    if (s.run.IOPEN != 1) {
        con.message(kNoChannel, nolog);
        return 0;
    }
    std::string line(lineIn.substr(0, std::min<std::size_t>(254, lineIn.size())));
    bool range = false;
    // A dash directly after a digit makes a range, as in 3-7; in 3 -7 the dash follows a blank and
    // is the minus sign of a second number.
    for (std::size_t p = 0; p + 1 < line.size(); ++p)
        if (line[p + 1] == '-' && line[p] >= '0' && line[p] <= '9')
            range = true;

    std::array<double, 20> taken{};
    int count = 0;
    if (range) {
        // The dash of a range written right after a "#" in column 1.
        const std::size_t hash = line.find('#');
        // For #3-7 the dash is two places after the mark, so inTen is 2; without a mark it is 0.
        const std::size_t dash = line.find('-', hash == std::string::npos ? 0 : hash + 1);
        const long inTen = hash == std::string::npos || dash == std::string::npos
                               ? 0
                               : static_cast<long>(dash - hash);
        std::array<int, 20> list{};
        count = LEEDOR(con, line, static_cast<int>(std::clamp(inTen, 0L, 11L)), list);
        if (count == 0)
            return 0;
        for (int k = 0; k < count; ++k)
            taken[static_cast<std::size_t>(k)] = list[static_cast<std::size_t>(k)];
    } else {
        // Blanks out the first mark and stops there, so the number reader sees plain fields.
        for (char& ch : line)
            if (ch == '#' || ch == '$' || ch == '/') {
                ch = ' ';
                break;
            }
        // Numbers after a bad field stay 0: nothing of an earlier request leaks in.
        IW33(con, line, taken);
        // The whole array is passed on; fields that were not filled are 0 and drop out in the loop
        // below.
        count = 20;
    }

    const ComtradeData& c = s.shared.comtrade;
    const int numvar = s.shared.hdr.NUMVAR;
    const std::size_t slots = std::min(kplot.size(), signc.size());
    int ncurve = 0;
    for (int k = 0; k < count; ++k) {
        const double n = std::trunc(taken[static_cast<std::size_t>(k)]);
        // The negated comparison also rejects NaN, for which a plain greater-than test would be
        // false. Once the shorter of the two spans is full, further requests are dropped.
        if (n == 0 || !(std::fabs(n) <= numvar) || static_cast<std::size_t>(ncurve) >= slots)
            continue;
        // An entry of -5 selects channel 5 with sign -1.
        kplot[static_cast<std::size_t>(ncurve)] = static_cast<int>(std::fabs(n));
        signc[static_cast<std::size_t>(ncurve)] = n > 0 ? 1.0 : -1.0;
        ++ncurve;
    }
    if (ncurve == 0) {
        con.message(kNoChannel, nolog);
        return 0;
    }
    const CurveStore& store = s.shared.curves;
    con.message("\n", nolog);
    con.message("           Request    Type   Curve    Name\n", nolog);
    for (int i = 1; i <= ncurve; ++i) {
        const int ch = kplot[static_cast<std::size_t>(i - 1)];
        // A channel without a stored type is listed with type 0.
        const int type = static_cast<std::size_t>(ch - 1) < store.VTYPE.size() ? store.VTYPE[static_cast<std::size_t>(ch - 1)] : 0;
        con.message(std::string(13, ' ') + fmtI(i, 5) + fmtI(type, 8) + fmtI(ch, 8) + "   " + name20(c, ch) + "\n", nolog);
    }
    return ncurve;
}

} // namespace pp
