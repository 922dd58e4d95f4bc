// How the splitters read their input: binary files as a checked sequential
// byte stream, text files one line at a time, never the whole file at once.
#pragma once

#include "postproc/multirun/SplitScheme.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pp {

class BinaryInput {
public:
    // Throws SplitError when the file cannot be opened.
    explicit BinaryInput(const std::string& name);
    ~BinaryInput();
    BinaryInput(const BinaryInput&) = delete;
    BinaryInput& operator=(const BinaryInput&) = delete;

    const std::string& name() const { return name_; }
    std::int64_t size() const { return size_; }
    // 0-based position of the next byte.
    std::int64_t pos() const { return pos_; }
    std::int64_t left() const { return size_ - pos_; }
    void seek(std::int64_t pos);
    // Reads n bytes; false (nothing consumed) when fewer are left.
    bool tryRead(void* dst, std::size_t n);
    // As tryRead, but a short file is damage naming `what`.
    void read(void* dst, std::size_t n, const std::string& what);
    std::int32_t int32(const std::string& what);

    [[noreturn]] void fail(const std::string& what) const;

private:
    std::string name_;
    std::FILE* f_ = nullptr;
    std::int64_t size_ = 0, pos_ = 0;
    std::vector<char> buffer_;
};

// Values of n reals of `width` bytes at p, widened to double.
void decodeReals(const unsigned char* p, int width, std::size_t n, double* out);
std::int32_t decode32(const unsigned char* p);

class TextInput {
public:
    explicit TextInput(const std::string& name);
    ~TextInput();
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    const std::string& name() const { return name_; }
    std::int64_t size() const { return size_; }
    // The next line without its line end; false at the end of the file.
    bool next(std::string& line);
    // As next, but the end of the file is damage naming `what`.
    void line(std::string& line, const std::string& what);
    std::int64_t lineNo() const { return lineNo_; }
    void rewind();

    // "name: line N: what"
    [[noreturn]] void fail(const std::string& what) const;

private:
    std::string name_;
    std::FILE* f_ = nullptr;
    std::int64_t size_ = 0, lineNo_ = 0;
    std::vector<char> buffer_;
};

// The integer of fixed columns first..last (from 1) of a line, blanks ignored
// and an all-blank field 0; false when they hold no integer.
bool fixedInt(const std::string& line, std::size_t first, std::size_t last, std::int32_t& value);

} // namespace pp
