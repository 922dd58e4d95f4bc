/*
 * Keeps the current plot in numbered frame files and later merges chosen files into one drawing,
 * all through a console dialogue. cacheCommand reads the answers and hands them to saveFrame,
 * plotFrames or the listing and deleting helpers. saveFrame copies titles, scales, limits and
 * columns from the session to disk; plotFrames reads them back into the same session fields, so
 * the two must agree on units and layout. NextPlotState and the shared plot arrays carry the data
 * between them, and IGO must be nonzero before a save.
 */
#include "postproc/commands/frame_cache.h"

#include "common/AtomicFile.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/plot_path.h"
#include "postproc/commands/utilities.h"
#include "postproc/commands/utilities.h"
#include "postproc/plot/FrameFile.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pp {

namespace {

constexpr int MAXC = NextPlotState::MAXCURVE;

// Finds the word anywhere in the line, entirely in upper or entirely in lower case: "SAVE" and
// "save" match, "Save" does not.
bool holds(const std::string& line, const char* up, const char* low)
{
    return line.find(up) != std::string::npos || line.find(low) != std::string::npos;
}

// A frame found on disk for a PLOT request.
struct Found {
    std::filesystem::path path;
    FrameHeader header;
    int frame = 0;
};

// Returns the readable frames in the order asked for. Files whose status is not Ok are left out,
// with a message only for damaged ones; a number given twice is found twice and its curves count
// twice.
std::vector<Found> findFrames(Session& s, Console& con, const std::vector<int>& list)
{
    std::vector<Found> found;
    for (int k : list) {
        // This bound also covers the NCURFR[frame - 1] store in plotFrames, which does not check
        // the number again.
        if (k < 1 || k > kMaxFrames)
            continue;
        const std::filesystem::path path = con.resolve(frameFileName(k));
        FrameRead f = readFrameHeader(path);
        if (f.status == FrameRead::Status::Damaged)
            con.message(" " + f.problem + "\n", s.shared.hdr.NOLOG);
        if (f.status != FrameRead::Status::Ok)
            continue;
        found.push_back({path, std::move(f.header), k});
    }
    return found;
}

// Why the frames cannot be drawn together; empty when they can.
std::string joinProblem(const std::vector<Found>& found, int total)
{
    // Comparing with the first frame is enough, because its p sets the length of every column in
    // the merged plot. An empty list never enters the loop, so front() is not called on it.
    for (const Found& f : found) {
        if (f.header.p != found.front().header.p)
            return " *** Frames of different point counts cannot be drawn together; PLOT is refused.\n";
        if ((f.header.IXY == 1) != (found.front().header.IXY == 1))
            return " *** X-Y frames and time frames cannot be drawn together; PLOT is refused.\n";
    }
    // Keeps the index col + j in plotFrames below MAXCURVE when the curves of several frames are
    // laid end to end.
    if (total > MAXC)
        return " *** The frames hold " + std::to_string(total) + " curves; at most " + std::to_string(MAXC) +
               " can be drawn together. PLOT is refused.\n";
    return {};
}

} // namespace

