// The line check: the benchmark cases written around a selection's cards
// (goldens), the set-up's refusals, a coupled PI section run through the
// engine stand-in and its sequence values against their closed forms, the
// units of the result, the report, and damaged listings.
#include "runs/casetools/LineCheck.h"

#include "deck/ZodFile.h"
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "services/CardFields.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>

namespace rz {
namespace {

namespace fs = std::filesystem;

fs::path goldenDir() { return testsupport::sourceDir() / "tests" / "runs" / "casetools" / "golden"; }

// The text against a reviewed file; RZ_UPDATE_GOLDEN=1 writes it instead.
void expectGolden(const std::string& text, const std::string& name)
{
    const fs::path p = goldenDir() / name;
    if (qEnvironmentVariableIntValue("RZ_UPDATE_GOLDEN") == 1) {
        fs::create_directories(p.parent_path());
        testsupport::writeFile(p, text);
        return;
    }
    ASSERT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(text, testsupport::readFile(p)) << name;
}

TLineCheck record(int circuits)
{
    TLineCheck ld;
    ld.nc = circuits;
    ld.nph = 3 * circuits;
    ld.Freq = 50;
    ld.ExactPI = true;
    for (int e = 0; e < ld.nph; ++e) {
        const QChar phase(QLatin1Char('A').unicode() + e % 3);
        ld.iNode[size_t(e)] = {QStringLiteral("IN%1").arg(e / 3 + 1) + phase, uint8_t(e / 3 + 1)};
        ld.oNode[size_t(e)] = {QStringLiteral("OUT%1").arg(e / 3 + 1) + phase, uint8_t(e / 3 + 1)};
    }
    return ld;
}

const QByteArray kCards = "C a branch of the selection\r\n  IN1A  OUT1A        1.\r\n";

TEST(line_check, CaseFilesOfOneAndTwoCircuits)
{
    const TLineCheckCaseOptions opt{0, 50, 0.5};
    expectGolden(LineCheckCases(record(1), kCards, opt).toStdString(), "LineCheck1.dat");
    TLineCheck two = record(2);
    two.ExactPI = false;
    expectGolden(LineCheckCases(two, kCards, opt).toStdString(), "LineCheck2.dat");
}

TEST(line_check, TestsRunSelfBeforeMutualWithTheirPhasesAndAmplitudes)
{
    const QStringList lines =
        QString::fromLatin1(LineCheckCases(record(2), kCards, {})).split(QStringLiteral("\r\n"));
    QStringList titles;
    for (const QString& l : lines)
        if (l.startsWith(QLatin1String("C Testing")))
            titles << l;
    ASSERT_EQ(titles.size(), 12);
    EXPECT_EQ(titles[0], QStringLiteral("C Testing positive sequence (1) impedance."));
    EXPECT_EQ(titles[3], QStringLiteral("C Testing zero sequence (1) admittance."));
    EXPECT_EQ(titles[4], QStringLiteral("C Testing positive sequence mutual (1-2) impedance."));
    EXPECT_EQ(titles[9], QStringLiteral("C Testing positive sequence (2) admittance."));
    // The sources of each case: phase (columns 31-40), amplitude (11-20).
    std::vector<std::vector<std::pair<double, double>>> cases;
    for (const QString& l : lines) {
        if (l.startsWith(QLatin1String("BEGIN NEW DATA CASE")))
            cases.emplace_back();
        if (l.startsWith(QLatin1String("14SOUR_")))
            cases.back().emplace_back(l.mid(30, 10).toDouble(), l.mid(10, 10).toDouble());
    }
    ASSERT_GE(cases.size(), 12u);
    // Positive-sequence mutual impedance: six driven inputs 0, -120, -240, 0 ...
    const std::vector<std::pair<double, double>> posMutual{{0, 1}, {-120, 1}, {-240, 1}, {0, 1}, {-120, 1}, {-240, 1}};
    EXPECT_EQ(cases[4], posMutual);
    // Zero-sequence mutual admittance: all at 0, circuit 2 driven, circuit 1
    // held at ground by a source of 1E-20.
    ASSERT_EQ(cases[7].size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(cases[7][k].first, 0);
        EXPECT_EQ(cases[7][k].second, k < 3 ? 1E-20 : 1);
    }
    // A self impedance test of circuit 2 drives only its inputs; its self
    // admittance test holds circuit 1 at ground.
    EXPECT_EQ(cases[8].size(), 3u);
    ASSERT_EQ(cases[9].size(), 6u);
    EXPECT_EQ(cases[9][0].second, 1E-20);
    EXPECT_EQ(cases[9][3].second, 1);
}

TEST(line_check, TheSetUpRefusesWhatTheRecordCannotHold)
{
    struct Case {
        int rows;
        std::vector<const char*> circuits;
        int outputs;
        const char* freq;
        bool refused;
    };
    const Case cases[] = {
        {3, {"1", "1", "1"}, 3, "50", false},
        {6, {"1", "1", "1", "2", "2", "3"}, 6, "60", false},
        {10, {"1", "1", "1", "2", "2", "2", "3", "3", "3", "3"}, 10, "50", true},  // over 9 rows
        {1, {"4"}, 1, "50", true},                                                 // circuit outside 1..3
        {1, {"0"}, 1, "50", true},
        {4, {"1", "1", "1", "1"}, 4, "50", true},  // four conductors in a circuit
        {3, {"1", "1", "1"}, 2, "50", true},        // unequal counts
        {1, {"1"}, 1, "0", true},                   // frequency <= 0
        {1, {"1"}, 1, "-50", true},
        {1, {"x"}, 1, "50", true},  // not an integer
    };
    for (const Case& c : cases) {
        std::vector<TLineCheckRow> in, out;
        for (int r = 0; r < c.rows; ++r)
            in.push_back({QStringLiteral("N%1").arg(r), QString::fromLatin1(c.circuits[size_t(r)])});
        for (int r = 0; r < c.outputs; ++r)
            out.push_back({QStringLiteral("M%1").arg(r), QString::fromLatin1(c.circuits[size_t(std::min(r, c.rows - 1))])});
        TLineCheck ld;
        ld.Freq = 50;
        const QString msg = ReadLineCheckSetup(in, out, QString::fromLatin1(c.freq), true, ld);
        EXPECT_EQ(!msg.isEmpty(), c.refused) << c.rows << " " << c.freq << " " << msg.toStdString();
        if (c.refused) {
            EXPECT_EQ(ld.nph, 0);
        }
    }
}

// A LINEPI_3 section written by the deck writer, selected alone.
class PiBench {
public:
    ScriptedUiServices ui;
    CircuitDocument doc{ui};
    testsupport::TempDir dir;
    const double rs = 0.05, rm = 0.02, ls = 1.0, lm = 0.4, cs = 0.012, cm = -0.002, length = 10;

