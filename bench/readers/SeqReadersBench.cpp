// Reading 200 MB record-framed plot files (UNFORMATTED and SALFORD UNF.)
// into the curve store, beside a plain fread of the same bytes, all reported
// in bytes per second. The files come from the fixture generator.
#include "postproc/commands/console.h"
#include "postproc/readers/Lees.h"
#include "postproc/readers/Leeu.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Written once per benchmark run; removed when the program ends.
class BigFile {
public:
    // Runs the generator script and waits for it. size_ stays 0 when the script reports failure,
    // and readStore takes 0 as the sign that there is nothing to read.
    explicit BigFile(const char* framing)
    {
        // The framing keeps the two files of one process apart, and the process id keeps benchmark
        // programs running side by side apart.
        path_ = (std::filesystem::temp_directory_path() /
                 ("bench-" + std::string(framing) + "-" + std::to_string(::getpid()) + ".pl4"))
                    .string();
        std::vector<std::string> argv{"/usr/bin/python3", RZ_SOURCE_DIR "/tests/tools/gen_pl4_seq.py", "big", "200",
                                      path_};
        if (std::string(framing) == "salford")
            argv.push_back("salford");
        std::error_code ec;
        if (pp::runArgv(argv) == 0)
            size_ = static_cast<std::int64_t>(std::filesystem::file_size(path_, ec));
    }
    ~BigFile()
    {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::int64_t size() const { return size_; }

private:
    std::string path_;
    std::int64_t size_ = 0;
};

// The first call generates both files, whichever kform it asks for, because both statics are set
// up in the same pass. Callers fetch the file before their timed loop so that this work is not
// measured. A kform of 3 picks the unformatted file and any other value the Salford one.
BigFile& bigFile(int kform)
{
    static BigFile unformatted("unformatted");
    static BigFile salford("salford");
    return kform == 3 ? unformatted : salford;
}

void readStore(benchmark::State& state, int kform)
{
    BigFile& file = bigFile(kform);
    if (file.size() == 0) {
        state.SkipWithError("the file could not be written");
        return;
    }
    std::ostringstream console, log;
    // One store serves all iterations, so from the second on the reader starts with whatever the
    // previous pass left in it.
    pp::SharedData data;
    data.FILENAME = file.path();
    data.KFORM = kform;
    data.hdr.NOLOG = 1;
    for (auto _ : state) {
        const pp::ReaderIo io{console, &log, false, {}};
        if ((kform == 3 ? pp::LEEU(data, io) : pp::LEES(data, io)) != pp::ReadOutcome::Read)
            state.SkipWithError("the file was not read");
        benchmark::DoNotOptimize(&data.curves.YDATA);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}

void freadBytes(benchmark::State& state, int kform)
{
    BigFile& file = bigFile(kform);
    // One block of 1 MiB, allocated outside the loop so that the timing covers opening, reading
    // and closing alone.
    std::vector<unsigned char> buf(1 << 20);
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.path().c_str(), "rb");
        if (!f) {
            state.SkipWithError("the file could not be opened");
            return;
        }
        std::int64_t total = 0;
        // A count of 0 ends the loop, and a short last block is still added because n is what was
        // really read.
        for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;)
            total += static_cast<std::int64_t>(n);
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}

// The last captured argument is the kform: 3 for LEEU and 6 for LEES. Each plain read is
// registered just ahead of the reader it is compared with.
BENCHMARK_CAPTURE(freadBytes, Unformatted, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(readStore, Unformatted, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(freadBytes, Salford, 6)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(readStore, Salford, 6)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
