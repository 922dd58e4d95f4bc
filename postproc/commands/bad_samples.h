// Samples that are not finite numbers (NaN or infinite) in the curve store.
// A file from elsewhere may hold them; every reading, analysis and export
// names the first one rather than passing it on as a value.
#pragma once

#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <optional>
#include <span>
#include <string>

namespace pp {

struct BadSample {
    int var = 0;   // variable from 1; 0 for the abscissa itself
    int point = 0; // point from 1
};

// The first non-finite sample of the listed variables (every variable when
// `vars` is empty), by point, then by variable; the abscissa is tested first.
std::optional<BadSample> firstBadSample(const Session& s, std::span<const int> vars = {});

// "variable 2 (BUSA-BUSB) is not a number at t = 1.000000E-03 s", the
// name as the legends give it, the time as the file holds it.
std::string badSampleText(const Session& s, const BadSample& b);

// The reading notice: empty when every sample is finite.
std::string badSampleNotice(const Session& s);

// Refuses an export that would write a sample that is not a number: prints
// why and returns false; true when every sample of `vars` is finite.
bool exportableSamples(Session& s, Console& con, std::span<const int> vars, const char* what);

} // namespace pp
