/*
 * Reads a formatted plot file whose header, name lists and index list stand in fixed columns,
 * followed by the data steps and a trailer of key lines. MODHFS decides how many values a step
 * holds but may stand behind the data, so the whole file is scanned for it first. The lists are
 * then read in file order, expand() and buildVariables() turn index pairs into named outputs, and
 * the steps are read twice, once to count and check them and once to store them. A time that runs
 * backwards or a nonzero NENERG ends the reading as ReadOutcome::MultiRun, without the call to
 * finish().
 */
#include "postproc/readers/Leef.h"

#include "postproc/readers/ReaderCommon.h"
#include "postproc/readers/TextReader.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace pp {

namespace {

constexpr int kNamesPerLine = 11;
constexpr int kIntsPerLine = 10;

// Column (from 0) of name j (from 0) of a name-list line.
std::size_t nameColumn(bool firstLine, int j)
{
    // Names are 7 columns apart, but the first line starts differently: its names begin at 0, 9,
    // 16 and so on, those of later lines at 1, 8, 15.
    if (firstLine)
        return j == 0 ? 0 : 9 + 7 * static_cast<std::size_t>(j - 1);
    return 1 + 7 * static_cast<std::size_t>(j);
}

// Columns [at, at + n) of a line, blank-padded where the line is short.
std::string columns(std::string_view line, std::size_t at, std::size_t n)
{
    // A start beyond the end of the line gives blanks, since substr would throw there.
    std::string s = at < line.size() ? std::string(line.substr(at, n)) : std::string();
    s.resize(n, ' ');
    return s;
}

// One object reads one file once; npoint_ and marker_ are not reset by run().
class FormattedReader : TextReader {
public:
    FormattedReader(SharedData& data, const ReaderIo& io) : TextReader(data, io, rtrim(data.FILENAME)) {}

    ReadOutcome run();

private:
    void scanModhfs();
    void readHeader();
    std::vector<std::string> readNames(int count, const char* what);
    std::vector<int> readInts(int count, const char* what);
    void expand();
    bool tableName(std::int64_t i, std::string& name) const;
    NameLists names() const { return {first_, second_, busnums_, ntot_, maxbus_}; }
    void buildVariables();
    bool countSteps();
    void fill();
    bool trailer();
    int keyValue(std::string_view text, std::size_t from, const char* key);

