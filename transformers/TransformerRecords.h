#pragma once
// What the built-in solver reads of the drawn BCTRAN and hybrid
// transformers: their test data and records as plain values, and the two
// small interfaces a drawn component implements to hand them over. The node
// name of a BCTRAN winding and the rated excitation are worked out here,
// once, from the tables; the components only answer for their own nodes.
#include "transformers/XfmrUtility.h"

#include <array>
#include <cstdint>
#include <string>

namespace rz::transformers {

// One short-circuit test of a winding pair: impedance in %, test power in
// MVA, losses in kW.
struct TBctranShortCircuit {
    double Zpc = 0;
    double MVA = 0;
    double kW = 0;
};

// One open-circuit test: voltage in %, current in %, losses in kW. A row
// whose voltage is 0 ends its table.
struct TBctranOpenCircuit {
    double Vpc = 0;
    double Ipc = 0;
    double kW = 0;
};

struct TBctranWinding {
    double kV = 0;     // line-to-line voltage
    double MVA = 0;    // power
    uint8_t Coupl = 1; // 0 autotransformer, 1 wye, 2 delta
    double Shift = 0;  // phase shift in degrees
};

// The BCTRAN test data: the 801-byte data block of the component and of a
// ".bct" file (transformers/bctran/BctranRecord.h gives its byte form), and
// the component's two curves of the external magnetising branch.
struct TBctranData {
    std::array<char, 4> Magic{}; // "QBCT"
    uint16_t Version = 0;        // 256
    uint8_t NumPhases = 0;   // stored 0 or 1: 2·value + 1 phases
    uint8_t NumWindings = 0; // stored 0 or 1: value + 2 windings
    double Freq = 50;        // test frequency, Hz
    bool OutputAR = false;
    bool AutoAdd = false;
    // Windings 1..3; Shift of winding 1 is not stored (always 0).
    std::array<TBctranWinding, 3> Windings{};
    uint8_t CoreType = 0;     // 0 triplex, 1 other
    uint8_t CoreOutside = 0;  // 0 linear inside, 1 Lm outside, 2 Lm and Rm outside
    uint8_t ExcitationAt = 0; // 0-based winding of the open-circuit tests
    uint8_t ConnectAt = 0;    // 0-based winding the core lies across
    // Pairs 1-2, 1-3, 2-3.
    std::array<TBctranShortCircuit, 3> Short1{};
    std::array<TBctranShortCircuit, 3> Short0{};
    bool HasZeroShort = false; // the block's ShortZero
    std::array<TBctranOpenCircuit, 6> Open1{};
    std::array<TBctranOpenCircuit, 6> Open0{};
    bool HasZeroOpen = false;     // the block's OpenZero
    bool ResistancesGiven = false; // the block's UseRes
    std::array<double, 3> Resistances{}; // the block's Res, Ω
    uint8_t ViewCopy = 0;     // curve the dialog shows: 0 Rm, 1 Lm-rms, 2 Lm-flux
    bool ExtNeutral = false;  // the neutrals are three-phase nodes
    bool AutoByZod = false;   // an autotransformer's tests are converted by the engine
    bool ClosedDelta = false; // short-circuit tests made with the delta closed
    // Node names 1-6 (a length byte and six characters, as stored) and
    // first-phase indexes when the model was last made.
    std::array<std::array<uint8_t, 7>, 6> NodeNames{};
    std::array<uint8_t, 6> NodePhase{};
    uint8_t Unused9 = 0;
    uint8_t Unused559 = 0;
    std::array<uint8_t, 211> Reserved{};
    // The stored curves share one point count: core loss (x, y) and
    // magnetising (peak current, peak flux).
    int CurvePointCount = 0;
    tOpenPoints CoreLoss;
    tOpenPoints Magnetizing;

    int Phases() const { return NumPhases != 0 ? 3 : 1; }
    int WindingCount() const { return NumWindings != 0 ? 3 : 2; }
    // Excitation current (%) and losses (kW) at 100 % voltage from the
    // positive- or the zero-sequence table; 0 and 0 for an empty table.
    void GetRatedExcitation(bool positive, double& i, double& p) const;
    // Point i (1-based) of a stored curve; a zero point past the count.
    PointRec GetCoreLossPoint(int i) const;
    PointRec GetMagnetizingPoint(int i) const;

