/*
 * Fits the waveform parameters of a surge source to the times held in its data. The support name
 * picks the waveform, items 3 to 5 and the definition code go into the fit, and the results return
 * to items 8 to 10. A run enters through PrepareRun, which hands over to FitSurgeParameters.
 * ShapeError and FitCost read the same items for a trial pair of parameters and store nothing.
 */
#include "model/components/Source.h"

#include "services/CardFields.h"
#include "numerics/SurgeFit.h"
#include "services/MsgBoxes.h"

#include <algorithm>
#include <cmath>

namespace rz {

int TRorazodSource::Waveform() const
{
    const QString name = MemberName();
    if (name == QLatin1String("HEIDLERF"))
        return swHeidler;
    if (name == QLatin1String("TWOEXPF"))
        return swTwoExp;
    if (name == QLatin1String("STANDLERF"))
        return swStandler;
    return swNone;
}

double TRorazodSource::TimeAtLevel(int waveform, double level, double x1, double x2) const
{
    return SurgeTimeAtLevel(waveform, level, x1, x2, GetDataValue(5));
}

double TRorazodSource::ShapeError(double x1, double x2) const
{
    return SurgeShapeError(Waveform(), DefinitionCode(), GetDataValue(3), GetDataValue(4), GetDataValue(5), x1, x2);
}

int TRorazodSource::DefinitionCode() const
{
    // The item before the start time: the sixth of the Heidler source,
    // whose fifth is its exponent, the fifth of the others.
    const int item = Waveform() == swHeidler ? 6 : 5;
    return int(std::lround(GetDataValue(item)));
}

// One call evaluates the objective five times: once at the point and twice for each parameter.
// With x[1] = 1 the slope is taken between 0.99995 and 1.00005 and divided by 0.0001. x must hold
// at least three elements, and slot 0 of g carries no gradient.
void TRorazodSource::FitCost(const std::vector<double>& x, double& f, std::vector<double>& g) const
{
    constexpr double kGradStep = 5e-5;
    f = ShapeError(x[1], x[2]);
    g.resize(3);
    g[1] = (ShapeError(x[1] + kGradStep, x[2]) - ShapeError(x[1] - kGradStep, x[2])) / (2 * kGradStep);
    g[2] = (ShapeError(x[1], x[2] + kGradStep) - ShapeError(x[1], x[2] - kGradStep)) / (2 * kGradStep);
}

bool TRorazodSource::FitSurgeParameters(bool messages, const std::function<bool()>& stop)
{
    const int w = Waveform();
    const TSurgeFit fit = FitSurge(w, DefinitionCode(), GetDataValue(3), GetDataValue(4), GetDataValue(5),
                                   stop ? TLBFGSBStopHook(stop) : TLBFGSBStopHook());
    LastFitCode = fit.Code;
    LastFitObjective = fit.Objective;

    // The fitted parameters are what the waveform needs, whatever range the
    // items show in the dialog: a Standler exponent below 1 is a steep front.
    const auto store = [this](int n, double x) {
        // Items past the end of the data list, and those with Inherited above 0, keep what they
        // hold.
        if (TData* item = n <= DataCount() ? GetData(n) : nullptr; item && item->Inherited <= 0)
            item->Value.SetFloat(x);
    };
    // Code -1 or a result that is not finite leaves the old parameters in place. Other results are
    // stored even when the fit counts as failed below.
    const bool stored = fit.Code != -1 && fit.Finite;
    if (stored) {
        if (fit.HasItem8)
            store(8, fit.Item8);
        store(9, fit.Item9);
        store(10, fit.Item10);
    }
    // Written as a negated comparison so that a NaN objective, which compares false with
    // everything, also counts as a failure.
    const bool failed = fit.Code < 0 || fit.Code == 5 || !(fit.Objective <= kSurgeGoodFit) || !stored;
    // A silent caller gets true even after a failed fit and has to look at LastFitCode and
    // LastFitObjective.
    if (!failed || !messages)
        return true;
    if (CircuitContext* ctx = Context())
        ShowError3(ctx->Ui(), QStringLiteral("Not able to fit accurately to given parameters."),
                   QString::fromStdString(LBFGSBInfoText(fit.Code)),
                   QStringLiteral("Minimum of object function: ") + FormatGeneral(fit.Objective));
    return false;
}

bool TRorazodSource::PrepareRun(const QString&, int, bool, bool messages)
{
    // Rounding lets a last value such as 0.9 count as 1.
    if (Waveform() == swNone || std::lround(GetDataValue(DataCount())) != 1)
        return false;
    return FitSurgeParameters(messages);
}

} // namespace rz