bool saveFrame(Session& s, Console& con)
{
    NextPlotState& n = s.next;
    const int nolog = s.shared.hdr.NOLOG;
    // The only refusal that returns false, which makes cacheCommand end the dialogue; the later
    // ones report and return true, so the user stays in it.
    if (n.IGO == 0) {
        con.print("You must send \"GO\" command before \"CACHE SAVE\"\n");
        return false;
    }
    if (n.NCACHE >= kMaxFrames) {
        con.message(" *** " + std::to_string(kMaxFrames) + " frames are kept already; CACHE SAVE is refused.\n", nolog);
        return true;
    }
    const PlotArrays& arr = s.shared.plot;
    const bool xy = n.IXY == 1;
    // An x-y plot counts its abscissa in NCURVE, so NCURVE 3 means two drawn curves.
    const int count = std::clamp(n.NCURVE - (xy ? 1 : 0), 0, MAXC);
    const int p = std::min(s.shared.hdr.NPOINT, arr.rows);
    if (count < 1 || p < 1) {
        con.message("There are not curves to plot!\n", nolog);
        return true;
    }
    FrameHeader h;
    h.p = p;
    // ILAST is clamped from the already clamped IFIRST, because std::clamp needs a lower bound
    // that is not above the upper one. With p 500, IFIRST 600 and ILAST 700 both become 500.
    h.IFIRST = std::clamp(n.IFIRST, 1, p);
    h.ILAST = std::clamp(n.ILAST, h.IFIRST, p);
    h.n = count;
    h.IXY = xy ? 1 : 0;
    h.SUPTIT = n.SUPTIT;
    h.YLABEL = n.YLABEL;
    h.XYLABEL = n.XYLABEL;
    h.TITLE2 = n.TITLE2;
    h.TITLE3 = n.TITLE3;
    h.TITLE4 = n.TITLE4;
    const bool comtrade = s.run.KFAMILY == 2;
    for (int j = 0; j < count; ++j) {
        h.FACT.push_back(n.FACT[j]);
        h.OFFS.push_back(n.OFFS[j]);
        h.LEGEND.push_back(comtrade ? n.LEGCOM[j] : n.LEGEND[j]);
        h.KPLOT.push_back(n.KPLOT[j]);
    }
    // One common pair under NOWINDO 1, otherwise a low and high pair per curve, interleaved: curve
    // index 2 has its limits at 4 and 5. plotFrames reads them by the same rule.
    if (s.set.NOWINDO == 1) {
        h.limits = {n.YMIN, n.YMAX};
    } else {
        for (int j = 0; j < count; ++j) {
            h.limits.push_back(n.YLIM1[j]);
            h.limits.push_back(n.YLIM2[j]);
        }
    }
    // Times in seconds; an x-y frame keeps its abscissa as drawn.
    std::vector<double> x(static_cast<std::size_t>(p));
    // A time plot is stored from TPOINT and not from the drawn abscissa, because plotFrames
    // multiplies by the TSCALE in force when the frame is drawn; times already scaled here would
    // be scaled twice.
    for (int i = 0; i < p; ++i)
        x[static_cast<std::size_t>(i)] = xy ? arr.XPLOT[static_cast<std::size_t>(i)]
                                            : s.shared.curves.TPOINT[static_cast<std::size_t>(i)];
    // Stands in for a curve beyond the allocated columns. cols only borrows its pointers, so this
    // vector must live until writeFrame returns.
    const std::vector<double> zeros(static_cast<std::size_t>(p), 0.0);
    std::vector<const double*> cols;
    for (int j = 1; j <= count; ++j)
        cols.push_back(j <= arr.cols ? arr.YPLOT.data() + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(arr.rows)
                                     : zeros.data());
    const int frame = n.NCACHE + 1;
    try {
        writeFrame(con.resolve(frameFileName(frame)), h, x.data(), cols);
    } catch (const common::FileWriteError& e) {
        con.message(" *** Frame file " + frameFileName(frame) + " not written: " + e.what() + "\n", nolog);
        return true;
    }
    // Raised only after the file is written, so a failed save leaves the count alone and the next
    // one takes the same number.
    n.NCACHE = frame;
    s.cmds.NCURFR[frame - 1] = count;
    // After an x-y plot the window goes to the whole record in display units: with TSCALE 1000, a
    // record of 0 to 0.2 s gives 0 to 200.
    if (xy) {
        n.PTMIN = s.shared.hdr.TMIN * n.TSCALE;
        n.PTMAX = s.shared.hdr.TMAX * n.TSCALE;
    }
    return true;
}

