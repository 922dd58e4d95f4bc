#pragma once
// Reads the fields of a record from the bytes of the piece in hand when the
// stream is the pieces device, and moves the device once when the record is
// done instead of once per field: moving a QIODevice costs many times the
// copy of a few bytes, and a component record holds a hundred fields.
//
// Fields that cross a piece border, and every field of any other device, are
// read through the device by the StreamHelpers readers, with their checks
// and messages. While the cursor reads, the device's own position lags
// behind: Device() brings it up to date for a reader that takes the device
// itself, and the cursor does so when it goes.
#include <QString>
#include <QtEndian>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class QIODevice;

namespace rz {

class TChunkedDevice;

class TFieldCursor {
public:
    explicit TFieldCursor(QIODevice& s);
    ~TFieldCursor() { Sync(); }
    TFieldCursor(const TFieldCursor&) = delete;
    TFieldCursor& operator=(const TFieldCursor&) = delete;

    // The device, at the cursor's position, for a reader that takes it; the
    // cursor takes up from wherever that reader leaves the device.
    QIODevice& Device()
    {
        Sync();
        p_ = end_ = base_ = nullptr;
        return s_;
    }
    // Moves the device to the cursor's position.
    void Sync();

    // Bytes left to the end of the stream, and the position in it.
    qint64 Left();
    qint64 Pos();

    uint8_t UInt8(const char* what = "byte") { return number<uint8_t>(what); }
    int16_t Int16(const char* what = "16-bit integer") { return number<int16_t>(what); }
    uint16_t UInt16(const char* what = "16-bit integer") { return number<uint16_t>(what); }
    int32_t Int32(const char* what = "32-bit integer") { return number<int32_t>(what); }
    uint32_t UInt32(const char* what = "32-bit integer") { return number<uint32_t>(what); }
    int64_t Int64(const char* what = "64-bit integer") { return number<int64_t>(what); }
    float Single(const char* what = "single real");
    double Double(const char* what = "real");
    bool Bool(const char* what = "Boolean") { return UInt8(what) != 0; }

    // Exactly n bytes into dst.
    void Bytes(void* dst, qint64 n, const char* what)
    {
        if (n > 0 && end_ - p_ >= n) {
            std::memcpy(dst, p_, static_cast<std::size_t>(n));
            p_ += n;
            return;
        }
        slowBytes(dst, n, what);
    }
    void Skip(qint64 n, const char* what);
    // The next n > 0 bytes where they lie, without moving past them, or null
    // when they do not lie in one piece; Advance(n) then moves past them.
    const char* Peek(qint64 n)
    {
        if (n > 0 && end_ - p_ >= n)
            return p_;
        return refill(n);
    }
    void Advance(qint64 n) { p_ += n; }
    // The bytes from the position to the end of the piece in hand: their
    // count (0 when none lie there) and where they start.
    qint64 Ahead(const char*& at)
    {
        if (p_ == end_)
            refill(0);
        at = p_;
        return end_ - p_;
    }

    // The fields of StreamHelpers: an 8-bit text's bytes, the same as text,
    // a UTF-16 text. An 8-bit text in one piece is viewed where it lies;
    // one across a border is copied into `spill`, which the view then shows.
    std::string_view AnsiBytes(std::string& spill);
    std::string AnsiStr();
    QString AnsiText();
    QString WideStr();

private:
    QIODevice& s_;
    TChunkedDevice* pieces_ = nullptr;
    // The window: from base_ (where the device stands) to end_, read up
    // to p_.
    const char* base_ = nullptr;
    const char* p_ = nullptr;
    const char* end_ = nullptr;

    template <typename T>
    T number(const char* what)
    {
        unsigned char buf[sizeof(T)];
        Bytes(buf, sizeof(T), what);
        return qFromLittleEndian<T>(buf);
    }
    // Syncs, takes the device's window, and gives its start when n bytes
    // lie there (null otherwise, with the window empty).
    const char* refill(qint64 n);
    void slowBytes(void* dst, qint64 n, const char* what);
};

} // namespace rz
