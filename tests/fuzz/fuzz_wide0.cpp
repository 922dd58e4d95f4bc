// The WIDE reader of a plot-file series: the input is read as the first file
// of a series and then, on the store it left, as a later file.
#include "postproc/multirun/Leew0.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

namespace fuzz_wide0 {

namespace {

const std::string& folder()
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/fuzz_wide0.XXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made ? made : ".");
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name = folder() + "/case.001";
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::ostream discard(nullptr);
    pp::SharedData shared;
    shared.FILENAME = name;
    const pp::ReaderIo io{discard, &discard, false, {}};
    for (int position : {1, 2}) {
        try {
            pp::LEEW0(shared, io, position);
        } catch (const pp::PlotFileError&) {
            // A refusal naming the file and line is the reader's answer to a bad file.
        }
    }
    return 0;
}

} // namespace fuzz_wide0
