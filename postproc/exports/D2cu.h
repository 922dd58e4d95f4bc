#pragma once
// Number-to-text fields: one value right-aligned in a fixed-width field, in
// fixed-point or exponent notation, whichever reads back closer.
#include <string>

namespace pp {

// The value's text in exactly `width` characters (widths of 7 and more).
std::string D2CU(double value, int width);

// The two candidates of a narrow number width, for the wide variant and tests.
struct NumberCandidates {
    std::string fixed;    // empty when the integer digits alone do not fit
    std::string exponent; // always present
    std::string chosen;
};
NumberCandidates numberCandidates(double value, int numberWidth);

// The number a candidate text denotes: fixed texts, "E" exponents and the
// three-digit exponents written without the letter. A text without digits
// (".", "-.") reads as 0.
double readNumberText(const std::string& text);

} // namespace pp
