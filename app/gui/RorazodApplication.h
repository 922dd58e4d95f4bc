#pragma once
// The program's application object: an exception that escapes an event
// handler goes to the exception logger instead of ending the program
// unreported.
#include <QApplication>

namespace rz {

class TExceptionLogger;

class TRorazodApplication : public QApplication {
    Q_OBJECT
public:
    TRorazodApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    void SetExceptionLogger(TExceptionLogger* logger) { logger_ = logger; }
    bool notify(QObject* receiver, QEvent* e) override;

private:
    TExceptionLogger* logger_ = nullptr;
};

} // namespace rz
