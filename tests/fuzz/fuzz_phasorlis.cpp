// Steady-state listings: the phasor blocks PHASOR reads and the solution
// SSO turns into a table. Every stored phasor must be reachable by its
// number, and every table row must hold its 22 number fields.
#include "postproc/commands/console.h"
#include "postproc/studies/Leelis.h"
#include "postproc/studies/ListingSource.h"
#include "postproc/studies/Sso.h"

#include <cstdint>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    pp::Console con(out, err, keys);
    con.sleep = [](double) {};  // the reader's pauses only slow the search
    pp::PhasorStore store;
    pp::ListingSource lis(text);
    const pp::PhasorCounts n = pp::LEELIS(lis, store, con, 1);
    for (int k = 1; k <= n.total(); ++k)
        if (!pp::phasorAt(store, k))
            __builtin_trap();
    if (pp::phasorAt(store, n.total() + 1) || pp::phasorAt(store, 0))
        __builtin_trap();
    pp::ListingSource again(text);
    if (const auto table = pp::solutionTable(again)) {
        std::istringstream rows(table->text);
        int lines = 0;
        for (std::string row; std::getline(rows, row); ++lines) {
            // The names are taken as they stand; the 22 number fields follow them.
            int commas = 0;
            for (std::size_t c = 13; c < row.size(); ++c)
                commas += row[c] == ',';
            if (row.size() < 14 || row[13] != ',' || commas != 22)
                __builtin_trap();
        }
        if (lines != table->rows + 1)
            __builtin_trap();
    }
    return 0;
}
