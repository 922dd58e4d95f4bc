// The universal line model fit: the fitted Yc and H against numpy/scipy's
// own N⁻¹·Y and expm(−N·ℓ), the steady state against the exact two-port,
// the pole-count loops, imported matrices, refusals and cancellation.
#include "linecable/fitting/FitULM.h"
#include "linecable/params/LCCParams.h"
#include "linecable/params/SectionText.h"
#include "numerics/NumberText.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>

namespace fit_ulm_test {

namespace {

using namespace rz;

std::filesystem::path CasePath(const std::string& name) {
    return testsupport::sourceDir() / "tests/linecable/fitting/cases" / (name + ".case");
}

TSectionData LoadCase(const std::string& name) { return ReadSectionText(testsupport::readFile(CasePath(name))); }

// "key value..." lines of the tool and the reference script, first word the key.
std::map<std::string, std::vector<double>> KeyValues(const std::string& text) {
    std::map<std::string, std::vector<double>> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::vector<double> values;
        double v;
        while (words >> v)
            values.push_back(v);
        if (!out.count(key))
            out[key] = values;
    }
    return out;
}

struct Fitted {
    bool ok = false;
    std::string failure;
    TULMData ulm;
    TULMFitSummary summary;
};

Fitted RunFit(TSectionData section, FitServices& services, bool show = false, const TMatrixData* imported = nullptr) {
    Fitted r;
    TMatrixData none;
    r.ok = FitULM(section, imported ? *imported : none, show, services, r.ulm, r.summary, r.failure);
    return r;
}

// Every pole count but the last missed the goal; the last met it unless it
// hit the limit.
void ExpectGoalsMet(const std::vector<int32_t>& counts, double lastError, double goalPercent, int32_t max) {
    ASSERT_FALSE(counts.empty());
    if (counts.back() < max) {
        EXPECT_LE(lastError, goalPercent / 100.0);
    }
}

TEST(FitULM, LineAndCableAgainstNumpy) {
    struct Row {
        const char* name;
        int32_t modes;
    };
    // Untransposed and transposed line: ground mode apart from the line
    // modes; the cores of three cables: one group.
    const Row rows[] = {{"line3", 2}, {"line3_transposed", 2}, {"cable3", 1}};
    testsupport::TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string dump;
        const std::string tool = (testsupport::binaryDir() / "tools/lcc-fit/lcc-fit").string();
        ASSERT_EQ(testsupport::runCommand({tool, CasePath(row.name).string(), "--model", "ulm", "--show"}, &dump,
                                          false),
                  0)
            << dump.substr(0, 2000);
        const std::filesystem::path file = dir / (std::string(row.name) + ".txt");
        testsupport::writeFile(file, dump);
        std::string ref;
        ASSERT_EQ(testsupport::runCommand(
                      {"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/ulm_ref.py").string(),
                       file.string()},
                      &ref, false),
                  0)
            << ref;
        const auto got = KeyValues(dump);
        const auto exact = KeyValues(ref);

