/*
 * Moves a diode's settings between the component and the plain fields of a dialog, and builds the
 * curves for its chart. Data item 1 holds the kind, and items 13, 14 and 15 hold the ZnO, snubber
 * and echo flags. The rows on show are chosen from the stored items, not from the fields, so a
 * change is first stored and then reloaded. Viewing takes the same path: the form is stored, the
 * curves are computed from the component, and the finished shapes go to the chart window.
 */
#include "dialogs/compdata/DiodeNDataLogic.h"

#include "dialogs/compdata/BranchDataLogic.h"
#include "model/Components.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"

#include <cmath>

namespace rz {

namespace {

constexpr unsigned kBlack = 0x000000;
constexpr unsigned kRed = 0xFF0000;
// The fit gets its point count as a uint8_t, which holds at most 255.
constexpr int kMaxFitPoints = 255;

// Data items are doubles, so a flag is rounded before the test: 0.9 counts as set, 2 does not.
bool isOne(const TRorazodComp& c, int n) { return RoundEven(c.GetDataValue(n)) == 1; }

// Drops a point with an infinite or NaN coordinate, for instance after exp overflows; the rest of
// the curve is kept.
void addFinite(std::vector<ChartPoint>& pts, double x, double y)
{
    if (std::isfinite(x) && std::isfinite(y))
        pts.push_back({x, y});
}

} // namespace

const QStringList& DiodeNDataFormLogic::KindItems()
{
    static const QStringList items = {QStringLiteral("Ideal"), QStringLiteral("Two segments"),
                                      QStringLiteral("Shockley equation"), QStringLiteral("Point list")};
    return items;
}

// Reads the stored items, so a changed kind or snubber box must be stored before the call. A kind
// outside 0 to 2 gets the point list's rows. Kind 1 with the snubber flag set shows items 2, 4, 6,
// 7, 11 and 12.
void DiodeNDataFormLogic::SelectDiodeData()
{
    const TRorazodComp& c = *EditedComp;
    std::set<int> shown;
    switch (RoundEven(c.GetDataValue(1))) {
    case dkIdeal: shown = {2, 3, 4, 5, 6}; break;
    case dkTwoSegments: shown = {2, 4, 6, 7}; break;
    case dkShockley: shown = {2, 4, 6, 7, 8, 9, 10}; break;
    default: shown = {4, 6, 7}; break;
    }
    if (isOne(c, 14)) {
        shown.insert(11);
        shown.insert(12);
    }
    SetShownData(shown);
}

void DiodeNDataFormLogic::LoadData()
{
    SelectDiodeData();
    CompDataFormLogic::LoadData();
}

void DiodeNDataFormLogic::LoadForm(bool withData, bool withNodes)
{
    CompDataFormLogic::LoadForm(withData, withNodes);
    const TRorazodComp& c = *EditedComp;
    OutputVisible = c.OutputEnable;
    ExpZnOChecked = isOne(c, 13);
    // Both indexes are clamped to their ranges; a stored kind of 7 becomes 3, the point list.
    OutputIndex = std::clamp(int(c.Output), 0, 4);
    KindIndex = std::clamp(RoundEven(c.GetDataValue(1)), 0, 3);
    SnubChecked = isOne(c, 14);
    EchoChecked = isOne(c, 15);
    ExpZnOVisible = KindIndex == dkShockley || KindIndex == dkPointList;
    CharacteristicVisible = KindIndex == dkPointList;
}

// An exception from one item skips the items after it but leaves the earlier ones stored. Output
// is written even when the result is false.
bool DiodeNDataFormLogic::StoreForm()
{
    bool result = CompDataFormLogic::StoreForm();
    TRorazodComp& c = *EditedComp;
    try {
        c.SetDataValue(1, KindIndex);
        c.SetDataValue(15, EchoChecked ? 1 : 0);
        c.SetDataValue(14, SnubChecked ? 1 : 0);
        c.SetDataValue(13, ExpZnOChecked ? 1 : 0);
    } catch (const std::exception& e) {
        ShowError(Ui(), QString::fromUtf8(e.what()));
        result = false;
    }
    c.Output = uint8_t(OutputIndex);
    return result;
}

// Storing comes first because LoadData picks the rows from data item 1, not from KindIndex.
void DiodeNDataFormLogic::KindChange(int kind)
{
    KindIndex = kind;
    StoreForm();
    LoadData();
    CharacteristicVisible = kind == dkPointList;
    ExpZnOVisible = kind == dkShockley || kind == dkPointList;
}

// Rows 11 and 12 depend on the stored item 14, hence the store before the reload; a failed store
// skips the reload.
void DiodeNDataFormLogic::SnubClick(bool checked)
{
    SnubChecked = checked;
    if (StoreForm())
        LoadData();
}

void DiodeNDataFormLogic::EchoClick(bool checked)
{
    EchoChecked = checked;
    if (StoreForm())
        LoadData();
}

// The kind comes from KindIndex but the values come from the component, so the form must be stored
// beforehand, as ViewClick does. Points are (voltage, current).
bool DiodeNDataFormLogic::DiodeCurves(std::vector<ChartShape>& shapes)
{
    TRorazodComp& c = *EditedComp;
    auto d = [&](int k) { return c.GetDataValue(k); };
    auto zeroDivisor = [&](int k) {
        if (d(k) != 0)
            return false;
        const TData* item = c.Data.GetItem(k - 1);
        ShowError2(Ui(), QStringLiteral("Cannot draw the characteristic: division by zero."),
                   QStringLiteral("Data item ") + QString::number(k) +
                       (item ? QStringLiteral(" (") + item->Name.get().trimmed() + u')' : QString()) +
                       QStringLiteral(" is 0."));
        return true;
    };
    shapes.clear();
    ChartShape user;
    user.Legend = QStringLiteral("User points");
    user.Colour = kBlack;
    std::vector<ChartPoint>& p = user.Points;
    switch (KindIndex) {
    case dkIdeal:
        // With items 2, 3 and 4 at 1, 0.5 and 2 the points are (-1, 0.5), (1, 0.5) and (2, 1). If
        // item 4 is 0, the last part rises vertically by 1, which avoids the division.
        addFinite(p, -d(2), d(3));
        addFinite(p, d(2), d(3));
        if (d(4) != 0)
            addFinite(p, 2 * d(2), d(2) / d(4) + d(3));
        else
            addFinite(p, d(2), d(3) + 1);
        break;
    case dkTwoSegments:
        if (zeroDivisor(7) || zeroDivisor(4))
            return false;
        // Items 7 and 4 act as the resistances of the two segments. With items 2, 7 and 4 at 1,
        // 100 and 0.5 the points are (-1, -0.01), (1, 0.01) and (2, 2.01).
        addFinite(p, -d(2), -d(2) / d(7));
        addFinite(p, d(2), d(2) / d(7));
        addFinite(p, 2 * d(2), (1 / d(7) + 1 / d(4)) * d(2));
        break;
    case dkShockley: {
        if (zeroDivisor(10))
            return false;
        // The cap limits the number of points, not their spacing, which stays item 9 divided by
        // item 10: 1 and 4 give voltages 0, 0.25, 0.5, 0.75 and 1.
        const int n = std::min(RoundEven(d(10)), kMaxCurvePoints);
        addFinite(p, -1, 0);
        for (int i = 0; i <= n; ++i) {
            const double u = d(9) * i / d(10);
            addFinite(p, u, d(8) * (std::exp(u / d(2)) - 1));
        }
        break;
    }
    default: {
        const int n = c.Nonlin.PointCount();
        std::vector<double> us, lnI;
        for (int i = 1; i <= n; ++i) {
            // The list holds current as X and voltage as Y; the chart swaps them.
            const double current = c.Nonlin.GetX(i), voltage = c.Nonlin.GetY(i);
            addFinite(p, voltage, current);
            if (current > 0 && std::isfinite(voltage) && std::isfinite(current) && int(us.size()) < kMaxFitPoints) {
                us.push_back(voltage);
                lnI.push_back(std::log(current));
            }
        }
        // Added before the fit, so the user's points are still drawn when no fit is possible.
        shapes.push_back(user);
        if (ExpZnOChecked) {
            const std::vector<double> sig(us.size(), 1.0);
            double a = 0, b = 0;
            if (us.size() < 2 || !FitLineWeighted(us, lnI, sig, uint8_t(us.size()), a, b)) {
                ShowInformation(Ui(), QStringLiteral("The fit to EXP needs two points with I > 0 and different U."));
                return true;
            }
            ChartShape fit;
            fit.Legend = QStringLiteral("Fitted to EXP");
            fit.pen = ChartShape::Pen::Dash;
            fit.Colour = kRed;
            const int used = int(us.size());
            // With 5 points of which the first 2 have no positive current, used is 3 and the
            // fitted curve starts at i = 3.
            for (int i = std::max(1, n - used + 1); i <= n; ++i) {
                const double voltage = c.Nonlin.GetY(i);
                addFinite(fit.Points, voltage, std::exp(a + b * voltage));
            }
            shapes.push_back(fit);
        }
        return true;
    }
    }
    shapes.push_back(user);
    return true;
}

// The curves are built before the chart is cleared, so a zero divisor leaves the chart window
// untouched.
void DiodeNDataFormLogic::ViewClick()
{
    StoreForm();
    std::vector<ChartShape> shapes;
    ChartWindow* chart = Services().Chart;
    if (!chart || !DiodeCurves(shapes))
        return;
    chart->Clear();
    for (const ChartShape& s : shapes)
        chart->AddShape(s);
    chart->SetAxisTitles(QStringLiteral("u [V]"), QStringLiteral("i [A]"));
    chart->ShowModal();
}

} // namespace rz
