// Reading a project file as rz-solve and the editor do, on the RLC ladder of 2,000 and
// 20,000 nodes (three components and two nodes a section) written from the
// standard library:
//   BM_UnpackProject  the container alone: the archive's directory and the
//                     project entry inflated and checked as it is read
//                     through its device
//   BM_ReadProject    the whole read: file, container, project stream and
//                     every object made from it, icons kept as a window
//                     keeps them
//   BM_ReadProjectIconsPassed
//                     the same with the stored icons passed over
// Figures: bytes_per_second of the unpacked stream and peak_held_bytes, the
// most of it held at once; us_per_node of the whole read.
#include "bench/solver/LadderCase.h"

#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "services/StreamReader.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The ladder's project file, written once a size for the whole run.
class Projects {
public:
    ~Projects()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& Of(int nodes)
    {
        auto it = files_.find(nodes);
        if (it == files_.end()) {
            rzbench::LadderCase lc;
            lc.sections = nodes / 2;
            lc.steps = 1;
            std::filesystem::create_directories(dir_);
            const auto file = dir_ / ("ladder" + std::to_string(nodes) + ".qcp");
            rzbench::WriteLadderProject(lc, RZ_LIBRARY_ARCHIVE, file);
            it = files_.emplace(nodes, file).first;
        }
        return it->second;
    }

private:
    std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() / ("rz_project_read_" + std::to_string(::getpid()));
    std::map<int, std::filesystem::path> files_;
};

Projects& projects()
{
    static Projects p;
    return p;
}

QByteArray fileBytes(const std::filesystem::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void BM_UnpackProject(benchmark::State& state)
{
    const QByteArray image = fileBytes(projects().Of(int(state.range(0))));
    qint64 bytes = 0;
    qint64 held = 0;
    for (auto _ : state) {
        auto zip = rz::ZipArchive::loadFromImage(image, QStringLiteral("ladder.qcp"), QStringLiteral("Project file"));
        rz::TStreamReader in = zip->dataReader(0);
        // As the stream's reader goes: forward, letting go of what it passed.
        char step[4096];
        bytes = 0;
        for (qint64 n; (n = in.CopyAhead(step, sizeof step)) > 0;) {
            bytes += n;
            in.Skip(n, "stream");
            in.LetGoBehind();
        }
        in.Finish();
        held = in.PeakHeld();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(bytes) * int64_t(state.iterations()));
    state.counters["peak_held_bytes"] = double(held);
}
BENCHMARK(BM_UnpackProject)->ArgName("nodes")->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void readProject(benchmark::State& state, bool keepIcons)
{
    const int nodes = int(state.range(0));
    const QString file = QString::fromStdString(projects().Of(nodes).string());
    rz::ScriptedUiServices ui;
    rz::DocumentSettings settings;
    settings.KeepIcons = keepIcons;
    for (auto _ : state) {
        rz::CircuitDocument doc(ui, settings);
        if (!doc.ReadProjectFile(true, true, file)) {
            state.SkipWithError("the ladder's project does not read");
            break;
        }
        benchmark::DoNotOptimize(doc.RootList.Count());
    }
    state.counters["us_per_node"] = benchmark::Counter(double(state.iterations()) * nodes * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReadProject(benchmark::State& state) { readProject(state, true); }
BENCHMARK(BM_ReadProject)->ArgName("nodes")->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same read with the stored icons passed over, as rz-solve reads.
void BM_ReadProjectIconsPassed(benchmark::State& state) { readProject(state, false); }
BENCHMARK(BM_ReadProjectIconsPassed)->ArgName("nodes")->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
