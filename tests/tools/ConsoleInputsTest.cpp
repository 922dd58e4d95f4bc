// The console commands on inputs that must not get through: endless and
// oversized files, counts beyond what a section holds, files that are not
// what they claim, a full disk, a suffix that leads out of the result
// folder, file names that are not UTF-8. Every command runs with its memory
// and processor time capped, so a command that would read without end fails
// here instead of taking the machine.
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace console_inputs_test {

namespace fs = std::filesystem;

namespace {

std::string Tool(const std::string& name) { return (testsupport::binaryDir() / "tools" / name / name).string(); }
std::string Library() { return (testsupport::binaryDir() / "library/Rorazod.scl").string(); }
std::string Example(const char* name) { return (testsupport::sourceDir() / "examples" / name).string(); }

struct Limits {
    rlim_t memory = rlim_t(2) << 30;  // address space
    rlim_t seconds = 120;             // processor time
    rlim_t fileSize = RLIM_INFINITY;  // a full disk, as the writer meets it
};

struct Outcome {
    bool exited = false;  // false: ended by a signal
    int status = -1;
    std::string out, err;
};

// In a forked child: the tool's environment (its settings and temporary
// files under `home`), then argv itself (no shell); never returns.
[[noreturn]] void ExecTool(const std::vector<std::string>& argv, const fs::path& home)
{
    ::setenv("APPDATA", (home / "appdata").c_str(), 1);
    ::setenv("TMPDIR", (home / "tmp").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

// Runs argv (no shell) in a child with the limits, its settings read from
// `home` (none there unless a test puts one) and its temporary files there.
// Its output comes through pipes, which a file-size limit does not touch.
Outcome RunTool(const std::vector<std::string>& argv, const fs::path& home, const Limits& limits = {})
{
#ifdef __SANITIZE_ADDRESS__
    // The address sanitizer maps terabytes of shadow memory before main, so an
    // address-space limit stops every tool at its start: the sanitizer watches
    // the resident size instead and ends a tool that outgrows the limit.
    const char* given = std::getenv("ASAN_OPTIONS");
    const std::string sanitizer = std::string(given ? given : "") +
                                  ":hard_rss_limit_mb=" + std::to_string(limits.memory >> 20);
#endif
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1], in})
            ::close(fd);
        [[maybe_unused]] const rlimit memory{limits.memory, limits.memory};
        const rlimit cpu{limits.seconds, limits.seconds};
        const rlimit fsize{limits.fileSize, limits.fileSize};
#ifdef __SANITIZE_ADDRESS__
        ::setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);
#else
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::setrlimit(RLIMIT_FSIZE, &fsize);
        ::signal(SIGXFSZ, SIG_IGN);
        ExecTool(argv, home);
    }
    ::close(out[1]);
    ::close(err[1]);
    Outcome r;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* text[2] = {&r.out, &r.err};
    for (int open = 2; open > 0;) {
        if (::poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                text[i]->append(buffer, size_t(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int wstatus = 0;
    if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid) {
        r.exited = WIFEXITED(wstatus);
        r.status = r.exited ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
    }
    return r;
}

// Starts argv (no shell) with the environment RunTool gives it and its
// output thrown away; the caller waits for it.
pid_t StartTool(const std::vector<std::string>& argv, const fs::path& home)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2})
            ::dup2(null, fd);
        ExecTool(argv, home);
    }
    return pid;
}

int WaitTool(pid_t pid)
{
    int wstatus = 0;
    if (pid <= 0 || ::waitpid(pid, &wstatus, 0) != pid)
        return -1;
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
}

// Every file under `dir`, relative to it.
std::set<std::string> FilesUnder(const fs::path& dir)
{
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files.insert(fs::relative(e.path(), dir).string());
    return files;
}

class ConsoleInputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(home / "appdata/rorazod");
        fs::create_directories(home / "tmp");
        fs::create_directories(inputs);
        fs::create_directories(out);
    }
    fs::path Input(const std::string& name, const std::string& bytes)
    {
        testsupport::writeFile(inputs / name, bytes);
        return inputs / name;
    }

    testsupport::TempDir tmp;
    const fs::path home = tmp.path() / "home";
    const fs::path inputs = tmp.path() / "in";
    const fs::path out = tmp.path() / "out";
};

// A section case of `rows` overhead conductor rows.
std::string SectionCase(int rows)
{
    std::string text = "NumPhases 3\n";
    for (int i = 0; i < rows; ++i)
        text += "line " + std::to_string(i % 3 + 1) + " 0 0 1.5 0.06 0 " + std::to_string(i) + " 20 15 0 0\n";
    return text;
}

} // namespace

