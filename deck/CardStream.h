#pragma once
// One output stream of the deck writer: 8-bit card lines ended by CR LF.
// Every write is checked, so a full disk or a closed device fails the deck
// instead of leaving a truncated one reported as written. The high-precision
// state lives here because the deck and its section files are filled in
// another order than the engine reads them: each stream keeps its own.
#include <QIODevice>
#include <QString>

#include <stdexcept>

namespace rz {

// A deck cannot be written; the message is for the user.
class EDeckError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TCardStream {
public:
    explicit TCardStream(QIODevice& device) : device_(device) {}

    // Text without a line end, in the 8-bit code page; throws EDeckError on a
    // character the code page lacks or a failed write.
    void Write(const QString& text);
    void WriteLine(const QString& text);
    void EndLine() { WriteLine(QString()); }
    // Bytes already in the code page, such as a section file being joined in.
    void WriteBytes(const char* data, qint64 size);

    QIODevice& Device() { return device_; }

    bool NowHighPr = false;
    // The one place "$VINTAGE" cards are written: nothing when the stream is
    // already in the wanted state.
    void SwitchVintage(bool high);
    // The same with the card text a card form prescribes ("$VINTAGE, 1,").
    void SwitchVintage(bool high, const QString& card);

private:
    QIODevice& device_;
};

// The cards `write` puts out, between "$LISTOFF" and "$LISTON" when
// `guarded` (a protected component's cards stay out of the engine's
// listing); the listing is switched on again also when `write` throws.
template <class Write>
void WriteListingOff(TCardStream& out, bool guarded, Write&& write)
{
    if (guarded)
        out.WriteLine(QStringLiteral("$LISTOFF"));
    try {
        write();
    } catch (...) {
        if (guarded)
            out.WriteLine(QStringLiteral("$LISTON"));
        throw;
    }
    if (guarded)
        out.WriteLine(QStringLiteral("$LISTON"));
}

} // namespace rz
