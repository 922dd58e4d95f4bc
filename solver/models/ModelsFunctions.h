#pragma once
// The built-in names of the MODELS language, in their fixed order.
#include "numerics/NumberText.h"
#include "solver/models/ModelsTables.h"
#include "solver/models/ModelsTokens.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace rz::models {

// Indices of the entries the compiler and evaluator know by position.
enum TBuiltin : int32_t {
    fnRANDOM = 0, fnHISTDEF, fnLAPLACE, fnCLAPLACE, fnZFUN, fnCZFUN, fnDELAY, fnDERIV, fnDERIV2, fnPREVVAL,
    fnPREDVAL, fnPREDTIME, fnBACKVAL, fnBACKTIME, fnHISTVAL, fnWRITE, fnWRITE1, fnWRITE2, fnFOREIGN, fnSUM,
    fnDERIVPOL, fnDIFFEQ, fnCDIFFEQ, fnINTEGRAL, fnABS
};
inline constexpr int32_t kBuiltinCount = 63;
// The arguments a built-in function's callback receives at most.
inline constexpr int16_t kMostArguments = 6;

// Appends the 63 entries in order.
void RegisterFunctions(TFunctions& functions);

// The language's truth: every value above zero is true.
inline bool IsTrue(double x) { return !(x <= 0); }

// Equality to a relative 1e-12, or an absolute 1e-12 near zero.
inline bool Equal(double a, double b) {
    return std::fabs(a - b) <= std::max(1e-12 * std::min(std::fabs(a), std::fabs(b)), 1e-12);
}

// A number as the messages give it, "%.15g".
inline std::string Num(double x) { return numtext::Number(x, {15}); }

// An index as the messages give it: a whole number as such, anything else
// (beyond any index, or no number) as Num does.
inline std::string IndexText(double x) {
    if (x == std::trunc(x) && std::fabs(x) < 1e15)
        return std::to_string(static_cast<int64_t>(x));
    return Num(x);
}

// An index is a whole number (to the tolerance of =): a rounded 1.5 would
// reach an element the text does not name. A value beyond every index is
// left to the bounds check.
inline void CheckWholeIndex(double x, const std::string& name, const std::string& model)
{
    if (std::isfinite(x) && std::fabs(x) < 1e15 && !Equal(x, std::nearbyint(x)))
        throw EParserError("Index " + Num(x) + " of array " + name.substr(0, name.find('[')) +
                           " is not a whole number in Model " + model);
}

} // namespace rz::models
