// The component library archive: its directory and every entry, unpacked
// (stored, deflated or shrunk) and checked, whole and through the reader that
// unpacks an entry as it is read, which must give the same bytes and refuse
// the same entries; and an archive whose entries all read, written out and
// loaded again, gives the same names and bytes.
#include "model/ComponentLibrary.h"
#include "services/StreamReader.h"
#include "tests/fuzz/MemoryFile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The entry read through its device in small steps, or nothing when the
// device refuses it.
std::optional<QByteArray> readThroughDevice(const rz::ZipArchive& archive, int index)
{
    try {
        rz::TStreamReader d = archive.dataReader(index);
        QByteArray bytes;
        char step[777];
        for (qint64 n; (n = d.CopyAhead(step, sizeof step)) > 0;) {
            bytes.append(step, n);
            d.Skip(n, "entry");
            d.LetGoBehind();
        }
        d.Finish();
        return bytes;
    } catch (const rz::LibraryError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::MemoryFile file;
    file.set(data, size);
    std::unique_ptr<rz::ZipArchive> archive;
    try {
        archive = rz::ZipArchive::load(QString::fromStdString(file.path()));
    } catch (const rz::LibraryError&) {
        return 0;
    }
    std::vector<QByteArray> contents;
    for (int i = 0; i < archive->count(); ++i) {
        archive->indexOf(archive->name(i));
        std::optional<QByteArray> whole;
        try {
            whole = archive->data(i);
        } catch (const rz::LibraryError&) {
        }
        if (readThroughDevice(*archive, i) != whole)
            std::abort();
        if (whole)
            contents.push_back(*whole);
    }
    // A damaged entry stops the writer; the rest must come back as read.
    if (int(contents.size()) != archive->count())
        return 0;
    QByteArray written;
    try {
        written = archive->image();
    } catch (const rz::LibraryError&) {
        return 0;  // too many entries or too large for the format
    }
    std::unique_ptr<rz::ZipArchive> again = rz::ZipArchive::loadFromImage(written, archive->fileName());
    if (again->count() != archive->count())
        std::abort();
    for (int i = 0; i < archive->count(); ++i)
        if (again->rawName(i) != archive->rawName(i) || again->data(i) != contents[size_t(i)])
            std::abort();
    return 0;
}