void plotFrames(Session& s, Console& con, const PlotRoutines& r)
{
    NextPlotState& n = s.next;
    const int nolog = s.shared.hdr.NOLOG;
    con.print("\nFRAME REQUESTS, 40I2( ALL,  ABORT ): ");
    const std::optional<std::string> a = con.answer(s.run.KFILE);
    std::string line = a ? *a : std::string();
    // Text from an opening brace on is dropped. An ended input gives an empty line, which leaves
    // here like ABORT and lets cacheCommand deal with the end.
    if (const std::size_t brace = line.find('{'); brace != std::string::npos)
        line.resize(brace);
    line = rtrim(line);
    if (line.empty() || holds(line, "ABORT", "abort"))
        return;
    std::vector<int> list;
    int* framelist = s.cmds.FRAMELIST;
    if (holds(line, "ALL", "all")) {
        for (int k = 1; k <= std::min(n.NCACHE, kMaxFrames); ++k)
            list.push_back(k);
    } else {
        std::array<double, 20> v{};
        IW33(con, line, v);
        int m = 0;
        for (std::size_t q = 0; q < v.size(); ++q) {
            // Values outside the range, NaN included, become 0 before the cast, which is undefined
            // for a double that an int cannot hold. 3.9 is cut to 3.
            framelist[q] = v[q] > -1000.0 && v[q] < 1000.0 ? static_cast<int>(v[q]) : 0;
            m += framelist[q] != 0 ? 1 : 0;
        }
        list.assign(framelist, framelist + m);
    }
    if (list.empty())
        return;

    // Typed numbers are not compared with NCACHE; what lies on disk decides.
    const std::vector<Found> found = findFrames(s, con, list);
    int total = 0;
    for (const Found& f : found)
        total += f.header.n;
    if (found.empty()) {
        con.message("There are not curves to plot!\n", nolog);
        return;
    }
    if (const std::string why = joinProblem(found, total); !why.empty()) {
        con.message(why, nolog);
        return;
    }

    // Read into fresh arrays; the last drawing's stay until all frames are in.
    const int p = found.front().header.p;
    PlotArrays fresh;
    fresh.allocate(p, total);
    int col = 0;
    for (const Found& f : found) {
        std::vector<double*> cols;
        // Columns lie one after another, p values each. With p 500, a second frame that follows
        // one of two curves starts at column 2, value 1000.
        for (int j = 0; j < f.header.n; ++j)
            cols.push_back(fresh.YPLOT.data() + static_cast<std::size_t>(col + j) * static_cast<std::size_t>(p));
        if (!readFrameRows(f.path, f.header, fresh.XPLOT.data(), cols)) {
            con.message(" *** Frame file " + f.path.filename().string() + " could not be read; PLOT is refused.\n", nolog);
            return;
        }
        col += f.header.n;
    }
    s.shared.plot = std::move(fresh);
    PlotArrays& arr = s.shared.plot;

    col = 0;
    // The window, titles and x-y flag belong to the whole drawing, so each frame overwrites them
    // and the last one's remain. Factors, offsets, legends and limits belong to a curve and go to
    // col + j.
    for (const Found& f : found) {
        const FrameHeader& h = f.header;
        n.IFIRST = h.IFIRST;
        n.ILAST = h.ILAST;
        n.IXY = h.IXY == 1 ? 1 : 0;
        n.SUPTIT = h.SUPTIT;
        n.YLABEL = h.YLABEL;
        n.XYLABEL = h.XYLABEL;
        n.TITLE2 = h.TITLE2;
        n.TITLE3 = h.TITLE3;
        n.TITLE4 = h.TITLE4;
        for (int j = 0; j < h.n; ++j) {
            const auto q = static_cast<std::size_t>(j);
            n.FACT[col + j] = h.FACT[q];
            n.OFFS[col + j] = h.OFFS[q];
            // Both legend fields are filled, since the session's family decides which one is read,
            // as in saveFrame, and not the family that saved the frame.
            n.LEGEND[col + j] = pad(h.LEGEND[q], 15);
            n.LEGCOM[col + j] = pad(h.LEGEND[q], 32);
            n.KPLOT[j] = h.KPLOT[q];
            const std::size_t at = h.commonWindow() ? 0 : 2 * q;
            n.YLIM1[col + j] = h.limits[at];
            n.YLIM2[col + j] = h.limits[at + 1];
        }
        if (h.commonWindow()) {
            n.YMIN = h.limits[0];
            n.YMAX = h.limits[1];
        }
        s.cmds.NCURFR[f.frame - 1] = h.n;
        col += h.n;
    }
    ++n.NPLOT;

    const bool xy = n.IXY == 1;
    int& ntime = s.set.NTIME;
    if (!xy)
        for (double& x : arr.XPLOT)
            x *= n.TSCALE;
    // Copied after the time scaling but before the powers of ten, and put back once the first
    // drawing call returns. GGPLOT and MGGPLOT therefore get the exponent 2 where the first
    // drawing got 100.
    const std::vector<double> stored = arr.XPLOT;
    if (s.shared.hdr.IHSPL4 == 3) {
        ntime = 7;
        for (double& x : arr.XPLOT)
            x = std::pow(10.0, x);
    }
    if (n.IAVER == 1 && !xy && p >= 2) {
        for (int j = 1; j <= total; ++j) {
            // Working forward in place is sound because y(i + 1) still holds its stored value when
            // y(i) is formed: 2, 4, 8 gives 3 and 6 for the first two.
            for (int i = 1; i <= p - 1; ++i)
                arr.y(i, j) = (arr.y(i, j) + arr.y(i + 1, j)) / 2.0;
            arr.y(p, j) = (arr.y(p, j) + arr.y(p - 1, j)) / 2.0;
        }
    }
    // The x-y branch borrows PTMIN and PTMAX for the range of the abscissa, so the time window is
    // saved here and restored at the end.
    const double keepMin = n.PTMIN, keepMax = n.PTMAX;
    if (xy) {
        n.XMIN = 1.0e38;
        n.XMAX = -1.0e38;
        for (int i = n.IFIRST; i <= n.ILAST; ++i) {
            n.XMIN = std::min(n.XMIN, arr.XPLOT[static_cast<std::size_t>(i - 1)]);
            n.XMAX = std::max(n.XMAX, arr.XPLOT[static_cast<std::size_t>(i - 1)]);
        }
        n.PTMIN = n.XMIN;
        n.PTMAX = n.XMAX;
        n.XAXTIT = !rtrim(n.XYLABEL).empty() ? n.XYLABEL : n.XLABEL;
    } else {
        // Read after the scaling and the powers of ten, so the window is in the units actually
        // drawn.
        n.PTMIN = arr.XPLOT[static_cast<std::size_t>(n.IFIRST - 1)];
        n.PTMAX = arr.XPLOT[static_cast<std::size_t>(n.ILAST - 1)];
        n.XAXTIT = timeAxisTitle(n, ntime);
    }
    n.NCURVE = total;
    n.IFREQ = ntime == 6 ? 1 : 0;
    n.ILOGF = ntime == 7 ? -1 : 0;
    if (n.IFREQ == 1) {
        // NOPERC 1 changes only the label "Percent" and keeps others; NOPERC 0 replaces whatever
        // label the frame carried.
        if (rtrim(n.YLABEL) == "Percent" && s.set.NOPERC == 1)
            n.YLABEL = "Value";
        if (s.set.NOPERC == 0)
            n.YLABEL = "Percent";
    }
    const bool paused = s.run.KFILE == 1 && s.set.NOSCREEN == 0;
    if (paused && s.set.TBEFOR > 0.0)
        WAIT(con, s.set.TBEFOR);
    // Two to nine curves get separate windows unless NOWINDO is 1. Seven such curves go to MCCPLOT
    // or COMMCCPLOT and then to neither GGPLOT nor MGGPLOT, as the latter is called for two to
    // five.
    const bool oneFrame = s.set.NOWINDO == 1 || total == 1 || total >= 10;
    // Built only after the window, titles, NCURVE and axis flags are set in the session; the same
    // settings serve both rounds of drawing calls.
    const DrawSettings d = drawSettings(s, n.IFIRST, n.ILAST, total, n.NPLOT);
    if (oneFrame)
        callSlot(r.COMPLOT, s, con, d);
    else if (s.run.KFAMILY == 2)
        callSlot(r.COMMCCPLOT, s, con, d);
    else
        callSlot(r.MCCPLOT, s, con, d);
    if (ntime == 7)
        arr.XPLOT = stored;
    if (paused && s.set.TAFTER > 0.0)
        WAIT(con, s.set.TAFTER);
    if (s.set.NOGNU == 0) {
        if (oneFrame)
            callSlot(r.GGPLOT, s, con, d);
        else if (total >= 2 && total <= 5)
            callSlot(r.MGGPLOT, s, con, d);
    }
    // Counts the abscissa in NCURVE again, because saveFrame subtracts it for an x-y plot.
    if (xy) {
        n.PTMIN = keepMin;
        n.PTMAX = keepMax;
        n.NCURVE = total + 1;
    }
}

