#pragma once
// The modal text editor as the component dialogs reach it: library texts,
// card texts and characteristics are edited in a window of their own.
#include "dialogs/compdata/CompDataServices.h"

class QWidget;

namespace rz {

class TSettings;
class UiServices;

class MemoStringEditor : public StringEditor {
public:
    MemoStringEditor(UiServices& ui, const TSettings& settings, QWidget* owner)
        : ui_(ui), settings_(settings), owner_(owner)
    {
    }
    bool EditStringModal(QByteArray& text, QString& fileName) override;

private:
    UiServices& ui_;
    const TSettings& settings_;
    QWidget* owner_;
};

} // namespace rz
