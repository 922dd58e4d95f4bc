// Shaft loss of life: a torque curve turned into shear stress, the relative
// extremes of the stress history, cycles counted by rainflow, and each
// cycle's damage from an S-N curve with a mean-stress correction, summed by
// Miner's rule (SHAFT, RAINFLOW, FATIGA).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pp {

class Console;

// The eight lines of a shaft data file, as read.
struct ShaftData {
    std::string section; // 6 characters
    std::string units;   // "METRIC " or "ENGLISH" (7); anything else keeps the values as they are
    double SA = 0, DE = 0, DI = 0, KT = 0, KR = 0, KS = 0;
};

// Reads the data file; nothing (and `why` says it) when a line is missing or
// a number does not read, or when the diameters leave no section.
std::optional<ShaftData> readShaftData(const std::filesystem::path& path, std::string& why);

// The report's name: the data file's stem and ".out".
std::string shaftOutputName(const std::string& dataName);

// Shear stress in kpsi per MN m of torque; DE and DI in metres.
double stressFactor(double DE, double DI);

// The relative extremes of C * T. The start of T is flattened to T(1) as
// the search needs it. False when the history lacks the extremes the steps
// need (it never leaves the band round T(1), or has no turning point).
bool shaftExtremes(std::vector<double>& T, double C, std::vector<double>& E);

// Rainflow counting: the means S and amplitudes R of the counted cycles; E
// is rearranged. The residue of a scan that finds no cycle is not counted.
void RAINFLOW(std::vector<double>& E, std::vector<double>& S, std::vector<double>& R);

// Cycles to failure of amplitude a (kpsi) against the corrected endurance
// limit Se and ultimate Su, with K the total reduction factor; 0 when the
// cycle causes no fatigue.
double cyclesToFailure(double a, double Se, double Su, double K);

struct Damage {
    double D = 0;        // Miner's sum
    int noFatigue = 0;   // cycles below the reduced endurance limit
    int breaking = 0;    // number of the cycle that breaks the shaft, 0 for none
};
// SA in kpsi.
Damage fatigueDamage(double SA, double K, const std::vector<double>& S, const std::vector<double>& R);

// The whole study on the values of one curve; kfile 1 takes the answers
// from the command file. The report goes to the screen, the log and the
// output file beside the data file.
void SHAFT(Console& con, std::vector<double> T, int kfile);

} // namespace pp
