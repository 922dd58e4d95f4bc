// The built-in solver's own listing through every Murvain command that reads
// listings, run as a user runs them: rz-solve on the example circuit, then
// Murvain in the case's folder. SSO gives the table of the circuit's phasors
// (against the circuit worked by hand); PHASOR, DICE and PARAM say what the
// listing holds that they cannot read. A command that reads listings and is
// not walked here fails the walk.
#include "postproc/commands/dispatch.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <set>
#include <sstream>

namespace solver_listing_test {

namespace fs = std::filesystem;
using Phasor = std::complex<double>;

namespace {

Phasor polar(double mag, double deg) { return std::polar(mag, deg * 3.141592653589793 / 180); }

std::vector<std::string> commaFields(const std::string& line)
{
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string x; std::getline(in, x, ',');) {
        while (!x.empty() && x.back() == ' ')
            x.pop_back();
        while (!x.empty() && x.front() == ' ')
            x.erase(0, 1);
        f.push_back(x);
    }
    return f;
}

// The example's listing, solved once for every test of this file.
struct SolvedExample {
    testsupport::TempDir dir;
    std::string listing; // its name in dir
    std::string solverOutput;
    SolvedExample()
    {
        const fs::path example = testsupport::sourceDir() / "examples/rlc.qcp";
        testsupport::runCommand({(testsupport::binaryDir() / "tools/rz-solve/rz-solve").string(), example.string(),
                                 "--out", dir.path().string()},
                                &solverOutput);
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().extension() == ".lis")
                listing = e.path().filename().string();
    }
    // Murvain in the case's folder with `commands` as its command file.
    std::string murvain(const std::string& commands) const
    {
        testsupport::writeFile(dir / "run.txt", commands + "STOP\n");
        std::string out;
        testsupport::runCommandIn(dir.path(), {(testsupport::binaryDir() / "postproc/commands/murvain").string(),
                                               "@@run.txt"},
                                  &out);
        return out;
    }
};

} // namespace

TEST(SolverListing, EveryCommandThatReadsListingsGivesItsTableOrSaysWhatItFound)
{
    SolvedExample ex;
    ASSERT_FALSE(ex.listing.empty()) << ex.solverOutput;
    const std::string stem = ex.listing.substr(0, ex.listing.find('.'));

    struct Case {
        pp::Cmd cmd;
        std::string commands;
        std::vector<std::string> says;
    };
    const std::vector<Case> cases = {
        {pp::Cmd::Sso, "SSO " + ex.listing + "\n", {"THE FILE " + ex.listing + " WAS CONVERTED TO " + stem + ".sso"}},
        {pp::Cmd::Phasor,
         "PHASOR " + ex.listing + "\n",
         {"No variables to plot as phasors in this file",
          "It holds the branch-by-branch steady-state solution, which PHASOR does not draw; the SSO command turns it "
          "into a table."}},
        {pp::Cmd::Dice,
         "DICE\n" + ex.listing + "\n",
         {"This listing is the built-in solver's, which writes no statistics tabulation",
          "in the results of a Write Monte Carlo model"}},
        {pp::Cmd::Param,
         "PARAM " + ex.listing + "\n",
         {"FILE " + ex.listing + " HOLDS NO LINE OR CABLE CONSTANTS RESULTS"}},
    };
    std::set<pp::Cmd> walked;
    for (const Case& c : cases) {
        walked.insert(c.cmd);
        const std::string out = ex.murvain(c.commands);
        for (const std::string& s : c.says)
            EXPECT_NE(out.find(s), std::string::npos) << c.commands << out;
    }
    // The commands whose file dialogue lists the .lis files.
    for (pp::Cmd reads : {pp::Cmd::Sso, pp::Cmd::Phasor, pp::Cmd::Dice, pp::Cmd::Param})
        EXPECT_TRUE(walked.count(reads)) << "a command that reads listings is not walked";

    // The table: the source of 100 V peak at 30 degrees feeds two resistors of
    // 10 ohm in series, N1-N2 and N2 to ground. V1 = 100/30, V2 = 50/30 and
    // the current 5/30 leaves N1 and N2 into their branches; each end's
    // power is V conj(I) with the current that leaves its bus.
    const std::string table = testsupport::readFile(ex.dir / (stem + ".sso"));
    std::istringstream in(table);
    std::string head;
    std::getline(in, head);
    const std::vector<std::string> names = commaFields(head);
    std::map<std::string, std::size_t> col;
    for (std::size_t k = 0; k < names.size(); ++k)
        col[names[k]] = k;
    ASSERT_EQ(names.size(), 24u) << head;
    const Phasor v1 = polar(100, 30), v2 = polar(50, 30), i = polar(5, 30), ground{};
    struct Branch {
        Phasor vk, vm, ik, im;
    };
    const std::map<std::pair<std::string, std::string>, Branch> want = {
        {{"N1", "N2"}, {v1, v2, i, -i}},
        {{"N2", "TERRA"}, {v2, ground, i, -i}},
    };
    std::set<std::pair<std::string, std::string>> seen;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = commaFields(line);
        ASSERT_EQ(f.size(), 24u) << line;
        // A branch may be reported from either end.
        const bool reversed = !want.count({f[0], f[1]});
        const auto key = reversed ? std::make_pair(f[1], f[0]) : std::make_pair(f[0], f[1]);
        const auto w = want.find(key);
        ASSERT_NE(w, want.end()) << "a branch the circuit does not have: " << line;
        seen.insert(key);
        const auto at = [&](const char* name) { return std::stod(f.at(col.at(name))); };
        const Branch b = reversed ? Branch{w->second.vm, w->second.vk, w->second.im, w->second.ik} : w->second;
        const Phasor sk = b.vk * std::conj(b.ik), sm = b.vm * std::conj(b.im);
        const std::vector<std::pair<const char*, double>> values = {
            {"Vk Re", b.vk.real()}, {"Vk Im", b.vk.imag()}, {"Vm Re", b.vm.real()}, {"Vm Im", b.vm.imag()},
            {"Vk Mag", std::abs(b.vk)}, {"Vm Mag", std::abs(b.vm)},
            {"Ik Re", b.ik.real()}, {"Ik Im", b.ik.imag()}, {"Im Re", b.im.real()}, {"Im Im", b.im.imag()},
            {"Ik Mag", std::abs(b.ik)}, {"Im Mag", std::abs(b.im)},
            {"Pk", sk.real()}, {"Qk", sk.imag()}, {"Pm", sm.real()}, {"Qm", sm.imag()},
            {"DP", (sk + sm).real()}, {"DQ", (sk + sm).imag()}};
        for (const auto& [name, v] : values)
            EXPECT_NEAR(at(name), v, 1e-6 * 500) << f[0] << "-" << f[1] << " " << name;
        // Angles where the phasor is there.
        const std::vector<std::pair<const char*, Phasor>> angles = {
            {"Vk Ang", b.vk}, {"Vm Ang", b.vm}, {"Ik Ang", b.ik}, {"Im Ang", b.im}};
        for (const auto& [name, z] : angles)
            if (std::abs(z) > 0) {
                const double d = std::remainder(at(name) - std::arg(z) * 180 / 3.141592653589793, 360.0);
                EXPECT_NEAR(d, 0.0, 1e-6) << f[0] << "-" << f[1] << " " << name;
            }
    }
    EXPECT_EQ(seen.size(), want.size()) << table;
}

} // namespace solver_listing_test
