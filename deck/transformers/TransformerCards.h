#pragma once
// The cards of the transformers (ideal, saturable, BCTRAN, hybrid) and of
// the nonlinear branches, arresters and diodes, and the small routines the
// transformer writers share.
#include "deck/ZodFile.h"

#include <QString>

#include <cstdint>
#include <span>

namespace rz {

// Kinds 3, 6, 26, 39 and 42: the frame's "$LISTOFF"/"/BRANCH" and the cards
// of the support name or kind.
void WriteTransformerCards(TZodFile& z, TCardStream& branch, TCardStream& sw, TCardStream& control,
                           uint32_t& trafoNo, bool autoPath);

// The hybrid transformer (kind 42) without the frame's cards.
void WriteXfmrCards(TZodFile& z, TCardStream& branch, TCardStream& sw, TCardStream& control, uint32_t& trafoNo);

// Kinds 2, 40, 47 and the arrester of the three-phase bus (kind 54).
void WriteNonlinear(TZodFile& z, TCardStream& branch, TCardStream& source, TCardStream& sw, TCardStream& flux,
                    bool autoPath);

// Name trimmed, a last letter A..F replaced by letters[(code - 65) mod 3]
// (A and D the first, B and E the second, C and F the third), then cut or
// padded to six characters.
QString SubstitutePhaseLetter(const QString& name, const QString& letters);

// The 12-character node pair of one phase (1..3) of one winding: its
// position (negative: the second half of a zigzag winding at -position),
// connection (0 Y, 1 D, 2 auto, 3 zigzag), phase shift in degrees and the
// node table of the windings' start and end nodes. An internal node raises
// trafoNo and is named from it. `zigzagEnd`: the end of a zigzag winding
// named as a Y winding's (connection 0), by the Y table of the zigzag's
// shift as it stood. `firstLetters` other than "ABC" name the winding's own
// terminal (the first node of its pair in the table) at whichever end it
// lies, once; `secondLetters` the other end of a Y winding. Throws
// EDeckError for a pair the table cannot give.
QString WindingNodePair(const TRorazodComp& c, int phase, uint32_t& trafoNo, std::span<const int> nodeTable,
                        int shift, int connection, int position, const QString& firstLetters,
                        const QString& secondLetters, bool zigzagEnd = false);

// A component's text without its trailing blanks and line breaks.
QByteArray TrimmedRight(const QByteArray& text);

} // namespace rz
