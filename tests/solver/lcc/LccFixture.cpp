/*
 * Prepares line/cable components for solver tests and puts them into runs. A section is read from
 * a case file or built as a single phase, then one of the fill functions runs the matching model
 * calculation on it and stores the results in the component. The section therefore has to be set
 * before the fill, and the fill done before the component is handed to a run. Reference currents
 * come from a Python script run as a separate process.
 */
#include "linecable/fitting/FitULM.h"
#include "linecable/fitting/InternalModels.h"
#include "tests/solver/lcc/LccFixture.h"

#include "linecable/fitting/ModalText.h"
#include "linecable/params/SectionText.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace lcctest {

TSectionData LoadSection(const std::string& name) {
    return ReadSectionText(
        testsupport::readFile(testsupport::sourceDir() / "tests/linecable/fitting/cases" / (name + ".case")));
}

// The given model type replaces the one in the section. The three data values are copied too, so
// that Data(1) to Data(3) agree with the section.
void UseSection(FakeLcc& lcc, const TSectionData& section, uint8_t modelType) {
    lcc.section = section;
    lcc.section.ModelType = modelType;
    lcc.data[0] = section.Length;
    lcc.data[1] = section.F;
    lcc.data[2] = section.Rho;
}

// A failed ASSERT leaves only this function: the caller carries on with the matrices the component
// had before.
void FillPi(FakeLcc& lcc) {
    RecordingFitServices services;
    TPiModel model;
    std::string failure;
    ASSERT_TRUE(MakePiModel(lcc.section, nullptr, services, model, failure)) << failure;
    lcc.z = model.PiSeries;
    lcc.y = model.PiShunt;
}

void FillBergeron(FakeLcc& lcc) {
    RecordingFitServices services;
    TBergeronModel model;
    std::string failure;
    ASSERT_TRUE(MakeBergeronModel(lcc.section, nullptr, services, model, failure)) << failure;
    lcc.ti = model.ModalTransform;
    lcc.modal = model.ModalLosses;
    lcc.tau = model.ModalTravelTimes;
}

void FillULM(FakeLcc& lcc) {
    RecordingFitServices services;
    TULMFitSummary summary;
    std::string failure;
    TMatrixData none;
    ASSERT_TRUE(FitULM(lcc.section, none, false, services, lcc.ulm, summary, failure)) << failure;
}

// The changed flag stays in the component's section, so a later fit on the same component sees it
// as well.
void FillJMarti(FakeLcc& lcc) {
    // The cases' fitting data are the universal line model's: the JMarti
    // fit takes its built-in ones.
    lcc.section.DefFitting = true;
    RecordingFitServices services;
    TModalModel model;
    std::string failure;
    TMatrixData none;
    ASSERT_TRUE(FitJMarti(lcc.section, none, false, services, model, failure)) << failure;
    ASSERT_TRUE(MakeModalText(lcc.section, model, lcc.text, failure)) << failure;
}

TDrawnData DrawnLcc(const FakeLcc& lcc) {
    const int n = lcc.Phases();
    std::vector<std::string> in, out;
    for (int i = 0; i < n; ++i) {
        in.push_back("IN" + std::to_string(i + 1));
        out.push_back("OUT" + std::to_string(i + 1));
    }
    TDrawnData d = solvertest::Drawn("LCC", {lcc.data[0], lcc.data[1], lcc.data[2]}, {in, out});
    d.Id = lcc.name;
    d.Output = lcc.Output;
    return d;
}

// The data values are not reset here; they keep whatever the component held.
void OnePhase(FakeLcc& lcc, uint8_t type) {
    lcc.section = TSectionData{};
    lcc.section.NumPhases = 1;
    lcc.section.LineCablePipe = 1;
    lcc.section.ModelType = type;
    lcc.section.PhaseConductors = {1};
    lcc.sendNames = {"SA"};
    lcc.recvNames = {"RA"};
}

void LccRun::Start(const std::string& netlist, const FakeLcc& lcc,
                   std::function<std::pair<double, double>(TSolverLine&)> read) {
    r.Start(netlist);
    element = static_cast<TSolverLineLCC*>(r.Add(
        std::make_unique<TSolverLineLCC>(r.run->Context(), DrawnLcc(lcc), BuildOptionsFor(TSolverClass::LineLCC), lcc)));
    TSolverLine* inner = element->Inner();
    // The raw pointer is taken before the move, which leaves cap empty; the run owns the recorder
    // from then on.
    auto cap = std::make_unique<TEndCurrents>(r.run->Context(), [inner, read] { return read(*inner); });
    currents = cap.get();
    r.run->AddElement(std::move(cap));
    r.Build();
}

std::vector<std::vector<double>> FittedLineRef(const std::string& json) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "task.json", json);
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), (testsupport::sourceDir() / "tests/tools/fitted_line_ref.py").string(),
         (dir / "task.json").string()},
        &out, false);
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::vector<double>> rows;
    std::istringstream s(out);
    for (std::string line; std::getline(s, line);) {
        std::istringstream ls(line);
        std::vector<double> row;
        for (double x; ls >> x;)
            row.push_back(x);
        // Reading stops at the first word that is no number, so "0.5 -0.5" gives a row while a
        // text line or three numbers give none.
        if (row.size() == 2)
            rows.push_back(row);
    }
    return rows;
}

} // namespace lcctest
