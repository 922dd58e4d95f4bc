#include "common/CardField.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace rz::cardfield {
namespace {

constexpr int kMaxDigits = 18;
constexpr int kCardPrecision = 11;

// A non-negative value as 0.d1d2d3... x 10^exp; digits carry no trailing
// zeros and are empty for zero.
struct Decimal {
    std::string digits;
    int exp = 0;
};

int clampPrecision(int p)
{
    return std::clamp(p, 2, kMaxDigits);
}

// The value's 18 significant digits, then that string rounded half away from
// zero to `keep` digits. Rounding the 18-digit string (not the exact binary
// value) is what card texts have always been made from.
Decimal toDecimal(double ax, int precision, int decimals)
{
    Decimal d;
    if (ax == 0)
        return d;
    // d.ddddddddddddddddde[+-]xx, as printf's %.17e writes it but with a
    // '.' whatever the locale, and several times faster: long listings
    // format hundreds of thousands of numbers.
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf - 1, ax, std::chars_format::scientific, 17).ptr;
    *end = '\0';
    std::string s;
    s.reserve(kMaxDigits);
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            s.push_back(*p);
    d.exp = std::atoi(p + 1) + 1;

    const long long keepLong = std::min<long long>(precision, static_cast<long long>(d.exp) + decimals);
    if (keepLong < 0)
        return Decimal{};
    const auto keep = static_cast<std::size_t>(keepLong);
    if (keep < s.size()) {
        const bool up = s[keep] >= '5';
        s.resize(keep);
        if (up) {
            std::size_t i = s.size();
            while (i > 0 && s[i - 1] == '9')
                s[--i] = '0';
            if (i == 0) { // all nines, or rounding up from below the first kept digit
                s.assign(1, '1');
                ++d.exp;
            } else {
                ++s[i - 1];
            }
        }
    }
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (s.empty())
        return Decimal{};
    d.digits = std::move(s);
    return d;
}

char digitAt(const Decimal& d, int i)
{
    return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
}

void appendExponent(std::string& out, int e, int minDigits, bool plusSign)
{
    if (e < 0)
        out.push_back('-');
    else if (plusSign)
        out.push_back('+');
    std::string n = std::to_string(e < 0 ? -static_cast<long long>(e) : e);
    if (static_cast<int>(n.size()) < minDigits)
        out.append(static_cast<std::size_t>(minDigits) - n.size(), '0');
    out += n;
}

bool nonFinite(double x, std::string& out)
{
    if (std::isnan(x)) {
        out = "NAN";
        return true;
    }
    if (std::isinf(x)) {
        out = x < 0 ? "-INF" : "INF";
        return true;
    }
    return false;
}

} // namespace

std::string General(double x, int precision, int digits)
{
    std::string out;
    if (nonFinite(x, out))
        return out;
    precision = clampPrecision(precision);
    if (digits < 0 || digits > 4)
        digits = 0;
    const Decimal d = toDecimal(std::fabs(x), precision, INT_MAX / 2);
    if (d.digits.empty())
        return "0";
    if (x < 0)
        out.push_back('-');
    const int n = static_cast<int>(d.digits.size());
    if (d.exp > precision || d.exp < -3) {
        out.push_back(d.digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(d.digits, 1, std::string::npos);
        }
        out.push_back('E');
        appendExponent(out, d.exp - 1, digits, false);
    } else if (d.exp <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exp), '0');
        out += d.digits;
    } else {
        for (int i = 0; i < d.exp; ++i)
            out.push_back(digitAt(d, i));
        if (n > d.exp) {
            out.push_back('.');
            out.append(d.digits, static_cast<std::size_t>(d.exp), std::string::npos);
        }
    }
    return out;
}

std::string Fixed(double x, int precision, int digits)
{
    std::string out;
    if (nonFinite(x, out))
        return out;
    precision = clampPrecision(precision);
    if (digits < 0 || digits >= kMaxDigits)
        digits = kMaxDigits;
    const Decimal d = toDecimal(std::fabs(x), precision, digits);
    if (d.exp > precision)
        return General(x, precision, digits);
    if (x < 0 && !d.digits.empty())
        out.push_back('-');
    if (d.digits.empty() || d.exp <= 0)
        out.push_back('0');
    else
        for (int i = 0; i < d.exp; ++i)
            out.push_back(digitAt(d, i));
    if (digits > 0) {
        out.push_back('.');
        for (int i = 0; i < digits; ++i)
            out.push_back(digitAt(d, d.exp + i));
    }
    return out;
}

std::string Exponent(double x, int precision, int digits)
{
    std::string out;
    if (nonFinite(x, out))
        return out;
    precision = clampPrecision(precision);
    if (digits < 0 || digits > 4)
        digits = 0;
    const Decimal d = toDecimal(std::fabs(x), precision, INT_MAX / 2);
    if (x < 0 && !d.digits.empty())
        out.push_back('-');
    out.push_back(digitAt(d, 0));
    out.push_back('.');
    for (int i = 1; i < precision; ++i)
        out.push_back(digitAt(d, i));
    out.push_back('E');
    appendExponent(out, d.digits.empty() ? 0 : d.exp - 1, digits, true);
    return out;
}

