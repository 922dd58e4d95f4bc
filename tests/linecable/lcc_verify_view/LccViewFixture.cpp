/*
 * Builds overhead rows and cable or pipe sections from a few numbers, leaving callers to overwrite
 * the fields they test, and compares rendered pixels with expected colours.
 */
#include "tests/linecable/lcc_verify_view/LccViewFixture.h"

namespace lcc_view_fixture {

using namespace rz;

TValue Num(double x)
{
    return TValue::Number(x);
}

TLine Row(uint8_t phase, double horiz, double vtow, double vmid, double routCm)
{
    TLine l(phase);
    l.NB = 1;
    l.Rin = Num(0);
    l.Rout = Num(routCm);
    l.Horiz = Num(horiz);
    l.Vtow = Num(vtow);
    l.Vmid = Num(vmid);
    l.Separ = Num(0);
    l.Alpha = Num(0);
    return l;
}

TCable Cable(double posX, double posY, int conductors)
{
    TCable c;
    const double radii[3][2] = {{0, 0.02}, {0.03, 0.035}, {0.04, 0.045}};
    // All three conductors get radii whatever the count, so a test can raise NumCond later.
    for (int i = 0; i < 3; ++i) {
        c.Conductors[size_t(i)].Rin = Num(radii[i][0]);
        c.Conductors[size_t(i)].Rout = Num(radii[i][1]);
    }
    c.Rout = Num(0.05);
    c.NumCond = int8_t(conductors);
    c.PosX = Num(posX);
    c.PosY = Num(posY);
    return c;
}

// Replaces the cables but leaves burial and pipe dimensions alone; for a pipe, each place is an
// angle in degrees and a distance from its centre.
void MakeCables(TLCCData& d, const std::vector<std::pair<double, double>>& places, int conductors, int32_t phases,
                bool pipe)
{
    d.LineCablePipe = pipe ? 3 : 2;
    d.NumPhases = phases;
    d.Cables.clear();
    for (const auto& [x, y] : places)
        d.Cables.push_back(Cable(x, y, conductors));
}

bool SameColour(QRgb pixel, const QColor& c)
{
    // Both sides become opaque, so alpha is ignored.
    return QColor(pixel).rgb() == c.rgb();
}

} // namespace lcc_view_fixture
