// Line and cable constants listings: PARAM's marker scan over the input, and
// each modal reader over it directly, plots captured and dropped.
#include "postproc/commands/console.h"
#include "postproc/studies/ModalListing.h"
#include "postproc/studies/ListingSource.h"
#include "postproc/studies/ModalPlots.h"
#include "postproc/studies/Param.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace {
struct Drop : pp::ModalPlotter {
    void draw(pp::ParameterPlot& p, bool) override
    {
        for (const auto& c : p.curves)
            if (c.size() != p.freq.size())
                __builtin_trap();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream f("fuzz.lis", std::ios::binary | std::ios::trunc);
        f << text;
    }
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    pp::Console con(out, err, keys);
    Drop drop;
    pp::PARAM("PARAM fuzz.lis", 0, 0, con, drop, pp::standardListingReaders());
    for (pp::ModalKind k : {pp::ModalKind::Cable, pp::ModalKind::OverheadLine, pp::ModalKind::CableParameters,
                            pp::ModalKind::LineConstants}) {
        pp::ListingSource lis(text);
        pp::readModalListing(k, lis, "fuzz.lis", 0, con, drop);
    }
    return 0;
}
