// The section record's cable order and loop transformation, the case text
// reader with its errors, and the lcc-params tool around them.
#include "LCCFixture.h"

#include "tests/support/TestFiles.h"
#include "linecable/params/LCCParams.h"
#include "linecable/params/SectionText.h"

#include <gtest/gtest.h>

namespace section_text_test {

using namespace rz;
using namespace lcctest;

namespace {

// The tag goes into Rout so that cables with the same number of conductors can still be told apart
// once they are sorted. NumCond is an int8_t, so the count is narrowed; the callers here pass 1 to
// 3.
TSectionCable WithConductors(int n, double tag) {
    TSectionCable c;
    c.NumCond = static_cast<int8_t>(n);
    c.Rout = tag;
    return c;
}

std::string Tool() { return (testsupport::binaryDir() / "tools/lcc-params/lcc-params").string(); }

} // namespace

TEST(SectionText, CableSortOrderListAndLoopTransformation) {
    TSectionData s;
    s.Cables = {WithConductors(1, 1), WithConductors(3, 2), WithConductors(2, 3), WithConductors(3, 4)};
    s.SortCables();
    ASSERT_EQ(s.CableCount(), 4);
    // Tags 2 and 4 both belong to three-conductor cables and keep their input order, so the sort
    // has to be stable as well as descending by NumCond.
    const double tags[] = {2, 4, 3, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.Cables[i].Rout, tags[i]) << i;

    // Cables of 1, 3 and 2 conductors: sorted 3, 2, 1; cores 0, 3, 5,
    // sheaths 1, 4, armour 2; T lower-triangular ones within each cable.
    s.Cables = {WithConductors(1, 1), WithConductors(3, 2), WithConductors(2, 3)};
    TLCCMessages messages;
    TLCCParams params(messages);
    params.PrepareCables(s);
    EXPECT_EQ(params.CableOrder, (TIndexList{0, 3, 5, 1, 4, 2}));
    // Maps a conductor index to its sorted cable: 0 to 2 lie in the three-conductor cable, 3 and 4
    // in the next, 5 alone in the last. So T(4,3) is 1, T(3,4) is 0 for lying above the diagonal,
    // and T(3,2) is 0 because the two conductors belong to different cables.
    const int blockOf[] = {0, 0, 0, 1, 1, 2};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            EXPECT_EQ(params.T.Get(r, c), blockOf[r] == blockOf[c] && c <= r ? 1.0 : 0.0) << r << "," << c;
            EXPECT_EQ(params.T2.Get(c, r), params.T.Get(r, c));
        }
}

