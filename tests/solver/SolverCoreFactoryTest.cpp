// Drawn components, made from support files as the editor makes them, to
// solver classes and elements: the class of every support name, the data in
// solver units, the terminals of the drawn nodes and the node table a small
// circuit registers.
#include "solver/ElementFactory.h"
#include "solver/elements/SolverBranch.h"

#include "model/ComponentLibrary.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/components/ComponentClasses.h"
#include "tests/model/CircuitFixture.h"
#include "tests/solver/DrawnCircuit.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <set>

#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace solver_core_factory_test {

using namespace rz;
using namespace rz::solver;
using enum TCompName;
using namespace drawn;

namespace {

std::vector<std::string> Names(const TSolverComp& e) {
    std::vector<std::string> out;
    for (const TNodeRef* r : e.NodeRefs)
        out.push_back(r->Name);
    return out;
}

} // namespace

TEST(SolverFactory, EverySupportNameToKindLogNameAndClass) {
    using enum TSolverClass;
    struct Row {
        const char* file;
        int kind;
        const char* text;
        TSolverClass cls;
    };
    // Every support name on a component of the class that draws it; folder,
    // extension and letter case of the file do not matter.
    const Row rows[] = {
        {"PROBE_V.SUP", kProbeV, "cnProbe_V", Probe}, {"lib/probe_i.sup", kProbeI, "cnProbe_I", Probe},
        {"PROBE_B.sup", kProbeB, "cnProbe_B", Probe}, {"PROBE_D.sup", kProbeD, "cnProbe_D", Probe},
        {"PROBE_M.sup", kProbeM, "cnProbe_M", Probe}, {"PROBE_T.sup", kProbeT, "cnProbe_T", Probe},
        {"RESISTOR.sup", kBranch, "cnRESISTOR", Branch}, {"IND_RP.sup", kBranch, "cnIND_RP", Branch},
        {"lib/inductor.sup", kBranch, "cnIND_RP", Branch}, {"CAP_RS.sup", kBranch, "cnCAP_RS", Branch},
        {"Lib.v2/Capacito.Sup", kBranch, "cnCAP_RS", Branch}, {"RLC.sup", kBranch, "cnRLC", Branch},
        {"x/RLC_3", kBranch, "cnRLC", Branch}, {"PQU.sup", kBranch, "cnPQU", Branch},
        {"RLC3.sup", kBranch, "cnRLC3", Branch}, {"RLCY3.sup", kBranch, "cnRLCY3", Branch},
        {"RLCD3.sup", kBranch, "cnRLCD3", Branch}, {"IND_I0.sup", kBranch, "cnIND_I0", Branch},
        {"CAP_U0.sup", kBranch, "cnCAP_U0", Branch}, {"RINF.sup", kBranch, "cnRINF", Branch},
        {"KFD.sup", kBranch, "cnKFD", Branch}, {"rlc_phasor.sup", kBranch, "cnRLC_PHASOR", Branch},
        {"PQU_PHASOR.sup", kBranch, "cnPQU_PHASOR", Branch},
        // A branch named TACSRES is a nonlinear element.
        {"TACSRES.sup", kBranch, "cnTACSRES", NLinBranch}, {"TACSIND.sup", kNLin, "cnTACSIND", NLinBranch},
        {"TACSCAP.sup", kNLin, "cnTACSCAP", NLinBranch}, {"NLINRES.sup", kNLin, "cnNLINRES", NLinBranch},
        {"NLRES92.sup", kNLin, "cnNLRES92", NLinBranch}, {"NLINR_T.sup", kNLin, "cnNLINR_T", NLinBranch},
        {"NLRES91.sup", kNLin, "cnNLRES91", NLinBranch}, {"NLININD.sup", kNLin, "cnNLININD", NLinBranch},
        {"NLIND93.sup", kNLin, "cnNLIND93", NLinBranch}, {"NLIND96.sup", kNLin, "cnNLIND96", NLinBranch},
        {"TARSK98.sup", kNLin, "cnTARSK98", NLinBranch}, {"DHM96.sup", kNLin, "cnDHM96", NLinBranch},
        {"MOVN.sup", kNLin, "cnMOVN", NLinBranch}, {"NLIN98_I.sup", kNLinInit, "cnNLIN98_I", NLinBranch},
        {"NLIN93_I.sup", kNLinInit, "cnNLIN93_I", NLinBranch}, {"NLIN96_I.sup", kNLinInit, "cnNLIN96_I", NLinBranch},
        {"LINERL_1.sup", kLineRL, "cnLINERL_1", LineRL}, {"LINERL_2.sup", kLineRL, "cnLINERL_2", LineRL},
        {"LINERL_3.sup", kLineRL, "cnLINERL_3", LineRL}, {"LINERL3S.sup", kLineRL, "cnLINERL3S", LineRL},
        {"LINERL_4.sup", kLineRL, "cnLINERL_4", LineRL}, {"LINERL_5.sup", kLineRL, "cnLINERL_5", LineRL},
        {"LINERL_6.sup", kLineRL, "cnLINERL_6", LineRL}, {"LINERL6S.sup", kLineRL, "cnLINERL6S", LineRL},
        {"LINERL6N.sup", kLineRL, "cnLINERL6N", LineRL}, {"LINERL012.sup", kLineRL, "cnLINERL012", LineRL},
        {"LINERL3F.sup", kLineRL, "cnLINERL3F", LineRL}, {"LINEPI_1.sup", kLinePI, "cnLINEPI_1", LinePI},
        {"LINEPI_2.sup", kLinePI, "cnLINEPI_2", LinePI}, {"LINEPI_3.sup", kLinePI, "cnLINEPI_3", LinePI},
        {"LINEPI3S.sup", kLinePI, "cnLINEPI3S", LinePI}, {"LINEPI_4.sup", kLinePI, "cnLINEPI_4", LinePI},
        {"LINEPI_5.sup", kLinePI, "cnLINEPI_5", LinePI}, {"LINEPI_6.sup", kLinePI, "cnLINEPI_6", LinePI},
        {"PI_CAB3S.sup", kLinePI, "cnPI_CAB3S", LinePI}, {"LINEPI6S.sup", kLinePI, "cnLINEPI6S", LinePI},
        {"LINEZT_1.sup", kLineZ, "cnLINEZT_1", LineZ}, {"LINEZT_2.sup", kLineZ, "cnLINEZT_2", LineZ},
        {"LINEZT_3.sup", kLineZ, "cnLINEZT_3", LineZ}, {"LINEZT_6.sup", kLineZ, "cnLINEZT_6", LineZ},
        {"LINEZT6N.sup", kLineZ, "cnLINEZT6N", LineZ}, {"LINEZT_9.sup", kLineZ, "cnLINEZT_9", LineZ},
        {"LINEZU_2.sup", kLineZ, "cnLINEZU_2", LineZ}, {"LINEZU_3.sup", kLineZ, "cnLINEZU_3", LineZ},
        {"LCC.sup", kLCC, "cnLCC", LineLCC}, {"LCC_.sup", kLCC2, "cnLCC_", LineLCC},
        {"LCC_EGM.sup", kLCC, "cnLCC_EGM", LineLCC}, {"BCTRAN3.sup", kBCTRAN, "cnBCTRAN", BCTRAN},
        {"SATTRAFO.sup", kSatTrafo, "cnSATTRAFO", SatTrafo}, {"TRAFO_S.sup", kTrafoNLin, "cnSATTRAFO", SatTrafo},
        {"SATTRAFO1.sup", kSatTrafo, "cnSATTRAFO", SatTrafo}, {"XFMR.sup", kXFMR, "cnXFMR", XFMR},
        {"TRAFO_I.sup", kTrfIdeal, "cnTRFIDEAL1", TrfIdeal}, {"TRAFO_I3.sup", kTrfIdeal, "cnTRFIDEAL3", TrfIdeal},
        {"TSWITCH.sup", kSwitch, "cnTSWITCH", Switch}, {"SWITCHTC.sup", kSwitch, "cnTSWITCH", Switch},
        {"SWIT_3XT.sup", kSwitch, "cnSWIT_3XT", Switch}, {"SWITCH_3.sup", kSwitch, "cnSWITCH_3", Switch},
        {"SWITCHVC.sup", kSwitch, "cnSWITCHVC", Switch}, {"DIODE.sup", kSwitch, "cnDIODE", Switch},
        {"SW_VALVE.sup", kSwitch, "cnSW_VALVE", Switch}, {"VALVE.sup", kSwitch, "cnSW_VALVE", Switch},
        {"TRIAC.sup", kSwitch, "cnTRIAC", Switch}, {"SW_TACS.sup", kSwitch, "cnSW_TACS", Switch},
        {"TACSSWIT.sup", kSwitch, "cnSW_TACS", Switch}, {"SWMEAS.sup", kSwitch, "cnSWMEAS", Switch},
        // Statistic and systematic switches are not switch components.
        {"SW_STAT.sup", kStat, "cnSW_STAT", Comp}, {"SW_SYST.sup", kSyst, "cnSW_SYST", Comp},
        {"DIODEN.sup", kDiodeN, "cnDIODEN", DiodeN}, {"ACSOURCE.sup", kSource, "cnACSOURCE", Source},
        {"AC1PH.sup", kSource, "cnAC1PH", Source}, {"SAW10.sup", kSource, "cnSAW10", Source},
        {"PULSE10.sup", kSource, "cnPULSE10", Source}, {"DC1PH.sup", kSource, "cnDC1PH", Source},
        {"RAMP.sup", kSource, "cnRAMP", Source}, {"SLOPE_RA.sup", kSource, "cnSLOPE_RA", Source},
        {"ACSRCMOD.sup", kSource, "cnACSRCMOD", Source}, {"TRAPCHRG.sup", kSource, "cnTRAPCHRG", Source},
        {"SURGE.sup", kSource, "cnSURGE", Source}, {"TWOEXPF.sup", kSource, "cnTWOEXPF", Source},
        {"HEIDLER.sup", kSource, "cnHEIDLER", Source}, {"HEIDLERF.sup", kSource, "cnHEIDLERF", Source},
        {"STANDLER.sup", kSource, "cnSTANDLER", Source}, {"STANDLERF.sup", kSource, "cnSTANDLERF", Source},
        {"CIGRE.sup", kSource, "cnCIGRE", Source}, {"TACSSOUR.sup", kSource, "cnTACSSOUR", Source},
        {"CTRL_VOLT.sup", kSource, "cnCTRL_VOLT", Source}, {"DC1PHUG.sup", kSource, "cnDC1PHUG", Source},
        {"AC1PHUG.sup", kSource, "cnAC1PHUG", Source}, {"lib/AC3PH.SUP", kSource, "cnAC3PH", Source},
        {"SOUR_1.sup", kSource, "cnSOUR_1", Source}, {"SM.sup", kMachine, "cnSM", SM},
        {"UM_1.sup", kUM, "cnUM", UM}, {"UM_3.sup", kUM, "cnUM", UM}, {"UM_4.sup", kUM, "cnUM", UM},
        {"UM_6.sup", kUM, "cnUM", UM}, {"UM_8.sup", kUM, "cnUM", UM}, {"UMSYN.sup", kUM, "cnUMSYN", UM},
        {"UMIND.sup", kUM, "cnUMIND", UM}, {"t/UM_3.sup", kTorvaneI, "cnUM", UM},
        {"MultiMass.sup", kMultiMass, "cnMultiMass", MultiMass}, {"LF_PQ.sup", kLoadFlow, "cnLF", LoadFlow},
        {"LF_TQ.sup", kLoadFlow, "cnLF", LoadFlow}, {"LF_UP.sup", kLoadFlow, "cnLF", LoadFlow},
        {"EXTRACT1.sup", kModelWrite, "cnExtract", Tracker}, {"EXTRACT3.sup", kModelWrite, "cnExtract", Tracker},
        {"WRITESCREEN.sup", kModelWrite, "cnExtract", Tracker}, {"WRITEMAXMIN.sup", kModelWrite, "cnExtract", Tracker},
        {"WRITEPHASOR.sup", kModelWrite, "cnExtract", Tracker},
        {"WRITEMONTECARLO.sup", kModelWrite, "cnExtract", Tracker},
        {"WMETER.sup", kModel, "cnSimpleScript", SimpleScript}, {"ABC2RMS.sup", kModel, "cnSimpleScript", SimpleScript},
        {"ABC2FRQ.sup", kModel, "cnSimpleScript", SimpleScript}, {"ABC2DQ0D.sup", kModel, "cnSimpleScript", SimpleScript},
        {"ABC2DQ0I.sup", kModel, "cnSimpleScript", SimpleScript}, {"ABC2XYZ.sup", kModel, "cnSimpleScript", SimpleScript},
        {"CAR2POL.sup", kModel, "cnSimpleScript", SimpleScript}, {"packer.sup", kModel, "cnSimpleScript", SimpleScript},
        {"UI2PQ.sup", kModel, "cnPhasor", Phasors}, {"UI2PQ3.sup", kModel, "cnPhasor", Phasors},
        {"UI2RX.sup", kModel, "cnPhasor", Phasors}, {"UI2RXE.sup", kModel, "cnPhasor", Phasors},
        {"UI2RXEN.sup", kModel, "cnPhasor", Phasors}, {"UI2RXL.sup", kModel, "cnPhasor", Phasors},
        {"ABC2SEQ.sup", kModel, "cnPhasor", Phasors}, {"ABC2PHR.sup", kModel, "cnPhasor", Phasors},
        {"ABC2PHRF.sup", kModel, "cnPhasor", Phasors}, {"ABC2PHRI.sup", kModel, "cnPhasor", Phasors},
        {"ABC2PHRH.sup", kModel, "cnPhasor", Phasors}, {"HARMONICS.sup", kModel, "cnPhasor", Phasors},
        {"W1RELAY21C.sup", kModel, "cnRelay", Relays}, {"W1RELAY21P.sup", kModel, "cnRelay", Relays},
        {"W1RELAY27.sup", kModel, "cnRelay", Relays}, {"W1RELAY51.sup", kModel, "cnRelay", Relays},
        {"W1RELAY51I.sup", kModel, "cnRelay", Relays}, {"W1RELAY59.sup", kModel, "cnRelay", Relays},
        {"W1RELAY67N.sup", kModel, "cnRelay", Relays}, {"W1RELAY81.sup", kModel, "cnRelay", Relays},
        {"W1RELAY87L.sup", kModel, "cnRelay", Relays}, {"W1RELAY87T.sup", kModel, "cnRelay", Relays},
        {"W1RELAY87TT.sup", kModel, "cnRelay", Relays},
        // Classes decided by more than the name.
        {"m/MYMODEL.sup", kModel, "cnUnknown", Model}, {"m94/MYMODEL.sup", kType94, "cnUnknown", Type94},
        {"c/W1RELAY59.sup", kCOMTRADE, "cnRelay", COMTRADE}, {"t/WMETER.sup", kTACS, "cnSimpleScript", SimpleScript},
        {"t/EXTRACT1.sup", kTACS, "cnExtract", TACS}, {"t/GAIN.sup", kTACS, "cnUnknown", TACS},
        {"FORTRAN1.sup", kTacsFortran, "cnUnknown", Fortran}, {"tfortran.sup", kTacsFortran, "cnUnknown", Fortran},
        {"MYUSP.sup", kUSP, "cnUnknown", Comp}, {"b/NOSUCH.sup", kBranch, "cnUnknown", Branch},
    };
    DrawnCircuit c;
    EXPECT_EQ(CreateSolverComp(nullptr), None);
    EXPECT_STREQ(SolverClassName(None), "");
    for (const Row& row : rows) {
        const TRorazodComp* comp = c.Load(row.file, row.kind);
        const TDrawnData d = ReadDrawnComp(*comp);
        EXPECT_EQ(CompNameText(SupportNameToCompName(d.SupportName)), row.text) << row.file;
        EXPECT_EQ(CreateSolverComp(comp), row.cls) << row.file;
        // A PI section of six phases has no data layout: refused as well.
        const bool lineMade = row.cls == LineRL || row.cls == LineZ ||
                              (row.cls == LinePI && std::string(row.text) != "cnLINEPI_6");
        // The statistic and systematic switches are made as switches.
        const bool studySwitch = row.text == std::string("cnSW_STAT") || row.text == std::string("cnSW_SYST");
        // Network parts of no known kind, and the sources whose waveform
        // only the engine makes, are refused.
        // So is a component of no known kind that would be a bare element
        // with no nodes (a user-specified component's cards are the
        // engine's).
        // The controlled inductor and capacitor and the nonlinear inductors
        // with an initial flux have no model of the solver's own either, nor
        // has DHM96, which the library does not hold.
        const std::set<std::string> unmodelled = {"cnTACSIND",  "cnTACSCAP",  "cnNLIN93_I",
                                                  "cnNLIN96_I", "cnNLIN98_I", "cnDHM96"};
        const bool noModel = row.text == std::string("cnSOUR_1") || row.text == std::string("cnTRAPCHRG") ||
                             unmodelled.count(row.text) > 0 ||
                             (row.text == std::string("cnUnknown") &&
                              (row.cls == Branch || row.cls == Source || row.cls == Switch || row.cls == Comp)) ||
                             // A control block of no name the library holds.
                             (row.text == std::string("cnUnknown") && row.cls == TACS);
        if (!noModel && (row.cls == Comp || row.cls == Branch || row.cls == Source || row.cls == Probe ||
                         row.cls == Switch || row.cls == NLinBranch || row.cls == TrfIdeal || row.cls == DiodeN ||
                         row.cls == LoadFlow || row.cls == TACS || row.cls == Fortran || row.cls == COMTRADE ||
                         row.cls == Tracker || row.cls == SimpleScript || row.cls == Phasors || row.cls == Relays ||
                         lineMade)) {
            const auto e = c.Make(comp);
            // Control blocks are all of one kind, whatever their name, and
            // so are recorders.
            EXPECT_EQ(CompNameText(e->Kind), row.cls == TACS || row.cls == Fortran ? "cnTACS"
                                             : row.cls == COMTRADE                 ? "cnComtrade"
                                                                                   : row.text)
                << row.file;
            EXPECT_STREQ(e->ClassName(), SolverClassName(studySwitch ? Switch : row.cls)) << row.file;
            continue;
        }
        // Not built yet: refused by name, never made into an open circuit.
        try {
            c.Make(comp);
            ADD_FAILURE() << row.file;
        } catch (const ESolverError& err) {
            const std::string what = err.what();
            EXPECT_NE(what.find(d.Id), std::string::npos) << what;
            // A saturable transformer without data by its data, a machine
            // or a shaft without its terminals by what it lacks.
            if (row.cls == Comp || unmodelled.count(row.text) > 0 || (row.text == std::string("cnUnknown") && row.cls != Model && row.cls != Type94)) {
                EXPECT_TRUE(what.find(row.kind == kUSP ? "user-specified" : "has no model") != std::string::npos ||
                            what.find("no member of the standard library") != std::string::npos)
                    << what;
            } else if (row.cls != SatTrafo) {
                EXPECT_NE(what.find(row.cls == SM          ? "Synchronous machine"
                                    : row.cls == UM        ? "Universal machine"
                                    : row.cls == MultiMass ? "Multi-mass shaft"
                                                           : SolverClassName(row.cls)),
                          std::string::npos)
                    << what;
            }
        }
    }
}

