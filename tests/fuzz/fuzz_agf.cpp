// The fitter's result files: AGFPLOT over the input as fit.agf, every page
// checked for the rows and columns its writers read; and the shaft data
// file reader over the same bytes.
#include "postproc/commands/console.h"
#include "postproc/studies/Agfplot.h"
#include "postproc/studies/Shaft.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace fuzz_agf {

namespace {
struct Check : pp::FittedPlotter {
    void draw(pp::FittedPage& p, const pp::FittingArrays& agf, int) override
    {
        const std::size_t rows = static_cast<std::size_t>(agf.rows);
        if (agf.AGFX.size() != rows || agf.AGFY.size() != rows * static_cast<std::size_t>(agf.cols))
            __builtin_trap();
        // A block of no points reaches the pages, which draw nothing for it.
        if (rows == 0)
            return;
        if (agf.cols < (p.step ? 1 : 2 + p.curves) || (p.step && rows < 2))
            __builtin_trap();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream f("fit.agf", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    pp::Console con(out, err, keys);
    con.sleep = [](double) {};
    pp::FittingArrays agf;
    Check check;
    int counter = 0;
    pp::AGFPLOT({"AGFPLOT fit.agf", 0, 1}, con, agf, counter, check);
    std::string why;
    if (const auto d = pp::readShaftData("fit.agf", why))
        if (!(d->DE > d->DI) || !(pp::stressFactor(d->DE, d->DI) > 0))
            __builtin_trap();
    return 0;
}

} // namespace fuzz_agf