TEST_F(ConsoleInputs, RefusedInputsEndWithAMessageAndWriteNothing)
{
    const std::string zero = "/dev/zero";
    const std::string notProject =
        Input("not-a-project.xml", "<?xml version=\"1.0\"?>\n<circuit><objects/></circuit>\n").string();
    const std::string empty = Input("empty.txt", "").string();
    const std::string oldCircuit = Input("old.cir", std::string("ZEBC\x00\x02", 6) + std::string(200, '\0')).string();
    const std::string manyRows = Input("rows.case", SectionCase(1000)).string();
    // A support file one byte over what one can hold (sparse: nothing read).
    const std::string overCap = Input("BIG.sup", "").string();
    fs::resize_file(overCap, (std::uintmax_t(64) << 20) + 1);
    // An archive of its end record only, and a project container whose
    // stream entry is 3,000 zero bytes (no magic).
    const std::string emptyArchive = Input("empty.scl", std::string("PK\x05\x06", 4) + std::string(18, '\0')).string();
    const std::string zeroStream = (inputs / "zero.qcp").string();
    ASSERT_EQ(RunTool({"/usr/bin/python3", "-c",
                       "import sys, zipfile\n"
                       "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       "    z.writestr('zero.$$$', bytes(3000))\n",
                       zeroStream},
                      home)
                  .status,
              0);
    const std::string xmlProject =
        Input("one.xml", "<?xml version=\"1.0\"?>\n<project><header TopLeftX=\"0\" TopLeftY=\"0\"/><objects>"
                         "<comp Name=\"RLC\" Id=\"R1\"><comp_content/></comp></objects></project>\n")
            .string();
    // An element of 20,000 attributes: the XML reader's check of repeated
    // names would compare each with every one before it.
    std::string crowded = "<?xml version=\"1.0\"?>\n<project><header TopLeftX=\"0\" TopLeftY=\"0\"/>\n<objects>"
                          "<comp Name=\"RLC\" Id=\"R1\"";
    for (int i = 0; i < 20000; ++i)
        crowded += " a" + std::to_string(i) + "=\"1\"";
    crowded += "><comp_content/></comp></objects></project>\n";
    const std::string crowdedProject = Input("crowded.xml", crowded).string();
    // A library archive of two entries of one name, in two letter cases.
    const std::string twice = (inputs / "twice.scl").string();
    ASSERT_EQ(RunTool({testsupport::python(), "-c",
                       "import sys, zipfile, warnings\n"
                       "warnings.simplefilter('ignore')\n"
                       "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       "    z.writestr('Resistor.sup', b'x')\n"
                       "    z.writestr('RESISTOR.SUP', b'y')\n",
                       twice},
                      home)
                  .status,
              0);
    // A Variables text whose @FILE table is one byte over what a data file holds.
    fs::resize_file(Input("bigdata.txt", "1\n"), (std::uintmax_t(64) << 20) + 1);
    const std::string bigTable = Input("table.var", "A=@FILE,BIGDATA.TXT\n").string();
    const std::string o = out.string();
    const struct {
        const char* what;
        std::vector<std::string> argv;
        std::vector<std::string> said;  // all on stderr
    } cases[] = {
        {"model text without end", {Tool("rz-models"), "check", zero}, {zero, "MiB a model text can hold"}},
        {"project without end", {Tool("rz-proj"), "dump", zero}, {zero, "MiB a project file can hold"}},
        {"project without end, converted", {Tool("rz-proj"), "convert", zero, o + "/a.qcp"}, {"can hold"}},
        {"project without end, run", {Tool("rz-solve"), zero, "--out", o}, {zero, "can hold"}},
        {"project without end, deck", {Tool("rz-deck"), zero, "-o", o + "/a.zod"}, {zero, "can hold"}},
        {"support file without end", {Tool("rz-sup"), "dump", zero}, {zero, "MiB a support file can hold"}},
        {"section file without end", {Tool("rz-lcc"), "dump", zero}, {zero, "section file can hold"}},
        {"section case without end", {Tool("lcc-params"), zero}, {zero, "section case can hold"}},
        {"Variables without end", {Tool("rz-vars"), zero}, {zero, "Variables file can hold"}},
        {"library without end", {Tool("rz-lib"), "list", zero}, {zero, "library archive can hold"}},
        {"1000 conductor rows", {Tool("lcc-params"), manyRows}, {"at most 255 conductor rows"}},
        {"root not a project, converted",
         {Tool("rz-proj"), "convert", notProject, o + "/b.qcp"},
         {"not-a-project.xml", "no project"}},
        {"root not a project, run", {Tool("rz-solve"), notProject, "--out", o}, {"no project"}},
        {"empty section case", {Tool("lcc-params"), empty}, {"empty.txt", "no conductor rows"}},
        {"empty library", {Tool("rz-lib"), "list", empty}, {"empty.txt", "the file is empty"}},
        {"old circuit file", {Tool("rz-proj"), "dump", oldCircuit}, {"Old uncompressed circuit files"}},
        {"@FILE table over its cap", {Tool("rz-vars"), bigTable}, {"larger than the 64 MiB a data file can hold"}},
        {"fit case without end", {Tool("lcc-fit"), zero, "--model", "ulm"}, {zero, "section case can hold"}},
        {"support file without end, stored", {Tool("rz-lib"), "put", o + "/lib.scl", zero},
         {zero, "MiB a support file can hold"}},
        {"support file over its cap, stored", {Tool("rz-lib"), "put", o + "/lib.scl", overCap},
         {"BIG.sup", "larger than the 64 MiB a support file can hold"}},
        {"archive without entries", {Tool("rz-lib"), "list", emptyArchive}, {"empty.scl", "holds no entries"}},
        {"archive without entries as the library",
         {Tool("rz-proj"), "dump", xmlProject, "--library", emptyArchive},
         {"empty.scl holds no support files"}},
        {"project stream without its magic", {Tool("rz-proj"), "dump", zeroStream}, {"does not begin with ZEBP"}},
        {"project stream without its magic, converted",
         {Tool("rz-proj"), "convert", zeroStream, o + "/z.xml"},
         {"does not begin with ZEBP"}},
        {"project stream without its magic, deck", {Tool("rz-deck"), zeroStream, "-o", o + "/z.zod"},
         {"does not begin with ZEBP"}},
        {"project stream without its magic, run", {Tool("rz-solve"), zeroStream, "--out", o},
         {"does not begin with ZEBP"}},
        {"an element of 20,000 attributes", {Tool("rz-proj"), "dump", crowdedProject},
         {"crowded.xml (line 3)", "more than 256 attributes"}},
        {"an element of 20,000 attributes, deck", {Tool("rz-deck"), crowdedProject, "-o", o + "/c.zod"},
         {"more than 256 attributes"}},
        {"an element of 20,000 attributes, run", {Tool("rz-solve"), crowdedProject, "--out", o},
         {"more than 256 attributes"}},
        {"an archive of two entries of one name", {Tool("rz-lib"), "list", twice},
         {"twice.scl", "two entries named RESISTOR.SUP"}},
        {"more simulations than a run takes on", {Tool("rz-vars"), bigTable, "--knt", "1001"},
         {"--knt 1001: a run takes on at most 1000 simulations"}},
        {"more simulations than a run takes on, a range", {Tool("rz-vars"), bigTable, "--knt", "2..2147483647"},
         {"at most 1000 simulations"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = RunTool(c.argv, home);
        EXPECT_TRUE(r.exited) << "ended by signal " << -r.status << "\n" << r.err;
        EXPECT_NE(r.status, 0) << r.err;
        for (const std::string& s : c.said)
            EXPECT_NE(r.err.find(s), std::string::npos) << "\"" << s << "\" not in:\n" << r.err;
        EXPECT_TRUE(FilesUnder(out).empty()) << *FilesUnder(out).begin();
    }
}

// A settings file that is there but cannot be read would make a run with
// other settings than the user's (other result names, solver settings): the
// console runs refuse it, naming the file and the cap, and write nothing.
// An output named by a loop of links names no file: every form a console
// writes refuses it, and the link stays a link.
TEST_F(ConsoleInputs, AnOutputThatIsALoopOfLinksIsRefused)
{
    for (const char* name : {"loop.qcp", "loop.xml", "loop.qd5", "loop.zod"}) {
        SCOPED_TRACE(name);
        fs::create_symlink(name, out / name);
        const bool deck = std::string(name).ends_with(".zod");
        const Outcome r = RunTool(deck ? std::vector<std::string>{Tool("rz-deck"), Example("rlc.qcp"), "-o",
                                                                  (out / name).string(), "--library", Library()}
                                       : std::vector<std::string>{Tool("rz-proj"), "convert", Example("rlc.qcp"),
                                                                  (out / name).string(), "--library", Library()},
                                  home);
        EXPECT_NE(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("loop"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_symlink(out / name));
        fs::remove(out / name);
    }
    EXPECT_TRUE(FilesUnder(out).empty()) << *FilesUnder(out).begin();
}

// Murvain looks at a file's size before it reads a file it would refuse: a
// COMTRADE data file larger than its configuration's samples can take, a
// configuration larger than any, a listing, a fitter's output or a data
// case larger than any. Each is refused by its size with the memory held far
// below the file's.
TEST_F(ConsoleInputs, MurvainRefusesByTheirSizeFilesNoRecordingOrListingCanBe)
{
    std::string log;
    ASSERT_EQ(testsupport::runCommand({"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/gen_comtrade.py").string(),
                                       "all", inputs.string()},
                                      &log),
              0)
        << log;
    // An ASCII recording whose data file grew to 2.5 GiB, one whose
    // configuration is a byte over the cap, a listing a byte over its cap
    // (all sparse: nothing of them is on the disk).
    fs::copy_file(inputs / "rev1991.cfg", inputs / "grown.cfg");
    fs::copy_file(inputs / "rev1991.dat", inputs / "grown.dat");
    fs::resize_file(inputs / "grown.dat", (std::uintmax_t(5) << 29));
    fs::copy_file(inputs / "rev1991.cfg", inputs / "wide.cfg");
    fs::copy_file(inputs / "rev1991.dat", inputs / "wide.dat");
    fs::resize_file(inputs / "wide.cfg", (std::uintmax_t(4) << 20) + 1);
    fs::resize_file(Input("big.lis", "x"), (std::uintmax_t(1) << 30) + 1);
    Input("sso.txt", "SSO big.lis\nSTOP\n");
    // The other study files Murvain reads whole: a fitter's output, a data
    // case.
    fs::resize_file(Input("big.agf", "x"), (std::uintmax_t(1) << 30) + 1);
    Input("agf.txt", "AGFPLOT big.agf\nSTOP\n");
    fs::resize_file(Input("big.dat", "x"), (std::uintmax_t(1) << 30) + 1);
    Input("dib.txt", "DIBCLP big.dat\nSTOP\n");
    const std::string murvain = (testsupport::binaryDir() / "postproc/commands/murvain").string();
    Limits limits;
    limits.memory = rlim_t(512) << 20;
    const struct {
        const char* what;
        const char* arg;
        const char* said;
    } cases[] = {
        {"data file of 2.5 GiB", "grown.cfg", "2684354560 bytes are more than the 10 samples of the configuration can take"},
        {"configuration over its cap", "wide.cfg", "larger than the 4 MiB a COMTRADE configuration can hold"},
        {"listing over its cap", "@@sso.txt", "larger than the 1024 MiB a listing file can hold"},
        {"fitter output over its cap", "@@agf.txt", "larger than the 1024 MiB a fitter output file can hold"},
        {"data case over its cap", "@@dib.txt", "larger than the 1024 MiB a data case can hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = RunTool({"/usr/bin/env", "-C", inputs.string(), murvain, c.arg}, home, limits);
        EXPECT_TRUE(r.exited) << "ended by signal " << -r.status << "\n" << r.err;
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
    }
}

TEST_F(ConsoleInputs, ASettingsFileOverItsCapIsNamedAndTheRunRefused)
{
    fs::copy_file(Example("rlc.qcp"), inputs / "rlc.qcp");
    const fs::path ini = home / "appdata/rorazod/Rorazod.ini";
    testsupport::writeFile(ini, "[Solver]\r\nFilenameSuffix=Q\r\n");
    fs::resize_file(ini, (std::uintmax_t(16) << 20) + 1);
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{Tool("rz-solve"), (inputs / "rlc.qcp").string(), "--out", out.string()},
          std::vector<std::string>{Tool("rz-deck"), (inputs / "rlc.qcp").string(), "-o", (out / "rlc.zod").string()}}) {
        SCOPED_TRACE(argv[0]);
        const Outcome r = RunTool(argv, home);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("Rorazod.ini: larger than the 16 MiB a settings file can hold"), std::string::npos)
            << r.err;
        EXPECT_TRUE(FilesUnder(out).empty()) << *FilesUnder(out).begin();
    }
}

