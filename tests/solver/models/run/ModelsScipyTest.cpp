// Transfer functions run through rz-models against scipy's bilinear
// transform and lfilter, from a zero history.
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

namespace models_scipy_test {

// Reads one zero-based column of comma-separated text. A line that ends before that column adds
// nothing, so a malformed row shows up later as a size mismatch; text that is not a number makes
// std::stod throw.
std::vector<double> Numbers(const std::string& text, bool skipHeader, int column)
{
    std::vector<double> out;
    std::istringstream in(text);
    std::string line;
    if (skipHeader)
        std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream items(line);
        std::string item;
        for (int c = 0; c <= column && std::getline(items, item, ','); ++c)
            if (c == column)
                out.push_back(std::stod(item));
    }
    return out;
}

std::string Joined(const std::vector<double>& v, const char* sep)
{
    std::ostringstream s;
    // Seventeen significant digits bring a double back exactly when it is read, so both programs
    // work from the same coefficients and inputs.
    s.precision(17);
    for (std::size_t i = 0; i < v.size(); ++i)
        s << (i ? sep : "") << v[i];
    return s.str();
}

// "a0|s0 + a1|s1 + ..." for the model text.
std::string Polynomial(const std::vector<double>& c, char letter)
{
    std::ostringstream s;
    s.precision(17);
    for (std::size_t i = 0; i < c.size(); ++i)
        s << (i ? " + " : "") << c[i] << "|" << letter << i;
    return s.str();
}

struct TBlock {
    const char* Function;  // LAPLACE, CLAPLACE or ZFUN
    int Order;
};

class ScipyBlocks : public ::testing::TestWithParam<TBlock> {};

// Writes one random transfer function as model text and as coefficient lists, feeds both programs
// the same 60 inputs at a step of 0.05, and compares the outputs step by step.
TEST_P(ScipyBlocks, MatchLfilter)
{
    const TBlock b = GetParam();
    const bool z = std::string(b.Function) == "ZFUN";
    // Fixed seeds make failures repeatable, and no two blocks share one: order 1 gives 1014 for
    // LAPLACE, 1015 for CLAPLACE and 1012 for ZFUN.
    std::mt19937_64 rng(1000 + b.Order * 7 + (z ? 1 : 0) + std::string(b.Function).size());
    std::uniform_real_distribution<double> coef(0.5, 2.0), in(-1.0, 1.0);
    std::vector<double> num(static_cast<std::size_t>(b.Order) + 1), den(num.size());
    for (std::size_t i = 0; i < num.size(); ++i) {
        num[i] = coef(rng);
        den[i] = coef(rng);
    }
    if (z) {
        // A stable recursion: the feedback smaller than the direct term.
        for (std::size_t i = 1; i < den.size(); ++i)
            den[i] = (den[i] - 1.25) / (4.0 * static_cast<double>(b.Order));
        // The other terms are now at most 0.75 / (4 * order) in size, together under 0.19 against
        // this 1.5, which keeps every pole inside the unit circle.
        den[0] = 1.5;
    }
    std::vector<double> x(60);
    for (std::size_t k = 1; k < x.size(); ++k)  // from rest
        x[k] = in(rng);

    testsupport::TempDir dir;
    const char letter = z ? 'z' : 's';
    const std::string model = "MODEL blk INPUT u OUTPUT y HISTORY y {DFLT: 0} u {DFLT: 0}\nEXEC\n  " +
                              std::string(b.Function) + "(y/u) := (" + Polynomial(num, letter) + ")/(" +
                              Polynomial(den, letter) + ")\nENDEXEC\n";
    testsupport::writeFile(dir / "m.mod", model);
    testsupport::writeFile(dir / "x.csv", Joined(x, "\n") + "\n");
    std::string out, ref;
    ASSERT_EQ(testsupport::runCommand({(testsupport::binaryDir() / "tools/rz-models/rz-models").string(), "run",
                                       (dir / "m.mod").string(), "--dt", "0.05", "--steps", "60", "--inputs",
                                       (dir / "x.csv").string()},
                                      &out, false),
              0)
        << out << model;
    ASSERT_EQ(testsupport::runCommand({"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/models_ref.py").string(),
                                       z ? "z" : "s", "0.05", Joined(num, ","), Joined(den, ","),
                                       (dir / "x.csv").string()},
                                      &ref, false),
              0)
        << ref;
    // The model's output has a header line and its values in the second column; the reference
    // prints bare values in the first.
    const std::vector<double> got = Numbers(out, true, 1), want = Numbers(ref, false, 0);
    ASSERT_EQ(got.size(), want.size()) << out;
    // The tolerance is relative to the largest reference output, so a step where the output passes
    // near zero is not held to its own tiny size.
    double scale = 0;
    for (double w : want)
        scale = std::max(scale, std::fabs(w));
    for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], want[k], 1e-9 * scale) << b.Function << " order " << b.Order << " step " << k;
}

INSTANTIATE_TEST_SUITE_P(Blocks, ScipyBlocks,
                         ::testing::Values(TBlock{"LAPLACE", 1}, TBlock{"LAPLACE", 2}, TBlock{"LAPLACE", 3},
                                           TBlock{"CLAPLACE", 1}, TBlock{"CLAPLACE", 2}, TBlock{"CLAPLACE", 3},
                                           TBlock{"ZFUN", 1}, TBlock{"ZFUN", 2}, TBlock{"ZFUN", 3}),
                         [](const auto& info) {
                             // Gives names such as ZFUN3; gtest wants them unique and free of
                             // punctuation.
                             return std::string(info.param.Function) + std::to_string(info.param.Order);
                         });

} // namespace models_scipy_test
