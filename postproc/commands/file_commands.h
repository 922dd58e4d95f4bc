// FILE and PL4: choosing another input file while the program runs, and
// connecting it as at start-up.
#pragma once

#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/commands/startup.h"

#include <string>
#include <string_view>
#include <vector>

namespace pp {

// The choice of FILE (true when a file was chosen) from the command line in s.run.TYPED (as typed).
// On a choice: FILENAME, KFORM and the pending file text are set and IOPEN
// is 1. A choice given up or refused changes nothing: the connected file
// stays connected. A missing file named on a command-file line ends the
// program (ProgramStop with a non-zero code).
bool FILES(Session& s, Console& con, const ReaderHooks& hooks);

// The choice of PL4; as FILES, without the other kinds and HP-GL files.
bool PL4FILE(Session& s, Console& con, const ReaderHooks& hooks);

// The command handlers: the choice, then the connection of a chosen file.
void fileCommand(Session& s, Console& con, const ReaderHooks& hooks);
void pl4Command(Session& s, Console& con, const ReaderHooks& hooks);

// The HP-GL converter's argument vector: the setting split at blanks, the
// file one more argument. Empty when the setting names no program.
std::vector<std::string> converterArgv(std::string_view pcxprog, const std::string& file);

} // namespace pp