namespace {

// 1.2345000000E+02 -> 1.2345E2, 1.0000000000E-06 -> 1.E-6.
void cleanExponent(std::string& e)
{
    for (char& c : e)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (auto p = e.find("E+0"); p != std::string::npos)
        e.erase(p + 2, 1);
    if (auto p = e.find("E-0"); p != std::string::npos)
        e.erase(p + 2, 1);
    if (auto p = e.find('+'); p != std::string::npos)
        e.erase(p, 1);
    if (e.find('.') == std::string::npos)
        return;
    for (auto p = e.find('E'); p != std::string::npos && p > 0 && e[p - 1] == '0'; p = e.find('E'))
        e.erase(p - 1, 1);
}

// 123.45000000 -> 123.45, 100.00000000 -> "100." (the point stays).
void cleanFixed(std::string& f, bool dropLeadingZero)
{
    if (f.find('.') != std::string::npos)
        while (!f.empty() && f.back() == '0')
            f.pop_back();
    if (f.find('.') == std::string::npos)
        f.push_back('.');
    if (dropLeadingZero && f.starts_with("0."))
        f.erase(0, 1);
}

// Position counted from 1, 0 when absent.
int pos1(const std::string& s, char c)
{
    const auto p = s.find(c);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

const char* const kOverflow = "XXXXXX";

// Narrow fields hold a whole number; halves go to the even neighbour.
std::string narrowField(double x, bool blankZero)
{
    if (x == 0 && blankZero)
        return " ";
    const double r = x - std::remainder(x, 1.0); // remainder rounds the quotient half-even
    // Beyond the 64-bit range there is no whole-number text to write.
    if (!(std::fabs(r) < 9.2e18))
        return x < 0 ? std::string("-") + kOverflow : kOverflow;
    return std::to_string(static_cast<long long>(r));
}

// The exponent form cut to the mantissa digits that fit in `w` columns.
std::string fitExponent(double ax, std::string e, int w)
{
    if (static_cast<int>(e.size()) > w) {
        const int t = pos1(e, 'E') + w - static_cast<int>(e.size()) - 2;
        if (t < 1)
            return kOverflow;
        e = Exponent(ax, std::min(t, kCardPrecision), 2);
        if (t == 1) // the conversion gives at least two digits; keep the first and its point
            e.erase(e.find('E') - 1, 1);
        cleanExponent(e);
    }
    return e;
}

} // namespace

std::string CardReal(int width, bool blankZero, bool dropZero, double x)
{
    const bool dropLead = dropZero || blankZero;
    std::string text;
    bool negative = false;
    const int n = width;
    if (n <= 3) {
        text = narrowField(x, blankZero);
    } else if (x == 0) {
        text = blankZero ? "   " : "0.0";
    } else if (!std::isfinite(x)) {
        negative = x < 0;
        text = kOverflow;
    } else {
        negative = x < 0;
        const int w = negative ? n - 1 : n;
        const double ax = std::fabs(x);

        std::string e = Exponent(ax, kCardPrecision, 2);
        int k = 0;
        if (auto p = e.find('E'); p != std::string::npos)
            k = std::atoi(e.substr(p + 1, 3).c_str()) + 1;
        std::string f = Fixed(ax, kCardPrecision, kCardPrecision - k);
        cleanExponent(e);
        cleanFixed(f, dropLead);

        // A double 1E-5 lies just above 1E-5 and still counts as fixed; the
        // next double below lies under it, so >= on doubles is the exact test.
        const bool useFixed = f.size() <= e.size() && pos1(f, '.') <= w && pos1(f, 'E') == 0 && ax >= 1e-5;
        if (useFixed) {
            if (static_cast<int>(f.size()) > w) {
                f = Fixed(ax, std::min(w - 1, kCardPrecision), w - pos1(f, '.'));
                cleanFixed(f, dropLead);
            }
            // Rounding up can add an integer digit the precision has no room
            // for; the conversion then answers in exponent notation, which
            // no fixed field may carry.
            text = pos1(f, 'E') == 0 ? f : fitExponent(ax, e, w);
        } else {
            text = fitExponent(ax, e, w);
        }
    }
    if (negative)
        text.insert(text.begin(), '-');
    if (static_cast<int>(text.size()) < n)
        text.insert(0, static_cast<std::size_t>(n) - text.size(), ' ');
    return text;
}

std::string IntToZeroPadded(long long value, int width)
{
    if (width <= 0)
        return {};
    const unsigned long long mag =
        value < 0 ? 0 - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string s = std::to_string(mag);
    const auto w = static_cast<std::size_t>(width);
    if (s.size() > w)
        s.erase(0, s.size() - w);
    else
        s.insert(0, w - s.size(), '0');
    return s;
}

} // namespace rz::cardfield
