// Impossible section data are refused before anything is computed, on the
// console roads as inside the program: the refusal names the row (or cable
// and conductor), the field and the value, and neither lcc-params nor
// lcc-model print a number. The dialog's road is in lcc_data's
// LccDialogActionsTest.
#include "linecable/params/SectionChecks.h"
#include "linecable/params/LCCParams.h"
#include "linecable/params/SectionText.h"
#include "tests/linecable/params/LCCFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace section_checks_test {

using namespace rz;
using namespace lcctest;
using P = TSectionFault::TPlace;

namespace {

// Each tool is looked up in a directory of its own name, so "lcc-model" gives
// tools/lcc-model/lcc-model under the binary directory. No suffix is added to the file name.
std::string Tool(const char* name) {
    return (testsupport::binaryDir() / "tools" / name / name).string();
}

// One impossible section and the refusal it must give. Rows are initialised by position, so a new
// field in the middle would shift the values of all tables below.
struct Row {
    const char* what;
    std::string text;
    P place;
    // Counted from 1 in the order of the text. `row` is a conductor row of a line or a cable;
    // `conductor` is 1 for the core and 2 for the sheath. Both stay 0 for a fault of the section
    // or the pipe, `conductor` also for one of a line row or a whole cable, and `row` for a phase
    // that has no row.
    int row, conductor, field;
    const char* message; // the start of the refusal
};

// Runs both console tools on the case and expects each to refuse it with
// `message`, printing nothing it computed.
void ExpectToolsRefuse(const std::string& text, const std::string& message) {
    // The tools are separate processes, so the case has to reach them as a file; `dir` stays in
    // scope until both have run.
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "s.case", text);
    for (const char* tool : {"lcc-params", "lcc-model"}) {
        std::vector<std::string> argv{Tool(tool), (dir / "s.case").string()};
        if (std::string(tool) == "lcc-model")
            argv.push_back("pi");
        // Declared inside the loop, so that the words of one tool cannot satisfy the check on the
        // other.
        std::string out;
        // Exactly 1 is asked for, not just any non-zero status, so a tool that crashes or cannot
        // be started with another status does not pass for one that refuses.
        EXPECT_EQ(testsupport::runCommand(argv, &out), 1) << tool << "\n" << out;
        // The tool puts its own name before the refusal, as in "lcc-params: Section L1, conductor
        // row 2: Rout 0 cm". A search is enough here because `message` may be just the beginning
        // of the sentence.
        EXPECT_NE(out.find(std::string(tool) + ": " + message), std::string::npos) << tool << "\n" << out;
        // These two strings stand for computed output. They have to follow the tools if the
        // wording of their results changes, or the two checks no longer say anything.
        EXPECT_EQ(out.find("TRLength"), std::string::npos) << out;
        EXPECT_EQ(out.find("$VINTAGE"), std::string::npos) << out;
    }
}

// Takes one case along three roads: CheckSection on the parsed text, GetLCCParams on the same
// data, then the console tools on the raw text. The first gives the place and the wording, and the
// others are held to that wording.
void Check(const Row& r) {
    SCOPED_TRACE(r.what);
    const TSectionData s = ReadSectionText(r.text);
    const std::optional<TSectionFault> f = CheckSection(s);
    // A fatal check in a helper returns from the helper alone: `f` is not dereferenced when empty,
    // and the calling loop goes on with its next row.
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->Place, r.place);
    EXPECT_EQ(f->Row, r.row);
    EXPECT_EQ(f->Conductor, r.conductor);
    EXPECT_EQ(f->Field, r.field);
    // rfind with position 0 can match at the very start and nowhere else, so the result is 0 for a
    // true beginning and npos otherwise. A plain find would also accept the words further on.
    EXPECT_EQ(f->Message.rfind(r.message, 0), 0u) << f->Message;
    // GetLCCParams refuses with the same words and appends nothing.
    TLCCMessages messages;
    TLCCParams params(messages);
    // The calculation gets its own copy, so `s` stays as CheckSection saw it.
    TSectionData copy = s;
    // No frequency is filled in: the refusal has to come without one.
    Vector fl;
    double fmtx = 0, fss = 0, length = 0;
    TMatrixList z3, y3;
    int32_t ng = 0;
    bool balanced = false;
    try {
        params.GetLCCParams(copy, fl, fmtx, fss, length, z3, y3, ng, balanced, 1);
        // Reached when the call returns instead of throwing. An exception of another type is not
        // caught below; it leaves Check and ends the whole test as failed, with the remaining rows
        // not run.
        ADD_FAILURE() << "computed";
    } catch (const ELCCParamsError& e) {
        // Here the full text is compared, not its beginning, so the two roads cannot drift apart
        // in a later part of the sentence.
        EXPECT_EQ(std::string(e.what()), f->Message);
    }
    EXPECT_EQ(z3.Count(), 0);
    ExpectToolsRefuse(r.text, r.message);
}

