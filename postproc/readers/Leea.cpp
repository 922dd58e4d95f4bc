/*
 * Reads a text file of a time step, column names and points into a new store, and runs the command
 * around it. LEEA settles on a file name, from the session or by asking, and calls readAdf, which
 * lets an AdfReader do the work. The reader goes through the points twice, first to count them and
 * then to store them, and adopts the store last. A PlotFileError ends the command with a message
 * and the old FILENAME; success passes the names on to the legend.
 */
#include "postproc/readers/Leea.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"
#include "postproc/readers/ReaderCommon.h"
#include "postproc/readers/TextReader.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <sstream>
#include <vector>

namespace pp {

namespace {

constexpr std::size_t kBlanksPerEmptyName = 15;
constexpr std::size_t kNameLength = 13;

class AdfReader : TextReader {
public:
    AdfReader(SharedData& data, const ReaderIo& io, const std::string& path) : TextReader(data, io, path) {}

    ReadOutcome run(std::vector<std::string>& names);

private:
    void timeStep();
    std::vector<std::string> columnNames();
    std::int64_t countPoints(std::size_t perPoint);

    double step_ = 0.0;
};

// timeStep and columnNames each take the next line of the file, so they must run in this order and
// before the points are read.
ReadOutcome AdfReader::run(std::vector<std::string>& names)
{
    timeStep();
    names = columnNames();
    // A step of 0, which also stands for a line without a readable number, means that the first
    // column holds the times. Its name is dropped, so names[0] is the first curve in both cases.
    const bool timeColumn = step_ == 0.0;
    if (timeColumn && !names.empty())
        names.erase(names.begin());
    if (names.empty())
        file_.failAtLine(2, "the names line names no variable");
    const int numvar = static_cast<int>(std::min<std::size_t>(names.size(), INT_MAX - 1));
    hdr_.NUMVAR = numvar;
    allocateVariables(store_, numvar);
    hdr_.NTYPE4 = hdr_.NTYPE8 = hdr_.NTYPE9 = 0;
    for (int i = 1; i <= numvar; ++i) {
        // Twelve characters are split over the two name fields: "VOLTAGE-A" gives "VOLTAG" and
        // "E-A   ". A 13th character is kept only in `names`.
        std::string name = names[static_cast<std::size_t>(i - 1)];
        name.resize(12, ' ');
        store_.BUS1[static_cast<std::size_t>(i - 1)] = name.substr(0, 6);
        store_.BUS2[static_cast<std::size_t>(i - 1)] = name.substr(6, 6);
        enterType(i, 8);
    }

    const std::size_t perPoint = static_cast<std::size_t>(numvar) + (timeColumn ? 1 : 0);
    // The arrays are sized by the number of points, so the points are counted first and the file
    // is then set back to this place.
    const auto data = file_.tell();
    const std::int64_t npoint = countPoints(perPoint);
    hdr_.NPOINT = static_cast<int>(npoint);
    file_.seek(data);
    if (timeColumn) {
        readSteps(npoint, numvar);
    } else {
        allocatePoints(store_, npoint, numvar);
        double* const ydata = store_.YDATA.doubles().data();
        const std::size_t rows = static_cast<std::size_t>(npoint);
        std::vector<double> values(perPoint);
        double t = 0.0;
        for (std::size_t k = 0; k < rows; ++k) {
            // A value that the read leaves untouched is then 0 and not that of the point before.
            std::fill(values.begin(), values.end(), 0.0);
            file_.readValues(values.data(), perPoint);
            // The running sum, as the times of the file's writer grow.
            if (k > 0)
                t += step_;
            store_.TPOINT[k] = t;
            // Each variable's values lie together: with 100 points, the value j = 2 of point k = 5
            // goes to element 205.
            for (std::size_t j = 0; j < perPoint; ++j)
                ydata[j * rows + k] = values[j];
        }
        setTimeRange();
    }
    hdr_.IHSPL4 = hdr_.MODHFS = 0;
    // Nothing of an earlier file stays behind: an ADF file has no keys or date.
    hdr_.L4FULL = hdr_.NPOWER = hdr_.LSHOT1 = hdr_.NENERG = 0;
    hdr_.TIME19 = kNoDate;
    return adopt();
}

void AdfReader::timeStep()
{
    std::string_view line;
    if (!file_.next(line))
        file_.fail("the file is empty: it has no time-step line");
    const auto slashes = line.find("//");
    // A comment after the number is cut off, so "1e-4 // step" leaves "1e-4 ". A line that starts
    // with "//" is kept whole and skipped by the test below, which leaves the step at 0.
    const std::string_view text = slashes != std::string_view::npos && slashes >= 1 ? line.substr(0, slashes) : line;
    if (text.substr(0, 2) != "//") {
        try {
            ListInput in(text);
            in.read(step_);
        } catch (const ListInputError&) {
            step_ = 0.0;
        }
    }
    if (io_.log)
        *io_.log << "Time step in data file: " << fmtE(step_, 16, 6) << '\n';
}

std::vector<std::string> AdfReader::columnNames()
{
    std::string_view line;
    if (!file_.next(line))
        file_.fail("the file ends before its names line");
    std::vector<std::string> names;
    // Blanks before the first name do not count as empty names.
    std::size_t i = line.find_first_not_of(' ');
    while (i != std::string_view::npos && i < line.size()) {
        const std::size_t end = std::min(line.find(' ', i), line.size());
        // A longer name loses its tail, but the scan goes on from the real end of the word, so the
        // tail does not become a name of its own.
        names.emplace_back(line.substr(i, std::min(end - i, kNameLength)));
        const std::size_t next = line.find_first_not_of(' ', end);
        if (next == std::string_view::npos)
            break;
        // Runs of more than 15 blanks stand for empty names in between.
        const std::size_t run = next - end;
        // A run of 15 blanks adds no name, 16 add one and 31 add two, since (31 - 1) / 15 = 2.
        if (run > kBlanksPerEmptyName)
            names.resize(names.size() + (run - 1) / kBlanksPerEmptyName);
        i = next;
    }
    return names;
}

std::int64_t AdfReader::countPoints(std::size_t perPoint)
{
    std::vector<double> values(perPoint);
    std::int64_t n = 0;
    for (;;) {
        // Taken before the read, so that the message for a cut point gives the line where the
        // point starts and not the end of the file.
        const auto at = file_.tell();
        const TextFile::Got g = file_.readValues(values.data(), perPoint, "point " + std::to_string(n + 1));
        if (g == TextFile::Got::Nothing)
            break;
        if (g == TextFile::Got::Partial)
            file_.failAtLine(at.second + 1, "the file ends inside point " + std::to_string(n + 1) + ", which needs " +
                                                std::to_string(perPoint) + " numbers");
        ++n;
    }
    // NPOINT is an int, so the count is checked before run() narrows it.
    if (n > INT_MAX)
        file_.fail("more points than a store can hold");
    return n;
}

bool exists(Console& con, const std::string& name)
{
    // With the error code a path that cannot be examined counts as not existing instead of
    // throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(con.resolve(name), ec);
}

// The answer at the prompt: a file name, or empty for END.
std::string askForFile(Session& s, Console& con)
{
    for (;;) {
        if (s.run.KFILE == 0)
            DSP_FILE(con, "adf");
        con.print("File name with ASCII data [DIR, END] : ");
        con.flush();
        const std::optional<std::string> answer = con.answer(s.run.KFILE);
        if (!answer)
            return {};
        std::string a = *answer;
        // Padding to four characters lets "END" match "END " while a name such as "ENDRUN.adf"
        // does not.
        a.resize(std::max<std::size_t>(a.size(), 4), ' ');
        const std::string head = a.substr(0, 4);
        if (head == "END " || head == "end ")
            return {};
        std::string name = rtrim(ltrim(a));
        if (head == "DIR " || head == "dir ") {
            std::string pick = "dir", ext = "adf";
            SEL_FILE(con, pick, ext);
            // An unchanged "dir" means that no file was picked, so the prompt comes again.
            if (rtrim(pick) == "dir")
                continue;
            name = rtrim(pick);
        }
        if (exists(con, name))
            return name;
        con.message("THE FILE " + name + " DOESN'T EXIST!\n", 0);
    }
}

} // namespace

ReadOutcome readAdf(SharedData& data, const ReaderIo& io, const std::string& path, bool asked,
                    std::vector<std::string>& names)
{
    AdfReader reader(data, io, path);
    const ReadOutcome r = reader.run(names);
    // Reached only when run() has not thrown, so a refused file leaves FILENAME alone.
    data.hdr.JGABOR = asked ? 1 : 0;
    data.FILENAME = path;
    return r;
}

bool LEEA(Session& s, Console& con)
{
    std::string name = rtrim(s.shared.FILENAME);
    // The file named is read at once when it was chosen as an ASCII data
    // file; a plot or curve file of another kind open at the time is not
    // read as one (it would give nonsense or a refusal with no way out):
    // the user is asked instead.
    if (name.empty() || s.shared.KFORM != 7) {
        name = askForFile(s, con);
    } else if (!exists(con, name)) {
        con.message("THE FILE " + name + " DOESN'T EXIST!\n", 0);
        name = askForFile(s, con);
    }
    if (name.empty())
        return false;

    std::ostringstream log;
    const ReaderIo io{con.out(), &log, false, [&con](double seconds) { WAIT(con, seconds); }};
    std::vector<std::string> names;
    // readAdf replaces FILENAME with the resolved path. The old value is needed to tell whether
    // the file was asked for and to restore it after a failure.
    const std::string given = s.shared.FILENAME;
    const std::string path = con.resolve(name).string();
    try {
        // FILENAME blank at the call marks the file as one asked for.
        readAdf(s.shared, io, path, rtrim(given).empty(), names);
    } catch (const PlotFileError& e) {
        con.log(log.str(), 0);
        con.message(std::string(e.what()) + "\n", s.shared.hdr.NOLOG);
        s.shared.FILENAME = given;
        con.flush();
        return false;
    }
    con.log(log.str(), 0);
    // The name goes back in as it was given or picked, in place of the resolved path.
    s.shared.FILENAME = name;
    // The legend list has room for 20 curves: it receives the first 20 names.
    s.next.COLNAME.clear();
    for (const std::string& n : names)
        s.next.COLNAME.push_back(rtrim(n.substr(0, std::min<std::size_t>(13, n.size()))));
    for (std::size_t i = 0; i < std::size(s.next.LEGEND) && i < names.size(); ++i) {
        // An entry is 15 characters long: the name padded to 13 and two zero characters.
        std::string entry = names[i];
        entry.resize(13, ' ');
        entry += std::string(2, '\0');
        s.next.LEGEND[i] = entry;
    }
    con.flush();
    return true;
}

} // namespace pp
