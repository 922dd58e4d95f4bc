// The branch list of a filter design (filterNN.dat).
#include "postproc/analysis/FilterBranchList.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        pp::readBranchList(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const pp::BranchListError&) {
    }
    return 0;
}
