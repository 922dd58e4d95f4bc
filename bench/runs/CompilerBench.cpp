// Compiling a generated mesh: rows of two-terminal branches joined end to
// end by short wires, the rows tied together by vertical wires, so every
// join of the compiler (terminal on spot, terminal on wire, wire on wire)
// comes up at scale. Automatic names throughout.
#include "runs/Compile.h"

#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "model/Connections.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace rz;

namespace {

constexpr int kPitch = 40;

void addBranch(TRorazodObjectList& list, QPoint a, QPoint b)
{
    auto* c = new TRorazodComp(ObjClass::Comp, &list);
    list.AddObject(c);
    c->SetNodeCount(2);
    for (int n = 0; n < 2; ++n) {
        TNode& t = *c->Nodes.GetItem(n);
        t.Position = n == 0 ? a : b;
        t.Enabled = true;
        t.NumPhases = 1;
        t.Kind = 1;
    }
}

void addWire(TRorazodObjectList& list, QPoint a, QPoint b)
{
    auto* w = new TRorazodConn(&list);
    w->End1 = a;
    w->End2 = b;
    list.AddObject(w);
}

// The measured work: the document's circuit compiled once per iteration.
void compileEachIteration(benchmark::State& state, CircuitDocument& doc)
{
    TCompiler compiler(doc);
    for (auto _ : state) {
        int counter = 0;
        if (!compiler.CompileCircuit(doc.RootList, counter, true, counter))
            state.SkipWithError("compile failed");
        benchmark::DoNotOptimize(counter);
    }
    state.counters["objects"] = double(doc.RootList.Count());
}

void BM_CompileMesh(benchmark::State& state)
{
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    const int count = int(state.range(0));
    const int side = int(std::ceil(std::sqrt(double(count))));
    for (int k = 0; k < count; ++k) {
        const int x = (k % side) * kPitch, y = (k / side) * kPitch;
        addBranch(doc.RootList, QPoint(x, y), QPoint(x + kPitch / 2, y));
        addWire(doc.RootList, QPoint(x + kPitch / 2, y), QPoint(x + kPitch, y));
        if (k % side % 4 == 0)
            addWire(doc.RootList, QPoint(x, y), QPoint(x, y + kPitch));
    }
    compileEachIteration(state, doc);
}

// A ladder drawn apart and joined by its names, as a generated project is
// (the header lets one name stand on terminals drawn apart): every node
// named, the names checked against each other.
void BM_CompileNamedLadder(benchmark::State& state)
{
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    doc.Header.CompileSkip2 = true;
    const int sections = int(state.range(0));
    const auto name = [](char kind, int k) { return QString(QLatin1Char(kind)) + QString::number(k); };
    int placed = 0;
    const auto branch = [&](const QString& a, const QString& b) {
        const int x = (placed % 200) * 100, y = (placed / 200) * 100;
        ++placed;
        addBranch(doc.RootList, QPoint(x, y), QPoint(x + 20, y));
        auto* c = static_cast<TRorazodComp*>(doc.RootList.GetItem(doc.RootList.Count() - 1));
        for (int n = 0; n < 2; ++n) {
            TNode& t = *c->Nodes.GetItem(n);
            const QString& deck = n == 0 ? a : b;
            t.DeckName = deck;
            t.UserNamed = !deck.isEmpty();
            t.Ground = deck.isEmpty() ? 1 : 0;
        }
    };
    for (int k = 1; k <= sections; ++k) {
        branch(name('A', k - 1), name('M', k));
        branch(name('M', k), name('A', k));
        branch(name('A', k), QString());
    }
    compileEachIteration(state, doc);
}

} // namespace

BENCHMARK(BM_CompileMesh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileNamedLadder)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