        const TSectionData section = LoadCase(row.name);
        const TULMSettings cfg = ULMSettings(section);
        EXPECT_EQ(got.at("ModesH")[0], row.modes);
        std::vector<int32_t> countsY(got.at("CountsY").begin(), got.at("CountsY").end());
        ExpectGoalsMet(countsY, got.at("TraceErrorY")[0], cfg.EpsY, cfg.YMax);
        EXPECT_EQ(got.at("PolesY")[0], countsY.back());
        std::istringstream in(dump);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("CountsH ", 0) == 0) {
                std::istringstream w(line.substr(8));
                int g;
                w >> g;
                std::vector<int32_t> counts;
                int32_t c;
                while (w >> c)
                    counts.push_back(c);
                std::istringstream e(dump.substr(dump.find("GroupErrorH " + std::to_string(g) + " ")));
                std::string key;
                int index;
                double err;
                e >> key >> index >> err;
                ExpectGoalsMet(counts, err, cfg.EpsH, cfg.HMax);
            }

        // Yc and H rebuilt from the printed model against numpy's own: the
        // reported errors.
        const double accY = got.at("AccuracyY")[0], accH = got.at("AccuracyH")[0];
        EXPECT_NEAR(exact.at("yc_rms")[0], accY, 1e-9 * accY);
        EXPECT_NEAR(exact.at("h_rms")[0], accH, 1e-9 * accH);
        // The largest errors, the gate's measures, and where they are.
        EXPECT_NEAR(exact.at("h_max")[0], got.at("ErrorH")[0], 1e-6 * got.at("ErrorH")[0]);
        EXPECT_EQ(exact.at("h_max")[1], got.at("ErrorH")[1]);
        EXPECT_NEAR(exact.at("yc_rel")[0], got.at("ErrorY")[0], 1e-6 * got.at("ErrorY")[0]);
        EXPECT_EQ(exact.at("yc_rel")[1], got.at("ErrorY")[1]);
        // The steady state is the model's two-port at fss, and the exact
        // two-port within the model's relative accuracy.
        const double ycScale = exact.at("ss_yc")[1];
        EXPECT_LE(exact.at("ss_model")[0], 1e-12 * exact.at("ss_y")[1]);
        EXPECT_LE(exact.at("ss_yc")[0], 5 * accY);
        const double relative = accY / ycScale + accH;
        for (const char* key : {"ss_y", "ss_inv"})
            EXPECT_LE(exact.at(key)[0], 5 * relative * exact.at(key)[1]) << key;
    }
}

// An average over the band hides where a fit misses: an 11 kV three-core
// cable of 5 km fitted to 1 MHz keeps H within 1.2 % on average, but misses
// it by a sixth of a wave at the top of the band. The fit gives its largest
// error, in the gate's measure, where it lies, and warns above the bound;
// numpy's own H of the section confirms the figure. A line that meets its
// data says nothing more.
TEST(FitULM, AFitThatMissesItsDataSaysByHowMuchAndWhere) {
    testsupport::TempDir dir;
    std::string text = testsupport::readFile(CasePath("ulm_threecore11"));
    const std::string from = "Length 2000";
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), "Length 5000");
    const std::filesystem::path file = dir / "threecore5km.case";
    testsupport::writeFile(file, text);

    RecordingFitServices quiet;
    const TSectionData section = ReadSectionText(text);
    const Fitted r = RunFit(section, quiet);
    ASSERT_TRUE(r.ok) << r.failure;
    const TULMSettings cfg = ULMSettings(section);
    EXPECT_GT(r.summary.ErrorH, 0.1);
    EXPECT_GT(r.summary.ErrorH, 5 * r.summary.AccuracyH);
    EXPECT_GT(r.summary.ErrorHAt, 1e5);
    const std::vector<std::string> info = quiet.Texts("info");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].rfind("The fitted propagation function H misses the section's by " +
                                numtext::General15(r.summary.ErrorH) + " at " +
                                numtext::General15(r.summary.ErrorHAt) + " Hz (a lossless wave is 1; at most " +
                                numtext::General15(ULMErrorBoundH(cfg)) + " is expected)",
                            0),
              0u)
        << info[0];

    std::string dump, ref;
    const std::string tool = (testsupport::binaryDir() / "tools/lcc-fit/lcc-fit").string();
    ASSERT_EQ(testsupport::runCommand({tool, file.string(), "--model", "ulm", "--show"}, &dump, false), 0);
    const std::filesystem::path out = dir / "threecore5km.txt";
    testsupport::writeFile(out, dump);
    ASSERT_EQ(testsupport::runCommand({"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/ulm_ref.py").string(),
                                       out.string()},
                                      &ref, false),
              0)
        << ref;
    const auto got = KeyValues(dump), exact = KeyValues(ref);
    EXPECT_NEAR(exact.at("h_max")[0], got.at("ErrorH")[0], 1e-6 * got.at("ErrorH")[0]);
    EXPECT_NEAR(exact.at("h_max")[0], r.summary.ErrorH, 1e-6 * r.summary.ErrorH);

    RecordingFitServices line;
    const Fitted l = RunFit(LoadCase("line3"), line);
    ASSERT_TRUE(l.ok) << l.failure;
    EXPECT_LE(l.summary.ErrorH, ULMErrorBoundH(ULMSettings(LoadCase("line3"))));
    EXPECT_TRUE(line.Texts("info").empty());
}

