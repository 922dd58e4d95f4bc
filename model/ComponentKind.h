#pragma once
// The component kind: the kind byte of a support file and of every component
// made from it, which says what the deck writer, the built-in solver and the
// older project forms make of the component. The numbers are stored in
// support files and projects: never renumber or reuse one.
#include <cstdint>

namespace rz {

enum TCompKind : uint8_t {
    ckBranch = 0,
    ckLine = 1,
    ckBranchNLin = 2,
    ckTrafoNLin = 3,
    ckSwitch = 4,
    ckSource = 5,
    ckTrafoIdeal = 6,
    ckMachine = 7,
    ckProbeI = 8,
    ckProbeV = 9,
    ckProbeTacs = 10,
    ckRefObj = 11,
    ckSplitter = 12,
    ckTransp1 = 13,
    ckTransp2 = 14,
    ckTransp3 = 15,
    ckTransp4 = 16,
    ckRefABC = 17,
    ckRefDEF = 18,
    ckTacs = 19,
    ckTacsTrans = 20,
    ckTacsFortran = 21,
    ckModel = 22,
    ckUserSpec = 23,
    ckLib = 24,
    ckLibRef = 25,
    ckSatTrafo = 26,
    ckTacs56 = 27,
    ckSystSwitch = 28,
    ckStatSwitch = 29,
    ckProbeBranch = 30,
    ckLineRL = 31,
    ckLinePI = 32,
    ckLineZ = 33,
    ckHarmonicSource = 34,
    ckRlcFreqDep = 35,
    ckUnivMach = 36,
    ckLcc = 37,
    ckGroup = 38,
    ckBctran = 39,
    ckNonlinInit = 40,
    ckGenSource = 41,
    ckXfmr = 42,
    ckProbeModels = 43,
    ckAdditional = 44,
    ckTorvane = 45,
    ckType94 = 46,
    ckDiodeN = 47,
    ckModelWrite = 48,
    ckLoadFlow = 49,
    ckPicture = 50,
    ckTorvaneI = 51,
    ckProbeD = 52,
    ckLccReference = 53,
    ckBus3 = 54,
    ckLine3 = 55,
    ckComtrade = 56,
    ckMultiMass = 57,
};

inline constexpr int kLastComponentKind = ckMultiMass;

} // namespace rz
