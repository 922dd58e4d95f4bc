/*
 * Reads one formatted file of a plot-file series into the curve store. For the first file the
 * headings give column width, names and types, and a counting pass sizes the store; for a later
 * file the sizes and names come from the store itself. Both paths then read the points and the
 * trailer through the same code, which relies on the sizes being set and the storage allocated by
 * then. The result is handed over by adopt() as the last step.
 */
#include "postproc/multirun/Leew0.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/readers/Leew.h"
#include "postproc/readers/ReaderCommon.h"
#include "postproc/readers/TextReader.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace pp {

namespace {

bool has(std::string_view s, const char* what)
{
    return s.find(what) != std::string_view::npos;
}

// An empty line counts as blank too, since the search then finds nothing.
bool blankOrTabs(std::string_view s)
{
    return s.find_first_not_of(" \t") == std::string_view::npos;
}

// Columns a..b (from 1) of a line, blank where the line is shorter.
std::string_view columns(std::string_view line, std::size_t a, std::size_t b)
{
    // The test keeps substr from throwing on a start beyond the line. A line of 12 characters
    // asked for columns 12 to 13 gives the one character it has.
    if (line.size() < a)
        return {};
    return line.substr(a - 1, std::min(b, line.size()) - (a - 1));
}

// Works for a single file: run() drives the private steps in order, and they share the width, the
// number of variables and the number of points through the members.
class SeriesWide : TextReader {
public:
    SeriesWide(SharedData& data, const ReaderIo& io, int position)
        : TextReader(data, io, rtrim(data.FILENAME)), position_(position)
    {
    }
    ReadOutcome run();

private:
    void headings();
    void countPoints();
    void points();
    void trailer();
    int fixedInt(std::string_view field, const char* what);

