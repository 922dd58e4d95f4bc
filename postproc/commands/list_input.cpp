/*
 * Reads numbers and texts from a line in the manner of Fortran list-directed input, and single
 * numbers from fixed-column fields. The read overloads call next, which cuts off one item at a
 * time and tells a value, an empty value or the end; the parse functions then convert the text.
 * The position, the slash flag and the pending repeats are kept between calls, so reads must
 * follow the order of the items. Malformed input throws ListInputError with a position.
 */
#include "postproc/commands/list_input.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace pp {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Builds a C numeric text from a Fortran real token, or returns false.
bool normaliseReal(std::string_view t, std::string& out)
{
    std::size_t i = 0;
    out.clear();
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        out += t[i++];
    std::size_t digits = 0;
    while (i < t.size() && isDigit(t[i])) {
        out += t[i++];
        ++digits;
    }
    if (i < t.size() && t[i] == '.') {
        out += t[i++];
        while (i < t.size() && isDigit(t[i])) {
            out += t[i++];
            ++digits;
        }
    }
    // One digit on either side of the point is enough: ".5" and "5." pass, "." and "+" do not.
    // Words such as inf or nan also end here, before strtod could accept them.
    if (digits == 0)
        return false;
    if (i == t.size())
        return true;
    // A D or Q exponent becomes e, and a bare sign starts an exponent as well: "1.5D3" gives 1.5e3
    // and "2-3" gives 2e-3. For the bare sign i stays put, so the sign is copied below.
    const char c = t[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
        ++i;
    } else if (c != '+' && c != '-') {
        return false;
    }
    out += 'e';
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        out += t[i++];
    std::size_t ed = 0;
    while (i < t.size() && isDigit(t[i])) {
        out += t[i++];
        ++ed;
    }
    // Refuses an exponent without digits and anything left behind it, as in "1e5x".
    return ed > 0 && i == t.size();
}

// A real token converted by `convert` (strtod or strtof) from its C text.
template <class Convert>
auto parseRealWith(std::string_view tok, std::size_t pos, Convert convert)
{
    std::string n;
    if (!normaliseReal(tok, n))
        throw ListInputError("bad real number \"" + std::string(tok) + "\"", pos);
    // Overflow comes back as infinity, so 1e400 is refused below, and 1e39 already when a float is
    // read.
    const auto v = convert(n.c_str());
    if (!std::isfinite(v))
        throw ListInputError("real number out of range \"" + std::string(tok) + "\"", pos);
    return v;
}

// Blanks anywhere in a fixed-column field are ignored.
std::string withoutBlanks(std::string_view field)
{
    // "1 2 5" is joined to "125".
    std::string t;
    for (char c : field)
        if (!isBlank(c))
            t += c;
    return t;
}

} // namespace

double parseReal(std::string_view tok, std::size_t pos)
{
    return parseRealWith(tok, pos, [](const char* c) { return std::strtod(c, nullptr); });
}

// Converts straight to float; going through double would round twice and could give a neighbouring
// value.
float parseRealSingle(std::string_view tok, std::size_t pos)
{
    return parseRealWith(tok, pos, [](const char* c) { return std::strtof(c, nullptr); });
}

int parseInt(std::string_view tok, std::size_t pos)
{
    std::size_t i = 0;
    bool neg = false;
    if (i < tok.size() && (tok[i] == '+' || tok[i] == '-'))
        neg = tok[i++] == '-';
    if (i == tok.size())
        throw ListInputError("bad integer \"" + std::string(tok) + "\"", pos);
    long long v = 0;
    for (; i < tok.size(); ++i) {
        if (!isDigit(tok[i]))
            throw ListInputError("bad integer \"" + std::string(tok) + "\"", pos);
        v = v * 10 + (tok[i] - '0');
        // Checked at each digit, so v itself cannot overflow however long the token is. The one
        // extra value lets "-2147483648" through; without the minus sign the test after the loop
        // refuses it.
        if (v > static_cast<long long>(INT_MAX) + 1)
            throw ListInputError("integer out of range \"" + std::string(tok) + "\"", pos);
    }
    v = neg ? -v : v;
    if (v > INT_MAX || v < INT_MIN)
        throw ListInputError("integer out of range \"" + std::string(tok) + "\"", pos);
    return static_cast<int>(v);
}

// Looks ahead without moving i_. Pending repeats come first, as they are already cut from the
// line, and a remaining comma means not ended, since it yields an empty value.
bool ListInput::ended()
{
    if (pendingCount_ > 0)
        return false;
    if (slash_)
        return true;
    std::size_t j = i_;
    while (j < s_.size() && isBlank(s_[j]))
        ++j;
    return j >= s_.size();
}

