// An engine's output as the circuit window takes it: a long listing read
// after the run (time-step lines between the steady-state sections and the
// writer blocks), and a flood of console output kept as its head and tail.
// Each reports its throughput and the peak memory the process reached, which
// must not grow with the listing's or the flood's length.
#include "runs/ListingReader.h"

#include "model/ComponentKind.h"
#include "model/Objects.h"
#include "model/components/Probe.h"
#include "process/EngineEnding.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace rz;

namespace {

double peakMiB()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_maxrss) / 1024.0;
}

// A listing of about `mib` MiB: a node-voltage section, then time-step
// lines of four outputs, as an engine printing every step writes them.
std::filesystem::path writeListing(int mib)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("rz-listing-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "long.lis";
    std::ofstream f(path, std::ios::binary);
    f << " Sinusoidal steady-state phasor solution, branch by branch.\r\n\r\n\r\n"
         " BUSA       1.0E+02   -45.0\r\n           0.0E+00     0.0\r\n Total network loss  P-loss = 0.0\r\n";
    const std::uint64_t want = std::uint64_t(mib) << 20;
    char line[128];
    for (std::uint64_t written = 0, k = 0; written < want; ++k) {
        const int n = std::snprintf(line, sizeof line, "%8llu %12.5E %13.6E %13.6E %13.6E %13.6E\r\n",
                                    static_cast<unsigned long long>(k), double(k) * 1e-6, 1.0, -0.5, 0.25, 2.0);
        f.write(line, n);
        written += std::uint64_t(n);
    }
    return path;
}

void BM_ReadLongListing(benchmark::State& state)
{
    const std::filesystem::path path = writeListing(int(state.range(0)));
    TRorazodObjectList top(nullptr, true, nullptr, nullptr);
    auto* probe = new TRorazodProbe(&top);
    probe->Kind = ckProbeV;
    probe->SetNodeCount(1);
    probe->Nodes.GetItem(0)->NumPhases = 1;
    probe->Nodes.GetItem(0)->DeckName = QStringLiteral("BUSA");
    probe->SetPhaseCount(1);
    probe->CaptureSteadyState = true;
    top.AddObject(probe);
    TLisContext context;
    context.ResultDir = QString::fromStdString(path.parent_path().string()) + QLatin1Char('/');
    context.ListingName = QStringLiteral("long.zod");
    QStringList errors;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadLisFile(context, top, errors, 0, 31, true, true));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
    state.counters["peak_MiB"] = peakMiB();
    std::filesystem::remove_all(path.parent_path());
}

void BM_CaptureFlood(benchmark::State& state)
{
    const QByteArray piece(64 * 1024, 'x');
    const int64_t pieces = state.range(0) * 16;
    for (auto _ : state) {
        TCapturedOutput out;
        for (int64_t k = 0; k < pieces; ++k)
            out.Append(piece);
        benchmark::DoNotOptimize(out.Text());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * pieces * piece.size());
    state.counters["peak_MiB"] = peakMiB();
}

} // namespace

BENCHMARK(BM_ReadLongListing)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CaptureFlood)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);
