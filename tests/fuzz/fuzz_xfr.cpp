// Hybrid transformer ".xfr" files: a refusal naming the field, or a record
// whose bytes write back unchanged and whose model build either fails
// cleanly or leaves only finite matrices, resistances and core curves.
#include "transformers/hybrid/XfmrModel.h"
#include "transformers/hybrid/XfmrRecord.h"

#include <array>
#include <cmath>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace rz::transformers;
    try {
        tXFMR x = XfrFromBytes(data, size, "fuzz.xfr");
        const TXfmrBytes back = EncodeXfmr(x);
        if (std::memcmp(back.data(), data, back.size()) != 0)
            std::abort();
        int order = 0;
        if (!BuildModel(x, order))
            return 0; // the file's own values stay as they were read
        auto finite = [](const auto& rows) {
            for (const auto& row : rows)
                for (double v : row)
                    if (!std::isfinite(v))
                        std::abort();
        };
        finite(x.A);
        finite(x.C);
        finite(x.R);
        if (x.CoreBasedOn != tBasedOn::tbOmit && !x.Core.Individual)
            for (const auto* curves : {&x.Core.Saturation, &x.Core.Losses})
                for (const tCurve& c : *curves)
                    finite(std::array<std::array<double, 10>, 2>{c.X, c.Y});
    } catch (const EXfrFileError&) {
    }
    return 0;
}
