// A hybrid transformer runs its own model or none: built from its test
// report, rz-solve's listing shows its own leakage matrix (not the library
// default's); its data typed so that they make no model (a short-circuit
// impedance of 0 %), in a project file or in the XML form, rz-solve and
// rz-deck both refuse it, naming the item, and write nothing.
#include "SolverRunFixture.h"

#include "tests/solver/LibraryProject.h"
#include "tests/support/TestFiles.h"
#include "transformers/hybrid/XfmrComp.h"
#include "transformers/hybrid/XfmrModel.h"
#include "transformers/hybrid/XfmrRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

namespace solver_run_xfmr_model_test {

namespace fs = std::filesystem;
using namespace rz;
using namespace rz::transformers;

namespace {

std::string Tool(const char* name) { return (testsupport::binaryDir() / "tools" / name / name).string(); }

// A YNd 110/20 kV 30 MVA transformer from its test report.
tXFMR Report(double zpc)
{
    tXFMR r = ZeroXfmr();
    r.Ident = {'Q', 'X', 'F', 'M'};
    r.Version = 512;
    r.NumPhases = 3;
    r.NumWindings = 2;
    r.TypeOfCore = 1;
    r.Freq = 50;
    r.Ur = {110, 20};
    r.Sr = {30, 30};
    r.Coupl = {0, 1};
    r.PhaseShift = {0, 30};
    r.WindingNo = {1, 2};
    r.LBasedOn = r.RBasedOn = r.CoreBasedOn = tBasedOn::tbTestReport;
    r.PResPortion = 0.5f;
    r.TestReport.ShortPos[0] = {zpc, 30, 150};
    r.TestReport.AverageCurrents = true;
    r.TestReport.nop = 1;
    r.TestReport.OpenPos[0].Voltage = 100;
    r.TestReport.OpenPos[0].Curr[0] = 0.4;
    r.TestReport.OpenPos[0].Losses = 20;
    r.Core.CoreRelDim = {{{1, 1}, {1, 1}, {1, 1}}};
    r.Core.CurvePoints = 7;
    r.Core.ZeroInductance = 10;
    return r;
}

// A source on P, the transformer from P to S, 10 ohm and 10 mH a phase on
// S; the transformer's record as `build` leaves it.
void Draw(const fs::path& file, const std::function<void(TRorazodXFMR&)>& build)
{
    using P = libproject::TLibraryProject;
    P p;
    TRorazodComp* src = p.Add("AC3PH", "SRC", {0, 89815, 50, 0, 0, -1, 1000});
    P::Name(src, 1, "P");
    auto* t = dynamic_cast<TRorazodXFMR*>(p.Add("XFMR", "T1"));
    ASSERT_NE(t, nullptr);
    P::Put(t, 1, P::At(src, 1));
    P::Name(t, 2, "S");
    P::Ground(t, 3);
    build(*t);
    t->UpdateIcon();
    TRorazodComp* load = p.Add("RLCY3", "LOAD", {10, 10, 0, 10, 10, 0, 10, 10, 0});
    P::Put(load, 1, P::At(t, 2));
    P::Ground(load, 2);
    p.Write(file);
}

// The first value of the leakage part's "A-matrix:" in a listing.
double FirstA(const std::string& listing)
{
    const auto at = listing.find("A-matrix:");
    if (at == std::string::npos)
        return NAN;
    std::istringstream rest(listing.substr(at + 9));
    double v = NAN;
    rest >> v;
    return v;
}

} // namespace

TEST(XfmrModelRuns, ItsOwnModelOrNone)
{
    RegisterXfmrClass();
    testsupport::TempDir dir;
    const std::string library = libproject::Archive().string();
    tXFMR own = Report(12);
    int order = 0;
    ASSERT_TRUE(BuildModel(own, order));

    // Its own model runs.
    const fs::path good = dir / "good.qcp";
    Draw(good, [&](TRorazodXFMR& t) {
        t.Record = own;
        t.MatrixOrder = uint8_t(order);
    });
    std::string log;
    ASSERT_EQ(testsupport::runCommand({Tool("rz-solve"), "--library", library, "--out", (dir / "out").string(),
                                       good.string()},
                                      &log, true),
              0)
        << log;
    const double a11 = FirstA(testsupport::readFile(dir / "out/goodI.lis"));
    EXPECT_NEAR(a11, own.A[0][0], 1e-5 * std::fabs(own.A[0][0])) << log;

    // Data that make no model: the project holds none, and both tools say
    // which item, in the project file and in the XML form.
    const fs::path bad = dir / "bad.qcp";
    Draw(bad, [&](TRorazodXFMR& t) {
        t.Record = Report(0);
        TModelBuild built;
        EXPECT_FALSE(BuildModel(t.Record, built));
        ClearModel(t.Record);
        t.ModelFault = built.fault;
        t.NeedsUpdate = true;
    });
    const fs::path xml = dir / "bad.xml";
    ASSERT_EQ(testsupport::runCommand({Tool("rz-proj"), "convert", good.string(), xml.string(), "--library", library},
                                      &log, true),
              0)
        << log;
    {
        std::string text = testsupport::readFile(xml);
        const auto at = text.find("Zpc=\"12\"");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, 8, "Zpc=\"0\"");
        testsupport::writeFile(xml, text);
    }
    const char* says = "Short circuit, positive sequence, P-S: Imp. (%) 0: a short-circuit impedance must lie above 0";
    for (const fs::path& project : {bad, xml}) {
        SCOPED_TRACE(project.filename().string());
        std::string deckLog, solveLog;
        const fs::path deck = dir / (project.stem().string() + project.extension().string().substr(1) + ".zod");
        EXPECT_EQ(testsupport::runCommand({Tool("rz-deck"), project.string(), "--library", library, "-o", deck.string()},
                                          &deckLog, true),
                  1)
            << deckLog;
        EXPECT_NE(deckLog.find(says), std::string::npos) << deckLog;
        EXPECT_FALSE(fs::exists(deck));
        const fs::path out = dir / ("out-" + project.extension().string().substr(1));
        EXPECT_EQ(testsupport::runCommand({Tool("rz-solve"), "--library", library, "--out", out.string(),
                                           project.string()},
                                          &solveLog, true),
                  1)
            << solveLog;
        EXPECT_NE(solveLog.find(says), std::string::npos) << solveLog;
        EXPECT_FALSE(fs::exists(out / (project.stem().string() + "I.pl4")));
    }
}

} // namespace solver_run_xfmr_model_test
