// The engine data case of a BCTRAN transformer: goldens of the cases, and
// every field read back by its columns (bctran_case_read.py) against the
// values worked out here from the test data.
#include "transformers/bctran/BctranRun.h"

#include "solver/elements/transformers/SolverBCTRAN.h"
#include "transformers/TransformerChecks.h"
#include "transformers/bctran/BctranPunch.h"
#include "numerics/SymmetricSpread.h"

#include "tests/support/TestFiles.h"
#include "tests/transformers/bctran/BctranFixture.h"

#include "model/ObjectXml.h"

#include <QJsonArray>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <random>

using namespace rz;
using namespace rz::transformers;
using namespace testsupport;

namespace {

// Follows a BCTRAN transformer's test data along two roads: the data case that TBctranRun writes
// for the engine, and the matrices that solver::BuildMatrices makes for the built-in element.
// Tests load the fixture's TwoWindingYd or ThreeWinding data, change a few fields and then read
// the result back, often through a Python script that parses the written file. Impossible data
// stand in one table, kRefusals, which two tests walk to see that CheckBctranData and both roads
// report the same fault. The remaining tests cover the punch reader, XML loading, messages and
// seeded random transformers.
struct Case {
    const char* name;
    std::function<void(TBctranData&)> setup;
};

// A case's name is also the name of its golden file, so renaming one means renaming the other. The
// setups are chosen to reach the branches of checkFields: delta closed or not, one phase, the core
// inside or outside, resistances given, and an autotransformer converted here or left to the
// engine.
const Case kCases[] = {
    {"two_yd_closed_delta", [](TBctranData& d) {
         test::TwoWindingYd(d);
         d.ClosedDelta = true;
     }},
    {"two_yd", [](TBctranData& d) { test::TwoWindingYd(d); }},
    {"two_one_phase", [](TBctranData& d) {
         test::TwoWindingYd(d);
         // NumPhases is a choice, not a count: 0 stands for one phase. ClosedDelta stays set
         // although no winding is in delta, and the case must then carry delta 0.
         d.NumPhases = 0;
         d.Windings[1].Coupl = 1;
         d.Windings[1].Shift = 0;
         d.ClosedDelta = true;
     }},
    {"three_lm_outside_zero", [](TBctranData& d) {
         test::ThreeWinding(d);
         d.CoreOutside = 1;
         // These two count windings from 0 while the case counts from 1, so 1 and 2 must be read
         // back as 2 and 3.
         d.ExcitationAt = 1;
         d.ConnectAt = 2;
         d.ClosedDelta = true;
     }},
    {"three_lm_rm_outside_res", [](TBctranData& d) {
         test::ThreeWinding(d);
         d.CoreOutside = 2;
         d.CoreType = 1;
         d.OutputAR = true;
         d.HasZeroShort = false;
         d.HasZeroOpen = false;
         // With given resistances each winding card carries its own value, and the flag on the
         // short-circuit cards that otherwise asks for them from the losses must read 0.
         d.ResistancesGiven = true;
         d.Resistances = {0.35, 0.12, 0.004};
     }},
    {"auto_two", [](TBctranData& d) {
         test::TwoWindingYd(d);
         // The rows are kV, MVA, coupling and shift; coupling 0 on the first winding makes the
         // autotransformer. At 220/110 kV the conversion factor is (220 / 110)^2 = 4, so the
         // zero-sequence 9 % set below must appear as 36 %.
         d.Windings[0] = {220, 40, 0, 0};
         d.Windings[1] = {110, 40, 1, 0};
         d.Short0[0] = {9, 40, 0};
         d.HasZeroShort = true;
     }},
    {"auto_two_by_engine", [](TBctranData& d) {
         test::TwoWindingYd(d);
         d.Windings[0] = {220, 40, 0, 0};
         d.Windings[1] = {110, 40, 1, 0};
         // The same autotransformer with the conversion left to the engine: the short-circuit card
         // must hold the test values as typed, while the first winding's voltage is still that of
         // the series part.
         d.AutoByZod = true;
     }},
    {"auto_three", [](TBctranData& d) {
         test::ThreeWinding(d);
         d.Windings[0].Coupl = 0;
     }},
};

QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

void expectNear(double got, double want, const std::string& what)
{
    // The tolerance is 1e-6 absolute up to a magnitude of 1 and relative above it: a wanted 40000
    // may be off by 0.04, which leaves room for the limited width of the fields.
    EXPECT_NEAR(got, want, 1e-6 * std::max(1.0, std::abs(want))) << what;
}

// What the cards must hold, worked out from the test data.
void checkFields(const TRorazodBCTRAN& t, const QJsonObject& o)
{
    const TBctranData& d = t.Data;
    const int windings = d.WindingCount(), phases = d.Phases();
    const double r3 = std::sqrt(3.0);
    // The test at rated voltage is the row at exactly 100 %; without such a row the first one
    // stands in.
    auto rated = [](const auto& rows) {
        for (const auto& r : rows)
            if (r.Vpc == 100)
                return r;
        return rows[0];
    };
    const QJsonObject ex = o["excitation"].toObject();
    // Excitation data refer to the rating of the winding the test was made at, which need not be
    // the primary.
    const double spos = d.Windings[d.ExcitationAt].MVA;
    const auto pos = rated(d.Open1);
    EXPECT_EQ(ex["windings"].toInt(), windings);
    expectNear(ex["freq"].toDouble(), d.Freq, "freq");
    expectNear(ex["spos"].toDouble(), spos, "spos");
    // With the core inside, the case holds the measured current. With the magnetising branch
    // outside, only the loss current is left: kW / (MVA * 10) in percent, so 40 kW on 40 MVA gives
    // 0.1 %, and the factor 1.00001 holds it just above the losses. With the losses outside too,
    // current and losses both shrink to a thousandth.
    const double iex = d.CoreOutside == 0 ? pos.Ipc : d.CoreOutside == 1 ? pos.kW / (spos * 10) * 1.00001 : pos.Ipc / 1000;
    const double lex = d.CoreOutside == 2 ? pos.kW / 1000 : pos.kW;
    expectNear(ex["iexpos"].toDouble(), iex, "iexpos");
    expectNear(ex["lexpos"].toDouble(), lex, "lexpos");
    if (d.HasZeroOpen) {
        const QJsonArray z = ex["zero"].toArray();
        ASSERT_EQ(z.size(), 3);
        expectNear(z[0].toDouble(), rated(d.Open0).Ipc, "iexzero");
        // The zero-sequence test uses the same base power as the positive one.
        expectNear(z[1].toDouble(), spos, "szero");
        expectNear(z[2].toDouble(), rated(d.Open0).kW, "lexzero");
    } else {
        // Without a zero-sequence test the fields must be absent, not zero.
        EXPECT_TRUE(ex["zero"].isNull());
    }
    const QJsonArray flags = ex["flags"].toArray();
    // A single-phase unit gets 1 here whatever its core type is.
    EXPECT_EQ(flags[0].toInt(), d.CoreType == 0 || phases == 1 ? 1 : 0);
    EXPECT_EQ(flags[1].toInt(), d.ExcitationAt + 1);
    EXPECT_EQ(flags[2].toInt(), d.ConnectAt + 1);
    // The flag is inverted: asking for the [A] and [R] output writes 0.
    EXPECT_EQ(flags[3].toInt(), d.OutputAR ? 0 : 1);

    const QJsonArray ws = o["windings"].toArray();
    ASSERT_EQ(ws.size(), windings);
    for (int w = 1; w <= windings; ++w) {
        const QJsonObject c = ws[w - 1].toObject();
        const auto& wd = d.Windings[size_t(w - 1)];
        // A delta winding carries the full line voltage and the others the phase voltage. An
        // autotransformer's first winding is only the series part between the two terminals:
        // 220/110 kV gives (220 - 110) / 1.732 = 63.51 kV.
        const double vrat = wd.Coupl == 2 ? wd.kV : w == 1 && wd.Coupl == 0 ? (wd.kV - d.Windings[1].kV) / r3 : wd.kV / r3;
        EXPECT_EQ(c["number"].toInt(), w);
        expectNear(c["vrat"].toDouble(), vrat, "vrat " + std::to_string(w));
        expectNear(c["r"].toDouble(), d.ResistancesGiven ? d.Resistances[size_t(w - 1)] : 0, "r");
        const QJsonArray nodes = c["nodes"].toArray();
        ASSERT_EQ(nodes.size(), phases);
        for (int k = 1; k <= phases; ++k) {
            // Each phase has a pair of nodes, the two ends of the winding, and their order matters
            // because it fixes the polarity.
            EXPECT_EQ(nodes[k - 1].toArray()[0].toString().toStdString(), t.GetWindingNodeName(k, w, true));
            EXPECT_EQ(nodes[k - 1].toArray()[1].toString().toStdString(), t.GetWindingNodeName(k, w, false));
        }
    }

    // Zero means no closed delta. Only a three-phase unit with ClosedDelta set can have one, and
    // with several delta windings the last is named.
    int delta = 0;
    if (phases == 3 && d.ClosedDelta)
        for (int w = 1; w <= windings; ++w)
            if (d.Windings[size_t(w - 1)].Coupl == 2)
                delta = w;
    const QJsonArray ss = o["shorts"].toArray();
    ASSERT_EQ(ss.size(), windings == 3 ? 3 : 1);
    // Only the first winding's coupling decides, and AutoByZod switches the conversion off.
    const bool autoConverted = d.Windings[0].Coupl == 0 && !d.AutoByZod;
    const double v1 = d.Windings[0].kV, v2 = d.Windings[1].kV, dv = v1 - v2;
    // The index n runs through the pairs 1-2, 1-3 and 2-3, which is also the order of the rows in
    // Short1 and Short0.
    int n = 0;
    for (int i = 1; i < windings; ++i)
        for (int j = i + 1; j <= windings; ++j, ++n) {
            const QJsonObject c = ss[n].toObject();
            const auto& s1 = d.Short1;
            const auto& s0 = d.Short0;
            // These are the values as typed; they stand for every pair without a conversion, the
            // pair 2-3 of an autotransformer among them.
            double p = s1[size_t(n)].kW, zp = s1[size_t(n)].Zpc, z0 = s0[size_t(n)].Zpc;
            if (autoConverted && i == 1 && j == 2) {
                // The typed values refer to the terminals and the card to the series winding of v1
                // - v2, so impedance and losses grow with the square of the voltage ratio: 4 for
                // 220/110 kV.
                const double k = std::pow(v1 / dv, 2);
                p = k * s1[0].kW;
                zp = k * s1[0].Zpc;
                z0 = k * s0[0].Zpc;
            } else if (autoConverted && i == 1 && j == 3) {
                // Per unit on the card's own test power, resistance and
                // reactance each combined for itself.
                auto f = [&](double a, double b, double c3) { return a * v1 * v2 / (dv * dv) + b * v1 / dv - c3 * v2 / dv; };
                // With v1 = 220 and v2 = 110 the combination f becomes 2a + 2b - c, so 10, 20 and
                // 15 % give 45 %. It is valid only when all three are on one base, here the power
                // of test 1-3.
                const double s13 = s1[1].MVA;
                double r[3], x[3];
                for (int k = 0; k < 3; ++k) {
                    const double on = s13 / s1[size_t(k)].MVA;
                    // The losses over the test power are the resistance in per unit on that power,
                    // and the factor on moves it to the common base.
                    r[k] = s1[size_t(k)].kW / (1000 * s1[size_t(k)].MVA) * on;
                    const double z = s1[size_t(k)].Zpc / 100 * on;
                    // The test gives the magnitude of the impedance; the reactance is what remains
                    // beside the resistance. Combining magnitudes directly would mix the two.
                    x[k] = std::sqrt(z * z - r[k] * r[k]);
                }
                const double rc = f(r[0], r[1], r[2]), xc = f(x[0], x[1], x[2]);
                p = rc * 1000 * s13;
                zp = 100 * std::hypot(xc, rc);
                const double q13 = s0[1].MVA;
                // The zero sequence is combined from the impedances as they are, with no split
                // into resistance and reactance, each first brought to the power of its own test
                // 1-3.
                z0 = f(s0[0].Zpc * q13 / s0[0].MVA, s0[1].Zpc, s0[2].Zpc * q13 / s0[2].MVA);
            }
            const std::string what = std::to_string(i) + std::to_string(j);
            EXPECT_EQ(c["i"].toInt(), i);
            EXPECT_EQ(c["j"].toInt(), j);
            expectNear(c["pij"].toDouble(), p, "pij " + what);
            expectNear(c["zpos"].toDouble(), zp, "zpos " + what);
            expectNear(c["spos"].toDouble(), s1[size_t(n)].MVA, "spos " + what);
            if (phases == 1) {
                EXPECT_TRUE(c["zero"].isNull());
            } else {
                const QJsonArray z = c["zero"].toArray();
                ASSERT_EQ(z.size(), 2);
                // Without a zero-sequence short-circuit test the positive-sequence values are
                // repeated, and for an autotransformer these are the converted ones.
                expectNear(z[0].toDouble(), d.HasZeroShort ? z0 : zp, "zzero " + what);
                expectNear(z[1].toDouble(), d.HasZeroShort ? s0[size_t(n)].MVA : s1[size_t(n)].MVA, "szero " + what);
            }
            EXPECT_EQ(c["delta"].toInt(), delta);
            // A 1 has the winding resistances derived from the losses; given resistances need 0,
            // or they would be counted from both sources.
            EXPECT_EQ(c["res"].toInt(), d.ResistancesGiven ? 0 : 1);
        }
}

TEST(bctran_case, GoldensAndEveryFieldByItsColumns)
{
    TempDir dir;
    // With RZ_UPDATE_GOLDEN set the goldens are overwritten first, so the byte comparison then
    // passes by itself and only the field checks still judge the case.
    const bool update = std::getenv("RZ_UPDATE_GOLDEN") != nullptr;
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        test::BctranCircuit b;
        k.setup(b.comp->Data);
        TBctranRun run(&b.circuit.ui);
        const auto file = dir / (std::string(k.name) + ".dat");
        ASSERT_TRUE(run.WriteDataCase(*b.comp, Q(file)));
        const std::string bytes = readFile(file);
        const auto golden = sourceDir() / "tests" / "transformers" / "bctran" / "golden" / (std::string(k.name) + ".dat");
        if (update)
            writeFile(golden, bytes);
        // A byte comparison catches changes of spacing, order or comments that a reader working by
        // fields would let pass.
        EXPECT_EQ(bytes, readFile(golden));

        std::string out;
        ASSERT_EQ(runCommand({python(), (sourceDir() / "tests" / "tools" / "bctran_case_read.py").string(), file.string()},
                             &out, false),
                  0)
            << out;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
        ASSERT_FALSE(o.isEmpty()) << out;
        // The case must use CR LF line ends on every platform.
        EXPECT_TRUE(o["crlf"].toBool());
        checkFields(*b.comp, o);
    }
}

