#pragma once
// The component library a command takes its components' support files from
// (--library FILE), opened by the bytes of its name as given.
#include "model/ComponentLibrary.h"
#include "tools/FileArgument.h"

#include <string>

namespace rz {

// Empty when the library is open, else why it cannot serve, naming it.
inline std::string OpenLibraryArgument(const char* arg)
{
    if (!OpenComponentLibrary(ArgumentPath(arg), ArgumentText(arg)))
        return ComponentLibrary().OpenError().toStdString();
    // An archive without entries would leave every component's support file
    // "not found", which would send the user looking for the wrong fault.
    if (ComponentLibrary().Archive()->count() == 0)
        return (QStringLiteral("Library archive ") + ArgumentText(arg) + QStringLiteral(" holds no support files"))
            .toStdString();
    return {};
}

} // namespace rz
