// The recovery-voltage check as a user runs it: command files over a
// generated recording of two breaker-pole voltages. The log and the results
// files against goldens with the PNG and SVG devices on (two table sections),
// every table value against trv_ref.py's computation from the envelope
// formulas, every time factor, and the replies as the check reads them.
#include "postproc/studies/Trv.h"
#include "tests/postproc/studies/FittingSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>

namespace trv_program_test {

namespace fs = std::filesystem;

namespace {

// The program over trv_poles.pl4, curves 1 and 2 drawn by a GO; `commands`
// follow in the command file.
struct TrvProgram {
    testsupport::TempDir dir;
    std::optional<fittest::ProgramRun> run;

    explicit TrvProgram(const std::string& commands, const std::string& devices = "")
    {
        fittest::generate("gen_pl4.py", {"trv_poles", dir.path().string()});
        run.emplace(dir.path(), "trv_poles.pl4", devices + "SET NOTRV = 0\n#1 2\nGO\n" + commands, [](pp::StudyRoutines& study) {
            pp::wireRecoveryVoltage(study);
        });
    }
    std::string file(const std::string& name) const { return testsupport::readFile(dir / name); }
    std::string screen() const { return run->screen(); }
};

// The log from the first envelope report on: what came before is the
// program's start-up, which other tests hold.
std::string logFromReport(const std::string& log)
{
    const std::size_t at = log.find("\n\nCIRCUIT BREAKER");
    return at == std::string::npos ? log : log.substr(at);
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// The table lines of one results-table section (the `section`-th, from 0) of
// a results file of `curves` curves: the time, then each value, nothing
// where the field is blank.
std::vector<std::vector<std::optional<double>>> section(const std::string& out, int curves, int which)
{
    std::vector<std::vector<std::optional<double>>> rows;
    std::size_t at = 0;
    for (int k = 0; k <= which; ++k) {
        at = out.find("TIME        ", at);
        if (at == std::string::npos)
            return rows;
        at += 1;
    }
    const auto all = lines(out.substr(at));
    const std::size_t width = 10 + 15 * static_cast<std::size_t>(curves + 2);
    for (std::size_t i = 1; i < all.size() && all[i].size() == width; ++i) {
        std::vector<std::optional<double>> row;
        row.emplace_back(std::stod(all[i].substr(0, 10)));
        for (int v = 0; v < curves + 2; ++v) {
            const std::string field = all[i].substr(10 + 15 * static_cast<std::size_t>(v), 15);
            if (field.find_first_not_of(' ') == std::string::npos)
                row.emplace_back(std::nullopt);
            else
                row.emplace_back(std::stod(field));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

struct Reference {
    double f = 0;
    std::vector<std::vector<std::optional<double>>> rows;
};

Reference reference(const std::string& variant, const std::vector<std::string>& params)
{
    std::vector<std::string> argv{testsupport::python(), (testsupport::sourceDir() / "tests/tools/trv_ref.py").string(),
                                  variant};
    argv.insert(argv.end(), params.begin(), params.end());
    std::string out;
    if (testsupport::runCommand(argv, &out, false) != 0)
        throw std::runtime_error(out);
    Reference ref;
    for (const std::string& l : lines(out)) {
        std::istringstream in(l);
        std::string word;
        in >> word;
        if (word == "f") {
            in >> ref.f;
            continue;
        }
        std::vector<std::optional<double>> row{std::stod(word)};
        while (in >> word)
            row.emplace_back(word == "-" ? std::nullopt : std::optional<double>(std::stod(word)));
        ref.rows.push_back(std::move(row));
    }
    return ref;
}

// Every line of the section equals the reference within half a unit of the
// field's last decimal.
void expectTable(const std::string& out, int which, const Reference& ref, const std::string& what)
{
    const auto got = section(out, 2, which);
    ASSERT_EQ(got.size(), ref.rows.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k].size(), ref.rows[k].size()) << what << " line " << k;
        for (std::size_t c = 0; c < got[k].size(); ++c) {
            ASSERT_EQ(got[k][c].has_value(), ref.rows[k][c].has_value()) << what << " line " << k << " field " << c;
            if (!got[k][c])
                continue;
            const double tol = c == 0 ? 0.5e-8 : 0.5e-4;
            EXPECT_NEAR(*got[k][c], *ref.rows[k][c], tol * (1 + 1e-9) + 1e-9 * std::fabs(*ref.rows[k][c]))
                << what << " line " << k << " field " << c;
        }
    }
}

const std::vector<std::string> kFour{"100e3", "100e-6", "150e3", "300e-6", "50e3", "20e-6", "60e-6", "30e3", "10e-6"};

std::string replies(const std::vector<std::string>& p)
{
    return p[0] + " " + p[1] + " " + p[2] + " " + p[3] + "\n" + p[4] + " " + p[5] + " " + p[6] + " " + p[7] + " " +
           p[8] + "\n";
}

} // namespace

TEST(TrvProgram, TrvAndTrv0WithPngAndSvgAgainstGoldensAndTheFormulas)
{
    // TRV twice without a GO between, then TRV0 with ts > 0.
    const std::string r = replies(kFour);
    TrvProgram p("TRV\n" + r + "TRV\n" + r + "SET NOTRV = -1\nTRV\n" + r, "SET NOPNG = 0\nSET NOSVG = 0\n");
    ASSERT_TRUE(fs::exists(p.dir / "trvout03.out")) << p.screen();
    fittest::golden("trv/log.txt", logFromReport(p.file("murvain.log")));
    const std::string first = p.file("trvout01.out");
    fittest::golden("trv/trvout01.out", first);
    fittest::golden("trv/trvout03.out", p.file("trvout03.out"));
    EXPECT_EQ(p.file("trvout02.out"), first);

    const Reference aligned = reference("TRV", kFour);
    EXPECT_EQ(aligned.f, 1000);
    for (int which : {0, 1})
        expectTable(first, which, aligned, "TRV section " + std::to_string(which));
    EXPECT_TRUE(section(first, 2, 2).empty());
    const Reference common = reference("TRV0", kFour);
    for (int which : {0, 1})
        expectTable(p.file("trvout03.out"), which, common, "TRV0 section " + std::to_string(which));

    // The pictures of each check read back.
    for (const char* tool : {"/usr/bin/identify", "/usr/bin/rsvg-convert"})
        if (!fs::exists(tool))
            GTEST_SKIP() << tool << " is not installed";
    for (const char* base : {"trvplo01", "trvplo02", "trvplo03"}) {
        std::string out;
        EXPECT_EQ(testsupport::runCommand({"identify", (p.dir / (std::string(base) + ".png")).string()}, &out), 0)
            << out;
        EXPECT_NE(out.find("PNG"), std::string::npos) << out;
        EXPECT_EQ(testsupport::runCommand({"rsvg-convert", "-o", (p.dir / "check.png").string(),
                                           (p.dir / (std::string(base) + ".svg")).string()},
                                          &out),
                  0)
            << out;
    }
}

TEST(TrvProgram, EveryTimeFactorAgainstTheFormulas)
{
    // TRV's window is 5 T2, whatever the recording spans.
    const std::vector<std::pair<std::string, double>> cases{
        {"300", 0.001}, {"0.01", 1}, {"300e-6", 1000}, {"1e-6", 1e6}, {"1e-9", 1e9}};
    std::string commands;
    for (const auto& [t2, f] : cases)
        commands += "TRV\n100e3 " + t2 + " 0 0\n0 0 0 0 0\n";
    TrvProgram p(commands, "SET NOPNG = 0\n");
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::vector<std::string> params{"100e3", cases[k].first, "0", "0", "0", "0", "0", "0", "0"};
        const Reference ref = reference("TRV", params);
        EXPECT_EQ(ref.f, cases[k].second) << cases[k].first;
        const std::string name = "trvout0" + std::to_string(k + 1) + ".out";
        expectTable(p.file(name), 0, ref, name);
    }
}

TEST(TrvProgram, RepliesAsTheCheckReadsThem)
{
    // Block P1 of each results file holds the first reply's values as read.
    struct Case {
        const char* reply;
        std::vector<double> values; // empty: the check is abandoned
    } cases[] = {
        {"100e3 200e-6 150e3 600e-6", {100e3, 200e-6, 150e3, 600e-6}},
        {"  100e3    200e-6  150e3    600e-6", {100e3, 200e-6, 150e3, 600e-6}},
        {"100e3,200e-6,150e3,600e-6", {100e3, 200e-6, 150e3, 600e-6}},
        {"100e3, 200e-6, 150e3, 600e-6", {100e3, 200e-6, 150e3, 600e-6}},
        {"245e3 500e-6 /", {245e3, 500e-6, 0, 0}},
        {"'245e3' \"500e-6\"", {245e3, 500e-6, 0, 0}},
        {"0.00010000000000000000001 2e-4", {1e-4, 2e-4, 0, 0}}, // 25 characters: the first 20 count
        {"245e3,,7", {245e3, 0, 7, 0}},
        {"245e3", {245e3, 0, 0, 0}},
        {"245e3 5x-4", {}},
    };
    std::string commands;
    for (const auto& c : cases)
        commands += std::string("TRV\n") + c.reply + "\n" + (c.values.empty() ? "" : "0 0 0 0 0\n");
    TrvProgram p(commands);
    int nn = 0;
    for (const auto& c : cases) {
        char name[16];
        std::snprintf(name, sizeof name, "trvout%02d.out", ++nn);
        if (c.values.empty()) {
            EXPECT_FALSE(fs::exists(p.dir / name)) << c.reply;
            EXPECT_NE(p.screen().find("\"5x-4\" is not a number"), std::string::npos) << p.screen();
            continue;
        }
        // Block P1: each value as read, in a field 16.8.
        std::string block;
        const char* labels[] = {"U1      ", "T1      ", "UC      ", "T2      "};
        const char* units[] = {" C\n", " s\n", " V\n", " s\n"};
        for (std::size_t k = 0; k < 4; ++k) {
            char field[32];
            std::snprintf(field, sizeof field, "%16.8f", double(float(c.values[k])));
            block += std::string(labels[k]) + field + units[k];
        }
        const std::string out = p.file(name);
        EXPECT_EQ(out.substr(0, block.size()), block) << c.reply;
    }
    // The command after the abandoned check still ran: the log holds ten
    // reports less the abandoned one.
    const std::string log = p.file("murvain.log");
    std::size_t reports = 0;
    for (std::size_t at = log.find("CIRCUIT BREAKER"); at != std::string::npos; at = log.find("CIRCUIT BREAKER", at + 1))
        ++reports;
    EXPECT_EQ(reports, 9u);
}

TEST(TrvProgram, ZeroTimesShowAsterisksAndNoNonFiniteText)
{
    TrvProgram p("TRV\n1000 0 0 0\n1000 1e-5 1e-5 500 0\nSET NOTRV = -1\nTRV\n1000 0 2000 0\n0 0 0 500 0\n",
                 "SET NOSVG = 0\n");
    const std::string log = logFromReport(p.file("murvain.log"));
    EXPECT_NE(log.find("SLOPE OF FIRST LINE            ********** kV/us"), std::string::npos) << log;
    EXPECT_NE(log.find("SLOPE OF DELAY LINE            ********** kV/us"), std::string::npos) << log;
    for (const std::string& text : {log, p.file("trvout01.out"), p.file("trvout02.out"), p.file("trvplo01.svg"),
                                    p.file("trvplo02.svg")})
        for (const char* bad : {"nan", "inf", "NAN", "INF", "NaN", "Inf"})
            EXPECT_EQ(text.find(bad), std::string::npos) << bad;
}

}  // namespace trv_program_test
