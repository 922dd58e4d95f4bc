// Where a study's instructions go: rz-solve on the 400 kV study of
// StudyCase.h (100 ms at 10 us) under valgrind --tool=callgrind, its
// instructions split by callgrind_annotate (each part inclusive: the
// function and all it calls), as a share of the whole process:
//   model 0 (Bergeron)   switch_share     the switches' search for a change
//                                         of state (TSolverSwitch::FindStateChange)
//                        solve_share      the network solution (TSparseMatrix::Solve)
//   model 2 (JMarti)     check_share      the fitted modes' energisation
//                                         (EnergiseImpedanceMode)
//                        fit_share        the JMarti fits, the check inside them
//                        check_over_fit   the check against the rest of the fits
//                        solve_share
//   instructions_G       the whole process, in 10^9 instructions
// It is a guard as well: a case whose check takes more than its bound
// (kSwitchBound, kCheckBound) ends with an error naming the share. Counts of
// instructions hold on a machine that other work disturbs, where times do
// not. Without valgrind the benchmark says so and measures nothing. Each
// case takes a few minutes (the run some fifty times slower).
//
// Closing figures (10,000 steps, 492 components; the build before in
// brackets): Bergeron 6.49 G instructions (8.28 G), switch_share 0.90 %
// (22.6 %), solve_share 24.5 % (19.2 %); JMarti 16.20 G instructions
// (18.89 G), check_share 4.71 % (17.2 %), check_over_fit 0.38 (1.63),
// fit_share 17.0 % (27.7 %), solve_share 9.8 % (8.4 %).
//
// BM_LadderShares does the same for the one-step 2,000-node RLC ladder of
// SolverProcessBench, where reading the project and building the run are
// nearly all of the work:
//   instructions_M  the whole process, in 10^6 instructions
//   read_share      reading the project (CircuitDocument::OpenProjectData)
//   build_share     building the run's elements (MakeSolverRun)
//   check_share     the run-data check inside the build (CheckRunData)
// and ends with an error past kLadderBound instructions, the count at which
// the build's growth was last found and undone.
// Closing figures (as this benchmark runs it, the library given): 134.1 M
// instructions, build_share 43.9 %, read_share 31.4 %, check_share 2.29 %;
// the build before 147.9 M (past the bound); two rounds before it, with no
// run-data check yet, 130.8 M, build_share 46.0 %.
#include "LadderCase.h"
#include "ProcessRun.h"
#include "StudyCase.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

// The bounds: a switch that waits for its time costs a comparison a step,
// and a fitted mode's check a small part of the fit that makes it.
constexpr double kSwitchBound = 0.03;
constexpr double kCheckBound = 0.06;
// The one-step ladder's count when its build had grown by checks that found
// the same names again and again.
constexpr double kLadderBound = 136.7e6;

std::string SolvePath() {
    const char* other = std::getenv("RZ_SOLVE");
    return other && *other ? other : RZ_SOLVE_PATH;
}

bool OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t from = 0;
    while (from <= dirs.size()) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        if (std::filesystem::exists(std::filesystem::path(dirs.substr(from, to - from)) / name))
            return true;
        from = to + 1;
    }
    return false;
}

// The inclusive instructions of each function whose name holds one of
// `names` (the entry of the function as a whole, which carries its object
// file in brackets), and of the whole process under "".
std::map<std::string, double> Shares(const std::filesystem::path& annotated, const std::vector<std::string>& names) {
    std::map<std::string, double> counts;
    std::ifstream in(annotated);
    const std::regex entry(R"(^\s*([0-9,]+) \(\s*[0-9.]+%\)\s+(.*)$)");
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (!std::regex_match(line, m, entry))
            continue;
        std::string digits = m[1].str();
        std::erase(digits, ',');
        const double count = std::atof(digits.c_str());
        const std::string what = m[2].str();
        if (what.find("PROGRAM TOTALS") != std::string::npos) {
            counts[""] = count;
            continue;
        }
        if (what.empty() || what.back() != ']')
            continue;
        for (const std::string& name : names)
            if (what.find(name) != std::string::npos)
                counts[name] += count;
    }
    return counts;
}

