// Start-up of Murvain: program folder, settings, log, the choice and
// connection of the first input file, and the summary of what was read.
#pragma once

#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/StudyRoutines.h"
#include "postproc/commands/console.h"
#include "postproc/commands/dispatch.h"
#include "postproc/commands/session.h"

#include <functional>
#include <string>
#include <string_view>

namespace pp {

// What start-up needs of the readers; main wires them. An unset TESTTI
// finds every file of unknown kind. TESTTI gives the variant code, 0 for a
// file of unknown kind, or -1 for a file it could not test, having said why.
struct ReaderHooks {
    std::function<int(Session&, Console&, const std::string& path)> TESTTI;
    std::function<void(Session&, Console&, int kform)> read;
    std::function<void(Session&, Console&)> CHOICE;
    std::function<void(Session&, Console&)> CHOICECOM;
};

int LENDIR(std::string_view text);
std::string GETXDIR();
void CLEAN(Console& con);

// The file choice; sets FILENAME and KFORM.
void DISPOS(Session& s, Console& con, const ReaderHooks& hooks);

// Kind of a name from the extension of its last path component:
// 8, 9, 10, 11, or 0 when the name is left to the header test.
int kindFromExtension(std::string_view name);

enum class NextPrompt { Keyboard, CommandFile };

// Steps 1 to 12 of the start-up; tells where the command loop starts.
NextPrompt startUp(Session& s, Console& con, const ReaderHooks& hooks);
// Reset of the next-plot state (entry of FILE and PL4), then connect.
NextPrompt resetAndConnect(Session& s, Console& con, const ReaderHooks& hooks);
// Reader call, summary and hand-over (entry of PCVP).
void connect(Session& s, Console& con, const ReaderHooks& hooks);

// The whole program over a console; returns the exit code.
int runMurvain(Session& s, Console& con, const ReaderHooks& hooks, const PlotRoutines& plot = {},
               const StudyRoutines& study = {});

} // namespace pp
