/*
 * Arms or clears the switches in Session::next that a later plot request works from, driven by
 * three tables that pair a command with a pointer to its switch and its texts. The handlers
 * onToggle, onMode and onExport walk their table for the command they were called with and do
 * nothing when no row matches. Toggles and modes hold 1 for on and -1 for off, so negation flips
 * them. Modes are refused when the curves are not time functions. An export either waits for the
 * next plot or, with ALL, runs at once over the whole set of variables.
 */
#include "postproc/commands/next_plot.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pp {

namespace {

using Switch = int NextPlotState::*;

// Finds the word anywhere in the line, inside a longer word too; a mixed spelling such as All does
// not count.
bool holdsAll(const std::string& line)
{
    return line.find("ALL") != std::string::npos || line.find("all") != std::string::npos;
}

// The switch is a pointer to member, so a constant row can name a field of NextPlotState and be
// applied to whichever session the command runs for.
struct Toggle {
    Cmd cmd;
    Switch sw;
    const char* on;
    const char* off;
};

const Toggle toggles[] = {
    {Cmd::Bode, &NextPlotState::IBODE,
     "OK, next plot is Bode plot.\nIs your responsibility select Mag-Angle variables.\nTake you notice of this...\n",
     "OK, Bode plot is cancelled\n\n"},
    {Cmd::Polar, &NextPlotState::IPOLAR,
     "OK, next plot is Polar plot.\nIs your responsibility select Mag-Angle variables.\nTake you notice of this...\n",
     "OK, Polar plot is cancelled\n\n"},
    {Cmd::Average, &NextPlotState::IAVER, "===  The AVERAGE switch is being toggled \"on\"  \n",
     "===  The AVERAGE switch is beig toggled \"off\"  \n"},
    {Cmd::Kizilcay, &NextPlotState::IKIZIL,
     "   --- Ok, to generate Kizilcay-F Dependent data.\nIs your responsibility select Mag-Angle admittance "
     "variables.\nTake you notice of this...\n",
     "   --- OK, Kizilcay data generation is cancelled\n\n"},
    {Cmd::Logx, &NextPlotState::ILOGX, "   --- Ok, to generate Log-X axis plots.\n\n",
     "   --- OK, Log-X axis is cancelled\n\n"},
    {Cmd::Logy, &NextPlotState::ILOGY,
     "   --- Ok, to generate Log-Y axis plots.\nIs your responsibility select all positive variables.\nTake you "
     "notice of this...\n",
     "   --- OK, Log-y axis is cancelled\n\n"},
    {Cmd::Zeroes, &NextPlotState::IZEROS, "   --- Ok, the variable will be searched by zeroes\n",
     "   --- Ok, the variable will be searched by zeroes\n"},
    {Cmd::Peaks, &NextPlotState::IPEAKS, "   --- Ok, the variable will be searched by peaks\n",
     "   --- Ok, the variable will be searched by peaks\n"},
};

// Modes that work on time curves only.
enum class Group { Derived, Hsource, Sequence, Impedance };

// The group decides the side effects: Derived modes exclude each other, Sequence reads an order
// from the line, and Derived and Hsource reset the multipliers when they go off. Impedance has
// none of these.
struct Mode {
    Cmd cmd;
    Switch sw;
    Group group;
    const char* refusal;
    const char* on;
    const char* off;
};

// SEQUENCE and 012 both flip ISEQ, so either word can switch off what the other switched on. They
// differ in the word behind which the order is looked for.
const Mode modes[] = {
    {Cmd::Slope, &NextPlotState::ISLOPE, Group::Derived,
     "No, SLOPE will not be calculated for no time variables.\nSLOPE is cancelled\n",
     "   --- Ok, to calculate slope of variables.\n", "   --- OK, slope is cancelled\n\n"},
    {Cmd::I2t, &NextPlotState::II2T, Group::Derived,
     "No, I2T will not be calculated for no time variables.\nI2T is cancelled\n",
     "   --- Ok, to calculate I2T of variables.\n", "   --- OK, I2T is cancelled\n\n"},
    {Cmd::Rms, &NextPlotState::IRMS, Group::Derived,
     "No, RMS will not be calculated for no time variables.\nRMS is cancelled\n",
     "   --- Ok, to calculate RMS of variables.\n", "   --- OK, RMS is cancelled\n\n"},
    {Cmd::Integ, &NextPlotState::IINTEG, Group::Derived,
     "No, INTEGRATION will not be calculated for no time variables.\nINTEGRATION is cancelled\n",
     "   --- Ok, to calculate INTEGRAL of variables.\n", "   --- OK, INTEGrate is cancelled\n\n"},
    {Cmd::Hsource, &NextPlotState::IHSRC, Group::Hsource,
     "No, HSOURCE will not be calculated for no time variables.\nHSOURCE is cancelled\n",
     "   --- Ok, to calculate HSOURCE with variables.\n", "   --- OK, HSOURCE is cancelled\n\n"},
    {Cmd::Sequence, &NextPlotState::ISEQ, Group::Sequence,
     "No, SEQUENCE Will not be calculated for no time variables.\nSEQUENCE is cancelled\n",
     "   --- Ok, to calculate sequence components with variables.\n", "   --- OK, SEQUENCE is cancelled\n\n"},
    {Cmd::Seq012, &NextPlotState::ISEQ, Group::Sequence,
     "No, SEQUENCE Will not be calculated for no time variables.\nSEQUENCE is cancelled\n",
     "   --- Ok, to calculate sequence components with variables.\n", "   --- OK, SEQUENCE is cancelled\n\n"},
    {Cmd::Impedance, &NextPlotState::IIMPED, Group::Impedance,
     "No, IMPEDANCE will not be calculated for no time variables.\nIMPEDANCE is cancelled\n",
     "   --- Ok, to calculate IMPEDANCE with variables.\n", "   --- OK, IMPEDANCE is cancelled\n\n"},
};

// At most one of these stays on, because runMode sets the other three to -1 when it switches one
// of them on.
constexpr Switch derived[] = {&NextPlotState::ISLOPE, &NextPlotState::II2T, &NextPlotState::IRMS,
                              &NextPlotState::IINTEG};

// The sequence order: the first number after the command word, at least 1.
void sequenceOrder(Session& s, Console& con, std::string_view word)
{
    std::array<double, 1> v{};
    IW33(con, after(s.run.LINE, word), v);
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined. For -2.7, t is -2, so KSEQIN becomes -2 and KSEQ 2; for 0, KSEQ becomes 1.
    const double t = std::trunc(std::clamp(v[0], -1.0e9, 1.0e9));
    NextPlotState& n = s.next;
    n.KSEQIN = static_cast<int>(t);
    n.KSEQ = std::max(1, std::abs(n.KSEQIN));
}

// SLOPE with a time after the word: the slopes at that time, no switch.
bool slopeAtTime(Session& s, Console& con, const PlotRoutines& plot)
{
    NextPlotState& n = s.next;
    // Returning true ends the command, so while IGO is 0 SLOPE changes no switch, with or without
    // a time behind it.
    if (n.IGO == 0) {
        con.print("You must send \"GO\" command before \"SLOPE\"\n");
        return true;
    }
    const std::string rest = rtrim(after(s.run.LINE, "slope"));
    // The bare word is no request for a time; false lets runMode go on and flip the switch.
    if (rest.empty())
        return false;
    std::array<double, 1> v{};
    IW33(con, rest, v);
    if (plot.SLOPE)
        plot.SLOPE(s, con, v[0]);
    return true;
}

void runMode(Session& s, Console& con, const PlotRoutines& plot, const Mode& m)
{
    NextPlotState& n = s.next;
    const int nolog = s.shared.hdr.NOLOG;
    int& sw = n.*m.sw;
    if (s.shared.hdr.IHSPL4 != 0) {
        // Forced off rather than flipped, so a mode that was already on is cancelled as well.
        sw = -1;
        con.print(m.refusal);
        WAIT(con, 3.0);
        return;
    }
    // Must come before the flip: SLOPE with a time is a single request and leaves ISLOPE as it
    // was.
    if (m.cmd == Cmd::Slope && slopeAtTime(s, con, plot))
        return;
    sw = -sw;
    if (sw == 1) {
        if (m.group == Group::Derived)
            for (Switch other : derived)
                if (other != m.sw)
                    n.*other = -1;
        // The order is read on switching on; switching off leaves KSEQ and KSEQIN as they were.
        if (m.group == Group::Sequence)
            sequenceOrder(s, con, m.cmd == Cmd::Seq012 ? "012" : "sequence");
        con.message(m.on, nolog);
        return;
    }
    // The derived curves have other magnitudes than the multipliers were chosen for.
    if (m.group == Group::Derived || m.group == Group::Hsource)
        std::fill(std::begin(n.FACT), std::end(n.FACT), 1.0);
    con.message(m.off, nolog);
}

struct Export {
    Cmd cmd;
    Switch sw;
    PlotRoutines::Plain PlotRoutines::*routine;
    const char* format; // the second line of the announcement, or the end of the first
    // Null for formats without a column width. A set pointer also selects the one-line
    // announcement and the width dialogue in runExport.
    int NextPlotState::*width;
    const char* widthName;
};

const Export exportsTable[] = {
    {Cmd::Relay, &NextPlotState::IRELAY, &PlotRoutines::RELAY, "to a disk file to drive relays.",
     &NextPlotState::KRELAY, "KRELAY"},
    {Cmd::Csv, &NextPlotState::ICSV, &PlotRoutines::CSV, "to a disk file in CSV format.", &NextPlotState::KCSV,
     "KCSV"},
    {Cmd::Matlab, &NextPlotState::IMATLB, &PlotRoutines::MATLAB, "MATLAB", nullptr, nullptr},
    {Cmd::Mathcad, &NextPlotState::IMCAD, &PlotRoutines::MATHCAD, "MATHCAD", nullptr, nullptr},
    {Cmd::Matka, &NextPlotState::IMATKA, &PlotRoutines::MATKA, "MATHEMATICA", nullptr, nullptr},
    {Cmd::Pss, &NextPlotState::IPSS, &PlotRoutines::WRITEPSS, "PSS ASCII", nullptr, nullptr},
    {Cmd::Save, &NextPlotState::ISAVE, &PlotRoutines::SAVE, "PISA", nullptr, nullptr},
    {Cmd::Type1, &NextPlotState::ITYPE1, &PlotRoutines::TYPE1, "type-1 source", nullptr, nullptr},
};

void runExport(Session& s, Console& con, const PlotRoutines& plot, const Export& e)
{
    NextPlotState& n = s.next;
    const int nolog = s.shared.hdr.NOLOG;
    // Set, not flipped, so repeating the command keeps the export armed. Without ALL the function
    // returns with the switch still at 1 for the next plot.
    n.*e.sw = 1;
    n.IALL = 0;
    const std::string lead = "\n --- Instead of plot, the next plot will be sent ";
    if (e.width)
        con.message(lead + e.format + "\n", nolog);
    else
        con.message(lead + "\n     to a disk file in " + e.format + " format.\n", nolog);
    if (holdsAll(s.run.LINE))
        n.IALL = 1;
    // Asked before the ALL part below, so that a routine run at once already finds the new width.
    if (e.width)
        columnWidth(s, con, n.*e.width, e.widthName);
    if (n.IALL != 1)
        return;
    // With ALL the curve count is the number of variables during the call and 0 afterwards, so an
    // earlier choice of curves does not come back. The switch returns to -1 even when no routine
    // is wired; left at 1, it would still be armed for the next plot.
    n.NCURVE = s.shared.hdr.NUMVAR;
    ++n.NEXPORT;
    if (const auto& f = plot.*e.routine)
        f(s, con);
    n.*e.sw = -1;
    n.NCURVE = 0;
}

} // namespace

