#pragma once
// The two in-place editors of a circuit canvas: one line for captions and
// node names, several lines for text objects. Each is laid over the label
// it edits, at the present zoom, and grows with what is typed; the canvas's
// key handling sees their keys first, so Escape closes them.
#include "model/decorations/Text.h"

#include <QObject>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace rz {

class CircuitCanvas;
class CircuitMouse;
class TRorazodObject;

class LabelEditors : public QObject {
    Q_OBJECT
public:
    LabelEditors(CircuitCanvas& canvas, CircuitMouse& mouse);

    QLineEdit* LineEditor() const { return line_; }
    QPlainTextEdit* TextEditor() const { return memo_; }
    // Called with true when an editor opens and false when it closes: the
    // main window's editing shortcuts must leave their keys to it meanwhile.
    std::function<void(bool editing)> OnEditing;

    void Begin(TRorazodObject* obj, int index, const TTextFont& textFont);
    // Stores the edit into obj's label `index`; newText: obj is a text the
    // click that opened the edit made.
    void End(TRorazodObject* obj, int index, bool newText);
    bool Showing() const;
    // Closes both editors, keeping the text the label had.
    void Hide();
    bool Changed() const { return changed_; }

private:
    void grow();
    void close();

    CircuitCanvas& canvas_;
    CircuitMouse& mouse_;
    QLineEdit* line_;
    QPlainTextEdit* memo_;
    bool changed_ = false;
    bool open_ = false;
    // The one-line editor's font size at the zoom it was opened with.
    int lineFontSize_ = 0;
};

} // namespace rz
