#include "linecable/params/SectionData.h"

#include <utility>

namespace rz {

void TSectionData::SortCables() {
    // Insertion by pairwise exchange: a cable moves forward only past cables
    // with fewer conductors, so equal counts never swap.
    for (size_t i = 1; i < Cables.size(); ++i)
        for (size_t j = i; j > 0 && Cables[j - 1].NumCond < Cables[j].NumCond; --j)
            std::swap(Cables[j - 1], Cables[j]);
}

} // namespace rz
