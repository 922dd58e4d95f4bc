#pragma once
// What the text curve-file readers share: the file held as lines, the
// free-format reads that go on over lines, the fresh store that is put in
// place only once the whole file has been read, and the key trailer's power
// marks and log lines.
#include "postproc/commands/list_input.h"
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pp {

// The date text of files that carry none.
inline constexpr const char* kNoDate = "00-XXX-00  00.00.00";

class TextFile {
public:
    // Throws PlotFileError naming the file when it cannot be opened.
    explicit TextFile(const std::string& name);

    const std::string& name() const { return name_; }

    // The next line without its line end; false at the end of the file.
    bool next(std::string_view& line);
    // Number (from 1) of the line last given; 0 before the first.
    std::size_t lineNo() const { return line_; }
    // Reading position, to step back to with seek (line numbers follow).
    std::pair<std::size_t, std::size_t> tell() const { return {pos_, line_}; }
    void seek(std::pair<std::size_t, std::size_t> at) { pos_ = at.first, line_ = at.second; }
    void rewind() { seek({0, 0}); }
    bool atEnd() const { return pos_ >= text_.size(); }
    std::size_t bytesLeft() const { return text_.size() - pos_; }

    // Throws PlotFileError: "name: line N: what" (the last line given).
    [[noreturn]] void fail(const std::string& what) const;
    [[noreturn]] void failAtLine(std::size_t line, const std::string& what) const;

    enum class Got { Full, Partial, Nothing };
    // One free-format read of n values that starts on the next line and goes
    // on over further lines while it needs values; what is left of its first
    // line is passed over. An empty value leaves its target as it was; a slash
    // ends the read. Nothing: the file ended before any line was taken;
    // Partial: it ended part way. A text where a number is needed throws
    // (naming the line and column). A read of a record, named by `what`
    // ("data step 3"), that runs on to further lines must end with its last
    // line: values left over there mean that its first line was short and the
    // records are out of step, which throws naming that line. Without `what`
    // the read is plain free format, which passes over such values.
    template <class T>
    Got readValues(T* out, std::size_t n, std::string_view what = {});

    // One record that stands on one line: the next line that is not blank
    // holds its n values (an empty value or a slash leaves the targets after
    // it as they were). A line with fewer throws naming it and `what`;
    // Nothing at the end of the file.
    template <class T>
    Got readLine(T* out, std::size_t n, std::string_view what);

private:
    // True when the line still holds a value after those the read took.
    static bool overRun(ListInput& in);

    std::string name_;
    std::string text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 0;
};

// One free-format value of a line held in memory, for the tests that decide
// what a line is: true when the first value reads as a number (or is empty).
bool firstValueIsNumber(std::string_view line);

// Index of the first of `keys` that the line contains, in the order given; -1
// when it holds none.
template <std::size_t N>
int findKey(std::string_view line, const char* const (&keys)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (line.find(keys[i]) != std::string_view::npos)
            return static_cast<int>(i);
    return -1;
}

// A readable message for a value of the line that is not what was needed.
std::string listErrorText(const ListInputError& e);

// The fresh header state and store of one read, put in place by adopt().
class TextReader {
protected:
    TextReader(SharedData& data, const ReaderIo& io, const std::string& path)
        : data_(data), io_(io), file_(path), hdr_(data.hdr)
    {
    }

    ReadOutcome adopt()
    {
        data_.hdr = std::move(hdr_);
        data_.curves = std::move(store_);
        return ReadOutcome::Read;
    }

    // Log line of a label and an integer in 9 columns, kept out while NOLOG is set.
    void log9(const char* label, long long value) const;
    // The trailer keys, then the counts, as the text readers close their log.
    void logKeys(int newpl4) const;
    void logCounts() const;

    // Enters variable k (from 1) of type 4, 8 or 9 in its list; other types
    // leave it in none with VTYPE 0.
    void enterType(int k, int type);

    // Power marks: entries count the time column as column 1; matching LIST8
    // (power) and LIST9 (energy) entries are negated.
    void markPower(const std::vector<int>& entries);

    // Reads 2 x NPOWER integers in columns of five, 999 to a line.
    std::vector<int> readPowerColumns(int npower);

    // The console lines about a file of several statistics runs: `runs` < 0
    // when a time going back told it, else the count its NENERG key gives.
    void multiRunLines(int runs) const;

    // Sizes TPOINT and YDATA for `npoint` steps and reads them from the
    // reading position: each step the time and `numvar` values, starting on a
    // new line. The counting pass has found every step whole. Then TMIN, TMAX.
    void readSteps(std::int64_t npoint, int numvar);

    // The closing log blocks (with "WIDTH =" when width >= 0), the power
    // marks, and the new store put in place.
    ReadOutcome finish(int newpl4, long long width);

    // TMIN and TMAX from the points kept (both 0 for a file without points).
    void setTimeRange();

    SharedData& data_;
    const ReaderIo& io_;
    TextFile file_;
    PlotHeader hdr_;
    CurveStore store_;
    std::vector<int> power_; // the trailer's power entries
};

// ---- implementation of the template ----

template <class T>
TextFile::Got TextFile::readValues(T* out, std::size_t n, std::string_view what)
{
    std::size_t got = 0;
    bool any = false;
    bool afterComma = false;
    std::size_t firstLine = 0;
    std::string_view line;
    while (got < n) {
        if (!next(line))
            return any ? Got::Partial : Got::Nothing;
        std::string_view rest = line;
        const bool continued = any;
        const std::size_t before = got;
        any = true;
        if (continued && !afterComma) {
            // The line end already separated the previous value: a leading
            // comma is that separator's own.
            std::size_t j = 0;
            while (j < rest.size() && (rest[j] == ' ' || rest[j] == '\t'))
                ++j;
            if (j < rest.size() && rest[j] == ',')
                rest.remove_prefix(j + 1);
        }
        ListInput in(rest, continued);
        try {
            while (got < n) {
                const ListInput::Got g = in.read(out[got]);
                if (g == ListInput::Got::End)
                    break;
                ++got;
            }
        } catch (const ListInputError& e) {
            fail(listErrorText(e));
        }
        if (got < n && in.slashSeen())
            return Got::Full;
        if (before == 0 && got > 0)
            firstLine = line_;
        if (!what.empty() && got == n && before > 0 && overRun(in))
            failAtLine(firstLine, std::string(what) + " starts on this line and runs on to line " +
                                      std::to_string(line_) + ", leaving values unread there: its own lines hold " +
                                      "fewer than the " + std::to_string(n) + " values it needs");
        // Blank lines keep the state of the line before them.
        const auto last = line.find_last_not_of(" \t");
        if (last != std::string_view::npos)
            afterComma = line[last] == ',';
    }
    return Got::Full;
}

template <class T>
TextFile::Got TextFile::readLine(T* out, std::size_t n, std::string_view what)
{
    std::string_view line;
    do {
        if (!next(line))
            return Got::Nothing;
    } while (line.find_first_not_of(" \t") == std::string_view::npos);
    std::size_t got = 0;
    try {
        ListInput in(line);
        while (got < n && in.read(out[got]) != ListInput::Got::End)
            ++got;
        if (got < n && in.slashSeen())
            return Got::Full;
    } catch (const ListInputError& e) {
        fail(listErrorText(e));
    }
    if (got < n)
        fail(std::string(what) + " holds " + std::to_string(got) + " of the " + std::to_string(n) +
             " values it needs on its line");
    return Got::Full;
}

} // namespace pp