const std::string kLineHead = "Name L1\nLineCablePipe 1\nNumPhases 3\nF 50\nRho 100\nLength 10\n";
// Three phases of one row each; row 2 is replaced by the row under test.
std::string Line(const std::string& row2, const std::string& extra = "") {
    // `extra` follows the head because a repeated setting has to win over the earlier one: "Rho 0"
    // after the head's "Rho 100" must be refused as 0. The outer conductors stand at -6 and 6 m,
    // which leaves 0 free for row 2.
    return kLineHead + extra + "line 1 1 0 1.2 0.07 0.3 -6 20 12 0 0\n" + row2 + "line 3 1 0 1.2 0.07 0.3 6 20 12 0 0\n";
}
// Columns: phase, number of sub-conductors, Rin and Rout in cm, Resis and React in ohm/km, Horiz,
// Vtower and Vmid in m, Separ in cm, and a last one left at 0 throughout.
const std::string kGood2 = "line 2 1 0 1.2 0.07 0.3 0 20 12 0 0\n";

} // namespace

TEST(SectionChecks, ImpossibleOverheadLinesAreRefusedByRowAndField) {
    using F = TSectionFault;
    // Each case spoils one thing in an otherwise possible line. Of two conductors in conflict the
    // later row is blamed: at -5.99 m, row 2 is 0.01 m = 1 cm from row 1, less than 1.2 + 1.2 =
    // 2.4 cm. The same sum refuses sub-conductors 2 cm apart. A height of 0.01 m is above the
    // ground, yet below the radius of 0.012 m.
    const Row rows[] = {
        {"radius 0", Line("line 2 1 0 0 0.07 0.3 0 20 12 0 0\n"), P::LineRow, 2, 0, F::lfRout,
         "Section L1, conductor row 2: Rout 0 cm: a conductor needs a radius above 0."},
        {"radius negative", Line("line 2 1 0 -1.2 0.07 0.3 0 20 12 0 0\n"), P::LineRow, 2, 0, F::lfRout,
         "Section L1, conductor row 2: Rout -1.2 cm"},
        {"inner radius above outer", Line("line 2 1 1.5 1.2 0.07 0 0 20 12 0 0\n", "SkinEffect 1\n"), P::LineRow, 2,
         0, F::lfRinReact, "Section L1, conductor row 2: Rin 1.5 cm is not below Rout 1.2 cm"},
        {"negative resistance", Line("line 2 1 0 1.2 -0.07 0.3 0 20 12 0 0\n"), P::LineRow, 2, 0, F::lfResis,
         "Section L1, conductor row 2: Resis -0.07 ohm/km is negative"},
        {"resistance 0 with skin effect", Line("line 2 1 0 1.2 0 0 0 20 12 0 0\n", "SkinEffect 1\n"), P::LineRow, 2,
         0, F::lfResis, "Section L1, conductor row 2: Resis 0 ohm/km: the internal impedance is computed"},
        {"negative internal reactance", Line("line 2 1 0 1.2 0.07 -0.3 0 20 12 0 0\n"), P::LineRow, 2, 0,
         F::lfRinReact, "Section L1, conductor row 2: React -0.3 ohm/km is negative"},
        {"height 0 at the tower", Line("line 2 1 0 1.2 0.07 0.3 0 0 12 0 0\n"), P::LineRow, 2, 0, F::lfVtower,
         "Section L1, conductor row 2: Vtower 0 m: the conductor lies at or below the ground at the tower"},
        {"below ground at the tower", Line("line 2 1 0 1.2 0.07 0.3 0 -20 12 0 0\n"), P::LineRow, 2, 0, F::lfVtower,
         "Section L1, conductor row 2: Vtower -20 m"},
        {"mid-span below ground", Line("line 2 1 0 1.2 0.07 0.3 0 20 -3 0 0\n"), P::LineRow, 2, 0, F::lfVmid,
         "Section L1, conductor row 2: Vmid -3 m: the conductor lies at or below the ground at mid-span"},
        {"two conductors at one place", Line("line 2 1 0 1.2 0.07 0.3 -6 20 12 0 0\n"), P::LineRow, 2, 0,
         F::lfHoriz, "Section L1: conductor rows 1 and 2 lie at one place"},
        {"overlapping conductors", Line("line 2 1 0 1.2 0.07 0.3 -5.99 20 12 0 0\n"), P::LineRow, 2, 0, F::lfHoriz,
         "Section L1: conductor rows 1 and 2 overlap (1 cm apart, radii 1.2 and 1.2 cm)"},
        {"bundle without separation", Line("line 2 4 0 1.2 0.07 0.3 0 20 12 0 0\n", "AutoBundle 1\n"), P::LineRow,
         2, 0, F::lfSepar, "Section L1, conductor row 2: Separ 0 cm: the 4 sub-conductors"},
        {"bundle sub-conductors overlapping", Line("line 2 4 0 1.2 0.07 0.3 0 20 12 2 0\n", "AutoBundle 1\n"),
         P::LineRow, 2, 0, F::lfSepar, "Section L1, conductor row 2: Separ 2 cm: the sub-conductors of the bundle"},
        {"a phase without a row", Line("line 1 1 0 1.2 0.07 0.3 0 20 12 0 0\n"), P::LineRow, 0, 0, F::lfPhNo,
         "Section L1: phase 2 has no conductor row"},
        {"earth resistivity 0", Line(kGood2, "Rho 0\n"), P::Section, 0, 0, F::sfRho,
         "Section L1: the earth resistivity is 0."},
        {"earth resistivity negative", Line(kGood2, "Rho -10\n"), P::Section, 0, 0, F::sfRho,
         "Section L1: the earth resistivity Rho -10 ohm*m is negative"},
        {"length 0", Line(kGood2, "Length 0\n"), P::Section, 0, 0, F::sfLength,
         "Section L1: Length 0 km: a section needs a length above 0."},
        {"a row of no phase of the component", Line(kGood2) + "line 4 1 0 1.2 0.07 0.3 12 20 12 0 0\n", P::LineRow,
         4, 0, F::lfPhNo,
         "Section L1, conductor row 4: Ph.no. 4 is above the component's 3 phases: a conductor row belongs to a "
         "phase 1 to 3, or 0 for a ground wire."},
        {"a conductor reaching into the ground", Line("line 2 1 0 1.2 0.07 0.3 0 0.01 0.01 0 0\n"), P::LineRow, 2, 0,
         F::lfVmid,
         "Section L1, conductor row 2: Vtower 0.01 and Vmid 0.01 m give a mean height of 0.01 m, not above the "
         "conductor's radius Rout 1.2 cm: the conductor touches or crosses the ground."},
        {"English units", Line("line 2 1 0 0 0.07 0.3 0 20 12 0 0\n", "MetricUnit 0\n"), P::LineRow, 2, 0,
         F::lfRout, "Section L1, conductor row 2: Rout 0 inch"},
    };
    for (const Row& r : rows)
        Check(r);
    // The section those rows start from is taken.
    EXPECT_FALSE(CheckSection(ReadSectionText(Line(kGood2))).has_value());
}

