/*
 * Changes the look and extent of the next plot by writing to the session: titles, multipliers,
 * offsets, limits, time window and unit, and the choice of curves. The limits, time and units
 * commands take their values from the rest of the command line if something is there, and
 * otherwise ask through readAnswer. The time window is kept twice, as TMIN and TMAX in the file's
 * unit and as PTMIN and PTMAX for display. TSCALE links the two: timeUnits sets it and timeWindow
 * divides typed times by it. TIME and ALL TIME go on to redraw.
 */
#include "postproc/commands/plot_options.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/commands/list_input.h"
#include "postproc/commands/plot_path.h"
#include "postproc/commands/utilities.h"
#include "postproc/plot/Multipliers.h"
#include "postproc/plot/PlotWiring.h"
#include "postproc/plot/VariableList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace pp {

namespace {

constexpr const char* kIllegal = "   ---  ???    Illegal data. Resend line \n";
constexpr const char* kFileAnswerEnds = "   ---  The command file's answer is no answer: the question ends, nothing changes.\n";

// The question on the screen with the cursor behind it, as a line in the log.
void ask(Session& s, Console& con, const std::string& text)
{
    con.print(text);
    con.log(text + "\n", s.shared.hdr.NOLOG);
}

// Reads list-directed numbers in answer to `question` until a line can be
// read; false at the end of input. A value the line leaves out keeps its value.
template <class T>
bool readAnswer(Session& s, Console& con, const std::string& question, std::span<T> values)
{
    // Goes round again only after an unreadable line that did not come from a command file. An
    // empty line is readable: it returns true with the values kept.
    for (;;) {
        ask(s, con, question);
        const std::optional<std::string> line = con.answer(s.run.KFILE);
        if (!line)
            return false;
        // Reads into a copy, so an error at the second number does not leave the first one
        // changed. With present values 1 and 2, the answer "5" gives 5 and 2, and ",7" gives 1 and
        // 7.
        std::vector<T> got(values.begin(), values.end());
        try {
            ListInput in(*line);
            for (T& v : got)
                if (in.read(v) == ListInput::Got::End)
                    break;
        } catch (const ListInputError&) {
            con.message(kIllegal, s.shared.hdr.NOLOG);
            // A command file's next line is its next command, not a second
            // try: the question ends and nothing changes.
            if (s.run.KFILE == 1) {
                con.message(kFileAnswerEnds, s.shared.hdr.NOLOG);
                return false;
            }
            continue;
        }
        std::copy(got.begin(), got.end(), values.begin());
        return true;
    }
}

std::string e(double v, int w, int d) { return fmtE(v, w, d, 1); }

// Goes on as GO does, or as the shaft study when its switch is on.
void redraw(Session& s, Console& con, const PlotRoutines& plot)
{
    if (s.next.ISHAFT == 1) {
        if (plot.shaftGo)
            plot.shaftGo(s, con);
    } else {
        GO(s, con, plot);
    }
}

void wholeFile(Session& s)
{
    // Touches only the window in the header, not PTMIN and PTMAX, which TIME and ALL TIME set
    // themselves.
    s.shared.hdr.TMIN = s.next.FTMIN;
    s.shared.hdr.TMAX = s.next.FTMAX;
}

void label(Session& s, Console& con)
{
    NextPlotState& n = s.next;
    // In X-Y mode with NOWINDO at 0, one of the chosen curves is not counted as a panel. With no
    // curves this gives -1, which the call below raises to 0.
    const int panels = n.IXY == 1 && s.set.NOWINDO == 0 ? n.NCURVE - 1 : n.NCURVE;
    labelCommand(s, con, std::max(panels, 0));
    if (s.run.ILOOP == 1) {
        const int k = s.run.KLOOP;
        // In a loop the first [] of each title gives way to the loop counter, three columns wide,
        // and the result is cut to 60 characters. With KLOOP at 4, "CASE []" becomes "CASE   4".
        // The marker is then gone, so a later pass changes the title only if a new [] was put in.
        for (std::string* t : {&n.SUPTIT, &n.TITLE2, &n.TITLE3, &n.TITLE4}) {
            const std::size_t at = t->find("[]");
            if (at == std::string::npos)
                continue;
            *t = (t->substr(0, at) + fmtI(k, 3) + t->substr(at + 2)).substr(0, 60);
        }
    }
    // A blank XLABEL leaves the earlier XYLABEL standing.
    if (!rtrim(n.XLABEL).empty())
        n.XYLABEL = n.XLABEL;
}

void limits(Session& s, Console& con)
{
    NextPlotState& n = s.next;
    const int nolog = s.shared.hdr.NOLOG;
    // With NOWINDO at 0 there is a pair of limits for each curve, in YLIM1 and YLIM2; otherwise
    // the single pair YMIN and YMAX is set below.
    if (s.set.NOWINDO == 0) {
        LIMITS(con, n.YLIM1, n.YLIM2, n.NCURVE, s.shared.OSNAME, s.run.KFILE, nolog);
        return;
    }
    const std::string rest = after(s.run.LINE, "limits");
    if (!rtrim(rest).empty()) {
        std::array<double, 2> v{};
        IW33(con, rest, v);
        n.YMIN = v[0];
        n.YMAX = v[1];
    } else {
        // Starts from the present limits, so a value left out of the answer keeps its limit.
        std::array<double, 2> v{n.YMIN, n.YMAX};
        if (readAnswer<double>(s, con, "VERTICAL MIN &MAX [" + e(n.YMIN, 16, 4) + e(n.YMAX, 16, 4) + "]:", v)) {
            n.YMIN = v[0];
            n.YMAX = v[1];
        }
    }
    con.message("VERTICAL MIN &MAX [" + e(n.YMIN, 16, 4) + e(n.YMAX, 16, 4) + "]:\n", nolog);
}

void timeWindow(Session& s, Console& con, const PlotRoutines& plot)
{
    NextPlotState& n = s.next;
    PlotHeader& h = s.shared.hdr;
    const std::string rest = after(s.run.LINE, "time");
    // Starts at 0 and 0, not at the present window, so an empty answer asks for the whole file.
    std::array<double, 2> v{};
    if (!rtrim(rest).empty()) {
        IW33(con, rest, v);
    } else {
        if (!readAnswer<double>(s, con, "SUPPLY TMIN & TMAX [" + e(n.PTMIN, 12, 3) + e(n.PTMAX, 12, 3) + "] :", v))
            return;
        // One step of the file in the unit of the last plot.
        const Samples& t = s.shared.curves.TPOINT;
        // The typed times are in display units, so the step is scaled to match. With a step of
        // 0.0001 s and a TSCALE of 1000 it is 0.1, and a window from 20 to 20.05 is refused. With
        // fewer than two samples the step is 0 and no window is refused. Times given on the
        // command line do not pass this check.
        const double step = t.size() >= 2 ? (t[1] - t[0]) * n.TSCALE : 0.0;
        if (!(v[0] == 0.0 && v[1] == 0.0) && v[0] < v[1] && std::fabs(v[0] - v[1]) < step) {
            con.message("You have less than two points to plot!\n", h.NOLOG);
            con.message("TMIN, TMAX, DELTAT " + e(v[0], 16, 6) + e(v[1], 16, 6) + e(step, 16, 6) + "\n", h.NOLOG);
            WAIT(con, 3.0);
            con.message("Error in data. Resend TIME command\n", h.NOLOG);
            return;
        }
    }
    // A pair not in increasing order, as 0 and 0, asks for the whole file.
    if (v[0] >= v[1]) {
        wholeFile(s);
    } else {
        // Converts display units back to the file's unit: with a TSCALE of 1000, 20 and 50 become
        // 0.02 and 0.05. TSCALE must not be 0.
        h.TMIN = v[0] / n.TSCALE;
        h.TMAX = v[1] / n.TSCALE;
    }
    // Worked out from the header after both branches, so the display pair is right for the whole
    // file as well as for a typed window.
    n.PTMIN = h.TMIN * n.TSCALE;
    n.PTMAX = h.TMAX * n.TSCALE;
    con.message("TMIN & TMAX [" + e(n.PTMIN, 12, 3) + e(n.PTMAX, 12, 3) + "] \n", h.NOLOG);
    redraw(s, con, plot);
}

void timeUnits(Session& s, Console& con)
{
    NextPlotState& n = s.next;
    const PlotHeader& h = s.shared.hdr;
    int& code = s.set.NTIME;
    if (h.IHSPL4 != 0) {
        con.message("TIME UNITS works only for time functions!\n", h.NOLOG);
        WAIT(con, 3.0);
        return;
    }
    std::array<double, 1> v{};
    IW33(con, after(s.run.LINE, "time units"), v);
    // The fraction is dropped: 4.9 gives 4 and 0.5 gives 0. A 0 that was typed with digits, like
    // the bare command, goes on to the menu below.
    const int typed = static_cast<int>(std::trunc(std::clamp(v[0], -1.0e6, 1.0e6)));
    // A word after the command that is no code is answered here: asking would
    // take the next line, from a command file its next command.
    if (const std::string arg = rtrim(ltrim(after(s.run.LINE, "time units")));
        typed == 0 && arg.find_first_of("0123456789") == std::string::npos && !arg.empty()) {
        con.message("   ---  \"" + arg + "\" is no time-units code (-1 to 7): the units stay as they were.\n",
                    h.NOLOG);
        return;
    }
    if (typed != 0) {
        code = typed;
    } else {
        con.message("TIME UNITS \n"
                    "  -1 ==> Automatic time units;\n"
                    "   1 ==> Degrees based on the power frequency;\n"
                    "   2 ==> Cycles based on the power frequency;\n"
                    "   3 ==> Seconds;\n"
                    "   4 ==> Milliseconds\n"
                    "   5 ==> Microseconds\n"
                    "   6 ==> Hertz (for usage with \"FREQUENCY SCAN\");\n"
                    "   7 ==> Log to the base10 of Hertz.\n"
                    "\n",
                    h.NOLOG);
        // If no answer can be read, c still holds the present code, and the scale is worked out
        // again from that.
        std::array<int, 1> c{code};
        readAnswer<int>(s, con, "SEND TIME-UNITS CODE [ " + fmtI(code, 2) + " ] : ", c);
        code = c[0];
    }
    // Code 3 and codes without a case in the switch below rely on this value, as the default
    // branch sets nothing.
    n.TSCALE = 1.0;
    // The negative code is replaced in NTIME by the unit chosen here, so IAUTOT is what remembers
    // that the choice was automatic.
    s.run.IAUTOT = code < 0 ? 1 : 0;
    if (s.run.IAUTOT == 1) {
        code = 3;
        // The tests run from coarse to fine and the later one wins. A TMAX of 0.005 s gives code 4
        // and is shown as 5 ms; 0.00005 s passes both tests and ends at code 5. The bounds are the
        // single-precision constants widened to double.
        if (h.TMAX < static_cast<double>(0.01f))
            code = 4;
        if (h.TMAX < static_cast<double>(0.0001f))
            code = 5;
    }
    // Codes from 6 up are stored as 3, so they leave TSCALE at 1.
    if (code >= 6)
        code = 3;
    switch (code) {
    // With FPOWER at 50, a time of 0.02 s becomes 360 degrees here and 1 cycle under code 2.
    case 1: n.TSCALE = 360.0 * s.set.FPOWER; break;
    case 2: n.TSCALE = s.set.FPOWER; break;
    case 4: n.TSCALE = 1000.0; break;
    case 5: n.TSCALE = 1.0e6; break;
    default: break;
    }
}

void level(Session& s, Console& con)
{
    NextPlotState& n = s.next;
    const int nolog = s.shared.hdr.NOLOG;
    n.ILEVEL = -n.ILEVEL;
    if (n.ILEVEL != 1) {
        // Switching off forgets the levels, so the next ON starts from zeros.
        std::fill(std::begin(n.LEVELS), std::end(n.LEVELS), 0.0);
        con.message("   ----  Ok, table of level crossings is OFF\n", nolog);
        return;
    }
    con.message("   ----  Ok, table of level crossings is  ON\n", nolog);
    // The clamp keeps the loop and the span below within MAXCURVE entries. With no curves the
    // switch stays on, but no levels are asked for.
    const int nc = std::clamp(n.NCURVE, 0, NextPlotState::MAXCURVE);
    if (nc == 0)
        return;
    auto show = [&] {
        std::string l;
        for (int k = 0; k < nc; ++k)
            l += e(n.LEVELS[k], 11, 2);
        con.message(l + "\n", nolog);
    };
    show();
    // Writes straight into LEVELS: a level left out of the answer keeps the value just shown, and
    // an unreadable line changes none.
    readAnswer<double>(s, con, "INPUT VECTOR OF LEVELS :", std::span<double>(n.LEVELS, static_cast<std::size_t>(nc)));
    show();
}

void names(Session& s, Console& con)
{
    NextPlotState& n = s.next;
    // Clears the whole range, not just the present curves, so that a function or sum from the old
    // choice cannot attach itself to a curve of the new one.
    for (int k = 0; k < NextPlotState::MAXCURVE; ++k) {
        n.KFUNC[k] = 0;
        n.SUMLIST[k].clear();
    }
    n.IFUNC = 0;
    n.IDRAWN = 0;
    NAMES(con, s.shared, n.KPLOT, n.SIGNC, n.NCURVE, s.run.KFILE);
    // Must follow NAMES, which is handed NCURVE; with no curve chosen it is -1.
    n.NCURM1 = n.NCURVE - 1;
}

void vector(Session& s, Console& con)
{
    NextPlotState& n = s.next;
    n.IXY = 0;
    con.message("RETURN TO NORMAL PLOT, Y VS. TIME\n", s.shared.hdr.NOLOG);
    // The labels of the time plots are those of the start: no value axis title.
    n.YLABEL.clear();
    n.XLABEL = "Time(s)";
    n.XAXTIT.clear();
    wholeFile(s);
    n.YMIN = n.YMAX = 0.0;
    // The choice of curves is dropped too, so curves have to be chosen again before commands that
    // depend on NCURVE have anything to work on.
    std::fill(std::begin(n.KPLOT), std::end(n.KPLOT), 0);
    n.NCURVE = 0;
}

} // namespace

