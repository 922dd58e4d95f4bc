// Support files, in every layout the reader takes. What it accepts must
// write back and read again.
#include "model/Template.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    rz::TTemplate t;
    if (!t.ReadFromData(bytes))
        return 0;
    const QByteArray saved = t.SaveToData();
    rz::TTemplate again;
    if (!again.ReadFromData(saved)) {
        std::fprintf(stderr, "a support file the reader accepted does not read back after saving\n");
        std::abort();
    }
    return 0;
}
