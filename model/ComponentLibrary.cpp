#include "model/ComponentLibrary.h"

#include "services/BoundedFile.h"
#include "services/MsgBoxes.h"
#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "model/Template.h"
#include "model/Unshrink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>
#include <zlib.h>

#include <cstring>

namespace rz {

namespace {

constexpr quint16 kMethodShrink = 1;
constexpr zip_uint32_t kDeflateLevel = 6;
// Support files are a few kilobytes; a declared size far beyond anything the
// program stores is taken for damage rather than allocated.
constexpr zip_uint64_t kMaxEntrySize = 256u * 1024u * 1024u;
// Deflate cannot expand its input much more than a thousandfold.
constexpr zip_uint64_t kMaxDeflateRatio = 1032;

QString fromLatin8(const QByteArray& b)
{
    return QString::fromStdString(common::cp1252ToUtf8(std::string_view(b.constData(), size_t(b.size()))));
}

QString zipErrorText(zip_error_t* err)
{
    return QString::fromUtf8(zip_error_strerror(err));
}

// Mirrors the archive's own case folding: both names upper-cased, then equal.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// An archive without entries is only its end record; libzip writes nothing for it.
QByteArray emptyArchiveImage()
{
    QByteArray eocd(22, '\0');
    std::memcpy(eocd.data(), "PK\x05\x06", 4);
    return eocd;
}

} // namespace

ZipArchive::~ZipArchive()
{
    if (zip_)
        zip_discard(zip_);
}

std::unique_ptr<ZipArchive> ZipArchive::createEmpty(const QString& fileName, const QString& label)
{
    std::unique_ptr<ZipArchive> a(new ZipArchive);
    a->fileName_ = fileName;
    a->label_ = label;
    return a;
}

std::unique_ptr<ZipArchive> ZipArchive::load(const QString& fileName, const QString& label)
{
    QByteArray image;
    try {
        image = ReadBoundedFile(fileName, kMaxLibraryArchiveBytes, label.toLower().toStdString());
    } catch (const common::FileReadError& e) {
        throw LibraryError(e.what());
    }
    return loadFromImage(std::move(image), fileName, label);
}

std::unique_ptr<ZipArchive> ZipArchive::loadFromImage(QByteArray image, const QString& fileName, const QString& label)
{
    // An empty file opens as an archive without entries, which would pass
    // for a library or project that holds nothing.
    if (image.isEmpty())
        throw LibraryError(QStringLiteral("%1 %2 is not a readable ZIP archive: the file is empty")
                               .arg(label, fileName)
                               .toStdString());
    std::unique_ptr<ZipArchive> a(new ZipArchive);
    a->fileName_ = fileName;
    a->label_ = label;
    a->image_ = std::move(image);

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(a->image_.constData(), zip_uint64_t(a->image_.size()), 0, &err);
    if (src) {
        // Entries are checked one by one when read, so one damaged entry
        // names itself instead of making the whole archive unreadable.
        a->zip_ = zip_open_from_source(src, ZIP_RDONLY, &err);
        if (!a->zip_)
            zip_source_free(src);
    }
    if (!a->zip_) {
        QString msg = QStringLiteral("%1 %2 is not a readable ZIP archive: %3").arg(label, fileName, zipErrorText(&err));
        zip_error_fini(&err);
        throw LibraryError(msg.toStdString());
    }
    zip_error_fini(&err);

    zip_int64_t n = zip_get_num_entries(a->zip_, 0);
    a->entries_.reserve(size_t(std::max<zip_int64_t>(n, 0)));
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(a->zip_, zip_uint64_t(i), 0, &st) != 0)
            throw LibraryError(QStringLiteral("%1 %2: entry %3 is damaged").arg(label, fileName).arg(i + 1).toStdString());
        Entry e;
        const char* raw = zip_get_name(a->zip_, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        e.name = raw ? QByteArray(raw) : QByteArray();
        e.sourceIndex = i;
        e.mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : time(nullptr);
        e.stored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
        a->entries_.push_back(std::move(e));
    }
    return a;
}

