// Frame files saveNN.bin, as CACHE SHOW and PLOT read them.
#include "postproc/plot/FrameFile.h"
#include "tests/fuzz/MemoryFile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::MemoryFile file;
    file.set(data, size);
    const pp::FrameRead f = pp::readFrameHeader(file.path());
    if (f.status != pp::FrameRead::Status::Ok)
        return 0;
    // A header that passed the checks fits the file, so the rows are there.
    const pp::FrameHeader& h = f.header;
    std::vector<double> x(static_cast<std::size_t>(h.p));
    std::vector<std::vector<double>> cols(static_cast<std::size_t>(h.n), std::vector<double>(x.size()));
    std::vector<double*> ptrs;
    for (auto& c : cols)
        ptrs.push_back(c.data());
    pp::readFrameRows(file.path(), h, x.data(), ptrs);
    return 0;
}
