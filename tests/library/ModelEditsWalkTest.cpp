// Every library member that the built-in solver runs with a native element
// of its own, placed as the editor places it and run: with the library's
// text the native element runs; once the user has changed the text (a new
// variable and a write, as the model editor lets one) the run is the text
// as written, through the program's MODELS compiler: its write reaches the
// listing, and the writer models' result lines reach the component's
// captured results as the native element gives them for the same model.
#include "tests/library/LibraryRunFixture.h"

#include "model/components/Model.h"
#include "solver/CircuitRun.h"
#include "solver/ElementFactory.h"
#include "solver/SolverThread.h"
#include "solver/elements/models/ModelElements.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace model_edits_walk_test {

using namespace librun;
using namespace rz;
using namespace rz::solver;

namespace {

// The text with a variable of its own and a write at its first execution.
QByteArray Edited(const QByteArray& text, const std::string& member)
{
    QList<QByteArray> out;
    bool declared = false, written = false;
    for (const QByteArray& line : QByteArray(text).replace("\r\n", "\n").split('\n')) {
        out.append(line);
        if (!declared && line.trimmed().toUpper().startsWith("-- END HEADER")) {
            out.append("VAR edited__");
            declared = true;
        }
        if (!written && line.trimmed().toUpper() == "EXEC") {
            out.append("  IF edited__ = 0 THEN");
            out.append("    write('EDITED " + QByteArray::fromStdString(member) + " RUNS')");
            out.append("    edited__ := 1");
            out.append("  ENDIF");
            written = true;
        }
    }
    EXPECT_TRUE(declared && written) << member << ": no place for the edit";
    return out.join("\r\n");
}

struct Outcome {
    std::string refused;
    std::string log;
    std::string captured;
};

// Built as the window builds it, run, and its results stored back into the
// drawing.
Outcome RunStored(Circuit& c, double dt, int steps)
{
    Outcome o;
    TRunSettings s;
    s.Timestep = dt;
    s.Tmax = dt * steps;
    s.ShowDebugWindow = false;
    s.Now = 1797206400;
    std::unique_ptr<TSolverThread> run;
    try {
        run = MakeSolverRun(c.doc->RootList, s, "/tmp/librun-edits", 1);
    } catch (const std::exception& e) {
        o.refused = e.what();
        return o;
    }
    run->Execute();
    o.log = run->Log();
    rz::solver::StoreResults(*run);
    return o;
}

// Every input of the member on one three-phase bus fed by a source through
// a closed switch into a load (a current input reads that switch's
// current), every output on a node of its own.
TRorazodComp* Place(Circuit& c, const std::string& member)
{
    TRorazodComp* probe = c.Add(member, {});
    if (!probe)
        return nullptr;
    std::vector<std::string> nodes;
    for (int n = 1; n <= probe->NodeCount(); ++n) {
        const bool output = probe->GetNode(n)->Kind == 0;
        const bool three = probe->GetNodeNumPhases(n) > 1;
        nodes.push_back(output ? "O" + std::to_string(n) : three ? "M1" : "M1A");
    }
    c.doc->RootList.Clear();
    TRorazodComp* m = c.Add(member, nodes, {}, 0);
    c.Add("AC3PH", {"M1"}, {{2, 100}, {3, 50}});
    c.Add("SWIT_3XT", {"M1", "L1"}, {{1, -1}, {2, 1}, {3, -1}, {4, 1}, {5, -1}, {6, 1}});
    c.Add("RLC3", {"L1", ""}, {{1, 10}, {4, 10}, {7, 10}});
    return m;
}

} // namespace

TEST(ModelEditsWalk, EveryNativeModelRunsTheTextTheUserEdited)
{
    InstallModelElements();
    OpenLibrary();
    std::vector<std::string> walked;
    for (const std::string& member : ArchiveMembers()) {
        Circuit probe;
        TRorazodComp* first = probe.Add(member, {});
        if (!first || NativeModelClass(*first) == TSolverClass::None)
            continue;
        SCOPED_TRACE(member);
        walked.push_back(member);
        const TSolverClass native = NativeModelClass(*first);
        EXPECT_FALSE(ModelTextEdited(*first));
        EXPECT_EQ(CreateSolverComp(first), native);

        Circuit c;
        TRorazodComp* m = Place(c, member);
        ASSERT_NE(m, nullptr);
        const Outcome asIs = RunStored(c, 1e-5, 40);
        ASSERT_EQ(asIs.refused, "");
        EXPECT_NE(asIs.log.find(std::string(SolverClassName(native)) + "."), std::string::npos) << asIs.log;

        auto* model = dynamic_cast<TRorazodModel*>(m);
        ASSERT_NE(model, nullptr);
        model->DataString = Edited(model->DataString.get(), member);
        EXPECT_TRUE(ModelTextEdited(*m));
        EXPECT_EQ(CreateSolverComp(m), m->Kind == 46 ? TSolverClass::Type94 : TSolverClass::Model);
        const Outcome edited = RunStored(c, 1e-5, 40);
        ASSERT_EQ(edited.refused, "");
        EXPECT_NE(edited.log.find("EDITED " + member + " RUNS"), std::string::npos) << edited.log;
        EXPECT_EQ(edited.log.find(std::string(SolverClassName(native)) + "."), std::string::npos) << edited.log;
    }
    std::cout << "[ models   ] native elements walked (" << walked.size() << "):";
    for (const std::string& w : walked)
        std::cout << " " << w;
    std::cout << "\n";
    EXPECT_GE(walked.size(), 37u);
    CloseLibrary();
}

TEST(ModelEditsWalk, AnEditedWriterGivesItsResultLinesAsTheNativeOneDoes)
{
    // The Monte Carlo writer's result line: the extreme of its input and
    // its mode, from the native element and from the same model edited
    // into comments only, which the MODELS compiler runs.
    InstallModelElements();
    OpenLibrary();
    const auto resultOf = [](bool edited) {
        Circuit c;
        TRorazodComp* m = Place(c, "WRITEMONTECARLO");
        auto* model = dynamic_cast<TRorazodModel*>(m);
        if (!model)
            return std::string("(not placed)");
        if (edited)
            model->DataString = model->DataString.get() + "\r\n-- checked by hand\r\n";
        EXPECT_EQ(CreateSolverComp(m), edited ? TSolverClass::Model : TSolverClass::Tracker);
        const Outcome o = RunStored(c, 1e-5, 400);
        EXPECT_EQ(o.refused, "");
        return model->WriteText.toStdString();
    };
    const std::string native = resultOf(false), interpreted = resultOf(true);
    std::istringstream a(native), b(interpreted);
    double va = 0, ma = 0, vb = 0, mb = 0;
    ASSERT_TRUE(a >> va >> ma) << native;
    ASSERT_TRUE(b >> vb >> mb) << interpreted;
    EXPECT_GT(va, 50);  // a peak of the 100 V source on 10 ohm
    EXPECT_NEAR(vb, va, 1e-6 * va);
    EXPECT_EQ(mb, ma);
    CloseLibrary();
}

} // namespace model_edits_walk_test
