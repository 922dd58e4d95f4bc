// The engine's deck and the built-in solver give the same steady state for
// every member of the standard library that a steady state has. Each such
// member sits in a small circuit of sinusoidal sources (on in the steady
// state, behind resistors) and loads, once at the library's defaults and
// once with data a user would type: the circuit's deck is read back by
// deck_steady.py (the cards by their columns alone, solved by numpy as
// nodal phasor equations) and its node voltages compared with what the
// built-in solver records at t = 0, its steady state: once as drawn (the
// real parts) and once with every source turned a quarter period back (the
// imaginary parts). A member either road refuses carries its reason in the
// table, and the other road must refuse it too (or the table names the
// difference); every member of the archive is in the table or named with
// the reason it has no steady state to compare.
#include "tests/library/MemberTypedData.h"
#include "tests/library/LibraryRunFixture.h"

#include "deck/ZodFile.h"
#include "runs/window/LineCableLinks.h"
#include "runs/window/MachineCircuitLink.h"

#include "tests/support/TestFiles.h"

#include <QDate>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace deck_steady_state_test {

using namespace librun;
namespace fs = std::filesystem;

namespace {

// One member in its circuit. Roles of the drawn nodes, in order:
//   E  fed: a source on in the steady state behind 5 ohm, every phase
//   R  loaded: 50 ohm to ground on every phase
//   N  a star point: 10 ohm to ground
//   G  ground
//   O  named, left open
//   I  an inner node the member names itself
struct Check {
    const char* member;
    const char* roles;
    // Typed over the defaults for the second run (the first keeps them).
    std::map<int, double> data;
    // Relative to the largest voltage of the case.
    double tolerance = 1e-6;
    // Set when a road refuses the member: the ruling, which the test holds
    // to.
    const char* ruling = nullptr;
    // With a ruling, what the roads do.
    enum Roads { BothRefuse, SolverRefuses };
    Roads roads = BothRefuse;
    // The characteristic of a nonlinear member, x and y by turns.
    std::vector<double> points = {};
    // A source's phase angles in degrees: turned with the harness's.
    std::vector<int> phaseItems = {};
};

struct Family {
    const char* name;
    std::vector<Check> checks;
};

const std::vector<Family>& Families()
{
    static const std::vector<Family> families = {
        {"linear branches",
         {
             {"RESISTOR", "ER", TypedData("RESISTOR")},
             {"RINF", "E", TypedData("RINF")},
             {"RLC", "ER", TypedData("RLC")},
             {"RLC_3", "ER", TypedData("RLC_3")},
             {"RLC_F", "ER", TypedData("RLC_F")},
             {"RLC3", "ER", TypedData("RLC3")},
             {"RLC_3X3", "ER", TypedData("RLC_3X3")},
             {"RLCY3", "EN", TypedData("RLCY3")},
             {"RLCD3", "E", TypedData("RLCD3")},
             {"RLC_D3", "E", TypedData("RLC_D3")},
             {"INDUCTOR", "ER", TypedData("INDUCTOR")},
             {"IND_RP", "ER", TypedData("IND_RP")},
             {"CAPACITO", "ER", TypedData("CAPACITO")},
             // The damping resistor Ks dt/2C is a series branch on both roads.
             {"CAP_RS", "ER", TypedData("CAP_RS")},
             {"PQU", "ER", TypedData("PQU")},
             {"RLC_PHASOR", "ER", TypedData("RLC_PHASOR")},
             {"PQU_PHASOR", "ER", TypedData("PQU_PHASOR")},
         }},
        {"coupled R-L branches",
         {
             {"LINERL_1", "ER", TypedData("LINERL_1")},
             {"LINERL_2", "EERR", TypedData("LINERL_2")},
             {"LINERL_3", "ER", TypedData("LINERL_3")},
             {"LINERL_4", "EEEERRRR", {{1, 3}, {3, 5}}},
             {"LINERL_5", "EEEEERRRRR", {{1, 3}, {3, 5}}},
             {"LINERL_6", "ERER", TypedData("LINERL_6")},
             {"LINERL3S", "ER", TypedData("LINERL3S")},
             {"LINESY_3", "ER", TypedData("LINESY_3")},
             {"LINERL6N", "ERER", TypedData("LINERL6N")},
             {"LINESY_6", "ERER", TypedData("LINESY_6")},
             {"LINERL6S", "ERER", TypedData("LINERL6S")},
             {"LINERL012", "ER", TypedData("LINERL012")},
             // Symmetric matrices, as a line has them.
             {"LINERL3F", "ER", {{1, 2}, {2, 0.5}, {3, 0.2}, {4, 0.5}, {5, 3}, {6, 0.4}, {7, 0.2}, {8, 0.4}, {9, 1},
                                 {10, 5}, {11, 1}, {12, 0.5}, {13, 1}, {14, 6}, {15, 2}, {16, 0.5}, {17, 2},
                                 {18, 7}, {19, 1.5}}},
         }},
        // The sequence members' phase values are computed and rounded to
        // the cards' 6-column fields: some 1e-5 of a value.
        {"PI sections",
         {
             {"LINEPI_1", "ER", TypedData("LINEPI_1")},
             {"LINEPI_2", "EERR", TypedData("LINEPI_2")},
             {"LINEPI_3", "ER", {{1, 3}, {3, 5}}},
             {"LINEPI_4", "EEEERRRR", {{1, 3}, {3, 5}}},
             {"LINEPI_5", "EEEEERRRRR", {{1, 3}, {3, 5}}},
             {"LINEPI3S", "ER", TypedData("LINEPI3S"), 2e-5},
             {"LINEPI6S", "ERER", TypedData("LINEPI6S"), 2e-5},
             {"PI_CAB3S", "ER", TypedData("PI_CAB3S")},
         }},
        {"ideal and linear transformers",
         {
             {"TRAFO_I", "EGRG", TypedData("TRAFO_I")},
             {"TRAFO_I3", "EGRG", TypedData("TRAFO_I3")},
             {"TRAFO_S", "EGRG", TypedData("TRAFO_S")},
             {"SATTRAFO1", "EGRGRG", TypedData("SATTRAFO1")},
             {"TRAYY_3", "ERGG", TypedData("TRAYY_3")},
             {"TRADD_3", "ER", TypedData("TRADD_3")},
             {"TRAYD_3", "ERG", TypedData("TRAYD_3")},
             {"TRADY_3", "ERG", TypedData("TRADY_3")},
             {"TRAYYD_3", "ERGGR", TypedData("TRAYYD_3")},
         }},
        // The solver's steady state is that of the line its time loop
        // runs, the resistance lumped in quarters at its ends and half in
        // its middle; the deck's road solves the line of distributed
        // resistance exactly. They differ by some (R/Zc)^2/10 of the
        // voltages (here R/Zc = 1/80).
        {"distributed lines",
         {
             {"LINEZT_1", "ER", {{1, 1e-4}, {2, 400}, {3, 2e-4}, {4, 50000}, {5, 2}}, 2e-4},
             {"LINEZT_2", "EERR", TypedData("LINEZT_2"), 2e-4},
             {"LINEZT_3", "ER", TypedData("LINEZT_3"), 2e-4},
             {"LINEZT6N", "ERER", TypedData("LINEZT6N"), 2e-4},
             {"LINEZT_9", "ERERER", TypedData("LINEZT_9"), 2e-4},
             {"LINEZT_6", "ERER", TypedData("LINEZT_6"), 2e-4},
             {"LINEZU_2", "EERR", TypedData("LINEZU_2"), 2e-4},
             {"LINEZU_3", "ER", TypedData("LINEZU_3"), 2e-4},
         }},
        {"sinusoidal sources",
         {
             {"AC1PH", "R", {{2, 80}, {3, 50}, {4, 30}, {6, -1}}, 1e-6, nullptr, Check::BothRefuse, {}, {4}},
             {"AC1PHUG", "RN", TypedData("AC1PHUG"), 1e-6, nullptr, Check::BothRefuse, {}, {3}},
             {"AC3PH", "R", {{2, 90}, {3, 50}, {4, 15}, {6, -1}}, 1e-6, nullptr, Check::BothRefuse, {}, {4}},
             {"ACSOURCE", "RNI", {{2, 70}, {5, 50}, {6, 25}, {11, -1}, {19, 1}, {20, 1}}, 1e-6, nullptr, Check::BothRefuse, {},
              {6, 7, 8}},
         }},
        // Closed in the steady state when their closing time is below zero,
        // a measuring switch always.
        {"switches",
         {
             {"TSWITCH", "ER", {{1, -1}, {2, 0.004}}},
             {"SWITCHTC", "ER", {{1, -1}, {2, 0.008}}},
             {"SWITCH_3", "ER", TypedData("SWITCH_3")},
             {"SWIT_3XT", "ER", {{1, -1}, {2, 0.004}, {3, -1}, {4, 0.009}, {5, -1}, {6, 0.013}}},
             {"SWMEAS", "ER", {}},
             {"SELECTN", "ER", TypedData("SELECTN")},
             {"PROBE_I", "ERI", {}},
         }},
        // Members that name what the network cannot give them.
        {"refused on both roads",
         {
             // Both roads refuse it: the branch it would copy, between
             // its RefFrom and RefTo nodes, is none the circuit holds.
             {"REFOBJ1", "ERII", {}, 1e-6, "a copy of the branch between its RefFrom and RefTo nodes, which the "
              "circuit does not hold: both roads refuse it by that reason"},
             {"CIGRE_1", "E", {}, 1e-6, "a load model of the engine's own: no card reading, no solver model"},
             {"CIGRE_3", "EEE", {}, 1e-6, "a load model of the engine's own: no card reading, no solver model"},
             {"TRAYYH_3", "ERGG", {}, 1e-6, "a three-phase transformer of coupling codes (THREE PHASE cards)"},
             {"TRAPCHRG", "R", {}, 1e-6, "a trapped charge: no sinusoidal steady state"},
             {"SOUR_1", "R", {}, 1e-6, "a sampled source from a file: no sinusoidal steady state"},
             {"SATTRAFO", "ERIGGIG", {}, 1e-6,
              "a three-phase transformer of coupling codes (THREE PHASE cards); the solver's model is compared "
              "against star_xfmr_ref.py"},
             {"LINEPI_N", "ER", {}, 1e-6, "the solver has no model of the n-phase PI: refused naming it",
              Check::SolverRefuses},
             {"HFS_SOUR", "R", {}, 1e-6, "the solver has no model of the harmonic scan source: refused naming it",
              Check::SolverRefuses},
             {"LINE3", "ER", {}, 1e-6, "the solver has no model of the line of the power-system view: refused "
              "naming it", Check::SolverRefuses},
             {"BUS3", "EEEEEEER", {}, 1e-6, "the solver has no model of the three-phase bus: refused naming it",
              Check::SolverRefuses},
         }},
        // Below the knee of its characteristic: the segment through the
        // origin, or no current at all for an arrester.
        {"nonlinear branches below their knee",
         {
             {"NLININD", "ER", {{1, 2}, {2, 1}}, 1e-6, nullptr, Check::BothRefuse, {2, 1, 5, 1.3, 40, 2}},
             {"NLIND93", "ER", {{1, 2}, {2, 1}}, 1e-6, nullptr, Check::BothRefuse, {2, 1, 5, 1.3, 40, 2}},
             {"NLINRES", "ER", {{1, -1}}, 1e-6, nullptr, Check::BothRefuse, {5, 500, 20, 800, 100, 1000}},
             {"MOV", "EG", {{1, 600}, {2, 1}}, 1e-6, nullptr, Check::BothRefuse, {0.5, 550, 10, 750}},
             {"MOVN", "EG", {{1, 600}, {2, 0}, {3, 2}, {4, 1.5}, {5, 1.1}, {6, 0.02}, {7, 1e-3}}, 1e-6, nullptr,
              Check::BothRefuse, {0.01, 450, 1, 600, 20, 850}},
             {"MOV_3", "EN", {{1, 500}, {2, 0.9}, {3, 2}, {4, 1.5}, {5, 1.05}}, 1e-6, nullptr, Check::BothRefuse,
              {0.1, 400, 2, 500, 30, 620}},
         }},
    };
    return families;
}

// Members with no steady state of their own to compare, by reason.
struct Named {
    const char* reason;
    std::vector<const char*> members;
};

const std::vector<Named>& NotCompared()
{
    static const std::vector<Named> list = {
        {"probes and drawing aids: no element in the network",
         {"PROBE_D", "PROBE_B", "PROBE_T", "PROBE_M", "SPLITTER", "COLLECT", "TRANSP1", "TRANSP2",
          "TRANSP3", "TRANSP4", "ABC", "DEF", "GROUPDEF"}},
        {"start from a state of their own (initial current or voltage cards), not the sinusoidal steady state: "
         "compared in time by LibraryPhysics",
         {"IND_I0", "CAP_U0"}},
        {"refused before any run by both roads (names another branch or library, or no model): LibrarySolver's "
         "walk and the deck's own checks",
         {"LIB", "ADDITIONAL", "LIBREF_1", "LIBREF_3", "RND", "TABC2DQ0", "TABC2ABG", "TABC2RMS",
          "TABC2FRQ"}},
        {"open in the steady state by their kind (valves, diodes, control-driven and statistical switches): "
         "nothing to compare but an open branch; compared in time by LibraryPhysics",
         {"DIODE", "SW_VALVE", "VALVE", "TRIAC", "SW_TACS", "TACSSWIT", "SW_STAT", "SW_SYST", "STATSWIT",
          "SYSTSWIT", "SWITCHVC", "DIODEN"}},
        {"sources with no sinusoidal steady state of the network alone (they start at their start time, or a "
         "control signal sets their amplitude): compared in time by LibraryPhysics",
         {"ACSRCMOD", "SAW10", "PULSE10", "DC1PH", "RAMP", "SLOPE_RA", "SURGE", "HEIDLER", "STANDLER", "CIGRE", "TWOEXPF",
          "HEIDLERF", "STANDLERF", "DC1PHUG", "TACSSOUR", "CTRL_VOLT"}},
        {"nonlinear members whose steady state the solver takes at an operating point of their own (time- or "
         "control-dependent resistance, hysteresis, compensation): compared in time by LibraryPhysics",
         {"NLRES92", "NLINR_T", "NLRES91", "NLIND96", "TARSK98", "TACSRES", "DHM96", "NLIN98_I", "NLIN96_I",
          "NLIN93_I", "KFD", "TACSIND", "TACSCAP"}},
        {"made from a record of its own (fitted transformer, line/cable section, coupling codes): compared by "
         "the transformer and line/cable tests",
         {"BCTRAN3", "XFMR", "LCC", "LCC_", "LCC_EGM"}},
        {"machines and load-flow buses: the steady state is a load flow of their own; tests/solver/sm, um, "
         "events",
         {"SM", "UM_1", "UM_3", "UM_4", "UM_6", "UM_8", "MULTIMASS", "SM59_NC", "SM59_FC", "SM59_SAT", "IM56A",
          "UMSYN", "UMIND", "SM_1MI", "SM_1AI", "DC_8MI", "DC_8AI", "IM_3MI", "IM_3AI", "LF_PQ", "LF_UP",
          "LF_TQ"}},
        {"control blocks, devices, statements, models, recorders, signal models and relays: no network branch",
         {"TRANSF",    "TRANSF1",    "TRANSFK",    "INTEGRAL",   "DERIV",      "LO_PASS",     "HI_PASS",
          "NEG",       "SUM2",       "DIFF2",      "MULTK",      "MULT2",      "DIV2",        "POW",
          "ABS",       "SQR",        "SQRT",       "EXP",        "LOG",        "LOG10",       "RAD",
          "DEG",       "SIN",        "COS",        "TAN",        "COTAN",      "ASIN",        "ACOS",
          "ATAN",      "SINH",       "COSH",       "TANH",       "NOT",        "AND",         "OR",
          "NAND",      "NOR",        "GT",         "GE",         "EQ",         "NEQ",         "DEVICE50",
          "DEVICE51",  "DEVICE52",   "DEVICE53",   "DEVICE54",   "DEVICE55",   "DEVICE56",    "DEVICE57",
          "DEVICE58",  "DEVICE59",   "DEVICE60",   "DEVICE61",   "DEVICE62",   "DEVICE63",    "DEVICE64",
          "DEVICE65",  "DEVICE66",   "DC_01",      "AC_02",      "PULSE_03",   "RAMP_04",     "RAMPSTEP",
          "DREL_OUT",  "TMODVAR",    "TCONST",     "TPWM6",      "TPWM6E",     "INIT_T",      "TFORTRAN",
          "FORTRAN1",  "MODELDEF",   "NTYPE94T",   "NTYPE94I",   "NTYPE94N",   "NTYPE94NT",   "COMTRADE",
          "COMTRADE1", "COMTRADE2",  "MODELWRITE", "EXTRACT1",   "EXTRACT3",   "WRITEMAXMIN", "WRITESCREEN",
          "WRITEPHASOR", "WRITEMONTECARLO", "WMETER", "ABC2RMS", "ABC2FRQ",    "ABC2DQ0D",    "ABC2DQ0I",
          "ABC2XYZ",   "CAR2POL",    "PACKER",     "BLPFILT",    "BHPFILT",    "PLLDQ",       "PLLDQT",
          "WRITEPROBEV", "WRITEPROBEI", "UI2PQ",   "UI2PQ3",     "UI2RX",      "UI2RXE",      "UI2RXEN",
          "UI2RXL",    "ABC2SEQ",    "ABC2PHR",    "ABC2PHRI",   "ABC2PHRF",   "ABC2PHRH",    "HARMONICS",
          "W1RELAY51", "W1RELAY51I", "W1RELAY21P", "W1RELAY21C", "W1RELAY27",  "W1RELAY59",   "W1RELAY67N",
          "W1RELAY87L", "W1RELAY87T", "W1RELAY87TT", "W1RELAY81"}},
    };
    return list;
}

constexpr double kDt = 1e-5;
constexpr int kSteps = 2;

struct Case {
    std::string id;
    std::string member;
    const Check* check = nullptr;
    const Family* family = nullptr;
    bool typed = false;
    bool turned = false;
    std::vector<std::string> probes;
    RunResult result;
};

// The member and its harness, its deck written into `folder` and its job
// for the deck's road into `jobs`. Turned, every source lags a quarter
// period more: what the run records at t = 0 is then the imaginary part
// of the phasor it records the real part of unturned.
// With `scan`, the run is a frequency scan of those frequencies (real and
// imaginary parts recorded), and the deck's road has one job a frequency,
// "ID@k", the deck's network at that frequency with its sources driving it.
Case Build(const Family& family, const Check& check, bool typed, bool turned, int serial, const fs::path& folder,
           std::ostringstream& jobs, const solver::TRunSettings* scan = nullptr)
{
    Case k;
    k.family = &family;
    k.check = &check;
    k.member = check.member;
    k.typed = typed;
    k.turned = turned;
    k.id = std::string(check.member) + (typed ? "_typed" : "_default") + (turned ? "_turned_" : "_") +
           std::to_string(serial);
    Circuit c;
    c.doc->Settings.ResultDir = QString::fromStdString(folder.string()) + "/";
    c.doc->FileName = QString::fromStdString((folder / (k.id + ".qcp")).string());
    // The deck of the run's own time step: the damping resistors of the
    // cards are made from it.
    c.doc->Header.DeltaT = kDt;
    c.doc->Header.Tmax = kDt * kSteps;
    const std::string roles = check.roles;
    std::vector<std::string> names;
    for (std::size_t n = 0; n < roles.size(); ++n)
        names.push_back(roles[n] == 'G' || roles[n] == 'I' ? std::string() : "N" + std::to_string(n + 1));
    TRorazodComp* m = c.Add(check.member, names, typed ? check.data : std::map<int, double>{});
    if (!m)
        return k;
    const double turn = turned ? -90 : 0;
    for (const int item : check.phaseItems)
        m->GetData(item)->Value.SetFloat(m->GetDataValue(item) + turn);
    if (!check.points.empty()) {
        m->Nonlin.SetPointCount(static_cast<int>(check.points.size() / 2));
        for (std::size_t i = 0; i < check.points.size(); ++i) {
            TValue v;
            v.SetFloat(check.points[i]);
            m->Nonlin.SetValue(static_cast<int>(i) + 1, v);
        }
    }
    int phaseNo = 0;
    for (int n = 1; n <= m->NodeCount(); ++n) {
        const char role = static_cast<std::size_t>(n) <= roles.size() ? roles[static_cast<std::size_t>(n - 1)] : 'I';
        if (role == 'I' || role == 'G')
            continue;
        for (const std::string& phase : Circuit::Phases(*m, n)) {
            if (phase.empty())
                continue;
            const int p = phaseNo++;
            if (role == 'E') {
                const std::string source = "E" + phase;
                c.Add("AC1PH", {source}, {{2, 100}, {3, 50}, {4, 10 - 120 * (p % 3) - 7 * (p / 3) + turn}, {6, -1}});
                c.Add("RESISTOR", {source, phase}, {{1, 5}});
            } else if (role == 'R') {
                c.Add("RESISTOR", {phase, ""}, {{1, 50}});
            } else if (role == 'N') {
                c.Add("RESISTOR", {phase, ""}, {{1, 10}});
            }
            k.probes.push_back(phase);
            c.Probe(phase);
        }
    }
    // The deck as the run command writes it.
    const fs::path deck = folder / (k.id + ".zod");
    {
        TZodFile zod(*c.doc);
        InstallLineCableWriters(zod.Writers);
        InstallMachineCircuitWriter(zod.Writers);
        zod.Today = [] { return QDate(2026, 12, 14); };
        if (!zod.WriteZodFile(QString::fromStdString(deck.string()), false, false, 0))
            fs::remove(deck);
    }
    const auto job = [&](const std::string& id, const std::string& extra) {
        jobs << "case " << id << "\ndeck " << deck.string() << "\nfreq 50\n" << extra << "xopt "
             << Fmt(c.doc->Header.Xopt) << "\ncopt " << Fmt(c.doc->Header.Copt) << "\nprobe";
        for (const std::string& p : k.probes)
            jobs << ' ' << p;
        jobs << "\nend\n";
    };
    if (!scan) {
        job(k.id, "");
        k.result = c.Run(kDt, kSteps);
        return k;
    }
    const std::vector<double> freqs = solver::ScanFrequencies(*scan);
    for (std::size_t i = 0; i < freqs.size(); ++i)
        job(k.id + "@" + std::to_string(i), "scan " + Fmt(freqs[i]) + "\n");
    k.result = c.Run(kDt, kSteps, *scan);
    return k;
}

struct DeckAnswer {
    std::string refused;
    std::map<std::string, std::complex<double>> phasors;
};

std::map<std::string, DeckAnswer> ReadDecks(const std::string& jobs)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "jobs.txt", jobs);
    std::string out;
    const int rc = testsupport::runCommand({testsupport::python(),
                                            (testsupport::sourceDir() / "tests/tools/deck_steady.py").string(),
                                            (dir / "jobs.txt").string()},
                                           &out, false);
    EXPECT_EQ(rc, 0) << out.substr(0, 4000);
    std::map<std::string, DeckAnswer> answers;
    DeckAnswer* cur = nullptr;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string word;
        f >> word;
        if (word == "case") {
            std::string id;
            f >> id;
            cur = &answers[id];
        } else if (cur && word == "refused") {
            std::getline(f, cur->refused);
            if (cur->refused.empty())
                cur->refused = "(no reason)";
        } else if (cur && word == "phasor") {
            std::string node;
            double re = 0, im = 0;
            f >> node >> re >> im;
            cur->phasors[node] = {re, im};
        }
    }
    return answers;
}

