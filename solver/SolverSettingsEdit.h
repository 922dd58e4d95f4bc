#pragma once
// The values of the "Internal solver settings" dialog as texts and check
// states, apart from its widgets: loaded from the program-wide solver
// settings and stored back field by field.
#include "model/ProjectHeader.h"

#include <QLocale>
#include <QString>

#include <array>

namespace rz::solver {

struct TSolverSettingsEdit {
    // Interpolate, ScatterRemoval, IterateNonlin, IterateTACS,
    // ShowDebugWindow, PrintSwitchTimes, PrintNonlinTimes, PrintInterpolTimes.
    std::array<bool, 8> Flags{};
    QString MergeSwitching;
    QString SwitchResistance;
    QString PrintSystemAt;
    QString FileNameSuffix;

    static TSolverSettingsEdit Load(const TSolverHeader& h, const QLocale& locale = QLocale());
    // A number that does not read keeps its field; a suffix that would lead
    // out of the result folder keeps the old one.
    void Store(TSolverHeader& h, const QLocale& locale = QLocale()) const;
};

// The suffix as stored: trimmed; the previous one when the new one holds a
// path separator or "..", so results stay in their folder.
QString AcceptedSuffix(const QString& typed, const QString& previous);

} // namespace rz::solver
