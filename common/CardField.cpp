#include "common/CardField.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace rz::cardfield {
namespace {

constexpr int kMaxDigits = 18;
constexpr int kCardPrecision = 11;

// A short text built in place: no conversion here needs more than about
// forty characters, and listings format hundreds of thousands of numbers,
// so the texts stay off the heap until the caller's string is made.
class Text {
public:
    int size() const { return n_; }
    bool empty() const { return n_ == 0; }
    char operator[](int i) const { return c_[i]; }
    char back() const { return c_[n_ - 1]; }
    void push_back(char c) { c_[n_++] = c; }
    void pop_back() { --n_; }
    void append(int count, char c) {
        std::memset(c_ + n_, c, static_cast<std::size_t>(count));
        n_ += count;
    }
    void append(std::string_view s) {
        if (s.empty())
            return;
        std::memcpy(c_ + n_, s.data(), s.size());
        n_ += static_cast<int>(s.size());
    }
    void clear() { n_ = 0; }
    void assign(std::string_view s) {
        n_ = 0;
        append(s);
    }
    void erase(int at) {
        std::memmove(c_ + at, c_ + at + 1, static_cast<std::size_t>(n_ - at - 1));
        --n_;
    }
    // Position of the first c, -1 when absent.
    int find(char c) const {
        const void* p = std::memchr(c_, c, static_cast<std::size_t>(n_));
        return p ? static_cast<int>(static_cast<const char*>(p) - c_) : -1;
    }
    // Position counted from 1, 0 when absent.
    int pos1(char c) const { return find(c) + 1; }
    std::string_view view() const { return {c_, static_cast<std::size_t>(n_)}; }
    std::string str() const { return std::string(view()); }

private:
    char c_[64];
    int n_ = 0;
};

// A positive finite value's first 18 significant digits (the value is
// 0.d1d2...d18 x 10^exp), as printf's %.17e gives them.
struct RawDigits {
    char d[kMaxDigits];
    int exp = 0;
};

RawDigits rawDigits(double ax)
{
    // d.ddddddddddddddddde[+-]xx with a '.' whatever the locale.
    char buf[40];
    const char* end = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, 17).ptr;
    RawDigits r;
    const char* p = buf;
    int n = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            r.d[n++] = *p;
    ++p; // 'e'
    const bool negative = *p == '-';
    ++p;
    int e = 0;
    for (; p < end; ++p)
        e = e * 10 + (*p - '0');
    r.exp = (negative ? -e : e) + 1;
    return r;
}

// A non-negative value as 0.d1d2d3... x 10^exp; digits carry no trailing
// zeros and are empty for zero.
struct Decimal {
    char digits[kMaxDigits];
    int n = 0;
    int exp = 0;
};

// The 18 digits rounded half away from zero to `precision` significant
// digits, or to `decimals` places after the point when that keeps fewer.
// Rounding the 18-digit string (not the exact binary value) is what card
// texts have always been made from. A null `raw` is zero.
Decimal toDecimal(const RawDigits* raw, int precision, int decimals)
{
    Decimal d;
    if (!raw)
        return d;
    d.exp = raw->exp;
    const long long keepLong = std::min<long long>(precision, static_cast<long long>(d.exp) + decimals);
    if (keepLong < 0)
        return Decimal{};
    std::memcpy(d.digits, raw->d, kMaxDigits);
    d.n = kMaxDigits;
    const int keep = static_cast<int>(keepLong);
    if (keep < d.n) {
        const bool up = d.digits[keep] >= '5';
        d.n = keep;
        if (up) {
            int i = d.n;
            while (i > 0 && d.digits[i - 1] == '9')
                d.digits[--i] = '0';
            if (i == 0) { // all nines, or rounding up from below the first kept digit
                d.digits[0] = '1';
                d.n = 1;
                ++d.exp;
            } else {
                ++d.digits[i - 1];
            }
        }
    }
    while (d.n > 0 && d.digits[d.n - 1] == '0')
        --d.n;
    if (d.n == 0)
        return Decimal{};
    return d;
}

char digitAt(const Decimal& d, int i)
{
    return i >= 0 && i < d.n ? d.digits[i] : '0';
}