// Sheaths many skin depths thick part the cores wholly at the top of the
// band: Yc's coupling there is 0 to the last digit, and each element's
// weight, its reciprocal, was infinite (the off-diagonal fit came out NaN and
// the model was refused as unstable). The fit now meets the coupling where
// it exists and stays finite where it vanishes.
TEST(FitULM, CouplingThatVanishesAtTheTopOfTheBand) {
    RecordingFitServices services;
    const Fitted r = RunFit(LoadCase("ulm_screened_trefoil"), services);
    ASSERT_TRUE(r.ok) << r.failure;
    for (int32_t row = 0; row < r.ulm.YcResidues.Rows; ++row) {
        EXPECT_TRUE(std::isfinite(r.ulm.YcD.Get(row))) << row;
        for (int32_t p = 0; p < r.ulm.PolesY; ++p)
            EXPECT_TRUE(std::isfinite(r.ulm.YcResidues.Get(row, p))) << row;
    }
    EXPECT_LT(r.summary.AccuracyY, 1e-3);
}

TEST(FitULM, StatusSequenceAndShownData) {
    RecordingFitServices services;
    const Fitted r = RunFit(LoadCase("line3"), services, true);
    ASSERT_TRUE(r.ok) << r.failure;
    std::vector<std::string> sequence;
    for (const auto& c : services.Calls())
        sequence.push_back(c.Kind + " " + c.Text + (c.Kind == "status" ? " " + std::to_string(c.Percent) : ""));
    const std::vector<std::string> expected{
        "status Calc. Y, Z 0",
        "zy ",
        "status Calc. Yc, H 5",
        "status Fit Yc 15",
        "fit  Characteristic admittance, Yc",
        "status Fit Hm 50",
        "fit  Modal propagation functions Hm0",
        "status Fit H 80",
        "fit Propagation function, H",
        "info Universal Line Model fitting:\nPoles H: 6-6\nAccuracy H :" + numtext::General15(r.summary.AccuracyH) +
            " (largest error " + numtext::General15(r.summary.ErrorH) + " at " +
            numtext::General15(r.summary.ErrorHAt) + " Hz)\nPoles Y: 6\nAccuracy Y: " +
            numtext::General15(r.summary.AccuracyY) + " (largest error " +
            numtext::General15(100.0 * r.summary.ErrorY) + " % at " + numtext::General15(r.summary.ErrorYAt) +
            " Hz)",
        "status Finished 100",
    };
    EXPECT_EQ(sequence, expected);
    // Six Yc elements, two group functions, nine H elements over 61 frequencies.
    ASSERT_EQ(services.Fits().size(), 3u);
    const int32_t rows[] = {6, 2, 9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(services.Fits()[i].F.Rows, rows[i]);
        EXPECT_EQ(services.Fits()[i].Fit.Cols, 61);
        EXPECT_EQ(services.Fits()[i].S.Count, 61);
    }
    EXPECT_EQ(services.Matrices()[0].Freq.Count, 61);

    RecordingFitServices quiet;
    const Fitted q = RunFit(LoadCase("line3"), quiet, false);
    ASSERT_TRUE(q.ok);
    EXPECT_EQ(quiet.Texts("status").size(), 6u);
    EXPECT_EQ(quiet.Calls().size(), 6u);
}

