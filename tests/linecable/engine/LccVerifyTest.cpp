// The verification of a line/cable model: the dialog's OK checks, the two
// engine cases with their include files and model copies, the run around
// them, and the readers of the engine's listings with the report.
#include "linecable/engine/LccEngine.h"
#include "linecable/engine/VerifyCases.h"
#include "linecable/engine/VerifyResults.h"
#include "linecable/fitting/InternalModels.h"
#include "linecable/params/SectionText.h"
#include "tests/linecable/engine/LccCaseFixture.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace rz;
using lcctest::LccCase;

namespace {

// The trailing slash lets the tests append file names directly. Where a folder is expected without
// it, as in the engine call checked in VerifyRunsWritesAndReports, the test cuts it off again with
// chopped(1).
QString verifyFolder(const testsupport::TempDir& t) { return QString::fromStdString(t.path().string()) + "/"; }

// A file that cannot be opened gives the same empty bytes as an empty file. A test that must tell
// the two apart asks QFileInfo::exists, or checks for content that an empty result would fail.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper alone, not from the test that called it, so the test goes
// on after a failed open with the failure recorded. The file is opened without text mode, so line
// ends reach the disk as given.
void putFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A hand-made Bergeron text of n phases (one card a mode, then a matrix row).
QByteArray bergeronText(int n)
{
    QByteArray t = "C  hand-made constant-parameter model\r\n$VINTAGE, 0\r\n";
    for (int i = 1; i <= n; ++i) {
        // The phase digit is taken modulo 10 to keep each node name at six characters: phase 12
        // gives IN___2 and OUT__2. The padding to 26 characters makes the numbers start in the
        // same column whether the phase number has one digit or two.
        QByteArray card = "-" + QByteArray::number(i) + "IN___" + QByteArray::number(i % 10) + "OUT__" +
                          QByteArray::number(i % 10);
        card = card.leftJustified(26, ' ') + "  .0301  300.00 2.95E5 10.00 1 0";
        t += card + "\r\n";
    }
    // The rows are all alike, so this is no real transformation matrix. That is enough here,
    // because the tests using this text look at the cards and files written and do not solve the
    // model.
    for (int i = 1; i <= n; ++i)
        t += "   0.57735 0.0  0.70710 0.0\r\n";
    return t;
}

// A hand-made 3-phase PI text: per phase its card and the rows below it.
QByteArray piText()
{
    // Phase k carries k groups of three numbers, the lower triangle of the matrices. In
    // "1.2-4.E-4" two numbers touch without a blank, so the fields can be told apart by their
    // columns but not by splitting at blanks.
    return "C  hand-made PI model\r\n"
           "$VINTAGE, 0\r\n"
           " 1IN___AOUT__A               0.5   3.1 .0047\r\n"
           " 2IN___BOUT__B               0.2   1.2-4.E-4   0.5   3.1 .0047\r\n"
           " 3IN___COUT__C               0.2   1.2-4.E-4   0.2   1.2-4.E-4   0.5   3.1 .0047\r\n";
}

struct Circuits {
    std::vector<int> c;
};

// Phases are numbered from 1, so cs[0] becomes phase 1: {1, 2, 1} puts phases 1 and 3 in circuit 1
// and phase 2 in circuit 2. The size is set before the entries, and CountCircuits comes last so
// that it sees the finished table.
void setCircuits(TVerify& v, const std::vector<int>& cs)
{
    v.SetCount(int(cs.size()));
    for (size_t i = 0; i < cs.size(); ++i)
        v.SetCircuit(int(i + 1), uint8_t(cs[i]));
    v.CountCircuits();
}

// Checks that a text is made of whole cards: each line ends in CR LF and holds at most 80 columns,
// the CR not counted.
void expectCardsFit(const QByteArray& bytes, const std::string& what)
{
    EXPECT_TRUE(bytes.endsWith("\r\n")) << what;
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting at LF leaves an empty piece after the last line end, so "a\r\nb\r\n" gives "a\r",
    // "b\r" and "". The loop stops one short to leave that piece out.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].endsWith('\r')) << what << " line " << i + 1;
        EXPECT_LE(lines[i].size() - 1, 80) << what << " line " << i + 1 << ": " << lines[i].toStdString();
    }
}

// With RZ_UPDATE_GOLDEN set, the golden file is overwritten first and then compared with itself,
// so such a run proves nothing but the card widths and line ends. Look at the changed files before
// keeping them. Text that differs from run to run, such as the temporary folder, must be replaced
// by the caller beforehand.
void golden(const QByteArray& bytes, const std::string& name)
{
    const auto path = testsupport::sourceDir() / "tests/linecable/engine/golden" / name;
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(path, bytes.toStdString());
    EXPECT_EQ(bytes.toStdString(), testsupport::readFile(path)) << name;
    expectCardsFit(bytes, name);
}

// The dialog of the verification, answering as scripted.
class ScriptedVerifyDialog : public TVerifyDataView {
public:
    TVerifyDataInput in;
    // With ok false the dialog plays Cancel. With embed false the model copies go into files of
    // their own, which is what the file counts in VerifyRunsWritesAndReports rest on.
    bool ok = true, embed = false;
    bool Execute() override { return ok; }
    TVerifyDataInput Input() const override { return in; }
    bool Embed() const override { return embed; }
};

} // namespace

TEST(lcc_verify, PowerFrequencyGoldens)
{
    testsupport::TempDir t;
    const QString p = verifyFolder(t);
    {
        // One 3-phase circuit, PI model, embedded copies.
        LccCase c(3, 25.0);
        c.header.Epsiln = 1e-8;
        c.d().ModelType = 1;
        c.lcc->DataString = piText();
        TVerify v(3);
        setCircuits(v, {1, 1, 1});
        v.PowFreq = 50;
        v.Voltage = 400;
        TVerifyCases cases(*c.lcc, v, c.ui);
        cases.Embed = true;
        // The name passed in serves to place the output: xVerifyf.dat appears in the folder of
        // LCC1.lib, and the test does not create LCC1.lib itself. The model comes from DataString.
        ASSERT_TRUE(cases.WriteVerifyPFC(p + "LCC1.lib")) << c.ui.messages().join('|').toStdString();
        const QByteArray bytes = fileBytes(p + "xVerifyf.dat");
        golden(bytes, "verify_pf_m1.dat");
        // The copy must carry the node names of the test circuit and not those of the model. The
        // card " 1IN___AOUT__A" of piText turns into " 1ZO01__O00000", once in the whole case.
        EXPECT_EQ(bytes.count("1IN___A"), 0);
        EXPECT_EQ(bytes.count(" 1ZO01__O00000"), 1);
        // A mutual test needs a pair of circuits. With one circuit there is no pair, so no source
        // card may name an M node.
        EXPECT_EQ(bytes.count("14M"), 0);
        EXPECT_FALSE(QFileInfo::exists(p + "xVerifyf0.pch"));
    }
    {
        // Two circuits with circuit-0 phases between them, Bergeron model,
        // copies inserted from files of their own.
        LccCase c(12, 100.0);
        c.d().ModelType = 0;
        c.lcc->DataString = bergeronText(12);
        TVerify v(12);
        // Phases 1 to 3 form circuit 1 and phases 10 to 12 circuit 2. The six between them belong
        // to none, so phase numbers and positions within a circuit differ, which the source cards
        // below must get right.
        setCircuits(v, {1, 1, 1, 0, 0, 0, 0, 0, 0, 2, 2, 2});
        v.PowFreq = 60;
        v.Voltage = 230;
        TVerifyCases cases(*c.lcc, v, c.ui);
        ASSERT_TRUE(cases.WriteVerifyPFC(p + "LCC1.lib")) << c.ui.messages().join('|').toStdString();
        const QByteArray bytes = fileBytes(p + "xVerifyf.dat");
        // The temporary folder changes with each run, so it is replaced in a copy before the
        // comparison. The untouched bytes are still needed for the $INSERT checks below, which
        // look for the true path.
        QByteArray shown = bytes;
        shown.replace(p.toUtf8(), "<F>/");
        golden(shown, "verify_pf_m2.dat");
        // 4 zero, 4 positive and 1 mutual copy.
        for (int k = 0; k < 9; ++k) {
            // Each circuit has one test for its charging power and one for its impedance, in both
            // sequences, and the pair has one mutual test: 2 * 2 * 2 + 1 = 9 files, numbered from
            // 0 to 8. By the same count a single circuit gives the 4 files seen in
            // VerifyRunsWritesAndReports.
            EXPECT_TRUE(bytes.contains("$INSERT, " + (p + "xVerifyf" + QString::number(k) + ".pch").toUtf8())) << k;
            const QByteArray copy = fileBytes(p + "xVerifyf" + QString::number(k) + ".pch");
            EXPECT_FALSE(copy.isEmpty()) << k;
            // Circuit-0 phases end on D00000 in every test.
            EXPECT_TRUE(copy.contains("D00000")) << k;
        }
        EXPECT_FALSE(QFileInfo::exists(p + "xVerifyf9.pch"));
        // The node name holds the circuit and then the phase in two characters each, so phase 10
        // of circuit 2 is PO020A. The angle follows the position within the circuit: phases 10, 11
        // and 12 get 0, -120 and -240 degrees.
        EXPECT_TRUE(bytes.contains("14PO020A+1       1.0       60.       0.0"));
        EXPECT_TRUE(bytes.contains("14PO020B+1       1.0       60.     -120."));
        EXPECT_TRUE(bytes.contains("14PO020C+1       1.0       60.     -240."));
        // This card names the node of the circuit pair 1-2. TPowerFreqResults later looks for the
        // same name in the listing to fill R00[1][2] and X00[1][2].
        EXPECT_TRUE(bytes.contains("  M0102_\r\n"));
    }
}