TEST(SectionText, ReadsEveryKindOfLine) {
    // Along with the keys the text carries a comment, a blank line and one line ending in CR LF,
    // none of which may disturb the reading. The cable line announces two conductors, and the two
    // conductor lines below belong to it.
    const TSectionData s = ReadSectionText("# pipe-type\nName P7\nLineCablePipe 3\nNumPhases 2\nLength 250\n"
                                           "InAirGrnd 1\nGroundOptions 3\nTransposed 2\n\n"
                                           "cable 2 0.03 90 0.05\r\n"
                                           "conductor 0 0.01 1.7e-8 1 1 2.3 0 0 0 0\n"
                                           "conductor 0.015 0.02 2.8e-8 2 1 3.5 0.001 0.002 1e-9 2e-9\n"
                                           "pipe 0.1 0.11 0.12 1.8e-7 100 1.5 2 1 0 0 0 0 1 1 4\n"
                                           "line 0 1 0 0.5 0.9 0 -4 30 24 0 0\n"
                                           "FittingData 6 16 6 15 0.1\n");
    EXPECT_EQ(s.Name, "P7");
    // FittingData is counted from 1: of the values 6 16 6 15 0.1 the fourth, 15, lands at index 4
    // and the fifth at 5. Index 6 was not given and stays 0.
    EXPECT_EQ(s.FittingData[1], 6);
    EXPECT_EQ(s.FittingData[4], 15);
    EXPECT_EQ(s.FittingData[5], 0.1);
    EXPECT_EQ(s.FittingData[6], 0);
    EXPECT_EQ(s.LineCablePipe, 3);
    EXPECT_EQ(s.NumPhases, 2);
    EXPECT_EQ(s.PhaseConductors, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(s.Length, 250);
    EXPECT_EQ(s.InAirGrnd, 1);
    EXPECT_EQ(s.GroundOptions, 3);
    ASSERT_EQ(s.CableCount(), 1);
    EXPECT_EQ(s.Cables[0].PosX, 90);
    // Index 1 is the second conductor line. Checking its first, fourth and last values would show
    // a column read into the wrong field.
    EXPECT_EQ(s.Cables[0].Conductors[1].Rin, 0.015);
    EXPECT_EQ(s.Cables[0].Conductors[1].muC, 2);
    EXPECT_EQ(s.Cables[0].Conductors[1].Gext, 2e-9);
    EXPECT_EQ(s.Pipe.mu, 100);
    EXPECT_TRUE(s.Pipe.MomC);
    EXPECT_TRUE(s.Pipe.MomZ);
    EXPECT_EQ(s.Pipe.MomOrder, 4);
    ASSERT_EQ(s.LineCount(), 1);
    EXPECT_EQ(s.Lines[0].Vmid, 24);
}

TEST(SectionText, ErrorsNameTheLine) {
    struct Row {
        const char* text;
        const char* message;
    };
    const Row rows[] = {
        {"F 50\nColour red\n", "line 2: unknown key \"Colour\""},
        {"F fifty\n", "line 1: \"fifty\" is not a number"},
        {"F 1e999\n", "line 1: \"1e999\" is not a number"},
        {"F 50 60\n", "line 1: F takes 1 value(s), not 2"},
        {"SkinEffect 2\n", "line 1: SkinEffect 2 is outside 0 .. 1"},
        {"IDEC 1.5\n", "line 1: \"1.5\" is not an integer"},
        {"FittingData\n", "line 1: FittingData takes 1 value(s), not 0"},
        {"FittingData 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31\n",
         "line 1: FittingData takes 30 value(s), not 31"},
        {"conductor 0 1 1 1 1 1 0 0 0 0\n", "line 1: a conductor line needs a cable line above it"},
        {"line 1 1 0 1\n", "line 1: line takes 11 value(s), not 4"},
        {"cable 1 0.02 0 0\nconductor 0 0.01 1 1 1 1 0 0 0 0\nconductor 0 0.01 1 1 1 1 0 0 0 0\n"
         "conductor 0 0.01 1 1 1 1 0 0 0 0\nconductor 0 0.01 1 1 1 1 0 0 0 0\n",
         "line 5: a cable has at most three conductors"},
        {"cable 2 0.02 0 0\nconductor 0 0.01 1 1 1 1 0 0 0 0\n",
         "line 3: cable 1 lists fewer conductors than its NumCond"},
    };
    for (const Row& row : rows) {
        // Starts empty for each row, so a text that is read without an exception fails the
        // comparison below.
        std::string message;
        try {
            ReadSectionText(row.text);
        } catch (const ESectionTextError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, row.message) << row.text;
    }
}

// The most rows and cables a section holds read; one more is refused at
// its line, before the calculation could take the cube of their count.
TEST(SectionText, RowsAndCablesStopAtWhatASectionHolds) {
    auto rows = [](int n) {
        std::string t;
        for (int i = 0; i < n; ++i)
            t += "line 1 0 0 1 0.1 0 " + std::to_string(i) + " 20 20 0 0\n";
        return t;
    };
    auto cables = [](int n) {
        std::string t = "LineCablePipe 2\n";
        for (int i = 0; i < n; ++i)
            t += "cable 1 0.02 " + std::to_string(i) + " 1\nconductor 0 0.01 1.7e-8 1 1 2.3 0 0 0 0\n";
        return t;
    };
    EXPECT_EQ(ReadSectionText(rows(kMaxSectionRows)).Lines.size(), size_t(kMaxSectionRows));
    EXPECT_EQ(ReadSectionText(cables(kMaxSectionCables)).Cables.size(), size_t(kMaxSectionCables));
    const struct {
        std::string text;
        std::string message;
    } refused[] = {
        {rows(kMaxSectionRows + 1), "line 256: a section holds at most 255 conductor rows"},
        {cables(kMaxSectionCables + 1), "line 200: a section holds at most 99 cables"},
    };
    for (const auto& r : refused) {
        try {
            ReadSectionText(r.text);
            ADD_FAILURE() << r.message;
        } catch (const ESectionTextError& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
    }
}

TEST(SectionText, ToolPrintsMatricesAndRefusals) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "pair.case", "LineCablePipe 1\nNumPhases 2\nF 50\nRho 100\nSkinEffect 1\n"
                                              "line 1 1 0 1 0.1 0 0 10 10 0 0\nline 2 1 0 1 0.1 0 4 10 10 0 0\n");
    // Two conductors at one place have no model: refused before any frequency.
    testsupport::writeFile(dir / "twin.case", "LineCablePipe 1\nNumPhases 2\nF 50\nRho 100\nSkinEffect 1\n"
                                              "line 1 1 0 1 0.1 0 0 10 10 0 0\nline 2 1 0 1 0.1 0 0 10 10 0 0\n");
    std::string out;
    ASSERT_EQ(testsupport::runCommand({Tool(), (dir / "pair.case").string(), "50", "1e3"}, &out, false), 0) << out;
    // The cut starts at the first line beginning with "f ", which leaves the TRLength, NG and
    // SystemBalanced lines out of what ParsePrinted gets.
    const Printed p = ParsePrinted(out.substr(out.find("\nf ") + 1));
    EXPECT_EQ(out.rfind("TRLength 1000\nNG 2\nSystemBalanced 0\nf 50\nZ 0 0 ", 0), 0u) << out;
    ASSERT_EQ(p.f, (std::vector<double>{50, 1e3}));
    // Per km: the same numbers GetLCCParams gives with ScaleOpt 1, to all 17 digits.
    const Result r = RunText(testsupport::readFile(dir / "pair.case"), {50, 1e3});
    EXPECT_EQ(p.z[1], r.z[1]);
    EXPECT_EQ(p.y[0], r.y[0]);

    struct Row {
        std::vector<std::string> args;
        const char* error;
    };
    testsupport::writeFile(dir / "bad.case", "F 50\nline 1 1\n");
    // The argument in the second row ends in the letter O, so it is no number as a whole.
    // none.case is never written, which gives the open error, and in bad.case the short line is
    // the second one.
    const Row rows[] = {
        {{(dir / "pair.case").string(), "0"}, "lcc-params: The frequency of list entry 1 = 0 Hz is not positive"},
        {{(dir / "pair.case").string(), "5O"}, "lcc-params: not a frequency: 5O"},
        {{(dir / "twin.case").string()}, "lcc-params: Section: conductor rows 1 and 2 lie at one place"},
        {{(dir / "none.case").string()}, "lcc-params: Cannot open"},
        {{(dir / "bad.case").string()}, "lcc-params: line 2: line takes 11 value(s), not 2"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv{Tool()};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        std::string text;
        EXPECT_EQ(testsupport::runCommand(argv, &text), 1);
        EXPECT_NE(text.find(row.error), std::string::npos) << text;
    }
}

}  // namespace section_text_test