// Two stores into one library at once both keep their entries: each reads,
// changes and writes the archive while the other waits.
TEST_F(ConsoleInputs, TwoStoresAtOnceKeepBothEntries)
{
    const std::string lib = (out / "user.scl").string();
    const fs::path sup = testsupport::binaryDir() / "library/sup/RLC.sup";
    ASSERT_EQ(RunTool({Tool("rz-lib"), "put", lib, sup.string()}, home).status, 0);
    std::set<std::string> expected = {"RLC.sup"};
    for (int round = 0; round < 12; ++round) {
        const std::string a = "A" + std::to_string(round) + ".sup", b = "B" + std::to_string(round) + ".sup";
        fs::copy_file(sup, inputs / a);
        fs::copy_file(sup, inputs / b);
        const pid_t first = StartTool({Tool("rz-lib"), "put", lib, (inputs / a).string()}, home);
        const pid_t second = StartTool({Tool("rz-lib"), "put", lib, (inputs / b).string()}, home);
        ASSERT_EQ(WaitTool(first), 0);
        ASSERT_EQ(WaitTool(second), 0);
        expected.insert(a);
        expected.insert(b);
    }
    const Outcome listed = RunTool({Tool("rz-lib"), "list", lib}, home);
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::set<std::string> names;
    for (size_t at = 0; at < listed.out.size();) {
        const size_t end = listed.out.find('\n', at);
        names.insert(listed.out.substr(at, end - at));
        at = end == std::string::npos ? listed.out.size() : end + 1;
    }
    EXPECT_EQ(names, expected);
}

