/*
 * Runs once over the document's bytes and stops at the first start tag with too many attributes.
 * FindCrowdedXmlTag first brings UTF-16 down to one byte per character, so that Scan has only one
 * form to read. Scan::markup then goes from one "<" to the next and hands each construct to the
 * method that finds its end; these return the position to go on from and count lines on the way. A
 * quoted literal in a declaration gets a Scan of its own. Once `found` is set, the loops end.
 */
#include "common/XmlTagBound.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace common {

namespace {

class Scan {
public:
    Scan(std::string_view s, long long most) : s_(s), most_(most) {}

    // The markup from `i` to the end.
    void markup(std::size_t i)
    {
        while (i < s_.size() && !found) {
            const char c = s_[i];
            if (c != '<') {
                step(i);
                continue;
            }
            // Comments and CDATA sections also begin with "<!", so they are tested before
            // declarations; a "<" or "=" inside them is text and counts for nothing.
            if (at(i, "<!--"))
                i = past(i + 4, "-->");
            else if (at(i, "<![CDATA["))
                i = past(i + 9, "]]>");
            else if (at(i, "<?"))
                i = past(i + 2, "?>");
            else if (at(i, "<!"))
                i = declaration(i + 2);
            else if (at(i, "</"))
                i = past(i + 2, ">");
            else
                i = tag(i);
        }
    }

    std::optional<CrowdedXmlTag> found;

private:
    // `i` must not lie past the end, where compare would throw; a text that ends early just
    // compares unequal.
    bool at(std::size_t i, std::string_view what) const { return s_.compare(i, what.size(), what) == 0; }

    void step(std::size_t& i)
    {
        if (s_[i] == '\n')
            ++line_;
        ++i;
    }

    // Goes through step() so that the newlines passed over are counted. Without the end mark the
    // rest of the text is taken, and the result never exceeds the text's size.
    std::size_t past(std::size_t i, std::string_view end)
    {
        while (i < s_.size() && !at(i, end))
            step(i);
        return std::min(s_.size(), i + end.size());
    }

    // A start tag: its attributes are its "=" outside quoted values.
    std::size_t tag(std::size_t i)
    {
        // Kept from the "<", as the attributes may run over many lines.
        const long long line = line_;
        long long count = 0;
        char quote = 0;
        step(i);
        while (i < s_.size()) {
            const char c = s_[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                // With a bound of 256, the 257th "=" sets `found`; returning the text's size
                // leaves nothing more to scan.
                if (++count > most_) {
                    found = CrowdedXmlTag{line, count};
                    return s_.size();
                }
            } else if (c == '>') {
                return i + 1;
            }
            step(i);
        }
        return i;
    }

    // A declaration (the document type and what it holds): its quoted
    // literals are scanned as the markup an entity brings where it is used,
    // with the character references the literal's text holds put in first.
    std::size_t declaration(std::size_t i)
    {
        // Brackets hold declarations with a ">" of their own. In <!DOCTYPE a [<!ENTITY b "c">]>
        // the first ">" comes at depth 1 and is passed over; the last comes at depth 0 and ends
        // the declaration.
        int depth = 0;
        while (i < s_.size() && !found) {
            const char c = s_[i];
            if (c == '"' || c == '\'') {
                const long long line = line_;
                step(i);
                const std::size_t start = i;
                while (i < s_.size() && s_[i] != c)
                    step(i);
                const std::string text = withCharacterReferences(s_.substr(start, i - start));
                Scan inner(text, most_);
                inner.line_ = line;
                inner.markup(0);
                if (inner.found) {
                    found = inner.found;
                    return s_.size();
                }
                if (i < s_.size())
                    ++i;
                continue;
            }
            if (c == '<' && at(i, "<!--")) {
                i = past(i + 4, "-->");
                continue;
            }
            if (c == '[')
                ++depth;
            else if (c == ']')
                --depth;
            else if (c == '>' && depth <= 0)
                return i + 1;
            step(i);
        }
        return i;
    }

    // Character references of 7-bit characters as those characters; the
    // rest of the text as it is (other characters need not be exact here).
    static std::string withCharacterReferences(std::string_view t)
    {
        std::string out;
        out.reserve(t.size());
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '&' && i + 2 < t.size() && t[i + 1] == '#') {
                const bool hex = t[i + 2] == 'x' || t[i + 2] == 'X';
                // In "&#x3C;" the digits start 3 past the "&" and the ";" is 5 past it, so "3C" is
                // read in base 16 as 60, which is "<". In "&#60;" they start 2 past it and give
                // the same.
                const std::size_t digits = i + (hex ? 3 : 2);
                const std::size_t end = t.find(';', digits);
                if (end != std::string_view::npos && end > digits && end - digits <= 8) {
                    const std::string number(t.substr(digits, end - digits));
                    char* stop = nullptr;
                    const long v = std::strtol(number.c_str(), &stop, hex ? 16 : 10);
                    if (stop && *stop == '\0') {
                        // The letter put for other values cannot be taken for markup.
                        out += v > 0 && v < 0x80 ? static_cast<char>(v) : 'x';
                        // The loop's own increment then steps over the ";".
                        i = end;
                        continue;
                    }
                }
            }
            out += t[i];
        }
        return out;
    }

    std::string_view s_;
    long long most_;
    long long line_ = 1;
};

// A UTF-16 document as one byte per code unit: its 7-bit characters as
// they are, every other one as a letter.
std::string narrowed(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size() / 2);
    // A last odd byte makes no code unit and is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        // Both bytes count: little-endian 3C 00 is "<", while 00 3C is another character and
        // becomes a letter, although one of its bytes looks like "<".
        out += hi == 0 && lo < 0x80 ? static_cast<char>(lo) : 'x';
    }
    return out;
}

} // namespace

std::optional<CrowdedXmlTag> FindCrowdedXmlTag(std::string_view bytes, long long most)
{
    // Past the end this gives 0xFF, so an empty document matches neither UTF-16 form.
    const auto b = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0xFFu; };
    // `text` may point into this string, so it has to live until the scan is done.
    std::string wide;
    std::string_view text = bytes;
    if ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == '<' && b(1) == 0)) {
        wide = narrowed(bytes, false);
        text = wide;
    } else if ((b(0) == 0xFE && b(1) == 0xFF) || (b(0) == 0 && b(1) == '<')) {
        wide = narrowed(bytes, true);
        text = wide;
    }
    Scan scan(text, most);
    scan.markup(0);
    return scan.found;
}

} // namespace common