TEST(lcc_verify, OneZeroSourcePerCircuitAndRelativeInsertsInFoldersWithBlanks)
{
    testsupport::TempDir t;
    const QString p = verifyFolder(t) + "with blank/";
    QDir().mkpath(p);
    LccCase c(3);
    c.d().ModelType = 0;
    c.lcc->DataString = bergeronText(3);
    TVerify v(3);
    // Circuit 1 has phases 1 and 3 with circuit 2 between them. In the zero-sequence tests the
    // phases of a circuit share one node, so its source must be written once even when the phases
    // are not neighbours; a second card would turn up in the counts below.
    setCircuits(v, {1, 2, 1});
    v.PowFreq = 50;
    TVerifyCases cases(*c.lcc, v, c.ui);
    ASSERT_TRUE(cases.WriteVerifyPFC(p + "my.lib"));
    const QByteArray bytes = fileBytes(p + "xVerifyf.dat");
    EXPECT_EQ(bytes.count("14ZO01__"), 1);
    EXPECT_EQ(bytes.count("14ZS01__"), 1);
    EXPECT_EQ(bytes.count("14ZO02__"), 1);
    // A blank in the folder name must keep the folder off the card, so the copy is named by its
    // bare file name. The next check makes sure the folder appears nowhere else in the case
    // either.
    EXPECT_TRUE(bytes.contains("$INSERT, xVerifyf0.pch\r\n"));
    EXPECT_FALSE(bytes.contains("with blank"));
    expectCardsFit(bytes, "blank folder");

    // A folder too long for the card: names relative to it too.
    const QString deep = verifyFolder(t) + QString(70, 'd') + "/";
    QDir().mkpath(deep);
    // The same object writes a second case into another folder. Its copies must start again at
    // number 0, so nothing from the first writing may carry over.
    ASSERT_TRUE(cases.WriteVerifyPFC(deep + "my.lib"));
    const QByteArray deepBytes = fileBytes(deep + "xVerifyf.dat");
    // "$INSERT, " takes 9 columns and "xVerifyf0.pch" 13, so with the 70 letters of the folder the
    // card would need 92 columns even before the temporary folder is counted. The bare name keeps
    // it within 80.
    EXPECT_TRUE(deepBytes.contains("$INSERT, xVerifyf0.pch\r\n"));
    expectCardsFit(deepBytes, "deep folder");
}

TEST(lcc_verify, FrequencyScanGoldensOfEightPhases)
{
    testsupport::TempDir t;
    const QString p = verifyFolder(t);
    LccCase c(8, 50.0);
    for (int i = 1; i <= 8; ++i)
        c.addRow(i, 0.5, 1.5, 0.05, -10 + 2.5 * i, 30, 20);
    c.d().ModelType = 0;
    c.d().Transposed = 1;
    // The scan compares the model with the exact line, and that line comes from the constants data
    // case LCC1.dat. It must be on disk before WriteVerifyLMFS is called.
    ASSERT_FALSE(c.write(p, "LCC1").isEmpty());
    TVerify v(8);
    setCircuits(v, {1, 1, 1, 2, 2, 2, 0, 0});
    v.MinFreq = 1;
    v.MaxFreq = 1e6;
    v.PtsDec = 10;
    v.PowFreq = 50;
    TVerifyCases cases(*c.lcc, v, c.ui);
    ASSERT_TRUE(cases.WriteVerifyLMFS(p + "LCC1.lib"));
    QByteArray main = fileBytes(p + "xVerify.dat");
    main.replace(p.toUtf8(), "<F>/");
    golden(main, "verify_scan8.dat");
    // A card that grows too long goes on after " $$" on a new line that starts with two blanks.
    // AddTextToFileContinuesPastColumn76 tests that step by itself.
    EXPECT_TRUE(main.contains(" $$\r\n  , "));
    EXPECT_TRUE(main.contains("C xVerifyM.dat\r\n"));
    EXPECT_FALSE(main.contains("BRANCH"));
    // The three include files hold the zero-sequence, positive-sequence and mutual tests. They are
    // compared without replacing the temporary folder, so no path may get into them.
    golden(fileBytes(p + "xVerifyZ.dat"), "verify_scan8_z.dat");
    golden(fileBytes(p + "xVerifyP.dat"), "verify_scan8_p.dat");
    golden(fileBytes(p + "xVerifyM.dat"), "verify_scan8_m.dat");

    // A folder with a blank: no "$PREFIX" card, the engine works there.
    const QString blank = p + "with blank/";
    QDir().mkpath(blank);
    // The constants case is looked for beside the library name that is passed in, so the second
    // folder needs its own copy of LCC1.dat.
    QFile::copy(p + "LCC1.dat", blank + "LCC1.dat");
    ASSERT_TRUE(cases.WriteVerifyLMFS(blank + "LCC1.lib"));
    const QByteArray relative = fileBytes(blank + "xVerify.dat");
    EXPECT_FALSE(relative.contains("$PREFIX"));
    // The line ends on both sides are part of the search, so the card must hold the bare name and
    // nothing else. A path in front of it would fail the check.
    EXPECT_TRUE(relative.contains("\r\n$INCLUDE, LCC1.pch\r\n"));
    expectCardsFit(relative, "blank folder");
}