QString ZipArchive::name(int index) const
{
    return fromLatin8(rawName(index));
}

int ZipArchive::indexOf(const QString& n) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (sameName(fromLatin8(entries_[i].name), n))
            return int(i);
    return -1;
}

void ZipArchive::fail(const Entry& e, const QString& what) const
{
    throw LibraryError(QStringLiteral("%1 %2: entry %3 is damaged (%4).")
                           .arg(label_, fileName_, fromLatin8(e.name), what)
                           .toStdString());
}

QByteArray ZipArchive::data(int index) const
{
    const Entry& e = entries_.at(size_t(index));
    if (e.replaced || e.sourceIndex < 0)
        return e.bytes;
    std::vector<QByteArray> pieces = unpack(e, 0);
    return pieces.empty() ? QByteArray() : std::move(pieces.front());
}

std::vector<QByteArray> ZipArchive::dataChunks(int index) const
{
    const Entry& e = entries_.at(size_t(index));
    if (e.replaced || e.sourceIndex < 0)
        return {e.bytes};
    return unpack(e, kChunkSize);
}

std::vector<QByteArray> ZipArchive::unpack(const Entry& e, qsizetype pieceSize) const
{
    const auto idx = zip_uint64_t(e.sourceIndex);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, idx, 0, &st) != 0)
        fail(e, QStringLiteral("no directory record"));
    const zip_uint64_t need = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
    if ((st.valid & need) != need)
        fail(e, QStringLiteral("incomplete directory record"));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        fail(e, QStringLiteral("encrypted"));
    if (st.size > kMaxEntrySize || st.comp_size > kMaxEntrySize)
        fail(e, QStringLiteral("declared size %1 is out of range").arg(st.size));

    const bool shrunk = st.comp_method == kMethodShrink;
    if (!shrunk && st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
        fail(e, QStringLiteral("unsupported compression method %1").arg(st.comp_method));

    zip_file_t* zf = zip_fopen_index(zip_, idx, shrunk ? ZIP_FL_COMPRESSED : 0);
    if (!zf)
        fail(e, QString::fromUtf8(zip_strerror(zip_)));
    // One byte more than declared is asked for, to see data beyond the declared size.
    // The entry is unpacked straight into its buffers. The declared size is
    // only believed as far as the packed bytes could yield it, so a few
    // damaged bytes cannot claim megabytes; beyond that a single buffer
    // grows with what the entry really yields.
    const zip_uint64_t expect = shrunk ? st.comp_size : st.size;
    const zip_uint64_t limit = expect + 1;
    const zip_uint64_t plausible = st.comp_size * kMaxDeflateRatio + 16384;
    std::vector<QByteArray> pieces;
    zip_uint64_t got = 0;
    zip_uint64_t fill = 0; // bytes in the last piece
    QString readError;
    while (got < limit) {
        if (pieces.empty() || fill == zip_uint64_t(pieces.back().size())) {
            if (pieceSize > 0) {
                pieces.emplace_back(qsizetype(std::min(zip_uint64_t(pieceSize), limit - got)), Qt::Uninitialized);
                fill = 0;
            } else if (pieces.empty()) {
                pieces.emplace_back(qsizetype(std::min(limit, plausible)), Qt::Uninitialized);
            } else {
                pieces.back().resize(qsizetype(std::min(limit, got * 2)));
            }
        }
        QByteArray& piece = pieces.back();
        const zip_int64_t r = zip_fread(zf, piece.data() + fill, zip_uint64_t(piece.size()) - fill);
        if (r < 0) {
            readError = QString::fromUtf8(zip_file_strerror(zf));
            break;
        }
        if (r == 0)
            break;
        got += zip_uint64_t(r);
        fill += zip_uint64_t(r);
    }
    zip_fclose(zf);
    if (!readError.isEmpty())
        fail(e, readError);
    if (!pieces.empty())
        pieces.back().truncate(qsizetype(fill));
    if (!pieces.empty() && pieces.back().isEmpty())
        pieces.pop_back();
    if (got != expect)
        fail(e, QStringLiteral("holds %1 bytes, declared %2").arg(got).arg(expect));

    if (shrunk) {
        QByteArray packed;
        for (const QByteArray& p : pieces)
            packed += p;
        try {
            pieces.assign(1, Unshrink(packed, qint64(st.size)));
        } catch (const UnshrinkError& ex) {
            fail(e, QStringLiteral("shrunk data: %1").arg(QString::fromUtf8(ex.what())));
        }
        // The archive checks the CRC-32 of what it unpacks itself (a stored
        // or deflated entry read to its end), not of packed bytes handed out.
        const QByteArray& plain = pieces.front();
        if (crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(plain.constData()), uInt(plain.size())) !=
            st.crc)
            fail(e, QStringLiteral("CRC-32 mismatch"));
    }
    return pieces;
}

