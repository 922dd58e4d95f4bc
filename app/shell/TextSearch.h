#pragma once
// Find and replace in a plain text as the text editor does them: down from
// the end of the selection or up from its start, with or without letter
// case, and whole words only when asked (a word is bounded by anything but
// ASCII letters and digits and characters above code 255).
#include <QString>

namespace rz {

struct TextSearchOptions {
    bool Down = true;
    bool MatchCase = false;
    bool WholeWord = false;
};

// The text being searched and its selection (0-based start, length).
struct TextSelection {
    QString Text;
    int SelStart = 0;
    int SelLength = 0;
};

class TextSearch {
public:
    // The start of the next occurrence of `what`, or -1.
    static int FindFrom(const QString& text, const QString& what, int selStart, int selLength,
                        const TextSearchOptions& o);
    // Selects the next occurrence; false (selection unchanged) when none.
    static bool Find(TextSelection& t, const QString& what, const TextSearchOptions& o);
    // With a non-empty replacement: the selection collapses, the next
    // occurrence is replaced and the caret stands after the replacement.
    // False when nothing was replaced.
    static bool ReplaceNext(TextSelection& t, const QString& what, const QString& with, const TextSearchOptions& o);
    // Replaces until no occurrence is left; the number replaced.
    static int ReplaceAll(TextSelection& t, const QString& what, const QString& with, const TextSearchOptions& o);
};

} // namespace rz
