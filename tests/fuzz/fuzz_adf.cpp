// ASCII data files, as the ADF command reads them.
#include "postproc/readers/Leea.h"
#include "tests/fuzz/MemoryFile.h"

#include <ostream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::MemoryFile file;
    file.set(data, size);
    std::ostream discard(nullptr);
    pp::SharedData shared;
    const pp::ReaderIo io{discard, &discard, false, {}};
    std::vector<std::string> names;
    try {
        pp::readAdf(shared, io, file.path(), false, names);
    } catch (const pp::PlotFileError&) {
        // A refusal naming the file is the reader's answer to a bad file.
    }
    return 0;
}
