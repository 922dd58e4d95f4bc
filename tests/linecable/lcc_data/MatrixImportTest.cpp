// The Z/Y matrix import of the line/cable data dialog: the file's attributes
// and elements, the three phase choices (the reduction against numpy's Schur
// complement), the complex-text format it sets, and refusals that change
// nothing.
#include "linecable/model/LCCComponent.h"
#include "linecable/model/MatrixImport.h"
#include "tests/model/CircuitFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace rz;

namespace {

// The initializer runs when this file's static objects are set up, so the registration is done
// once, before the test bodies here that build a component.
const bool kMatrixImportRegistered = [] {
    RegisterLCCClass();
    return true;
}();

// Feeds the text as UTF-8 bytes under the fixed name "m.xml", which the refusal messages then
// start with. lengthText stands in when the file gives no Length. Values are scaled by 1000 /
// length to reach per-kilometre numbers, so the default of 1000 leaves them as written: 1+2j stays
// 1+2j.
TMatrixImportResult Read(const QString& xml, TMatrixPhaseChoice choice = TMatrixPhaseChoice::FromFile,
                         int32_t modelPhases = 3, const QString& lengthText = QStringLiteral("1000"))
{
    return ReadMatrixImport(xml.toUtf8(), QStringLiteral("m.xml"), {choice, modelPhases, lengthText});
}

// Turns a refusal into its message. An accepted file gives an empty string, which fails the
// callers' startsWith checks, and an exception of another type passes through and fails the test.
QString Refusal(const QString& xml, TMatrixPhaseChoice choice = TMatrixPhaseChoice::FromFile, int32_t modelPhases = 3,
                const QString& lengthText = QStringLiteral("1000"))
{
    try {
        Read(xml, choice, modelPhases, lengthText);
    } catch (const EMatrixImportError& e) {
        return e.Message();
    }
    return {};
}

// The rows mix separators on purpose: comma with blank, blanks alone, commas alone. The text also
// has blank lines around a matrix, an element of another name and a second Y without Freq, and has
// to be accepted with them.
const char* kThreePhase = R"(<?xml version="1.0"?>
<ZY NumPhases="3" Length="1000" ZFmt="a+bj" YFmt="">
  <Z Freq="50">
    1+2j, 0.5+1j, 0.25+0.5j
    0.5+1j 1+2j 0.5+1j
    0.25+0.5j,0.5+1j,1+2j
  </Z>
  <Y Freq="50">0+3e-6j,0,0
0,0+3e-6j,0
0,0,0+3e-6j</Y>
  <Note>ignored</Note>
  <Z Freq="1000">2+20j 0 0
0 2+20j 0
0 0 2+20j</Z>
  <Y>0+6e-5j 0 0
0 0+6e-5j 0
0 0 0+6e-5j</Y>
</ZY>)";

} // namespace

TEST(lcc_dialog_import, ThreePhasesTwoFrequencies)
{
    const auto r = Read(QString::fromLatin1(kThreePhase));
    EXPECT_EQ(r.NumPhases, 3);
    // The second Y carries no Freq and still belongs to a complete pair, so two frequencies are
    // expected for two matrices of each kind.
    ASSERT_EQ(r.Data.Frequencies.Count, 2);
    EXPECT_EQ(r.Data.Frequencies.Get(0), 50);
    EXPECT_EQ(r.Data.Frequencies.Get(1), 1000);
    ASSERT_EQ(r.Data.ZMatrices.Count(), 2);
    ASSERT_EQ(r.Data.YMatrices.Count(), 2);
    const TMatrix& z0 = r.Data.ZMatrices.GetItem(0);
    EXPECT_EQ(z0.Rows, 3);
    // These three cells come from three rows with different separators: (0, 1) follows a comma and
    // a blank, (1, 2) follows blanks, (2, 0) starts a row split by commas alone. A separator read
    // wrongly would shift or lose one of them.
    EXPECT_EQ(z0.GetComplex(0, 1), TComplex(0.5, 1));
    EXPECT_EQ(z0.GetComplex(1, 2), TComplex(0.5, 1));
    EXPECT_EQ(z0.GetComplex(2, 0), TComplex(0.25, 0.5));
    const TMatrix& z1 = r.Data.ZMatrices.GetItem(1);
    EXPECT_EQ(z1.GetComplex(0, 0), TComplex(2, 20));
    EXPECT_EQ(z1.GetComplex(2, 2), TComplex(2, 20));
    // A bare "0" in a complex matrix is a full element with no imaginary part.
    EXPECT_EQ(z1.GetComplex(2, 1), TComplex(0, 0));
    // Length is 1000 here, so the factor is 1 and 3e-6 comes through unscaled.
    EXPECT_DOUBLE_EQ(r.Data.YMatrices.GetItem(0).GetImag(1, 1), 3e-6);
    EXPECT_EQ(MatrixMemoLines(r.Data), (QStringList{"Z @ [50,1000]", "Y @ [50,1000]"}));
    // The model text is the file's bytes as they were, including the skipped Note element and the
    // original spacing, not text written anew from the parsed matrices.
    EXPECT_EQ(r.ModelText, QByteArray(kThreePhase));
}

