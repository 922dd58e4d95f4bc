// DIBCLP over the data cases tests/tools/gen_datacase.py writes from the card
// layouts alone: every recorded circle, line and axis system against the
// generator's JSON, the dialogue, the overlap warnings, the colours of each
// device row, the file names and the PCX conversion per case, and damaged
// decks.
#include "postproc/commands/dispatch.h"
#include "postproc/commands/session.h"
#include "postproc/plot/CurveTables.h"
#include "postproc/plotkit/Recorder.h"
#include "postproc/studies/Dibclp.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/commands/StudyRig.h"
#include "tests/postproc/plot/PlotTestSupport.h"
#include "tests/postproc/studies/Json.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dibclp_test {

namespace fs = std::filesystem;

namespace {

struct Generated {
    testsupport::TempDir dir;
    std::vector<std::string> names;
    Generated()
    {
        std::string out;
        const std::vector<std::string> argv = {testsupport::python(),
                                               (testsupport::sourceDir() / "tests/tools/gen_datacase.py").string(),
                                               dir.path().string()};
        if (testsupport::runCommand(argv, &out) != 0)
            throw std::runtime_error(out);
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().extension() == ".dat")
                names.push_back(e.path().stem().string());
        std::sort(names.begin(), names.end());
    }
};

const Generated& generated()
{
    static const Generated g;
    return g;
}

std::vector<double> args(const std::string& line)
{
    std::vector<double> v;
    const std::size_t open = line.find('(');
    std::string inner = line.substr(open + 1, line.size() - open - 2);
    std::replace(inner.begin(), inner.end(), ',', ' ');
    std::istringstream in(inner);
    std::string t;
    while (in >> t)
        v.push_back(std::strtod(t.c_str(), nullptr));
    return v;
}

bool starts(const std::string& l, const char* p) { return l.rfind(p, 0) == 0; }

// One device row of one drawing, as recorded.
struct Row {
    std::vector<std::string> calls;
    std::vector<std::string> with(const char* prefix) const
    {
        std::vector<std::string> out;
        for (const auto& l : calls)
            if (starts(l, prefix))
                out.push_back(l);
        return out;
    }
};

std::vector<Row> rows(const plotkit::CallLog& log)
{
    std::vector<Row> out;
    for (const auto& l : log.lines()) {
        if (starts(l, "metafl("))
            out.emplace_back();
        if (!out.empty())
            out.back().calls.push_back(l);
    }
    return out;
}

// A session and console in a folder of data cases.
struct Command {
    pptest::Harness h;
    pp::Session s;
    plotkit::CallLog calls;
    int counter = 0;
    fs::path dir;

    explicit Command(const fs::path& folder) : dir(folder)
    {
        h.con.workDir = folder;
        s.hdr().NOLOG = 0;
    }
    void command(const std::string& line)
    {
        s.run.LASTCMD = s.run.TYPED = line;
        pp::DIBCLP(s, h.con, counter, {&calls, true});
        h.con.flush();
    }
    std::string out() const { return h.out.str(); }
};

bool close(double got, double want) { return std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want)); }

void expectList(const std::vector<std::string>& got, const jsontest::Value& want, const std::string& where)
{
    ASSERT_EQ(got.size(), want.size()) << where;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const std::vector<double> a = args(got[i]);
        ASSERT_EQ(a.size(), want[i].size()) << where << " " << got[i];
        for (std::size_t k = 0; k < a.size(); ++k)
            if (!close(a[k], want[i][k].number))
                ADD_FAILURE() << where << " " << got[i] << " value " << k << " vs " << want[i][k].number;
    }
}

void expectCase(const Row& row, const jsontest::Value& want, const std::string& where)
{
    expectList(row.with("rlcirc("), want["circles"], where + " circles");
    expectList(row.with("rline("), want["lines"], where + " lines");
    const auto graf = row.with("graf(");
    ASSERT_EQ(graf.size(), 1u) << where;
    const std::vector<double> g = args(graf[0]);
    for (std::size_t k = 0; k < 8; ++k)
        if (!close(g[k], want["graf"][k].number))
            ADD_FAILURE() << where << " " << graf[0] << " value " << k << " vs " << want["graf"][k].number;
}

jsontest::Value expected(const std::string& name)
{
    return jsontest::parse(testsupport::readFile(generated().dir / (name + ".json")));
}

