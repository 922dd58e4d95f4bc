// Compiles one model text as a MODELS element would, without a circuit:
// prints every message at its line and column with the line itself, then
// the variable and constant tables and the statements' tree.
#include "common/BoundedRead.h"
#include "services/BoundedFile.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "solver/models/ModelStepper.h"
#include "solver/models/ModelsParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace rz::models;

// Compiles one model text with TModelsParser against a plain owner object, then either lists what
// the compiler built or steps the model and prints its outputs as comma-separated lines. run()
// gathers the options, the input table, the text and the user's settings first, because the
// owner's data, foreign folder and step are filled in before Compile. Compile messages are
// collected from the parser, sorted by position and shown with their source lines. Only a text
// that compiles without a message goes on to RunModel, which drives a TModelStepper over the same
// parser and owner.
int usage()
{
    std::fprintf(stderr, "usage: rz-models check FILE [--dt S] [--tmax S] [--data V,...]\n"
                         "       rz-models run FILE --dt S --steps N [--inputs CSV] [--data V,...]\n");
    return 2;
}

// A finite number: no model takes "nan" or "inf" for a value.
bool ReadNumber(const std::string& s, double& x)
{
    // The whole string must be used up: "1e-6" passes, while "1e-6s", " 1" and "" fail. On false x
    // may already have been overwritten, as "inf" parses before it is refused, so callers must not
    // go on with it.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), x);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(x);
}

// The input table of a run; false with a message for anything else.
bool ReadRows(const std::string& file, std::vector<std::vector<double>>& rows)
{
    std::string text;
    try {
        text = common::ReadBoundedFile(file, rz::kMaxDataFileBytes, "table of inputs");
    } catch (const common::InputTooLarge& e) {
        std::fprintf(stderr, "rz-models: %s\n", e.what());
        return false;
    } catch (const common::FileReadError&) {
        std::fprintf(stderr, "rz-models: cannot read %s\n", file.c_str());
        return false;
    }
    // The parser of the table reports the line and the item it could not read, so the message can
    // point into the file.
    try {
        rows = ReadInputRows(text);
    } catch (const EInputRowsError& e) {
        std::fprintf(stderr, "rz-models: %s:%d: \"%s\" is no number\n", file.c_str(), e.Line, e.Item.c_str());
        return false;
    }
    return true;
}

// Ten digits keep messages and tables short; the rows of a run use 17 digits instead.
std::string Number(double x)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", x);
    return buf;
}

