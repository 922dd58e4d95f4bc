/*
 * Passes a fit's progress, messages and cancel checks on to the main window, and joins that with
 * the fit windows, the outside programs and the model maker into one chain for line and cable
 * models.
 */
#include "app/gui/LccModelMakingLink.h"

#include "app/gui/BusyInputWatch.h"
#include "app/gui/MainWindow.h"
#include "services/MsgBoxes.h"
#include "settings/Settings.h"

#include <QCoreApplication>

namespace rz {

void TMainFitServices::Status(const std::string& text, int percent)
{
    if (calls_.ShowStatus)
        calls_.ShowStatus(QString::fromStdString(text));
    if (calls_.SetProgress)
        calls_.SetProgress(percent);
}

void TMainFitServices::ErrorMessage(const std::string& text) { ShowError(ui_, QString::fromStdString(text)); }

void TMainFitServices::InfoMessage(const std::string& text) { ShowInformation(ui_, QString::fromStdString(text)); }

bool TMainFitServices::Cancelled()
{
    // The fit runs on the UI thread: between its steps the user's input is
    // let through only as far as an Escape, which stops it.
    bool escaped = false;
    // A stop can come from Escape or from the main window; without an application object there are
    // no events to pump, so only the second counts.
    if (QCoreApplication::instance()) {
        BusyInputWatch watch;
        escaped = watch.PumpAndCheckEscape();
    }
    return escaped || (calls_.Cancelled && calls_.Cancelled());
}

// Each later member takes references to earlier ones, so the declaration order must stay as it is.
TLccModelMakingLink::TLccModelMakingLink(MainWindow& main, UiServices& ui, const TSettings& settings)
    : fit_(TMainFitServices::Calls{[&main](const QString& t) { main.ShowStatus(t); },
                                   [&main](int p) { main.SetProgress(p); },
                                   [&main] { return main.CancelRequested(); }},
           ui),
      windows_(fit_, ui, &main, settings.ZodFileDir), programs_(settings, main),
      maker_(settings, programs_, main, ui, windows_)
{
}

} // namespace rz