    PiBench()
    {
        auto* c = new TRorazodComp(ObjClass::Comp, &doc.RootList);
        doc.RootList.AddObject(c);
        c->Kind = 32;
        c->SupportName = QStringLiteral("LINEPI_3");
        c->NumPhases = 3;
        c->SetNodeCount(2);
        const char* names[2] = {"IN", "OUT"};
        for (int n = 0; n < 2; ++n) {
            TNode& node = *c->Nodes.GetItem(n);
            node.Position = QPoint(100 * n, 0);
            node.NumPhases = 3;
            node.PhaseIndex = 1;
            node.Enabled = true;
            node.DeckName = QString::fromLatin1(names[n]);
            node.UserNamed = true;
        }
        const double values[19] = {rs, rm, rs, rm, rm, rs, ls, lm, ls, lm, lm, ls, cs, cm, cs, cm, cm, cs, length};
        c->SetDataCount(19);
        for (int i = 0; i < 19; ++i)
            c->SetDataValue(i + 1, values[i]);
        c->Selected = true;
        doc.Settings.ResultDir = QString::fromStdString(dir.path().string()) + QLatin1Char('/');
        TZodFile zod(doc);
        EXPECT_TRUE(zod.WriteZodFile(folder() + QStringLiteral("LineCheckX.dat"), true, true, 0));
        ld = record(1);
        for (int e = 0; e < 3; ++e) {
            ld.iNode[size_t(e)].n = c->GetNodeName(1, e + 1, true);
            ld.oNode[size_t(e)].n = c->GetNodeName(2, e + 1, true);
        }
    }
    QString folder() const { return QString::fromStdString(dir.path().string()) + QLatin1Char('/'); }

