#pragma once
// Shared by the parameter tests: run a section text through GetLCCParams and
// read the matrices the Python references print.
#include "linecable/params/SectionData.h"
#include "numerics/MatrixObjects.h"
#include "numerics/VectorMatrix.h"

#include <complex>
#include <string>
#include <vector>

namespace lcctest {

using cd = std::complex<double>;
using CMatrix = std::vector<std::vector<cd>>;

struct Result {
    rz::Vector f;
    double fmtx = 0, fss = 0, length = 0;
    int32_t ng = 0;
    bool balanced = false;
    std::vector<CMatrix> z, y;
    std::vector<std::string> messages;
};

CMatrix ToComplex(const rz::TMatrix& m);
// The section text (or a section record) with the given frequencies (none:
// the section's own list).
Result Run(rz::TSectionData section, const std::vector<double>& f = {}, uint8_t scaleOpt = 1);
Result RunText(const std::string& text, const std::vector<double>& f = {}, uint8_t scaleOpt = 1);

// "f F" / "Z i j re im" / "Y i j re im" lines, per frequency in order.
struct Printed {
    std::vector<double> f;
    std::vector<CMatrix> z, y;
};
Printed ParsePrinted(const std::string& text);
// Runs tests/tools/NAME with the arguments and returns its output.
std::string RunPython(const std::string& script, const std::vector<std::string>& args);

// Largest element difference relative to the largest element of b.
double RelativeDifference(const CMatrix& a, const CMatrix& b);

} // namespace lcctest
