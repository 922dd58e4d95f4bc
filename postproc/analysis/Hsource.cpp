#include "postproc/analysis/Hsource.h"

#include "common/AtomicFile.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/exports/D2cu.h"
#include "postproc/plot/DevicePass.h"
#include "postproc/plot/FixedText.h"

#include <algorithm>
#include <cmath>

namespace pp {

namespace {

const char* const kSourceRuler = "C ------__----------__________----------__________----------__________----------";

} // namespace

std::string cardFileBase(int counter) { return plotBaseName("hsourc", "hsour", counter); }

std::string sourceCardText(const std::vector<double>& amp, const std::vector<double>& phs, const SourceCards& c)
{
    const std::string base = cardFileBase(c.counter);
    const int last = std::min({c.NH, static_cast<int>(amp.size()), static_cast<int>(phs.size())});
    // The largest harmonic amplitude, the mean value left out.
    double amax = -1;
    for (int k = 2; k <= last; ++k)
        if (amp[static_cast<std::size_t>(k - 1)] >= amax)
            amax = amp[static_cast<std::size_t>(k - 1)];

    std::string t = "C\n";
    t += "C HFS sources from file " + fixedText(c.FILENAME, 254) + "\n";
    t += fformat("(A,A15,A,A,A,1P,E10.4,A)", {"C Buses: ", fixedText(c.legend, 15), " file name: ", base,
                                              ".pch    FREQFR: ", c.FREQFR, " Hz"});
    t += fformat("(A,1P,E14.6,A,E14.6,A)", {"C Spectrum from ", c.t0, " TO", c.t1, " seconds"});
    t += "C Phases in degrees of the cosines at t = 0 of the record\n";
    t += "C BUS     AMPLITUDE FREQUENCY PHASE\n";
    t += std::string(kSourceRuler) + "\n";
    const std::string node = fixedText(c.legend, 6);
    for (int k = 2; k <= last; ++k) {
        const double a = amp[static_cast<std::size_t>(k - 1)];
        // Without any harmonic content there is no ratio to take.
        if (!(amax > 0) || !(c.THRES < a / amax))
            continue;
        const int h = k - 1;
        // The cards rebuild the curve in the new run's time, which starts
        // with the network's other sources where the record's run did: a
        // phase of the window's own time is carried back to the record's 0.
        double phase = std::remainder(phs[static_cast<std::size_t>(k - 1)] - 360.0 * h * c.FREQFR * c.t0, 360.0);
        if (phase <= -180.0)
            phase += 360.0;
        // Beyond a millionth of a degree the phase is the rounding of the shift.
        phase = std::round(phase * 1e6) / 1e6 + 0.0;
        t += fformat("(A,A6,I2,A10,A10,A10,T61,A)",
                     {"14", node, c.kind, D2CU(a, 10), D2CU(h * c.FREQFR, 10), D2CU(phase, 10), "      -1.0"});
    }
    t += std::string(kSourceRuler) + "\n";
    return t;
}

std::string HSOURCE(Console& con, const std::vector<double>& amp, const std::vector<double>& phs, const SourceCards& c)
{
    const std::string file = cardFileBase(c.counter) + ".pch";
    try {
        common::AtomicFileWriter w(outputPath(con, file));
        w.write(sourceCardText(amp, phs, c));
        w.commit();
    } catch (const std::exception& e) {
        con.error("Cannot write " + file + ": " + e.what() + "\n");
        return {};
    }
    con.message("\nYour HFS sources were written to " + file + "\n", c.NOLOG);
    return file;
}

} // namespace pp