TEST(lcc_dialog_import, CapacitanceLengthAndLowerCaseNames)
{
    // Length 1 turns the numbers per metre into per kilometre; "z" and "y"
    // are the elements' names too; capacitances are plain real numbers.
    const auto r = Read(QStringLiteral(R"(<ZY NumPhases="2" Length="1" YFmt="C" ZFmt="a+bi">
        <z Freq="60">1+1i,2e-3
        2e-3 1+1i</z><z Freq="600.4">3 0
        0 3</z><y>1e-11,"2e-12"
        2e-12 1e-11</y></ZY>)"));
    EXPECT_TRUE(r.Data.YIsCapacitance);
    // One Y serves two Z matrices because YFmt is "C". Read as admittances, unequal counts are
    // refused; RefusalsNameFileAndFault has that case.
    ASSERT_EQ(r.Data.YMatrices.Count(), 1);
    const TMatrix& c = r.Data.YMatrices.GetItem(0);
    // Capacitances are kept as a real matrix, so the values are read with GetValue and have no
    // imaginary part to check.
    EXPECT_FALSE(c.IsComplex);
    // The file writes this element in quotation marks, which the reader drops. The factor is 1000
    // / 1, so 2e-12 becomes 2e-9, and 1e-11 becomes 1e-8 below.
    EXPECT_DOUBLE_EQ(c.GetValue(0, 1), 2e-9);
    EXPECT_DOUBLE_EQ(c.GetValue(1, 1), 1e-8);
    EXPECT_EQ(r.Data.ZMatrices.GetItem(0).GetComplex(0, 0), TComplex(1000, 1000));
    // A real number among complex ones is scaled the same way: 2e-3 * 1000 = 2.
    EXPECT_DOUBLE_EQ(r.Data.ZMatrices.GetItem(0).GetValue(0, 1), 2);
    // The memo line shows whole frequencies, so 600.4 appears as 600. The capacitance line has no
    // frequency list.
    EXPECT_EQ(MatrixMemoLines(r.Data), (QStringList{"Z @ [60,600]", "Y as Capacitance"}));
    // Data without frequencies still gives both lines, with a 0 in the brackets instead of
    // nothing.
    EXPECT_EQ(MatrixMemoLines(TMatrixData{}), (QStringList{"Z @ [0]", "Y @ [0]"}));
}

// Checks the format twice: as taken from the sample text, and by reading an element written in
// that form through the whole import. A symbol in first place means "1+j2", otherwise "1+2j", and
// both must give (1, 2).
TEST(lcc_dialog_import, ImaginarySymbolFromSample)
{
    struct Case {
        const char* sample;
        const char* symbol;
        bool first;
        const char* item;
    };
    const Case cases[] = {
        {"a+bj", "j", false, "1+2j"},
        {"a+jb", "j", true, "1+j2"},
        {"a+bi", "i", false, "1+2i"},
        {"a+ib", "i", true, "1+i2"},
        {"", "i", false, "1+2i"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        const ComplexFormat f = ComplexFormatFromSample(QString::fromLatin1(c.sample));
        EXPECT_EQ(f.ImaginarySymbol, c.symbol);
        EXPECT_EQ(f.ImaginarySymbolFirst, c.first);
        // The two-argument arg() fills both %2 places with the same item, so Z and Y hold one
        // element each. There is no Length attribute; the default length of 1000 keeps the value
        // at 1+2j.
        const auto r = Read(QStringLiteral("<ZY NumPhases=\"1\" ZFmt=\"%1\"><Z>%2</Z><Y>%2</Y></ZY>")
                                .arg(QLatin1String(c.sample), QLatin1String(c.item)));
        EXPECT_EQ(r.Data.ZMatrices.GetItem(0).GetComplex(0, 0), TComplex(1, 2));
    }
}

TEST(lcc_dialog_import, PhaseChoicesIgnoreAndReduce)
{
    // A 6-phase file: element (r, c) = (r + c + 1, 10·(r == c) + 1/(1 + r + c)).
    QString zText, yText;
    for (int r = 0; r < 6; ++r) {
        QStringList zRow, yRow;
        for (int c = 0; c < 6; ++c) {
            // 17 significant digits let the text read back to the same double, so the exact
            // comparisons below do not depend on rounding in the text.
            zRow << QStringLiteral("%1+%2j").arg(r + c + 1).arg((r == c ? 10.0 : 0.0) + 1.0 / (1 + r + c), 0, 'g', 17);
            // The 36 values 1 to 36 differ from one another, so an element taken from a wrong row
            // or column shows at once.
            yRow << QStringLiteral("0+%1j").arg(r * 6 + c + 1);
        }
        zText += zRow.join(u',') + u'\n';
        yText += yRow.join(u' ') + u'\n';
    }
    const QString xml = QStringLiteral("<ZY NumPhases=\"6\" ZFmt=\"a+bj\"><Z Freq=\"50\">%1</Z><Y>%2</Y></ZY>").arg(zText, yText);

    // Ignoring keeps the leading 3 x 3 block. Element (2, 1) is therefore still the file's own: 2
    // + 1 + 1 = 4 and 1 / (1 + 2 + 1) = 0.25. For Y, (2, 2) is 2 * 6 + 2 + 1 = 15.
    const auto ignored = Read(xml, TMatrixPhaseChoice::ModelIgnore, 3);
    EXPECT_EQ(ignored.NumPhases, 3);
    const TMatrix& zi = ignored.Data.ZMatrices.GetItem(0);
    ASSERT_EQ(zi.Rows, 3);
    EXPECT_EQ(zi.GetComplex(2, 1), TComplex(4, 0.25));
    EXPECT_EQ(ignored.Data.YMatrices.GetItem(0).GetComplex(2, 2), TComplex(0, 15));

    // With ModelReduce the two kinds are treated differently: Z has conductors 4 to 6 eliminated,
    // while Y loses their rows and columns and keeps the rest as it was.
    const auto reduced = Read(xml, TMatrixPhaseChoice::ModelReduce, 3);
    EXPECT_EQ(reduced.NumPhases, 3);
    const TMatrix& y = reduced.Data.YMatrices.GetItem(0);
    ASSERT_EQ(y.Rows, 3);
    EXPECT_EQ(y.GetComplex(2, 2), TComplex(0, 15)); // cut, not folded
    const TMatrix& z = reduced.Data.ZMatrices.GetItem(0);
    ASSERT_EQ(z.Rows, 3);

    // FromFile takes the file's 6 phases although the model has 3. This uncut matrix is the
    // reference's input, so numpy starts from the same parsed numbers as the reduction.
    const auto full = Read(xml, TMatrixPhaseChoice::FromFile, 3);
    EXPECT_EQ(full.NumPhases, 6);
    const TMatrix& a = full.Data.ZMatrices.GetItem(0);
    // Skipping comes after the checks that need no numpy, so those still count on a machine
    // without it; what is left out is the comparison of the reduced Z.
    if (testsupport::runCommand({"/usr/bin/python3", "-c", "import numpy"}) != 0)
        GTEST_SKIP() << "no numpy";
    std::ostringstream in;
    // 17 digits again, so that numpy receives the same doubles.
    in.precision(17);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c)
            in << a.GetValue(r, c) << ' ' << a.GetImag(r, c) << ' ';
        in << '\n';
    }
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "a.txt", in.str());
    // Each input row holds six real/imaginary pairs, hence the reshape to 6 x 6 x 2. The script
    // computes A - B * D^-1 * C for the 3 x 3 blocks, solving for D^-1 * C instead of inverting D,
    // and prints three pairs per row.
    const char* script = "import sys, numpy as np\n"
                         "v = np.loadtxt(sys.argv[1]).reshape(6, 6, 2)\n"
                         "a = v[:, :, 0] + 1j * v[:, :, 1]\n"
                         "s = a[:3, :3] - a[:3, 3:] @ np.linalg.solve(a[3:, 3:], a[3:, :3])\n"
                         "for row in s:\n"
                         "    print(' '.join('%.17g %.17g' % (x.real, x.imag) for x in row))\n";
    std::string out;
    ASSERT_EQ(testsupport::runCommand({"/usr/bin/python3", "-c", script, (dir / "a.txt").string()}, &out, false), 0)
        << out;
    const auto rows = testsupport::numberRows(out);
    ASSERT_EQ(rows.size(), 3u);
    for (int r = 0; r < 3; ++r) {
        // Three complex numbers make six columns: element c has its real part at 2c and its
        // imaginary part at 2c + 1.
        ASSERT_EQ(rows[r].size(), 6u);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(z.GetValue(r, c), rows[r][2 * c], 1e-12) << r << ',' << c;
            EXPECT_NEAR(z.GetImag(r, c), rows[r][2 * c + 1], 1e-12) << r << ',' << c;
        }
    }
}

