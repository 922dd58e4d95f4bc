/*
 * Formats numbers, writes short progress messages and squeezes blanks out of text. TEXFIX and
 * TEXFIXI trim their texts, format the numbers and pass the pieces, in the order the layout asks
 * for, to writeLine, which rewrites the current console line. ONESPACE changes a string in place
 * and shares only trimRight with them.
 */
#include "postproc/readers/ConsoleLines.h"

#include <vector>

namespace pp {

namespace {

std::string_view trimRight(std::string_view s)
{
    const auto end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

void writeLine(std::ostream& console, const std::vector<std::string>& items, bool trailingBlank)
{
    std::string line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        line += items[i];
        if (i + 1 < items.size() || trailingBlank)
            line += ' ';
    }
    // Back to the first column without a new line, so the next message
    // replaces this one.
    console << '\r' << line;
    // Without a line end a buffered stream could hold the message back, so it is flushed at once.
    console.flush();
}

} // namespace

std::string fmt1PE(double value, int width, int digits)
{
    return fmtE(value == 0.0 ? 0.0 : value, width, digits, 1);
}

void TEXFIX(std::ostream& console, std::string_view text1, std::string_view text2, float r, int n, int layout)
{
    const std::string a(trimRight(text1)), b(trimRight(text2));
    const std::string ni = fmtI(n, 12), ri = fmtE(r == 0.0f ? 0.0 : r, 12, 5);
    switch (layout) {
    case 0: writeLine(console, {a, b}, true); break;
    case 1: writeLine(console, {a, ni, b}, false); break;
    case 2: writeLine(console, {a, ri, b}, false); break;
    case 3: writeLine(console, {a, ni, b, ri}, false); break;
    case 4: writeLine(console, {a, ri, b, ni}, false); break;
    default: break;
    }
}

// Layouts 3 and 4 differ only in which number comes first: 3 writes text1, n2, text2, n1, and 4
// swaps the numbers.
void TEXFIXI(std::ostream& console, std::string_view text1, std::string_view text2, int n1, int n2, int layout)
{
    const std::string a(trimRight(text1)), b(trimRight(text2));
    const std::string i1 = fmtI(n1, 12), i2 = fmtI(n2, 12);
    switch (layout) {
    case 0: writeLine(console, {a, b}, false); break;
    case 1: writeLine(console, {a, i1, b}, false); break;
    case 2: writeLine(console, {a, i2, b}, false); break;
    case 3: writeLine(console, {a, i2, b, i1}, false); break;
    case 4: writeLine(console, {a, i1, b, i2}, false); break;
    default: break;
    }
}

void ONESPACE(std::string& text, char fill)
{
    const std::size_t width = text.size();
    std::string out;
    out.reserve(width);
    bool prevBlank = false;
    for (char c : trimRight(text)) {
        if (c == ' ') {
            if (out.empty() || prevBlank)
                continue;
            prevBlank = true;
        } else {
            prevBlank = false;
        }
        out.push_back(c);
    }
    // Done before the padding below, so that the blanks at the end stay blanks.
    if (fill != ' ')
        for (char& c : out)
            if (c == ' ')
                c = fill;
    // Squeezing only shortens the text, so this pads it back: the 7 characters "  a  b " with fill
    // '_' become "a_b" and four blanks.
    out.resize(width, ' ');
    text = std::move(out);
}

} // namespace pp
