/*
 * Declares helpers that take the UiServices to ask as their first argument, so the same calling
 * code works with any implementation, including one with scripted answers.
 */
#pragma once
// The message-box routines every part of the program reports through.
#include "services/UiServices.h"

namespace rz {

ModalResult ShowMessageBox(UiServices& ui, const QString& msg, DlgType type, Buttons buttons);
ModalResult ShowMessageBox2(UiServices& ui, const QString& line1, const QString& line2, DlgType type, Buttons buttons);
ModalResult ShowMessageBox3(UiServices& ui, const QString& line1, const QString& line2, const QString& line3,
                            DlgType type, Buttons buttons);

// Offers just an OK button, but returns whatever the service answers, which need not be OK.
ModalResult ShowError(UiServices& ui, const QString& msg);
ModalResult ShowError2(UiServices& ui, const QString& line1, const QString& line2);
ModalResult ShowError3(UiServices& ui, const QString& line1, const QString& line2, const QString& line3);

ModalResult ShowInformation(UiServices& ui, const QString& msg);
ModalResult ShowInformation2(UiServices& ui, const QString& line1, const QString& line2);
ModalResult ShowInformation3(UiServices& ui, const QString& line1, const QString& line2, const QString& line3);

// Returns an index into items, or -1 after Cancel or for an empty list. modalResult is an output
// that the service fills.
int ChooseFromList(UiServices& ui, const QString& caption, const QString& prompt, const QStringList& items,
                   ModalResult& modalResult);

} // namespace rz
