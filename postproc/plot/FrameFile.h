// Frame files: one drawn plot kept as saveNN.bin in the working folder so
// that it can be listed (SHOW), deleted (BORRA) and drawn again. One reader
// and one writer of the layout serve all of them.
//
// Layout (little-endian, no record marks; n curves, p points):
//   int32 p, IFIRST, ILAST, n, IXY; texts SUPTIT 60, YLABEL 50, XYLABEL 60,
//   TITLE2 60, TITLE3 60, TITLE4 60 (370 bytes so far); n doubles FACT,
//   n doubles OFFS, n x 15 characters LEGEND, n int32 KPLOT; the limits: 2
//   doubles (one common window) or 2n doubles (lower and upper of each
//   curve); then p rows of the abscissa and the n values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace pp {

class Console;

constexpr int kMaxFrames = 99;
constexpr int kMaxFrameCurves = 20;
constexpr std::int64_t kFrameHeaderBytes = 370;

// "save01.bin" .. "save99.bin".
std::string frameFileName(int frame);

struct FrameHeader {
    int p = 0, IFIRST = 1, ILAST = 0, n = 0, IXY = 0;
    std::string SUPTIT, YLABEL, XYLABEL, TITLE2, TITLE3, TITLE4;
    std::vector<double> FACT, OFFS;
    std::vector<std::string> LEGEND;
    std::vector<int> KPLOT;
    // Two values for one common window, else a lower and upper pair per
    // curve; one curve has two either way.
    std::vector<double> limits;

    bool commonWindow() const { return limits.size() == 2; }
    std::int64_t dataOffset() const;
    std::int64_t fileSize() const;
};

// Writes the header and p rows: row i holds x[i] and column j's value
// cols[j][i]. Written whole or not at all; throws common::FileWriteError.
void writeFrame(const std::filesystem::path& path, const FrameHeader& h, const double* x,
                std::span<const double* const> cols);

// The outcome of reading a frame's header.
struct FrameRead {
    enum class Status { Missing, Damaged, Ok } status = Status::Missing;
    FrameHeader header;
    std::string problem; // one line for a damaged frame
};

// Reads and checks the header against the file's size: the counts must fit
// (p at least 1, n 1 to 20, 1 <= IFIRST <= ILAST <= p) and the size decides
// between the two forms of the limits.
FrameRead readFrameHeader(const std::filesystem::path& path);

// Reads the p rows of a checked frame: the abscissa into x[0..p) and curve j
// into cols[j][0..p). False when the file changed under the reader.
bool readFrameRows(const std::filesystem::path& path, const FrameHeader& h, double* x, std::span<double* const> cols);

// SHOW: every frame 1 .. nframe with its curves, or the Disabled line.
void SHOW(Console& con, int nolog, int ntype4, int ntype8, int nframe);

// KILL: asks for the frames to delete and deletes their files; `nframe` is
// lowered by LAST. `framelist` receives the numbers read (0 for a deleted one).
void BORRA(Console& con, std::string& line, int& nframe, std::span<int> framelist, int kfile);

} // namespace pp
