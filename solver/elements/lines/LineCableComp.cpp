#include "LineCableComp.h"

#include <optional>

namespace rz::solver {

int AddLccOrCopyModel(TLCC_List& list, TLineCableComp& lcc) {
    const auto sameData = [&lcc](const TLineCableComp& other) {
        return other.Data(1) == lcc.Data(1) && other.Data(2) == lcc.Data(2) && other.Data(3) == lcc.Data(3);
    };
    for (TLineCableComp* other : list)
        if (other != &lcc && other->Name() == lcc.Name() && sameData(*other)) {
            lcc.CopyModelFrom(*other);
            return -1;
        }
    // A network repeats its sections under other names (one tower, one
    // length): making the same model again would cost a fit a section. A
    // model of imported matrices rests on more than the section's numbers.
    std::optional<TSectionData> own;
    for (TLineCableComp* other : list) {
        if (other == &lcc || !sameData(*other) || other->Phases() != lcc.Phases())
            continue;
        if (!own) {
            own = lcc.GetLCCData();
            if (own->LineCablePipe == 4)
                break;
        }
        if (SameModelData(other->GetLCCData(), *own)) {
            lcc.CopyModelFrom(*other);
            return -1;
        }
    }
    list.push_back(&lcc);
    return static_cast<int>(list.size()) - 1;
}

} // namespace rz::solver
