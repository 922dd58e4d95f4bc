// One model build, every door: hybrid transformer records from a test
// report, typical values and design data, with one to five open-circuit
// points, go through the XML form (read by a component made for the file),
// a binary project, the data dialog's logic and rz-xfmr. Each door either
// builds a model that reproduces the record's own tests (worked out by
// xfmr_walk_ref.py from the saved record alone: the short-circuit
// impedances within 0.5 %, the open-circuit currents within the bound the
// core fit reaches) or refuses, naming the items; a refused record holds no
// model, never an earlier one.
#include "transformers/hybrid/XfmrComp.h"
#include "transformers/hybrid/XfmrDialog.h"
#include "transformers/hybrid/XfmrModel.h"
#include "transformers/hybrid/XfmrRecord.h"
#include "transformers/TransformerChecks.h"

#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "services/StreamReader.h"
#include "tests/model/CircuitFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace xfmr_doors_test {

using namespace rz;
using namespace rz::transformers;
using namespace testsupport;

namespace {

// The model reproduces the short-circuit tests within this (the core's
// magnetising branch, left out by the reference, takes a part in a
// thousand); the open-circuit points of a test report within what a
// triplex core's curve through the tests' own points meets (their RMS
// currents turned into peak values for a sinusoidal flux to the
// bisection's tenth of a per cent, the chord from the origin to the first
// point two tenths), a single point exactly; the typical point within what
// its formula gives (it sets the rated peak flux at √2 times the typical
// current, which the curve's distorted current undershoots).
constexpr double kShortBound = 5e-3;
constexpr double kOpenBound = 5e-3;
constexpr double kOnePointBound = 2e-3;
constexpr double kTypicalBound = 0.3;

struct Door {
    bool built = false;
    std::string said; // what the door says when it refuses
    tXFMR rec;
};

std::string Join(const QStringList& l) { return l.join(QLatin1Char('\n')).toStdString(); }

// A record of the test report; `points` open-circuit points from 80 % up.
tXFMR Report(std::vector<double> kv, std::vector<double> mva, std::vector<uint8_t> coupl, uint8_t core,
             const std::vector<tShortCirRec>& shorts, const std::vector<tOpenCirRec>& opens, uint8_t excited)
{
    tXFMR r = ZeroXfmr();
    r.Ident = {'Q', 'X', 'F', 'M'};
    r.Version = 512;
    r.NumPhases = 3;
    r.NumWindings = uint8_t(kv.size());
    r.TypeOfCore = core;
    r.Freq = 50;
    for (size_t k = 0; k < kv.size(); ++k) {
        r.Ur[k] = kv[k];
        r.Sr[k] = mva[k];
        r.Coupl[k] = coupl[k];
        r.PhaseShift[k] = coupl[k] == 1 ? 30 : 0;
        r.WindingNo[k] = uint8_t(k + 1);
    }
    r.LBasedOn = r.RBasedOn = r.CoreBasedOn = tBasedOn::tbTestReport;
    r.PResPortion = 0.5f;
    auto& t = r.TestReport;
    for (size_t k = 0; k < shorts.size(); ++k)
        t.ShortPos[k] = shorts[k];
    t.AverageCurrents = true;
    t.ExcitationAt = excited;
    t.nop = uint8_t(opens.size());
    for (size_t k = 0; k < opens.size(); ++k)
        t.OpenPos[k] = opens[k];
    auto& c = r.Core;
    c.CoreRelDim = {{{1, 1}, {1, 1}, {1, 1}}};
    c.a = 6, c.b = 0.5, c.d = 0.35, c.Density = 7500, c.Bmax = 1.7, c.Pmax = 1.46;
    c.CurvePoints = 7;
    c.ZeroInductance = 10;
    c.HystLoss = 50;
    return r;
}

tOpenCirRec Open(double v, double i, double kw)
{
    tOpenCirRec p;
    p.Voltage = v;
    p.Curr[0] = i;
    p.Losses = kw;
    return p;
}

struct Case {
    const char* name;
    tXFMR rec;
    // Doors that build; the others refuse saying `says`.
    bool xml, others;
    const char* says;
};

std::vector<Case> Cases()
{
    std::vector<Case> out;
    out.push_back({"YNd 110/20 kV 30 MVA, one point at the delta",
                   Report({110, 20}, {30, 30}, {0, 1}, 0, {{12, 30, 150}}, {Open(100, 0.4, 20)}, 1), true, true,
                   ""});
    out.push_back({"Yy triplex, three points",
                   Report({110, 20}, {30, 30}, {0, 0}, 0, {{10, 30, 120}},
                          {Open(90, 0.3, 15), Open(100, 0.4, 20), Open(110, 0.9, 27)}, 0),
                   true, true, ""});
    out.push_back({"Yd triplex, five points",
                   Report({132, 33}, {40, 40}, {0, 1}, 0, {{11, 40, 160}},
                          {Open(80, 0.18, 14), Open(90, 0.24, 17), Open(100, 0.32, 21), Open(105, 0.45, 23),
                           Open(110, 0.8, 26)},
                          0),
                   true, true, ""});
    out.push_back({"Y-y-d three-leg, two points",
                   Report({220, 110, 20}, {100, 100, 30}, {0, 0, 1}, 1, {{12, 100, 300}, {20, 30, 110}, {7, 30, 90}},
                          {Open(100, 0.25, 45), Open(110, 0.6, 56)}, 0),
                   true, true, ""});
    {
        tXFMR r = Report({132, 33}, {40, 40}, {0, 1}, 0, {{10, 40, 100}}, {}, 0);
        r.LBasedOn = r.RBasedOn = r.CoreBasedOn = tBasedOn::tbTypical;
        out.push_back({"typical 132/33 kV 40 MVA, leakage and core", r, true, true, ""});
    }
    {
        // Leakage and core from the design: the XML form carries no design
        // data, so that door refuses by the first item the build lacks.
        tXFMR r = Report({110, 20}, {30, 30}, {0, 1}, 0, {{12, 30, 150}}, {Open(100, 0.4, 20)}, 1);
        r.LBasedOn = r.CoreBasedOn = tBasedOn::tbDesign;
        auto& d = r.DesignData;
        d.CoreDiam = 0.5;
        d.nIturns = 300;
        d.LegDim = {0.15, 1.8};
        for (int k = 0; k < 2; ++k) {
            d.LeakChan[size_t(k)] = {0.03, 3.5};
            d.Winding[size_t(k)].b = 0.05;
            d.Winding[size_t(k)].h = 1.2;
        }
        out.push_back({"design data", r, false, true, "Core diameter (c) 0 m"});
    }
    out.push_back({"short-circuit impedance 0 %",
                   Report({110, 20}, {30, 30}, {0, 1}, 0, {{0, 30, 150}}, {Open(100, 0.4, 20)}, 1), false, false,
                   "Short circuit, positive sequence, P-S: Imp. (%) 0: a short-circuit impedance must lie above 0"});
    out.push_back({"load losses above the impedance",
                   Report({110, 20}, {30, 30}, {0, 1}, 0, {{10, 30, 4000}}, {Open(100, 0.4, 20)}, 1), false, false,
                   "Loss (kW) 4000 is a resistance of 13.33333333 % on 30 MVA, above the impedance Imp. (%) 10"});
    out.push_back({"open-circuit points no curve of the core follows",
                   Report({110, 20}, {30, 30}, {0, 0}, 0, {{10, 30, 120}},
                          {Open(90, 0.2, 15), Open(100, 1.5, 20), Open(110, 1.6, 27)}, 0),
                   false, false,
                   "The core cannot be fitted to its open-circuit test: Open circuit, positive sequence: row 1 Volt [%] "
                   "90, Iav [%] 0.2; row 2 Volt [%] 100, Iav [%] 1.5; row 3 Volt [%] 110, Iav [%] 1.6: no magnetising "
                   "curve through the origin draws these currents"});
    out.push_back({"open-circuit points no curve of the form passes near",
                   Report({110, 20}, {30, 30}, {0, 0}, 0, {{10, 30, 120}},
                          {Open(50, 0.1, 5), Open(100, 0.2, 20), Open(110, 2.5, 27)}, 0),
                   false, false, "The core cannot be fitted to its open-circuit test: Open circuit, positive sequence, row "});
    out.push_back({"winding 2 at 0 kV",
                   Report({110, 0}, {30, 30}, {0, 1}, 0, {{12, 30, 150}}, {Open(100, 0.4, 20)}, 1), false, false,
                   "Ratings, Sec.: L-L voltage [kV] 0"});
    return out;
}

QByteArray WriteXml(const TRorazodComp& c)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("comp"));
    c.WriteXML(w);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The XML door: the record written as the XML form carries it and read by
