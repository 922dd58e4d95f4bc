/*
 * Writes the requested curves as a tab-separated table of numbers and, next to it, a file of
 * column headings. It first refuses names that would hit the loaded file, then fixes one order of
 * the curves and uses it for both files, so that heading and column stay matched. Neither file is
 * put in place before the whole text of the data has been written.
 */
#include "postproc/exports/MathcadExport.h"

#include "postproc/exports/CurveExports.h"
#include "postproc/exports/D2cu.h"
#include "postproc/exports/ExportFiles.h"

#include <filesystem>

namespace pp {

namespace {

// Headings and numbers share this width: 9 blanks plus "Freq", 11 plus "in" and 7 plus " Hertz"
// each fill 13 columns.
constexpr int kWidth = 13;

// The pair label of a variable of a frequency scan, 13 columns.
const char* pairLabel(int modhfs, int v)
{
    static const char* const labels[] = {"    Magnitude", "        Angle", "         Real", "    Imaginary"};
    return labels[static_cast<int>(exports::scanPart(modhfs, v))];
}

} // namespace

void MATHCAD(Session& s, Console& con, const std::vector<int>& request)
{
    const PlotHeader& h = s.shared.hdr;
    const CurveStore& c = s.shared.curves;
    const std::string base = exportBase(s.shared.FILENAME) + exportNumber(s.next.NEXPORT);
    const std::string dataName = base + ".prn";
    const std::string labelName = base + ".cfg";
    const std::filesystem::path dataPath = con.resolve(dataName);
    const std::filesystem::path labelPath = con.resolve(labelName);
    if (exports::isLoadedFile(s, con, dataPath, dataName) || exports::isLoadedFile(s, con, labelPath, labelName))
        return;
    const std::vector<exports::Var> vars = exports::describeAll(s, request);
    exports::noteUntyped(s, con, vars, "MATHCAD");
    const std::vector<std::size_t> order = exports::typeOrder(vars);
    const bool freq = h.IHSPL4 != 0;
    const std::string seven(7, ' ');

    exports::Output labels(labelPath);
    std::string l1 = std::string(9, ' ') + (freq ? "Freq" : "Time");
    std::string l2 = std::string(11, ' ') + "in";
    std::string l3 = seven + (freq ? " Hertz" : "second");
    std::string l4(kWidth, ' ');
    for (std::size_t k : order) {
        const exports::Var& x = vars[k];
        l1 += seven + exports::typeLabel(x.type);
        l2 += seven + x.bus1;
        l3 += seven + x.bus2;
        l4 += pairLabel(h.MODHFS, x.v);
    }
    labels.line(l1);
    labels.line(l2);
    labels.line(l3);
    if (h.MODHFS >= 1 && h.MODHFS <= 3)
        labels.line(l4 + " ");

    exports::Output data(dataPath);
    std::string row;
    // c.y counts points from 1 while TPOINT is indexed from 0, hence i - 1; with NPOINT 0 the data
    // file has no row.
    for (int i = 1; i <= h.NPOINT; ++i) {
        row = D2CU(c.TPOINT[static_cast<std::size_t>(i - 1)], kWidth);
        for (std::size_t k : order)
            row += "\t" + D2CU(c.y(i, vars[k].v), kWidth);
        data.line(row);
    }
    // Both files or neither: the labels are only put in place once the data
    // have been written whole.
    if (!data.finish()) {
        data.commit(con, h.NOLOG);
        return;
    }
    // The || stops at a failed label commit, so the data are then not put in place. If the data
    // commit fails instead, the labels already placed are removed again; ec keeps a failed removal
    // from throwing.
    if (!labels.commit(con, h.NOLOG) || !data.commit(con, h.NOLOG)) {
        std::error_code ec;
        std::filesystem::remove(labelPath, ec);
        return;
    }
    con.message(" The MATHCAD data file  " + dataName + " was written\n", h.NOLOG);
    con.message(" The configuration file " + labelName + " was written\n", h.NOLOG);
}

} // namespace pp
