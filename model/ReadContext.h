#pragma once
// What the readers of one object stream share while it is read: the table
// from which repeated texts are handed out as one shared copy, the table of
// repeated icons, and what the caller does after each object read. The
// outermost list read makes it; the records and the nested lists of groups
// are handed it.
#include "model/Icon.h"
#include "model/TextSharing.h"

namespace rz {

struct TReadContext {
    TTextSharing Texts;
    TIconSharing Icons;
    // Called after each object is read and placed, nested ones too; a
    // program that reads large circuits sets its memory policy's step here.
    void (*ObjectRead)() = nullptr;
};

} // namespace rz
