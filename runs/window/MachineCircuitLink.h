#pragma once
// The controlled synchronous machine's equivalent circuit for its cards: the
// deck writer reaches the conversion of the machine fitting library through
// this hook, set by the layer that sees both.

namespace rz {

struct TCardWriters;

// Sets TCardWriters::CalcMachineCircuitParams.
void InstallMachineCircuitWriter(TCardWriters& w);

} // namespace rz
