// The controller on a core application with scripted UI services: several
// simulations at once with their folders and files, stopping, a second run
// refused while one lives, refused headers, and a controller destroyed
// while its runs go on, a folder that cannot be made, a warning raised
// every step shown once after the run, and finished runs kept for an owner
// that ends the process. Waits are hang guards, not timings.
#include "tests/support/SpinUntil.h"
#include "SolverRunFixture.h"
#include "solver/SolverController.h"
#include "solver/elements/scripts/SolverCustomScript.h"
#include "tests/solver/DrawnCircuit.h"

#include "services/ScriptedUiServices.h"
#include "model/Variables.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include <sched.h>
#include <vector>

namespace solver_controller_test {

using namespace drawn;

namespace {

// The test main makes no application; the queued completions need one.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

bool WaitFor(const std::function<bool()>& done, int guardMs = 60000) {
    App();
    return testsupport::SpinUntil(done, guardMs);
}

TSolverHeader HeaderOf(const TProjectHeader& project) { return MakeSolverHeader(project, TSolverHeader{}); }

// Variables that only count simulations.
struct Simulations {
    ScriptedUiServices ui;
    TVariables vars{ui};
    explicit Simulations(int n) { vars.SetNumSim(n); }
    TVariables* operator&() { return &vars; }
};

} // namespace

TEST(Solver_controller, ThreeSimulationsWriteTheirFoldersAndFiles) {
    Rlc rlc;
    testsupport::TempDir dir;
    App();
    ScriptedUiServices ui;
    std::map<int, int> done;
    std::size_t kept = 0;
    // Without a results window the rows went to the plot files as recorded.
    TSolverController c(ui, nullptr, [&](TSolverThread& run) {
        ++done[run.RunNo];
        kept += run.Results.size();
    });
    std::vector<std::pair<std::filesystem::path, int>> prepared;
    c.OnPrepare = [&](const std::filesystem::path& folder, int k) { prepared.emplace_back(folder, k); };
    Simulations vars(3);
    ASSERT_TRUE(c.Run(dir / "case.zod", rlc.c.circuit.list, &vars, HeaderOf(rlc.c.circuit.header)));
    ASSERT_TRUE(WaitFor([&] { return c.Finished == 3; }));
    EXPECT_EQ(c.Running, 0);
    EXPECT_EQ(prepared, (std::vector<std::pair<std::filesystem::path, int>>{{dir.path(), 0}, {dir.path(), 1},
                                                                              {dir.path(), 2}}));
    EXPECT_EQ(done, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(kept, 0u);
    for (const auto& f : {dir / "case.pl4", dir / "case.lis", dir / "1/case.pl4", dir / "1/case.lis",
                          dir / "2/case.pl4", dir / "2/case.lis"})
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
    EXPECT_EQ(testsupport::readFile(dir / "case.pl4").substr(20), testsupport::readFile(dir / "2/case.pl4").substr(20));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("\n").toStdString();
}

// The owner's completion may let the event loop run (a status line shown at
// once), and with it the end of the next simulation: that one is finished
// after the one in hand, never inside it, so the owner takes the runs whole
// and in series order.
TEST(Solver_controller, ACompletionThatRunsTheEventLoopIsNotEntered) {
    Rlc rlc;
    testsupport::TempDir dir;
    App();
    ScriptedUiServices ui;
    for (int series = 0; series < 5; ++series) {
        std::vector<std::string> calls;
        int depth = 0;
        TSolverController c(ui, nullptr, [&](TSolverThread& run) {
            EXPECT_EQ(depth, 0) << "simulation " << run.RunNo << " finished inside another";
            ++depth;
            calls.push_back("begin " + std::to_string(run.RunNo));
            // As the main window's status line does, for long enough that
            // the other simulations' threads end meanwhile.
            for (int k = 0; k < 50; ++k) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QThread::msleep(2);
            }
            QCoreApplication::processEvents();
            calls.push_back("end " + std::to_string(run.RunNo));
            --depth;
        });
        Simulations vars(3);
        ASSERT_TRUE(c.Run(dir / "case.zod", rlc.c.circuit.list, &vars, HeaderOf(rlc.c.circuit.header)));
        ASSERT_TRUE(WaitFor([&] { return c.Finished == 3 && calls.size() == 6; }));
        EXPECT_EQ(calls, (std::vector<std::string>{"begin 1", "end 1", "begin 2", "end 2", "begin 3", "end 3"}));
    }
}

// A console frees the drawn circuit once the last simulation is built,
// before that run starts, and each component of that build whose element
// took all it reads of it once the element is made, in batches: the runs
// and their files do not change.
TEST(Solver_controller, TheCircuitCanGoOnceTheLastRunIsBuilt) {
    enum Release { Kept, AfterBuild, WhileBuilt };
    std::map<std::filesystem::path, std::string> files[3];
    // A chain of resistors from the probed node to ground, long enough for
    // several batches.
    constexpr int kChain = 700;
    for (const Release release : {Kept, AfterBuild, WhileBuilt}) {
        SCOPED_TRACE(release);
        Rlc rlc;
        for (int i = 1; i <= kChain; ++i) {
            TRorazodComp* r = rlc.c.Load("RESISTOR.sup", kBranch, {{"R"}, {{"From", 1}, {"To", 1}}});
            r->SetDataValue(1, 1.0);
            DrawnCircuit::Name(r, 1, (i == 1 ? std::string("N2") : "X" + std::to_string(i - 1)).c_str());
            if (i < kChain)
                DrawnCircuit::Name(r, 2, ("X" + std::to_string(i)).c_str());
        }
        testsupport::TempDir dir;
        App();
        ScriptedUiServices ui;
        bool streamed = true;
        TSolverController c(ui, nullptr, [&](TSolverThread& run) { streamed = streamed && run.LogSink != nullptr; });
        c.Now = 1700000000;
        std::vector<int> made;
        // Per simulation: the components still drawn when its run is built.
        std::vector<int> drawn;
        TTakenComponents taken;
        if (release == WhileBuilt)
            c.BuildHooks = [&](int k) {
                TBuildHooks hooks;
                if (k == c.Series)
                    hooks.Taken = [&](TRorazodComp& comp) { taken.Free(comp); };
                return hooks;
            };
        if (release != Kept)
            c.OnBuilt = [&](int k) {
                made.push_back(k);
                auto& list = rlc.c.circuit.list;
                drawn.push_back(0);
                for (int i = 0; i < list.Count(); ++i)
                    drawn.back() += list.GetItem(i) != nullptr;
                if (k == c.Series)
                    list.Clear();
            };
        Simulations vars(2);
        ASSERT_TRUE(c.Run(dir / "case.zod", rlc.c.circuit.list, &vars, HeaderOf(rlc.c.circuit.header)));
        ASSERT_TRUE(WaitFor([&] { return c.Finished == 2; }));
        EXPECT_TRUE(streamed);
        EXPECT_EQ(made, (release == Kept ? std::vector<int>{} : std::vector<int>{1, 2}));
        // The source, the resistors and the probe take all they read.
        EXPECT_EQ(drawn, (release == Kept         ? std::vector<int>{}
                          : release == AfterBuild ? std::vector<int>{4 + kChain, 4 + kChain}
                                                  : std::vector<int>{4 + kChain, 0}));
        EXPECT_EQ(rlc.c.circuit.list.Count() == 0, release != Kept);
        for (const auto& f : {"case.pl4", "case.lis", "1/case.pl4", "1/case.lis"}) {
            // The listing's head names the folder; its end, the time taken.
            std::string text = testsupport::readFile(dir / f);
            text = text.substr(0, text.rfind("Number of seconds used: "));
            files[release][f] = text.substr(std::string_view(f).ends_with(".lis") ? text.find("\r\n") : 0);
        }
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("\n").toStdString();
    }
    EXPECT_EQ(files[Kept], files[AfterBuild]);
    EXPECT_EQ(files[Kept], files[WhileBuilt]);
    EXPECT_FALSE(files[Kept]["case.lis"].empty());
}

namespace {

// A run that counts its own end.
class TCountedRun : public TSolverThread {
public:
    TCountedRun(const TRunSettings& s, const std::string& file, int runNo, int& gone)
        : TSolverThread(s, file, runNo), gone_(gone) {}
    ~TCountedRun() override { ++gone_; }

private:
    int& gone_;
};

} // namespace

// A finished run goes as it ends, or with the controller when it is kept;
// its files are written either way.
TEST(Solver_controller, FinishedRunsGoAtTheirEndOrWithTheController) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        Rlc rlc;
        testsupport::TempDir dir;
        App();
        ScriptedUiServices ui;
        int gone = 0;
        {
            TSolverController c(ui, nullptr, nullptr);
            c.KeepFinishedRuns = keep;
            c.OnBuild = [&](const TRunSettings& s, const std::string& file, int runNo) {
                auto run = std::make_unique<TCountedRun>(s, file, runNo, gone);
                run->Build();
                return run;
            };
            Simulations vars(2);
            ASSERT_TRUE(c.Run(dir / "case.zod", rlc.c.circuit.list, &vars, HeaderOf(rlc.c.circuit.header)));
            ASSERT_TRUE(WaitFor([&] { return c.Finished == 2; }));
            EXPECT_EQ(gone, keep ? 0 : 2);
            EXPECT_EQ(c.Written.size(), 4u);
        }
        EXPECT_EQ(gone, 2);
    }
}

