// Every member of the standard library that the built-in solver runs, with
// data a user would type, in a small circuit of sources and resistors: its
// recorded columns (the member's own currents and voltages, named by its
// terminals, and the voltages of its nodes) against an independent
// computation of its own data (tests/tools/library_ref.py: the member read
// by the library's description of its items, the circuit solved as a
// descriptor system). Family by family in tables; a member without such a
// check is named in the output with the reason, and every member of the
// archive is in exactly one of the tables. The reference steps its circuit
// on the run's grid; LibraryConvergence holds a member of each family to
// the continuous solution instead, at two steps.
#include "tests/library/MemberTypedData.h"
#include "tests/library/LibraryRunFixture.h"
#include "tests/library/ReferenceScript.h"

#include "model/components/Probe.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace library_physics_test {

using namespace librun;

namespace {

// A member of the library with the data typed over its defaults.
struct Feed {
    const char* member;
    std::map<int, double> data;
};

// One member's check: the role of each drawn node in the harness, the data
// typed over the member's defaults, and how closely the columns agree.
//   S  fed: a source on in the steady state behind 5 ohm and one switched
//      on at t = 0 behind 20 ohm, on every phase
//   T  fed by the switched source alone
//   E  fed by the source on in the steady state alone
//   R  loaded: 50 ohm to ground on every phase
//   N  a star point: 10 ohm to ground
//   G  ground
//   I  an inner node the member names itself
//   c  the control signal CTL of the check's control source
//   K  loaded as R, its name CTL the control signal's as well
//   D  fed as S, its voltage also recorded as a control signal
struct Check {
    const char* member;
    const char* roles;
    std::map<int, double> data;
    // Relative to the largest value of the column (or a thousandth of the
    // largest of the case, when that is more).
    double tolerance = 2e-6;
    double dt = 1e-5;
    int steps = 400;
    // The characteristic, x and y by turns.
    std::vector<double> points = {};
    // Control sources whose output is the signal CTL.
    std::vector<Feed> controls = {};
};

struct Family {
    const char* name;
    std::vector<Check> checks;
};

// R 2 ohm, L 5 mH, C 20 uF and their like; every member its own values.
const std::vector<Family>& Families() {
    static const std::vector<Family> families = {
        {"linear branches",
         {
             {"RESISTOR", "SR", TypedData("RESISTOR")},
             {"RINF", "S", TypedData("RINF")},
             {"RLC", "SR", TypedData("RLC")},
             {"RLC_3", "SR", TypedData("RLC_3")},
             {"RLC_F", "SR", TypedData("RLC_F")},
             {"RLC3", "SR", TypedData("RLC3")},
             {"RLC_3X3", "SR", TypedData("RLC_3X3")},
             {"RLCY3", "SN", TypedData("RLCY3")},
             {"RLCD3", "S", TypedData("RLCD3")},
             {"RLC_D3", "S", TypedData("RLC_D3")},
             {"INDUCTOR", "SR", TypedData("INDUCTOR")},
             // Its own current at t = 0, the network solved around it from
             // t = 0 on (the recorded t = 0 included); no source switches
             // at t = 0.
             {"IND_I0", "ER", {{1, 10}, {2, 2}}},
             {"IND_RP", "SR", TypedData("IND_RP")},
             {"CAPACITO", "SR", TypedData("CAPACITO")},
             // The damping resistor is a part of the time loop only: the
             // circuit starts from rest.
             {"CAP_RS", "TR", TypedData("CAP_RS")},
             {"CAP_U0", "TR", {{1, 20}, {2, 30}, {3, -10}, {4, 0.5}}},
             {"PQU", "SR", TypedData("PQU")},
             {"RLC_PHASOR", "SR", TypedData("RLC_PHASOR")},
             {"PQU_PHASOR", "SR", TypedData("PQU_PHASOR")},
         }},
        {"coupled R-L branches",
         {
             {"LINERL_1", "SR", TypedData("LINERL_1")},
             {"LINERL_2", "SSRR", TypedData("LINERL_2")},
             {"LINERL_3", "SR", TypedData("LINERL_3")},
             {"LINERL_4", "SSSSRRRR", {}},
             {"LINERL_5", "SSSSSRRRRR", {}},
             {"LINERL_6", "SRSR", TypedData("LINERL_6")},
             {"LINERL3S", "SR", TypedData("LINERL3S")},
             {"LINESY_3", "SR", TypedData("LINESY_3")},
             {"LINERL6N", "SRSR", TypedData("LINERL6N")},
             {"LINESY_6", "SRSR", TypedData("LINESY_6")},
             {"LINERL6S", "SRSR", TypedData("LINERL6S")},
             // Sequence values: the zero-sequence resistance below the
             // positive one gives negative mutual resistances.
             {"LINERL012", "SR", TypedData("LINERL012")},
             // Full matrices are symmetric (the run gate refuses others).
             {"LINERL3F", "SR", {{1, 2}, {2, 0.5}, {3, 0.2}, {4, 0.5}, {5, 3}, {6, 0.4}, {7, 0.2}, {8, 0.4}, {9, 1},
                                 {10, 5}, {11, 1}, {12, 0.5}, {13, 1}, {14, 6}, {15, 2}, {16, 0.5}, {17, 2},
                                 {18, 7}, {19, 1.5}}},
         }},
        {"PI sections",
         {
             {"LINEPI_1", "SR", TypedData("LINEPI_1")},
             {"LINEPI_2", "SSRR", TypedData("LINEPI_2")},
             {"LINEPI_3", "SR", {}},
             {"LINEPI_4", "SSSSRRRR", {}},
             {"LINEPI_5", "SSSSSRRRRR", {}},
             {"LINEPI3S", "SR", TypedData("LINEPI3S")},
             {"LINEPI6S", "SRSR", TypedData("LINEPI6S")},
             {"PI_CAB3S", "SR", TypedData("PI_CAB3S")},
         }},
        {"ideal and linear transformers",
         {
             {"TRAFO_I", "SGRG", TypedData("TRAFO_I")},
             {"TRAFO_I3", "SGRG", TypedData("TRAFO_I3")},
             {"TRAFO_S", "SGRG", TypedData("TRAFO_S")},
             {"SATTRAFO1", "SGRGRG", TypedData("SATTRAFO1")},
             // An ideal winding: neither resistance nor inductance.
             {"TRAYY_3", "SRGG", TypedData("TRAYY_3")},
             {"TRADD_3", "SR", TypedData("TRADD_3")},
             {"TRAYD_3", "SRG", TypedData("TRAYD_3")},
             {"TRADY_3", "SRG", TypedData("TRADY_3")},
             {"TRAYYD_3", "SRGGR", TypedData("TRAYYD_3")},
         }},
        // Travel times of whole (half) steps; the resistance lumped as the
        // element's help gives it.
        {"distributed lines",
         {
             {"LINEZT_1", "SR", {{1, 1e-4}, {2, 400}, {3, 2e-4}, {4, 50000}, {5, 2}}},
             {"LINEZT_3", "SR", TypedData("LINEZT_3")},
             {"LINEZT6N", "SRSR", TypedData("LINEZT6N")},
             {"LINEZT_9", "SRSRSR", TypedData("LINEZT_9")},
             {"LINEZT_6", "SRSR", TypedData("LINEZT_6")},
             // L' 1.6e-3 mH/m and C' 1e-5 uF/m: 400 ohm and 4 us/km.
             {"LINEZT_1", "SR", {{1, 1e-4}, {2, 1.6e-3}, {3, 1e-5}, {4, 50000}, {5, 0}}},
             {"LINEZT_2", "SSRR", TypedData("LINEZT_2")},
             {"LINEZU_2", "SSRR", TypedData("LINEZU_2")},
             {"LINEZU_3", "SR", TypedData("LINEZU_3")},
         }},
        {"sources",
         {
             {"AC1PH", "R", {{2, 80}, {3, 50}, {4, 30}, {6, -1}}},
             // A1 above zero: the phase is a time in seconds.
             {"AC1PH", "R", {{2, 80}, {3, 50}, {4, 0.001}, {5, 0.4}, {6, 5e-4}, {7, 3e-3}}},
             {"AC1PH", "R", {{1, -1}, {2, 2}, {3, 50}, {4, 30}, {6, -1}}},
             {"AC1PHUG", "RN", TypedData("AC1PHUG")},
             {"AC3PH", "R", {{2, 90}, {3, 50}, {4, 15}, {6, -1}}},
             {"AC3PH", "R", {{2, 90}, {3, 50}, {4, 0.002}, {5, 1}, {6, 2e-4}}},
             {"ACSOURCE", "RNI", {{2, 70}, {5, 50}, {6, 25}, {11, -1}, {19, 1}, {20, 1}}},
             {"ACSOURCE", "RNI", {{1, -1}, {2, 3}, {5, 50}, {6, 0.001}, {11, 1e-3}, {14, 3e-3}, {17, 1}, {19, 2}}},
             // Three phases each of its own amplitude, angle and times.
             {"ACSOURCE", "RNI",
              {{2, 70}, {3, 60}, {4, 50}, {5, 50}, {6, 25}, {7, -80}, {8, 150}, {11, -1}, {12, 2e-3}, {13, -1},
               {14, 1000}, {15, 1000}, {16, 4e-3}, {18, 2}}},
             {"ACSRCMOD", "RNII", {{2, 70}, {5, 50}, {6, 25}, {11, -1}}},
             {"DC1PH", "R", {{2, 12}, {3, 5e-4}, {4, 3e-3}}},
             {"DC1PH", "R", {{1, -1}, {2, 0.3}}},
             {"DC1PHUG", "RN", {{1, 12}, {2, 1e-4}}},
             {"RAMP", "R", {{2, 50}, {3, 1e-3}, {4, 2e-4}, {5, 3e-3}}},
             {"SLOPE_RA", "R", {{2, 10}, {3, 1e-3}, {4, 4}, {5, 2e-3}, {6, 1e-4}, {7, 3.5e-3}}},
             {"SAW10", "R", {{2, 5}, {3, 1e-3}, {4, 1e-4}}},
             {"PULSE10", "R", {{2, 5}, {3, 1e-3}, {4, 0.3}, {5, 1e-4}}},
             {"SURGE", "R", {{1, -1}, {2, 1000}}},
             {"HEIDLER", "R", {}, 2e-6, 1e-7, 2000},
             {"STANDLER", "R", {}, 2e-6, 1e-7, 2000},
             // Fitted from the typed front time (to the peak) and time to
             // half value: the run's fit and the reference's agree to
             // their tolerances.
             {"TWOEXPF", "R", {{2, 1000}, {3, 1.2e-6}, {4, 50e-6}}, 1e-5, 1e-7, 2000},
             {"TWOEXPF", "R", {{1, 0}, {2, 50}, {3, 250e-6}, {4, 2500e-6}}, 1e-5, 1e-5, 1000},
             {"HEIDLERF", "R", {{2, 1000}, {3, 8e-6}, {4, 20e-6}, {5, 10}}, 1e-5, 1e-7, 2000},
             {"STANDLERF", "R", {{2, 1000}, {3, 250e-6}, {4, 2500e-6}}, 1e-5, 1e-5, 1000},
             {"CIGRE", "R", {{2, -31100}, {3, 3.83e-6}, {4, 77.5e-6}, {5, 2.43e10}}, 2e-6, 1e-7, 2000},
         }},
        // In resistive circuits, whose solution at a change inside a step
        // is the same either side of it: closings at whole steps, openings
        // at current zeros (the points after them carry the linear
        // interpolation between steps, within (w dt)^2).
        {"switches",
         {
             {"TSWITCH", "SR", {{1, -1}, {2, 0.004}, {4, 0.015}, {5, 0.02}}, 1e-4, 2e-5, 1500},
             {"SWITCHTC", "SR", {{1, 0.0021}, {2, 0.008}}, 1e-4, 2e-5, 1500},
             {"SWITCH_3", "SR", TypedData("SWITCH_3"), 1e-4, 2e-5, 1500},
             {"SWIT_3XT", "SR", {{1, -1}, {2, 0.004}, {3, 0.001}, {4, 0.009}, {5, -1}, {6, 0.013}}, 1e-4, 2e-5, 1500},
             {"SWMEAS", "SR", {}, 1e-4, 2e-5, 1500},
             {"SELECTN", "SR", TypedData("SELECTN"), 1e-4, 2e-5, 1500},
             {"DIODE", "SR", {}, 2e-4, 2e-5, 1500},
             {"SYSTSWIT", "SR", {{1, 0.003}, {2, 0.001}, {3, 10}}, 1e-4, 2e-5, 1500},
             {"SW_SYST", "SRII", {{2, 0.003}}, 1e-4, 2e-5, 1500},
             {"STATSWIT", "SR", {{2, 0.003}, {3, 0}}, 1e-4, 2e-5, 1500},
             {"SW_STAT", "SRII", {{2, 0.003}, {3, 0}}, 1e-4, 2e-5, 1500},
             // Closes from 1 ms on above 60 V, may open 4 ms after it
             // closed.
             {"SWITCHVC", "SR", {{1, 1e-3}, {2, 4e-3}, {3, 0}, {4, 60}}, 1e-4, 2e-5, 1500},
             // Closes when its signal comes, opens at the first current
             // zero after the signal went, or with GIFU when it goes.
             {"SW_TACS", "SRc", {{1, 0}, {2, 0}}, 1e-4, 2e-5, 1500, {},
              {{"DC_01", {{1, 1}, {2, 2.13e-3}, {3, 17.3e-3}}}}},
             {"SW_TACS", "SRc", {{1, 1}, {2, 1}}, 1e-4, 2e-5, 1500, {}, {{"DC_01", {{1, 1}, {2, 0}, {3, 12.91e-3}}}}},
             {"TACSSWIT", "SRc", {{1, 1}}, 1e-4, 2e-5, 1500, {}, {{"DC_01", {{1, 1}, {2, 0}, {3, 7.3e-3}}}}},
         }},
        // Characteristics of current over voltage (resistors) or flux
        // (inductors); the steady state on the segment through the origin.
        {"nonlinear branches",
         {
             {"NLINRES", "SR", {}, 1e-4, 1e-5, 400, {0.5, 50, 2, 80, 10, 100}},
             {"DIODEN", "SRI", {{1, 1}, {2, 0.7}, {4, 0.5}, {7, 1e3}}, 1e-4},
             {"DIODEN", "SRI", {{1, 2}, {2, 0.5}, {7, 1e4}, {8, 1e-3}, {9, 3}, {10, 6}}, 1e-4},
             {"DIODEN", "SRI", {{1, 3}}, 1e-4, 1e-5, 400, {-1e-3, -50, 0, 0, 1, 2, 3, 4}},
             {"DIODEN", "SRI", {{1, 0}, {4, 0.5}}, 2e-4, 2e-5, 1500},
             // Solved by compensation: its iteration goes one pass past a
             // relative change of 1e-3.
             {"NLRES92", "SR", {{1, -1}, {2, 3}, {3, -1}}, 2e-6, 1e-5, 400, {0.5, 50, 2, 80, 10, 100}},
             {"NLININD", "SR", {{1, 2}, {2, 0.1}}, 1e-4, 1e-5, 400, {2, 0.1, 5, 0.13, 40, 0.2}},
             {"NLIND93", "SR", {{1, 2}, {2, 0.1}}, 2e-6, 1e-5, 400, {2, 0.1, 5, 0.13, 40, 0.2}},
             {"TACSRES", "SRc", {{1, 30}}, 2e-6, 1e-5, 400, {}, {{"DC_01", {{1, 12}, {3, 2e-3}}}}},
             // Resistance over time (time, ohm): the first before the
             // first point and in the steady state, the last after the
             // last.
             {"NLINR_T", "SR", {}, 2e-6, 1e-5, 400, {1e-3, 10, 1.5e-3, 10, 2.2e-3, 3, 3.05e-3, 40}},
             {"NLRES91", "SR", {}, 2e-6, 1e-5, 400, {0.5e-3, 20, 2.5e-3, 1}},
             // Arresters (current, voltage): power laws between the points
             // (which their fit meets exactly), the lowest current I_min
             // (MOV: 1 mA); columns and multipliers; a gap flashing over at
             // Gap times V_ref (times V_mult) and clearing at the current
             // zero, at instants inside a step.
             // Two columns of 1.5 times the current: the whole multiplier 3
             // the engine's card holds.
             {"MOVN", "SG", {{1, 60}, {2, 0}, {3, 2}, {4, 1.5}, {5, 1.1}, {6, 0.02}, {7, 1e-3}}, 2e-6, 1e-5, 400,
              {0.01, 45, 1, 60, 20, 85}},
             {"MOV", "SG", {{1, 60}, {2, 1}}, 1e-4, 2e-5, 1500, {0.5, 55, 10, 75}},
             {"MOV_3", "SN", {{1, 50}, {2, 0.9}, {3, 2}, {4, 1.5}, {5, 1.05}}, 1e-4, 2e-5, 1500,
              {0.1, 40, 2, 50, 30, 62}},
         }},
        // The network reads a control signal as it stood a step before:
        // the control system is solved after the network.
        {"between network and control",
         {
             {"TACSSOUR", "K", {}, 2e-6, 1e-5, 400, {}, {{"AC_02", {{1, 40}, {2, 50}, {3, 15}}}}},
             {"TACSSOUR", "K", {{1, -1}}, 2e-6, 1e-5, 400, {}, {{"DC_01", {{1, 0.5}, {2, 1e-3}}}}},
             {"CTRL_VOLT", "KN", {}, 2e-6, 1e-5, 400, {}, {{"AC_02", {{1, 40}, {2, 50}, {3, 15}}}}},
             {"ACSRCMOD", "RNIc", {{2, 70}, {5, 50}, {6, 25}, {11, -1}}, 2e-6, 1e-5, 400, {},
              {{"AC_02", {{1, 0.8}, {2, 200}}}}},
             {"DREL_OUT", "D", {}},
             {"VALVE", "SRc", {}, 2e-4, 2e-5, 1500, {}, {{"DC_01", {{1, 1}}}}},
             {"SW_VALVE", "SRc", {}, 2e-4, 2e-5, 1500, {}, {{"DC_01", {{1, 1}}}}},
             {"TRIAC", "SRcc", {}, 2e-4, 2e-5, 1500, {}, {{"DC_01", {{1, 1}}}}},
         }},
        {"probes",
         {
             {"PROBE_I", "SRI", {}},
             {"PROBE_B", "SR", {}},
             {"PROBE_D", "S", {}},
         }},
    };
    return families;
}

// A control block fed by control sources: per drawn node 'a' the signal of
// the first source, 'b' that of the second, 'o' the block's output, 'u'
// left unnamed.
struct ControlCheck {
    const char* member;
    const char* roles;
    std::map<int, double> data;
    std::vector<Feed> feeds;
    double tolerance = 2e-6;
};

const Feed kWave{"AC_02", {{1, 1.5}, {2, 50}, {3, 20}}};
const Feed kOtherWave{"AC_02", {{1, 1.2}, {2, 50}, {3, -70}}};
// Positive, below 0.9 and never 0 after the start: a period that is no
// whole number of steps.
const Feed kSaw{"RAMP_04", {{1, 0.9}, {2, 0.0012345}, {3, -1}}};
const Feed kPositive{"RAMP_04", {{1, 3}, {2, 0.0012345}, {3, -1}}};
const Feed kLevel{"DC_01", {{1, 0.7}}};

const std::vector<ControlCheck>& ControlChecks() {
    static const std::vector<ControlCheck> checks = {
        {"DC_01", "o", {{1, 2.5}, {2, 1e-3}, {3, 3e-3}}, {}},
        {"AC_02", "o", {{1, 2}, {2, 60}, {3, 30}, {4, 5e-4}}, {}},
        {"PULSE_03", "o", {{1, 2}, {2, 1e-3}, {3, 3e-4}, {4, 2e-4}}, {}},
        {"RAMP_04", "o", {{1, 2}, {2, 1.1e-3}, {3, 2e-4}}, {}},
        {"RAMPSTEP", "ouu", {{1, 2}, {2, 1.5e-3}, {3, 4e-4}}, {}},
        {"TCONST", "o", {{1, 3.5}}, {}},
        {"NEG", "ao", {}, {kWave}},
        {"MULTK", "ao", {{1, -2.5}}, {kWave}},
        {"RAD", "ao", {}, {kWave}},
        {"DEG", "ao", {}, {kWave}},
        {"ABS", "ao", {}, {kWave}},
        {"SQR", "ao", {}, {kWave}},
        {"SQRT", "ao", {}, {kPositive}},
        {"EXP", "ao", {}, {kWave}},
        {"LOG", "ao", {}, {kPositive}},
        {"LOG10", "ao", {}, {kPositive}},
        {"SIN", "ao", {}, {kWave}},
        {"COS", "ao", {}, {kWave}},
        {"TAN", "ao", {}, {kWave}},
        {"COTAN", "ao", {}, {kSaw}},
        {"ASIN", "ao", {}, {kSaw}},
        {"ACOS", "ao", {}, {kSaw}},
        {"ATAN", "ao", {}, {kWave}},
        {"SINH", "ao", {}, {kWave}},
        {"COSH", "ao", {}, {kWave}},
        {"TANH", "ao", {}, {kWave}},
        {"NOT", "ao", {}, {kWave}},
        {"SUM2", "abo", {}, {kWave, kOtherWave}},
        {"DIFF2", "abo", {}, {kWave, kOtherWave}},
        {"MULT2", "abo", {}, {kWave, kOtherWave}},
        {"DIV2", "abo", {}, {kWave, kLevel}},
        {"POW", "abo", {}, {kPositive, kOtherWave}},
        {"AND", "abo", {}, {kWave, kOtherWave}},
        {"OR", "abo", {}, {kWave, kOtherWave}},
        {"NAND", "abo", {}, {kWave, kOtherWave}},
        {"NOR", "abo", {}, {kWave, kOtherWave}},
        {"GT", "abo", {}, {kWave, kOtherWave}},
        {"GE", "abo", {}, {kWave, kOtherWave}},
        {"EQ", "abo", {}, {kLevel, kLevel}},
        {"NEQ", "abo", {}, {kWave, kLevel}},
        {"INTEGRAL", "ao", {{1, 40}}, {kWave}},
        {"DERIV", "ao", {{1, 1e-3}}, {kWave}, 2e-5},
        {"LO_PASS", "ao", {{1, 2}, {2, 5e-4}}, {kWave}},
        {"HI_PASS", "ao", {{1, 2}, {2, 5e-4}}, {kWave}},
        {"TRANSF1", "ao", {{1, 2}, {2, 1}, {3, 3e-4}, {4, 1}, {5, 8e-4}}, {kWave}},
        {"TRANSF", "oauuuuu", {{1, 2}, {2, 1}, {3, 2e-4}, {10, 1}, {11, 6e-4}, {12, 2e-7}}, {kWave}},
        {"TRANSFK", "oauuuuu", {{1, -3}}, {kWave}},
    };
    return checks;
}

// Members the test records through in every case: their columns are
// compared with the reference's each time.
const std::set<std::string> kHarness = {"AC1PH", "RESISTOR", "PROBE_V", "PROBE_T", "AC_02", "DC_01", "RAMP_04"};

// The members without a check here, each with the reason.
struct Unchecked {
    const char* reason;
    std::vector<const char*> members;
};

const std::vector<Unchecked>& NotChecked() {
    static const std::vector<Unchecked> list = {
        {"no model in the built-in solver: left out of the run with a warning (item 10)",
         {"DHM96", "NLIN98_I", "NLIN96_I", "NLIN93_I", "KFD", "TACSIND", "TACSCAP"}},
        {"not run: refused before the run, naming it (the library walk of LibrarySolver)",
         {"ADDITIONAL", "BUS3", "CIGRE_1", "CIGRE_3", "HFS_SOUR", "LIB", "LIBREF_1", "LIBREF_3", "LINE3", "LINEPI_N",
          "REFOBJ1", "RND", "TABC2ABG", "TABC2DQ0", "TABC2FRQ", "TABC2RMS", "TRAYYH_3", "SOUR_1", "TRAPCHRG",
          "SM59_FC", "SM59_NC", "SM59_SAT", "IM56A", "SM_1MI", "SM_1AI", "DC_8MI", "DC_8AI", "IM_3MI", "IM_3AI",
          "UMSYN", "UMIND"}},
        {"joins or names the nodes of others: no element of its own",
         {"ABC", "DEF", "COLLECT", "SPLITTER", "TRANSP1", "TRANSP2", "TRANSP3", "TRANSP4", "GROUPDEF"}},
        {"made from a record of its own (fitted transformer data, a line/cable section), not from its items: "
         "tested in tests/solver/xfmr and tests/solver/lcc",
         {"BCTRAN3", "XFMR", "LCC", "LCC_", "LCC_EGM"}},
        {"three-phase transformer of coupling codes: tested in tests/solver/xfmr against star_xfmr_ref.py, not "
         "read here",
         {"SATTRAFO"}},
        {"machines and shafts: the member's items alone make no machine that runs (inertia, shaft); tested in "
         "tests/solver/sm and tests/solver/um",
         {"SM", "UM_1", "UM_3", "UM_4", "UM_6", "UM_8", "MULTIMASS"}},
        {"load-flow buses: tested in tests/solver/events against loadflow_ref.py", {"LF_PQ", "LF_UP", "LF_TQ"}},
        {"hysteretic inductors: no independent reference of the loop here", {"NLIND96", "TARSK98"}},
        {"control devices, PWM firing, model variables, initial values and statement blocks: tested rule by rule "
         "in tests/solver/tacs and tests/solver/simple, no independent reference here",
         {"DEVICE50", "DEVICE51", "DEVICE52", "DEVICE53", "DEVICE54", "DEVICE55", "DEVICE56", "DEVICE57", "DEVICE58",
          "DEVICE59", "DEVICE60", "DEVICE61", "DEVICE62", "DEVICE63", "DEVICE64", "DEVICE65", "DEVICE66", "TPWM6",
          "TPWM6E", "TMODVAR", "INIT_T", "TFORTRAN", "FORTRAN1"}},
        {"signal models: tested in tests/solver/phasors_relays (against numpy and the Fortescue script) and in "
         "LibraryModels (against scipy's filters), not here",
         {"ABC2DQ0D", "ABC2DQ0I", "ABC2FRQ", "ABC2PHR", "ABC2PHRF", "ABC2PHRH", "ABC2PHRI", "ABC2RMS", "ABC2SEQ",
          "ABC2XYZ", "BHPFILT", "BLPFILT", "CAR2POL", "HARMONICS", "PACKER", "PLLDQ", "PLLDQT", "UI2PQ", "UI2PQ3",
          "UI2RX", "UI2RXE", "UI2RXEN", "UI2RXL", "WMETER"}},
        {"relays: tested in tests/solver/phasors_relays against their published curves, not here",
         {"W1RELAY21C", "W1RELAY21P", "W1RELAY27", "W1RELAY51", "W1RELAY51I", "W1RELAY59", "W1RELAY67N",
          "W1RELAY81", "W1RELAY87L", "W1RELAY87T", "W1RELAY87TT"}},
        {"writers, recorders, model definitions and user models: they write files or run the user's text; tested "
         "in tests/solver/recorder and tests/solver/models",
         {"COMTRADE", "COMTRADE1", "COMTRADE2", "EXTRACT1", "EXTRACT3", "MODELDEF", "MODELWRITE", "WRITEMAXMIN",
          "WRITEMONTECARLO", "WRITEPHASOR", "WRITEPROBEI", "WRITEPROBEV", "WRITESCREEN", "PROBE_M", "NTYPE94I",
          "NTYPE94N", "NTYPE94NT", "NTYPE94T"}},
    };
    return list;
}

// The harness and the member of one check, built as a circuit and written
// for the reference.
struct Case {
    std::string id;
    std::string member;
    double tolerance = 0;
    const Family* family = nullptr;
    RunResult result;
    std::string oracle;
    std::set<std::string> memberColumns;
};

void Harness(Circuit& c, std::ostringstream& ref, const std::string& phase, char role, int k,
             std::vector<std::string>& probes, std::vector<std::string>& tprobes) {
    const auto source = [&](const std::string& node, double peak, double deg, double start, double r) {
        c.Add("AC1PH", {node}, {{2, peak}, {3, 50}, {4, deg}, {6, start}});
        c.Add("RESISTOR", {node, phase}, {{1, r}});
        ref << "V " << node << " 0 " << Fmt(peak) << ' ' << Fmt(deg) << " 50 " << Fmt(start) << '\n';
        ref << "R " << node << ' ' << phase << ' ' << Fmt(r) << '\n';
    };
    switch (role) {
    case 'D':
        tprobes.push_back(phase);
        [[fallthrough]];
    case 'S':
        source("E" + phase, 100, 10 - 120 * (k % 3) - 7 * (k / 3), -1, 5);
        [[fallthrough]];
    case 'T':
        source("D" + phase, 40, 60 - 120 * (k % 3) + 11 * (k / 3), 0, 20);
        break;
    case 'E':
        source("E" + phase, 100, 10 - 120 * (k % 3) - 7 * (k / 3), -1, 5);
        break;
    case 'R':
    case 'K':
        c.Add("RESISTOR", {phase, ""}, {{1, 50}});
        ref << "R " << phase << " 0 50\n";
        break;
    case 'N':
        c.Add("RESISTOR", {phase, ""}, {{1, 10}});
        ref << "R " << phase << " 0 10\n";
        break;
    default:
        return;
    }
    probes.push_back(phase);
}

Case Build(const Family& family, const Check& check, int serial) {
    Case k;
    k.family = &family;
    k.member = check.member;
    k.tolerance = check.tolerance;
    k.id = std::string(check.member) + "_" + std::to_string(serial);
    Circuit c;
    std::ostringstream ref;
    ref.precision(17);
    ref << "case " << k.id << "\ndt " << Fmt(check.dt) << "\nsteps " << check.steps << "\nfreq 50\nxopt 0\ncopt 0\n";
    const std::string roles = check.roles;
    std::vector<std::string> names;
    for (std::size_t n = 0; n < roles.size(); ++n)
        names.push_back(roles[n] == 'G' || roles[n] == 'I'  ? std::string()
                        : roles[n] == 'c' || roles[n] == 'K' ? std::string("CTL")
                                                              : "N" + std::to_string(n + 1));
    TRorazodComp* m = c.Add(check.member, names, check.data, 3);
    if (!m)
        return k;
    if (!check.points.empty()) {
        m->Nonlin.SetPointCount(static_cast<int>(check.points.size() / 2));
        for (std::size_t i = 0; i < check.points.size(); ++i) {
            TValue v;
            v.SetFloat(check.points[i]);
            m->Nonlin.SetValue(static_cast<int>(i) + 1, v);
        }
    }
    for (const Feed& f : check.controls) {
        TRorazodComp* src = c.Add(f.member, {"CTL"}, f.data);
        if (!src)
            continue;
        ref << "member " << f.member << "\nnodes OUT=CTL\ndata";
        for (int i = 1; i <= src->DataCount(); ++i)
            ref << ' ' << Fmt(src->GetDataValue(i));
        ref << '\n';
    }
    if (auto* probe = dynamic_cast<TRorazodProbe*>(m))
        for (int p = 1; p <= probe->PhaseCount(); ++p)
            probe->SetMonitor(p, true);
    // The member's reading for the reference: its nodes by terminal, its
    // data as typed with the items' names.
    std::ostringstream member;
    member << "member " << check.member << "\nnodes";
    std::vector<std::string> probes, tprobes;
    int phaseNo = 0;
    for (int n = 1; n <= m->NodeCount(); ++n) {
        const char role = static_cast<std::size_t>(n) <= roles.size() ? roles[static_cast<std::size_t>(n - 1)] : 'I';
        if (role == 'I')
            continue;
        const std::vector<std::string> phases = Circuit::Phases(*m, n);
        member << ' ' << m->GetNode(n)->Name.get().toStdString() << '=';
        for (std::size_t p = 0; p < phases.size(); ++p) {
            member << (p ? "," : "") << (phases[p].empty() ? "-" : phases[p]);
            if (!phases[p].empty())
                Harness(c, ref, phases[p], role, phaseNo++, probes, tprobes);
        }
    }
    member << "\ndata";
    for (int i = 1; i <= m->DataCount(); ++i)
        member << ' ' << Fmt(m->GetDataValue(i));
    member << "\nnames";
    for (int i = 1; i <= m->DataCount(); ++i) {
        std::string name = m->GetData(i)->Name.operator const QString&().toStdString();
        std::replace(name.begin(), name.end(), ' ', '_');
        member << ' ' << (name.empty() ? "-" : name);
    }
    if (!check.points.empty()) {
        member << "\npoints";
        for (double x : check.points)
            member << ' ' << Fmt(x);
    }
    ref << member.str() << '\n';
    for (const std::string& p : probes)
        c.Probe(p);
    for (const std::string& p : tprobes)
        if (auto* probe = dynamic_cast<TRorazodProbe*>(c.Add("PROBE_T", {p})))
            probe->SetMonitor(1, true);
    ref << "probe";
    for (const std::string& p : probes)
        ref << ' ' << p;
    ref << "\nend\n";
    k.oracle = ref.str();
    k.result = c.Run(check.dt, check.steps);
    return k;
}

Case BuildControl(const Family& family, const ControlCheck& check, int serial) {
    Case k;
    k.family = &family;
    k.id = std::string(check.member) + "_" + std::to_string(serial);
    Circuit c;
    std::ostringstream ref;
    ref.precision(17);
    const double dt = 1e-5;
    const int steps = 400;
    ref << "case " << k.id << "\ncontrol\ndt " << Fmt(dt) << "\nsteps " << steps << "\n";
    const auto write = [&](const TRorazodComp& m) {
        ref << "member " << TRorazodComp::BareSupportName(m.SupportName).toUpper().toStdString() << "\nnodes";
        for (int n = 1; n <= m.NodeCount(); ++n) {
            const std::vector<std::string> phases = Circuit::Phases(m, n);
            ref << ' ' << m.GetNode(n)->Name.get().toStdString() << '=' << (phases.empty() || phases[0].empty() ? "-" : phases[0]);
        }
        ref << "\ndata";
        for (int i = 1; i <= m.DataCount(); ++i)
            ref << ' ' << Fmt(m.GetDataValue(i));
        ref << '\n';
    };
    std::vector<std::string> probes;
    for (std::size_t f = 0; f < check.feeds.size(); ++f) {
        const std::string name = f == 0 ? "XA" : "XB";
        if (TRorazodComp* src = c.Add(check.feeds[f].member, {name}, check.feeds[f].data))
            write(*src);
        probes.push_back(name);
    }
    std::vector<std::string> names;
    for (const char role : std::string(check.roles))
        names.push_back(role == 'a' ? "XA" : role == 'b' ? "XB" : role == 'o' ? "Y" : "");
    if (TRorazodComp* m = c.Add(check.member, names, check.data))
        write(*m);
    probes.push_back("Y");
    for (const std::string& p : probes) {
        auto* probe = dynamic_cast<TRorazodProbe*>(c.Add("PROBE_T", {p}));
        if (probe)
            probe->SetMonitor(1, true);
    }
    ref << "probe";
    for (const std::string& p : probes)
        ref << ' ' << p;
    ref << "\nend\n";
    k.oracle = ref.str();
    k.tolerance = check.tolerance;
    k.member = check.member;
    k.result = c.Run(dt, steps);
    return k;
}

// Worst difference of the run from the reference, relative to the column's
// scale; an empty text when every column agrees within the tolerance.
std::string Compare(const Case& k, const Reference& ref, double& worst) {
    worst = 0;
    const RunResult& r = k.result;
    if (!r.Refused.empty())
        return "refused: " + r.Refused;
    if (r.Failed)
        return "the run failed: " + (r.Messages.empty() ? std::string() : r.Messages.front());
    if (!ref.unknown.empty())
        return "the reference has no reading of " + ref.unknown;
    if (ref.rows.size() != static_cast<std::size_t>(r.Rows))
        return "rows: " + std::to_string(r.Rows) + " recorded, " + std::to_string(ref.rows.size()) + " computed";
    std::ostringstream why;
    double caseScale = 0;
    for (const auto& row : ref.rows)
        for (std::size_t c = 1; c < row.size(); ++c)
            caseScale = std::max(caseScale, std::fabs(row[c]));
    std::set<std::string> known(ref.names.begin(), ref.names.end());
    for (const std::string& name : r.Names)
        if (!known.count(name) && name.rfind("i: ", 0) == 0)
            why << " recorded column \"" << name << "\" is no quantity of the member;";
    for (std::size_t c = 0; c < ref.names.size(); ++c) {
        const std::vector<double> got = r.Series(ref.names[c]);
        if (got.empty()) {
            why << " no recorded column \"" << ref.names[c] << "\";";
            continue;
        }
        double scale = 0;
        for (const auto& row : ref.rows)
            scale = std::max(scale, std::fabs(row[c + 1]));
        scale = std::max(scale, 1e-3 * caseScale);
        double err = 0;
        int at = 0;
        for (std::size_t s = 0; s < got.size(); ++s) {
            const double e = std::fabs(got[s] - ref.rows[s][c + 1]);
            if (e > err) {
                err = e;
                at = static_cast<int>(s);
            }
        }
        const double rel = scale > 0 ? err / scale : err;
        worst = std::max(worst, rel);
        if (rel > k.tolerance)
            why << " \"" << ref.names[c] << "\" differs by " << rel << " of " << scale << " at step " << at << " ("
                << got[static_cast<std::size_t>(at)] << " for " << ref.rows[static_cast<std::size_t>(at)][c + 1]
                << ");";
    }
    return why.str();
}

class LibraryPhysics : public ::testing::Test {
protected:
    void SetUp() override { OpenLibrary(); }
    void TearDown() override { CloseLibrary(); }
};

} // namespace

