// The component library archive: its directory and every entry, unpacked
// (stored, deflated or shrunk) and checked.
#include "model/ComponentLibrary.h"
#include "tests/fuzz/MemoryFile.h"

#include <cstdint>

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
    for (int i = 0; i < archive->count(); ++i) {
        archive->indexOf(archive->name(i));
        try {
            archive->data(i);
        } catch (const rz::LibraryError&) {
        }
    }
    return 0;
}