    bool run(int assumption = laPIEquivalent)
    {
        TLineCheckRun r(ui);
        r.RunEngine = [](const QString& file, const QString&) {
            const std::string f = file.toStdString();
            std::string out;
            const int rc = testsupport::runCommand(
                {testsupport::python(), (testsupport::sourceDir() / "tests" / "standins" / "zod-standin").string(),
                 "DISK", f, f.substr(0, f.size() - 3), "-r"},
                &out);
            return rc == 0;
        };
        return r.Run(ld, folder(), {0, 0, 0}, assumption);
    }
    TLineCheck ld;
};

std::complex<double> c(TComplex z) { return {z.Re, z.Im}; }

TEST(line_check, ACoupledPiSectionGivesItsSequenceValuesThroughTheEngine)
{
    PiBench b;
    const bool ran = b.run();
    if (!ran && qEnvironmentVariableIsSet("H92DBG"))
        fs::copy(b.dir.path(), "/tmp/h92dbg", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ASSERT_TRUE(ran) << b.ui.messages().join(QLatin1Char(10)).toStdString();
    const double w = 2 * std::numbers::pi * 50;
    const std::complex<double> zs(b.rs * b.length, w * b.ls * 1e-3 * b.length);
    const std::complex<double> zm(b.rm * b.length, w * b.lm * 1e-3 * b.length);
    const std::complex<double> z1 = zs - zm, z0 = zs + 2.0 * zm;
    // Admittances as Y*1E6/omega: the capacitances in microfarads.
    const std::complex<double> c1(0, (b.cs - b.cm) * b.length), c0(0, (b.cs + 2 * b.cm) * b.length);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_LT(std::abs(c(b.ld.z[size_t(ZYIndex(1, 1, k))]) - z1), 1e-6 * std::abs(z1)) << k;
        EXPECT_LT(std::abs(c(b.ld.z[size_t(ZYIndex(0, 1, k))]) - z0), 1e-6 * std::abs(z0)) << k;
        EXPECT_LT(std::abs(c(b.ld.y[size_t(ZYIndex(1, 1, k))]) - c1), 1e-6 * std::abs(c1)) << k;
        EXPECT_LT(std::abs(c(b.ld.y[size_t(ZYIndex(0, 1, k))]) - c0), 1e-6 * std::abs(c0)) << k;
    }
    EXPECT_LT(std::abs(c(b.ld.zm[size_t(ZYIndex(1, 1, 1))]) - z1), 1e-6 * std::abs(z1));
    EXPECT_LT(std::abs(c(b.ld.ym[size_t(ZYIndex(0, 1, 1))]) - c0), 1e-6 * std::abs(c0));
    // The engine's by-products of this run are gone, the listing stays.
    EXPECT_TRUE(fs::exists(b.dir / "LineCheck.lis"));
}

// A double-circuit line as one coupled PI section of six conductors: the
// blocks of each circuit and between the circuits are circulant, so that
// the sequence values of every block are exact, the oracle being the
// symmetrical components of the blocks (lambda = c0 + c1 a^-1 + c2 a^-2 for
// the positive and c0 + c1 + c2 for the zero sequence of a block whose first
// row is c).
class DoubleCircuitBench {
public:
    ScriptedUiServices ui;
    testsupport::TempDir dir;
    // First rows of the blocks: R [ohm], L [mH], C [uF] of a circuit and
    // between the circuits (row: circuit 1, column: circuit 2).
    const std::array<double, 3> rs{3, 1, 1}, ls{120, 50, 50}, cs{1.2, -0.2, -0.2};
    const std::array<double, 3> rm{0.9, 0.8, 0.7}, lm{45, 40, 35}, cm{-0.14, -0.1, -0.06};

