#pragma once
// The clock reading the export tests fix: Saturday 5 September 2026, 10:05:00.
#include <ctime>

namespace exporttest {

inline std::tm saturday()
{
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 8;
    t.tm_mday = 5;
    t.tm_hour = 10;
    t.tm_min = 5;
    t.tm_sec = 0;
    return t;
}

} // namespace exporttest
