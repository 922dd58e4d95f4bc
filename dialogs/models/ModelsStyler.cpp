/*
 * Turns MODELS text into one style per byte and, for each line, a fold level and a fold header
 * flag. The work is one forward pass in which each branch consumes at least one byte and starts
 * over. The flags inComment and inDisabled carry a region across line ends, and a running level
 * counts the open regions. The two flags are never set together, since each region is entered only
 * outside the other. Words are lowered before the lookup in the lower-case tables, so case does
 * not matter.
 */
#include "dialogs/models/ModelsStyler.h"

#include <QByteArrayList>

#include <algorithm>

namespace rz {

namespace models_styler_detail {

const char* const kModelsKeywords[] = {
    "model", "endmodel", "input", "output", "data", "var", "const", "init", "endinit", "history", "exec", "endexec",
    "cells", "if", "then", "else", "elsif", "endif", "while", "do", "endwhile", "enddo", "redo", "combine",
    "endcombine", "sequence", "endsequence", "for", "to", "by", "endfor", "function", "dflt", "val", "pointlist"};

const char* const kModelsFunctions[] = {
    "pi", "true", "false", "on", "off", "abs", "sqrt", "exp", "ln", "log10", "log2", "recip", "factorial", "write",
    "write1", "write2", "trunc", "fract", "round", "sign", "rad", "deg", "random", "sin", "cos", "tan", "asin", "acos",
    "atan", "sinh", "cosh", "tanh", "asinh", "acosh", "atanh", "atan2", "binom", "permut", "min", "max", "dmin",
    "dmax", "norm", "bool", "and", "or", "not", "nand", "nor", "xor", "integral", "diffeq", "cdiffeq", "derivpol",
    "laplace", "claplace", "sum", "timestep", "t", "starttime", "startstep", "stoptime", "delay", "pastval",
    "pasttime", "predval", "predtime", "backval", "backtime", "prevval", "prevtime", "endtime", "fullstep", "minstep",
    "maxstep", "deriv", "deriv2", "histdef", "histval", "mod"};

// Besides comment .. endcomment, which the scanner handles by itself, only these words and those
// in kFoldEnds move the fold level. Keywords such as "sequence" or "do" are coloured but do not
// fold.
const char* const kFoldStarts[] = {"model", "exec", "init", "if", "while", "for", "combine"};
const char* const kFoldEnds[] = {"endmodel", "endexec", "endinit", "endif", "endwhile", "endfor", "endcombine"};

bool inList(const QByteArray& word, const char* const* begin, const char* const* end)
{
    return std::any_of(begin, end, [&](const char* k) { return word == k; });
}

bool isWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isWordPart(char c) { return isWordStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isModelsSymbol(char c)
{
    static const char kSymbols[] = " ,;:.(){}[]=+-*/^%<>#\r\n";
    return c != '\0' && std::find(std::begin(kSymbols), std::end(kSymbols) - 1, c) != std::end(kSymbols) - 1;
}

// `word` must be given in lower case, as only the text is lowered. Near the end of the text mid()
// returns fewer bytes, which then compare unequal, so callers need no bound check.
bool startsWithNoCase(const QByteArray& text, qsizetype at, const char* word)
{
    const QByteArray w(word);
    return text.mid(at, w.size()).toLower() == w;
}

} // namespace models_styler_detail

using namespace models_styler_detail;

ModelsStyling StyleModelsText(const QByteArray& text)
{
    ModelsStyling out;
    out.Styles.assign(size_t(text.size()), msDefault);
    const qsizetype n = text.size();
    bool inComment = false, inDisabled = false;
    int level = 0, lineStartLevel = 0;
    out.FoldLevels.push_back(0);
    // Closes the header flag of one line and opens the level of the next. "if a then", "b" and
    // "endif" on three lines give the levels 0, 1, 1 and the headers true, false, false.
    auto endLine = [&] {
        out.FoldHeaders.push_back(level > lineStartLevel);
        lineStartLevel = level;
        out.FoldLevels.push_back(level);
    };
    qsizetype i = 0;
    while (i < n) {
        const char c = text.at(i);
        // Line ends come before the region checks, so lines inside a comment or a disabled part
        // get their fold entries too. "\r\n" is taken as one end, otherwise it would count as two
        // lines.
        if (c == '\r' || c == '\n') {
            out.Styles[size_t(i)] = inComment ? msComment : inDisabled ? msDisabled : msSymbol;
            if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n') {
                out.Styles[size_t(i + 1)] = out.Styles[size_t(i)];
                ++i;
            }
            ++i;
            endLine();
            continue;
        }
        // Inside a disabled part quotes, comments and fold words are passed over, so the level
        // stays put. Without $enable the rest of the text is disabled.
        if (inDisabled) {
            if (startsWithNoCase(text, i, "$enable")) {
                std::fill_n(out.Styles.begin() + i, 7, msDisabled);
                i += 7;
                inDisabled = false;
                continue;
            }
            out.Styles[size_t(i++)] = msDisabled;
            continue;
        }
        if (inComment) {
            // The word must stand alone: "endcomment2" leaves the comment open. The level needs no
            // lower bound here, because the opening word raised it and nothing inside a comment
            // changes it.
            if (startsWithNoCase(text, i, "endcomment") && (i == 0 || !isWordPart(text.at(i - 1))) &&
                (i + 10 >= n || !isWordPart(text.at(i + 10)))) {
                std::fill_n(out.Styles.begin() + i, 10, msComment);
                i += 10;
                inComment = false;
                --level;
                continue;
            }
            out.Styles[size_t(i++)] = msComment;
            continue;
        }
        // The line end is left for the branch above, which counts the line. inComment stays false,
        // so this kind of comment ends with its line.
        if (c == '-' && i + 1 < n && text.at(i + 1) == '-') {
            while (i < n && text.at(i) != '\r' && text.at(i) != '\n')
                out.Styles[size_t(i++)] = msComment;
            continue;
        }
        if (c == '$' && startsWithNoCase(text, i, "$disable")) {
            std::fill_n(out.Styles.begin() + i, 8, msDisabled);
            i += 8;
            inDisabled = true;
            continue;
        }
        // An unclosed quote stops before the line end, so it cannot colour the lines after it.
        if (c == '\'' || c == '"') {
            qsizetype j = i + 1;
            while (j < n && text.at(j) != c && text.at(j) != '\n' && text.at(j) != '\r')
                ++j;
            if (j < n && text.at(j) == c)
                ++j;
            std::fill(out.Styles.begin() + i, out.Styles.begin() + j, msQuote);
            i = j;
            continue;
        }
        if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(text.at(i + 1)))) {
            qsizetype j = i;
            while (j < n && (isDigit(text.at(j)) || text.at(j) == '.'))
                ++j;
            // The exponent is taken only when a digit follows: "1.5e-3" is one number, while in
            // "2else" the number stops after 2 and "else" is read as a word.
            if (j < n && (text.at(j) == 'e' || text.at(j) == 'E')) {
                qsizetype k = j + 1;
                if (k < n && (text.at(k) == '+' || text.at(k) == '-'))
                    ++k;
                if (k < n && isDigit(text.at(k))) {
                    j = k;
                    while (j < n && isDigit(text.at(j)))
                        ++j;
                }
            }
            std::fill(out.Styles.begin() + i, out.Styles.begin() + j, msNumber);
            i = j;
            continue;
        }
        if (isWordStart(c)) {
            qsizetype j = i;
            while (j < n && isWordPart(text.at(j)))
                ++j;
            const QByteArray word = text.mid(i, j - i).toLower();
            if (word == "comment") {
                std::fill(out.Styles.begin() + i, out.Styles.begin() + j, msComment);
                inComment = true;
                ++level;
                i = j;
                continue;
            }
            uint8_t style = msDefault;
            if (inList(word, std::begin(kModelsKeywords), std::end(kModelsKeywords)))
                style = msKeyword;
            else if (inList(word, std::begin(kModelsFunctions), std::end(kModelsFunctions)))
                style = msFunction;
            // A closing word without an opening one leaves the level at 0 instead of making it
            // negative. An "if" and its "endif" on one line cancel out, so that line is no header.
            if (inList(word, std::begin(kFoldStarts), std::end(kFoldStarts)))
                ++level;
            else if (inList(word, std::begin(kFoldEnds), std::end(kFoldEnds)))
                level = std::max(level - 1, 0);
            std::fill(out.Styles.begin() + i, out.Styles.begin() + j, style);
            i = j;
            continue;
        }
        out.Styles[size_t(i++)] = isModelsSymbol(c) ? msSymbol : msDefault;
    }
    // The last line has no line end to close it. Empty text still gives one level of 0 and one
    // false header.
    out.FoldHeaders.push_back(level > lineStartLevel);
    return out;
}

} // namespace rz
