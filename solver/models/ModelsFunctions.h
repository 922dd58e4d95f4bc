#pragma once
// The built-in names of the MODELS language, in their fixed order.
#include "solver/models/ModelsTables.h"

namespace rz::models {

// Indices of the entries the compiler and evaluator know by position.
enum TBuiltin : int32_t {
    fnRANDOM = 0, fnHISTDEF, fnLAPLACE, fnCLAPLACE, fnZFUN, fnCZFUN, fnDELAY, fnDERIV, fnDERIV2, fnPREVVAL,
    fnPREDVAL, fnPREDTIME, fnBACKVAL, fnBACKTIME, fnHISTVAL, fnWRITE, fnWRITE1, fnWRITE2, fnFOREIGN, fnSUM,
    fnDERIVPOL, fnDIFFEQ, fnCDIFFEQ, fnINTEGRAL, fnABS
};
inline constexpr int32_t kBuiltinCount = 63;

// Appends the 63 entries in order.
void RegisterFunctions(TFunctions& functions);

} // namespace rz::models
