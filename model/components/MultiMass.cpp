/*
 * Turns the shaft's data items into SI values on request. Each accessor finds its item by the
 * header's index formulas, reads the raw value and, where it has a unit, scales it by a factor
 * worked out from the unit system, power and speed items. Nothing is cached, so a changed item
 * counts from the next call.
 */
#include "model/components/MultiMass.h"

#include <cmath>
#include <numbers>

namespace rz {

namespace {

constexpr double kLbFt2 = 0.0421401101;   // lb*ft^2 in kg*m^2
constexpr double kLbFt = 1.3558179483;    // lb*ft in N*m

} // namespace

int TRorazodMultiMass::roundedData(int n) const
{
    // NaN, infinity and magnitudes from 2e9 up give 0, because converting a double beyond int's
    // range is undefined; 2.6 gives 3.
    const double v = GetDataValue(n);
    return std::isfinite(v) && std::fabs(v) < 2e9 ? int(std::nearbyint(v)) : 0;
}

void TRorazodMultiMass::SetMassCount(int n)
{
    n = std::max(n, 0);
    // Six header values, five for each mass and three for each section make 6 + 5n + 3(n-1) =
    // 8n+3; two masses take 19, ending with section 1 at 17..19.
    SetDataCount(8 * n + 3);
    SetDataValue(1, n);
    if (TNode* node = Nodes.GetItem(2))
        node->NumPhases = uint8_t(std::min(n, 255));
    nameMassItems();
}

void TRorazodMultiMass::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version,
                                       TNodeNameList* nodeNames)
{
    TRorazodComp::LoadFromStream(s, ctx, version, nodeNames);
    nameMassItems();
}

void TRorazodMultiMass::nameMassItems()
{
    // The library describes mass 1 alone; the items of the later masses and
    // of the sections between them are named, and bounded, after its items,
    // so that a message about one of them can say which it is.
    static constexpr const char* kMass[] = {"J", "D", "DD", "Share", "Out"};
    static constexpr const char* kSection[] = {"K", "DK", "OutK"};
    // Mass 1 fills items 7..11, so with fewer than 11 there is no pattern to copy and later items
    // get a name only.
    const TData* first = DataCount() >= 11 ? GetData(MassDataIndex(1)) : nullptr;
    for (int i = 2; i <= MassCount(); ++i) {
        for (int o = 0; o < 5; ++o) {
            TData* item = GetData(MassDataIndex(i) + o);
            if (!item || !item->Name.get().isEmpty())
                continue;
            if (const TData* like = first ? GetData(MassDataIndex(1) + o) : nullptr) {
                item->Unit = like->Unit;
                item->Min = like->Min;
                item->Max = like->Max;
                item->Ends = like->Ends;
                item->Digits = like->Digits;
                item->DigitsHigh = like->DigitsHigh;
                item->Page = like->Page;
            }
            item->Name = QString::fromLatin1(kMass[o]) + QString::number(i);
        }
        // Section i-1 joins mass i to the one before it: with i = 3, items 25..27 become K2, DK2
        // and OutK2.
        for (int o = 0; o < 3; ++o)
            if (TData* item = GetData(SectionDataIndex(i - 1) + o); item && item->Name.get().isEmpty())
                item->Name = QString::fromLatin1(kSection[o]) + QString::number(i - 1);
    }
}

int TRorazodMultiMass::MassCount() const { return roundedData(1); }
int TRorazodMultiMass::RotorMass() const { return roundedData(2); }
int TRorazodMultiMass::ExciterMass() const { return roundedData(3); }
int TRorazodMultiMass::UnitSystem() const { return roundedData(4); }

double TRorazodMultiMass::InertiaFactor() const
{
    const double s = Power();
    const double w = std::numbers::pi * Speed() / 30;
    switch (UnitSystem()) {
    case 0: return 1;
    case 1: return kLbFt2;
    // For an inertia constant H in seconds J = 2HS/w^2, with 2000 holding both the 2 and the step
    // from kVA to VA: H = 1 at 1000 kVA and 3000 rpm gives about 20.3 kg*m^2. At zero speed the
    // factor is 0 instead of a division by zero.
    case 2: return w != 0 ? 2000 * s / (w * w) : 0;
    case 3: return w != 0 ? 1000 * s / (w * w * w) : 0;
    default: return 0;
    }
}

double TRorazodMultiMass::DampingFactor() const
{
    const double s = Power();
    const double w = std::numbers::pi * Speed() / 30;
    switch (UnitSystem()) {
    case 0: return 1;
    case 1: return kLbFt;
    case 2:
    // Torque base S/w over speed base w; 1000 kVA at 3000 rpm gives about 10.1.
    case 3: return w != 0 ? 1000 * s / (w * w) : 0;
    default: return 0;
    }
}

double TRorazodMultiMass::SpringFactor() const
{
    const double s = Power();
    const double w = std::numbers::pi * Speed() / 30;
    switch (UnitSystem()) {
    case 0: return 1;
    case 1: return kLbFt;
    case 2:
    case 3: return w != 0 ? 1000 * s / w : 0;
    default: return 0;
    }
}

double TRorazodMultiMass::massValue(int i, int offset) const
{
    return i >= 1 ? GetDataValue(MassDataIndex(i) + offset) : 0.0;
}

double TRorazodMultiMass::sectionValue(int k, int offset) const
{
    // Without the check k = 0 would give index 9, which is an item of mass 1.
    return k >= 1 ? GetDataValue(SectionDataIndex(k) + offset) : 0.0;
}

double TRorazodMultiMass::Inertia(int i) const { return InertiaFactor() * massValue(i, 0); }
double TRorazodMultiMass::DampingAbs(int i) const { return DampingFactor() * massValue(i, 1); }
double TRorazodMultiMass::DampingDev(int i) const { return DampingFactor() * massValue(i, 2); }
double TRorazodMultiMass::SharePu(int i) const { return massValue(i, 3); }
bool TRorazodMultiMass::MassOutput(int i) const { return std::nearbyint(massValue(i, 4)) > 0; }
double TRorazodMultiMass::Spring(int k) const { return SpringFactor() * sectionValue(k, 0); }
double TRorazodMultiMass::SectionDamping(int k) const { return DampingFactor() * sectionValue(k, 1); }
bool TRorazodMultiMass::SectionOutput(int k) const { return std::nearbyint(sectionValue(k, 2)) > 0; }

} // namespace rz
