/*
 * Builds samples of rational functions whose poles and residues are known, so that a fit can be
 * checked against them. Frequencies gives the points on the imaginary axis, and Responses
 * evaluates a function there through Eval. Complex pairs are listed by one member, so Eval and
 * Order both have to supply the partner.
 */
#include "RationalFixture.h"

#include <numbers>

namespace vftest {

using namespace rz;

TComplex Rational::Eval(int resp, TComplex s) const {
    TComplex v = d[resp];
    for (size_t m = 0; m < poles.size(); ++m) {
        const TComplex a = poles[m], r = residues[resp][m];
        v = v + r / (s - a);
        if (a.Im != 0.0)
            v = v + TComplex(r.Re, -r.Im) / (s - TComplex(a.Re, -a.Im));
    }
    return v;
}

int Rational::Order() const {
    int n = 0;
    for (const TComplex& a : poles)
        n += a.Im != 0.0 ? 2 : 1;
    return n;
}

Vector Frequencies(int ns, double f0, double f1) {
    Vector f, s;
    LogSpace(ns, f, f0, f1);
    s.SetSize(ns, true);
    for (int k = 0; k < ns; ++k)
        s.PutC(k, {0.0, 2 * std::numbers::pi * f.Get(k)});
    return s;
}

Matrix Responses(const Rational& fn, const Vector& s) {
    Matrix f;
    // The row count comes from d, so every response needs a constant, even a zero one.
    f.SetSize(static_cast<int>(fn.d.size()), s.Count, true);
    for (int r = 0; r < f.Rows; ++r)
        for (int k = 0; k < s.Count; ++k)
            f.PutC(r, k, fn.Eval(r, s.GetC(k)));
    return f;
}

Rational ThreeResponses() {
    Rational fn;
    fn.poles = {{-30, 0}, {-200, 3000}, {-800, 40000}};
    fn.residues = {{{50, 0}, {10, 400}, {-300, 2000}},
                   {{-20, 0}, {60, -100}, {500, 700}},
                   {{5, 0}, {-30, 50}, {100, -4000}}};
    fn.d = {0.5, -1.0, 2.0};
    return fn;
}

Rational EighteenPoles() {
    Rational fn;
    fn.poles = {{-4500, 0},    {-41000, 0},    {-100, 5000},  {-120, 15000},  {-3000, 35000},
                {-200, 45000}, {-1500, 45000}, {-500, 70000}, {-1000, 73000}, {-2000, 90000}};
    // Ten residues in the order of the ten listed poles; Order counts 2 + 8·2 = 18.
    fn.residues = {{{-3000, 0}, {-83000, 0}, {-5, 7000},     {-20, 18000},  {6000, 45000},
                    {40, 60000}, {90, 10000}, {50000, 80000}, {1000, 45000}, {-5000, 92000}}};
    fn.d = {0.2};
    return fn;
}

} // namespace vftest
