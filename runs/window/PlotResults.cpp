/*
 * Loads plot-file curves into the plot objects of a circuit and empties or marks what they show.
 * LoadPlotResults first gathers the subscriptions of every plot into one shared curve table, then
 * goes through the runs in order, reading each wanted file into that table and handing the values
 * to the plots before the next file is read. Runs are counted from 0 here but from 1 in a
 * subscription, and subscription t feeds series t - 1. Curves are matched by the name
 * SubscriptionCurve gives plus the occurrence number, so collecting, filling and reporting must
 * all use that same function.
 */
#include "runs/window/PlotResults.h"

#include "model/Plot.h"
#include "model/Traversal.h"
#include "model/components/Line3.h"
#include "model/components/Probe.h"
#include "runs/PL4FileData.h"
#include "runs/window/PlotFiles.h"
#include "services/MsgBoxes.h"

#include <QDir>

#include <exception>

namespace rz {

namespace {

// The pointers are borrowed from the circuit: use them only while its objects stay in place, and
// do not delete them.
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
    // The fill runs with this setting off, so the plot's own value is kept here and put back after
    // the last series.
    const bool gdi = plot.GetGDIPlus();
    plot.SetGDIPlus(false);
    for (int t = 1; t <= plot.SubscriptionCount(); ++t) {
        const TPL4Subscription s = plot.GetSubscription(t);
        if (s.Run != run + 1)
            continue;
        const QString name = SubscriptionCurve(s);
        for (int c = 0; c < data.CurveCount(); ++c) {
            // Name and occurrence must both agree: two curves of the same name differ only by
            // their number. Letter case does not count.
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
                // Row 0 of the data holds the x values, so curve c lies in row c + 1. With Skew
                // 0.5, Scale 2 and Offset 1, a point (1, 3) becomes (1.5, 7): scaling comes before
                // the offset.
                x.append(double(data.GetValue(0, i)) + s.Skew);
                y.append(s.Scale * double(data.GetValue(c + 1, i)) + s.Offset);
            }
            plot.SetSeriesPoints(t - 1, std::move(x), std::move(y));
        }
    }
    plot.SetGDIPlus(gdi);
}

// The series of the subscriptions of run p (0-based), emptied.
void EmptyRunSeries(TRorazodPlot& plot, int p)
{
    // With p = 0 the subscriptions whose Run is 1 lose their points; series of other runs in the
    // same plot keep theirs.
    for (int t = 1; t <= plot.SubscriptionCount(); ++t)
        if (plot.GetSubscription(t).Run == p + 1)
            plot.SetSeriesPoints(t - 1, {}, {});
}

// The name the user knows curve cv of data by when some subscription of run
// p (0-based) asks for it: its series' legend title, else its curve name,
// else the name its plot-file key stands for. Empty when none asks for it.
QString askedAs(const std::vector<TRorazodPlot*>& plots, const TPL4FileData& data, int cv, int p)
{
    for (const TRorazodPlot* plot : plots)
        for (int t = 1; t <= plot->SubscriptionCount(); ++t) {
            const TPL4Subscription s = plot->GetSubscription(t);
            if (s.Run != p + 1 || s.Number != data.GetCurveCode(cv) ||
                SubscriptionCurve(s).compare(data.GetCurveName(cv), Qt::CaseInsensitive) != 0)
                continue;
            // The size test covers a plot with fewer series than subscriptions; such a
            // subscription falls through to its curve name.
            if (size_t(t - 1) < plot->Series().size() && !plot->Series()[size_t(t - 1)].Title.trimmed().isEmpty())
                return plot->Series()[size_t(t - 1)].Title.trimmed();
            if (!s.CurveName.trimmed().isEmpty())
                return s.CurveName.trimmed();
            return CurveNameOfPlotKey(s.PlotKey.trimmed());
        }
    return {};
}

} // namespace

QString SubscriptionCurve(const TPL4Subscription& s)
{
    // A key of blanks counts as no key, since it is trimmed before the test.
    const QString key = s.PlotKey.trimmed();
    return key.isEmpty() ? s.CurveName.trimmed() : key;
}

