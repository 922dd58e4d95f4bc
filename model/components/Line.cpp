/*
 * Recounts a line's phases from its nodes after each template.
 */
#include "model/components/Line.h"

namespace rz {

void TRorazodLine::ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching)
{
    TRorazodComp::ApplyTemplate(t, reset, withHelp, withData, keepMatching);
    int phases = 0;
    for (int n = 1; n <= NodeCount(); ++n)
        phases += GetNodeNumPhases(n);
    // Two three-phase ends give 6 / 2 = 3.
    NumPhases = uint8_t(phases / 2);
}

} // namespace rz
