// A line/cable model held in a project, walked through every form and door:
// the example line with a 230 kV section, its model made by the program,
// saved in the compressed, XML and version-5 forms, and run by rz-deck,
// rz-solve and the window's Run Solver and Make Zod file. A model each form
// keeps runs as it ran before it was saved; one a form does not keep is
// made again; a spoiled one is refused by every door that would use it,
// naming the section.
#include "app/gui/MainWindow.h"
#include "editor/CircuitDocument.h"
#include "editor/gui/CircuitWindow.h"
#include "linecable/engine/ConsoleModelMaking.h"
#include "linecable/fitting/ModelText.h"
#include "model/ComponentLibrary.h"
#include "model/ObjectKinds.h"
#include "model/Traversal.h"
#include "runs/window/LineCableLinks.h"
#include "settings/Settings.h"
#include "solver/SolverController.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/StandinRecord.h"
#include "tests/support/TestFiles.h"
#include "app/gui/WindowRuns.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

namespace line_cable_held_models_gui_test {

using namespace rz;
namespace fs = std::filesystem;

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

fs::path Library() { return testsupport::binaryDir() / "library" / "Rorazod.scl"; }

// 230 kV, 100 km: three Drake conductors in a triangle under one steel
// ground wire, 100 ohm·m earth, its model made inside the program.
void Section230(TRorazodLCC& lcc, uint8_t type)
{
    TLCCData& d = lcc.LCCData;
    d.Lines.clear();
    d.MetricUnit = true;
    d.SkinEffect = true;
    const struct {
        uint8_t ph;
        double rin, rout, r, x, y, mid;
    } rows[] = {{1, 0.4635, 1.407, 0.0718, -4.3, 20, 11},
                {2, 0.4635, 1.407, 0.0718, 4.3, 20, 11},
                {3, 0.4635, 1.407, 0.0718, 0, 27, 18},
                {0, 0, 0.476, 4.1, 0, 33, 25}};
    for (const auto& r : rows) {
        TLine& l = d.Lines.emplace_back(r.ph);
        l.Rin.SetFloat(r.rin);
        l.Rout.SetFloat(r.rout);
        l.Resis.SetFloat(r.r);
        l.Horiz.SetFloat(r.x);
        l.Vtow.SetFloat(r.y);
        l.Vmid.SetFloat(r.mid);
    }
    d.ModelType = type;
    lcc.SetDataValue(1, 100);
    lcc.SetDataValue(2, type >= 2 ? 0.1 : 50);
    if (type >= 2) {
        d.FreqMatrix.SetFloat(5000);
        d.FreqSS.SetFloat(50);
        d.IDEC = 7;
        d.IPNT = 10;
        d.DefFitting = true;
    }
    lcc.InternalLCC = true;
}

TRorazodLCC* LineOf(CircuitDocument& doc)
{
    TCompScan scan(doc.RootList);
    while (TRorazodComp* c = scan.Next())
        if (auto* l = dynamic_cast<TRorazodLCC*>(c))
            return l;
    return nullptr;
}

// The example line, its section set by `configure`, its model made by the
// program when `make` (then changed by `spoil`), written as `stem` in the
// compressed form and, with `allForms`, the XML and version-5 forms; what
// the XML save said it left out in `xmlLosses`.
struct Written {
    fs::path qcp, xml, qd5;
    QByteArray text;
    QStringList xmlLosses;
};

Written WriteProject(const fs::path& dir, const std::string& stem, const std::function<void(TRorazodLCC&)>& configure,
                     bool make, const std::function<void(TRorazodLCC&)>& spoil = {}, bool allForms = true)
{
    // As the program does at its start: the line/cable component the
    // solver reads.
    RegisterRunLineCableClass();
    Written w;
    // The XML form names components by their library members, and the
    // save reads them back through it to tell what it left out.
    const bool library = !ComponentLibrary().IsOpen();
    if (library) {
        EXPECT_TRUE(OpenComponentLibrary(q(Library())));
    }
    ScriptedUiServices ui;
    TSettings settings{ui};
    TConsoleLccModels models(settings, ui);
    CircuitDocument doc(ui);
    doc.SetLccModelMaker(&models.Maker());
    EXPECT_TRUE(doc.OpenProjectFile(q(testsupport::sourceDir() / "examples" / "line.qcp")));
    TRorazodLCC* lcc = LineOf(doc);
    EXPECT_NE(lcc, nullptr);
    if (!lcc) {
        if (library)
            CloseComponentLibrary();
        return w;
    }
    configure(*lcc);
    if (make) {
        EXPECT_TRUE(lcc->PrepareRun(q(dir) + "/", 0, true, false)) << ui.messages().join("|").toStdString();
    }
    if (spoil)
        spoil(*lcc);
    w.text = lcc->DataString.get();
    w.qcp = dir / (stem + ".qcp");
    EXPECT_TRUE(doc.WriteProjectFile(q(w.qcp), false));
    if (allForms) {
        w.xml = dir / (stem + ".xml");
        w.qd5 = dir / (stem + ".qd5");
        EXPECT_TRUE(doc.WriteProjectFile(q(w.xml), false));
        w.xmlLosses = doc.LastSaveLosses.Lines();
        EXPECT_TRUE(doc.WriteProjectFile(q(w.qd5), false));
    }
    if (library)
        CloseComponentLibrary();
    return w;
}

Written WriteLine(const fs::path& dir, const std::string& stem, uint8_t type,
                  const std::function<void(TRorazodLCC&)>& spoil = {}, bool allForms = true)
{
    return WriteProject(
        dir, stem, [type](TRorazodLCC& lcc) { Section230(lcc, type); }, true, spoil, allForms);
}

// A console door: its exit status and what it said.
struct Door {
    int status = -1;
    std::string said;
};

Door Run(const std::string& tool, const std::vector<std::string>& args, const fs::path& config)
{
    fs::create_directories(config);
    std::vector<std::string> argv{"/usr/bin/env", "-u", "APPDATA", "XDG_CONFIG_HOME=" + config.string(),
                                  (testsupport::binaryDir() / "tools" / tool / tool).string(), "--library",
                                  Library().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    Door d;
    d.status = testsupport::runCommand(argv, &d.said, true);
    return d;
}

Door Deck(const fs::path& project, const fs::path& deck, const fs::path& config)
{
    fs::remove(deck);
    return Run("rz-deck", {project.string(), "-o", deck.string()}, config);
}

Door Solve(const fs::path& project, const fs::path& out, const fs::path& config)
{
    fs::remove_all(out);
    return Run("rz-solve", {"--out", out.string(), project.string()}, config);
}

// The plot file of a console run, its date and time masked.
std::string PlotOf(const fs::path& out, const fs::path& project)
{
    std::string pl4 = testsupport::readFile(out / (project.stem().string() + "I.pl4"));
    if (pl4.size() > 20)
        pl4.replace(1, 19, std::string(19, '-'));
    return pl4;
}

// The data lines of a model text (no comment, "$" or blank line).
struct Lines {
    QList<QByteArray> all;
    std::vector<int> data;
    explicit Lines(const QByteArray& text)
    {
        QByteArray t = text;
        t.replace("\r\n", "\n");
        all = t.split('\n');
        for (int i = 0; i < all.size(); ++i)
            if (!all[i].trimmed().isEmpty() && all[i][0] != 'C' && all[i][0] != 'c' && all[i][0] != '$')
                data.push_back(i);
    }
    QByteArray& at(int k) { return all[data.at(size_t(k))]; }
    double get(int k, int from, int to) { return at(k).mid(from - 1, to - from + 1).trimmed().toDouble(); }
    void put(int k, int from, int to, const QByteArray& value)
    {
        QByteArray& l = at(k);
        l = l.leftJustified(to, ' ');
        l.replace(from - 1, to - from + 1, value.rightJustified(to - from + 1, ' '));
    }
    QByteArray text() const { return all.join("\r\n"); }
};

QByteArray Number(double x) { return QByteArray::number(x, 'g', 12); }

// The JMarti text's mode 1: its card, the Zc block (header, residues and
// poles three to a line), then the A block.
int ZcLines(Lines& l) { return (int(l.get(1, 1, 8)) + 2) / 3; }
int AHeader(Lines& l) { return 2 + 2 * ZcLines(l); }
int ALines(Lines& l) { return (int(l.get(AHeader(l), 1, 8)) + 2) / 3; }

void Text(TRorazodLCC& lcc, const std::function<void(Lines&)>& change)
{
    Lines l(lcc.DataString.get());
    change(l);
    lcc.DataString = l.text();
}

struct SpoiledCase {
    const char* what;
    uint8_t type;
    std::function<void(TRorazodLCC&)> spoil;
    const char* says;
};

std::vector<SpoiledCase> Spoiled()
{
    return {
        {"every A residue of JMarti mode 1 three times", 2,
         [](TRorazodLCC& lcc) {
             Text(lcc, [](Lines& l) {
                 const int count = int(l.get(AHeader(l), 1, 8));
                 for (int k = 0; k < count; ++k) {
                     const int line = AHeader(l) + 1 + k / 3, from = 1 + 26 * (k % 3);
                     l.put(line, from, from + 25, Number(3 * l.get(line, from, from + 25)));
                 }
             });
         },
         "amplifies a travelling wave"},
        {"the Zc constant of JMarti mode 1 negative", 2,
         [](TRorazodLCC& lcc) { Text(lcc, [](Lines& l) { l.put(1, 9, 40, Number(-l.get(1, 9, 40))); }); },
         "the constant of the characteristic impedance of mode 1 is -"},
        {"a JMarti Zc pole in the right half plane", 2,
         [](TRorazodLCC& lcc) {
             Text(lcc, [](Lines& l) { l.put(2 + ZcLines(l), 1, 26, Number(-l.get(2 + ZcLines(l), 1, 26))); });
         },
         "lies outside the left half plane"},
        {"a slow JMarti pole at 17 rad/s", 2,
         [](TRorazodLCC& lcc) {
             Text(lcc, [](Lines& l) { l.put(AHeader(l) + 1 + ALines(l), 1, 26, "17."); });
         },
         "amplifies a travelling wave"},
        {"a negative Bergeron modal resistance", 0,
         [](TRorazodLCC& lcc) { Text(lcc, [](Lines& l) { l.put(0, 27, 38, "-0.5"); }); },
         "the resistance R' of phase 1 is -0.5"},
        {"a NaN Bergeron surge impedance", 0,
         [](TRorazodLCC& lcc) { Text(lcc, [](Lines& l) { l.put(1, 39, 50, "nan"); }); }, "is not a number"},
        {"a NaN delay group of the universal line model", 5,
         [](TRorazodLCC& lcc) {
             lcc.ULMData.Tau.Put(0, std::numeric_limits<double>::quiet_NaN());
             lcc.DataString = QByteArray::fromStdString(WriteULMText(lcc.ULMData, false));
         },
         "entry 1 of its group delays is not a number"},
    };
}

// Every model type made, saved in each form, read and run by the console
// doors: a form that keeps the model runs it as the compressed form does;
// one that does not keep it (the XML form for a universal line model's
// fitted functions, the version-5 form for every model text) has it made
// again, and the run is the same.
TEST(LineCableHeldModels, EveryModelTypeRunsAgainFromEveryForm)
{
    testsupport::TempDir dir;
    const fs::path config = dir / "config";
    for (const uint8_t type : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(5)}) {
        SCOPED_TRACE("model type " + std::to_string(type));
        const std::string stem = "line" + std::to_string(type);
        const Written w = WriteLine(dir.path(), stem, type);
        ASSERT_FALSE(w.text.trimmed().isEmpty());
        std::string before;
        for (const fs::path& project : {w.qcp, w.xml, w.qd5}) {
            SCOPED_TRACE(project.filename().string());
            const Door deck = Deck(project, dir / "out.zod", config);
            if (project.extension() == ".qd5") {
                // The version-5 form keeps neither the model text nor
                // "Internal calculation": its deck makes the model again
                // through the engine, here not set up, and says so.
                EXPECT_EQ(deck.status, 1) << deck.said;
                EXPECT_NE(deck.said.find("Component LCC3 (LCC): the line/cable model was not made (Zod could not be "
                                         "started"),
                          std::string::npos)
                    << deck.said;
            } else {
                EXPECT_EQ(deck.status, 0) << deck.said;
                EXPECT_TRUE(fs::exists(dir / "out.zod")) << deck.said;
            }
            const fs::path out = dir / ("solve_" + project.extension().string().substr(1));
            const Door solve = Solve(project, out, config);
            ASSERT_EQ(solve.status, 0) << solve.said;
            const std::string plot = PlotOf(out, project);
            ASSERT_GT(plot.size(), 100u);
            if (before.empty())
                before = plot;
            else
                EXPECT_TRUE(plot == before) << "the run differs from the compressed form's";
        }
    }
}

// Each spoiled held model is refused by the deck, named by section and
// cause; the built-in solver refuses the fitted models it would run, and
// makes the Bergeron model again from the section, as it always does.
TEST(LineCableHeldModels, ASpoiledHeldModelIsRefusedByTheConsoleDoorsNamingTheSection)
{
    testsupport::TempDir dir;
    const fs::path config = dir / "config";
    int k = 0;
    for (const SpoiledCase& c : Spoiled()) {
        SCOPED_TRACE(c.what);
        const Written w = WriteLine(dir.path(), "spoiled" + std::to_string(++k), c.type, c.spoil, c.type != 5);
        std::vector<fs::path> forms{w.qcp};
        // The XML form carries the model text; a universal line model's
        // fitted functions it does not carry are made again.
        if (c.type != 5)
            forms.push_back(w.xml);
        for (const fs::path& project : forms) {
            SCOPED_TRACE(project.filename().string());
            const Door deck = Deck(project, dir / "out.zod", config);
            EXPECT_EQ(deck.status, 1) << deck.said;
            EXPECT_FALSE(fs::exists(dir / "out.zod"));
            EXPECT_NE(deck.said.find("the model section LCC3 holds is refused: "), std::string::npos) << deck.said;
            EXPECT_NE(deck.said.find(c.says), std::string::npos) << deck.said;
            const Door solve = Solve(project, dir / "solve", config);
            if (c.type == 0) {
                EXPECT_EQ(solve.status, 0) << solve.said;
            } else {
                EXPECT_EQ(solve.status, 1) << solve.said;
                EXPECT_NE(solve.said.find("The model held for LCC model LCC3 is refused."), std::string::npos)
                    << solve.said;
                EXPECT_NE(solve.said.find(c.says), std::string::npos) << solve.said;
                EXPECT_FALSE(fs::exists(dir / "solve" / (project.stem().string() + "I.pl4")));
            }
        }
    }
}

// Three core-sheath cables in a steel pipe, 5 km, their sheaths and the
// pipe grounded, as a cable-constants PI model whose options are `options`.
void PipePi(TRorazodLCC& lcc, const std::function<void(TLCCData&)>& options)
{
    TLCCData& d = lcc.LCCData;
    d.Lines.clear();
    d.Cables.clear();
    d.LineCablePipe = 3;
    d.InAirGrnd = -1;
    d.ModelType = 1;
    d.CableConstant = true;
    const double angle[] = {0, 120, 215}, distance[] = {0.06, 0.06, 0.08};
    for (int k = 0; k < 3; ++k) {
        TCable& c = d.Cables.emplace_back();
        c.NumCond = 2;
        c.Rout.SetFloat(0.03);
        c.PosX.SetFloat(angle[k]);
        c.PosY.SetFloat(distance[k]);
        const double values[2][6] = {{0, 0.012, 1.7e-8, 1, 1, 2.5}, {0.022, 0.024, 2.8e-8, 1, 1, 2.3}};
        for (int j = 0; j < 2; ++j) {
            TConductor& t = c.Conductors[size_t(j)];
            TValue* v[] = {&t.Rin, &t.Rout, &t.rho, &t.muC, &t.muI, &t.epsI};
            for (int i = 0; i < 6; ++i)
                v[i]->SetFloat(values[j][i]);
            t.Grounded = j == 1;
        }
    }
    TValue* p[] = {&d.Pipe.RP1, &d.Pipe.RP2, &d.Pipe.RP3, &d.Pipe.rho, &d.Pipe.mu, &d.Pipe.eps1, &d.Pipe.eps2,
                   &d.Pipe.Depth};
    const double pv[] = {0.15, 0.3, 0.31, 1.8e-7, 300, 2.5, 3, 1};
    for (int i = 0; i < 8; ++i)
        p[i]->SetFloat(pv[i]);
    d.Pipe.Grounded = true;
    lcc.SetDataValue(1, 5000);
    lcc.SetDataValue(2, 50);
    lcc.InternalLCC = false;
    d.Homogenous = true;
    d.NPAIS = 1;
    options(d);
}

// The Model page's cable-constants PI options: the built-in run models one
// homogenous section, and refuses what it cannot model, naming the section
// and the options; the XML form, which has no place for them, says so when
// it saves.
TEST(LineCableHeldModels, CableConstantsOptionsTheBuiltInRunCannotModelAreRefused)
{
    testsupport::TempDir dir;
    const fs::path config = dir / "config";
    const struct {
        const char* what;
        std::function<void(TLCCData&)> options;
        const char* says;
    } cases[] = {
        {"one homogenous section", [](TLCCData&) {}, nullptr},
        {"cross bonded, 3 sections, RSG 1",
         [](TLCCData& d) {
             d.NCROS = true;
             d.NPAIS = 3;
             d.RSG.SetFloat(1);
         },
         "Line/cable LCC3: Its PI model asks for Cross bonded, Num sections 3 and RSG [ohm] 1 (Model page, Cable "
         "Constants)"},
        {"sheath and armour short-circuited",
         [](TLCCData& d) {
             d.Homogenous = false;
             d.IRSEP = 1;
         },
         "Its PI model asks for Short circuit sheath/armour"},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Written w = WriteProject(
            dir.path(), "pipe" + std::to_string(++k), [&](TRorazodLCC& lcc) { PipePi(lcc, c.options); }, false);
        const Door solve = Solve(w.qcp, dir / "solve", config);
        if (!c.says) {
            EXPECT_EQ(solve.status, 0) << solve.said;
            continue;
        }
        EXPECT_EQ(solve.status, 1) << solve.said;
        EXPECT_NE(solve.said.find(c.says), std::string::npos) << solve.said;
        EXPECT_FALSE(fs::exists(dir / "solve" / (w.qcp.stem().string() + "I.pl4")));
        const QString losses = w.xmlLosses.join("|");
        EXPECT_TRUE(losses.contains("its line/cable settings ")) << losses.toStdString();
    }
}

// The window's doors: Run Solver and Make Zod file refuse a spoiled held
// JMarti model naming the section, and run the one the program made after
// a round trip through the compressed and XML forms (a universal line
// model from the XML form made again).
TEST(LineCableHeldModels, TheWindowsDoorsRefuseASpoiledHeldModelAndRunAGoodOne)
{
    RegisterRunLineCableClass();
    testsupport::TempDir dir;
    const SpoiledCase spoiled = Spoiled()[1];
    const Written bad = WriteLine(dir.path(), "bad", spoiled.type, spoiled.spoil, false);
    const Written good = WriteLine(dir.path(), "good", 5);
    struct Case {
        fs::path project;
        bool refused;
    } cases[] = {{bad.qcp, true}, {good.qcp, false}, {good.xml, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project.filename().string());
        apptest::MainWindowHarness f;
        f.show(1000, 760);
        const QString file = q(f.dir / c.project.filename());
        QFile::copy(q(c.project), file);
        const bool library = c.project.extension() == ".xml" && !ComponentLibrary().IsOpen();
        if (library) {
            ASSERT_TRUE(OpenComponentLibrary(q(Library())));
        }
        f.main->OpenInNewWindow(file);
        CircuitWindow* w = f.main->ActiveCircuit();
        ASSERT_NE(w, nullptr);
        const QString results = q(f.dir.path()) + "/res/";
        QDir().mkpath(results);
        w->document().Settings.ResultDir = results;
        f.settings->SolverSettings.ShowDebugWindow = false;
        f.main->UpdateActions();
        f.main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.main.get()));
        const QString stem = QString::fromStdString(c.project.stem().string());