void onLabel(const CommandCall& c) { label(c.s, c.con); }

void onFactor(const CommandCall& c)
{
    NextPlotState& n = c.s.next;
    // Only a value of 1 after FACTORS leads to scaling. IAUTO is then put at -1 first, so
    // autoScale starts from the same state whatever it was before.
    int autoreq = -1;
    FACTORS(c.con, n.FACT, n.NCURVE, autoreq, c.s.run.KFILE, c.s.shared.hdr.NOLOG);
    if (autoreq == 1) {
        n.IAUTO = -1;
        autoScale(c.s, c.con, c.r.plot);
    }
}

void onOffset(const CommandCall& c)
{
    OFFSETS(c.con, c.s.next.OFFS, c.s.next.NCURVE, c.s.run.KFILE, c.s.shared.hdr.NOLOG);
}

void onRescale(const CommandCall& c)
{
    NextPlotState& n = c.s.next;
    // Resets the chosen curves only; entries beyond NCURVE keep their factors and offsets. The
    // common limits YMIN and YMAX are zeroed as well, while the limits for each curve in YLIM1 and
    // YLIM2 stay.
    for (int k = 0; k < std::clamp(n.NCURVE, 0, NextPlotState::MAXCURVE); ++k) {
        n.FACT[k] = 1.0;
        n.OFFS[k] = 0.0;
    }
    n.YMIN = n.YMAX = 0.0;
    c.con.message("    Ok, the distorting effects of  FACTOR  and/or  OFFSET  have been removed.\n",
                  c.s.shared.hdr.NOLOG);
}

