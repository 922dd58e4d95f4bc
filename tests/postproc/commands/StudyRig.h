// A session with a small store, the command table's handlers, and recording
// fakes of every routine they call:
// each call keeps its name and the arguments the routine would read.
#pragma once

#include "postproc/commands/command_loop.h"
#include "postproc/commands/frame_cache.h"
#include "postproc/commands/harmonic_commands.h"
#include "postproc/commands/control_commands.h"
#include "tests/postproc/commands/FakeRoutines.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace pptest {

// Drives typed commands through the real recogniser and command table and turns the calls they
// cause into text that a test can compare. A test fills the store with timeStore(), queues answers
// with keys(), and passes a line to send(), which sets the session's line fields and runs the
// command. The fakes put their name and arguments into f through take(); calls() joins these into
// one string, and log() reads the log file back. Numbers are written with 17 digits so that two
// different doubles do not look alike: 0.1 becomes 0.10000000000000001.
inline std::string num(double v)
{
    std::ostringstream o;
    o.precision(17);
    o << v;
    return o.str();
}

// The handlers below capture this, so a rig has to stay where it was built: a copy or a move would
// leave them pointing at the old object. dir comes first and is therefore destroyed last, after
// the console that logs into it.
struct StudyRig {
    testsupport::TempDir dir;
    Harness h;
    pp::Session s;
    FakeRoutines f;
    pp::StudyRoutines st;
    pp::ReaderHooks hooks;
    // Members are built in the order they are declared, so hooks, f and st must stay above this
    // line.
    pp::Routines routines{hooks, f.r, st};

    StudyRig()
    {
        h.con.workDir = dir.path();
        h.con.openLog(dir / "murvain.log");
        s.run.IOPEN = 1;
        // The parameter s hides the member of the same name: the fake records the session the
        // command passed, as the real routine would see it.
        st.IDFOURD = [this](pp::Session& s, pp::Console&, int rows, int derate) {
            f.take(s, "IDFOURD", std::to_string(rows) + " derate " + std::to_string(derate));
        };
        st.SLIDE = [this](pp::Session& s, pp::Console&, const pp::SlideArgs& a) {
            // The text mixes the arguments with NPLOT and XAXTIT from the session, since what the
            // command prepared is spread over both.
            f.take(s, "SLIDE", "freq " + num(a.freq) + " KSTEP " + std::to_string(a.KSTEP) + " ITHD " +
                                   std::to_string(a.ITHD) + " NPLOT " + std::to_string(s.next.NPLOT) + " XAXTIT " +
                                   s.next.XAXTIT);
        };
        st.HARTLEY = [this](pp::Session& s, pp::Console&, const pp::FourierWindow& w) {
            f.take(s, "HARTLEY", std::to_string(w.ICERO) + " " + std::to_string(w.IPOINTS));
        };
        plain(st.HHPLOT, "HHPLOT");
        st.XFILTER = [this](pp::Session& s, pp::Console&) {
            f.take(s, "XFILTER", "KFILT " + std::to_string(s.cmds.KFILT) + " NFILT " + std::to_string(s.cmds.NFILT));
        };
        // The first entry is spelled out as std::pair to fix the element type for the ones after
        // it. n gives each handler its own copy of the name, since the loop variable is gone when
        // the handler runs.
        for (auto [slot, name] : {std::pair{&st.TRV, "TRV"}, {&st.TRV0, "TRV0"}})
            *slot = [this, n = std::string(name)](pp::Session& s, pp::Console&) {
                f.take(s, n, "KTRV " + std::to_string(s.cmds.KTRV) + " NCURVE " + std::to_string(s.next.NCURVE));
            };
        st.LEE00 = [this](pp::Session& s, pp::Console&, int var, int& files, int& points) {
            f.take(s, "LEE00", std::to_string(var) + " NOSAVE " + std::to_string(s.set.NOSAVE));
            files = 3;
            // The point count has to be read before the store is replaced below, or the caller
            // would get 2 instead of the length of the original file.
            points = s.shared.hdr.NPOINT;
            // The series replaces the store, as the reader does.
            s.shared.curves.allocate(2, 1);
            s.shared.hdr.NPOINT = 2;
            s.shared.hdr.NUMVAR = 1;
            return true;
        };
        st.BIN2TXT = [this](pp::Session& s, pp::Console&, int points) {
            f.take(s, "BIN2TXT", std::to_string(points) + " NPLOT " + std::to_string(s.next.NPLOT));
        };
        // The three surface routines share one signature and one recorder. NPLOT is taken from the
        // arguments here, not from the session as in SLIDE.
        for (auto [slot, name] : {std::pair{&st.WSURF, "WSURF"}, {&st.GWPLOT, "GWPLOT"}, {&st.WTHD, "WTHD"}})
            *slot = [this, n = std::string(name)](pp::Session& s, pp::Console&, const pp::SurfaceArgs& a) {
                f.take(s, n, std::to_string(a.points) + " " + std::to_string(a.runs) + " NPLOT " +
                                 std::to_string(a.NPLOT) + " " + pp::rtrim(a.legend) + " var " +
                                 std::to_string(a.variable) + " last " + num(a.last));
            };
        // These handlers receive nothing but session and console, so the recorder notes the typed
        // line and the switches in the session that tell one variant of a command from another.
        for (auto [slot, name] : {std::pair{&st.AGFPLOT, "AGFPLOT"}, {&st.PARAM, "PARAM"}, {&st.DIBCLP, "DIBCLP"},
                                  {&st.HFASOR, "HFASOR"}, {&st.SSO, "SSO"}, {&st.LEE54, "LEE54"}})
            *slot = [this, n = std::string(name)](pp::Session& s, pp::Console&) {
                f.take(s, n, s.run.TYPED + " KFILE " + std::to_string(s.run.KFILE) + " KAGF " +
                                 std::to_string(s.cmds.KAGF) + " NOLOG " + std::to_string(s.hdr().NOLOG));
            };
        f.r.fourierPeriod = [this](pp::Session& s, pp::Console&, const pp::FourierWindow& w) {
            f.take(s, "fourierPeriod", window(w));
        };
        f.r.fourierSources = [this](pp::Session& s, pp::Console&, const pp::FourierWindow& w) {
            f.take(s, "fourierSources", window(w));
        };
        // Comes last, when the slots of both tables already hold their recorders.
        pp::wireHarmonicSources(f.r, st);
    }

