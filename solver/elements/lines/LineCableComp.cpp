#include "LineCableComp.h"

namespace rz::solver {

int AddLccOrCopyModel(TLCC_List& list, TLineCableComp& lcc) {
    for (TLineCableComp* other : list)
        if (other != &lcc && other->Name() == lcc.Name() && other->Data(1) == lcc.Data(1) &&
            other->Data(2) == lcc.Data(2) && other->Data(3) == lcc.Data(3)) {
            lcc.CopyModelFrom(*other);
            return -1;
        }
    list.push_back(&lcc);
    return static_cast<int>(list.size()) - 1;
}

} // namespace rz::solver
