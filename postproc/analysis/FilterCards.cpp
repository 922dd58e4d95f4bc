/*
 * Builds the card text in one string: comment heading, unit cards, branch cards, the transformer
 * when homopolar is set, and closing unit cards. The cards are laid out by column, so the blanks
 * in the literals and the widths of the name pieces are part of the format.
 */
#include "postproc/analysis/FilterCards.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/exports/D2cw.h"
#include "postproc/plot/FixedText.h"
#include "common/MathConstants.h"

namespace pp {

namespace {

using rz::math::kTwoPi;
const char* const kDashes = "C -------------------------------------------";
const char* const kRuler = "C BUS1  BUS2              RRRRRRRRRRRRRRRRLLLLLLLLLLLLLLLLCCCCCCCCCCCCCCCC";

std::string field16(double v) { return D2CW(v, 16); }

// A value of 0 or more writes 1 on the first card and a negative one writes -1; the second card
// repeats the value twice.
std::string unitCards(double v)
{
    return "$VINTAGE," + fmtI(v < 0 ? -1 : 1, 2) + "\n" + "$UNITS," + fmtF(v, 16, 8) + "," + fmtF(v, 16, 8) + "\n";
}

} // namespace

std::string filterCardText(const std::vector<FilterBranch>& branches, const FilterCardRequest& r)
{
    const bool ohms = r.FREF > 0;
    const std::string bus1 = fixedText(r.BUS1, 6), bus2 = fixedText(r.BUS2, 6);
    // The names are cut to leave room for a suffix: BUS1 "FILT1 " gives phase nodes "FILT1A" to
    // "FILT1C" and, with H replacing the first letter, "HILT1N", "HILT1Y" and "HILT1Z".
    const std::string b4 = bus1.substr(0, 4), b5 = bus1.substr(0, 5), to5 = bus2.substr(0, 5);
    const std::string h5 = "H" + bus1.substr(1, 4);

    std::string t = std::string(kDashes) + "\n";
    t += r.homopolar ? "C #####    HOMOPOLAR SEQUENCE NETWORK   #####\n" : "C #####    DIRECT SEQUENCE NETWORK      #####\n";
    t += "C DATA FROM                      " + fixedText(r.FILENAME, 12) + "\n";
    t += ohms ? "C VALUES IN OHM- uS AT" + fmtF(r.FREF, 12, 4) + " HZ\n" : std::string("C VALUES IN  mH- uF   \n");
    t += std::string(kDashes) + "\n";
    t += std::string(kRuler) + "\n";
    t += unitCards(r.FREF);

    for (const FilterBranch& b : branches) {
        // The factor 0.001 takes mH to H, while µF times 2πf is µS already. At 50 Hz, 10 mH become
        // 3.1416 ohm and 1 µF becomes 314.16 µS.
        double x = ohms ? b.L * kTwoPi * r.FREF * 0.001 : b.L;
        double y = ohms ? b.C * kTwoPi * r.FREF : b.C;
        if (r.homopolar) {
            // Dividing the capacitance by 3 triples its reactance, so the whole branch impedance
            // is tripled and the L·C product, hence the tuning, stays the same. A missing
            // capacitor stays 0. The 18 blanks put R at column 27, as on the phase cards.
            t += "  " + h5 + "N" + std::string(18, ' ') + field16(b.R * 3) + field16(x * 3) + field16(y / 3) + "\n";
            continue;
        }
        const std::string values = field16(b.R) + field16(x) + field16(y);
        for (const char phase : {'A', 'B', 'C'})
            t += "  " + b5 + phase + to5 + phase + std::string(12, ' ') + values + "\n";
    }
    t += std::string(kRuler) + "\n";

    if (r.homopolar) {
        t += "C ---------- HOMOPOLAR TRANSFORMER ------------\n";
        t += "  TRANSFORMER                         " + b4 + "UA\n";
        t += "            9999\n";
        t += " 1" + b5 + "A                  .00001.000011.0000\n";
        t += " 2" + h5 + "N" + h5 + "Y            .00001.000011.0000\n";
        // The second and third units name the first as their model and give only their nodes. The
        // second windings form a chain from N over Y and Z to the blank node, which is ground.
        t += "  TRANSFORMER " + b4 + "UA                  " + b4 + "UB\n";
        t += " 1" + b5 + "B\n";
        t += " 2" + h5 + "Y" + h5 + "Z\n";
        t += "  TRANSFORMER " + b4 + "UA                  " + b4 + "UC\n";
        t += " 1" + b5 + "C\n";
        t += " 2" + h5 + "Z\n";
    }
    t += unitCards(-1.0);
    return t;
}

} // namespace pp
