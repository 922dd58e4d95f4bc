// Plot request lines and LABEL answers as a command file brings them: every
// line is a request (plain and derived-curve), and the same lines answer the
// titles dialogue.
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/commands/PlotRoutines.h"
#include "postproc/plot/Etique.h"
#include "postproc/plot/Getfunc.h"
#include "postproc/plot/Getvar.h"

#include <array>
#include <cstdint>
#include <sstream>

// Runs each input line through GETVAR and then GETFUNC against a fixed store of twelve variables,
// queueing the line as it goes; ETIQUE takes that queue as its command file once the requests are
// done. The curve count and the kplot and signc arrays carry over from line to line, while each
// line gets a fresh FuncRequest.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and kept for later ones. VTYPE, BUS1 and BUS2 hold NUMVAR entries
    // each, LIST8 holds NTYPE8.
    static pp::SharedData store = [] {
        pp::SharedData d;
        d.hdr.NUMVAR = 12;
        d.hdr.NTYPE8 = 2;
        d.curves.VTYPE = {4, 4, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9};
        d.curves.BUS1.assign(12, "NODE");
        d.curves.BUS2.assign(12, "OTHER");
        d.curves.LIST8 = {3, -4};
        return d;
    }();
    std::ostringstream out, err;
    pp::ScriptedLineSource keys, file;
    pp::Console con(out, err, keys);
    // Stub hooks, so a line that reaches them neither starts a program nor waits.
    con.runProgram = [](const std::vector<std::string>&) { return 0; };
    con.sleep = [](double) {};
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    std::array<int, 20> kplot{};
    std::array<double, 20> signc{};
    int ncurve = 0;
    while (std::getline(in, line)) {
        pp::GETVAR(con, store, line, kplot, ncurve, signc, 1);
        pp::FuncRequest req;
        pp::GETFUNC(con, line, req, store.hdr.NUMVAR, 1);
        file.push(line);
    }
    std::string sup, t2, t3, t4, x, y;
    std::array<std::string, 9> labels;
    const std::array<std::string, 3> names{"A", "B", "C"};
    con.setCommandFile(&file);
    pp::ETIQUE(con, {sup, t2, t3, t4, x, y}, "linux", 0, 20, labels, names, false, 1);
    return 0;
}