// An autotransformer's tests refer to its terminals. The engine's road (what
// a BCTRAN routine makes of the data case, xfmr_losses_ref.py) and the
// built-in element's give the same winding resistances, and those give back
// the losses of every test.
TEST(bctran_case, AutotransformerLossesByBothRoads)
{
    // The three cases cover one and three phases, two and three windings, and a tertiary in star
    // and in delta. In all of them both autotransformer windings have coupling 0.
    struct Auto {
        const char* name;
        std::function<void(TBctranData&)> setup;
    } cases[] = {
        {"two windings, 345/138 kV", [](TBctranData& d) {
             test::TwoWindingYd(d);
             d.Windings[0] = {345, 300, 0, 0};
             d.Windings[1] = {138, 300, 0, 0};
             d.Short1[0] = {12, 300, 600};
         }},
        {"three windings, one phase, 400/230/33 kV", [](TBctranData& d) {
             test::ThreeWinding(d);
             d.NumPhases = 0;
             d.Windings[0] = {400, 500, 0, 0};
             d.Windings[1] = {230, 500, 0, 0};
             d.Windings[2] = {33, 100, 1, 0};
             d.Short1[0] = {12, 500, 900};
             d.Short1[1] = {25, 100, 220};
             d.Short1[2] = {15, 100, 260};
         }},
        {"three windings, the tertiary in delta", [](TBctranData& d) {
             test::ThreeWinding(d);
             d.Windings[0].Coupl = 0;
             d.Windings[1].Coupl = 0;
             d.Short1[1] = {18, 30, 90};
             d.Short1[2] = {6, 30, 95};
         }},
    };
    TempDir dir;
    for (const Auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::BctranCircuit b;
        TBctranData& d = b.comp->Data;
        c.setup(d);
        TBctranRun run(&b.circuit.ui);
        const auto file = dir / "auto.dat";
        ASSERT_TRUE(run.WriteDataCase(*b.comp, Q(file)));
        std::vector<std::string> args{python(), (sourceDir() / "tests" / "tools" / "xfmr_losses_ref.py").string(),
                                      "bctran", file.string(), "auto"};
        // The script gets the tests as typed, in triples of impedance, power and losses, one
        // triple for two windings and three for three, so that it can work the losses back from
        // the case and compare them.
        for (int k = 0; k < (d.WindingCount() == 3 ? 3 : 1); ++k)
            for (double v : {d.Short1[size_t(k)].Zpc, d.Short1[size_t(k)].MVA, d.Short1[size_t(k)].kW})
                args.push_back(QString::number(v, 'g', 17).toStdString());
        std::string out;
        EXPECT_EQ(runCommand(args, &out, false), 0) << out;
        const auto rows = numberRows(out);
        ASSERT_FALSE(rows.empty()) << out;
        std::string why;
        // The callback keeps the reason for a refusal, so that a failure shows its text and the
        // matrices are not read after one.
        const auto m = solver::BuildMatrices(d, [](const std::string&) {}, [&](const std::string& w) { why = w; });
        ASSERT_TRUE(why.empty()) << why;
        ASSERT_EQ(rows[0].size(), size_t(d.WindingCount()));
        // As far as the case's fields of ten columns carry them.
        for (int w = 0; w < d.WindingCount(); ++w)
            EXPECT_NEAR(m.R(w, w), rows[0][size_t(w)], 1e-7 * rows[0][size_t(w)]) << "winding " << w + 1;
    }
}