    static std::string window(const pp::FourierWindow& w)
    {
        return std::to_string(w.ICERO) + " " + std::to_string(w.IPOINTS) + " " + num(w.TIME0) + " " + num(w.TEND);
    }
    void plain(pp::StudyRoutines::Plain& slot, const std::string& name)
    {
        // name is captured by value because the reference parameter ends with this call. The empty
        // arguments make calls() show the bare name without brackets.
        slot = [this, name](pp::Session& s, pp::Console&) { f.take(s, name, {}); };
    }

    // A time file of `np` points `dt` apart from 0 with `nv` variables:
    // variable k at point i is k + sin(i / 7).
    void timeStore(int np, double dt, int nv, int type = 4)
    {
        auto& c = s.shared.curves;
        auto& hd = s.shared.hdr;
        hd.NPOINT = np;
        hd.NUMVAR = nv;
        hd.IHSPL4 = 0;
        hd.MODHFS = 0;
        // The store must have its size before the loops write into it.
        c.allocate(np, nv);
        for (int i = 1; i <= np; ++i)
            c.TPOINT[static_cast<std::size_t>(i - 1)] = (i - 1) * dt;
        // Variables and points count from 1 while the vectors start at 0, hence the k - 1. yRef
        // takes the numbers from 1 as they are: variable 2 at point 7 is 2 + sin(1), about 2.841.
        for (int k = 1; k <= nv; ++k) {
            c.VTYPE[static_cast<std::size_t>(k - 1)] = type;
            c.BUS1[static_cast<std::size_t>(k - 1)] = "N" + std::to_string(k);
            c.BUS2[static_cast<std::size_t>(k - 1)] = type == 4 ? "" : "M" + std::to_string(k);
            for (int i = 1; i <= np; ++i)
                c.yRef(i, k) = k + std::sin(i / 7.0);
        }
        // A type other than 4 or 9 leaves both counters at 0.
        hd.NTYPE4 = type == 4 ? nv : 0;
        hd.NTYPE9 = type == 9 ? nv : 0;
        hd.TMIN = 0.0;
        // np points span np - 1 steps: 101 points 0.001 apart end at 0.1. Both time windows of the
        // next plot are opened to this full span.
        hd.TMAX = (np - 1) * dt;
        s.next.FTMIN = s.next.PTMIN = 0.0;
        s.next.FTMAX = s.next.PTMAX = hd.TMAX;
    }

    void keys(std::initializer_list<std::string> lines)
    {
        for (const std::string& l : lines)
            h.keys.push(l);
    }

    // One line as the command loop hands it over.
    void send(const std::string& typed)
    {
        std::string line = pp::ltrim(typed);
        pp::LOWSTR(line);
        s.run.LINE = line;
        s.run.LASTCMD = typed;
        // The case is kept and the comment cut off: "  TYPE a {b}" gives TYPED "TYPE a", LINE
        // "type a {b}" and LASTCMD unchanged. Without a brace, find returns npos and substr takes
        // the whole line.
        s.run.TYPED = pp::rtrim(pp::ltrim(typed).substr(0, pp::ltrim(typed).find('{')));
        const pp::Cmd cmd = pp::recognise(line, pp::Source::Keyboard, false);
        // ASSERT leaves send() but not the calling test, which goes on with the command not run.
        ASSERT_NE(cmd, pp::Cmd::None) << typed;
        pp::runCommand({s, h.con, routines, cmd, nullptr});
    }

    std::string calls() const
    {
        // Two calls read like "HHPLOT; HARTLEY(1 128)", in the order they were made.
        std::string r;
        for (const Call& c : f.calls)
            r += (r.empty() ? "" : "; ") + c.name + (c.args.empty() ? "" : "(" + c.args + ")");
        return r;
    }
    std::string log()
    {
        // Text still in the buffer would be missing from the file that is read next.
        h.con.flush();
        return testsupport::readFile(dir / "murvain.log");
    }
};

} // namespace pptest
