// The steady-state phasors: the listing reader against the generator's
// expected store, the two choice routines' tables, the diagram's recorded
// calls, and PHASOR as a user runs it from a command file with the keyboard
// closed (screens against goldens; RZ_UPDATE_GOLDEN=1 rewrites them).
#include "postproc/plotkit/Recorder.h"
#include "postproc/studies/Hfasor.h"
#include "postproc/studies/Leelis.h"
#include "postproc/studies/ListingSource.h"
#include "postproc/studies/PhasorChoice.h"
#include "postproc/studies/Wector.h"
#include "tests/postproc/studies/FittingSupport.h"
#include "tests/postproc/studies/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>

namespace phasor_test {

namespace fs = std::filesystem;

namespace {

// The generator writes into dir, and its .json with the expected store lands there beside the
// listing, where ReaderEqualsTheGeneratorsStore picks it up. The folder must therefore outlive the
// use of both.
std::string listing(const testsupport::TempDir& dir, const std::string& name)
{
    fittest::generate("gen_lis.py", {name, dir.path().string()});
    return testsupport::readFile(dir / (name + ".lis"));
}

// The reader fills the caller's store and returns the counts; its notices go to the screen and
// waits recorded by h. The tests hand in a new store for each listing, so the counts and the
// contents can be compared directly.
pp::PhasorCounts read(const std::string& text, pp::PhasorStore& store, pptest::Harness& h)
{
    pp::ListingSource lis(text);
    return pp::LEELIS(lis, store, h.con, 1);
}

// In the JSON a node is name, magnitude, angle; a branch is two names, then voltage and current as
// magnitude and angle; a switch is two names, magnitude, angle. A fatal size mismatch leaves this
// helper but not the calling test.
void expectStore(const pp::PhasorStore& store, const jsontest::Value& want, const std::string& what)
{
    ASSERT_EQ(store.nodes.size(), want["nodes"].size()) << what;
    for (std::size_t i = 0; i < store.nodes.size(); ++i) {
        const auto& w = want["nodes"][i];
        EXPECT_EQ(store.nodes[i].name, w[0].text) << what;
        // Compared without a tolerance: the store must hold exactly the number the generator put
        // down.
        EXPECT_EQ(store.nodes[i].mag, w[1].number) << what;
        EXPECT_EQ(store.nodes[i].ang, w[2].number) << what;
    }
    ASSERT_EQ(store.branches.size(), want["branches"].size()) << what;
    for (std::size_t i = 0; i < store.branches.size(); ++i) {
        const auto& w = want["branches"][i];
        const auto& b = store.branches[i];
        EXPECT_EQ(b.from, w[0].text) << what;
        EXPECT_EQ(b.to, w[1].text) << what;
        EXPECT_EQ((std::vector<double>{b.vmag, b.vang, b.imag, b.iang}),
                  (std::vector<double>{w[2].number, w[3].number, w[4].number, w[5].number}))
            << what;
    }
    ASSERT_EQ(store.switches.size(), want["switches"].size()) << what;
    for (std::size_t i = 0; i < store.switches.size(); ++i) {
        const auto& w = want["switches"][i];
        const auto& s = store.switches[i];
        EXPECT_EQ(s.from + s.to, w[0].text + w[1].text) << what;
        EXPECT_EQ(s.mag, w[2].number) << what;
        EXPECT_EQ(s.ang, w[3].number) << what;
    }
}

TEST(PhasorListing, ReaderEqualsTheGeneratorsStore)
{
    testsupport::TempDir dir;
    for (const char* name : {"phasor", "phasor_sizes", "phasor_nodes150", "phasor_none"}) {
        const std::string text = listing(dir, name);
        pptest::Harness h;
        pp::PhasorStore store;
        const pp::PhasorCounts n = read(text, store, h);
        const auto want = jsontest::parse(testsupport::readFile(dir / (std::string(name) + ".json")));
        expectStore(store, want, name);
        EXPECT_EQ(n.NNODE, static_cast<int>(want["nodes"].size()));
        // A listing without any phasor isn't an error: the counts are zero, the notice appears and
        // one wait of 3 seconds is recorded instead of being slept.
        if (n.total() == 0) {
            EXPECT_NE(h.out.str().find("No variables to plot as phasors in this file\n"), std::string::npos);
            EXPECT_EQ(h.waits, std::vector<double>{3.0});
        }
    }
}

TEST(PhasorListing, CutAfterEveryLineOrWithLettersInItsNumbers)
{
    // A cut listing keeps what was read before the cut: a prefix of the whole store.
    testsupport::TempDir dir;
    const std::string text = listing(dir, "phasor");
    pptest::Harness h;
    pp::PhasorStore whole;
    read(text, whole, h);
    std::size_t at = 0;
    // Stepping past the newline before cutting keeps it in the cut text, and lets the next search
    // start on the following line. The last round reads everything up to the last newline.
    while ((at = text.find('\n', at)) != std::string::npos) {
        ++at;
        pp::PhasorStore part;
        read(text.substr(0, at), part, h);
        // Sizes are checked first, so that indexing whole by the positions of part stays in range.
        ASSERT_LE(part.nodes.size(), whole.nodes.size());
        ASSERT_LE(part.branches.size(), whole.branches.size());
        ASSERT_LE(part.switches.size(), whole.switches.size());
        for (std::size_t i = 0; i < part.nodes.size(); ++i)
            EXPECT_EQ(part.nodes[i].name, whole.nodes[i].name);
    }
    // A node line whose magnitude does not read ends its block unstored;
    // the next block is still read.
    std::string bad = text;
    // The replacement falls 12 characters after the start of the blanks before the name, in the
    // magnitude. It is as long as the text it replaces, so the later columns of the line don't
    // move.
    const std::size_t bus2 = bad.find("    BUS2  ");
    bad.replace(bus2 + 12, 3, "x.5");
    pp::PhasorStore store;
    const pp::PhasorCounts n = read(bad, store, h);
    EXPECT_EQ(n.NNODE, 2); // BUS1 and, from the second block, BUS 3
    // Names are held padded to six characters, hence the blank after "BUS 3". BUS2 is missing, so
    // BUS 3 moves up to the second place.
    EXPECT_EQ(store.nodes[1].name, "BUS 3 ");
    // The branches come through untouched by the lost node line.
    EXPECT_EQ(n.NBRANCH, 2);
}

// The phasor listing's store with its numbering 1..3 nodes, 4..5 branch
// voltages, 6..7 branch currents, 8..9 switches.
struct Choice {
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::PhasorStore store;
    Choice() { read(listing(dir, "phasor"), store, h); }
    // Hands over the screen and empties it, so a second call shows only what was written since the
    // first.
    std::string table()
    {
        const std::string out = h.out.str();
        h.out.str("");
        return out;
    }
};

// Numbers may be parted by blanks, commas or a slash, and a fraction is cut off: 2.9 selects 2.
// The listing has nine phasors, so 10, 9999, 0 and -4 are passed over while the valid numbers
// around them stay.
TEST(PhasorChoice, NumbersTable)
{
    struct Case {
        const char* line;
        std::vector<int> chosen;
    } cases[] = {
        {"#1,3 5", {1, 3, 5}},
        {"#3 9999 5", {3, 5}},
        {"#2.9", {2}},
        {"#10 9999", {}},
        {"#0 -4 7", {7}},
        {"$ 4/6", {4, 6}},
        {"#1 2.3.4 5", {1}}, // a bad number ends the reading
    };
    for (const auto& c : cases) {
        Choice ch;
        // The return value says how many entries at the front of PHLIST hold the choice, so the
        // loop below stops there.
        const int n = pp::VGETVAR(ch.h.con, c.line, ch.store, 1);
        ASSERT_EQ(n, static_cast<int>(c.chosen.size())) << c.line;
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(ch.store.PHLIST[static_cast<std::size_t>(k)], c.chosen[static_cast<std::size_t>(k)]) << c.line;
        const std::string out = ch.table();
        if (c.chosen.empty()) {
            EXPECT_NE(out.find(" --- Error.  No valid plot variables of any type were specified. Try again.\n"),
                      std::string::npos)
                << c.line;
        }
    }
    Choice ch;
    pp::VGETVAR(ch.h.con, "#1 6 8", ch.store, 1);
    // The first column counts the rows and the second gives the number chosen. With three nodes
    // and two branches, 6 is the first branch current and 8 the first switch. The comparison
    // covers the whole screen, so reading the listing itself must have printed nothing.
    EXPECT_EQ(ch.table(), "\n NRO VAR BUSA   BUSB    MODULE         PHASE\n"
                          "   1   1 BUS1           1.00000000E+02     90.00000000\n"
                          "   2   6 BUS1   BUS2    2.00000000E+01    -15.00000000\n"
                          "   3   8 SW1A   SW1B    1.25000000E+01    -30.00000000\n");
}

// The names are asked for in four phases: nodes, branch voltages, branch currents, switches. That
// is how the pair BUS1, BUS2 can mean 4 or 6. In the first case ENDX closes the branch current
// phase just as END does, after which SW2A, SW2B gives 9.
TEST(PhasorChoice, NamesTable)
{
    // Names take six columns each, so a pair needs its first name padded: "BUS1  BUS2". With one
    // blank less, the node phase cuts the answer to "BUS1 B" and refuses it. A refused answer
    // leaves the choice as it was, and LAST in small letters is looked up as a name.
    struct Case {
        std::vector<std::string> answers;
        std::vector<int> chosen;
        const char* shows; // a text of the transcript
    } cases[] = {
        {{"BUS2", "BUS 3", "END", "BUS1  BUS2", "end", "BUS2  BUS 3", "ENDX", "SW2A  SW2B"}, {2, 3, 4, 7, 9}, nullptr},
        {{"END", "END", "END", "END"}, {}, nullptr},
        {{"BUS1", "BACK"}, {1}, nullptr},
        {{"END", "BACK", "BACK", "BUS1  BUS2", "LAST"}, {6}, nullptr},
        {{"END", "END", "BUS1  BUS2", "BACK", "BUS2  BUS 3", "END", "last", "END"}, {6, 7},
         "---List of switch currents does not include \"last  -      \".  Try again."},
        {{"BUS1 BUS2"}, {}, "---List of node voltages does not include \"BUS1 B\".  Try again."},
        {{"BUS1", "NOPE"}, {1}, "SEND NODE NAME OR END [NOPE  ] : "},
        {{}, {}, nullptr}, // the end of input ends every phase
    };
    for (const auto& c : cases) {
        Choice ch;
        for (const auto& a : c.answers)
            ch.h.keys.push(a);
        const int n = pp::VNAMES(ch.h.con, ch.store, 1, 0);
        const std::string out = ch.table();
        ASSERT_EQ(n, static_cast<int>(c.chosen.size())) << out;
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(ch.store.PHLIST[static_cast<std::size_t>(k)], c.chosen[static_cast<std::size_t>(k)]) << out;
        if (c.shows) {
            EXPECT_NE(out.find(c.shows), std::string::npos) << out;
        }
        // The heading of the table appears even when nothing was chosen.
        EXPECT_NE(out.find("\n NRO VAR BUSA   BUSB    MODULE         PHASE\n"), std::string::npos);
    }
    // Two nodes of one name: the later one; a 21st phasor is refused.
    Choice ch;
    // The added node is the fourth, so it gets number 4 and the branches and switches move up by
    // one.
    ch.store.nodes.push_back({"BUS1  ", 1, 2});
    for (int k = 0; k < 21; ++k)
        ch.h.keys.push("BUS1");
    EXPECT_EQ(pp::VNAMES(ch.h.con, ch.store, 1, 0), 20);
    EXPECT_EQ(ch.store.PHLIST[0], 4);
    // Of 21 answers one is left: the choice stops at its limit before asking for another name.
    EXPECT_EQ(ch.h.keys.left(), 1u);
    EXPECT_NE(ch.table().find("The choice holds 20 phasors"), std::string::npos);
}

// The diagram of the phasor listing's choice, recorded only.
struct Diagram {
    Choice ch;
    plotkit::CallLog calls;
    // Most of these switches say what not to do: 0 turns a device or feature on and 1 turns it
    // off.
    pp::PlotSwitches set;
    std::array<std::array<int, 20>, 12> colours = pp::DrawingTables::initialColours();
    std::array<std::string, 4> titles{"SUPER", "SECOND", "THIRD", "FOURTH"};
    int counter = 0;
    Diagram()
    {
        set.NOSCREEN = 0;
        set.NX = 800;
        set.NY = 600;
    }
    // Writes the choice straight into PHLIST, past the dialogues, so numbers they would refuse can
    // be tried. Clearing the log first makes starting() see the latest diagram alone.
    std::string draw(std::vector<int> chosen)
    {
        for (std::size_t k = 0; k < chosen.size(); ++k)
            ch.store.PHLIST[k] = chosen[k];
        calls.clear();
        pp::WECTOR(ch.h.con, ch.store, static_cast<int>(chosen.size()), set, colours, titles, counter,
                   {&calls, true});
        return calls.text();
    }
    std::vector<std::string> starting(const std::string& prefix) const { return fittest::starting(calls, prefix); }
};

TEST(PhasorDiagram, RecordingGoldens)
{
    Diagram d;
    d.set.NOGRID = 0;
    d.set.NOCOLOR = 0;
    // 100 at 90 degrees, then a branch current and a switch current.
    fittest::golden("phasor/diagram.txt", d.draw({1, 6, 8}));
    const auto vec = d.starting("rlvec(");
    // One arrow per chosen phasor, in the order chosen: vec[0] is BUS1 with 100 at 90 degrees.
    ASSERT_EQ(vec.size(), 3u);
    double x = 1, y = 0;
    ASSERT_EQ(std::sscanf(vec[0].c_str(), "rlvec(0, 0, %lf, %lf, 1621)", &x, &y), 2) << vec[0];
    // The cosine of 90 degrees in floating point is a tiny number, not 0, so x gets a tolerance
    // while y must come out as exactly 100.
    EXPECT_LT(std::fabs(x), 1e-12);
    EXPECT_EQ(y, 100);
    // Both axes run from -120 to 120 in steps of 40, which leaves a margin around the longest
    // arrow, 100. The equal ranges keep the angles true.
    EXPECT_EQ(d.starting("graf("), std::vector<std::string>{"graf(-120, 120, -120, 40, -120, 120, -120, 40)"});
    // Arrow colours from the current colour table, never the background.
    const auto clr = d.starting("setclr(");
    EXPECT_EQ(clr[1], "setclr(" + std::to_string(d.colours[11][0]) + ")");
    EXPECT_NE(clr[1], "setclr(0)");
    // The second label belongs to number 6, a branch current, and so starts with I. The 22
    // characters compared end before the position, which the golden covers.
    EXPECT_EQ(d.starting("messag(")[1].substr(0, 22), "messag(\"I BUS1-BUS2\", ");
    EXPECT_EQ(d.starting("vkytit("), std::vector<std::string>{"vkytit(-55)"});

    // No grid, no colours, no titles, a phasor number past the store.
    d.set.NOGRID = 1;
    // Without colours a single colour number, 1, is set throughout. Without titles vkytit gets
    // -275 in place of the -55 above.
    d.set.NOCOLOR = 1;
    d.titles = {"", "", "", ""};
    fittest::golden("phasor/plain.txt", d.draw({2, 99}));
    EXPECT_TRUE(d.starting("grdpol(").empty());
    EXPECT_EQ(d.starting("setclr("), (std::vector<std::string>{"setclr(1)", "setclr(1)"}));
    EXPECT_EQ(d.starting("vkytit("), std::vector<std::string>{"vkytit(-275)"});
    // Number 99 is beyond the nine phasors of the listing: it is passed over and the arrow of
    // number 2 is still drawn.
    EXPECT_EQ(d.starting("rlvec(").size(), 1u);

    // Every arrow of length 0: the plane the zero range gives.
    d.ch.store.nodes[0].mag = 0;
    d.draw({1});
    // With nothing but a zero magnitude the limits can't follow the longest arrow, so the axes
    // fall back to -1 to 1 instead of an empty range.
    EXPECT_EQ(d.starting("graf("), std::vector<std::string>{"graf(-1, 1, -1, 0.2, -1, 1, -1, 0.2)"});
}

// Every arrow is drawn at its own angle on the page (one scale on both axes),
// and a branch's voltage and current are told apart by their labels.
TEST(PhasorDiagram, AnglesAreDrawnAsTheyAreAndVoltageAndCurrentApart)
{
    Diagram d;
    auto& st = d.ch.store;
    // In the order of the numbers drawn below: nodes 1 and 2, branch voltage 4, branch current 6
    // and switch 8. They lie in all four quadrants, so a swapped sign or axis would show.
    const double angles[] = {90, -120, 150, 30, -15};
    st.nodes[0].ang = angles[0];
    st.nodes[1].ang = angles[1];
    st.branches[0].vang = angles[2];
    st.branches[0].iang = angles[3];
    // Equal magnitudes give arrows of equal length, so the tips differ by their angle alone.
    for (auto& n : st.nodes)
        n.mag = 100;
    st.branches[0].vmag = st.branches[0].imag = 100;
    st.switches[0].mag = 100;
    st.switches[0].ang = angles[4];
    d.draw({1, 2, 4, 6, 8});
    int ax = 0, ay = 0, aw = 0, ah = 0;
    ASSERT_EQ(std::sscanf(d.starting("axspos(").at(0).c_str(), "axspos(%d, %d)", &ax, &ay), 2);
    ASSERT_EQ(std::sscanf(d.starting("axslen(").at(0).c_str(), "axslen(%d, %d)", &aw, &ah), 2);
    // Equal ranges aren't enough: the axes must also have the same length on the page, or the
    // angles would be distorted.
    EXPECT_EQ(aw, ah);
    const std::vector<std::string> labels = d.starting("messag(");
    ASSERT_GE(labels.size(), 5u);
    const char* const want[] = {"BUS1", "BUS2", "V BUS1-BUS2", "I BUS1-BUS2", "I SW1A-SW1B"};
    // The origin is the middle of the symmetric axis system; each label
    // starts at its arrow's tip.
    const double x0 = ax + aw / 2.0, y0 = ay - ah / 2.0;
    for (std::size_t k = 0; k < 5; ++k) {
        const std::string& m = labels[k];
        // The text of the label starts at index 8, just after the opening quote of the recorded
        // call; q is its closing quote, and the two coordinates follow it.
        const std::size_t q = m.find('"', 8);
        ASSERT_NE(q, std::string::npos) << m;
        EXPECT_EQ(m.substr(8, q - 8), want[k]);
        int x = 0, y = 0;
        ASSERT_EQ(std::sscanf(m.c_str() + q + 1, ", %d, %d)", &x, &y), 2) << m;
        // Page coordinates grow downwards, so y is subtracted from y0 to make up positive, as in
        // the phasor plane.
        double drawn = std::atan2(y0 - y, x - x0) * 180 / 3.141592653589793;
        // Brings the difference into -180 to 180, so that angles either side of the half turn
        // count as close: 179.9 against -179.9 gives 899.8, then 179.8, then -0.2.
        double diff = std::fmod(drawn - angles[k] + 540.0, 360.0) - 180.0;
        // The label positions are whole numbers, so the angle worked back from them is slightly
        // off; 0.2 degrees allows for that rounding.
        EXPECT_NEAR(diff, 0.0, 0.2) << want[k] << " drawn at " << drawn;
    }
}

TEST(PhasorDiagram, ArrowHeadsAndFileNames)
{
    // The codes don't rise evenly with the size. 0.85 lies between 0.8 and 0.9 but has a code of
    // its own, 1421, and 0.65 likewise has 1221.
    const std::pair<double, int> codes[] = {{0.5, 1121}, {0.6, 1121}, {0.65, 1221}, {0.7, 2541},
                                            {0.8, 2541}, {0.9, 1621}, {1.0, 1621}, {0.85, 1421}};
    for (const auto& [size, code] : codes)
        EXPECT_EQ(pp::arrowHeadCode(size), code) << size;

    Diagram d;
    d.set.NOSCREEN = 1;
    d.set.NOPNG = 0;
    d.draw({1});
    EXPECT_EQ(d.starting("setfil(")[0].find("phasor01.png") != std::string::npos, true);
    // Drawing to a file asks for a square page and, as the two checks below show, for no window.
    EXPECT_EQ(d.starting("page("), std::vector<std::string>{"page(3000, 3000)"});
    EXPECT_EQ(d.starting("winsiz("), std::vector<std::string>{"winsiz(800, 600)"});
    EXPECT_TRUE(d.starting("window(").empty());
    EXPECT_TRUE(d.starting("pagera").empty());
    // The counter holds the number of the last file, so 99 makes the next one 100. The name stays
    // at eight characters: phasor01 becomes phaso100, giving up its r to the third digit.
    d.counter = 99;
    d.draw({1});
    EXPECT_NE(d.starting("setfil(")[0].find("phaso100.png"), std::string::npos);
}

// The drawing goes to the real devices here, and programs from outside check that the files can be
// opened. Where either program isn't installed the test is skipped, not failed.
TEST(PhasorDiagram, FilesOfTheDevicesReadBack)
{
    for (const char* tool : {"/usr/bin/identify", "/usr/bin/rsvg-convert"})
        if (!fs::exists(tool))
            GTEST_SKIP() << tool << " is not installed";
    Diagram d;
    // Sends the files into the scratch folder, which is removed with the Diagram.
    d.ch.h.con.workDir = d.ch.dir.path();
    d.set.NOSCREEN = 1;
    d.set.NOPNG = 0;
    d.set.NOSVG = 0;
    d.set.NOPOST = 0;
    d.set.NOHPGL = 1;
    d.set.NOGRID = 0;
    d.set.NOCOLOR = 0;
    for (std::size_t k = 0; k < 3; ++k)
        d.ch.store.PHLIST[k] = static_cast<int>(k) + 1;
    // Called without the recording argument that draw() passes, so files are really written. PNG,
    // SVG and PostScript are on and HPGL is off, which is why no .plt may appear.
    pp::WECTOR(d.ch.h.con, d.ch.store, 3, d.set, d.colours, d.titles, d.counter);
    const fs::path dir = d.ch.dir.path();
    std::string out;
    EXPECT_EQ(testsupport::runCommand({"identify", (dir / "phasor01.png").string()}, &out), 0) << out;
    EXPECT_EQ(testsupport::runCommand({"rsvg-convert", "-o", (dir / "check.png").string(), (dir / "phasor01.svg").string()},
                                      &out),
              0)
        << out;
    EXPECT_TRUE(fs::exists(dir / "phasor01.eps"));
    EXPECT_FALSE(fs::exists(dir / "phasor01.plt"));
}

// The program over a scratch folder holding the listings `files` (name and
// generator case); the commands come from run.txt and the keyboard holds
// `keys` after it.
using Files = std::vector<std::pair<std::string, std::string>>;
// The name the file gets in the scratch folder, then the generator case it is made from.
const Files kCase{{"case.lis", "phasor"}, {"nodes150.lis", "phasor_nodes150"}, {"nodes69.lis", "phasor_nodes69"}};

struct PhasorProgram {
    testsupport::TempDir dir;
    // Optional because the run can't start until the constructor has put the listings in place;
    // emplace builds it last.
    std::optional<fittest::ProgramRun> run;
    PhasorProgram(const std::string& commands, const std::vector<std::string>& keys = {}, const Files& files = kCase)
    {
        fittest::generate("gen_pl4.py", {"two_sine", dir.path().string()});
        // The listings are made in a folder of their own and copied out under the wanted name.
        // Removing it before the run keeps the generator's other output away from DIR, whose file
        // list is part of a golden.
        const fs::path gen = dir / "gen";
        fs::create_directory(gen);
        for (const auto& [name, source] : files) {
            fittest::generate("gen_lis.py", {source, gen.string()});
            fs::copy_file(gen / (source + ".lis"), dir / name);
        }
        fs::remove_all(gen);
        run.emplace(dir.path(), "two_sine.pl4", commands, [](pp::StudyRoutines& st) { pp::wireSteadyState(st); }, keys);
    }
    std::string screen() const { return run->screen(); }
};

TEST(PhasorProgram, FileNamesAndTheDialogue)
{
    // Each listing read shows its own first entries in CHOICE.
    PhasorProgram p("PHASOR case.lis\nCHOICE\nEND\nPHASOR case\ncase.out\nCHOICE\nEND\nPHASOR run.listing\nCHOICE\nEND\n"
                    "PHASOR\nEND\nPHASOR\nENDX\nCHOICE\nEND\nPHASOR gone.lis\nSET NOGRID = 0\n",
                    {}, {{"case.lis", "phasor"}, {"run.list", "phasor_sizes"}, {"ENDX.lis", "phasor_nodes69"}});
    const std::string screen = p.screen();
    // Four listings are opened and each takes two prompts, one answered by CHOICE and one by END.
    EXPECT_EQ(p.run->h.count("PHASOR:"), 4 * 2) << screen;
    EXPECT_EQ(p.run->h.count("   1 BUS1     2 BUS2     3 BUS 3 "), 2) << screen;
    EXPECT_EQ(p.run->h.count("   1 A     "), 1) << screen;
    EXPECT_EQ(p.run->h.count("  69 N69   "), 1) << screen;
    // The file name is asked for three times: after the bare PHASOR twice, and after "PHASOR
    // case", which has no extension. END leaves at this prompt, but ENDX is taken as a name and
    // opens ENDX.lis.
    EXPECT_EQ(p.run->h.count("SEND .lis FILENAME [ DIR, END ] "), 3) << screen;
    EXPECT_NE(screen.find("FILE gone.lis DOESN'T EXIST\n"), std::string::npos) << screen;
    // The SET after the missing file took effect, so a failed PHASOR returns to the command loop
    // and the command file goes on.
    EXPECT_EQ(p.run->s.set.NOGRID, 0);
    EXPECT_EQ(p.run->s.set.NOWINDO, 1);

    // DIR, then 0 and then the file mydir.lis: the file prompt comes back each time.
    PhasorProgram dir("PHASOR\nDIR\nDIR\nEND\n", {"0", "1"}, {{"mydir.lis", "phasor"}});
    fittest::golden("phasor/dir.txt", dir.screen());
    EXPECT_EQ(dir.run->h.count("SEND .lis FILENAME [ DIR, END ] "), 3);
    // No listing was opened in this run, since END answered the last file prompt.
    EXPECT_EQ(dir.run->h.count("PHASOR:"), 0);
}

TEST(PhasorProgram, ChoicesLabelsAndDiagrams)
{
    // One long run in three parts: choices and labels with KPHASOR at 1, the larger listings with
    // it back at 0, and a STOP within PHASOR followed by a SET that must not be carried out.
    PhasorProgram p("SET KPHASOR = 1\nPHASOR case.lis\nGO\nCHOICE\n#1 6 8\nNAME GONE\nLABEL\nFirst title\n\nblank\n"
                    "END\nGO\nNAME\nBUS2\nEND\nEND\nEND\nEND\nGO\nEND\n"
                    "SET KPHASOR = 0\nPHASOR nodes150.lis\nCHOICE\nEND\nPHASOR nodes69.lis\nchoice\nEND\n"
                    "PHASOR case.lis\nSTOP\nSET NOGRID = 0\n");
    fittest::golden("phasor/choices.txt", p.screen());
    // KPHASOR 1: the peak 100 drawn as its r.m.s. value.
    EXPECT_NE(p.screen().find("   1   1 BUS1           7.07106781E+01     90.00000000"), std::string::npos);
    EXPECT_EQ(p.run->s.study.PHASOR.nodes.size(), 3u); // the last PHASOR read case.lis again
    EXPECT_EQ(p.run->s.study.PHASOR.NPLOT, 3);
    EXPECT_NE(p.run->s.set.NOGRID, 0); // STOP ended the program
    EXPECT_NE(testsupport::readFile(p.dir / "murvain.log").find("STOP"), std::string::npos);
    pp::PhasorStore store;
    pptest::Harness h;
    read(testsupport::readFile(p.dir / "case.lis"), store, h);
    // The store keeps the peak value from the listing, 100, and the factor of one over the square
    // root of 2 turns it into the 7.07106781E+01 seen on the screen.
    EXPECT_EQ(store.nodes[0].mag * 0.7071067811865476, 70.71067811865476);
}

TEST(PhasorProgram, LabelFromTheKeyboard)
{
    // The command file is empty, so the commands as well as the answers come from the keys, in one
    // queue: a dialogue that takes one answer too many or too few shifts all that follows.
    PhasorProgram p("", {"PHASOR case.lis", "LABEL", "Super", "", "blank", "END", "LABEL", "END", "Two", "END", "LABEL",
                         "", "", "", "", "END"});
    fittest::golden("phasor/label.txt", p.screen());
    // Each dialogue clears the console first; the full one twice more at its end.
    EXPECT_EQ(p.run->h.programs, (std::vector<std::vector<std::string>>(5, {"clear"})));
}

} // namespace

}  // namespace phasor_test
