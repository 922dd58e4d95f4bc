// CSV curve files.
#include "tests/fuzz/PlotHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // readPlot catches PlotFileError, so a refused input still returns 0.
    fuzz::readPlot(11, data, size);
    return 0;
}
