#pragma once
// The program's own mouse cursors, drawn by code: 101 "PHAND" (pointer),
// 102 "HHAND" (open hand), 103 "GHAND" (grabbing hand), 104 "DPEN" (pen),
// 105 "FPEN" (fill bucket).
#include <QCursor>

namespace rz {

inline constexpr int kFirstProgramCursor = 101;
inline constexpr int kLastProgramCursor = 105;

bool IsProgramCursor(int id);
// The cursor of `id`; the arrow for a number that is not the program's own.
QCursor ProgramCursor(int id);

} // namespace rz
