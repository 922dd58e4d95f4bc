#pragma once
// The punch text of a JMarti line model read back: per mode its branch card,
// the fit of its characteristic impedance and that of its propagation, then
// the transformation, as the fit inside the program writes it and the
// engine punches it. The built-in solver runs the model from it, and the
// gate of the models the engine makes checks it.
#include <string>
#include <vector>

namespace rz {

// One mode of a JMarti model text.
struct TJMartiMode {
    double K0 = 0;
    std::vector<double> ZcResidues, ZcPoles; // poles as used (file values negated)
    double Tau = 0;
    std::vector<double> AResidues, APoles;
};

struct TJMartiModel {
    std::vector<TJMartiMode> Modes;
    // Row by row, n x n; empty when the text carries no transformation.
    std::vector<double> TiRe, TiIm;
};

// Reads the model text of `phases` modes: per mode one branch card, the Zc
// fit (count in columns 1-8, k0 in 9-40, then residues and poles three to
// a line in 26-column fields, at least one line each) and the A fit (tau in
// place of k0); then, unless the text ends there, the transformation: per
// row its real parts and then its imaginary parts, six to a line in
// 12-column fields. Throws std::runtime_error with the line number for a
// count the lines left cannot hold, a field that is no number or a block
// that begins and does not read whole.
TJMartiModel ParseJMartiModel(const std::string& text, int phases);

} // namespace rz
