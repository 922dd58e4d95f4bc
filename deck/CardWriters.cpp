// The card writers of this build. A writer module that lands sets its entry
// here; until then a deck that needs it stops with a message naming it.
#include "deck/AdditionalCards.h"
#include "deck/BranchCards.h"
#include "deck/ModelsSection.h"
#include "deck/SourceCards.h"
#include "deck/SwitchCards.h"
#include "deck/UserDefined.h"
#include "deck/ZodFile.h"
#include "deck/lines/LineCards.h"
#include "deck/machines/MachineCards.h"
#include "deck/tacs/TacsSection.h"
#include "deck/transformers/TransformerCards.h"

namespace rz {

TCardWriters DefaultCardWriters()
{
    TCardWriters w;
    w.WriteModelsSection = [](TZodFile& z, TCardStream& f) { return WriteModels(z, f, ProgramModelsSources(z)); };
    w.WriteAdditionalCards = WriteAdditionalCards;
    w.WriteAdditionalCardsComp = WriteAdditionalCardsComp;
    w.WriteNodeOutputs = WriteNodeOutputs;
    w.WriteSourceInserts = WriteSourceInserts;
    w.WriteBranchCards = WriteBranchCards;
    w.WriteSourceCards = WriteSourceCards;
    w.WriteSwitchCards = WriteSwitchCards;
    w.WriteLineCards = WriteLineCards;
    w.WriteMachineCards = WriteMachineCards;
    w.WriteMultiMass = WriteMultiMass;
    w.WriteTacsSection = WriteTacs;
    w.WriteUserDefined = WriteUserDefined;
    w.WriteTransformerCards = WriteTransformerCards;
    w.WriteNonlinear = WriteNonlinear;
    return w;
}

} // namespace rz
