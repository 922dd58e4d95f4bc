// Fits whose frequency sweep is too short for their poles: refused before
// any fitting, naming Decades, Points/Dec and the pole field, in the fit
// routines and in lcc-fit alike; vector fitting itself refuses an
// underdetermined system instead of reading past it.
#include "linecable/fitting/FitModal.h"
#include "linecable/fitting/FitSize.h"
#include "linecable/fitting/FitULM.h"
#include "linecable/fitting/VectorFit.h"
#include "linecable/params/SectionText.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace fit_sweep_test {

namespace {

using namespace rz;

// Checks that unfit sweep settings are refused with the same words by the fit routines and by the
// lcc-fit tool. The first two tests are table-driven: a row edits a freshly read three-phase
// section, Fit runs the chosen model on it, and the same section is then written to a case file
// and given to lcc-fit. The row's message is compared with the returned failure, the recorded
// error and, where it applies, the tool's output. The last test skips sections altogether and
// hands VectorFitPlain small systems with a known number of equations.
TSectionData Line3() {
    return ReadSectionText(
        testsupport::readFile(testsupport::sourceDir() / "tests/linecable/fitting/cases/line3.case"));
}

// One row of the tables below: a change to the section and the outcome expected from it. The
// second table leaves toolMessage alone, as its test decides from the tool's output whether the
// message should be there.
struct SweepCase {
    const char* what;
    const char* model; // lcc-fit's --model
    std::function<void(TSectionData&)> set;
    const char* message; // empty: the fit succeeds
    bool toolMessage = true; // false: lcc-fit refuses the value as it reads the case
};

// The section is taken by value, so the ModelType set here does not reach the caller: the case
// file a test writes afterwards keeps its own, and lcc-fit gets the model from --model. A name
// other than "ulm" or "jmarti" runs the Semlyen fit. The fitted model is dropped; callers see the
// result, the failure text and what the services recorded.
bool Fit(const std::string& model, TSectionData s, std::string& failure, RecordingFitServices& services) {
    // Left empty: the matrices come from the section itself, not from an import.
    TMatrixData none;
    if (model == "ulm") {
        s.ModelType = 5;
        TULMData ulm;
        TULMFitSummary summary;
        return FitULM(s, none, false, services, ulm, summary, failure);
    }
    TModalModel m;
    if (model == "jmarti") {
        s.ModelType = 2;
        return FitJMarti(s, none, false, services, m, failure);
    }
    s.ModelType = 4;
    return FitSemlyen(s, false, services, m, failure);
}

// Clears all fitting data first, so a row's own edits to FittingData must come after this call.
// Fields 6 and 13 are the pole limits the messages call NorMax(Zc) and NorMax(A1); both get the
// same value.
void JMartiData(TSectionData& s, double norMax) {
    s.FittingData = {};
    s.FittingData[5] = s.FittingData[12] = 0.1;
    s.FittingData[6] = s.FittingData[13] = norMax;
}

TEST(FitSweep, TooFewFrequenciesForThePolesAreRefusedByName) {
    // A sweep has Decades · Points/Dec + 1 frequencies and needs one more than its poles: 6 · 10 +
    // 1 = 61 is short of the 91 that 90 poles take. With either factor 0 a single frequency is
    // left, and with negative decades none. Starting at the steady-state frequency adds Points/Dec
    // below F, so 0 · 10 + 1 + 10 = 11, still under the 13 for 12 poles.
    const SweepCase cases[] = {
        {"ULM, 0 decades", "ulm", [](TSectionData& s) { s.IDEC = 0; },
         "The fit has 1 fitting frequency (Decades 0, Points/Dec 10) for up to 12 poles (YMax); it needs at "
         "least 13. Raise Decades or Points/Dec, or lower YMax."},
        {"ULM, 0 points", "ulm", [](TSectionData& s) { s.IPNT = 0; },
         "The fit has 1 fitting frequency (Decades 6, Points/Dec 0) for up to 12 poles (YMax); it needs at "
         "least 13. Raise Decades or Points/Dec, or lower YMax."},
        {"ULM, 90 H poles", "ulm", [](TSectionData& s) { s.FittingData[2] = 90; },
         "The fit has 61 fitting frequencies (Decades 6, Points/Dec 10) for up to 90 poles (HMax); it needs at "
         "least 91. Raise Decades or Points/Dec, or lower HMax."},
        {"ULM, negative decades", "ulm", [](TSectionData& s) { s.IDEC = -3; },
         "The fit has 0 fitting frequencies (Decades -3, Points/Dec 10) for up to 12 poles (YMax); it needs at "
         "least 13. Raise Decades or Points/Dec, or lower YMax.", false},
        {"ULM, sweep beyond any number", "ulm", [](TSectionData& s) { s.IDEC = 400; },
         "The fitting frequencies end at F times 10^400 Hz, beyond any number: lower Decades.", false},
        {"JMarti, 0 decades", "jmarti", [](TSectionData& s) { s.IDEC = 0, s.DefFitting = true; },
         "The fit has 1 fitting frequency (Decades 0, Points/Dec 10) for up to 30 poles (NorMax(Zc)); it needs "
         "at least 31. Raise Decades or Points/Dec, or lower NorMax(Zc)."},
        {"JMarti, 90 poles", "jmarti", [](TSectionData& s) { JMartiData(s, 90); },
         "The fit has 61 fitting frequencies (Decades 6, Points/Dec 10) for up to 90 poles (NorMax(Zc)); it "
         "needs at least 91. Raise Decades or Points/Dec, or lower NorMax(Zc)."},
        // A sweep that starts at the steady-state frequency gains a decade
        // below it.
        {"ULM from the steady-state frequency, 0 decades", "ulm", [](TSectionData& s) { s.F = 50, s.IDEC = 0; },
         "The fit has 11 fitting frequencies (Decades 0, Points/Dec 10, 1 more below F) for up to 12 poles (YMax); "
         "it needs at least 13. Raise Decades or Points/Dec, or lower YMax."},
        {"Semlyen, 0 decades", "semlyen", [](TSectionData& s) { s.IDEC = 0; },
         "The fit has 1 fitting frequency (Decades 0, Points/Dec 10) for 4 poles; it needs at least 5. Raise "
         "Decades or Points/Dec."},
        {"Semlyen, 0 points", "semlyen", [](TSectionData& s) { s.IPNT = 0; },
         "The fit has 1 fitting frequency (Decades 6, Points/Dec 0) for 4 poles; it needs at least 5. Raise "
         "Decades or Points/Dec."},
        // A short sweep still fits, its pole counts held to what it carries.
        {"Semlyen, one decade of 7 points", "semlyen", [](TSectionData& s) { s.IDEC = 1, s.IPNT = 7; }, ""},
        {"JMarti, as many poles as the sweep carries", "jmarti",
         [](TSectionData& s) {
             // 1 · 9 + 1 = 10 frequencies, enough for the 8 + 1 = 9 that 8 poles need. The Semlyen
             // row above has 1 · 7 + 1 = 8 against 5.
             s.IDEC = 1, s.IPNT = 9;
             JMartiData(s, 8);
         },
         ""},
    };
    testsupport::TempDir dir;
    const std::string tool = (testsupport::binaryDir() / "tools/lcc-fit/lcc-fit").string();
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSectionData s = Line3();
        // Applied before both runs, so the direct fit and the case file written below carry the
        // same change.
        c.set(s);
        RecordingFitServices services;
        std::string failure;
        const bool ok = Fit(c.model, s, failure, services);
        // An empty message marks a row that must fit, so success is expected exactly when its
        // first character is the terminator.
        EXPECT_EQ(ok, *c.message == 0) << failure;
        if (*c.message) {
            EXPECT_EQ(failure, c.message);
            // The whole list is compared: the refusal must be reported once, with no second error
            // beside it.
            EXPECT_EQ(services.Texts("error"), std::vector<std::string>{c.message});
        }
        // The console door: a refusal, never a signal.
        testsupport::writeFile(dir / "case.case", WriteSectionText(s));
        std::string out;
        const int rc = testsupport::runCommand({tool, (dir / "case.case").string(), "--model", c.model}, &out, false);
        // Exactly 1 is asked for, not just a non-zero code, so that a crash cannot pass as a
        // refusal.
        EXPECT_EQ(rc, *c.message ? 1 : 0) << out.substr(0, 2000);
        // Rows with toolMessage false are held to the exit code alone, since the tool turns them
        // down before a fit could word the refusal.
        if (*c.message && c.toolMessage) {
            EXPECT_NE(out.find(std::string("result failed ") + c.message), std::string::npos) << out.substr(0, 2000);
        }
    }
}

