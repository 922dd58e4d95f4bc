// The engine's console output as the run controller estimates progress from
// it, cut into pieces the way a pipe may deliver it: the first byte picks the
// end time and the piece length. Progress must stay within 0..100 and never
// fall, whatever the engine prints.
#include "runs/RunZod.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const double ends[] = {1e-3, 0.0, -1.0, 1e-300, 1e300};
    const double end = ends[data[0] % 5];
    const size_t piece = 1 + data[0] / 5;
    rz::TProgressEstimate estimate(end);
    int last = 0;
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        const int p = estimate.Feed(QByteArrayView(reinterpret_cast<const char*>(data + at), qsizetype(n)));
        if (p < last || p > 100 || (end <= 0 && p != 0))
            std::abort();
        last = p;
    }
    return 0;
}
