#pragma once
// An owner that keeps WRITE output and draws from a seeded generator, and
// parsers compiled over a few bound names: X (2), A (3 cells: 1, 2, 3),
// S and B (0), I; the constant PI.
#include "solver/SolverComp.h"
#include "solver/simple/SimpleParser.h"

#include <memory>
#include <string>

namespace simpletest {

using namespace rz::simple;

class TTestOwner : public TSimpleOwner {
public:
    explicit TTestOwner(uint64_t seed = 1) { Random.Seed(seed); }
    void Write(const std::string& text) override { Written += text; }
    double Uniform() override { return Random.Uniform(); }
    std::string Written;
    rz::solver::TRunRandom Random;
};

struct TCompiled {
    explicit TCompiled(const std::string& text, bool statements = false, uint64_t seed = 1);
    // Every compiled item in order; the last value, OK and the error.
    double Run(bool& ok);
    double Run() {
        bool ok = true;
        return Run(ok);
    }
    // The messages, one a line.
    std::string Messages() const;
    double Cell(const std::string& name, int k = 1) const;

    TTestOwner owner;
    TVectorBank cells;
    std::unique_ptr<TSimpleParser> parser;
    std::string stop; // the exception that ended compilation
};

} // namespace simpletest