TEST(SolverFactory, RefusalNamesTheComponent) {
    DrawnCircuit c;
    // A reference branch made without the circuit whose branch it copies,
    // and a machine of the class whose form has no element.
    TRorazodComp* ref = c.Load("lib/refobj1.sup", kBranch, {{}, {{"From", 1}, {"To", 1}}, true});
    TRorazodComp* sm59 = c.Load("SM59_NC.sup", kMachine, {{}, {{"SM", 3}}, true});
    const auto refusal = [&](const TRorazodComp* comp) {
        try {
            c.Make(comp);
        } catch (const ESolverError& err) {
            return std::string(err.what());
        }
        return std::string("made");
    };
    ref->Id = QStringLiteral("R17");
    EXPECT_EQ(refusal(ref), "The built-in solver has no model for component R17 (REFOBJ1): the run does not start.");
    ref->Id.clear();
    EXPECT_EQ(refusal(ref), "The built-in solver has no model for component (no Id) (REFOBJ1) at (0, 0): the run does not start.");
    sm59->Id = QStringLiteral("G2");
    EXPECT_EQ(refusal(sm59), "The built-in solver has no model for component G2 (SM59_NC): the run does not start.");
    // A user-specified component's cards are the engine's: refused by name,
    // never run as an element of no kind with no nodes.
    TRorazodComp* usp = c.Load("MINE.sup", kUSP, {{"R"}, {{"A", 1}, {"B", 1}}});
    usp->Id = QStringLiteral("U1");
    EXPECT_EQ(refusal(usp), "The built-in solver cannot simulate user-specified component U1 (MINE): its cards are "
                            "written for the engine alone, so the run does not start.");
    // So is any other component of no kind the solver knows.
    TRorazodComp* odd = c.Load("ODDITY.sup", kBranch + 1, {{}, {{"A", 1}}});
    if (CreateSolverComp(odd) == TSolverClass::Comp) {
        odd->Id = QStringLiteral("X9");
        EXPECT_NE(refusal(odd).find("Component X9 (ODDITY): no member of the standard library has this name"),
                  std::string::npos)
            << refusal(odd);
    }
}

