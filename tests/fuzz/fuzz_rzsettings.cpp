// Rorazod's settings file Rorazod.ini: whatever is read must be written and
// read back to the same settings.
#include "services/ScriptedUiServices.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Loads the input into one settings object, saves it, loads the saved bytes into a second and
// aborts if a compared field differs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rz::ScriptedUiServices ui;
    rz::TSettings s(ui, QStringLiteral("/opt/rorazod/"));
    s.LoadFrom(rz::TRorazodINI(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
    rz::TRorazodINI out;
    s.SaveTo(out);
    rz::TSettings again(ui, QStringLiteral("/opt/rorazod/"));
    // Copied before the load, so a time stamp that the saved text does not supply cannot make the
    // two headers differ.
    again.DefaultHeader.TimeStamp = s.DefaultHeader.TimeStamp;
    again.LoadFrom(rz::TRorazodINI(out.ToBytes()));
    if (!(again.DefaultHeader == s.DefaultHeader) || !(again.SolverSettings == s.SolverSettings) ||
        again.StyleName != s.StyleName || again.AutoSaveTime != s.AutoSaveTime || again.Back != s.Back) {
        std::fprintf(stderr, "the written settings do not read back to the same values\n");
        std::abort();
    }
    // Bands are compared by position and on their limits alone; the index runs over the first
    // object's list, so the second needs at least as many.
    for (size_t i = 0; i < s.PSColors.size(); ++i)
        if (again.PSColors[i].Vmin != s.PSColors[i].Vmin || again.PSColors[i].Vmax != s.PSColors[i].Vmax) {
            std::fprintf(stderr, "a voltage band does not read back\n");
            std::abort();
        }
    return 0;
}
