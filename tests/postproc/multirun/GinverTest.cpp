// The inverse normal distribution against Python's, and the probability axis
// positions it gives.
#include "postproc/multirun/Ginver.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace ginver_test {

TEST(Ginver, MatchesPythonInverseOverTheWholeRange)
{
    std::string out;
    // p runs evenly from 0.0001 at i = 0 through 0.5 at i = 1000 to 0.9999 at i = 2000. repr
    // prints enough digits for the stream to read back the same doubles.
    const std::string code = "import statistics\n"
                             "N = statistics.NormalDist()\n"
                             "for i in range(0, 2001):\n"
                             "    p = 1e-4 + (1 - 2e-4) * i / 2000\n"
                             "    print(repr(p), repr(N.inv_cdf(p)))\n";
    ASSERT_EQ(testsupport::runCommand({testsupport::python(), "-c", code}, &out, false), 0) << out;
    std::istringstream in(out);
    double p, z;
    int n = 0;
    double worst = 0;
    while (in >> p >> z) {
        worst = std::max(worst, std::fabs(pp::GINVER(p) - z));
        ++n;
    }
    // Without the count, empty or unreadable output would leave worst at 0 and the tolerance check
    // would pass.
    EXPECT_EQ(n, 2001);
    EXPECT_LE(worst, 1e-6);
}

TEST(Ginver, FixedPointsAndDomain)
{
    EXPECT_EQ(pp::GINVER(0.5), 0.0);
    EXPECT_NEAR(pp::GINVER(0.975), 1.959964, 1e-6);
    EXPECT_DOUBLE_EQ(pp::GINVER(0.02), -pp::GINVER(0.98));
    EXPECT_NEAR(pp::GINVER(0.02), -2.0537489, 1e-6);
    // NaN compares false with both bounds, so a domain test written as p <= 0 || p >= 1 would let
    // it through.
    for (double bad : {0.0, 1.0, -0.5, 1.5, std::nan("")})
        EXPECT_THROW(pp::GINVER(bad), std::domain_error) << bad;
}

TEST(Ginver, ProbabilityAxisTables)
{
    // The wanted positions follow 50 + 13.4417256 * z. For 10 per cent z is -1.2815516, which
    // gives 32.7737, the value of longTicks[3]; 50 per cent has z = 0 and lies at 50.
    const pp::ProbabilityAxis& a = pp::probabilityAxis();
    struct Case {
        float got;
        double want;
    } cases[] = {
        {a.longTicks[0], 0.01},      {a.longTicks[1], 8.461945},  {a.longTicks[2], 18.72987},
        {a.longTicks[3], 32.773735}, {a.longTicks[5], 50.0},      {a.longTicks[8], 81.27013},
        {a.longTicks[10], 99.99},    {a.labels[0], 0.01},         {a.labels[8], 99.99},
        {a.shortTicks[0], 50 + 13.4417256 * -3.2905267}, {a.shortTicks[9], 50 + 13.4417256 * 3.2905267},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.got, c.want, 1e-5) << c.want;
    // The axis rises with the probability.
    for (std::size_t k = 1; k < a.longTicks.size(); ++k)
        EXPECT_LT(a.longTicks[k - 1], a.longTicks[k]);
    // The bar closes each text, so a lost leading blank in the five-character labels shows up in
    // the comparison.
    std::string texts;
    for (const char* t : a.labelTexts)
        texts += std::string(t) + "|";
    EXPECT_EQ(texts, " 0.01| 0.10| 1.00|10.00|50.00|90.00|99.00|99.90|99.99|");
}

}  // namespace ginver_test