TEST(lcc_dialog_import, RefusalsNameFileAndFault)
{
    // The fault is a part of the expected message, not the whole of it. lengthText matters where
    // the file has no Length of its own, as in the "abc" case.
    struct Case {
        const char* xml;
        TMatrixPhaseChoice choice;
        const char* lengthText;
        const char* fault;
    };
    const auto file = TMatrixPhaseChoice::FromFile;
    // A ZY element without matrices is accepted by itself (ComponentChangedOnlyOnSuccess imports
    // one), so the short cases are refused for the attribute, length or phase count they test. In
    // the 1e-306 case the factor 1000 / 1e-306 already exceeds the largest double; 1e308 at length
    // 1000 is still finite but above the 1E+100 limit.
    const Case cases[] = {
        {"<zy NumPhases=\"1\"><Z>1</Z><Y>1</Y></zy>", file, "1", "Illegal xml format. <ZY - tag required."},
        {"<?xml version=\"1.0\"?>", file, "1", "m.xml: "},
        {"<ZY NumPhases=\"0\"/>", file, "1", "NumPhases \"0\""},
        {"<ZY NumPhases=\"100\"/>", file, "1", "NumPhases \"100\""},
        {"<ZY NumPhases=\"3x\"/>", file, "1", "NumPhases \"3x\""},
        {"<ZY NumPhases=\"1\" Length=\"0\"/>", file, "1", "the length must be above 0"},
        {"<ZY NumPhases=\"1\" Length=\"-5\"/>", file, "1", "the length must be above 0"},
        {"<ZY NumPhases=\"1\" Length=\"1,5\"/>", file, "1", "Length \"1,5\" is not a number"},
        {"<ZY NumPhases=\"1\"/>", file, "abc", "The length \"abc\" is not a number"},
        {"<ZY NumPhases=\"2\"/>", TMatrixPhaseChoice::ModelReduce, "1", "fewer than the model's 3"},
        // Conductors 4 and 5 alike: no impedance matrix of theirs to eliminate.
        {"<ZY NumPhases=\"5\" ZFmt=\"a+bj\"><Z>1+2j 0 0 0 0\n0 1+2j 0 0 0\n0 0 1+2j 0 0\n0 0 0 3+4j 3+4j\n0 0 0 3+4j 3+4j</Z>"
         "<Y>1j</Y></ZY>",
         TMatrixPhaseChoice::ModelReduce, "1", "the impedances of conductors 4 and 5, which"},
        {"<ZY NumPhases=\"4\" ZFmt=\"a+bj\"><Z>1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 0</Z><Y>1j</Y></ZY>", TMatrixPhaseChoice::ModelReduce,
         "1", "the impedances of conductor 4, which"},
        {"<ZY NumPhases=\"1\"><Z>1</Z><Z>1</Z><Y>1</Y></ZY>", file, "1", "2 Z matrices but 1 Y matrices"},
        {"<ZY NumPhases=\"1\" YFmt=\"C\"><Z>1</Z></ZY>", file, "1", "a capacitance matrix (Y) is required"},
        {"<ZY NumPhases=\"2\"><Z>1 2\n3 x</Z><Y>1</Y></ZY>", file, "1", "Z matrix 1, row 2, column 2"},
        {"<ZY NumPhases=\"1\" YFmt=\"C\"><Z>1</Z><Y>1e-9j</Y></ZY>", file, "1", "Y matrix 1, row 1, column 1"},
        {"<ZY NumPhases=\"1\"><Z Freq=\"fifty\">1</Z><Y>1</Y></ZY>", file, "1", "Freq of Z matrix 1 \"fifty\""},
        {"<ZY NumPhases=\"1\" Length=\"1e-306\"><Z>1e10</Z><Y>1</Y></ZY>", file, "1", "out of range"},
        // A matrix smaller than the file's phase count, or an element no
        // line has, is refused at the import, naming its size or place.
        {"<ZY NumPhases=\"3\" ZFmt=\"a+bj\"><Z>1 2\n3 4</Z><Y>1j 0\n0 1j</Y></ZY>", file, "1",
         "Z matrix 1 has 2 row(s), fewer than the 3 phases it is read for"},
        {"<ZY NumPhases=\"2\" ZFmt=\"a+bj\"><Z>1 2\n3 4</Z><Y>0+1j 0\n0+1j</Y></ZY>", file, "1",
         "Y matrix 1, row 2 has 1 element(s), fewer than the 2 phases it is read for"},
        {"<ZY NumPhases=\"1\" Length=\"1000\"><Z>1e308</Z><Y>1</Y></ZY>", file, "1",
         "Z matrix 1, row 1, column 1: 1e+308 per km lies beyond 1E+100"},
        {"<ZY NumPhases=\"3\" ZFmt=\"a+bj\"><Z>1 2\n3 4</Z><Y>1j 0\n0 1j</Y></ZY>", TMatrixPhaseChoice::ModelIgnore,
         "1", "Z matrix 1 has 2 row(s), fewer than the 3 phases it is read for"},
        // A matrix larger than the file's phase count is not cut to it.
        {"<ZY NumPhases=\"3\" ZFmt=\"a+bj\"><Z>1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1</Z><Y>1j 0 0\n0 1j 0\n0 0 1j</Y></ZY>",
         file, "1", "Z matrix 1 has 4 rows, more than the 3 phases of the file"},
        {"<ZY NumPhases=\"3\" ZFmt=\"a+bj\"><Z>1 0 0\n0 1 0\n0 0 1</Z><Y>1j 0 0 0\n0 1j 0\n0 0 1j</Y></ZY>", file,
         "1", "Y matrix 1, row 1 has 4 elements, more than the 3 phases of the file"},
        {"<ZY NumPhases=\"3\" ZFmt=\"a+bj\"><Z>1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1</Z><Y>1j 0 0\n0 1j 0\n0 0 1j</Y></ZY>",
         TMatrixPhaseChoice::ModelIgnore, "1", "Z matrix 1 has 4 rows, more than the 3 phases of the file"},
        {"<ZY ZFmt=\"a+bj\"><Z>1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1</Z><Y>1j 0 0\n0 1j 0\n0 0 1j</Y></ZY>", file, "1",
         "Z matrix 1 has 4 rows, more than the 3 phases of the file"},
        {"<ZY NumPhases=\"1\"><Z>1</Z><Y>1</Y>", file, "1", "m.xml: "},
        {"<ZY NumPhases=\"1\"><Z>&ext;</Z><Y>1</Y></ZY>", file, "1", "m.xml: "},
        {"<!DOCTYPE ZY [<!ENTITY ext SYSTEM \"file:///etc/hostname\">]>"
         "<ZY NumPhases=\"1\"><Z>&ext;</Z><Y>1</Y></ZY>",
         file, "1", "document type declaration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // The model has 3 phases in these cases. That is why a 2-phase file cannot be reduced, and
        // why the 5-phase and 4-phase files have conductors 4 and 5, or 4 alone, to eliminate.
        const QString msg = Refusal(QString::fromLatin1(c.xml), c.choice, 3, QString::fromLatin1(c.lengthText));
        EXPECT_TRUE(msg.startsWith(QStringLiteral("m.xml: "))) << msg.toStdString();
        EXPECT_TRUE(msg.contains(QString::fromLatin1(c.fault))) << msg.toStdString();
    }
    // An element of more attributes than any element of the form holds is
    // refused before the XML reader compares each with every one before it.
    QString crowded = QStringLiteral("<ZY NumPhases=\"1\">\n<Z");
    for (int i = 0; i < 300; ++i)
        crowded += QStringLiteral(" a%1=\"1\"").arg(i);
    crowded += QStringLiteral(">1</Z><Y>1</Y></ZY>");
    const QString msg = Refusal(crowded);
    EXPECT_TRUE(msg.startsWith(QStringLiteral("m.xml: an element has more than 256 attributes (line 2)")))
        << msg.toStdString();
}

// Runs three kinds of import on one component in turn: a success, two failures that must leave
// that success in place, and a success that empties the matrices. The order matters, since each
// step is checked against the state the one before left.
TEST(lcc_dialog_import, ComponentChangedOnlyOnSuccess)
{
    test::TestCircuit circuit;
    auto* l = new TRorazodLCC(&circuit.list);
    circuit.list.AddObject(l);
    l->NumPhases = 3;
    // A recognizable old text, so that replacing it by the imported file shows.
    l->DataString = "model";
    testsupport::TempDir dir;
    const auto good = dir / "good.xml";
    const auto bad = dir / "bad.xml";
    const auto noZ = dir / "noz.xml";
    testsupport::writeFile(good, kThreePhase);
    // The two Z matrices against one Y cause the refusal. Its ZFmt differs from that of the good
    // file, so a format set before the refusal would show in ImaginarySymbolFirst.
    testsupport::writeFile(bad, "<ZY NumPhases=\"1\" ZFmt=\"a+jb\"><Z>1</Z><Z>2</Z><Y>1</Y></ZY>");
    testsupport::writeFile(noZ, "<ZY NumPhases=\"3\" ZFmt=\"a+jb\"/>");
    ComplexFormat program;
    int32_t phases = 0;
    QString error;
    const TMatrixImportInput in{TMatrixPhaseChoice::FromFile, 3, QStringLiteral("1")};

    // An ASSERT, because the checks after the refused files compare with what this import stored.
    ASSERT_TRUE(ImportMatrixFile(*l, QString::fromStdString(good.string()), in, program, phases, error))
        << error.toStdString();
    EXPECT_EQ(phases, 3);
    EXPECT_EQ(program.ImaginarySymbol, "j");
    EXPECT_FALSE(program.ImaginarySymbolFirst);
    EXPECT_EQ(l->MatrixData.ZMatrices.Count(), 2);
    EXPECT_EQ(l->DataString, QByteArray(kThreePhase));
    // The program's complex texts keep the imported form.
    EXPECT_EQ(TComplex(1, 2).ToString(program), "1+2j");

    // A refused file: the message names it; matrices, model text and the
    // complex-text format stay.
    EXPECT_FALSE(ImportMatrixFile(*l, QString::fromStdString(bad.string()), in, program, phases, error));
    // The message begins with the full path as it was passed in.
    EXPECT_TRUE(error.startsWith(QString::fromStdString(bad.string()))) << error.toStdString();
    EXPECT_EQ(l->MatrixData.ZMatrices.Count(), 2);
    EXPECT_EQ(l->MatrixData.Frequencies.Count, 2);
    EXPECT_EQ(l->DataString, QByteArray(kThreePhase));
    EXPECT_FALSE(program.ImaginarySymbolFirst);
    // A file that cannot be opened is reported by a false result like a refused one, not by an
    // exception.
    EXPECT_FALSE(ImportMatrixFile(*l, QString::fromStdString((dir / "missing.xml").string()), in, program, phases, error));
    EXPECT_EQ(l->MatrixData.ZMatrices.Count(), 2);

    // No "Z" element: everything cleared, the frequencies too.
    ASSERT_TRUE(ImportMatrixFile(*l, QString::fromStdString(noZ.string()), in, program, phases, error));
    EXPECT_EQ(l->MatrixData.ZMatrices.Count(), 0);
    EXPECT_EQ(l->MatrixData.YMatrices.Count(), 0);
    EXPECT_EQ(l->MatrixData.Frequencies.Count, 0);
    // This import succeeds, so its "a+jb" form now takes effect, the same form that had no effect
    // when it came from the refused file.
    EXPECT_TRUE(program.ImaginarySymbolFirst);
}
