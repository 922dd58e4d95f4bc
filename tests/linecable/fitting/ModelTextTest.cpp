// Texts of the fitted line models: both universal line model texts of small
// hand-made records (goldens, and lcc-fit's texts read back by a stdlib
// reader), and the block writers' layouts column by column.
#include "common/CardField.h"
#include "linecable/fitting/ModalText.h"
#include "linecable/fitting/ModelText.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace model_text_test {

namespace {

using namespace rz;

Vector Complex(std::initializer_list<std::pair<double, double>> values) {
    Vector v;
    v.SetSize(static_cast<int32_t>(values.size()), true);
    int32_t i = 0;
    for (auto [re, im] : values)
        v.PutC(i++, {re, im});
    return v;
}

Vector Real(std::initializer_list<double> values) {
    Vector v;
    v.FromArray(values);
    return v;
}

// `text` right-aligned in `w` columns.
std::string P(size_t w, const std::string& text) {
    return std::string(w - text.size(), ' ') + text;
}

std::string Lines(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

// n = 1, one group, real poles only.
TULMData SinglePhase() {
    TULMData u;
    u.NumPhases = 1;
    u.PolesY = 2;
    u.ModesH = 1;
    u.PolesH = 1;
    u.GroupPoles = {1};
    u.Tau = Real({0.00035});
    u.YcPoles = Complex({{-10, 0}, {-2000, 0}});
    u.YcResidues.SetSize(1, 2, true);
    u.YcResidues.PutC(0, 0, {0.5, 0});
    u.YcResidues.PutC(0, 1, {-1.25e-5, 0});
    u.YcD = Real({0.0025});
    u.HPoles = Complex({{-300, 0}});
    u.HResidues.SetSize(1, 1, true);
    u.HResidues.PutC(0, 0, {300, 0});
    return u;
}

// n = 2: a complex Yc pair and a real Yc pole, two groups of which the second
// holds a complex pair.
TULMData TwoPhases() {
    TULMData u;
    u.NumPhases = 2;
    u.PolesY = 3;
    u.ModesH = 2;
    u.PolesH = 3;
    u.GroupPoles = {1, 2};
    u.Tau = Real({1e-4, 2e-4});
    u.YcPoles = Complex({{-5, 7}, {-5, -7}, {-100, 0}});
    u.YcResidues.SetSize(3, 3, true);
    for (int32_t r = 0; r < 3; ++r) {
        u.YcResidues.PutC(r, 0, {r + 1.0, r + 0.5});
        u.YcResidues.PutC(r, 1, {r + 1.0, -(r + 0.5)});
        u.YcResidues.PutC(r, 2, {10.0 * (r + 1), 0});
    }
    u.YcD = Real({0.1, 0.2, 0.3});
    u.HPoles = Complex({{-50, 0}, {-8, 9}, {-8, -9}});
    u.HResidues.SetSize(4, 3, true);
    for (int32_t r = 0; r < 4; ++r) {
        u.HResidues.PutC(r, 0, {r + 0.25, 0});
        u.HResidues.PutC(r, 1, {-(r + 1.0), 2.0});
        u.HResidues.PutC(r, 2, {-(r + 1.0), -2.0});
    }
    return u;
}

TEST(ModelText, ULMDataText) {
    const std::string one = WriteULMDataText(SinglePhase());
    // CR LF endings; each real Yc pole followed by exactly one residue line.
    EXPECT_EQ(one, "1\r\n1\r\n2\r\n1\r\n0.00035\r\n-10\r\n0.5\r\n-2000\r\n-1.25E-5\r\n-300\r\n300\r\n0.0025\r\n");
    // Complex poles: negated real part (positive) and imaginary part, then
    // real and imaginary residue lines per element; pairs count once.
    EXPECT_EQ(Lines(WriteULMDataText(TwoPhases())),
              "2\n2\n2\n1\n1\n0.0001\n0.0002\n"
              "5\n7\n1\n0.5\n2\n1.5\n3\n2.5\n"
              "-100\n10\n20\n30\n"
              "-50\n0.25\n1.25\n2.25\n3.25\n"
              "8\n9\n-1\n2\n-2\n2\n-3\n2\n-4\n2\n"
              "0.1\n0.2\n0.3\n");
}

TEST(ModelText, ULMConstText) {
    EXPECT_EQ(Lines(WriteULMConstText(TwoPhases())),
              "CONST NM {VAL:2},SNH {VAL:3},NY {VAL:3},\n"
              "tau[1] {VAL:0.0001},\ntau[2] {VAL:0.0002},\n"
              "NH[1] {VAL:1},\nNH[2] {VAL:2},\n"
              "DY[1] {VAL:0.1},\nDY[2] {VAL:0.2},\nDY[3] {VAL:0.2},\nDY[4] {VAL:0.3},\n"
              // element (1,1): pair → two entries, real pole one; (1,2) and
              // (2,1) share the triangle row 2
              "CY[1] {VAL:1},\nCY[2] {VAL:0.5},\nCY[3] {VAL:10},\n"
              "CY[4] {VAL:2},\nCY[5] {VAL:1.5},\nCY[6] {VAL:20},\n"
              "CY[7] {VAL:2},\nCY[8] {VAL:1.5},\nCY[9] {VAL:20},\n"
              "CY[10] {VAL:3},\nCY[11] {VAL:2.5},\nCY[12] {VAL:30},\n"
              "AY[1] {VAL:5},\nAY[2] {VAL:7},\nAY[3] {VAL:-100},\n"
              "CH[1] {VAL:0.25},\nCH[2] {VAL:-1},\nCH[3] {VAL:2},\n"
              "CH[4] {VAL:1.25},\nCH[5] {VAL:-2},\nCH[6] {VAL:2},\n"
              "CH[7] {VAL:2.25},\nCH[8] {VAL:-3},\nCH[9] {VAL:2},\n"
              "CH[10] {VAL:3.25},\nCH[11] {VAL:-4},\nCH[12] {VAL:2},\n"
              "AH[1] {VAL:-50},\nAH[2] {VAL:8},\nAH[3] {VAL:9},\n");
    EXPECT_EQ(WriteULMText(TwoPhases(), true), WriteULMDataText(TwoPhases()));
    EXPECT_EQ(WriteULMText(TwoPhases(), false), WriteULMConstText(TwoPhases()));
}

TEST(ModelText, PoleResidueBlock) {
    TextLines lines;
    AddPoleResidueBlock(lines, Real({-1, -2, -3, -4, -5, -6, -7}),
                        Complex({{1.5, 9}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7e-20, 0}}), 0.25);
    ASSERT_EQ(lines.size(), 7u); // head, residues 3 + 3 + 1, poles 3 + 3 + 1
    EXPECT_EQ(lines[0], "       7" + std::string(28, ' ') + "0.25");
    EXPECT_EQ(lines[0].size(), 40u);
    EXPECT_EQ(lines[1], std::string(23, ' ') + "1.5" + std::string(25, ' ') + "2" + std::string(25, ' ') + "3");
    EXPECT_EQ(lines[3], std::string(21, ' ') + "7E-20");
    EXPECT_EQ(lines[4].substr(0, 26), std::string(25, ' ') + "1");
    EXPECT_EQ(lines[6], std::string(25, ' ') + "7");
    // Wider numbers are not cut.
    lines.clear();
    AddPoleResidueBlock(lines, Real({}), Real({}), -1.23456789012345e-300);
    EXPECT_EQ(lines, TextLines{"       0" + std::string(10, ' ') + "-1.23456789012345E-300"});
}

TEST(ModelText, ComplexPoleLines) {
    TextLines lines;
    // Three real poles: two lines, the second with zeros for the missing partner.
    AddComplexPoleLines(lines, Real({-1, -20, -300}), Real({0.5, -2, 4}));
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& l : lines)
        EXPECT_EQ(l.size(), 74u);
    const std::string f0 = P(12, "0.0");
    EXPECT_EQ(lines[0], "  " + f0 + " " + P(11, "1.") + " " + P(11, "-0.5") + f0 + " " + P(11, "20.") + " " + P(11, "2."));
    EXPECT_EQ(lines[1], "  " + f0 + " " + P(11, "300.") + " " + P(11, "-4.") + f0 + " " + P(11, "0.0") + " " +
                            P(11, "0.0"));
    // A complex pole: its line and its conjugate's, flags 1 in columns 3-14
    // and 39-50.
    lines.clear();
    AddComplexPoleLines(lines, Complex({{-3, 4}, {-3, -4}}), Complex({{0.5, 0.25}, {0.5, -0.25}}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "  " + P(12, "1.") + " " + P(11, "-3.") + " " + P(11, "4.") + P(12, "1.") + " " +
                            P(11, "0.5") + " " + P(11, "0.25"));
    EXPECT_EQ(lines[1].substr(27, 11), P(11, "-4."));
    EXPECT_EQ(lines[1].substr(63, 11), P(11, "-0.25"));
}

TEST(ModelText, MatrixLines) {
    TMatrix m(3, 3, true);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            m.SetComplex(r, c, {r + c * 0.5, r == c ? 0.0 : -1.0});
    TextLines lines;
    AddMatrixLines(lines, m, true); // real parts, then three zero fields
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], " " + P(11, "0.0") + " " + P(11, "0.5") + " " + P(11, "1."));
    EXPECT_EQ(lines[1], P(12, "0.0") + P(12, "0.0") + P(12, "0.0"));
    lines.clear();
    AddMatrixLines(lines, m, false);
    EXPECT_EQ(lines[1], " " + P(11, "0.0") + " " + P(11, "-1.") + " " + P(11, "-1."));
    // Seven columns: six fields, then the rest on a line of its own.
    TMatrix wide(1, 7, false);
    wide.SetValue(0, 6, 7.0);
    lines.clear();
    AddMatrixLines(lines, wide, true);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].size(), 72u);
    EXPECT_EQ(lines[1], " " + P(11, "7."));
    // Real matrix lines: three 26-column fields, every row on new lines.
    TMatrix four(2, 4, false);
    four.SetValue(0, 0, 0.57391002891);
    four.SetValue(1, 3, -1e-15);
    lines.clear();
    AddRealMatrixLines(lines, four);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "  " + P(24, "0.57391002891") + "  " + P(24, "0.0") + "  " + P(24, "0.0"));
    EXPECT_EQ(lines[1], "  " + P(24, "0.0"));
    EXPECT_EQ(lines[3].size(), 26u);
    EXPECT_EQ(std::stod(lines[3]), -1e-15);
}