// The one-line view's bus bars and lines carry no Id as a rule: the list of
// the components without a model tells each by the nodes it joins (internal
// ones aside), or by its place when no node of it has a name.
TEST(SolverFactory, NoModelListTellsComponentsOfNoIdApart) {
    test::TestCircuit c;
    const auto add = [&](const char* sup, std::vector<std::pair<const char*, bool>> nodes, QPoint at) {
        TRorazodComp* comp = c.addComp();
        comp->SupportName = QString::fromLatin1(sup);
        comp->Pos = at;
        comp->SetNodeCount(int(nodes.size()));
        for (int n = 1; n <= int(nodes.size()); ++n) {
            comp->GetNode(n)->DeckName = QString::fromLatin1(nodes[size_t(n - 1)].first);
            comp->GetNode(n)->Internal = nodes[size_t(n - 1)].second;
        }
        return comp;
    };
    const std::vector<const TRorazodComp*> comps = {
        add("BUS3", {{"BUS1", false}, {"BUS1", false}, {"LD", true}}, {100, 40}),
        add("LINE3", {{"bus1", false}, {"BUS2", false}, {"MID", true}}, {200, 40}),
        add("LINE3", {{"", false}, {"", false}}, {300, -20}),
        add("BUS3", {{"A", false}, {"B", false}, {"C", false}, {"D", false}}, {0, 0}),
    };
    const_cast<TRorazodComp*>(comps[3])->Id = QStringLiteral("B9");
    EXPECT_EQ(std::string(NoModelForAll(comps).what()),
              "The built-in solver has no model for the components (no Id) (BUS3) at node BUS1, (no Id) (LINE3) at "
              "nodes BUS1, BUS2, (no Id) (LINE3) at (300, -20) and B9 (BUS3): the run does not start.");
    const_cast<TRorazodComp*>(comps[3])->Id.clear();
    EXPECT_EQ(std::string(NoModelForAll({comps[3]}).what()),
              "The built-in solver has no model for component (no Id) (BUS3) at nodes A, B, C, ...: the run does not "
              "start.");
}

