#pragma once
// The evaluated numbers of one line/cable section, as the parameter
// calculation reads them: overhead conductor rows, single-core cables with
// their conductors, the enclosing pipe, the model settings and the three
// standard data of the owning component (length, frequency, earth
// resistivity). Whoever owns the editable section fills one of these before a
// calculation; nothing here evaluates or stores user texts.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rz {

struct TSectionConductor {
    double Rin = 0.0;
    double Rout = 0.0;
    double rho = 1.68e-8;
    double muC = 1.0;
    double muI = 1.0;
    double epsI = 2.3;
    double semicon1 = 0.0;
    double semicon2 = 0.0;
    double Cext = 0.0;
    double Gext = 0.0;
    bool Grounded = false;

    bool operator==(const TSectionConductor&) const = default;
};

struct TSectionCable {
    // Always three: core, sheath, armour; NumCond says how many take part.
    std::array<TSectionConductor, 3> Conductors{};
    int8_t NumCond = 1;
    double Rout = 0.0;
    double PosX = 0.0;
    double PosY = 0.0;

    // Relative permittivity of the insulation outside conductor i (1-based).
    // WithSemicon counts the semiconducting layers on either side of it as
    // conductive: the insulation between them must give the capacitance of
    // the whole gap. Never fails: where that correction is undefined the
    // stored value holds.
    double GetEpsI(int32_t i, bool WithSemicon) const;

    bool operator==(const TSectionCable&) const = default;
};

struct TSectionLine {
    uint8_t PhNo = 1;
    uint8_t NB = 2;
    double Rin = 0.0;
    double Rout = 1.0;
    double Resis = 0.1;
    double React = 0.2;
    double Horiz = 0.0;
    double Vtow = 10.0;
    double Vmid = 8.0;
    double Separ = 1.0;
    double Alpha = 0.0;

    bool operator==(const TSectionLine&) const = default;
};

struct TSectionPipe {
    double RP1 = 0.0;
    double RP2 = 0.0;
    double RP3 = 0.0;
    double rho = 0.0;
    double mu = 1.0;
    double eps1 = 1.0;
    double eps2 = 1.0;
    double Depth = 0.0;
    double C_P = 0.0;
    double G_P = 0.0;
    bool Infinite = false;
    bool Grounded = false;
    bool MomC = false;
    bool MomZ = false;
    uint8_t MomOrder = 0;

    bool operator==(const TSectionPipe&) const = default;
};

// The most overhead conductor rows and cables a section holds. The data
// page numbers 42 rows and may grow by more, each row a phase conductor, a
// ground wire or a bundle of a section of at most 255 phases; the cable count
// is typed into a field of two digits. Every reader refuses more: the
// calculation's cost grows with the cube of the conductor count.
inline constexpr int32_t kMaxSectionRows = 255;
inline constexpr int32_t kMaxSectionCables = 99;

struct TSectionData {
    // The owning component's phase count and output value.
    int32_t NumPhases = 3;
    int32_t Output = 0;
    // The component's name, for messages about the section as a whole.
    std::string Name;
    // The component's data values 1 to 3: length (km or mile for an overhead
    // line by MetricUnit, m for cables), frequency F (Hz), earth resistivity
    // (ohm·m).
    double Length = 1.0;
    double F = 50.0;
    double Rho = 100.0;

    std::vector<TSectionCable> Cables;
    std::vector<TSectionLine> Lines;
    uint8_t LineCablePipe = 1;
    bool CableConstant = false;
    uint8_t Transposed = 0;
    bool MatrixOutput = false;
    uint8_t ExtraCG = 0;
    int8_t InAirGrnd = -1;
    bool SegmGrnd = false;
    bool RealMtrx = false;
    bool SkinEffect = false;
    bool AutoBundle = false;
    bool MetricUnit = true;
    uint8_t ModelType = 0;
    double FreqMatrix = 0.0;
    double FreqSS = 0.0;
    int32_t IDEC = 6;
    int32_t IPNT = 10;
    bool DefFitting = false;
    bool Homogenous = false;
    bool NCROS = false;
    uint8_t IRSEP = 0;
    uint8_t NPAIS = 0;
    double RSG = 0.0;
    uint8_t IZPR = 0;
    uint8_t ICPR = 0;
    bool NoICAP = false;
    bool StandAlone = false;
    uint8_t GroundOptions = 0;
    // 1-based as the model settings count them; element 0 unused.
    std::array<double, 31> FittingData{};
    TSectionPipe Pipe;
    std::vector<int32_t> PhaseConductors{1, 2, 3};

    int32_t CableCount() const { return static_cast<int32_t>(Cables.size()); }
    int32_t LineCount() const { return static_cast<int32_t>(Lines.size()); }
    // Stable, most conductors first; cables with equal counts keep their order.
    void SortCables();

    bool operator==(const TSectionData&) const = default;
};

// Every number a model is made of is the same in both (the names aside):
// the two sections have one model.
bool SameModelData(const TSectionData& a, const TSectionData& b);

} // namespace rz