TEST(bctran_case, AValueThatCannotBeWrittenLeavesNoFile)
{
    TempDir dir;
    test::BctranCircuit b;
    test::TwoWindingYd(b.comp->Data);
    b.comp->Data.CoreOutside = 1;
    b.comp->Data.Windings[0].MVA = 0; // the loss current divides by it
    TBctranRun run(&b.circuit.ui);
    const auto file = dir / "bad.dat";
    // An older case already lies at the path. A failed write must remove it as well, or the engine
    // could later run on data that do not belong to this component.
    writeFile(file, "old");
    EXPECT_FALSE(run.WriteDataCase(*b.comp, Q(file)));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(b.circuit.ui.messages(), QStringList{"Unknown error creating creating bctran dat-file"});

    // A folder that does not exist.
    test::TwoWindingYd(b.comp->Data);
    // The test data are good again, so only the absent folder can be at fault. Messages accumulate
    // in the fixture, which is why this one is the second.
    EXPECT_FALSE(run.WriteDataCase(*b.comp, Q(dir / "missing" / "t.dat")));
    EXPECT_EQ(b.circuit.ui.messages().size(), 2);
    EXPECT_TRUE(b.circuit.ui.messages().back().startsWith("Unable to generate an DAT file for this model."));
}

TEST(bctran_case, ComponentNamesGiveFileNamesInTheResultFolder)
{
    // Both kinds of slash separate folders on every platform, and the extension goes. Names that
    // end in a dot entry give an empty base, so that no component name can lead out of the result
    // folder.
    const std::pair<const char*, const char*> cases[] = {
        {"T1", "T1"}, {"T1.dat", "T1"}, {"a/b/T2", "T2"}, {"a\\T3.x", "T3"}, {"..", ""}, {".", ""}, {"", ""},
        {"x/..", ""},
    };
    for (auto [name, want] : cases)
        EXPECT_EQ(TBctranRun::CaseBaseName(QString::fromLatin1(name)), QString::fromLatin1(want)) << name;
}

} // namespace