TEST(lcc_verify, OkChecksAsATable)
{
    // One set of dialog entries with the answer expected from TVerifyDataChecks::Check. Kind 0 is
    // the frequency scan and kind 1 the power-frequency case. The numbers are kept as typed text,
    // because turning them into values is part of what is tested.
    struct Row {
        int kind;
        const char *minF, *maxF, *pts, *powF, *volt;
        std::vector<const char*> cells;
        bool viewOld;
        const char* message;  // empty: accepted
        TVerifyField field;
        // Rows count from 1, as in the message text. 0 means that the refusal concerns no row of
        // the circuit table, or that the input was accepted.
        int row;
    };
    const std::vector<const char*> three = {"1", "1", "1"};
    // Each row leaves the fields of the other kind blank, so an accepted row also shows that those
    // fields are not checked. The rows that view an old case hold nonsense everywhere and must
    // still pass, since nothing is made from their values.
    const Row rows[] = {
        {0, "1", "1e6", "10", "", "", three, false, "", TVerifyField::None, 0},
        {0, "x", "1e6", "10", "", "", three, false, "Illegal \"Min freq\" value!", TVerifyField::MinFreq, 0},
        {0, "0", "1e6", "10", "", "", three, false, "\"Min freq\" must be greater than zero!", TVerifyField::MinFreq, 0},
        {0, "10", "?", "10", "", "", three, false, "Illegal \"Max freq\" value!", TVerifyField::MaxFreq, 0},
        {0, "10", "10", "10", "", "", three, false, "\"Max freq\" must be greater than \"Min freq\"!",
         TVerifyField::MaxFreq, 0},
        {0, "1", "1e3", "2.5", "", "", three, false, "Illegal \"Points/Dec\" value!", TVerifyField::PtsDec, 0},
        {0, "1", "1e3", "0", "", "", three, false, "\"Points/Dec\" must be greater than zero!", TVerifyField::PtsDec, 0},
        {0, "x", "y", "z", "", "", {"a"}, true, "", TVerifyField::None, 0},
        {1, "", "", "", "50", "400", three, false, "", TVerifyField::None, 0},
        {1, "", "", "", "5O", "400", three, false, "Illegal \"Pow. freq\" value!", TVerifyField::PowFreq, 0},
        {1, "", "", "", "-50", "400", three, false, "\"Pow. freq\" must be greater than zero!", TVerifyField::PowFreq, 0},
        {1, "", "", "", "50", "", three, false, "Illegal \"Voltage\" value!", TVerifyField::Voltage, 0},
        {1, "", "", "", "50", "0", three, false, "\"Voltage\" must be greater than zero!", TVerifyField::Voltage, 0},
        // No card carries such a number, and the charging powers of 1E+308 kV
        // would be no numbers.
        {1, "", "", "", "50", "1e308", three, false, "\"Voltage\" must be below 1E+100!", TVerifyField::Voltage, 0},
        {1, "", "", "", "1e200", "400", three, false, "\"Pow. freq\" must be below 1E+100!", TVerifyField::PowFreq, 0},
        {0, "1", "1e101", "10", "", "", three, false, "\"Max freq\" must be below 1E+100!", TVerifyField::MaxFreq, 0},
        {1, "", "", "", "?", "?", {"x"}, true, "", TVerifyField::None, 0},
        {1, "", "", "", "50", "1", {"1", "1.5", "1"}, false,
         "Illegal circuit number in row 2! Use a whole number from 0 to 99.", TVerifyField::Circuit, 2},
        {1, "", "", "", "50", "1", {"1", "100", "1"}, false,
         "Illegal circuit number in row 2! Use a whole number from 0 to 99.", TVerifyField::Circuit, 2},
        {1, "", "", "", "50", "1", {"1", "-1", "1"}, false,
         "Illegal circuit number in row 2! Use a whole number from 0 to 99.", TVerifyField::Circuit, 2},
        {1, "", "", "", "50", "1", {"1", "1", "3"}, false,
         "Circuit 3 in row 3 follows no circuit 2! Number the circuits from 1 without gaps.", TVerifyField::Circuit, 3},
        {1, "", "", "", "50", "1", {"0", "2", "2"}, false,
         "Circuit 2 in row 2 follows no circuit 1! Number the circuits from 1 without gaps.", TVerifyField::Circuit, 2},
        {1, "", "", "", "50", "1", {" 2", "0", "1 "}, false, "", TVerifyField::None, 0},
    };
    for (const Row& r : rows) {
        TVerifyDataInput in;
        in.Kind = r.kind;
        // Both flags get the same value, so this table does not show which of them belongs to
        // which kind. VerifyRunsWritesAndReports sets ViewOldPFC alone for kind 1.
        in.ViewOldLMFS = in.ViewOldPFC = r.viewOld;
        in.MinFreq = r.minF, in.MaxFreq = r.maxF, in.PtsDec = r.pts, in.PowFreq = r.powF, in.Voltage = r.volt;
        for (const char* cell : r.cells)
            in.Circuits << cell;
        TVerify v(int(r.cells.size()));
        const TVerifyCheck check = TVerifyDataChecks::Check(in, v);
        const std::string what = std::string(r.minF) + "|" + r.powF + "|" + r.message;
        // An empty message stands for an accepted input. The same string is therefore compared
        // twice: as the verdict here and as the exact text in the next line.
        EXPECT_EQ(check.Ok, *r.message == 0) << what;
        EXPECT_EQ(check.Message.toStdString(), r.message) << what;
        EXPECT_EQ(check.Field, r.field) << what;
        EXPECT_EQ(check.Row, r.row) << what;
        // The kind is stored whatever the verdict: this also holds for the refused rows and for
        // those that view an old case.
        EXPECT_EQ(v.Kind, r.kind);
    }
    // Stored values of an accepted power-frequency check.
    TVerifyDataInput in;
    in.Kind = 1;
    // The fields take expressions as well as plain numbers: "2*25" must arrive as 50. The circuit
    // cells may have blanks around them, and the circuits may come in any order as long as none is
    // left out.
    in.PowFreq = "2*25";
    in.Voltage = "400";
    in.Circuits = QStringList{" 2", "0", "1 "};
    TVerify v(3);
    ASSERT_TRUE(TVerifyDataChecks::Check(in, v).Ok);
    EXPECT_EQ(v.PowFreq, 50);
    EXPECT_EQ(v.Voltage, 400);
    EXPECT_EQ(v.MaxCircuit(), 2);
    EXPECT_EQ(v.Circuit(1), 2);
    EXPECT_EQ(v.Circuit(3), 1);
    // A scan drives at most 26 phases; the power-frequency case more.
    in.Circuits.clear();
    for (int i = 0; i < 27; ++i)
        in.Circuits << "1";
    TVerify v27(27);
    // The kind is still 1 and the frequency and voltage are left from above, so the 27 phases are
    // the one new thing here and must be accepted.
    EXPECT_TRUE(TVerifyDataChecks::Check(in, v27).Ok);
    in.Kind = 0;
    in.MinFreq = "1", in.MaxFreq = "100", in.PtsDec = "5";
    const TVerifyCheck scan = TVerifyDataChecks::Check(in, v27);
    EXPECT_FALSE(scan.Ok);
    // The row blamed is the first one beyond the limit. The scan listing tells the phases apart by
    // a single letter, as in GENIA and GENIB, and the letters end with the 26th.
    EXPECT_EQ(scan.Row, 27);
    EXPECT_EQ(scan.Message, "A frequency scan drives at most 26 phases: row 27 is one too many!");
}

