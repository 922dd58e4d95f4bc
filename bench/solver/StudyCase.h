#pragma once
// A realistic study for the built-in solver: a 400 kV network fed at one
// bus, `feeders` feeders of `sections` three-phase overhead line sections
// each behind its own closed breaker, a 400/132 kV transformer bank with its
// load at every fifth bus, a fault from phase A of one bus to ground, and a
// voltage probe at the end of every feeder. The lines share one tower and
// differ in length (10 to 29 km); their models are made inside the program
// (`internal`) or, as drawn, by the engine, which the built-in solver
// never uses.
#include <filesystem>

namespace rzbench {

struct StudyCase {
    int feeders = 10;
    int sections = 20;
    // 0 Bergeron, 2 JMarti (fitted over frequency).
    int modelType = 0;
    // "Internal calculation" of every line/cable section.
    bool internal = true;
    double dt = 1e-5;
    double tmax = 0.1;
    double faultAt = 0.03;
    // Simulations of the series (a statistical study's runs).
    int simulations = 1;

    int Lines() const { return feeders * sections; }
    int Transformers() const { return feeders * (sections / 5); }
    // Source, breakers, lines, transformers, loads, fault, probes.
    int Components() const { return 1 + 2 * Lines() + 2 * Transformers() + 1 + feeders; }
    int Steps() const;
};

// The project, its components from the standard library `library`
// (Rorazod.scl); written as `file` (.qcp).
void WriteStudyProject(const StudyCase& sc, const std::filesystem::path& library, const std::filesystem::path& file);

} // namespace rzbench