void onLimits(const CommandCall& c) { limits(c.s, c.con); }

void onTime(const CommandCall& c) { timeWindow(c.s, c.con, c.r.plot); }

void onAllTime(const CommandCall& c)
{
    wholeFile(c.s);
    c.s.next.PTMIN = c.s.next.FTMIN;
    c.s.next.PTMAX = c.s.next.FTMAX;
    redraw(c.s, c.con, c.r.plot);
}

void onTimeUnits(const CommandCall& c) { timeUnits(c.s, c.con); }

void onTimespan(const CommandCall& c)
{
    // The count widens past 7 columns rather than turn into asterisks.
    const Session& s = c.s;
    const int np = s.shared.hdr.NPOINT;
    c.con.message("\n" + fmtI(np, std::max(7, static_cast<int>(std::to_string(np).size()))) +
                      "  Time points.  T-min, T-max(sec)=" + e(s.next.FTMIN, 14, 5) + e(s.next.FTMAX, 14, 5) + "\n",
                  s.shared.hdr.NOLOG);
}

void onExtrema(const CommandCall& c)
{
    // Another switch held as 1 or -1; the message is chosen after the flip and so names the new
    // state.
    c.s.next.IEXTR = -c.s.next.IEXTR;
    c.con.message(c.s.next.IEXTR == 1 ? "   ----  Ok, table of plot variable extrema is  ON\n"
                                      : "   ----  Ok, table of plot variable extrema is  OFF\n",
                  c.s.shared.hdr.NOLOG);
}

void onLevel(const CommandCall& c) { level(c.s, c.con); }

void onName(const CommandCall& c) { names(c.s, c.con); }

void onXyPlot(const CommandCall& c)
{
    // Changes the mode alone and keeps the chosen curves. VECTOR sets IXY back to 0 but also
    // clears the choice.
    c.s.next.IXY = 1;
    c.con.message("OK, TO PLOT ONE VARIABLE VS OTHER, NOT TIME\n", c.s.shared.hdr.NOLOG);
}

void onVector(const CommandCall& c) { vector(c.s, c.con); }

} // namespace pp
