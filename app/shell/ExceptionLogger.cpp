/*
 * Gives an escaped exception one route to its report. Guard catches what a callable throws, and
 * OnTerminate picks up what nobody caught; both pass the exception to Handle, which classifies it,
 * saves, logs, tells the user and calls the End hook. The terminate route works through two
 * function-level statics, so a single logger at a time is its target.
 */
#include "app/shell/ExceptionLogger.h"

#include "services/MsgBoxes.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <cxxabi.h>
#include <cstdlib>
#include <filesystem>
#include <ios>
#include <new>
#include <typeinfo>

namespace rz {

namespace exceptionlog {

// The logger the terminate handler reports through (the run time's handler
// is a plain function, so it can reach no object of its own).
TExceptionLogger*& TerminateTarget()
{
    static TExceptionLogger* target = nullptr;
    return target;
}

// The handler to fall back on, kept outside the logger because OnTerminate needs it even when the
// target is null.
std::terminate_handler& PreviousHandler()
{
    static std::terminate_handler previous = nullptr;
    return previous;
}

// The target is cleared before it is used, so a second entry cannot start another report. A
// terminate handler must not return, hence the abort, reached when Handle comes back or there was
// no logger.
void OnTerminate()
{
    TExceptionLogger* logger = TerminateTarget();
    TerminateTarget() = nullptr;
    // Anything the logger raises now goes to the run time's own handler.
    std::set_terminate(PreviousHandler() ? PreviousHandler() : std::abort);
    if (logger)
        logger->Handle(std::current_exception());
    std::abort();
}

// The address of the exception: this platform does not give it.
const QString kAddress = QStringLiteral("00000000");

} // namespace exceptionlog

TExceptionLogger::TExceptionLogger(UiServices& ui, QString logFileName, Hooks hooks)
    : ui_(ui), logFileName_(std::move(logFileName)), hooks_(std::move(hooks))
{
}

TExceptionLogger::~TExceptionLogger()
{
    // Only the logger that is still the target puts the old handler back; one whose place was
    // taken, or whose report already ran from OnTerminate, leaves the handler alone.
    if (installed_ && exceptionlog::TerminateTarget() == this) {
        exceptionlog::TerminateTarget() = nullptr;
        std::set_terminate(previous_);
    }
}

// Call it once for each logger: std::set_terminate returns the handler in place, which at a second
// call would be OnTerminate itself.
void TExceptionLogger::InstallTerminateHandler()
{
    previous_ = std::set_terminate(exceptionlog::OnTerminate);
    exceptionlog::PreviousHandler() = previous_;
    exceptionlog::TerminateTarget() = this;
    installed_ = true;
}

// typeid on the reference gives the thrown object's dynamic type. The demangled text is allocated
// with malloc and must be freed here; when demangling fails, the raw name is used. For example,
// "std::bad_alloc" has its last "::" at 3, so the text from 5 on, "bad_alloc", is returned.
QString TExceptionLogger::ClassName(const std::exception& e)
{
    const char* raw = typeid(e).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : raw);
    std::free(demangled);
    const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
    return colons >= 0 ? name.mid(colons + 2) : name;
}

QStringList TExceptionLogger::LogLines(const QString& className, const QString& message)
{
    const QLocale locale = QLocale::system();
    // Read once, so that the date and the time belong to the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    return {QStringLiteral("ErrorType : Unhandled exception"), QStringLiteral("ErrorClass: ") + className,
            QStringLiteral("ErrorText : ") + message, QStringLiteral("ErrorAddr : ") + exceptionlog::kAddress,
            QStringLiteral("ErrorDate : ") + locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                locale.toString(now.time(), QLocale::LongFormat)};
}

void TExceptionLogger::Handle(std::exception_ptr e)
{
    if (!e)
        return;
    QString className = QStringLiteral("Exception"), message;
    bool io = false, memory = false;
    // Rethrowing is how the type behind an exception_ptr is found. The first matching handler
    // wins, so the specific types must stand before std::exception, their base. Anything not
    // derived from it keeps the name "Exception" and an empty text.
    try {
        std::rethrow_exception(e);
    } catch (const std::bad_alloc& x) {
        memory = true;
        className = ClassName(x);
        message = QStringLiteral("Out of memory");
    } catch (const std::filesystem::filesystem_error& x) {
        io = true;
        className = ClassName(x);
        message = QString::fromLocal8Bit(x.what());
    } catch (const std::ios_base::failure& x) {
        io = true;
        className = ClassName(x);
        message = QString::fromLocal8Bit(x.what());
    } catch (const std::exception& x) {
        className = ClassName(x);
        message = QString::fromUtf8(x.what());
    } catch (...) {
    }
    // Saving comes before the log and the box, so trouble in those cannot cost the user's work. A
    // failure while saving is swallowed so that the report still goes on.
    if (hooks_.SaveAll) {
        try {
            hooks_.SaveAll();
        } catch (...) {
        }
    }
    if (!io) {
        const QStringList lines = LogLines(className, message);
        QFile log(logFileName_);
        if (log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            for (int i = 0; i < lines.size(); ++i) {
                log.write((lines[i] + QLatin1Char('\n')).toUtf8());
                // Index 2 is the error text: the type, class and text are handed to the system
                // before the last two lines are written.
                if (i == 2)
                    log.flush();
            }
            log.close();
        }
    }
    if (!memory)
        ShowError3(ui_,
                   QStringLiteral("Run time error (") + className + QLatin1Char('@') + exceptionlog::kAddress +
                       QStringLiteral("): ") + message,
                   QStringLiteral("All open circuits have been automatically saved."),
                   QStringLiteral("Look for files that end with \".$qc\" in your Project folder."));
    if (hooks_.End)
        hooks_.End();
}

// Passes on the callable's own result when nothing is thrown. False is returned only if Handle
// comes back, which depends on the End hook.
bool TExceptionLogger::Guard(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (...) {
        Handle(std::current_exception());
    }
    return false;
}

} // namespace rz
