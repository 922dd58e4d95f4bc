/*
 * Finds and replaces text relative to a selection, in either direction. FindFrom does the
 * searching without changing anything; Find moves the selection to its result, ReplaceNext builds
 * on Find, and ReplaceAll repeats ReplaceNext from wherever the caret stands, without wrapping
 * round.
 */
#include "app/shell/TextSearch.h"

#include <algorithm>

namespace rz {

namespace textsearch {

bool isWordPart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u > 255;
}

// Either end of the text counts as a boundary. In "cat concat" the "cat" at 0 passes, while the
// one at 7 fails because an "n" stands before it.
bool boundedAt(const QString& text, int at, int length)
{
    const bool before = at == 0 || !isWordPart(text[at - 1]);
    const bool after = at + length >= text.size() || !isWordPart(text[at + length]);
    return before && after;
}

QString reversed(const QString& s)
{
    QString r = s;
    std::reverse(r.begin(), r.end());
    return r;
}

} // namespace textsearch

int TextSearch::FindFrom(const QString& text, const QString& what, int selStart, int selLength,
                         const TextSearchOptions& o)
{
    if (what.isEmpty())
        return -1;
    const int n = int(text.size());
    selStart = std::clamp(selStart, 0, n);
    selLength = std::clamp(selLength, 0, n - selStart);
    const QString hay = o.MatchCase ? text : text.toUpper();
    const QString needle = o.MatchCase ? what : what.toUpper();
    const int len = int(needle.size());
    if (o.Down) {
        for (int from = selStart + selLength;;) {
            const int at = int(hay.indexOf(needle, from));
            if (at < 0)
                return -1;
            if (!o.WholeWord || textsearch::boundedAt(text, at, len))
                return at;
            // Moves on by one character, not by the whole length, so that an overlapping
            // occurrence is tried too.
            from = at + 1;
        }
    }
    // Upward: the reversed text searched from just before the selection.
    const QString rhay = textsearch::reversed(hay), rneedle = textsearch::reversed(needle);
    // Index n - selStart in the reversed text is the character just before the selection. For
    // "abc" in "abcabc" with selStart 3, the search from 3 hits at 3, and 6 - 3 - 3 gives the
    // start 0.
    for (int from = n - selStart;;) {
        const int at = int(rhay.indexOf(rneedle, from));
        if (at < 0)
            return -1;
        const int start = n - at - len;
        if (!o.WholeWord || textsearch::boundedAt(text, start, len))
            return start;
        from = at + 1;
    }
}

bool TextSearch::Find(TextSelection& t, const QString& what, const TextSearchOptions& o)
{
    const int at = FindFrom(t.Text, what, t.SelStart, t.SelLength, o);
    if (at < 0)
        return false;
    t.SelStart = at;
    t.SelLength = int(what.size());
    return true;
}

bool TextSearch::ReplaceNext(TextSelection& t, const QString& what, const QString& with, const TextSearchOptions& o)
{
    if (with.isEmpty())
        return false;
    // Collapsing to the start lets a downward search hit the selected occurrence itself, so a Find
    // followed by ReplaceNext replaces what was found.
    t.SelLength = 0;
    if (!Find(t, what, o))
        return false;
    t.Text.replace(t.SelStart, t.SelLength, with);
    t.SelStart += int(with.size());
    t.SelLength = 0;
    return true;
}

int TextSearch::ReplaceAll(TextSelection& t, const QString& what, const QString& with, const TextSearchOptions& o)
{
    int count = 0;
    // The caret ends up beyond each replacement in the search direction, so inserted text is not
    // searched again: "a" to "aa" in "aba", downward from 0, stops after 2 replacements with
    // "aabaa".
    while (ReplaceNext(t, what, with, o)) {
        ++count;
        // Upward, the caret goes back before the replaced text.
        if (!o.Down)
            t.SelStart -= int(with.size());
    }
    return count;
}

} // namespace rz
