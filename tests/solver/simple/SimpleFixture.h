#pragma once
// An owner that keeps WRITE output and draws from a seeded generator, and
// parsers compiled over a few bound names: X (2), A (3 cells: 1, 2, 3),
// S and B (0), I; the constant PI.
#include "solver/simple/SimpleParser.h"

#include <cstdint>
#include <memory>
#include <string>

namespace simpletest {

using namespace rz::simple;

class TTestOwner : public TSimpleOwner {
public:
    explicit TTestOwner(uint64_t seed = 1) : state_(seed) {}
    void Write(const std::string& text) override { Written += text; }
    // splitmix64: 53 bits make the fraction.
    double Uniform() override {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
    }
    std::string Written;

private:
    uint64_t state_;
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
