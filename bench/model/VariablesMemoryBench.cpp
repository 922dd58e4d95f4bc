// What a Variables text costs once held and evaluated as rz-vars does it
// (the text handed over, one evaluation, the deck names), against the
// number of lines, for lines of one short definition, of a long name each
// (every one renamed for the engine) and of comments. Counters:
//   held_B_per_line       heap in use after, less before, per line
//   held_per_file_byte    the same per byte of the file the text came from
//   peak_per_file_byte    the most the process grew to on the way, per byte
// Both stay flat as the lines grow tenfold when the cost is linear; the
// time per line (items/s) likewise.
#include "services/ScriptedUiServices.h"
#include "model/Variables.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace {

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Resident bytes of this process now.
size_t residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

enum Kind { ShortDefinitions, LongNames, Comments };

QString variablesText(Kind kind, int lines)
{
    QString s;
    for (int i = 0; i < lines; ++i) {
        switch (kind) {
        case ShortDefinitions:
            s += QStringLiteral("A=1\r\n");
            break;
        case LongNames:
            s += QStringLiteral("VARIABLE_%1=%2\r\n").arg(i + 1, 7, 10, QLatin1Char('0')).arg(i % 97);
            break;
        case Comments:
            s += QStringLiteral("% a comment line explaining what the next values do\r\n");
            break;
        }
    }
    return s;
}

class QuietOwner : public rz::VariablesOwner {
public:
    void addRunMessage(const QString&) override {}
    QString ResultDir() const override { return QStringLiteral("/nonexistent/"); }
    bool attachedFileContent(const QString&, QString&) const override { return false; }
    QStringList variableReferenceNames() const override { return {}; }
};

// Holds and evaluates the text; returns the Variables defined.
int holdAndEvaluate(rz::TVariables& vars, QString text)
{
    vars.SetText(text);
    text = QString();
    vars.Evaluate(1, false, -1, -1);
    vars.MakeDeckNames();
    return vars.Count();
}

// The most a child doing the same grew to beyond what it started with.
size_t peakGrowth(const QString& source)
{
    const size_t start = residentBytes();
    const pid_t child = ::fork();
    if (child == 0) {
        rz::ScriptedUiServices ui;
        QuietOwner owner;
        rz::TVariables vars(ui, &owner, 0);
        holdAndEvaluate(vars, QString(source.constData(), source.size()));
        std::_Exit(0);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return 0;
    const size_t peak = static_cast<size_t>(usage.ru_maxrss) * 1024;
    return peak > start ? peak - start : 0;
}

void BM_VariablesHeld(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    const int lines = static_cast<int>(state.range(1));
    const QString source = variablesText(kind, lines);
    rz::ScriptedUiServices ui;
    QuietOwner owner;
    size_t held = 0;
    int defined = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A copy of its own, as a file read gives it, so that what the
        // table holds is counted.
        QString text(source.constData(), source.size());
        const size_t before = heapInUse() - static_cast<size_t>(text.size()) * sizeof(QChar);
        {
            rz::TVariables vars(ui, &owner, 0);
            state.ResumeTiming();
            defined = holdAndEvaluate(vars, std::move(text));
            state.PauseTiming();
            held = heapInUse() - before;
        }
        state.ResumeTiming();
    }
    const double fileBytes = double(source.size());  // one byte a character in the file
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["defined"] = defined;
    state.counters["held_B_per_line"] = double(held) / lines;
    state.counters["held_per_file_byte"] = double(held) / fileBytes;
    state.counters["peak_per_file_byte"] = double(peakGrowth(source)) / fileBytes;
}

BENCHMARK(BM_VariablesHeld)
    ->ArgNames({"kind", "lines"})
    ->ArgsProduct({{ShortDefinitions, LongNames, Comments}, {10000, 100000, 1000000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
