#include "linecable/params/SectionChecks.h"

#include "linecable/params/LCCParams.h"
#include "numerics/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <tuple>
#include <numbers>
#include <vector>

namespace rz {

// Named: the library builds as one unit.
namespace sectionchecks {

using TPlace = TSectionFault::TPlace;
using F = TSectionFault;

// A value as typed; a distance worked out from several, to six digits.
std::string Num(double v) { return numtext::General15(v); }
std::string Short(double v) { return numtext::Significant(v, 6); }

std::string SectionName(const TSectionData& s) { return SectionLabel(s); }

struct TUnits {
    const char* radius;
    const char* distance;
    const char* perLength;
    const char* length;
};

TUnits LineUnits(const TSectionData& s) {
    return s.MetricUnit ? TUnits{"cm", "m", "ohm/km", "km"} : TUnits{"inch", "feet", "ohm/mile", "mile"};
}

TSectionFault Fault(TPlace place, int32_t row, int32_t conductor, int32_t field, double value, std::string text) {
    TSectionFault f;
    f.Place = place;
    f.Row = row;
    f.Conductor = conductor;
    f.Field = field;
    f.Value = value;
    f.Message = std::move(text);
    return f;
}

// How far two touching conductors or cables may seem to overlap: positions
// and radii typed to ten significant digits (or a bundle circle computed
// from them) miss their exact values by parts in 1e10 of the largest of
// them, and the distance by a few of those; and a user types touching
// cables or cores as the catalogue gives them, to a tenth of a millimetre
// or so, which may put them a part in a few hundred of their radii into one
// another.
constexpr double kTouchRelative = 1e-2;
double TouchSlack(double radii, std::initializer_list<double> coordinates) {
    double largest = radii;
    for (double x : coordinates)
        largest = std::max(largest, std::fabs(x));
    return std::max(1e-8 * largest, kTouchRelative * radii);
}

// The largest values a section's data may take: far beyond any line or
// cable that exists, and short of where the calculation's logarithms,
// products and inverses leave the double range and blame some other datum.
constexpr double kMaxDistanceM = 1e5;      // positions, heights, depths (m)
constexpr double kMaxRadiusM = 100.0;      // radii and bundle spacing (m)
constexpr double kMaxResistancePerKm = 1e6; // ohm/km
constexpr double kMaxReactancePerKm = 1e4;  // ohm/km
constexpr double kMaxResistivity = 1e6;     // ohm*m, conductors and pipe
constexpr double kMaxEarthResistivity = 1e12;
constexpr double kMaxPermeability = 1e6;
constexpr double kMaxPermittivity = 1e4;
constexpr double kMaxLengthM = 1e8;
constexpr double kMaxFrequency = 1e10; // Hz

// "FIELD VALUE UNIT is beyond SIZE UNIT, ..." when `value` is not finite or
// its magnitude exceeds `limit` (in the value's own unit).
std::optional<std::string> Beyond(const std::string& field, double value, double limit, const std::string& unit,
                                  const std::string& what) {
    if (std::fabs(value) <= limit)
        return std::nullopt;
    const std::string u = unit.empty() ? "" : " " + unit;
    return field + " " + Num(value) + u + " is beyond " + Short(limit) + u + ", more than any " + what +
           ": mend the value typed.";
}

// One value of a row against its largest: the field a fault names, its
// label, the value, the limit and the unit (both in the row's own units) and
// what "more than any ..." speaks of.
struct TBound {
    int32_t field;
    const char* name;
    double value, limit;
    const char* unit;
    const char* what;
};

std::optional<std::string> Beyond(const TBound& b) { return Beyond(b.name, b.value, b.limit, b.unit, b.what); }

// ---- the standard data

std::optional<TSectionFault> CheckStandardData(const TSectionData& s, bool line) {
    const std::string where = SectionName(s) + ": ";
    if (s.NumPhases < 1)
        return Fault(TPlace::Section, 0, 0, F::sfPhases, s.NumPhases,
                     where + "#Phases " + std::to_string(s.NumPhases) + ": the component needs a phase at least.");
    if (!(s.F > 0.0))
        return Fault(TPlace::Section, 0, 0, F::sfFrequency, s.F,
                     where + "Freq. init " + Num(s.F) + " Hz: the parameters need a frequency above 0.");
    const char* unit = line ? LineUnits(s).length : "m";
    if (!(s.Length > 0.0))
        return Fault(TPlace::Section, 0, 0, F::sfLength, s.Length,
                     where + "Length " + Num(s.Length) + " " + unit + ": a section needs a length above 0.");
    const double lengthUnit = line ? (s.MetricUnit ? 1000.0 : 1609.34398) : 1.0;
    if (auto t = Beyond("Length", s.Length, kMaxLengthM / lengthUnit, unit, "line or cable section has"))
        return Fault(TPlace::Section, 0, 0, F::sfLength, s.Length, where + *t);
    if (auto t = Beyond("Freq. init", s.F, kMaxFrequency, "Hz", "transient this calculation serves"))
        return Fault(TPlace::Section, 0, 0, F::sfFrequency, s.F, where + *t);
    if (auto t = Beyond("Rho", s.Rho, kMaxEarthResistivity, "ohm*m", "earth has"))
        return Fault(TPlace::Section, 0, 0, F::sfRho, s.Rho, where + *t);
    // A cable system inside a pipe of infinite thickness never reaches the
    // earth; every other section returns through it.
    const bool wall = s.Pipe.RP1 < s.Pipe.RP2;
    const bool earthUsed = line || s.LineCablePipe != 3 || !(wall && s.Pipe.Infinite);
    if (earthUsed && !(s.Rho > 0.0)) {
        // The earlier wording of a zero resistivity stays as it was.
        const std::string text = s.Rho == 0.0 ? where + "the earth resistivity is 0."
                                              : where + "the earth resistivity Rho " + Num(s.Rho) +
                                                    " ohm*m is negative: it must be above 0.";
        return Fault(TPlace::Section, 0, 0, F::sfRho, s.Rho, text);
    }
    return std::nullopt;
}

// ---- overhead lines

std::optional<TSectionFault> CheckLineRows(const TSectionData& s) {
    const TUnits u = LineUnits(s);
    const std::string where = SectionName(s) + ", conductor row ";
    int32_t rowNo = 0;
    for (const TSectionLine& r : s.Lines) {
        ++rowNo;
        const std::string at = where + std::to_string(rowNo) + ": ";
        auto fault = [&](int32_t field, double value, const std::string& text) {
            return Fault(TPlace::LineRow, rowNo, 0, field, value, at + text);
        };
        // A row of no phase of the component would be left out of the
        // line without a word.
        if (r.PhNo > s.NumPhases)
            return fault(F::lfPhNo, r.PhNo,
                         "Ph.no. " + std::to_string(r.PhNo) + " is above the component's " +
                             std::to_string(s.NumPhases) + " phases: a conductor row belongs to a phase 1 to " +
                             std::to_string(s.NumPhases) + ", or 0 for a ground wire.");
        if (!(r.Rout > 0.0))
            return fault(F::lfRout, r.Rout,
                         "Rout " + Num(r.Rout) + " " + u.radius + ": a conductor needs a radius above 0.");
        // Each value against what any conductor or tower has, in the row's
        // own units.
        const double radiusUnit = s.MetricUnit ? 100.0 : 39.37008;
        const double distUnit = s.MetricUnit ? 1.0 : 3.28084;
        const double perKm = s.MetricUnit ? 1.0 : 1.609344;
        const TBound bounds[] = {
            {F::lfRinReact, "Rin", s.SkinEffect ? r.Rin : 0.0, kMaxRadiusM * radiusUnit, u.radius, "conductor has"},
            {F::lfRout, "Rout", r.Rout, kMaxRadiusM * radiusUnit, u.radius, "conductor has"},
            {F::lfRinReact, "React", s.SkinEffect ? 0.0 : r.React, kMaxReactancePerKm * perKm, u.perLength,
             "conductor's internal reactance"},
            {F::lfResis, "Resis", r.Resis, kMaxResistancePerKm * perKm, u.perLength, "conductor has"},
            {F::lfHoriz, "Horiz", r.Horiz, kMaxDistanceM * distUnit, u.distance, "line spans"},
            {F::lfVtower, "Vtower", r.Vtow, kMaxDistanceM * distUnit, u.distance, "tower reaches"},
            {F::lfVmid, "Vmid", r.Vmid, kMaxDistanceM * distUnit, u.distance, "tower reaches"},
            {F::lfSepar, "Separ", s.AutoBundle ? r.Separ : 0.0, kMaxRadiusM * radiusUnit, u.radius, "bundle has"},
            {F::lfAlpha, "Alpha", s.AutoBundle ? r.Alpha : 0.0, 1e6, "deg", "angle needs"},
        };
        for (const auto& b : bounds)
            if (auto t = Beyond(b))
                return fault(b.field, b.value, *t);
        if (s.SkinEffect) {
            if (r.Rin < 0.0)
                return fault(F::lfRinReact, r.Rin,
                             "Rin " + Num(r.Rin) + " " + u.radius + " is negative: a solid conductor has Rin 0.");
            if (!(r.Rin < r.Rout))
                return fault(F::lfRinReact, r.Rin,
                             "Rin " + Num(r.Rin) + " " + u.radius + " is not below Rout " + Num(r.Rout) + " " +
                                 u.radius + ": a tube's inner radius lies inside its outer radius.");
        } else if (r.React < 0.0) {
            return fault(F::lfRinReact, r.React,
                         "React " + Num(r.React) + " " + u.perLength +
                             " is negative: the internal reactance of a conductor is 0 or above.");
        }
        // The internal impedance comes from the conductivity with skin
        // effect, and without it when no reactance is given.
        const bool fromGeometry = s.SkinEffect || std::fabs(r.React) <= 1e-12;
        if (r.Resis < 0.0 || (fromGeometry && r.Resis == 0.0))
            return fault(F::lfResis, r.Resis,
                         "Resis " + Num(r.Resis) + " " + u.perLength +
                             (r.Resis < 0.0 ? " is negative: a conductor's resistance lies above 0."
                                            : ": the internal impedance is computed from the resistance, which "
                                              "must lie above 0."));
        if (!(r.Vtow > 0.0))
            return fault(F::lfVtower, r.Vtow,
                         "Vtower " + Num(r.Vtow) + " " + u.distance +
                             ": the conductor lies at or below the ground at the tower; the height must lie above 0.");
        if (!(r.Vmid > 0.0))
            return fault(F::lfVmid, r.Vmid,
                         "Vmid " + Num(r.Vmid) + " " + u.distance +
                             ": the conductor lies at or below the ground at mid-span; the height must lie above 0 "
                             "(without sag Vmid equals Vtower).");
        if (s.AutoBundle && r.NB > 1 && !(r.Separ > 0.0))
            return fault(F::lfSepar, r.Separ,
                         "Separ " + Num(r.Separ) + " " + u.radius + ": the " + std::to_string(r.NB) +
                             " sub-conductors of a bundle need a separation above 0.");
    }
    return std::nullopt;
}

// Every conductor above the ground and apart from every other: coincident
// or overlapping conductors have no potential coefficient between them.
std::optional<TSectionFault> CheckLineGeometry(const TSectionData& s) {
    const TUnits u = LineUnits(s);
    const double radiusUnit = s.MetricUnit ? 100.0 : 39.37008;
    const double distUnit = s.MetricUnit ? 1.0 : 3.28084;
    const std::vector<TLineCondData> c = LineConductors(s);
    const std::string where = SectionName(s) + ", conductor row ";
    for (const TLineCondData& a : c)
        if (!(a.y - a.rout > 0.0)) {
            const TSectionLine& r = s.Lines[static_cast<size_t>(a.Row - 1)];
            // The row's own mean height, the centre of its bundle.
            const double centre = (r.Vtow + 2.0 * r.Vmid) / 3.0 / distUnit;
            if (s.AutoBundle && r.NB > 1 && centre - a.rout > 0.0)
                return Fault(TPlace::LineRow, a.Row, 0, F::lfSepar, r.Separ,
                             where + std::to_string(a.Row) + ": Separ " + Num(r.Separ) + " " + u.radius +
                                 " puts a sub-conductor of the bundle at or below the ground (mean height " +
                                 Short(a.y * distUnit) + " " + u.distance + ").");
            return Fault(TPlace::LineRow, a.Row, 0, F::lfVmid, r.Vmid,
                         where + std::to_string(a.Row) + ": Vtower " + Num(r.Vtow) + " and Vmid " + Num(r.Vmid) +
                             " " + u.distance + " give a mean height of " + Short(centre * distUnit) + " " +
                             u.distance + ", not above the conductor's radius Rout " + Num(r.Rout) + " " + u.radius +
                             ": the conductor touches or crosses the ground.");
        }
    for (size_t i = 0; i < c.size(); ++i)
        for (size_t j = i + 1; j < c.size(); ++j) {
            const TLineCondData &a = c[i], &b = c[j];
            const double d = std::hypot(a.x - b.x, a.y - b.y);
            // Touching conductors are possible; a rounding of the bundle
            // circle or of positions typed to ten digits is not an overlap.
            if (!(d < a.rout + b.rout - TouchSlack(a.rout + b.rout, {a.x, a.y, b.x, b.y})))
                continue;
            const TSectionLine& rb = s.Lines[static_cast<size_t>(b.Row - 1)];
            if (a.Row == b.Row)
                return Fault(TPlace::LineRow, b.Row, 0, F::lfSepar, rb.Separ,
                             where + std::to_string(b.Row) + ": Separ " + Num(rb.Separ) + " " + u.radius +
                                 ": the sub-conductors of the bundle overlap (their diameter is " +
                                 Short(2.0 * a.rout * radiusUnit) + " " + u.radius + ").");
            const std::string what = d == 0.0 ? " lie at one place"
                                              : " overlap (" + Short(d * radiusUnit) + " " + u.radius +
                                                    " apart, radii " + Short(a.rout * radiusUnit) + " and " +
                                                    Short(b.rout * radiusUnit) + " " + u.radius + ")";
            return Fault(TPlace::LineRow, b.Row, 0, F::lfHoriz, rb.Horiz,
                         SectionName(s) + ": conductor rows " + std::to_string(a.Row) + " and " +
                             std::to_string(b.Row) + what + "; every conductor needs a place of its own.");
        }
    return std::nullopt;
}

std::optional<TSectionFault> CheckLinePhases(const TSectionData& s) {
    for (int32_t e = 1; e <= s.NumPhases; ++e) {
        bool found = false;
        for (const TSectionLine& r : s.Lines)
            found = found || r.PhNo == e;
        if (!found)
            return Fault(TPlace::LineRow, 0, 0, F::lfPhNo, e,
                         SectionName(s) + ": phase " + std::to_string(e) + " has no conductor row (Ph.no.); the " +
                             std::to_string(s.NumPhases) + " phases of the component each need one.");
    }
    return std::nullopt;
}

// ---- cables

const char* const kConductorNames[] = {"core", "sheath", "armour"};

std::optional<TSectionFault> CheckCables(const TSectionData& s) {
    const int32_t side = s.InAirGrnd;
    const bool isPipe = s.LineCablePipe == 3;
    int32_t conductors = 0;
    for (int32_t i = 0; i < s.CableCount(); ++i) {
        const TSectionCable& cable = s.Cables[static_cast<size_t>(i)];
        const int32_t row = i + 1;
        const std::string cableName = SectionName(s) + ", cable " + std::to_string(row);
        if (cable.NumCond < 1 || cable.NumCond > 3)
            return Fault(TPlace::Cable, row, 0, F::kfRout, cable.NumCond,
                         cableName + ": " + std::to_string(cable.NumCond) + " conductors; a cable has 1, 2 or 3.");
        conductors += cable.NumCond;
        for (int32_t k = 0; k < cable.NumCond; ++k) {
            const TSectionConductor& c = cable.Conductors[static_cast<size_t>(k)];
            const std::string at = cableName + ", " + kConductorNames[k] + ": ";
            auto fault = [&](int32_t field, double value, const std::string& text) {
                return Fault(TPlace::Conductor, row, k + 1, field, value, at + text);
            };
            if (c.rho == 0.0)
                return fault(F::cfRho, c.rho, "the resistivity is 0.");
            if (c.rho < 0.0)
                return fault(F::cfRho, c.rho, "the resistivity Rho " + Num(c.rho) + " ohm*m is negative.");
            if (c.muC == 0.0)
                return fault(F::cfMu, c.muC, "the relative permeability is 0.");
            if (c.muC < 0.0)
                return fault(F::cfMu, c.muC, "the relative permeability mu " + Num(c.muC) + " is negative.");
            if (!(c.muI > 0.0))
                return fault(F::cfMuIns, c.muI,
                             "the insulation's relative permeability mu (ins) " + Num(c.muI) + " is not above 0.");
            if (!(c.epsI > 0.0))
                return fault(F::cfEpsIns, c.epsI,
                             "the insulation's relative permittivity eps (ins) " + Num(c.epsI) + " is not above 0.");
            // No insulation holds less charge than the vacuum.
            if (c.epsI < 1.0)
                return fault(F::cfEpsIns, c.epsI,
                             "the insulation's relative permittivity eps (ins) " + Num(c.epsI) +
                                 " is below 1, the vacuum's: no insulation has less.");
            const TBound bounds[] = {
                {F::cfRin, "Rin", c.Rin, kMaxRadiusM, "m", "cable has"},
                {F::cfRout, "Rout", c.Rout, kMaxRadiusM, "m", "cable has"},
                {F::cfRho, "Rho", c.rho, kMaxResistivity, "ohm*m", "conductor has"},
                {F::cfMu, "mu", c.muC, kMaxPermeability, "", "material has"},
                {F::cfMuIns, "mu (ins)", c.muI, kMaxPermeability, "", "material has"},
                {F::cfEpsIns, "eps (ins)", c.epsI, kMaxPermittivity, "", "insulation has"},
            };
            for (const auto& b : bounds)
                if (auto t = Beyond(b))
                    return fault(b.field, b.value, *t);
            if (k > 0 && c.Rin == 0.0)
                return fault(F::cfRin, c.Rin,
                             std::string("the inner radius is 0; a ") + (k == 1 ? "sheath" : "armour") +
                                 " must be a tube.");
            if (c.Rin < 0.0)
                return fault(F::cfRin, c.Rin, "Rin " + Num(c.Rin) + " m is negative.");
            if (!(c.Rin < c.Rout))
                return fault(F::cfRin, c.Rin,
                             "Rin " + Num(c.Rin) + " m is not below Rout " + Num(c.Rout) +
                                 " m: a conductor's inner radius lies inside its outer radius.");
            if (k > 0) {
                const TSectionConductor& inner = cable.Conductors[static_cast<size_t>(k - 1)];
                if (!(c.Rin > inner.Rout))
                    return fault(F::cfRin, c.Rin,
                                 "Rin " + Num(c.Rin) + " m is not above the " + kConductorNames[k - 1] +
                                     "'s Rout " + Num(inner.Rout) +
                                     " m: the insulation between them needs a thickness above 0.");
            }
        }
        const TSectionConductor& last = cable.Conductors[static_cast<size_t>(cable.NumCond - 1)];
        for (const auto& [field, name, value, limit] :
             {std::tuple{F::kfRout, "Rout", cable.Rout, kMaxRadiusM},
              std::tuple{F::kfPosY, isPipe ? "Distance" : "PosY", cable.PosY, kMaxDistanceM},
              std::tuple{F::kfPosX, isPipe ? "Angle" : "PosX", cable.PosX, isPipe ? 1e6 : kMaxDistanceM}})
            if (auto t = Beyond(name, value, limit, field == F::kfPosX && isPipe ? "deg" : "m",
                                field == F::kfRout ? "cable has" : "cable system spans"))
                return Fault(TPlace::Cable, row, 0, field, value, cableName + ": " + *t);
        // The cores of a three-core cable lie in its common screen or armour,
        // the pipe, without a wrap of their own over their screens.
        if (!isPipe && cable.NumCond > 1 && cable.Rout == last.Rout)
            return Fault(TPlace::Cable, row, 0, F::kfRout, cable.Rout,
                         cableName + ", " + kConductorNames[cable.NumCond - 1] +
                             ": the outermost insulation has zero thickness (cable radius = conductor radius).");
        if (cable.Rout < last.Rout)
            return Fault(TPlace::Cable, row, 0, F::kfRout, cable.Rout,
                         cableName + ": Rout " + Num(cable.Rout) + " m lies inside the " +
                             kConductorNames[cable.NumCond - 1] + "'s Rout " + Num(last.Rout) +
                             " m: the cable's outer radius encloses its conductors.");
        if (!isPipe && side != 0 && cable.PosY == 0.0)
            return Fault(TPlace::Cable, row, 0, F::kfPosY, cable.PosY,
                         cableName + ": PosY 0 lies on the surface line; with the cables " +
                             (side == 1 ? "in air" : "in the ground") + " it has no earth-return impedance.");
        // A cable reaching across the surface line would lie in the ground and
        // in air at once; the earth-return formulas take it as wholly on one side.
        if (!isPipe && side != 0 && std::fabs(cable.PosY) < cable.Rout * (1.0 - 1e-9))
            return Fault(TPlace::Cable, row, 0, F::kfPosY, cable.PosY,
                         cableName + ": PosY " + Num(cable.PosY) + " m is nearer the surface line than its Rout " +
                             Num(cable.Rout) + " m: the cable would cross the surface.");
        // In a pipe PosY is the distance from the pipe's centre: the cable
        // lies within the pipe's inner radius.
        if (isPipe && s.Pipe.RP1 > 0.0 && cable.PosY + cable.Rout > s.Pipe.RP1 * (1.0 + 1e-9))
            return Fault(TPlace::Cable, row, 0, F::kfPosY, cable.PosY,
                         cableName + ": PosY " + Num(cable.PosY) + " m and Rout " + Num(cable.Rout) +
                             " m reach beyond the pipe's inner radius " + Num(s.Pipe.RP1) +
                             " m: a cable of a pipe-type system lies inside the pipe.");
    }
    // With the cables set in air a negative PosY puts a cable in the ground
    // (and the other way round): a system of cables on both sides is taken
    // as such, but every cable on the other side means the setting is not
    // the one the user meant.
    if (!isPipe && side != 0 && s.CableCount() > 0 &&
        std::all_of(s.Cables.begin(), s.Cables.end(), [](const TSectionCable& c) { return c.PosY < 0.0; }))
        return Fault(TPlace::Cable, 1, 0, F::kfPosY, s.Cables[0].PosY,
                     SectionName(s) + ", cable 1: PosY " + Num(s.Cables[0].PosY) + " m puts it " +
                         (side == 1 ? "below the surface, yet the cables are set in air"
                                    : "above the surface, yet the cables are set in the ground") +
                         ", and so are all the others: choose " +
                         (side == 1 ? "cables in the ground, with depths above 0" : "cables in air, with heights above 0") +
                         ".");
    // Cables apart from one another; in a pipe PosX is an angle and PosY
    // the distance from the pipe's centre.
    auto centre = [&](const TSectionCable& c) {
        if (!isPipe)
            return std::pair{c.PosX, c.PosY};
        const double a = c.PosX * std::numbers::pi / 180.0;
        return std::pair{c.PosY * std::cos(a), c.PosY * std::sin(a)};
    };
    for (int32_t i = 0; i < s.CableCount(); ++i)
        for (int32_t j = i + 1; j < s.CableCount(); ++j) {
            const TSectionCable &a = s.Cables[static_cast<size_t>(i)], &b = s.Cables[static_cast<size_t>(j)];
            const auto [xa, ya] = centre(a);
            const auto [xb, yb] = centre(b);
            const double d = std::hypot(xa - xb, ya - yb);
            if (!(d < a.Rout + b.Rout - TouchSlack(a.Rout + b.Rout, {xa, ya, xb, yb})))
                continue;
            const std::string what =
                d == 0.0 ? " lie at one place" : " overlap (centres " + Short(d) + " m apart, radii " + Short(a.Rout) +
                                                     " and " + Short(b.Rout) + " m)";
            return Fault(TPlace::Cable, j + 1, 0, F::kfPosX, b.PosX,
                         SectionName(s) + ": cables " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                             what + "; every cable needs a place of its own.");
        }
    // A pipe with a wall of finite thickness is the system's last conductor.
    const TSectionPipe& pipe = s.Pipe;
    const bool wall = pipe.RP1 < pipe.RP2;
    const bool pipeConductor = isPipe && wall && !pipe.Infinite;
    if (conductors + (pipeConductor ? 1 : 0) < s.NumPhases)
        return Fault(TPlace::Section, 0, 0, F::sfPhases, s.NumPhases,
                     SectionName(s) + ": the cables have " + std::to_string(conductors) + " conductors" +
                         (pipeConductor ? " (and the pipe one)" : "") + " for the " + std::to_string(s.NumPhases) +
                         " phases of the component; each phase needs a conductor.");

    if (isPipe) {
        const std::string at = SectionName(s) + ", pipe: ";
        auto fault = [&](int32_t field, double value, const std::string& text) {
            return Fault(TPlace::Pipe, 0, 0, field, value, at + text);
        };
        const TBound bounds[] = {
            {F::pfRin, "Rin", pipe.RP1, kMaxRadiusM, "m", "pipe has"},
            {F::pfRout, "Rout", pipe.RP2, kMaxRadiusM, "m", "pipe has"},
            {F::pfRins, "Rins", pipe.RP3, kMaxRadiusM, "m", "pipe has"},
            {F::pfRho, "rho", pipe.rho, kMaxResistivity, "ohm*m", "pipe has"},
            {F::pfMu, "mu (pipe)", pipe.mu, kMaxPermeability, "", "material has"},
            {F::pfEpsIn, "eps (in)", pipe.eps1, kMaxPermittivity, "", "filling has"},
            {F::pfEpsOut, "eps (out)", pipe.eps2, kMaxPermittivity, "", "insulation has"},
            {F::pfDepth, "Depth", pipe.Depth, kMaxDistanceM, "m", "burial or height has"},
        };
        for (const auto& b : bounds)
            if (auto t = Beyond(b))
                return fault(b.field, b.value, *t);
        if (pipe.eps1 < 1.0)
            return fault(F::pfEpsIn, pipe.eps1,
                         "eps (in) " + Num(pipe.eps1) + " is below 1, the vacuum's: no filling has less.");
        if (!pipe.Infinite) {
            if (pipe.eps2 < 1.0)
                return fault(F::pfEpsOut, pipe.eps2,
                             "eps (out) " + Num(pipe.eps2) + " is below 1, the vacuum's: no insulation has less.");
            if (!(pipe.RP2 > pipe.RP1))
                return fault(F::pfRout, pipe.RP2,
                             "Rout " + Num(pipe.RP2) + " m is not above Rin " + Num(pipe.RP1) +
                                 " m: the pipe's wall lies between its inner and outer radius.");
            if (pipe.RP3 < pipe.RP2)
                return fault(F::pfRins, pipe.RP3,
                             "Rins " + Num(pipe.RP3) + " m lies inside Rout " + Num(pipe.RP2) +
                                 " m: the pipe's insulation lies outside its wall.");
            if (pipe.Depth < 0.0)
                return fault(F::pfDepth, pipe.Depth,
                             "Depth " + Num(pipe.Depth) + " m is negative: the pipe's centre lies " +
                                 (side == 1 ? "at a height" : "at a depth") + " of 0 or above.");
            if (side != 0 && pipe.Depth > 0.0 && pipe.Depth < pipe.RP3 * (1.0 - 1e-9))
                return fault(F::pfDepth, pipe.Depth,
                             "Depth " + Num(pipe.Depth) + " m is less than the pipe's outer radius Rins " +
                                 Num(pipe.RP3) + " m: the pipe would cross the surface.");
        }
    }
    if (isPipe && wall) {
        if (pipe.rho == 0.0)
            return Fault(TPlace::Pipe, 0, 0, F::pfRho, pipe.rho, SectionName(s) + ", pipe: the resistivity is 0.");
        // A negative one turns the wall's losses into a source.
        if (pipe.rho < 0.0)
            return Fault(TPlace::Pipe, 0, 0, F::pfRho, pipe.rho,
                         SectionName(s) + ", pipe: the resistivity " + Num(pipe.rho) + " ohm*m is negative.");
        if (pipe.mu == 0.0)
            return Fault(TPlace::Pipe, 0, 0, F::pfMu, pipe.mu,
                         SectionName(s) + ", pipe: the relative permeability is 0.");
    }
    // The pipe's own loop returns through the earth only when it has a
    // finite wall; in air its potential needs the height in any case.
    const bool pipeEarthReturn = isPipe && !pipe.Infinite && ((wall && side != 0) || side == 1);
    if (pipeEarthReturn && pipe.Depth == 0.0)
        return Fault(TPlace::Pipe, 0, 0, F::pfDepth, pipe.Depth,
                     SectionName(s) + ", pipe: Depth 0 lies on the surface line; with the pipe " +
                         (side == 1 ? "in air" : "in the ground") + " it has no earth-return impedance.");
    return std::nullopt;
}

} // namespace sectionchecks

std::optional<TSectionFault> CheckSection(const TSectionData& s) {
    const bool line = s.LineCablePipe == 1;
    if (!line && s.LineCablePipe != 2 && s.LineCablePipe != 3)
        return std::nullopt;
    if (line) {
        if (auto f = sectionchecks::CheckStandardData(s, true))
            return f;
        if (auto f = sectionchecks::CheckLineRows(s))
            return f;
        if (auto f = sectionchecks::CheckLinePhases(s))
            return f;
        return sectionchecks::CheckLineGeometry(s);
    }
    // The cable's own faults first, as they have always been reported.
    if (auto f = sectionchecks::CheckCables(s))
        return f;
    return sectionchecks::CheckStandardData(s, false);
}

std::string SectionLabel(const TSectionData& s) { return s.Name.empty() ? "Section" : "Section " + s.Name; }

std::string BesselFailureCause(int32_t ierr) {
    switch (ierr) {
    case 1:
        return "its Bessel functions get no usable argument (a radius, resistance or permeability of 0, or not "
               "finite)";
    case 2:
        return "its Bessel functions overflow (the conductor is too thick for this frequency)";
    case 3:
    case 4:
        return "its Bessel functions lose their precision (the argument is too large)";
    case 5:
        return "its Bessel functions do not converge";
    default:
        return "its Bessel functions fail (code " + std::to_string(ierr) + ")";
    }
}

} // namespace rz
