#include "runs/window/PlotResults.h"

#include "model/Plot.h"
#include "model/Traversal.h"
#include "runs/PL4FileData.h"
#include "runs/window/PlotFiles.h"
#include "services/MsgBoxes.h"

#include <exception>

namespace rz {

namespace {

std::vector<TRorazodPlot*> PlotsOf(TRorazodObjectList& root)
{
    std::vector<TRorazodPlot*> plots;
    TCircuitIterator it(root, ObjClass::Plot, false, false, false);
    while (it.Next())
        if (auto* p = dynamic_cast<TRorazodPlot*>(it.Current()))
            plots.push_back(p);
    return plots;
}

// The curves of one run into the series that subscribe to them.
void FillPlot(TRorazodPlot& plot, const TPL4FileData& data, const std::vector<bool>& found, int run)
{
    const bool gdi = plot.GetGDIPlus();
    plot.SetGDIPlus(false);
    for (int t = 1; t <= plot.SubscriptionCount(); ++t) {
        const TPL4Subscription s = plot.GetSubscription(t);
        if (s.Run != run + 1)
            continue;
        const QString name = SubscriptionCurve(s);
        for (int c = 0; c < data.CurveCount(); ++c) {
            if (data.GetCurveCode(c) != s.Number || data.GetCurveName(c).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            QList<double> x, y;
            // A curve the file lacks leaves an empty series, not a line of zeros.
            if (!found[size_t(c)]) {
                plot.SetSeriesPoints(t - 1, {}, {});
                continue;
            }
            x.reserve(data.PointCount());
            y.reserve(data.PointCount());
            for (int i = 0; i < data.PointCount(); ++i) {
                x.append(double(data.GetValue(0, i)) + s.Skew);
                y.append(s.Scale * double(data.GetValue(c + 1, i)) + s.Offset);
            }
            plot.SetSeriesPoints(t - 1, std::move(x), std::move(y));
        }
    }
    plot.SetGDIPlus(gdi);
}

} // namespace

QString SubscriptionCurve(const TPL4Subscription& s)
{
    const QString key = s.PlotKey.trimmed();
    return key.isEmpty() ? s.CurveName.trimmed() : key;
}

void LoadPlotResults(TRorazodObjectList& root, const TPlotCase& c, const std::vector<bool>& errorFlags,
                     ModalResult answer, UiServices& ui, const std::function<void(const QString&)>& status)
{
    if (c.Tmax < 0)
        return;
    const int numSim = std::max(1, c.NumSim);
    // Sized from each file once its counts are checked, never from the header.
    TPL4FileData data(0, numSim, 0);
    const std::vector<TRorazodPlot*> plots = PlotsOf(root);
    for (TRorazodPlot* p : plots)
        for (int t = 1; t <= p->SubscriptionCount(); ++t) {
            const TPL4Subscription s = p->GetSubscription(t);
            data.AddCurve(SubscriptionCurve(s), s.Number);
            data.SetRunLoaded(s.Run - 1, true);
        }
    bool anyRead = false;
    std::vector<bool> found;
    double timeScale = 1;
    int kind = 0;
    if (data.CurveCount() > 0) {
        if (status)
            status(QStringLiteral("Loading plot."));
        const auto flag = [&](int p) { return size_t(p) < errorFlags.size() && errorFlags[size_t(p)]; };
        for (int p = 0; p < numSim; ++p) {
            try {
                const bool wanted = data.GetRunLoaded(p) && !flag(c.UseParser ? p : 0);
                if (!wanted)
                    continue;
                const QString file = PlotFileOf(c.ResultDir, c.DeckName, c.UseParser, numSim, p);
                double scale = 1;
                int k = 0;
                if (!ReadPL4File(file, data, scale, k, nullptr, &found)) {
                    if (answer == ModalResult::Yes)
                        answer = ShowMessageBox2(ui, QStringLiteral("Error in PL4-file, simulation ") +
                                                         QString::number(p + 1),
                                                 QStringLiteral("Continue to show errors?"), DlgType::Error,
                                                 mbYes | mbNo | mbAbort);
                    if (answer == ModalResult::Abort)
                        break;
                    continue;
                }
                anyRead = true;
                timeScale = scale;
                kind = k;
                for (TRorazodPlot* plot : plots)
                    FillPlot(*plot, data, found, p);
            } catch (const std::exception& e) {
                ShowError(ui, QStringLiteral("Error in managing plots:  ") + QString::fromUtf8(e.what()));
            }
        }
    }
    for (TRorazodPlot* plot : plots) {
        const int x = plot->GetXSeries();
        plot->SetXSeries(0);
        plot->SetXSeries(x);
        QString title;
        if (x == 0 && anyRead && BottomAxisTitle(kind, timeScale, title) && plot->ChartSettings().Bottom.Title != title) {
            TPlotChartSettings s = plot->ChartSettings();
            s.Bottom.Title = title;
            plot->SetChartSettings(s);
        }
    }
}

} // namespace rz
