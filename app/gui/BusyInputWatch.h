#pragma once
// The user's input held back while a computation runs on the UI thread: the
// computation lets pending events run between its steps through the watch,
// which swallows the keys and clicks that would start other work on the
// same data, and notes an Escape key-down as the user's request to stop.
#include <QObject>

namespace rz {

class BusyInputWatch : public QObject {
public:
    BusyInputWatch();
    ~BusyInputWatch() override;
    // Lets every pending event run; true once Escape has been pressed while
    // the watch stood.
    bool PumpAndCheckEscape();
    bool escaped = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

} // namespace rz
