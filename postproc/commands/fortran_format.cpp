#include "postproc/commands/fortran_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>

namespace pp {

namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

std::string rightAlign(const std::string& s, int w)
{
    if (w <= 0)
        return s;
    if (static_cast<int>(s.size()) > w)
        return stars(w);
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

} // namespace

std::string fmtI(long long v, int w, int m)
{
    const bool neg = v < 0;
    unsigned long long mag = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    std::string digits = (m == 0 && mag == 0) ? std::string() : std::to_string(mag);
    if (m > 0 && static_cast<int>(digits.size()) < m)
        digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
    if (neg)
        digits.insert(0, 1, '-');
    if (w == 0)
        return digits;
    return rightAlign(digits, w);
}

std::string fmtF(double v, int w, int d, int scale)
{
    if (!std::isfinite(v))
        return stars(w);
    const bool neg = std::signbit(v);
    double x = std::fabs(v) * std::pow(10.0, scale);
    char buf[400];
    if (x >= 1e300)
        return stars(w);
    std::snprintf(buf, sizeof buf, "%.*f", d, x);
    std::string body = buf;
    if (d == 0)
        body += '.';
    std::string s = (neg ? "-" : "") + body;
    if (w > 0 && static_cast<int>(s.size()) > w && body.size() > 1 && body[0] == '0' && body[1] == '.') {
        // The leading zero is optional: drop it when the field is tight.
        s = (neg ? "-" : "") + body.substr(1);
    }
    if (w == 0)
        return s;
    return rightAlign(s, w);
}

std::string fmtE(double v, int w, int d, int scale, int e)
{
    if (!std::isfinite(v))
        return stars(w);
    if (scale <= -d || scale >= d + 2)
        return stars(w);
    const bool neg = std::signbit(v);
    const double x = std::fabs(v);
    const int sig = scale > 0 ? d + 1 : d + scale;
    std::string digits;
    int exp10 = 0; // x = 0.digits * 10^exp10
    if (x == 0.0) {
        digits.assign(static_cast<std::size_t>(sig), '0');
        exp10 = 0;
    } else {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", sig - 1, x);
        // buf: D.DDDDe+XX
        for (const char* p = buf; *p && *p != 'e'; ++p)
            if (std::isdigit(static_cast<unsigned char>(*p)))
                digits += *p;
        const char* ep = std::strchr(buf, 'e');
        exp10 = std::atoi(ep + 1) + 1;
    }
    const int shown = x == 0.0 ? 0 : exp10 - scale;
    std::string mant;
    if (scale > 0) {
        mant = digits.substr(0, static_cast<std::size_t>(scale)) + "." + digits.substr(static_cast<std::size_t>(scale));
    } else {
        mant = "0." + std::string(static_cast<std::size_t>(-scale), '0') + digits;
    }
    const int ae = std::abs(shown);
    std::string ex;
    const char sign = shown < 0 ? '-' : '+';
    if (e > 0) {
        std::string ed = std::to_string(ae);
        if (static_cast<int>(ed.size()) > e)
            return stars(w);
        ed.insert(0, static_cast<std::size_t>(e) - ed.size(), '0');
        ex = std::string("E") + sign + ed;
    } else if (ae <= 99) {
        char b[8];
        std::snprintf(b, sizeof b, "E%c%02d", sign, ae);
        ex = b;
    } else if (ae <= 999) {
        char b[8];
        std::snprintf(b, sizeof b, "%c%03d", sign, ae);
        ex = b;
    } else {
        return stars(w);
    }
    std::string s = (neg ? "-" : "") + mant + ex;
    if (w > 0 && static_cast<int>(s.size()) > w && mant[0] == '0')
        s = (neg ? "-" : "") + mant.substr(1) + ex;
    if (w == 0)
        return s;
    return rightAlign(s, w);
}

std::string fmtA(std::string_view s, int w)
{
    if (w <= 0)
        return std::string(s);
    if (static_cast<int>(s.size()) >= w)
        return std::string(s.substr(0, static_cast<std::size_t>(w)));
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + std::string(s);
}

namespace {

struct Item {
    enum Kind { I, F, E, A, X, T, TL, TR, Slash, Dollar, Colon, Lit, P, Group } kind;
    int repeat = 1;
    int w = -1, d = 0, m = -1, e = 0;
    std::string text;
    std::vector<Item> group;
    std::size_t pos = 0;
};

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    std::vector<Item> parseAll()
    {
        skipBlanks();
        std::vector<Item> items;
        if (i_ < s_.size() && s_[i_] == '(') {
            ++i_;
            items = parseList(true);
            skipBlanks();
            if (i_ != s_.size())
                throw FormatError("text after the closing parenthesis", i_);
        } else {
            items = parseList(false);
        }
        return items;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;

    void skipBlanks()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t'))
            ++i_;
    }
    bool digit() const { return i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])); }
    int number()
    {
        int v = 0;
        while (digit()) {
            v = v * 10 + (s_[i_] - '0');
            if (v > 100000)
                throw FormatError("number too large", i_);
            ++i_;
            skipBlanks();
        }
        return v;
    }

    std::vector<Item> parseList(bool closed)
    {
        std::vector<Item> items;
        for (;;) {
            skipBlanks();
            if (i_ >= s_.size()) {
                if (closed)
                    throw FormatError("missing closing parenthesis", i_);
                return items;
            }
            char c = s_[i_];
            if (c == ')') {
                if (!closed)
                    throw FormatError("unbalanced parenthesis", i_);
                ++i_;
                return items;
            }
            if (c == ',') {
                ++i_;
                continue;
            }
            parseOne(items);
        }
    }

    void parseOne(std::vector<Item>& items)
    {
        Item it;
        it.pos = i_;
        bool neg = false;
        if (s_[i_] == '-' || s_[i_] == '+') {
            neg = s_[i_] == '-';
            ++i_;
            skipBlanks();
            if (!digit())
                throw FormatError("sign without a number", i_);
        }
        bool hasCount = digit();
        int count = hasCount ? number() : 1;
        skipBlanks();
        if (i_ >= s_.size())
            throw FormatError("edit list ends after a number", i_);
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[i_])));
        if (c == 'P') {
            ++i_;
            it.kind = Item::P;
            it.w = neg ? -count : count;
            items.push_back(it);
            return; // a descriptor may follow without a comma
        }
        if (neg)
            throw FormatError("sign before a repeat count", it.pos);
        it.repeat = count;
        if (c == '(') {
            ++i_;
            it.kind = Item::Group;
            it.group = parseList(true);
            items.push_back(std::move(it));
            return;
        }
        if (c == '\'' || c == '"') {
            const char q = s_[i_++];
            std::string text;
            for (;;) {
                if (i_ >= s_.size())
                    throw FormatError("unterminated text", it.pos);
                if (s_[i_] == q) {
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
                        text += q;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                text += s_[i_++];
            }
            it.kind = Item::Lit;
            it.text = std::move(text);
            items.push_back(std::move(it));
            return;
        }
        ++i_;
        switch (c) {
        case '/': it.kind = Item::Slash; items.push_back(it); return;
        case '$':
        case '\\': it.kind = Item::Dollar; items.push_back(it); return;
        case ':': it.kind = Item::Colon; items.push_back(it); return;
        case 'X':
            it.kind = Item::X;
            it.w = hasCount ? count : 1;
            it.repeat = 1;
            items.push_back(it);
            return;
        case 'T': {
            skipBlanks();
            it.kind = Item::T;
            if (i_ < s_.size() && (s_[i_] == 'L' || s_[i_] == 'l' || s_[i_] == 'R' || s_[i_] == 'r')) {
                it.kind = (s_[i_] == 'L' || s_[i_] == 'l') ? Item::TL : Item::TR;
                ++i_;
                skipBlanks();
            }
            if (!digit())
                throw FormatError("T needs a column", i_);
            it.w = number();
            items.push_back(it);
            return;
        }
        case 'I':
        case 'F':
        case 'E':
        case 'A': {
            skipBlanks();
            it.kind = c == 'I' ? Item::I : c == 'F' ? Item::F : c == 'E' ? Item::E : Item::A;
            if (c == 'E' && i_ < s_.size() && (s_[i_] == 'S' || s_[i_] == 's'))
                throw FormatError("ES is not supported", i_);
            if (digit()) {
                it.w = number();
            } else if (c != 'A') {
                throw FormatError(std::string(1, c) + " needs a width", i_);
            }
            if (i_ < s_.size() && s_[i_] == '.') {
                ++i_;
                skipBlanks();
                if (!digit())
                    throw FormatError("missing digits after '.'", i_);
                if (c == 'I')
                    it.m = number();
                else if (c == 'A')
                    throw FormatError("A takes no decimals", i_);
                else
                    it.d = number();
            } else if (c == 'F' || c == 'E') {
                throw FormatError(std::string(1, c) + " needs decimals", i_);
            }
            if (c == 'E' && i_ < s_.size() && (s_[i_] == 'E' || s_[i_] == 'e')) {
                ++i_;
                skipBlanks();
                if (!digit())
                    throw FormatError("missing exponent width", i_);
                it.e = number();
            }
            items.push_back(std::move(it));
            return;
        }
        default:
            throw FormatError(std::string("unknown edit descriptor '") + s_[i_ - 1] + "'", i_ - 1);
        }
    }
};