TEST(SectionChecks, ImpossibleCableSectionsAreRefusedByCableConductorAndField) {
    using F = TSectionFault;
    // Cable sections give Length in m, overhead lines in km, which is why the two "length 0"
    // refusals differ in their unit.
    const std::string head = "Name K\nLineCablePipe 2\nNumPhases 2\nF 50\nRho 100\nLength 1000\n";
    const std::string core = "conductor 0 0.01 1.7e-8 1 1 2.5 0 0 0 0\n";
    // Radii must rise outwards: core 0.01, sheath 0.02 to 0.025, cable 0.03 m. The first three
    // cases each break one step of this chain, with 0.026 above 0.025, 0.008 below 0.01 and 0.024
    // below 0.025.
    const std::string sheath = "conductor 0.02 0.025 2.8e-8 1 1 2.3 0 0 0 0\n";
    // The name does not fix the number: cables count in the order of the text. Where this piece
    // comes first it is cable 1, and the faulty one written after it is cable 2.
    const std::string cable2 = "cable 1 0.03 0.2 1\n" + core;
    // Centres at 0.2 and 0.25 m are 0.05 m apart, less than 0.03 + 0.03, hence the overlap. Phases
    // are compared with conductors, not cables: one cable without a sheath offers 1 for 2 phases.
    // In a pipe the two position columns are angle and distance from its centre, so 0.13 + 0.03 =
    // 0.16 m passes the wall at 0.15 m, while 0.06 + 0.03 = 0.09 m fits.
    const Row rows[] = {
        {"sheath inner radius above its outer", head + "cable 2 0.03 0 1\n" + core +
                                                    "conductor 0.026 0.025 2.8e-8 1 1 2.3 0 0 0 0\n" + cable2,
         P::Conductor, 1, 2, F::cfRin, "Section K, cable 1, sheath: Rin 0.026 m is not below Rout 0.025 m"},
        {"sheath inside its core", head + "cable 2 0.03 0 1\n" + core +
                                       "conductor 0.008 0.025 2.8e-8 1 1 2.3 0 0 0 0\n" + cable2,
         P::Conductor, 1, 2, F::cfRin, "Section K, cable 1, sheath: Rin 0.008 m is not above the core's Rout 0.01 m"},
        {"cable radius inside its sheath", head + "cable 2 0.024 0 1\n" + core + sheath + cable2, P::Cable, 1, 0,
         F::kfRout, "Section K, cable 1: Rout 0.024 m lies inside the sheath's Rout 0.025 m"},
        {"negative resistivity", head + cable2 + "cable 1 0.03 0 1\nconductor 0 0.01 -1.7e-8 1 1 2.5 0 0 0 0\n",
         P::Conductor, 2, 1, F::cfRho, "Section K, cable 2, core: the resistivity Rho -1.7E-8 ohm*m is negative."},
        {"permittivity 0", head + cable2 + "cable 1 0.03 0 1\nconductor 0 0.01 1.7e-8 1 1 0 0 0 0 0\n", P::Conductor,
         2, 1, F::cfEpsIns, "Section K, cable 2, core: the insulation's relative permittivity eps (ins) 0"},
        {"two cables at one place", head + cable2 + "cable 1 0.03 0.2 1\n" + core, P::Cable, 2, 0, F::kfPosX,
         "Section K: cables 1 and 2 lie at one place"},
        {"overlapping cables", head + cable2 + "cable 1 0.03 0.25 1\n" + core, P::Cable, 2, 0, F::kfPosX,
         "Section K: cables 1 and 2 overlap (centres 0.05 m apart, radii 0.03 and 0.03 m)"},
        {"fewer conductors than phases", head + cable2, P::Section, 0, 0, F::sfPhases,
         "Section K: the cables have 1 conductors for the 2 phases"},
        {"earth resistivity 0", head + "Rho 0\n" + cable2 + "cable 1 0.03 0.5 1\n" + core, P::Section, 0, 0,
         F::sfRho, "Section K: the earth resistivity is 0."},
        {"length 0", head + "Length 0\n" + cable2 + "cable 1 0.03 0.5 1\n" + core, P::Section, 0, 0, F::sfLength,
         "Section K: Length 0 m: a section needs a length above 0."},
        {"cable across the surface", head + cable2 + "cable 1 0.03 0.5 0.02\n" + core, P::Cable, 2, 0, F::kfPosY,
         "Section K, cable 2: PosY 0.02 m is nearer the surface line than its Rout 0.03 m"},
        {"cable outside its pipe",
         "Name K\nLineCablePipe 3\nNumPhases 2\nF 50\nRho 100\nLength 1000\ncable 1 0.03 0 0.06\n" + core +
             "cable 1 0.03 180 0.13\n" + core + "pipe 0.15 0.3 0.31 1.8e-7 300 2.5 3 1 0 0 0 0 0 0 1\n",
         P::Cable, 2, 0, F::kfPosY, "Section K, cable 2: PosY 0.13 m and Rout 0.03 m reach beyond the pipe's inner"},
    };
    for (const Row& r : rows)
        Check(r);
    EXPECT_FALSE(CheckSection(ReadSectionText(head + cable2 + "cable 1 0.03 0.5 1\n" + core)).has_value());
    // Cables in trefoil touch: that is no overlap, with their positions
    // to full precision or typed to ten digits at a depth of 10 m.
    const double d = 0.06, h = d * std::sqrt(3.0) / 2;
    // Ten digits are not exact: the third depth, 10 - 0.0519615242271, is written as 9.948038476,
    // about 2.3e-10 m too deep. Its centre then lies about 2e-10 m closer than the 0.06 m of
    // touching cables, so a strict comparison would call this an overlap.
    for (const auto& [digits, depth] : {std::pair{17, 1.0}, std::pair{10, 10.0}}) {
        SCOPED_TRACE(digits);
        std::string trefoil = "Name K\nLineCablePipe 2\nNumPhases 3\nF 50\nRho 100\n";
        for (const auto& [x, y] : {std::pair{0.0, depth}, std::pair{d, depth}, std::pair{d / 2, depth - h}}) {
            char position[64];
            // The precision counts significant digits, not decimals; 17 are enough to read back
            // the same double.
            std::snprintf(position, sizeof position, "%.*g %.*g", digits, x, digits, y);
            trefoil += std::string("cable 1 0.03 ") + position + "\n" + core;
        }
        const auto fault = CheckSection(ReadSectionText(trefoil));
        // The streamed message is evaluated just when the check fails, that is when `fault` holds
        // a value, so an empty optional is not dereferenced.
        EXPECT_FALSE(fault.has_value()) << fault->Message;
    }
}

