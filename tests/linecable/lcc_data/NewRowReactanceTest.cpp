// Overhead-line rows as the Data page adds them, skin effect off: React is
// the conductor's internal reactance, so a line of new rows must have the
// series reactance of solid round conductors at the component's default
// frequency, as the textbook formulas give it (tests/tools/overhead_ref.py
// with the internal impedance from Bessel functions), not one with the
// outside flux counted twice.
#include "linecable/dialogs/LccDataPageLogic.h"
#include "linecable/dialogs/LineGrid.h"
#include "linecable/model/LCCData.h"
#include "linecable/params/LCCParams.h"
#include "linecable/params/SectionText.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <complex>
#include <sstream>
#include <string>

namespace new_row_reactance_test {

using namespace rz;
using cd = std::complex<double>;

class Owner : public TLCCOwner {
public:
    int32_t PhaseCount() const override { return 3; }
    void SetPhaseCount(int32_t) override {}
    TVariables* OwnerVars() const override { return nullptr; }
    void ResolveValue(TValue&) override {}
    // The library's defaults of the component: 1 km, 50 Hz, 100 ohm*m.
    double DataValue(int i) const override { return i == 1 ? 1.0 : i == 2 ? 50.0 : 100.0; }
    int32_t OutputValue() const override { return 0; }
    QString OwnerName() const override { return QStringLiteral("LCC"); }
};

// The positive-sequence series impedance of a 3-phase matrix (ohm/km): the
// mean self impedance less the mean mutual one.
cd PositiveSequence(const std::vector<std::vector<cd>>& z)
{
    cd self = 0, mutual = 0;
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            (i == j ? self : mutual) += z[i][j];
    return self / 3.0 - mutual / 6.0;
}

std::vector<std::vector<cd>> Program(TSectionData s)
{
    TLCCMessages messages;
    TLCCParams params(messages);
    Vector f;
    f.FromArray({s.F});
    double fmtx = 0, fss = 0, length = 0;
    int32_t ng = 0;
    bool balanced = false;
    TMatrixList z, y;
    params.GetLCCParams(s, f, fmtx, fss, length, z, y, ng, balanced, 1);
    EXPECT_EQ(z.Count(), 1);
    std::vector<std::vector<cd>> out(3, std::vector<cd>(3));
    if (z.Count() == 1)
        for (int32_t i = 0; i < 3; ++i)
            for (int32_t j = 0; j < 3; ++j)
                out[size_t(i)][size_t(j)] = {z.GetItem(0).GetValue(i, j), z.GetItem(0).GetImag(i, j)};
    return out;
}

// The same conductors as solid round ones whose internal impedance comes
// from their radius and resistance (skin effect on, inner radius 0).
std::vector<std::vector<cd>> Textbook(TSectionData s)
{
    s.SkinEffect = true;
    for (TSectionLine& l : s.Lines)
        l.Rin = 0;
    testsupport::TempDir dir;
    const auto file = dir / "rows.case";
    testsupport::writeFile(file, WriteSectionText(s));
    std::string out;
    EXPECT_EQ(testsupport::runCommand({"/usr/bin/python3",
                                       (testsupport::sourceDir() / "tests/tools/overhead_ref.py").string(),
                                       file.string(), "/", "50"},
                                      &out, false),
              0)
        << out;
    std::vector<std::vector<cd>> z(3, std::vector<cd>(3));
    std::istringstream in(out);
    for (std::string word; in >> word;) {
        if (word != "Z")
            continue;
        size_t i, j;
        double re, im;
        in >> i >> j >> re >> im;
        if (i < 3 && j < 3)
            z[i][j] = {re, im};
    }
    return z;
}

TEST(LccNewRows, ALineOfNewRowsHasTheReactanceOfSolidConductors)
{
    Owner owner;
    TLCCData section(&owner);
    section.SetNumPhases(3);
    section.LineCablePipe = 1;
    section.SkinEffect = false;
    section.MetricUnit = true;
    TTextGrid grid(11, 2);
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(AddLineRow(grid, section, false));
    const TSectionData s = section.ToSectionRecord();
    ASSERT_EQ(s.Lines.size(), 3u);
    const cd got = PositiveSequence(Program(s));
    const cd want = PositiveSequence(Textbook(s));
    ASSERT_GT(want.imag(), 0.2) << "no reference";
    // The internal reactance is a few percent of the whole; a value from a
    // conductor table (flux outside the conductor too) adds half again.
    EXPECT_NEAR(got.imag(), want.imag(), 0.01 * want.imag())
        << "new rows' React " << s.Lines[0].React << " ohm/km";
}

} // namespace new_row_reactance_test