// Every count and size a fit takes is held by its field: none can keep a
// fit running for days or overflow a count, on the fit's own road and in
// lcc-fit.
TEST(FitSweep, CountsAndSizesAreBoundedByField) {
    // These rows also fix the order of the checks. HMax 1e9 is far too much for 61 frequencies as
    // well, and 1001 points over 6 decades make 6007, above the 5001 allowed, yet the message
    // expected is the field's own limit. 2^31 is one more than a 32-bit signed count can hold, so
    // the value has to be judged before it is converted. The wide sweeps lower F to keep their end
    // frequency moderate: 1e-9 Hz times 10^21 is 1e12 Hz.
    const SweepCase cases[] = {
        {"ULM, Nitr 1e9", "ulm", [](TSectionData& s) { s.FittingData[8] = 1e9; },
         "Nitr 1000000000 is beyond 100: it lies from 1 to 100."},
        {"ULM, Nitr 2^31", "ulm", [](TSectionData& s) { s.FittingData[8] = 2147483648.0; },
         "Nitr 2147483648 is beyond 100: it lies from 1 to 100."},
        {"ULM, Nitr 0", "ulm", [](TSectionData& s) { s.FittingData[8] = 0; }, "Nitr 0 is below 1: it lies from 1 to 100."},
        {"ULM, HMax 1e9", "ulm", [](TSectionData& s) { s.FittingData[2] = 1e9; },
         "HMax 1000000000 is beyond 100: it lies from 1 to 100."},
        {"ULM, YMax 2^31", "ulm", [](TSectionData& s) { s.FittingData[4] = 2147483648.0; },
         "YMax 2147483648 is beyond 100: it lies from 1 to 100."},
        {"ULM, 21 decades", "ulm", [](TSectionData& s) { s.IDEC = 21, s.F = 1e-9; },
         "Decades 21 is beyond 20: no fit spans more decades."},
        {"ULM, 1001 points a decade", "ulm", [](TSectionData& s) { s.IPNT = 1001; },
         "Points/Dec 1001 is beyond 1000: no fit needs more points a decade."},
        {"ULM, 10 decades of 1000 points", "ulm", [](TSectionData& s) { s.IPNT = 1000, s.IDEC = 10, s.F = 1e-3; },
         "The fit would have 10001 fitting frequencies (Decades 10, Points/Dec 1000); at most 5001 are fitted: "
         "lower Decades or Points/Dec."},
        {"JMarti, NorMax(Zc) 1e9", "jmarti", [](TSectionData& s) { JMartiData(s, 1e9); },
         "NorMax(Zc) 1000000000 is beyond 100: it lies from 1 to 100."},
        {"JMarti, NorMax(A1) 0", "jmarti",
         [](TSectionData& s) {
             // Must come before the 0 is set, as it overwrites field 13. The 30 left for
             // NorMax(Zc) is within its limit and needs 31 of the 61 frequencies, so the refusal
             // falls on NorMax(A1).
             JMartiData(s, 30);
             s.FittingData[13] = 0;
         },
         "NorMax(A1) 0 is below 1: it lies from 1 to 100."},
        {"Semlyen, 10 decades of 1000 points", "semlyen", [](TSectionData& s) { s.IPNT = 1000, s.IDEC = 10, s.F = 1e-3; },
         "The fit would have 10001 fitting frequencies (Decades 10, Points/Dec 1000); at most 5001 are fitted: "
         "lower Decades or Points/Dec."},
    };
    testsupport::TempDir dir;
    const std::string tool = (testsupport::binaryDir() / "tools/lcc-fit/lcc-fit").string();
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSectionData s = Line3();
        c.set(s);
        RecordingFitServices services;
        std::string failure;
        // No row here has an empty message: each must be refused.
        EXPECT_FALSE(Fit(c.model, s, failure, services));
        EXPECT_EQ(failure, c.message);
        EXPECT_EQ(services.Texts("error"), std::vector<std::string>{c.message});
        testsupport::writeFile(dir / "case.case", WriteSectionText(s));
        std::string out;
        // The exit code is 1 on either path, whether the case reader or the fit refuses the value.
        EXPECT_EQ(testsupport::runCommand({tool, (dir / "case.case").string(), "--model", c.model}, &out, false), 1);
        // Refused as the fit refuses it, or already as the case is read
        // (on the error stream, with no result).
        if (out.find("result") != std::string::npos) {
            EXPECT_NE(out.find(std::string("result failed ") + c.message), std::string::npos) << out.substr(0, 2000);
        }
    }
}

