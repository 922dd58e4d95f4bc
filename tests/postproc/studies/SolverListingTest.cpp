// The built-in solver's own listing through every Murvain command that reads
// listings, run as a user runs them: rz-solve on the example circuit, then
// Murvain in the case's folder. SSO gives the table of the circuit's phasors
// (against the circuit worked by hand); PHASOR, DICE and PARAM say what the
// listing holds that they cannot read. A command that reads listings and is
// not walked here fails the walk. The source cards of the run's steady
// curve give the same phasors.
#include "postproc/commands/dispatch.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace solver_listing_test {

// Where the record holds a steady state that the listing solved, the source
// cards of a period analysed from any time give the listing's own phasors:
// their phases are of the record's time, as the solver's are. The example
// is run three periods long, its curve analysed from 5 ms.
TEST(SolverListing, SourceCardsOfTheSteadyStateAreTheListingsPhasors)
{
    testsupport::TempDir dir;
    std::string out;
    ASSERT_EQ(testsupport::runCommand({(testsupport::binaryDir() / "tools/rz-proj/rz-proj").string(), "convert",
                                       (testsupport::sourceDir() / "examples/rlc.qcp").string(),
                                       (dir / "rlc.xml").string()},
                                      &out),
              0)
        << out;
    std::string xml = testsupport::readFile(dir / "rlc.xml");
    const std::size_t at = xml.find("Tmax=\"0.002\"");
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, 12, "Tmax=\"0.06\"");
    testsupport::writeFile(dir / "long.xml", xml);
    ASSERT_EQ(testsupport::runCommand({(testsupport::binaryDir() / "tools/rz-solve/rz-solve").string(),
                                       (dir / "long.xml").string(), "--out", dir.path().string(), "--library",
                                       (testsupport::binaryDir() / "library/Rorazod.scl").string()},
                                      &out),
              0)
        << out;
    testsupport::writeFile(dir / "run.txt", "SET NOSCREEN = 1\nSET THRES = 0\nHSOURCE\n#1\nFOURIER\n0.005 50 0\n"
                                            "HSOURCE\nSSO longI.lis\nSTOP\n");
    testsupport::runCommandIn(dir.path(),
                              {(testsupport::binaryDir() / "postproc/commands/murvain").string(), "longI.pl4"}, &out,
                              "@run.txt\n");
    // The card of N2's fundamental: amplitude in columns 11-20, phase in 31-40.
    std::istringstream cards(testsupport::readFile(dir / "hsourc01.pch"));
    std::vector<std::string> fundamental;
    for (std::string l; std::getline(cards, l);)
        if (l.rfind("14N2", 0) == 0 && std::stod(l.substr(20, 10)) == 50)
            fundamental.push_back(l);
    ASSERT_EQ(fundamental.size(), 1u) << out;
    // The listing's phasor of N2, as SSO tabulates it at the far end of N1-N2.
    std::istringstream table(testsupport::readFile(dir / "longI.sso"));
    std::string head, row;
    std::getline(table, head);
    const std::vector<std::string> names = commaFields(head);
    std::vector<std::string> f;
    while (std::getline(table, row) && (f = commaFields(row)).at(0) != "N1") {
    }
    ASSERT_EQ(f.at(1), "N2") << row;
    const auto col = [&](const char* name) {
        return std::stod(f.at(static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin())));
    };
    EXPECT_NEAR(std::stod(fundamental[0].substr(10, 10)), col("Vm Mag"), 1e-6 * 100);
    EXPECT_NEAR(std::remainder(std::stod(fundamental[0].substr(30, 10)) - col("Vm Ang"), 360.0), 0.0, 1e-4);
}

} // namespace solver_listing_test
