#pragma once
// The component library archive: the standard support files of the program,
// kept together in one ZIP archive beside the program. The archive is read
// into memory once; every change writes a complete new archive beside the old
// one and renames it over it, so a failed write never costs the old archive.
#include "model/Icon.h"
#include "services/StreamReader.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace common {
struct FileStamp;
}

namespace rz {

class UiServices;

// A damaged or unreadable archive, or an archive that cannot be written. The
// message names the archive and, where one is concerned, the entry.
class LibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One ZIP archive held in memory. Entries keep their order; names are 8-bit
// texts as stored and are looked up without regard to letter case.
class ZipArchive {
public:
    ~ZipArchive() = default;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // An empty archive that has never been on disk.
    static std::unique_ptr<ZipArchive> createEmpty(const QString& fileName,
                                                   const QString& label = QStringLiteral("Library archive"));
    // Reads the archive's directory; throws LibraryError when it is no ZIP
    // archive. `label` names the kind of archive in messages.
    static std::unique_ptr<ZipArchive> load(const QString& fileName,
                                            const QString& label = QStringLiteral("Library archive"));
    // The same for an archive image already in memory; `fileName` names it.
    static std::unique_ptr<ZipArchive> loadFromImage(QByteArray image, const QString& fileName,
                                                     const QString& label = QStringLiteral("Library archive"));

    const QString& fileName() const { return fileName_; }
    int count() const { return int(entries_.size()); }
    const QByteArray& rawName(int index) const { return entries_.at(size_t(index)).name; }
    QString name(int index) const;
    // First entry whose name equals `name` ignoring letter case, else -1.
    int indexOf(const QString& name) const;

    // The entry's bytes, unpacked (stored, deflated or shrunk) and checked
    // against its CRC-32 and declared size; throws LibraryError otherwise.
    QByteArray data(int index) const;
    // The same bytes in pieces of at most kChunkSize, for an entry too large
    // to want one block of memory: pieces that small come from the program's
    // ordinary heap, which takes them back for what is made next.
    static constexpr qsizetype kChunkSize = 64 * 1024;
    std::vector<QByteArray> dataChunks(int index) const;
    // The same bytes through a reader that unpacks a stored or deflated
    // entry piece by piece as it is read: a reader that lets go of what it
    // has passed never holds the entry whole. The checks that need no
    // unpacking throw here; those of the whole entry (its size, its CRC-32)
    // come as the end is unpacked, and TStreamReader::Finish reports them.
    TStreamReader dataReader(int index) const;
    // The most an entry may unpack to; a larger one is refused with the
    // limit named. Support files are small; a project's stream may fill the
    // format's 32-bit size field, and its reader takes it a piece at a time.
    static constexpr quint64 kDefaultEntryLimit = quint64(256) << 20;
    void setEntryLimit(quint64 bytes) { entryLimit_ = bytes; }
    // Replaces the entry's bytes; they are deflated when the archive is saved.
    void setData(int index, const QByteArray& bytes);
    // An entry's bytes deflated as they are handed over, so that a large
    // entry (the stream of a large project) is never held whole.
    class EntryWriter {
    public:
        EntryWriter();
        ~EntryWriter();
        EntryWriter(const EntryWriter&) = delete;
        EntryWriter& operator=(const EntryWriter&) = delete;
        void Write(const char* data, qint64 n);

    private:
        friend class ZipArchive;
        struct Deflater;
        void pump(int flush);
        std::unique_ptr<Deflater> z_;
        QByteArray packed_;
        quint32 crc_ = 0;
        quint64 size_ = 0;
    };
    // Makes what `written` was handed the entry's bytes; `written` is spent.
    void setData(int index, EntryWriter& written);
    // A new empty entry at the end, dated now; returns its index. The name
    // is stored as given (8-bit), with no flags and attributes 0.
    int add(const QByteArray& rawName);
    // Removes the entry; false when there is none of that name.
    bool remove(const QString& name);
    // Dates the entry: a generated archive carries a fixed date, so that the
    // same contents always give the same bytes.
    void setModified(int index, time_t when) { entries_.at(size_t(index)).mtime = when; }