std::string Upper(std::string s)
{
    for (char& ch : s)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// The largest difference of the recorded voltages at t = 0 (the steady
// state) from the real parts of the deck's phasors, relative to the
// largest phasor.
std::string Compare(const Case& k, const DeckAnswer& deck, double& worst)
{
    worst = 0;
    const RunResult& r = k.result;
    double scale = 0;
    for (const auto& [node, v] : deck.phasors)
        scale = std::max(scale, std::abs(v));
    std::ostringstream why;
    for (const std::string& p : k.probes) {
        const std::vector<double> got = r.Series("v: " + p);
        const auto at = deck.phasors.find(Upper(p));
        if (got.empty() || at == deck.phasors.end()) {
            why << " no voltage of " << p << " on " << (at == deck.phasors.end() ? "the deck's road" : "the run's")
                << ";";
            continue;
        }
        const double rel = std::fabs(got[0] - at->second.real()) / std::max(scale, 1e-12);
        worst = std::max(worst, rel);
        if (rel > k.check->tolerance)
            why << " v(" << p << "): run " << got[0] << ", deck " << at->second.real() << " (phasor "
                << at->second.real() << " + j" << at->second.imag() << ");";
    }
    return why.str();
}

class DeckSteadyState : public ::testing::Test {
protected:
    void SetUp() override { OpenLibrary(); }
    void TearDown() override { CloseLibrary(); }
};

} // namespace

