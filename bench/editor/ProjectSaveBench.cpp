// Saving a project as the window and `rz-proj convert` do, on the RLC ladder
// of 2,000, 20,000 and (with RZ_BENCH_LARGE=1) 100,000 nodes, three
// components and two nodes a section, written from the standard library:
//   BM_OpenProject     the reference: the project file read into a document
//   BM_SaveProject     the document written as a project file (stream and
//                      container, through a temporary name and the backup
//                      a save keeps)
//   BM_SaveXml         the document written in the XML form, with the check
//                      that reads the written form back
//   BM_ConvertXml      `rz-proj convert` of the XML form: read, written as a
//                      project file
// Figures: us_per_node, and over_open, the time against opening the same
// size (1 = as quick as reading it). A save that grows faster than the
// circuit shows as us_per_node growing with the size.
#include "bench/solver/LadderCase.h"

#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "services/ScriptedUiServices.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The ladder's files, written once a size for the whole run.
class Projects {
public:
    ~Projects()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    QString Of(int nodes)
    {
        auto it = files_.find(nodes);
        if (it == files_.end()) {
            rzbench::LadderCase lc;
            lc.sections = nodes / 2;
            lc.steps = 1;
            std::filesystem::create_directories(dir_);
            const auto file = dir_ / ("ladder" + std::to_string(nodes) + ".qcp");
            rzbench::WriteLadderProject(lc, RZ_LIBRARY_ARCHIVE, file);
            it = files_.emplace(nodes, QString::fromStdString(file.string())).first;
        }
        return it->second;
    }
    QString XmlOf(int nodes)
    {
        auto it = xml_.find(nodes);
        if (it == xml_.end()) {
            rz::ScriptedUiServices ui;
            rz::CircuitDocument doc(ui);
            if (!doc.ReadProjectFile(true, true, Of(nodes)))
                return {};
            const QString xml = QString::fromStdString((dir_ / ("ladder" + std::to_string(nodes) + ".xml")).string());
            doc.WriteProjectFile(xml, false);
            it = xml_.emplace(nodes, xml).first;
        }
        return it->second;
    }
    QString Out(const char* name) const { return QString::fromStdString((dir_ / name).string()); }

private:
    std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() / ("rz_project_save_" + std::to_string(::getpid()));
    std::map<int, QString> files_, xml_;
};

Projects& projects()
{
    static Projects p;
    return p;
}

// The open time of each size, which the saves are set against.
std::map<int, double>& openSeconds()
{
    static std::map<int, double> s;
    return s;
}

void figures(benchmark::State& state, int nodes, bool open = false)
{
    state.counters["us_per_node"] = benchmark::Counter(double(state.iterations()) * nodes * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (open)
        return;
    const auto o = openSeconds().find(nodes);
    if (o != openSeconds().end() && o->second > 0)
        state.counters["over_open"] =
            benchmark::Counter(double(state.iterations()) * o->second, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Opened {
    rz::ScriptedUiServices ui;
    rz::CircuitDocument doc{ui};
    explicit Opened(const QString& file, benchmark::State& state)
    {
        if (!rz::OpenComponentLibrary(QStringLiteral(RZ_LIBRARY_ARCHIVE)))
            state.SkipWithError("the component library does not open");
        else if (!doc.OpenProjectFile(file))
            state.SkipWithError("the ladder's project does not read");
    }
    ~Opened() { rz::CloseComponentLibrary(); }
};

void BM_OpenProject(benchmark::State& state)
{
    const int nodes = int(state.range(0));
    const QString file = projects().Of(nodes);
    if (!rz::OpenComponentLibrary(QStringLiteral(RZ_LIBRARY_ARCHIVE))) {
        state.SkipWithError("the component library does not open");
        return;
    }
    rz::ScriptedUiServices ui;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rz::CircuitDocument doc(ui);
        if (!doc.OpenProjectFile(file)) {
            state.SkipWithError("the ladder's project does not read");
            break;
        }
        benchmark::DoNotOptimize(doc.RootList.Count());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    rz::CloseComponentLibrary();
    if (state.iterations() > 0)
        openSeconds()[nodes] = total / double(state.iterations());
    figures(state, nodes, true);
}

void BM_SaveProject(benchmark::State& state)
{
    const int nodes = int(state.range(0));
    Opened o(projects().Of(nodes), state);
    // Saved as the window saves: the file there already, a backup kept.
    o.doc.Settings.BackupFile = true;
    o.doc.FileName = projects().Out("saved.qcp");
    for (auto _ : state) {
        if (!o.doc.BackupAndSave()) {
            state.SkipWithError("the project is not saved");
            break;
        }
    }
    figures(state, nodes);
    // The project stream's size, from the container's first local header.
    QFile saved(o.doc.FileName);
    if (saved.open(QIODevice::ReadOnly)) {
        const QByteArray head = saved.read(30);
        if (head.size() == 30 && head.startsWith("PK"))
            state.counters["stream_mib"] = double(qFromLittleEndian<quint32>(head.constData() + 22)) / 1048576.0;
        state.counters["file_mib"] = double(saved.size()) / 1048576.0;
    }
    // RZ_BENCH_KEEP=DIR keeps the saved file there, to look at.
    if (const char* keep = std::getenv("RZ_BENCH_KEEP"))
        QFile::copy(o.doc.FileName, QString::fromLocal8Bit(keep) + QStringLiteral("/saved%1.qcp").arg(nodes));
}

void BM_SaveXml(benchmark::State& state)
{
    const int nodes = int(state.range(0));
    Opened o(projects().Of(nodes), state);
    const QString xml = projects().Out("saved.xml");
    for (auto _ : state) {
        if (!o.doc.WriteProjectFile(xml, false)) {
            state.SkipWithError("the XML form is not written");
            break;
        }
    }
    figures(state, nodes);
}

void BM_ConvertXml(benchmark::State& state)
{
    const int nodes = int(state.range(0));
    // Made first: writing the ladder closes the library behind it.
    const QString xml = projects().XmlOf(nodes);
    if (!rz::OpenComponentLibrary(QStringLiteral(RZ_LIBRARY_ARCHIVE))) {
        state.SkipWithError("the component library does not open");
        return;
    }
    QFile f(xml);
    const QByteArray data = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    rz::ScriptedUiServices ui;
    for (auto _ : state) {
        rz::CircuitDocument doc(ui);
        const QString out = projects().Out("converted.qcp");
        doc.FileName = out;
        if (!doc.OpenProjectData(data, xml) || !doc.LastXmlLoad.LeftOut.isEmpty() ||
            !doc.WriteProjectFile(out, false)) {
            state.SkipWithError("the XML form does not convert");
            break;
        }
    }
    rz::CloseComponentLibrary();
    figures(state, nodes);
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgName("nodes")->Arg(2000)->Arg(20000);
    if (std::getenv("RZ_BENCH_LARGE"))
        b->Arg(100000);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OpenProject)->Apply(sizes);
BENCHMARK(BM_SaveProject)->Apply(sizes);
BENCHMARK(BM_SaveXml)->Apply(sizes);
BENCHMARK(BM_ConvertXml)->Apply(sizes);

} // namespace