TEST(Solver_controller, StopAllEndsEveryRunAndASecondRunIsRefused) {
    Rlc rlc;
    rlc.c.circuit.header.DeltaT = 1e-4;
    rlc.c.circuit.header.Tmax = 1e3; // far longer than any test may wait
    rlc.c.circuit.header.IPlot = 1000;
    testsupport::TempDir dir;
    ScriptedUiServices ui;
    int done = 0;
    App();
    TSolverController c(ui, nullptr, [&](TSolverThread&) { ++done; });
    c.ThreadLimit = 5;
    Simulations vars(5);
    ASSERT_TRUE(c.Run(dir / "case.zod", rlc.c.circuit.list, &vars, HeaderOf(rlc.c.circuit.header)));
    ASSERT_TRUE(WaitFor([&] { return c.Running == 5; }));
    // Refused while the runs live: nothing of the controller changes.
    Simulations one(1);
    EXPECT_FALSE(c.Run(dir / "other.zod", rlc.c.circuit.list, &one, HeaderOf(rlc.c.circuit.header)));
    EXPECT_EQ(c.FileName, dir / "case.zod");
    EXPECT_EQ(c.NumSim, 5);
    EXPECT_EQ(ui.messages().size(), 1);
    c.StopAll();
    ASSERT_TRUE(WaitFor([&] { return c.Finished == 5; }));
    EXPECT_EQ(done, 5);
    EXPECT_EQ(c.Running, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "4/case.pl4"));
}