TPlotLoad LoadPlotResults(TRorazodObjectList& root, const TPlotCase& c, const std::vector<bool>& errorFlags,
                          ModalResult answer, UiServices& ui, const std::function<void(const QString&)>& status)
{
    TPlotLoad load;
    // Returns before any plot is touched, so the series keep what they held.
    if (c.Tmax < 0)
        return load;
    const int numSim = std::max(1, c.NumSim);
    // Sized from each file once its counts are checked, never from the header.
    TPL4FileData data(0, numSim, 0);
    const std::vector<TRorazodPlot*> plots = PlotsOf(root);
    for (TRorazodPlot* p : plots)
        for (int t = 1; t <= p->SubscriptionCount(); ++t) {
            const TPL4Subscription s = p->GetSubscription(t);
            // Curves of all runs go into one table, so a file is also searched for curves that
            // only another run's subscriptions want.
            data.AddCurve(SubscriptionCurve(s), s.Number);
            data.SetRunLoaded(s.Run - 1, true);
        }
    bool anyRead = false;
    std::vector<bool> found;
    double timeScale = 1;
    int kind = 0;
    // Curves asked for that a file read lacks, named once each.
    QStringList missing;
    if (data.CurveCount() > 0) {
        if (status)
            status(QStringLiteral("Loading plot."));
        // A run beyond the end of errorFlags counts as free of errors.
        const auto flag = [&](int p) { return size_t(p) < errorFlags.size() && errorFlags[size_t(p)]; };
        // With the parser off one listing covers all simulations: errorFlags {true} and three runs
        // leave none wanted. With the parser on the same flags drop run 0 alone.
        const auto wanted = [&](int p) { return data.GetRunLoaded(p) && !flag(c.UseParser ? p : 0); };
        // Decides between question and plain error below. If runs 0 and 2 of four are wanted this
        // becomes 2: a bad file of run 0 asks whether to go on, one of run 2 is only told.
        int lastWanted = -1;
        for (int p = 0; p < numSim; ++p)
            if (wanted(p))
                lastWanted = p;
        bool aborted = false;
        for (int p = 0; p < numSim; ++p) {
            // The try block sits inside the loop, so an exception in one run is shown and the next
            // run still gets its turn.
            try {
                if (!data.GetRunLoaded(p))
                    continue;
                // A run that failed, or whose file cannot be read, shows no
                // curve: what the series held is an earlier run's.
                if (aborted || !wanted(p)) {
                    for (TRorazodPlot* plot : plots)
                        EmptyRunSeries(*plot, p);
                    continue;
                }
                const QString file = PlotFileOf(c.ResultDir, c.DeckName, c.UseParser, numSim, p);
                double scale = 1;
                int k = 0;
                QString why;
                if (!ReadPL4File(file, data, scale, k, &why, &found)) {
                    for (TRorazodPlot* plot : plots)
                        EmptyRunSeries(*plot, p);
                    const QString head = QStringLiteral("Error in PL4-file, simulation ") + QString::number(p + 1);
                    load.Failures.append(head + QStringLiteral(". ") + why);
                    load.FailedRuns.push_back(p);
                    // After a No, later failures are still recorded in load but no longer shown.
                    if (answer == ModalResult::Yes) {
                        if (p < lastWanted)
                            answer = ShowMessageBox3(ui, head, why, QStringLiteral("Continue to show errors?"),
                                                     DlgType::Error, mbYes | mbNo | mbAbort);
                        else
                            ShowError2(ui, head, why);
                    }
                    // Abort takes effect only after a failed read: a caller that passes Abort in
                    // still gets the files before the first bad one.
                    aborted = answer == ModalResult::Abort;
                    continue;
                }
                anyRead = true;
                // Taken over only after a good read, so a file that failed cannot change the axis
                // title set at the end.
                timeScale = scale;
                kind = k;
                for (int cv = 0; cv < data.CurveCount(); ++cv) {
                    // A curve not found is missing only if this run asks for it; askedAs gives an
                    // empty name when just another run does.
                    const QString name = found[size_t(cv)] ? QString() : askedAs(plots, data, cv, p);
                    if (!name.isEmpty()) {
                        const QString line = QStringLiteral("\"") + name +
                                             (data.GetCurveCode(cv) > 1 ? QStringLiteral("\" (occurrence ") +
                                                                              QString::number(data.GetCurveCode(cv)) +
                                                                              QLatin1Char(')')
                                                                        : QStringLiteral("\"")) +
                                             QStringLiteral(" in ") + QDir::toNativeSeparators(file);
                        if (!missing.contains(line))
                            missing.append(line);
                    }
                }
                for (TRorazodPlot* plot : plots)
                    FillPlot(*plot, data, found, p);
            } catch (const std::exception& e) {
                ShowError(ui, QStringLiteral("Error in managing plots:  ") + QString::fromUtf8(e.what()));
            }
        }
    }
    load.MissingCurves = missing;
    // The caller gets the whole list in load even when the answer keeps the warning from being
    // shown.
    if (!missing.isEmpty() && answer != ModalResult::No && answer != ModalResult::Abort) {
        constexpr qsizetype kShown = 12;
        QStringList text{QStringLiteral("A plot asks for curves the plot file does not hold; they stay empty:")};
        text << missing.mid(0, kShown);
        // With 15 missing curves, 12 are named and the last line reads "... and 3 more."
        if (missing.size() > kShown)
            text << QStringLiteral("... and %1 more.").arg(missing.size() - kShown);
        ShowMessageBox(ui, text.join(QLatin1Char('\n')), DlgType::Warning, mbOK);
    }
    for (TRorazodPlot* plot : plots) {
        // The index ends as it was. For an x other than 0 the step through 0 makes the second call
        // a change of value, not a repeat.
        const int x = plot->GetXSeries();
        plot->SetXSeries(0);
        plot->SetXSeries(x);
        QString title;
        // Only a plot whose X series is 0 gets the time title, and only if a file was read;
        // settings are written back just when the title differs.
        if (x == 0 && anyRead && BottomAxisTitle(kind, timeScale, title) && plot->ChartSettings().Bottom.Title != title) {
            TPlotChartSettings s = plot->ChartSettings();
            s.Bottom.Title = title;
            plot->SetChartSettings(s);
        }
    }
    return load;
}

void MarkPreviousResults(TRorazodObjectList& root, bool on)
{
    for (TRorazodPlot* plot : PlotsOf(root))
        plot->SetPreviousRun(on);
    // Hidden components are marked too, as nothing here tests for them.
    TCompScan scan(root);
    while (TRorazodComp* c = scan.Next()) {
        if (auto* p = dynamic_cast<TRorazodProbe*>(c))
            p->PreviousRun = on;
        else if (auto* l = dynamic_cast<TRorazodLine3*>(c))
            l->PreviousRun = on;
    }
}

void EmptyPlotSeries(TRorazodObjectList& root)
{
    // Only points go, whatever the run; the subscriptions stay, so a later load can fill the
    // series again.
    for (TRorazodPlot* plot : PlotsOf(root))
        for (int t = 1; t <= plot->SubscriptionCount(); ++t)
            plot->SetSeriesPoints(t - 1, {}, {});
}

} // namespace rz