void appendExponent(Text& out, int e, int minDigits, bool plusSign)
{
    if (e < 0)
        out.push_back('-');
    else if (plusSign)
        out.push_back('+');
    char buf[16];
    const char* end = std::to_chars(buf, buf + sizeof buf, e < 0 ? -static_cast<long long>(e) : e).ptr;
    const int len = static_cast<int>(end - buf);
    if (len < minDigits)
        out.append(minDigits - len, '0');
    out.append(std::string_view(buf, static_cast<std::size_t>(len)));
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

// The digits of |x| once, for the several conversions of one value.
struct Value {
    explicit Value(double v) : x(v) {
        if (x != 0)
            raw = rawDigits(std::fabs(x));
    }
    const RawDigits* digits() const { return x != 0 ? &raw : nullptr; }
    double x;
    RawDigits raw;
};

void general(Text& out, const Value& v, int precision, int digits)
{
    precision = std::clamp(precision, 2, kMaxDigits);
    if (digits < 0 || digits > 4)
        digits = 0;
    const Decimal d = toDecimal(v.digits(), precision, INT_MAX / 2);
    if (d.n == 0) {
        out.push_back('0');
        return;
    }
    if (v.x < 0)
        out.push_back('-');
    if (d.exp > precision || d.exp < -3) {
        out.push_back(d.digits[0]);
        if (d.n > 1) {
            out.push_back('.');
            out.append(std::string_view(d.digits + 1, static_cast<std::size_t>(d.n - 1)));
        }
        out.push_back('E');
        appendExponent(out, d.exp - 1, digits, false);
    } else if (d.exp <= 0) {
        out.append("0.");
        out.append(-d.exp, '0');
        out.append(std::string_view(d.digits, static_cast<std::size_t>(d.n)));
    } else {
        for (int i = 0; i < d.exp; ++i)
            out.push_back(digitAt(d, i));
        if (d.n > d.exp) {
            out.push_back('.');
            out.append(std::string_view(d.digits + d.exp, static_cast<std::size_t>(d.n - d.exp)));
        }
    }
}

void fixed(Text& out, const Value& v, int precision, int digits)
{
    precision = std::clamp(precision, 2, kMaxDigits);
    if (digits < 0 || digits >= kMaxDigits)
        digits = kMaxDigits;
    const Decimal d = toDecimal(v.digits(), precision, digits);
    if (d.exp > precision) {
        general(out, v, precision, digits);
        return;
    }
    if (v.x < 0 && d.n > 0)
        out.push_back('-');
    if (d.n == 0 || d.exp <= 0)
        out.push_back('0');
    else
        for (int i = 0; i < d.exp; ++i)
            out.push_back(digitAt(d, i));
    if (digits > 0) {
        out.push_back('.');
        for (int i = 0; i < digits; ++i)
            out.push_back(digitAt(d, d.exp + i));
    }
}

void exponent(Text& out, const Value& v, int precision, int digits)
{
    precision = std::clamp(precision, 2, kMaxDigits);
    if (digits < 0 || digits > 4)
        digits = 0;
    const Decimal d = toDecimal(v.digits(), precision, INT_MAX / 2);
    if (v.x < 0 && d.n > 0)
        out.push_back('-');
    out.push_back(digitAt(d, 0));
    out.push_back('.');
    for (int i = 1; i < precision; ++i)
        out.push_back(digitAt(d, i));
    out.push_back('E');
    appendExponent(out, d.n == 0 ? 0 : d.exp - 1, digits, true);
}

} // namespace

std::string General(double x, int precision, int digits)
{
    std::string out;
    if (nonFinite(x, out))
        return out;
    Text t;
    general(t, Value(x), precision, digits);
    return t.str();
}

std::string Fixed(double x, int precision, int digits)
{
    std::string out;
    if (nonFinite(x, out))
        return out;
    Text t;
    fixed(t, Value(x), precision, digits);
    return t.str();
}

std::string Exponent(double x, int precision, int digits)
{
    std::string out;
    if (nonFinite(x, out))
        return out;
    Text t;
    exponent(t, Value(x), precision, digits);
    return t.str();
}