TEST(Solver_controller, RefusedHeadersStartNothing) {
    Rlc rlc;
    testsupport::TempDir dir;
    ScriptedUiServices ui;
    int done = 0;
    App();
    TSolverController c(ui, nullptr, [&](TSolverThread&) { ++done; });
    std::vector<TSolverHeader> bad(5, HeaderOf(rlc.c.circuit.header));
    bad[0].DeltaT = 0;
    bad[1].IPlot = 0;
    bad[2].SimType = 1, bad[2].Fnpd = 0, bad[2].Fdf = 0, bad[2].Fmin = 50, bad[2].Fmax = 500;
    bad[3].SimType = 1, bad[3].Fnpd = 0, bad[3].Fdf = 50, bad[3].Fmin = 500, bad[3].Fmax = 50;
    bad[4].SimType = 1, bad[4].Fnpd = 10, bad[4].Fmin = 0, bad[4].Fmax = 1000;
    for (const TSolverHeader& h : bad)
        EXPECT_FALSE(c.Run(dir / "case.zod", rlc.c.circuit.list, nullptr, h));
    EXPECT_EQ(ui.messages().size(), 5);
    EXPECT_EQ(c.NumSim, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // No simulations: nothing starts, nothing is written, no completion.
    Simulations none(0);
    EXPECT_TRUE(c.Run(dir / "case.zod", rlc.c.circuit.list, &none, HeaderOf(rlc.c.circuit.header)));
    App().processEvents();
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A series destroyed while it runs stops and joins the runs it built and
// writes their files; the simulations it never built are owed nothing, as
// in a stopped series: no folder, no file, no completion call. However many
// runs go at once (the processors of the machine among them).
TEST(Solver_controller, DestroyedWhileRunningStopsJoinsAndWritesFiles) {
    Rlc rlc;
    rlc.c.circuit.header.DeltaT = 1e-4;
    rlc.c.circuit.header.Tmax = 1e3;
    rlc.c.circuit.header.IPlot = 1000;
    App();
    for (const int limit : {1, 2, 3, 0}) {
        SCOPED_TRACE(limit);
        testsupport::TempDir dir;
        ScriptedUiServices ui;
        int done = 0, built = 0;
        {
            TSolverController c(ui, nullptr, [&](TSolverThread&) { ++done; });
            // 0: as many as this process may run on.
            if (limit > 0)
                c.ThreadLimit = limit;
            c.OnBuilt = [&](int) { ++built; };
            Simulations vars(3);
            ASSERT_TRUE(c.Run(dir / "case.zod", rlc.c.circuit.list, &vars, HeaderOf(rlc.c.circuit.header)));
            // Run builds one; the event loop the others a thread is free for.
            EXPECT_EQ(built, 1);
            const int going = std::min(3, std::max(c.ThreadLimit, 1));
            ASSERT_TRUE(WaitFor([&] { return built == going; }));
            App().processEvents();
            EXPECT_EQ(built, going);
        }
        App().processEvents();
        EXPECT_EQ(done, 0);
        for (int k = 1; k <= 3; ++k) {
            const std::filesystem::path folder = k == 1 ? dir.path() : dir / std::to_string(k - 1);
            EXPECT_EQ(std::filesystem::exists(folder / "case.pl4"), k <= built) << k;
            EXPECT_EQ(std::filesystem::exists(folder / "case.lis"), k <= built) << k;
            if (k > 1) {
                EXPECT_EQ(std::filesystem::exists(folder), k <= built) << k;
            }
        }
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("\n").toStdString();
    }
}

// Building a simulation holds the thread that owns the controller (a
// window's): Run builds the first, and every further one waits for the
// events that came before it (the user's clicks and keys), so the window
// answers from the moment the series starts, not once every thread has its
// run.
TEST(Solver_controller, TheEventLoopRunsBetweenTwoBuilds) {
    Rlc rlc;
    rlc.c.circuit.header.DeltaT = 1e-4;
    rlc.c.circuit.header.Tmax = 1e3; // far longer than any test may wait
    rlc.c.circuit.header.IPlot = 1000;
    testsupport::TempDir dir;
    ScriptedUiServices ui;
    App();
    TSolverController c(ui, nullptr, nullptr);
    c.ThreadLimit = 4;
    int built = 0;
    std::vector<int> seen;
    c.OnBuilt = [&](int k) {
        ++built;
        // As a key pressed while simulation k is built.
        QMetaObject::invokeMethod(
            &App(), [&, k] { seen.push_back(built - k); }, Qt::QueuedConnection);
    };
    Simulations vars(4);
    ASSERT_TRUE(c.Run(dir / "case.zod", rlc.c.circuit.list, &vars, HeaderOf(rlc.c.circuit.header)));
    EXPECT_EQ(built, 1);
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 4u; }));
    // Each event was handled before another simulation was built.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 0}));
    c.StopAll();
    ASSERT_TRUE(WaitFor([&] { return c.Finished == 4; }));
}

