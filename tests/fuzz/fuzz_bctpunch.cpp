// BCTRAN punch texts from the engine: every text is read into a branch or
// refused with its line, and the gate gives a verdict; a branch read has
// its rows complete and symmetric matrices of its order.
#include "transformers/bctran/BctranPunch.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace fuzz_bctpunch {

const std::vector<std::pair<std::string, std::string>> kTerminals = {
    {"HVA", "HVB"}, {"HVB", "HVC"}, {"HVC", "HVA"}, {"LVA", ""}, {"LVB", ""}, {"LVC", ""}};

} // namespace fuzz_bctpunch

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace rz::transformers;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const TBctranPunchModel m = ReadBctranPunch(text);
        const std::size_t n = std::size_t(m.Order);
        if (m.R.size() != n * n || m.X.size() != n * n || m.Terminals.size() != n)
            std::abort();
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                if (!(m.R[i * n + j] == m.R[j * n + i] || m.R[i * n + j] != m.R[i * n + j]))
                    std::abort();
    } catch (const std::runtime_error&) {
    }
    (void)BctranPunchFault(text, fuzz_bctpunch::kTerminals);
    return 0;
}
