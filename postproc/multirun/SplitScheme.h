// What the six multi-run splitters share: the error they raise for a damaged
// input, the type codes of the run files' variable table, the two scratch
// streams of 8-byte points, the bookkeeping of the runs, and the writer of
// the run files (the C-LIKE PISA layout, also used by SAVE).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pp {

// A multi-run file that cannot be split; the message names the file and the
// record at fault. No run file has been written when it is thrown.
class SplitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry of a run file's variable table.
struct VariableEntry {
    std::string code = "   0";  // 4 characters, the digit last
    std::string name1 = "      ", name2 = "      ";
};

// Type codes from a variable's own description; "   0" stays for one that
// no rule classifies (its entry keeps its place so table and points agree).
std::string positionCode(std::int64_t i, std::int64_t nv, std::int64_t to);
// The name rules on name 1; `smCode` is the code of "SM-" names.
void applyNameRules(VariableEntry& e, char smCode);
// Each column number m of the pair list marks variable m - 1 as power ("   8"
// to "   6") or energy ("   9" to "   7"); numbers naming no variable change
// nothing.
void applyPowerRule(std::vector<VariableEntry>& table, const std::vector<std::int32_t>& pairs);

// Where a split's screen and log lines go.
struct SplitIo {
    std::ostream& screen;
    std::function<void(std::string_view)> log;  // one log line, or empty
    int nolog = 0;
    // The input's name as the user gave it: run-file names on the screen are
    // built from it.
    std::string shownAs;
    // Where run files are written; by default each goes whole or not at all
    // to its own name. Tests and the fuzz harness replace it.
    struct Output {
        virtual ~Output() = default;
        virtual void write(const void* data, std::size_t n) = 0;
        virtual void commit() = 0;
    };
    std::function<std::unique_ptr<Output>(const std::string& path)> open;
};

// Run k's file: the input's folder, the last component up to its first ".",
// "." and k in three digits below 1000 runs, four from 1000.
std::string runFileName(const std::string& input, int k, int nrun);

// A private temporary file of points (time and values, 8-byte reals each),
// gone when closed on every path.
class ScratchPoints {
public:
    explicit ScratchPoints(std::size_t reals);
    ~ScratchPoints();
    ScratchPoints(const ScratchPoints&) = delete;
    ScratchPoints& operator=(const ScratchPoints&) = delete;

    void append(const double* point);
    void rewind();
    // Drops every point (the stream is empty again).
    void clear();
    void read(double* point);
    std::int64_t count() const { return count_; }

private:
    std::FILE* f_ = nullptr;
    std::size_t bytes_;
    std::int64_t count_ = 0;
    std::vector<char> buffer_;
};

// The header values and table that the run files of one split share.
struct RunFilePlan {
    std::string time19;       // every run file's date text
    std::string laterTime19;  // runs 2 and on, when it differs (else empty)
    std::vector<VariableEntry> table;
    bool single = false;      // 4-byte reals and L4FULL 0
    bool echo = true;         // run-file names on the screen
};

// The PISA bytes before the points: the 80-byte header and the table.
std::string pisaHead(const std::string& time19, const std::vector<VariableEntry>& table, std::int64_t points,
                     double tlast, bool single);

// Points of run 1 in the first scratch stream, the own points of every later
// run one run after the other in the second.
class RunCollector {
public:
    explicit RunCollector(int nvar);

    int nvar() const { return nvar_; }
    std::vector<double>& point() { return point_; }

    // The point in point() becomes the next of run 1.
    void addToRun1();
    void clearRun1();
    // Starts the next later run; its points follow with addToLater().
    void beginLater(const std::string& file);
    void addToLater();
    // Gives up the later run begun last (its points stay unread in the stream).
    void dropLastLater();
    // Number (from 1) of run 1's first point at time t; 0 when none.
    std::int64_t firstRun1PointAt(double t);

    std::int64_t npts1() const { return run1_.count(); }
    int runs() const { return 1 + static_cast<int>(later_.size()); }
    std::int64_t ownPoints(int run) const { return later_[static_cast<std::size_t>(run - 2)].own; }

    // Every later run takes this many of run 1's leading points, whatever
    // its own count (the SALFORD rule); by default NPTS1 less its own count.
    void fixShared(std::int64_t shared) { fixedShared_ = shared; }

    // Writes run 1 and then every later run, each file whole, after checking
    // that none would replace the input and that every position fits its
    // 4-byte field.
    void writeRunFiles(const std::string& input, const RunFilePlan& plan, SplitIo& io);

private:
    struct Later {
        std::int64_t own = 0;
        double last = 0.0;
    };
    std::int64_t sharedOf(const Later& r) const;

    int nvar_;
    std::vector<double> point_;
    ScratchPoints run1_, later2_;
    double run1Last_ = 0.0;
    std::vector<Later> later_;
    std::int64_t fixedShared_ = -1;
};

// The most runs whose numbers fit four digits.
inline constexpr int kMaxRuns = 9999;

} // namespace pp
