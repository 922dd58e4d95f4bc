// The standard component library as the build makes it: every component
// item of the selection menu that the library serves names a support file of
// Rorazod.scl whose kind, nodes and data are those the card writers read; the
// generated files survive a dump and a resave byte for byte, the archive
// passes unzip's own test and is rebuilt to the same bytes; a component made
// from each file writes its cards and the independent card check accepts
// them; the example circuits load and run.
#include "deck/ZodFile.h"

#include "services/ScriptedUiServices.h"
#include "app/shell/SelectionCatalogue.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/components/ComponentClasses.h"
#include "model/components/Model.h"
#include "runs/window/LineCableLinks.h"
#include "runs/window/MachineCircuitLink.h"
#include "solver/ElementFactory.h"
#include "solver/elements/scripts/SolverPhasors.h"
#include "solver/elements/scripts/SolverRelays.h"
#include "transformers/bctran/BctranComp.h"
#include "transformers/hybrid/XfmrComp.h"
#include "tests/support/StandinRecord.h"
#include "tests/support/TestFiles.h"

#include <QDate>

#include <gtest/gtest.h>

#include <algorithm>
#include <QJsonArray>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace standard_library_test {

using namespace rz;
namespace fs = std::filesystem;

namespace {

fs::path libraryDir() { return testsupport::binaryDir() / "library"; }
fs::path archivePath() { return libraryDir() / "Rorazod.scl"; }
fs::path tool(const std::string& name) { return testsupport::binaryDir() / "tools" / name / name; }

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty())
            out.push_back(l);
    return out;
}

// The standard-component items of the selection menu in the families the
// library serves, hidden ones included, from the menu's own catalogue: their
// support names, and how many of them are hidden.
struct MenuItems {
    std::vector<std::string> names;
    int hidden = 0;
};

MenuItems menuItems()
{
    static const std::set<std::string> families = {"&Probes && 3-phase", "&Branch Linear", "&Steady-state",
                                                   "Switches", "&Sources", "Lines/Cables", "&Power system tools",
                                                   "Branch &Nonlinear", "T&ransformers", "&TACS", "M&achines",
                                                   "&User Specified", "&MODELS"};
    MenuItems out;
    bool inFamily = false;
    bool controlFamily = false;  // the control blocks' items are named popT_
    bool powerFamily = false;    // the power-system tools hold a few control blocks too
    bool hiddenSubmenu = false;
    for (const CatalogueEntry& row : SelectionCatalogue()) {
        if (row.Depth == 0) {
            inFamily = row.Row == CatalogueRow::Submenu && families.count(row.Caption);
            controlFamily = inFamily && std::string(row.Caption) == "&TACS";
            powerFamily = inFamily && std::string(row.Caption) == "&Power system tools";
            hiddenSubmenu = false;
        }
        if (row.Depth == 1 && row.Row == CatalogueRow::Submenu)
            hiddenSubmenu = row.Hidden;
        const std::string item(row.Row == CatalogueRow::Item ? row.Name : "");
        const bool control = item.rfind("popT_", 0) == 0;
        // Models (popM_) stand in the probes' and the power-system tools'
        // menus as well as in the models' own.
        const bool wanted = control ? controlFamily || powerFamily
                                    : !controlFamily && (item.rfind("popC_", 0) == 0 || item.rfind("popM_", 0) == 0);
        if (!inFamily || !wanted)
            continue;
        out.names.push_back(CatalogueSupportName(QString::fromLatin1(row.Name)).toStdString());
        if (row.Hidden || hiddenSubmenu)
            ++out.hidden;
    }
    return out;
}

// Items of those families whose support files come with later kinds: no
// card writer or solver element reads "KFD", the dynamic hysteresis and the
// initialised nonlinear inductors wait for their nonlinear cards, the
// three-leg Yy transformer for its model and the bus bar for its own writers
// and elements. They must not be in the archive half-made.
const std::set<std::string> kNotYetInLibrary = {// the external induction-machine fitting waits for its tool
                                                 "TORVANE"};

// Members no menu item names: models the line dialog chooses by their data,
// the two-winding saturable transformer of older circuits and the empty
// group that compressing starts from.
const std::set<std::string> kLibraryOnly = {"LINESY_3", "LINESY_6", "TRAFO_S", "GROUPDEF",
                                            // arresters and transformer banks of older circuits
                                            "MOV", "MOV_3", "TRADD_3", "TRAYY_3", "TRAYD_3", "TRADY_3", "TRAYYD_3",
                                            // the saturated type-59 machine and the fixed universal machines
                                            "SM59_SAT", "SM_1MI", "SM_1AI", "DC_8MI", "DC_8AI", "IM_3MI", "IM_3AI",
                                            // writers and the packer that models of the library use, and
                                            // the phasor models of the probes
                                            "WRITEMAXMIN", "WRITESCREEN", "PACKER", "WRITEPROBEV", "WRITEPROBEI",
                                            // the earth-fault impedance model with a real factor
                                            "UI2RXE",
                                            // card forms of older circuits that the menu no longer offers
                                            "INDUCTOR", "CAPACITO", "RLC_3", "RLC_D3", "RLC_3X3", "SWITCHTC",
                                            "SWITCH_3", "VALVE", "TACSSWIT", "STATSWIT", "SYSTSWIT", "AC3PH"};

struct Expected {
    int kind;
    int nodes;
    int data;
};