void ZipArchive::setData(int index, const QByteArray& bytes)
{
    Entry& e = entries_.at(size_t(index));
    e.bytes = bytes;
    e.replaced = true;
    e.stored = false;
    e.mtime = time(nullptr);
}

int ZipArchive::add(const QByteArray& rawName)
{
    Entry e;
    e.name = rawName;
    e.replaced = true;
    e.mtime = time(nullptr);
    entries_.push_back(std::move(e));
    return int(entries_.size()) - 1;
}

bool ZipArchive::remove(const QString& n)
{
    const int i = indexOf(n);
    if (i < 0)
        return false;
    entries_.erase(entries_.begin() + i);
    return true;
}

QByteArray ZipArchive::buildImage() const
{
    if (entries_.empty())
        return emptyArchiveImage();

    // Every kept entry is unpacked (and so checked) before anything is
    // written: a damaged entry stops the save instead of being copied on.
    std::vector<QByteArray> contents;
    contents.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
        contents.push_back(data(int(i)));

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!out) {
        zip_error_fini(&err);
        throw LibraryError("Out of memory while building the library archive");
    }
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    auto cleanup = [&] {
        zip_source_free(out);
        zip_error_fini(&err);
    };
    if (!za) {
        QString msg = zipErrorText(&err);
        cleanup();
        throw LibraryError(msg.toStdString());
    }
    auto abandon = [&](const QString& what) {
        QString msg = QStringLiteral("Cannot build %1 %2: %3").arg(label_.toLower(), fileName_, what);
        zip_discard(za);
        cleanup();
        throw LibraryError(msg.toStdString());
    };
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        zip_source_t* s = zip_source_buffer(za, contents[i].constData(), zip_uint64_t(contents[i].size()), 0);
        if (!s)
            abandon(QString::fromUtf8(zip_strerror(za)));
        // Names are 8-bit texts stored as they are: no UTF-8 flag is set.
        zip_int64_t idx = zip_file_add(za, e.name.constData(), s, ZIP_FL_ENC_CP437);
        if (idx < 0) {
            zip_source_free(s);
            abandon(QStringLiteral("entry %1: %2").arg(fromLatin8(e.name), QString::fromUtf8(zip_strerror(za))));
        }
        // zlib's default level: the archive's own default is the maximum,
        // which also marks the entry's flags.
        if (zip_set_file_compression(za, zip_uint64_t(idx), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     e.stored ? 0 : kDeflateLevel) != 0 ||
            zip_file_set_mtime(za, zip_uint64_t(idx), e.mtime, 0) != 0 ||
            zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_DOS, 0) != 0)
            abandon(QString::fromUtf8(zip_strerror(za)));
    }
    if (zip_close(za) != 0)
        abandon(QString::fromUtf8(zip_strerror(za)));

    QByteArray image;
    zip_stat_t st;
    zip_stat_init(&st);
    bool ok = zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0;
    if (ok) {
        image.resize(qsizetype(st.size));
        zip_int64_t r = zip_source_read(out, image.data(), st.size);
        ok = r == zip_int64_t(st.size);
        zip_source_close(out);
    }
    cleanup();
    if (!ok)
        throw LibraryError(QStringLiteral("Cannot build %1 %2").arg(label_.toLower(), fileName_).toStdString());
    return image;
}

