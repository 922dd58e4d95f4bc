// The designed filter network as a block of the engine's branch cards: three
// phase branches per filter branch between two buses, or one branch per
// filter branch behind a homopolar transformer of three single-phase units.
#pragma once

#include <string>
#include <vector>

namespace pp {

// One series R-L-C branch: ohm, mH, and µF with 0 meaning no capacitor.
struct FilterBranch {
    double R = 0, L = 0, C = 0;
};

struct FilterCardRequest {
    bool homopolar = false;
    std::string BUS1, BUS2; // node names, 6 characters each as read
    double FREF = 0;        // Hz; above 0 the cards carry ohm and µS at FREF
    std::string FILENAME;   // the scan's plot file; 12 characters are written
};

// The whole text of filterNN.pch.
std::string filterCardText(const std::vector<FilterBranch>& branches, const FilterCardRequest& r);

} // namespace pp
