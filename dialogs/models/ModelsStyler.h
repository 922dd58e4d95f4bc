#pragma once
// Colouring and folding of MODELS text without widgets: a style for every
// byte and a fold level for every line, for the editor's lexer to hand on.
#include <QByteArray>

#include <cstdint>
#include <vector>

namespace rz {

enum ModelsStyle : uint8_t {
    msDefault = 0,
    msComment = 1,   // "--" lines, comment .. endcomment
    msNumber = 2,
    msKeyword = 3,
    msFunction = 4,
    msQuote = 5,     // '...' and "..."
    msSymbol = 6,
    msDisabled = 7,  // $DISABLE .. $ENABLE
};

struct ModelsStyling {
    std::vector<uint8_t> Styles;  // one per byte of the text
    std::vector<int> FoldLevels;  // per line: the depth of open regions at its start
    std::vector<bool> FoldHeaders;  // per line: it opens more regions than it closes
};

// Styles the whole 8-bit text (lines end with '\n', "\r\n" or '\r').
ModelsStyling StyleModelsText(const QByteArray& text);

} // namespace rz
