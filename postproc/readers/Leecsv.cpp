/*
 * Reads a comma-separated curve file into the curve store, going over its data lines twice.
 * header() tells heading lines from data and takes the number of variables from the commas of the
 * first data line. count() then runs to the end marker -9999 and leaves the file at the key block,
 * which keyBlock() reads. Only after that does names() go back to the top for the names and types,
 * and fill() seek back to the remembered start of the data to store the values. The steps share
 * the file position and the counts, so their order in run() matters. Malformed input ends the
 * reading through file_.fail.
 */
#include "postproc/readers/Leecsv.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/readers/ReaderCommon.h"
#include "postproc/readers/TextReader.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace pp {

namespace {

// Heading fields are cut or blank-padded to this length, so a column's first six characters can be
// taken without a length check.
constexpr std::size_t kCsvNameLength = 20;

bool isBlankLine(std::string_view line)
{
    // An empty line has no such character either and therefore counts as blank.
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Compares the first six characters, blanks included: the field "Real" arrives padded and so
// matches "Real  ". A field that matches nothing, an empty one among them, gives 0.
int typeOf(const std::string& name)
{
    const std::string six = name.substr(0, 6);
    if (six == "V-node")
        return 4;
    if (six == "V-bran")
        return 8;
    if (six == "I-bran" || six == "Real  " || six == "Imag  " || six == "Amplit" || six == "Phase ")
        return 9;
    return 0;
}

// One object reads one file once: header_ and npoint_ grow from their initial state and are not
// reset by run().
class CsvReader : TextReader {
public:
    CsvReader(SharedData& data, const ReaderIo& io) : TextReader(data, io, rtrim(data.FILENAME)) {}

    ReadOutcome run();

private:
    // The next line that is not blank; false at the end of the file.
    bool nextFilled(std::string_view& line);
    void header();
    void count();
    void keyBlock();
    void names();
    // Reads one header line's values after the first into the name buffer;
    // `whole` asks for every column.
    void headerValues(std::string_view line, bool whole, const char* what);
    void fill();

    // The heading lines found, at most three. names() uses only their number and reads the lines
    // again from the file.
    std::vector<std::string_view> header_;
    // Set when a line with "Mag" or "Real" follows a heading in hertz. That line is passed over
    // and stays out of header_.
    bool fourth_ = false;
    bool hertz_ = false;   // the third heading line names hertz
    bool scanKey_ = false; // the key block gives IHSPL4
    // The file position where the data begins, taken before the first data line is read; fill()
    // returns to it.
    std::pair<std::size_t, std::size_t> data_{};
    int numvar_ = 0;
    std::int64_t npoint_ = 0;
    // One name of kCsvNameLength characters for each variable, blanked again before each heading
    // line.
    std::vector<std::string> buffer_;
};

ReadOutcome CsvReader::run()
{
    hdr_.TIME19 = kNoDate;
    // The key block sets only the keys it holds, so the others must start from 0.
    hdr_.IHSPL4 = hdr_.MODHFS = hdr_.NENERG = hdr_.LSHOT1 = hdr_.JGABOR = hdr_.L4FULL = hdr_.NPOWER = 0;
    header();
    count();
    keyBlock();
    // A heading in hertz is a frequency scan even without its key: read as
    // times, its frequencies would pass for a record sampled at their step.
    if (!scanKey_ && hertz_)
        hdr_.IHSPL4 = 2;
    // names() rewinds the file, so it has to wait until count() and keyBlock() have read on from
    // the data to the keys.
    names();
    fill();
    io_.console << '\n';
    io_.console.flush();
    // The file has no column width: "WIDTH =" logs 0.
    return finish(0, 0);
}

bool CsvReader::nextFilled(std::string_view& line)
{
    while (file_.next(line))
        if (!isBlankLine(line))
            return true;
    return false;
}

void CsvReader::header()
{
    // Of the first three lines, those before the first data line are the
    // header; blank lines do not count.
    std::string_view line;
    for (int k = 0; k < 3; ++k) {
        // The position is taken before each read, so that a line that turns out to be data can be
        // given back.
        const auto at = file_.tell();
        if (!nextFilled(line))
            break;
        if (firstValueIsNumber(line.substr(0, 80))) {
            file_.seek(at);
            break;
        }
        header_.push_back(line);
    }
    // Only a full heading of three lines can name hertz; with fewer lines header_[2] does not
    // exist.
    hertz_ = header_.size() == 3 && header_[2].substr(0, 80).find("Hertz") != std::string_view::npos;
    if (hertz_) {
        const auto at = file_.tell();
        if (nextFilled(line)) {
            const std::string_view f = line.substr(0, 80);
            fourth_ = f.find("Mag") != std::string_view::npos || f.find("Real") != std::string_view::npos;
        }
        // The line after the hertz heading was no fourth heading, so it is given back as possible
        // data.
        if (!fourth_)
            file_.seek(at);
    }
    data_ = file_.tell();
    if (!nextFilled(line))
        file_.fail("the file ends before its first data line");
    // The time takes the first field, so each comma stands for one variable: "0.0,1.5,2.5" has
    // two. A comma at the end of the line counts too and opens an empty last column. The cap
    // leaves room for the time beside the variables within an int.
    numvar_ = static_cast<int>(std::min<std::size_t>(std::count(line.begin(), line.end(), ','), INT_MAX - 1));
    hdr_.NUMVAR = numvar_;
    file_.seek(data_);
}

// Only the time of each line is read here; the values are checked in fill(). An empty time field
// still counts as a point, and a file that ends without the marker ends the count as well.
void CsvReader::count()
{
    std::string_view line;
    while (nextFilled(line)) {
        double t = 0.0;
        try {
            ListInput in(line);
            // Returning here leaves the file just after the marker line, where the key block
            // starts.
            if (in.read(t) == ListInput::Got::Value && t == -9999.0)
                return;
        } catch (const ListInputError& e) {
            // Without an end marker the count runs on into the key lines, whose names are no
            // numbers; hence the hint in the message.
            file_.fail("the time of point " + std::to_string(npoint_ + 1) + " is no number (" + e.what() +
                       "); is the end marker -9999 missing?");
        }
        ++npoint_;
    }
}

// Reads keys until a blank line, the end of the file or NPOWER. Lines without a known key are
// passed over.
void CsvReader::keyBlock()
{
    // keys and targets run in parallel, and the tests on key below use the positions 0, 1 and 6. A
    // change of order must be made in all of these places.
    static constexpr const char* keys[] = {"IHSPL4", "MODHFS", "JGABOR", "LSHOT1", "L4FULL", "NENERG", "NPOWER"};
    int* targets[] = {&hdr_.IHSPL4, &hdr_.MODHFS, &hdr_.JGABOR, &hdr_.LSHOT1,
                      &hdr_.L4FULL, &hdr_.NENERG, &hdr_.NPOWER};
    std::string_view whole;
    while (file_.next(whole) && !isBlankLine(whole)) {
        const std::string_view line = whole.substr(0, 80);
        const int key = findKey(line, keys);
        if (key < 0)
            continue;
        int value = 0;
        bool got = false;
        try {
            ListInput in(line);
            std::string name;
            // The first value of the line is the key's own name and is dropped; the second is the
            // number wanted.
            in.read(name);
            got = in.read(value) == ListInput::Got::Value;
        } catch (const ListInputError&) {
        }
        // A value that is absent and one that cannot be read both leave got false and are reported
        // alike.
        if (!got)
            file_.fail(std::string("the key ") + keys[key] + " holds no integer as its second value");
        *targets[key] = value;
        // The key counts even with the value 0, so a file can overrule its heading in hertz.
        if (key == 0)
            scanKey_ = true;
        if (key == 1 && (value < 0 || value > 3))
            file_.fail(fieldValue("the frequency-scan form MODHFS", value) + " is not 0 to 3");
        if (key == 6) {
            // Each pair names a variable.
            if (value < 0 || value > numvar_)
                file_.fail(fieldValue("the power count NPOWER", value) + " is not 0 to the " +
                           std::to_string(numvar_) + " variables");
            // NPOWER = 3 asks for six entries on the lines that follow. The bound by numvar_ above
            // also limits this allocation.
            power_.assign(2 * static_cast<std::size_t>(value), 0);
            if (value > 0 && file_.readValues(power_.data(), power_.size()) != TextFile::Got::Full)
                file_.fail("the file ends before the " + std::to_string(power_.size()) +
                           " power entries of NPOWER (" + std::to_string(value) + ")");
            // The power entries close the block, so no key after them is read.
            return;
        }
    }
}

// Fields beyond the last column are ignored, and a slash ends the line early without an error even
// when `whole` is set.
void CsvReader::headerValues(std::string_view line, bool whole, const char* what)
{
    try {
        ListInput in(line);
        std::string value;
        // The first field heads the time column and goes into no buffer entry.
        if (in.read(value) == ListInput::Got::End && !in.slashSeen() && whole)
            throw ListInputError(std::string("the ") + what + " is empty", 0);
        for (std::size_t c = 0; c < buffer_.size(); ++c) {
            value.clear();
            const ListInput::Got g = in.read(value);
            if (g == ListInput::Got::End) {
                if (whole && !in.slashSeen())
                    throw ListInputError(std::string("the ") + what + " names " + std::to_string(c) + " of the " +
                                             std::to_string(buffer_.size()) + " columns",
                                         line.size());
                break;
            }
            if (g == ListInput::Got::Value) {
                // The cut comes before the leading blanks are removed, so they use up length:
                // three blanks before a long name leave 17 of its characters.
                std::string v = value.substr(0, kCsvNameLength);
                v.erase(0, v.find_first_not_of(' ') == std::string::npos ? v.size() : v.find_first_not_of(' '));
                v.resize(kCsvNameLength, ' ');
                buffer_[c] = std::move(v);
            }
        }
    } catch (const ListInputError& e) {
        // Errors thrown above and those of ListInput both leave through here, so that file_.fail
        // reports them.
        file_.fail(e.what());
    }
}

void CsvReader::names()
{
    const std::size_t nv = static_cast<std::size_t>(numvar_);
    allocateVariables(store_, numvar_);
    buffer_.assign(nv, std::string(kCsvNameLength, ' '));
    file_.rewind();
    std::string_view line;
    // Without a type line every column keeps type 4.
    std::vector<int> types(nv, 4);
    for (std::size_t h = 0; h < header_.size(); ++h) {
        // Skips blank lines just as header() did, so pass h meets the same line that was stored as
        // header_[h].
        nextFilled(line);
        // An empty field names nothing: a node voltage's blank second name
        // stays blank instead of repeating the line above.
        buffer_.assign(nv, std::string(kCsvNameLength, ' '));
        static constexpr const char* what[] = {"type line", "names line", "second-names line"};
        // The type and names lines must cover all columns; the second-names line may stop early,
        // leaving the remaining names blank.
        headerValues(line, h < 2, what[h]);
        for (std::size_t c = 0; c < nv; ++c) {
            if (h == 0)
                types[c] = typeOf(buffer_[c]);
            else
                (h == 1 ? store_.BUS1 : store_.BUS2)[c] = buffer_[c].substr(0, 6);
        }
    }
    for (std::size_t c = 0; c < nv; ++c) {
        // Columns without a names line are numbered from 1, the third becoming "V-0003", which
        // fills the six characters of a name.
        if (header_.size() < 2)
            store_.BUS1[c] = "V-" + fmtI(static_cast<long long>(c) + 1, 4, 4);
        if (header_.size() < 3)
            store_.BUS2[c].assign(6, ' ');
    }
    hdr_.NTYPE4 = hdr_.NTYPE8 = hdr_.NTYPE9 = 0;
    for (std::size_t c = 0; c < nv; ++c)
        enterType(static_cast<int>(c) + 1, types[c]);
}

void CsvReader::fill()
{
    file_.seek(data_);
    allocatePoints(store_, npoint_, numvar_);
    // The values lie variable by variable: with 100 points, the third point of the second variable
    // is at 1 * 100 + 2 = 102.
    double* const ydata = store_.YDATA.doubles().data();
    const std::size_t rows = static_cast<std::size_t>(npoint_);
    const std::size_t nv = static_cast<std::size_t>(numvar_);
    std::size_t kept = 0;
    std::string_view line;
    for (; kept < rows; ++kept) {
        nextFilled(line);
        // A data line holds the time and one value per variable, an empty
        // field counting as one: a line short of values would lose its own
        // and a longer one values of columns the file does not have.
        std::size_t fields = 0;
        // A slash ends a line's values on purpose, so such a line is not held to the full count.
        bool slash = false;
        std::size_t more = 0;
        try {
            ListInput in(line);
            double t = 0.0;
            if (in.read(t) != ListInput::Got::End)
                ++fields;
            store_.TPOINT[kept] = t;
            // fields == j + 1 holds only while every earlier read found a field, so the loop stops
            // after the first one that meets the end of the line.
            for (std::size_t j = 0; j < nv && fields == j + 1; ++j) {
                double v = 0.0;
                if (in.read(v) != ListInput::Got::End)
                    ++fields;
                ydata[j * rows + kept] = v;
            }
            slash = in.slashSeen();
            // Surplus fields are read as text, so that they are counted for the message whether or
            // not they are numbers.
            for (std::string extra; fields == nv + 1 && in.read(extra) != ListInput::Got::End;)
                ++more;
        } catch (const ListInputError& e) {
            file_.fail(std::string("point ") + std::to_string(kept + 1) + ": " + e.what());
        }
        // The comma that ends a line opens one more, empty, field.
        const std::size_t last = line.find_last_not_of(" \t");
        // With two variables "0.1,5," yields two fields and is raised to three; the empty last
        // value was stored as 0 above.
        if (!slash && fields == nv && last != std::string_view::npos && line[last] == ',')
            ++fields;
        if (!slash && fields < nv + 1)
            file_.fail("point " + std::to_string(kept + 1) + " holds " + std::to_string(fields) + " of the " +
                       std::to_string(nv + 1) + " values of a data line (the time and " + std::to_string(nv) +
                       " variables, one for each comma of the first data line)");
        if (more > 0)
            file_.fail("point " + std::to_string(kept + 1) + " holds " + std::to_string(nv + 1 + more) +
                       " values where a data line holds " + std::to_string(nv + 1) + " (the time and " +
                       std::to_string(nv) + " variables, one for each comma of the first data line)");
        // The carriage return makes each count overwrite the one before it on the console line.
        if ((kept + 1) % 1000 == 0 && (io_.converter || hdr_.NOLOG == 0))
            io_.console << '\r' << "Reading " << fmtI(static_cast<long long>(kept) + 1, 8) << " points"
                        << std::flush;
    }
    // The last count shown is the count read.
    if (kept >= 1000 && kept % 1000 != 0 && (io_.converter || hdr_.NOLOG == 0))
        io_.console << '\r' << "Reading " << fmtI(static_cast<long long>(kept), 8) << " points" << std::flush;
    hdr_.NPOINT = static_cast<int>(kept);
    setTimeRange();
}

} // namespace

ReadOutcome LEECSV(SharedData& data, const ReaderIo& io)
{
    CsvReader reader(data, io);
    return reader.run();
}

} // namespace pp