// Two runs of projects of one name into one folder: whichever places its
// files last, its plot file and listing lie there together, never one of
// each.
TEST_F(ConsoleInputs, TwoRunsIntoOneFolderPlaceTheirFilesTogether)
{
    fs::create_directories(inputs / "a");
    fs::create_directories(inputs / "b");
    fs::copy_file(Example("rlc.qcp"), inputs / "a/x.qcp");
    fs::copy_file(Example("rlc-switch.qcp"), inputs / "b/x.qcp");
    // A run's pair: its listing's node count line and its plot file's size.
    auto pairOf = [this] {
        const std::string lis = testsupport::readFile(out / "xI.lis");
        const size_t at = lis.find("Number of branch nodes:");
        return std::pair{lis.substr(at, lis.find('.', at) - at), fs::file_size(out / "xI.pl4")};
    };
    std::set<std::pair<std::string, std::uintmax_t>> runs;
    for (const char* p : {"a/x.qcp", "b/x.qcp"}) {
        ASSERT_EQ(RunTool({Tool("rz-solve"), (inputs / p).string(), "--out", out.string()}, home).status, 0);
        runs.insert(pairOf());
    }
    ASSERT_EQ(runs.size(), 2u);
    for (int round = 0; round < 15; ++round) {
        const pid_t first = StartTool({Tool("rz-solve"), (inputs / "a/x.qcp").string(), "--out", out.string()}, home);
        const pid_t second = StartTool({Tool("rz-solve"), (inputs / "b/x.qcp").string(), "--out", out.string()}, home);
        ASSERT_EQ(WaitTool(first), 0);
        ASSERT_EQ(WaitTool(second), 0);
        EXPECT_TRUE(runs.count(pairOf())) << "round " << round << ": " << pairOf().first << ", " << pairOf().second;
    }
}