// The owner's completion may let the event loop run without the user's
// input (the main window's status line does), and the runs that end
// meanwhile wait. Each is then finished in a turn of the event loop of its
// own: finished one after another in one turn, a series of short runs kept
// the user's clicks and keys out until its end.
TEST(Solver_controller, EachRunIsFinishedInATurnOfTheEventLoopOfItsOwn) {
    Rlc rlc;
    testsupport::TempDir dir;
    ScriptedUiServices ui;
    App();
    int turn = 0;
    std::vector<int> turns;
    TSolverController c(ui, nullptr, [&](TSolverThread&) {
        turns.push_back(turn);
        // As the status line shown at once, long enough for the other runs to end.
        for (int k = 0; k < 40; ++k) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(5);
        }
    });
    c.ThreadLimit = 4;
    Simulations vars(4);
    ASSERT_TRUE(c.Run(dir / "case.zod", rlc.c.circuit.list, &vars, HeaderOf(rlc.c.circuit.header)));
    const auto start = std::chrono::steady_clock::now();
    while (c.Finished < 4 && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        QCoreApplication::processEvents();
        ++turn;
        QThread::msleep(1);
    }
    ASSERT_EQ(turns.size(), 4u);
    for (std::size_t k = 1; k < turns.size(); ++k)
        EXPECT_LT(turns[k - 1], turns[k]) << k;
}

