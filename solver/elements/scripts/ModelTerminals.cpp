/*
 * Reads the declaration part of a model text and lists its INPUT and OUTPUT items with their index
 * ranges and defaults. A scanner hands out one token at a time, comments skipped; the reader holds
 * the current token in `t` and the last section word in `section`. The helpers it calls leave `t`
 * on the first token they did not use, which is what lets the next step go on from there. An item
 * is taken as a name, then an optional range, then an optional brace block. A text that does not
 * start with MODEL, or has a range that cannot be read, gives an empty list instead of an error.
 */
#include "solver/elements/scripts/ModelTerminals.h"

#include <cctype>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace rz::solver {

namespace {

// The words, numbers and single characters of a declaration part, comments
// ("--" to the line's end, COMMENT ... ENDCOMMENT) left out.
class THeaderScanner {
public:
    // Keeps a view, not a copy: the text must outlive the scanner.
    explicit THeaderScanner(std::string_view text) : text_(text) {}

    // The next token, upper case; empty at the end.
    std::string Next()
    {
        for (;;) {
            std::string t = token();
            if (t != "COMMENT")
                return t;
            // The search starts right behind the word COMMENT, and 10 is the length of ENDCOMMENT.
            // A block that is never closed takes the rest of the text with it, so the next token
            // is empty.
            const std::size_t end = upperFind("ENDCOMMENT", at_);
            at_ = end == std::string_view::npos ? text_.size() : end + 10;
        }
    }

private:
    std::string token()
    {
        for (;;) {
            while (at_ < text_.size() && (std::isspace(static_cast<unsigned char>(text_[at_])) || text_[at_] == ';'))
                ++at_;
            // Tested before the single characters, so two minus signs in a row start a comment,
            // while a lone one is handed out as a token.
            if (at_ + 1 < text_.size() && text_[at_] == '-' && text_[at_ + 1] == '-') {
                while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r')
                    ++at_;
                continue;
            }
            break;
        }
        if (at_ >= text_.size())
            return {};
        const std::size_t from = at_;
        const auto c = static_cast<unsigned char>(text_[at_]);
        if (std::isalpha(c) || c == '_') {
            while (at_ < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_'))
                ++at_;
            std::string word(text_.substr(from, at_ - from));
            for (char& ch : word)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            return word;
        }
        if (std::isdigit(c) || c == '.') {
            // A number: digits, a point, an exponent with its sign.
            if (c == '.' && at_ + 1 < text_.size() && text_[at_ + 1] == '.') {
                // The range mark is one token: 1..3 gives 1, then .. and then 3, because the digit
                // loop below stops at a point that another point follows.
                at_ += 2;
                return "..";
            }
            // An e belongs to the number only with a digit, or a sign and a digit, behind it.
            // 2.5e-3 takes the e- in one step and then the 3; in 4END the E is left for the next
            // token.
            while (at_ < text_.size()) {
                const char d = text_[at_];
                if (std::isdigit(static_cast<unsigned char>(d)) ||
                    (d == '.' && !(at_ + 1 < text_.size() && text_[at_ + 1] == '.')))
                    ++at_;
                else if ((d == 'e' || d == 'E') && at_ + 1 < text_.size() &&
                         (std::isdigit(static_cast<unsigned char>(text_[at_ + 1])) ||
                          ((text_[at_ + 1] == '+' || text_[at_ + 1] == '-') && at_ + 2 < text_.size() &&
                           std::isdigit(static_cast<unsigned char>(text_[at_ + 2])))))
                    at_ += 2;
                else
                    break;
            }
            return std::string(text_.substr(from, at_ - from));
        }
        ++at_;
        return std::string(1, static_cast<char>(c));
    }

    // Ignores case on the text's side only, so the word must be given in upper case. It needs no
    // word boundary around the match.
    std::size_t upperFind(std::string_view word, std::size_t from) const
    {
        for (std::size_t i = from; i + word.size() <= text_.size(); ++i) {
            std::size_t k = 0;
            while (k < word.size() && std::toupper(static_cast<unsigned char>(text_[i + k])) == word[k])
                ++k;
            if (k == word.size())
                return i;
        }
        return std::string_view::npos;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// The whole token must be one finite number: for 1.2.3 the conversion stops at the second point
// and nothing is returned. The sign comes separately because the scanner makes it a token of its
// own.
std::optional<double> NumberOf(const std::string& token, bool negative)
{
    double x = 0;
    const auto r = std::from_chars(token.data(), token.data() + token.size(), x);
    if (r.ec != std::errc() || r.ptr != token.data() + token.size() || !std::isfinite(x))
        return std::nullopt;
    return negative ? -x : x;
}

// The reading loop takes these words as section heads wherever an item could start, so no terminal
// can bear one of them as its name.
bool IsSection(const std::string& w)
{
    return w == "DATA" || w == "CONST" || w == "INPUT" || w == "OUTPUT" || w == "VAR" || w == "HISTORY" ||
           w == "TIMESTEP" || w == "DELAY" || w == "FUNCTION" || w == "INIT" || w == "EXEC" || w == "ENDMODEL" ||
           w == "MODEL";
}

} // namespace

std::vector<TDeclaredTerminal> ReadDeclaredTerminals(std::string_view text)
{
    std::vector<TDeclaredTerminal> out;
    THeaderScanner s(text);
    std::string t = s.Next();
    if (t != "MODEL")
        return out;
    s.Next(); // its name
    t = s.Next();
    std::string section;
    // A number, signed: the token after it is left in `t`.
    const auto signedNumber = [&]() -> std::optional<double> {
        bool negative = false;
        if (t == "-" || t == "+") {
            negative = t == "-";
            t = s.Next();
        }
        const std::optional<double> x = NumberOf(t, negative);
        t = s.Next();
        return x;
    };
    // An empty token ends the loop too, so a text cut off in its declarations gives the items read
    // so far.
    while (!t.empty() && t != "INIT" && t != "EXEC" && t != "ENDMODEL") {
        if (IsSection(t)) {
            section = t;
            t = s.Next();
            continue;
        }
        const bool terminal = section == "INPUT" || section == "OUTPUT";
        if (!terminal || !(std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_')) {
            // Another section's item, a brace of its default, a comma.
            if (t == "{") {
                // Braces are counted so that names and section words inside a nested block are not
                // taken for items or heads. The end of the text stops the count as well.
                int depth = 1;
                while (depth > 0 && !(t = s.Next()).empty())
                    depth += t == "{" ? 1 : t == "}" ? -1 : 0;
            }
            t = s.Next();
            continue;
        }
        TDeclaredTerminal d;
        d.Name = t;
        d.Output = section == "OUTPUT";
        t = s.Next();
        if (t == "[") {
            t = s.Next();
            // [1..3] gives 1 and 3; [2] has no range mark and gives 2 for both ends, one element.
            const std::optional<double> lo = signedNumber();
            std::optional<double> hi = lo;
            if (t == "..") {
                t = s.Next();
                hi = signedNumber();
            }
            // A range the header cannot read gives no terminal to match.
            if (!lo || !hi || t != "]" || *lo != std::trunc(*lo) || *hi != std::trunc(*hi) || *hi < *lo ||
                *hi - *lo > 100000)
                return {};
            d.Low = static_cast<int32_t>(*lo);
            d.High = static_cast<int32_t>(*hi);
            t = s.Next();
        }
        // Without a range the bounds stay 0 and 0, which makes one element; 1..3 makes 3 - 1 + 1 =
        // 3.
        const auto count = static_cast<std::size_t>(d.High - d.Low + 1);
        d.Defaults.assign(count, std::nullopt);
        if (t == "{") {
            t = s.Next();
            if (t == "DFLT" && (t = s.Next()) == ":") {
                d.HasDefault = true;
                t = s.Next();
                // One value: a signed number, or an expression the header
                // does not evaluate, up to a comma, bracket or brace.
                const auto value = [&]() -> std::optional<double> {
                    std::vector<std::string> words;
                    int depth = 0;
                    // Commas and brackets within parentheses belong to the expression: in [max(1,
                    // 2), 3] the first value ends at the second comma and, having six words, gives
                    // no number.
                    while (!t.empty() && !(depth == 0 && (t == "," || t == "]" || t == "}"))) {
                        depth += (t == "(" || t == "[") ? 1 : (t == ")" || t == "]") ? -1 : 0;
                        words.push_back(t);
                        t = s.Next();
                    }
                    if (words.size() == 1)
                        return NumberOf(words[0], false);
                    if (words.size() == 2 && (words[0] == "-" || words[0] == "+"))
                        return NumberOf(words[1], words[0] == "-");
                    return std::nullopt;
                };
                std::vector<std::optional<double>> given;
                if (t == "[") {
                    t = s.Next();
                    while (!t.empty() && t != "]" && t != "}") {
                        // A value left out still takes its place: [1,,3] gives 1, no number and 3,
                        // so the later values stay with their elements.
                        given.push_back(value());
                        if (t == ",")
                            t = s.Next();
                    }
                } else {
                    given.push_back(value());
                }
                // Fewer values than elements: the last serves the rest.
                for (std::size_t k = 0; k < count && !given.empty(); ++k)
                    d.Defaults[k] = given[std::min(k, given.size() - 1)];
            }
            // Whatever else the block holds after the default, or in place of one, is passed over
            // up to its closing brace.
            while (!t.empty() && t != "}")
                t = s.Next();
            t = s.Next();
        }
        out.push_back(std::move(d));
    }
    return out;
}

} // namespace rz::solver
