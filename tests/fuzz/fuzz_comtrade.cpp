// COMTRADE recordings: the input is the configuration, a NUL byte and the
// data file. Both are written into a private folder under the two names the
// reader pairs, then read on a fresh store.
#include "postproc/readers/PlotReaders.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace fuzz_comtrade {

namespace {

const std::string& folder()
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/fuzz_comtrade.XXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made ? made : ".");
    }();
    return dir;
}

void put(const std::string& name, const uint8_t* data, size_t size)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const void* nul = std::memchr(data, 0, size);
    const size_t cut = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    const std::string stem = folder() + "/rec";
    put(stem + ".cfg", data, cut);
    put(stem + ".dat", data + (nul ? cut + 1 : size), nul ? size - cut - 1 : 0);
    std::ostream discard(nullptr);
    pp::SharedData shared;
    shared.KFORM = 9;
    shared.FILENAME = stem + ".cfg";
    const pp::ReaderIo io{discard, &discard, false, {}};
    try {
        pp::readPlotFile(shared, io);
    } catch (const pp::PlotFileError&) {
        // A refusal naming the file and line is the reader's answer to a bad recording.
    }
    return 0;
}

} // namespace fuzz_comtrade