TEST(lcc_verify, VerifyRunsWritesAndReports)
{
    testsupport::TempDir t;
    const QString p = verifyFolder(t);
    LccCase c(3);
    c.d().ModelType = 0;
    c.lcc->DataString = bergeronText(3);
    TVerify v(3);
    setCircuits(v, {1, 1, 1});
    v.Kind = 1;
    v.PowFreq = 50;
    QStringList runs;
    bool leaveListing = true;
    int copiesSeen = 0;
    // Plays the engine. It counts the model copies during the run because they are removed
    // afterwards, and it leaves the scratch files that the caller must clear away. It returns true
    // in every case, so a missing listing has to be noticed from the folder and not from this
    // result.
    const TVerifyEngineRun run = [&](const QString& file, const QString& folder) {
        runs << file + "@" + folder;
        copiesSeen = int(QDir(folder).entryList({"xVerifyf?.pch"}, QDir::Files).size());
        if (leaveListing)
            putFile(folder + "/" + QFileInfo(file).completeBaseName() + ".lis", "listing");
        putFile(folder + "/" + QFileInfo(file).completeBaseName() + ".dbg", "dbg");
        putFile(folder + "/dum.dat", "dum");
        return true;
    };
    ScriptedVerifyDialog dlg;

    // "View old case" writes and runs nothing.
    dlg.in.Kind = 1;
    dlg.in.ViewOldPFC = true;
    EXPECT_TRUE(VerifyLccModel(dlg, *c.lcc, v, p + "LCC1.lib", c.ui, run));
    EXPECT_TRUE(QDir(p).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(runs.isEmpty());
    // Cancel likewise, with false.
    dlg.ok = false;
    EXPECT_FALSE(VerifyLccModel(dlg, *c.lcc, v, p + "LCC1.lib", c.ui, run));
    EXPECT_TRUE(QDir(p).entryList(QDir::Files).isEmpty());

    // A new case: written, run in its folder, the scratch files gone.
    dlg.ok = true;
    dlg.in.ViewOldPFC = false;
    EXPECT_TRUE(VerifyLccModel(dlg, *c.lcc, v, p + "LCC1.lib", c.ui, run)) << c.ui.messages().join('|').toStdString();
    ASSERT_EQ(runs.size(), 1);
    // The engine gets the bare file name and its folder separately, and the folder has no trailing
    // slash. The fake engine builds its own file names on that.
    EXPECT_EQ(runs[0], "xVerifyf.dat@" + p.chopped(1));
    EXPECT_TRUE(QFileInfo::exists(p + "xVerifyf.lis"));
    EXPECT_FALSE(QFileInfo::exists(p + "xVerifyf.dbg"));
    EXPECT_FALSE(QFileInfo::exists(p + "dum.dat"));
    // The model's four copies were there for the run, and went with it.
    EXPECT_EQ(copiesSeen, 4);
    EXPECT_TRUE(QDir(p).entryList({"*.pch"}, QDir::Files).isEmpty());

    // No listing: the comparison failed.
    leaveListing = false;
    // The listing of the run before still lies in the folder. It is removed so that the coming
    // run, which writes none, cannot be taken for a good one.
    QFile::remove(p + "xVerifyf.lis");
    c.ui.clear();
    EXPECT_FALSE(VerifyLccModel(dlg, *c.lcc, v, p + "LCC1.lib", c.ui, run));
    ASSERT_EQ(c.ui.messages().size(), 1);
    EXPECT_TRUE(c.ui.messages()[0].startsWith("Comparison failed: Zod ended well, but wrote no listing " + p +
                                              "xVerifyf.lis.\n(" + p + "xVerifyf.dat)\n"))
        << c.ui.messages()[0].toStdString();
    // After a failure the scratch files stay as well, unlike after a good run, so that the
    // engine's own output can be read.
    EXPECT_TRUE(QFileInfo::exists(p + "xVerifyf.dbg"));
    // The copies stay beside the case to be looked at.
    EXPECT_EQ(QDir(p).entryList({"xVerifyf?.pch"}, QDir::Files).size(), 4);

    // A section without its constants data case cannot be scanned.
    v.Kind = 0;
    dlg.in.Kind = 0;
    c.ui.clear();
    runs.clear();
    // c.write was not called in this test, so LCC1.dat does not exist. The refusal must come
    // before anything is written or started, which the checks for runs and xVerify.dat at the end
    // of the test confirm.
    EXPECT_FALSE(VerifyLccModel(dlg, *c.lcc, v, p + "LCC1.lib", c.ui, run));
    ASSERT_EQ(c.ui.messages().size(), 1);
    EXPECT_EQ(c.ui.messages()[0], "The frequency scan compares the model with the exact line of its constants data "
                                  "case, and there is none:\n(" +
                                      p + "LCC1.dat)\nMake the model through Zod (\"Run Zod\") first, which writes "
                                          "that case.");
    // A model made inside the program has no such case: the message says so.
    c.lcc->InternalLCC = true;
    // The messages are cleared before each call, so that the count of 1 belongs to that call and
    // message 0 is the new one.
    c.ui.clear();
    EXPECT_FALSE(VerifyLccModel(dlg, *c.lcc, v, p + "LCC1.lib", c.ui, run));
    ASSERT_EQ(c.ui.messages().size(), 1);
    EXPECT_NE(c.ui.messages()[0].indexOf("A model made by \"Internal calculation\" has no constants case"), -1)
        << c.ui.messages()[0].toStdString();
    EXPECT_EQ(c.ui.messages()[0].indexOf("disk"), -1);
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(p + "xVerify.dat"));
}

TEST(lcc_verify, AddTextToFileContinuesPastColumn76)
{
    QByteArray f = "X";
    int col = 71;
    // The function goes by col and not by the length of f, which is a single letter here. 71 + 6 =
    // 77 is past 76, so the card is continued, and the new line holds 2 blanks and 6 letters: col
    // becomes 8.
    AddTextToFile(f, "abcdef", col);
    EXPECT_EQ(f, "X $$\r\n  abcdef");
    EXPECT_EQ(col, 8);
    AddTextToFile(f, "gh", col);
    EXPECT_EQ(f, "X $$\r\n  abcdefgh");
    EXPECT_EQ(col, 10);
    f = "Y";
    col = 70;
    // 70 + 5 = 75 still fits, so the text is appended without a break and col moves on by its
    // length.
    AddTextToFile(f, "abcde", col);
    EXPECT_EQ(f, "Yabcde");
    EXPECT_EQ(col, 75);
}

// ---- listings ----

namespace {

// A scan listing of nph phases with the given blocks (ZERO, POSITIVE, MUTUAL).
QByteArray scanListing(int nph, std::initializer_list<const char*> blocks, int freqs = 2)
{
    QByteArray t = "Line model frequency scan\r\n";
    for (const char* b : blocks) {
        t += QByteArray("  ") + b + "\r\n";
        for (int i = 0; i < 6; ++i)
            t += "  header line\r\n";
        for (int f = 0; f < freqs; ++f) {
            const double freq = std::pow(10.0, f);
            for (int k = 1; k <= nph; ++k) {
                // The frequency stands on the line of the first phase alone; the lines of the
                // other phases are blank there. A reader must carry it over from the first line to
                // the rest of the group.
                QByteArray l = k == 1 ? "  " + QByteArray::number(freq, 'E', 6) + " " : QByteArray("              ");
                l += "GENI" + QByteArray(1, char('A' + k - 1));
                // The first number after the name is the model's value and the fifth the exact
                // line's. They are built from phase and step so that a mix-up shows: phase 2 at
                // the second frequency has 20 + 1 = 21 and 40 + 1 = 41.
                l += " " + QByteArray::number(10.0 * k + f, 'E', 8) + " 1.0 2.0 3.0 " +
                     QByteArray::number(20.0 * k + f, 'E', 8) + " 4.0 5.0\r\n";
                t += l;
            }
            t += "\r\n";
        }
        t += "Blank card ending frequency scan\r\n";
    }
    return t;
}

} // namespace

TEST(lcc_verify, ScanListingReadsAndRefuses)
{
    TScanResults r(3);
    QStringList box;
    ASSERT_TRUE(ReadScanListingText(
        scanListing(3, {"ZERO-SEQUENCE IMPEDANCE TEST", "POSITIVE-SEQUENCE IMPEDANCE TEST"}), "x.lis", 3, r, box))
        << box.join('|').toStdString();
    // Points takes the group first (0 zero sequence, 1 positive sequence, 2 mutual) and then the
    // phase, counted from 1. The size is asserted because the next lines index into the result.
    ASSERT_EQ(r.Points(0, 2).size(), 2u);
    EXPECT_EQ(r.Points(0, 2)[1].Freq, 10);
    EXPECT_EQ(r.Points(0, 2)[1].Model, 21);
    EXPECT_EQ(r.Points(0, 2)[1].Exact, 41);
    EXPECT_EQ(r.Points(1, 3).size(), 2u);
    // A listing without the mutual block is accepted and leaves that group empty. A missing zero
    // or positive sequence is refused, as the first two cases below show.
    EXPECT_TRUE(r.Points(2, 1).empty());

    struct Case {
        QByteArray text;
        const char* message;
        int line;  // 0: a box of two lines
    };
    QByteArray flipped = scanListing(3, {"ZERO-SEQUENCE IMPEDANCE TEST"});
    // The first data line now names the second phase where the first is due. The reader must stop
    // there and not store the values under the wrong phase.
    flipped.replace("GENIA", "GENIB");
    QByteArray lastNumber = scanListing(1, {"ZERO-SEQUENCE IMPEDANCE TEST"});
    // This cuts off the last two numbers of each data line. Both values that the results keep are
    // still there, yet the line must be refused, because all seven numbers have to be present.
    lastNumber.replace(" 4.0 5.0\r\n", "\r\n");
    QByteArray notNumber = scanListing(1, {"ZERO-SEQUENCE IMPEDANCE TEST"});
    // The damaged number is one that the results do not keep. It must still stop the reading,
    // since an unreadable field means that the line is not what the reader takes it for.
    notNumber.replace(" 2.0 ", " x.0 ");
    const Case cases[] = {
        {scanListing(3, {"ZERO-SEQUENCE IMPEDANCE TEST"}), "The LIS file does not contain positive-sequence data.", 0},
        {scanListing(3, {"POSITIVE-SEQUENCE IMPEDANCE TEST"}), "The LIS file does not contain zero-sequence data.", 0},
        {flipped, "Unexpected phase identifier encountered.", 9},
        {lastNumber + scanListing(1, {"POSITIVE-SEQUENCE IMPEDANCE TEST"}), "Illegal number in LIS file.", 9},
        {notNumber, "Illegal number in LIS file.", 9},
        {"a\r\nZERO-SEQUENCE IMPEDANCE TEST\r\n 1\r\n ERROR/ERROR/ERROR\r\n", "Error condition found in LIS file.", 4},
        {"ZERO-SEQUENCE IMPEDANCE TEST\r\n1\r\n2\r\n", "Unexpected end of LIS file.", 3},
    };
    for (const Case& c : cases) {
        TScanResults rr(c.message[0] == 'I' ? 1 : 3);
        QStringList b;
        EXPECT_FALSE(ReadScanListingText(c.text, "x.lis", rr.NPH(), rr, b)) << c.message;
        ASSERT_GE(b.size(), 2) << c.message;
        EXPECT_EQ(b[0], c.message);
        EXPECT_EQ(b[1], "x.lis");
        if (c.line)
            EXPECT_EQ(b.value(2), QString("Error found near line %1.").arg(c.line)) << c.message;
        else
            EXPECT_EQ(b.size(), 2);
    }
    // An unreadable file.
    ScriptedUiServices ui;
    TScanResults none(3);
    // This entry opens the file itself and shows its refusal through the services as one message
    // of several lines. ReadScanListingText hands back the lines in a list.
    EXPECT_FALSE(ReadScanListing("/nonexistent/x.lis", 3, none, ui));
    EXPECT_EQ(ui.messages().value(0),
              "Failed to open LIS file.\n/nonexistent/x.lis\nPlease check the contents of the DAT file for errors.");
}

