#pragma once
// Line/cable model making for the console tools: the program's model maker
// with the engine and fitter started from the program's settings, fit
// progress and messages on the standard error stream, and no way to cancel
// but stopping the tool.
#include "linecable/engine/LccModelMaking.h"
#include "linecable/fitting/FitServices.h"
#include "process/OutsideProgram.h"

#include <chrono>
#include <optional>
#include <string>

namespace rz {

class TSettings;
class UiServices;

// Fit progress as lines on stderr: a line when the status text changes, but
// only once the fitting has gone on for `QuietSpan` since its first status.
// A fit that ends sooner leaves stderr as quiet as the rest of a normal run;
// a user waiting on a long one sees it move.
class TStderrFitServices : public FitServices {
public:
    static constexpr std::chrono::milliseconds QuietSpan{2000};
    explicit TStderrFitServices(UiServices& ui, std::chrono::milliseconds quiet = QuietSpan)
        : ui_(ui), quiet_(quiet)
    {
    }
    void Status(const std::string& text, int percent) override;
    void ErrorMessage(const std::string& text) override;
    void InfoMessage(const std::string& text) override;
    bool Cancelled() override { return false; }

private:
    UiServices& ui_;
    std::chrono::milliseconds quiet_;
    std::optional<std::chrono::steady_clock::time_point> began_;
    std::string last_;
};

// What an engine run shows goes to stderr; nothing is edited.
class TConsoleStartHost : public TProgramStartHost {
public:
    void SetRunState(bool) override {}
    void ShowTextModal(const QString& text) override;
    void TextEdit(const QString&) override {}
    bool CancelRequested() override { return false; }
};

class TConsoleLccModels {
public:
    TConsoleLccModels(const TSettings& settings, UiServices& ui)
        : fit_(ui), programs_(settings, host_), maker_(settings, programs_, host_, ui, fit_)
    {
    }
    TLCCModelMaker& Maker() { return maker_; }

private:
    TStderrFitServices fit_;
    TConsoleStartHost host_;
    TOutsideProgram programs_;
    TLccModelMaking maker_;
};

} // namespace rz