// Geometry and materials as users type them: what exists is taken (touching
// cables to the catalogue's tenth of a millimetre, the screened cores of a
// three-core cable without a wrap of their own), what cannot exist is
// refused by the field typed.
TEST(SectionChecks, GeometryAndMaterialsAsUsersTypeThem) {
    using F = TSectionFault;
    const std::string core = "conductor 0 0.0047 1.72e-8 1 1 2.5 0 0 0 0\n";
    // The screen ends at 0.0082 m, which is also the radius given for the whole cable below. The
    // layer outside it has no thickness, and that must be accepted.
    const std::string screen = "conductor 0.0081 0.0082 1.72e-8 1 1 2.3 0 0 0 0\n";
    // A three-core cable: its cores end at their screens, in the armour.
    auto threeCore = [&](const std::string& pipe, const char* distance = "0.0094") {
        // `distance` stays text so that the parser sees the very digits typed, without a round
        // trip through a double.
        std::string t = "Name T\nLineCablePipe 3\nNumPhases 3\nF 50\nRho 100\nLength 2000\n";
        for (const char* angle : {"90", "210", "330"})
            t += "cable 2 0.0082 " + std::string(angle) + " " + distance + "\n" + core + screen;
        return t + pipe;
    };
    // At the largest distance tried, the cores reach 0.0095 + 0.0082 = 0.0177 m, well inside the
    // inner radius of 0.0205 m. A refusal could therefore come from the cores among themselves,
    // not from the wall.
    const std::string armour = "pipe 0.0205 0.0235 0.0265 1.8e-7 300 2.3 2.3 0.8 0 0 0 0 0 0 0\n";
    // A trefoil of 77.7 mm cables, their centres typed `spacing` apart, at
    // the height (or depth) `y`.
    auto trefoil = [&](double spacing, double y, const std::string& side) {
        std::string t = "Name K\nLineCablePipe 2\nNumPhases 3\nF 50\nRho 100\nLength 1000\n" + side;
        const double dy = spacing * std::sqrt(3.0) / 2;
        // The third cable is moved towards the surface for either sign of `y`: with 0.078 m
        // spacing, 1 becomes 0.9325 and -1 becomes -0.9325. All three stay on one side.
        const double at[3][2] = {{0, y}, {spacing, y}, {spacing / 2, y - (y > 0 ? dy : -dy)}};
        for (const auto& p : at) {
            char line[80];
            std::snprintf(line, sizeof line, "cable 2 0.03885 %.5g %.5g\n", p[0], p[1]);
            t += std::string(line) + "conductor 0 0.0185 1.72e-8 1 1 2.5 0 0 0 0\n" +
                 "conductor 0.032 0.0322 1.72e-8 1 1 2.3 0 0 0 0\n";
        }
        return t;
    };
    // Two radii of 38.85 mm make 77.7 mm, so these spacings are 0.2 mm and 0.1 mm short and
    // exactly touching. All must be taken, unlike the overlap of 1 cm refused in the cable cases
    // above.
    for (const double spacing : {0.0775, 0.0776, 0.0777}) {
        SCOPED_TRACE(spacing);
        const auto fault = CheckSection(ReadSectionText(trefoil(spacing, 1.0, "")));
        EXPECT_FALSE(fault.has_value()) << fault->Message;
    }
    // Three cores typed touching (2·8.2 mm/√3 = 9.468 mm from the centre).
    for (const char* distance : {"0.0094", "0.00945", "0.0095"}) {
        // Neighbouring centres are √3 times the distance apart, against 16.4 mm for touching: 9.4
        // mm gives 16.28 and 9.45 mm gives 16.37, both slightly short, and 9.5 mm gives 16.45,
        // just clear.
        SCOPED_TRACE(distance);
        const auto fault = CheckSection(ReadSectionText(threeCore(armour, distance)));
        EXPECT_FALSE(fault.has_value()) << fault->Message;
    }
    // A system on both sides of the surface is taken as such.
    std::string mixed = trefoil(0.078, 1.0, "InAirGrnd 1\n");
    // Turns the first cable from 1 to -1 and leaves the other two above the surface. The text
    // searched for must equal what trefoil prints, and 20 is its length with the line end; if it
    // is not found, replace throws std::out_of_range.
    mixed.replace(mixed.find("cable 2 0.03885 0 1\n"), 20, "cable 2 0.03885 0 -1\n");
    EXPECT_FALSE(CheckSection(ReadSectionText(mixed)).has_value());

    // Takes the eight columns the cases vary, Rin, Rout and Rins through to Depth, and adds the
    // seven zeros that complete a row like `armour`.
    const auto pipe = [](const char* fields) { return "pipe " + std::string(fields) + " 0 0 0 0 0 0 0\n"; };
    // PosY is positive on the side where the section is set: -1 m is below the surface for cables
    // in air and above it for cables in the ground. All three cables of that trefoil are on the
    // wrong side, and the first is the one reported.
    const Row rows[] = {
        {"pipe radii in the wrong order", threeCore(pipe("0.0245 0.0235 0.0265 1.8e-7 300 2.3 2.3 0.8")), P::Pipe, 0, 0,
         F::pfRout, "Section T, pipe: Rout 0.0235 m is not above Rin 0.0245 m"},
        {"pipe insulation inside the wall", threeCore(pipe("0.0205 0.0235 0.022 1.8e-7 300 2.3 2.3 0.8")), P::Pipe,
         0, 0, F::pfRins, "Section T, pipe: Rins 0.022 m lies inside Rout 0.0235 m"},
        {"pipe at a negative depth", threeCore(pipe("0.0205 0.0235 0.0265 1.8e-7 300 2.3 2.3 -0.8")), P::Pipe, 0, 0,
         F::pfDepth, "Section T, pipe: Depth -0.8 m is negative"},
        {"pipe across the surface", threeCore(pipe("0.0205 0.0235 0.0265 1.8e-7 300 2.3 2.3 0.02")), P::Pipe, 0, 0,
         F::pfDepth,
         "Section T, pipe: Depth 0.02 m is less than the pipe's outer radius Rins 0.0265 m: the pipe would cross "
         "the surface."},
        {"pipe filling below the vacuum's permittivity", threeCore(pipe("0.0205 0.0235 0.0265 1.8e-7 300 0.8 2.3 0.8")),
         P::Pipe, 0, 0, F::pfEpsIn, "Section T, pipe: eps (in) 0.8 is below 1"},
        {"pipe insulation below the vacuum's permittivity",
         threeCore(pipe("0.0205 0.0235 0.0265 1.8e-7 300 2.3 0.5 0.8")), P::Pipe, 0, 0, F::pfEpsOut,
         "Section T, pipe: eps (out) 0.5 is below 1"},
        {"core insulation below the vacuum's permittivity",
         "Name K\nLineCablePipe 2\nNumPhases 1\nF 50\nRho 100\nLength 1000\ncable 1 0.03 0 1\n"
         "conductor 0 0.01 1.7e-8 1 1 0.9 0 0 0 0\n",
         P::Conductor, 1, 1, F::cfEpsIns,
         "Section K, cable 1, core: the insulation's relative permittivity eps (ins) 0.9 is below 1"},
        {"cables in air typed below the ground", trefoil(0.078, -1.0, "InAirGrnd 1\n"), P::Cable, 1, 0, F::kfPosY,
         "Section K, cable 1: PosY -1 m puts it below the surface, yet the cables are set in air"},
        {"cables in the ground typed above it", trefoil(0.078, -1.0, ""), P::Cable, 1, 0, F::kfPosY,
         "Section K, cable 1: PosY -1 m puts it above the surface, yet the cables are set in the ground"},
    };
    for (const Row& r : rows)
        Check(r);
}