namespace {

// A power-frequency listing: per source node two lines as the engine
// prints them (voltage, current and power).
struct NodeLine {
    QByteArray name;
    double vre, vim, ire, iim;
};

// Prints a complex voltage and current as the two lines of one node. The first line has the real
// parts, the magnitudes and the active power, the second the imaginary parts, the angles in
// degrees and the reactive power.
QByteArray nodeLines(const NodeLine& n)
{
    const double vm = std::hypot(n.vre, n.vim), va = std::atan2(n.vim, n.vre) * 180 / M_PI;
    const double im = std::hypot(n.ire, n.iim), ia = std::atan2(n.iim, n.ire) * 180 / M_PI;
    // The factor 0.5 is there because the values are amplitudes. Q is positive for a current that
    // lags: 1 V with a current of -0.002j gives +0.001, and a charging current of +0.003j gives
    // -0.0015.
    const double P = 0.5 * (n.vre * n.ire + n.vim * n.iim), Q = 0.5 * (n.vim * n.ire - n.vre * n.iim);
    auto e = [](double x) { return QByteArray::number(x, 'E', 10); };
    return "  " + n.name + " " + e(n.vre) + " " + e(vm) + " " + e(n.ire) + " " + e(im) + " " + e(P) + " 1.0\r\n" +
           "         " + e(n.vim) + " " + e(va) + " " + e(n.iim) + " " + e(ia) + " " + e(Q) + " 0.5\r\n";
}

QByteArray pfListing(const std::vector<NodeLine>& nodes, const QByteArray& drel = {})
{
    QByteArray t = "C echo of the case\r\n Solution at nodes with known voltage.\r\n h1\r\n h2\r\n h3\r\n h4\r\n";
    for (const NodeLine& n : nodes)
        t += nodeLines(n);
    if (!drel.isEmpty())
        t += "\r\n Begin steady-state printout of Drel output variables.\r\n h1\r\n h2\r\n" + drel;
    return t;
}

} // namespace

TEST(lcc_verify, PowerFrequencyListingAndReport)
{
    // Circuit 1: phases 1-3; circuit 2: phase 4.
    TVerify v(4);
    setCircuits(v, {1, 1, 1, 2});
    v.PowFreq = 50;
    v.Voltage = 400;
    const double pi = M_PI;
    // The order is fixed: ZO and then ZS for each circuit, PO and then PS for each phase. The
    // reader expects just this sequence, and the refusals below pick nodes by their place in this
    // list.
    std::vector<NodeLine> nodes = {
        {"ZO01__", 1, 0, 0, 0.003}, {"ZO02__", 1, 0, 0, 0.001},  {"ZS01__", 1, 0, 0.3, -0.6},
        {"ZS02__", 1, 0, 0.1, -0.2}, {"PO0101", 1, 0, 0, 0.002}, {"PO0102", cos(-2 * pi / 3), sin(-2 * pi / 3), 0, 0},
        {"PO0103", 1, 0, 0, 0.002},  {"PO0204", 1, 0, 0, 0.004}};
    // Short-circuit currents of admittance 0.5 - 1j per phase.
    for (int p = 1; p <= 4; ++p) {
        const int c = p == 4 ? 2 : 1;
        const double a = c == 1 ? -2 * pi / 3 * (p - 1) : 0;
        const double vr = cos(a), vi = sin(a);
        // The current is (0.5 - 1j) * (vr + j vi), multiplied out into its real part 0.5 vr + vi
        // and its imaginary part 0.5 vi - vr.
        nodes.push_back({"PS0" + QByteArray::number(c) + "0" + QByteArray::number(p), vr, vi, 0.5 * vr + 1 * vi,
                         0.5 * vi - 1 * vr});
    }
    const QByteArray drel = "  M0102_ 1.0 2.0 0.25 -0.75 x\r\n";
    TPowerFreqResults r(v, "/res/xVerifyf.lis");
    QStringList box;
    ASSERT_TRUE(r.ReadText(pfListing(nodes, drel), box)) << box.join('|').toStdString();
    // Zero sequence: Z = n_c / I* with I = 0.3 - 0.6j (circuit 1, 3 phases).
    EXPECT_NEAR(r.R0[1], 3 * 0.3 / 0.45, 1e-9);
    EXPECT_NEAR(r.X0[1], 3 * 0.6 / 0.45, 1e-9);
    EXPECT_NEAR(r.R0[2], 1 * 0.1 / 0.05, 1e-9);
    EXPECT_NEAR(r.X0[2], 1 * 0.2 / 0.05, 1e-9);
    // The listing shows this charging power as -0.0015, and the result turns the sign, so that
    // charging counts as positive. The value belongs to the source of 1 V in the listing, not to
    // the 400 set above.
    EXPECT_NEAR(r.Q0[1], 0.5 * 0.003, 1e-12);
    // Positive sequence: the admittance 0.5 - 1j as an impedance 0.4 + 0.8j.
    EXPECT_NEAR(r.Rp[1], 0.4, 1e-6);
    EXPECT_NEAR(r.Xp[1], 0.8, 1e-6);
    EXPECT_NEAR(r.Rp[2], 0.4, 1e-6);
    EXPECT_NEAR(r.Qp[2], 0.5 * 0.004, 1e-12);
    // The third and fourth numbers after the node name are taken and the first two are passed
    // over. The lower circuit number is the first index.
    EXPECT_EQ(r.R00[1][2], 0.25);
    EXPECT_EQ(r.X00[1][2], -0.75);
    EXPECT_EQ(r.SequenceRows().size(), 3);
    // Row 0 holds the headings, so the first pair is row 1. In the same way SequenceRows has 3
    // rows for 2 circuits.
    EXPECT_EQ(r.MutualRows().value(1), (QStringList{"1-2", "0.25", "-0.75"}));

    // The report, golden: "Frequency [Hz]:  5.00000000000000E+0001".
    EXPECT_EQ(TPowerFreqResults::FormatReportNumber(50), " 5.00000000000000E+0001");
    // The number has a sign column that is blank when positive, one digit before the point, 14
    // after it and an exponent of four digits. Zero keeps the same width, so the columns of the
    // report stay in line.
    EXPECT_EQ(TPowerFreqResults::FormatReportNumber(-0.00125), "-1.25000000000000E-0003");
    EXPECT_EQ(TPowerFreqResults::FormatReportNumber(0), " 0.00000000000000E+0000");
    golden(r.ReportText(), "verify_pf_report.txt");

    // A lossless line: pure reactive admittance 0 - 2j gives X+ = 0.5, R+ = 0.
    std::vector<NodeLine> lossless = nodes;
    // Multiplying a voltage by -2j gives the real part 2 vim and the imaginary part -2 vre. The
    // active power is then zero, and the resistance must come out as zero and not as an invalid
    // number.
    for (NodeLine& n : lossless)
        if (n.name.startsWith("PS")) {
            n.ire = 2 * n.vim;
            n.iim = -2 * n.vre;
        }
    TPowerFreqResults l(v, "x.lis");
    ASSERT_TRUE(l.ReadText(pfListing(lossless, drel), box)) << box.join('|').toStdString();
    EXPECT_NEAR(l.Rp[1], 0, 1e-7);
    EXPECT_NEAR(l.Xp[1], 0.5, 1e-7);
    EXPECT_TRUE(std::isfinite(l.Rp[2]));

    // Refusals with their lines.
    struct Case {
        QByteArray text;
        const char* message;
    };
    std::vector<NodeLine> zeroCurrent = nodes;
    // Node 2 is ZS01__. Its current is the divisor of the zero-sequence impedance, so zero has to
    // be refused rather than lead to an infinite result.
    zeroCurrent[2].ire = zeroCurrent[2].iim = 0;
    std::vector<NodeLine> deadPS = nodes;
    for (NodeLine& n : deadPS)
        if (n.name == "PS0204")
            n.ire = n.iim = 0;
    std::vector<NodeLine> swapped = nodes;
    std::swap(swapped[0], swapped[1]);
    // Two refusals are easy to overlook. An error mark counts even when it comes after complete
    // results, and a node list that ends too early is reported as a wrong name and not as an
    // unexpected end.
    const Case cases[] = {
        {pfListing(zeroCurrent, drel), "Unidentified error occured while reading LIS file."},
        {pfListing(deadPS, drel), "Unidentified error occured while reading LIS file."},
        {pfListing(swapped, drel), "Unexpected phase identifier encountered."},
        {pfListing(nodes, "  M0103_ 1 2 3 4\r\n"), "Unexpected phase identifier encountered."},
        {pfListing(nodes, drel) + "ERROR/ERROR/ERROR\r\n", "Error condition found in LIS file."},
        {pfListing({nodes[0], nodes[1], nodes[2]}), "Unexpected phase identifier encountered."},
    };
    for (const Case& c : cases) {
        TPowerFreqResults rr(v, "x.lis");
        QStringList b;
        EXPECT_FALSE(rr.ReadText(c.text, b)) << c.message;
        EXPECT_EQ(b.value(0), c.message);
        EXPECT_TRUE(b.value(2).startsWith("Error found near line ")) << b.value(2).toStdString();
    }
    // The line named is the one that failed.
    TPowerFreqResults sw(v, "x.lis");
    QStringList b;
    sw.ReadText(pfListing(swapped, drel), b);
    EXPECT_EQ(b.value(2), "Error found near line 7.");

    // One circuit: the mutual section holds only its two header lines.
    TVerify one(3);
    setCircuits(one, {1, 1, 1});
    one.PowFreq = 50;
    one.Voltage = 110;
    TPowerFreqResults o(one, "o.lis");
    // The nodes picked are ZO01__, ZS01__, the three PO and the three PS nodes of circuit 1. No
    // part for the pairs is passed, and with one circuit the reader must not ask for it.
    ASSERT_TRUE(o.ReadText(pfListing({nodes[0], nodes[2], nodes[4], nodes[5], nodes[6], nodes[8], nodes[9], nodes[10]}),
                           b))
        << b.join('|').toStdString();
    EXPECT_TRUE(o.ReportText().endsWith("Zero sequence mutual data:\r\n           R00 [ohm] X00 [ohm]\r\n"));
    EXPECT_EQ(o.MutualRows().size(), 1);
}

