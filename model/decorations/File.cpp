/*
 * Keeps a whole file inside the project as compressed text. Import reads the file, deflates it and
 * turns each byte into one character of Content; export and GetBytes go the opposite way, from
 * characters to bytes to the inflated file. Content is therefore what gets copied and streamed,
 * and it is unpacked only on request. Failures in reading, packing, unpacking or writing leave as
 * EModelError, with a message for the user.
 */
#include "model/decorations/File.h"
#include "services/StreamReader.h"
#include "services/BoundedFile.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "model/ObjectStream.h"
#include "model/Traversal.h"

#include <QFile>
#include <QIODevice>

#include <zlib.h>

#include <filesystem>

namespace rz {

namespace {

// One limit of 1 GiB for both directions: the file read on import and the bytes unpacked from a
// stored stream.
constexpr qsizetype kMaxAttachedBytes = qsizetype(1) << 30;

QByteArray compressBytes(const QByteArray& in)
{
    // n goes in as the room available, the worst case for this input, and comes back as the length
    // really written, to which the array is then cut.
    uLongf n = compressBound(uLong(in.size()));
    QByteArray out(qsizetype(n), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.constData()),
                  uLong(in.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw EModelError(QStringLiteral("The file could not be compressed"));
    out.resize(qsizetype(n));
    return out;
}

// The stored stream may be damaged or hostile: it is inflated piece by
// piece and must end exactly where the zlib stream ends.
QByteArray inflateBytes(const QByteArray& in, const QString& fileName)
{
    const QString damaged = QStringLiteral("The content of the attached file %1 is damaged").arg(fileName);
    // An object that never received content gives an empty file instead of a damage error.
    if (in.isEmpty())
        return {};
    // Zeroed fields make zlib use its own allocator.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw EModelError(damaged);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    QByteArray out;
    char buf[65536];
    int rc = Z_OK;
    // Going on while the output buffer came back full matters: zlib may still hold output after
    // the last input byte was taken. The loop stops without a stream end only when the input is
    // used up and the buffer was not filled.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            // The zlib state has no destructor, so every way out after inflateInit has to free it
            // by hand.
            inflateEnd(&z);
            throw EModelError(damaged);
        }
        // avail_out is the room left over: with 65000 bytes still free, 536 were produced.
        out.append(buf, qsizetype(sizeof buf - z.avail_out));
        // Checked after each piece, so a small stream that unpacks to a huge size is stopped at
        // most one buffer past the limit.
        if (out.size() > kMaxAttachedBytes) {
            inflateEnd(&z);
            throw EModelError(QStringLiteral("The attached file %1 is larger than this program can unpack").arg(fileName));
        }
    } while (rc != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
    inflateEnd(&z);
    // The input ran out before the end of the stream, as in content that was cut short.
    if (rc != Z_STREAM_END)
        throw EModelError(damaged);
    return out;
}

// The position of the last folder separator of either platform, or -1.
qsizetype folderEnd(const QString& name)
{
    return std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
}

QString bytesToText(const QByteArray& b)
{
    const std::u16string u = common::cp1252ToUtf16(std::string_view(b.constData(), size_t(b.size())));
    // QString copies the characters, so the local string may go away afterwards.
    return QString(reinterpret_cast<const QChar*>(u.data()), qsizetype(u.size()));
}

} // namespace

QString ZlibBytesToText(const QByteArray& bytes)
{
    return bytesToText(bytes);
}

QByteArray TextToZlibBytes(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        unsigned char b = 0;
        // A unit the code page has no byte for cannot come from a stream we
        // wrote; it spoils the stream, which the inflater then reports.
        if (!common::unicodeToCp1252(text[i].unicode(), b))
            b = '?';
        out[i] = char(b);
    }
    return out;
}

