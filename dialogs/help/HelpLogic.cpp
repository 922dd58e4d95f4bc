/*
 * Finds the next match in either direction with one forward search: for an upward search both
 * strings are reversed and the hit is converted back to a position in the box.
 */
#include "dialogs/help/HelpLogic.h"

#include <algorithm>

namespace rz {

namespace help_logic_detail {

// An accented letter such as é (code 233) counts as a delimiter here.
bool isHelpWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u > 255;
}

} // namespace help_logic_detail

std::optional<FoundRange> FindText(const QString& boxText, int caret, int selLength, const QString& search,
                                   const FindOptions& o)
{
    if (search.isEmpty())
        return std::nullopt;
    QString t = boxText;
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString s = search;
    const int len = int(t.size());
    int start;  // 1-based
    if (o.Down) {
        start = caret + selLength + 1;
    } else {
        std::reverse(t.begin(), t.end());
        std::reverse(s.begin(), s.end());
        // Upward example: "abcabc" with caret 3, no selection and search "bc" gives start 4; the
        // reversed "cb" is found at p = 3, so `at` = 6 - 4 - 2 + 1 = 1.
        start = len + selLength - caret + 1;
    }
    if (!o.MatchCase) {
        // One character for one, so that positions stay those of the box.
        for (QChar& c : t)
            c = c.toUpper();
        for (QChar& c : s)
            c = c.toUpper();
    }
    int from = std::max(start, 1) - 1;
    for (;;) {
        if (from > len)
            return std::nullopt;
        const qsizetype p = t.indexOf(s, from);
        if (p < 0)
            return std::nullopt;
        const qsizetype after = p + s.size();
        const bool rejected = o.WholeWord && ((p > 0 && help_logic_detail::isHelpWordChar(t.at(p - 1))) ||
                                              (after < len && help_logic_detail::isHelpWordChar(t.at(after))));
        if (!rejected) {
            const int p1 = int(p) + 1;
            const int at = o.Down ? p1 - 1 : len - p1 - int(s.size()) + 1;
            return FoundRange{at, int(s.size())};
        }
        // Goes on behind the rejected match; `search` is not empty, so `from` grows and the loop
        // ends.
        from = int(after);
    }
}

} // namespace rz
