#include "postproc/exports/D2cu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace pp {

namespace {

// Fixed notation with d decimals; a zero integer part shows no digit, so the
// widest form of a small number never wastes a column on "0".
std::string fixedText(double value, int d)
{
    static thread_local std::string buf(512, '\0');
    const int n = std::snprintf(buf.data(), buf.size(), "%.*f", d, value);
    std::string s(buf.data(), static_cast<std::size_t>(std::max(n, 0)));
    const std::size_t start = (s[0] == '-') ? 1 : 0;
    if (d == 0)
        s += '.';
    if (s.compare(start, 2, "0.") == 0)
        s.erase(start, 1);
    return s;
}

// Exponent part after the mantissa: E followed by the exponent without plus
// sign or leading zeros; three digits leave no room for the letter.
std::string shortExponent(int e)
{
    char buf[16];
    if (std::abs(e) > 99)
        std::snprintf(buf, sizeof buf, "%c%03d", e < 0 ? '-' : '+', std::abs(e));
    else
        std::snprintf(buf, sizeof buf, "E%d", e);
    return buf;
}

// Mantissa digits (0.1 <= m < 1) of |value| to `digits` significant digits,
// and the decimal exponent.
void splitMantissa(double value, int digits, std::string& mant, int& exp)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(value));
    mant.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            mant.push_back(*p);
    exp = (*p == 'e') ? std::atoi(p + 1) + 1 : 0;
}

// The 16-digit mantissa as the run time's exponent form gives it: the value
// is first taken to 17 digits, and that text rounded half-up to 16, so that
// 1E-20 reads .1000000000000000E-19 like the value it stands for.
void mantissa16(double value, std::string& mant, int& e)
{
    splitMantissa(value, 17, mant, e);
    const bool up = mant[16] >= '5';
    mant.resize(16);
    if (!up)
        return;
    int i = 15;
    while (i >= 0 && mant[static_cast<std::size_t>(i)] == '9')
        mant[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
        ++mant[static_cast<std::size_t>(i)];
    } else {
        mant = "1" + mant.substr(0, 15);
        ++e;
    }
}

std::string exponentCandidate(double value, int w)
{
    std::string mant;
    int e = 0;
    mantissa16(value, mant, e);
    const std::string etext = shortExponent(e);
    const int L = static_cast<int>(etext.size());
    const int nd = std::max(1, value < 0 ? w - L - 2 : w - L - 1);
    const double m = std::strtod(("0." + mant).c_str(), nullptr);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", nd, m);
    std::string s = buf;
    if (s.compare(0, 2, "0.") == 0)
        s.erase(0, 1);
    if (etext[0] == 'E') {
        while (s.size() > 1 && s.back() == '0')
            s.pop_back();
    }
    return (value < 0 ? "-" : "") + s + etext;
}

std::string rightAlign(const std::string& s, int w)
{
    if (static_cast<int>(s.size()) >= w)
        return s;
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

} // namespace

double readNumberText(const std::string& text)
{
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0.0;
    if (text.find_first_of("Ee") == std::string::npos) {
        const std::size_t sign = text.find_first_of("+-", 1);
        if (sign != std::string::npos) {
            const std::string mant = text.substr(0, sign);
            const double m = readNumberText(mant);
            return m * std::pow(10.0, std::atoi(text.c_str() + sign));
        }
    }
    return std::strtod(text.c_str(), nullptr);
}

NumberCandidates numberCandidates(double value, int w)
{
    NumberCandidates c;
    // The text grows with the decimals (a carry into a new integer digit at
    // fewer decimals never makes it shorter), so the widest fixed form that
    // fits has the most decimals that fit. With i integer characters (sign
    // included, no "0" before the point) it has at most w - 1 - i decimals,
    // and one less when rounding carries into another digit.
    const double whole = std::floor(std::fabs(value));
    int integer = value < 0 ? 1 : 0;
    if (whole >= 1.0)
        integer += static_cast<int>(fixedText(whole, 0).size()) - 1;
    for (int d = std::min(w - 1 - integer, w); d >= 0; --d) {
        std::string s = fixedText(value, d);
        if (static_cast<int>(s.size()) <= w) {
            c.fixed = std::move(s);
            break;
        }
    }
    if (!c.fixed.empty()) {
        while (c.fixed.back() == '0')
            c.fixed.pop_back();
    }
    c.exponent = exponentCandidate(value, w);
    if (c.fixed.empty()) {
        c.chosen = c.exponent;
    } else {
        const double fe = std::fabs(readNumberText(c.fixed) - value);
        const double ee = std::fabs(readNumberText(c.exponent) - value);
        c.chosen = ee < fe ? c.exponent : c.fixed;
    }
    return c;
}

std::string D2CU(double value, int width)
{
    const int w = std::max(width, 1);
    if (value == 0.0)
        return rightAlign("0.0", w).substr(0, static_cast<std::size_t>(std::max(w, 3)));
    if (!std::isfinite(value))
        return std::string(static_cast<std::size_t>(w), '*');
    if (w >= 17) {
        const int nd = value < 0 ? w - 6 : w - 5;
        std::string mant;
        int e = 0;
        splitMantissa(value, nd, mant, e);
        char buf[16];
        if (std::abs(e) > 99)
            std::snprintf(buf, sizeof buf, "%c%03d", e < 0 ? '-' : '+', std::abs(e));
        else
            std::snprintf(buf, sizeof buf, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
        return (value < 0 ? "-." : ".") + mant + buf;
    }
    std::string s = numberCandidates(value, w).chosen;
    if (static_cast<int>(s.size()) > w) {
        // A mantissa rounded up to 1 before a three-digit exponent: written as
        // .1 of the next power, so the text keeps to its field.
        std::string mant;
        int e = 0;
        splitMantissa(value, 1, mant, e);
        s = (value < 0 ? "-." : ".") + mant + shortExponent(e);
        if (static_cast<int>(s.size()) > w)
            return std::string(static_cast<std::size_t>(w), '*');
    }
    return rightAlign(s, w);
}

} // namespace pp
