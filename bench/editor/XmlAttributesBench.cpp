// Reading an XML project whose elements carry many attributes, as rz-proj,
// rz-deck and rz-solve read one:
//   BM_XmlAttributesPerElement  one element of n attributes (beyond the
//                               bound the file is refused, after one pass)
//   BM_XmlElementsPerFile       n elements of 200 attributes each
// Figure: ns_per_attribute, which stays flat when the reading is linear in
// the attributes of the file.
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// An empty project in the XML form, as the program writes it.
QByteArray emptyProject()
{
    static const QByteArray text = [] {
        rz::ScriptedUiServices ui;
        rz::DocumentSettings settings;
        rz::CircuitDocument doc(ui, settings);
        const auto file =
            std::filesystem::temp_directory_path() / ("rz_xml_attrs_" + std::to_string(::getpid()) + ".xml");
        const QString name = QString::fromStdString(file.string());
        QByteArray bytes;
        if (doc.WriteXmlProject(name, false)) {
            QFile f(name);
            if (f.open(QIODevice::ReadOnly))
                bytes = f.readAll();
        }
        std::filesystem::remove(file);
        return bytes;
    }();
    return text;
}

// The empty project with `elements` extra elements of `attributes` distinct
// attributes each just inside its root, which the reader passes over.
QByteArray projectWith(int elements, int attributes)
{
    QByteArray extra;
    for (int e = 0; e < elements; ++e) {
        extra += "<note";
        for (int a = 0; a < attributes; ++a)
            extra += " a" + QByteArray::number(a) + "=\"1\"";
        extra += "/>\n";
    }
    QByteArray text = emptyProject();
    // Behind the root's start tag: the first '>' after the declaration's.
    const qsizetype root = text.indexOf('>', text.indexOf("?>") + 2);
    text.insert(root + 1, "\n" + extra);
    return text;
}

void readXml(benchmark::State& state, int elements, int attributes)
{
    const QByteArray text = projectWith(elements, attributes);
    if (emptyProject().isEmpty()) {
        state.SkipWithError("the empty project was not written");
        return;
    }
    rz::ScriptedUiServices ui;
    rz::DocumentSettings settings;
    for (auto _ : state) {
        rz::CircuitDocument doc(ui, settings);
        benchmark::DoNotOptimize(doc.ReadXmlProjectText(text, QStringLiteral("many.xml"), true));
    }
    state.SetBytesProcessed(int64_t(text.size()) * int64_t(state.iterations()));
    state.counters["ns_per_attribute"] = benchmark::Counter(
        double(state.iterations()) * elements * attributes * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_XmlAttributesPerElement(benchmark::State& state) { readXml(state, 1, int(state.range(0))); }
BENCHMARK(BM_XmlAttributesPerElement)
    ->ArgName("attributes")
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Arg(4096)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

void BM_XmlElementsPerFile(benchmark::State& state) { readXml(state, int(state.range(0)), 200); }
BENCHMARK(BM_XmlElementsPerFile)->ArgName("elements")->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(
    benchmark::kMillisecond);

} // namespace