// Kind, node count and data count by support name, as the card writers
// read them: the highest data index a writer reads, the nodes it names.
const std::map<std::string, Expected> kExpected = {
    {"PROBE_V", {9, 1, 3}},     {"PROBE_D", {52, 1, 0}},    {"PROBE_B", {30, 2, 0}},    {"PROBE_I", {8, 3, 3}},
    {"PROBE_T", {10, 1, 0}},    {"PROBE_M", {43, 1, 0}},    {"SPLITTER", {12, 4, 0}},   {"COLLECT", {12, 4, 0}},
    {"TRANSP1", {13, 2, 0}},    {"TRANSP2", {14, 2, 0}},    {"TRANSP3", {15, 2, 0}},    {"TRANSP4", {16, 2, 0}},
    {"ABC", {17, 1, 0}},        {"DEF", {18, 1, 0}},        {"RESISTOR", {0, 2, 1}},    {"CAP_RS", {0, 2, 2}},
    {"IND_RP", {0, 2, 2}},      {"RLC", {0, 2, 3}},         {"RINF", {0, 1, 1}},        {"PQU", {0, 2, 3}},
    {"RLC3", {0, 2, 9}},        {"RLCY3", {0, 2, 9}},       {"RLCD3", {0, 1, 9}},       {"CAP_U0", {0, 2, 4}},
    {"IND_I0", {0, 2, 2}},      {"REFOBJ1", {0, 4, 0}},     {"RLC_PHASOR", {0, 2, 3}},  {"PQU_PHASOR", {0, 2, 3}},
    {"CIGRE_1", {0, 1, 6}},     {"CIGRE_3", {0, 3, 6}},     {"RLC_F", {0, 2, 7}},      {"TSWITCH", {4, 2, 5}},
    {"SWIT_3XT", {4, 2, 7}},    {"SWITCHVC", {4, 2, 4}},    {"DIODE", {4, 2, 4}},       {"SW_VALVE", {4, 3, 5}},
    {"TRIAC", {4, 4, 3}},       {"SW_TACS", {4, 3, 2}},     {"SWMEAS", {4, 2, 0}},      {"SELECTN", {4, 2, 2}},
    {"SW_STAT", {29, 4, 6}},    {"HFS_Sour", {34, 1, 4}},    {"SW_SYST", {28, 4, 4}},    {"ACSOURCE", {5, 3, 20}},   {"SAW10", {5, 1, 5}},
    {"PULSE10", {5, 1, 6}},     {"DC1PH", {5, 1, 4}},       {"RAMP", {5, 1, 5}},        {"SLOPE_RA", {5, 1, 7}},
    {"AC1PH", {5, 1, 7}},       {"SURGE", {5, 1, 6}},       {"HEIDLER", {5, 1, 7}},     {"STANDLER", {5, 1, 6}},
    {"CIGRE", {5, 1, 7}},       {"TWOEXPF", {5, 1, 11}},    {"HEIDLERF", {5, 1, 11}},   {"STANDLERF", {5, 1, 11}},
    {"TFORTRAN", {21, 10, 22}}, {"FORTRAN1", {21, 1, 1}},
    {"TACSSOUR", {5, 1, 3}},    {"CTRL_VOLT", {5, 2, 2}},   {"ACSRCMOD", {5, 4, 20}},   {"SOUR_1", {5, 1, 4}},
    {"AC1PHUG", {5, 2, 6}},     {"DC1PHUG", {5, 2, 3}},     {"TRAPCHRG", {5, 1, 2}},
    {"LinePI_N", {32, 2, 19}},  {"LINE3", {55, 11, 34}},    {"LINESY_3", {31, 2, 5}},   {"LINESY_6", {31, 4, 5}},
    {"LINEPI_1", {32, 2, 4}},   {"LINEPI_2", {32, 4, 10}},  {"LINEPI_3", {32, 2, 19}},  {"LINEPI_4", {32, 8, 31}},
    {"LINEPI_5", {32, 10, 46}}, {"LINEPI3S", {32, 2, 7}},   {"LINEPI6S", {32, 4, 16}},  {"PI_CAB3S", {32, 2, 4}},
    {"LINERL_1", {31, 2, 3}},   {"LINERL_2", {31, 4, 7}},   {"LINERL_3", {31, 2, 13}},  {"LINERL_4", {31, 8, 21}},
    {"LINERL_5", {31, 10, 31}}, {"LINERL_6", {31, 4, 28}},  {"LINERL3S", {31, 2, 5}},   {"LINERL6S", {31, 4, 11}},
    {"LINERL6N", {31, 4, 5}},   {"LINERL012", {31, 2, 7}},  {"LINERL3F", {31, 2, 19}},  {"LINEZT_1", {33, 2, 6}},
    {"LINEZT_2", {33, 4, 9}},   {"LINEZT_3", {33, 2, 9}},   {"LINEZT6N", {33, 4, 9}},   {"LINEZT_6", {33, 4, 12}},
    {"LINEZT_9", {33, 6, 9}},   {"LINEZU_2", {33, 4, 17}},  {"LINEZU_3", {33, 2, 30}},
    {"NLINRES", {2, 2, 4}},     {"NLRES92", {2, 2, 3}},     {"NLINR_T", {2, 2, 0}},     {"NLRES91", {2, 2, 0}},
    {"NLININD", {2, 2, 2}},     {"NLIND93", {2, 2, 2}},     {"NLIND96", {2, 2, 3}},     {"TARSK98", {2, 2, 3}},
    {"MOVn", {2, 2, 7}},        {"TACSRES", {0, 3, 1}},     {"TACSIND", {0, 3, 3}},     {"TACSCAP", {0, 3, 3}},
    {"DIODEN", {47, 3, 15}},    {"LF_PQ", {49, 1, 8}},      {"LF_UP", {49, 1, 6}},      {"LF_TQ", {49, 1, 6}},
    {"TRAFO_I", {6, 4, 2}},     {"TRAFO_I3", {6, 4, 2}},
    {"TRAFO_S", {3, 4, 10}},    {"SATTRAFO1", {26, 12, 23}}, {"SATTRAFO", {26, 7, 18}},  {"BCTRAN3", {39, 6, 11}},
    {"XFMR", {42, 10, 23}},
    {"KFD", {2, 2, 2}},         {"DHM96", {2, 2, 11}},      {"MOV", {2, 2, 6}},         {"MOV_3", {2, 2, 6}},
    {"NLIN98_I", {40, 3, 3}},   {"NLIN96_I", {40, 3, 4}},   {"NLIN93_I", {40, 3, 4}},   {"BUS3", {54, 8, 6}},
    // card forms of older circuits
    {"INDUCTOR", {0, 2, 1}},    {"CAPACITO", {0, 2, 1}},    {"RLC_3", {0, 2, 3}},       {"RLC_D3", {0, 1, 3}},
    {"RLC_3X3", {0, 2, 9}},     {"SWITCHTC", {4, 2, 3}},    {"SWITCH_3", {4, 2, 3}},    {"VALVE", {4, 3, 4}},
    {"TACSSWIT", {4, 3, 1}},    {"STATSWIT", {29, 2, 5}},   {"SYSTSWIT", {28, 2, 3}},   {"AC3PH", {5, 1, 7}},
    {"TRADD_3", {3, 2, 10}},    {"TRAYY_3", {3, 4, 10}},    {"TRAYD_3", {3, 3, 11}},    {"TRADY_3", {3, 3, 11}},
    {"TRAYYD_3", {3, 5, 14}},   {"TRAYYH_3", {3, 4, 16}},
    // control blocks
    {"Transf", {19, 8, 19}},
    {"Transf1", {19, 4, 9}},
    {"TransfK", {19, 8, 3}},
    {"INTEGRAL", {19, 2, 1}},
    {"DERIV", {19, 2, 1}},
    {"LO_PASS", {19, 2, 2}},
    {"HI_PASS", {19, 2, 2}},
    {"NEG", {19, 2, 0}},
    {"SUM2", {19, 3, 0}},
    {"DIFF2", {19, 3, 0}},
    {"MULTK", {19, 2, 1}},
    {"MULT2", {19, 3, 0}},
    {"DIV2", {19, 3, 0}},
    {"POW", {19, 3, 0}},
    {"ABS", {19, 2, 0}},
    {"SQR", {19, 2, 0}},
    {"SQRT", {19, 2, 0}},
    {"EXP", {19, 2, 0}},
    {"LOG", {19, 2, 0}},
    {"LOG10", {19, 2, 0}},
    {"RAD", {19, 2, 0}},
    {"DEG", {19, 2, 0}},
    {"SIN", {19, 2, 0}},
    {"COS", {19, 2, 0}},
    {"TAN", {19, 2, 0}},
    {"COTAN", {19, 2, 0}},
    {"ASIN", {19, 2, 0}},
    {"ACOS", {19, 2, 0}},
    {"ATAN", {19, 2, 0}},
    {"SINH", {19, 2, 0}},
    {"COSH", {19, 2, 0}},
    {"TANH", {19, 2, 0}},
    {"NOT", {19, 2, 0}},
    {"AND", {19, 3, 0}},
    {"OR", {19, 3, 0}},
    {"NAND", {19, 3, 0}},
    {"NOR", {19, 3, 0}},
    {"GT", {19, 3, 0}},
    {"GE", {19, 3, 0}},
    {"EQ", {19, 3, 0}},
    {"NEQ", {19, 3, 0}},
    {"DEVICE50", {19, 8, 3}},
    {"DEVICE51", {19, 8, 4}},
    {"DEVICE52", {19, 8, 4}},
    {"DEVICE53", {19, 8, 3}},
    {"DEVICE54", {19, 8, 4}},
    {"DEVICE55", {19, 8, 4}},
    {"DEVICE56", {19, 8, 2}},
    {"DEVICE57", {19, 2, 36}},
    {"DEVICE58", {19, 8, 4}},
    {"DEVICE59", {19, 8, 2}},
    {"DEVICE60", {19, 8, 2}},
    {"DEVICE61", {19, 8, 3}},
    {"DEVICE62", {19, 8, 1}},
    {"DEVICE63", {19, 8, 2}},
    {"DEVICE64", {19, 8, 3}},
    {"DEVICE65", {19, 8, 2}},
    {"DEVICE66", {19, 8, 2}},
    {"DC_01", {19, 1, 3}},
    {"AC_02", {19, 1, 5}},
    {"PULSE_03", {19, 1, 5}},
    {"RAMP_04", {19, 1, 4}},
    {"RAMPSTEP", {19, 3, 4}},
    {"DREL_OUT", {19, 1, 3}},
    {"TMODVAR", {19, 1, 0}},
    {"TCONST", {19, 1, 1}},
    {"TPWM6", {19, 5, 6}},
    {"TPWM6E", {19, 5, 1}},
    {"INIT_T", {19, 1, 1}},
    {"RND", {19, 2, 0}},
    {"TABC2DQ0", {19, 3, 2}},
    {"TABC2ABG", {19, 2, 1}},
    {"TABC2RMS", {19, 2, 2}},
    {"TABC2FRQ", {19, 2, 3}},
    {"LIB", {24, 2, 0}},
    {"ADDITIONAL", {44, 0, 1}},
    {"LIBREF_1", {25, 2, 0}},
    {"LIBREF_3", {25, 2, 0}},
    {"SM", {7, 8, 48}},
    {"UM_1", {36, 8, 42}},
    {"UM_3", {36, 8, 42}},
    {"UM_4", {36, 8, 42}},
    {"UM_6", {36, 8, 42}},
    {"UM_8", {36, 8, 42}},
    {"MultiMass", {57, 3, 11}},
    {"SM59_NC", {7, 1, 30}},
    {"SM59_FC", {7, 9, 30}},
    {"SM59_SAT", {7, 9, 34}},
    {"IM56A", {7, 3, 17}},
    {"UMSYN", {51, 10, 64}},
    {"UMIND", {51, 8, 48}},
    {"SM_1MI", {7, 5, 29}},
    {"SM_1AI", {7, 7, 29}},
    {"DC_8MI", {7, 5, 23}},
    {"DC_8AI", {7, 7, 24}},
    {"IM_3MI", {7, 3, 32}},
    {"IM_3AI", {7, 4, 30}},
    {"GROUPDEF", {38, 0, 0}},
    // line/cable sections: length, frequency, ground resistivity; the
    // lightning section adds the stroke and its place, and the node HIT
    {"LCC", {37, 2, 3}},
    {"LCC_", {53, 2, 3}},
    {"LCC_EGM", {37, 3, 10}},
    // models: the model text is the help text
    {"ModelDef", {22, 2, 0}},
    {"nTYPE94T", {46, 5, 0}},
    {"nTYPE94I", {46, 5, 0}},
    {"nTYPE94N", {46, 3, 0}},
    {"nTYPE94NT", {46, 6, 0}},
    // recorders (data: rate, sets or channels, trigger, first sample, IDX)
    // and writers (the last data item the model number IDX)
    {"COMTRADE", {56, 12, 6}},
    {"COMTRADE1", {56, 2, 6}},
    {"COMTRADE2", {56, 2, 6}},
    {"ModelWrite", {48, 1, 1}},
    {"Extract1", {48, 1, 8}},
    {"Extract3", {48, 1, 8}},
    {"WRITEMAXMIN", {48, 1, 4}},
    {"WRITESCREEN", {48, 1, 5}},
    {"WritePhasor", {48, 1, 3}},
    {"WriteMonteCarlo", {48, 1, 5}},
    // signal models: inputs, then outputs
    {"WMETER", {22, 4, 2}},
    {"ABC2RMS", {22, 2, 4}},
    {"ABC2FRQ", {22, 2, 2}},
    {"ABC2DQ0D", {22, 2, 1}},
    {"ABC2DQ0I", {22, 3, 0}},
    {"ABC2XYZ", {22, 2, 0}},
    {"CAR2POL", {22, 4, 0}},
    {"PACKER", {22, 4, 0}},
    {"BLPFILT", {22, 4, 0}},
    {"BHPFILT", {22, 4, 0}},
    {"PLLDQ", {22, 2, 3}},
    {"PLLDQT", {22, 3, 3}},
    {"WRITEPROBEV", {22, 1, 5}},
    {"WRITEPROBEI", {22, 2, 5}},
};