TEST(FitULM, PoleCountsTried) {
    struct Row {
        const char* what;
        double yMin, yMax, epsY;
        bool defFitting;
        std::vector<int32_t> counts;
    };
    // The test comes before the increment: YMax 15 still tries 16. With
    // DefFitting the built-in YMax is 16 whatever the section holds.
    const Row rows[] = {
        {"YMin 6, YMax 15", 6, 15, 1e-12, false, {6, 8, 10, 12, 14, 16}},
        {"YMin 6, YMax 16", 6, 16, 1e-12, false, {6, 8, 10, 12, 14, 16}},
        {"goal met at once", 6, 15, 1, false, {6}},
        {"odd counts", 5, 8, 1e-12, false, {5, 7, 9}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TSectionData s = LoadCase("line3");
        s.FittingData[3] = row.yMin;
        s.FittingData[4] = row.yMax;
        s.FittingData[6] = row.epsY;
        s.DefFitting = row.defFitting;
        RecordingFitServices services;
        const Fitted r = RunFit(s, services);
        ASSERT_TRUE(r.ok) << r.failure;
        EXPECT_EQ(r.summary.CountsY, row.counts);
        EXPECT_EQ(r.ulm.PolesY, row.counts.back());
        EXPECT_EQ(r.ulm.YcPoles.Count, row.counts.back());
        EXPECT_EQ(r.ulm.YcResidues.Cols, row.counts.back());
    }

    TSectionData s = LoadCase("line3");
    s.FittingData = {};
    s.FittingData[4] = 12;
    s.DefFitting = true;
    const TULMSettings d = ULMSettings(s);
    EXPECT_EQ(d.YMax, 16);
    EXPECT_EQ(std::vector<double>({double(d.HMin), double(d.HMax), double(d.YMin), d.EpsH, d.EpsY, d.EpsDeg,
                                   double(d.Nitr), d.DischargeTime}),
              std::vector<double>({6, 16, 6, 0.1, 0.01, 10, 4, 1}));
    // Counts round to the nearest integer, ties to even.
    s.DefFitting = false;
    s.FittingData[3] = 6.5;
    s.FittingData[4] = 11.5;
    EXPECT_EQ(ULMSettings(s).YMin, 6);
    EXPECT_EQ(ULMSettings(s).YMax, 12);
}

TEST(FitULM, TransformationFrequencyOutsideTheGrid) {
    // Below the first fitting frequency the first is used, above the last
    // the last: the same delays as at those frequencies themselves.
    struct Row {
        double outside, edge;
    };
    for (const Row row : {Row{1e-3, 0.1}, Row{1e9, 1e5}}) {
        TSectionData a = LoadCase("line3"), b = a;
        a.FreqMatrix = row.outside;
        b.FreqMatrix = row.edge;
        RecordingFitServices services;
        const Fitted fa = RunFit(a, services), fb = RunFit(b, services);
        ASSERT_TRUE(fa.ok && fb.ok);
        EXPECT_EQ(fa.ulm.Tau.Re, fb.ulm.Tau.Re) << row.outside;
        EXPECT_EQ(fa.ulm.HResidues.Re, fb.ulm.HResidues.Re) << row.outside;
        EXPECT_TRUE(services.Texts("error").empty());
    }
}

// The section's computed matrices on its fitting grid, as an import.
TMatrixData ImportOf(TSectionData s) {
    TLCCMessages messages;
    TLCCParams params(messages);
    TMatrixData data;
    double fmtx, fss, length;
    int32_t ng;
    bool balanced;
    params.GetLCCParams(s, data.Frequencies, fmtx, fss, length, data.ZMatrices, data.YMatrices, ng, balanced, 1);
    // The last two belong to the transformation and steady-state frequencies.
    for (TMatrixList* list : {&data.ZMatrices, &data.YMatrices}) {
        list->Delete(list->Count() - 1);
        list->Delete(list->Count() - 1);
    }
    return data;
}

double RelativeDifference(const TMatrix& a, const TMatrix& b) {
    double worst = 0, scale = 0;
    for (int32_t i = 0; i < b.Rows; ++i)
        for (int32_t j = 0; j < b.Cols; ++j) {
            scale = std::max(scale, b.GetComplex(i, j).Modulus());
            worst = std::max(worst, (a.GetComplex(i, j) - b.GetComplex(i, j)).Modulus());
        }
    return worst / scale;
}

TEST(FitULM, ImportedMatrices) {
    TSectionData line = LoadCase("line3");
    const TMatrixData data = ImportOf(line);
    TSectionData imported = line;
    imported.LineCablePipe = 4;
    imported.Length = 100; // km for an import

    // A matching grid is copied: the same model as from the computed
    // matrices, nothing fitted for resampling, the import itself untouched.
    RecordingFitServices computedServices, importServices;
    const Fitted computed = RunFit(line, computedServices);
    const Fitted copied = RunFit(imported, importServices, true, &data);
    ASSERT_TRUE(copied.ok) << copied.failure;
    // The computed fit is made exact at its steady-state frequency, whose
    // matrices the import does not carry: its poles and constants are the
    // same.
    EXPECT_EQ(copied.ulm.YcPoles.Re, computed.ulm.YcPoles.Re);
    EXPECT_EQ(copied.ulm.YcD.Re, computed.ulm.YcD.Re);
    EXPECT_EQ(copied.ulm.HResidues.Im, computed.ulm.HResidues.Im);
    EXPECT_EQ(copied.ulm.Tau.Re, computed.ulm.Tau.Re);
    EXPECT_TRUE(importServices.Matrices().empty());
    for (const auto& c : importServices.Calls())
        EXPECT_EQ(c.Text.find("resampling"), std::string::npos);
    const TMatrixData fresh = ImportOf(line);
    EXPECT_EQ(data.YMatrices.GetItem(0).Re, fresh.YMatrices.GetItem(0).Re);

    // One extra frequency: both lists are resampled onto the fitting grid.
    TMatrixData extra;
    {
        TSectionData s = line;
        TLCCMessages messages;
        TLCCParams params(messages);
        Vector f = data.Frequencies;
        f.SetSize(f.Count + 1, false);
        f.Put(f.Count - 1, 2e5);
        extra.Frequencies = f;
        double fmtx, fss, length;
        int32_t ng;
        bool balanced;
        params.GetLCCParams(s, extra.Frequencies, fmtx, fss, length, extra.ZMatrices, extra.YMatrices, ng, balanced,
                            1);
        for (TMatrixList* list : {&extra.ZMatrices, &extra.YMatrices}) {
            list->Delete(list->Count() - 1);
            list->Delete(list->Count() - 1);
        }
    }
    Vector f;
    double fmtx, fss, length;
    int32_t ng;
    bool balanced = true;
    TMatrixList z3, y3;
    RecordingFitServices services;
    GetImportedZY(imported, extra, f, fmtx, fss, length, z3, y3, ng, true, balanced, services);
    EXPECT_EQ(services.Texts("fit"), (std::vector<std::string>{"Fitted series impedance for resampling, Z",
                                                                "Fitted shunt admittance for resampling, Y"}));
    ASSERT_EQ(z3.Count(), 61);
    ASSERT_EQ(y3.Count(), 61);
    EXPECT_EQ(ng, 3);
    EXPECT_EQ(length, 100000);
    EXPECT_EQ(fmtx, 20000);
    EXPECT_EQ(fss, 50);
    EXPECT_FALSE(balanced);
    double worstZ = 0, worstY = 0;
    for (int32_t m = 0; m < 61; ++m) {
        worstZ = std::max(worstZ, RelativeDifference(z3.GetItem(m), data.ZMatrices.GetItem(m)));
        worstY = std::max(worstY, RelativeDifference(y3.GetItem(m), data.YMatrices.GetItem(m)));
    }
    EXPECT_LT(worstZ, 1e-2);
    EXPECT_LT(worstY, 1e-6);

    // A capacitance matrix gives Y = j·2π·f·C at every fitting frequency.
    TMatrixData cap;
    cap.Assign(data);
    cap.YIsCapacitance = 1;
    cap.YMatrices.Clear();
    auto c = std::make_unique<TMatrix>(3, false);
    c->SetValue(0, 0, 1e-8);
    c->SetValue(0, 1, -2e-9);
    c->SetValue(1, 0, -2e-9);
    cap.YMatrices.Add(std::move(c));
    TMatrixList zc, yc;
    GetImportedZY(imported, cap, f, fmtx, fss, length, zc, yc, ng, false, balanced, services);
    ASSERT_EQ(yc.Count(), 61);
    EXPECT_DOUBLE_EQ(yc.GetItem(60).GetImag(0, 1), -2e-9 * 2 * std::numbers::pi * f.Get(60));
    EXPECT_EQ(yc.GetItem(60).GetValue(0, 1), 0.0);

    // Bergeron and PI take the last imported frequency equal to F.
    TSectionData pi = imported;
    pi.ModelType = 1;
    pi.F = data.Frequencies.Get(20);
    TMatrixList zp, yp;
    GetImportedZY(pi, data, f, fmtx, fss, length, zp, yp, ng, false, balanced, services);
    ASSERT_EQ(zp.Count(), 1);
    EXPECT_EQ(f.Count, 1);
    EXPECT_EQ(zp.GetItem(0).Re, data.ZMatrices.GetItem(20).Re);
}

TEST(FitULM, RefusalsAndCancelChangeNothing) {
    TULMData before;
    before.NumPhases = 7;
    before.Tau.FromArray({1.5});
    before.GroupPoles = {3};
    auto unchanged = [&before](const TULMData& u) {
        EXPECT_EQ(u.NumPhases, 7);
        EXPECT_EQ(u.Tau.Re, before.Tau.Re);
        EXPECT_EQ(u.GroupPoles, before.GroupPoles);
        EXPECT_EQ(u.PolesY, 0);
    };
    struct Row {
        const char* what;
        std::function<void(TSectionData&, TMatrixData&)> change;
        const char* message;
    };
    auto single = [](TSectionData& s, TMatrixData& d) {
        s.LineCablePipe = 4;
        d.Frequencies.FromArray({50});
        d.ZMatrices.Add(std::make_unique<TMatrix>(3, true));
        d.YMatrices.Add(std::make_unique<TMatrix>(3, true));
    };
    const Row rows[] = {
        {"no discharge time", [](TSectionData& s, TMatrixData&) { s.FittingData[9] = 0; },
         "Disch. T [s] must be greater than 0."},
        {"YMin above YMax", [](TSectionData& s, TMatrixData&) { s.FittingData[3] = 20; },
         "YMin must be at least 1 and not above YMax + 1."},
        {"HMin zero", [](TSectionData& s, TMatrixData&) { s.FittingData[1] = 0; },
         "HMin 0 is below 1: it lies from 1 to 100."},
        {"empty import", [](TSectionData& s, TMatrixData&) { s.LineCablePipe = 4; }, "Parameters not calculated."},
        {"one imported frequency", single, "Imported matrices of fewer than two frequencies cannot be resampled."},
        {"counts apart",
         [](TSectionData& s, TMatrixData& d) {
             s.LineCablePipe = 4;
             d.Frequencies.FromArray({50, 60});
             d.ZMatrices.Add(std::make_unique<TMatrix>(3, true));
             d.YMatrices.Add(std::make_unique<TMatrix>(3, true));
         },
         "The imported matrices do not match their frequencies or the phase count."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TSectionData s = LoadCase("line3");
        TMatrixData d;
        row.change(s, d);
        RecordingFitServices services;
        TULMData u = before;
        TULMFitSummary summary;
        std::string failure;
        EXPECT_FALSE(FitULM(s, d, false, services, u, summary, failure));
        EXPECT_EQ(failure, row.message);
        EXPECT_EQ(services.Texts("error"), std::vector<std::string>{row.message});
        unchanged(u);
    }

    // Stopped at every question it asks: never a model, never "Finished".
    RecordingFitServices counting;
    ASSERT_TRUE(RunFit(LoadCase("line3"), counting).ok);
    ASSERT_GE(counting.Questions(), 5);
    for (int k = 0; k < counting.Questions(); ++k) {
        SCOPED_TRACE(k);
        RecordingFitServices services;
        services.CancelAfter(k);
        TSectionData s = LoadCase("line3");
        TULMData u = before;
        TULMFitSummary summary;
        std::string failure;
        EXPECT_FALSE(FitULM(s, TMatrixData(), true, services, u, summary, failure));
        EXPECT_EQ(failure, "Fit cancelled.");
        unchanged(u);
        for (const auto& c : services.Calls())
            EXPECT_NE(c.Text, "Finished");
    }
}

TEST(ULMSteadyState, PolesOnTheAxis) {
    // One phase: Yc = 2 + 3/(s + 10), H = 0.5·e^(−sτ)/(s + 100).
    TULMData u;
    u.NumPhases = 1;
    u.PolesY = 1;
    u.YcPoles.SetSize(1, true);
    u.YcPoles.PutC(0, {-10, 0});
    u.YcResidues.SetSize(1, 1, true);
    u.YcResidues.PutC(0, 0, {3, 0});
    u.YcD.FromArray({2});
    u.ModesH = 1;
    u.PolesH = 1;
    u.GroupPoles = {1};
    u.Tau.FromArray({1e-3});
    u.HPoles.SetSize(1, true);
    u.HPoles.PutC(0, {-100, 0});
    u.HResidues.SetSize(1, 1, true);
    u.HResidues.PutC(0, 0, {0.5, 0});
    const double f = 50, w = 2 * std::numbers::pi * f;
    ULMSteadyState(u, f);
    const std::complex<double> s(0, w);
    const std::complex<double> yc = 2.0 + 3.0 / (s + 10.0), h = 0.5 * std::exp(-s * 1e-3) / (s + 100.0);
    const std::complex<double> y = (1.0 + h * h) / (1.0 - h * h) * yc, inv = -2.0 * h / (1.0 - h * h) * yc;
    EXPECT_NEAR(u.SteadyYc.Get(0, 0), yc.real(), 1e-14);
    EXPECT_NEAR(u.SteadyY.GetIm(0, 0), y.imag(), 1e-14);
    EXPECT_NEAR(u.SteadyInv.Get(0, 0), inv.real(), 1e-14);
    EXPECT_NEAR(u.SteadyInv.GetIm(0, 0), inv.imag(), 1e-14);

    // An H pole exactly at j·ω counts as 1e24 times its residue.
    u.HPoles.PutC(0, {0, w});
    ULMSteadyState(u, f);
    // H = 0.5e24: SteadyY = (1 + H²)/(1 − H²)·Yc = −Yc, SteadyInv = 2/H·Yc.
    EXPECT_NEAR(u.SteadyY.Get(0, 0), -yc.real(), 1e-12);
    EXPECT_NEAR(u.SteadyY.GetIm(0, 0), -yc.imag(), 1e-12);
    EXPECT_NEAR(u.SteadyInv.Get(0, 0) / (4e-24 * yc.real()), 1.0, 1e-9);
    // A Yc pole there divides by zero.
    u.YcPoles.PutC(0, {0, w});
    EXPECT_THROW(ULMSteadyState(u, f), EZeroDivide);
}

} // namespace

}  // namespace fit_ulm_test