void ZipArchive::saveToFile(const QString& fileName) const
{
    const QByteArray image = buildImage();
    try {
        common::AtomicFileWriter w(std::filesystem::path(fileName.toStdString()));
        w.write(image.constData(), size_t(image.size()));
        w.commit();
    } catch (const std::exception& ex) {
        throw LibraryError(QStringLiteral("Cannot write %1 %2: %3")
                               .arg(label_.toLower(), fileName, QString::fromUtf8(ex.what()))
                               .toStdString());
    }
}

// ---------------------------------------------------------------- program-wide library

QString SupportBaseName(const QString& fileName)
{
    const qsizetype cut = std::max(fileName.lastIndexOf(QLatin1Char('\\')), fileName.lastIndexOf(QLatin1Char('/')));
    return cut >= 0 ? fileName.mid(cut + 1) : fileName;
}

TComponentLibrary& ComponentLibrary()
{
    static TComponentLibrary library;
    if (!library.searchSet_) {
        library.searchSet_ = true;
        if (QCoreApplication::instance())
            library.progDir_ = QCoreApplication::applicationDirPath();
        library.pathFolders_ = QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    }
    return library;
}

void TComponentLibrary::SetSearchFolders(const QString& progDir, const QStringList& pathFolders)
{
    searchSet_ = true;
    progDir_ = progDir;
    pathFolders_ = pathFolders;
}

bool TComponentLibrary::Open(const QString& fileName)
{
    Close();
    fileName_ = fileName;
    try {
        archive_ = ZipArchive::load(fileName);
    } catch (const LibraryError&) {
        archive_.reset();
        return false;
    }
    return true;
}

void TComponentLibrary::Close() { archive_.reset(); }

QStringList TComponentLibrary::List() const
{
    QStringList out;
    if (!archive_)
        return out;
    for (int i = 0; i < archive_->count(); ++i)
        out << SupportBaseName(archive_->name(i));
    return out;
}

void CheckLibraryWritable(const QString& fileName)
{
    // The permission bits decide, not access(): renaming a new archive over
    // a read-only one would succeed, for the superuser even more so.
    const QFileInfo fi(fileName);
    if (fi.exists() && !(fi.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)))
        throw LibraryError(QStringLiteral("Library archive %1 is read-only").arg(fileName).toStdString());
}

bool TComponentLibrary::DeleteSupport(UiServices& ui, const QString& name)
{
    if (!archive_ || archive_->indexOf(name) < 0) {
        ShowError(ui, QStringLiteral("Support library file ") + name + QStringLiteral(" not found!"));
        return false;
    }
    // The change is made on a copy first, so a failed write leaves the
    // archive in memory as it is on disk.
    std::unique_ptr<ZipArchive> copy;
    try {
        CheckLibraryWritable(fileName_);
        copy = ZipArchive::load(archive_->fileName());
        copy->remove(name);
        copy->saveToFile(fileName_);
    } catch (const LibraryError& ex) {
        ShowError2(ui, QStringLiteral("Error accessing Rorazod.scl. Support file ") + name + QStringLiteral(" not saved."),
                   QString::fromUtf8(ex.what()));
        return false;
    }
    archive_->remove(name);
    return true;
}