namespace {

// Position of the first occurrence of `s`, -1 when absent.
int findSeq(const Text& t, std::string_view s)
{
    const std::size_t p = t.view().find(s);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

// 1.2345000000E+02 -> 1.2345E2, 1.0000000000E-06 -> 1.E-6.
void cleanExponent(Text& e)
{
    if (const int p = findSeq(e, "E+0"); p >= 0)
        e.erase(p + 2);
    if (const int p = findSeq(e, "E-0"); p >= 0)
        e.erase(p + 2);
    if (const int p = e.find('+'); p >= 0)
        e.erase(p);
    if (e.find('.') < 0)
        return;
    for (int p = e.find('E'); p > 0 && e[p - 1] == '0'; p = e.find('E'))
        e.erase(p - 1);
}

// 123.45000000 -> 123.45, 100.00000000 -> "100." (the point stays).
void cleanFixed(Text& f, bool dropLeadingZero)
{
    if (f.find('.') >= 0)
        while (!f.empty() && f.back() == '0')
            f.pop_back();
    if (f.find('.') < 0)
        f.push_back('.');
    if (dropLeadingZero && f.size() >= 2 && f[0] == '0' && f[1] == '.')
        f.erase(0);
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
void fitExponent(Text& e, const Value& v, int w)
{
    if (e.size() > w) {
        const int t = e.pos1('E') + w - e.size() - 2;
        if (t < 1) {
            e.assign(kOverflow);
            return;
        }
        e.clear();
        exponent(e, v, std::min(t, kCardPrecision), 2);
        if (t == 1) // the conversion gives at least two digits; keep the first and its point
            e.erase(e.find('E') - 1);
        cleanExponent(e);
    }
}

// The atoi value of at most the first three characters at p.
int leadingInt3(std::string_view s)
{
    char buf[4] = {};
    std::memcpy(buf, s.data(), std::min<std::size_t>(s.size(), 3));
    return std::atoi(buf);
}

} // namespace

std::string CardReal(int width, bool blankZero, bool dropZero, double x)
{
    const bool dropLead = dropZero || blankZero;
    const int n = width;
    std::string text;
    if (n <= 3) {
        text = narrowField(x, blankZero);
    } else if (x == 0) {
        text = blankZero ? "   " : "0.0";
    } else if (!std::isfinite(x)) {
        text = x < 0 ? std::string("-") + kOverflow : kOverflow;
    } else {
        const bool negative = x < 0;
        const int w = negative ? n - 1 : n;
        const Value ax(std::fabs(x));

        Text e;
        exponent(e, ax, kCardPrecision, 2);
        int k = 0;
        if (const int p = e.find('E'); p >= 0)
            k = leadingInt3(e.view().substr(static_cast<std::size_t>(p) + 1)) + 1;
        Text f;
        fixed(f, ax, kCardPrecision, kCardPrecision - k);
        cleanExponent(e);
        cleanFixed(f, dropLead);

        // A double 1E-5 lies just above 1E-5 and still counts as fixed; the
        // next double below lies under it, so >= on doubles is the exact test.
        const bool useFixed = f.size() <= e.size() && f.pos1('.') <= w && f.pos1('E') == 0 && ax.x >= 1e-5;
        const Text* chosen = &e;
        if (useFixed) {
            if (f.size() > w) {
                const int point = f.pos1('.');
                f.clear();
                fixed(f, ax, std::min(w - 1, kCardPrecision), w - point);
                cleanFixed(f, dropLead);
            }
            // Rounding up can add an integer digit the precision has no room
            // for; the conversion then answers in exponent notation, which
            // no fixed field may carry.
            if (f.pos1('E') == 0)
                chosen = &f;
            else
                fitExponent(e, ax, w);
        } else {
            fitExponent(e, ax, w);
        }
        const int len = chosen->size() + (negative ? 1 : 0);
        text.reserve(static_cast<std::size_t>(std::max(len, n)));
        if (len < n)
            text.append(static_cast<std::size_t>(n - len), ' ');
        if (negative)
            text.push_back('-');
        text.append(chosen->view());
        return text;
    }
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