    static double block(const std::array<double, 3>& self, const std::array<double, 3>& mutual, int a, int b)
    {
        const int ca = a / 3, cb = b / 3, ka = a % 3, kb = b % 3;
        if (ca == cb)
            return self[size_t((kb - ka + 3) % 3)];
        // The block under the diagonal is the transpose of the one above.
        return ca < cb ? mutual[size_t((kb - ka + 3) % 3)] : mutual[size_t((ka - kb + 3) % 3)];
    }
    static QString field(double x) { return FormatCardReal(6, false, false, x); }

    DoubleCircuitBench()
    {
        ld = record(2);
        QByteArray cards = "C a double-circuit line as one coupled PI section\r\n";
        for (int a = 0; a < 6; ++a) {
            QString line = QString::number(a + 1) + QLatin1Char(' ') + ld.iNode[size_t(a)].n.leftJustified(6) +
                           ld.oNode[size_t(a)].n.leftJustified(6) + QString(12, QLatin1Char(' '));
            int inLine = 0;
            for (int b = 0; b <= a; ++b) {
                if (inLine == 3) {
                    cards += line.toLatin1() + "\r\n";
                    line = QString(26, QLatin1Char(' '));
                    inLine = 0;
                }
                line += field(block(rs, rm, a, b)) + field(block(ls, lm, a, b)) + field(block(cs, cm, a, b));
                ++inLine;
            }
            cards += line.toLatin1() + "\r\n";
        }
        testsupport::writeFile(dir / "LineCheckX.dat", cards.toStdString());
    }
    QString folder() const { return QString::fromStdString(dir.path().string()) + QLatin1Char('/'); }
    bool run()
    {
        TLineCheckRun r(ui);
        r.RunEngine = [](const QString& file, const QString&) {
            const std::string f = file.toStdString();
            return testsupport::runCommand({testsupport::python(),
                                            (testsupport::sourceDir() / "tests" / "standins" / "zod-standin").string(),
                                            "DISK", f, f.substr(0, f.size() - 3), "-r"}) == 0;
        };
        return r.Run(ld, folder(), {0, 0, 0}, laPIEquivalent);
    }
    // The sequence value (s 1 positive, 0 zero) of a circulant block.
    static std::complex<double> lambda(const std::array<double, 3>& c, int s)
    {
        const std::complex<double> a = std::polar(1.0, -2 * std::numbers::pi / 3);
        return s == 0 ? std::complex<double>(c[0] + c[1] + c[2]) : c[0] + c[1] * a + c[2] * a * a;
    }
    TLineCheck ld;
};

// Two circuits: every self and mutual value is the line's own. The
// admittances are those of the line's admittance matrix: the circuit not
// driven is held at ground, and the mutual one is the current the grounded
// circuit takes per volt on the driven one (negative, as the matrix's
// off-diagonal entries of capacitances are).
TEST(line_check, ADoubleCircuitLineGivesItsOwnSelfAndMutualValues)
{
    DoubleCircuitBench b;
    ASSERT_TRUE(b.run()) << b.ui.messages().join(QLatin1Char('\n')).toStdString();
    const double w = 2 * std::numbers::pi * 50;
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s == 0 ? "zero sequence" : "positive sequence");
        auto z = [&](const std::array<double, 3>& r, const std::array<double, 3>& l) {
            return DoubleCircuitBench::lambda(r, s) + std::complex<double>(0, w * 1e-3) * DoubleCircuitBench::lambda(l, s);
        };
        const std::complex<double> zSelf = z(b.rs, b.ls), zMutual = z(b.rm, b.lm);
        // As Y·1E6/omega: the capacitances in microfarads, times j.
        const std::complex<double> cSelf = std::complex<double>(0, 1) * DoubleCircuitBench::lambda(b.cs, s);
        const std::complex<double> cMutual = std::complex<double>(0, 1) * DoubleCircuitBench::lambda(b.cm, s);
        for (int a = 1; a <= 2; ++a) {
            EXPECT_LT(std::abs(c(b.ld.zm[size_t(ZYIndex(s, a, a))]) - zSelf), 1e-3 * std::abs(zSelf)) << a;
            EXPECT_LT(std::abs(c(b.ld.ym[size_t(ZYIndex(s, a, a))]) - cSelf), 1e-6 * std::abs(cSelf)) << a;
            for (int k = 1; k <= 3; ++k) {
                EXPECT_LT(std::abs(c(b.ld.z[size_t(ZYIndex(s, a, k))]) - zSelf), 1e-3 * std::abs(zSelf)) << a << k;
                EXPECT_LT(std::abs(c(b.ld.y[size_t(ZYIndex(s, a, k))]) - cSelf), 1e-6 * std::abs(cSelf)) << a << k;
            }
        }
        EXPECT_LT(std::abs(c(b.ld.zm[size_t(ZYIndex(s, 1, 2))]) - zMutual), 1e-3 * std::abs(zMutual))
            << c(b.ld.zm[size_t(ZYIndex(s, 1, 2))]) << " " << zMutual;
        EXPECT_LT(std::abs(c(b.ld.ym[size_t(ZYIndex(s, 1, 2))]) - cMutual), 1e-6 * std::abs(cSelf))
            << c(b.ld.ym[size_t(ZYIndex(s, 1, 2))]) << " " << cMutual;
    }
}