TEST(SolverFactory, DataInSolverUnitsByItemName) {
    struct Case {
        double xopt, copt;
        double keyBeforeLast; // the value next to the last decides ZA and ZB
        std::vector<double> want;
    };
    const double w = 2 * std::numbers::pi;
    // Items: R, "L XOPT", "C COPT", ZA, ZB, a lower-case "l xopt", the key
    // value, a last value.
    const std::vector<Case> cases = {
        {0, 0, 0, {1, 0.002, 3e-6, 0.004, 5e-6, 6, 0, 8}},
        {50, 60, 0, {1, 2 / (w * 50), 3e-6 / (w * 60), 4 / (w * 50), 5e-6 / (w * 60), 6, 0, 8}},
        {0, 0, 1, {1, 0.002, 3e-6, 4, 5, 6, 1, 8}},
        {50, 60, 1, {1, 2 / (w * 50), 3e-6 / (w * 60), 4, 5, 6, 1, 8}},
    };
    for (const Case& k : cases) {
        DrawnCircuit c;
        c.run.Xopt = k.xopt;
        c.run.Copt = k.copt;
        const SupportDef def{{"R", "L XOPT", "C COPT", "ZA", "ZB", "l xopt", "KEY", "LAST"}, {{"A", 1}, {"B", 1}}, true};
        TRorazodComp* rlc = c.Load("RLC.sup", kBranch, def);
        TRorazodComp* usp = c.Load("MYUSP.sup", kUSP, def);
        for (TRorazodComp* comp : {rlc, usp})
            for (int i = 1; i <= 8; ++i)
                comp->SetDataValue(i, i == 7 ? k.keyBeforeLast : i);
        const auto e = c.Make(rlc);
        ASSERT_EQ(e->DataCount(), 8);
        for (int i = 1; i <= 8; ++i)
            EXPECT_DOUBLE_EQ(e->GetData(i), k.want[static_cast<std::size_t>(i - 1)])
                << "item " << i << " Xopt " << k.xopt << " key " << k.keyBeforeLast;
        // A class without unit conversion keeps the drawn values.
        const auto plain = std::make_unique<TSolverComp>(c.run, ReadDrawnComp(*usp), BuildOptionsFor(TSolverClass::Comp));
        for (int i = 1; i <= 8; ++i)
            EXPECT_EQ(plain->GetData(i), usp->GetDataValue(i)) << i;
    }

    // Values given by Variables are evaluated; a single-valued inductor and
    // capacitor get a second value 0; the resistor steps only once.
    DrawnCircuit c;
    c.circuit.setVariables(QStringLiteral("LV=10\n"));
    c.circuit.vars.SetUseParser(true);
    TRorazodComp* ind = c.Load("INDUCTOR.sup", kBranch, {{"L XOPT"}, {{"A", 1}, {"B", 1}}, true});
    ind->SetDataText(1, QStringLiteral("LV*2"));
    const auto l = c.Make(ind);
    EXPECT_EQ(l->Kind, cnIND_RP);
    ASSERT_EQ(l->DataCount(), 2);
    EXPECT_DOUBLE_EQ(l->GetData(1), 0.02);
    EXPECT_EQ(l->GetData(2), 0.0);
    EXPECT_TRUE(l->Dynamic);
    TRorazodComp* cap = c.Load("CAPACITO.sup", kBranch, {{"C COPT"}, {{"A", 1}, {"B", 1}}, true});
    cap->SetDataValue(1, 4);
    const auto k = c.Make(cap);
    ASSERT_EQ(k->DataCount(), 2);
    EXPECT_DOUBLE_EQ(k->GetData(1), 4e-6);
    TRorazodComp* res = c.Load("RESISTOR.sup", kBranch, {{"R"}, {{"A", 1}, {"B", 1}}, true});
    res->SetDataValue(1, 10);
    EXPECT_FALSE(c.Make(res)->Dynamic);
}

