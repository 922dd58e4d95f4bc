// Reading a 200 MB BINARY COMTRADE data file into the curve store, as a
// .cfg/.dat pair and as one .cff file, beside a plain fread of the same
// bytes, all reported in bytes per second.
#include "postproc/readers/Leecff.h"
#include "postproc/readers/Leecom.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds a synthetic recording once, on first use, and times two readers and a plain read on it.
// The .cfg and .dat are written first and then joined into the .cff, so both readers see the same
// samples. One shared routine runs either reader through a function pointer, and each rate is
// based on the size of the sample data alone. The files stay until the program ends.
constexpr std::int64_t kTargetBytes = 200LL * 1000 * 1000;
constexpr int kAnalog = 8;

// Eight analog channels and one status word of 16 digital channels a sample.
class Recording {
public:
    Recording()
    {
        const std::string stem =
            (std::filesystem::temp_directory_path() / ("bench-comtrade-" + std::to_string(::getpid()))).string();
        cfg_ = stem + ".cfg";
        dat_ = stem + ".dat";
        // Sample number and time take 4 bytes each, the analog values 2 each and the status word
        // 2: 8 + 16 + 2 = 26. The division below rounds down to 7,692,307 whole records,
        // 199,999,982 bytes.
        const int record = 8 + 2 * kAnalog + 2;
        const std::int64_t n = kTargetBytes / record;
        std::ofstream c(cfg_, std::ios::binary);
        // The total must equal the analog and digital counts that follow, here 24,8A,16D, and the
        // two loops below must write that many channel lines.
        c << "BENCH,DEVICE,1999\r\n" << kAnalog + 16 << "," << kAnalog << "A,16D\r\n";
        for (int k = 1; k <= kAnalog; ++k)
            c << k << ",C" << k << ",,,kV,0.01,0,0,-32767,32767,1,1,P\r\n";
        for (int k = 1; k <= 16; ++k)
            c << k << ",S" << k << ",,,0\r\n";
        c << "50\r\n1\r\n10000," << n << "\r\n01/01/2020,00:00:00.000000\r\n01/01/2020,00:00:00.000000\r\nBINARY\r\n1\r\n";
        std::ofstream d(dat_, std::ios::binary);
        std::vector<unsigned char> rec(static_cast<std::size_t>(record));
        for (std::int64_t i = 0; i < n; ++i) {
            // Numbers start at 1 and times advance by 100 microseconds, matching the 10000 samples
            // per second given in the configuration. The last time, 769,230,600, still fits in 32
            // bits.
            const std::uint32_t v[2] = {static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(i * 100)};
            // Stores both words low byte first whatever the machine's byte order: b = 5 takes v[1]
            // shifted right by 8, its second byte.
            for (int b = 0; b < 8; ++b)
                rec[static_cast<std::size_t>(b)] = static_cast<unsigned char>(v[b / 4] >> (8 * (b % 4)));
            // The extra pass, k = 8, fills the status word at bytes 24 and 25. The remainder keeps
            // values below 30000, within the declared maximum of 32767: i = 20000 with k = 1 gives
            // 40000 % 30000 = 10000.
            for (int k = 0; k < kAnalog + 1; ++k) {
                const auto x = static_cast<std::uint16_t>((i * (k + 1)) % 30000);
                rec[static_cast<std::size_t>(8 + 2 * k)] = static_cast<unsigned char>(x);
                rec[static_cast<std::size_t>(9 + 2 * k)] = static_cast<unsigned char>(x >> 8);
            }
            d.write(reinterpret_cast<const char*>(rec.data()), record);
        }
        size_ = n * record;
        // Both files must be closed, and so flushed, before they are read back below; otherwise
        // the combined file could lack their last bytes.
        d.close();
        c.close();
        cff_ = stem + ".cff";
        std::ofstream f(cff_, std::ios::binary);
        std::ifstream cfgIn(cfg_, std::ios::binary), datIn(dat_, std::ios::binary);
        // The DAT header carries the exact byte count of the binary section, so size_ has to be
        // set before this line.
        f << "--- file type: CFG ---\r\n" << cfgIn.rdbuf() << "--- file type: INF ---\r\n--- file type: HDR ---\r\n"
          << "--- file type: DAT BINARY: " << size_ << " ---\r\n" << datIn.rdbuf();
    }
    ~Recording()
    {
        std::filesystem::remove(cfg_);
        std::filesystem::remove(dat_);
        std::filesystem::remove(cff_);
    }
    const std::string& cfg() const { return cfg_; }
    const std::string& dat() const { return dat_; }
    const std::string& cff() const { return cff_; }
    std::int64_t size() const { return size_; }

private:
    std::string cfg_, dat_, cff_;
    std::int64_t size_ = 0;
};

Recording& recording()
{
    static Recording r;
    return r;
}

void readStore(benchmark::State& state, const std::string& name,
               pp::ReadOutcome (*reader)(pp::SharedData&, const pp::ReaderIo&))
{
    Recording& r = recording();
    std::ostringstream console, log;
    pp::SharedData data;
    data.FILENAME = name;
    data.hdr.NOLOG = 1;
    for (auto _ : state) {
        // Empties the captured console text so that it does not pile up from pass to pass.
        console.str({});
        const pp::ReaderIo io{console, &log, false, {}};
        if (reader(data, io) != pp::ReadOutcome::Read)
            state.SkipWithError("the recording was not read");
        benchmark::DoNotOptimize(&data.curves.YDATA);
    }
    // Counts the .dat bytes for both forms, leaving out the configuration text and section
    // headers, so the rates share one base.
    state.SetBytesProcessed(state.iterations() * r.size());
}

void BM_LeecomBinaryReadStore(benchmark::State& state)
{
    // The recording is created while this argument is evaluated, before the timed loop starts.
    readStore(state, recording().cfg(), pp::LEECOM);
}

void BM_LeecffBinaryReadStore(benchmark::State& state)
{
    readStore(state, recording().cff(), pp::LEECFF);
}

void BM_ComtradeFreadOnly(benchmark::State& state)
{
    Recording& r = recording();
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        std::FILE* f = std::fopen(r.dat().c_str(), "rb");
        std::size_t total = 0;
        // Ends when fread returns 0; the last block is usually short, so the count actually read
        // is added, not the buffer size.
        for (std::size_t got; (got = std::fread(buf.data(), 1, buf.size(), f)) > 0;)
            total += got;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * r.size());
}

} // namespace

// Runs each benchmark for at least two seconds, letting the library choose the number of passes.
BENCHMARK(BM_LeecomBinaryReadStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LeecffBinaryReadStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ComtradeFreadOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
