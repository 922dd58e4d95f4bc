#pragma once
// What the processor offers this process.

namespace common {

// How many processors this process may run on: the ones its affinity mask
// allows (a process pinned to one core gets 1), at least 1.
int usableCores();

// True where the processor has the 256-bit vector registers (AVX) that
// loops made for them may use, chosen at run time.
bool wideVectors();

} // namespace common
