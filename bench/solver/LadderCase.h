#pragma once
// The RLC ladder the solver is measured on, as the two programs read it: a
// project file for rz-solve and an input deck for ngspice. Section k is R
// from A(k-1) to Mk, L from Mk to Ak and C from Ak to ground, fed by a
// 50 Hz source at A0; one output, the far end's voltage.
#include <filesystem>

namespace rzbench {

struct LadderCase {
    int sections = 1000; // two nodes each
    int steps = 1000;
    double dt = 1e-6;
    double r = 0.05, l = 1e-4, c = 1e-8; // Ohm, H, F
    // The source starts at zero on a network at rest, as the deck's run
    // does; otherwise the run starts from the phasor steady state.
    bool fromRest = false;
};

// The project, its components taken from the standard library `library`
// (Rorazod.scl); written as `file`.
void WriteLadderProject(const LadderCase& lc, const std::filesystem::path& library, const std::filesystem::path& file);

// The ngspice deck of the same ladder: the same step as its largest, the
// same end time, from rest, keeping the far end's voltage alone as the
// project records it alone.
void WriteLadderDeck(const LadderCase& lc, const std::filesystem::path& file);

// A square mesh of side x side nodes: a resistor between every two
// neighbours and a capacitor from every node to ground, fed by a 50 Hz
// source at one corner, from rest; one output, the opposite corner's
// voltage. Its matrix fills in as a two-dimensional grid does, where the
// ladder's does not.
struct MeshCase {
    int side = 45;
    int steps = 1;
    double dt = 1e-6;
    double r = 0.05, c = 1e-8; // Ohm, F
    int Nodes() const { return side * side; }
};

void WriteMeshProject(const MeshCase& mc, const std::filesystem::path& library, const std::filesystem::path& file);
void WriteMeshDeck(const MeshCase& mc, const std::filesystem::path& file);

} // namespace rzbench
