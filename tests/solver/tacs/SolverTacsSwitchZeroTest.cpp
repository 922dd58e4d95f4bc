// A switch driven by a control signal and without GIFU (SW_TACS, and the
// older TACSSWIT) interrupts its current at the first zero after the signal
// went: a 20 A, 50 Hz current whose zero falls on a grid point or a small
// part of a step after it opens there, not one or more half periods later.
// The oracle is the zero of the analytic current.
#include "TacsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

namespace solver_tacs_switch_zero_test {

using namespace tacstest;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDt = 1e-4;
constexpr double kOff = 7.3e-3; // the signal goes at a grid point
constexpr int kGrid = 90;       // the zero falls this many steps in, plus a part of a step

// The time of the first line of the log that tells the switch opened; NaN
// without.
double OpeningTime(const std::string& log) {
    const std::string key = "change state to 0 at ";
    const auto at = log.find(key);
    if (at == std::string::npos)
        return std::nan("");
    return std::stod(log.substr(at + key.size()));
}

} // namespace

TEST(ControlledSwitchZero, OpensAtTheFirstCurrentZeroAfterItsSignal) {
    for (const char* support : {"SW_TACS", "TACSSWIT"}) {
        for (const double part : {0.0, 3e-5, 2e-4, 0.5}) {
            TacsNet n;
            n.Block("DC_01", {1, 0, kOff}, {"G"});
            const bool gifu = std::string(support) == "SW_TACS";
            drawn::SupportDef def{{"Closed"}, {{"From", 1}, {"To", 1}, {"Control", 1}}};
            if (gifu)
                def.data.push_back("GIFU");
            TRorazodComp* sw = n.Other(support, drawn::kSwitch, def);
            sw->SetDataValue(1, 1);
            if (gifu)
                sw->SetDataValue(2, 0);
            drawn::DrawnCircuit::Name(sw, 1, "N2");
            drawn::DrawnCircuit::Name(sw, 3, "G");
            // 100 V behind 5 Ω: i = 20 cos(ωt + φ), its zero at tz.
            const double tz = (kGrid + part) * kDt;
            const double w = 2 * kPi * 50;
            const double phi = std::remainder(kPi / 2 - w * tz, 2 * kPi);
            std::ostringstream net;
            net.precision(17);
            net << "freq 50\nV N1 0 100 " << phi * 180 / kPi << " 50 -1\nR N1 N2 5\n";
            ASSERT_TRUE(n.Run(kDt, 0.03, {}, net.str())) << n.error;
            ASSERT_FALSE(n.run->Failed) << n.run->Log();
            // The zero before the signal went is 10 ms earlier.
            ASSERT_LT(tz - 0.01, kOff);
            const double opened = OpeningTime(n.run->Log());
            EXPECT_NEAR(opened, tz, 1e-8) << support << " zero " << part << " of a step after the grid\n"
                                          << n.run->Log();
        }
    }
}

} // namespace solver_tacs_switch_zero_test
