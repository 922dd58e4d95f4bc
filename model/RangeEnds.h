#pragma once
// The two ends of a data item's range. The library writes "(0.." for a
// range that holds every value above 0 but not 0 itself: its lower end is
// open, where "0.." holds 0 as well. The kinds ride in the first reserved
// byte of a support file's data definition and of a project's data record;
// an item read from a project written before the ends had kinds carries
// none, and takes them from its library definition when it has one.
#include <QString>

#include <cstdint>

namespace rz {

enum : uint8_t {
    kLowerEndOpen = 0x01,
    kUpperEndOpen = 0x02,
    kOpenEnds = kLowerEndOpen | kUpperEndOpen,
    // The item's ends were taken from a definition that has kinds (every
    // item made by this program); without it the ends are closed unless
    // the library says otherwise.
    kEndsKnown = 0x80,
};

// Whether `x` lies in lo..hi with those ends.
inline bool RangeHolds(double x, double lo, double hi, uint8_t ends)
{
    return ((ends & kLowerEndOpen) ? x > lo : x >= lo) && ((ends & kUpperEndOpen) ? x < hi : x <= hi);
}

// The library's notation of a range from the texts of its limits (either
// empty for no limit): "(0..", "0..100)", "1..2".
inline QString RangeNotation(const QString& lo, const QString& hi, uint8_t ends)
{
    return ((ends & kLowerEndOpen) ? QStringLiteral("(") : QString()) + lo + QStringLiteral("..") + hi +
           ((ends & kUpperEndOpen) ? QStringLiteral(")") : QString());
}

} // namespace rz
