#pragma once
// The protective relay models run natively: distance relays with
// quadrilateral and circular zones, definite- and inverse-time overcurrent,
// two-stage under- and overvoltage, a four-band frequency relay, a
// directional earth-fault relay and three differential relays. Each writes
// a trip latch and three trip levels, and keeps a table of its measuring
// quantities that goes into the drawn model's write text after the run.
#include "solver/elements/scripts/SolverCustomScript.h"

#include <array>
#include <string>
#include <vector>

namespace rz::solver {

class TSolverRelays : public TSolverCustomScript {
public:
    enum : uint8_t {
        kNone = 0, k51 = 25, k51I = 26, k21P = 27, k21C = 28, k27 = 29, k59 = 30, k67N = 31, k81 = 32, k87L = 33,
        k87T = 34, k87TT = 35
    };

    TSolverRelays(TRunContext& run, const TDrawnData& comp);
    const char* ClassName() const override { return "TSolverRelays"; }

    std::array<int32_t, 3> TripLevels{};
    bool BlockUsed = false;
    bool NotTripped = true;
    int32_t RecCount = 0;
    int32_t BlockPos = -1;
    int32_t DownSample = 1;
    double TStart = 0;
    double SideFactor = 1;
    double SideShift = 0;
    double Omega = 0;
    double SamplesPerCycle = 0;
    std::array<double, 2> ZeroSeqV{};
    std::array<double, 2> ZeroSeqI{};
    double DirTimer = 0;
    double OverTimer = 0;
    double VnomPh = 0;
    double Pick1 = 0;
    double Pick2 = 0;
    std::array<double, 8> SampleOffsets{};
    std::array<bool, 9> ZoneFlags{};
    std::array<double, 12> Timers{};
    std::array<double, 3> LongestTimer{};
    std::array<double, 3> Restraint{};
    std::array<double, 3> Differential{};
    std::array<double, 3> PrevDifferential{};
    std::array<double, 9> WindingCoeffs{};
    std::array<std::array<double, 2>, 3> ZoneCenters{};
    std::vector<std::vector<float>> RecTable;
    // The directional earth-fault relay's over-current time has run out.
    bool Started = false;

    // Data that would divide by zero stop the set-up, naming the component
    // and the item.
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix&, TCVector&, double, bool) override { return false; }
    void InitFromPhasors(const TCVector&, double, double) override {}
    bool RunStep(bool first, double t, double dt, double stepEnd, double fraction) override;
    void StoreResults(int runNo) override;

    // The record table as StoreResults hands it over.
    std::string RecordText() const;
    // The block terminal has a number in the signal vector and its signal
    // is above 0.
    bool BlockActive() const;
    static double EdgeSide(double px, double py, double ax, double ay, double bx, double by);

private:
    void checkData(int item, bool positive) const;
    void distancePhase(int p);
    void overcurrentPhase(int p);
    void voltagePhase(int p);
    void frequencyPhase(int p);
    void earthFault(double t);
    void phasorDifferential(int p);
    void instantaneousDifferential(double t);
    double threshold(double r) const;
    bool insideZone(int zone, double r, double x) const;
    std::vector<float> record(double t) const;
    // The trip latch and the levels (or the earth-fault relay's start) on
    // the outputs.
    void publish();

    // The line differential relay: side 2's twelve phasor inputs (inputs 12
    // to 23) as they were TDELAY before, when side 1's arriving phasors were
    // measured.
    void holdSideTwo();
    std::array<double, 12> heldSideTwo_{};
    bool sideTwoFilled_ = false;

    std::vector<std::string> itemNames_;
    // The instantaneous differential relay: per phase the last time its
    // differential current stood beyond the threshold.
    std::array<double, 3> lastOperate_{};
};

} // namespace rz::solver
