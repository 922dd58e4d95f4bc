// Punch texts of the JMarti and Semlyen models: read back from the card
// layouts alone by a stdlib reader and rebuilt in numpy against the fitted
// data, and the cards' own cases (matrix count, names, the matrix lines).
#include "linecable/fitting/ModalText.h"
#include "linecable/params/SectionText.h"
#include "tests/linecable/fitting/FitCasesFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace modal_text_test {

namespace {

using namespace rz;
using fitcases::CasePath;
using fitcases::SplitLines;

// Keeps the fitted model beside its punched lines, so that a test can compare the counts on the
// cards with the fit they came from.
struct Made {
    TModalModel model;
    std::vector<std::string> lines;
};

Made MakeText(const std::string& caseName, int model, bool realMtrx = false) {
    TSectionData s = ReadSectionText(testsupport::readFile(CasePath(caseName)));
    // The number picks both the section's model type and the fitter below: 2 runs FitJMarti, any
    // other value FitSemlyen.
    s.ModelType = static_cast<uint8_t>(model);
    s.RealMtrx = realMtrx;
    s.Output = 0;
    RecordingFitServices services;
    Made m;
    std::string failure, text;
    const bool ok = model == 2 ? FitJMarti(s, TMatrixData{}, false, services, m.model, failure)
                               : FitSemlyen(s, false, services, m.model, failure);
    // These are EXPECT checks because gtest's ASSERT macros need a function returning void. After
    // a failed fit the helper therefore goes on and returns whatever lines there are.
    EXPECT_TRUE(ok) << failure;
    EXPECT_TRUE(MakeModalText(s, m.model, text, failure)) << failure;
    m.lines = SplitLines(text);
    return m;
}

TEST(ModalText, ReadBackAndRebuiltInNumpy) {
    testsupport::TempDir dir;
    const std::string tool = (testsupport::binaryDir() / "tools/lcc-fit/lcc-fit").string();
    for (const char* model : {"jmarti", "semlyen"})
        for (const char* name : {"modal_line3", "modal_line3_transposed"}) {
            SCOPED_TRACE(std::string(model) + " " + name);
            std::string dump, text, out;
            // The tool runs twice on the same case, first for the fitted data and then with --text
            // for the cards. The script gets both files, so the cards are judged against a fit
            // made by the same program.
            ASSERT_EQ(testsupport::runCommand({tool, CasePath(name).string(), "--model", model}, &dump, false), 0);
            ASSERT_EQ(testsupport::runCommand({tool, CasePath(name).string(), "--model", model, "--text"}, &text,
                                              false),
                      0);
            testsupport::writeFile(dir / "dump.txt", dump);
            testsupport::writeFile(dir / "text.txt", text);
            EXPECT_EQ(testsupport::runCommand(
                          {"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/modal_text_ref.py").string(),
                           model, (dir / "dump.txt").string(), (dir / "text.txt").string()},
                          &out),
                      0)
                << out;
            // Besides the exit code, the script must have printed ok on a line of its own.
            EXPECT_NE(out.find("\nok\n"), std::string::npos) << out;
        }
}

