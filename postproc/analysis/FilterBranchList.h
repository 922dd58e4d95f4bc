// The branch-list file of a filter design (filterNN.dat): a ruler, the
// header line with the reference reactance, frequencies, plot range and the
// node names, a second ruler, one line per branch and "END". Numbers stand
// in 10-column fields.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pp {

// A field that is no number, or a list that ends before its header line.
class BranchListError : public std::runtime_error {
public:
    BranchListError(const std::string& msg, int line, int column)
        : std::runtime_error(msg + " at line " + std::to_string(line) + ", column " + std::to_string(column)),
          line_(line), column_(column) {}
    int line() const { return line_; }
    int column() const { return column_; }

private:
    int line_, column_;
};

struct BranchLine {
    double R = 0, F0 = 0, Foo = 0; // ohm, Hz, Hz
};

struct BranchList {
    bool closed = false; // the first line is a closing word: nothing to design
    double REAC = 0, FREAC = 0, FREF = 0, FMIN = 0, FMAX = 0, ANP = 0;
    std::string BUS1, BUS2; // 6 characters each
    // Branch lines as the design reads them: at most 22, up to the first one
    // with a negative resistance or a parallel resonance at or below 0, or
    // up to "END" or the end of the text.
    std::vector<BranchLine> branches;
};

constexpr int kMaxFilterBranches = 22;

// True for a line that begins with exactly one of FIN, fin, END, end and
// holds none of the others.
bool closingLine(std::string_view line);

// Throws BranchListError.
BranchList readBranchList(std::string_view text);

} // namespace pp