// Feeds damaged listings to both readers. Most results are not looked at: the point is that a
// reader comes back from any of these texts, and that what it accepts is usable. Each text goes
// through both readers, so each also meets the listing of the other kind.
TEST(lcc_verify, ReadersSurviveCutsAndFlips)
{
    TVerify v(4);
    setCircuits(v, {1, 1, 1, 2});
    const QByteArray scan = scanListing(3, {"ZERO-SEQUENCE IMPEDANCE TEST", "POSITIVE-SEQUENCE IMPEDANCE TEST"});
    std::vector<NodeLine> nodes = {{"ZO01__", 1, 0, 0, 0.003}, {"ZO02__", 1, 0, 0, 0.001}, {"ZS01__", 1, 0, 0.3, -0.6},
                                   {"ZS02__", 1, 0, 0.1, -0.2}};
    for (int p = 1; p <= 4; ++p)
        nodes.push_back({"PO0" + QByteArray::number(p == 4 ? 2 : 1) + "0" + QByteArray::number(p), 1, 0, 0, 0.001});
    for (int p = 1; p <= 4; ++p)
        nodes.push_back({"PS0" + QByteArray::number(p == 4 ? 2 : 1) + "0" + QByteArray::number(p), 1, 0, 0.5, -1});
    const QByteArray pf = pfListing(nodes, "  M0102_ 1.0 2.0 0.25 -0.75 x\r\n");
    for (const QByteArray* text : {&scan, &pf}) {
        const QList<QByteArray> lines = text->split('\n');
        QByteArray cut;
        for (const QByteArray& l : lines) {
            // The text grows by one line at a time, so the readers meet an end after every line,
            // within headers, blocks and node pairs alike.
            cut += l + "\n";
            TScanResults r(3);
            QStringList box;
            ReadScanListingText(cut, "x", 3, r, box);
            TPowerFreqResults p(v, "x");
            p.ReadText(cut, box);
        }
        for (qsizetype i = 0; i < text->size(); i += 7) {
            QByteArray flipped = *text;
            // The mask is not zero, so the byte does change: a "0" becomes a "j". Taking every
            // seventh byte keeps the number of readings small while still hitting names, numbers
            // and line ends.
            flipped[i] = char(flipped[i] ^ 0x5A);
            TScanResults r(3);
            QStringList box;
            if (ReadScanListingText(flipped, "x", 3, r, box)) {
                EXPECT_TRUE(box.isEmpty());
            }
            TPowerFreqResults p(v, "x");
            // The box may still hold lines from the scan reader here, so it is not checked. An
            // accepted text has to give finite impedances for both circuits, whichever byte was
            // changed.
            if (p.ReadText(flipped, box)) {
                for (int c = 1; c <= 2; ++c)
                    EXPECT_TRUE(std::isfinite(p.Rp[size_t(c)]) && std::isfinite(p.Xp[size_t(c)]));
            }
        }
    }
}

// ---- through the stand-in engine ----

namespace {

bool haveNumpy()
{
    // The static makes the check run once for the whole program, however many tests ask. The tests
    // that need numpy are skipped without it and do not fail.
    static const bool have = testsupport::runCommand({"/usr/bin/python3", "-c", "import numpy"}) == 0;
    return have;
}

// Turns the leading n by n part of a matrix into rows of [real, imaginary] pairs, the form handed
// to the Python scripts, since JSON has no complex numbers.
QJsonArray complexRows(const TMatrix& m, int n)
{
    QJsonArray rows;
    for (int i = 0; i < n; ++i) {
        QJsonArray row;
        for (int j = 0; j < n; ++j) {
            const TComplex z = m.GetComplex(i, j);
            row.append(QJsonArray{z.Re, z.Im});
        }
        rows.append(row);
    }
    return rows;
}

void expectRel(double mine, double ref, const std::string& what)
{
    if (std::getenv("RZ_VERIFY_SHOW")) std::printf("%s %.10g %.10g\n", what.c_str(), mine, ref);
    // The difference may be a millionth of the reference. The floor of 1e-12 keeps the limit above
    // zero when the reference is zero. A result that is not a number fails, as any comparison with
    // it is false.
    EXPECT_LE(std::abs(mine - ref), 1e-6 * std::max(std::abs(ref), 1e-12)) << what << ": " << mine << " vs " << ref;
}

} // namespace

