// Harmonic source cards of one analysed curve: a punch file of the engine's
// cosine-source cards, one per harmonic whose amplitude stands out from the
// largest one by more than the threshold.
#pragma once

#include <string>
#include <vector>

namespace pp {

class Console;

struct SourceCards {
    int NH = 0;              // harmonics 1..NH-1 are considered
    double THRES = 0;        // relative threshold
    double FREQFR = 50;      // fundamental frequency, Hz
    double t0 = 0, t1 = 0;   // analysed window, seconds; its phases are of the time from t0
    std::string legend;      // curve name (15); its first 6 characters name the node
    int kind = 1;            // -1 current source (branch current), 1 otherwise
    int counter = 1;         // numbers the file: hsourcNN.pch, hsourNNN.pch from 100 on
    int NOLOG = 0;
    std::string FILENAME;    // the plot file (254)
};

// Base name of the card file of `counter` (hsourc07, hsour123, hsour1000).
std::string cardFileBase(int counter);

// The whole file text.
std::string sourceCardText(const std::vector<double>& HARMAMP, const std::vector<double>& HARMPHS,
                           const SourceCards& c);

// Writes the file (whole or not at all) and reports it. Returns its name,
// empty when it could not be written.
std::string HSOURCE(Console& con, const std::vector<double>& HARMAMP, const std::vector<double>& HARMPHS,
                    const SourceCards& c);

} // namespace pp