std::size_t warningCount(const jsontest::Value& cases)
{
    std::size_t n = 0;
    for (const auto& c : cases["cases"].items)
        n += c["warnings"].size();
    return n;
}

TEST(Dibclp, GeneratedDecksDrawTheirCentresAndRadii)
{
    for (const std::string& name : generated().names) {
        SCOPED_TRACE(name);
        const jsontest::Value want = expected(name);
        Command r(generated().dir.path());
        for (std::size_t k = 0; k < warningCount(want); ++k)
            r.h.keys.push("");
        r.command("DIBCLP " + name + ".dat");
        EXPECT_EQ(r.h.keys.left(), 0u) << "every overlap warning waits for Enter";
        const std::vector<Row> drawn = rows(r.calls);
        ASSERT_EQ(drawn.size(), want["cases"].size()) << r.out();
        EXPECT_EQ(r.counter, static_cast<int>(drawn.size()));
        std::string warnings;
        for (std::size_t c = 0; c < drawn.size(); ++c) {
            const jsontest::Value& w = want["cases"][c];
            expectCase(drawn[c], w, name + " case " + std::to_string(c + 1));
            for (const auto& text : w["warnings"].items)
                warnings += text.text + "\n";
        }
        // The warnings come in order, each on its own line, and nothing else warns.
        std::string got;
        std::istringstream lines(r.out());
        for (std::string l; std::getline(lines, l);)
            if (starts(l, "WARNING"))
                got += l + "\n";
        EXPECT_EQ(got, warnings);
        EXPECT_EQ(r.out().find("not drawn"), std::string::npos) << r.out();
    }
}

TEST(Dibclp, EdgeCasesOfTheGeometry)
{
    Command r(generated().dir.path());
    r.command("DIBCLP lcc_bundles.dat");
    const std::vector<Row> lcc = rows(r.calls);
    ASSERT_EQ(lcc.size(), 2u);
    // Bundles of four at 45.7 cm lie 0.3231 m from the conductor's centre.
    const std::vector<double> c1 = args(lcc[0].with("rlcirc(")[0]);
    EXPECT_NEAR(std::hypot(c1[0] + 10, c1[1] - 30), 0.32315, 5e-6);
    // Metres with a METRIC card, feet with ENGLISH; no sag line where the
    // mid-span height is 0 or equals the tower height.
    EXPECT_EQ(lcc[0].with("name(")[0], "name(\"X (m)\", \"X\")");
    EXPECT_EQ(lcc[1].with("name(")[1], "name(\"Y (ft.)\", \"Y\")");
    EXPECT_EQ(lcc[0].with("rline(").size(), 3u);  // one sag line per conductor of the first three
    // The device pass of the command: a square page, no title and no footer.
    EXPECT_EQ(lcc[0].with("page(")[0], "page(3000, 3000)");
    EXPECT_EQ(lcc[0].with("axspos(")[0], "axspos(450, 2760)");
    EXPECT_EQ(lcc[0].with("axslen(")[0], "axslen(2400, 2400)");
    EXPECT_TRUE(lcc[0].with("ticks(").empty());
    EXPECT_TRUE(lcc[0].with("title(").empty());

    // A line wider than 100 units marks its conductors with 0.001 of the width.
    Command wide(generated().dir.path());
    wide.command("DIBCLP lcc_wide.dat");
    ASSERT_EQ(rows(wide.calls).size(), 1u) << "EOF ends the command";
    EXPECT_EQ(args(rows(wide.calls)[0].with("rlcirc(")[0])[2], 0.001 * 200);

    // Every sub-conductor at height 0: a y axis of one step, drawn.
    Command ground(generated().dir.path());
    ground.command("DIBCLP lcc_ground.dat");
    const auto g = rows(ground.calls);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_GT(args(g[0].with("graf(")[0])[5], 0.0);
    // The list without a LINE CONSTANTS card keeps the unit mark of the case
    // before; its conductors stand on one vertical, the x range is widened.
    EXPECT_EQ(g[1].with("name(")[0], "name(\"X (m)\", \"X\")");
    const std::vector<double> gx = args(g[1].with("graf(")[0]);
    EXPECT_EQ(gx[0], -gx[1]);
    EXPECT_GT(gx[1], 0.0);

    // Cables and pipes whose radii are all 0 still get an axis system.
    Command zero(generated().dir.path());
    zero.h.keys.push("");
    zero.command("DIBCLP cable_pipe.dat");
    const auto p = rows(zero.calls);
    ASSERT_EQ(p.size(), 3u);
    const std::vector<double> graf = args(p[2].with("graf(")[0]);
    EXPECT_LT(graf[0], graf[1]);
    EXPECT_LT(graf[4], graf[5]);
    EXPECT_TRUE(p[2].with("rlcirc(").empty());
    // Pipe rings of 49 or 50 circles, and a wall of no thickness as one circle.
    int cores = 0;
    const auto first = args(p[0].with("rlcirc(")[0]);
    for (const auto& l : p[0].with("rlcirc(")) {
        const auto a = args(l);
        if (a[0] == first[0] && a[1] == first[1] && a[2] < 0.02 + 1e-12)
            ++cores;
    }
    EXPECT_TRUE(cores == 49 || cores == 50) << cores;
    EXPECT_EQ(p[0].with("circsp(").size(), 1u);
    EXPECT_EQ(p[0].with("ticks(")[0], "ticks(1, \"X\")");

    // Cable form: bundles of 3, 4, 5 and 7 start at 30, 45, -18 and 12.857 degrees.
    Command form(generated().dir.path());
    form.command("DIBCLP cable_form.dat");
    const auto f = rows(form.calls);
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0].with("ticks(")[0], "ticks(10, \"X\")");
    const double starts[4] = {30, 45, -18, 12.857};
    for (int b = 0; b < 4; ++b) {
        const auto a = args(f[static_cast<std::size_t>(b)].with("rlcirc(")[0]);
        const double angle = std::atan2(a[1] - 20, a[0] + 8) * 180 / 3.141592653589793;
        EXPECT_NEAR(angle, starts[b], 1e-9) << "bundle of " << b;
    }
}

