// A series of the built-in solver goes on while the user edits the drawing:
// its later simulations are built while the first ones run, from the circuit
// as it was when the user ran it. The edit stays in the drawing and reaches
// the next run; what the series hands back reaches the drawn components.
#include "editor/CircuitDocument.h"
#include "linecable/engine/ConsoleModelMaking.h"
#include "model/Components.h"
#include "model/Traversal.h"
#include "model/components/Probe.h"
#include "runs/window/CircuitRuns.h"
#include "runs/window/LineCableLinks.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "solver/SolverController.h"
#include "tests/support/StandinRecord.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace series_edits_window_runs_test {

using namespace rz;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

class Host : public TRunWindowHost {
public:
    void SetRunState(bool) override {}
    void ShowTextModal(const QString&) override {}
    void TextEdit(const QString&) override {}
    bool CancelRequested() override { return false; }
};

TRorazodComp* Component(CircuitDocument& doc, const QString& id)
{
    TCompScan scan(doc.RootList);
    while (TRorazodComp* c = scan.Next())
        if (c->Id == id)
            return c;
    return nullptr;
}

void SetVariables(CircuitDocument& doc, const QString& text)
{
    // As the side bar sets them: the text alone, not read yet.
    doc.Vars.LockChange = true;
    doc.Vars.SetText(text);
    doc.Vars.LockChange = false;
}

// A listing less the processor time it took, which no two runs share.
std::string WithoutTimes(std::string text)
{
    const std::string mark = "Number of seconds used:";
    if (const std::size_t at = text.find(mark); at != std::string::npos)
        text.erase(at, text.find('\n', at) - at);
    return text;
}

// An example project in a window of its own, its results in `dir`.
struct Window {
    Window(const std::string& example, const fs::path& dir) : doc(ui)
    {
        // As the program does at its start: the line/cable component the solver reads.
        RegisterRunLineCableClass();
        settings.SolverSettings.ShowDebugWindow = false;
        doc.SetLccModelMaker(&lccModels.Maker());
        EXPECT_TRUE(doc.OpenProjectFile(QString::fromStdString((sourceDir() / "examples" / example).string())));
        doc.Settings.ResultDir = QString::fromStdString(dir.string()) + u'/';
        names = QStringList{QString::fromStdString(fs::path(example).stem().string()) + ".zod"};
        runs = std::make_unique<TCircuitRuns>(doc, names, settings, ui, host);
        solver::TSolverController& c = runs->SolverController();
        // One run at a time: the later simulations are built as the
        // earlier ones end, while the user may edit.
        c.ThreadLimit = 1;
        // Plot files of two runs compare byte for byte.
        c.Now = 1700000000;
    }

    // Runs the series; `whileRunning` edits once the run has started.
    // The plot and listing files of every simulation, in series order.
    std::vector<std::string> Run(const std::function<void()>& whileRunning = {})
    {
        ui.clear();
        solver::TSolverController& c = runs->SolverController();
        runs->RunSolver();
        EXPECT_EQ(c.Running, 1) << ui.messages().join("|").toStdString();
        if (whileRunning)
            whileRunning();
        EXPECT_TRUE(waitUntil([&] { return c.Running == 0 && c.Finished >= c.NumSim; }))
            << ui.messages().join("|").toStdString();
        std::vector<std::string> files;
        for (int k = 1; k <= c.Series; ++k) {
            const fs::path base = solver::SimulationFileName(c.FileName, k);
            for (const char* ext : {".pl4", ".lis"}) {
                const fs::path f = fs::path(base).replace_extension(ext);
                EXPECT_TRUE(fs::exists(f)) << f;
                const std::string text = fs::exists(f) ? readFile(f) : std::string();
                files.push_back(std::string(ext) == ".lis" ? WithoutTimes(text) : text);
            }
        }
        return files;
    }

    ScriptedUiServices ui;
    TSettings settings{ui};
    TConsoleLccModels lccModels{settings, ui};
    CircuitDocument doc;
    QStringList names;
    Host host;
    std::unique_ptr<TCircuitRuns> runs;
};

// The files of one simulation differ from another's: the Variable reaches each.
void ExpectEachSimulationItsOwn(const std::vector<std::string>& files)
{
    for (std::size_t a = 0; a < files.size(); a += 2)
        for (std::size_t b = a + 2; b < files.size(); b += 2)
            EXPECT_NE(files[a], files[b]) << "simulations " << a / 2 + 1 << " and " << b / 2 + 1;
}

} // namespace