// The XML element holds the test data, not the curves: reading it makes
// them again, so that an external core still has its magnetising points.
TEST(bctran_case, CurvesAreMadeAgainFromAnXmlElement)
{
    test::BctranCircuit a;
    test::TwoWindingYd(a.comp->Data);
    a.comp->Data.CoreOutside = 1;
    a.comp->Data.AutoAdd = true;
    // The points are made here first, as the measure for the second component.
    ASSERT_TRUE(a.comp->UpdateCurves());
    const int points = a.comp->CurvePointCount();
    ASSERT_GT(points, 0);
    QByteArray xml;
    {
        QXmlStreamWriter w(&xml);
        w.writeStartElement(QStringLiteral("comp"));
        a.comp->WriteXML(w);
        w.writeEndElement();
    }
    test::BctranCircuit b;
    // The second component starts with no points and never calls UpdateCurves itself, so whatever
    // it holds at the end was made by ReadXML.
    b.comp->SetCurvePointCount(0);
    QXmlStreamReader r(xml);
    // The reader has to stand on the opened element before ReadXML takes over.
    ASSERT_TRUE(r.readNextStartElement());
    XmlLoadReport report;
    b.comp->ReadXML(r, 0x0800, report);
    ASSERT_EQ(b.comp->CurvePointCount(), points) << xml.toStdString();
    for (int i = 1; i <= points; ++i) {
        EXPECT_DOUBLE_EQ(b.comp->GetMagnetizingPoint(i).X, a.comp->GetMagnetizingPoint(i).X) << i;
        EXPECT_DOUBLE_EQ(b.comp->GetMagnetizingPoint(i).Y, a.comp->GetMagnetizingPoint(i).Y) << i;
    }
}