TEST(lcc_verify, PowerFrequencyThroughTheStandInAgainstNumpy)
{
    if (!haveNumpy())
        GTEST_SKIP() << "/usr/bin/python3 has no numpy";
    struct Line {
        const char* name;
        std::vector<int> circuits;
        bool embed;
    };
    const Line lines[] = {{"transposed 3-phase line", {1, 1, 1}, true},
                          {"6-phase double circuit", {1, 1, 1, 2, 2, 2}, false}};
    for (const Line& line : lines) {
        for (int type : {1, 0}) {
            testsupport::TempDir t;
            const QString p = verifyFolder(t);
            const int n = int(line.circuits.size());
            const std::string name = std::string(line.name) + (type ? ", PI" : ", Bergeron");
            LccCase c(n, 80.0, 50.0, 100.0);
            // Phases 1 to 3 get -9, -6 and -3, phases 4 to 6 get -7.5, -4.5 and -1.5 together with
            // different last two arguments, so no two conductors share a place.
            for (int i = 1; i <= n; ++i)
                c.addRow(i, 0.0, 1.6, 0.06, -9.0 + 3.0 * ((i - 1) % 3) + (i > 3 ? 1.5 : 0), i > 3 ? 32 : 24, i > 3 ? 22 : 14);
            c.d().ModelType = uint8_t(type);
            c.d().Transposed = n == 3 ? 1 : 0;
            // The record is taken after the model type and the transposition are set, so that the
            // model is made from the final settings.
            TSectionData s = c.d().ToSectionRecord();
            RecordingFitServices services;
            TPiModel pi;
            TBergeronModel bergeron;
            std::string failure;
            QJsonObject in;
            double freq = 0;
            if (type == 1) {
                ASSERT_TRUE(MakePiModel(s, nullptr, services, pi, failure)) << failure;
                // The model goes two ways. Its card text becomes the input of the case, while its
                // matrices go to the reference script as numbers. An error in writing or copying
                // the cards therefore shows as a difference.
                c.lcc->DataString = QByteArray::fromStdString(pi.Text);
                in["z"] = complexRows(pi.PiSeries, n);
                in["y"] = complexRows(pi.PiShunt, n);
                in["km"] = pi.LengthM / 1000.0;
                freq = pi.Frequency;
            } else {
                ASSERT_TRUE(MakeBergeronModel(s, nullptr, services, bergeron, failure)) << failure;
                c.lcc->DataString = QByteArray::fromStdString(bergeron.Text);
                QJsonArray modes;
                for (int m = 0; m < n; ++m)
                    modes.append(QJsonArray{bergeron.ModalLosses.GetValue(m), bergeron.ModalLosses.GetImag(m),
                                            bergeron.ModalTravelTimes.GetValue(m)});
                in["modes"] = modes;
                in["ti"] = complexRows(bergeron.ModalTransform, n);
                in["km"] = bergeron.LengthM / 1000.0;
                in["freq"] = bergeron.Frequency;
                freq = bergeron.Frequency;
            }
            TVerify v(n);
            setCircuits(v, line.circuits);
            // The case runs at the frequency for which the model was made. The reference uses that
            // model's values, so another frequency here would compare two different things.
            v.PowFreq = freq;
            v.Voltage = 400;
            TVerifyCases cases(*c.lcc, v, c.ui);
            cases.Embed = line.embed;
            ASSERT_TRUE(cases.WriteVerifyPFC(p + "LCC1.lib")) << name;
            const std::string standin = (testsupport::sourceDir() / "tests/standins/zod-standin").string();
            std::string out;
            ASSERT_EQ(testsupport::runCommand({"/usr/bin/python3", standin, (p + "xVerifyf.dat").toStdString()}, &out), 0)
                << out;
            TPowerFreqResults r(v, p + "xVerifyf.lis");
            QStringList box;
            ASSERT_TRUE(r.ReadText(fileBytes(p + "xVerifyf.lis"), box)) << name << ": " << box.join('|').toStdString();

            QJsonArray circ;
            for (int cc : line.circuits)
                circ.append(cc);
            in["circuits"] = circ;
            putFile(p + "in.json", QJsonDocument(in).toJson());
            std::string json;
            ASSERT_EQ(testsupport::runCommand({"/usr/bin/python3",
                                               (testsupport::sourceDir() / "tests/tools/verify_pf_ref.py").string(),
                                               (p + "in.json").toStdString()},
                                              &json, false),
                      0)
                << json;
            const QJsonObject ref = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
            const int M = v.MaxCircuit();
            // Circuits count from 1 in the results and in the arrays of the script, so element 0
            // is not used. A key missing from the script's answer reads as 0 and so fails against
            // any result that is not zero.
            for (int k = 1; k <= M; ++k) {
                const std::string what = name + " circuit " + std::to_string(k);
                expectRel(r.R0[size_t(k)], ref["R0"].toArray()[k].toDouble(), what + " R0");
                expectRel(r.X0[size_t(k)], ref["X0"].toArray()[k].toDouble(), what + " X0");
                expectRel(r.Rp[size_t(k)], ref["Rp"].toArray()[k].toDouble(), what + " R+");
                expectRel(r.Xp[size_t(k)], ref["Xp"].toArray()[k].toDouble(), what + " X+");
                expectRel(r.Q0[size_t(k)], ref["Q0"].toArray()[k].toDouble(), what + " Q0");
                expectRel(r.Qp[size_t(k)], ref["Qp"].toArray()[k].toDouble(), what + " Q+");
            }
            for (int a = 1; a < M; ++a)
                for (int b = a + 1; b <= M; ++b) {
                    const QString key = QString("%1-%2").arg(a).arg(b);
                    expectRel(r.R00[size_t(a)][size_t(b)], ref["R00"].toObject()[key].toDouble(), name + " R00 " + key.toStdString());
                    expectRel(r.X00[size_t(a)][size_t(b)], ref["X00"].toObject()[key].toDouble(), name + " X00 " + key.toStdString());
                }
            // Sanity of the physics: a line of 80 km has an inductive positive
            // sequence and charges the line.
            EXPECT_GT(r.Xp[1], 0);
            EXPECT_GT(r.Qp[1], 0);
        }
    }
}

namespace {

std::string lccParamsTool() { return (testsupport::binaryDir() / "tools/lcc-params/lcc-params").string(); }

// The stand-in engine on a verification case, told where lcc-params is.
int runStandIn(const QString& deck, std::string& out)
{
    // The variable is set through env for this one process, so the environment of the test program
    // stays as it was. The exit code is returned and the output is left in out for the failure
    // message.
    const std::string standin = (testsupport::sourceDir() / "tests/standins/zod-standin").string();
    return testsupport::runCommand({"/usr/bin/env", "ZOD_STANDIN_LCC_PARAMS=" + lccParamsTool(), "/usr/bin/python3",
                                    standin, deck.toStdString()},
                                   &out);
}

} // namespace