// A project whose unpacked stream is beyond the 256 MiB a library entry may
// hold (the writer makes such streams from about 350,000 components; here a
// picture of 260 MiB) is read, written and read again, not called damaged.
TEST_F(ConsoleInputs, AProjectStreamBeyondTheLibraryEntryLimitRoundTrips)
{
    const fs::path big = inputs / "big.qcp", again = out / "again.qcp";
    ASSERT_EQ(RunTool({testsupport::python(), (testsupport::sourceDir() / "tests/tools/gen_big_project.py").string(),
                       "260", big.string()},
                      home)
                  .status,
              0);
    Limits limits;
    limits.memory = rlim_t(4) << 30;
    Outcome r = RunTool({Tool("rz-proj"), "dump", big.string()}, home, limits);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("objects 1"), std::string::npos) << r.out.substr(0, 500);
    r = RunTool({Tool("rz-proj"), "convert", big.string(), again.string()}, home, limits);
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunTool({Tool("rz-proj"), "dump", again.string()}, home, limits);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("objects 1"), std::string::npos) << r.out.substr(0, 500);
}

// A run that cannot write its pair keeps the earlier pair whole and says
// so, whether neither file fits, or one fits and the other does not; a run
// whose pair fits replaces both. Never a new file beside an earlier one,
// never neither, and nothing else left behind.
TEST_F(ConsoleInputs, AFailedRunKeepsTheEarlierPairWhole)
{
    fs::copy_file(Example("rlc.qcp"), inputs / "rlc.qcp");
    const std::string project = (inputs / "rlc.qcp").string();
    Outcome r = RunTool({Tool("rz-solve"), project, "--out", out.string()}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::exists(out / "rlcI.pl4") && fs::exists(out / "rlcI.lis"));
    const std::string plot = testsupport::readFile(out / "rlcI.pl4"), listing = testsupport::readFile(out / "rlcI.lis");
    const std::set<std::string> pair = {"rlcI.lis", "rlcI.pl4"};
    const rlim_t smaller = std::min(plot.size(), listing.size()), larger = std::max(plot.size(), listing.size());
    ASSERT_GT(larger - smaller, 256u) << "the case's two files should differ in size";
    struct Case {
        const char* name;
        rlim_t fileSize;
        const char* notWritten; // the file named first as not written
    };
    const Case cases[] = {
        {"nothing fits", 1, "rlcI.pl4 was not written: "},
        {"only the smaller file fits", smaller + (larger - smaller) / 2,
         plot.size() < listing.size() ? "rlcI.lis was not written: " : "rlcI.pl4 was not written: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Limits full;
        full.fileSize = c.fileSize;
        r = RunTool({Tool("rz-solve"), project, "--out", out.string()}, home, full);
        EXPECT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.notWritten), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("The earlier rlcI.pl4 and rlcI.lis of this name stay as they were."), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find("rlcI"), std::string::npos) << r.out;
        EXPECT_EQ(FilesUnder(out), pair);
        EXPECT_TRUE(testsupport::readFile(out / "rlcI.pl4") == plot);
        EXPECT_TRUE(testsupport::readFile(out / "rlcI.lis") == listing);
    }
    Limits roomy;
    roomy.fileSize = larger + 4096;
    r = RunTool({Tool("rz-solve"), project, "--out", out.string()}, home, roomy);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FilesUnder(out), pair);

    // Without an earlier pair the message says nothing is there.
    const fs::path fresh = out / "fresh";
    fs::create_directories(fresh);
    Limits full;
    full.fileSize = 1;
    r = RunTool({Tool("rz-solve"), project, "--out", fresh.string()}, home, full);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("No file of this name is there."), std::string::npos) << r.err;
    EXPECT_EQ(FilesUnder(fresh), std::set<std::string>{});
    fs::remove_all(fresh);

    // The deck's writer names the write that failed, and the deck, not the
    // temporary name it is written under.
    r = RunTool({Tool("rz-deck"), project, "-o", (out / "rlc.zod").string()}, home, full);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Writing"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find((out / "rlc.zod").string()), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(".rz-deck-"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Unknown error"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out / "rlc.zod"));

    // Saving a project, in either form, says why it failed.
    for (const char* target : {"target.qcp", "target.xml"}) {
        r = RunTool({Tool("rz-proj"), "convert", project, (out / target).string()}, home, full);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find((out / target).string() + ": File too large"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out / target));
    }
}

