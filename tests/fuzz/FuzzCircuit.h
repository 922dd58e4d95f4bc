#pragma once
// The circuit the object readers load into: a window-less circuit with
// scripted answers, and a small component library held in memory so that
// components find their support files.

namespace fuzz {

// Opens the library once per process. The archive is written to a private
// temporary folder, read into memory and deleted again at once.
void openSmallLibrary();

} // namespace fuzz