// The phasor models and the relays of the power-system tools: data by
// position, inputs (and a relay's block input) before outputs.
const std::map<std::string, Expected> kPhasorsAndRelays = {
    {"UI2PQ", {22, 4, 5}},       {"UI2PQ3", {22, 4, 5}},      {"UI2RX", {22, 4, 5}},       {"UI2RXE", {22, 4, 6}},
    {"UI2RXEN", {22, 4, 7}},     {"UI2RXL", {22, 4, 5}},      {"ABC2SEQ", {22, 3, 3}},     {"ABC2PHR", {22, 3, 3}},
    {"ABC2PHRI", {22, 3, 3}},    {"ABC2PHRF", {22, 4, 3}},    {"ABC2PHRH", {22, 5, 4}},    {"HARMONICS", {22, 4, 3}},
    {"W1RELAY51", {22, 4, 4}},   {"W1RELAY51I", {22, 4, 8}},  {"W1RELAY21P", {22, 5, 31}}, {"W1RELAY21C", {22, 5, 16}},
    {"W1RELAY27", {22, 4, 11}},  {"W1RELAY59", {22, 4, 11}},  {"W1RELAY67N", {22, 5, 14}}, {"W1RELAY81", {22, 4, 8}},
    {"W1RELAY87L", {22, 11, 11}}, {"W1RELAY87T", {22, 11, 11}}, {"W1RELAY87TT", {22, 6, 18}},
};

// Line/cable members: their default section holds no conductor, so no model
// is made, by the engine or inside the program, and a deck would insert a
// file never made.
const std::map<std::string, std::string> kNeedModel = {
    {"LCC.sup", "the line/cable model was not made"},
    {"LCC_.sup", "the line/cable model was not made"},
    {"LCC_EGM.sup", "the line/cable model was not made"}};

// Members whose library defaults are no circuit: both roads refuse them,
// naming the items to fill in; filled in, they make their cards.
const std::map<std::string, std::pair<std::string, std::map<int, double>>> kFillIn = {
    {"LF_PQ.sup", {"give the bus no start voltage", {{5, 8}, {6, 8.4}}}},
    {"LF_UP.sup", {"is no bus voltage", {{1, 8.2}}}},
    {"LF_TQ.sup", {"give the bus no start voltage", {{5, 8}, {6, 8.4}}}},
    // Its windings have no impedance at the library's defaults.
    {"SATTRAFO.sup", {"winding 1 has no impedance", {{6, 0.5}, {7, 10}, {10, 0.5}, {11, 10}}}}};

// Members that are no circuit alone: a transposition needs lines on both
// sides, a reference branch a branch to copy.
const std::map<std::string, std::string> kNotAlone = {
    {"REFOBJ1.sup", "branch to copy, from RefFrom N3 to RefTo N4, is none the circuit holds"},
    {"TRANSP1.sup", "Serial transpositions or dead end!"},
    {"TRANSP2.sup", "Serial transpositions or dead end!"},
    {"TRANSP3.sup", "Serial transpositions or dead end!"},
    {"TRANSP4.sup", "Serial transpositions or dead end!"}};

// The support files the build made, by member name in archive order.
std::vector<std::string> archiveMembers()
{
    std::string out;
    EXPECT_EQ(testsupport::runCommand({tool("rz-lib").string(), "list", archivePath().string()}, &out, false), 0);
    return lines(out);
}

class StandardLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterComponentClasses();
        RegisterXfmrClass();
        RegisterBctranClass();
        RegisterRunLineCableClass();
        ASSERT_TRUE(fs::exists(archivePath())) << archivePath();
        ASSERT_TRUE(OpenComponentLibrary(QString::fromStdString(archivePath().string())));
    }
    void TearDown() override
    {
        CloseComponentLibrary();
        ComponentLibrary().ClearFileName();
    }
};

