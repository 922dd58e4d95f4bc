// Byte-stream and text forms of the vector and matrix values.
//
// Stream layout (little-endian, no header, no padding): a vector is Count
// (int32), the complex flag (one byte), the real parts and, when complex, the
// imaginary parts; a matrix is Rows, Cols (int32 each), the flag, then the real
// parts row by row and the imaginary parts row by row. Stored data may be
// hostile, so every count is checked against the bytes that are left before
// anything is allocated, and a value is replaced only after a complete read.
#include "numerics/VectorMatrix.h"

#include "common/AtomicFile.h"
#include "numerics/NumberText.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

namespace rz {
namespace {

void putInt32(std::ostream& s, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    const char b[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                       static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
    s.write(b, 4);
}

void putDoubles(std::ostream& s, const TDoubleVector& values, size_t count) {
    std::string buf(count * 8, '\0');
    for (size_t i = 0; i < count; ++i) {
        const uint64_t u = std::bit_cast<uint64_t>(values[i]);
        for (int k = 0; k < 8; ++k)
            buf[i * 8 + k] = static_cast<char>((u >> (8 * k)) & 0xFF);
    }
    s.write(buf.data(), static_cast<std::streamsize>(buf.size()));
}

// Bytes from the read position to the end, when the stream can tell.
std::optional<uint64_t> bytesLeft(std::istream& s) {
    const auto pos = s.tellg();
    if (pos < 0) {
        s.clear(s.rdstate() & ~std::ios::failbit);
        return std::nullopt;
    }
    s.seekg(0, std::ios::end);
    const auto end = s.tellg();
    s.seekg(pos);
    if (end < 0 || !s) {
        s.clear();
        s.seekg(pos);
        return std::nullopt;
    }
    return static_cast<uint64_t>(end - pos);
}

void readExact(std::istream& s, char* dst, size_t n, const char* what) {
    s.read(dst, static_cast<std::streamsize>(n));
    if (static_cast<size_t>(s.gcount()) != n)
        throw ENumericStreamError(std::string("stored data ends inside the ") + what);
}

int32_t getInt32(std::istream& s, const char* what) {
    unsigned char b[4];
    readExact(s, reinterpret_cast<char*>(b), 4, what);
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

bool getFlag(std::istream& s) {
    char b = 0;
    readExact(s, &b, 1, "complex flag");
    return b != 0;
}

// Reads `count` doubles in slices, so that a stream that cannot tell its
// length still never makes us allocate more than it actually delivers.
void getDoubles(std::istream& s, size_t count, TDoubleVector& out, const char* what) {
    constexpr size_t kSlice = 4096;
    out.clear();
    std::string buf;
    while (out.size() < count) {
        const size_t n = std::min(kSlice, count - out.size());
        buf.resize(n * 8);
        readExact(s, buf.data(), buf.size(), what);
        for (size_t i = 0; i < n; ++i) {
            uint64_t u = 0;
            for (int k = 0; k < 8; ++k)
                u |= uint64_t(static_cast<unsigned char>(buf[i * 8 + k])) << (8 * k);
            out.push_back(std::bit_cast<double>(u));
        }
    }
}

// `values` doubles must still follow; compared by division so that no product
// of hostile sizes can overflow.
void checkLeft(std::istream& s, uint64_t values, const char* what) {
    const auto left = bytesLeft(s);
    if (left && values > *left / 8) {
        throw ENumericStreamError(std::string("stored ") + what + " announces " + std::to_string(values)
                                  + " values but only " + std::to_string(*left) + " bytes are left");
    }
}

// Lines of an existing text file; a file that cannot be read counts as empty.
std::vector<std::string> readLines(const std::filesystem::path& fileName) {
    std::vector<std::string> lines;
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return lines;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

void writeLines(const std::filesystem::path& fileName, bool append, const std::vector<std::string>& added) {
    std::vector<std::string> lines;
    if (append)
        lines = readLines(fileName);
    lines.insert(lines.end(), added.begin(), added.end());
    std::string text;
    for (const auto& l : lines) {
        text += l;
        text += "\r\n";
    }
    common::writeFileAtomically(fileName, text);
}

std::string joinNumbers(const TDoubleVector& v, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            out.push_back(',');
        out += numtext::General15(v[i]);
    }
    return out;
}

std::string matrixLine(const char* head, const TDoubleMatrix& m, int32_t rows, int32_t cols) {
    std::string out = head;
    for (int32_t r = 0; r < rows; ++r) {
        if (r > 0)
            out.push_back(';');
        out += joinNumbers(m[r], static_cast<size_t>(cols));
    }
    return out + "];";
}

} // namespace

void Vector::SaveToStream(std::ostream& s) const {
    putInt32(s, Count);
    const char flag = IsComplex ? 1 : 0;
    s.write(&flag, 1);
    if (Count > 0) {
        putDoubles(s, Re, static_cast<size_t>(Count));
        if (IsComplex)
            putDoubles(s, Im, static_cast<size_t>(Count));
    }
}

void Vector::LoadFromStream(std::istream& s) {
    const int32_t count = getInt32(s, "vector size");
    const bool complex = getFlag(s);
    if (count < 0)
        throw ENumericStreamError("stored vector has a negative size (" + std::to_string(count) + ")");
    const uint64_t values = uint64_t(count) * (complex ? 2 : 1);
    checkLeft(s, values, "vector");
    Vector v;
    getDoubles(s, static_cast<size_t>(count), v.Re, "vector's real parts");
    if (complex)
        getDoubles(s, static_cast<size_t>(count), v.Im, "vector's imaginary parts");
    v.Count = count;
    v.IsComplex = complex;
    Count = v.Count;
    IsComplex = v.IsComplex;
    Re.swap(v.Re);
    Im.swap(v.Im);
}

void Vector::SaveToFile(const std::filesystem::path& fileName, bool append) const {
    std::vector<std::string> lines;
    lines.push_back("Re=[" + joinNumbers(Re, static_cast<size_t>(Count)) + "];");
    if (IsComplex)
        lines.push_back("Im=[" + joinNumbers(Im, static_cast<size_t>(Count)) + "];");
    writeLines(fileName, append, lines);
}

void Matrix::SaveToStream(std::ostream& s) const {
    putInt32(s, Rows);
    putInt32(s, Cols);
    const char flag = IsComplex ? 1 : 0;
    s.write(&flag, 1);
    if (Rows > 0 && Cols > 0) {
        for (int32_t r = 0; r < Rows; ++r)
            putDoubles(s, Re[r], static_cast<size_t>(Cols));
        if (IsComplex)
            for (int32_t r = 0; r < Rows; ++r)
                putDoubles(s, Im[r], static_cast<size_t>(Cols));
    }
}

void Matrix::LoadFromStream(std::istream& s) {
    const int32_t rows = getInt32(s, "matrix row count");
    const int32_t cols = getInt32(s, "matrix column count");
    const bool complex = getFlag(s);
    if (rows < 0 || cols < 0) {
        throw ENumericStreamError("stored matrix has a negative size (" + std::to_string(rows) + " x "
                                  + std::to_string(cols) + ")");
    }
    const uint64_t elements = uint64_t(rows) * uint64_t(cols);
    if (elements == 0) {
        // No values follow; the loaded matrix is empty whatever the header
        // said, so that sizes and arrays always agree.
        Rows = 0;
        Cols = 0;
        IsComplex = complex;
        Re.clear();
        Im.clear();
        return;
    }
    if (elements > std::numeric_limits<uint64_t>::max() / 2)
        throw ENumericStreamError("stored matrix is too large");
    checkLeft(s, elements * (complex ? 2 : 1), "matrix");
    // Rows are added as they arrive, so a stream that cannot tell its length
    // still bounds what we allocate.
    auto readPart = [&](TDoubleMatrix& part, const char* what) {
        for (int32_t r = 0; r < rows; ++r) {
            TDoubleVector row;
            getDoubles(s, static_cast<size_t>(cols), row, what);
            part.push_back(std::move(row));
        }
    };
    TDoubleMatrix re;
    TDoubleMatrix im;
    readPart(re, "matrix's real parts");
    if (complex)
        readPart(im, "matrix's imaginary parts");
    Rows = rows;
    Cols = cols;
    IsComplex = complex;
    Re.swap(re);
    if (complex)
        Im.swap(im);
}

void Matrix::SaveToFile(const std::filesystem::path& fileName, bool append) const {
    std::vector<std::string> lines;
    lines.push_back(matrixLine("Re=[", Re, Rows, Cols));
    if (IsComplex)
        lines.push_back(matrixLine("Im=[", Im, Rows, Cols));
    writeLines(fileName, append, lines);
}

} // namespace rz
