#pragma once
// Known rational functions sampled on log-spaced frequencies, for the vector
// fitting tests.
#include "numerics/VectorMatrix.h"

#include <vector>

namespace vftest {

using rz::TComplex;

struct Rational {
    std::vector<TComplex> poles;
    std::vector<std::vector<TComplex>> residues; // [response][pole]; pairs listed once
    std::vector<double> d;

    // Conjugate partners of the complex poles added.
    TComplex Eval(int resp, TComplex s) const;
    // Poles counted with the partners.
    int Order() const;
};

// j·2π·f for ns frequencies log-spaced from f0 to f1.
rz::Vector Frequencies(int ns, double f0, double f1);
// One row per response of fn over s.
rz::Matrix Responses(const Rational& fn, const rz::Vector& s);
// A real pole and two pairs, three responses with their constants.
Rational ThreeResponses();
// The published 18-pole test function: two real poles and eight pairs.
Rational EighteenPoles();

} // namespace vftest
