#pragma once
// What a model text declares of its terminals: the names of its INPUT and
// OUTPUT items, their index ranges and the default an input declares. The
// script elements run the library's models natively and read only this of
// their texts: which drawn terminal is an input of the model, and what it
// reads when nothing drives it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rz::solver {

struct TDeclaredTerminal {
    std::string Name; // upper case, without its range
    bool Output = false;
    int32_t Low = 0, High = 0; // 0, 0 for a name without range
    // Whether a default is declared, and per element its value where it is
    // a number (an expression the header cannot evaluate gives none).
    bool HasDefault = false;
    std::vector<std::optional<double>> Defaults;
};

// The INPUT and OUTPUT items of the text's declaration part, in order; empty
// when the text has none or is no model text. Reads the text once, up to
// its INIT or EXEC.
std::vector<TDeclaredTerminal> ReadDeclaredTerminals(std::string_view text);

} // namespace rz::solver
