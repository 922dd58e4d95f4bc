// Murvain's command files: every line goes through the loop, the dispatcher
// and the plot path over a small curve store. Outside programs and pauses
// are stubbed; nothing the file says is run.
#include "postproc/commands/command_loop.h"
#include "postproc/commands/utilities.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        // The inner block closes the file, so its bytes are flushed before the command loop opens
        // it.
        std::ofstream f("cmd.txt", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    pp::Console con(out, err, keys);
    con.runProgram = [](const std::vector<std::string>&) { return 0; };
    con.runShell = [](const std::string&) { return 0; };
    con.sleep = [](double) {};
    pp::Session s;
    s.run.IOPEN = 1;
    s.shared.hdr.NUMVAR = 3;
    s.shared.hdr.NPOINT = 50;
    s.shared.curves.allocate(50, 3);
    for (int i = 1; i <= 50; ++i) {
        // TPOINT counts from 0 while yRef takes the point and curve from 1; the times run from 0
        // to 0.049, which TMAX below repeats.
        s.shared.curves.TPOINT[static_cast<std::size_t>(i - 1)] = (i - 1) * 1e-3;
        for (int k = 1; k <= 3; ++k)
            s.shared.curves.yRef(i, k) = std::sin(0.3 * i * k);
    }
    s.shared.hdr.TMAX = 0.049;
    s.shared.FILENAME = "@cmd.txt";
    pp::PlotRoutines plot;
    plot.GETVAR = [](pp::Session& ss, pp::Console& c, const std::string& line, pp::CurveList& k, pp::SignList& sg) {
        std::array<double, 20> v{};
        pp::IW33(c, line, v);
        int n = 0;
        for (double d : v) {
            // The negated test also stops at NaN, and it must come before the cast, which is
            // undefined for values an int cannot hold. A zero, or a fraction such as 0.4, ends the
            // list too.
            if (!(std::abs(d) < 1e6) || static_cast<int>(d) == 0)
                break;
            const int q = static_cast<int>(d);
            // A number above NUMVAR is skipped without ending the list: 2, -3, 9, 1 gives curves
            // 2, 3, 1 with signs 1, -1, 1 and returns 3.
            if (std::abs(q) <= ss.shared.hdr.NUMVAR) {
                k[static_cast<std::size_t>(n)] = std::abs(q);
                sg[static_cast<std::size_t>(n++)] = q < 0 ? -1.0 : 1.0;
            }
        }
        return n;
    };
    plot.GETFUNC = [](pp::Session&, pp::Console&, const std::string& line, pp::FuncRequest& r) {
        // The line's length picks the function and plot codes, so the input can vary them: 13
        // characters give 5 and 2.
        r.KFUNC[0] = static_cast<int>(line.size() % 8);
        r.KPLOT[0] = static_cast<int>(line.size() % 5) - 1;
        r.KPLOT2[0] = 2;
        r.SUMLIST[0] = {1, -2, 7};
        return 1;
    };
    pp::ReaderHooks hooks;
    const pp::StudyRoutines study;
    const pp::Routines routines{hooks, plot, study};
    try {
        // A ProgramStop thrown from the loop counts as a normal end of the run.
        pp::runCommandLoop(s, con, pp::NextPrompt::CommandFile, routines);
    } catch (const pp::ProgramStop&) {
    }
    return 0;
}
