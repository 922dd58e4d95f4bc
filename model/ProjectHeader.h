#pragma once
// The settings record at the start of every binary project stream, the smaller
// record of run settings handed to the built-in solver, and the program
// defaults both start from.
#include <QString>

#include <array>
#include <cstdint>
#include <string>

class QIODevice;
class QDateTime;

namespace rz {

class TStreamReader;

// Stored version codes are major * 256 + minor.
constexpr uint16_t VersionCode(unsigned major, unsigned minor)
{
    return static_cast<uint16_t>(major * 256u + minor);
}

inline constexpr uint16_t CurrentVersion = VersionCode(7, 5);
inline constexpr int ProjectHeaderFixedSize = 2313;
inline constexpr int ScalingGroupCount = 256;

// Date and time as a day count with fraction (day 0 = 30 December 1899), the
// form of the stored time stamp.
double DateTimeToDayCount(const QDateTime& t);
QDateTime DayCountToDateTime(double days);

struct TProjectHeader {
    std::array<char, 4> Magic{'Z', 'E', 'B', 'P'};
    uint16_t Version = CurrentVersion;
    int32_t ObjectCount = 0;
    int32_t TopLeftX = 0;
    int32_t TopLeftY = 0;
    double DeltaT = 1e-6;
    double Tmax = 0.001;
    double Xopt = 0;
    double Copt = 0;
    double SysFreq = 50;
    double Epsiln = 0;
    uint16_t IOut = 500;
    uint16_t IPlot = 1;
    int16_t IDouble = 1;
    int16_t KssOut = 1;
    int16_t MaxOut = 1;
    int16_t IPun = 0;
    int16_t MemSave = 0;
    int16_t ICat = 1;
    int16_t Nenerg = 0;  // > 0 statistic study, < 0 systematic study
    int16_t ISW = 1;
    int16_t ITEST = 1;
    int16_t IDIST = 0;
    int16_t IMAX = 0;
    int16_t IDICE = 1;
    int16_t KSTOUT = -1;
    int16_t NSEED = 0;
    bool AutoPath = false;
    bool HighResolution = false;
    bool SortByCard = true;
    bool SortByGroup = true;
    bool SortByXpos = false;
    double Fmin = 0;
    double Fmax = 0;
    double Fdf = 0;
    int16_t Fnpd = 0;
    bool PowFreqOn = false;
    uint8_t SimType = 0;  // 0 time domain, 1 frequency scan, 2 harmonic
    bool TACSHybrid = false;
    bool PL4Comments = false;
    std::array<int32_t, 4> KCHG{};
    std::array<int32_t, 4> MULT{};
    bool ExactPE = false;
    bool PrintWidthOn = false;
    uint8_t PrintWidth = 0;
    uint8_t PrintSpacing = 0;
    uint8_t INITUM = 0;
    uint8_t INPU = 0;
    uint8_t ICOMP = 0;
    uint8_t Reserved1 = 0;
    bool AutoError = false;
    uint8_t AutoErrorCode = 0;  // bit k enables listing search text k + 1
    uint8_t OutputCode = 0;     // 0 Abs, 1 Abs/Ang, 2 Re/Im, 3 All
    bool CLF = false;
    bool NNNOUT = false;
    bool NPRINT = false;
    uint16_t NITERA = 0;
    uint16_t NFLOUT = 0;
    double RALCHK = 0;
    double CFITEV = 0;
    double CFITEA = 0;
    double VSCALE = 0;
    double KTAPER = 0;
    bool UseParser = false;
    bool IntegerDT = true;
    std::array<double, ScalingGroupCount> Scaling{};
    double TimeStamp = 0;
    bool CompileSkip1 = false;
    bool CompileSkip2 = false;
    std::array<uint8_t, 30> Reserved2{};
    // No code gives these a meaning; they are kept and written back unchanged.
    std::array<QString, 4> Texts;