TEST(SolverFactory, TerminalsOfDrawnNodes) {
    DrawnCircuit c;
    // Three-phase kinds take three phases whatever the component says: a
    // named node gives its phase letters, a blank one three grounds.
    TRorazodComp* rlc3 = c.Load("RLC3.sup", kBranch, {{"R", "L", "C"}, {{"From", 3}, {"To", 3}}, true});
    DrawnCircuit::Name(rlc3, 1, " bus ", 1);
    const auto e3 = c.Make(rlc3);
    EXPECT_EQ(e3->NumPhases, 3);
    EXPECT_EQ(Names(*e3), (std::vector<std::string>{"BUSA", "BUSB", "BUSC", "", "", ""}));
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(e3->NodeRefs[static_cast<std::size_t>(t)]->Kind, t < 3 ? 0 : 14) << t;

    // The standard RLC_3 is three-phase by its name; a node that is not
    // enabled or has no phases gives no terminals.
    TRorazodComp* rlc = c.Load("RLC_3.sup", kBranch, {{"R", "L", "C"}, {{"P", 3}, {"Q", 3}, {"X", 1}, {"Y", 0}}, true});
    DrawnCircuit::Name(rlc, 1, "P", 1);
    DrawnCircuit::Name(rlc, 2, "Q", 1);
    DrawnCircuit::Name(rlc, 3, "X");
    DrawnCircuit::Name(rlc, 4, "Y");
    rlc->GetNode(3)->Enabled = false;
    const auto e = c.Make(rlc);
    EXPECT_EQ(e->NumPhases, 3);
    EXPECT_EQ(Names(*e), (std::vector<std::string>{"PA", "PB", "PC", "QA", "QB", "QC"}));
    // The node helper on its own: one reference per phase of the node.
    const TDrawnData d = ReadDrawnComp(*rlc);
    e->AddNodeRefs(d, 3);
    e->AddNodeRefs(d, 4);
    e->AddNodeRefs(d, 9);
    e->AddNodeRefs(d, 0);
    EXPECT_EQ(e->NodeCount(), 7);
    EXPECT_EQ(e->GetNodeName(7), "X");
    EXPECT_EQ(e->NodeRefs[6]->Count, 1);

    // Lines: sending end first whatever the drawn order, and every terminal
    // counts all of the line's terminals; line data convert their units.
    TRorazodComp* line =
        c.Load("LINERL_3.sup", kLineRL, {{"R", "L XOPT"}, {{"OUT", 3}, {"IN", 3}, {"Other", 3}}, true});
    DrawnCircuit::Name(line, 1, "Q", 1);
    DrawnCircuit::Name(line, 2, "P", 1);
    DrawnCircuit::Name(line, 3, "Z", 1);
    line->SetDataValue(2, 7);
    const TSolverClass lineClass = CreateSolverComp(line);
    TSolverComp l(c.run, ReadDrawnComp(*line), BuildOptionsFor(lineClass));
    EXPECT_EQ(l.NumPhases, 3);
    EXPECT_EQ(Names(l), (std::vector<std::string>{"PA", "PB", "PC", "QA", "QB", "QC"}));
    for (const TNodeRef* r : l.NodeRefs)
        EXPECT_EQ(r->Count, 6);
    EXPECT_DOUBLE_EQ(l.GetData(2), 0.007);

    // Unknown kinds have no terminals and register nothing (the factory
    // refuses such a branch), except for the control blocks, which are all
    // of one kind.
    TRorazodComp* odd = c.Load("b/NOSUCH.sup", kBranch, {{"R"}, {{"A", 1}}, true});
    DrawnCircuit::Name(odd, 1, "N1");
    TSolverComp u(c.run, ReadDrawnComp(*odd), BuildOptionsFor(CreateSolverComp(odd)));
    EXPECT_EQ(u.Kind, cnUnknown);
    EXPECT_EQ(u.NodeCount(), 0);
    TNodeRefList nodes;
    u.RegisterNodes(nodes);
    EXPECT_EQ(nodes.Count(), 0);
    TRorazodComp* gain = c.Load("GAIN.sup", kTACS, {{"K"}, {{"IN", 1}, {"OUT", 1}}, true});
    DrawnCircuit::Name(gain, 1, "S1");
    DrawnCircuit::Name(gain, 2, "S2");
    TSolverComp g(c.run, ReadDrawnComp(*gain), BuildOptionsFor(CreateSolverComp(gain)));
    EXPECT_EQ(Names(g), (std::vector<std::string>{"S1", "S2"}));
}

