#pragma once
// The look chosen in the settings before any window exists.
#include <QString>

namespace rz {

// "Iceberg Classico", the program's own look, is a light palette on Qt's
// Fusion style; any other name (the system look included) keeps Qt's own
// look for this platform. An empty name (no settings file) quietly keeps it
// too.
void ApplyStyleName(const QString& name);

} // namespace rz