// RESI2 = RX = 10 KNT ohm over RESI3 = 10 ohm from a 100 V source: the probe
// between them reads 100 * 10 / (10 KNT + 10) V in steady state.
TEST(Series_edits_window_runs, AnEditWhileASeriesRunsReachesNoneOfItsSimulationsButTheNextRun)
{
    TempDir tmp;
    Window w("rlc.qcp", tmp.path());
    CircuitDocument& doc = w.doc;
    SetVariables(doc, "RX=10*KNT");
    doc.Vars.SetUseParser(true);
    doc.Vars.SetNumSim(4);
    TRorazodComp* resistor = Component(doc, "RESI2");
    TRorazodComp* source = Component(doc, "AC1P1");
    auto* probe = dynamic_cast<TRorazodProbe*>(Component(doc, "PROB4"));
    ASSERT_TRUE(resistor && source && probe);
    resistor->SetDataTextQuiet(1, "RX");

    const std::vector<std::string> unedited = w.Run();
    ASSERT_EQ(unedited.size(), 8u);
    ExpectEachSimulationItsOwn(unedited);
    EXPECT_NEAR(probe->GetMagnitude(1), 100.0 * 10 / (10 * 4 + 10), 1e-6);

    // Another Variable, another source amplitude and fewer simulations
    // asked for, while simulation 1 runs and 2 to 4 are not built yet.
    const std::vector<std::string> edited = w.Run([&] {
        SetVariables(doc, "RX=1000*KNT");
        source->SetDataValue(2, 200);
        doc.Vars.SetNumSim(2);
    });
    ASSERT_EQ(edited.size(), unedited.size());
    for (std::size_t i = 0; i < edited.size(); ++i)
        EXPECT_TRUE(edited[i] == unedited[i]) << "simulation " << i / 2 + 1 << (i % 2 ? " listing" : " plot file");
    // What the last simulation handed back reached the drawn probe.
    EXPECT_NEAR(probe->GetMagnitude(1), 100.0 * 10 / (10 * 4 + 10), 1e-6);

    // The edit is the user's: kept, and the next run is of it.
    EXPECT_EQ(doc.Vars.GetText().trimmed(), "RX=1000*KNT");
    EXPECT_EQ(source->GetDataValue(2), 200);
    doc.Vars.SetNumSim(4);
    const std::vector<std::string> next = w.Run();
    ASSERT_EQ(next.size(), unedited.size());
    for (std::size_t i = 0; i < next.size(); i += 2)
        EXPECT_NE(next[i], unedited[i]) << "simulation " << i / 2 + 1;
    EXPECT_NEAR(probe->GetMagnitude(1), 200.0 * 10 / (1000 * 4 + 10), 1e-6);
}

// A probe deleted while the series runs takes no value back: the undo
// history may let it go for good before the series ends. The components
// left take theirs.
TEST(Series_edits_window_runs, AComponentDeletedWhileASeriesRunsTakesNothingBack)
{
    TempDir tmp;
    Window w("rlc.qcp", tmp.path());
    CircuitDocument& doc = w.doc;
    doc.Vars.SetNumSim(3);
    auto* probe = dynamic_cast<TRorazodProbe*>(Component(doc, "PROB4"));
    ASSERT_TRUE(probe);
    ASSERT_GE(doc.RootList.IndexOf(probe), 0);
    w.Run();
    const double reads = probe->GetMagnitude(1);
    ASSERT_GT(reads, 0);
    std::unique_ptr<TRorazodObject> deleted;
    const std::vector<std::string> files = w.Run([&] {
        deleted.reset(doc.RootList.ExtractObject(probe));
        probe->SetMagnitude(1, -1);
    });
    ASSERT_TRUE(deleted);
    EXPECT_EQ(files.size(), 6u);
    EXPECT_EQ(probe->GetMagnitude(1), -1);

    // Put back, it takes the next run's value as before.
    doc.RootList.AddObject(deleted.release());
    w.Run();
    EXPECT_EQ(probe->GetMagnitude(1), reads);
}

// Every example as a series of three, one simulation at a time: the
// simulations built from the copy taken at the start give the files the
// drawing itself gives, and leave the drawing as it leaves it (the project
// as saved: steady-state values, model write texts).
TEST(Series_edits_window_runs, EveryExampleRunsFromTheCopyAsFromTheDrawing)
{
    std::vector<std::string> examples;
    for (const auto& e : fs::directory_iterator(sourceDir() / "examples"))
        if (e.path().extension() == ".qcp")
            examples.push_back(e.path().filename().string());
    std::sort(examples.begin(), examples.end());
    ASSERT_GE(examples.size(), 8u);
    for (const std::string& example : examples) {
        SCOPED_TRACE(example);
        std::vector<std::string> files[2];
        std::string saved[2];
        TempDir tmp;
        // The same folder for both: the listings name it.
        const fs::path dir = tmp.path() / "results";
        for (const bool copy : {false, true}) {
            fs::remove_all(dir);
            fs::create_directories(dir);
            Window w(example, dir);
            if (w.doc.Vars.NumSim() < 3)
                w.doc.Vars.SetNumSim(3);
            solver::TSolverController& c = w.runs->SolverController();
            c.CopyCircuit = copy;
            files[copy] = w.Run();
            EXPECT_EQ(c.Finished, c.Series);
            const QByteArray xml = w.doc.XmlProjectText(false);
            saved[copy] = xml.toStdString();
        }
        ASSERT_EQ(files[0].size(), files[1].size());
        for (std::size_t i = 0; i < files[0].size(); ++i)
            EXPECT_TRUE(files[0][i] == files[1][i])
                << "simulation " << i / 2 + 1 << (i % 2 ? " listing" : " plot file");
        EXPECT_TRUE(saved[0] == saved[1]);
    }
}

} // namespace series_edits_window_runs_test
