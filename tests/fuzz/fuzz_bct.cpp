// BCTRAN ".bct" files: a refusal naming the field, or a data block whose
// bytes write back unchanged; curves that cannot be made are left empty.
#include "transformers/bctran/BctranRecord.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace rz::transformers;
    try {
        TBctranData d;
        BctFromBytes(data, size, "fuzz.bct", d);
        const TBctranBytes back = EncodeBctran(d);
        if (std::memcmp(back.data(), data, back.size()) != 0)
            std::abort();
        d.CoreOutside = 2;
        d.AutoAdd = true;
        if (!d.UpdateCurves() && d.CurvePointCount != 0)
            std::abort();
    } catch (const EBctFileError&) {
    }
    return 0;
}
