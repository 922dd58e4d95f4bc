/*
 * Reads numbered plot files one after the other into the shared store and copies one variable of
 * each into a surface table, a column per file. The names come from seriesName, and the file
 * variant is found once, on file 1, and used for the whole series. Since each read overwrites the
 * open file's header, LEE00 notes its point count first and lets a Restore object put the name,
 * variant and log switch back. Columns gather in local vectors and reach the analysis results only
 * after the loop.
 */
#include "postproc/multirun/Lee00.h"

#include "postproc/commands/StudyRoutines.h"
#include "postproc/commands/utilities.h"
#include "postproc/exports/Bin2txt.h"
#include "postproc/multirun/Leew0.h"
#include "postproc/readers/MurvainHooks.h"
#include "postproc/readers/PlotReaders.h"
#include "postproc/readers/ReaderIo.h"

#include <cstdlib>
#include <filesystem>

namespace pp {

namespace {

bool exists(const Console& con, const std::string& name)
{
    // The error code overload reports a failed lookup as false instead of throwing; a folder of
    // that name does not count as a file.
    std::error_code ec;
    return std::filesystem::is_regular_file(con.resolve(name), ec);
}

// Puts FILENAME, KFORM and NOLOG back however the series ends.
class Restore {
public:
    explicit Restore(SharedData& d) : d_(d), name_(d.FILENAME), kform_(d.KFORM), nolog_(d.hdr.NOLOG) {}
    // Being a destructor, it runs on the early return and on an exception from a reader as well as
    // at the normal end.
    ~Restore()
    {
        d_.FILENAME = name_;
        d_.KFORM = kform_;
        d_.hdr.NOLOG = nolog_;
    }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    SharedData& d_;
    std::string name_;
    int kform_;
    int nolog_;
};

} // namespace

std::string seriesName(const std::string& open, int i, int digits)
{
    const std::string name = rtrim(open);
    const std::size_t slash = name.find_last_of('/');
    // The dot is looked for only behind the last slash, so a folder such as v1.2 is not cut:
    // "v1.2/case.pl4" with i = 7 and three digits gives "v1.2/case.007". A name without a dot is
    // kept whole.
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.find('.', start);
    std::string number = std::to_string(i);
    if (number.size() < static_cast<std::size_t>(digits))
        number.insert(0, static_cast<std::size_t>(digits) - number.size(), '0');
    return name.substr(0, dot) + "." + number;
}

int seriesDigits(const Console& con, const std::string& open, int nenerg)
{
    if (nenerg > 999)
        return 4;
    return !exists(con, seriesName(open, 1, 3)) && exists(con, seriesName(open, 1, 4)) ? 4 : 3;
}

void LEE00(Session& s, Console& con, int curve, int& points, int& files)
{
    SharedData& d = s.shared;
    const int m = std::abs(curve);
    const std::string open = rtrim(d.FILENAME);
    const int digits = seriesDigits(con, open, d.hdr.NENERG);
    const int last = digits == 3 ? 999 : 9999;
    const int npoint0 = d.hdr.NPOINT;
    points = npoint0;
    files = 0;

    // Has to stand before NOLOG is changed, as it saves the values it finds here.
    Restore restore(d);
    d.hdr.NOLOG = -1;
    const std::string first = seriesName(open, 1, digits);
    if (!exists(con, first)) {
        con.out() << " The series has no file " << first << ": nothing is read\n";
        s.analysis.SURFTAB.clear();
        s.analysis.SURFAXIS.clear();
        s.analysis.surfRows = npoint0;
        s.analysis.surfCols = 0;
        return;
    }
    const int kform = testtiForMurvain(s, con, con.resolve(first).string());
    con.out() << "\n\nPROCESSING MULTIPLE FILES OF PCVP\n\n\n";

    const ReaderIo io{con.out(), nullptr, false, {}};
    std::vector<double> table, axis;
    auto stop = [&](const std::string& name, const std::string& why) {
        con.out() << "\n The series ends before " << name << ": " << why << "\n";
    };
    for (int j = 1; j <= last; ++j) {
        const std::string name = seriesName(open, j, digits);
        if (!exists(con, name))
            break;
        con.out() << "\rReading file " << name;
        con.out().flush();
        d.FILENAME = con.resolve(name).string();
        d.KFORM = kform;
        ReadOutcome got = ReadOutcome::NoReader;
        try {
            // Variant 1 has its own reader, 2 to 6 share one, and other numbers count as having no
            // reader.
            got = kform == 1 ? LEEW0(d, io, j) : kform >= 2 && kform <= 6 ? readPlotFile(d, io) : ReadOutcome::NoReader;
        } catch (const PlotFileError& e) {
            stop(name, e.what());
            break;
        }
        if (got != ReadOutcome::Read) {
            stop(name, got == ReadOutcome::MultiRun ? "a file of several runs" : "no reader takes its variant");
            break;
        }
        // The tests come before anything is appended, so the table keeps exactly npoint0 rows for
        // each counted file.
        if (d.hdr.NPOINT != npoint0) {
            stop(name, std::to_string(d.hdr.NPOINT) + " points where the open file has " + std::to_string(npoint0));
            break;
        }
        if (m < 1 || m > d.hdr.NUMVAR) {
            stop(name, "it has no variable " + std::to_string(m));
            break;
        }
        axis.assign(d.curves.TPOINT.begin(), d.curves.TPOINT.begin() + npoint0);
        // Files lie one behind the other: with 100 points, point 5 of file 3 is at index 2 * 100 +
        // 4 = 204.
        for (int k = 1; k <= npoint0; ++k)
            table.push_back(d.curves.y(k, m));
        ++files;
    }
    con.out() << "\n";

    AnalysisResults& res = s.analysis;
    res.SURFTAB = std::move(table);
    res.surfRows = npoint0;
    res.surfCols = files;
    res.SURFAXIS = std::move(axis);
    // TMAX is not among the values Restore puts back, so it is set here to the last abscissa of
    // the series.
    if (files > 0 && npoint0 > 0)
        d.hdr.TMAX = res.SURFAXIS.back();
}

void wireSeries(StudyRoutines& r)
{
    r.LEE00 = [](Session& s, Console& con, int variable, int& files, int& points) {
        // The slot has files before points and LEE00 the reverse; both are int references, so the
        // compiler would not notice a swap.
        LEE00(s, con, variable, points, files);
        return files > 0;
    };
    // The series' table under its time axis, numbered as the plot it goes with.
    r.BIN2TXT = [](Session& s, Console& con, int points) {
        writeSurfaceText(con, s.analysis, points, s.analysis.surfCols, 1, s.next.NPLOT);
    };
}

} // namespace pp
