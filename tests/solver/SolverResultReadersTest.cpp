// The solver's plot files as other programs read them: every time and scan
// form through a stdlib Python reader written from the post-processor's
// documented PISA layout (names and types of every variable, the scan
// fields, abscissae, values), and a time file converted by Tessiva with the
// date of the run.
#include "SolverRunFixture.h"

#include "solver/CircuitRun.h"

#include "tests/support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace solver_result_readers_test {

using namespace solvertest;

namespace {

// The checks below lean on these numbers: 0.01 / 1e-4 makes 100 steps, and N1 before N2 is the
// order in which the names are expected.
const char* const kRc = "dt 1e-4\ntmax 0.01\nfreq 50\nV N1 0 10 0 50 -1\nR N1 N2 10\nC N2 0 1e-4\nPV N1 0\nPV N2 0\n";

// 14 Dec 2026, 03:04:05 UTC.
constexpr std::time_t kWhen = 1797217445;

// Every second step is recorded, so rows lie 2e-4 apart: steps 0, 2, ... 100 make 51 rows, the
// count and spacing the expected times are built from.
TRunSettings Time() {
    TRunSettings s;
    s.IPLOT = 2;
    return s;
}

// The RC network run with `s` on the fixed date, its plot file written as
// dir/case.pl4.
NetRun WriteRcFile(TRunSettings s, const std::filesystem::path& dir) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    NetRun r = MakeNetRun(kRc, s);
    // Has to be set before the run and the writing, since the tests compare the date in the file
    // with fixed text; UTC keeps that text the same on every machine.
    r.run->Settings.Now = kWhen;
    r.run->Execute();
    EXPECT_FALSE(r.run->Failed) << r.run->Log();
    WritePl4File(*r.run, dir / "case.pl4");
    // The run goes back to the caller so that its results in memory can be compared with what is
    // read from the file.
    return r;
}

// The reader's output is parsed as one JSON object. Output that does not parse gives an empty
// object, whose fields read as 0 or empty text.
QJsonObject ReadWithPython(const std::filesystem::path& file) {
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), (testsupport::sourceDir() / "tests/tools/pl4_pisa_read.py").string(), file.string()},
        &out, false);
    EXPECT_EQ(rc, 0) << out;
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

// One case: the settings to run, and the IHSPL4 value its file must carry: 0 for a time run, 2 for
// a linear scan, 3 for a logarithmic one.
struct Form {
    const char* name;
    TRunSettings settings;
    int ihspl4;
};

class PythonReader : public ::testing::TestWithParam<Form> {};

} // namespace

TEST_P(PythonReader, NamesTypesScanFieldsAbscissaeAndValues) {
    const Form& f = GetParam();
    const TRunSettings& s = f.settings;
    testsupport::TempDir dir;
    NetRun r = WriteRcFile(s, dir.path());
    const QJsonObject j = ReadWithPython(dir / "case.pl4");
    const int c = r.run->OutputCount;
    const bool scan = s.SimType == 1;
    // Columns each output takes. With Output 3 it is 4, so columns 0 to 3 belong to N1 and 4 to 7
    // to N2, which k / a tells apart below.
    const int a = scan ? ScanValuesPerOutput(s.Output) : 1;
    EXPECT_EQ(j["TIME19"].toString(), "14-Dec-26  03.04.05");
    EXPECT_EQ(j["NUMINT"].toInt(), 15);
    EXPECT_EQ(j["JGABOR"].toInt(), 0);
    EXPECT_EQ(j["KOMPL4"].toInt(), 0);
    EXPECT_EQ(j["NENERG"].toInt(), 0);
    EXPECT_EQ(j["IHSPL4"].toInt(), f.ihspl4);
    EXPECT_EQ(j["MODHFS"].toInt(), scan ? s.Output : 0);
    ASSERT_EQ(j["NUMVAR"].toInt(), c);
    QJsonArray list4;
    for (int k = 0; k < c; ++k) {
        EXPECT_EQ(j["codes"][k].toString(), "   4") << k;
        EXPECT_EQ(j["VTYPE"][k].toInt(), 4) << k;
        EXPECT_EQ(j["BUS1"][k].toString(), k / a == 0 ? "N1    " : "N2    ") << k;
        EXPECT_EQ(j["BUS2"][k].toString(), "      ") << k;
        // Variables are numbered from 1 here, and as each has type 4, LIST4 names them all and the
        // other two lists stay empty.
        list4.append(k + 1);
    }
    EXPECT_EQ(j["LIST4"].toArray(), list4);
    EXPECT_TRUE(j["LIST8"].toArray().isEmpty());
    EXPECT_TRUE(j["LIST9"].toArray().isEmpty());

    const QJsonArray t = j["TPOINT"].toArray();
    const QJsonArray y = j["YDATA"].toArray();
    // A logarithmic scan has the exponent as abscissa, so 10 to 1000 Hz reads as 1 to 3; a linear
    // scan has the frequency itself.
    std::vector<double> want;
    if (scan)
        for (double fr : ScanFrequencies(s))
            want.push_back(s.Fnpd >= 1 ? std::log10(fr) : fr);
    else
        for (int i = 0; i <= 50; ++i)
            want.push_back(2e-4 * i);
    // Both sizes must hold before the loop, which indexes the two arrays together.
    ASSERT_EQ(t.size(), static_cast<qsizetype>(want.size()));
    ASSERT_EQ(y.size(), t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const double x = want[static_cast<std::size_t>(i)];
        // The tolerance is relative above 1 and absolute below: 0.005 at 500 Hz, 1e-5 for the
        // times, well under their spacing of 2e-4.
        EXPECT_NEAR(t[i].toDouble(), x, 1e-5 * std::max(1.0, std::fabs(x))) << i;
        // Results are stored row by row: with 8 columns, row 2 column 3 is element 19. Narrowed
        // back to float, the value must match exactly.
        for (int k = 0; k < c; ++k)
            EXPECT_EQ(static_cast<float>(y[i][k].toDouble()), r.run->Results[static_cast<std::size_t>(i * c + k)])
                << i << " " << k;
    }
}

// The names become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(Files, PythonReader,
                         ::testing::Values(Form{"Time", Time(), 0}, Form{"LinearAbs", ScanSettings(50, 500, 50, 0, 0), 2},
                                           Form{"LinearAbsAng", ScanSettings(50, 500, 50, 0, 1), 2},
                                           Form{"LogReIm", ScanSettings(10, 1000, 0, 10, 2), 3},
                                           Form{"LogAll", ScanSettings(10, 1000, 0, 10, 3), 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Solver_resultReaders, TessivaConvertsATimeFileWithTheRunsDate) {
    testsupport::TempDir dir;
    WriteRcFile(Time(), dir.path());
    std::string out;
    ASSERT_EQ(testsupport::runCommand({(testsupport::binaryDir() / "converter/tessiva").string(),
                                       (dir / "case.pl4").string(), "ASCII", "1999"},
                                      &out),
              0)
        << out;
    const std::string cfg = testsupport::readFile(dir / "case.cfg");
    // The first sample's and the trigger's date and time.
    const std::string stamp = "14/12/2026,03:04:05.000000";
    // The second search starts one character after the first match, so it can only succeed on
    // another occurrence.
    const std::size_t first = cfg.find(stamp);
    ASSERT_NE(first, std::string::npos) << cfg;
    EXPECT_NE(cfg.find(stamp, first + 1), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("5000"), std::string::npos) << cfg; // 1 / (2 x 1e-4) samples a second
}

}  // namespace solver_result_readers_test
