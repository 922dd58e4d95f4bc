/*
 * Turns section texts into plain nested vectors of complex numbers that tests can index and
 * compare. RunText parses the text and hands it to Run, which collects the calculation's matrices
 * and messages. On the reference side, RunPython captures a script's output, ParsePrinted rebuilds
 * matrices from it, and RelativeDifference reduces two matrices to one number.
 */
#include "LCCFixture.h"

#include "tests/support/TestFiles.h"
#include "linecable/params/LCCParams.h"
#include "linecable/params/SectionText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace lcctest {

using namespace rz;

CMatrix ToComplex(const TMatrix& m) {
    CMatrix out(m.Rows, std::vector<cd>(m.Cols));
    for (int32_t i = 0; i < m.Rows; ++i)
        for (int32_t j = 0; j < m.Cols; ++j)
            out[i][j] = {m.GetValue(i, j), m.GetImag(i, j)};
    return out;
}

Result Run(TSectionData section, const std::vector<double>& f, uint8_t scaleOpt) {
    Result r;
    r.f.FromArray(f);
    TLCCMessages messages;
    TLCCParams params(messages);
    TMatrixList z3, y3;
    params.GetLCCParams(section, r.f, r.fmtx, r.fss, r.length, z3, y3, r.ng, r.balanced, scaleOpt);
    // Counts the matrices, not r.f: a fitted section can return 63 matrices for 61 listed
    // frequencies.
    for (int32_t i = 0; i < z3.Count(); ++i) {
        r.z.push_back(ToComplex(z3.GetItem(i)));
        r.y.push_back(ToComplex(y3.GetItem(i)));
    }
    r.messages = messages.Lines();
    return r;
}

Result RunText(const std::string& text, const std::vector<double>& f, uint8_t scaleOpt) {
    return Run(ReadSectionText(text), f, scaleOpt);
}

Printed ParsePrinted(const std::string& text) {
    Printed p;
    std::istringstream in(text);
    std::string key;
    while (in >> key) {
        if (key == "f") {
            double f;
            in >> f;
            p.f.push_back(f);
            // Opens an empty Z and Y together, so index k means the same frequency in f, z and y.
            p.z.emplace_back();
            p.y.emplace_back();
            continue;
        }
        size_t i, j;
        double re, im;
        in >> i >> j >> re >> im;
        CMatrix& m = key == "Z" ? p.z.back() : p.y.back();
        // Sizes come from the indices: "Z 1 2 ..." on an empty matrix gives two rows, row 1 with
        // three columns.
        if (m.size() <= i)
            m.resize(i + 1);
        if (m[i].size() <= j)
            m[i].resize(j + 1);
        m[i][j] = {re, im};
    }
    return p;
}

std::string RunPython(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools" / script).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    const int rc = testsupport::runCommand(argv, &out, false);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

double RelativeDifference(const CMatrix& a, const CMatrix& b) {
    // A shape mismatch returns a value no tolerance accepts.
    if (a.size() != b.size())
        return 1e300;
    double scale = 0, worst = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        if (a[i].size() != b[i].size())
            return 1e300;
        for (size_t j = 0; j < b[i].size(); ++j) {
            scale = std::max(scale, std::abs(b[i][j]));
            worst = std::max(worst, std::abs(a[i][j] - b[i][j]));
        }
    }
    // Largest difference 0.02 against largest element 4 gives 0.005; an all-zero b leaves the
    // absolute difference.
    return scale > 0 ? worst / scale : worst;
}

} // namespace lcctest
