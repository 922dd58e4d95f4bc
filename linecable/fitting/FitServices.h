#pragma once
// What a model fit needs from its surroundings: progress in the status line,
// the error and information boxes, and the user's request to stop. The fit
// routines stay free of any window so the console tools and the tests can
// drive them; the editor passes an implementation that shows the boxes.
#include <string>
#include <vector>

namespace rz {

class FitServices {
public:
    virtual ~FitServices() = default;
    // Status text with a completion percentage (0 … 100).
    virtual void Status(const std::string& text, int percent) = 0;
    virtual void ErrorMessage(const std::string& text) = 0;
    virtual void InfoMessage(const std::string& text) = 0;
    // Read between steps: a fit that sees it abandons its work unchanged.
    virtual bool Cancelled() = 0;
};

// Keeps every call in order, for tests and for the console tool's dump.
class RecordingFitServices : public FitServices {
public:
    struct Call {
        std::string Kind; // "status", "error" or "info"
        std::string Text;
        int Percent = 0;
    };

    void Status(const std::string& text, int percent) override;
    void ErrorMessage(const std::string& text) override;
    void InfoMessage(const std::string& text) override;
    bool Cancelled() override;

    // Cancels once this many further Cancelled() questions have been answered
    // (negative: never).
    void CancelAfter(int questions) { cancelAfter_ = questions; }
    const std::vector<Call>& Calls() const { return calls_; }
    std::vector<std::string> Texts(const std::string& kind) const;

private:
    std::vector<Call> calls_;
    int cancelAfter_ = -1;
};

} // namespace rz
