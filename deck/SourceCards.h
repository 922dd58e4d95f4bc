#pragma once
// The source-class cards of one component: expression, DC, AC, ramp and
// surge sources, the general AC source, sampled type-1 sources, TACS sources,
// source-class ideal transformers, harmonic and load-flow sources.
#include "deck/ZodFile.h"

namespace rz {

// The most type-1 sources one deck can hold: the engine has ten type numbers.
constexpr int kMaxType1Sources = 10;

// Writes the cards of the writer's current component into f and sets
// SourcePresent; a type-1 source also adds its samples to the writer's store.
// Throws EDeckError, naming the component, for data no card can carry.
void WriteSourceCards(TZodFile& z, TCardStream& f);

} // namespace rz