TEST(Solver_controller, AFolderThatCannotBeMadeSkipsOnlyItsFiles) {
    Rlc rlc;
    testsupport::TempDir dir;
    // A file where simulation 2's folder would go.
    testsupport::writeFile(dir / "1", "");
    ScriptedUiServices ui;
    int done = 0, filled = 0, shown = 0;
    App();
    TSolverController c(ui, nullptr, [&](TSolverThread&) { ++done; });
    c.OnFill = [&](TSolverThread& run) {
        EXPECT_EQ(run.RunNo, 1);
        ++filled;
        throw std::runtime_error("no chart");
    };
    c.OnShow = [&] {
        EXPECT_EQ(c.Finished, 3);
        ++shown;
    };
    Simulations vars(3);
    TSolverHeader h = HeaderOf(rlc.c.circuit.header);
    h.ShowDebugWindow = true;
    ASSERT_TRUE(c.Run(dir / "case.zod", rlc.c.circuit.list, &vars, h));
    ASSERT_TRUE(WaitFor([&] { return c.Finished == 3; }));
    EXPECT_EQ(done, 3);
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(shown, 1);
    const QStringList m = ui.messages();
    EXPECT_EQ(m.count(QString::fromStdString("Path " + (dir / "1").string() + "/ not allowed!")), 1) << m.join("\n").toStdString();
    EXPECT_EQ(m.count("Error in plotting"), 1);
    EXPECT_EQ(m.size(), 2);
    EXPECT_TRUE(std::filesystem::exists(dir / "case.pl4"));
    EXPECT_TRUE(std::filesystem::exists(dir / "2/case.lis"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "1"));
}

namespace {

ScriptedUiServices* g_ui = nullptr;
std::atomic<int> g_seenDuring{-1};

// Reads a delay far longer than its buffer at every step, and notes how many
// messages the user has seen meanwhile.
class TTooLongDelay : public TSolverCustomScript {
public:
    explicit TTooLongDelay(TRunContext& run) : TSolverCustomScript(run), buffer_(3, 1e-4, run.Sink) {}
    bool RunStep(bool, double, double, double, double) override {
        buffer_.Delayed(1, 1.0);
        g_seenDuring = std::max(g_seenDuring.load(), static_cast<int>(g_ui->questions().size()));
        return true;
    }

private:
    TRingBuffer buffer_;
};

std::vector<std::unique_ptr<TSolverComp>> TooLongDelay(TRunContext& run) {
    std::vector<std::unique_ptr<TSolverComp>> v;
    v.push_back(std::make_unique<TTooLongDelay>(run));
    return v;
}

} // namespace

TEST(Solver_controller, AWarningOfEveryStepIsShownOnceAfterTheRun) {
    testsupport::TempDir dir;
    ScriptedUiServices ui;
    g_ui = &ui;
    App();
    Rlc rlc;
    TSolverController c(ui, nullptr, nullptr);
    c.OnBuild = [&](const TRunSettings& s, const std::string& file, int runNo) {
        TRunSettings base = s;
        base.Tmax = 2e-3;
        solvertest::NetRun r = solvertest::MakeNetRun(
            "dt 1e-4\ntmax 2e-3\nfreq 50\nV N1 0 10 0 50 -1\nR N1 0 10\n", base, TooLongDelay);
        r.run->FileName = file;
        r.run->RunNo = runNo;
        return std::move(r.run);
    };
    ASSERT_TRUE(c.Run(dir / "case.zod", rlc.c.circuit.list, nullptr, HeaderOf(rlc.c.circuit.header)));
    ASSERT_TRUE(WaitFor([&] { return c.Finished == 1; }));
    EXPECT_EQ(g_seenDuring.load(), 0);
    EXPECT_EQ(ui.messages(), QStringList{"Too long time delay"});
    EXPECT_TRUE(std::filesystem::exists(dir / "case.lis"));
    g_ui = nullptr;
}

}  // namespace solver_controller_test

