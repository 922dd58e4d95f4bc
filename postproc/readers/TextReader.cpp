/*
 * Reads text plot files from memory and carries out the steps that text readers share. TextFile
 * loads the file once and hands out its lines as views, counting them for error messages.
 * TextReader's methods put variables, power entries and data steps into store_ and hdr_. finish
 * comes last: it logs the keys and counts, marks the power variables and then adopts the store.
 */
#include "postproc/readers/TextReader.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/readers/ReaderCommon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace pp {

TextFile::TextFile(const std::string& name) : name_(name)
{
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(name.c_str(), "rb"));
    struct stat st {};
    // Only a regular file has a size that tells how much to read, so folders and pipes are refused
    // along with names that cannot be opened.
    if (!f || ::fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode))
        throw PlotFileError(name + ": cannot open the file for reading");
    text_.resize(static_cast<std::size_t>(st.st_size));
    const std::size_t got = std::fread(text_.data(), 1, text_.size(), f.get());
    // A short read, from an error or a file that shrank since its size was taken, is refused, so
    // text_ never ends in unread zero bytes.
    if (got != text_.size())
        throw PlotFileError(name + ": the file cannot be read to its end");
}

// The view points into text_ and is not a copy. One '\r' before the newline is dropped, a last
// line without a newline is still returned, and a newline at the very end adds no empty line.
bool TextFile::next(std::string_view& line)
{
    if (pos_ >= text_.size())
        return false;
    const char* begin = text_.data() + pos_;
    const std::size_t left = text_.size() - pos_;
    const void* nl = std::memchr(begin, '\n', left);
    std::size_t len = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - begin) : left;
    pos_ += nl ? len + 1 : len;
    if (len > 0 && begin[len - 1] == '\r')
        --len;
    line = std::string_view(begin, len);
    ++line_;
    return true;
}

// True when the input still holds a value, or something that cannot be read as one. The test
// itself consumes an item of `in`.
bool TextFile::overRun(ListInput& in)
{
    try {
        std::string left;
        return in.read(left) == ListInput::Got::Value;
    } catch (const ListInputError&) {
        return true;
    }
}

// line_ is the number of the line last handed out, so the message points to the line being worked
// on.
void TextFile::fail(const std::string& what) const
{
    failAtLine(line_, what);
}

void TextFile::failAtLine(std::size_t line, const std::string& what) const
{
    throw PlotFileError(name_ + ": line " + std::to_string(line) + ": " + what);
}

// Any result but the end of the line counts as a number; text that cannot be read as one throws
// and gives false.
bool firstValueIsNumber(std::string_view line)
{
    ListInput in(line);
    double v = 0.0;
    try {
        return in.read(v) != ListInput::Got::End;
    } catch (const ListInputError&) {
        return false;
    }
}

std::string listErrorText(const ListInputError& e)
{
    return e.what();
}

void TextReader::log9(const char* label, long long value) const
{
    logLine(io_, hdr_, std::string(label) + fmtI(value, 9));
}

void TextReader::logKeys(int newpl4) const
{
    const std::pair<const char*, long long> lines[] = {
        {"NEWPL4=", newpl4},      {"L4FULL=", hdr_.L4FULL}, {"IHSPL4=", hdr_.IHSPL4}, {"MODHFS=", hdr_.MODHFS},
        {"JGABOR=", hdr_.JGABOR}, {"LSHOT1=", hdr_.LSHOT1}, {"NENERG=", hdr_.NENERG}, {"NPOWER=", hdr_.NPOWER}};
    for (const auto& [label, value] : lines)
        log9(label, value);
}

void TextReader::logCounts() const
{
    const std::pair<const char*, long long> lines[] = {{"I4    =", hdr_.NTYPE4}, {"I8    =", hdr_.NTYPE8},
                                                       {"I9    =", hdr_.NTYPE9}, {"NUMVAR=", hdr_.NUMVAR},
                                                       {"IMAX  =", hdr_.NPOINT}};
    for (const auto& [label, value] : lines)
        log9(label, value);
}

// Enters variable k, counted from 1, into the list of its type: if variable 3 is the first of type
// 4, LIST4[0] becomes 3 and NTYPE4 becomes 1. Types other than 4, 8 and 9 are stored as 0 and join
// no list.
void TextReader::enterType(int k, int type)
{
    const auto i = static_cast<std::size_t>(k - 1);
    switch (type) {
    case 4: store_.LIST4[static_cast<std::size_t>(hdr_.NTYPE4++)] = k; break;
    case 8: store_.LIST8[static_cast<std::size_t>(hdr_.NTYPE8++)] = k; break;
    case 9: store_.LIST9[static_cast<std::size_t>(hdr_.NTYPE9++)] = k; break;
    default: type = 0; break;
    }
    store_.VTYPE[i] = type;
}

