// Line and cable data cases: DIBCLP over the input as fuzz.dat, every case it
// reads drawn into the call recorder, which must never see a non-number.
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/plotkit/Recorder.h"
#include "postproc/studies/Dibclp.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream f("fuzz.dat", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    pp::Console con(out, err, keys);
    con.sleep = [](double) {};
    con.runProgram = [](const std::vector<std::string>&) { return 0; };
    auto s = std::make_unique<pp::Session>();
    s->run.LASTCMD = "DIBCLP fuzz.dat";
    plotkit::CallLog calls;
    int counter = 0;
    pp::DIBCLP(*s, con, counter, {&calls, true});
    for (const std::string& l : calls.lines())
        if (l.find("nan") != std::string::npos || l.find("inf") != std::string::npos)
            __builtin_trap();
    return 0;
}
