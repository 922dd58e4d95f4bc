#include "linecable/fitting/FitServices.h"

namespace rz {

void RecordingFitServices::Status(const std::string& text, int percent) {
    calls_.push_back({"status", text, percent});
}

void RecordingFitServices::ErrorMessage(const std::string& text) { calls_.push_back({"error", text, 0}); }

void RecordingFitServices::InfoMessage(const std::string& text) { calls_.push_back({"info", text, 0}); }

bool RecordingFitServices::Cancelled() {
    if (cancelAfter_ < 0)
        return false;
    if (cancelAfter_ == 0)
        return true;
    --cancelAfter_;
    return false;
}

std::vector<std::string> RecordingFitServices::Texts(const std::string& kind) const {
    std::vector<std::string> out;
    for (const Call& c : calls_)
        if (c.Kind == kind)
            out.push_back(c.Text);
    return out;
}

} // namespace rz