// a component made for the file.
Door ThroughXml(const tXFMR& rec)
{
    test::TestCircuit c;
    TRorazodXFMR source(&c.list);
    source.Record = rec;
    const QByteArray xml = WriteXml(source);
    TRorazodXFMR fresh(&c.list);
    QXmlStreamReader r(xml);
    EXPECT_TRUE(r.readNextStartElement());
    XmlLoadReport report;
    fresh.ReadXML(r, kObjectStreamVersion, report);
    Door d;
    d.rec = fresh.Record;
    d.said = fresh.XfmrModelRefusal();
    d.built = d.said.empty();
    return d;
}

// The binary project: a component saved and loaded back keeps its record
// and says the same.
Door ThroughProject(const Door& from)
{
    test::TestCircuit c;
    auto* x = new TRorazodXFMR(&c.list);
    c.list.AddObject(x);
    x->Record = from.rec;
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    SaveObjectList(b, c.list);
    test::TestCircuit back;
    TStreamReader in(b.data());
    TNodeNameList names;
    names.NewCir = true;
    LoadObjectList(in, back.list, 1, nullptr, &names, kObjectStreamVersion);
    auto* y = dynamic_cast<TRorazodXFMR*>(back.list.GetItem(0));
    Door d;
    if (!y)
        return d;
    d.rec = y->Record;
    d.said = y->XfmrModelRefusal();
    d.built = d.said.empty();
    return d;
}

