#pragma once
// Two files of one folder that are read together (a run's plot file and its
// listing), replaced as one. Both are written whole under temporary names
// first; then a note beside them names the temporary files and the names
// they take, the two are renamed into place and the note goes. A writer
// stopped before the note leaves the earlier pair; one stopped after it
// leaves a note with everything the new pair needs, and whoever next reads
// or writes the pair completes the replacement from it (SettlePair), so
// nobody ever reads one file of the new pair beside one of the earlier.
#include "common/AtomicFile.h"

#include <filesystem>
#include <functional>
#include <string>

namespace common {

// The note of the pair `file` belongs to: ".STEM.pair" beside it, STEM
// being the file's name without its extension (both files of a pair share
// it).
std::filesystem::path PairNote(const std::filesystem::path& file);

// Places the sealed writers' files (AtomicFileWriter::seal) as one pair;
// both must be of one folder and share their stem. Call under the folder's
// lock. Throws FileWriteError when the pair could not be placed: the earlier
// pair then stays as it was (the writers' files are gone), except after a
// failure of the second rename, whose message says that the new pair waits
// under its note to be completed.
void PlacePair(AtomicFileWriter& first, AtomicFileWriter& second);

// Completes a replacement of the pair `file` belongs to that its writer was
// stopped in; nothing to do when no note is there. Takes the folder's lock
// unless the caller holds it. Returns false, with the reason in `why`, when a
// note is there and the replacement cannot be completed (the folder cannot
// be written, a file the note names is gone): the pair is then not to be
// read.
bool SettlePair(const std::filesystem::path& file, std::string* why = nullptr, bool lockHeld = false);

// For tests of a writer stopped at any step: called with each step's name
// before it is taken ("note", "first", "second", "done"). Null in the
// program.
extern std::function<void(const char* step)> pairStepHook;

} // namespace common
