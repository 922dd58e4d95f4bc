// The settings file murvain.ini and the SET command.
#pragma once

#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace pp {

// A malformed settings file; the message names the file and the line.
class SettingsError : public std::runtime_error {
public:
    SettingsError(const std::string& msg, int line) : std::runtime_error(msg), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// The 67 values and three texts of one settings file, in file order.
struct SettingsFileData {
    double reals[16] = {};
    int ints[51] = {};
    std::string converter, editor, font;
};

// Parses the 24 lines; throws SettingsError naming `fileName`.
SettingsFileData parseSettingsFile(std::string_view content, const std::string& fileName);

// Start-up reading from XDIR (or the built-in values); a malformed file
// stops the program.
void loadSettings(Session& s, Console& con);

// The SET command on s.run.LINE.
void SETTER(Session& s, Console& con);

// What the main program renews after every SET.
void afterSet(Session& s);

// The nineteen lines of the settings listing, each ending in '\n'.
std::string settingsTable(const Session& s);

// Assigns a value by name as SET does (the first setting name that `name`
// contains); false when none matches.
bool assignSetting(Session& s, std::string_view name, double value);

} // namespace pp
