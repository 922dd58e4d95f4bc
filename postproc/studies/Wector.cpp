/*
 * Draws phasors as arrows on a polar plane. One pass over the chosen entries finds the greatest
 * magnitude, which fixes one half-width R before any device is opened. runDevicePass then gets a
 * callback that sets up axes from -R to R, looks the same entries up again and draws and labels
 * each arrow found.
 */
#include "postproc/studies/Wector.h"

#include "postproc/plot/AxisHelpers.h"
#include "postproc/plotkit/PlotKit.h"
#include "postproc/studies/Leelis.h"

#include <algorithm>
#include <cmath>

namespace pp {
namespace {

const FrameLayout kPhasorFrame{.prefix = "phasor", .shortPrefix = "phaso", .c1 = 0, .page = PageSetup::PageAfterFile,
                               .pageWidth = 3000, .pageHeight = 3000, .landscape = true, .unrotated = true,
                               .pageBorder = false, .opening = false, .titles = TitleRule::A, .window = false};

} // namespace

// Each limit belongs to the smaller size: 0.65 gives 1221. A float 0.7f widened to double equals
// its limit and also gives 1221, while the double 0.7 lies just above it and gives 2541.
int arrowHeadCode(double ssize)
{
    // The limits are single-precision values, as the sizes were compared.
    if (ssize <= static_cast<double>(0.6f))
        return 1121;
    if (ssize <= static_cast<double>(0.7f))
        return 1221;
    if (ssize <= static_cast<double>(0.8f))
        return 2541;
    if (ssize <= static_cast<double>(0.9f))
        return 1421;
    return 1621;
}

void WECTOR(Console& con, const PhasorStore& store, int chosen, const PlotSwitches& set,
            const std::array<std::array<int, 20>, 12>& colours, const std::array<std::string, 4>& titles, int& counter,
            const PlotOutput& out)
{
    ++counter;
    // Keeps k - 1 inside PHLIST in both loops; a negative count draws no arrows, only the axes.
    chosen = std::clamp(chosen, 0, static_cast<int>(store.PHLIST.size()));
    double M = 0;
    for (int k = 1; k <= chosen; ++k)
        if (const auto e = phasorAt(store, store.PHLIST[static_cast<std::size_t>(k - 1)]))
            M = std::max(M, e->mag);
    double lo = -M, hi = M;
    int ticks = 0;
    const double step = ESCALA(lo, hi, ticks);
    // Phasors all of length 0 take the plane of the range the step was
    // found for.
    const double R = M > 0 ? ROUNDE(M, step) : 5 * step;
    const int code = arrowHeadCode(set.SSIZE);

    FrameTexts texts;
    texts.titles = titles;
    // The callback captures by reference, so R, step and code are the same on each device it
    // draws.
    runDevicePass(
        con, set, kPhasorFrame, counter, texts,
        [&](FramePass& pass) {
            plotkit::PlotKit& kit = pass.kit;
            kit.nochek();
            kit.winkey("RETURN");
            FUENTES(kit, set.FONTNAME, set.FONTFILE);
            kit.setvlt("SMALL");
            kit.setclr(pass.foreground());
            int digits = 0;
            DIGIX(-R, step, digits);
            kit.labdig(digits, "XY");
            // A square axis system in the square page: one scale on both
            // axes, so that every angle is drawn as it is.
            kit.axspos(500, 2600);
            kit.axslen(2200, 2200);
            kit.setgrf("NAME", "NAME", "LINE", "LINE");
            kit.graf(-R, R, -R, step, -R, R, -R, step);
            if (set.NOGRID == 0) {
                kit.dot();
                kit.grdpol(1, 12);
                kit.solid();
            }
            for (int k = 1; k <= chosen; ++k) {
                const auto e = phasorAt(store, store.PHLIST[static_cast<std::size_t>(k - 1)]);
                // A missing entry is skipped but k still advances, so with entry 2 gone entry 3
                // keeps the third colour.
                if (!e)
                    continue;
                // The angle is stored in degrees: magnitude 2 at 90 puts the tip at about (0, 2).
                const double theta = e->ang * 3.141592653589793 / 180;
                const double x = e->mag * std::cos(theta);
                const double y = e->mag * std::sin(theta);
                if (set.NOCOLOR == 0)
                    kit.setclr(colours[static_cast<std::size_t>(pass.device - 1)][static_cast<std::size_t>(k - 1)]);
                kit.rlvec(0, 0, x, y, code);
                // Back to the foreground, so that the label does not take the arrow's colour.
                kit.setclr(pass.foreground());
                kit.messag(e->label(), kit.nxposn(x), kit.nyposn(y));
            }
            pass.titleBlock();
        },
        out);
}

} // namespace pp
