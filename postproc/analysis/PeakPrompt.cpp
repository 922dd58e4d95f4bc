/*
 * Runs the prompt loop that lets a user change a bar plot's peak, telling the caller through its
 * result whether to go on.
 */
#include "postproc/analysis/PeakPrompt.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"

namespace pp {

bool askPeak(Console& con, int kfile, double amax, double& vmax)
{
    for (;;) {
        con.print(fformat("(A,1P,E12.4,A,$)", {"    Old peak V-max = ", vmax, "  SEND NEW [ <CR>, END ] "}));
        const auto line = con.answer(kfile);
        if (!line)
            return false;
        if (line->find("END") != std::string::npos || line->find("end") != std::string::npos)
            return false;
        if (line->find_first_not_of(' ') == std::string::npos)
            return true;
        double v = 0;
        if (IW33(con, *line, std::span<double>(&v, 1)) != 0)
            continue;
        // A negative answer is stored before false is returned, so vmax is no usable peak once the
        // dialogue has ended that way.
        vmax = v == 0 ? amax : v;
        return vmax >= 0;
    }
}

} // namespace pp
