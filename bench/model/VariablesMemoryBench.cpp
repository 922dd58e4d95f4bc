// What a Variables text costs once held and evaluated as rz-vars does it
// (the text handed over, one evaluation, the deck names), against the
// number of lines, for lines of one short definition, of a long name each
// (every one renamed for the engine) and of comments. Counters:
//   held_B_per_line       heap in use after, less before, per line
//   held_per_file_byte    the same per byte of the file the text came from
//   peak_per_file_byte    the most the process grew to on the way, beyond the
//                         text it was handed, per byte (small texts show the
//                         evaluation's fixed cost)
// Both stay flat as the lines grow tenfold when the cost is linear; the
// time per line (items/s) likewise.
#include "services/ScriptedUiServices.h"
#include "model/Variables.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A field of /proc/self/status, in bytes; 0 when it cannot be read.
size_t statusBytes(const char* field)
{
    size_t kB = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, n) == 0 && line[n] == ':')
                kB = std::strtoull(line + n + 1, nullptr, 10);
        std::fclose(f);
    }
    return kB * 1024;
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

// The most a child doing the same grows to beyond where it starts: it hands
// back the heap it inherited and starts its peak afresh, so only what the
// Variables take counts. 0 when that cannot be measured.
size_t peakGrowth(const QString& source)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        QString text(source.constData(), source.size());
        ::malloc_trim(0);
        size_t growth = 0;
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            const bool reset = std::fputs("5", f) >= 0;
            if (std::fclose(f) == 0 && reset) {
                const size_t start = statusBytes("VmRSS");
                {
                    rz::ScriptedUiServices ui;
                    QuietOwner owner;
                    rz::TVariables vars(ui, &owner, 0);
                    holdAndEvaluate(vars, std::move(text));
                }
                const size_t peak = statusBytes("VmHWM");
                growth = peak > start ? peak - start : 0;
            }
        }
        const ssize_t written = ::write(pipeEnds[1], &growth, sizeof growth);
        std::_Exit(written == sizeof growth ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    size_t growth = 0;
    if (child < 0 || ::read(pipeEnds[0], &growth, sizeof growth) != sizeof growth)
        growth = 0;
    ::close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return growth;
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
