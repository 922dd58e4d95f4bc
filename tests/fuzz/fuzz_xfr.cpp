// Hybrid transformer ".xfr" files: a refusal naming the field, or a record
// whose bytes write back unchanged and whose model build either fails
// cleanly or leaves only finite matrices.
#include "transformers/hybrid/XfmrModel.h"
#include "transformers/hybrid/XfmrRecord.h"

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
        BuildModel(x, order);
        for (const auto* m : {&x.A, &x.C})
            for (const auto& row : *m)
                for (double v : row)
                    if (!std::isfinite(v))
                        std::abort();
    } catch (const EXfrFileError&) {
    }
    return 0;
}
