/*
 * Turns the branch cards punched by the BCTRAN engine into full resistance and inductance (or
 * inverse inductance) matrices and judges whether they can serve a given transformer.
 * ReadBctranPunch makes one pass over the lines, collects the lower triangle row by row and throws
 * with the line number on a malformed card. BctranPunchFault calls it, turns an exception into a
 * fault, then checks size, terminals, finite values, diagonals and eigenvalues in that order and
 * returns the first fault it meets. Nothing is kept between calls.
 */
#include "transformers/bctran/BctranPunch.h"

#include "numerics/NumberText.h"
#include "numerics/EnergyCheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <tuple>

namespace rz::transformers {

namespace bctranpunch {

// A punch holds one transformer of at most three windings and phases.
constexpr int kMostConductors = 9;

std::string Num(double v) { return numtext::Significant(v, 10); }

// Columns count from 1 and both ends are included, as in card layouts. A short line yields what it
// has: of 10 characters, columns 9 to 14 give the last two. The early return matters because
// substr throws when the start lies beyond the end. The view points into the caller's line.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last)
{
    if (line.size() < first)
        return {};
    return line.substr(first - 1, std::min(line.size(), last) - (first - 1));
}

// The cast to unsigned char is needed because isspace is undefined for negative values, which a
// plain char can hold.
std::string Trimmed(std::string_view s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return std::string(s.substr(a, b - a));
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool Blank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// A real field: blank is 0, a D exponent is an E exponent.
double Real(std::string_view field, int line)
{
    std::string t = Trimmed(field);
    if (t.empty())
        return 0;
    for (char& c : t)
        if (c == 'D' || c == 'd')
            c = 'E';
    char* end = nullptr;
    // The whole field must be consumed: "1.5D-3" arrives as "1.5E-3" and gives 0.0015, while
    // "1.5X" is refused. strtod also accepts "nan" and "inf" and overflows to infinity, which is
    // why BctranPunchFault still tests for finite values.
    const double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0')
        throw std::runtime_error("line " + std::to_string(line) + ": \"" + t + "\" is not a number");
    return v;
}

} // namespace bctranpunch

TBctranPunchModel ReadBctranPunch(std::string_view text)
{
    using namespace bctranpunch;
    TBctranPunchModel m;
    bool high = false;
    // Rows of pairs as read; row k must hold k + 1 pairs.
    std::vector<std::vector<std::pair<double, double>>> rows;
    int number = 0;
    std::size_t at = 0;
    // The bound includes text.size() so that a last line without a line break is read too. After a
    // closing line break this gives one more empty line, which is skipped as blank.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (Blank(line))
            continue;
        const std::string head = Upper(Trimmed(line.substr(0, std::min<std::size_t>(line.size(), 20))));
        if (line[0] == 'C' || line[0] == 'c')
            continue;
        if (head.rfind('$', 0) == 0) {
            std::string word;
            // Inner blanks are dropped so that "$VINTAGE, 1" and "$VINTAGE,1" read alike. The
            // prefix is nine characters long, which puts the digit at index 9; any other character
            // there switches back to the narrow layout.
            for (char c : Upper(Trimmed(line)))
                if (!std::isspace(static_cast<unsigned char>(c)))
                    word += c;
            if (word.rfind("$VINTAGE,", 0) == 0)
                high = word.size() > 9 && word[9] == '1';
            continue;
        }
        if (head.rfind("USE AR", 0) == 0) {
            m.Inverse = true;
            continue;
        }
        if (head.rfind("USE RL", 0) == 0)
            continue;
        // Anything in columns 1 to 14 opens the row of a new conductor; a card blank there
        // continues the current row.
        const bool starts = !Blank(Columns(line, 1, 14));
        if (starts) {
            // A new row may start only when the one before is complete: the third conductor must
            // have its three pairs before a fourth begins.
            if (!rows.empty() && rows.back().size() != rows.size())
                throw std::runtime_error("line " + std::to_string(number) + ": row " + std::to_string(rows.size()) +
                                         " of the branch holds " + std::to_string(rows.back().size()) +
                                         " pairs of values, not " + std::to_string(rows.size()));
            if (int(rows.size()) == kMostConductors)
                throw std::runtime_error("line " + std::to_string(number) + ": more than " +
                                         std::to_string(kMostConductors) + " conductors");
            rows.emplace_back();
            // Names are stored trimmed and in upper case, the form in which BctranPunchFault
            // compares them.
            m.Terminals.emplace_back(Upper(Trimmed(Columns(line, 3, 8))), Upper(Trimmed(Columns(line, 9, 14))));
        } else if (rows.empty()) {
            throw std::runtime_error("line " + std::to_string(number) + ": values before the first branch card");
        }
        auto& row = rows.back();
        // A wholly blank pair is skipped, not stored as zeros, so a partly filled card adds only
        // the pairs it shows. If just one of the two fields is blank, that one reads as 0.
        const auto take = [&](std::size_t r1, std::size_t r2, std::size_t x1, std::size_t x2) {
            if (Blank(Columns(line, r1, x2)))
                return;
            if (row.size() == rows.size())
                throw std::runtime_error("line " + std::to_string(number) + ": more values than row " +
                                         std::to_string(rows.size()) + " of the branch holds");
            row.emplace_back(Real(Columns(line, r1, r2), number), Real(Columns(line, x1, x2), number));
        };
        if (high) {
            // The wide layout holds one pair per card, in two fields of 16 columns.
            take(27, 42, 43, 58);
        } else {
            // The narrow layout holds up to three pairs per card, 6 columns for R and 12 for X, so
            // row 4 needs two cards: three pairs and then one.
            take(27, 32, 33, 44);
            take(45, 50, 51, 62);
            take(63, 68, 69, 80);
        }
    }
    // The check inside the loop runs when the next row starts, so the last row needs its own.
    if (!rows.empty() && rows.back().size() != rows.size())
        throw std::runtime_error("row " + std::to_string(rows.size()) + " of the branch holds " +
                                 std::to_string(rows.back().size()) + " pairs of values, not " +
                                 std::to_string(rows.size()));
    const int n = int(rows.size());
    m.Order = n;
    m.R.assign(std::size_t(n * n), 0.0);
    m.X.assign(std::size_t(n * n), 0.0);
    // Each pair is written to both mirrored places of the row-by-row matrix: for n = 3, row 2 and
    // column 0 (from 0) go to indices 6 and 2.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            const auto [r, x] = rows[std::size_t(i)][std::size_t(j)];
            m.R[std::size_t(i * n + j)] = m.R[std::size_t(j * n + i)] = r;
            m.X[std::size_t(i * n + j)] = m.X[std::size_t(j * n + i)] = x;
        }
    return m;
}

