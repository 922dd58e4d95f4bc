// The LABEL dialogue with scripted answers: keeping, replacing, BLANK, END at
// the steps where it ends and where it is text, the vertical label's width,
// command-file mode and the per-curve labels.
#include "postproc/plot/Etique.h"
#include "tests/postproc/commands/Harness.h"

#include <gtest/gtest.h>

#include <array>

namespace etique_test {

namespace {

struct Texts {
    std::string sup = "OLD SUPER", t2 = "OLD 2", t3 = "OLD 3", t4 = "OLD 4", x = "Time(s)", y = "OLD Y";
    std::array<std::string, 9> labels{"L1", "L2", "L3"};
    // TitleTexts is filled by position, so this order must follow that type and not the order of
    // the questions.
    pp::TitleTexts refs() { return {sup, t2, t3, t4, x, y}; }
};

const std::array<std::string, 3> kNames{"GEN1  -BUSA", "GEN2  -BUSB", "LOAD  -BUSB"};

// Queues the answers as typed keys or, with kfile 1, as lines of a command file, so that a test
// can tell which source was read.
void run(pptest::Harness& h, Texts& t, std::initializer_list<std::string> answers, int nowindo = 1,
         int kfile = 0)
{
    pp::ScriptedLineSource file;
    for (const auto& a : answers)
        (kfile == 1 ? file : h.keys).push(a);
    if (kfile == 1)
        h.con.setCommandFile(&file);
    pp::ETIQUE(h.con, t.refs(), "linux", nowindo, 3, t.labels, kNames, false, kfile);
    // The console was given the address of a local, so it has to let go of it before this function
    // returns.
    h.con.setCommandFile(nullptr);
}

} // namespace

TEST(Etique, AnswersStepByStep)
{
    // The count in asked falls below the number of answers supplied when END stops the dialogue:
    // the second row offers five and three are taken.
    struct Case {
        std::vector<std::string> answers;
        Texts expect;
        std::size_t asked;
    };
    Texts keep;
    Texts endAtX;
    Texts endAtSuper;
    // At the super title END is stored as text, and the other five questions still follow.
    endAtSuper.sup = "END";
    Texts blanked;
    // For titles a leading BLANK in either case is enough: "BLANKS AND MORE" empties the super
    // title and "blank" the third line.
    blanked.sup = "";
    blanked.t3 = "";
    Texts replaced;
    replaced.sup = "CASE 1";
    // The row answers with 51 letters; the vertical label keeps 50.
    replaced.y = std::string(50, 'V');
    replaced.x = "Time (ms)";
    replaced.t2 = "SWITCHING";
    // "end of the titles" stops at the fourth question, but NEW from the first one stays.
    Texts lowerEnd;
    lowerEnd.sup = "NEW";
    const Case cases[] = {
        {{"", "", "", "", "", ""}, keep, 6},
        {{"", "", "END", "X", "Y"}, endAtX, 3},
        {{"END", "", "", "", "", ""}, endAtSuper, 6},
        {{"BLANKS AND MORE", "", "", "", "blank", ""}, blanked, 6},
        {{"CASE 1", std::string(51, 'V'), "Time (ms)", "SWITCHING", "", ""}, replaced, 6},
        {{"NEW", "", "", "end of the titles", "x"}, lowerEnd, 4},
        {{"", "", "", "", "END but also end", ""}, [] { Texts t; t.t3 = "END but also end"; return t; }(), 6},
    };
    for (const Case& c : cases) {
        pptest::Harness h;
        Texts t;
        for (const auto& a : c.answers)
            h.keys.push(a);
        // Called directly because run() takes an initializer list, which a vector cannot become.
        pp::ETIQUE(h.con, t.refs(), "linux", 1, 3, t.labels, kNames, false, 0);
        EXPECT_EQ(h.keys.taken(), c.asked) << c.answers[0];
        EXPECT_EQ(t.sup, c.expect.sup);
        EXPECT_EQ(t.y, c.expect.y);
        EXPECT_EQ(t.x, c.expect.x);
        EXPECT_EQ(t.t2, c.expect.t2);
        EXPECT_EQ(t.t3, c.expect.t3);
        EXPECT_EQ(t.t4, c.expect.t4);
        EXPECT_EQ(t.labels, c.expect.labels) << "NOWINDO 1 asks no curve label";
    }
}

TEST(Etique, KeyboardScreenGolden)
{
    pptest::Harness h;
    Texts t;
    t.t3 = "";
    // Six empty answers keep the titles; the last three go to the curve labels.
    run(h, t, {"", "", "", "", "", "", "", "BLANK", "BLANKET"}, 0);
    const std::string listing = "\nENTER NEW TITLES OR LABELS, [ <CR>, BLANK ] : \n\n"
                                "     < < <   Super title line follows : \n[" +
                                std::string("OLD SUPER") + std::string(51, ' ') +
                                "]\n\n     < < <   Vertical-axis label follows : \n[OLD Y" + std::string(45, ' ') +
                                "]\n\n     < < <   Horizontal label follows : \n[Time(s)" + std::string(53, ' ') +
                                "]\n\n     < < <   Multi-line case title follows : \n[OLD 2" + std::string(55, ' ') +
                                "]\n[" + std::string(60, ' ') + "]\n[OLD 4" + std::string(55, ' ') + "]\n\n";
    // The old text is indented so that typing starts under its first character: 11 spaces and a
    // bracket match the 12 characters of the prompt.
    std::string expected = listing + "           [OLD SUPER" + std::string(51, ' ') + "]\nSUPERTITLE  ";
    expected += listing + "                       [OLD Y" + std::string(45, ' ') + "]\nLABEL FOR VERTICAL AXIS ";
    expected += listing + "            [Time(s)" + std::string(53, ' ') + "]\nX-AXIS LABEL ";
    expected += listing + "               [OLD 2" + std::string(55, ' ') + "]\n2nd. TITLE LINE ";
    expected += listing + "               [" + std::string(60, ' ') + "]\n3rd. TITLE LINE ";
    expected += listing + "               [OLD 4" + std::string(55, ' ') + "]\nLAST TITLE LINE ";
    expected += "   ===  Ok, this is a multiplot case.\n        Enter labels for multiplot.\n\n";
    expected += "Variable Nr.  1 GEN1  -BUSA     : [L1             ]\n" + std::string(32, ' ') + ":  ";
    expected += "Variable Nr.  2 GEN2  -BUSB     : [L2             ]\n" + std::string(32, ' ') + ":  ";
    expected += "Variable Nr.  3 LOAD  -BUSB     : [L3             ]\n" + std::string(32, ' ') + ":  ";
    EXPECT_EQ(h.out.str(), expected);
    // The screen is cleared before each of the six questions and the curve labels.
    ASSERT_EQ(h.programs.size(), 7u);
    EXPECT_EQ(h.programs[0], std::vector<std::string>{"clear"});
    // Enter keeps, the exact word blanks, a longer word is stored.
    EXPECT_EQ(t.labels[0], "L1");
    EXPECT_EQ(t.labels[1], "");
    EXPECT_EQ(t.labels[2], "BLANKET");
}

TEST(Etique, CommandFileShowsNothing)
{
    pptest::Harness h;
    Texts t;
    run(h, t, {"CASE", "", "", "", "", "", "VOLTS", "", std::string(20, 'A')}, 0, 1);
    EXPECT_EQ(h.out.str(), "");
    EXPECT_EQ(h.programs.size(), 1u) << "only the clearing before the curve labels";
    EXPECT_EQ(t.sup, "CASE");
    EXPECT_EQ(t.labels[0], "VOLTS");
    EXPECT_EQ(t.labels[1], "L2");
    // Curve labels are cut at 15 characters.
    EXPECT_EQ(t.labels[2], std::string(15, 'A'));
    EXPECT_EQ(h.keys.taken(), 0u);
}

TEST(Etique, EndOfInputLeavesTheRest)
{
    pptest::Harness h;
    Texts t;
    // One answer for nine questions: the input runs dry at the second.
    run(h, t, {"NEW"}, 0);
    EXPECT_EQ(t.sup, "NEW");
    EXPECT_EQ(t.y, "OLD Y");
    EXPECT_EQ(t.labels[0], "L1");
}

}  // namespace etique_test
