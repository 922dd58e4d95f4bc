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

std::string Tool(const char* name) {
    return (testsupport::binaryDir() / "tools" / name / name).string();
}

struct Row {
    const char* what;
    std::string text;
    P place;
    int row, conductor, field;
    const char* message; // the start of the refusal
};

// Runs both console tools on the case and expects each to refuse it with
// `message`, printing nothing it computed.
void ExpectToolsRefuse(const std::string& text, const std::string& message) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "s.case", text);
    for (const char* tool : {"lcc-params", "lcc-model"}) {
        std::vector<std::string> argv{Tool(tool), (dir / "s.case").string()};
        if (std::string(tool) == "lcc-model")
            argv.push_back("pi");
        std::string out;
        EXPECT_EQ(testsupport::runCommand(argv, &out), 1) << tool << "\n" << out;
        EXPECT_NE(out.find(std::string(tool) + ": " + message), std::string::npos) << tool << "\n" << out;
        EXPECT_EQ(out.find("TRLength"), std::string::npos) << out;
        EXPECT_EQ(out.find("$VINTAGE"), std::string::npos) << out;
    }
}

void Check(const Row& r) {
    SCOPED_TRACE(r.what);
    const TSectionData s = ReadSectionText(r.text);
    const std::optional<TSectionFault> f = CheckSection(s);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->Place, r.place);
    EXPECT_EQ(f->Row, r.row);
    EXPECT_EQ(f->Conductor, r.conductor);
    EXPECT_EQ(f->Field, r.field);
    EXPECT_EQ(f->Message.rfind(r.message, 0), 0u) << f->Message;
    // GetLCCParams refuses with the same words and appends nothing.
    TLCCMessages messages;
    TLCCParams params(messages);
    TSectionData copy = s;
    Vector fl;
    double fmtx = 0, fss = 0, length = 0;
    TMatrixList z3, y3;
    int32_t ng = 0;
    bool balanced = false;
    try {
        params.GetLCCParams(copy, fl, fmtx, fss, length, z3, y3, ng, balanced, 1);
        ADD_FAILURE() << "computed";
    } catch (const ELCCParamsError& e) {
        EXPECT_EQ(std::string(e.what()), f->Message);
    }
    EXPECT_EQ(z3.Count(), 0);
    ExpectToolsRefuse(r.text, r.message);
}

const std::string kLineHead = "Name L1\nLineCablePipe 1\nNumPhases 3\nF 50\nRho 100\nLength 10\n";
// Three phases of one row each; row 2 is replaced by the row under test.
std::string Line(const std::string& row2, const std::string& extra = "") {
    return kLineHead + extra + "line 1 1 0 1.2 0.07 0.3 -6 20 12 0 0\n" + row2 + "line 3 1 0 1.2 0.07 0.3 6 20 12 0 0\n";
}
const std::string kGood2 = "line 2 1 0 1.2 0.07 0.3 0 20 12 0 0\n";

} // namespace

TEST(SectionChecks, ImpossibleOverheadLinesAreRefusedByRowAndField) {
    using F = TSectionFault;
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
    const std::string head = "Name K\nLineCablePipe 2\nNumPhases 2\nF 50\nRho 100\nLength 1000\n";
    const std::string core = "conductor 0 0.01 1.7e-8 1 1 2.5 0 0 0 0\n";
    const std::string sheath = "conductor 0.02 0.025 2.8e-8 1 1 2.3 0 0 0 0\n";
    const std::string cable2 = "cable 1 0.03 0.2 1\n" + core;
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
    for (const auto& [digits, depth] : {std::pair{17, 1.0}, std::pair{10, 10.0}}) {
        SCOPED_TRACE(digits);
        std::string trefoil = "Name K\nLineCablePipe 2\nNumPhases 3\nF 50\nRho 100\n";
        for (const auto& [x, y] : {std::pair{0.0, depth}, std::pair{d, depth}, std::pair{d / 2, depth - h}}) {
            char position[64];
            std::snprintf(position, sizeof position, "%.*g %.*g", digits, x, digits, y);
            trefoil += std::string("cable 1 0.03 ") + position + "\n" + core;
        }
        const auto fault = CheckSection(ReadSectionText(trefoil));
        EXPECT_FALSE(fault.has_value()) << fault->Message;
    }
}

TEST(SectionChecks, ABesselFailureNamesTheRowAndItsCause) {
    TSectionData s = ReadSectionText(Line(kGood2, "SkinEffect 1\n"));
    TLCCMessages messages;
    TLCCParams params(messages);
    params.FLCCData = &s;
    params.PrepareLine(s);
    // A conductivity no Bessel function takes, past the checks.
    for (TLineCondData& c : params.LineData.Line)
        if (c.Row == 3)
            c.sigma = std::numeric_limits<double>::quiet_NaN();
    TMatrix y, z;
    bool balanced = false;
    try {
        params.CalcLineZY(false, y, 50, z, balanced);
        ADD_FAILURE() << "computed";
    } catch (const ELCCParamsError& e) {
        const std::string m = e.what();
        EXPECT_EQ(m.rfind("Section L1, conductor row 3: the internal impedance at 50 Hz cannot be computed: its "
                          "Bessel functions",
                          0),
                  0u)
            << m;
        EXPECT_EQ(m.find("IERR"), std::string::npos) << m;
    }
}

} // namespace section_checks_test