    int position_;
    // Keeps the value 3 for a later file, where headings() is not called; there it is used for
    // nothing but the WIDTH line of the log.
    std::size_t width_ = 3;
    int numvar_ = 0;
    std::int64_t npoint_ = 0;
};

ReadOutcome SeriesWide::run()
{
    // These defaults stand unless the headings or the trailer replace them, so a file without a
    // trailer does not inherit the values of the file read before it.
    hdr_.TIME19 = kNoDate;
    hdr_.IHSPL4 = hdr_.NPOWER = hdr_.MODHFS = 0;
    hdr_.JGABOR = 1;
    if (position_ <= 1) {
        headings();
    } else {
        // The first file's sizes, names and types stand for this one.
        store_ = data_.curves;
        numvar_ = hdr_.NUMVAR;
        npoint_ = hdr_.NPOINT;
        // points() writes by index into this storage, so its shape must agree with the header's
        // sizes before a later file is read into it.
        if (static_cast<std::int64_t>(store_.npoint) != npoint_ ||
            store_.YDATA.size() != static_cast<std::size_t>(npoint_) * static_cast<std::size_t>(numvar_))
            file_.fail("the series has no first file in the store");
    }
    points();
    trailer();
    if (hdr_.L4FULL == 0 && hdr_.NOLOG == 0)
        io_.console << '\r';
    const std::pair<const char*, long long> lines[] = {
        {"IHSPL4=", hdr_.IHSPL4}, {"MODHFS=", hdr_.MODHFS}, {"NPOWER=", hdr_.NPOWER}, {"I4    =", hdr_.NTYPE4},
        {"I8    =", hdr_.NTYPE8}, {"I9    =", hdr_.NTYPE9}, {"NUMVAR=", hdr_.NUMVAR}, {"IMAX  =", hdr_.NPOINT},
        {"WIDTH =", static_cast<long long>(width_)}};
    for (const auto& [name, value] : lines)
        log9(name, value);
    markPower(power_);
    return adopt();
}

void SeriesWide::headings()
{
    std::string_view heading[3];
    for (auto& h : heading)
        if (!file_.next(h))
            file_.fail("the file ends inside its three heading lines");
    const std::string_view title = heading[0];
    hdr_.IHSPL4 = headingColumn(title, "Freq") != 0 ? 1 : 0;
    const std::size_t t = headingColumn(title, "Time"), s = headingColumn(title, "Second"), f = headingColumn(title, "Freq");
    // The width is the last column of the abscissa heading: "Second" starting at column 10 ends at
    // 15. "Second" is tried first, then "Freq", each needing to stand right of "Time"; with none
    // of them found the width is 3.
    width_ = s > t ? s + 5 : f > t ? f + 3 : t + 3;
    const auto last = title.find_last_not_of(' ');
    const std::int64_t l = last == std::string_view::npos ? 0 : static_cast<std::int64_t>(last) + 1;
    const auto w = static_cast<std::int64_t>(width_);
    // The abscissa column is taken off first: a title of 60 characters with width 15 gives (60 -
    // 15) / 15 = 3 variables. A title shorter than one column gives 0.
    numvar_ = static_cast<int>(std::max<std::int64_t>(0, (l - w) / w));
    hdr_.NUMVAR = numvar_;

    // A frequency scan may carry a fourth heading line: one with no "." in
    // the abscissa column; a third line naming "Hertz" announces one holding
    // "Mag" or "Real".
    const auto at = file_.tell();
    std::string_view fourth;
    if (file_.next(fourth)) {
        const bool scanHead = hdr_.IHSPL4 == 1 && fourth.substr(0, width_).find('.') == std::string_view::npos;
        const bool hertzHead = heading[2].substr(0, 80).find("Hertz") != std::string_view::npos &&
                               (has(fourth.substr(0, 80), "Mag") || has(fourth.substr(0, 80), "Real"));
        if (scanHead || hertzHead) {
            const bool mag = has(fourth, "Mag"), real = has(fourth, "Real");
            // Both words give 3, "Mag" alone 1, "Real" alone 2 and neither 0. Without "Freq" in
            // the title the line is still consumed, but MODHFS keeps its 0.
            if (hdr_.IHSPL4 == 1)
                hdr_.MODHFS = mag && real ? 3 : mag ? 1 : real ? 2 : 0;
        } else {
            // The line was an ordinary record, so the position goes back for countPoints() to meet
            // it as the first point.
            file_.seek(at);
        }
    }

    allocateVariables(store_, numvar_);
    hdr_.NTYPE4 = hdr_.NTYPE8 = hdr_.NTYPE9 = 0;
    for (int k = 1; k <= numvar_; ++k) {
        // Column 1 is the abscissa, so variable k ends at (k + 1) * width: with width 15 the
        // labels of variable 1 end at column 30.
        const std::size_t end = (static_cast<std::size_t>(k) + 1) * width_;
        const auto i = static_cast<std::size_t>(k - 1);
        store_.BUS1[i] = headingLabel(heading[1], end);
        store_.BUS2[i] = headingLabel(heading[2], end);
        const std::string type = headingLabel(title, end);
        enterType(k, type == "V-node" ? 4 : type == "V-bran" ? 8 : type == "I-bran" ? 9 : 0);
    }
    countPoints();
}

// Every record up to the end record or the end of the file is one point.
void SeriesWide::countPoints()
{
    // The file is passed twice: this pass counts the records, then the position returns here and
    // the storage is allocated for points() to fill. Just the first number of a record is looked
    // at; missing values show up in the second pass.
    const auto start = file_.tell();
    std::string_view line;
    while (file_.next(line)) {
        if (blankOrTabs(line))
            continue;
        double first = 0.0;
        try {
            ListInput in(line);
            if (in.read(first) != ListInput::Got::Value)
                file_.fail("the record holds no number");
        } catch (const ListInputError& e) {
            file_.fail(listErrorText(e));
        }
        if (first == -9999.0)
            break;
        ++npoint_;
    }
    // The count is kept in 64 bits so that this test can run before the narrowing to int.
    if (npoint_ > INT_MAX)
        file_.fail("more points than a store can hold");
    hdr_.NPOINT = static_cast<int>(npoint_);
    file_.seek(start);
    allocatePoints(store_, npoint_, numvar_);
}

void SeriesWide::points()
{
    const auto rows = static_cast<std::size_t>(npoint_);
    const auto nv = static_cast<std::size_t>(numvar_);
    std::vector<double> step(nv + 1);
    double* const ydata = store_.YDATA.doubles().data();
    for (std::size_t i = 0; i < rows; ++i) {
        // Clearing the row keeps an item that the line leaves unset from carrying over the
        // previous point's value.
        std::fill(step.begin(), step.end(), 0.0);
        // A point is one line: a short one would take the next point's values.
        if (file_.readLine(step.data(), step.size(), "point " + std::to_string(i + 1)) != TextFile::Got::Full)
            file_.fail("the file ends at point " + std::to_string(i + 1) + " of the " + std::to_string(rows) +
                       " of the series' first file");
        // Meant for a later file that is shorter than the first: without this test its end record
        // would be stored as a point.
        if (step[0] == -9999.0)
            file_.fail("the end record comes at point " + std::to_string(i + 1) + " of the " +
                       std::to_string(rows) + " of the series' first file");
        store_.TPOINT[i] = step[0];
        // The store keeps the points of one variable together: with 1000 rows, point 3 of variable
        // 2 (i = 2, j = 1) goes to index 1002.
        for (std::size_t j = 0; j < nv; ++j)
            ydata[j * rows + i] = step[j + 1];
        if ((i + 1) % 1000 == 0 && hdr_.NOLOG == 0)
            io_.console << "\rReading " << fmtI(static_cast<long long>(i + 1), 8) << " points";
    }
    setTimeRange();
}

int SeriesWide::fixedInt(std::string_view field, const char* what)
{
    try {
        return readFixedInt(field);
    } catch (const ListInputError&) {
        file_.fail(std::string("the key ") + what + " holds no integer");
    }
}

void SeriesWide::trailer()
{
    double end = 0.0;
    // Takes the end record that points() left unread. A file that stops after its points has no
    // trailer, and the defaults then stand.
    if (file_.readValues(&end, 1) != TextFile::Got::Full)
        return;
    std::string_view whole;
    while (file_.next(whole)) {
        const std::string_view line = whole.substr(0, 80);
        const std::string_view key = columns(line, 4, 9);
        if (key == "IHSPL4") {
            hdr_.IHSPL4 = fixedInt(columns(line, 12, 13), "IHSPL4");
        } else if (key == "MODHFS") {
            hdr_.MODHFS = fixedInt(columns(line, 12, 13), "MODHFS");
        } else if (key == "NPOWER") {
            hdr_.NPOWER = fixedInt(columns(line, 12, 16), "NPOWER");
            power_.clear();
            // Each pair names two variables, so 5 variables admit at most 2 pairs. The 2LL makes
            // the product 64 bits wide, so a huge count cannot overflow before it is refused.
            if (hdr_.NPOWER < 0 || 2LL * hdr_.NPOWER > numvar_)
                file_.fail("the pair list of " + std::to_string(hdr_.NPOWER) + " pairs does not fit " +
                           std::to_string(numvar_) + " variables");
            std::string_view pairs;
            if (hdr_.NPOWER > 0 && !file_.next(pairs))
                break;
            for (int q = 0; q < 2 * hdr_.NPOWER; ++q) {
                // Entries are five columns wide: q = 0 reads columns 1 to 5, q = 1 columns 6 to
                // 10.
                const auto a = static_cast<std::size_t>(q) * 5 + 1;
                power_.push_back(fixedInt(columns(pairs, a, a + 4), "NPOWER"));
            }
        } else if (line.size() < 4 || line[3] == ' ') {
            if (hdr_.NOLOG == 0) {
                const std::string text = "COMMENT: " + std::string(columns(line, 5, 80));
                io_.console << text << '\n';
                if (io_.log)
                    *io_.log << text << '\n';
            }
        }
    }
}

} // namespace

ReadOutcome LEEW0(SharedData& data, const ReaderIo& io, int position)
{
    SeriesWide reader(data, io, position);
    return reader.run();
}

} // namespace pp