TEST(SectionChecks, ABesselFailureNamesTheRowAndItsCause) {
    // Skin effect is switched on because the internal impedance is then computed with Bessel
    // functions instead of being taken from the typed React.
    TSectionData s = ReadSectionText(Line(kGood2, "SkinEffect 1\n"));
    TLCCMessages messages;
    TLCCParams params(messages);
    // GetLCCParams is bypassed here, so the section is attached by hand before PrepareLine.
    // `params` keeps a pointer to `s`, which must outlive its use.
    params.FLCCData = &s;
    // Has to come before the loop, which spoils the prepared conductors in LineData.Line and not
    // the section text.
    params.PrepareLine(s);
    // A conductivity no Bessel function takes, past the checks.
    for (TLineCondData& c : params.LineData.Line)
        if (c.Row == 3)
            c.sigma = std::numeric_limits<double>::quiet_NaN();
    TMatrix y, z;
    bool balanced = false;
    try {
        // The 50 given here is the frequency the message must quote. The admittance matrix comes
        // before the impedance matrix, the reverse of z3 and y3 in GetLCCParams.
        params.CalcLineZY(false, y, 50, z, balanced);
        ADD_FAILURE() << "computed";
    } catch (const ELCCParamsError& e) {
        const std::string m = e.what();
        EXPECT_EQ(m.rfind("Section L1, conductor row 3: the internal impedance at 50 Hz cannot be computed: its "
                          "Bessel functions",
                          0),
                  0u)
            << m;
        // The cause is to be told in words, without the name of a numerical routine's error flag.
        EXPECT_EQ(m.find("IERR"), std::string::npos) << m;
    }
}

} // namespace section_checks_test