TEST_F(LibraryPhysics, EveryMemberTheSolverRunsGivesItsOwnPhysics) {
    std::vector<Case> cases;
    std::string text;
    int serial = 0;
    for (const Family& f : Families())
        for (const Check& c : f.checks) {
            cases.push_back(Build(f, c, ++serial));
            text += cases.back().oracle;
        }
    static const Family kControl{"control blocks", {}};
    for (const ControlCheck& c : ControlChecks()) {
        cases.push_back(BuildControl(kControl, c, ++serial));
        text += cases.back().oracle;
    }
    const auto refs = RunReference("tests/tools/library_ref.py", text);
    std::map<std::string, std::vector<std::string>> report;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        const auto at = refs.find(k.id);
        ASSERT_NE(at, refs.end()) << "no reference for " << k.id;
        double worst = 0;
        const std::string why = Compare(k, at->second, worst);
        EXPECT_TRUE(why.empty()) << k.member << ":" << why << "\n" << k.result.Log.substr(0, 3000);
        std::ostringstream line;
        line.precision(2);
        line << k.member << " " << worst;
        report[k.family->name].push_back(line.str());
    }
    for (const auto& [family, lines] : report) {
        std::cout << "[ physics  ] " << family << " (" << lines.size() << "): worst difference per member";
        for (const std::string& l : lines)
            std::cout << "\n    " << l;
        std::cout << "\n";
    }
}

