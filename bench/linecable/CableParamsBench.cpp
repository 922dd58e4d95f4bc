// Per-unit-length parameters of three buried core-sheath-armour cables in a
// flat formation over 61 frequencies (1 Hz to 1 MHz, ten per decade), with
// the earth return by Pollaczek's integrals and by the closed forms; and
// scipy.integrate.quad on the same earth-return integrals (every cable and
// cable pair at every frequency, tests/tools/cable_ref.py) timed by Python
// in the same run (the interpreter's start is not counted).
#include "linecable/params/LCCParams.h"
#include "linecable/params/SectionText.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kFrequencies = 61;
const char* const kCase = RZ_SOURCE_DIR "/tests/linecable/params/cases/cable/cable_cs_flat.case";

std::string CaseText(bool integrals) {
    std::ifstream in(kCase);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    if (integrals)
        text.insert(text.find("F 50"), "GroundOptions 1\n");
    return text;
}

void Sweep(benchmark::State& state, bool integrals) {
    const rz::TSectionData base = rz::ReadSectionText(CaseText(integrals));
    for (auto _ : state) {
        rz::TSectionData section = base;
        rz::Vector f;
        rz::LogSpace(kFrequencies, f, 1.0, 1e6);
        rz::TLCCMessages messages;
        rz::TLCCParams params(messages);
        rz::TMatrixList z, y;
        double fmtx, fss, length;
        int32_t ng;
        bool balanced;
        params.GetLCCParams(section, f, fmtx, fss, length, z, y, ng, balanced, 1);
        benchmark::DoNotOptimize(z.Count());
    }
    state.counters["frequencies"] = kFrequencies;
}

void BM_ThreeCablesIntegrals61(benchmark::State& state) { Sweep(state, true); }
BENCHMARK(BM_ThreeCablesIntegrals61)->Unit(benchmark::kMillisecond);

void BM_ThreeCablesClosedForms61(benchmark::State& state) { Sweep(state, false); }
BENCHMARK(BM_ThreeCablesClosedForms61)->Unit(benchmark::kMillisecond);

// Seconds for quad over the sweep's earth-return integrals, or a negative
// value when Python with numpy and scipy is not there.
double ScipyQuadSeconds() {
    const auto dir = std::filesystem::temp_directory_path() / ("linecable-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto casePath = dir / "case.txt";
    const auto result = dir / "seconds.txt";
    std::ofstream(casePath) << CaseText(true);
    const std::string code =
        "import sys, time\n"
        "sys.path.insert(0, sys.argv[1])\n"
        "import numpy as np, cable_ref as c\n"
        "s = c.read_case(sys.argv[2])\n"
        "fs = np.logspace(0, 6, " + std::to_string(kFrequencies) + ")\n"
        "t = time.perf_counter()\n"
        "for f in fs:\n"
        "    for ci in s['cables']:\n"
        "        for cj in s['cables']:\n"
        "            c.earth(s, f, ci, cj)\n"
        "open(sys.argv[3], 'w').write(repr(time.perf_counter() - t))\n";
    const std::string program = "/usr/bin/python3";
    std::vector<std::string> args{program, "-c", code, RZ_SOURCE_DIR "/tests/tools", casePath.string(),
                                  result.string()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    double seconds = -1;
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            std::ifstream(result) >> seconds;
    }
    std::filesystem::remove_all(dir);
    return seconds;
}

void BM_ScipyQuadSameIntegrals61(benchmark::State& state) {
    const double t = ScipyQuadSeconds();
    if (t <= 0) {
        state.SkipWithError("python3 with numpy and scipy is not available");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(t);
    state.counters["frequencies"] = kFrequencies;
}
BENCHMARK(BM_ScipyQuadSameIntegrals61)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
