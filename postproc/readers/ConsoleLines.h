#pragma once
// Console message lines: a progress message that replaces the current console
// line, and the blank squeezer of text lines.
#include "postproc/commands/fortran_format.h"

#include <ostream>
#include <string>
#include <string_view>

namespace pp {

// One progress line in layout 0..4 (any other layout writes nothing); the
// next call overwrites it on the same console line.
void TEXFIX(std::ostream& console, std::string_view text1, std::string_view text2, float r, int n, int layout);
void TEXFIXI(std::ostream& console, std::string_view text1, std::string_view text2, int n1, int n2, int layout);

// Left-justifies text, squeezes every run of blanks to one, and, when fill is
// not a blank, turns the remaining inner blanks into fill. The text keeps its
// length.
void ONESPACE(std::string& text, char fill);

// Items of the lines above, also used by the readers' log lines: Iw and Ew.d
// are the shared edit-list fields fmtI and fmtE; 1PEw.d (d.ddddE+ee) is the
// shared fmtE with scale 1. A negative zero shows unsigned, as the console
// lines have always shown it.
std::string fmt1PE(double value, int width, int digits);

} // namespace pp
