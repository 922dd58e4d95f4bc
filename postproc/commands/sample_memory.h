// Memory of the curve store's sample arrays. A plot file of a few hundred
// megabytes becomes a store of twice that size, and on this kind of machine
// the kernel's clearing of that much fresh memory costs about as much as
// reading the file. Large arrays are therefore mapped on their own (in huge
// pages where the system has them), and the last two given back are kept,
// lazily freed, for the next store of a similar size: reading a file again
// after a new run then writes into memory that is already there. The kernel
// may still reclaim the kept memory under pressure; it is then cleared anew
// on first use.
#pragma once

#include <cstddef>

namespace pp {

// At least `bytes` of memory aligned for any sample type; throws
// std::bad_alloc when there is none. Its content is unspecified.
void* takeSampleMemory(std::size_t bytes);
// Gives back memory from takeSampleMemory(bytes) with the same `bytes`.
void giveBackSampleMemory(void* p, std::size_t bytes) noexcept;

// A large scratch buffer (output being built, say): mapped on its own in
// huge pages where the system has them, so that its first use does not pay
// for clearing thousands of small pages, and unmapped when given back.
// Throws std::bad_alloc when there is none. Its content is unspecified.
void* takeScratchMemory(std::size_t bytes);
// Gives back memory from takeScratchMemory(bytes) with the same `bytes`.
void giveBackScratchMemory(void* p, std::size_t bytes) noexcept;

} // namespace pp