// The same on a real small disk: rz-solve writes into a file system of its
// own (a tmpfs in a mount namespace of its own, where the system lets one be
// made) that holds the earlier pair and has `free` bytes left, or is
// read-only. Whatever the room, the folder then holds the earlier pair or the
// new pair whole, and the message says which.
TEST_F(ConsoleInputs, ARunOnAFullOrReadOnlyDiskLeavesOneWholePair)
{
    // The motor case's plot file is some 350 KB, its listing some 6 KB.
    fs::copy_file(Example("motor.qcp"), inputs / "motor.qcp");
    const std::string project = (inputs / "motor.qcp").string();
    const fs::path earlier = out / "earlier";
    fs::create_directories(earlier);
    Outcome r = RunTool({Tool("rz-solve"), project, "--out", earlier.string()}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    // The earlier pair is marked, so that a file of it beside one of the new
    // pair shows.
    for (const char* name : {"motorI.pl4", "motorI.lis"})
        testsupport::writeFile(earlier / name, testsupport::readFile(earlier / name) + "earlier");
    const std::string plot = testsupport::readFile(earlier / "motorI.pl4"),
                      listing = testsupport::readFile(earlier / "motorI.lis");
    const std::string script =
        "free=$1; m=$2; old=$3; res=$4; ro=$5; shift 5\n"
        "mount -t tmpfs -o size=8m tmpfs \"$m\" || exit 90\n"
        "cp -a \"$old\"/. \"$m\"/ || exit 91\n"
        "avail=$(df --output=avail -B1 \"$m\" | tail -n 1)\n"
        "if [ \"$avail\" -gt \"$free\" ]; then fallocate -l $((avail - free)) \"$m/.filler\" || exit 92; fi\n"
        "if [ \"$ro\" = 1 ]; then mount -o remount,ro \"$m\" || exit 93; fi\n"
        "\"$@\"; status=$?\n"
        "cp -a \"$m\"/. \"$res\"/ && rm -f \"$res/.filler\"\n"
        "exit $status\n";
    struct Case {
        const char* name;
        std::uintmax_t free;
        bool readOnly;
        bool replaced;    // the new pair is there, else the earlier
        const char* said; // on stderr
    };
    const Case cases[] = {
        {"no room", 0, false, false, "No space left on device"},
        {"30 KiB", 30 << 10, false, false, "No space left on device"},
        {"room for the listing alone", 300 << 10, false, false, "No space left on device"},
        {"read-only", 4 << 20, true, false, "Read-only file system"},
        {"room for both", 4 << 20, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path disk = out / "disk", result = out / "result";
        fs::remove_all(result);
        fs::create_directories(disk);
        fs::create_directories(result);
        r = RunTool({"/usr/bin/unshare", "-rm", "--", "/bin/sh", "-c", script, "sh", std::to_string(c.free),
                     disk.string(), earlier.string(), result.string(), c.readOnly ? "1" : "0", Tool("rz-solve"),
                     project, "--out", disk.string()},
                    home);
        if (r.status >= 90 || (r.status == 1 && r.err.find("unshare") != std::string::npos))
            GTEST_SKIP() << "no file system of its own can be made here: " << r.err;
        EXPECT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.status, c.replaced ? 0 : 1) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(FilesUnder(result), (std::set<std::string>{"motorI.lis", "motorI.pl4"}));
        const bool plotEarlier = testsupport::readFile(result / "motorI.pl4") == plot,
                   listingEarlier = testsupport::readFile(result / "motorI.lis") == listing;
        EXPECT_EQ(plotEarlier, listingEarlier) << "a mixed pair";
        EXPECT_EQ(plotEarlier, !c.replaced);
        if (!c.replaced) {
            EXPECT_NE(r.err.find("The earlier motorI.pl4 and motorI.lis of this name stay as they were."),
                      std::string::npos)
                << r.err;
        }
    }
}

// A Variables file just under its cap, of names too long for the engine
// that share their first letters: each gets its deck name without a search
// through all those made before it, within the processor time every
// command here has, and the deck names stay distinct.
TEST_F(ConsoleInputs, AVariablesFileNearItsCapOfLongNamesIsEvaluated)
{
    std::string text;
    int n = 0;
    while (text.size() < 15800000) {
        const std::string i = std::to_string(n++);
        text += "VARIABLE_" + std::string(7 - i.size(), '0') + i + "=" + i + "*2+1\r\n";
    }
    const fs::path file = Input("long.var", text);
    const Outcome r = RunTool({Tool("rz-vars"), file.string()}, home);
    ASSERT_TRUE(r.exited) << "ended by signal " << -r.status;
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
    const std::size_t names = r.out.find("Deck names:\n");
    ASSERT_NE(names, std::string::npos);
    std::set<std::string> deckNames;
    std::size_t lines = 0;
    for (std::size_t at = names + 12; at < r.out.size();) {
        const std::size_t end = r.out.find('\n', at);
        const std::string line = r.out.substr(at, end - at);
        // "NAME DECK=EXPRESSION"
        const std::size_t blank = line.find(' '), eq = line.find('=');
        ASSERT_TRUE(blank != std::string::npos && eq != std::string::npos) << line;
        const std::string deck = line.substr(blank + 1, eq - blank - 1);
        EXPECT_LE(deck.size(), 6u) << line;
        deckNames.insert(deck);
        ++lines;
        at = end == std::string::npos ? r.out.size() : end + 1;
    }
    EXPECT_EQ(lines, std::size_t(n));
    EXPECT_EQ(deckNames.size(), std::size_t(n));
}

TEST_F(ConsoleInputs, TheDeckWriterRemovesWhatAKilledRunLeft)
{
    fs::copy_file(Example("rlc.qcp"), inputs / "rlc.qcp");
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string deadRun = ".rz-deck-" + std::to_string(gone) + "-a1B2c3";
    // Of the older form without the process id: gone once untouched for an hour.
    const std::set<std::string> kept = {".rz-deck-1-a1B2c3", ".rz-deck-Fresh1", ".rz-deck-notes.txt", "deck.zod.bak"};
    for (const std::string& n : kept)
        testsupport::writeFile(out / n, "keep");
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const std::string& n : {deadRun, std::string(".rz-deck-Old9z8")}) {
        testsupport::writeFile(out / n, "stale");
        fs::last_write_time(out / n, dayAgo);
    }
    const Outcome r = RunTool({Tool("rz-deck"), (inputs / "rlc.qcp").string(), "-o", (out / "rlc.zod").string()}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> expected = kept;
    expected.insert("rlc.zod");
    EXPECT_EQ(FilesUnder(out), expected);
}

TEST_F(ConsoleInputs, ASuffixWithAPathSeparatorIsRefused)
{
    fs::copy_file(Example("rlc.qcp"), inputs / "rlc.qcp");
    const fs::path deep = out / "a/b";
    fs::create_directories(deep);
    for (const char* suffix : {"/../../x", "..\\x"}) {
        SCOPED_TRACE(suffix);
        testsupport::writeFile(home / "appdata/rorazod/Rorazod.ini",
                               std::string("[Solver]\r\nFilenameSuffix=") + suffix + "\r\n");
        const Outcome r = RunTool({Tool("rz-solve"), (inputs / "rlc.qcp").string(), "--out", deep.string()}, home);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("path separator"), std::string::npos) << r.err;
        EXPECT_TRUE(FilesUnder(out).empty()) << *FilesUnder(out).begin();
        EXPECT_TRUE(FilesUnder(inputs) == std::set<std::string>{"rlc.qcp"});
    }
}