TEST_F(LibraryPhysics, EveryMemberIsCheckedOrNamedWithItsReason) {
    std::set<std::string> checked = kHarness;
    for (const Family& f : Families())
        for (const Check& c : f.checks)
            checked.insert(c.member);
    for (const ControlCheck& c : ControlChecks())
        checked.insert(c.member);
    std::map<std::string, std::string> reasons;
    for (const Unchecked& u : NotChecked())
        for (const char* m : u.members) {
            EXPECT_FALSE(checked.count(m)) << m << " is checked and named as not checked";
            EXPECT_TRUE(reasons.emplace(m, u.reason).second) << m << " is named twice";
        }
    const std::vector<std::string> members = ArchiveMembers();
    ASSERT_GT(members.size(), 250u);
    std::size_t runs = 0;
    for (const std::string& m : members) {
        EXPECT_TRUE(checked.count(m) || reasons.count(m)) << m << " is neither checked nor named with a reason";
        runs += checked.count(m);
    }
    for (const std::string& m : checked)
        EXPECT_NE(std::find(members.begin(), members.end(), m), members.end()) << m << " is no member";
    std::cout << "[ physics  ] checked against the reference: " << runs << " of " << members.size() << " members\n";
    for (const Unchecked& u : NotChecked()) {
        std::cout << "[ physics  ] not checked (" << u.members.size() << "), " << u.reason << ":";
        for (const char* m : u.members)
            std::cout << ' ' << m;
        std::cout << "\n";
    }
}

} // namespace library_physics_test
