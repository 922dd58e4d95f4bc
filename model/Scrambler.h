#pragma once
// Keeps a component's password, and the data string of a protected
// component, from standing readable in a project stream: a byte scrambler
// with a running 16-bit key, then a printable 6-bit text form. It hides text
// from a casual look; it is no cipher.
#include <QByteArray>

#include <cstdint>

namespace rz {

// The three numbers both directions must share. Project files depend on
// them, so every installation uses the same default; a setting may change
// them only for files that stay within one installation.
struct ScramblerKey {
    uint16_t Key = 0x2F1B;
    uint16_t Multiplier = 0x8D4F;
    uint16_t Addend = 0x1E37;
    bool operator==(const ScramblerKey&) const = default;
};

// The key the component records of the object stream use (a program-wide
// setting, default ScramblerKey{}).
const ScramblerKey& StreamScramblerKey();
void SetStreamScramblerKey(const ScramblerKey& key);

QByteArray ScrambleText(const QByteArray& text, const ScramblerKey& key);
QByteArray UnscrambleText(const QByteArray& text, const ScramblerKey& key);

// 1 to 3 bytes give 2 to 4 characters, lowest six bits first.
QByteArray EncodeGroup64(const uint8_t* bytes, int count);
// 2 to 4 characters give 1 to 3 bytes; characters outside the alphabet count 0.
QByteArray DecodeGroup64(const char* chars, int count);
QByteArray Encode64(const QByteArray& bytes);
QByteArray Decode64(const QByteArray& text);

QByteArray EncryptText(const QByteArray& text, const ScramblerKey& key);
QByteArray DecryptText(const QByteArray& text, const ScramblerKey& key);

} // namespace rz