// The dialog's OK on a component holding the record's data.
Door ThroughDialog(const tXFMR& rec)
{
    test::TestCircuit c;
    TRorazodXFMR comp(&c.list);
    comp.Record = rec;
    comp.NeedsUpdate = true;
    TXfmrDialogLogic dialog(c.ui);
    dialog.SysFreq = 50;
    dialog.Begin(comp);
    Door d;
    d.built = dialog.OKBtnClick();
    d.said = Join(c.ui.messages());
    dialog.Finish(d.built);
    d.rec = comp.Record;
    return d;
}

// rz-xfmr build.
Door ThroughTool(const tXFMR& rec, const std::filesystem::path& dir)
{
    tXFMR in = rec;
    WriteXfrFile(dir / "in.xfr", in);
    std::filesystem::remove(dir / "out.xfr");
    std::string out;
    const int status = runCommand({(binaryDir() / "tools" / "rz-xfmr" / "rz-xfmr").string(), "build",
                                   (dir / "in.xfr").string(), (dir / "out.xfr").string()},
                                  &out, true);
    Door d;
    d.said = out;
    d.built = status == 0;
    EXPECT_EQ(std::filesystem::exists(dir / "out.xfr"), d.built) << out;
    if (d.built)
        d.rec = ReadXfrFile(dir / "out.xfr");
    return d;
}

// The reference's figures of a built record: "short" and "open" by number.
std::map<std::string, std::vector<double>> Reference(const tXFMR& rec, const std::filesystem::path& dir)
{
    tXFMR copy = rec;
    WriteXfrFile(dir / "built.xfr", copy);
    std::string out;
    EXPECT_EQ(runCommand({python(), (sourceDir() / "tests/tools/xfmr_walk_ref.py").string(),
                          (dir / "built.xfr").string()},
                         &out, false),
              0)
        << out;
    std::map<std::string, std::vector<double>> rows;
    std::istringstream lines(out);
    std::string word;
    int k = 0;
    double v = 0;
    while (lines >> word >> k >> v)
        rows[word].push_back(v);
    return rows;
}