TEST_F(DeckSteadyState, EveryMemberHasOneSteadyStateOnBothRoads)
{
    testsupport::TempDir tmp;
    std::vector<Case> cases;
    std::ostringstream jobs;
    int serial = 0;
    for (const Family& f : Families())
        for (const Check& c : f.checks) {
            for (const bool typed : {false, true}) {
                if (typed && c.data.empty())
                    continue;
                for (const bool turned : {false, true})
                    cases.push_back(Build(f, c, typed, turned, ++serial, tmp.path(), jobs));
            }
        }
    const auto answers = ReadDecks(jobs.str());
    // By family and member with its data set: the largest difference of
    // its turned and unturned cases, or the ruling.
    std::map<std::string, std::map<std::string, std::string>> report;
    std::map<std::string, double> worstOf;
    std::set<std::string> agreeing, all;
    int refusedBoth = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        const auto at = answers.find(k.id);
        ASSERT_NE(at, answers.end()) << "the deck's road gave nothing for " << k.id;
        const DeckAnswer& deck = at->second;
        const bool runRefused = !k.result.Refused.empty() || k.result.Failed;
        const bool deckRefused = !deck.refused.empty();
        const std::string label = k.member + (k.typed ? " typed" : " defaults");
        if (!k.check->ruling)
            all.insert(label);
        if (k.check->ruling) {
            const bool both = k.check->roads == Check::BothRefuse;
            EXPECT_TRUE(runRefused && deckRefused == both)
                << k.member << (both ? " should be refused on both roads (" : " should be refused by the solver alone (")
                << k.check->ruling << "); run: " << (runRefused ? k.result.Refused : std::string("runs"))
                << "; deck: " << (deckRefused ? deck.refused : std::string("reads"));
            refusedBoth += both && !k.turned;
            report[k.family->name][label] = std::string(both ? "refused on both roads: " : "refused by the solver: ") +
                                            k.check->ruling + " (run: " + k.result.Refused + "; deck: " +
                                            (deckRefused ? deck.refused : std::string("reads")) + ")";
            continue;
        }
        if (runRefused || deckRefused) {
            ADD_FAILURE() << k.member << " refused with no ruling; run: "
                          << (runRefused ? k.result.Refused + (k.result.Messages.empty() ? "" : k.result.Messages[0])
                                         : std::string("runs"))
                          << "; deck: " << (deckRefused ? deck.refused : std::string("reads"));
            report[k.family->name][label] = "refused";
            continue;
        }
        double worst = 0;
        const std::string why = Compare(k, deck, worst);
        EXPECT_TRUE(why.empty()) << k.member << ":" << why;
        double& w = worstOf[label];
        w = std::max(w, worst);
        if (why.empty() && (k.turned || agreeing.count(label) == 0))
            agreeing.insert(label);
        if (!why.empty())
            agreeing.erase(label);
        std::ostringstream line;
        line.precision(2);
        line << w;
        report[k.family->name][label] = line.str();
    }
    for (const auto& [family, lines] : report) {
        std::cout << "[ steady   ] " << family << " (" << lines.size() << "): largest relative difference";
        for (const auto& [label, text] : lines)
            std::cout << "\n    " << label << ": " << text;
        std::cout << "\n";
    }
    std::cout << "[ steady   ] " << agreeing.size() << " of " << all.size()
              << " compared members and data sets agree, " << refusedBoth
              << " refused on both roads by ruling\n";
}

