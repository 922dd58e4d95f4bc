/*
 * Opens a plot file, takes its size once and checks each read against that size before touching
 * the stream. Reads come in two kinds: those that move the stream's position, for one thread at a
 * time, and positioned ones that several threads may share. Failures that end the reading go out
 * as PlotFileError with the file's name in front.
 */
#include "postproc/readers/PlotFile.h"

#include "postproc/readers/ReaderIo.h"

#include "common/FilePair.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace pp {

std::string rtrim(const std::string& s)
{
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

PlotFile::PlotFile(const std::string& name) : name_(name)
{
    // A run stopped between the two files of its pair is completed first, or
    // its plot file is not read beside a listing of another run.
    if (std::string why; !common::SettlePair(name, &why))
        throw PlotFileError(why);
    f_ = std::fopen(name.c_str(), "rb");
    struct stat st {};
    // Opening for reading can succeed on a directory or a pipe, whose size says nothing about what
    // can be read, so only regular files pass.
    if (!f_ || ::fstat(fileno(f_), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (f_)
            std::fclose(f_);
        f_ = nullptr;
        throw PlotFileError(name + ": cannot open the file for reading");
    }
    size_ = static_cast<std::int64_t>(st.st_size);
    // Positions in the file are 32-bit signed byte numbers.
    if (size_ > 2147483647)
        fail("the file is larger than a plot file can be: its format counts bytes in 32 bits, up to 2147483647, "
             "and this one holds " + std::to_string(size_) + " bytes");
}

PlotFile::~PlotFile()
{
    if (f_)
        std::fclose(f_);
}

bool PlotFile::readAt(std::int64_t offset, void* dst, std::size_t length)
{
    if (!fits(offset, static_cast<std::int64_t>(length)))
        return false;
    if (length == 0)
        return true;
    if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(dst, 1, length, f_) == length;
}

void PlotFile::readField(std::int64_t offset, void* dst, std::size_t length, const char* what)
{
    if (!readAt(offset, dst, length))
        fail(std::string("the file ends before its ") + what);
}

void PlotFile::readShared(std::int64_t offset, void* dst, std::size_t length, const char* what) const
{
    bool whole = fits(offset, static_cast<std::int64_t>(length));
    auto* p = static_cast<unsigned char*>(dst);
    while (whole && length > 0) {
        // pread may return fewer bytes than asked, so pointer, offset and length move on together
        // until nothing is left. An interrupted call is repeated; 0 means the file became shorter
        // after its size was taken.
        const ssize_t got = ::pread(fileno(f_), p, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            whole = false;
            break;
        }
        p += got;
        offset += got;
        length -= static_cast<std::size_t>(got);
    }
    if (!whole)
        fail(std::string("the file ends before its ") + what);
}

void PlotFile::fail(const std::string& what) const
{
    throw PlotFileError(name_ + ": " + what);
}

} // namespace pp
