/*
 * Turns the surface table into two numbered text files, one with the values and one with each
 * row's extremes. writeSurfaceText wraps BIN2TXT for commands and turns its exceptions into an
 * error message.
 */
#include "postproc/exports/Bin2txt.h"

#include "common/AtomicFile.h"
#include "postproc/commands/fortran_format.h"

#include <stdexcept>
#include <string>

namespace pp {

void BIN2TXT(const AnalysisResults& res, int n, int m, int axis, int nn, const std::filesystem::path& folder)
{
    const auto rows = static_cast<std::size_t>(res.surfRows);
    // The table is stored row after row with surfRows values each, so surfRows remains the stride
    // when n asks for fewer. These checks keep the indexing below inside both vectors.
    if (n < 0 || m < 0 || (m > 0 && n > res.surfRows) || m > res.surfCols ||
        rows * static_cast<std::size_t>(m) > res.SURFTAB.size() ||
        (axis == 1 && static_cast<std::size_t>(n) > res.SURFAXIS.size()))
        throw std::invalid_argument("the surface table holds fewer values than asked for");

    // Three digits as the names always had; a larger number widens the name
    // rather than turning into asterisks.
    std::string number = std::to_string(nn);
    if (number.size() < 3)
        number.insert(0, 3 - number.size(), '0');
    common::AtomicFileWriter srfce(folder / ("srfce" + number + ".txt"));
    common::AtomicFileWriter extre(folder / ("extre" + number + ".txt"));
    std::string line;
    if (axis == 1) {
        for (int i = 0; i < n; ++i)
            line += fmtF(res.SURFAXIS[static_cast<std::size_t>(i)], 16, 9);
        srfce.write(line + "\r\n");
    }
    for (int j = 1; j <= m; ++j) {
        const double* row = res.SURFTAB.data() + static_cast<std::size_t>(j - 1) * rows;
        // With n = 0 no value replaces these starting limits, and they are what the extremes file
        // shows.
        double lo = static_cast<double>(1.0e30f), hi = -static_cast<double>(1.0e30f);
        line.clear();
        for (int i = 0; i < n; ++i) {
            const double v = row[i];
            if (v >= hi)
                hi = v;
            if (v <= lo)
                lo = v;
            line += fmtF(v, 16, 5);
        }
        srfce.write(line + "\r\n");
        extre.write(fmtI(j, 6) + fmtF(lo, 16, 5) + fmtF(hi, 16, 5) + "\r\n");
    }
    // Both files are filled before either is committed, so an exception while writing rows leaves
    // both uncommitted.
    srfce.commit();
    extre.commit();
}

void writeSurfaceText(Console& con, const AnalysisResults& res, int n, int m, int axis, int nn)
{
    try {
        BIN2TXT(res, n, m, axis, nn, con.workDir);
    } catch (const std::exception& e) {
        con.error(std::string("The surface table was not written as text: ") + e.what() + "\n");
    }
}

} // namespace pp
