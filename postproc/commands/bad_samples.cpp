/*
 * Finds the first non-finite value in the curve store and words it for the user. firstBadSample
 * does the search, and badSampleText turns its result into a phrase with the variable's name and
 * the point's time or frequency. Two callers build on the pair: badSampleNotice looks at the whole
 * store after a reading, and exportableSamples looks at the variables an export would write and
 * turns it down. Points and variables count from 1, and variable 0 means the abscissa.
 */
#include "postproc/commands/bad_samples.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace pp {

namespace {

std::string variableName(const Session& s, int k)
{
    // k counts from 1. With k = 0 the cast wraps to the largest size_t, so every bounds test below
    // fails and the name comes out empty.
    const auto j = static_cast<std::size_t>(k - 1);
    if (s.run.KFAMILY == 2 && j < s.shared.comtrade.CHNAME.size())
        return rtrim(s.shared.comtrade.CHNAME[j]);
    if (s.next.IADF == 1 && j < s.next.COLNAME.size())
        return s.next.COLNAME[j];
    const CurveStore& c = s.shared.curves;
    const std::string b1 = j < c.BUS1.size() ? rtrim(c.BUS1[j]) : "";
    const std::string b2 = j < c.BUS2.size() ? rtrim(c.BUS2[j]) : "";
    return b2.empty() ? b1 : b1 + "-" + b2;
}

std::string unpadded(const std::string& t)
{
    const std::size_t a = t.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : t.substr(a);
}

} // namespace

// True when a value of v is not a finite number: its exponent bits are all
// set. A branchless pass the compiler turns into vector code, for a store of
// a billion values that holds none.
template <class T>
bool anyNotFinite(std::span<const T> v)
{
    using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    // The mask keeps the exponent and drops sign and fraction, so both infinities and every NaN
    // match. The largest finite double has 0x7fe there and does not.
    constexpr Bits e = sizeof(T) == 8 ? Bits(0x7ff0000000000000ull) : Bits(0x7f800000u);
    Bits bad = 0;
    for (const T& x : v)
        bad |= static_cast<Bits>((std::bit_cast<Bits>(x) & e) == e);
    return bad != 0;
}

std::optional<BadSample> firstBadSample(const Session& s, std::span<const int> vars)
{
    const CurveStore& c = s.shared.curves;
    const int np = std::min<int>(s.shared.hdr.NPOINT, static_cast<int>(c.TPOINT.size()));
    const int nv = s.shared.hdr.NUMVAR;
    // The reader saw every sample kept; else one quick look finds whether
    // there is any at all before the search for the first.
    if (np <= 0 || c.finiteRows >= static_cast<std::size_t>(np))
        return std::nullopt;
    // A negative nv counts as 0, because cast to size_t it would become a huge count.
    const std::size_t filled = std::min(c.YDATA.size(), c.npoint * static_cast<std::size_t>(std::max(nv, 0)));
    const bool any = anyNotFinite(std::span<const double>(c.TPOINT.data(), static_cast<std::size_t>(np))) ||
                     c.YDATA.visit([filled](auto y) { return anyNotFinite(y.first(std::min(filled, y.size()))); });
    // The quick look covers the whole store whatever `vars` lists, so the search below can still
    // end with nothing when the bad value sits in an unlisted variable.
    if (!any)
        return std::nullopt;
    std::optional<BadSample> best;
    for (int i = 1; i <= np; ++i)
        if (!std::isfinite(c.TPOINT[static_cast<std::size_t>(i - 1)])) {
            best = BadSample{0, i};
            break;
        }
    auto scan = [&](int k) {
        if (k < 1 || k > nv || c.npoint < static_cast<std::size_t>(np))
            return;
        // Only points before the best one so far are worth a look: with a find at point 40, the
        // next variable is searched from 1 to 39. A bad abscissa therefore wins over a variable at
        // the same point.
        const int last = best ? best->point - 1 : np;
        for (int i = 1; i <= last; ++i)
            if (!std::isfinite(c.y(i, k))) {
                if (!best || i < best->point || (i == best->point && k < best->var))
                    best = BadSample{k, i};
                return;
            }
    };
    if (vars.empty())
        for (int k = 1; k <= nv; ++k)
            scan(k);
    else
        for (int k : vars)
            scan(std::abs(k));
    // Listed numbers may be signed, and the sign plays no part in the search.
    return best;
}

std::string badSampleText(const Session& s, const BadSample& b)
{
    const CurveStore& c = s.shared.curves;
    const double t = c.TPOINT[static_cast<std::size_t>(b.point - 1)];
    const char* unit = s.shared.hdr.IHSPL4 == 0 ? " s" : " Hz";
    // A bad abscissa cannot tell its own time, so only the point number is given.
    if (b.var == 0)
        return "the abscissa of point " + std::to_string(b.point) + " is " +
               (std::isnan(t) ? "not a number" : "infinite");
    const double v = c.y(b.point, b.var);
    return "variable " + std::to_string(b.var) + " (" + variableName(s, b.var) + ") is " +
           (std::isnan(v) ? "not a number" : "infinite") + " at point " + std::to_string(b.point) + ", " +
           unpadded(fmtE(t, 14, 6, 1)) + unit;
}

std::string badSampleNotice(const Session& s)
{
    const std::optional<BadSample> b = firstBadSample(s);
    if (!b)
        return {};
    return " *** The file holds samples that are not finite numbers; the first: " + badSampleText(s, *b) +
           ".\n     Analyses and exports that reach such a sample refuse it.\n";
}

// The message says that no file was written, so the call has to come before the output file is
// created.
bool exportableSamples(Session& s, Console& con, std::span<const int> vars, const char* what)
{
    const std::optional<BadSample> b = firstBadSample(s, vars);
    if (!b)
        return true;
    con.message(std::string(" *** The ") + what + " export is abandoned, no file written: " + badSampleText(s, *b) +
                    ".\n",
                s.shared.hdr.NOLOG);
    return false;
}

} // namespace pp
