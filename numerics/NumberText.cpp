#include "numerics/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rz::numtext {
namespace {

// A positive value as 0.d1d2d3... x 10^exp. The digit string is rounded half
// away from zero, as the program's conversions do, rather than by the C
// library's exact-binary rule.
struct Decimal {
    std::string digits; // empty means zero
    int exp = 0;
};

Decimal toDecimal(double x) {
    Decimal d;
    if (x == 0.0)
        return d;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.16e", std::fabs(x));
    // d.dddddddddddddddde+XX
    d.digits.push_back(buf[0]);
    const char* p = buf + 2;
    while (*p && *p != 'e')
        d.digits.push_back(*p++);
    d.exp = (*p == 'e') ? std::atoi(p + 1) + 1 : 1;
    return d;
}

// Keeps `keep` leading digits (0 or fewer: everything is rounded away).
Decimal roundDigits(Decimal d, int keep) {
    if (d.digits.empty() || keep >= static_cast<int>(d.digits.size()))
        return d;
    if (keep < 0)
        return {};
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            d.exp += 1;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

char digitAt(const Decimal& d, int i) {
    return (i >= 0 && i < static_cast<int>(d.digits.size())) ? d.digits[i] : '0';
}

std::string nonFinite(double x) {
    if (std::isnan(x))
        return "NAN";
    return x < 0 ? "-INF" : "INF";
}

// General conversion of a non-negative value with precision p.
std::string generalText(double x, int p) {
    if (!std::isfinite(x))
        return nonFinite(x);
    if (x == 0.0)
        return "0";
    Decimal d = roundDigits(toDecimal(x), p);
    std::string out;
    if (d.exp > p || d.exp < -3) {
        out.push_back(d.digits[0]);
        if (d.digits.size() > 1) {
            out.push_back('.');
            out.append(d.digits, 1);
        }
        out.push_back('E');
        out += std::to_string(d.exp - 1);
        return out;
    }
    if (d.exp <= 0) {
        out = "0.";
        out.append(static_cast<size_t>(-d.exp), '0');
        out += d.digits;
        return out;
    }
    for (int i = 0; i < d.exp; ++i)
        out.push_back(digitAt(d, i));
    if (static_cast<int>(d.digits.size()) > d.exp) {
        out.push_back('.');
        out.append(d.digits, d.exp);
    }
    return out;
}

int clampPrecision(int p) { return std::clamp(p, 2, 18); }

// Exponent conversion: d.ddd (p digits), "E", sign, at least `expDigits` digits.
std::string exponentText(double x, int p, int expDigits) {
    p = clampPrecision(p);
    if (expDigits > 4)
        expDigits = 0;
    Decimal d = roundDigits(toDecimal(x), p);
    const int e = d.digits.empty() ? 0 : d.exp - 1;
    std::string out;
    out.push_back(digitAt(d, 0));
    out.push_back('.');
    for (int i = 1; i < p; ++i)
        out.push_back(digitAt(d, i));
    out.push_back('E');
    out.push_back(e < 0 ? '-' : '+');
    std::string ed = std::to_string(std::abs(e));
    if (static_cast<int>(ed.size()) < expDigits)
        ed.insert(0, static_cast<size_t>(expDigits) - ed.size(), '0');
    return out + ed;
}

// Fixed conversion: integer digits, then exactly `decimals` decimals, rounded
// to at most p significant digits; too many integer digits give the general
// (exponent) text.
std::string fixedText(double x, int p, int decimals) {
    p = clampPrecision(p);
    if (decimals < 0 || decimals >= 18)
        decimals = 18;
    Decimal d = toDecimal(x);
    if (!d.digits.empty())
        d = roundDigits(d, std::min(p, d.exp + decimals));
    if (!d.digits.empty() && d.exp > p)
        return generalText(x, p);
    std::string out;
    if (d.digits.empty() || d.exp <= 0) {
        out = "0";
    } else {
        for (int i = 0; i < d.exp; ++i)
            out.push_back(digitAt(d, i));
    }
    if (decimals > 0) {
        out.push_back('.');
        const int start = d.digits.empty() ? 0 : d.exp;
        for (int i = 0; i < decimals; ++i)
            out.push_back(d.digits.empty() ? '0' : digitAt(d, start + i));
    }
    return out;
}

void eraseAt(std::string& s, size_t pos) { s.erase(pos, 1); }

void cleanExponent(std::string& e) {
    for (char& c : e)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t p = e.find("E+0");
    if (p != std::string::npos)
        eraseAt(e, p + 2);
    p = e.find("E-0");
    if (p != std::string::npos)
        eraseAt(e, p + 2);
    p = e.find('+');
    if (p != std::string::npos)
        eraseAt(e, p);
    while (e.find('.') != std::string::npos) {
        p = e.find('E');
        if (p == std::string::npos || p == 0 || e[p - 1] != '0')
            break;
        eraseAt(e, p - 1);
    }
}

void cleanFixed(std::string& f) {
    while (f.find('.') != std::string::npos && !f.empty() && f.back() == '0')
        f.pop_back();
    if (f.find('.') == std::string::npos)
        f.push_back('.');
}

void dropLeadingZero(std::string& f, bool inForce) {
    if (inForce && f.size() >= 2 && f[0] == '0' && f[1] == '.')
        f.erase(0, 1);
}

int pos1(const std::string& s, char c) {
    size_t p = s.find(c);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

} // namespace

std::string General15(double x) {
    if (!std::isfinite(x))
        return nonFinite(x);
    if (x == 0.0)
        return "0";
    std::string t = generalText(std::fabs(x), 15);
    return x < 0 ? "-" + t : t;
}

std::string CardReal(int width, bool blankZero, bool dropZero, double x) {
    const bool leadRule = dropZero || blankZero;
    std::string text;
    bool negative = false;
    if (width <= 3) {
        if (x == 0.0 && blankZero) {
            text = " ";
        } else {
            const double r = std::nearbyint(x); // halves to even
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.0f", r == 0.0 ? 0.0 : r);
            text = buf;
        }
    } else if (x == 0.0) {
        text = blankZero ? "   " : "0.0";
    } else if (!std::isfinite(x)) {
        text = "XXXXXX";
    } else {
        int nw = width;
        if (x < 0) {
            negative = true;
            nw = width - 1;
            x = -x;
        }
        std::string e = exponentText(x, 11, 2);
        int k = 0;
        if (size_t pe = e.find('E'); pe != std::string::npos)
            k = std::atoi(e.substr(pe + 1, 3).c_str()) + 1;
        std::string f = fixedText(x, 11, 11 - k);
        cleanExponent(e);
        cleanFixed(f);
        dropLeadingZero(f, leadRule);
        const bool useFixed = f.size() <= e.size() && pos1(f, '.') <= nw
                              && f.find('E') == std::string::npos && x >= 1e-5;
        if (useFixed) {
            if (static_cast<int>(f.size()) > nw) {
                f = fixedText(x, std::min(nw - 1, 11), nw - pos1(f, '.'));
                cleanFixed(f);
                dropLeadingZero(f, leadRule);
            }
            text = f;
        } else {
            if (static_cast<int>(e.size()) > nw) {
                const int t = pos1(e, 'E') + nw - static_cast<int>(e.size()) - 2;
                if (t < 1) {
                    e = "XXXXXX";
                } else {
                    e = exponentText(x, std::min(t, 11), 2);
                    if (t == 1) {
                        size_t pe = e.find('E');
                        if (pe != std::string::npos && pe > 0)
                            eraseAt(e, pe - 1);
                    }
                    cleanExponent(e);
                }
            }
            text = e;
        }
    }
    if (negative)
        text.insert(0, 1, '-');
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    return text;
}

} // namespace rz::numtext