    bool hasProjectMagic() const { return Magic == std::array<char, 4>{'Z', 'E', 'B', 'P'}; }
    bool operator==(const TProjectHeader&) const = default;
};

// Reads the fixed record and the four texts; throws EStreamError when the
// stream ends early or a text count does not fit.
void ReadProjectHeader(TStreamReader& s, TProjectHeader& header);
void WriteProjectHeader(QIODevice& s, const TProjectHeader& header);

// The header every new circuit copies: the defaults above, stamped `now`.
TProjectHeader MakeDefaultHeader(const QDateTime& now);

// IntegerDT can apply to this DeltaT: only a whole number counts samples per
// period. The one rule the side bar, the deck and the solver share: were one
// of them to count a fractional step (1E-4) as samples per period, it would
// run a case of a wholly different step (200 s at 50 Hz).
bool IntegerDTApplies(double deltaT);
// DeltaT and Tmax of `h` count samples per period and periods: IntegerDT on
// and a DeltaT it applies to.
bool CountsPeriods(const TProjectHeader& h);
// The case's end time in seconds: Tmax, or Tmax periods of SysFreq when the
// header counts periods (0 for a zero frequency).
double CaseEndTime(const TProjectHeader& h);

// Run settings for one run of the built-in solver; never stored.
struct TSolverHeader {
    double DeltaT = 0;
    double Tmax = 0;
    double SysFreq = 0;
    double Epsiln = 0;
    double SwitchRes = 1e-6;
    double InterpolTol = 0.001;
    double PrintSystemAt = 0;
    double Fmin = 0;
    double Fmax = 0;
    double Fdf = 0;
    double Xopt = 0;
    double Copt = 0;
    uint16_t IPlot = 1;
    uint16_t KssOut = 0;
    int16_t Fnpd = 0; // below 1: a linear scan
    uint8_t SimType = 0;
    uint8_t OutputCode = 0;
    bool PrintSwitchTimes = true;
    bool PrintNonlinTimes = true;
    bool PrintInterpolTimes = false;
    bool IterateTACS = true;
    bool ShowDebugWindow = true;
    bool IterateNonlin = false;
    bool Interpolate = true;
    bool ScatterRemoval = true;
    QString FilenameSuffix = QStringLiteral("I");
    // The project's load-flow settings the built-in load flow reads: its
    // most iterations, and the tolerances a run with a load flow checks.
    uint16_t NITERA = 500;
    double RALCHK = 0.01;
    double CFITEV = 0.1;
    double CFITEA = 2.5;

    bool operator==(const TSolverHeader&) const = default;
};

// The solver's own settings from `solverSettings`, the rest from the project;
// when CountsPeriods the project's DeltaT and Tmax become seconds.
TSolverHeader MakeSolverHeader(const TProjectHeader& project, const TSolverHeader& solverSettings);

// A voltage band that colours a circuit by level (limits in kV).
struct TPSColor {
    double Vmin = 0;
    double Vmax = 0;
    uint32_t Color = 0;  // 0x00BBGGRR
};
using TPSColors = std::array<TPSColor, 6>;

// Sets the six band limits to their defaults; the colours stay as they are.
void SetDefaultVoltageBands(TPSColors& bands);

struct NodePoint {
    int x;
    int y;
};
// Positions 1 to 12 of the standard nodes on a component icon, in pixels from
// the icon's centre (x to the right, y downwards); index 0 is position 1.
inline constexpr std::array<NodePoint, 12> NodePositions{{{-20, -10},
                                                          {-20, 0},
                                                          {-20, 10},
                                                          {-10, 20},
                                                          {0, 20},
                                                          {10, 20},
                                                          {20, 10},
                                                          {20, 0},
                                                          {20, -10},
                                                          {10, -20},
                                                          {0, -20},
                                                          {-10, -20}}};

// Key of a curve in the engine's plot-file variable list, from an upper-cased
// curve name ("V:ABC-XYZ", "S12:OMEGA"); empty for names of no known kind.
std::string CurveNameToPlotKey(std::string_view name);

} // namespace rz
