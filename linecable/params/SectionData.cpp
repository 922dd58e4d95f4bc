/*
 * Orders a section's cables, corrects insulation permittivity for semiconducting layers, and
 * compares two sections with their names left out.
 */
#include "linecable/params/SectionData.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rz {

void TSectionData::SortCables() {
    // Insertion by pairwise exchange: a cable moves forward only past cables
    // with fewer conductors, so equal counts never swap.
    for (size_t i = 1; i < Cables.size(); ++i)
        for (size_t j = i; j > 0 && Cables[j - 1].NumCond < Cables[j].NumCond; --j)
            std::swap(Cables[j - 1], Cables[j]);
}

double TSectionCable::GetEpsI(int32_t i, bool WithSemicon) const {
    if (i < 1 || i > 3)
        return 0.0;
    const TSectionConductor& c = Conductors[i - 1];
    if (!WithSemicon)
        return c.epsI;
    const double a = c.Rout;
    // The insulation ends at the next conductor's inner radius, or at the cable's own outer radius
    // beyond the last conductor.
    const double b = (i == NumCond || i == 3) ? Rout : Conductors[i].Rin;
    // With no gap, log(b / a) would be near zero and wipe out the permittivity.
    if (std::fabs(b - a) <= std::max(1e-12 * std::max(std::fabs(a), std::fabs(b)), 1e-12))
        return c.epsI;
    const double inner = a + c.semicon1, outer = b - c.semicon2;
    if (!(a > 0.0 && b > 0.0 && inner > 0.0 && outer > 0.0))
        return c.epsI;
    const double gap = std::log(outer / inner);
    // Radii 10 and 20 with layers of 1 turn 2.3 into 2.3 * ln(2) / ln(19/11), about 2.92.
    const double eps = c.epsI * std::log(b / a) / gap;
    return std::isfinite(eps) && gap != 0.0 ? eps : c.epsI;
}

} // namespace rz

namespace rz {

bool SameModelData(const TSectionData& a, const TSectionData& b)
{
    if (a.Name == b.Name)
        return a == b;
    // Giving a copy the same name lets the defaulted comparison cover the remaining fields,
    // including ones added later.
    TSectionData named = b;
    named.Name = a.Name;
    return a == named;
}

} // namespace rz
