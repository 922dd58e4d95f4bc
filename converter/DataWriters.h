#pragma once
// The sample records of a COMTRADE data file or data section, one record per
// time point, in the four data types.
#include "common/AtomicFile.h"
#include "converter/Comtrade.h"
#include "postproc/commands/session.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>

namespace cv {

// The integer code of sample y of a channel whose values are a * code + b:
// (y - b) / a rounded to the nearest integer, halves to the even one, then
// held within lowest..highest; a sample that is not finite gets `missing`.
// Inline because it runs once per sample.
inline std::int32_t sampleCode(double y, double a, double b, std::int32_t lowest, std::int32_t highest,
                               std::int32_t missing)
{
    if (!(std::fabs(y) <= std::numeric_limits<double>::max()))
        return missing;
    double d = (y - b) / a;
    // Held one step outside the codes, d is small enough for the rounding
    // below to be exact: adding and taking back 1.5 * 2^52 leaves the nearest
    // integer, halves to even, of any value within 2^51 of zero.
    const double below = static_cast<double>(lowest) - 1.0;
    const double above = static_cast<double>(highest) + 1.0;
    d = d < below ? below : (d > above ? above : d);
    constexpr double kRound = 6755399441055744.0;
    const double q = (d + kRound) - kRound;
    if (!(q > static_cast<double>(lowest)))
        return lowest;
    if (q > static_cast<double>(highest))
        return highest;
    return static_cast<std::int32_t>(q);
}

// The codes of n samples of one channel into out, each exactly
// sampleCode(y[i], a, b, lowest, highest, missing); two at a time where the
// processor has the vector instructions for it.
void columnCodes(const double* y, std::size_t n, double a, double b, std::int32_t lowest, std::int32_t highest,
                 std::int32_t missing, std::int32_t* out);

// The codes of the n values of one record, value k with its channel's a[k]
// and b[k], each exactly sampleCode(y[k], a[k], b[k], lowest, highest,
// missing).
void rowCodes(const double* y, std::size_t n, const double* a, const double* b, std::int32_t lowest,
              std::int32_t highest, std::int32_t missing, std::int32_t* out);

// Writes v right-aligned in 14 columns and a comma at p; returns the end.
// Writes one byte beyond the comma, which the caller writes over afterwards.
char* putField(char* p, std::int64_t v);

// Bytes of the records that writeRecords writes.
std::int64_t recordBytes(const ExportData& ex, int dtype);

// Appends every record (ASCII lines ended by CR LF, or little-endian binary
// records) and shows the progress line every 1000 records. The records are
// built by `builders` threads (0: one fewer than the usable cores, up to
// four; none on one core, where this one builds them) while this one
// writes them. The values come from `file` where given
// (read again from the plot file), else from the store.
void writeRecords(common::AtomicFileWriter& out, const pp::CurveStore& curves, const ExportData& ex, int dtype,
                  std::ostream& console, int builders = 0, const RecordFile* file = nullptr);

} // namespace cv
