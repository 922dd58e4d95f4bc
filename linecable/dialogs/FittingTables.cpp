/*
 * Holds the parameter tables of four fitted line models and the two helpers that apply an entry's
 * range. A caller picks a table with FittingDefs, tests a number with FittingValueInRange and, on
 * a refusal, shows the text of FittingRangeText. Both helpers read the same Kind, Min and Max, so
 * a changed bound alters the check and its message together.
 */
#include "linecable/dialogs/FittingTables.h"

#include "linecable/fitting/FitSize.h"
#include "services/CardFields.h"

#include <cmath>

namespace rz {

namespace {

// The largest 32-bit signed integer, kept as a double because whole and real entries share one
// table type.
constexpr double kMaxInt = 2147483647.0;
// Just under the largest finite double, so an infinite value fails the upper test of the entries
// that use it.
constexpr double kBig = 1.7e308;
// The internal fits' own bounds of poles and iterations.
constexpr double kPoles = kMaxFitPoles;
constexpr double kIterations = kMaxFitIterations;

constexpr TFitDef kJMarti[] = {
    {"Idebug", "1", 0, 0, 4},           {"Ipunch", "0", 0, 0, 1},          {"Koutpr", "0", 0, 0, 2},
    {"Gmode", "3e-8", 1, 0, kBig},      {"EpsTol(Zc)", "0.3", 1, 0, kBig}, {"NorMax(Zc)", "30", 0, 1, kPoles},
    {"IeCode(Zc)", "0", 0, 0, 1},       {"IfWta(Zc)", "1", 0, 0, 1},       {"IfPlot(Zc)", "0", 0, 0, 1},
    {"IFDat(Zc)", "0", 0, 0, 1},        {"InElim(Zc)", "0", 0, 0, 1},      {"EpsTol(A1)", "0.3", 1, 0, kBig},
    {"NorMax(A1)", "30", 0, 1, kPoles}, {"IeCode(A1)", "0", 0, 0, 1},     {"IfWta(A1)", "1", 0, 0, 1},
    {"IfPlot(A1)", "0", 0, 0, 1},       {"IfDat(A1)", "0", 0, 0, 1},       {"InElim(A1)", "0", 0, 0, 1},
    {"AMinA1(A1)", "0", 1, 0, kBig},
};

// Tstep's default of -1.0 lies exactly on its lower bound and passes because kind 1 includes the
// minimum; as kind 2 it would be refused.
constexpr TFitDef kNoda[] = {
    {"Tstep", "-1.0", 1, -1, kBig}, {"HMin", "4", 0, 1, kMaxInt},   {"HMax", "16", 0, 1, kMaxInt},
    {"YMin", "1", 0, 1, kMaxInt},   {"YMax", "12", 0, 1, kMaxInt},  {"epsA", "3.0", 2, 0, kBig},
    {"epsM1", "0.5", 2, 0, kBig},   {"epsM2", "1.0", 2, 0, kBig},   {"Nitr", "3", 0, -kMaxInt, kMaxInt},
};

constexpr TFitDef kSemlyen[] = {
    {"eps(1)", "0.005", 1, -kBig, kBig},    {"eps1(2)", "0.005", 1, -kBig, kBig},
    {"Fit27(3)", "0.1", 1, -kBig, kBig},    {"PIVTHR(4)", "1e-5", 1, -kBig, kBig},
    {"epsRSE(5)", "0.01", 1, -kBig, kBig},  {"?(6)", "0.9", 1, -kBig, kBig},
    {"FT2EMX(7)", "1e-4", 1, -kBig, kBig},  {"epsEIG(8)", "1e-7", 1, -kBig, kBig},
    {"epsPV2(9)", "1e-16", 1, -kBig, kBig}, {"Fmed(10)", "5e3", 1, -kBig, kBig},
    {"epsYC(11)", "1e-3", 1, -kBig, kBig},  {"epsN(12)", "1e-3", 1, -kBig, kBig},
    {"FFINP(13)", "1.0", 1, -kBig, kBig},   {"NFit(14)", "10", 0, 1, kMaxInt},
    {"Niter1(15)", "10", 0, 1, kMaxInt},    {"Niter(16)", "10", 0, 1, kMaxInt},
    {"NiterY(17)", "10", 0, 1, kMaxInt},    {"NIEIG(18)", "30", 0, 1, kMaxInt},
    {"NOO(F)", "200", 0, 100, 300},         {"Npoint(F)", "150", 0, 100, 300},
    {"N1(F)", "0", 0, 0, 1},                {"N2(F)", "0", 0, 0, 2},
    {"KPS(F)", "0", 0, 0, 2},               {"N3(F)", "0", 0, 0, 3},
    {"N4(F)", "0", 0, 0, 3},                {"Ipun(F)", "1", 0, 0, 3},
    {"Idoc(F)", "0", 0, 0, 1},              {"IoTX(F)", "1", 0, 1, kMaxInt},
    {"IoSS(F)", "1", 0, 1, kMaxInt},        {"IoFL(F)", "1", 0, 1, kMaxInt},
};

constexpr TFitDef kUlm[] = {
    {"HMin", "6", 0, 1, kPoles},          {"HMax", "16", 0, 1, kPoles},       {"YMin", "6", 0, 1, kPoles},
    {"YMax", "12", 0, 1, kPoles},         {"epsH [%]", "0.1", 2, 0, kBig},    {"epsY [%]", "0.01", 2, 0, kBig},
    {"epsDeg [deg]", "10", 2, 0, kBig},   {"Nitr", "4", 0, 1, kIterations},   {"Disch. T [s]", "1", 2, 0, kBig},
};

} // namespace

// The spans point at constant tables with static storage, so a caller may keep one without copying
// it.
std::span<const TFitDef> FittingDefs(TLccModelType m)
{
    switch (m) {
    case TLccModelType::JMarti: return kJMarti;
    case TLccModelType::Noda: return kNoda;
    case TLccModelType::Semlyen: return kSemlyen;
    case TLccModelType::ULM: return kUlm;
    default: return {};
    }
}

bool FittingValueInRange(const TFitDef& d, double v)
{
    // Kind 2 leaves out the minimum itself: for epsA with minimum 0, the value 0 is refused and
    // 3.0 accepted. NaN fails both forms of the comparison. Whether a kind 0 value is whole is not
    // tested here.
    const bool low = d.Kind == 2 ? d.Min < v : d.Min <= v;
    return low && v <= d.Max;
}

QString FittingRangeText(const TFitDef& d)
{
    const QString name = QString::fromLatin1(d.Name);
    // Whole-number bounds go through qint64 so that they print as plain digits, as in "1 <= HMin
    // <= 2147483647", and not in exponent form.
    if (d.Kind == 0)
        return QStringLiteral("%1 <= %2 <= %3")
            .arg(qint64(std::trunc(d.Min)))
            .arg(name)
            .arg(qint64(std::trunc(d.Max)));
    // The sign follows the kind, so the message shows "<" exactly where the check leaves out the
    // minimum.
    return FormatGeneral(d.Min) + (d.Kind == 2 ? QStringLiteral(" < ") : QStringLiteral(" <= ")) + name +
           QStringLiteral(" <= ") + FormatExponent1(d.Max);
}

} // namespace rz
