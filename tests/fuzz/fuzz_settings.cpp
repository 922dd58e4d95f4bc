// Murvain's settings file murvain.ini.
#include "postproc/commands/settings.h"

#include <cstdint>

// Parses the input as settings text; a SettingsError is an accepted refusal, any other exception
// escapes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        pp::parseSettingsFile(std::string_view(reinterpret_cast<const char*>(data), size), "murvain.ini");
    } catch (const pp::SettingsError&) {
    }
    return 0;
}
