#pragma once
// Decoder for the legacy "shrunk" ZIP method (method 1): LZW with codes of 9
// to 13 bits, where the control code 256 either widens the codes or frees
// every leaf of the code tree. libzip cannot inflate it, so the archive hands
// us the raw entry bytes and we decode them here.
#include <QByteArray>
#include <stdexcept>

namespace rz {

class UnshrinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes `packed` into exactly `unpackedSize` bytes. Throws UnshrinkError when
// the data is malformed or does not yield that many bytes.
QByteArray Unshrink(const QByteArray& packed, qint64 unpackedSize);

} // namespace rz