TEST(Dibclp, ColoursOfEachRowAndTheCurrentColourTable)
{
    Command r(generated().dir.path());
    r.s.set.NOHPGL = 0;
    r.s.set.NOWMF = 0;
    r.s.set.NOPNG = 0;
    r.s.set.NOPPM = 0;
    r.s.set.NOSCREEN = 1;
    r.s.set.NOREV = 1;
    r.command("DIBCLP cable_nocard.dat");
    const auto drawn = rows(r.calls);
    ASSERT_EQ(drawn.size(), 8u);  // two cases on four rows
    struct Want {
        const char* device;
        const char* mode;
        std::vector<std::string> colours;
    } want[] = {
        {"HPGL", "NOREV", {"setclr(2)", "setclr(3)", "setclr(6)"}},
        {"WMF", "NOREV", {"setclr(254)", "setclr(45)", "setclr(172)"}},
        {"PNG", "REVERS", {"setclr(254)", "setclr(45)", "setclr(192)"}},
        {"PPM", "REVERS", {"setclr(254)", "setclr(45)", "setclr(192)"}},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const Row& row = drawn[i];
        EXPECT_EQ(row.calls[0], "metafl(\"" + std::string(want[i].device) + "\")");
        EXPECT_EQ(row.with("scrmod(")[0], "scrmod(\"" + std::string(want[i].mode) + "\")");
        std::vector<std::string> colours;
        for (const auto& l : row.with("setclr("))
            if (colours.empty() || colours.back() != l)
                colours.push_back(l);
        // Opening colour 1, then core, sheath and outer circle of each cable, 1 at the end.
        const std::vector<std::string> cable = want[i].colours;
        std::vector<std::string> expect{"setclr(1)"};
        for (int k = 0; k < 2; ++k)
            expect.insert(expect.end(), cable.begin(), cable.end());
        expect.push_back("setclr(1)");
        EXPECT_EQ(colours, expect) << want[i].device;
    }
    // The last row drawn was PPM: the table for reversed screens stays.
    for (int row = 1; row <= 12; ++row)
        for (int k = 1; k <= 20; ++k)
            EXPECT_EQ(r.s.drawing.COLTAB[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(k - 1)],
                      pp::curveColour(row, k, false));
    // A run that ends on the screen row leaves the normal table.
    Command screen(generated().dir.path());
    screen.command("DIBCLP cable_nocard.dat");
    EXPECT_EQ(screen.s.drawing.COLTAB[0][0], 2);
    EXPECT_EQ(screen.s.drawing.COLTAB[2][3], 172);
}

