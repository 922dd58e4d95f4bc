// Hybrid transformer ".xfr" files: a refusal naming the field, or a record
// whose bytes write back unchanged.
#include "transformers/hybrid/XfmrRecord.h"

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
    } catch (const EXfrFileError&) {
    }
    return 0;
}
