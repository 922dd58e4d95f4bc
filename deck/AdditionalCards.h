#pragma once
// The deck groups that do not belong to one component kind: the user's free
// card blocks (additional-cards components), the output requests of the
// voltage probes and the sample file of the type-1 sources. The frame calls
// them through its dispatch table.
#include "deck/ZodFile.h"

namespace rz {

// The blocks of all visible additional-cards components of `position` whose
// order is 0 or less (before) or positive, sorted by order when the header
// sorts by group.
void WriteAdditionalCards(TZodFile& z, TCardStream& f, int position, bool before);

// The block of the writer's current additional-cards component into the
// section file of its position (branch, switch, source, the two machine
// sections or the frequency-dependent one); other positions write nothing.
void WriteAdditionalCardsComp(TZodFile& z, TCardStream& branch, TCardStream& source, TCardStream& sw,
                              TCardStream& freq, TCardStream& m59, TCardStream& um);

// The output-request cards of the monitored phases of all visible probes of
// component kind `kind`, `perLine` entries a card, each card opened by
// `prefix`. True when one was written.
bool WriteNodeOutputs(TZodFile& z, TCardStream& f, const QString& prefix, int kind, int perLine);

// "Type1.src" of the type-1 sources' samples in the result folder (or the
// folder of run knt), then the deck's "$INSERT" card for it.
void WriteSourceInserts(TZodFile& z, TCardStream& deck, int knt);

} // namespace rz