    // Both curves get n points (new points zero).
    void SetCurvePointCount(int n);
    // Point i (1-based, i >= 1) of a curve; both curves grow to i points.
    void SetCoreLossPoint(int i, PointRec p);
    void SetMagnetizingPoint(int i, PointRec p);
    // Up to six points of the positive-sequence open-circuit test: mode 0
    // loss current against voltage, 1 magnetising current against voltage,
    // 2 the mode-1 points as peak current against peak flux linkage. False
    // (with the reason to `error`) when the conversion of mode 2 fails; the
    // points are then empty.
    bool GetExcitationCurve(int mode, tOpenPoints& points, const TErrorSink& error = {}) const;
    // Refills the curves from the open-circuit test when the magnetising
    // branch lies outside and is added automatically. A conversion that
    // fails leaves both curves empty and returns false.
    bool UpdateCurves(const TErrorSink& error = {});
};

// A drawn BCTRAN transformer.
class TBctranComponent {
public:
    virtual ~TBctranComponent() = default;
    virtual const TBctranData& BctranData() const = 0;
    // The deck name of drawn node `node` (1-based) for phase 1..3, padded
    // to six characters.
    virtual std::string DeckNodeName(int node, int phase) const = 0;
    // Set by a run that finds the leakage matrix to be kept in its [A] form.
    virtual void SetOutputAR(bool value) = 0;
    // Why the engine's last model of the transformer was refused, or empty.
    virtual std::string ModelFault() const { return {}; }

    // The deck name (six characters) of the node at which the start or the
    // end of winding 1..3 of phase 1..3 lies.
    std::string GetWindingNodeName(int phase, int winding, bool atStart) const;
    void GetRatedExcitation(bool positive, double& i, double& p) const {
        BctranData().GetRatedExcitation(positive, i, p);
    }
};

// The hybrid transformer's record, `tXFMR`: 12,995 bytes with a fixed byte
// form (transformers/hybrid/XfmrRecord.h). Arrays are 0-based here: element
// k holds winding, pair, point or position k + 1.
enum class tBasedOn : uint8_t { tbOmit, tbDesign, tbTestReport, tbTypical };
enum class tWinding : uint8_t { Cylindrical, Pancake };

// A curve of up to ten points: X flux linkage (saturation) or voltage
// (losses), Y current. Stored as NumPoints, Flux[10], Current[10].
struct tCurve {
    uint8_t Count = 0;
    std::array<double, 10> X{};
    std::array<double, 10> Y{};
};

struct tCoreDim {
    double Area = 0;   // m² (or relative to the leg)
    double Length = 0; // m (or relative to the leg)
};

struct tWindingDesign {
    double b = 0, h = 0;   // m
    double Cond = 0;       // S/m
    double CondWidth = 0;  // mm
    double CondHeight = 0; // mm
    double TurnLength = 0; // m per turn
    double Bushing = 0;    // µF
    int32_t Parallel = 0;
    int32_t Layers = 0;
};

struct tLeakChan {
    double a = 0; // m
    double eps_r = 0;
};

struct tDesignData {
    tWinding TypeOfWinding = tWinding::Cylindrical;
    std::array<tWindingDesign, 6> Winding{}; // by position, 0 innermost
    std::array<tLeakChan, 6> LeakChan{};
    double er_ext = 0;
    double TankDiameter = 0, TankEndDistance = 0, PhaseDistance = 0;
    bool EstimateA1 = false;
    int32_t nIturns = 0;
    int32_t sHV = 0;
    double CoreDiam = 0; // the record's Core.Diam
    tCoreDim LegDim;     // the record's Core.LegDim
    std::array<uint8_t, 32> Reserved{};
};

struct tOpenCirRec {
    double Voltage = 0; // % of rated
    double Losses = 0;  // kW
    std::array<double, 6> Curr{}; // %: average or phase A, then B, C
};

struct tShortCirRec {
    double Impedance = 0; // %
    double BasePower = 0; // MVA
    double Losses = 0;    // kW
};

inline constexpr int kXfmrOpenPoints = 9;
// The most points a fitted saturation curve gets: the rated flux's and one
// at each of the eight multiples of its current.
inline constexpr int kMaxSaturationPoints = 9;
inline constexpr int kXfmrPairs = 21;

struct tTestReport {
    bool ZeroLAvail = false, ZeroCoreAvail = false, AverageCurrents = false;
    uint8_t ExcitationAt = 0; // 0 P .. 3 Q
    uint8_t PhaseCapAt = 0;
    uint8_t Reserved2 = 0;
    uint8_t nop = 0; // positive-sequence open-circuit points, 0..9
    uint8_t noz = 0; // zero-sequence ones
    std::array<tOpenCirRec, kXfmrOpenPoints> OpenPos{}, OpenZero{};
    std::array<tShortCirRec, kXfmrPairs> ShortPos{}, ShortZero{}; // P-S, P-T, S-T, P-Q, S-Q, T-Q, ...
    std::array<double, 12> CW{};
    std::array<double, 6> CP{};
    std::array<uint8_t, 32> Reserved{};
};

struct tTypical {
    double BIL = 0;
    bool BILavail = false, LUSP = false, RUSP = false, CUSP = false, CoreUSP = false;
    uint8_t Cooling = 0; // 0 unknown, 1 forced air, 2 forced oil
    bool CCoupAvail = false;
    std::array<double, 6> X{}, R{};
    std::array<double, 12> CW{};
    std::array<double, 6> CP{}, CCoupFact{};
    uint8_t nop = 0; // 0..9
    std::array<tOpenCirRec, kXfmrOpenPoints> OpenPos{};
    std::array<uint8_t, 32> Reserved{};
};

struct tCore {
    std::array<tCoreDim, 3> CoreRelDim{}; // yoke, outer leg, middle limb
    double Bmax = 0, Pmax = 0, Density = 0, sFact = 0;
    int32_t Material = 0;
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    bool Individual = false, Initialize = false;
    // One per leg or yoke, index 0..3 for curves 1..4.
    std::array<tCurve, 4> Saturation{};
    std::array<tCurve, 4> Losses{};
    std::array<double, 10> Initial{};
    int8_t FrolichOrder = 0;
    uint8_t TypeInductance = 0; // 0 pseudo-nonlinear, 1 true-nonlinear, 2 hysteresis
    float ZeroInductance = 0;   // mH
    float DampingResistance = 0;
    float FinalSlopeInductance = 0; // mH, or pu of Lps with LaUnits
    bool LaUnits = false;
    bool FinalSeg = false;
    float HystLoss = 0; // %
    uint8_t CurrentOutput = 0; // 0 none, 1 main leg, 2 all legs
    uint8_t FluxOutput = 0;
    // The core settings' point count of the saturation curves a fit makes
    // (the record's Reserved2 word): kept apart from the built curve's own
    // count, which a linear core makes 1. 0 in records of earlier
    // versions, which kept the setting in Saturation[0].Count.
    uint16_t CurvePoints = 0;
    std::array<uint8_t, 8> Reserved{};

