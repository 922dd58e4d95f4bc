// Model texts of drawn model components (from others' projects), read for
// the terminals they declare: their INPUT and OUTPUT items, ranges and
// defaults.
#include "solver/elements/scripts/ModelTerminals.h"

#include <cstdint>
#include <string_view>

namespace fuzz_modelterminals {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t elements = 0;
    for (const rz::solver::TDeclaredTerminal& d : rz::solver::ReadDeclaredTerminals(text))
        elements += d.Defaults.size();
    (void)elements;
    return 0;
}

} // namespace fuzz_modelterminals