namespace solver_controller_test {

namespace {

std::atomic<int> g_going{0};
std::atomic<int> g_mostGoing{0};

// Counts the runs inside their first step at once, and stays there a
// little: every run whose thread has started soon is.
class TCountGoing : public TSolverCustomScript {
public:
    explicit TCountGoing(TRunContext& run) : TSolverCustomScript(run) {}
    bool RunStep(bool, double, double, double, double) override {
        if (!counted_) {
            counted_ = true;
            const int now = ++g_going;
            for (int most = g_mostGoing.load(); now > most && !g_mostGoing.compare_exchange_weak(most, now);)
                ;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            --g_going;
        }
        return true;
    }

private:
    bool counted_ = false;
};

std::vector<std::unique_ptr<TSolverComp>> CountGoing(TRunContext& run) {
    std::vector<std::unique_ptr<TSolverComp>> v;
    v.push_back(std::make_unique<TCountGoing>(run));
    return v;
}

} // namespace

// A count no run can take on is refused before anything is removed,
// prepared, built or started; the files of the last run stay.
TEST(Solver_controller, ASimulationCountBeyondWhatARunTakesOnIsRefusedFirst) {
    Rlc rlc;
    testsupport::TempDir dir;
    App();
    std::filesystem::create_directories(dir / "1");
    testsupport::writeFile(dir / "case.pl4", "last run");
    testsupport::writeFile(dir / "1/case.lis", "last run");
    for (const int n : {TVariables::kMaxNumSim + 1, 8388608, 2147483647}) {
        SCOPED_TRACE(n);
        ScriptedUiServices ui;
        int prepared = 0, built = 0;
        TSolverController c(ui, nullptr, nullptr);
        c.OnPrepare = [&](const std::filesystem::path&, int) { ++prepared; };
        c.OnBuilt = [&](int) { ++built; };
        Simulations vars(n);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(c.Run(dir / "case.zod", rlc.c.circuit.list, &vars, HeaderOf(rlc.c.circuit.header)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("The project asks for %1 simulations; a run takes on at "
                                                            "most 1000.")
                                                 .arg(n)});
        EXPECT_EQ(prepared + built + c.NumSim + c.Running, 0);
        EXPECT_EQ(testsupport::readFile(dir / "case.pl4"), "last run");
        EXPECT_EQ(testsupport::readFile(dir / "1/case.lis"), "last run");
    }
}

// The processors this process may run on (its affinity, as taskset sets it).
class TAffinity {
public:
    TAffinity() { ::sched_getaffinity(0, sizeof was_, &was_); }
    ~TAffinity() { ::sched_setaffinity(0, sizeof was_, &was_); }
    TAffinity(const TAffinity&) = delete;
    TAffinity& operator=(const TAffinity&) = delete;
    int Count() const { return CPU_COUNT(&was_); }
    // Keeps the first `n` of them.
    void Keep(int n) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&some) < n; ++cpu)
            if (CPU_ISSET(cpu, &was_))
                CPU_SET(cpu, &some);
        ::sched_setaffinity(0, sizeof some, &some);
    }

private:
    cpu_set_t was_;
};