TEST(SolverFactory, DrawnCharacteristic) {
    DrawnCircuit c;
    c.circuit.setVariables(QStringLiteral("IMAG=2\n"));
    c.circuit.vars.SetUseParser(true);
    TRorazodComp* nl = c.Load("NLININD.sup", kNLin, {{"I0"}, {{"From", 1}, {"To", 1}}, true, true});
    nl->Nonlin.SetPointCount(2);
    const char* texts[] = {"0.5", "1", "IMAG*3", "4"};
    for (int i = 1; i <= 4; ++i)
        nl->Nonlin.SetValueText(i, QString::fromLatin1(texts[i - 1]));
    const TDrawnData d = ReadDrawnComp(*nl);
    EXPECT_TRUE(d.HasNonlin);
    EXPECT_EQ(d.NonlinType, nl->Nonlin.Kind);
    EXPECT_EQ(d.Points, (std::vector<double>{0.5, 1, 6, 4}));
    TSolverComp e(c.run, d, BuildOptionsFor(CreateSolverComp(nl)));
    EXPECT_EQ(e.PointCount(), 2);
    EXPECT_EQ(e.PointX(2), 6.0);
    TBuildOptions without;
    without.WithNonlin = false;
    EXPECT_EQ(TSolverComp(c.run, d, without).PointCount(), 0);
}

