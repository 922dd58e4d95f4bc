/*
 * Makes large plot files with predictable contents for benchmarks, and can tie the caller to one
 * core. Both writers work backwards from the wanted size: header and name bytes are subtracted,
 * and the rest is divided into whole 400-byte rows, so a file ends up to one row short of the
 * target. Rows are then streamed from one reused buffer, and the size is read back from disk after
 * closing.
 */
#include "bench/support/BigPlotFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sched.h>
#include <vector>

namespace benchsupport {

namespace {
constexpr int kVars = 99; // 100 reals per record with the time
}

std::int64_t writeBigClikePlot(const std::string& path, std::int64_t targetBytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    auto put32 = [&](std::int32_t v) { std::fwrite(&v, 4, 1, f); };
    // One node name per variable, in the first name list.
    const std::int64_t lists = 6LL * kVars + 4LL * 2 * kVars;
    const std::int64_t rs = 4LL * (kVars + 1);
    const std::int64_t records = (targetBytes - 47 - lists) / rs;
    // Positions count from 1: the 47 header bytes (19 of date, seven 4-byte integers) and 1386 of
    // lists put the first record at 1434. They are 32-bit, so the target must stay below 2 GiB.
    const std::int32_t n1 = static_cast<std::int32_t>(47 + lists + 1);
    const std::int32_t n2 = static_cast<std::int32_t>(n1 + records * rs);
    std::fwrite("05-Mar-24  12.34.56", 1, 19, f);
    for (std::int32_t v : {0, 2 * kVars, 2 * kVars, kVars, -1, n1, n2})
        put32(v);
    for (int k = 0; k < kVars; ++k) {
        char name[7];
        std::snprintf(name, sizeof name, "N%-5d", k + 1);
        std::fwrite(name, 1, 6, f);
    }
    for (int k = 0; k < kVars; ++k) {
        put32(k + 1);
        put32(0);
    }
    std::vector<float> row(kVars + 1);
    for (std::int64_t q = 0; q < records; ++q) {
        row[0] = static_cast<float>(q) * 1e-6f;
        // Each column is the previous one shifted by a row, cycling through 0 to 499.5.
        for (int k = 0; k < kVars; ++k)
            row[static_cast<std::size_t>(k) + 1] = static_cast<float>((q + k) % 1000) * 0.5f;
        std::fwrite(row.data(), sizeof(float), row.size(), f);
    }
    std::fclose(f);
    return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

std::int64_t writeBigSolverPlot(const std::string& path, std::int64_t targetBytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    const std::int64_t names = 16LL * kVars;
    const std::int64_t rs = 4LL * (kVars + 1);
    const std::int64_t rows = (targetBytes - 80 - names) / rs;
    // Also counted from 1: 80 header bytes and 1584 of names put the first row at 1665.
    const std::int32_t first = static_cast<std::int32_t>(81 + names);
    const std::int32_t behind = static_cast<std::int32_t>(first + rows * rs);
    const float step = 1e-6f;
    unsigned char head[80] = {};
    head[0] = 0x84;
    std::memcpy(head + 1, "16,Dec, 16, 26", 14);
    auto at = [&](int offset, std::int32_t v) { std::memcpy(head + offset, &v, 4); };
    at(20, 15);
    at(28, 1);
    const float tmax = static_cast<float>(rows - 1) * step;
    std::memcpy(head + 36, &tmax, 4);
    std::memcpy(head + 40, &step, 4);
    at(48, 2 * kVars);
    at(52, first);
    at(56, behind);
    std::fwrite(head, 1, sizeof head, f);
    for (int k = 0; k < kVars; ++k) {
        char name[17];
        // Five fixed characters and an 11-wide number fill exactly 16 bytes; the 17th holds the
        // terminator, which is not written.
        std::snprintf(name, sizeof name, "   4V%-11d", k + 1);
        std::fwrite(name, 1, 16, f);
    }
    std::vector<float> row(kVars + 1);
    for (std::int64_t q = 0; q < rows; ++q) {
        row[0] = static_cast<float>(q) * step;
        for (int k = 0; k < kVars; ++k)
            row[static_cast<std::size_t>(k) + 1] = static_cast<float>((q + k) % 1000) * 0.5f;
        std::fwrite(row.data(), sizeof(float), row.size(), f);
    }
    std::fclose(f);
    return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

void pinToFirstCore()
{
    cpu_set_t allowed, one;
    CPU_ZERO(&one);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    // The core is picked from the allowed set, since core 0 may be outside it.
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &one);
            break;
        }
    ::sched_setaffinity(0, sizeof one, &one);
}

} // namespace benchsupport
