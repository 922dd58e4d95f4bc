// rz-lib list ARCHIVE | get ARCHIVE NAME | put ARCHIVE FILE
//   list: the entries of a library archive, one a line;
//   get:  an entry's bytes (name case ignored) to standard output;
//   put:  stores FILE under its bare name, creating the archive when missing.
// The archive is always written whole beside the old one and renamed over it.
// A read-only archive, as the shipped library is, is refused: put into a
// copy of it.
#include "common/Cp1252.h"
#include "model/ComponentLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <iostream>

using namespace rz;

namespace {

int usage()
{
    std::cerr << "usage: rz-lib list ARCHIVE | get ARCHIVE NAME | put ARCHIVE FILE\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string cmd = argv[1];
    const QString archive = QString::fromLocal8Bit(argv[2]);
    try {
        if (cmd == "list" && argc == 3) {
            auto za = ZipArchive::load(archive);
            for (int i = 0; i < za->count(); ++i)
                std::cout << za->name(i).toStdString() << "\n";
            return 0;
        }
        if (cmd == "get" && argc == 4) {
            auto za = ZipArchive::load(archive);
            const QString name = QString::fromLocal8Bit(argv[3]);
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
            QFile f(QString::fromLocal8Bit(argv[3]));
            if (!f.open(QIODevice::ReadOnly)) {
                std::cerr << "rz-lib: cannot open " << argv[3] << ": " << f.errorString().toStdString() << "\n";
                return 1;
            }
            const QByteArray data = f.readAll();
            CheckLibraryWritable(archive);
            auto za = QFileInfo::exists(archive) ? ZipArchive::load(archive) : ZipArchive::createEmpty(archive);
            const QString member = SupportBaseName(QString::fromLocal8Bit(argv[3]));
            int idx = za->indexOf(member);
            if (idx < 0)
                idx = za->add(QByteArray::fromStdString(common::utf8ToCp1252(member.toStdString())));
            za->setData(idx, data);
            za->saveToFile(archive);
            return 0;
        }
    } catch (const std::exception& ex) {
        std::cerr << "rz-lib: " << ex.what() << "\n";
        return 1;
    }
    return usage();
}
