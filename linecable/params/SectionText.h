#pragma once
// A plain-text form of a section record for tools and test cases: one
// "key value" line per section field, and one line per overhead row
// ("line"), cable ("cable"), cable conductor ("conductor", belonging to the
// cable above it) or pipe ("pipe"). Blank lines and lines starting with '#'
// are skipped. The row lines list the record's fields in their order:
//   line PhNo NB Rin Rout Resis React Horiz Vtow Vmid Separ Alpha
//   cable NumCond Rout PosX PosY
//   conductor Rin Rout rho muC muI epsI semicon1 semicon2 Cext Gext
//   pipe RP1 RP2 RP3 rho mu eps1 eps2 Depth C_P G_P Infinite Grounded MomC MomZ MomOrder
// "FittingData v1 v2 …" sets FittingData[1], [2], … (1 to 30 values).
#include "linecable/params/SectionData.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rz {

class ESectionTextError : public std::runtime_error {
public:
    ESectionTextError(const std::string& message, int line)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
    int Line() const { return line_; }

private:
    int line_;
};

// The most a section text may take: a few hundred bytes for each of the
// rows and cables a section holds, comments and blank lines besides.
inline constexpr std::uint64_t kMaxSectionTextBytes = std::uint64_t(16) << 20;

// Throws ESectionTextError; the record is complete only on return.
TSectionData ReadSectionText(std::string_view text);
// The text ReadSectionText reads back into the same record (all but the
// phase order, which the text form does not carry; a name with blanks has
// them as underscores). Numbers carry 17 significant digits.
std::string WriteSectionText(const TSectionData& s);

} // namespace rz