bool hasData(const std::vector<Item>& items)
{
    for (const Item& it : items) {
        if (it.kind == Item::I || it.kind == Item::F || it.kind == Item::E || it.kind == Item::A)
            return true;
        if (it.kind == Item::Group && hasData(it.group))
            return true;
    }
    return false;
}

class Writer {
public:
    Writer(const std::vector<FArg>& args) : args_(args) {}

    std::string run(const std::vector<Item>& items)
    {
        if (!args_.empty() && !hasData(items))
            throw FormatError("edit list has no data descriptor for its items", 0);
        // Reversion goes back to the last group of the outer level, or to the start.
        std::size_t revert = 0;
        for (std::size_t k = 0; k < items.size(); ++k)
            if (items[k].kind == Item::Group)
                revert = k;
        bool first = true;
        for (;;) {
            const std::size_t from = first ? 0 : revert;
            first = false;
            if (!walk(items, from))
                break;
            if (next_ >= args_.size())
                break;
            endRecord();
        }
        out_ += line_;
        if (!dollar_)
            out_ += '\n';
        return out_;
    }

private:
    const std::vector<FArg>& args_;
    std::size_t next_ = 0;
    std::string out_;
    std::string line_;
    std::size_t pos_ = 0;
    int scale_ = 0;
    bool dollar_ = false;