TEST_F(StandardLibrary, EveryMenuItemNamesALoadableSupportFileOfItsKind)
{
    const std::vector<std::string> members = archiveMembers();
    std::set<std::string> present;
    for (const std::string& m : members)
        present.insert(upper(m));
    EXPECT_EQ(present.size(), members.size()) << "a member name twice";
    std::set<std::string> walked;
    const MenuItems items = menuItems();
    EXPECT_GE(items.names.size(), 60u);
    EXPECT_GE(items.hidden, 2) << "REFOBJ1 and AC1PH are hidden items";
    std::vector<std::string> supports = items.names;
    supports.insert(supports.end(), kLibraryOnly.begin(), kLibraryOnly.end());
    for (const std::string& support : supports) {
        const std::string file = upper(support) + ".SUP";
        walked.insert(file);
        if (kNotYetInLibrary.count(support)) {
            EXPECT_FALSE(present.count(file)) << file << " has come: take it off the not-yet list";
            continue;
        }
        ASSERT_TRUE(present.count(file)) << file << " is not in the library";
        ScriptedUiServices ui;
        bool ok = false;
        const std::unique_ptr<TTemplate> t =
            TTemplate::CreateFromFile(ui, QString::fromStdString(support + ".SUP"), true, ok);
        ASSERT_TRUE(ok) << file;
        EXPECT_EQ(t->Standard, 1) << file;
        const Expected* want = nullptr;
        if (const auto it = kExpected.find(support); it != kExpected.end())
            want = &it->second;
        else if (const auto own = kPhasorsAndRelays.find(support); own != kPhasorsAndRelays.end())
            want = &own->second;
        ASSERT_NE(want, nullptr) << support;
        EXPECT_EQ(t->Kind, want->kind) << file;
        EXPECT_EQ(t->NodeCount(), want->nodes) << file;
        EXPECT_EQ(t->DataCount(), want->data) << file;
        EXPECT_TRUE(t->Image.Icon().IsVector) << file;
        EXPECT_GT(t->Image.Icon().Elements.Count(), 0) << file;
        EXPECT_FALSE(t->Help.isEmpty()) << file;
        for (int n = 1; n <= t->NodeCount(); ++n) {
            const SUPNode node = t->GetNode(n);
            EXPECT_GE(node.NumPhases, 1) << file << " node " << n;
            EXPECT_FALSE(node.Name.text().isEmpty()) << file << " node " << n;
        }
        for (int d = 1; d <= t->DataCount(); ++d) {
            const SUPData item = t->GetData(d);
            EXPECT_FALSE(item.Name.text().isEmpty()) << file << " data " << d;
            if (item.Min != item.Max) {
                EXPECT_GE(item.Default, item.Min) << file << " data " << d;
                EXPECT_LE(item.Default, item.Max) << file << " data " << d;
            }
        }
    }
    // Nothing in the archive that no menu item asks for.
    for (const std::string& m : present)
        EXPECT_TRUE(walked.count(m)) << m << " is in the library but on no menu item";
}

// Every switch of the library says in its help what each of its data items
// is (the current margin Imar, the holding current, the times), so that F1
// on a field finds it.
TEST_F(StandardLibrary, EverySwitchsHelpNamesEachOfItsItems)
{
    int switches = 0;
    for (const std::string& m : archiveMembers()) {
        if (upper(m).size() < 4 || upper(m).substr(upper(m).size() - 4) != ".SUP")
            continue;
        ScriptedUiServices ui;
        bool ok = false;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, QString::fromStdString(m), true, ok);
        if (!ok || t->Kind != 4)
            continue;
        ++switches;
        const QString help = QString::fromLatin1(t->Help);
        for (int d = 1; d <= t->DataCount(); ++d) {
            const QString name = t->GetData(d).Name.text();
            EXPECT_TRUE(help.contains(name)) << m << ": " << name.toStdString() << " is not described";
        }
    }
    EXPECT_GE(switches, 10);
}

// The model text of every MODELS, writer and recorder member compiles
// without a message.
TEST_F(StandardLibrary, ModelTextsCompile)
{
    testsupport::TempDir tmp;
    int models = 0;
    for (const std::string& member : archiveMembers()) {
        ScriptedUiServices ui;
        bool ok = false;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, QString::fromStdString(member), true, ok);
        ASSERT_TRUE(ok) << member;
        if (t->Kind != 22 && t->Kind != 46 && t->Kind != 48 && t->Kind != 56)
            continue;
        ++models;
        const fs::path file = tmp / (fs::path(member).stem().string() + ".mod");
        testsupport::writeFile(file, std::string(t->Help.constData(), size_t(t->Help.size())));
        std::string out;
        EXPECT_EQ(testsupport::runCommand({tool("rz-models").string(), "check", file.string()}, &out), 0)
            << member << "\n" << out;
    }
    EXPECT_EQ(models, 29 + int(kPhasorsAndRelays.size()));
}

// Each phasor and relay block made into its solver element: the kind from
// its name, its inputs before its outputs, a relay's block input last among
// the inputs and its start time read from the item named TSTART.
TEST_F(StandardLibrary, ThePhasorAndRelayBlocksFitTheirElements)
{
    // Output terminals by member; every relay has TRIP and LEVEL (four).
    const std::map<std::string, int> outputs = {
        {"UI2PQ", 6},   {"UI2PQ3", 2},   {"UI2RX", 6},    {"UI2RXE", 6},    {"UI2RXEN", 6},   {"UI2RXL", 6},
        {"ABC2SEQ", 6}, {"ABC2PHR", 6},  {"ABC2PHRI", 6}, {"ABC2PHRF", 6},  {"ABC2PHRH", 12}, {"HARMONICS", 7},
    };
    for (const auto& [member, want] : kPhasorsAndRelays) {
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        const QString name = QString::fromStdString(member + ".sup");
        bool ok = false;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, name, true, ok);
        ASSERT_TRUE(ok) << member;
        std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc.RootList);
        auto* c = dynamic_cast<TRorazodComp*>(obj.get());
        ASSERT_NE(c, nullptr) << member;
        c->LoadSupport(name, QPoint(100, 100), false, true);
        c->Id = QStringLiteral("C1");
        for (int n = 1; n <= c->NodeCount(); ++n) {
            c->GetNode(n)->DeckName = QStringLiteral("N%1").arg(n);
            c->GetNode(n)->UserNamed = true;
        }
        int start = 0;
        for (int d = 1; d <= c->DataCount(); ++d)
            if (c->GetData(d)->Name.get().trimmed().toUpper() == QStringLiteral("TSTART"))
                start = d;
        if (start > 0)
            c->SetDataValue(start, 0.125);
        solver::TRunContext run;
        const std::unique_ptr<solver::TSolverComp> e = solver::MakeSolverComp(run, *c);
        const auto* script = dynamic_cast<const solver::TSolverCustomScript*>(e.get());
        ASSERT_NE(script, nullptr) << member;
        EXPECT_NE(script->ScriptKind, 0) << member;
        const int terminals = static_cast<int>(script->NodeRefs.size());
        if (const auto* relay = dynamic_cast<const solver::TSolverRelays*>(script)) {
            EXPECT_EQ(terminals - script->InputCount, 4) << member;
            EXPECT_EQ(relay->BlockPos, script->InputCount - 1) << member;
            ASSERT_GT(start, 0) << member;
            EXPECT_EQ(relay->TStart, 0.125) << member;
        } else {
            ASSERT_TRUE(outputs.count(member)) << member;
            EXPECT_EQ(terminals - script->InputCount, outputs.at(member)) << member;
            EXPECT_STREQ(script->ClassName(), "TSolverPhasors") << member;
        }
    }
}