TEST(Dibclp, FileNamesCountersAndConversionPerCase)
{
    Command r(generated().dir.path());
    r.s.set.NRPCX = 150;
    r.s.set.NOHPGL = 1;
    r.s.set.NOSVG = 0;
    r.counter = 98;
    r.command("DIBCLP cable_nocard.dat");
    std::vector<std::string> files;
    for (const auto& l : r.calls.lines())
        if (starts(l, "setfil("))
            files.push_back(fs::path(l.substr(8, l.size() - 10)).filename().string());
    EXPECT_EQ(files, (std::vector<std::string>{"dibclp99.plt", "dibclp99.svg", "dibcl100.plt", "dibcl100.svg"}));
    // Each drawn case is converted after its own pass.
    ASSERT_EQ(r.h.programs.size(), 2u);
    EXPECT_EQ(fs::path(r.h.programs[0][1]).filename(), "dibclp99.plt");
    EXPECT_EQ(fs::path(r.h.programs[1][1]).filename(), "dibcl100.plt");
    EXPECT_EQ(r.h.programs[1][0], "hp2xx");
    EXPECT_EQ(fs::path(r.h.programs[1][7]).filename(), "dibcl100.pcx");
    // A command that draws nothing converts nothing and counts nothing.
    r.command("DIBCLP lcc_wide.dat");  // one case
    r.command("DIBCLP missing.dat");
    EXPECT_EQ(r.h.programs.size(), 3u);
    EXPECT_EQ(r.counter, 101);
    EXPECT_NE(r.out().find("FILE missing.dat DOESN'T EXIST\n"), std::string::npos);
}

TEST(Dibclp, EachCaseGetsItsPictureFromTheConverter)
{
    const plottest::StandInsOnPath standIns;
    plottest::InFolder dir;
    testsupport::writeFile(dir.path() / "two.dat", testsupport::readFile(generated().dir / "cable_nocard.dat"));
    pptest::Harness h;
    h.con.runProgram = pp::runArgv;
    pp::Session s;
    s.set.NOSCREEN = 1;
    s.set.NOHPGL = 1;
    s.set.NRPCX = 150;
    s.run.LASTCMD = s.run.TYPED = "DIBCLP two.dat";
    int counter = 0;
    pp::DIBCLP(s, h.con, counter);
    EXPECT_EQ(dir.files(), (std::set<std::string>{"two.dat", "dibclp01.pcx", "dibclp02.pcx", "hp2xx.args"}));
    EXPECT_EQ(testsupport::readFile(dir.path() / "hp2xx.args"), "dibclp02.plt\n-d\n150\n-m\npcx\n-f\ndibclp02.pcx\n");
}

