/*
 * Checks the text scrambler from its six-bit character form up to whole encrypt and decrypt round
 * trips. Text is first scrambled byte by byte with a running 16-bit key and then written in
 * six-bit characters; decryption goes the other way. The tests take the steps apart, so a failure
 * shows whether the character form or the key update moved.
 */
#include "model/Scrambler.h"

#include <gtest/gtest.h>

#include <random>

namespace scrambler_test {

using namespace rz;

TEST(Scrambler, SixBitFormPutsLowBitsFirst)
{
    // Bits are taken from the low end: 'a' is 0x61, whose low six bits are 33, 'h', and whose top
    // two bits are 1, 'B'.
    EXPECT_EQ(Encode64("abc"), "hJ2Y");
    EXPECT_EQ(Encode64("ab"), "hJG");
    EXPECT_EQ(Encode64("a"), "hB");
    EXPECT_EQ(Decode64("hJ2Y"), "abc");
    EXPECT_EQ(Decode64("hJG"), "ab");
    EXPECT_EQ(Decode64("hB"), "a");
    // A final single character carries no whole byte.
    EXPECT_EQ(Decode64("hJ2Yh"), "abc");
    // Characters outside the alphabet count as 0 and never fail.
    EXPECT_EQ(Decode64("**"), QByteArray(1, '\0'));
    EXPECT_EQ(Encode64(QByteArray()), QByteArray());
}

TEST(Scrambler, EmptyTextStaysEmpty)
{
    const ScramblerKey key;
    EXPECT_TRUE(EncryptText({}, key).isEmpty());
    EXPECT_TRUE(DecryptText({}, key).isEmpty());
}

TEST(Scrambler, RoundTripOfRandomBytesOfManyLengths)
{
    std::mt19937 rng(1234);
    const ScramblerKey key;
    for (int n = 0; n < 400; ++n) {
        QByteArray s(n, Qt::Uninitialized);
        for (char& c : s)
            c = char(rng() & 0xFF);
        if (n > 2) {
            s[0] = char(0);
            s[1] = char(255);
        }
        const QByteArray enc = EncryptText(s, key);
        // Three bytes fill four characters and a rest of r bytes takes r + 1, without padding: 5
        // bytes give 4 + 3 = 7.
        ASSERT_EQ(enc.size(), 4 * (n / 3) + (n % 3 ? n % 3 + 1 : 0)) << n;
        for (char c : enc)
            ASSERT_TRUE(std::isalnum(uchar(c)) || c == '+' || c == '/');
        ASSERT_EQ(DecryptText(enc, key), s) << n;
        if (n > 0) {
            // The first byte is XORed with the key's high byte, 0x2F, so it must change.
            ASSERT_NE(ScrambleText(s, key), s) << n;
        }
    }
}

TEST(Scrambler, OnlyTheFirstLengthModulo65536BytesAreScrambled)
{
    const ScramblerKey key;
    QByteArray s(65536 + 10, 'x');
    const QByteArray scr = ScrambleText(s, key);
    // 65546 mod 65536 = 10: only ten bytes change.
    EXPECT_NE(scr.left(10), s.left(10));
    EXPECT_EQ(scr.mid(10), s.mid(10));
    EXPECT_EQ(DecryptText(EncryptText(s, key), key), s);
    QByteArray exact(65536, 'y');
    EXPECT_EQ(ScrambleText(exact, key), exact);
}

TEST(Scrambler, AnotherKeyGivesOtherBytesOfTheSameLength)
{
    const ScramblerKey key;
    ScramblerKey other = key;
    other.Key = uint16_t(key.Key + 1);
    const QByteArray s = "secret password";
    const QByteArray wrong = DecryptText(EncryptText(s, key), other);
    EXPECT_EQ(wrong.size(), s.size());
    EXPECT_NE(wrong, s);
}

TEST(Scrambler, KnownBytesForTheDefaultKey)
{
    // Project files depend on these: a change of the default key or of the
    // key update breaks every stored password.
    const ScramblerKey key;
    const QByteArray scr = ScrambleText("AB", key);
    const uint16_t k0 = key.Key;
    const uint8_t b0 = uint8_t('A' ^ (k0 >> 8));
    // The scrambled byte feeds the next key. The sum is cut to 16 bits before the product: 0x2F1B
    // + 0x6E = 0x2F89.
    const uint16_t k1 = uint16_t((uint32_t(uint16_t(k0 + b0)) * key.Multiplier + key.Addend) & 0xFFFF);
    const uint8_t b1 = uint8_t('B' ^ (k1 >> 8));
    EXPECT_EQ(uint8_t(scr[0]), b0);
    EXPECT_EQ(uint8_t(scr[1]), b1);
    // The bytes above are computed from the key itself and would follow a changed default; this
    // line pins the default.
    EXPECT_EQ(key, (ScramblerKey{0x2F1B, 0x8D4F, 0x1E37}));
}

}  // namespace scrambler_test
