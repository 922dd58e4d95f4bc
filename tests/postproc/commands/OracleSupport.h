// Curve stores built from sample vectors, and the tagged number lines that
// the Python oracles of the plot-path tests print ("t ...", "var K ...",
// "col K ...", any other tag with its numbers).
#pragma once

#include "postproc/commands/session.h"
#include "tests/support/TestFiles.h"

#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pptest {

// A store of node voltages over the abscissa t, variable k named name(k);
// TMIN and TMAX span the whole file.
inline void storeCurves(pp::Session& s, const std::vector<double>& t, const std::vector<std::vector<double>>& vars,
                        const std::function<std::string(int)>& name)
{
    const int np = static_cast<int>(t.size()), nv = static_cast<int>(vars.size());
    s.shared.hdr.NPOINT = np;
    s.shared.hdr.NUMVAR = nv;
    s.shared.curves.allocate(np, nv);
    s.shared.curves.TPOINT = t;
    for (int k = 1; k <= nv; ++k) {
        s.shared.curves.VTYPE[static_cast<std::size_t>(k - 1)] = 4;
        s.shared.curves.BUS1[static_cast<std::size_t>(k - 1)] = name(k);
        for (int i = 1; i <= np; ++i)
            s.shared.curves.yRef(i, k) = vars[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i - 1)];
    }
    s.shared.hdr.TMIN = t.front();
    s.shared.hdr.TMAX = t.back();
}

// The oracle's lines by tag, in their order; "var" and "col" lines carry
// their number before the values, and come in order.
using OracleRows = std::map<std::string, std::vector<std::vector<double>>>;

inline OracleRows runOracle(const std::string& script, const std::string& name)
{
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), (testsupport::sourceDir() / "tests/postproc/commands" / script).string(), name}, &out);
    if (rc != 0)
        throw std::runtime_error(out);
    OracleRows rows;
    std::istringstream in(out);
    std::string line, tag, number;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        ls >> tag;
        if (tag == "var" || tag == "col")
            ls >> number;
        std::vector<double> v;
        for (double d; ls >> d;)
            v.push_back(d);
        rows[tag].push_back(std::move(v));
    }
    return rows;
}

} // namespace pptest