    // Writes the whole archive to a temporary file beside `fileName` and
    // renames it over it. Throws LibraryError (the old file stays as it was),
    // also for an archive larger than a reader takes. With `since`, a file
    // another writer replaced after that stamp was taken is left as the
    // other wrote it, and the error says this save lost.
    void saveToFile(const QString& fileName, const common::FileStamp* since = nullptr) const;
    // The same to the file of that name as bytes (which need not be UTF-8);
    // `shown` names it in messages.
    void saveToFile(const std::filesystem::path& file, const QString& shown,
                    const common::FileStamp* since = nullptr) const;
    // The archive file as saveToFile would write it.
    QByteArray image() const { return buildImage(); }

private:
    ZipArchive() = default;
    struct Entry {
        QByteArray name;
        qint64 sourceIndex = -1;  // index in the loaded archive, -1 for new entries
        bool replaced = false;
        QByteArray bytes;         // content when replaced
        time_t mtime = 0;
        bool stored = false;      // kept uncompressed when unchanged and stored before
        // Where a loaded entry lies in the image, as its directory record says.
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint32 packedSize = 0;
        quint32 size = 0;
        quint32 localHeader = 0;
        bool prepacked = false;   // bytes are deflated already, crc and size set
    };
    QByteArray buildImage() const;
    class EntrySource;
    // An entry of the loaded archive unpacked and checked; pieceSize 0 gives
    // one piece.
    std::vector<QByteArray> unpack(const Entry& e, qsizetype pieceSize) const;
    [[noreturn]] static void fail(const QString& label, const QString& fileName, const Entry& e, const QString& what);

    QString fileName_;
    QString label_ = QStringLiteral("Library archive");
    QByteArray image_;       // the loaded archive file
    std::vector<Entry> entries_;
    quint64 entryLimit_ = kDefaultEntryLimit;
};

class TTemplate;
struct SUPData;
class TRorazodComp;
class TRorazodCustomList;

// The program's one open library archive and the operations the rest of the
// program calls on it. Load and store operations go through a transient
// support template, so a name missing from the archive falls back to a disk
// file of that name.
class TComponentLibrary {
public:
    // Closes any open archive, remembers the name, opens it; false on any
    // error, whose message OpenError() then gives.
    bool Open(const QString& fileName);
    // The same by the bytes of the file's name; `shown` names it.
    bool Open(const std::filesystem::path& file, const QString& shown);
    const QString& OpenError() const { return openError_; }
    void Close();
    bool IsOpen() const { return archive_ != nullptr; }
    ZipArchive* Archive() { return archive_.get(); }
    // The name last given to Open (kept when opening failed).
    const QString& FileName() const { return fileName_; }
    void ClearFileName() { fileName_.clear(); }

    // File-name part of every entry name, in archive order; empty when closed.
    QStringList List() const;
    // Deletes the entry called exactly `name` (letter case ignored) and writes
    // the archive back; reports failures in message boxes.
    bool DeleteSupport(UiServices& ui, const QString& name);

    bool LoadIconBitmap(UiServices& ui, IconRecord& buffer, const QString& name);
    bool LoadIcon(UiServices& ui, TRorazodIcon& icon, const QString& name);
    bool LoadImage(UiServices& ui, TRorazodImage& image, const QString& name);
    bool StoreIcon(UiServices& ui, const IconRecord& record, const QString& name);
    bool LoadHelp(UiServices& ui, const QString& name, QByteArray& help);
    bool StoreHelp(UiServices& ui, const QString& text, const QString& name);

    // Writes the support-file image `bytes` as the entry named by the
    // file-name part of `fileName` and saves the archive. Throws LibraryError.
    void StoreSupport(const QString& fileName, const QByteArray& bytes);

    // Folders searched for support files that are not found under their own
    // name: the program folder, then the folders the settings name for the
    // user's own components (never the whole search path of the shell).
    void SetSearchFolders(const QString& progDir, const QStringList& folders);
    const QString& ProgDir() const { return progDir_; }
    const QStringList& PathFolders() const { return pathFolders_; }

    // The disk file of a support file's name (LocateSupportFile over the
    // folders above), or an empty text. While a TSupportLookups lives each
    // name is looked for once: a project of many components of one kind
    // asks for the same file again and again.
    QString LocateSupport(const QString& fileName);

    // The data definitions of the archive's support file of that bare
    // name, or null when the archive holds none. While a TSupportLookups
    // lives each member is read once.
    std::shared_ptr<const std::vector<SUPData>> MemberData(const QString& bareName);

private:
    friend class TSupportLookups;
    std::unique_ptr<TTemplate> loadTemplate(UiServices& ui, const QString& name, bool& ok);

