// The gate of the line models the engine makes, over any punch text: the
// first byte chooses the section's model type (Bergeron, PI, JMarti, Noda or
// Semlyen) of a three-phase overhead section; the rest is the punch text.
// Every input passes or is refused with a message; nothing else may happen.
#include "linecable/engine/PunchGate.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace fuzz_punchgate {

rz::TSectionData Section(uint8_t type)
{
    rz::TSectionData s;
    s.LineCablePipe = 1;
    s.NumPhases = 3;
    s.Length = 10;
    s.F = 50;
    s.Rho = 100;
    s.ModelType = type;
    s.FreqMatrix = 5000;
    s.FreqSS = 50;
    s.IDEC = 4;
    s.IPNT = 10;
    return s;
}

} // namespace fuzz_punchgate

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t types[] = {0, 1, 2, 3, 4};
    const rz::TSectionData s = fuzz_punchgate::Section(types[data[0] % 5]);
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    (void)rz::CheckEnginePunch(s, text);
    return 0;
}