// The line of text that holds the message, and a caret under its column.
void ShowLine(const std::string& text, int32_t line, int32_t col)
{
    int32_t at = 1;
    std::size_t i = 0;
    while (at < line && i < text.size()) {
        const char c = text[i++];
        if (c == '\r' && i < text.size() && text[i] == '\n')
            ++i;
        if (c == '\r' || c == '\n')
            ++at;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
    std::string shown = text.substr(i, std::min<std::size_t>(end - i, 200));
    // The cast keeps bytes above 127 from counting as negative, so accented letters stay as they
    // are and only control characters are replaced.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 && c != '\t')
            c = '?';
    // Column 1 puts the caret under the first character. The lower bound of 0 matters because a
    // negative count would become a huge one in the cast.
    std::printf("    %s\n    %s^\n", shown.c_str(), std::string(static_cast<std::size_t>(std::max(col - 1, 0)), ' ').c_str());
}

void ShowTable(const char* title, const TConstants& t)
{
    std::printf("%s (%d):\n", title, t.Count);
    for (int32_t i = 0; i < t.Count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        std::printf("  %4d  %-16s %s", i, t.Names[k].c_str(), Number(t.Values[k]).c_str());
        // Bounds of 0 and 0 mean that no range is shown; 0 and 5 print as [0..5].
        if (t.Low[k] != 0 || t.High[k] != 0)
            std::printf("  [%d..%d]", t.Low[k], t.High[k]);
        std::printf("\n");
    }
}

// Runs the model step by step as its element would and prints the time and
// the outputs of every step, one line each.
int RunModel(TModelsParser& parser, TPlainModelOwner& owner, int64_t steps,
             const std::vector<std::vector<double>>& inputs)
{
    TModelStepper stepper(parser);
    std::string header = "t";
    // The outputs follow three leading variables and the inputs in the variable table: with two
    // inputs the first output is at index 5.
    for (int32_t j = 0; j < parser.OutputCount; ++j)
        header += "," + parser.Variables.Names[static_cast<std::size_t>(3 + parser.InputCount + j)];
    std::printf("%s\n", header.c_str());
    const std::vector<double> none;
    // Counts the owner's log lines already printed, so each flush writes only the new ones.
    std::size_t logged = 0;
    auto flushLog = [&]() {
        for (; logged < owner.LogLines.size(); ++logged)
            std::fprintf(stderr, "%s\n", owner.LogLines[logged].c_str());
    };
    for (int64_t k = 0; k < steps; ++k) {
        // The time is multiplied out from the step number rather than summed, so rounding errors
        // do not pile up over a long run.
        const double t = static_cast<double>(k) * owner.Step().SampleDt;
        // When the table is shorter than the run, its last row is held: with 3 rows, step 3 and
        // later reuse row 2. Without a table every step gets an empty row.
        const std::vector<double>& row =
            inputs.empty() ? none : inputs[std::min<std::size_t>(static_cast<std::size_t>(k), inputs.size() - 1)];
        bool ok = false;
        try {
            ok = stepper.Step(t, row);
        } catch (const EModelsFault& e) {
            // What the model logged before the fault comes out ahead of the error message.
            flushLog();
            std::fprintf(stderr, "rz-models: %s\n", e.what());
            return 1;
        }
        flushLog();
        std::string line;
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", t);
        line = buf;
        for (double y : stepper.Outputs()) {
            std::snprintf(buf, sizeof buf, ",%.17g", y);
            line += buf;
        }
        // The row is printed before ok is tested, so a step that reports an error still shows its
        // outputs; a step that throws shows none.
        std::printf("%s\n", line.c_str());
        if (!ok) {
            std::fprintf(stderr, "rz-models: Run time error! %s\n", stepper.LastError.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

// Returns 2 for bad arguments or input that cannot be read, 1 when compiling or running fails, and
// 0 otherwise.
static int run(int argc, char** argv)
{
    if (argc < 3 || (std::string(argv[1]) != "check" && std::string(argv[1]) != "run"))
        return usage();
    const bool run = std::string(argv[1]) == "run";
    const std::string file = argv[2];
    double dt = 1e-6, tmax = 1e-3;
    int64_t steps = -1;
    std::string inputsFile;
    TPlainModelOwner owner;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        // Every option takes a value, so one at the end of the command line without a value is a
        // usage error.
        if (i + 1 >= argc)
            return usage();
        const std::string v = argv[++i];
        if (a == "--dt") {
            if (!ReadNumber(v, dt) || !(dt > 0)) {
                std::fprintf(stderr, "rz-models: --dt needs a positive number, not \"%s\"\n", v.c_str());
                return 2;
            }
        } else if (a == "--tmax") {
            if (!ReadNumber(v, tmax) || !(tmax >= 0)) {
                std::fprintf(stderr, "rz-models: --tmax needs a number, not \"%s\"\n", v.c_str());
                return 2;
            }
        } else if (run && a == "--steps") {
            double n = 0;
            // The range is tested before the cast, since casting a double too large for int64_t is
            // undefined. "1e3" gives 1000 steps; "2.5" differs from its truncated 2 and is
            // refused.
            if (!ReadNumber(v, n) || !(n >= 1 && n <= 1e9) || n != static_cast<double>(static_cast<int64_t>(n))) {
                std::fprintf(stderr, "rz-models: --steps needs a whole number from 1 on, not \"%s\"\n", v.c_str());
                return 2;
            }
            steps = static_cast<int64_t>(n);
        } else if (run && a == "--inputs") {
            inputsFile = v;
        } else if (a == "--data") {
            if (v.empty()) {
                std::fprintf(stderr, "rz-models: --data needs numbers separated by commas, not \"\"\n");
                return 2;
            }
            std::stringstream in(v);
            std::string item;
            // An empty item between commas, as in "1,,2", is refused, but getline yields no item
            // after a trailing comma, so "1," gives one value. A repeated --data appends to the
            // earlier values.
            while (std::getline(in, item, ',')) {
                double x = 0;
                if (!ReadNumber(item, x)) {
                    std::fprintf(stderr, "rz-models: --data needs numbers separated by commas, not \"%s\"\n",
                                 item.c_str());
                    return 2;
                }
                owner.Data.push_back(x);
            }
        } else {
            return usage();
        }
    }
    if (run && steps < 0)
        return usage();
    std::vector<std::vector<double>> inputRows;
    if (!inputsFile.empty() && !ReadRows(inputsFile, inputRows))
        return 2;
    // The end time is stretched to cover the steps asked for: 2000 steps of 1e-6 raise the default
    // 0.001 to 0.002. A longer --tmax is kept.
    if (run && tmax < static_cast<double>(steps) * dt)
        tmax = static_cast<double>(steps) * dt;
    // The run must hold at least one step, and its end be a number.
    if (!std::isfinite(tmax)) {
        std::fprintf(stderr, "rz-models: --dt %s times --steps %lld passes the largest number\n", Number(dt).c_str(),
                     static_cast<long long>(steps));
        return 2;
    }
    // Only check can get here, as a run's end was already raised to at least one step.
    if (dt > tmax) {
        std::fprintf(stderr, "rz-models: --dt %s is longer than the run (--tmax %s)\n", Number(dt).c_str(),
                     Number(tmax).c_str());
        return 2;
    }
    std::string text;
    try {
        text = common::ReadBoundedFile(file, rz::kMaxModelTextBytes, "model text");
    } catch (const common::InputTooLarge& e) {
        std::fprintf(stderr, "rz-models: %s\n", e.what());
        return 2;
    } catch (const common::FileReadError&) {
        std::fprintf(stderr, "rz-models: cannot read %s\n", file.c_str());
        return 2;
    }

    // FOREIGN libraries come from the folder of the user's settings.
    rz::ScriptedUiServices ui;
    rz::TSettings settings(ui);
    QString settingsProblem;
    // A failure to load the settings is reported but does not stop the command.
    if (!rz::LoadAllSettings(settings, &settingsProblem) && !settingsProblem.isEmpty())
        std::fprintf(stderr, "rz-models: %s; the program's default settings are used\n",
                     settingsProblem.toLocal8Bit().constData());
    owner.ForeignFolder = settings.ForeignLibraryFolder.toStdString();
    owner.StepFields.SampleDt = dt;

    TModelsParser parser(owner, text);
    std::string fatal;
    try {
        parser.Compile(dt, tmax);
    } catch (const EParserError& e) {
        // The messages collected before the stop are still listed below.
        fatal = e.what();
    } catch (const EModelsFault& e) {
        // Arithmetic the compiler does (cell counts, step limits) can fail
        // on the data given: a message, like any other that stops it.
        fatal = e.what();
    }
    // Values no DATA element takes would be dropped without a word.
    const int64_t dataElements = int64_t{parser.DataCount} - parser.DataOffset;
    // Tested only after a complete compilation. With DataCount 3 and DataOffset 1 the model takes
    // two values, so a third is refused; fewer are let through.
    if (fatal.empty() && static_cast<int64_t>(owner.Data.size()) > std::max<int64_t>(dataElements, 0)) {
        std::fprintf(stderr, "rz-models: --data gives %zu values, but the model has %lld DATA elements\n",
                     owner.Data.size(), static_cast<long long>(std::max<int64_t>(dataElements, 0)));
        return 2;
    }
    // A run that compiles without messages prints no heading, which leaves standard output to the
    // table alone.
    if (!run || parser.Errors.Count() > 0 || !fatal.empty())
        std::printf("Model %s: %d message(s)%s\n", parser.ModelName.empty() ? "?" : parser.ModelName.c_str(),
                parser.Errors.Count(), fatal.empty() ? "" : ", compilation stopped");
    // In the order of the text, whichever pass found them.
    struct TShown {
        int32_t Line, Col;
        std::string Text;
    };
    std::vector<TShown> shown;
    for (int i = 0; i < parser.Errors.Count(); ++i) {
        const auto lc = parser.Errors.Objects(i).PosToLineCol(text);
        shown.push_back({lc.Line, lc.Col, parser.Errors.Strings(i)});
    }
    // Messages at the same position keep the order in which the compiler added them.
    std::stable_sort(shown.begin(), shown.end(), [](const TShown& a, const TShown& b) {
        return a.Line != b.Line ? a.Line < b.Line : a.Col < b.Col;
    });
    for (const TShown& m : shown) {
        std::printf("%s:%d:%d: %s\n", file.c_str(), m.Line, m.Col, m.Text.c_str());
        ShowLine(text, m.Line, m.Col);
    }
    if (!fatal.empty()) {
        bool listed = false;
        // The text that stopped the compilation may also be in the list; it is printed here only
        // if it is not.
        for (int i = 0; i < parser.Errors.Count(); ++i)
            listed = listed || parser.Errors.Strings(i) == fatal;
        if (!listed)
            std::printf("%s: %s\n", file.c_str(), fatal.c_str());
        return 1;
    }
    if (run) {
        if (parser.Errors.Count() > 0)
            return 1;
        return RunModel(parser, owner, steps, inputRows);
    }
    const TModelStep& step = owner.Step();
    std::printf("Model step %s s, every %d network step(s), %d sub-step(s)\n", Number(step.SampleDt).c_str(),
                step.Decimation, step.SubSteps);
    ShowTable("Variables", parser.Variables);
    ShowTable("Constants", parser.Constants);
    // ExecStart splits one list: with 5 statements and ExecStart 2, the first 2 are INIT and the
    // other 3 EXEC.
    std::printf("Statements: %d INIT, %d EXEC\n", parser.ExecStart, parser.Statements.Count() - parser.ExecStart);
    for (int i = 0; i < parser.Statements.Count(); ++i) {
        std::string tree;
        if (const TParserNode* n = parser.Statements.Items(i))
            n->Dump(tree, 1);
        // EXEC is tested first, so a model without INIT statements starts with the EXEC heading at
        // index 0.
        std::printf("%s%s", i == parser.ExecStart ? "EXEC\n" : i == 0 ? "INIT\n" : "", tree.c_str());
    }
    return parser.Errors.Count() == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    // Whatever a damaged input still gets past the checks ends here with its
    // message rather than as an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        // Rows still buffered go out first, so the message follows them when both streams share a
        // terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "rz-models: %s\n", e.what());
        return 1;
    }
}