TEST_F(StandardLibrary, GeneratedFilesResaveByteForByteAndTheArchiveIsSound)
{
    testsupport::TempDir tmp;
    const auto archive = ZipArchive::load(QString::fromStdString(archivePath().string()));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(libraryDir() / "sup")) {
        ++files;
        const std::string name = entry.path().filename().string();
        const std::string original = testsupport::readFile(entry.path());
        std::string dump;
        EXPECT_EQ(testsupport::runCommand({tool("rz-sup").string(), "dump", entry.path().string()}, &dump), 0)
            << name << dump;
        EXPECT_NE(dump.find("layout 7"), std::string::npos) << name << dump;
        const fs::path copy = tmp / name;
        testsupport::writeFile(copy, original);
        std::string log;
        ASSERT_EQ(testsupport::runCommand({tool("rz-sup").string(), "resave", copy.string()}, &log), 0) << log;
        EXPECT_TRUE(testsupport::readFile(copy) == original) << name << " changed by a resave";
        // The archive member holds the same bytes.
        const int at = archive->indexOf(QString::fromStdString(name));
        ASSERT_GE(at, 0) << name;
        const QByteArray member = archive->data(at);
        EXPECT_TRUE(std::string(member.constData(), size_t(member.size())) == original)
            << name << " differs in the archive";
    }
    EXPECT_EQ(size_t(files), archiveMembers().size());

    std::string log;
    EXPECT_EQ(testsupport::runCommand({"unzip", "-t", archivePath().string()}, &log), 0) << log;

    // The same table gives the same bytes, dates included.
    const fs::path again = tmp / "again";
    ASSERT_EQ(testsupport::runCommand({(testsupport::binaryDir() / "library" / "rz-libgen").string(),
                                       (testsupport::sourceDir() / "library" / "components.txt").string(),
                                       again.string()},
                                      &log),
              0)
        << log;
    EXPECT_TRUE(testsupport::readFile(again / "Rorazod.scl") == testsupport::readFile(archivePath()))
        << "a second generation differs";
    // The program finds the same archive beside it.
    EXPECT_TRUE(testsupport::readFile(testsupport::binaryDir() / "app" / "Rorazod.scl") ==
                testsupport::readFile(archivePath()));
}

TEST_F(StandardLibrary, TheShippedArchiveIsNeverWrittenAndPutWritesAUsersCopy)
{
    const std::string shipped = testsupport::readFile(archivePath());
    for (const fs::path& p : {archivePath(), testsupport::binaryDir() / "app" / "Rorazod.scl"})
        EXPECT_EQ(fs::status(p).permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                                  fs::perms::others_write),
                  fs::perms::none)
            << p;

    testsupport::TempDir tmp;
    const fs::path mine = tmp / "MYRES.sup";
    testsupport::writeFile(mine, testsupport::readFile(libraryDir() / "sup" / "RESISTOR.sup"));
    std::string log;
    EXPECT_EQ(testsupport::runCommand({tool("rz-lib").string(), "put", archivePath().string(), mine.string()}, &log),
              1);
    EXPECT_NE(log.find("read-only"), std::string::npos) << log;

    // The program's own store into the open library fails the same way.
    TTemplate t;
    ScriptedUiServices ui;
    ASSERT_TRUE(t.LoadFromFile(ui, QStringLiteral("RESISTOR.sup"), true));
    EXPECT_FALSE(t.SaveToFile(QStringLiteral("RESISTOR.sup"), true));
    EXPECT_TRUE(testsupport::readFile(archivePath()) == shipped) << "the shipped archive changed";

    // A user's copy takes the new member; the shipped archive stays as built.
    const fs::path copy = tmp / "user.scl";
    testsupport::writeFile(copy, shipped);
    ASSERT_EQ(testsupport::runCommand({tool("rz-lib").string(), "put", copy.string(), mine.string()}, &log), 0) << log;
    std::string list;
    ASSERT_EQ(testsupport::runCommand({tool("rz-lib").string(), "list", copy.string()}, &list, false), 0);
    EXPECT_EQ(lines(list).size(), archiveMembers().size() + 1);
    EXPECT_EQ(lines(list).back(), "MYRES.sup");
    EXPECT_TRUE(testsupport::readFile(archivePath()) == shipped) << "the shipped archive changed";
}

TEST(StandardLibraryTable, MistakesAreReportedWithTheirLine)
{
    testsupport::TempDir tmp;
    const struct {
        const char* table;
        const char* message;
    } cases[] = {
        {"sup A\n  kind 0\n  icon none\nend\n", "line 3: no icon \"none\" above"},
        {"icon i\n  line 0 0 1 1\nend\nsup A\n  icon i\n  data R 5 0..1 Ohm 6 16 0\nend\n",
         "line 6: default of R outside its limits"},
        {"icon i\n  line 0 0 1 1\nend\nsup A\n  icon i\nend\n", "line 4: A has no kind"},
        {"icon i\n  line 0 0 1\nend\n", "line 2: wrong number of coordinates for line"},
        {"icon i\n  line 0 0 1 1\nend\nsup A\n  kind 0\n  icon i\n  node ABCDEFGHIJKLM 1 1 2\nend\n",
         "line 7: node name \"ABCDEFGHIJKLM\" is longer than 12 characters"},
        {"sup A\n  kind 0\n", "the last block has no \"end\""},
        {"icon i\n  line 0 0 1 1\nend\nsup A\n  kind 0\n  icon i\nend\nsup a\n", "line 8: support file \"a\" given twice"},
    };
    for (const auto& c : cases) {
        const fs::path table = tmp / "table.txt";
        testsupport::writeFile(table, c.table);
        std::string log;
        EXPECT_EQ(testsupport::runCommand({(testsupport::binaryDir() / "library" / "rz-libgen").string(),
                                           table.string(), (tmp / "out").string()},
                                          &log),
                  1)
            << c.table;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(tmp / "out" / "Rorazod.scl")) << c.table;
    }
}

TEST_F(StandardLibrary, AComponentFromEverySupportFileWritesItsCards)
{
    testsupport::TempDir tmp;
    std::vector<std::string> decks;
    for (const std::string& member : archiveMembers()) {
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        doc.Settings.ResultDir = QString::fromStdString(tmp.path().string()) + "/";
        doc.FileName = QString::fromStdString((tmp / "library.qcp").string());
        const QString name = QString::fromStdString(member);
        bool ok = false;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, name, true, ok);
        ASSERT_TRUE(ok) << member;
        std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc.RootList);
        auto* c = dynamic_cast<TRorazodComp*>(obj.get());
        ASSERT_NE(c, nullptr) << member;
        c->LoadSupport(name, QPoint(100, 100), false, true);
        ASSERT_EQ(c->DataCount(), t->DataCount()) << member;
        c->Id = QStringLiteral("C1");
        for (int n = 1; n <= c->NodeCount(); ++n) {
            c->GetNode(n)->DeckName = QStringLiteral("N%1").arg(n);
            c->GetNode(n)->UserNamed = true;
        }
        doc.RootList.AddObject(obj.release());

        TZodFile zod(doc);
        InstallLineCableWriters(zod.Writers);
        InstallMachineCircuitWriter(zod.Writers);
        // The BCTRAN model as an engine run would leave it.
        zod.Writers.RunBCTRAN = [](TZodFile&, TRorazodComp& bct) {
            bct.DataString = "$VINTAGE, 1,\r\n$VINTAGE, 0,\r\n";
            return true;
        };
        zod.Today = [] { return QDate(2026, 12, 14); };
        const fs::path deck = tmp / (fs::path(member).stem().string() + ".zod");
        if (const auto fill = kFillIn.find(member); fill != kFillIn.end()) {
            EXPECT_FALSE(zod.WriteZodFile(QString::fromStdString(deck.string()), false, false, 0)) << member;
            EXPECT_NE(ui.messages().join(" | ").toStdString().find(fill->second.first), std::string::npos) << member;
            for (const auto& [item, value] : fill->second.second)
                c->SetDataValue(item, value);
        }
        if (zod.WriteZodFile(QString::fromStdString(deck.string()), false, false, 0)) {
            decks.push_back(deck.string());
            continue;
        }
        if (const auto need = kNeedModel.find(member); need != kNeedModel.end()) {
            EXPECT_NE(ui.messages().join(" | ").toStdString().find(need->second), std::string::npos) << member;
            continue;
        }
        if (const auto alone = kNotAlone.find(member); alone != kNotAlone.end()) {
            EXPECT_NE(ui.messages().join(" | ").toStdString().find(alone->second), std::string::npos) << member;
            continue;
        }
        ADD_FAILURE() << member << ": " << ui.messages().join(" | ").toStdString();
    }
    ASSERT_FALSE(decks.empty());
    std::vector<std::string> argv{testsupport::python(),
                                  (testsupport::sourceDir() / "tests" / "tools" / "card_lint.py").string()};
    argv.insert(argv.end(), decks.begin(), decks.end());
    std::string out;
    EXPECT_EQ(testsupport::runCommand(argv, &out), 0) << out;
}

