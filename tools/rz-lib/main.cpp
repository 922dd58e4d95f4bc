// rz-lib list ARCHIVE | get ARCHIVE NAME | put ARCHIVE FILE
//   list: the entries of a library archive, one a line;
//   get:  an entry's bytes (name case ignored) to standard output;
//   put:  stores FILE under its bare name, creating the archive when missing.
// The archive is always written whole beside the old one and renamed over it,
// while no other store of the program changes it. A read-only archive, as the
// shipped library is, is refused: put into a copy of it. File names are taken
// as the bytes given, which need not be UTF-8.
#include "common/Cp1252.h"
#include "model/ComponentLibrary.h"
#include "services/BoundedFile.h"
#include "tools/FileArgument.h"

#include <cstdio>
#include <iostream>
#include <memory>

using namespace rz;

namespace {

int usage()
{
    std::cerr << "usage: rz-lib list ARCHIVE | get ARCHIVE NAME | put ARCHIVE FILE\n";
    return 2;
}

std::unique_ptr<ZipArchive> loadArchive(const char* arg)
{
    try {
        return ZipArchive::loadFromImage(ReadBoundedFile(ArgumentPath(arg), kMaxLibraryArchiveBytes, "library archive"),
                                         ArgumentText(arg));
    } catch (const common::FileReadError& e) {
        throw LibraryError(e.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string cmd = argv[1];
    try {
        if (cmd == "list" && argc == 3) {
            auto za = loadArchive(argv[2]);
            if (za->count() == 0) {
                std::cerr << "rz-lib: " << argv[2] << " holds no entries\n";
                return 1;
            }
            for (int i = 0; i < za->count(); ++i)
                std::cout << za->name(i).toStdString() << "\n";
            return 0;
        }
        if (cmd == "get" && argc == 4) {
            auto za = loadArchive(argv[2]);
            const QString name = ArgumentText(argv[3]);
            const int idx = za->indexOf(SupportBaseName(name));
            if (idx < 0) {
                std::cerr << "rz-lib: " << argv[3] << " is not in " << argv[2] << "\n";
                return 1;
            }
            const QByteArray data = za->data(idx);
            std::fwrite(data.constData(), 1, size_t(data.size()), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (cmd == "put" && argc == 4) {
            // Read within what a support file can hold before the archive is
            // touched: an endless or oversized input changes nothing.
            QByteArray data;
            try {
                data = ReadBoundedFile(ArgumentPath(argv[3]), kMaxSupportFileBytes, "support file");
            } catch (const common::FileReadError& e) {
                std::cerr << "rz-lib: " << e.what() << "\n";
                return 1;
            }
            const QString member = SupportBaseName(ArgumentText(argv[3]));
            UpdateLibraryArchive(ArgumentPath(argv[2]), ArgumentText(argv[2]), true, [&](ZipArchive& za) {
                int idx = za.indexOf(member);
                if (idx < 0)
                    idx = za.add(QByteArray::fromStdString(common::utf8ToCp1252(member.toStdString())));
                za.setData(idx, data);
            }, TStoreWait{std::chrono::seconds(30), [](const QString& notice) {
                               std::cerr << "rz-lib: " << notice.toStdString() << std::endl;
                           }});
            return 0;
        }
    } catch (const std::exception& ex) {
        std::cerr << "rz-lib: " << ex.what() << "\n";
        return 1;
    }
    return usage();
}
