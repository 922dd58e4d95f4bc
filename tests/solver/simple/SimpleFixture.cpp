/*
 * Compiles one text over a small bank of cells and evaluates it for the tests. The constructor
 * binds the names and compiles, Run evaluates the items in order, and Messages and Cell read back
 * what compiling and running left behind.
 */
#include "SimpleFixture.h"

#include <algorithm>

namespace simpletest {

namespace {
// Cell positions: X, A1..A3, S, B, I.
constexpr int kX = 0, kA = 1, kS = 4, kB = 5, kI = 6;
} // namespace

TCompiled::TCompiled(const std::string& text, bool statements, uint64_t seed) : owner(seed) {
    cells.Cells = {2, 1, 2, 3, 0, 0, 0};
    parser = std::make_unique<TSimpleParser>(owner, text);
    parser->AddVariable("X", cells, kX);
    parser->AddVariable("A", cells, kA, 3);
    parser->AddVariable("S", cells, kS);
    parser->AddVariable("B", cells, kB);
    parser->AddVariable("I", cells, kI);
    parser->SetConstant("PI", 3.141592653589793);
    try {
        // An exception that ends compilation is kept in stop, so the parser stays usable for its
        // Errors.
        parser->Compile(!statements);
    } catch (const EParserError& e) {
        stop = e.what();
    }
}

double TCompiled::Run(bool& ok) {
    ok = true;
    double v = 0;
    // Item 0 is evaluated even when no statement was compiled.
    const int n = std::max(parser->Statements.Count(), 1);
    for (int i = 0; i < n && ok; ++i)
        v = parser->Evaluate(i, ok);
    return v;
}

std::string TCompiled::Messages() const {
    std::string s;
    for (int i = 0; i < parser->Errors.Count(); ++i)
        s += parser->Errors.Strings(i) + "\n";
    return s + stop;
}

double TCompiled::Cell(const std::string& name, int k) const {
    // k counts from 1 and matters for A alone: A with k = 3 is cell 3.
    const int at = name == "X" ? kX : name == "A" ? kA + k - 1 : name == "S" ? kS : name == "B" ? kB : kI;
    return cells.Cells.at(static_cast<std::size_t>(at));
}

} // namespace simpletest