    std::int32_t ntot_ = 0, nv_ = 0, nc_ = 0, maxbus_ = 0, numbus_ = 0;
    std::string format_;
    // first_ holds MAXBUS names and second_ holds NTOT names.
    std::vector<std::string> first_, second_;
    std::vector<std::int32_t> busnums_, index_;
    // The third name of the first list is "SSOMIT". Such a file has one output for each index
    // pair, whatever MODHFS says.
    bool ssomit_ = false;
    // The number of neighbouring outputs that share one index pair, set by expand().
    int copies_ = 1;
    int numvar_ = 0;
    // NV scaled by copies_, the limit by which buildVariables() tells voltages from the other
    // outputs.
    std::int64_t vx_ = 0;
    std::pair<std::size_t, std::size_t> data_{};
    std::int64_t npoint_ = 0;
    // The data ended with the marker -9999 and not with the file, so fill() has one more step to
    // pass over.
    bool marker_ = false;
    // Kept because the range of MODHFS is checked in expand(), long after its line was read.
    std::size_t modhfsLine_ = 0;
};

ReadOutcome FormattedReader::run()
{
    // Nothing of an earlier file survives into this one; the trailer sets
    // what the file holds.
    hdr_.IHSPL4 = hdr_.MODHFS = hdr_.JGABOR = hdr_.NPOWER = hdr_.L4FULL = hdr_.LSHOT1 = hdr_.NENERG = 0;
    // Must run before expand(), which needs MODHFS to know the width of a data step.
    scanModhfs();
    readHeader();
    first_ = readNames(maxbus_, "first name list (MAXBUS)");
    ssomit_ = first_.size() >= 3 && first_[2] == "SSOMIT";
    second_ = readNames(ntot_, "second name list (NTOT)");
    // A negative NUMBUS means that the list takes no line at all, whereas 0 still takes one, as
    // readInts() reads a line before it looks at the count.
    if (numbus_ >= 0)
        busnums_ = readInts(numbus_, "bus-number list (NUMBUS)");
    index_ = readInts(nc_, "index list (NC)");
    expand();
    buildVariables();
    data_ = file_.tell();
    // The count comes before the log lines below, so a file found here to hold several runs does
    // not log its header.
    if (!countSteps())
        return ReadOutcome::MultiRun;

    logLine(io_, hdr_, "TIME19=" + hdr_.TIME19);
    const std::pair<const char*, long long> head[] = {
        {"NTOT  =", ntot_}, {"NV    =", nv_}, {"NC    =", nc_}, {"MAXBUS=", maxbus_}, {"NUMBUS=", numbus_}};
    for (const auto& [label, value] : head)
        log9(label, value);
    logLine(io_, hdr_, "FORMAT: " + format_.substr(0, 6));

    fill();
    io_.console << '\n';
    if (!trailer())
        return ReadOutcome::MultiRun;
    if (hdr_.NOLOG == 0)
        io_.console << '\n';
    io_.console.flush();
    return finish(ssomit_ ? 0 : 1, -1);
}

// Callers pass only the first 20 columns of the line, which is why the message speaks of column
// 21. A start beyond that text leaves an empty field, which fails as well.
int FormattedReader::keyValue(std::string_view text, std::size_t from, const char* key)
{
    int v = 0;
    const std::string_view field = from < text.size() ? text.substr(from) : std::string_view();
    try {
        ListInput in(field);
        if (in.read(v) == ListInput::Got::Value)
            return v;
    } catch (const ListInputError&) {
    }
    file_.fail(std::string("the key ") + key + " holds no integer before column 21");
}

// Goes through every line, so the last MODHFS with an equals sign in the first 20 columns decides.
// The file is then rewound for readHeader().
void FormattedReader::scanModhfs()
{
    std::string_view line;
    while (file_.next(line)) {
        const std::string_view head = line.substr(0, 20);
        if (head.find("MODHFS") == std::string_view::npos)
            continue;
        const auto eq = head.find('=');
        if (eq != std::string_view::npos) {
            hdr_.MODHFS = keyValue(head, eq + 1, "MODHFS");
            modhfsLine_ = file_.lineNo();
        }
    }
    file_.rewind();
}

void FormattedReader::readHeader()
{
    std::string_view line;
    if (!file_.next(line))
        file_.fail("the file ends before its header line");
    // Five counts of 8 columns follow the first 20, so they end at column 20 + 5 * 8 = 60.
    if (line.size() < 60)
        file_.fail("the header line ends at column " + std::to_string(line.size()) +
                   ", before its counts end at column 60");
    hdr_.TIME19 = columns(line, 1, 19);
    std::int32_t* fields[] = {&ntot_, &nv_, &nc_, &maxbus_, &numbus_};
    const char* names[] = {"NTOT", "NV", "NC", "MAXBUS", "NUMBUS"};
    for (int f = 0; f < 5; ++f) {
        // For MAXBUS, f = 3 gives 44, which is columns 45 to 52 counted from 1.
        const std::size_t at = 20 + 8 * static_cast<std::size_t>(f);
        try {
            *fields[f] = readFixedInt(line.substr(at, 8));
        } catch (const ListInputError&) {
            file_.fail(std::string("the header count ") + names[f] + " (columns " + std::to_string(at + 1) + "-" +
                       std::to_string(at + 8) + ") is no integer");
        }
    }
    // May lie beyond the end of an accepted line and is then blank. It is used only for the log;
    // the data is read without it.
    format_ = columns(line, 62, 7);
    if (ntot_ < 0)
        file_.fail(fieldValue("the name count NTOT", ntot_) + " is negative");
    if (maxbus_ < 0)
        file_.fail(fieldValue("the bus-name count MAXBUS", maxbus_) + " is negative");
    // The index list is used in pairs, so an odd count would leave the last output without its
    // second entry.
    if (nc_ < 0 || nc_ % 2 != 0)
        file_.fail(fieldValue("the index count NC", nc_) + " is not an even count");
    if (nv_ < 0 || nv_ > nc_)
        file_.fail(fieldValue("the voltage entries NV", nv_) + " are not 0 to NC (" + std::to_string(nc_) + ")");
}

// Reads at least one line, even for a count of 0, so an empty list still has its line in the file.
// 25 names take three lines, with 11, 11 and 3 names.
std::vector<std::string> FormattedReader::readNames(int count, const char* what)
{
    std::vector<std::string> names;
    std::string_view line;
    bool firstLine = true;
    do {
        if (!file_.next(line))
            file_.fail(std::string("the file ends inside the ") + what + " after " + std::to_string(names.size()) +
                       " of " + std::to_string(count) + " names");
        for (int j = 0; j < kNamesPerLine && static_cast<int>(names.size()) < count; ++j)
            names.push_back(columns(line, nameColumn(firstLine, j), 6));
        firstLine = false;
    } while (static_cast<int>(names.size()) < count);
    return names;
}

// Takes a line even for a count of 0, like readNames(). 25 entries take three lines, with 10, 10
// and 5 entries.
std::vector<int> FormattedReader::readInts(int count, const char* what)
{
    std::vector<int> v;
    std::string_view line;
    do {
        if (!file_.next(line))
            file_.fail(std::string("the file ends inside the ") + what + " after " + std::to_string(v.size()) +
                       " of " + std::to_string(count) + " entries");
        for (int j = 0; j < kIntsPerLine && static_cast<int>(v.size()) < count; ++j) {
            const std::size_t at = 8 * static_cast<std::size_t>(j);
            try {
                v.push_back(readFixedInt(at < line.size() ? line.substr(at, 8) : std::string_view()));
            } catch (const ListInputError&) {
                file_.fail(std::string("entry ") + std::to_string(v.size() + 1) + " of the " + what +
                           " (columns " + std::to_string(at + 1) + "-" + std::to_string(at + 8) +
                           ") is no integer");
            }
        }
    } while (static_cast<int>(v.size()) < count);
    return v;
}

void FormattedReader::expand()
{
    copies_ = 1;
    if (!ssomit_) {
        if (hdr_.MODHFS < 0 || hdr_.MODHFS > 3)
            file_.failAtLine(modhfsLine_, fieldValue("the frequency-scan form MODHFS", hdr_.MODHFS) + " is not 0 to 3");
        // Form 3 gives four outputs for each pair, forms 1 and 2 give two, and form 0 gives one.
        // With NC = 6 and form 3, three pairs make 12 outputs.
        copies_ = hdr_.MODHFS == 3 ? 4 : hdr_.MODHFS >= 1 ? 2 : 1;
    }
    // Computed in 64 bits so that the product cannot overflow before it is checked. The limit
    // INT_MAX - 1 leaves room for the time beside the outputs.
    const std::int64_t numvar = static_cast<std::int64_t>(nc_) / 2 * copies_;
    if (numvar > INT_MAX - 1)
        file_.fail("NC (" + std::to_string(nc_) + ") gives more outputs than a store can hold");
    numvar_ = static_cast<int>(numvar);
    vx_ = static_cast<std::int64_t>(nv_) * copies_;
    hdr_.NUMVAR = numvar_;
}

bool FormattedReader::tableName(std::int64_t i, std::string& name) const
{
    return names().entry(i, name);
}

void FormattedReader::buildVariables()
{
    allocateVariables(store_, numvar_);
    hdr_.NTYPE4 = hdr_.NTYPE8 = hdr_.NTYPE9 = 0;
    // Indices up to this sum refer to the name lists; larger ones refer to bus numbers.
    const std::int64_t listed = static_cast<std::int64_t>(ntot_) + maxbus_;
    for (int k = 1; k <= numvar_; ++k) {
        // With two copies, outputs 1 and 2 use pair 0, and outputs 3 and 4 use pair 1.
        const std::size_t pair = static_cast<std::size_t>((k - 1) / copies_);
        const std::int64_t a = index_[2 * pair];
        const std::int64_t b = index_[2 * pair + 1];
        std::string& b1 = store_.BUS1[static_cast<std::size_t>(k - 1)];
        std::string& b2 = store_.BUS2[static_cast<std::size_t>(k - 1)];
        bool ok;
        // Bus numbers apply only when both indices lie beyond the lists: with 50 listed names,
        // index 53 is bus-number entry 3. A pair with one index inside goes through tableName(),
        // where a second index of 0 means no second name.
        if (a > listed && b > listed)
            ok = names().byBusNumber(a - listed, b1) && names().byBusNumber(b - listed, b2);
        else
            ok = tableName(a, b1) && (b == 0 || tableName(b, b2));
        if (!ok)
            file_.fail("the index list (NC) names no name for output " + std::to_string(k) + " (" +
                       std::to_string(a) + ", " + std::to_string(b) + ")");
        if (b == 0)
            b2.assign(6, ' ');
        // Position of the output's first index in the list, as if the list were written out for
        // all copies. With NV = 4 and two copies the limit is 8: output 4 has position 7 and is a
        // voltage, output 5 has position 9 and gets type 9. A voltage is type 4 with one name and
        // type 8 with two.
        const std::int64_t p = 2 * static_cast<std::int64_t>(k) - 1;
        enterType(k, p > vx_ ? 9 : b == 0 ? 4 : 8);
    }
}

// Reads every step in full but keeps only its time, so that the store can be sized and a second
// run noticed before anything is stored.
bool FormattedReader::countSteps()
{
    std::vector<double> step(static_cast<std::size_t>(numvar_) + 1);
    // Low enough for the first time of a recording to pass the order test.
    double previous = -1.0e9;
    for (;;) {
        const auto at = file_.tell();
        const TextFile::Got g = file_.readValues(step.data(), step.size(), "data step " + std::to_string(npoint_ + 1));
        if (g == TextFile::Got::Nothing)
            break;
        // Reports the line where the broken step begins, not the end of the file where the reading
        // stopped.
        if (g == TextFile::Got::Partial)
            file_.failAtLine(at.second + 1, "the file ends inside data step " + std::to_string(npoint_ + 1));
        // Must come before the order test, because -9999 lies below the times before it and would
        // pass for a new run.
        if (step[0] == -9999.0) {
            marker_ = true;
            break;
        }
        // Equal times are accepted; only a step back, such as 0.02 after 0.05, means that another
        // run begins.
        if (step[0] < previous) {
            multiRunLines(-1);
            return false;
        }
        previous = step[0];
        ++npoint_;
    }
    // The count is kept in 64 bits and checked here, before it is narrowed for the header.
    if (npoint_ > INT_MAX)
        file_.fail("more data steps than a store can hold");
    hdr_.NPOINT = static_cast<int>(npoint_);
    return true;
}

void FormattedReader::fill()
{
    file_.seek(data_);
    readSteps(npoint_, numvar_);
    // Reads the marker's step and drops it, so that trailer() starts behind it and does not print
    // it as a comment.
    if (marker_) {
        std::vector<double> step(static_cast<std::size_t>(numvar_) + 1);
        file_.readValues(step.data(), step.size());
    }
}

bool FormattedReader::trailer()
{
    // Runs parallel to targets; the tests on key below use positions 1, 4 and 6 and must follow
    // any change of order.
    static constexpr const char* keys[] = {"IHSPL4", "MODHFS", "JGABOR", "L4FULL", "NENERG", "LSHOT1", "NPOWER"};
    int* targets[] = {&hdr_.IHSPL4, &hdr_.MODHFS, &hdr_.JGABOR, &hdr_.L4FULL,
                      &hdr_.NENERG, &hdr_.LSHOT1, &hdr_.NPOWER};
    std::string_view whole;
    while (file_.next(whole)) {
        const std::string_view line = whole.substr(0, 80);
        const int key = findKey(line, keys);
        const auto eq = line.find('=');
        // Without both a known key and an equals sign the line is a comment. It is shown from its
        // fourth column on, unless it contains NEWPL4.
        if (key < 0 || eq == std::string_view::npos) {
            if (line.find("NEWPL4") == std::string_view::npos)
                io_.console << "COMMENT: " << rtrim(std::string(line.size() > 3 ? line.substr(3) : "")) << '\n';
            continue;
        }
        // Only the first 20 columns count, so an equals sign beyond them leaves no value and
        // fails.
        const int value = keyValue(line.substr(0, 20), eq + 1, keys[key]);
        *targets[key] = value;
        // The outputs were already laid out from the value scanModhfs() found; here it only enters
        // the header again. SSOMIT files are exempt from the range, as in expand().
        if (key == 1 && (value < 0 || value > 3) && !ssomit_)
            file_.fail(fieldValue("the frequency-scan form MODHFS", value) + " is not 0 to 3");
        // A nonzero NENERG marks a file of several runs, so the steps stored so far are given up
        // and the rest of the trailer is not read.
        if (key == 4 && value != 0) {
            multiRunLines(value);
            return false;
        }
        if (key == 6 && value != 0)
            power_ = readPowerColumns(value);
    }
    return true;
}

} // namespace

ReadOutcome LEEF(SharedData& data, const ReaderIo& io)
{
    FormattedReader reader(data, io);
    return reader.run();
}

} // namespace pp