// The terminals are one pair of node names for each winding phase. An empty fault means that every
// check passed.
TDataFault BctranPunchFault(std::string_view text, const std::vector<std::pair<std::string, std::string>>& terminals)
{
    using namespace bctranpunch;
    TBctranPunchModel m;
    try {
        m = ReadBctranPunch(text);
    } catch (const std::exception& e) {
        return MakeDataFault(EDataFault::Unreadable, "", 0, 0, 0,
                             std::string("the punch file cannot be read: ") + e.what());
    }
    if (m.Order == 0)
        return MakeDataFault(EDataFault::NoModel, "", 0, 0, 0,
                             "the punch file holds no branch card: the engine made no model (its listing tells why)");
    const int want = int(terminals.size());
    if (m.Order != want)
        return MakeDataFault(EDataFault::NotTheModel, "", 0, 0, m.Order,
                             "the punch file's branch has " + std::to_string(m.Order) +
                                 " conductors; the transformer has " + std::to_string(want) + " winding phases");
    // Every winding phase between its own terminals, each once: a punch
    // made for other names or another transformer connects other nodes.
    std::vector<std::pair<std::string, std::string>> mine;
    for (const auto& [a, b] : terminals)
        mine.emplace_back(Upper(Trimmed(a)), Upper(Trimmed(b)));
    // Conductors may come in any order, but each winding phase is taken once, so two windings
    // between the same nodes need two conductors. As the counts are equal, a full pass pairs them
    // one to one. Direction counts: a pair with its ends swapped does not match.
    std::vector<bool> used(mine.size(), false);
    for (int k = 0; k < m.Order; ++k) {
        const auto& t = m.Terminals[std::size_t(k)];
        std::size_t found = mine.size();
        for (std::size_t j = 0; j < mine.size(); ++j)
            if (!used[j] && mine[j] == t) {
                found = j;
                break;
            }
        if (found == mine.size())
            return MakeDataFault(EDataFault::NotTheModel, "", k + 1, 0, 0,
                                 "conductor " + std::to_string(k + 1) + " of the punch file runs from \"" + t.first +
                                     "\" to \"" + t.second +
                                     "\", which is no winding of the transformer's present nodes");
        used[found] = true;
    }
    // The matrices are named by their letters: R, and L or A.
    const char* xName = m.Inverse ? "inverse inductance [A]" : "inductance [L]";
    const char* xField = m.Inverse ? "A" : "L";
    // The lower triangle is enough, since the reader mirrored it. This comes before the sign and
    // eigenvalue checks, which mean nothing for values that are not finite.
    for (int i = 0; i < m.Order; ++i)
        for (int j = 0; j <= i; ++j) {
            const std::size_t k = std::size_t(i * m.Order + j);
            for (const auto& [v, name, field] :
                 {std::tuple{m.R[k], "resistance [R]", "R"}, std::tuple{m.X[k], xName, xField}})
                if (!std::isfinite(v))
                    return MakeDataFault(EDataFault::NotANumber, field, i + 1, j + 1, v,
                                         std::string("the punch file's ") + name + " at row " +
                                             std::to_string(i + 1) + ", column " + std::to_string(j + 1) +
                                             " is not a number");
        }
    for (int i = 0; i < m.Order; ++i) {
        const std::size_t k = std::size_t(i * m.Order + i);
        // Zero resistance is accepted for a conductor, whereas the self value in X below must be
        // strictly positive.
        if (!(m.R[k] >= 0))
            return MakeDataFault(EDataFault::Below, "R", i + 1, i + 1, m.R[k],
                                 "the punch file's resistance [R] of conductor " + std::to_string(i + 1) + " is " +
                                     Num(m.R[k]) + ": a winding's resistance cannot be negative");
        if (!(m.X[k] > 0))
            return MakeDataFault(EDataFault::NotAbove, xField, i + 1, i + 1, m.X[k],
                                 std::string("the punch file's ") + xName + " of conductor " +
                                     std::to_string(i + 1) + " is " + Num(m.X[k]) +
                                     ": a winding's self value must lie above 0");
    }
    // Positive diagonals alone do not make a matrix passive: rows (1, 2) and (2, 1) have the
    // eigenvalues 3 and -1, and currents of 1 and -1 would draw negative power from it. Hence the
    // eigenvalue test on both matrices.
    for (const auto& [v, name, field] :
         {std::tuple{&m.R, "resistance [R]", "R"}, std::tuple{&m.X, xName, xField}}) {
        // A punch writes one triangle: the matrices are symmetric as read.
        const TEnergyFault f = EnergyFault(*v, m.Order, -1);
        if (f)
            return MakeDataFault(EDataFault::MakesEnergy, field, 0, 0, f.Smallest,
                                 std::string("the punch file's ") + name + " has the negative eigenvalue " +
                                     Num(f.Smallest) + ": the transformer would make energy");
    }
    return {};
}

} // namespace rz::transformers