// A settings folder whose engine is the stand-in, or, without one, a
// program with no engine at all; the environment that hands it to a tool.
std::vector<std::string> toolEnvironment(const fs::path& config, bool withEngine)
{
    fs::create_directories(config / "rorazod");
    testsupport::writeFile(config / "rorazod" / "Rorazod.ini",
                           withEngine ? "[Preferences]\nZodCommand=" + testsupport::standinPath().toStdString() +
                                            "\nenvVarZod=1\n[EnvVar]\nZOD_STANDIN_TOOLS=" +
                                            (testsupport::binaryDir() / "tools").string() + "\nZOD_STANDIN_DELAY=0\n"
                                      : "[Preferences]\nZodCommand=" + (config / "no-engine").string() + "\n");
    return {"/usr/bin/env", "-u", "APPDATA", "XDG_CONFIG_HOME=" + config.string(), "SOURCE_DATE_EPOCH=1797206400"};
}

// rz-deck on a project that holds one library member alone, with its
// default data, for every member of the library: a deck, whose cards pass
// the independent check, or, for the members whose model only an engine
// makes, a refusal that says why when there is no engine.
TEST_F(StandardLibrary, RzDeckWritesADeckForEveryMemberAlone)
{
    testsupport::TempDir tmp;
    const std::vector<std::string> withEngine = toolEnvironment(tmp / "engine", true);
    const std::vector<std::string> noEngine = toolEnvironment(tmp / "none", false);
    // What the deck of a member must hold: the card its library entry means.
    const std::string pair = "  N1    N2    " + std::string(12, ' ');
    const std::map<std::string, std::string> wanted = {
        {"RLC_F.sup", "\n" + pair + "    1."},           // R in columns 27-32
        {"INDUCTOR.sup", "\n" + pair + "      " + "    1."}, // L in 33-38
        {"TRAFO_I.sup", "\n  IDEAL TRANSFORMER"},
        {"TRAFO_I3.sup", "\n  IDEAL TRANSFORMER"},
        {"SWITCH_3.sup", "\n  N1B   N2B   "},
        {"AC3PH.sup", "\n14N1C   "},
        // The typical arrester and transformer a new component starts with.
        {"MOV.sup", "\n92N1    N2    " + std::string(24, ' ') + " 5555."},
        {"MOVN.sup", "\n92N1    N2    " + std::string(24, ' ') + " 5555."},
        {"MOV_3.sup", "\n92N1B   N2B   N1A   N2A   "},
        {"XFMR.sup", "\nC [A] matrix"},
    };
    std::vector<std::string> decks;
    std::set<std::string> needEngine;
    for (const std::string& member : archiveMembers()) {
        const std::string stem = fs::path(member).stem().string();
        {
            ScriptedUiServices ui;
            CircuitDocument doc(ui);
            const QString name = QString::fromStdString(member);
            bool ok = false;
            const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, name, true, ok);
            ASSERT_TRUE(ok) << member;
            std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc.RootList);
            auto* c = dynamic_cast<TRorazodComp*>(obj.get());
            ASSERT_NE(c, nullptr) << member;
            c->LoadSupport(name, QPoint(100, 100), false, true);
            c->Id = QString::fromStdString(stem);
            // The bus bar joins its own terminals: it keeps the names the
            // compiler gives.
            for (int n = 1; n <= c->NodeCount() && c->Kind != 54; ++n) {
                c->GetNode(n)->DeckName = QStringLiteral("N%1").arg(n);
                c->GetNode(n)->UserNamed = true;
                if (c->GetNodeNumPhases(n) > 1)
                    c->GetNode(n)->PhaseIndex = 1;
            }
            doc.RootList.AddObject(obj.release());
            ASSERT_TRUE(doc.WriteProjectFile(QString::fromStdString((tmp / (stem + ".qcp")).string()), false))
                << member;
        }
        const fs::path deck = tmp / (stem + ".zod");
        std::vector<std::string> argv = withEngine;
        for (const std::string& a : {tool("rz-deck").string(), (tmp / (stem + ".qcp")).string(), std::string("-o"),
                                     deck.string(), std::string("--library"), archivePath().string()})
            argv.push_back(a);
        std::string log;
        const int rc = testsupport::runCommand(argv, &log);
        bool refused = false;
        if (const auto fill = kFillIn.find(member); fill != kFillIn.end()) {
            EXPECT_EQ(rc, 1) << member;
            EXPECT_NE(log.find(fill->second.first), std::string::npos) << member << ": " << log;
            EXPECT_FALSE(fs::exists(deck)) << member;
            continue;
        }
        for (const auto* table : {&kNotAlone, &kNeedModel})
            if (const auto need = table->find(member); need != table->end()) {
                EXPECT_NE(rc, 0) << member;
                EXPECT_NE(log.find(need->second), std::string::npos) << member << ": " << log;
                refused = true;
            }
        if (refused)
            continue;
        EXPECT_EQ(rc, 0) << member << ": " << log;
        if (rc != 0)
            continue;
        decks.push_back(deck.string());
        if (const auto w = wanted.find(member); w != wanted.end()) {
            EXPECT_NE(testsupport::readFile(deck).find(w->second), std::string::npos)
                << member << "\n" << testsupport::readFile(deck);
        }
        // Without an engine the same project either gives the same deck or
        // stops, saying so, when a model only the engine makes is missing.
        argv.erase(argv.begin(), argv.begin() + long(withEngine.size()));
        argv.insert(argv.begin(), noEngine.begin(), noEngine.end());
        argv[argv.size() - 3] = (tmp / (stem + ".none.zod")).string();
        if (testsupport::runCommand(argv, &log) != 0) {
            needEngine.insert(stem);
            EXPECT_FALSE(fs::exists(tmp / (stem + ".none.zod"))) << member;
            EXPECT_NE(log.find("Failed to generate PCH file"), std::string::npos) << member << ": " << log;
        }
    }
    EXPECT_EQ(needEngine, (std::set<std::string>{"BCTRAN3"}));
    ASSERT_FALSE(decks.empty());
    std::vector<std::string> lint{testsupport::python(),
                                  (testsupport::sourceDir() / "tests" / "tools" / "card_lint.py").string()};
    lint.insert(lint.end(), decks.begin(), decks.end());
    std::string out;
    EXPECT_EQ(testsupport::runCommand(lint, &out), 0) << out;
}

// The cards of a deck a user reads over: its lines without the comment
// lines (which name the project and the date), the names of the project and
// its deck taken out.
std::vector<std::string> deckCards(const fs::path& deck, const std::string& stem)
{
    std::vector<std::string> out;
    for (std::string l : lines(testsupport::readFile(deck))) {
        if (l.rfind("C ", 0) == 0 || l == "C" || l == "C\r")
            continue;
        for (std::size_t at; (at = l.find(stem)) != std::string::npos;)
            l.replace(at, stem.size(), "PROJECT");
        out.push_back(l);
    }
    return out;
}

