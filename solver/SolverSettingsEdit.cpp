/*
 * Copies solver settings into editable texts and flags and back. Load and Store walk the same flag
 * table, so its order fixes the meaning of each index. Both need the same locale, or a decimal
 * comma written by one may not read in the other.
 */
#include "SolverSettingsEdit.h"

#include <cmath>

namespace rz::solver {

namespace {

// The flags in the order of the dialog's check boxes.
constexpr std::array<bool TSolverHeader::*, 8> kFlags{
    &TSolverHeader::Interpolate,      &TSolverHeader::ScatterRemoval,   &TSolverHeader::IterateNonlin,
    &TSolverHeader::IterateTACS,      &TSolverHeader::ShowDebugWindow,  &TSolverHeader::PrintSwitchTimes,
    &TSolverHeader::PrintNonlinTimes, &TSolverHeader::PrintInterpolTimes};

// Leaves the field untouched when the text is empty, unreadable or not finite.
void storeNumber(const QString& text, double& field, const QLocale& locale) {
    bool ok = false;
    const double v = locale.toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(v))
        field = v;
}

} // namespace

TSolverSettingsEdit TSolverSettingsEdit::Load(const TSolverHeader& h, const QLocale& locale) {
    TSolverSettingsEdit e;
    for (std::size_t i = 0; i < kFlags.size(); ++i)
        e.Flags[i] = h.*kFlags[i];
    e.MergeSwitching = locale.toString(h.InterpolTol, 'g', 15);
    e.SwitchResistance = locale.toString(h.SwitchRes, 'g', 15);
    e.PrintSystemAt = locale.toString(h.PrintSystemAt, 'g', 15);
    e.FileNameSuffix = h.FilenameSuffix.trimmed();
    return e;
}

void TSolverSettingsEdit::Store(TSolverHeader& h, const QLocale& locale) const {
    for (std::size_t i = 0; i < kFlags.size(); ++i)
        h.*kFlags[i] = Flags[i];
    storeNumber(MergeSwitching, h.InterpolTol, locale);
    storeNumber(SwitchResistance, h.SwitchRes, locale);
    storeNumber(PrintSystemAt, h.PrintSystemAt, locale);
    // The header's present suffix goes in as the fallback, read before the assignment replaces it.
    h.FilenameSuffix = AcceptedSuffix(FileNameSuffix, h.FilenameSuffix);
}

QString AcceptedSuffix(const QString& typed, const QString& previous) {
    // An empty text passes and clears the suffix, while "../x" and also "a..b" bring back the
    // previous one.
    const QString t = typed.trimmed();
    if (t.contains(u'/') || t.contains(u'\\') || t.contains(QStringLiteral("..")))
        return previous;
    return t;
}

} // namespace rz::solver