// Columns 53-54 "-2", 55-56 the matrix size (0 when no matrix follows).
TEST(ModalText, JMartiCards) {
    struct Row {
        const char* name;
        bool realMtrx;
        const char* count;
    };
    // The count fills two columns, hence the leading blank. RealMtrx leaves it at 3, and the
    // transposed section has no matrix to announce.
    const Row rows[] = {{"modal_line3", false, " 3"}, {"modal_line3", true, " 3"}, {"modal_line3_transposed", false, " 0"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.realMtrx ? " RealMtrx" : ""));
        const Made m = MakeText(row.name, 2, row.realMtrx);
        int cards = 0;
        for (const std::string& l : m.lines)
            if (l.rfind("-", 0) == 0 && l.find("IN_") != std::string::npos) {
                ++cards;
                // Fourteen characters: the negated mode number, then a six-character name for each
                // end, so the first card starts with -1IN_001OUT001.
                EXPECT_EQ(l.substr(0, 14), "-" + std::to_string(cards) + "IN_00" + std::to_string(cards) + "OUT00" +
                                               std::to_string(cards));
                // Offset 52 counted from zero is column 53, so the four characters cover columns
                // 53 to 56, such as "-2 3".
                EXPECT_EQ(l.substr(52, 4), std::string("-2") + row.count);
                EXPECT_EQ(l.size(), 80u);
            }
        EXPECT_EQ(cards, 3);
        const bool matrix = std::string(row.count) == " 3";
        // Matrix rows: real parts, then imaginary parts, zeros: the modes are
        // fitted for the real transformation a run decouples them by.
        const size_t tail = matrix ? 6 : 0;
        std::string imaginary;
        // Three phases give six closing lines, a real row and an imaginary row in turn, so the
        // step is two. Each row is three fields of twelve characters, 36 in all. Without a matrix
        // the tail is 0 and the loop does not run.
        for (size_t i = m.lines.size() - tail; i < m.lines.size(); i += 2) {
            EXPECT_EQ(m.lines[i].size(), 36u);
            imaginary += m.lines[i + 1];
        }
        // Nine twelve-character fields, the three imaginary rows joined; comparing text also fixes
        // the format of the zeros.
        std::string zeros;
        for (int k = 0; k < 9; ++k)
            zeros += "         0.0";
        if (matrix) {
            EXPECT_EQ(imaginary, zeros);
        }
    }
}

TEST(ModalText, SemlyenCards) {
    for (const char* name : {"modal_line3", "modal_line3_transposed"}) {
        SCOPED_TRACE(name);
        const Made m = MakeText(name, 4);
        const bool untransposed = std::string(name) == "modal_line3";
        int cards = 0, marks = 0;
        for (size_t i = 0; i < m.lines.size(); ++i) {
            const std::string& l = m.lines[i];
            if (l.find("IN_") != std::string::npos) {
                ++cards;
                // Unlike the JMarti cards, each Semlyen card starts with -1 whatever its mode; the
                // mode is told by the names and by the numbers further right.
                EXPECT_EQ(l.substr(0, 14), "-1IN_00" + std::to_string(cards) + "OUT00" + std::to_string(cards));
                // mode numbers, pole counts and the phase count
                std::istringstream counts(l.substr(62));
                int j1, j2, nh, ny, n;
                counts >> j1 >> j2 >> nh >> ny >> n;
                EXPECT_EQ(j1, cards);
                EXPECT_EQ(j2, cards);
                // Cards are counted from one and Modes from zero, hence the shift; the counts must
                // be those of the fit that made these lines.
                EXPECT_EQ(nh, m.model.Modes[cards - 1].HPolesCount());
                EXPECT_EQ(ny, m.model.Modes[cards - 1].CharPoleCount());
                EXPECT_EQ(n, 3);
                EXPECT_EQ(m.lines[i + 1].size(), 77u); // steady-state card
            }
            if (l == "NO IMAGINARY PART:") {
                ++marks;
                // Two 3 × 3 matrices make six lines, and nothing may follow them.
                EXPECT_EQ(m.lines.size() - i - 1, 6u); // N and its inverse transpose, a line per row
            }
        }
        EXPECT_EQ(cards, 3);
        EXPECT_EQ(marks, untransposed ? 1 : 0);
    }
}

TEST(ModalText, PhasesPastThreeDigitNamesRefused) {
    TSectionData s;
    s.ModelType = 2;
    TModalModel model;
    // Names such as OUT001 have room for three digits, so 1000 is the first count refused.
    model.NumPhases = 1000;
    model.Modes.resize(1000);
    std::string text = "old", failure;
    EXPECT_FALSE(MakeModalText(s, model, text, failure));
    EXPECT_EQ(failure, "Phase 1000 cannot be named on the cards of a line model (at most 999 phases).");
    // A refusal must leave the caller's text as it was, for both model types.
    EXPECT_EQ(text, "old");
    s.ModelType = 4;
    EXPECT_FALSE(MakeModalText(s, model, text, failure));
    EXPECT_EQ(text, "old");
}

} // namespace

}  // namespace modal_text_test
