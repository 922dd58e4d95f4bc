// Multi-run plot files of every variant through their splitters, as the
// split command hands them over by the variant test. Run files go nowhere.
#include "postproc/multirun/Splitters.h"
#include "postproc/readers/ReaderIo.h"
#include "postproc/readers/Testti.h"
#include "tests/fuzz/MemoryFile.h"

#include <ostream>

namespace fuzz_split {

namespace {

struct Discard : pp::SplitIo::Output {
    void write(const void*, std::size_t) override {}
    void commit() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::MemoryFile file;
    file.set(data, size);
    std::ostream discard(nullptr);
    std::string name = file.path();
    try {
        const pp::Splitter split = pp::splitterOf(pp::TESTTI(name, nullptr));
        if (!split)
            return 0;
        pp::SplitIo io{discard, {}, 1, {}, [](const std::string&) { return std::make_unique<Discard>(); }};
        split(file.path(), io);
    } catch (const pp::SplitError&) {
        // A refusal naming the file is the splitter's answer to a bad file.
    } catch (const pp::PlotFileError&) {
        // Too short for the variant test.
    }
    return 0;
}

} // namespace fuzz_split