// An entry is a variable number plus one, so 6 turns 5 into -5 in LIST8 or LIST9. The lists hold
// only positive numbers until this runs, so entries 0 and 1, which become -1 and 0, match nothing,
// and neither does a number in neither list.
void TextReader::markPower(const std::vector<int>& entries)
{
    if (entries.empty())
        return;
    std::vector<int> sorted;
    sorted.reserve(entries.size());
    for (const int e : entries)
        sorted.push_back(e - 1);
    std::sort(sorted.begin(), sorted.end());
    auto negate = [&](std::vector<int>& list, int count) {
        for (int i = 0; i < count; ++i) {
            int& e = list[static_cast<std::size_t>(i)];
            if (std::binary_search(sorted.begin(), sorted.end(), e))
                e = -e;
        }
    };
    negate(store_.LIST8, hdr_.NTYPE8);
    negate(store_.LIST9, hdr_.NTYPE9);
}

// Reads two entries for each unit of NPOWER from fields of five columns, up to 999 fields to a
// line. NPOWER 600 needs 1200 entries: 999 from the first line and 201 from the second, whose
// remainder is ignored.
std::vector<int> TextReader::readPowerColumns(int npower)
{
    std::vector<int> entries;
    if (npower < 0) {
        // A negative count takes its line and names nothing.
        std::string_view line;
        file_.next(line);
        return entries;
    }
    // A count of 0 wants nothing and takes no line, unlike a negative one.
    const std::size_t want = 2 * static_cast<std::size_t>(npower);
    // Each line holds at most 999 entries: a count that needs more lines than
    // the file has left is refused before anything is read for it.
    if ((want + 998) / 999 > file_.bytesLeft() + 1)
        file_.fail("the file ends before the " + std::to_string(want) + " power entries of NPOWER (" +
                   std::to_string(npower) + ")");
    // The cap keeps a huge count from reserving its full size before any entry is read; beyond it
    // the vector grows as needed.
    entries.reserve(std::min<std::size_t>(want, 1 << 20));
    std::string_view line;
    while (entries.size() < want) {
        if (!file_.next(line))
            file_.fail("the file ends after " + std::to_string(entries.size()) + " of the " + std::to_string(want) +
                       " power entries of NPOWER (" + std::to_string(npower) + ")");
        // Fields beyond the end of a line read as blanks, that is 0.
        for (std::size_t f = 0; f < 999 && entries.size() < want; ++f) {
            const std::size_t at = 5 * f;
            // substr throws when its start lies beyond the end, hence the test; a field cut off by
            // the end of the line is read from what is left.
            const std::string_view field = at < line.size() ? line.substr(at, 5) : std::string_view();
            try {
                entries.push_back(readFixedInt(field));
            } catch (const ListInputError&) {
                file_.fail("power entry " + std::to_string(entries.size() + 1) + " (columns " +
                           std::to_string(at + 1) + "-" + std::to_string(at + 5) + ") is no integer");
            }
        }
    }
    return entries;
}

void TextReader::multiRunLines(int runs) const
{
    std::ostream& c = io_.console;
    c << "\n\n"
      << "    It is a \"CONCATENATE MONTE CARLO PL4\" case.\n";
    // A negative count stands for a number of runs that is not known.
    if (runs < 0)
        c << "    It has more than one statistics simulations\n";
    else
        c << "    It has " << fmtI(runs, 5) << " statistics simulations\n";
    c << "    Use the command 54321 of Murvain to process it.\n"
      << "\n\n";
    c.flush();
    io_.pause(3.0);
}

// Each step is a time followed by `numvar` values. Steps are rows in the file but columns in the
// store, so value j of step i goes to element j * rows + i. hdr_.NPOINT must be set for the time
// range at the end.
void TextReader::readSteps(std::int64_t npoint, int numvar)
{
    allocatePoints(store_, npoint, numvar);
    double* const ydata = store_.YDATA.doubles().data();
    const std::size_t rows = static_cast<std::size_t>(npoint);
    const std::size_t nv = static_cast<std::size_t>(numvar);
    std::vector<double> step(nv + 1);
    for (std::size_t i = 0; i < rows; ++i) {
        // An empty value leaves the fresh store's element at 0.
        std::fill(step.begin(), step.end(), 0.0);
        file_.readValues(step.data(), step.size(), "data step " + std::to_string(i + 1));
        store_.TPOINT[i] = step[0];
        for (std::size_t j = 0; j < nv; ++j)
            ydata[j * rows + i] = step[j + 1];
        showProgress(io_, hdr_, static_cast<std::int64_t>(i) + 1);
    }
    finishProgress(io_, hdr_, static_cast<std::int64_t>(rows));
    setTimeRange();
}

// The marks must be made before adopt(), so that they are in the store it takes. A negative width
// leaves out the WIDTH line.
ReadOutcome TextReader::finish(int newpl4, long long width)
{
    logKeys(newpl4);
    logCounts();
    if (width >= 0)
        log9("WIDTH =", width);
    markPower(power_);
    return adopt();
}

// Takes the first and last time in file order. When the store has points, hdr_.NPOINT must lie
// between 1 and their number, because it picks the last one.
void TextReader::setTimeRange()
{
    if (store_.TPOINT.empty()) {
        hdr_.TMIN = hdr_.TMAX = 0.0;
        return;
    }
    hdr_.TMIN = store_.TPOINT.front();
    hdr_.TMAX = store_.TPOINT[static_cast<std::size_t>(hdr_.NPOINT) - 1];
}

} // namespace pp
