// Compiles one control-block statement text as a TFORTRAN or FORTRAN1 block
// would (TIMEX and ISTEP as cells, the block's named constants, every
// NAME=VALUE as a signal) and evaluates it once: prints the WRITE output,
// the messages at their line and column, the value and OK. With
// --statements the text is a list of statements, run in order, and the
// names' values are printed after them.
#include "solver/SolverComp.h"
#include "solver/simple/SimpleParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace rz::simple;

int usage() {
    std::fprintf(stderr, "usage: rz-simple \"TEXT\" [NAME=VALUE ...] [--statements] [--seed N]\n");
    return 2;
}

// A finite number: a signal never carries "nan" or "inf".
bool ReadNumber(const std::string& s, double& x) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), x);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(x);
}

class TToolOwner : public TSimpleOwner {
public:
    void Write(const std::string& text) override {
        std::string line = text;
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        std::fputs(line.c_str(), stdout);
    }
    double Uniform() override { return Random.Uniform(); }
    rz::solver::TRunRandom Random;
};

// The line that holds a message, shown with a caret under its column;
// control characters shown as '?', long lines cut.
void ShowLine(const std::string& text, TLineCol lc) {
    std::size_t i = 0;
    for (int32_t line = 1; line < lc.Line && i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n')))
            ++line;
    std::size_t end = i;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
    const std::size_t col = static_cast<std::size_t>(std::max(lc.Col - 1, 0));
    const std::size_t from = col > 60 ? col - 60 : 0;
    std::string shown = text.substr(i + std::min(from, end - i), std::min<std::size_t>(end - i - std::min(from, end - i), 120));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            c = '?';
    std::printf("    %s\n    %s^\n", shown.c_str(), std::string(col - from, ' ').c_str());
}

// A message text shown whole up to a sensible length.
std::string Cut(const std::string& s) {
    std::string out = s.size() > 200 ? s.substr(0, 200) + "..." : s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            c = '?';
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string text = argv[1];
    bool statements = false;
    TToolOwner owner;
    std::vector<std::pair<std::string, double>> names;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--statements") {
            statements = true;
        } else if (a == "--seed") {
            double seed = 0;
            if (i + 1 >= argc || !ReadNumber(argv[i + 1], seed) || seed < 0 || seed != std::floor(seed) || seed > 1.8e19) {
                std::fprintf(stderr, "rz-simple: --seed needs a whole number from 0 on\n");
                return 2;
            }
            owner.Random.Seed(static_cast<uint64_t>(seed));
            ++i;
        } else if (const auto eq = a.find('='); eq != std::string::npos && eq > 0) {
            double v = 0;
            if (!ReadNumber(a.substr(eq + 1), v)) {
                std::fprintf(stderr, "rz-simple: \"%s\": the value after = is not a finite number\n", a.c_str());
                return 2;
            }
            names.emplace_back(a.substr(0, eq), v);
        } else {
            return usage();
        }
    }

    TVectorBank own;
    TVectorBank signals;
    TSimpleParser parser(owner, text);
    // As a block binds them: its own TIMEX and ISTEP first, then the
    // constants, then the signals, each with the rest of the list behind it.
    double timex = 0, istep = 0;
    for (const auto& [n, v] : names) {
        std::string up = n;
        std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (up == "TIMEX")
            timex = v;
        else if (up == "ISTEP")
            istep = v;
    }
    parser.AddVariable("TIMEX", own, own.Add(timex));
    parser.AddVariable("ISTEP", own, own.Add(istep));
    const double f = 50, dt = 1e-6;
    parser.SetConstant("PI", std::numbers::pi);
    parser.SetConstant("INFNTY", std::numeric_limits<double>::max());
    parser.SetConstant("UNITY", 1);
    parser.SetConstant("PLUS1", 1);
    parser.SetConstant("MINUS1", -1);
    parser.SetConstant("ZERO", 0);
    parser.SetConstant("FREQHZ", f);
    parser.SetConstant("OMEGAR", 2 * std::numbers::pi * f);
    parser.SetConstant("DELTAT", dt);
    for (const auto& nv : names)
        signals.Add(nv.second);
    const auto count = static_cast<int32_t>(names.size());
    for (int32_t i = 0; i < count; ++i)
        parser.AddVariable(names[static_cast<std::size_t>(i)].first, signals, i, count - i);

    std::string fatal;
    try {
        parser.Compile(!statements);
    } catch (const EParserError& e) {
        fatal = e.what();
    }
    for (int i = 0; i < parser.Errors.Count(); ++i) {
        const TLineCol lc = PosToLineCol(text, parser.Errors.Objects(i).Pos);
        std::printf("%d:%d: %s\n", lc.Line, lc.Col, Cut(parser.Errors.Strings(i)).c_str());
        ShowLine(text, lc);
    }
    if (!fatal.empty()) {
        std::printf("Compilation stopped: %s\n", fatal.c_str());
        return 1;
    }
    // A text that does not compile is not evaluated: a block refuses it, and
    // what the interpreter made of a part of it is no value of the text.
    if (parser.Errors.Count() > 0)
        return 1;
    const auto where = [&](int32_t pos) {
        if (pos < 0)
            return std::string();
        const TLineCol lc = PosToLineCol(text, pos);
        return " at line " + std::to_string(lc.Line) + ", column " + std::to_string(lc.Col);
    };
    bool ok = true;
    double value = 0;
    try {
        const int items = statements ? parser.Statements.Count() : 1;
        for (int i = 0; i < items && ok; ++i)
            value = parser.Evaluate(i, ok);
    } catch (const EMathError& e) {
        std::printf("Error: %s%s\n", e.what(), where(e.Pos).c_str());
        return 1;
    }
    if (!ok)
        std::printf("Run time error! %s%s\n", Cut(parser.LastError()).c_str(), where(parser.LastErrorPos()).c_str());
    // A block writes no value that is not a number, nor an infinite one.
    if (ok && !statements && !std::isfinite(value)) {
        std::printf("Error: the value %s is not finite\n", FormatGeneral(value, 15).c_str());
        return 1;
    }
    if (statements) {
        for (int32_t i = 0; i < count; ++i)
            std::printf("%s = %s\n", names[static_cast<std::size_t>(i)].first.c_str(),
                        FormatGeneral(signals.Cells[static_cast<std::size_t>(i)], 15).c_str());
    } else {
        std::printf("value = %s\n", FormatGeneral(value, 15).c_str());
    }
    std::printf("OK = %s\n", ok ? "true" : "false");
    return ok ? 0 : 1;
}
