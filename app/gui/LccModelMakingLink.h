#pragma once
// Line/cable model making for the program's circuits: one model maker
// running the engine and the fitter through the main window's outside
// programs, and the program's fit services (progress in the main window's
// status line and bar, the boxes of the program's UiServices, the main
// window's cancel flag, the fit and matrix windows).
#include "linecable/fitting/FitServices.h"
#include "linecable/fitting/gui/ShowFitForm.h"
#include "linecable/engine/LccModelMaking.h"
#include "process/OutsideProgram.h"

#include <functional>

class QWidget;

namespace rz {

class MainWindow;
class TSettings;
class UiServices;

// Fit services whose progress and cancel flag are the main window's; an
// Escape pressed while the fit runs stops it too.
class TMainFitServices : public FitServices {
public:
    struct Calls {
        std::function<void(const QString&)> ShowStatus;
        std::function<void(int)> SetProgress;
        std::function<bool()> Cancelled;
    };
    TMainFitServices(Calls calls, UiServices& ui) : calls_(std::move(calls)), ui_(ui) {}

    void Status(const std::string& text, int percent) override;
    void ErrorMessage(const std::string& text) override;
    void InfoMessage(const std::string& text) override;
    bool Cancelled() override;

private:
    Calls calls_;
    UiServices& ui_;
};

class TLccModelMakingLink {
public:
    TLccModelMakingLink(MainWindow& main, UiServices& ui, const TSettings& settings);
    TLCCModelMaker& Maker() { return maker_; }
    FitServices& Fit() { return windows_; }

private:
    TMainFitServices fit_;
    TFitWindowServices windows_;
    TOutsideProgram programs_;
    TLccModelMaking maker_;
};

} // namespace rz
