/*
 * Scrambles bytes with a key that changes after each byte, and turns arbitrary bytes into text of
 * 64 printable characters and back. EncryptText chains the two steps and DecryptText undoes them
 * in reverse order, so both need the same ScramblerKey. The conversions depend only on their
 * arguments; the one shared state is the program-wide key behind StreamScramblerKey, which a
 * caller must pass in itself.
 */
#include "model/Scrambler.h"

#include <array>

namespace rz {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<uint8_t, 256> makeDecodeTable()
{
    // Starts all zero, so a character outside the alphabet decodes just like 'A'.
    std::array<uint8_t, 256> t{};
    for (int k = 0; k < 64; ++k)
        t[uint8_t(kAlphabet[k])] = uint8_t(k);
    return t;
}
constexpr std::array<uint8_t, 256> kDecode = makeDecodeTable();

ScramblerKey& streamKey()
{
    static ScramblerKey key;
    return key;
}

// Both directions advance the running key with the scrambled byte, so one
// loop serves both; `scrambling` says which of the two bytes that is.
QByteArray runScrambler(const QByteArray& text, const ScramblerKey& key, bool scrambling)
{
    QByteArray out = text;
    // The count is a 16-bit number: bytes past it pass unchanged.
    const int n = int(uint16_t(text.size()));
    uint16_t running = key.Key;
    for (int i = 0; i < n; ++i) {
        const uint8_t in = uint8_t(text[i]);
        // Only the high byte of the running key masks the text: with Key 0x2F1B, 0x41 becomes 0x41
        // ^ 0x2F = 0x6E, and the same XOR turns it back.
        const uint8_t res = uint8_t(in ^ (running >> 8));
        out[i] = char(res);
        const uint8_t scrambled = scrambling ? res : in;
        // The sum wraps to 16 bits first; the product is taken unsigned because two 16-bit factors
        // can overflow an int.
        running = uint16_t((uint32_t(uint16_t(running + scrambled)) * key.Multiplier + key.Addend) & 0xFFFF);
    }
    return out;
}

} // namespace

// The reference is to the live key, so a later SetStreamScramblerKey shows through it.
const ScramblerKey& StreamScramblerKey()
{
    return streamKey();
}

void SetStreamScramblerKey(const ScramblerKey& key)
{
    streamKey() = key;
}

QByteArray ScrambleText(const QByteArray& text, const ScramblerKey& key)
{
    return runScrambler(text, key, true);
}

QByteArray UnscrambleText(const QByteArray& text, const ScramblerKey& key)
{
    return runScrambler(text, key, false);
}

QByteArray EncodeGroup64(const uint8_t* bytes, int count)
{
    if (count < 1 || count > 3)
        return {};
    uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v |= uint32_t(bytes[i]) << (8 * i);
    QByteArray out;
    // One character more than bytes, without padding: the single byte 65 gives 65 & 63 = 1 and 65
    // >> 6 = 1, hence "BB".
    for (int i = 0; i <= count; ++i)
        out.append(kAlphabet[(v >> (6 * i)) & 63]);
    return out;
}

QByteArray DecodeGroup64(const char* chars, int count)
{
    if (count < 2 || count > 4)
        return {};
    uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v |= uint32_t(kDecode[uint8_t(chars[i])]) << (6 * i);
    QByteArray out;
    for (int i = 0; i < count - 1; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

QByteArray Encode64(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() / 3 * 4 + 4);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size(); i += 3)
        out.append(EncodeGroup64(p + i, int(std::min<qsizetype>(3, bytes.size() - i))));
    return out;
}

QByteArray Decode64(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() / 4 * 3 + 3);
    for (qsizetype i = 0; i < text.size(); i += 4) {
        const int n = int(std::min<qsizetype>(4, text.size() - i));
        // A lone last character carries six bits, too few for a byte, and is dropped: five
        // characters give three bytes.
        if (n >= 2)
            out.append(DecodeGroup64(text.constData() + i, n));
    }
    return out;
}

QByteArray EncryptText(const QByteArray& text, const ScramblerKey& key)
{
    return Encode64(ScrambleText(text, key));
}

QByteArray DecryptText(const QByteArray& text, const ScramblerKey& key)
{
    return UnscrambleText(Decode64(text), key);
}

} // namespace rz
