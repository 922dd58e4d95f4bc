// Single-file COMTRADE recordings: the input is the whole .cff, written into
// a private folder and read on a fresh store.
#include "postproc/readers/PlotReaders.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

namespace fuzz_cff {

namespace {

const std::string& folder()
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/fuzz_cff.XXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made ? made : ".");
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name = folder() + "/rec.cff";
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::ostream discard(nullptr);
    pp::SharedData shared;
    shared.KFORM = 10;
    shared.FILENAME = name;
    try {
        pp::readPlotFile(shared, pp::ReaderIo{discard, &discard, false, {}});
    } catch (const pp::PlotFileError&) {
        // A refusal naming the file and line is the reader's answer to a bad recording.
    }
    return 0;
}

} // namespace fuzz_cff
