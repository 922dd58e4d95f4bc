#pragma once
// The Data page's cable arrangement buttons: three equal cables placed in
// trefoil (touching in a triangle, with a spacing) or, inside a pipe, in a
// cradle (two on the pipe wall, the third on top of them).
#include <QString>

#include <array>

namespace rz {

class TLCCData;

enum class TCableArrangement { Trefoil, Cradle };

// A cable position as the section stores it: in a pipe PosX is an angle in
// degrees and PosY the distance from the pipe centre.
struct TCablePlace {
    double PosX = 0;
    double PosY = 0;
};

// The positions of cables 1 to 3 for centre distance 2d (d = outer radius +
// spacing). Outside a pipe both arrangements are a trefoil whose upper pair
// stands at height y; in a pipe of inner radius pipeR the cradle's three
// cables must lie inside the pipe. False with a message when they do not.
bool ArrangeThreeCables(TCableArrangement a, bool inPipe, double d, double pipeR, double y,
                        std::array<TCablePlace, 3>& places, QString& error);

// Whether the buttons are enabled: not an overhead line (system type 1),
// three cables shown and cables 1 to 3 of one outer radius.
bool CableArrangementEnabled(const TLCCData& section, int shownCableCount);

// Places cables 1 to 3 of the section, spacing in millimetres; nothing moves
// on a refusal (false, message in `error`).
bool ArrangeSectionCables(TLCCData& section, TCableArrangement a, double spacingMm, QString& error);

} // namespace rz
