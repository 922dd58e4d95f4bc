// The card writers of this build. A writer module that lands sets its entry
// here; until then a deck that needs it stops with a message naming it.
#include "deck/ModelsSection.h"
#include "deck/ZodFile.h"

namespace rz {

TCardWriters DefaultCardWriters()
{
    TCardWriters w;
    w.WriteModelsSection = [](TZodFile& z, TCardStream& f) { return WriteModels(z, f, ProgramModelsSources(z)); };
    return w;
}

} // namespace rz
