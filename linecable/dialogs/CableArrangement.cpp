/*
 * Works out where three equal cables stand when they are packed together and writes the result
 * into a section. ArrangeSectionCables reads radius, spacing and pipe radius from the section,
 * ArrangeThreeCables does the pure geometry, and the positions are written back once that has
 * succeeded. Inside a pipe the positions are polar, outside it they are plain coordinates.
 */
#include "linecable/dialogs/CableArrangement.h"

#include "linecable/model/LCCData.h"
#include "model/Objects.h"

#include <cmath>
#include <numbers>

namespace rz {

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

QString NoFit() { return QStringLiteral("The three cables do not fit into the pipe with this spacing."); }

} // namespace

bool ArrangeThreeCables(TCableArrangement a, bool inPipe, double d, double pipeR, double y,
                        std::array<TCablePlace, 3>& places, QString& error)
{
    const double s3 = std::sqrt(3.0);
    std::array<TCablePlace, 3> p;
    if (!inPipe) {
        // Centres 2d apart form an equilateral triangle, so the third lies sqrt(3) * d below the
        // pair: d = 0.05 puts it at y - 0.0866.
        p = {{{-d, y}, {d, y}, {0, y - s3 * d}}};
    } else if (a == TCableArrangement::Trefoil) {
        // The distance from a triangle's centre to its corners, for side 2d.
        const double r = 2 * d / s3;
        p = {{{210, r}, {-30, r}, {90, r}}};
    } else {
        // Two cables on the wall at R - d, half an angle s apart from the
        // bottom; the third on top of them, inside the pipe as well.
        const double wall = pipeR - d;
        // Written as negations so that NaN is refused too. wall > d means pipeR > 2d, which keeps
        // the asin argument below 1 and the root below positive.
        if (!(d > 0) || !(wall > d)) {
            error = NoFit();
            return false;
        }
        const double s = std::asin(d / wall) * kDeg;
        // The wall pair lies sqrt(wall² - d²) = sqrt(pipeR * (pipeR - 2d)) under the centre, the
        // third cable sqrt(3) * d higher. With pipeR 0.2 and d 0.05 that is 0.1414 - 0.0866 =
        // 0.0548.
        const double top = std::sqrt(pipeR * (pipeR - 2 * d)) - s3 * d;
        // The third cable must stay inside the pipe too (above the centre
        // when its distance is negative).
        if (!(std::abs(top) + d <= pipeR)) {
            error = NoFit();
            return false;
        }
        p = {{{-90 - s, wall}, {s - 90, wall}, {-90, top}}};
    }
    for (const TCablePlace& c : p)
        if (!std::isfinite(c.PosX) || !std::isfinite(c.PosY)) {
            error = inPipe ? NoFit() : QStringLiteral("The cable positions are out of range.");
            return false;
        }
    places = p;
    return true;
}

bool CableArrangementEnabled(const TLCCData& section, int shownCableCount)
{
    if (section.LineCablePipe == 1 || shownCableCount != 3 || section.CableCount() < 3)
        return false;
    try {
        // Radii are compared exactly, and a radius that cannot be evaluated disables the buttons
        // instead of raising an error.
        const double r = section.CableRout(1);
        return section.CableRout(2) == r && section.CableRout(3) == r;
    } catch (const EModelError&) {
        return false;
    }
}

bool ArrangeSectionCables(TLCCData& section, TCableArrangement a, double spacingMm, QString& error)
{
    if (section.CableCount() < 3) {
        error = QStringLiteral("Three cables are required.");
        return false;
    }
    std::array<TCablePlace, 3> places;
    try {
        const bool inPipe = section.LineCablePipe == 3;
        const double d = section.CableRout(1) + spacingMm / 1000.0;
        const double pipeR = inPipe ? section.Pipe.RP1.GetFloat(section.Vars()) : 0.0;
        if (!ArrangeThreeCables(a, inPipe, d, pipeR, section.CablePosY(1), places, error))
            return false;
    } catch (const EModelError& e) {
        error = e.message();
        return false;
    }
    // Reached after every check has passed, so a refusal leaves the section's positions as they
    // were.
    for (int i = 0; i < 3; ++i) {
        TCable* c = section.Cable(i + 1);
        c->PosX.SetFloat(places[size_t(i)].PosX);
        c->PosY.SetFloat(places[size_t(i)].PosY);
    }
    return true;
}

} // namespace rz