TEST_F(ConsoleInputs, FileNamesThatAreNotUtf8AreOpened)
{
    // "café" written in an 8-bit encoding: the byte 0xE9 alone is no UTF-8.
    const std::string name = "caf\xe9";
    fs::copy_file(Example("rlc.qcp"), inputs / (name + ".qcp"));
    fs::copy_file(testsupport::binaryDir() / "library/sup/RLC.sup", inputs / (name + ".sup"));
    const std::string project = (inputs / (name + ".qcp")).string();
    Outcome r = RunTool({Tool("rz-proj"), "dump", project}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("support=RESISTOR"), std::string::npos) << r.out;
    r = RunTool({Tool("rz-solve"), project, "--out", out.string()}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(out / (name + "I.pl4"))) << r.out;
    r = RunTool({Tool("rz-deck"), project}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(inputs / (name + ".zod")));
    r = RunTool({Tool("rz-sup"), "dump", (inputs / (name + ".sup")).string()}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("nodes 2"), std::string::npos) << r.out;

    // A library of such a name, and a member of such a name in it.
    const std::string lib = (out / (name + ".scl")).string();
    r = RunTool({Tool("rz-lib"), "put", lib, (inputs / (name + ".sup")).string()}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    r = RunTool({Tool("rz-lib"), "list", lib}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "caf\xc3\xa9.sup\n");
    fs::copy_file(Library(), out / (name + "-std.scl"));
    r = RunTool({Tool("rz-proj"), "dump", project, "--library", (out / (name + "-std.scl")).string()}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    // A line/cable record and an object stream of such names.
    fs::copy_file(testsupport::sourceDir() / "tests/fuzz/corpus/qlc/current", inputs / (name + ".qlc"));
    r = RunTool({Tool("rz-lcc"), "dump", (inputs / (name + ".qlc")).string()}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    r = RunTool({Tool("rz-lcc"), "qlc", (inputs / (name + ".qlc")).string(), (out / (name + "-2.qlc")).string()}, home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(out / (name + "-2.qlc")));
    fs::copy_file(testsupport::sourceDir() / "tests/fuzz/corpus/objstream/comp.bin", inputs / (name + ".bin"));
    r = RunTool({Tool("rz-objstream"), "roundtrip", (inputs / (name + ".bin")).string(),
                 (out / (name + "-2.bin")).string()},
                home);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(out / (name + "-2.bin")));
}

// The objects of a project's dump, one line each with its depth: the
// support file, name and place of a component, the kind of any other
// object; then the Variables. What the XML form does not carry (the stream
// version, the class a legacy record was read into, data the support file
// fills in) is left out.
std::vector<std::string> ObjectsOf(const std::string& dump)
{
    std::vector<std::string> objects;
    bool inObjects = false;
    size_t at = 0;
    while (at < dump.size()) {
        const size_t end = std::min(dump.find('\n', at), dump.size());
        const std::string line = dump.substr(at, end - at);
        at = end + 1;
        if (line.rfind("IOUT ", 0) == 0) {
            inObjects = true;
            continue;
        }
        if (line.rfind("variables", 0) == 0)
            inObjects = false;
        if (!inObjects) {
            if (!objects.empty() || line.rfind("variables", 0) == 0)
                objects.push_back(line);
            continue;
        }
        const size_t indent = line.find_first_not_of(' ');
        auto field = [&line](const std::string& key) {
            const size_t p = line.find(" " + key + "=");
            return p == std::string::npos ? std::string() : line.substr(p + key.size() + 2, line.find(' ', p + 1 + key.size() + 1) - p - key.size() - 2);
        };
        if (line.find(" kind=") == std::string::npos) {
            objects.push_back(line);
            continue;
        }
        std::string support = field("support");
        if (support.size() > 4 && support.substr(support.size() - 4) == ".SUP")
            support.resize(support.size() - 4);
        if (support == "GROUP")
            support = "GROUPDEF";
        objects.push_back(std::string(indent, ' ') + support + " " + field("id") + " " + field("pos"));
    }
    return objects;
}

// qcp -> XML -> qcp keeps every object of every example and corpus project
// and of a project of nested groups, which the XML form names "GROUP".
TEST_F(ConsoleInputs, ProjectsKeepEveryObjectThroughXml)
{
    std::vector<fs::path> projects;
    for (const char* folder : {"examples", "examples/deck", "tests/fuzz/corpus/project"})
        for (const auto& e : fs::directory_iterator(testsupport::sourceDir() / folder))
            if (e.is_regular_file() && e.path().extension() != ".cir" && e.path().extension() != ".zip" &&
                e.path().extension() != ".var")
                projects.push_back(e.path());
    // Groups two deep, written by the program itself.
    std::string groups = "<?xml version=\"1.0\"?>\n<project><header TopLeftX=\"0\" TopLeftY=\"0\"/><objects>"
                         "<comp Name=\"GROUP\" Id=\"OUTER\"><comp_content/><objects>"
                         "<comp Name=\"RLC\" Id=\"R1\"><comp_content/></comp>"
                         "<comp Name=\"GROUP\" Id=\"INNER\"><comp_content/><objects>"
                         "<comp Name=\"RLC\" Id=\"R2\"><comp_content/></comp>"
                         "</objects></comp></objects></comp></objects></project>\n";
    const fs::path seed = Input("groups.xml", groups);
    ASSERT_EQ(RunTool({Tool("rz-proj"), "convert", seed.string(), (inputs / "groups.qcp").string(), "--library", Library()},
                  home)
                  .status,
              0);
    projects.push_back(inputs / "groups.qcp");
    ASSERT_GE(projects.size(), 20u);
    for (const fs::path& p : projects) {
        SCOPED_TRACE(p.string());
        const fs::path xml = out / (p.stem().string() + ".xml"), back = out / (p.stem().string() + ".qcp");
        const Outcome before = RunTool({Tool("rz-proj"), "dump", p.string(), "--library", Library()}, home);
        if (before.status != 0)
            continue;  // a project the program refuses to open
        Outcome r = RunTool({Tool("rz-proj"), "convert", p.string(), xml.string(), "--library", Library()}, home);
        ASSERT_EQ(r.status, 0) << r.err;
        r = RunTool({Tool("rz-proj"), "convert", xml.string(), back.string(), "--library", Library()}, home);
        ASSERT_EQ(r.status, 0) << r.err;
        const Outcome after = RunTool({Tool("rz-proj"), "dump", back.string(), "--library", Library()}, home);
        EXPECT_EQ(ObjectsOf(after.out), ObjectsOf(before.out));
    }
}

// Group levels are read where they stand: a project of groups nested as deep
// as a project may hold them, around a large element, reads in the memory
// it takes; one level more is refused.
TEST_F(ConsoleInputs, DeeplyNestedGroupsReadWithoutCopies)
{
    auto nested = [](int depth) {
        std::string xml = "<?xml version=\"1.0\"?>\n<project><header TopLeftX=\"0\" TopLeftY=\"0\"/><objects>";
        for (int k = 0; k < depth; ++k)
            xml += "<comp Name=\"GROUP\" Id=\"G" + std::to_string(k) + "\"><comp_content/><objects>";
        xml += "<unknown><pad>" + std::string(size_t(6) << 20, 'x') + "</pad></unknown>";
        for (int k = 0; k < depth; ++k)
            xml += "</objects></comp>";
        return xml + "</objects></project>\n";
    };
    Limits limits;
    limits.memory = rlim_t(1536) << 20;
    const fs::path deepest = Input("deepest.xml", nested(256));
    Outcome r = RunTool({Tool("rz-proj"), "dump", deepest.string(), "--library", Library()}, home, limits);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string(2 * 255, ' ') + "TRorazodGroup kind=38 support=GROUPDEF id=G255"),
              std::string::npos)
        << r.out.substr(0, 2000);
    const fs::path deeper = Input("deeper.xml", nested(300));
    r = RunTool({Tool("rz-proj"), "dump", deeper.string(), "--library", Library()}, home, limits);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("1 element(s) could not be read"), std::string::npos) << r.err;
}

} // namespace console_inputs_test
