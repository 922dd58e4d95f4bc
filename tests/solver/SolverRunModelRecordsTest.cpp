// What the user lists in a MODELS component's Record dialog reaches the
// built-in solver's plot file, for every library model the solver runs
// natively as for those it interprets; a variable it cannot record is named
// in the run's messages with its component, never dropped in silence.
#include "SolverRunFixture.h"

#include "model/components/Model.h"
#include "solver/ElementFactory.h"
#include "tests/solver/LibraryProject.h"
#include "tests/support/TestFiles.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace solver_run_model_records_test {

namespace fs = std::filesystem;
using namespace rz;
using solver::TSolverClass;

namespace {

std::string Tool(const char* name) { return (testsupport::binaryDir() / "tools" / name / name).string(); }

// The library's models the solver runs by its own code, not through their
// text: every one of them, so that a new member is checked as it joins.
std::vector<std::string> NativeModels()
{
    libproject::TLibraryProject p;
    QStringList members;
    ListComponentLibrary(members);
    std::vector<std::string> out;
    for (const QString& m : members) {
        const QString bare = m.endsWith(QStringLiteral(".sup"), Qt::CaseInsensitive) ? m.chopped(4) : m;
        bool ok = false;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(p.ui, bare + QStringLiteral(".sup"), true, ok);
        if (!ok)
            continue;
        const std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &p.doc.RootList);
        auto* c = dynamic_cast<TRorazodModel*>(obj.get());
        if (!c)
            continue;
        c->LoadSupport(bare + QStringLiteral(".sup"), {}, false, true);
        const TSolverClass cls = solver::CreateSolverComp(c);
        if (cls != TSolverClass::Model && cls != TSolverClass::Type94 && cls != TSolverClass::COMTRADE &&
            cls != TSolverClass::Comp && cls != TSolverClass::None)
            out.push_back(bare.toStdString());
    }
    return out;
}

} // namespace

TEST(ModelRecords, EveryNativeModelRecordsItsTerminalsAndNamesWhatItCannot)
{
    const std::vector<std::string> members = NativeModels();
    // The meters, transformations, phasor, relay and tracker models.
    ASSERT_GE(members.size(), 20u);
    for (const std::string& member : members) {
        SCOPED_TRACE(member);
        testsupport::TempDir dir;
        const fs::path project = dir / "rec.qcp";
        std::vector<std::string> expected;
        {
            using P = libproject::TLibraryProject;
            P p;
            p.doc.Header.Tmax = 1e-3;
            TRorazodComp* src = p.Add("AC1PH", "SRC", {0, 100, 50, 0, 0, -1, 1000});
            P::Name(src, 1, "N1");
            TRorazodComp* r = p.Add("RESISTOR", "R1", {10});
            P::Put(r, 1, P::At(src, 1));
            P::Ground(r, 2);
            auto* m = dynamic_cast<TRorazodModel*>(p.Add(member.c_str(), "X1", {}, {400, 400}));
            ASSERT_NE(m, nullptr);
            // Each phase of each output terminal, as the Record dialog lists
            // an array's members, and a variable no terminal carries.
            std::string list;
            for (int n = 1; n <= m->NodeCount(); ++n) {
                const TNode* node = m->GetNode(n);
                if (!node || node->Kind != 0)
                    continue;
                const std::string name = static_cast<const QString&>(node->Name).trimmed().toUpper().toStdString();
                for (int k = 1; k <= m->GetNodeNumPhases(n); ++k) {
                    const std::string as = "R" + std::to_string(expected.size() + 1);
                    list += name + "[" + std::to_string(k) + "] AS " + as + "\r\n";
                    expected.push_back(as);
                }
            }
            list += "NOSUCH[2] AS LOST";
            m->RecordText = QByteArray::fromStdString(list);
            p.Write(project);
        }
        std::string err;
        const int status = testsupport::runCommand({Tool("rz-solve"), "--library", libproject::Archive().string(),
                                                    "--out", (dir / "out").string(), project.string()},
                                                   &err, true);
        EXPECT_EQ(status, 0) << err;
        const solvertest::StoreDump d = solvertest::DumpPlotFile((dir / "out/recI.pl4").string());
        std::vector<std::string> recorded;
        for (std::size_t i = 0; i < d.bus2.size(); ++i)
            if (d.bus1[i].rfind("MODELS", 0) == 0)
                recorded.push_back(d.bus2[i].substr(0, d.bus2[i].find_last_not_of(' ') + 1));
        for (const std::string& name : expected)
            EXPECT_NE(std::find(recorded.begin(), recorded.end(), name), recorded.end()) << name << "\n" << d.text;
        EXPECT_EQ(std::find(recorded.begin(), recorded.end(), "LOST"), recorded.end()) << d.text;
        EXPECT_NE(err.find("NOSUCH[2]"), std::string::npos) << err;
        EXPECT_NE(err.find("X1"), std::string::npos) << err;
    }
}

} // namespace solver_run_model_records_test
