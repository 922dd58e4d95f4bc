// Shared by the fitting tests: generated fixtures in a scratch folder, a
// plotter that writes every page it gets as text, and golden comparison
// (RZ_UPDATE_GOLDEN=1 rewrites the goldens).
#pragma once

#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/StudyRoutines.h"
#include "postproc/commands/control_commands.h"
#include "postproc/commands/startup.h"
#include "postproc/commands/study_commands.h"
#include "postproc/plot/PlotWiring.h"
#include "postproc/plotkit/Recorder.h"
#include "postproc/readers/MurvainHooks.h"
#include "postproc/studies/Agfplot.h"
#include "postproc/studies/StudyWiring.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fittest {

inline void generate(const std::string& tool, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{testsupport::python(), (testsupport::sourceDir() / "tests/tools" / tool).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    if (testsupport::runCommand(argv, &out) != 0)
        throw std::runtime_error(out);
}

inline void golden(const std::string& name, const std::string& text)
{
    const auto path = testsupport::sourceDir() / "tests/postproc/studies/golden" / name;
    if (std::getenv("RZ_UPDATE_GOLDEN")) {
        testsupport::writeFile(path, text);
        return;
    }
    EXPECT_EQ(text, testsupport::readFile(path)) << name;
}

// The recorded calls of one kit routine, in order.
inline std::vector<std::string> starting(const plotkit::CallLog& calls, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& l : calls.lines())
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

inline std::string g(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.7g", v);
    return b;
}

// Every page as text: its number, texts, modes and data.
struct PageLog : pp::FittedPlotter {
    std::string text;
    std::vector<pp::FittedPage> pages;
    void draw(pp::FittedPage& p, const pp::FittingArrays& agf, int counter) override
    {
        pages.push_back(p);
        text += "page " + std::to_string(counter) + (p.step ? " step" : " two") + " NC " + std::to_string(p.curves) +
                " modes " + std::to_string(p.xMode) + " " + std::to_string(p.yUpperMode) + " " +
                std::to_string(p.yLowerMode) + "\n";
        text += " [" + p.title + "] [" + p.subtitle + "] [" + p.blockName + "] [" + p.xLabel + "] [" + p.yUpper +
                "] [" + p.yLower + "] [" + p.legend1 + "] [" + p.legend2 + "]\n";
        for (int k = 1; k <= agf.rows; ++k) {
            text += " " + g(agf.AGFX[static_cast<std::size_t>(k - 1)]);
            for (int c = 1; c <= agf.cols; ++c)
                text += " " + g(agf.y(k, c));
            text += "\n";
        }
    }
};

// The program over a scratch folder with the fitting and shaft routines
// wired as in murvain: `plotFile` is connected, the commands come from
// run.txt, then the keyboard ends the program.
struct ProgramRun {
    pptest::Harness h;
    pp::Session s;
    pp::ReaderHooks hooks;
    pp::PlotRoutines plot;
    pp::StudyRoutines study;
    std::filesystem::path dir;

    // `wire` fills further study slots; `keys` follow the command file on
    // the keyboard.
    ProgramRun(const std::filesystem::path& folder, const std::string& plotFile, const std::string& commands,
               const std::function<void(pp::StudyRoutines&)>& wire = {}, const std::vector<std::string>& keys = {})
        : dir(folder)
    {
        testsupport::writeFile(dir / "run.txt", "SET NOSCREEN = 1\n" + commands);
        h.con.workDir = dir;
        h.con.programFolder = dir.string() + "/";
        h.con.args = {"murvain", plotFile};
        h.keys.push("@run.txt");
        for (const std::string& k : keys)
            h.keys.push(k);
        hooks.TESTTI = pp::testtiForMurvain;
        hooks.read = pp::readForMurvain;
        pp::wirePlotRoutines(plot);
        pp::wireStudies(plot);
        pp::wireFittingAndShaft(plot, study);
        if (wire)
            wire(study);
        EXPECT_EQ(pp::runMurvain(s, h.con, hooks, plot, study), 0);
    }
    // The screen with the folder's name as <dir>.
    std::string screen() const
    {
        std::string text = h.out.str();
        const std::string d = dir.string();
        for (std::size_t p = text.find(d); p != std::string::npos; p = text.find(d, p))
            text.replace(p, d.size(), "<dir>");
        return text;
    }
};

} // namespace fittest
