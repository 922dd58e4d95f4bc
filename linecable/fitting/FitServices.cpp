/*
 * Ends a fit by exception, on a stop request or on refused input, and backs the service interface
 * with displays that do nothing by default and with a recorder. The recorder logs messages and
 * displays in one ordered list and keeps the display data in separate lists. Cancellation
 * questions are counted, not logged.
 */
#include "linecable/fitting/FitServices.h"

namespace rz {

void FitServices::ShowFitResults(const Matrix&, const Matrix&, const Vector&, const std::string&) {}

void FitServices::ShowZYMatrices(const Vector&, const TMatrixList&, const TMatrixList&, bool) {}

void CheckCancel(FitServices& services) {
    if (services.Cancelled())
        throw EFitCancelled();
}

void RefuseFit(FitServices& services, const std::string& text) {
    services.ErrorMessage(text);
    throw EFitRefused(text);
}

void RefuseFit(FitServices& services, TDataFault fault) {
    // Must come before the throw, which moves the fault and its message away.
    services.ErrorMessage(fault.Message);
    throw EFitRefused(std::move(fault));
}

void RecordingFitServices::Status(const std::string& text, int percent) {
    calls_.push_back({"status", text, percent});
}

void RecordingFitServices::ErrorMessage(const std::string& text) { calls_.push_back({"error", text, 0}); }

void RecordingFitServices::InfoMessage(const std::string& text) { calls_.push_back({"info", text, 0}); }

// After CancelAfter(2) the answers are false, false, true; the counter then stays at 0, so later
// questions also get true.
bool RecordingFitServices::Cancelled() {
    ++questions_;
    if (cancelAfter_ < 0)
        return false;
    if (cancelAfter_ == 0)
        return true;
    --cancelAfter_;
    return false;
}

void RecordingFitServices::ShowFitResults(const Matrix& f, const Matrix& fit, const Vector& s,
                                          const std::string& title) {
    calls_.push_back({"fit", title, 0});
    // Grows in step with the "fit" calls, so the nth such call belongs to the nth entry.
    fits_.push_back({title, f, fit, s});
}

void RecordingFitServices::ShowZYMatrices(const Vector& freq, const TMatrixList& z, const TMatrixList& y,
                                          bool yAsC) {
    calls_.push_back({"zy", "", 0});
    ShownMatrices shown;
    shown.Freq = freq;
    shown.YAsC = yAsC;
    for (int32_t i = 0; i < z.Count(); ++i)
        shown.Z.push_back(z.GetItem(i));
    for (int32_t i = 0; i < y.Count(); ++i)
        shown.Y.push_back(y.GetItem(i));
    matrices_.push_back(std::move(shown));
}

// Keeps call order; an unmatched kind gives an empty list.
std::vector<std::string> RecordingFitServices::Texts(const std::string& kind) const {
    std::vector<std::string> out;
    for (const Call& c : calls_)
        if (c.Kind == kind)
            out.push_back(c.Text);
    return out;
}

} // namespace rz
