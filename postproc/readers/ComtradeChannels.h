#pragma once
// The channel list of a COMTRADE recording and the request lines that pick
// its channels.
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <span>
#include <string_view>

namespace pp {

// Lists the channels, analog ones first, three to a line, pausing every 19
// lines for the keyboard.
void CHOICECOM(Session& s, Console& con);

// Reads a request line ("#1 3 -5", "#2-6") into the channel numbers and
// their signs; returns the count (0 after the error line). Every request
// starts from zeroed numbers.
int GETCOM(Session& s, Console& con, std::string_view line, std::span<int> kplot, std::span<double> signc);

} // namespace pp