namespace {

// One change to good test data and the fault it must give. The setter runs after TwoWindingYd has
// been loaded, and rows that need a tertiary or zero-sequence tests load ThreeWinding over it.
struct Refusal {
    const char* what;
    std::function<void(TBctranData&)> set;
    const char* control;
    // Both are 0 for a plain edit field. In a short-circuit grid column 1 is the impedance, 2 the
    // power and 3 the losses, and rows 1 to 3 are the pairs; in an open-circuit grid column 1 is
    // the current and 2 the losses.
    int col, row;
    const char* message; // its start
};

// The first text of a row is also its key in the table of codes further down, so it must be
// unique, and a new row needs an entry there. Setters change as little as they can, because the
// check reports one fault and a second one could hide the one meant.
const Refusal kRefusals[] = {
    {"test frequency 0", [](TBctranData& d) { d.Freq = 0; }, "eFreq", 0, 0,
     "Test frequency [Hz] 0: the tests' frequency must lie above 0."},
    {"autotransformer, secondary above primary",
     [](TBctranData& d) {
         // The series winding gets the difference of the phase voltages: (110 - 220) / 1.732 =
         // -63.51 kV, the number in the message.
         d.Windings[0] = {110, 40, 0, 0};
         d.Windings[1] = {220, 40, 0, 0};
     },
     "eUrL", 0, 0,
     "Secondary L-L voltage [kV] 220 is not below the Primary's 110: an autotransformer's series winding would "
     "get -63.50852961 kV"},
    {"autotransformer, equal voltages",
     [](TBctranData& d) {
         // The limit itself is refused too: equal voltages leave a series winding of 0 kV.
         d.Windings[0] = {110, 40, 0, 0};
         d.Windings[1] = {110, 40, 0, 0};
     },
     "eUrL", 0, 0, "Secondary L-L voltage [kV] 110 is not below the Primary's 110"},
    {"negative impedance", [](TBctranData& d) { d.Short1[0].Zpc = -10.5; }, "sgShortPos", 1, 1,
     "Short circuit, positive sequence, Prim-Sec: Imp. (%) -10.5: a short-circuit impedance must lie above 0 (a "
     "negative one is not the same as a positive)."},
    {"zero impedance", [](TBctranData& d) { d.Short1[0].Zpc = 0; }, "sgShortPos", 1, 1,
     "Short circuit, positive sequence, Prim-Sec: Imp. (%) 0: a short-circuit impedance must lie above 0."},
    {"zero test power", [](TBctranData& d) { d.Short1[0].MVA = 0; }, "sgShortPos", 2, 1,
     "Short circuit, positive sequence, Prim-Sec: Pow. (MVA) 0: the test's power must lie above 0"},
    {"negative losses", [](TBctranData& d) { d.Short1[0].kW = -150; }, "sgShortPos", 3, 1,
     "Short circuit, positive sequence, Prim-Sec: Loss (kW) -150: losses cannot be negative."},
    // The losses are the test's resistance: equal to the impedance they
    // leave no leakage.
    {"losses as large as the impedance", [](TBctranData& d) { d.Short1[0].kW = 4200; }, "sgShortPos", 3, 1,
     "Short circuit, positive sequence, Prim-Sec: Loss (kW) 4200 is a resistance of 10.5 % on 40 MVA, equal to the "
     "impedance Imp. (%) 10.5: the losses cannot exceed what the impedance holds, and no leakage reactance would be "
     "left."},
    // The same rule in the zero sequence: a Y-Y 110/20 kV 30 MVA
    // transformer's 10 % with 6000 kW is a resistance of 20 %.
    {"zero-sequence losses above the impedance",
     [](TBctranData& d) {
         d.Windings[0] = {110, 30, 1, 0};
         d.Windings[1] = {20, 30, 1, 0};
         d.Short1[0] = {10.5, 30, 150};
         d.HasZeroShort = true;
         d.Short0[0] = {10, 30, 6000};
     },
     "sgShortZero", 3, 1,
     "Short circuit, zero sequence, Prim-Sec: Loss (kW) 6000 is a resistance of 20 % on 30 MVA, above the impedance "
     "Imp. (%) 10"},
    // Test powers and impedances no transformer of these ratings has.
    {"test power 1e300 MVA", [](TBctranData& d) { d.Short1[0].MVA = 1e300; }, "sgShortPos", 2, 1,
     "Short circuit, positive sequence, Prim-Sec: Pow. (MVA) 1e+300 lies beyond 1000 times the pair's ratings of 40 "
     "and 40 MVA"},
    {"test power 1e308 MVA", [](TBctranData& d) { d.Short1[0].MVA = 1e308; }, "sgShortPos", 2, 1,
     "Short circuit, positive sequence, Prim-Sec: Pow. (MVA) 1e+308 lies beyond"},
    {"impedance 1e300 %", [](TBctranData& d) { d.Short1[0].Zpc = 1e300; }, "sgShortPos", 1, 1,
     "Short circuit, positive sequence, Prim-Sec: Imp. (%) 1e+300 on 40 MVA is 1e+300 % on the pair's smaller "
     "rating of 40 MVA, above 1000 %"},
    {"impedance 1e-300 %", [](TBctranData& d) { d.Short1[0] = {1e-300, 40, 0}; }, "sgShortPos", 1, 1,
     "Short circuit, positive sequence, Prim-Sec: Imp. (%) 1e-300 with Loss (kW) 0 on 40 MVA leaves a leakage "
     "reactance of 1e-300 % on the pair's smaller rating of 40 MVA, below 0.01 %"},
    {"zero-sequence test power 0",
     [](TBctranData& d) {
         test::ThreeWinding(d);
         d.Short0[2].MVA = 0;
     },
     "sgShortZero", 2, 3, "Short circuit, zero sequence, Sec-Tert: Pow. (MVA) 0"},
    {"voltage 1e308", [](TBctranData& d) { d.Windings[0].kV = 1e308; }, "eUrH", 0, 0,
     "Primary L-L voltage [kV] 1e+308 and Power [MVA]"},
    {"frequency 1e308", [](TBctranData& d) { d.Freq = 1e308; }, "eFreq", 0, 0, "Test frequency [Hz] 1e+308"},
    {"negative open-circuit losses", [](TBctranData& d) { d.Open1[0].kW = -5; }, "sgOpenPos", 2, 1,
     "Open circuit, positive sequence, row 1: Loss (kW) -5: core losses cannot be negative"},
    // Test data of 40 MVA kept when the rating became 1 MVA: the losses are
    // more than the excitation current draws.
    {"open-circuit losses above what the current draws", [](TBctranData& d) { d.Windings[0].MVA = 1; },
     "sgOpenPos", 2, 1,
     "Open circuit, positive sequence, row 1: Loss (kW) 20 is above the 1.5 kVA that Volt (%) 50 and Curr (%) 0.3 draw on the "
     "Primary's 1 MVA: a core cannot lose more than the power it draws. The test data stay as typed when a rating "
     "changes: retype this open-circuit test for 1 MVA."},
    {"zero-sequence losses above what the current draws",
     [](TBctranData& d) {
         test::ThreeWinding(d);
         // One kilowatt above the 40000 kVA that the current draws, so the row also shows how
         // tight the limit is.
         d.Open0[0].kW = 40001;
     },
     "sgOpenZero", 2, 1, "Open circuit, zero sequence, row 1: Loss (kW) 40001 is above the 40000 kVA"},
    {"open-circuit losses above the excitation", [](TBctranData& d) { d.Open1[1].kW = 250; }, "sgOpenPos", 2, 2,
     "Open circuit, positive sequence, row 2: Loss (kW) 250 is above the 200 kVA that Volt (%) 100 and Curr (%) 0.5 "
     "draw on the Primary's 40 MVA: a core cannot lose more than the power it draws."},
    {"negative excitation current",
     [](TBctranData& d) {
         test::ThreeWinding(d);
         d.Open0[0].Ipc = -40;
     },
     "sgOpenZero", 1, 1, "Open circuit, zero sequence, row 1: Curr (%) -40: an excitation current cannot be negative."},
    // Three pair impedances whose square roots form no triangle: a leakage
    // of negative energy, by sequence.
    {"leakage of negative energy, positive sequence",
     [](TBctranData& d) {
         test::ThreeWinding(d);
         // All on 100 MVA, so the roots compare directly: 3.162 + 2.236 = 5.398 is less than the
         // root of 30, 5.477. The fault points at row 3, the pair whose impedance is too large.
         d.Short1[0] = {10, 100, 0};
         d.Short1[1] = {5, 100, 0};
         d.Short1[2] = {30, 100, 0};
     },
     "sgShortPos", 1, 3,
     "Short circuit, positive sequence: Imp. (%) Prim-Sec 10 (on 100 MVA), Prim-Tert 5 (on 100 MVA) and "
     "Sec-Tert 30 (on 100 MVA) give the windings a leakage of negative energy"},
    {"leakage of negative energy, zero sequence",
     [](TBctranData& d) {
         test::ThreeWinding(d);
         // Powers differ here, so the values must first go to one base: on 100 MVA they are 11,
         // 100 and 16.67 %, with roots 3.317, 10 and 4.082. As 3.317 + 4.082 is less than 10, the
         // pair in row 2 is at fault; the typed numbers alone would not show by how much.
         d.Short0[0] = {11, 100, 0};
         d.Short0[1] = {30, 30, 0};
         d.Short0[2] = {5, 30, 0};
     },
     "sgShortZero", 1, 2,
     "Short circuit, zero sequence: Imp. (%) Prim-Sec 11 (on 100 MVA), Prim-Tert 30 (on 30 MVA) and Sec-Tert "
     "5 (on 30 MVA) give the windings a leakage of negative energy"},
    {"zero voltage", [](TBctranData& d) { d.Windings[1].kV = 0; }, "eUrL", 0, 0,
     "Secondary L-L voltage [kV] 0: a winding's rated voltage must lie above 0."},
    {"zero power", [](TBctranData& d) { d.Windings[0].MVA = 0; }, "ePowH", 0, 0,
     "Primary Power [MVA] 0: a winding's rated power must lie above 0."},
    {"negative resistance given",
     [](TBctranData& d) {
         // The values count only with this switch on; otherwise resistances come from the losses.
         d.ResistancesGiven = true;
         d.Resistances = {0.5, -0.1, 0};
     },
     "eRS", 0, 0, "Resist. [ohm] Secondary -0.1: a winding resistance cannot be negative."},
};

} // namespace