void TComponentLibrary::StoreSupport(const QString& fileName, const QByteArray& bytes)
{
    if (!archive_)
        throw LibraryError(QStringLiteral("Library archive %1 is not open").arg(fileName_).toStdString());
    CheckLibraryWritable(fileName_);
    const QString member = SupportBaseName(fileName);
    // Build the changed archive from the copy on disk so that a failed write
    // leaves the open archive as it was.
    auto changed = ZipArchive::load(archive_->fileName());
    int idx = changed->indexOf(member);
    if (idx < 0)
        idx = changed->add(QByteArray::fromStdString(common::utf8ToCp1252(member.toStdString())));
    changed->setData(idx, bytes);
    changed->saveToFile(fileName_);
    archive_ = ZipArchive::load(fileName_);
}

std::unique_ptr<TTemplate> TComponentLibrary::loadTemplate(UiServices& ui, const QString& name, bool& ok)
{
    ok = false;
    if (name.isEmpty())
        return nullptr;
    return TTemplate::CreateFromFile(ui, name, true, ok);
}

bool TComponentLibrary::LoadIconBitmap(UiServices& ui, IconRecord& buffer, const QString& name)
{
    bool ok = false;
    auto t = loadTemplate(ui, name, ok);
    if (ok)
        buffer = t->Image.Icon.GetBitmap();
    return ok;
}

bool TComponentLibrary::LoadIcon(UiServices& ui, TRorazodIcon& icon, const QString& name)
{
    bool ok = false;
    auto t = loadTemplate(ui, name, ok);
    if (ok)
        icon.Assign(t->Image.Icon);
    return ok;
}

bool TComponentLibrary::LoadImage(UiServices& ui, TRorazodImage& image, const QString& name)
{
    bool ok = false;
    auto t = loadTemplate(ui, name, ok);
    if (ok)
        image.Assign(t->Image);
    return ok;
}

bool TComponentLibrary::StoreIcon(UiServices& ui, const IconRecord& record, const QString& name)
{
    bool ok = false;
    auto t = loadTemplate(ui, name, ok);
    if (!ok)
        return false;
    t->Image.Icon.SetBitmap(record);
    return t->SaveToFile(name, t->Standard != 0);
}

bool TComponentLibrary::LoadHelp(UiServices& ui, const QString& name, QByteArray& help)
{
    bool ok = false;
    auto t = loadTemplate(ui, name, ok);
    if (ok)
        help = t->Help;
    return ok;
}

bool TComponentLibrary::StoreHelp(UiServices& ui, const QString& text, const QString& name)
{
    bool ok = false;
    auto t = loadTemplate(ui, name, ok);
    if (!ok)
        return false;
    t->Help = QByteArray::fromStdString(common::utf8ToCp1252(text.toStdString()));
    return t->SaveToFile(name, t->Standard != 0);
}

bool OpenComponentLibrary(const QString& fileName) { return ComponentLibrary().Open(fileName); }
void CloseComponentLibrary() { ComponentLibrary().Close(); }
void ListComponentLibrary(QStringList& strings) { strings = ComponentLibrary().List(); }
bool DeleteLibrarySupport(UiServices& ui, const QString& name) { return ComponentLibrary().DeleteSupport(ui, name); }
bool LoadLibraryIconBitmap(UiServices& ui, IconRecord& buffer, const QString& name)
{
    return ComponentLibrary().LoadIconBitmap(ui, buffer, name);
}
bool LoadLibraryIcon(UiServices& ui, TRorazodIcon& icon, const QString& name)
{
    return ComponentLibrary().LoadIcon(ui, icon, name);
}
bool LoadLibraryImage(UiServices& ui, TRorazodImage& image, const QString& name)
{
    return ComponentLibrary().LoadImage(ui, image, name);
}
bool StoreLibraryIcon(UiServices& ui, const IconRecord& record, const QString& name)
{
    return ComponentLibrary().StoreIcon(ui, record, name);
}
bool LoadLibraryHelp(UiServices& ui, const QString& name, QByteArray& help)
{
    return ComponentLibrary().LoadHelp(ui, name, help);
}
bool StoreLibraryHelp(UiServices& ui, const QString& text, const QString& name)
{
    return ComponentLibrary().StoreHelp(ui, text, name);
}

} // namespace rz
