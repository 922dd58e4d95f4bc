/*
 * Writes fit progress, information and engine texts to stderr as plain lines, while fit errors go
 * through the message box service.
 */
#include "linecable/engine/ConsoleModelMaking.h"

#include "services/MsgBoxes.h"

#include <iostream>

namespace rz {

void TStderrFitServices::Status(const std::string& text, int percent)
{
    const auto now = std::chrono::steady_clock::now();
    if (!began_)
        began_ = now;
    if (text.empty() || text == last_)
        return;
    // Remembered during the quiet span too, so a text first seen then is not printed later just
    // for being repeated.
    last_ = text;
    if (now - *began_ < quiet_)
        return;
    std::cerr << text << " (" << percent << " %)\n";
}

void TStderrFitServices::ErrorMessage(const std::string& text) { ShowError(ui_, QString::fromStdString(text)); }

void TStderrFitServices::InfoMessage(const std::string& text) { std::cerr << text << "\n"; }

void TConsoleStartHost::ShowTextModal(const QString& text) { std::cerr << text.toLocal8Bit().constData() << "\n"; }

} // namespace rz