// Writes the project `file` holding `member` alone, with its library data
// (or, where those are no circuit, the data to fill in), placed as if its
// support file had been saved under `ownName`: a name of the user's own, or
// empty for the library's.
void writeMemberProject(const std::string& member, const QString& ownName, const fs::path& file)
{
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    const QString name = QString::fromStdString(member);
    bool ok = false;
    const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, name, true, ok);
    ASSERT_TRUE(ok) << member;
    std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc.RootList);
    auto* c = dynamic_cast<TRorazodComp*>(obj.get());
    ASSERT_NE(c, nullptr) << member;
    c->LoadSupport(name, QPoint(100, 100), false, true);
    if (!ownName.isEmpty()) {
        // As the placing of the user's copy does it: the name first, then
        // what its support file gives.
        QString own = ownName;
        if (!c->Standard) {
            own = QString::fromStdString((file.parent_path() / (ownName.toStdString() + ".sup")).string());
            ASSERT_TRUE(t->SaveToFile(own, false)) << member;
        }
        auto* model = dynamic_cast<TRorazodModel*>(c);
        const uint8_t variant = model ? model->ModelVariant : 0;
        c->SupportName = own;
        c->ApplyTemplate(*t, true, false, true, false);
        c->SupportName = c->Standard ? TRorazodComp::BareSupportName(own) : own;
        // A type-94 model's variant is its data, chosen in its dialog; the
        // name gives only its first value.
        if (model)
            model->ModelVariant = variant;
    }
    if (const auto fill = kFillIn.find(member); fill != kFillIn.end())
        for (const auto& [item, value] : fill->second.second)
            c->SetDataValue(item, value);
    c->Id = QStringLiteral("K1");
    for (int n = 1; n <= c->NodeCount() && c->Kind != 54; ++n) {
        c->GetNode(n)->DeckName = QStringLiteral("N%1").arg(n);
        c->GetNode(n)->UserNamed = true;
        if (c->GetNodeNumPhases(n) > 1)
            c->GetNode(n)->PhaseIndex = 1;
    }
    doc.RootList.AddObject(obj.release());
    ASSERT_TRUE(doc.WriteProjectFile(QString::fromStdString(file.string()), false)) << member;
}

// Every member of the library, saved under a name of the user's own and
// written alone by rz-deck: either the same cards as under its library name
// (its writer does not tell the members apart by name), or no deck, with a
// refusal naming the component and that name. No member may lose a card
// without a word.
TEST_F(StandardLibrary, RzDeckWritesEveryMemberUnderAUsersOwnNameAsItsOwnOrRefusesItByName)
{
    testsupport::TempDir tmp;
    const std::vector<std::string> env = toolEnvironment(tmp / "engine", true);
    const QString ownName = QStringLiteral("M\u00dcHLE");
    const std::string ownUtf8 = ownName.toStdString();
    int same = 0, refused = 0;
    const auto rzDeck = [&](const fs::path& project, const fs::path& deck, std::string& log) {
        std::vector<std::string> argv = env;
        for (const std::string& a : {tool("rz-deck").string(), project.string(), std::string("-o"), deck.string(),
                                     std::string("--library"), archivePath().string()})
            argv.push_back(a);
        return testsupport::runCommand(argv, &log);
    };
    for (const std::string& member : archiveMembers()) {
        SCOPED_TRACE(member);
        const std::string stem = fs::path(member).stem().string();
        const fs::path libFolder = tmp / ("lib-" + stem), ownFolder = tmp / ("own-" + stem);
        fs::create_directories(libFolder);
        fs::create_directories(ownFolder);
        writeMemberProject(member, {}, libFolder / "case.qcp");
        writeMemberProject(member, ownName, ownFolder / "case.qcp");
        std::string libLog, ownLog;
        const int libRc = rzDeck(libFolder / "case.qcp", libFolder / "case.zod", libLog);
        const int ownRc = rzDeck(ownFolder / "case.qcp", ownFolder / "case.zod", ownLog);
        const bool namedRefusal = ownLog.find("Component K1 (" + ownUtf8 + "): ") != std::string::npos &&
                                  ownLog.find("no member of the standard library has this name") != std::string::npos;
        if (ownRc != 0) {
            EXPECT_FALSE(fs::exists(ownFolder / "case.zod"));
            // A member that is no circuit alone is refused for that under
            // either name.
            EXPECT_TRUE(namedRefusal || libRc != 0) << ownLog;
            refused += namedRefusal;
            continue;
        }
        EXPECT_FALSE(namedRefusal) << ownLog;
        ASSERT_EQ(libRc, 0) << "only the library name is refused: " << libLog;
        const std::vector<std::string> own = deckCards(ownFolder / "case.zod", ownFolder.string());
        const std::vector<std::string> lib = deckCards(libFolder / "case.zod", libFolder.string());
        const auto differ = std::mismatch(own.begin(), own.end(), lib.begin(), lib.end());
        EXPECT_TRUE(differ.first == own.end() && differ.second == lib.end())
            << "under the name " << ownUtf8 << " the deck holds other cards, from\n"
            << (differ.first == own.end() ? std::string("(its end)") : *differ.first) << "\ninstead of\n"
            << (differ.second == lib.end() ? std::string("(its end)") : *differ.second);
        ++same;
    }
    std::cout << same << " members write their own cards under another name, " << refused
              << " are refused by name\n";
    EXPECT_GT(same, 0);
    EXPECT_GT(refused, 0);
}

// The members of a project file; the file itself carries the date it was
// written.
std::vector<QByteArray> projectContents(const fs::path& file)
{
    std::vector<QByteArray> out;
    const auto zip = ZipArchive::load(QString::fromStdString(file.string()), QStringLiteral("Project"));
    for (int i = 0; i < zip->count(); ++i)
        out.push_back(zip->data(i));
    return out;
}

// The arresters and the hybrid transformer, placed alone with the typical
// data they come with from the library, run in the built-in solver as well.
TEST_F(StandardLibrary, TypicalArrestersAndTransformerRunInTheBuiltInSolver)
{
    testsupport::TempDir tmp;
    for (const std::string member : {"MOV.sup", "MOVN.sup", "MOV_3.sup", "XFMR.sup"}) {
        SCOPED_TRACE(member);
        const std::string stem = fs::path(member).stem().string();
        const fs::path project = tmp / (stem + ".qcp");
        {
            ScriptedUiServices ui;
            CircuitDocument doc(ui);
            const QString name = QString::fromStdString(member);
            bool ok = false;
            const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, name, true, ok);
            ASSERT_TRUE(ok);
            std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc.RootList);
            auto* c = dynamic_cast<TRorazodComp*>(obj.get());
            ASSERT_NE(c, nullptr);
            c->LoadSupport(name, QPoint(100, 100), false, true);
            for (int n = 1; n <= c->NodeCount(); ++n) {
                c->GetNode(n)->DeckName = QStringLiteral("N%1").arg(n);
                c->GetNode(n)->UserNamed = true;
                if (c->GetNodeNumPhases(n) > 1)
                    c->GetNode(n)->PhaseIndex = 1;
            }
            doc.RootList.AddObject(obj.release());
            doc.Header.DeltaT = 1e-5;
            doc.Header.Tmax = 1e-3;
            ASSERT_TRUE(doc.WriteProjectFile(QString::fromStdString(project.string()), false));
        }
        std::string log;
        EXPECT_EQ(testsupport::runCommand({tool("rz-solve").string(), "--out", tmp.path().string(), project.string(),
                                           "--library", archivePath().string()},
                                          &log),
                  0)
            << log;
    }
}

