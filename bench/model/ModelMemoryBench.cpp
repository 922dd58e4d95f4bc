// The heap a loaded project holds: the RLC ladder the solver is measured on
// (2,000 and 20,000 nodes), read from its project file as rz-solve reads it
// (icons left out) and as the editor does (icons kept). Counters:
//   model_B_per_node        heap in use after the read, less before, per node
//   model_B_per_component   the same per component
// The heap is glibc's own account of the bytes it hands out, its block
// headers included, so fewer and larger blocks show as they save.
#include "../solver/LadderCase.h"

#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_model_memory";
    static char* argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

QByteArray ladderProject(int sections)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("rz_model_memory_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / ("ladder" + std::to_string(sections) + ".qcp");
    rzbench::LadderCase lc;
    lc.sections = sections;
    lc.steps = 1;
    rzbench::WriteLadderProject(lc, RZ_LIBRARY_ARCHIVE, file);
    QFile f(QString::fromStdString(file.string()));
    QByteArray data = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    std::filesystem::remove_all(dir);
    return data;
}

void BM_LoadedModel(benchmark::State& state)
{
    app();
    const int nodes = int(state.range(0));
    const int sections = nodes / 2;
    const QByteArray data = ladderProject(sections);
    if (data.isEmpty()) {
        state.SkipWithError("the ladder project was not written");
        return;
    }
    rz::ScriptedUiServices ui;
    rz::DocumentSettings settings;
    settings.KeepIcons = state.range(1) != 0;
    size_t held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<rz::CircuitDocument>(ui, settings);
        const size_t before = heapInUse();
        state.ResumeTiming();
        const bool opened = doc->OpenProjectData(data, QStringLiteral("ladder.qcp"));
        state.PauseTiming();
        held = heapInUse() - before;
        doc.reset();
        state.ResumeTiming();
        if (!opened) {
            state.SkipWithError("the ladder project was not read");
            return;
        }
    }
    // A source, a probe and three components a section.
    const int components = 3 * sections + 2;
    state.counters["model_B_per_node"] = double(held) / double(nodes);
    state.counters["model_B_per_component"] = double(held) / double(components);
}

BENCHMARK(BM_LoadedModel)
    ->ArgNames({"nodes", "icons"})
    ->ArgsProduct({{2000, 20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