// The same members in a frequency scan from 1.3 Hz to 130 kHz, two points a
// decade: at every frequency the recorded phasors of the run are those of
// the deck's network at that frequency, read by deck_steady.py from the
// cards alone (loads given by their powers included: their L and C are the
// cards' values, fixed at the power frequency, taken at the scan's).
TEST_F(DeckSteadyState, EveryMemberScansAsItsDeckReadsAtEveryFrequency)
{
    testsupport::TempDir tmp;
    solver::TRunSettings scan;
    scan.SimType = 1;
    // Off the whole wave lengths of the default lines (their travel time
    // is 31.6 us), where the deck's two-port is singular; the scan's own
    // handling of them is tested in tests/solver.
    scan.Fmin = 1.3;
    scan.Fmax = 1.3e5;
    scan.Fnpd = 2;
    scan.Output = 2;
    const std::vector<double> freqs = solver::ScanFrequencies(scan);
    // The resistance items of the distributed lines, typed 0: with
    // resistance the solver's line is the one its time loop runs, lumped in
    // quarters at its ends and a half in its middle (the steady state's
    // ruling), which the deck's exact line leaves further behind the more
    // wave lengths it is long; lossless both are the exact line.
    const std::map<std::string, std::vector<int>> resistances = {
        {"LINEZT_1", {1}},    {"LINEZT_2", {1, 2}}, {"LINEZT_3", {1, 2}},    {"LINEZT6N", {1, 2}},
        {"LINEZT_9", {1, 2}}, {"LINEZU_2", {1, 2}}, {"LINEZT_6", {1, 2, 3}}, {"LINEZU_3", {1, 2, 3}}};
    std::deque<Check> lossless;
    std::vector<Case> cases;
    std::ostringstream jobs;
    int serial = 0;
    for (const Family& f : Families())
        for (const Check& c : f.checks) {
            if (c.ruling)
                continue;
            const Check* check = &c;
            if (const auto r = resistances.find(c.member); r != resistances.end()) {
                lossless.push_back(c);
                for (const int item : r->second)
                    lossless.back().data[item] = 0;
                check = &lossless.back();
            } else if (std::string(f.name) == "distributed lines") {
                ADD_FAILURE() << c.member << ": a distributed line whose resistance items the scan does not know";
            }
            for (const bool typed : {false, true})
                if (!typed || !check->data.empty())
                    cases.push_back(Build(f, *check, typed, false, ++serial, tmp.path(), jobs, &scan));
        }
    const auto answers = ReadDecks(jobs.str());
    int compared = 0;
    double worstAll = 0;
    std::string worstAt;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        const RunResult& r = k.result;
        ASSERT_TRUE(r.Refused.empty() && !r.Failed)
            << k.member << ": " << r.Refused << (r.Messages.empty() ? "" : r.Messages[0]);
        // Each recorded output gives its real and imaginary part.
        const std::size_t width = 2 * r.Names.size();
        ASSERT_EQ(r.Rows, static_cast<int>(freqs.size()));
        double worst = 0;
        for (std::size_t i = 0; i < freqs.size(); ++i) {
            const auto at = answers.find(k.id + "@" + std::to_string(i));
            ASSERT_NE(at, answers.end());
            const DeckAnswer& deck = at->second;
            ASSERT_TRUE(deck.refused.empty()) << k.member << " at " << freqs[i] << " Hz: " << deck.refused;
            double scale = 0;
            for (const auto& [node, v] : deck.phasors)
                scale = std::max(scale, std::abs(v));
            for (const std::string& p : k.probes) {
                const int col = r.Column("v: " + p);
                ASSERT_GE(col, 0) << p;
                const std::size_t base = i * width + 2 * static_cast<std::size_t>(col);
                const std::complex<double> got{r.Values[base], r.Values[base + 1]};
                const auto want = deck.phasors.find(Upper(p));
                ASSERT_NE(want, deck.phasors.end()) << p;
                const double rel = std::abs(got - want->second) / std::max(scale, 1e-12);
                // The cards hold six digits: near a resonance of the
                // member a rounded value weighs up to ten times more than
                // at the power frequency.
                EXPECT_LT(rel, std::max(10 * k.check->tolerance, 1e-5))
                    << k.member << " v(" << p << ") at " << freqs[i] << " Hz: run " << got << ", deck "
                    << want->second;
                worst = std::max(worst, rel);
                if (rel > worstAll) {
                    worstAll = rel;
                    worstAt = k.member + " at " + Fmt(freqs[i]) + " Hz";
                }
            }
        }
        ++compared;
    }
    std::cout << "[ scan     ] " << compared << " members and data sets, " << freqs.size()
              << " frequencies each: largest relative difference " << worstAll << " (" << worstAt << ")\n";
}

