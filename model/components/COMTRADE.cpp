#include "model/components/COMTRADE.h"

#include "services/StreamHelpers.h"
#include "model/ObjectStream.h"

#include <QBuffer>

namespace rz {

namespace {

// Copies `n` bytes from the stream to `out`.
void copyBytes(QIODevice& s, QByteArray& out, qint64 n, const char* what)
{
    if (n < 0 || n > BytesLeft(s))
        throw EStreamError(std::string("The ") + what + " runs past the end of the stream");
    const qsizetype at = out.size();
    out.resize(at + n);
    ReadExact(s, out.data() + at, n, what);
}

int32_t copyInt32(QIODevice& s, QByteArray& out, const char* what)
{
    copyBytes(s, out, 4, what);
    const auto* p = reinterpret_cast<const uint8_t*>(out.constData() + out.size() - 4);
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void copyWideStr(QIODevice& s, QByteArray& out)
{
    const int32_t n = copyInt32(s, out, "recorder text length");
    if (n < 0)
        throw EStreamError("Negative recorder text length");
    copyBytes(s, out, qint64(n) * 2, "recorder text");
}

void copyCount(QIODevice& s, QByteArray& out, int32_t& n, qint64 minSize)
{
    n = copyInt32(s, out, "channel count");
    if (n < 0 || qint64(n) > BytesLeft(s) / minSize)
        throw EStreamError("The channel count " + std::to_string(n) + " does not fit the stream");
}

// Files without record lengths: the recorder's layout is walked to find its
// end; files of 7.2 and older lack the time multiplier, which takes the
// value a component read from a stream starts with.
QByteArray readOldRecorderFields(QIODevice& s, uint16_t version)
{
    QByteArray out;
    copyWideStr(s, out);
    copyWideStr(s, out);
    copyBytes(s, out, 5, "recorder data format");
    if (version > 0x0702)
        copyBytes(s, out, 8, "recorder time multiplier");
    else
        out.append(QByteArray(8, '\0'));
    int32_t analog = 0, digital = 0;
    copyCount(s, out, analog, 4 * 3 + 2 + 8 * 5 + 1);
    copyCount(s, out, digital, 4 * 2 + 2 + 1);
    for (int i = 0; i < analog; ++i) {
        for (int k = 0; k < 3; ++k)
            copyWideStr(s, out);
        copyBytes(s, out, 2 + 8 * 5 + 1, "analog channel");
    }
    for (int i = 0; i < digital; ++i) {
        for (int k = 0; k < 2; ++k)
            copyWideStr(s, out);
        copyBytes(s, out, 2 + 1, "digital channel");
    }
    return out;
}

} // namespace

void TRorazodCOMTRADE::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodModel::Assign(source, deep);
    if (const auto* c = dynamic_cast<const TRorazodCOMTRADE*>(&source))
        OwnFields = c->OwnFields;
}

void TRorazodCOMTRADE::SaveToStream(QIODevice& s) const
{
    TRorazodModel::SaveToStream(s);
    WriteBytes(s, OwnFields.constData(), OwnFields.size());
}

void TRorazodCOMTRADE::LoadFromStream(QIODevice& s, uint16_t version, TNodeNameList* nodeNames)
{
    if (!IsAfter74(version)) {
        TRorazodModel::LoadFromStream(s, version, nodeNames);
        OwnFields = readOldRecorderFields(s, version);
        return;
    }
    const qint64 start = s.pos();
    const int64_t len = ReadInt64(s, "record length");
    s.seek(start);
    if (len < 8 || len > BytesLeft(s))
        throw EStreamError("Record length " + std::to_string(len) + " does not fit the stream");
    TRorazodModel::LoadFromStream(s, version, nodeNames);
    const qint64 rest = start + len - s.pos();
    if (rest < 0)
        throw EStreamError("Record fields run past the record length");
    OwnFields.resize(rest);
    ReadExact(s, OwnFields.data(), rest, "recorder fields");
}

} // namespace rz