// rz-solve on `project` under callgrind, in `dir`: the inclusive counts of
// `names` as Shares gives them; false, with the benchmark ended by an error,
// when there is nothing to count.
bool CountedRun(benchmark::State& state, const rzbench::CaseDir& dir, const std::filesystem::path& project,
                const std::vector<std::string>& names, std::map<std::string, double>& c) {
    if (!OnPath("valgrind") || !OnPath("callgrind_annotate")) {
        state.SkipWithError("valgrind is not installed: no instructions to count");
        return false;
    }
    const std::string config = (dir.path() / "config").string();
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + config, "APPDATA=" + config};
    const std::filesystem::path counted = dir.path() / "callgrind.out";
    const std::filesystem::path annotated = dir.path() / "annotated.txt";
    const std::vector<std::string> run{"valgrind",
                                       "--tool=callgrind",
                                       "--callgrind-out-file=" + counted.string(),
                                       SolvePath(),
                                       "--out",
                                       (dir.path() / "out").string(),
                                       "--library",
                                       RZ_LIBRARY_ARCHIVE,
                                       project.string()};
    for (auto _ : state) {
        const rzbench::ProcessFigures f = rzbench::RunProcess(run, env, (dir.path() / "valgrind.txt").string());
        if (f.status != 0) {
            state.SkipWithError(("rz-solve under valgrind ended at status " + std::to_string(f.status)).c_str());
            return false;
        }
        rzbench::RunProcess({"callgrind_annotate", "--inclusive=yes", "--threshold=100", counted.string()}, {}, {}, 0,
                            annotated.string());
        c = Shares(annotated, names);
    }
    if (!(c[""] > 0)) {
        state.SkipWithError("callgrind_annotate gave no totals");
        return false;
    }
    return true;
}

void BM_StudyShares(benchmark::State& state) {
    rzbench::StudyCase sc;
    sc.modelType = static_cast<int>(state.range(0));
    const rzbench::CaseDir dir("rz_study_share_", "share_m" + std::to_string(sc.modelType));
    const std::filesystem::path project = dir.path() / "study.qcp";
    rzbench::WriteStudyProject(sc, RZ_LIBRARY_ARCHIVE, project);
    const std::string switchSearch = "rz::solver::TSolverSwitch::FindStateChange(";
    const std::string check = "rz::EnergiseImpedanceMode(";
    const std::string fits = "rz::FitJMarti(";
    const std::string solve = "rz::TSparseMatrix::Solve(";
    std::map<std::string, double> c;
    if (!CountedRun(state, dir, project, {switchSearch, check, fits, solve}, c))
        return;
    const double total = c[""];
    state.counters["instructions_G"] = total / 1e9;
    state.counters["solve_share"] = c[solve] / total;
    if (sc.modelType == 0) {
        const double share = c[switchSearch] / total;
        state.counters["switch_share"] = share;
        if (share > kSwitchBound)
            state.SkipWithError(("the switches' search takes " + std::to_string(100 * share) + " % of the run, past " +
                                 std::to_string(100 * kSwitchBound) + " %")
                                    .c_str());
    } else {
        const double share = c[check] / total;
        state.counters["check_share"] = share;
        state.counters["fit_share"] = c[fits] / total;
        state.counters["check_over_fit"] = c[fits] > c[check] ? c[check] / (c[fits] - c[check]) : 0.0;
        if (share > kCheckBound)
            state.SkipWithError(("the fitted modes' energisation takes " + std::to_string(100 * share) +
                                 " % of the run, past " + std::to_string(100 * kCheckBound) + " %")
                                    .c_str());
    }
}

void BM_LadderShares(benchmark::State& state) {
    rzbench::LadderCase lc;
    lc.sections = 1000;
    lc.steps = 1;
    lc.fromRest = true;
    const rzbench::CaseDir dir("rz_study_share_", "share_ladder");
    const std::filesystem::path project = dir.path() / "ladder1.qcp";
    rzbench::WriteLadderProject(lc, RZ_LIBRARY_ARCHIVE, project);
    const std::string read = "rz::CircuitDocument::OpenProjectData(";
    const std::string build = "rz::solver::MakeSolverRun(";
    const std::string check = "rz::CheckRunData(";
    std::map<std::string, double> c;
    if (!CountedRun(state, dir, project, {read, build, check}, c))
        return;
    const double total = c[""];
    state.counters["instructions_M"] = total / 1e6;
    state.counters["read_share"] = c[read] / total;
    state.counters["build_share"] = c[build] / total;
    state.counters["check_share"] = c[check] / total;
    if (total > kLadderBound)
        state.SkipWithError(("the one-step ladder takes " + std::to_string(total / 1e6) +
                             " M instructions, past " + std::to_string(kLadderBound / 1e6) + " M")
                                .c_str());
}

} // namespace

BENCHMARK(BM_LadderShares)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_StudyShares)->ArgName("model")->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
