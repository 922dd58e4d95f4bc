#include "bench/support/BigPlotFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
        for (int k = 0; k < kVars; ++k)
            row[static_cast<std::size_t>(k) + 1] = static_cast<float>((q + k) % 1000) * 0.5f;
        std::fwrite(row.data(), sizeof(float), row.size(), f);
    }
    std::fclose(f);
    return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

} // namespace benchsupport
