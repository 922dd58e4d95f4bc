/*
 * Reads a PSS curve file in two passes over its time steps. LEEPSS checks that the named file
 * exists and runs one reader; header() takes the channel count and names, a first pass counts the
 * steps up to the end record, and a second pass from the remembered position fills a store
 * allocated to exactly that size. stepRecord and readChannels must alternate, since each continues
 * where the other stopped. Afterwards the names are sorted into variable types and adopt() puts
 * the result in place.
 */
#include "postproc/readers/Leepss.h"

#include "postproc/readers/ReaderCommon.h"
#include "postproc/readers/TextReader.h"

#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <vector>

namespace pp {

namespace {

constexpr std::size_t kGroup = 10;
constexpr std::size_t kNameField = 32;

struct ChannelKind {
    int type = 0;       // 4, 8 or 9; 0 when the field names no kind
    bool power = false; // a power (type 8) or an energy (type 9)
};

// The kind a PSS file written by the program's export gives a channel: a
// word at the end of its 32-character field, the node names in front and
// blanks between ("BUSA" ... "V-node", "BUSA  BUSB" ... "I-branch"). Any
// other field is a name of its own, of no kind.
ChannelKind kindOf(const std::string& field)
{
    // The word must end the 32-character field, and only blanks may lie between the name columns
    // and the word. "I-branch" has 8 characters and so starts at column 24, counted from 0;
    // columns 12 to 23 must be blank, and a letter at column 15 makes the whole field a plain
    // name.
    static const struct {
        const char* word;
        std::size_t names; // characters of names in front
        ChannelKind kind;
    } words[] = {{"V-node", 6, {4, false}},
                 {"V-branch", 12, {8, false}},
                 {"P-branch", 12, {8, true}},
                 {"I-branch", 12, {9, false}},
                 {"E-branch", 12, {9, true}}};
    for (const auto& w : words) {
        // The comparison relies on fields of full length, which header() ensures by padding; at a
        // position beyond the end of a shorter string, compare would throw.
        const std::size_t len = std::char_traits<char>::length(w.word);
        const std::size_t at = kNameField - len;
        if (field.compare(at, len, w.word) == 0 &&
            field.find_first_not_of(' ', w.names) == at)
            return w.kind;
    }
    return {};
}

class PssReader : TextReader {
public:
    PssReader(SharedData& data, const ReaderIo& io, const std::string& path) : TextReader(data, io, path) {}

    ReadOutcome run();

private:
    void header();
    // Reads one step record; false at the end record.
    bool stepRecord(float& time);
    void readChannels(double* values);