    // The point count the next fit gives its saturation curves: the
    // setting when it is one of 1..kMaxSaturationPoints, else (an earlier
    // record) the first curve's own count when it has several points, else
    // 7.
    int SaturationPointSetting() const;
};

inline constexpr int kXfmrMatrixOrder = 21;
using tXFMRMatrix3 = std::array<std::array<double, kXfmrMatrixOrder>, kXfmrMatrixOrder>;

struct tXFMR {
    std::array<char, 4> Ident{}; // "QXFM"
    uint16_t Version = 0;        // 512
    uint8_t NumPhases = 3;
    uint8_t NumWindings = 2;
    uint8_t TypeOfCore = 0; // 0 triplex, 1 three-leg, 2 five-leg, 3 shell A, 4 shell B
    uint8_t ViewCopy = 0;
    tBasedOn LBasedOn = tBasedOn::tbOmit;
    tBasedOn RBasedOn = tBasedOn::tbOmit;
    tBasedOn CBasedOn = tBasedOn::tbOmit;
    tBasedOn CoreBasedOn = tBasedOn::tbOmit;
    // Per winding, index 0..5 for windings 1..6.
    std::array<double, 6> Ur{}; // kV line to line
    std::array<double, 6> Sr{}; // MVA
    std::array<uint8_t, 6> Coupl{}; // 0 wye, 1 delta, 2 autotransformer, 3 zigzag
    std::array<float, 6> PhaseShift{};
    std::array<uint8_t, 6> WindingNo{}; // position from the core, 1 next to it
    double Freq = 50;
    tDesignData DesignData;
    tTestReport TestReport;
    tTypical Typical;
    tCore Core;
    tXFMRMatrix3 A{}; // inverse inductances, 1/H
    tXFMRMatrix3 C{}; // capacitances
    uint8_t RFReqDep = 0;
    // r1 series Ω; ladder r2, r3 Ω and r4, r5, r6 mH.
    std::array<std::array<double, 6>, 6> R{};
    bool ExtNeutral = false;
    bool HideCoreNodes = false;
    float PResPortion = 0;
    float Kfactor = 0;
    uint16_t Reserved1 = 0;
    std::array<uint8_t, 116> Reserved{};

    // Windings plus the zigzag windings' second halves.
    int WindingPositions() const;
    // The 1-based position of winding number n in WindingNo; 1 when no
    // winding carries that number.
    int WindingIndex(int n) const;
};

// A drawn hybrid transformer.
class TXfmrComponent {
public:
    virtual ~TXfmrComponent() = default;
    virtual const tXFMR& XfmrRecord() const = 0;
    // Why the record holds no model the deck or the solver may take (its
    // data make none, naming the items; it was never filled), or empty. A
    // record whose build failed holds no model at all, never an earlier one.
    virtual std::string XfmrModelRefusal() const { return {}; }
};

} // namespace rz::transformers