TEST_F(DeckSteadyState, EveryMemberIsComparedOrNamedWithItsReason)
{
    std::set<std::string> compared = {"AC1PH", "RESISTOR", "PROBE_V"};
    for (const Family& f : Families())
        for (const Check& c : f.checks)
            compared.insert(c.member);
    std::map<std::string, std::string> reasons;
    for (const Named& n : NotCompared())
        for (const char* m : n.members) {
            EXPECT_FALSE(compared.count(m)) << m << " is compared and named as not compared";
            EXPECT_TRUE(reasons.emplace(m, n.reason).second) << m << " is named twice";
        }
    const std::vector<std::string> members = ArchiveMembers();
    ASSERT_GT(members.size(), 250u);
    std::size_t n = 0;
    for (const std::string& m : members) {
        EXPECT_TRUE(compared.count(m) || reasons.count(m))
            << m << " is neither compared on both roads nor named with a reason";
        n += compared.count(m);
    }
    for (const std::string& m : compared)
        EXPECT_NE(std::find(members.begin(), members.end(), m), members.end()) << m << " is no member";
    for (const auto& [m, why] : reasons)
        EXPECT_NE(std::find(members.begin(), members.end(), m), members.end()) << m << " is no member";
    std::cout << "[ steady   ] in the walk's table (compared, refused or harness): " << n << " of " << members.size()
              << " members\n";
}

} // namespace deck_steady_state_test