    void endRecord()
    {
        out_ += line_;
        out_ += '\n';
        line_.clear();
        pos_ = 0;
    }
    void put(const std::string& s)
    {
        if (line_.size() < pos_)
            line_.append(pos_ - line_.size(), ' ');
        line_.replace(pos_, std::min(s.size(), line_.size() - pos_), s);
        pos_ += s.size();
    }
    // Returns false once the items are used up and a data descriptor waits.
    bool walk(const std::vector<Item>& items, std::size_t from)
    {
        for (std::size_t k = from; k < items.size(); ++k) {
            const Item& it = items[k];
            for (int r = 0; r < it.repeat; ++r)
                if (!one(it))
                    return false;
        }
        return true;
    }
    bool one(const Item& it)
    {
        switch (it.kind) {
        case Item::Group: return walk(it.group, 0);
        case Item::Lit: put(it.text); return true;
        case Item::X: pos_ += static_cast<std::size_t>(it.w); return true;
        case Item::T: pos_ = it.w > 0 ? static_cast<std::size_t>(it.w - 1) : 0; return true;
        case Item::TL: pos_ = pos_ > static_cast<std::size_t>(it.w) ? pos_ - static_cast<std::size_t>(it.w) : 0; return true;
        case Item::TR: pos_ += static_cast<std::size_t>(it.w); return true;
        case Item::Slash: endRecord(); return true;
        case Item::Dollar: dollar_ = true; return true;
        case Item::Colon: return next_ < args_.size();
        case Item::P: scale_ = it.w; return true;
        default: break;
        }
        if (next_ >= args_.size())
            return false;
        const FArg& a = args_[next_++];
        switch (it.kind) {
        case Item::I:
            if (a.kind() != FArg::Kind::Int)
                throw FormatError("I needs an integer item", it.pos);
            put(fmtI(a.i(), it.w, it.m));
            break;
        case Item::F:
        case Item::E:
            if (a.kind() == FArg::Kind::Text)
                throw FormatError("F and E need a number", it.pos);
            put(it.kind == Item::F ? fmtF(a.d(), it.w, it.d, scale_) : fmtE(a.d(), it.w, it.d, scale_, it.e));
            break;
        case Item::A:
            if (a.kind() != FArg::Kind::Text)
                throw FormatError("A needs a text", it.pos);
            put(fmtA(a.s(), it.w));
            break;
        default: break;
        }
        return true;
    }
};

} // namespace

std::string fformat(std::string_view editList, const std::vector<FArg>& items)
{
    Parser p(editList);
    const std::vector<Item> parsed = p.parseAll();
    Writer w(items);
    return w.run(parsed);
}

std::string fformat(std::string_view editList, std::initializer_list<FArg> items)
{
    return fformat(editList, std::vector<FArg>(items));
}

} // namespace pp