TEST(line_check, UnitsScaleTheShownValues)
{
    TLineCheck ld = record(1);
    ld.z[size_t(ZYIndex(1, 1, 1))] = {10, 20};
    ld.y[size_t(ZYIndex(1, 1, 1))] = {0, 0.5};
    TLineCheckUnits u;
    u.Scale = 1;
    u.Factor = QStringLiteral("10");
    u.Apply(50);
    EXPECT_EQ(u.ImpedanceUnit(), QStringLiteral("ohm/km"));
    EXPECT_EQ(u.AdmittanceUnit(), QStringLiteral("uF/km"));
    TLineCheckGrid g = PerConductorGrid(ld, ld.z, 1, false, u, false);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0], (QStringList{"ohm/km", "Z_A", "Z_B", "Z_C"}));
    EXPECT_EQ(g[1][1], QString::fromStdString(FormatComplex(6, {1, 2}, false)));
    u.Scale = 0;
    u.Admittance = 2;  // uS: times 2 pi f
    u.Apply(50);
    g = PerConductorGrid(ld, ld.y, 1, true, u, false);
    EXPECT_EQ(g[0][0], QStringLiteral("uS"));
    EXPECT_EQ(g[1][1], QString::fromStdString(FormatComplex(6, {0, 0.5 * 2 * std::numbers::pi * 50}, false)));
    u.Scale = 2;
    u.Factor = QStringLiteral("abc");  // not a number: factor 1
    u.Apply(50);
    EXPECT_EQ(u.sf, 1);
    const TLineCheckGrid seq = SequenceGrid(ld, ld.zm, 1, false, u, true);
    EXPECT_EQ(seq[0], (QStringList{u.ImpedanceUnit(), "Line1", "Line2", "Line3"}));
    EXPECT_TRUE(seq[1][2].isEmpty());  // beyond the circuits
}