    int numvar_ = 0;
    std::vector<std::string> names_;
    std::pair<std::size_t, std::size_t> data_{};
    std::int64_t npoint_ = 0;
};

ReadOutcome PssReader::run()
{
    header();
    data_ = file_.tell();
    std::vector<double> values(static_cast<std::size_t>(numvar_));
    float time = 0.0f;
    // This pass keeps no values. It finds the number of steps and meets every short record before
    // the store is allocated.
    while (stepRecord(time)) {
        readChannels(values.data());
        ++npoint_;
    }
    // NPOINT is an int, so a larger count could not be stored in it.
    if (npoint_ > INT_MAX)
        file_.fail("more time steps than a store can hold");

    file_.seek(data_);
    allocateVariables(store_, numvar_);
    allocatePoints(store_, npoint_, numvar_);
    double* const ydata = store_.YDATA.doubles().data();
    const std::size_t rows = static_cast<std::size_t>(npoint_);
    for (std::size_t j = 0; j < rows; ++j) {
        stepRecord(time);
        // Times are stored without their sign.
        store_.TPOINT[j] = std::fabs(static_cast<double>(time));
        // Cleared for each step, so that an item readValues might leave unset becomes 0 and not
        // the value of the step before.
        std::fill(values.begin(), values.end(), 0.0);
        readChannels(values.data());
        // YDATA holds one channel after another, each with all its steps. With 3 steps, the last
        // step (j = 2) of the second channel (c = 1) goes to element 1 * 3 + 2 = 5.
        for (std::size_t c = 0; c < values.size(); ++c)
            ydata[c * rows + j] = values[c];
    }
    hdr_.NPOINT = static_cast<int>(npoint_);
    hdr_.NUMVAR = numvar_;
    hdr_.NTYPE4 = hdr_.NTYPE8 = hdr_.NTYPE9 = 0;
    std::vector<int> marks;
    for (int i = 1; i <= numvar_; ++i) {
        const std::string& field = names_[static_cast<std::size_t>(i - 1)];
        const std::size_t k = static_cast<std::size_t>(i - 1);
        const ChannelKind kind = kindOf(field);
        // A field without a kind becomes a type 9 variable under the first name PSS, and only its
        // first six characters survive as the second name.
        if (kind.type == 0) {
            store_.BUS1[k] = "PSS   ";
            store_.BUS2[k] = field.substr(0, 6);
            enterType(i, 9);
            continue;
        }
        store_.BUS1[k] = field.substr(0, 6);
        store_.BUS2[k] = kind.type == 4 ? std::string(6, ' ') : field.substr(6, 6);
        enterType(i, kind.type);
        if (kind.power)
            marks.push_back(i + 1);
    }
    markPower(marks);
    setTimeRange();
    // A PSS file carries no date and none of the plot-file keys: nothing of
    // an earlier file stays behind.
    hdr_.IHSPL4 = hdr_.MODHFS = hdr_.JGABOR = hdr_.L4FULL = hdr_.NPOWER = hdr_.LSHOT1 = hdr_.NENERG = 0;
    hdr_.TIME19 = kNoDate;
    return adopt();
}

// Leaves the file just behind the title lines, at the first step record, which is the position
// run() remembers for its second pass.
void PssReader::header()
{
    float count[2] = {0.0f, 0.0f};
    if (file_.readValues(count, 2) != TextFile::Got::Full)
        file_.fail("the file ends before the channel count line holds its two numbers");
    // The count is read as a real and its fraction dropped, so 12.7 gives 12. The negated
    // comparison also rejects a NaN, and the upper limit keeps the conversion to int in range.
    const float n = std::trunc(count[0]);
    if (!(n >= 0.0f) || n > static_cast<float>(INT_MAX / 2))
        file_.fail("the channel count (" + std::to_string(count[0]) + ") is no count of channels");
    numvar_ = static_cast<int>(n);
    std::string_view line;
    while (static_cast<int>(names_.size()) < numvar_) {
        if (!file_.next(line))
            file_.fail("the file ends inside the channel names, after " + std::to_string(names_.size()) + " of " +
                       std::to_string(numvar_));
        // A line holds up to four names, so 6 channels take two lines. A line that ends early
        // still yields its names, blank or padded with blanks to 32 characters.
        for (std::size_t f = 0; f < 4 && static_cast<int>(names_.size()) < numvar_; ++f) {
            const std::size_t at = f * kNameField;
            std::string name = at < line.size() ? std::string(line.substr(at, kNameField)) : std::string();
            name.resize(kNameField, ' ');
            names_.push_back(std::move(name));
        }
    }
    // The titles are passed over and not kept.
    for (int t = 0; t < 2; ++t)
        if (!file_.next(line))
            file_.fail("the file ends before its two title lines");
}

// The first number of the record is read but not used. The exact comparison works because -9999
// has an exact float form. Running out of data before that mark is an error, not a normal end, so
// a truncated file is noticed.
bool PssReader::stepRecord(float& time)
{
    float rec[2] = {0.0f, 0.0f};
    // Taken before the read, so the message points to where the record begins and not to the end
    // of the file.
    const auto at = file_.tell();
    const TextFile::Got g = file_.readValues(rec, 2, "the step record of time step " + std::to_string(npoint_ + 1));
    if (g == TextFile::Got::Nothing)
        file_.fail("the file ends before the end record (time -9999), after " + std::to_string(npoint_) +
                   " time steps");
    if (g == TextFile::Got::Partial)
        file_.failAtLine(at.second + 1, "the file ends inside the step record of time step " +
                                            std::to_string(npoint_ + 1));
    time = rec[1];
    return rec[1] != -9999.0f;
}

// Reads the values in groups of ten: 23 channels take three reads of 10, 10 and 3, the last
// reported as channels 21-23 if it fails. With no channels nothing is read.
void PssReader::readChannels(double* values)
{
    const std::size_t nv = static_cast<std::size_t>(numvar_);
    for (std::size_t from = 0; from < nv; from += kGroup) {
        const std::size_t n = std::min(kGroup, nv - from);
        const auto at = file_.tell();
        const std::string what = "the group of values of time step " + std::to_string(npoint_ + 1) + " (channels " +
                                 std::to_string(from + 1) + "-" + std::to_string(from + n) + ")";
        if (file_.readValues(values + from, n, what) != TextFile::Got::Full)
            file_.failAtLine(at.second + 1, "the file ends inside the values of time step " +
                                                std::to_string(npoint_ + 1) + " (channels " +
                                                std::to_string(from + 1) + "-" + std::to_string(from + n) + ")");
    }
}

} // namespace

ReadOutcome LEEPSS(SharedData& data, const ReaderIo& io)
{
    const char* chosen = "You choose a PSS file.";
    io.console << chosen << "\n\n";
    if (io.converter && io.log)
        *io.log << chosen << '\n';
    // The file is the one named, whatever dots its folders hold.
    const std::string name = rtrim(data.FILENAME);
    // With an error code the test returns false where it would otherwise throw, so a path that
    // cannot be examined gets the same message as a missing one. A folder is refused too.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) {
        // The console shows the name cut or padded to 12 characters, or to 1 in the converter; the
        // exception carries it whole.
        std::string shown = name.substr(0, io.converter ? 1 : 12);
        shown.resize(io.converter ? 1 : 12, ' ');
        io.console << "The file " << shown << " does not exist\n";
        io.console.flush();
        throw PlotFileError(name + ": the file does not exist");
    }
    PssReader reader(data, io, name);
    return reader.run();
}

} // namespace pp
