/*
 * Reads a whole file into a QByteArray through a POSIX descriptor. Both public overloads reduce
 * the name to native bytes and a printable form for messages, then share one reader, which opens
 * the file, asks its size, reads up to the limit and closes it again.
 */
#include "services/BoundedFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace rz {

namespace {

QByteArray readNamed(const QByteArray& nativeName, const std::string& shown, std::uint64_t limit,
                     std::string_view what)
{
    const int fd = ::open(nativeName.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw common::FileReadError("Cannot open " + shown + ": " + std::strerror(errno));
    QByteArray bytes;
    try {
        const long long size = common::detail::RegularSize(fd, shown);
        // The size only serves to save regrowth: one of 0 or above the limit reserves nothing, and
        // the limit itself is left to the read below.
        if (size > 0 && std::uint64_t(size) <= limit)
            bytes.reserve(qsizetype(size));
        common::ReadBoundedDescriptor(fd, limit, shown, what,
                                      [&bytes](const char* data, std::size_t n) { bytes.append(data, qsizetype(n)); });
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return bytes;
}

} // namespace

QByteArray ReadBoundedFile(const QString& fileName, std::uint64_t limit, std::string_view what)
{
    return readNamed(QFile::encodeName(fileName), fileName.toStdString(), limit, what);
}

QByteArray ReadBoundedFile(const std::filesystem::path& path, std::uint64_t limit, std::string_view what)
{
    return readNamed(QByteArray::fromStdString(path.native()), path.string(), limit, what);
}

} // namespace rz