// Test data no transformer has are refused by field before any model is
// made: no data case, no engine run, the model text as it was, and the
// built-in solver refuses them with the same words.
TEST(bctran_case, ImpossibleTestDataAreRefusedByField)
{
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.what);
        test::BctranCircuit b;
        TBctranData& d = b.comp->Data;
        test::TwoWindingYd(d);
        r.set(d);
        // A marker in place of an earlier model: a refused run must leave it as it is, not empty
        // it.
        b.comp->DataString = "OLD MODEL";
        const auto fault = CheckBctranData(d);
        ASSERT_TRUE(fault);
        // Finding the text at position 0 makes this a comparison of the beginning only, so the
        // table need not repeat long messages in full.
        EXPECT_EQ(fault.Message.rfind(r.message, 0), 0u) << fault.Message;
        EXPECT_EQ(fault.Control, r.control);
        EXPECT_EQ(fault.Col, r.col);
        EXPECT_EQ(fault.Row, r.row);

        TempDir dir;
        TBctranRun run(&b.circuit.ui);
        int runs = 0;
        // Stands in for the engine and counts its calls. It reports success, so a run that got
        // this far would go on and show in the checks below.
        run.RunEngine = [&](const QString&, const QString&) { return ++runs, true; };
        const auto file = dir / "t.dat";
        EXPECT_FALSE(run.GenerateModel(*b.comp, *b.comp, Q(file), true));
        EXPECT_EQ(runs, 0);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(b.comp->DataString, QByteArray("OLD MODEL"));
        const QString said =
            QString::fromStdString(fault.Message) + QStringLiteral("\nPlease correct the error before you continue.");
        // The user hears of the fault once: a second message would make the lists differ.
        EXPECT_EQ(b.circuit.ui.messages(), QStringList{said});

        std::vector<std::string> failed;
        // This callback returns instead of throwing, so BuildMatrices may report more after the
        // first fault; only the first one has to agree with the check.
        solver::BuildMatrices(d, [](const std::string&) {}, [&](const std::string& w) { failed.push_back(w); });
        ASSERT_FALSE(failed.empty());
        EXPECT_EQ(failed[0], fault.Message);
    }
    // Both fixtures must pass unchanged, or the refusals above could come from the base data and
    // not from the changed field.
    test::BctranCircuit good;
    test::TwoWindingYd(good.comp->Data);
    EXPECT_FALSE(CheckBctranData(good.comp->Data));
    test::ThreeWinding(good.comp->Data);
    EXPECT_FALSE(CheckBctranData(good.comp->Data));
}

// Every refusal of the test data carries its kind of fault, read by the
// tests and the dialog, and the built-in element's road hands on the same
// fault, where included.
TEST(bctran_case, EachRefusalHasItsCodeOnEveryRoad)
{
    // Keyed by the text of the refusal, not by position, so that the rows of kRefusals can be
    // reordered freely.
    const std::map<std::string, EDataFault> codes = {
        {"test frequency 0", EDataFault::NotAbove},
        {"autotransformer, secondary above primary", EDataFault::Order},
        {"autotransformer, equal voltages", EDataFault::Order},
        {"negative impedance", EDataFault::NotAbove},
        {"zero impedance", EDataFault::NotAbove},
        {"zero test power", EDataFault::NotAbove},
        {"negative losses", EDataFault::Below},
        {"losses as large as the impedance", EDataFault::Exceeds},
        {"zero-sequence losses above the impedance", EDataFault::Exceeds},
        {"test power 1e300 MVA", EDataFault::OutOfRange},
        {"test power 1e308 MVA", EDataFault::OutOfRange},
        {"impedance 1e300 %", EDataFault::OutOfRange},
        {"impedance 1e-300 %", EDataFault::OutOfRange},
        {"zero-sequence test power 0", EDataFault::NotAbove},
        {"voltage 1e308", EDataFault::OutOfRange},
        {"frequency 1e308", EDataFault::OutOfRange},
        {"negative open-circuit losses", EDataFault::Below},
        {"open-circuit losses above what the current draws", EDataFault::Exceeds},
        {"zero-sequence losses above what the current draws", EDataFault::Exceeds},
        {"open-circuit losses above the excitation", EDataFault::Exceeds},
        {"negative excitation current", EDataFault::Below},
        {"leakage of negative energy, positive sequence", EDataFault::MakesEnergy},
        {"leakage of negative energy, zero sequence", EDataFault::MakesEnergy},
        {"zero voltage", EDataFault::NotAbove},
        {"zero power", EDataFault::NotAbove},
        {"negative resistance given", EDataFault::Below},
    };
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.what);
        // A refusal that joins the table joins this one too.
        const auto code = codes.find(r.what);
        ASSERT_NE(code, codes.end());
        TBctranData d;
        test::TwoWindingYd(d);
        r.set(d);
        const auto fault = CheckBctranData(d);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault.Code, code->second);
        EXPECT_TRUE(bool(fault));
        // Every fault in the table has to bring along the offending number; NaN would mean that
        // none was set.
        EXPECT_FALSE(std::isnan(fault.Value));

        std::vector<TDataFault> failed;
        // The type of the callback's parameter selects the road: taking a TDataFault it receives
        // the whole fault, where the string form used elsewhere receives only the message.
        solver::BuildMatrices(d, [](const std::string&) {}, [&](const TDataFault& f) { failed.push_back(f); });
        ASSERT_FALSE(failed.empty());
        EXPECT_EQ(failed[0].Code, fault.Code);
        EXPECT_EQ(failed[0].Control, fault.Control);
        EXPECT_EQ(failed[0].Row, fault.Row);
        EXPECT_EQ(failed[0].Col, fault.Col);
        EXPECT_EQ(failed[0].Value, fault.Value);
    }
    // The lookup above finds refusals without a code; the equal sizes also find codes whose
    // refusal is gone, and texts used twice in the table.
    EXPECT_EQ(codes.size(), std::size(kRefusals));
}

