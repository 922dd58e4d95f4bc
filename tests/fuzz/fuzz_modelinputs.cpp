// The input tables of model runs: rows of numbers, or one message naming
// the line and the item.
#include "solver/models/ModelStepper.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const auto rows = rz::models::ReadInputRows(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)rows;
    } catch (const rz::models::EInputRowsError& e) {
        (void)e.Line;
    }
    return 0;
}