ListInput::Got ListInput::next(std::string& text, std::size_t& pos, bool& quoted)
{
    quoted = false;
    // Serves the remaining copies of a repeat such as 3*5 before anything more is read from the
    // line.
    if (pendingCount_ > 0) {
        --pendingCount_;
        text = pending_;
        pos = pendingPos_;
        return pendingNull_ ? Got::Null : Got::Value;
    }
    if (slash_)
        return Got::End;
    // Skip the separator that ended the previous value.
    while (i_ < s_.size() && isBlank(s_[i_]))
        ++i_;
    if (i_ >= s_.size())
        return Got::End;
    if (s_[i_] == ',') {
        if (atStart_) {
            atStart_ = false;
            ++i_;
            text.clear();
            pos = i_ - 1;
            return Got::Null;
        }
    }
    atStart_ = false;
    // The flag makes every later call return End, whatever follows. In "5/" the slash is not
    // consumed with the value; the next call meets it here.
    if (s_[i_] == '/') {
        slash_ = true;
        return Got::End;
    }
    // In "1,,2" the value 1 took the first comma with it, so the second one marks a single empty
    // value before 2.
    if (s_[i_] == ',') {
        // A comma right after the previous separator: an empty value.
        pos = i_;
        ++i_;
        text.clear();
        return Got::Null;
    }
    pos = i_;
    std::string tok;
    if (s_[i_] == '\'' || s_[i_] == '"') {
        const char q = s_[i_++];
        for (;;) {
            if (i_ >= s_.size())
                throw ListInputError("unterminated quoted text", pos);
            // A doubled quote mark stands for one of them: 'it''s' gives it's.
            if (s_[i_] == q) {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
                    tok += q;
                    i_ += 2;
                    continue;
                }
                ++i_;
                break;
            }
            tok += s_[i_++];
        }
        quoted = true;
    } else {
        while (i_ < s_.size() && !isBlank(s_[i_]) && s_[i_] != ',' && s_[i_] != '/')
            tok += s_[i_++];
    }
    // Consume the separator: blanks, then at most one comma with blanks around it.
    while (i_ < s_.size() && isBlank(s_[i_]))
        ++i_;
    if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
    }
    // Quoted text is exempt, so '2*3' stays a text and is not taken as a repeat.
    if (!quoted) {
        const std::size_t star = tok.find('*');
        if (star != std::string::npos) {
            const std::string_view cnt(tok.data(), star);
            // Only digits may stand before the star: "*5" and "-2*5" are refused here, "0*5" by
            // the test on r.
            bool ok = !cnt.empty();
            for (char c : cnt)
                ok = ok && isDigit(c);
            if (!ok)
                throw ListInputError("bad repeat count \"" + tok + "\"", pos);
            const int r = parseInt(cnt, pos);
            if (r <= 0)
                throw ListInputError("repeat count must be positive", pos);
            std::string value = tok.substr(star + 1);
            std::size_t vpos = pos + star + 1;
            bool vnull = value.empty();
            if (vnull && star + 1 == tok.size() && pos + tok.size() < s_.size() &&
                (s_[pos + tok.size()] == '\'' || s_[pos + tok.size()] == '"')) {
                // r*'text': the quoted value follows the star directly.
                i_ = pos + tok.size();
                std::string qt;
                bool q2 = false;
                std::size_t p2 = 0;
                Got g = next(qt, p2, q2);
                if (g != Got::Value)
                    throw ListInputError("bad repeated value", pos);
                value = qt;
                vpos = p2;
                vnull = false;
            }
            pending_ = value;
            pendingNull_ = vnull;
            pendingPos_ = vpos;
            // This call returns the first copy itself, so 3*5 leaves two pending. "2*" gives two
            // empty values in the same way.
            pendingCount_ = r - 1;
            text = value;
            pos = vpos;
            return vnull ? Got::Null : Got::Value;
        }
    }
    text = tok;
    return Got::Value;
}

// An empty value or the end leaves v untouched, so callers can preset a default and tell the cases
// apart by the result. A parse that throws leaves it untouched too.
template <class T, class Parse>
ListInput::Got ListInput::readNumber(T& v, Parse parse)
{
    std::string t;
    std::size_t p = 0;
    bool q = false;
    const Got g = next(t, p, q);
    if (g == Got::Value && q)
        throw ListInputError("a number is expected, not a quoted text", p);
    if (g == Got::Value)
        v = parse(t, p);
    return g;
}

ListInput::Got ListInput::read(double& v) { return readNumber(v, parseReal); }
ListInput::Got ListInput::read(float& v) { return readNumber(v, parseRealSingle); }
ListInput::Got ListInput::read(int& v) { return readNumber(v, parseInt); }

// Takes quoted and unquoted items alike, so 12 and '12' both read as the text 12.
ListInput::Got ListInput::read(std::string& v)
{
    std::string t;
    std::size_t p = 0;
    bool q = false;
    const Got g = next(t, p, q);
    if (g == Got::Value)
        v = t;
    return g;
}

// An all-blank field is 0 and no error. Errors carry position 0, as the column within the field is
// lost with the blanks.
double readFixedReal(std::string_view field)
{
    const std::string t = withoutBlanks(field);
    if (t.empty())
        return 0.0;
    return parseReal(t, 0);
}

int readFixedInt(std::string_view field)
{
    const std::string t = withoutBlanks(field);
    if (t.empty())
        return 0;
    return parseInt(t, 0);
}

} // namespace pp