TEST(line_check, ReportOfTwoCircuits)
{
    TLineCheck ld = record(2);
    for (int s = 0; s < 2; ++s)
        for (int a = 1; a <= 2; ++a)
            for (int b = 1; b <= 3; ++b) {
                const double v = 100 * s + 10 * a + b;
                ld.z[size_t(ZYIndex(s, a, b))] = {v / 100, v / 10};
                ld.y[size_t(ZYIndex(s, a, b))] = {0, v / 1000};
                ld.zm[size_t(ZYIndex(s, a, b))] = {v / 50, -v / 20};
                ld.ym[size_t(ZYIndex(s, a, b))] = {v / 1e5, v / 1e4};
            }
    TLineCheckUnits u;
    u.Apply(50);
    expectGolden(LineCheckReport(ld, u, true).toStdString(), "LineCheckReport.txt");
}

TEST(line_check, CutAndDamagedListingsGiveMessages)
{
    PiBench b;
    ASSERT_TRUE(b.run());
    QFile f(QString::fromStdString((b.dir / "LineCheck.lis").string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    struct Damage {
        const char* what;
        std::function<QByteArray(QByteArray)> make;
        const char* message;
    };
    const int voltages = good.indexOf("Begin steady-state printout of Drel output variables.");
    ASSERT_GT(voltages, 0);
    const Damage damages[] = {
        {"cut in a table", [&](QByteArray s) { return s.left(voltages + 80); }, "Unexpected end of LIS file."},
        {"error flag", [](QByteArray s) { return s.insert(0, "  ERROR/ERROR/ERROR\r\n"); },
         "Error condition found in LIS file."},
        {"renamed node", [](QByteArray s) { return s.replace("OUTB  ", "OUTX  "); }, "Unexpected node name encountered."},
        {"bad number", [](QByteArray s) { return s.replace("INA     ", "INA     x x x "); },
         "'x' is not a valid floating point value"},
    };
    for (const Damage& d : damages) {
        QByteArray text = d.make(good);
        QBuffer buf(&text);
        buf.open(QIODevice::ReadOnly);
        TLineCheck ld = b.ld;
        try {
            ReadLineCheckListing(buf, ld, laDistributed);
            ADD_FAILURE() << d.what << " read without a message";
        } catch (const ELineCheckError& e) {
            if (d.message) {
                EXPECT_EQ(e.Message, QString::fromLatin1(d.message)) << d.what;
            }
            EXPECT_GT(e.LinesRead, 0) << d.what;
        }
    }
    // Through the run: the box names the listing and the line; false.
    testsupport::writeFile(b.dir / "LineCheckX.dat", "");
    TLineCheckRun r(b.ui);
    r.RunEngine = [&](const QString&, const QString&) {
        testsupport::writeFile(b.dir / "LineCheck.lis", "  ERROR/ERROR/ERROR\r\n");
        return true;
    };
    EXPECT_FALSE(r.Run(b.ld, b.folder(), {}, laDistributed));
    ASSERT_FALSE(b.ui.messages().isEmpty());
    EXPECT_TRUE(b.ui.messages().back().contains(QStringLiteral("Error condition found in LIS file.")));
    EXPECT_TRUE(b.ui.messages().back().contains(QStringLiteral("Error found near line 1.")));
}

TEST(line_check, AFailedWriteRunsNothingAndOnlyTheRunsOwnFilesGo)
{
    PiBench b;
    // dum.dat there before the run stays; the one the run makes goes.
    testsupport::writeFile(b.dir / "dum.dat", "kept");
    int runs = 0;
    TLineCheckRun r(b.ui);
    r.RunEngine = [&](const QString&, const QString&) {
        ++runs;
        testsupport::writeFile(b.dir / "LineCheck.dbg", "x");
        return false;
    };
    EXPECT_FALSE(r.Run(b.ld, b.folder(), {}, laDistributed));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(fs::exists(b.dir / "dum.dat"));
    // A folder that cannot take the case file: nothing runs.
    TLineCheckRun r2(b.ui);
    r2.RunEngine = [&](const QString&, const QString&) { return ++runs, true; };
    EXPECT_FALSE(r2.Run(b.ld, b.folder() + QStringLiteral("missing/"), {}, laDistributed));
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace rz