TEST(SolverFactory, NodeTableOfADrawnCircuit) {
    DrawnCircuit c;
    // A three-phase RLC from bus P to ground, an inductor from PA to LOAD
    // and a resistor from load (lower case) to ground.
    TRorazodComp* rlc = c.Load("RLC_3.sup", kBranch, {{"R", "L XOPT", "C COPT"}, {{"P", 3}, {"Q", 3}}, true});
    DrawnCircuit::Name(rlc, 1, "P", 1);
    rlc->SetDataValue(1, 1.5);
    rlc->SetDataValue(2, 20);
    TRorazodComp* ind = c.Load("INDUCTOR.sup", kBranch, {{"L XOPT", "Kp"}, {{"A", 1}, {"B", 1}}, true});
    DrawnCircuit::Name(ind, 1, "PA");
    DrawnCircuit::Name(ind, 2, "LOAD");
    ind->SetDataValue(1, 2);
    TRorazodComp* res = c.Load("RESISTOR.sup", kBranch, {{"R"}, {{"A", 1}, {"B", 1}}, true});
    DrawnCircuit::Name(res, 1, "load");
    res->SetDataValue(1, 100);

    // The run's element list owns the elements; its other lists point at them.
    TSolverCompList elements, events;
    for (const TRorazodComp* comp : {rlc, ind, res})
        events.Add(elements.Adopt(c.Make(comp)));
    EXPECT_EQ(events.Get(2), elements.Get(2));
    EXPECT_THROW(elements.Get(3), std::out_of_range);
    TNodeRefList nodes;
    for (int i = 0; i < elements.Count(); ++i)
        elements.Get(i)->RegisterNodes(nodes);
    struct Want {
        const char* name;
        int kind, count;
    };
    const Want want[] = {{"PA", 0, 2}, {"PB", 0, 1}, {"PC", 0, 1}, {"", 14, 4}, {"LOAD", 0, 2}};
    ASSERT_EQ(nodes.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(nodes.Get(i)->Name, want[i].name) << i;
        EXPECT_EQ(nodes.Get(i)->Kind, want[i].kind) << i;
        EXPECT_EQ(nodes.Get(i)->Count, want[i].count) << i;
        EXPECT_EQ(nodes.Get(i)->Index, -1) << i;
    }
    // Every element points at the shared references; the first to register
    // a node owns it.
    EXPECT_EQ(elements.Get(1)->NodeRefs[0], nodes.Get(0));
    EXPECT_EQ(elements.Get(2)->NodeRefs[0], nodes.Get(4));
    EXPECT_EQ(elements.Get(2)->NodeRefs[1], nodes.Get(3));
    EXPECT_EQ(nodes.Get(4)->Comp, elements.Get(1));

    for (int i = 0; i < elements.Count(); ++i)
        elements.Get(i)->WriteDescription();
    // Linear branches have no events and no nonlinear iteration.
    TSolverCompList found;
    elements.Get(0)->AddEventElements(found);
    EXPECT_EQ(found.Count(), 0);
    double deriv = 7, value = 9;
    elements.Get(0)->IterateNonlinear(0, deriv, 1, 0, value, true);
    EXPECT_EQ(deriv, 7.0);
    EXPECT_EQ(value, 9.0);
    EXPECT_EQ(c.run.Log, "TSolverBranch.cnRLC created.\r\n"
                         "  NODES:PA    PB    PC    TERRA TERRA TERRA \r\n"
                         "  DATA:      1.5     .02     0.0\r\n"
                         "TSolverBranch.cnIND_RP created.\r\n"
                         "  NODES:PA    LOAD  \r\n"
                         "  DATA:     .002     0.0\r\n"
                         "TSolverBranch.cnRESISTOR created.\r\n"
                         "  NODES:LOAD  TERRA \r\n"
                         "  DATA:     100.\r\n");
}

}  // namespace solver_core_factory_test
