/*
 * Reads split input through buffered stdio, keeping its own position so that errors can say where
 * the damage is. BinaryInput tracks a byte offset and the size found at opening; read() and
 * int32() build on tryRead(), which tests the bytes left before touching the file. TextInput hands
 * out lines through next(), with line() turning an early end into an error. Failures surface as
 * SplitError with the file name in front.
 */
#include "postproc/multirun/SplitInput.h"

#include "postproc/commands/list_input.h"
#include "postproc/readers/PlotFile.h"

#include <cstring>
#include <sys/stat.h>

namespace pp {

namespace {

std::FILE* openRegular(const std::string& name, std::int64_t& size)
{
    std::FILE* f = std::fopen(name.c_str(), "rb");
    struct stat st {};
    // fopen can succeed on a directory, so the file type is tested too; the stream is closed
    // before the throw because no object owns it yet.
    if (!f || ::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (f)
            std::fclose(f);
        throw SplitError(name + ": cannot open the file for reading");
    }
    size = static_cast<std::int64_t>(st.st_size);
    return f;
}

} // namespace

BinaryInput::BinaryInput(const std::string& name) : name_(name)
{
    f_ = openRegular(name, size_);
    buffer_.resize(1 << 20);
    // setvbuf has to come before the first read, and buffer_ must outlive the stream; the
    // destructor body closes f_ before the members go.
    std::setvbuf(f_, buffer_.data(), _IOFBF, buffer_.size());
}

BinaryInput::~BinaryInput()
{
    std::fclose(f_);
}

void BinaryInput::seek(std::int64_t pos)
{
    if (pos == pos_)
        return;
    // The end itself (pos equal to size_) is a legal target, with 0 bytes left; messages count
    // bytes from 1, so offset 80 is reported as 81.
    if (pos < 0 || pos > size_ || std::fseek(f_, static_cast<long>(pos), SEEK_SET) != 0)
        fail("position " + std::to_string(pos + 1) + " lies outside the file");
    pos_ = pos;
}

bool BinaryInput::tryRead(void* dst, std::size_t n)
{
    // Comparing with the bytes left avoids a partial read: with 3 left, a request for 4 returns
    // false and pos_ stays. A read error inside the known size throws instead.
    if (static_cast<std::int64_t>(n) > size_ - pos_)
        return false;
    if (n > 0 && std::fread(dst, 1, n, f_) != n)
        fail("the file cannot be read at byte " + std::to_string(pos_ + 1));
    pos_ += static_cast<std::int64_t>(n);
    return true;
}

void BinaryInput::read(void* dst, std::size_t n, const std::string& what)
{
    if (!tryRead(dst, n))
        fail("the file ends inside " + what + " (byte " + std::to_string(pos_ + 1) + ")");
}

std::int32_t BinaryInput::int32(const std::string& what)
{
    unsigned char b[4];
    read(b, 4, what);
    return le32(b);
}

void BinaryInput::fail(const std::string& what) const
{
    throw SplitError(name_ + ": " + what);
}

void decodeReals(const unsigned char* p, int width, std::size_t n, double* out)
{
    // Any width other than 8 is taken as 4, so callers must settle the width beforehand.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = width == 8 ? lef64(p + 8 * i) : static_cast<double>(lef32(p + 4 * i));
}

std::int32_t decode32(const unsigned char* p)
{
    return le32(p);
}

TextInput::TextInput(const std::string& name) : name_(name)
{
    f_ = openRegular(name, size_);
    buffer_.resize(1 << 20);
    std::setvbuf(f_, buffer_.data(), _IOFBF, buffer_.size());
}

TextInput::~TextInput()
{
    std::fclose(f_);
}

bool TextInput::next(std::string& line)
{
    line.clear();
    int c = std::getc(f_);
    // Only an end before the first character means no line; a last line without a newline is still
    // returned, and an empty line gives true.
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n') {
        line.push_back(static_cast<char>(c));
        c = std::getc(f_);
    }
    // Drops one carriage return, so lines ending in CR LF read like those ending in LF.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    ++lineNo_;
    return true;
}

void TextInput::line(std::string& line, const std::string& what)
{
    if (!next(line))
        throw SplitError(name_ + ": the file ends before " + what + " (after line " + std::to_string(lineNo_) +
                         ")");
}

void TextInput::rewind()
{
    // Also clears the end-of-file state, so a file read to its end can be read again.
    std::rewind(f_);
    lineNo_ = 0;
}

void TextInput::fail(const std::string& what) const
{
    throw SplitError(name_ + ": line " + std::to_string(lineNo_) + ": " + what);
}

bool fixedInt(const std::string& line, std::size_t first, std::size_t last, std::int32_t& value)
{
    // Columns 5 to 8 become substr(4, 4); a line ending inside the field gives a shorter piece,
    // and the test keeps substr from throwing when the line ends before it. On failure value is
    // left unchanged.
    std::string field = first <= line.size() ? line.substr(first - 1, last - first + 1) : std::string();
    try {
        value = readFixedInt(field);
    } catch (const ListInputError&) {
        return false;
    }
    return true;
}

} // namespace pp