void ExpectReproduced(const tXFMR& rec, const std::filesystem::path& dir, const std::string& door)
{
    SCOPED_TRACE(door);
    ASSERT_TRUE(XfmrHasModel(rec));
    const auto ref = Reference(rec, dir);
    const int pairs = rec.NumWindings * (rec.NumWindings - 1) / 2;
    const bool typical = rec.LBasedOn == tBasedOn::tbTypical;
    if (rec.LBasedOn != tBasedOn::tbDesign) {
        ASSERT_EQ(ref.count("short") ? ref.at("short").size() : 0u, size_t(pairs));
        // Typical values give the reactance; the windings' typical
        // resistances (in % of the primary's power) add to it.
        static const int kPair[6][2] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
        for (int k = 0; k < pairs; ++k) {
            const auto& ty = rec.Typical;
            const double r = ty.RUSP ? ty.R[size_t(k)] : ty.R[size_t(kPair[k][0])] + ty.R[size_t(kPair[k][1])];
            const double want = typical ? std::hypot(ty.X[size_t(k)], rec.RBasedOn == tBasedOn::tbTypical ? r : 0.0)
                                        : rec.TestReport.ShortPos[size_t(k)].Impedance;
            EXPECT_NEAR(ref.at("short")[size_t(k)], want, kShortBound * want) << "pair " << k + 1;
        }
    }
    if (rec.TypeOfCore != 0 || rec.CoreBasedOn == tBasedOn::tbDesign)
        return;
    const bool core = rec.CoreBasedOn == tBasedOn::tbTypical;
    const int points = core ? rec.Typical.nop : rec.TestReport.nop;
    ASSERT_EQ(ref.count("open") ? ref.at("open").size() : 0u, size_t(points));
    for (int k = 0; k < points; ++k) {
        const double want = (core ? rec.Typical.OpenPos : rec.TestReport.OpenPos)[size_t(k)].Curr[0];
        const double bound = core ? kTypicalBound : points == 1 ? kOnePointBound : kOpenBound;
        EXPECT_NEAR(ref.at("open")[size_t(k)], want, bound * want) << "point " << k + 1;
    }
    // Several points make a nonlinear core of the settings' point count, or
    // of three points more than the tests (a point at each of them).
    EXPECT_EQ(rec.Core.Saturation[0].Count, points > 1 ? std::max(7, points + 3) : core ? 7 : 1);
}

} // namespace

TEST(XfmrDoors, EveryDoorBuildsTheRecordsOwnModelOrRefusesNamingTheItems)
{
    RegisterXfmrClass();
    TempDir dir;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Door xml = ThroughXml(c.rec);
        const Door dialog = ThroughDialog(c.rec);
        const Door tool = ThroughTool(c.rec, dir.path());
        const struct {
            const char* door;
            const Door& d;
            bool builds;
        } doors[] = {{"XML", xml, c.xml},
                     {"project of the XML", ThroughProject(xml), c.xml},
                     {"dialog", dialog, c.others},
                     {"project of the dialog", ThroughProject(dialog), c.others},
                     {"rz-xfmr", tool, c.others}};
        for (const auto& d : doors) {
            SCOPED_TRACE(d.door);
            EXPECT_EQ(d.d.built, d.builds) << "said: " << d.d.said;
            if (d.builds && d.d.built) {
                ExpectReproduced(d.d.rec, dir.path(), d.door);
            } else if (!d.builds) {
                EXPECT_NE(d.d.said.find(c.says), std::string::npos) << d.d.said;
                // No road keeps a model the data did not make.
                EXPECT_FALSE(XfmrHasModel(d.d.rec));
            }
        }
    }
}

} // namespace xfmr_doors_test