    std::unique_ptr<ZipArchive> archive_;
    QString fileName_;
    QString openError_;
    QString progDir_;
    QStringList pathFolders_;
    bool searchSet_ = false;
    int lookupScopes_ = 0;
    QHash<QString, QString> located_;
    QHash<QString, std::shared_ptr<const std::vector<SUPData>>> memberData_;
    friend TComponentLibrary& ComponentLibrary();
};

// Holds the program's support-file lookups for its lifetime (a project
// read, a run): a file added on disk meanwhile is seen by the next one.
class TSupportLookups {
public:
    TSupportLookups();
    ~TSupportLookups();
    TSupportLookups(const TSupportLookups&) = delete;
    TSupportLookups& operator=(const TSupportLookups&) = delete;
};

// The program-wide archive (`ComponentLibrary`).
TComponentLibrary& ComponentLibrary();

// Throws LibraryError when the archive file exists and is read-only: the
// shipped library is, and is never written in place.
void CheckLibraryWritable(const QString& fileName);

// Reads the archive `file` from disk (an empty one when it does not exist
// and `create` is set), lets `change` alter it and writes it back whole,
// holding the archive's folder against the other writers of the program
// all the while: two stores at once, from two programs, both keep their
// entries. A read-only archive is refused. Throws LibraryError; the file
// stays as it was on any failure.
// While another store holds the folder it waits at most `patience`, after
// telling `waiting` (when given) so; then it gives up with a LibraryError
// that names the archive. The window's stores wait a moment only, so the
// window never stops answering.
struct TStoreWait {
    std::chrono::milliseconds Patience{1000};
    std::function<void(const QString& notice)> Waiting;
};
void UpdateLibraryArchive(const std::filesystem::path& file, const QString& shown, bool create,
                          const std::function<void(ZipArchive&)>& change, const TStoreWait& wait = {});

// Each data item of `c` (a library member) that carries no kinds of its
// range's ends, as a project written before they had any, takes them from
// the library's definition of the same place and name, so that such a
// project is held to the ranges it was made with: the kinds where the item
// stored the definition's limits, limits and kinds where it stored no
// range (the library's earlier "any"). An item whose stored range differs
// keeps it.
void TakeLibraryRangeEnds(TRorazodComp& c);

// A project saved before a library member gained an item holds one item
// fewer for each of its components of that member. When a project is read,
// each item a component lacks takes its member's definition and default, as
// a component placed now starts with: left out, it would read 0 in the deck,
// the built-in run and the window. Only a component whose items are the
// first items of its member, name by name, is completed; one of another
// layout keeps what it has. Returns one line for each item taken, naming the
// component and the item, for the read's notice. `member` holds the
// member's item definitions, as its support file gives them.
QStringList TakeMemberDefaults(TRorazodComp& c, const std::vector<SUPData>& member);
// The same for every component of `list`, into groups, by the members the
// library archive holds.
QStringList TakeMemberDefaults(const TRorazodCustomList& list);
// The read's notice of what TakeMemberDefaults took; empty for no lines.
QString MemberDefaultsNotice(const QStringList& lines);

// The file-name part of a name that may carry a Windows or POSIX folder.
QString SupportBaseName(const QString& fileName);

// The routines by the names the rest of the program uses.
bool OpenComponentLibrary(const QString& fileName);
bool OpenComponentLibrary(const std::filesystem::path& file, const QString& shown);
void CloseComponentLibrary();
void ListComponentLibrary(QStringList& strings);
bool DeleteLibrarySupport(UiServices& ui, const QString& name);
bool LoadLibraryIconBitmap(UiServices& ui, IconRecord& buffer, const QString& name);
bool LoadLibraryIcon(UiServices& ui, TRorazodIcon& icon, const QString& name);
bool LoadLibraryImage(UiServices& ui, TRorazodImage& image, const QString& name);
bool StoreLibraryIcon(UiServices& ui, const IconRecord& record, const QString& name);
bool LoadLibraryHelp(UiServices& ui, const QString& name, QByteArray& help);
bool StoreLibraryHelp(UiServices& ui, const QString& text, const QString& name);

} // namespace rz
