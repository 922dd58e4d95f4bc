#pragma once
// The RLC ladder the solver is measured on, as the two programs read it: a
// project file for rz-solve and an input deck for ngspice. Section k is R
// from A(k-1) to Mk, L from Mk to Ak and C from Ak to ground, fed by a
// 50 Hz source at A0; one output, the far end's voltage.
#include <filesystem>
#include <string>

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

// A square mesh of side × side nodes: an inductor between neighbours in
// each row and column, a capacitor from every node to ground, fed by a
// 50 Hz source at the first corner; one output, the opposite corner's
// voltage. Both programs see the same nodes. (No resistors to ground: with
// them the project of a 100,000-node mesh holds an entry larger than the
// project reader takes.)
struct MeshCase {
    int side = 100;
    int steps = 10000;
    double dt = 1e-6;
    double l = 1e-4, c = 1e-8; // H, F
    int Nodes() const { return side * side; }
};

// The mesh as a project, from rest, as WriteLadderProject does the ladder.
void WriteMeshProject(const MeshCase& mc, const std::filesystem::path& library, const std::filesystem::path& file);
// The mesh as an ngspice deck, from rest, keeping the one probed voltage.
void WriteMeshDeck(const MeshCase& mc, const std::filesystem::path& file);

} // namespace rzbench
