#pragma once
// The help window's search without widgets.
#include <QString>

#include <optional>

namespace rz {

struct FindOptions {
    bool Down = true;
    bool MatchCase = false;
    bool WholeWord = false;
};

struct FoundRange {
    int Start = 0;  // 0-based position in the box's text
    int Length = 0;
};

// Searches the box's plain text (line breaks one character each) from the
// selection (caret = its start, selLength its length): downwards after the
// selection, upwards ending as many characters before the selection's start
// as the selection is long. Whole words are delimited by anything but the
// letters, the digits and characters above code 255.
std::optional<FoundRange> FindText(const QString& boxText, int caret, int selLength, const QString& search,
                                   const FindOptions& options);

} // namespace rz