// Works directly on the vector fitter, without the sweep checks that come first in a section's
// fit.
TEST(FitSweep, VectorFittingRefusesMorePolesThanItsSamplesCarry) {
    // Responses 1/(s + 1) on three frequencies against 2 to 12 poles, with
    // and without relocation: 2·Ns real equations must cover the unknowns.
    Vector s;
    s.SetSize(3, true);
    Matrix f, weight, fit;
    f.SetSize(1, 3, true);
    weight.SetSize(1, 3, false);
    weight.Fill(1.0);
    for (int k = 0; k < 3; ++k) {
        // Samples at s = 2j, 4j and 6j, on the imaginary axis and away from the response's pole at
        // −1.
        const TComplex sk{0.0, 2.0 * (k + 1)};
        s.PutC(k, sk);
        f.PutC(0, k, 1.0 / (sk + 1.0));
    }
    for (const bool relocate : {true, false})
        for (int n : {2, 4, 12}) {
            SCOPED_TRACE(std::to_string(n) + (relocate ? " relocated" : " fixed"));
            Vector poles;
            poles.SetSize(n, true);
            for (int i = 0; i < n; ++i)
                poles.PutC(i, {-1.0 - i, 0.0});
            // Real, distinct starting poles −1, −2, …; the first is already the response's own
            // pole, so a refusal comes from the size of the system and not from poor starting
            // values.
            TVFOptions o;
            o.SkipPole = relocate ? 0 : 1;
            RecordingFitServices services;
            TSER ser;
            double rms = 0.0;
            const bool ok = VectorFitPlain(f, weight, fit, s, poles, rms, ser, o, services);
            // Three complex samples give 6 real equations. Relocation with n = 2 has 2 · 2 + 2 = 6
            // unknowns and just passes, while n = 4 has 10 and is refused. With fixed poles n = 4
            // has 5 and passes, and n = 12 has 13 and is refused. Both modes thus meet both
            // outcomes.
            const int unknowns = relocate ? 2 * n + 2 : n + 1;
            EXPECT_EQ(ok, 6 >= unknowns);
            // An error is recorded exactly when the call returns false: a refusal is never silent,
            // and a successful fit reports none.
            EXPECT_EQ(services.Texts("error").empty(), ok);
        }
}

} // namespace

} // namespace fit_sweep_test