TEST(ModelText, IntToZeroPadded) {
    EXPECT_EQ(cardfield::IntToZeroPadded(7, 3), "007");
    EXPECT_EQ(cardfield::IntToZeroPadded(1000, 3), "000"); // why names past 999 are refused
    EXPECT_EQ(cardfield::IntToZeroPadded(-42, 2), "42");
}

// lcc-fit's two texts of fitted models, read back alone by the stdlib reader,
// give the record's numbers to 15 significant digits.
TEST(ModelText, ULMTextsReadBack) {
    testsupport::TempDir dir;
    const std::string tool = (testsupport::binaryDir() / "tools/lcc-fit/lcc-fit").string();
    for (const char* name : {"line3", "cable3"}) {
        SCOPED_TRACE(name);
        const std::string path =
            (testsupport::sourceDir() / "tests/linecable/fitting/cases" / (std::string(name) + ".case")).string();
        std::string dump, data, constants;
        ASSERT_EQ(testsupport::runCommand({tool, path, "--model", "ulm"}, &dump, false), 0);
        ASSERT_EQ(testsupport::runCommand({tool, path, "--model", "ulm", "--text"}, &data, false), 0);
        ASSERT_EQ(testsupport::runCommand({tool, path, "--model", "ulm", "--text", "--const"}, &constants, false), 0);
        testsupport::writeFile(dir / "dump.txt", dump);
        testsupport::writeFile(dir / "data.txt", data);
        testsupport::writeFile(dir / "const.txt", constants);
        std::string out;
        EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests/tools/ulm_text_read.py").string(),
                                           (dir / "dump.txt").string(), (dir / "data.txt").string(),
                                           (dir / "const.txt").string()},
                                          &out),
                  0)
            << out;
        EXPECT_EQ(out, "ok\n");
    }
}

} // namespace

}  // namespace model_text_test
