// Harmonic source cards: the file golden with its columns, the threshold
// cases, the source kind, the counter names and a spectrum without harmonics.
#include "postproc/analysis/Hsource.h"
#include "postproc/commands/console.h"
#include "tests/postproc/analysis/AnalysisTestSupport.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

namespace hsource_test {

namespace {

// Turns a small spectrum into harmonic source cards and checks the text column by column, both in
// the written file and as returned directly. This helper fills the request, and the fixed
// amplitudes and phases below it supply the spectrum. The card lines are then picked out of the
// text and their fields read at fixed positions. Between cases the threshold, source kind and file
// counter vary.
pp::SourceCards cards(double thres, int kind = 1, int counter = 1)
{
    pp::SourceCards c;
    c.NH = 6;
    c.THRES = thres;
    c.FREQFR = 50;
    c.t0 = 0.02;
    c.t1 = 0.04;
    c.legend = "BUSA  -LOAD   ";
    c.kind = kind;
    c.counter = counter;
    c.FILENAME = "feeder.pl4";
    return c;
}

// Mean 3, harmonics 1..5 of 100, 6, 5, 0, 0.2; one more entry stays 0.
const std::vector<double> kAmp{3, 100, 6, 5, 0, 0.2, 0};
// Same indexing as the amplitudes: entry 2 holds 12.5, which must appear unchanged on the card of
// harmonic 2.
const std::vector<double> kPhs{90, -90, 12.5, -170.25, 0, 45, 0};

std::vector<std::string> cardLines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t e = text.find('\n', p);
        const std::string l = text.substr(p, e - p);
        // Cards begin with 14 in the first two columns; the header and ruler lines do not, and are
        // passed over.
        if (l.rfind("14", 0) == 0)
            out.push_back(l);
        p = e + 1;
    }
    return out;
}

} // namespace

TEST(Hsource, GoldenFileAndColumns)
{
    // The cards are written under a bare file name and read back from this folder, while the log
    // goes to a folder of its own.
    plottest::InFolder dir;
    pptest::Harness h;
    testsupport::TempDir logDir;
    h.con.openLog(logDir / "murvain.log");
    EXPECT_EQ(pp::HSOURCE(h.con, kAmp, kPhs, cards(0.0, -1)), "hsourc01.pch");
    h.con.flush();
    EXPECT_EQ(h.out.str(), "\nYour HFS sources were written to hsourc01.pch\n");
    EXPECT_EQ(testsupport::readFile(logDir / "murvain.log"), h.out.str());
    const std::string text = testsupport::readFile(dir.path() / "hsourc01.pch");
    antest::golden("hsourc01.pch", text);
    const auto lines = cardLines(text);
    // Harmonic 4 has amplitude 0 and gets no card, even at threshold 0.
    ASSERT_EQ(lines.size(), 4u); // harmonics 1, 2, 3 and 5
    for (const auto& l : lines) {
        // The fields add up to the length: 2 for the card type, 6 for the node, 2 for the kind,
        // three numbers of 10, 20 blanks and a last number of 10.
        EXPECT_EQ(l.size(), 70u);
        EXPECT_EQ(l.substr(2, 6), "BUSA  ");
        EXPECT_EQ(l.substr(8, 2), "-1");
        EXPECT_EQ(l.substr(40, 20), std::string(20, ' '));
        EXPECT_EQ(l.substr(60), "      -1.0");
    }
    // Line index 1 is harmonic 2: amplitude 6, frequency 2 * 50 = 100 and its phase. Index 3 is
    // harmonic 5, since 4 is missing, hence 5 * 50 = 250.
    EXPECT_EQ(std::stod(lines[1].substr(10, 10)), 6);
    EXPECT_EQ(std::stod(lines[1].substr(20, 10)), 100);
    EXPECT_EQ(std::stod(lines[1].substr(30, 10)), 12.5);
    EXPECT_EQ(std::stod(lines[3].substr(20, 10)), 250);
}

TEST(Hsource, Thresholds)
{
    struct Case {
        double thres;
        std::vector<double> freqs;
    };
    // 0.05 on 100 / 6 / 5: the ratio of exactly 0.05 gets no card.
    for (const Case& c : {Case{0.05, {50, 100}}, Case{0.0, {50, 100, 150, 250}}, Case{1.0, {}}, Case{2.0, {}}}) {
        std::vector<double> freqs;
        for (const auto& l : cardLines(pp::sourceCardText(kAmp, kPhs, cards(c.thres))))
            freqs.push_back(std::stod(l.substr(20, 10)));
        EXPECT_EQ(freqs, c.freqs) << c.thres;
    }
    const std::string voltage = pp::sourceCardText(kAmp, kPhs, cards(0.05, 1));
    // The kind is right-aligned in two columns, so a positive 1 has a leading blank where -1 has
    // its sign.
    EXPECT_EQ(cardLines(voltage).at(0).substr(8, 2), " 1");
    // No harmonic at all: header and rulers only.
    const std::string none = pp::sourceCardText(std::vector<double>(7, 0.0), kPhs, cards(0.0));
    EXPECT_TRUE(cardLines(none).empty());
    EXPECT_EQ(std::count(none.begin(), none.end(), '\n'), 8);
}

TEST(Hsource, CounterNames)
{
    EXPECT_EQ(pp::cardFileBase(3), "hsourc03");
    EXPECT_EQ(pp::cardFileBase(99), "hsourc99");
    // From 100 on the name gives up its c to hold eight characters; at 1000 it grows to nine.
    EXPECT_EQ(pp::cardFileBase(100), "hsour100");
    EXPECT_EQ(pp::cardFileBase(1000), "hsour1000");
    plottest::InFolder dir;
    pptest::Harness h;
    auto c = cards(0.05, 1, 100);
    c.NOLOG = 1;
    EXPECT_EQ(pp::HSOURCE(h.con, kAmp, kPhs, c), "hsour100.pch");
    EXPECT_NE(testsupport::readFile(dir.path() / "hsour100.pch").find("file name: hsour100.pch    FREQFR: 5.0000E+01 Hz"),
              std::string::npos);
}

}  // namespace hsource_test
