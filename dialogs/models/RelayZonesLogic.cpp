/*
 * Holds the logic of two dialogs. The first splits a model's record text into grid rows, edits
 * them and joins them again. The second edits a clone of a component: FormShow derives direction,
 * reaches and angles from the corner data, StoreZones turns the texts back into corners through
 * ZoneCorners, and Confirm hands the clone to the caller's component. Data items 4 to 27 hold the
 * corners, eight per zone as x, y pairs, and items 28 and 29 the resistance and reactance of the
 * line. Edits of the zone texts reach the clone only through StoreZones.
 */
#include "dialogs/models/RelayZonesLogic.h"

#include "dialogs/compdata/BranchDataLogic.h"
#include "dialogs/compdata/CompDataLogic.h"
#include "dialogs/models/ModelReader.h"
#include "model/Components.h"
#include "model/ExprHelpers.h"
#include "model/components/Model.h"
#include "services/MsgBoxes.h"
#include "services/StreamHelpers.h"

#include <cmath>
#include <numbers>

namespace rz {

namespace relayzones_detail {

QString recordText8(const QByteArray& b) { return AnsiToText(std::string_view(b.constData(), size_t(b.size()))); }

constexpr double kDeg = 180.0 / std::numbers::pi;

// Whole degrees of an angle; an angle that is no number counts as 0.
int WholeDegrees(double radians)
{
    const double d = radians * kDeg;
    // FormShow divides corner values without a check: 0/0 is no number and ends up here as 0,
    // while a non-zero value over 0 gives an infinite slope and so 90 or -90 degrees.
    return std::isfinite(d) ? RoundEven(d) : 0;
}

// Text that does not evaluate, or gives no finite number, counts as 0 and raises no error. A
// refusal can come only later, from the corners or from storing them.
double Value(const QString& text)
{
    bool ok = false;
    const double v = EvaluateExpression(text, ok);
    return ok && std::isfinite(v) ? v : 0;
}

const QString kAngleLabel4 = QStringLiteral("Angle [deg] \u03f4\u2081:");
const QString kAngleLabel5 = QStringLiteral("\u03f4\u2082:");
const QString kReachLabel4 = QStringLiteral("Reach [ohm] X \u2081:");
const QString kReachLabel5 = QStringLiteral("R\u2081:");

constexpr unsigned kZoneGrey = 0xAAAAAA;
constexpr unsigned kZoneBlue = 0x0000FF;

} // namespace relayzones_detail

using namespace relayzones_detail;

// ---------------------------------------------------------------- record

void ModelRecordFormLogic::Load(const TRorazodModel& model)
{
    QStringList entries;
    TModelReader().GetSectionList(recordText8(model.DataString), tSection::VARIA, entries);
    Variables.clear();
    for (const QString& e : entries) {
        // Only the part before "=" is kept: an entry "x=1" is listed as "x".
        const qsizetype eq = e.indexOf(u'=');
        Variables.append(eq >= 0 ? e.left(eq) : e);
    }
    Rows.clear();
    const QString list = recordText8(model.RecordText).trimmed();
    GridVisible = !list.isEmpty();
    if (GridVisible) {
        QString t = list;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (const QString& line : t.split(QLatin1Char('\n')))
            Rows.push_back(line);
    }
    CurrentRow = 0;
}

void ModelRecordFormLogic::AddVariable(int index)
{
    if (index < 0 || index >= Variables.size())
        return;
    const QString v = Variables[index];
    QString out = v;
    out.remove(u'[').remove(u']');
    // Rows left in a hidden grid are not part of the record, as Result ignores them, so they must
    // not come back when the grid is shown.
    if (!GridVisible)
        Rows.clear();
    Rows.push_back(v + QStringLiteral(" AS ") + out);
    GridVisible = true;
}

void ModelRecordFormLogic::DelBtnClick()
{
    if (!GridVisible || Rows.empty())
        return;
    if (Rows.size() == 1) {
        Rows.clear();
        GridVisible = false;
        CurrentRow = 0;
        return;
    }
    // CurrentRow is a public field and may lie outside the rows, so it is clamped before the
    // erase. Deleting the last of three rows (index 2) then moves the current row to 1.
    const int r = std::clamp(CurrentRow, 0, int(Rows.size()) - 1);
    Rows.erase(Rows.begin() + r);
    CurrentRow = std::min(r, int(Rows.size()) - 1);
}

QByteArray ModelRecordFormLogic::Result() const
{
    // A hidden grid gives an empty text. The rows are joined with "\r\n", which Load splits again;
    // the trim drops blank rows at both ends but keeps those in between.
    QString t;
    if (GridVisible) {
        for (size_t i = 0; i < Rows.size(); ++i) {
            if (i > 0)
                t += QStringLiteral("\r\n");
            t += Rows[i];
        }
    }
    return QByteArray::fromStdString(TextToAnsi(t.trimmed()));
}

void ModelRecordFormLogic::Store(TRorazodModel& model) const { model.RecordText = Result(); }

// ---------------------------------------------------------------- relay zones

std::array<double, 8> ZoneCorners(int direction, double x, double r, double th0, double d4, double d5)
{
    // The side from P2 to P3 has the slope tan(th0) in all three cases. A zero divisor gives a
    // corner that is not finite; it is returned as it is, and StoreZones refuses it.
    const double t0 = std::tan(th0 / kDeg);
    switch (direction) {
    case RelayZonesFormLogic::Forward: {
        const double t1 = std::tan(d4 / kDeg), t2 = std::tan(d5 / kDeg);
        // P2 is where the line through P3 = (r, x) with slope t0 meets the ray from the origin
        // with slope -t1. For x = 8, r = 10 and 45 for each angle, a is (10 - 8) / 2 = 1, and the
        // corners are (0, 0), (1, -1), (10, 8) and (-8, 8).
        const double a = (r * t0 - x) / (t0 + t1);
        return {0, 0, a, -a * t1, r, x, -x * t2, x};
    }
    case RelayZonesFormLogic::Backward: {
        const double t1 = std::tan(d4 / kDeg), t2 = std::tan(d5 / kDeg);
        // The forward zone mirrored through the origin: the same values give a = -1 and the
        // corners (0, 0), (-1, 1), (-10, -8) and (8, -8).
        const double a = (x - r * t0) / (t0 + t1);
        return {0, 0, a, -a * t1, -r, -x, x * t2, -x};
    }
    default: {
        // A parallelogram with level sides at x1 and x. For x = 10, r = 20, th0 = 45, x1 = -5 and
        // r1 = -20 the corners are (-20, -5), (5, -5), (20, 10) and (-5, 10).
        const double x1 = d4, r1 = d5;
        return {r1, x1, r - (x - x1) / t0, x1, r, x, r1 + (x - x1) / t0, x};
    }
    }
}

RelayZonesFormLogic::RelayZonesFormLogic(UiServices& ui) : ui_(ui)
{
    for (int z = 0; z < 3; ++z) {
        Zones[size_t(z)].Dir = z < 2 ? Forward : NonDirectional;
        Zones[size_t(z)].D4Label = z < 2 ? kAngleLabel4 : kReachLabel4;
        Zones[size_t(z)].D5Label = z < 2 ? kAngleLabel5 : kReachLabel5;
    }
}

// Defined here because the header only declares TRorazodComp, and unique_ptr needs the whole type
// to delete it.
RelayZonesFormLogic::~RelayZonesFormLogic() = default;

const QStringList& RelayZonesFormLogic::DirectionItems()
{
    static const QStringList items = {QStringLiteral("Forward"), QStringLiteral("Backward"),
                                      QStringLiteral("Non-directional")};
    return items;
}

void RelayZonesFormLogic::Open(const TRorazodComp& comp)
{
    std::unique_ptr<TRorazodObject> clone = comp.Clone();
    // Once the cast succeeds comp_ owns the object, and clone must release it or it would be
    // deleted twice. After a failed cast clone frees it, comp_ is null and the methods that use
    // the clone return early.
    comp_.reset(dynamic_cast<TRorazodComp*>(clone.get()));
    if (comp_)
        clone.release();
    FormShow();
}

void RelayZonesFormLogic::FormShow()
{
    if (!comp_)
        return;
    const TRorazodComp& c = *comp_;
    for (int z = 1; z <= 3; ++z) {
        const int b = 8 * z - 4;
        const double x1 = c.GetDataValue(b), y1 = c.GetDataValue(b + 1);
        const double x2 = c.GetDataValue(b + 2), y2 = c.GetDataValue(b + 3);
        const double x3 = c.GetDataValue(b + 4), y3 = c.GetDataValue(b + 5);
        const double x4 = c.GetDataValue(b + 6), y4 = c.GetDataValue(b + 7);
        Zone& zone = Zones[size_t(z - 1)];
        // The direction is read from the corners: directional zones start at the origin, and the
        // signs of P3 tell forward from backward.
        if (std::abs(x1) > 1e-12 || std::abs(y1) > 1e-12)
            zone.Dir = NonDirectional;
        else if (x3 <= 0 || y3 <= 0)
            zone.Dir = Backward;
        else
            zone.Dir = Forward;
        const double sign = zone.Dir == Backward ? -1 : 1;
        zone.X = GeneralText(sign * y3);
        zone.R = GeneralText(sign * x3);
        // The reverse of ZoneCorners. The quotients come out alike for forward and backward zones,
        // since both signs flip. StoreZones computes from these whole-degree texts, not from the
        // old corners.
        zone.Th0 = QString::number(WholeDegrees(std::atan((y3 - y2) / (x3 - x2))));
        if (zone.Dir == NonDirectional) {
            zone.D4 = GeneralText(y1);
            zone.D5 = GeneralText(x1);
        } else {
            zone.D4 = QString::number(WholeDegrees(std::atan(-y2 / x2)));
            zone.D5 = QString::number(WholeDegrees(std::atan(-x4 / y4)));
        }
    }
    DefaultReach = QStringLiteral("Default reach based on line impedance") + c.GetDataText(28) + QStringLiteral("+j") +
                   c.GetDataText(29);
}

void RelayZonesFormLogic::StoreZones()
{
    if (!comp_)
        return;
    // Every corner is worked out before any is stored, so a refused zone
    // leaves all of them as they were.
    std::array<std::array<double, 8>, 3> corners{};
    for (int z = 0; z < 3; ++z) {
        const Zone& zone = Zones[size_t(z)];
        corners[size_t(z)] = ZoneCorners(zone.Dir, Value(zone.X), Value(zone.R), Value(zone.Th0), Value(zone.D4),
                                         Value(zone.D5));
        for (double v : corners[size_t(z)])
            if (!std::isfinite(v))
                throw EModelError(QStringLiteral("The angles of zone %1 give no corner.").arg(z + 1));
    }
    // SetDataValue can refuse a value after earlier items were written, so the clone is put back
    // from this copy before the error goes on.
    std::unique_ptr<TRorazodObject> saved = comp_->Clone();
    try {
        for (int z = 1; z <= 3; ++z)
            for (int k = 0; k < 8; ++k)
                comp_->SetDataValue(8 * z - 4 + k, corners[size_t(z - 1)][size_t(k)]);
    } catch (...) {
        comp_->Assign(*saved);
        throw;
    }
}

void RelayZonesFormLogic::SetDefaultBtnClick()
{
    if (!comp_)
        return;
    const double rl = comp_->GetDataValue(28), xl = comp_->GetDataValue(29);
    const QString phi = QString::number(WholeDegrees(std::atan2(xl, rl)));
    const QString thirty = QStringLiteral("30");
    // Each assignment replaces the whole zone, so its labels are passed in again, and zone 1 comes
    // first because the others copy its Th0. A line of 3 + j4 gives the angle 53, X and R of 3.2
    // and 8, 4.8 and 13, then 8 and 18, and for zone 3 the lower reaches -4 and -18.
    Zones[0] = {Forward, GeneralText(0.8 * xl), GeneralText(rl + 5), phi, thirty, thirty, Zones[0].D4Label,
                Zones[0].D5Label};
    Zones[1] = {Forward, GeneralText(1.2 * xl), GeneralText(rl + 10), Zones[0].Th0, thirty, thirty,
                Zones[1].D4Label, Zones[1].D5Label};
    Zones[2] = {NonDirectional, GeneralText(2 * xl), GeneralText(rl + 15), Zones[0].Th0, GeneralText(-xl),
                GeneralText(-rl - 15), Zones[2].D4Label, Zones[2].D5Label};
}

// Dir must already hold the new direction. The D4 and D5 texts stay as they are and are then read
// as ohms instead of degrees, or the reverse.
void RelayZonesFormLogic::cbDirChange(int zone)
{
    if (zone < 1 || zone > 3)
        return;
    Zone& z = Zones[size_t(zone - 1)];
    const bool reach = z.Dir == NonDirectional;
    z.D4Label = reach ? kReachLabel4 : kAngleLabel4;
    z.D5Label = reach ? kReachLabel5 : kAngleLabel5;
}

ViewerPlot RelayZonesFormLogic::ViewPlot()
{
    ViewerPlot plot;
    if (!comp_)
        return plot;
    // The plot is drawn from the clone's data, so the edits go in first. A refused zone throws out
    // of here, unlike in Confirm.
    StoreZones();
    const TRorazodComp& c = *comp_;
    for (int z = 1; z <= 3; ++z) {
        ViewerShape s;
        s.kind = ViewerShape::Kind::Polygon;
        s.Legend = QStringLiteral("Zone %1").arg(z);
        s.Colour = kZoneGrey;
        for (int k = 0; k < 4; ++k)
            s.Points.push_back({c.GetDataValue(8 * z - 4 + 2 * k), c.GetDataValue(8 * z - 3 + 2 * k)});
        plot.Shapes.push_back(s);
    }
    ViewerShape line;
    line.Legend = QStringLiteral("line imp.");
    line.pen = ViewerShape::Pen::DashDot;
    line.Colour = kZoneBlue;
    line.Points = {{0, 0}, {c.GetDataValue(28), c.GetDataValue(29)}};
    plot.Shapes.push_back(line);
    plot.HasTitles = true;
    plot.Bottom = QStringLiteral("R [ohm]");
    plot.Left = QStringLiteral("X [ohm]");
    return plot;
}

bool RelayZonesFormLogic::Confirm(TRorazodComp& comp)
{
    if (!comp_)
        return false;
    // Only EModelError becomes a message; other exceptions pass to the caller. In both cases
    // `comp` has not been touched yet.
    try {
        StoreZones();
    } catch (const EModelError& e) {
        ShowError(ui_, e.message());
        return false;
    }
    comp.Assign(*comp_);
    return true;
}

} // namespace rz
