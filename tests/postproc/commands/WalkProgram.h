// Murvain wired as its main program wires it, over a scratch folder, for the
// walks over what it prints, draws and writes. The drawings are recorded
// (legends, first point and the values drawn) instead of drawn; the gnuplot
// scripts and the plot's CSV file are written unless a walk turns them off.
#pragma once

#include "postproc/commands/MurvainWiring.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <string>
#include <vector>

namespace pptest {

// One drawing as the program handed it to a drawing routine.
struct Drawing {
    std::vector<std::string> legends;
    int first = 1;                           // first point drawn, 1-based
    std::vector<double> x;                   // the abscissa drawn
    std::vector<std::vector<double>> curves; // the values drawn, curve by curve
};

inline std::string cleanLegend(std::string l)
{
    while (!l.empty() && (l.back() == ' ' || l.back() == '\0'))
        l.pop_back();
    return l;
}

struct WalkProgram {
    testsupport::TempDir dir;
    Harness h;
    pp::Session s;
    pp::ReaderHooks hooks;
    pp::PlotRoutines plot;
    pp::StudyRoutines study;
    std::vector<Drawing> drawings;
    int rc = -1;

    // `commands` come from "run.txt", after which the keyboard ends the
    // program. `scripts` false leaves out the gnuplot scripts and the plot's
    // CSV file.
    void start(const std::string& file, const std::string& commands, bool scripts = false)
    {
        testsupport::writeFile(dir / "run.txt", "SET NOSCREEN = 1\n" + commands);
        h.con.workDir = dir.path();
        h.con.programFolder = dir.path().string() + "/";
        h.con.args = {"murvain", file};
        h.keys.push("@run.txt");
        pp::wireMurvain(hooks, plot, study);
        auto record = [this](pp::Session& ss, pp::Console&, const pp::DrawSettings& d) {
            Drawing g;
            for (int k = 0; k < d.NCURVE && k < pp::NextPlotState::MAXCURVE; ++k)
                g.legends.push_back(cleanLegend(d.LEGEND[static_cast<std::size_t>(k)]));
            const pp::PlotArrays& p = ss.shared.plot;
            g.first = d.IFIRST;
            for (int i = d.IFIRST; i <= d.ILAST && i <= static_cast<int>(p.XPLOT.size()); ++i)
                g.x.push_back(p.XPLOT[static_cast<std::size_t>(i - 1)]);
            for (int j = 1; j <= d.NCURVE && j <= p.cols; ++j) {
                g.curves.emplace_back();
                for (int i = d.IFIRST; i <= d.ILAST && i <= p.rows; ++i)
                    g.curves.back().push_back(p.y(i, j));
            }
            drawings.push_back(g);
        };
        plot.COMPLOT = plot.MCCPLOT = plot.COMMCCPLOT = record;
        if (!scripts)
            plot.MGGPLOT = plot.GGPLOT = plot.WRITECSV = nullptr;
        rc = pp::runMurvain(s, h.con, hooks, plot, study);
    }
    std::string screen() const { return h.out.str() + h.err.str(); }
    bool has(const std::string& name) const { return std::filesystem::exists(dir / name); }
};

} // namespace pptest
