// The variable listing over curve stores made here: entries per line, scan
// headers, flags of power variables, page breaks and wide numbers; console
// and log against one golden (RZ_UPDATE_GOLDEN=1 rewrites it).
#include "postproc/commands/session.h"
#include "postproc/plot/VariableList.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace choice_test {

namespace {

// nodes node voltages, then branches branch voltages (negative entries of
// `power` are powers), numbered in this order.
void store(pp::Session& s, int nodes, int branches, int modhfs, const std::vector<int>& power = {})
{
    auto& h = s.shared.hdr;
    auto& c = s.shared.curves;
    const int n = nodes + branches;
    c.allocate(1, n);
    h.NUMVAR = n;
    h.MODHFS = modhfs;
    h.NTYPE4 = nodes;
    h.NTYPE8 = branches;
    h.NTYPE9 = 0;
    c.LIST4.assign(static_cast<std::size_t>(nodes), 0);
    c.LIST8.assign(static_cast<std::size_t>(branches), 0);
    for (int k = 1; k <= n; ++k) {
        const bool node = k <= nodes;
        c.VTYPE[static_cast<std::size_t>(k - 1)] = node ? 4 : 8;
        c.BUS1[static_cast<std::size_t>(k - 1)] = "A" + std::to_string(k);
        c.BUS2[static_cast<std::size_t>(k - 1)] = node ? "" : "B" + std::to_string(k);
        const bool isPower = std::find(power.begin(), power.end(), k) != power.end();
        (node ? c.LIST4 : c.LIST8)[static_cast<std::size_t>(node ? k - 1 : k - 1 - nodes)] = isPower ? -k : k;
    }
    s.shared.FILENAME = "case.pl4";
}

} // namespace

TEST(Choice, ListingsOnConsoleAndLog)
{
    struct Case {
        const char* what;
        int nodes, branches, modhfs;
        std::vector<int> power;
        int pages; // keyboard lines the page breaks read
    };
    const std::vector<Case> cases = {
        {"10 node voltages", 10, 0, 0, {}, 0},
        {"MODHFS 1 with 12 node voltages", 12, 0, 1, {}, 0},
        {"power variable 12", 11, 2, 0, {12}, 0},
        {"no type-8 variable", 3, 0, 0, {}, 0},
        {"200 node voltages", 200, 0, 0, {}, 1},
        {"1,200 branch voltages", 0, 1200, 0, {5}, 14},
    };
    std::string transcript;
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        pptest::Harness h;
        h.con.openLog(dir / "murvain.log");
        for (int k = 0; k < c.pages; ++k)
            h.keys.push("");
        pp::Session s;
        store(s, c.nodes, c.branches, c.modhfs, c.power);
        pp::CHOICE(s, h.con);
        h.con.flush();
        const std::string log = testsupport::readFile(dir / "murvain.log");
        EXPECT_EQ(log.find("Data file"), std::string::npos) << c.what;
        EXPECT_EQ(h.keys.left(), 0u) << c.what;
        EXPECT_EQ(h.keys.taken(), static_cast<std::size_t>(c.pages)) << c.what;
        transcript += std::string("=== ") + c.what + "\n--- console\n" + h.out.str() + "--- log\n" + log;
    }
    const auto p = testsupport::sourceDir() / "tests/postproc/plot/choice.golden";
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(p, transcript);
    else
        EXPECT_EQ(transcript, testsupport::readFile(p));
}

}  // namespace choice_test
