#include "postproc/readers/ConsoleLines.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pp {

namespace {

std::string_view trimRight(std::string_view s)
{
    const auto end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// A number too wide for its field shows as asterisks, as the listings expect.
std::string fitOrStars(const std::string& s, int width)
{
    if (static_cast<int>(s.size()) > width)
        return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

// Exponent part: E+ee, or +eee without the letter when it needs three digits.
std::string exponentText(int e)
{
    char buf[16];
    if (std::abs(e) > 99)
        std::snprintf(buf, sizeof buf, "%c%03d", e < 0 ? '-' : '+', std::abs(e));
    else
        std::snprintf(buf, sizeof buf, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
    return buf;
}

// Mantissa digits and decimal exponent of value rounded to `digits`
// significant digits: value = 0.d1d2..dn x 10^exp.
void decompose(double value, int digits, std::string& mant, int& exp)
{
    if (value == 0.0) {
        mant.assign(static_cast<std::size_t>(digits), '0');
        exp = 0;
        return;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(value));
    // buf: d.ddddde+xx
    mant.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            mant.push_back(*p);
    exp = std::atoi(p + 1) + 1;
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
    console.flush();
}

} // namespace

std::string fmtI(long long value, int width)
{
    return fitOrStars(std::to_string(value), width);
}

std::string fmtE(double value, int width, int digits)
{
    if (!std::isfinite(value))
        return std::string(static_cast<std::size_t>(width), '*');
    std::string mant;
    int exp = 0;
    decompose(value, digits, mant, exp);
    std::string s = value < 0 ? "-0." : "0.";
    s += mant + exponentText(value == 0.0 ? 0 : exp);
    return fitOrStars(s, width);
}

std::string fmt1PE(double value, int width, int digits)
{
    if (!std::isfinite(value))
        return std::string(static_cast<std::size_t>(width), '*');
    std::string mant;
    int exp = 0;
    decompose(value, digits + 1, mant, exp);
    std::string s = value < 0 ? "-" : "";
    s += mant.substr(0, 1) + "." + mant.substr(1) + exponentText(value == 0.0 ? 0 : exp - 1);
    return fitOrStars(s, width);
}

void TEXFIX(std::ostream& console, std::string_view text1, std::string_view text2, float r, int n, int layout)
{
    const std::string a(trimRight(text1)), b(trimRight(text2));
    const std::string ni = fmtI(n, 12), ri = fmtE(r, 12, 5);
    switch (layout) {
    case 0: writeLine(console, {a, b}, true); break;
    case 1: writeLine(console, {a, ni, b}, false); break;
    case 2: writeLine(console, {a, ri, b}, false); break;
    case 3: writeLine(console, {a, ni, b, ri}, false); break;
    case 4: writeLine(console, {a, ri, b, ni}, false); break;
    default: break;
    }
}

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
    if (fill != ' ')
        for (char& c : out)
            if (c == ' ')
                c = fill;
    out.resize(width, ' ');
    text = std::move(out);
}

} // namespace pp
