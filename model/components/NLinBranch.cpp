#include "model/components/NLinBranch.h"

#include "model/Template.h"

#include <array>

namespace rz {

namespace {

// A station-class metal-oxide arrester of 96 kV rated voltage: its voltage
// at the 1 mA reference current, and the peak voltage at each current in
// per unit of it (the protective ratio at 10 kA is 1.7).
constexpr double kReferenceVoltage = 136000;
struct ArresterPoint {
    double current; // A
    double perUnit;
};
constexpr std::array<ArresterPoint, 9> kArrester = {{{0.001, 1.0},
                                                     {0.1, 1.08},
                                                     {1, 1.15},
                                                     {10, 1.25},
                                                     {100, 1.35},
                                                     {1000, 1.5},
                                                     {5000, 1.62},
                                                     {10000, 1.7},
                                                     {20000, 1.82}}};

bool isArrester(const QString& key)
{
    return key == QLatin1String("MOV") || key == QLatin1String("MOV_3") || key == QLatin1String("MOVN");
}

} // namespace

void TRorazodNLinBranch::LoadSupport(const QString& supName, QPoint pos, bool withHelp, bool fromLibrary)
{
    TRorazodComp::LoadSupport(supName, pos, withHelp, fromLibrary);
    // The template was applied before the support name was set.
    GiveTypicalArrester();
}

void TRorazodNLinBranch::ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData,
                                       bool keepMatching)
{
    TRorazodComp::ApplyTemplate(t, reset, withHelp, withData, keepMatching);
    if (reset && withData && !keepMatching)
        GiveTypicalArrester();
}

bool TRorazodNLinBranch::GiveTypicalArrester()
{
    if (!isArrester(MemberName()) || Nonlin.PointCount() > 0 || DataCount() < 1)
        return false;
    Nonlin.Include = false;
    Nonlin.SetKindFromSupport(MemberName());
    Nonlin.SetPointCount(int(kArrester.size()));
    int i = 1;
    for (const ArresterPoint& p : kArrester) {
        Nonlin.SetValue(i++, TValue::Number(p.current));
        Nonlin.SetValue(i++, TValue::Number(p.perUnit * kReferenceVoltage));
    }
    SetDataValue(1, kReferenceVoltage);
    return true;
}

} // namespace rz