// A series takes the processors this process may run on, not all the
// machine has: no more runs go at once. Each run is built when a thread is
// free for it and goes once its files are written, so that however long
// the series, no more runs are held at once than threads and the one
// finishing while its successor is built.
TEST(Solver_controller, ASeriesHoldsNoMoreRunsThanTheProcessMayRunOn) {
    TAffinity affinity;
    if (affinity.Count() < 2)
        GTEST_SKIP() << "needs two processors";
    affinity.Keep(2);
    const int n = 13;
    testsupport::TempDir dir;
    ScriptedUiServices ui;
    App();
    Rlc rlc;
    g_going = 0;
    g_mostGoing = 0;
    int built = 0, done = 0, mostHeld = 0;
    TSolverController c(ui, nullptr, [&](TSolverThread&) { ++done; });
    EXPECT_EQ(c.ThreadLimit, 2);
    c.OnBuild = [&](const TRunSettings& s, const std::string& file, int runNo) {
        TRunSettings base = s;
        base.Tmax = 1e-3;
        solvertest::NetRun r =
            solvertest::MakeNetRun("dt 1e-4\ntmax 1e-3\nfreq 50\nV N1 0 10 0 50 -1\nR N1 0 10\n", base, CountGoing);
        r.run->FileName = file;
        r.run->RunNo = runNo;
        // Held: those built whose owner's completion call has not come.
        mostHeld = std::max(mostHeld, ++built - done);
        return std::move(r.run);
    };
    Simulations vars(n);
    ASSERT_TRUE(c.Run(dir / "case.zod", rlc.c.circuit.list, &vars, HeaderOf(rlc.c.circuit.header)));
    // The second is built from the event loop: the owner's window answers
    // in between.
    EXPECT_EQ(built, 1);
    ASSERT_TRUE(WaitFor([&] { return c.Finished == n; }));
    EXPECT_EQ(built, n);
    EXPECT_LE(g_mostGoing.load(), 2);
    EXPECT_GE(g_mostGoing.load(), 1);
    EXPECT_LE(mostHeld, 3);
    EXPECT_EQ(c.Written.size(), static_cast<std::size_t>(2 * n));
    EXPECT_TRUE(std::filesystem::exists(dir / (std::to_string(n - 1) + "/case.pl4")));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("\n").toStdString();
}

// Stopped, a series builds nothing more: the runs going end where they
// are, the simulations not yet built are not run, and the first of those
// is told.
TEST(Solver_controller, AStoppedSeriesBuildsNoMore) {
    Rlc rlc;
    rlc.c.circuit.header.DeltaT = 1e-4;
    rlc.c.circuit.header.Tmax = 1e3; // far longer than any test may wait
    rlc.c.circuit.header.IPlot = 1000;
    testsupport::TempDir dir;
    ScriptedUiServices ui;
    App();
    std::vector<int> done;
    TSolverController c(ui, nullptr, [&](TSolverThread& run) { done.push_back(run.RunNo); });
    c.ThreadLimit = 1;
    Simulations vars(4);
    ASSERT_TRUE(c.Run(dir / "case.zod", rlc.c.circuit.list, &vars, HeaderOf(rlc.c.circuit.header)));
    c.StopAll();
    ASSERT_TRUE(WaitFor([&] { return c.Finished == 1; }));
    App().processEvents();
    EXPECT_EQ(done, std::vector<int>{1});
    EXPECT_EQ(c.NumSim, 1);
    EXPECT_EQ(c.FirstNotBuilt, 2);
    EXPECT_EQ(c.NotRun, 0);
    EXPECT_EQ(c.Running, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "case.pl4"));
    EXPECT_FALSE(std::filesystem::exists(dir / "1"));
}