void cacheCommand(Session& s, Console& con, const PlotRoutines& plot)
{
    const int nolog = s.shared.hdr.NOLOG;
    if (s.next.IBODE == 1) {
        con.print("CACHE is inoperative for Bode plots.\n");
        WAIT(con, 3.0);
        return;
    }
    const std::string prompt = "SEND( SAVE,  SHOW,  KILL,  PLOT, END ): ";
    for (;;) {
        con.print("\n" + prompt);
        con.log("\n" + prompt + "\n", nolog);
        std::optional<std::string> a = con.answer(s.run.KFILE);
        if (!a) {
            // The end of a command file hands the dialogue to the keyboard;
            // the end of keyboard input is END.
            if (s.run.KFILE == 1) {
                s.run.KFILE = 0;
                continue;
            }
            return;
        }
        std::string line = rtrim(*a);
        if (line.size() > 254)
            line.resize(254);
        if (line.empty())
            continue;
        if (const std::size_t brace = line.find('{'); brace != std::string::npos)
            line.resize(brace);
        // Remarks must be sorted out before the words below are looked for, or "C SAVE later"
        // would save a frame.
        if (line.compare(0, 2, "C ") == 0 || line.compare(0, 2, "c ") == 0)
            continue;
        // BORRA is handed this copy, so it must be set before the branches.
        s.run.LINE = line;
        // Words match anywhere in the line, and the order of the branches settles ties: "PLOT END"
        // ends the dialogue.
        const bool show = holds(line, "SHOW", "show"), end = holds(line, "END", "end"),
                   save = holds(line, "SAVE", "save"), kill = holds(line, "KILL", "kill"),
                   plotWord = holds(line, "PLOT", "plot");
        if (show) {
            SHOW(con, nolog, s.shared.hdr.NTYPE4, s.shared.hdr.NTYPE8, s.next.NCACHE);
        } else if (end) {
            return;
        } else if (save) {
            if (!saveFrame(s, con))
                return;
        } else if (kill) {
            BORRA(con, s.run.LINE, s.next.NCACHE, std::span<int>(s.cmds.FRAMELIST, 20), s.run.KFILE);
        } else if (plotWord) {
            plotFrames(s, con, plot);
        } else {
            con.message("\n   ?????  ?????   Unrecognized CACHE.  Reject.\n", nolog);
        }
    }
}

void onCache(const CommandCall& c) { cacheCommand(c.s, c.con, c.r.plot); }

} // namespace pp
