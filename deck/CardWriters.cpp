// The card writers of this build. A writer module that lands sets its entry
// here; until then a deck that needs it stops with a message naming it.
#include "deck/ZodFile.h"

namespace rz {

TCardWriters DefaultCardWriters()
{
    TCardWriters w;
    return w;
}

} // namespace rz
