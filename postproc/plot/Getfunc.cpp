/*
 * Turns a line of function calls with curve numbers into the ordered list of curves to draw. Each
 * pass over the names takes the first remaining call of each, blanks it in a working copy and
 * collects its curves. Since the names are searched in a fixed order, every curve carries the
 * column of its call, and a sort by that column afterwards restores the order of the line. Only
 * then is the list cut to the maximum and copied into the request.
 */
#include "postproc/plot/Getfunc.h"

#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/console.h"
#include "postproc/commands/utilities.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pp {

namespace {

struct Name {
    const char* word;
    const char* shortWord; // taken when `word` does not occur at all
    int code;
};

// The search order of one pass; it does not decide the order of the curves.
constexpr Name kNames[] = {{"var", nullptr, 0}, {"int", nullptr, 2},     {"i2t", nullptr, 4},
                           {"der", nullptr, 3}, {"rms", nullptr, 1},     {"sum", nullptr, 7},
                           {"power", "pow", 5}, {"energy", "egy", 6}};

constexpr std::size_t kLineLength = 254;
constexpr std::size_t kArgLength = 20;
constexpr int kPasses = 40;

struct Found {
    std::size_t column;
    int code;
    int k1, k2;
    std::vector<int> addends;
};

// A number of a call, truncated toward zero; beyond the int range it can
// name no variable.
int truncated(double v)
{
    // Written as a negated test so that NaN is caught too. Both returned limits survive std::abs
    // in the later check, which then rejects them for exceeding numvar.
    if (!(std::fabs(v) < 2.0e9))
        return v > 0 ? 2000000000 : -2000000000;
    return static_cast<int>(std::trunc(v));
}

} // namespace

int GETFUNC(Console& con, std::string_view line, FuncRequest& req, int numvar, int nolog)
{
    req = FuncRequest{};
    std::string work(line.substr(0, std::min(kLineLength, line.size())));
    std::vector<Found> found;
    const auto valid = [numvar](int n) { return n != 0 && std::abs(n) <= numvar; };

    for (int pass = 0; pass < kPasses; ++pass) {
        for (const Name& name : kNames) {
            std::string word = name.word;
            // With "pow(1 2) power(3 4)" the first pass takes power(3 4) and the second, finding
            // no full word left, takes pow(1 2).
            if (name.shortWord && work.find(word) == std::string::npos)
                word = name.shortWord;
            const std::size_t c = work.find(word);
            if (c == std::string::npos)
                continue;
            const std::size_t close = work.find(')', c);
            if (close == std::string::npos) {
                // Only the first letter goes, so the rest of the word is
                // looked at again by the names that follow.
                work[c] = ' ';
                continue;
            }
            const std::size_t open = work.find('(', c);
            const std::size_t from = open != std::string::npos && open < close ? open + 1 : c;
            const std::size_t to = std::min(close + 2, work.size()); // through the character after ")"
            const std::string text = work.substr(from, std::min(kArgLength, to - from));
            // Blanked and not erased, so the columns of the remaining calls stay valid for the
            // sort, and the next pass meets the next call of the same name.
            std::fill(work.begin() + static_cast<std::ptrdiff_t>(c), work.begin() + static_cast<std::ptrdiff_t>(to), ' ');

            const bool pair = name.code == 5 || name.code == 6;
            std::vector<double> v(pair ? 2 : 20, 0.0);
            IW33(con, text, v);
            if (pair) {
                const int a = truncated(v[0]), b = truncated(v[1]);
                if (!valid(a))
                    continue;
                // The first number may be negative, the second may not.
                if (b < 1 || b > numvar) {
                    con.message(std::string(" --- ") + (name.code == 5 ? "POWER" : "ENERGY") + " of curve " +
                                    std::to_string(a) + " needs a second curve between 1 and " +
                                    std::to_string(numvar) + ": it is left out.\n",
                                nolog);
                    continue;
                }
                found.push_back({c, name.code, a, b, {}});
                continue;
            }
            std::vector<int> numbers;
            for (double d : v) {
                const int n = truncated(d);
                // Unfilled slots are zero, so the first zero ends the list; a number beyond numvar
                // is merely skipped. With 10 variables, 3 15 4 gives curves 3 and 4.
                if (n == 0)
                    break;
                if (valid(n))
                    numbers.push_back(n);
            }
            if (name.code == 7) {
                if (!numbers.empty())
                    found.push_back({c, 7, numbers.front(), 0, numbers});
                continue;
            }
            for (int n : numbers)
                found.push_back({c, name.code, n, 0, {}});
        }
    }

    // Curves of one call share a column; the stable sort keeps them in the order written.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.column < b.column; });
    constexpr std::size_t maxc = NextPlotState::MAXCURVE;
    // Cut after the sort, so the leftmost 20 curves stay.
    if (found.size() > maxc) {
        con.message(" --- No more than 20 curves can be requested: " + std::to_string(found.size() - maxc) +
                        " left out.\n",
                    nolog);
        found.resize(maxc);
    }
    for (std::size_t k = 0; k < found.size(); ++k) {
        req.KFUNC[k] = found[k].code;
        req.KPLOT[k] = found[k].k1;
        req.KPLOT2[k] = found[k].k2;
        req.SUMLIST[k] = std::move(found[k].addends);
    }
    return static_cast<int>(found.size());
}

} // namespace pp
