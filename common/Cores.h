#pragma once
// How many processors this process may run on: the ones its affinity mask
// allows (a process pinned to one core gets 1), at least 1.

namespace common {

int usableCores();

} // namespace common