TEST(Dibclp, DialogueTranscripts)
{
    struct Case {
        const char* command;
        std::vector<std::string> keys;
        const char* transcriptPart;
        int drawn;
    } cases[] = {
        {"DIBCLP", {"nofile.xyz"}, "SEND .dat FILENAME [ DIR, END ] FILE nofile.dat DOESN'T EXIST\n", 0},
        {"DIBCLP", {"END"}, "SEND .dat FILENAME [ DIR, END ] ", 0},
        {"dibclp", {"end and more"}, "SEND .dat FILENAME [ DIR, END ] ", 0},
        {"DIBCLP", {"End"}, "FILE End.dat DOESN'T EXIST\n", 0},
        {"DIBCLP", {"lcc_wide.lis"}, "SEND .dat FILENAME [ DIR, END ] ", 1},
        {"DIBCLP", {""}, "FILE .dat DOESN'T EXIST\n", 0},
        {"DIBCLP lcc_wide.data", {}, "", 1},
        {"DIBCLP lcc_wide.dat", {}, "", 1},
        {"DIBCLP nothere.dat", {}, "FILE nothere.dat DOESN'T EXIST\n", 0},
        {"DIBCLP v1.2/lcc_wide.dat", {}, "", 1},  // the name is cut in its last path component
    };
    fs::create_directories(generated().dir / "v1.2");
    fs::copy_file(generated().dir / "lcc_wide.dat", generated().dir / "v1.2/lcc_wide.dat",
                  fs::copy_options::overwrite_existing);
    for (const Case& c : cases) {
        Command r(generated().dir.path());
        for (const auto& k : c.keys)
            r.h.keys.push(k);
        r.command(c.command);
        EXPECT_NE(r.out().find(c.transcriptPart), std::string::npos) << c.command << "\n" << r.out();
        EXPECT_EQ(static_cast<int>(rows(r.calls).size()), c.drawn) << c.command;
        EXPECT_EQ(r.h.keys.left(), 0u) << c.command;
        if (!c.keys.empty() && std::string(c.command) == "DIBCLP") {
            EXPECT_NE(r.out().find("cable_form.dat"), std::string::npos) << "the .dat files are listed first";
        }
    }
    // DIR lists the files by number; a chosen name holding "dir" brings the dialogue back.
    testsupport::TempDir d;
    testsupport::writeFile(d / "a_dir.dat", testsupport::readFile(generated().dir / "lcc_wide.dat"));
    Command back(d.path());
    for (const char* k : {"DIR", "1", "END"})
        back.h.keys.push(k);
    back.command("DIBCLP");
    EXPECT_TRUE(rows(back.calls).empty());
    EXPECT_EQ(back.h.keys.left(), 0u) << back.out();
    EXPECT_EQ(back.h.count("SEND .dat FILENAME [ DIR, END ] "), 2);
    testsupport::TempDir e;
    testsupport::writeFile(e / "line.dat", testsupport::readFile(generated().dir / "lcc_wide.dat"));
    Command chosen(e.path());
    for (const char* k : {"dir", "1"})
        chosen.h.keys.push(k);
    chosen.command("DIBCLP");
    EXPECT_EQ(rows(chosen.calls).size(), 1u) << chosen.out();
    EXPECT_NE(chosen.out().find("[  1]:line.dat"), std::string::npos);

    // The whole exchange of a command typed without a name, warnings and all.
    testsupport::TempDir t;
    testsupport::writeFile(t / "eight.dat", testsupport::readFile(generated().dir / "cable_single.dat"));
    Command whole(t.path());
    whole.h.con.openLog(t / "murvain.log");
    for (const char* k : {"eight.pch", "", "", "", "", "", "", ""})
        whole.h.keys.push(k);
    whole.command("dibclp");
    std::string warnings;
    for (int k = 1; k <= 7; ++k)
        warnings += "WARNING: Conductors  " + std::to_string(k) + " and  " + std::to_string(k + 1) +
                    " overlap, <CR> to continue\n";
    EXPECT_EQ(whole.out(), "eight.dat        \nSEND .dat FILENAME [ DIR, END ] " + warnings);
    // The list and the prompt are the screen's; the warnings go to the log too.
    EXPECT_EQ(testsupport::readFile(t / "murvain.log"), warnings);
    EXPECT_EQ(whole.counter, 3);
}

TEST(Dibclp, TheCommandWordWithAFileOfTheSameName)
{
    // The command loop hands "DIBCLP dibclp.dat" to the command, which draws
    // the file on the enabled devices.
    pptest::StudyRig r;
    pp::wireCrossSections(r.st);
    testsupport::writeFile(r.dir / "dibclp.dat", testsupport::readFile(generated().dir / "lcc_wide.dat"));
    r.s.set.NOSCREEN = 1;
    r.s.set.NOSVG = 0;
    r.send("DIBCLP dibclp.dat");
    EXPECT_TRUE(fs::exists(r.dir / "dibclp01.svg")) << r.h.out.str();
    EXPECT_EQ(pp::recognise("dibclp dibclp.dat", pp::Source::CommandFile, false), pp::Cmd::Dibclp);
}

void writeDeck(const fs::path& p, const std::vector<std::string>& cards)
{
    std::string t;
    for (const auto& c : cards)
        t += c + "\n";
    testsupport::writeFile(p, t);
}

std::vector<std::string> deckCards(const std::string& name)
{
    std::vector<std::string> cards;
    std::istringstream in(testsupport::readFile(generated().dir / (name + ".dat")));
    for (std::string l; std::getline(in, l);)
        cards.push_back(l);
    return cards;
}