// A simulation that cannot be built (its data refused) is not run, and
// neither does it stop the others: each refused one is named with why, in
// one message; the others write their files in their own folders.
TEST(Solver_controller, ARefusedSimulationLeavesTheOthersToRun) {
    struct Case {
        int n;
        std::vector<int> refused;
        bool runs;
        QString first;  // the message's first line
    };
    const Case cases[] = {
        {5, {2, 4}, true, "2 of the 5 simulations were not run; the others are:"},
        {3, {1}, true, "One of the 3 simulations was not run; the others are:"},
        {3, {1, 2, 3}, false, "None of the 3 simulations was run:"},
        {1, {1}, false, "R = 0 is not above 0 in simulation 1"},
    };
    // Every simulation built at once, and one at a time as each run ends.
    for (const Case& k : cases) {
        for (const int limit : {k.n, 1}) {
            SCOPED_TRACE(k.n);
            SCOPED_TRACE(limit);
            Rlc rlc;
            testsupport::TempDir dir;
            App();
            ScriptedUiServices ui;
            std::vector<int> done;
            // The owner's completion call sees how many ran.
            std::vector<int> seen;
            TSolverController c(ui, nullptr, [&](TSolverThread& run) {
                done.push_back(run.RunNo);
                seen.push_back(c.Finished == c.NumSim ? c.NumSim : -1);
            });
            c.ThreadLimit = limit;
            c.OnBuild = [&](const TRunSettings& s, const std::string& file, int runNo) -> std::unique_ptr<TSolverThread> {
                if (std::find(k.refused.begin(), k.refused.end(), runNo) != k.refused.end())
                    throw ESolverError("R = 0 is not above 0 in simulation " + std::to_string(runNo));
                return MakeSolverRun(rlc.c.circuit.list, s, file, runNo);
            };
            Simulations vars(k.n);
            EXPECT_EQ(c.Run(dir / "case.zod", rlc.c.circuit.list, &vars, HeaderOf(rlc.c.circuit.header)), k.runs);
            const int ran = k.n - int(k.refused.size());
            ASSERT_TRUE(WaitFor([&] { return c.Finished == ran && c.NumSim == ran; }));
            EXPECT_EQ(c.Series, k.n);
            EXPECT_EQ(c.NumSim, ran);
            EXPECT_EQ(c.NotRun, int(k.refused.size()));
            EXPECT_EQ(c.FirstNotBuilt, 0);
            ASSERT_EQ(ui.messages().size(), 1);
            const QStringList lines = ui.messages().front().split(u'\n');
            EXPECT_EQ(lines.front(), k.first);
            if (k.n > 1) {
                ASSERT_EQ(lines.size(), qsizetype(k.refused.size() + 1));
                for (size_t i = 0; i < k.refused.size(); ++i)
                    EXPECT_EQ(lines[qsizetype(i + 1)],
                              QStringLiteral("Simulation %1: R = 0 is not above 0 in simulation %1").arg(k.refused[i]));
            }
            App().processEvents();
            // The last completion call, and only it, ends the series.
            if (ran > 0) {
                EXPECT_EQ(seen.back(), ran);
                EXPECT_EQ(std::count(seen.begin(), seen.end(), -1), ran - 1);
            }
            std::vector<int> want;
            for (int r = 1; r <= k.n; ++r) {
                const bool refused = std::find(k.refused.begin(), k.refused.end(), r) != k.refused.end();
                if (!refused)
                    want.push_back(r);
                const std::filesystem::path folder = r == 1 ? dir.path() : dir / std::to_string(r - 1);
                EXPECT_EQ(std::filesystem::exists(folder / "case.pl4"), !refused) << r;
            }
            EXPECT_EQ(done, want);
        }
    }
}

// The run names components by their texts in the code page of its listing,
// paths and the system's errors come in UTF-8: the user reads both as
// written, never a letter beyond ASCII garbled.
TEST(Solver_controller, NamesBeyondAsciiReachTheUserAsWritten) {
    const QString umlaut = QStringLiteral("M\u00dcHLE");
    EXPECT_EQ(MessageText("Path /tmp/M\xc3\x9cHLE/ not allowed!"), QStringLiteral("Path /tmp/") + umlaut + "/ not allowed!");
    EXPECT_EQ(MessageText("component \xdc" "1 (M\xdcHLE)"), QStringLiteral("component \u00dc" "1 (") + umlaut + ")");
    EXPECT_EQ(MessageText("plain"), QStringLiteral("plain"));

    // A library member of the user's own that the solver has no model for,
    // refused by its Id and name.
    Rlc rlc;
    TRorazodComp* odd = rlc.c.Load((umlaut + ".sup").toStdString(), kBranch, {{"R"}, {{"From", 1}, {"To", 1}}});
    odd->Id = QStringLiteral("\u00dc" "1");
    testsupport::TempDir dir;
    App();
    ScriptedUiServices ui;
    TSolverController c(ui, nullptr, [](TSolverThread&) {});
    Simulations vars(1);
    EXPECT_FALSE(c.Run(dir / "case.zod", rlc.c.circuit.list, &vars, HeaderOf(rlc.c.circuit.header)));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().front().contains(QStringLiteral("omponent \u00dc" "1 (") + umlaut + ")"))
        << ui.messages().front().toStdString();
}

} // namespace solver_controller_test
