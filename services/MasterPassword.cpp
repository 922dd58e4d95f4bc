/*
 * Makes and checks the stored hash of one configurable password. MakeMasterPasswordHash writes the
 * setting text, BuildMasterPassword keeps a text only if parse accepts it, and matches parses it
 * again and hashes the typed password with the salt and rounds found there. Making and checking
 * share pbkdf2, so a change to its result would stop existing settings from matching.
 */
#include "services/MasterPassword.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace rz {

namespace {

constexpr std::string_view scheme = "pbkdf2-sha256";
// Used for new hashes only. A stored hash carries its own count, so this can change without
// breaking old settings, as long as it stays between minRounds and maxRounds.
constexpr int defaultRounds = 60000;
// Bounds on a stored round count, so that a hand-edited setting can neither
// make the check trivial nor stall the program.
constexpr int minRounds = 1000;
constexpr int maxRounds = 2000000;

// PBKDF2-HMAC-SHA256 with one output block (32 bytes).
QByteArray pbkdf2(std::string_view password, const QByteArray& salt, int rounds)
{
    const QByteArray key(password.data(), static_cast<qsizetype>(password.size()));
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key);
    mac.addData(salt);
    // The block number 1 as four big-endian bytes. The length is given because the literal begins
    // with zero bytes, where a C string would end.
    mac.addData(QByteArray("\0\0\0\1", 4));
    QByteArray u = mac.result();
    QByteArray t = u;
    // Starts at 1 because the first round is already in t: 60000 rounds take 59999 turns.
    for (int i = 1; i < rounds; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype k = 0; k < t.size(); ++k)
            t[k] = static_cast<char>(t[k] ^ u[k]);
    }
    return t;
}

struct Parsed {
    int rounds = 0;
    QByteArray salt;
    QByteArray hash;
};

// On failure out may be partly filled (rounds is written before its range check), so read it only
// after true.
bool parse(std::string_view stored, Parsed& out)
{
    const QList<QByteArray> parts =
        QByteArray(stored.data(), static_cast<qsizetype>(stored.size())).trimmed().split('$');
    if (parts.size() != 4 || parts[0].toStdString() != scheme)
        return false;
    bool ok = false;
    out.rounds = parts[1].toInt(&ok);
    if (!ok || out.rounds < minRounds || out.rounds > maxRounds)
        return false;
    auto s = QByteArray::fromBase64Encoding(parts[2], QByteArray::AbortOnBase64DecodingErrors);
    auto h = QByteArray::fromBase64Encoding(parts[3], QByteArray::AbortOnBase64DecodingErrors);
    if (!s || !h || s.decoded.size() < 8 || h.decoded.size() != 32)
        return false;
    out.salt = s.decoded;
    out.hash = h.decoded;
    return true;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Collects the differences of all bytes instead of leaving at the first, so the time taken
    // does not tell where they differ.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

bool TMasterPassword::matches(std::string_view typed) const
{
    Parsed p;
    if (stored_.empty() || typed.empty() || !parse(stored_, p))
        return false;
    return sameBytes(pbkdf2(typed, p.salt, p.rounds), p.hash);
}

TMasterPassword BuildMasterPassword(std::string_view storedHash)
{
    TMasterPassword m;
    Parsed p;
    if (parse(storedHash, p))
        m.stored_ = std::string(storedHash);
    return m;
}

std::string MakeMasterPasswordHash(std::string_view password)
{
    if (password.empty())
        return {};
    QByteArray salt(16, Qt::Uninitialized);
    // Fills the salt as four 32-bit words. Its size must stay a multiple of 4, or the last bytes
    // would be left uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    const QByteArray hash = pbkdf2(password, salt, defaultRounds);
    return std::string(scheme) + "$" + std::to_string(defaultRounds) + "$" + salt.toBase64().toStdString() + "$" +
           hash.toBase64().toStdString();
}

} // namespace rz
