// The section listing the line/cable element writes after its description:
// an overhead line, single-core cables with one "C NCPP" block each, a pipe
// system, nothing for an imported matrix; numbers as %g whatever the locale.
#include "tests/solver/lcc/LccFixture.h"

#include <gtest/gtest.h>

#include <clocale>

namespace solver_lcc_listing_test {

using namespace lcctest;

namespace {

// Holds SectionListing to literal text, column widths and CRLF line ends included, for an overhead
// line and for LineCablePipe 2, 3 and 4. TwoCables() and kCables belong together, the data and the
// text it must give, and serve both the cable and the pipe test, so a change in one needs the
// other. The last test looks for the same kind of listing in the log of a run that is built.
const char* const kCableHeader =
    "C  Rin       Rout       Rho       muC      muI     epsI       t1       t2     Cext     Gext\r\n";

std::vector<TSectionCable> TwoCables() {
    TSectionCable one;
    one.NumCond = 1;
    one.PosX = 0;
    one.PosY = 1.2;
    // Fields in the order of the printed columns, Rin to Gext.
    one.Conductors[0] = {0, 0.0125, 1.72e-8, 1, 1, 2.5, 0.001, 0.0015, 0, 0};
    // What is not set again below, such as PosY 1.2, comes from the first cable.
    TSectionCable two = one;
    two.NumCond = 2;
    two.PosX = 0.25;
    two.Conductors[0] = {0, 0.0125, 1.72e-8, 1, 1, 2.5, 0, 0, 0, 0};
    two.Conductors[1] = {0.02, 0.022, 2.8e-8, 1, 1, 2.3, 0, 0, 1e-9, 2e-9};
    return {one, two};
}

// In the conductor rows the first column takes 8 characters and the others 9, and %g writes
// 1.72e-8 as 1.72e-08. Building this at start-up works because kCableHeader is a constant pointer,
// set before any dynamic initialisation.
const std::string kCables = std::string("C NCPP  Pos.x    Pos.y\r\n") + "   1        0      1.2\r\n" + kCableHeader +
                            "       0   0.0125 1.72e-08        1        1      2.5    0.001   0.0015        0        0\r\n" +
                            "C NCPP  Pos.x    Pos.y\r\n" + "   2     0.25      1.2\r\n" + kCableHeader +
                            "       0   0.0125 1.72e-08        1        1      2.5        0        0        0        0\r\n" +
                            "    0.02    0.022  2.8e-08        1        1      2.3        0        0    1e-09    2e-09\r\n";

// Rows keep the section's own order, here phases 2, 1, 3; they are not sorted by phase or
// position.
TEST(SectionListing, OverheadLine) {
    EXPECT_EQ(SectionListing(LoadSection("line3")),
              "C OVERHEAD LINE\r\n"
              "C Ph      Ri       Rout    React     Horiz    VTow     VMid     Separ    Alpha  NB\r\n"
              "   2      0.4      1.4        0        0       22       14        0        0    1\r\n"
              "   1      0.4      1.4        0       -7       22       14        0        0    1\r\n"
              "   3      0.4      1.4        0        7       22       14        0        0    1\r\n");
}

TEST(SectionListing, SingleCoreCablesOneBlockEach) {
    TSectionData s;
    s.LineCablePipe = 2;
    s.Cables = TwoCables();
    EXPECT_EQ(SectionListing(s), "C SINGLE CORE CABLE *2\r\n" + kCables);
}

TEST(SectionListing, PipeSystemAndAnImportedMatrix) {
    TSectionData s;
    s.LineCablePipe = 3;
    s.Cables = TwoCables();
    s.Pipe.RP1 = 0.1;
    s.Pipe.RP2 = 0.11;
    s.Pipe.RP3 = 0.12;
    s.Pipe.rho = 1.5e-7;
    s.Pipe.mu = 100;
    s.Pipe.eps1 = 1;
    s.Pipe.eps2 = 3.5;
    s.Pipe.Depth = 0.02;
    s.Pipe.Infinite = true;
    // Depth prints under Center, Infinite as 1, and the Cext and Gext left unset come out as 0.
    EXPECT_EQ(SectionListing(s),
              "C ENCLOSING PIPE WITH 2 CABLES\r\n" + kCables + "C PIPE DATA\r\n" +
                  "C  RP1       RP2       RP3         Rho       mu       eps1     eps2     Center  Cext     Gext  Inf\r\n" +
                  "     0.1     0.11     0.12  1.5e-07      100        1      3.5     0.02        0        0    1\r\n");
    // Cables and pipe data are still filled in, so the type alone empties the listing.
    s.LineCablePipe = 4;
    EXPECT_EQ(SectionListing(s), "");
}

TEST(SectionListing, FollowsTheDescriptionInTheRunLog) {
    // A locale with a decimal comma changes nothing.
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    FakeLcc lcc;
    UseSection(lcc, LoadSection("line3"), 1);
    FillPi(lcc);
    linestest::LineRun r;
    r.Start("dt 1e-5\ntmax 1e-4\nfreq 50\nR SA 0 100\n");
    r.Add(std::make_unique<TSolverLineLCC>(r.run->Context(), DrawnLcc(lcc), BuildOptionsFor(TSolverClass::LineLCC), lcc));
    // Building is enough: the listing is written during the set-up, without Execute.
    r.Build();
    std::setlocale(LC_NUMERIC, old ? old : "C");
    const std::string log = r.run->Log();
    const auto at = log.find("TSolverLineLCC.cnLCC created.");
    ASSERT_NE(at, std::string::npos) << log;
    // Searching from the description onwards proves the order of the two.
    const auto listing = log.find("C OVERHEAD LINE\r\n", at);
    ASSERT_NE(listing, std::string::npos);
    EXPECT_EQ(log.substr(listing, SectionListing(lcc.section).size()), SectionListing(lcc.section));
}

} // namespace

} // namespace solver_lcc_listing_test