// The engine's punch read back: each fault by its kind, and where it lies.
TEST(bctran_case, APunchIsRefusedByKindOfFault)
{
    // One pair of node names for each conductor, in the order in which the punch must list them.
    const std::vector<std::pair<std::string, std::string>> terminals = {{"A1", "A2"}, {"B1", "B2"}};
    // Writes one card of the punch by its columns: 26 for the type and the node names, then 16
    // each for resistance and inductance. The widths must hold exactly, since the reader goes by
    // columns.
    const auto card = [](const char* head, double r, double l) {
        char text[96];
        std::snprintf(text, sizeof text, "%-26s%16.6f%16.6f", head, r, l);
        return std::string(text) + "\n";
    };
    // The matrices come as a lower triangle: the first card is element 1-1, the second opens row 2
    // with element 2-1, and the card with a blank head continues that row with 2-2.
    const std::string two = "$VINTAGE, 1\n" + card("51A1    A2", 0.5, 10) + card("52B1    B2", 0.1, 2) +
                            card("", 0.5, 10);
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, std::string>> terminals;
        EDataFault code;
        std::string control;
        int row, col;
    };
    // Row and column are given where the fault belongs to one place: the foreign nodes to row 2,
    // the negative resistance to element 1-1. A mutual of 20 between selves of 10 concerns the
    // whole matrix, as 10 * 10 - 20 * 20 is negative, and so has 0 and 0.
    const Case cases[] = {
        {"a model that passes", two, terminals, EDataFault::None, "", 0, 0},
        {"comments only", "C nothing\n", terminals, EDataFault::NoModel, "", 0, 0},
        {"a conductor too many", two, {{"A1", "A2"}}, EDataFault::NotTheModel, "", 0, 0},
        {"other nodes", two, {{"A1", "A2"}, {"C1", "C2"}}, EDataFault::NotTheModel, "", 2, 0},
        {"a negative self resistance",
         "$VINTAGE, 1\n" + card("51A1    A2", -0.5, 10) + card("52B1    B2", 0.1, 2) + card("", 0.5, 10), terminals,
         EDataFault::Below, "R", 1, 1},
        {"mutual inductance above the selves",
         "$VINTAGE, 1\n" + card("51A1    A2", 0.5, 10) + card("52B1    B2", 0.1, 20) + card("", 0.5, 10), terminals,
         EDataFault::MakesEnergy, "L", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fault = BctranPunchFault(c.text, c.terminals);
        // The first case shows that the unchanged punch passes, so that the other faults come from
        // their changes.
        if (c.code == EDataFault::None) {
            EXPECT_FALSE(fault) << fault.Message;
            continue;
        }
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault.Code, c.code) << fault.Message;
        EXPECT_EQ(fault.Control, c.control);
        EXPECT_EQ(fault.Row, c.row);
        EXPECT_EQ(fault.Col, c.col);
    }
}

// A star resistance that the three pairs' losses make negative is set to 0
// by the built-in element, which says so and names the winding.
TEST(bctran_case, ANegativeStarResistanceIsNamed)
{
    TBctranData d;
    test::ThreeWinding(d);
    d.Short1[1].kW = 200; // r13 large: the secondary's share below 0
    std::vector<std::string> said, failed;
    const auto m = solver::BuildMatrices(d, [&](const std::string& t) { said.push_back(t); },
                                         [&](const std::string& w) { failed.push_back(w); });
    // The model is still built: a negative share is told through the first callback, not refused
    // through the second.
    EXPECT_TRUE(failed.empty());
    ASSERT_EQ(said.size(), 1u);
    // r12 = 0.003, r13 = 200/30000·100/30, r23 = 95/30000·100/30 (pu on 100 MVA).
    const double r12 = 0.003, r13 = 200.0 / 30000 * 100 / 30, r23 = 95.0 / 30000 * 100 / 30;
    // The secondary's share is half of r12 + r23 - r13: (0.003 + 0.010556 - 0.022222) / 2 =
    // -0.004333, and the message prints it with four digits.
    char value[32];
    std::snprintf(value, sizeof value, "%.4g", (r12 + r23 - r13) / 2);
    EXPECT_EQ(said[0], std::string("The star resistance of the secondary winding from the three short-circuit losses "
                                   "is negative (") +
                           value +
                           " pu).\nIt is set to 0: the losses of the pairs with the secondary winding come out "
                           "higher than the tests give.");
    // Only the negative share is replaced. The other two come out positive from the same losses,
    // about 0.0073 and 0.0149 pu, and must not be lost with it.
    EXPECT_EQ(m.R(1, 1), 0.0);
    EXPECT_GT(m.R(0, 0), 0.0);
    EXPECT_GT(m.R(2, 2), 0.0);
}

// The icon serves the drawing alone: a component that cannot find it (no
// library open, as in a run or a console tool) says nothing.
TEST(bctran_case, AMissingIconSaysNothing)
{
    test::BctranCircuit b;
    test::TwoWindingYd(b.comp->Data);
    b.comp->Image.EditIcon() = TRorazodIcon(true);
    b.comp->UpdateIcon();
    EXPECT_TRUE(b.circuit.ui.messages().isEmpty()) << b.circuit.ui.messages().join(QLatin1Char('\n')).toStdString();
}

// A zero-sequence test whose losses exceed its impedance is refused by the
// rule of the positive sequence, naming the test, the pair and its numbers:
// no model is built of it.
TEST(bctran_case, InconsistentZeroSequenceLossesAreRefusedByField)
{
    TBctranData d;
    test::ThreeWinding(d);
    d.Short0[1] = {2, 30, 900};
    std::vector<std::string> said, failed;
    // Here the callback throws, unlike in the tests above: the exception must pass through
    // BuildMatrices to its caller, after one report and before any note about the model.
    EXPECT_THROW(solver::BuildMatrices(d, [&](const std::string& m) { said.push_back(m); },
                                       [&](const std::string& w) {
                                           failed.push_back(w);
                                           throw std::runtime_error(w);
                                       }),
                 std::runtime_error);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], "Short circuit, zero sequence, Prim-Tert: Loss (kW) 900 is a resistance of 3 % on 30 MVA, "
                         "above the impedance Imp. (%) 2: the losses cannot exceed what the impedance holds.");
    EXPECT_TRUE(said.empty());
    const auto fault = CheckBctranData(d);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault.Control, "sgShortZero");
    // Column 3 and row 2 are the losses of the pair Prim-Tert, the second in the order of pairs.
    EXPECT_EQ(fault.Col, 3);
    EXPECT_EQ(fault.Row, 2);
}