// Gives ".gz" for "x.tar.gz" and nothing for "a.b/readme", whose only dot lies before the
// separator. A name such as ".profile" is an extension as a whole, since its dot at 0 lies after
// the -1 of no folder.
QString TRorazodFile::ExtensionOf(const QString& name)
{
    const qsizetype slash = folderEnd(name);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? name.mid(dot) : QString();
}

void TRorazodFile::SetFileName(const QString& name, const FileIconMaker& icons)
{
    // Compares with the old FileName, so the new name may be assigned only after this block. While
    // the extension stays the same, a width the user has set survives.
    if (ExtensionOf(name).toUpper() != ExtensionOf(FileName).toUpper() || !Picture || !Picture->hasGraphic()) {
        SetPicture(icons(ExtensionOf(name)));
        Transparent = true;
        Width = uint16_t(kFileIconSize);
    }
    FileName = name;
}

// Replaces the content only; FileName and SizeKB stay as they were.
void TRorazodFile::SetBytes(const QByteArray& bytes)
{
    Content = ZlibBytesToText(compressBytes(bytes));
}

void TRorazodFile::ImportFile(const QString& name, const FileIconMaker& icons)
{
    QByteArray bytes;
    try {
        bytes = ReadBoundedFile(name, kMaxAttachedBytes, "attached file");
    } catch (const common::FileReadError& e) {
        throw EModelError(QStringLiteral("Cannot read the file %1: %2").arg(name, QString::fromStdString(e.what())));
    }
    // Packed into a local first: reading and compressing may throw, and up to here no member has
    // changed.
    const QString content = ZlibBytesToText(compressBytes(bytes));
    // Whole kilobytes rounded down: 1500 bytes give 1, and a file under 1024 bytes gives 0.
    SizeKB = int32_t(std::min<qint64>(bytes.size() / 1024, INT32_MAX));
    SetFileName(name, icons);
    Content = content;
}

QByteArray TRorazodFile::GetBytes() const
{
    return inflateBytes(TextToZlibBytes(Content), FileName);
}

QString TRorazodFile::GetContent() const
{
    return bytesToText(GetBytes());
}

void TRorazodFile::ExportFile(const QString& name) const
{
    // Unpacked before the target is touched, so damaged content cannot cost the user an existing
    // file.
    const QByteArray bytes = GetBytes();
    try {
        common::writeFileAtomically(std::filesystem::path(name.toStdString()),
                                    std::string_view(bytes.constData(), size_t(bytes.size())));
    } catch (const std::exception& e) {
        throw EModelError(QStringLiteral("Cannot write the file %1: %2").arg(name, QString::fromStdString(e.what())));
    }
}

bool FindAttachedFileContent(TRorazodObjectList& root, const QString& name, QString& content)
{
    TCircuitIterator it(root, ObjClass::File, true, false, false);
    while (it.Next()) {
        const auto* f = static_cast<const TRorazodFile*>(it.Current());
        // Without a folder folderEnd gives -1, and mid(0) compares the whole name. Only the
        // matching file is unpacked.
        if (f->FileName.mid(folderEnd(f->FileName) + 1).compare(name, Qt::CaseInsensitive) == 0) {
            content = f->GetContent();
            return true;
        }
    }
    return false;
}

void TRorazodFile::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodPict::Assign(source, deep);
    const auto* o = dynamic_cast<const TRorazodFile*>(&source);
    if (!o || o == this)
        return;
    FileName = o->FileName;
    SizeKB = o->SizeKB;
    Content = o->Content;
}

void TRorazodFile::SaveToStream(QIODevice& s) const
{
    TRorazodPict::SaveToStream(s);
    WriteWideStr(s, FileName);
    WriteInt32(s, SizeKB);
    WriteWideStr(s, Content);
}

void TRorazodFile::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames)
{
    // The base record comes first, then the fields in the order SaveToStream writes them.
    TRorazodPict::LoadFromStream(s, ctx, version, nodeNames);
    FileName = s.WideStr();
    SizeKB = s.Int32("file size");
    Content = s.WideStr();
}

} // namespace rz
