/*
 * Keeps one running value per input while a simulation runs and turns these values into text
 * afterwards. The constructor picks the behaviour and the time window from the support name.
 * RunStep then updates Extremes at the steps inside the window, or fills it from a single step for
 * the phasor writer. After the run, StoreResults takes the line from ResultLine and the caption
 * from Caption and hands both to the drawing.
 */
#include "solver/elements/scripts/SolverTracker.h"

#include "common/CardField.h"
#include "solver/CompNames.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rz::solver {

namespace tracker_detail {

std::string TrackerNumber(double x) { return cardfield::General(x, 15, 0); }

// Blank text gives an empty string. ResultLine uses this to drop the separator its loops leave at
// the end.
std::string TrackerTrim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

} // namespace tracker_detail

using namespace tracker_detail;

TSolverTracker::TSolverTracker(TRunContext& run, const TDrawnData& comp) : TSolverCustomScript(run, comp)
{
    // Starting from 0 bounds the results: a maximum is never below 0 and a minimum never above it,
    // so inputs of -5 and -3 leave a maximum of 0.
    Extremes.assign(InputKinds.size(), 0.0);
    const std::string name = BareSupportName(comp.SupportName);
    Model = name;
    constexpr double kNoEnd = std::numeric_limits<double>::max();
    if (name == "EXTRACT1" || name == "EXTRACT3") {
        ScriptKind = kExtract;
        TStart = GetData(4);
        TStop = GetData(5);
    } else if (name == "WRITEMAXMIN") {
        ScriptKind = kMaxMin;
        TStart = GetData(3);
        TStop = kNoEnd;
    } else if (name == "WRITESCREEN") {
        ScriptKind = kScreen;
        TStart = GetData(3);
        TStop = GetData(4);
    } else if (name == "WRITEPHASOR") {
        ScriptKind = kPhasor;
        TStart = TStop = GetData(2);
        NumPhases = static_cast<int32_t>(std::lround(GetData(1)));
    } else if (name == "WRITEMONTECARLO") {
        ScriptKind = kMonteCarlo;
        TStart = GetData(3);
        TStop = kNoEnd;
        NumPhases = 3;
    }
    // In the recording list with nothing to record.
    Recorded = true;
}

bool TSolverTracker::RunStep(bool, double t, double, double, double fraction)
{
    Fraction = fraction;
    // The phasor writer passes this test until it has captured, because no step need fall exactly
    // on its single instant: with TStart 0.01 and steps at 0.008 and 0.012 it captures at 0.012.
    if (!(ScriptKind == kPhasor && !Captured) && (t < TStart || t > TStop))
        return true;
    const int n = static_cast<int>(Extremes.size());
    if (ScriptKind == kPhasor) {
        if (t < TStart)
            return true;
        // Entries 2k and 2k + 1 take positions k + n/2 and k.
        const int half = n / 2;
        // With six inputs, positions 0, 1, 2 go to entries 1, 3, 5 and positions 3, 4, 5 to
        // entries 0, 2, 4. ResultLine relies on this pairing when it prints two entries per line.
        for (int c = 0; c < n; ++c) {
            const double v = GetInput(c);
            const int at = c < half ? 2 * c + 1 : 2 * (c - half);
            if (at < n && !std::isnan(v))
                Extremes[static_cast<std::size_t>(at)] = v;
        }
        Captured = true;
        return true;
    }
    for (int c = 0; c < n; ++c) {
        double v = GetInput(c);
        if (std::isnan(v))
            continue;
        double& e = Extremes[static_cast<std::size_t>(c)];
        switch (ScriptKind) {
        case kExtract: {
            // Mode 2 tracks the largest magnitude, other positive modes the maximum and the rest
            // the minimum: inputs 4 and -7 give 7, 4 and -7.
            const long m = std::lround(GetData(3));
            if (m == 2)
                v = std::fabs(v);
            e = m > 0 ? std::max(e, v) : std::min(e, v);
            break;
        }
        case kMaxMin:
        case kScreen: e = std::lround(GetData(2)) > 0 ? std::max(e, v) : std::min(e, v); break;
        case kMonteCarlo: {
            const double mode = GetData(2);
            if (mode > 0)
                e = std::max(e, v);
            else if (mode == 0)
                e = std::max(e, std::fabs(v));
            else
                e = std::min(e, v);
            break;
        }
        default: break;
        }
    }
    return true;
}

std::string TSolverTracker::Caption(int runNo, bool& hasCaption) const
{
    hasCaption = false;
    std::string caption;
    // A screen writer shows the last input's extreme, in run 1 only. An extractor shows all its
    // scaled extremes, one per line, in the run that item 6 names.
    if (ScriptKind == kScreen && runNo == 1 && !Extremes.empty()) {
        hasCaption = true;
        caption = TrackerNumber(Extremes.back() / GetData(1));
    } else if (ScriptKind == kExtract && runNo == std::lround(GetData(6))) {
        hasCaption = true;
        const int digits = static_cast<int>(std::lround(GetData(7)));
        const double d = GetData(2);
        for (std::size_t i = 0; i < Extremes.size(); ++i) {
            if (i > 0)
                caption += "\r\n";
            caption += cardfield::General(Extremes[i] / d, digits, 2);
        }
    }
    return caption;
}

std::string TSolverTracker::ResultLine(int runNo)
{
    std::string line;
    const std::size_t n = Extremes.size();
    if (ScriptKind == kPhasor) {
        for (std::size_t i = 0; i < n; ++i)
            line += TrackerNumber(Extremes[i]) + (i % 2 == 1 ? "\r\n" : " ");
    } else if (ScriptKind == kMonteCarlo) {
        // Reduces the inputs to one number per run, with the minimum for a negative mode, as in
        // RunStep, and the maximum otherwise. Without inputs it stays 0.
        MonteCarloValue = 0;
        if (n > 0)
            MonteCarloValue = GetData(2) < 0 ? *std::min_element(Extremes.begin(), Extremes.end())
                                             : *std::max_element(Extremes.begin(), Extremes.end());
        line = TrackerNumber(MonteCarloValue) + " " + TrackerNumber(GetData(2));
    } else {
        for (double e : Extremes)
            line += TrackerNumber(e) + " ";
        if (ScriptKind == kExtract || ScriptKind == kMaxMin)
            line += TrackerNumber(GetData(1));
        line += " KNT=" + std::to_string(runNo);
    }
    return TrackerTrim(line);
}

void TSolverTracker::StoreResults(int runNo)
{
    TDrawingWriteBack* w = Thread ? Thread->WriteBack : nullptr;
    if (!w || !DrawComp)
        return;
    // A run that did not reach its end found no extremes of the run asked
    // for: no line, and a series' text still starts afresh with its first.
    if (Thread->NoResult) {
        if (Thread->FirstResult)
            w->SetModelWriteText(DrawComp, std::string());
        return;
    }
    const std::string line = ResultLine(runNo);
    bool hasCaption = false;
    const std::string caption = Caption(runNo, hasCaption);
    if (hasCaption)
        w->SetCaption(DrawComp, caption);
    // The first run of a series starts the text afresh.
    const std::string before = Thread->FirstResult ? std::string() : w->ModelWriteText(DrawComp);
    w->SetModelWriteText(DrawComp, before + line + "\r\n");
}

} // namespace rz::solver
