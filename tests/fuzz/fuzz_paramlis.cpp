// Line and cable constants listings and JMarti and Semlyen set-ups: PARAM's
// marker scan over the input, and each reader over it directly; every plot
// must hold points and one name per curve.
#include "postproc/commands/console.h"
#include "postproc/studies/JMartiListing.h"
#include "postproc/studies/ModalListing.h"
#include "postproc/studies/ListingSource.h"
#include "postproc/studies/ModalPlots.h"
#include "postproc/studies/Param.h"
#include "postproc/studies/SemlyenListing.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace fuzz_paramlis {

namespace {
struct Drop : pp::ModalPlotter {
    void draw(pp::ParameterPlot& p, bool) override
    {
        if (p.freq.empty() || p.curves.empty() || p.curves.size() != p.names.size())
            __builtin_trap();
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
    pp::ListingSource lis(text);
    pp::readJMarti(lis, "fuzz.lis", 0, con, drop);
    pp::readSemlyen(lis, "fuzz.lis", 0, con, drop);
    return 0;
}

} // namespace fuzz_paramlis