TEST(Dibclp, CasesThatDoNotReadAreDroppedWithTheirLine)
{
    testsupport::TempDir d;
    // Seventeen cables: more than the NCPP card holds. The case is dropped
    // and the scan goes on to the next case.
    std::vector<std::string> deck{"CABLE CONSTANTS", "    2   -1   17    0    1    0    0    0    0    0    0"};
    std::string ncpp;
    for (int k = 0; k < 17; ++k)
        ncpp += "    1";
    deck.push_back(ncpp);
    deck.push_back("BLANK");
    for (const auto& c : deckCards("lcc_wide"))
        deck.push_back(c);
    writeDeck(d / "many.dat", deck);
    Command r(d.path());
    r.h.con.openLog(d / "murvain.log");
    r.command("DIBCLP many.dat");
    EXPECT_NE(r.out().find("many.dat, line 3: 17 cables: the NCPP card holds at most 16; the case that starts at "
                           "line 1 is not drawn\n"),
              std::string::npos)
        << r.out();
    EXPECT_EQ(rows(r.calls).size(), 1u);
    EXPECT_NE(testsupport::readFile(d / "murvain.log").find("NCPP"), std::string::npos);

    // A letter in a field of a conductor card.
    std::vector<std::string> lcc = deckCards("lcc_bundles");
    lcc[7][40] = 'x';
    writeDeck(d / "letter.dat", lcc);
    Command l(d.path());
    l.command("DIBCLP letter.dat");
    EXPECT_NE(l.out().find("letter.dat, line 8: columns 35-42 \"      x.\" is not a number; the case that starts at "
                           "line 3 is not drawn\n"),
              std::string::npos)
        << l.out();
    // A deck that ends inside a case: a message, nothing drawn.
    const std::vector<std::string> whole = deckCards("lcc_bundles");
    writeDeck(d / "short.dat", std::vector<std::string>(whole.begin(), whole.begin() + 8));
    Command cut(d.path());
    cut.command("DIBCLP short.dat");
    EXPECT_NE(cut.out().find("short.dat, the data case ends inside the case that starts at line 3; it is not drawn\n"),
              std::string::npos)
        << cut.out();
    EXPECT_TRUE(rows(cut.calls).empty());
    // A first cable card that is not eleven integers is passed over silently.
    writeDeck(d / "first.dat", {"CABLE CONSTANTS", "    2   -1    1.5", "BLANK"});
    Command f(d.path());
    f.command("DIBCLP first.dat");
    EXPECT_TRUE(rows(f.calls).empty());
    EXPECT_EQ(f.out().find("not drawn"), std::string::npos);
}

TEST(Dibclp, DamagedDecksGiveMessagesNeverCrash)
{
    testsupport::TempDir d;
    for (const std::string& name : generated().names) {
        const std::vector<std::string> cards = deckCards(name);
        const jsontest::Value want = expected(name);
        // Cut after every card: what is drawn is a prefix of the whole deck's cases.
        for (std::size_t n = 0; n <= cards.size(); ++n) {
            writeDeck(d / "cut.dat", std::vector<std::string>(cards.begin(), cards.begin() + static_cast<long>(n)));
            Command r(d.path());
            for (int k = 0; k < 20; ++k)
                r.h.keys.push("");
            // Decks of few circles are drawn; the others only read and counted.
            const bool draw = name.rfind("lcc", 0) == 0 || name == "cable_form";
            r.s.set.NOSCREEN = draw ? 0 : 1;
            r.command("DIBCLP cut.dat");
            ASSERT_LE(r.counter, static_cast<int>(want["cases"].size())) << name << " cut at " << n;
            const auto drawn = rows(r.calls);
            for (std::size_t c = 0; c < drawn.size(); ++c)
                expectCase(drawn[c], want["cases"][c], name + " cut at " + std::to_string(n));
        }
        // A letter in every card: a dropped case names the damaged card.
        for (std::size_t i = 0; i < cards.size(); ++i) {
            std::vector<std::string> bad = cards;
            const std::size_t at = bad[i].find_first_of("0123456789");
            if (at == std::string::npos)
                continue;
            bad[i][at] = 'x';
            writeDeck(d / "bad.dat", bad);
            Command r(d.path());
            r.s.set.NOSCREEN = 1;  // every device off: the cases are still read and counted
            for (int k = 0; k < 20; ++k)
                r.h.keys.push("");
            r.command("DIBCLP bad.dat");
            const std::string out = r.out();
            const std::size_t p = out.find("bad.dat, line ");
            if (p != std::string::npos) {
                EXPECT_GE(std::atoi(out.c_str() + p + 14), static_cast<int>(i + 1)) << name << "\n" << out;
            }
        }
    }
}

} // namespace

}  // namespace dibclp_test