        f.ui.clear();
        QTest::keyClick(&w->canvas(), Qt::Key_F2, Qt::ControlModifier);
        const solver::TSolverController& sc = f.main->runs().of(*w).SolverController();
        if (c.refused) {
            testsupport::waitUntil([&] { return f.ui.messages().join("|").contains("is refused"); }, 60000);
            const QString said = f.ui.messages().join("|");
            EXPECT_TRUE(said.contains("The model held for LCC model LCC3 is refused.")) << said.toStdString();
            EXPECT_TRUE(said.contains(QString::fromLatin1(spoiled.says))) << said.toStdString();
            EXPECT_FALSE(QFileInfo::exists(results + stem + "I.pl4"));
        } else {
            EXPECT_TRUE(testsupport::waitUntil([&] { return sc.NumSim > 0 && sc.Finished >= sc.NumSim; }, 120000))
                << f.ui.messages().join("|").toStdString();
            EXPECT_TRUE(QFileInfo::exists(results + stem + "I.pl4")) << f.ui.messages().join("|").toStdString();
        }

        f.ui.clear();
        f.ui.queueFileName(results + stem + ".zod");
        QAction* make = f.action("aMakeZodFile");
        ASSERT_NE(make, nullptr);
        make->trigger();
        QApplication::processEvents();
        const QString said = f.ui.messages().join("|");
        if (c.refused) {
            EXPECT_TRUE(said.contains("the model section LCC3 holds is refused: ")) << said.toStdString();
            EXPECT_FALSE(QFileInfo::exists(results + stem + ".zod"));
        } else {
            EXPECT_TRUE(QFileInfo::exists(results + stem + ".zod")) << said.toStdString();
        }
        f.main->ActiveCircuit()->close();
        QApplication::processEvents();
        if (library)
            CloseComponentLibrary();
    }
}

} // namespace line_cable_held_models_gui_test