// The examples in examples/ are what the generator makes of this library,
// and they load and run.
TEST(StandardLibraryExamples, GeneratedFromTheLibraryLoadAndRun)
{
    testsupport::TempDir tmp;
    std::string log;
    ASSERT_EQ(testsupport::runCommand({(testsupport::binaryDir() / "tests" / "tools" / "make-examples").string(),
                                       archivePath().string(), tmp.path().string()},
                                      &log),
              0)
        << log;
    // The decks' line/cable models are made by the stand-in engine the
    // settings name.
    const fs::path config = tmp / "config";
    fs::create_directories(config / "rorazod");
    testsupport::writeFile(config / "rorazod" / "Rorazod.ini",
                           "[Preferences]\nZodCommand=" + testsupport::standinPath().toStdString() +
                               "\nenvVarZod=1\n[EnvVar]\nZOD_STANDIN_TOOLS=" +
                               (testsupport::binaryDir() / "tools").string() + "\nZOD_STANDIN_DELAY=0\n");
    const auto rzDeck = [&](const fs::path& project, const fs::path& deck) {
        return testsupport::runCommand({"/usr/bin/env", "-u", "APPDATA", "XDG_CONFIG_HOME=" + config.string(),
                                        tool("rz-deck").string(), project.string(), "-o", deck.string(), "--library",
                                        archivePath().string()},
                                       &log);
    };
    for (const char* example : {"rlc.qcp", "rlc3.qcp", "rlc-switch.qcp", "surge.qcp", "rectifier.qcp", "machine.qcp",
                                "motor.qcp", "line.qcp"}) {
        const fs::path made = tmp / example;
        const fs::path shipped = testsupport::sourceDir() / "examples" / example;
        if (std::getenv("RZ_UPDATE_GOLDEN"))
            fs::copy_file(made, shipped, fs::copy_options::overwrite_existing);
        EXPECT_TRUE(projectContents(made) == projectContents(shipped))
            << example << " differs from what make-examples writes";
        // The drawing joins the terminals the names join: the deck compiles
        // with no node named twice.
        EXPECT_EQ(rzDeck(shipped, tmp / (std::string(example) + ".zod")), 0) << example << ": " << log;
    }

    // The surge circuit runs: the far end's voltage is in the plot file.
    const fs::path out = tmp / "out";
    fs::create_directories(out);
    const fs::path surge = testsupport::sourceDir() / "examples" / "surge.qcp";
    ASSERT_EQ(testsupport::runCommand({tool("rz-solve").string(), "--out", out.string(), surge.string()}, &log), 0)
        << log;
    std::string dump;
    ASSERT_EQ(testsupport::runCommand({tool("pp-storedump").string(), (out / "surgeI.pl4").string()}, &dump, false), 0)
        << dump;
    EXPECT_NE(dump.find("BUS1=\"N4"), std::string::npos) << dump;
    std::vector<double> far;
    for (const std::string& line : lines(dump))
        if (line.rfind("POINT ", 0) == 0)
            far.push_back(std::stod(line.substr(line.find("Y=") + 2)));
    ASSERT_GT(far.size(), 100u);
    EXPECT_EQ(far.front(), 0.0);
    EXPECT_GT(*std::max_element(far.begin(), far.end()), 1000.0) << "the surge reaches the far end";

    // The switching circuit runs, and its plot file reads back.
    const fs::path rlc = testsupport::sourceDir() / "examples" / "rlc-switch.qcp";
    ASSERT_EQ(testsupport::runCommand({tool("rz-solve").string(), "--out", out.string(), rlc.string()}, &log), 0)
        << log;
    ASSERT_EQ(testsupport::runCommand({tool("pp-storedump").string(), (out / "rlc-switchI.pl4").string()}, &dump,
                                      false),
              0)
        << dump;
    EXPECT_NE(dump.find("BUS1=\"LOAD"), std::string::npos) << dump;

    // The rectifier runs: its load sees only one polarity.
    const fs::path rect = testsupport::sourceDir() / "examples" / "rectifier.qcp";
    ASSERT_EQ(testsupport::runCommand({tool("rz-solve").string(), "--out", out.string(), rect.string()}, &log), 0)
        << log;
    ASSERT_EQ(testsupport::runCommand({tool("pp-storedump").string(), (out / "rectifierI.pl4").string()}, &dump,
                                      false),
              0)
        << dump;
    std::vector<double> load;
    for (const std::string& line : lines(dump))
        if (line.rfind("POINT ", 0) == 0)
            load.push_back(std::stod(line.substr(line.find("Y=") + 2)));
    ASSERT_GT(load.size(), 100u);
    EXPECT_GT(*std::max_element(load.begin(), load.end()), 90.0);
    EXPECT_GT(*std::min_element(load.begin(), load.end()), -5.0) << "the diode blocks";

    // The machine runs through its fault and records its outputs.
    const fs::path machine = testsupport::sourceDir() / "examples" / "machine.qcp";
    ASSERT_EQ(testsupport::runCommand({tool("rz-solve").string(), "--out", out.string(), machine.string()}, &log), 0)
        << log;
    ASSERT_EQ(testsupport::runCommand({tool("pp-storedump").string(), (out / "machineI.pl4").string()}, &dump, false),
              0)
        << dump;
    EXPECT_NE(dump.find("BUS1=\"MACH 1\" BUS2=\"IA"), std::string::npos) << dump.substr(0, 2000);
    EXPECT_NE(dump.find("POINT "), std::string::npos);

    // The motor runs through the dip of its supply on its two-mass shaft.
    const fs::path motor = testsupport::sourceDir() / "examples" / "motor.qcp";
    ASSERT_EQ(testsupport::runCommand({tool("rz-solve").string(), "--out", out.string(), motor.string()}, &log), 0)
        << log;
    // Every item a note names has a name, those of the shaft's second mass
    // and of its section among them.
    for (const std::string& line : lines(log)) {
        if (line.find("is empty") != std::string::npos) {
            EXPECT_NE(line.front(), ' ') << line;
        }
    }
    ASSERT_EQ(testsupport::runCommand({tool("pp-storedump").string(), (out / "motorI.pl4").string()}, &dump, false),
              0)
        << dump;
    EXPECT_NE(dump.find("BUS2=\"OMEGM"), std::string::npos) << dump.substr(0, 2000);
    EXPECT_NE(dump.find("BUS2=\"TRQ1"), std::string::npos) << dump.substr(0, 2000);
    EXPECT_NE(dump.find("POINT 8001 "), std::string::npos);

    // The line's deck takes the model the engine made as a library file
    // whose branch cards name the component's nodes, and passes the lint.
    const std::string deck = testsupport::readFile(tmp / "line.qcp.zod");
    const size_t insert = deck.find("$INSERT, ");
    ASSERT_NE(insert, std::string::npos) << deck;
    const std::string pch = deck.substr(insert + 9, deck.find('\r', insert) - insert - 9);
    EXPECT_EQ(fs::path(pch).parent_path(), tmp.path());
    std::vector<std::string> branches;
    for (const std::string& line : lines(testsupport::readFile(pch)))
        if (line.size() > 14 && line[0] == '-')
            branches.push_back(line.substr(0, 14));
    EXPECT_EQ(branches, (std::vector<std::string>{"-1SNDA  RCVA  ", "-2SNDB  RCVB  ", "-3SNDC  RCVC  "}));
    std::string lint;
    EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests" / "tools" / "card_lint.py").string(),
                                       (tmp / "line.qcp.zod").string()},
                                      &lint),
              0)
        << lint;

    // The built-in solver makes the model inside: the far end stays at rest
    // until the wave has travelled the 100 km after the switch closed at
    // 5 ms, and the open end then rises above the source's 326.6 kV.
    const fs::path line = testsupport::sourceDir() / "examples" / "line.qcp";
    ASSERT_EQ(testsupport::runCommand({tool("rz-solve").string(), "--library", archivePath().string(), "--out",
                                       out.string(), line.string()},
                                      &log),
              0)
        << log;
    ASSERT_EQ(testsupport::runCommand({tool("pp-storedump").string(), (out / "lineI.pl4").string()}, &dump, false), 0)
        << dump;
    EXPECT_NE(dump.find("BUS1=\"RCVC"), std::string::npos) << dump.substr(0, 2000);
    double quiet = 0, peak = 0;
    for (const std::string& row : lines(dump)) {
        if (row.rfind("POINT ", 0) != 0)
            continue;
        const double t = std::stod(row.substr(row.find("T=") + 2));
        std::istringstream ys(row.substr(row.find("Y=") + 2));
        for (std::string y; std::getline(ys, y, ',');) {
            double& most = t < 0.005 + 0.00033 ? quiet : peak;
            most = std::max(most, std::abs(std::stod(y)));
        }
    }
    EXPECT_EQ(quiet, 0.0);
    EXPECT_GT(peak, 326600.0);
}

} // namespace

}  // namespace standard_library_test