// An empty answer or the end of input keeps the width, but the last clamp applies to it all the
// same. A typed number loses its fraction first: 12.9 gives 12, while 3 is raised to 7 and 30
// lowered to 21.
void columnWidth(Session& s, Console& con, int& width, const char* name)
{
    const int nolog = s.shared.hdr.NOLOG;
    con.message(fmtI(width, 2) + " = present uniform column width " + name +
                    " of widenn output file.\nTo leave this unchanged,  send <CR> next )\n",
                nolog);
    con.print("  SEND NEW [<CR>; 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21 ]: ");
    const std::optional<std::string> line = con.answer(s.run.KFILE);
    if (line && !rtrim(*line).empty()) {
        std::array<double, 1> v{};
        IW33(con, *line, v);
        // This wide clamp only keeps the cast to int in range; the real limits are applied after
        // it.
        width = static_cast<int>(std::trunc(std::clamp(v[0], -100.0, 100.0)));
    }
    width = std::clamp(width, 7, 21);
}

void onToggle(const CommandCall& c)
{
    for (const Toggle& t : toggles)
        if (t.cmd == c.cmd) {
            int& sw = c.s.next.*t.sw;
            // Relies on the switch being 1 or -1, since a 0 would stay 0 under negation.
            sw = -sw;
            c.con.print(sw == 1 ? t.on : t.off);
        }
}

void onMode(const CommandCall& c)
{
    for (const Mode& m : modes)
        if (m.cmd == c.cmd)
            runMode(c.s, c.con, c.r.plot, m);
}

void onExport(const CommandCall& c)
{
    for (const Export& e : exportsTable)
        if (e.cmd == c.cmd)
            runExport(c.s, c.con, c.r.plot, e);
}

void onJoin(const CommandCall& c)
{
    c.s.next.IJOIN = 1;
    c.s.next.KJOIN = 0;
    c.con.message("\n     --- Instead of plot, next specify 1st half of combination of 2 .PL4 files.\n",
                  c.s.shared.hdr.NOLOG);
}

void onScanPlot(const CommandCall& c)
{
    // Without chosen curves the command passes silently. That is also the state after an export
    // with ALL and after VECTOR, which both leave NCURVE at 0.
    if (c.s.next.NCURVE > 0 && c.r.plot.SCANPLOT)
        c.r.plot.SCANPLOT(c.s, c.con);
}

} // namespace pp