TEST(lcc_verify, FrequencyScanThroughTheStandInAgainstNumpy)
{
    if (!haveNumpy())
        GTEST_SKIP() << "/usr/bin/python3 has no numpy";
    // Unlike numpy, this tool is part of the build. Its absence is therefore a failure and not a
    // reason to skip.
    ASSERT_TRUE(std::filesystem::exists(lccParamsTool())) << "lcc-params is not built";
    struct Line {
        const char* name;
        std::vector<int> circuits;
    };
    // The last two: a phase in no circuit, open at its sending end and not
    // shown; the listing names the phases that are by their own letters.
    const Line lines[] = {{"transposed 3-phase line", {1, 1, 1}},
                          {"6-phase double circuit", {1, 1, 1, 2, 2, 2}},
                          {"3-phase circuit beside a phase of none", {1, 1, 1, 0}},
                          {"a phase of none between the circuit's", {1, 0, 1, 1}}};
    const double minFreq = 10, maxFreq = 1e5;
    const int perDecade = 2;
    std::vector<double> freqs;
    // Four decades with two points each and the end point make nine frequencies: 10, 31.6, 100 and
    // so on up to 1e5. They must match what the case asks for through MinFreq, MaxFreq and PtsDec.
    for (int k = 0; k <= 8; ++k)
        freqs.push_back(minFreq * std::pow(10.0, double(k) / perDecade));
    for (const Line& line : lines) {
        for (int type : {1, 0}) {
            testsupport::TempDir t;
            const QString p = verifyFolder(t);
            const int n = int(line.circuits.size());
            const std::string name = std::string(line.name) + (type ? ", PI" : ", Bergeron");
            LccCase c(n, 80.0, 50.0, 100.0);
            for (int i = 1; i <= n; ++i)
                c.addRow(i, 0.0, 1.6, 0.06, -9.0 + 3.0 * ((i - 1) % 3) + (i > 3 ? 1.5 : 0), i > 3 ? 32 : 24,
                         i > 3 ? 22 : 14);
            c.d().ModelType = uint8_t(type);
            c.d().Transposed = n == 3 ? 1 : 0;
            ASSERT_FALSE(c.write(p, "LCC1").isEmpty()) << name;
            TSectionData s = c.d().ToSectionRecord();
            RecordingFitServices services;
            std::string failure;
            QJsonObject in;
            QByteArray punch;
            if (type == 1) {
                TPiModel pi;
                ASSERT_TRUE(MakePiModel(s, nullptr, services, pi, failure)) << failure;
                punch = QByteArray::fromStdString(pi.Text);
                in["z"] = complexRows(pi.PiSeries, n);
                in["y"] = complexRows(pi.PiShunt, n);
                in["km"] = pi.LengthM / 1000.0;
                in["f0"] = pi.Frequency;
            } else {
                TBergeronModel bergeron;
                ASSERT_TRUE(MakeBergeronModel(s, nullptr, services, bergeron, failure)) << failure;
                punch = QByteArray::fromStdString(bergeron.Text);
                // The script gets the modes as card text here, so it starts from the digits that
                // the engine reads too. The transformation is passed as numbers from the matrix in
                // memory.
                in["punch"] = QString::fromStdString(bergeron.Text);
                in["ti"] = complexRows(bergeron.ModalTransform, n);
                in["km"] = bergeron.LengthM / 1000.0;
            }
            // The scan includes the model by its file name, so the text has to lie beside the case
            // as LCC1.pch. The power-frequency tests put it into DataString instead.
            putFile(p + "LCC1.pch", punch);
            TVerify v(n);
            setCircuits(v, line.circuits);
            v.MinFreq = minFreq;
            v.MaxFreq = maxFreq;
            v.PtsDec = perDecade;
            v.PowFreq = 50;
            TVerifyCases cases(*c.lcc, v, c.ui);
            ASSERT_TRUE(cases.WriteVerifyLMFS(p + "LCC1.lib")) << name;
            std::string out;
            ASSERT_EQ(runStandIn(p + "xVerify.dat", out), 0) << out;
            // Counts the phases that belong to a circuit, for {1, 0, 1, 1} three of four. The
            // results are sized by this number, and CircuitPhases has to arrive at the same one
            // for the reading to succeed.
            const int nph = n - int(std::count(line.circuits.begin(), line.circuits.end(), 0));
            TScanResults r(nph);
            QStringList box;
            const QByteArray lis = fileBytes(p + "xVerify.lis");
            ASSERT_TRUE(ReadScanListingText(lis, p + "xVerify.lis", CircuitPhases(v), r, box))
                << name << ": " << box.join('|').toStdString() << "\n" << lis.left(2000).toStdString();
            // The last phase shown must keep its number on the line. For {1, 1, 1, 0} that is 4 -
            // 1 = 3, and for {1, 0, 1, 1} it is 4, although three phases are shown in both.
            EXPECT_EQ(r.PhaseNumber(nph), int(line.circuits.size()) - (line.circuits.back() == 0 ? 1 : 0)) << name;

            // The oracle: the exact line from lcc-params on the section itself
            // (not on the cards the case copied), the model from its own numbers.
            testsupport::writeFile((p + "exact.case").toStdString(), WriteSectionText(s));
            QJsonArray circ, fs;
            for (int cc : line.circuits)
                circ.append(cc);
            for (double f : freqs)
                fs.append(f);
            in["circuits"] = circ;
            in["freqs"] = fs;
            in["tool"] = QString::fromStdString(lccParamsTool());
            in["section"] = p + "exact.case";
            putFile(p + "in.json", QJsonDocument(in).toJson());
            std::string json;
            ASSERT_EQ(testsupport::runCommand({"/usr/bin/python3",
                                               (testsupport::sourceDir() / "tests/tools/verify_scan_ref.py").string(),
                                               (p + "in.json").toStdString()},
                                              &json, false),
                      0)
                << json;
            const QJsonObject ref = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
            const int groups = n > 5 ? 3 : 2;
            for (int g = 0; g < groups; ++g)
                for (int k = 1; k <= nph; ++k) {
                    // Groups count from 0 and phases from 1, while the arrays of the script count
                    // both from 0, hence the k - 1 below. The length is asserted first because the
                    // loop indexes up to the number of frequencies.
                    const std::vector<TScanPoint>& pts = r.Points(g, k);
                    ASSERT_EQ(pts.size(), freqs.size()) << name << " group " << g << " phase " << k;
                    for (size_t i = 0; i < freqs.size(); ++i) {
                        const std::string what = name + " group " + std::to_string(g) + " phase " +
                                                 std::to_string(k) + " at " + std::to_string(freqs[i]) + " Hz";
                        expectRel(pts[i].Freq, freqs[i], what + " frequency");
                        expectRel(pts[i].Exact, ref["exact"][g][int(i)][k - 1].toDouble(), what + " exact");
                        expectRel(pts[i].Model, ref["model"][g][int(i)][k - 1].toDouble(), what + " model");
                    }
                }
            // The third group exists for a pair of circuits, which among these lines only the
            // six-phase one has. The comparison works both ways: the group must be there for it
            // and empty for the others.
            EXPECT_TRUE(r.Points(2, 1).empty() == (n <= 5)) << name;
            // At the lowest frequency a short line's model and exact line
            // agree (an open phase between the driven ones parts them more).
            if (line.circuits[1] != 0) {
                EXPECT_NEAR(r.Points(1, 1).front().Model / r.Points(1, 1).front().Exact, 1.0, 1e-2) << name;
            }
        }
    }
}

TEST(lcc_verify, FrequencyScanOfAnUnreadableModelFailsTheReading)
{
    testsupport::TempDir t;
    const QString p = verifyFolder(t);
    LccCase c(3, 80.0, 50.0, 100.0);
    for (int i = 1; i <= 3; ++i)
        c.addRow(i, 0.0, 1.6, 0.06, -3.0 + 3.0 * i, 24, 14);
    c.d().ModelType = 1;
    c.d().Transposed = 1;
    ASSERT_FALSE(c.write(p, "LCC1").isEmpty());
    TVerify v(3);
    setCircuits(v, {1, 1, 1});
    v.MinFreq = 10;
    v.MaxFreq = 1000;
    v.PtsDec = 1;
    v.PowFreq = 50;
    TVerifyCases cases(*c.lcc, v, c.ui);
    // The case is written once and refers to the model by its file name. The loop below can
    // therefore swap the contents of LCC1.pch without writing the case again.
    ASSERT_TRUE(cases.WriteVerifyLMFS(p + "LCC1.lib"));
    const char* models[] = {
        " 1IN_001OUT001            ohms   mH   uF\r\n",                                   // words for numbers
        "-1IN_001OUT001              0.03  300.\r\n",                                      // a mode card cut short
        "",                                                                                // an empty punch
    };
    for (const char* model : models) {
        putFile(p + "LCC1.pch", model);
        std::string out;
        // The engine ends with code 0 although it could not read the model. The exit code does not
        // show the failure, so the reader of the listing has to find the error mark.
        ASSERT_EQ(runStandIn(p + "xVerify.dat", out), 0) << out;
        const QByteArray lis = fileBytes(p + "xVerify.lis");
        EXPECT_TRUE(lis.contains("ERROR/ERROR/ERROR")) << model;
        TScanResults r(3);
        QStringList box;
        EXPECT_FALSE(ReadScanListingText(lis, "xVerify.lis", 3, r, box)) << model;
        EXPECT_EQ(box, (QStringList{"Error condition found in LIS file.", "xVerify.lis", "Error found near line 2."}))
            << model;
    }
}
