#pragma once
// The component library archive the program works on. The shipped archive
// beside the program is never written: changed members go into the user's
// own copy, made from the shipped one the first time it is needed.
#include <QString>

namespace rz {

// The archive to open: `userFolder`/Rorazod.scl when it exists; otherwise a
// copy of `shipped` made there (writable, whatever the shipped file's
// permissions). The shipped archive itself when there is no user folder,
// no shipped archive or the copy cannot be made.
QString UserLibraryCopy(const QString& shipped, const QString& userFolder);

} // namespace rz
