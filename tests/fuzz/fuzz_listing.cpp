// Engine listings as DICE reads them: every table offered is plotted (into a
// call recorder, no files) until the answers run out.
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/multirun/Dice.h"
#include "postproc/plotkit/Recorder.h"

#include <cstdint>
#include <fstream>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream f("fuzz.lis", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    pp::Console con(out, err, keys);
    con.sleep = [](double) {};
    pp::ScriptedLineSource answers;
    for (int k = 0; k < 12; ++k)
        answers.push("");
    con.setCommandFile(&answers);
    pp::Session s;
    s.run.KFILE = 1;
    s.set.NOSCREEN = 1;
    s.set.NOPNG = 0;
    s.shared.hdr.NOLOG = 1;
    plotkit::CallLog log;
    for (int nstati : {2, 10, -11}) {
        s.set.NSTATI = nstati;
        s.run.LASTCMD = "DICE fuzz.lis";
        pp::DICE(s, con, {&log, true});
        log.clear();
    }
    return 0;
}