// Test data of transformers that exist are never refused, and the model
// built from them stores and dissipates energy: 200 seeded random two- and
// three-winding, single- and three-phase Y/d transformers and
// autotransformers whose tests are
// those of a star equivalent (a fifth with one negative star branch, the
// square roots of the pair reactances still a triangle), with losses below
// their ratings and zero-sequence tests on half of the three-phase ones.
TEST(bctran_case, TestDataOfTransformersThatExistAreNeverRefused)
{
    // The fixed seed repeats the same sequence in each run, so a failing number can be looked at
    // again. Every draw moves the ones after it: adding or removing one changes all later
    // transformers.
    std::mt19937 rng(146);
    auto in = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    int built = 0;
    for (int n = 0; n < 200; ++n) {
        TBctranData d;
        test::TwoWindingYd(d);
        // The remainders of n mix the kinds: every fourth unit is single-phase, every other one
        // has three windings, and thirds decide between star, delta and autotransformer. Both
        // fields are choices, where 0 means one phase and two windings.
        d.NumPhases = n % 4 == 0 ? 0 : 1;
        d.NumWindings = n % 2;
        d.Freq = n % 3 == 0 ? 60 : 50;
        const double s1 = in(10, 500);
        d.Windings[0] = {in(100, 400), s1, 1, 0};
        // The secondary stays below 100 kV and the primary at or above it, so the voltages are
        // always in order.
        d.Windings[1] = {in(10, 99), s1 * in(0.5, 1), uint8_t(n % 3 == 1 ? 1 : 2), n % 3 == 1 ? 0.0 : 330.0};
        d.Windings[2] = {in(5, 30), s1 * in(0.2, 0.5), 2, 330};
        if (n % 3 == 2) { // an autotransformer's series and common windings
            d.Windings[0].Coupl = 0;
            // The secondary moves to 30 to 70 % of the primary voltage, which keeps the series
            // winding well above 0 kV, and both terminals get the same rating.
            d.Windings[1] = {d.Windings[0].kV * in(0.3, 0.7), d.Windings[0].MVA, 0, 0};
        }
        // Star branches on the base s1, in %; the pairs' reactances of a
        // leakage that stores energy (the square roots form a triangle).
        auto pairs = [&](double lo, double hi, double r[3]) {
            // Draws again until the pairs can belong to a real leakage field, so the loop has no
            // fixed number of turns.
            for (;;) {
                double z[3] = {in(lo, hi), in(lo, hi), in(lo, hi)};
                // The negative branch stays small against the others: with lo = 4 it reaches at
                // most -1.2, so its pair sums are still at least 2.8.
                if (n % 5 == 0)
                    z[1] = -in(0, 0.3) * lo;
                const double x12 = z[0] + z[1], x13 = z[0] + z[2], x23 = z[1] + z[2];
                // The square roots of the three pair reactances must be able to form a triangle:
                // neither longer than the other two together nor shorter than their difference.
                // This is the condition whose breach the refusals call a leakage of negative
                // energy.
                if (x12 > 0 && x13 > 0 && x23 > 0 && std::fabs(std::sqrt(x12) - std::sqrt(x13)) <= std::sqrt(x23) &&
                    std::sqrt(x23) <= std::sqrt(x12) + std::sqrt(x13)) {
                    r[0] = x12, r[1] = x13, r[2] = x23;
                    return;
                }
            }
        };
        const int pairWinding[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        const int pairCount = d.WindingCount() == 3 ? 3 : 1;
        auto fill = [&](std::array<TBctranShortCircuit, 3>& tests, double lo, double hi) {
            double x[3];
            pairs(lo, hi, x);
            const double rs[3] = {in(0.05, 0.4), in(0.05, 0.4), in(0.05, 0.4)};
            for (int p = 0; p < pairCount; ++p) {
                const int a = pairWinding[p][0], b = pairWinding[p][1];
                // Each pair is tested on the smaller of its two ratings, as the larger winding
                // could not be loaded fully through the other.
                const double sp = std::min(d.Windings[size_t(a)].MVA, d.Windings[size_t(b)].MVA);
                const double onPair = sp / s1;
                const double r = std::min(rs[a] + rs[b], 0.5 * x[p]);
                // Percent values shrink with the base: 10 % on 100 MVA is 3 % on 30 MVA. The
                // losses follow from the resistance on that base: 0.5 % on 100 MVA is 0.15 % on 30
                // MVA, or 45 kW.
                tests[size_t(p)] = {x[p] * onPair, sp, r * onPair / 100 * sp * 1000};
            }
        };
        fill(d.Short1, 4, 12);
        // The fixture's rows are cleared so that only the one at 100 % voltage remains; its old
        // losses could exceed what the new rating draws.
        d.Open1 = {};
        const double i1 = in(0.1, 2);
        // The losses are 5 to 80 % of the power the core draws: 1 % on 100 MVA draws 1000 kVA, so
        // between 50 and 800 kW, under the limit of the check.
        d.Open1[0] = {100, i1, in(0.05, 0.8) * i1 / 100 * s1 * 1000};
        // True for n % 4 == 2: n must be even, and multiples of four are single-phase units, which
        // have no zero sequence.
        d.HasZeroShort = d.HasZeroOpen = d.Phases() == 3 && n % 2 == 0;
        if (d.HasZeroShort) {
            fill(d.Short0, 3, 11);
            const double i0 = in(0.5, 50);
            d.Open0 = {};
            d.Open0[0] = {100, i0, in(0.05, 0.8) * i0 / 100 * s1 * 1000};
        }
        SCOPED_TRACE("transformer " + std::to_string(n));
        const auto fault = CheckBctranData(d);
        EXPECT_FALSE(fault) << fault.Message;
        std::vector<std::string> failed;
        solver::TBctranMatrices m;
        // An exception is gathered like a reported failure, so that one bad transformer does not
        // stop the others.
        try {
            m = solver::BuildMatrices(d, [](const std::string&) {}, [&](const std::string& w) { failed.push_back(w); });
        } catch (const std::exception& e) {
            failed.push_back(e.what());
        }
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(failed.empty()) << failed.front();
        if (fault || !failed.empty())
            continue;
        // The built matrices: [A] and [R] symmetric positive semi-definite,
        // the core-loss resistances at or above 0.
        for (const solver::TLineMatrix* x : {&m.A, &m.R}) {
            const TSymmetricSpread spread = SymmetricSpread(x->V, x->N);
            // Rounding can push an eigenvalue that is really 0 slightly below it, so the limit is
            // relative to the largest one and not 0 itself.
            EXPECT_GE(spread.Smallest, -1e-9 * spread.Largest) << (x == &m.A ? "[A]" : "[R]");
            for (int i = 0; i < x->N; ++i)
                for (int j = 0; j < x->N; ++j)
                    EXPECT_NEAR((*x)(i, j), (*x)(j, i), 1e-9 * spread.Largest);
        }
        for (int i = 0; i < m.CoreLossR.N; ++i)
            EXPECT_GE(m.CoreLossR(i, i), 0.0);
        ++built;
    }
    // Transformers that were skipped after a fault are missing from the count, so the number also
    // shows that the matrix checks ran for all 200.
    EXPECT_EQ(built, 200);
}
