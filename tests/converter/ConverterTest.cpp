// Tessiva end to end: plot-file fixtures converted in every revision, data
// type and form, read back by the independent COMTRADE reader and compared
// with the plot file's own times and values; text goldens; the file choice
// and option words; the reader itself on outside recordings.
#include "converter/DataWriters.h"
#include "converter/RecordFile.h"
#include "converter/Tessiva.h"
#include "postproc/commands/console.h"
#include "postproc/readers/PlotReaders.h"
#include "postproc/readers/Testti.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <limits>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

namespace converter_test {

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

const fs::path& fixtureDir()
{
    static std::unique_ptr<TempDir> dir;
    if (!dir) {
        dir = std::make_unique<TempDir>();
        for (const char* gen : {"tests/tools/gen_pl4.py", "tests/converter/gen_timing.py"}) {
            std::vector<std::string> argv{testsupport::python(), (testsupport::sourceDir() / gen).string()};
            if (std::string(gen).find("gen_pl4") != std::string::npos)
                argv.push_back("all");
            argv.push_back(dir->path().string());
            std::string out;
            if (testsupport::runCommand(argv, &out) != 0)
                throw std::runtime_error(out);
        }
    }
    return dir->path();
}

// A case of gen_timing.py that the round trips leave out, made on first use.
fs::path aloneFixture(const std::string& name)
{
    static std::unique_ptr<TempDir> dir;
    if (!dir)
        dir = std::make_unique<TempDir>();
    const fs::path file = dir->path() / (name + ".pl4");
    if (!fs::exists(file)) {
        std::string out;
        if (testsupport::runCommand({testsupport::python(),
                                     (testsupport::sourceDir() / "tests/converter/gen_timing.py").string(),
                                     dir->path().string(), name},
                                    &out) != 0)
            throw std::runtime_error(out);
    }
    return file;
}

std::vector<std::string> fixtureNames()
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fixtureDir()))
        if (e.path().extension() == ".pl4")
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Conversion {
    int rc = 0;
    std::string out;
};

// One conversion in-process, in `dir`, with the keyboard lines given.
Conversion convert(const fs::path& dir, std::vector<std::string> args, std::vector<std::string> keys = {})
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    pp::ScriptedLineSource kb;
    for (auto& k : keys)
        kb.push(k);
    std::ostringstream out, err;
    pp::Console con(out, err, kb);
    con.workDir = dir;
    con.sleep = [](double) {};
    con.args = {"tessiva"};
    con.args.insert(con.args.end(), args.begin(), args.end());
    Conversion r;
    try {
        r.rc = cv::runTessiva(con);
    } catch (const pp::ProgramStop& stop) {
        r.rc = stop.code();
        out << stop.message();
    }
    r.out = out.str() + err.str();
    return r;
}

struct ReadBack {
    std::map<std::string, std::vector<std::string>> head; // first line of each key
    std::vector<std::vector<std::string>> A, S;
    std::string raw;
};

std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> f;
    std::size_t p = 0;
    for (;;) {
        const std::size_t q = line.find('\t', p);
        f.push_back(line.substr(p, q == std::string::npos ? std::string::npos : q - p));
        if (q == std::string::npos)
            return f;
        p = q + 1;
    }
}

// rev1991: read as a reader of revision 1991 does, whatever the file says.
ReadBack readBack(const fs::path& file, bool configOnly = false, bool rev1991 = false)
{
    std::vector<std::string> argv{testsupport::python(),
                                  (testsupport::sourceDir() / "tests/tools/comtrade_read.py").string()};
    if (configOnly)
        argv.push_back("--config");
    if (rev1991)
        argv.push_back("--rev1991");
    argv.push_back(file.string());
    ReadBack rb;
    testsupport::runCommand(argv, &rb.raw, false);
    std::istringstream in(rb.raw);
    for (std::string line; std::getline(in, line);) {
        auto f = splitTabs(line);
        if (f[0] == "A")
            rb.A.push_back(f);
        else if (f[0] == "S")
            rb.S.push_back(f);
        else if (!rb.head.count(f[0]))
            rb.head[f[0]] = f;
    }
    return rb;
}

bool anyOutput(const fs::path& dir, const std::string& stem)
{
    for (const char* ext : {".cfg", ".dat", ".cff"})
        if (fs::exists(dir / (stem + ext)))
            return true;
    return false;
}

void removeOutputs(const fs::path& dir, const std::string& stem)
{
    for (const char* ext : {".cfg", ".dat", ".cff"})
        fs::remove(dir / (stem + ext));
}

class RoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(RoundTrip, EveryRevisionTypeAndFormReadsBack)
{
    const std::string stem = GetParam();
    TempDir dir;
    fs::copy_file(fixtureDir() / (stem + ".pl4"), dir / (stem + ".pl4"));
    // The plot file as the readers give it.
    pp::SharedData data;
    data.FILENAME = (dir / (stem + ".pl4")).string();
    std::ostringstream sink;
    bool readable = false;
    try {
        std::string name = data.FILENAME;
        data.KFORM = pp::TESTTI(name, nullptr);
        const pp::ReaderIo io{sink, nullptr, true, {}};
        readable = pp::readPlotFile(data, io) == pp::ReadOutcome::Read;
    } catch (const std::exception&) {
        readable = false;
    }
    const int np = data.hdr.NPOINT;
    const int nv = data.hdr.NUMVAR;
    const auto& T = data.curves.TPOINT;
    bool uniform = readable && np >= 2;
    for (int k = 0; uniform && k < np; ++k)
        uniform = std::fabs((T[k] - T[0]) - k * (T[np - 1] - T[0]) / (np - 1)) <= 1e-9;

    for (const char* rev : {"1991", "1999", "2013"}) {
        for (const char* type : {"ASCII", "BINARY", "BINARY32", "FLOAT32"}) {
            for (bool cff : {false, true}) {
                SCOPED_TRACE(std::string(rev) + " " + type + (cff ? " CFF" : ""));
                removeOutputs(dir.path(), stem);
                std::vector<std::string> args{stem + ".pl4", type, rev};
                if (cff)
                    args.push_back("cff");
                const Conversion r = convert(dir.path(), args);
                // A frequency scan has no instants: it is refused as well.
                if (!readable || np < 2 || data.hdr.IHSPL4 != 0) {
                    EXPECT_NE(r.rc, 0) << r.out;
                    EXPECT_FALSE(anyOutput(dir.path(), stem));
                    if (readable && data.hdr.IHSPL4 != 0) {
                        EXPECT_NE(r.out.find("The file holds a frequency scan"), std::string::npos) << r.out;
                    }
                    continue;
                }
                ASSERT_EQ(r.rc, 0) << r.out;
                // Revision 1991 pairs are read by its own rules: stamps in whole
                // microseconds, each time rounded.
                const bool rev1991 = !cff && std::string(rev) == "1991";
                const double stampTolerance = rev1991 ? 0.5e-6 + 1e-9 : 1e-9;
                const ReadBack rb = readBack(dir / (stem + (cff ? ".cff" : ".cfg")), false, rev1991);
                ASSERT_EQ(rb.head.count("error"), 0u) << rb.raw.substr(0, 400);
                EXPECT_EQ(rb.head.at("ft")[1], type);
                EXPECT_EQ(rb.head.at("rev")[1], cff ? "2013" : rev);
                ASSERT_EQ(static_cast<int>(rb.A.size()), nv);
                ASSERT_EQ(static_cast<int>(rb.S.size()), np);
                for (int k = 0; k < np; ++k) {
                    const auto& s = rb.S[static_cast<std::size_t>(k)];
                    ASSERT_EQ(std::stoi(s[1]), k + 1);
                    const double rel = T[k] - T[0];
                    ASSERT_NEAR(std::strtod(s[3].c_str(), nullptr), rel, stampTolerance) << "sample " << k + 1;
                    if (uniform) {
                        ASSERT_NEAR(std::strtod(s[4].c_str(), nullptr), rel, 1e-9) << "sample " << k + 1;
                    }
                    for (int j = 1; j <= nv; ++j) {
                        const double y = data.curves.y(k + 1, j);
                        const double v = std::strtod(s[4 + j].c_str(), nullptr);
                        const double a = std::strtod(rb.A[static_cast<std::size_t>(j - 1)][2].c_str(), nullptr);
                        if (std::string(type) == "FLOAT32") {
                            ASSERT_EQ(v, static_cast<double>(static_cast<float>(y))) << "sample " << k + 1;
                        } else {
                            ASSERT_LE(std::fabs(v - y), a * (1 + 1e-9)) << "sample " << k + 1 << " channel " << j;
                        }
                    }
                }
                // Murvain's own reader gives the plot file back within one code.
                const bool murvainReads = cff || std::string(rev) == "2013" || std::string(type) == "ASCII" ||
                                          std::string(type) == "BINARY";
                if (murvainReads) {
                    pp::SharedData back;
                    back.FILENAME = (dir / (stem + (cff ? ".cff" : ".cfg"))).string();
                    back.KFORM = cff ? 10 : 9;
                    const pp::ReaderIo io{sink, nullptr, false, {}};
                    ASSERT_EQ(pp::readPlotFile(back, io), pp::ReadOutcome::Read);
                    ASSERT_EQ(back.hdr.NPOINT, np);
                    ASSERT_EQ(back.hdr.NUMVAR, nv);
                    for (int k = 0; k < np; ++k) {
                        // Uneven times read by the rate the file states, as the standard has it.
                        // The single file within 1e-9 s; the pairs within their earlier,
                        // partly relative bound.
                        if (uniform) {
                            ASSERT_NEAR(back.curves.TPOINT[static_cast<std::size_t>(k)], T[k] - T[0],
                                        cff ? 1e-9 : 1e-9 + 1e-7 * std::fabs(T[k] - T[0]));
                        }
                        for (int j = 1; j <= nv; ++j) {
                            const double y = data.curves.y(k + 1, j);
                            if (!std::isfinite(y))
                                continue;
                            const double a = back.comtrade.CHMULT[static_cast<std::size_t>(j - 1)];
                            const double b = back.comtrade.CHOFFS[static_cast<std::size_t>(j - 1)];
                            // Factors and FLOAT32 values beyond single precision are out of range.
                            const double want = std::string(type) == "FLOAT32" ? static_cast<double>(static_cast<float>(y)) : y;
                            if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(want))
                                continue;
                            const double tol = std::string(type) == "FLOAT32"
                                                   ? 0.0
                                                   : std::fabs(a) * 1.001 + 1e-6 * std::max(std::fabs(y), std::fabs(b));
                            ASSERT_LE(std::fabs(back.curves.y(k + 1, j) - want), tol)
                                << "sample " << k + 1 << " channel " << j;
                        }
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip, ::testing::ValuesIn(fixtureNames()),
                         [](const auto& info) { return info.param; });

// Text parts of the output, the time zone fixed at UTC.
TEST(Goldens, ConfigurationTexts)
{
    const bool update = std::getenv("RZ_UPDATE_GOLDEN") != nullptr;
    const fs::path goldDir = testsupport::sourceDir() / "tests/converter/golden";
    struct G {
        const char* stem;
        std::vector<const char*> revs;
    };
    const G set[] = {{"clike_basic", {"", "1991", "1999", "2013"}}, {"pisa_save", {"2013"}},
                     {"clike_power", {"1999"}}, {"comma_name", {"2013"}}, {"step_third_us", {"2013"}},
                     {"surge_10ns", {"", "1991", "1999", "2013"}}};
    for (const G& g : set) {
        TempDir dir;
        const fs::path common = fixtureDir() / (std::string(g.stem) + ".pl4");
        fs::copy_file(fs::exists(common) ? common : aloneFixture(g.stem), dir / (std::string(g.stem) + ".pl4"));
        for (const char* rev : g.revs) {
            for (const char* type : {"ASCII", "BINARY", "BINARY32", "FLOAT32"}) {
                for (bool cff : {false, true}) {
                    if (cff && *rev && std::string(rev) != "2013")
                        continue;
                    removeOutputs(dir.path(), g.stem);
                    std::vector<std::string> args{std::string(g.stem) + ".pl4", type};
                    if (*rev)
                        args.push_back(rev);
                    if (cff)
                        args.push_back("CFF");
                    const Conversion r = convert(dir.path(), args);
                    ASSERT_EQ(r.rc, 0) << r.out;
                    std::string text = testsupport::readFile(dir / (std::string(g.stem) + (cff ? ".cff" : ".cfg")));
                    if (cff)
                        text = text.substr(0, text.find("\n", text.find("--- file type: DAT")) + 1);
                    const std::string name = std::string(g.stem) + "_" + (*rev ? rev : "none") + "_" + type +
                                             (cff ? ".cff.txt" : ".cfg.txt");
                    if (update)
                        testsupport::writeFile(goldDir / name, text);
                    EXPECT_EQ(text, testsupport::readFile(goldDir / name)) << name;
                }
            }
        }
    }
}

// Revision 1991, asked for or by default, has no time multiplier: its reader
// takes every stamp as microseconds and the date month first. A surge of
// 10 ns steps must end there at 20 us, not at 20 ms.
TEST(Revision1991, SurgeEndsAt20MicrosecondsDateMonthFirst)
{
    TempDir dir;
    fs::copy_file(aloneFixture("surge_10ns"), dir / "surge.pl4");
    struct Form {
        std::vector<std::string> words;
        const char* type;
    };
    const Form forms[] = {{{}, "ASCII"}, {{"1991"}, "ASCII"}, {{"binary"}, "BINARY"}, {{"FLOAT32", "1991"}, "FLOAT32"}};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.words.empty() ? std::string("no words") : f.words[0]);
        removeOutputs(dir.path(), "surge");
        std::vector<std::string> args{"surge.pl4"};
        args.insert(args.end(), f.words.begin(), f.words.end());
        const Conversion r = convert(dir.path(), args);
        ASSERT_EQ(r.rc, 0) << r.out;
        // The data type is the configuration's last line: no multiplier follows.
        const std::string cfg = testsupport::readFile(dir / "surge.cfg");
        const std::string tail =
            "\r\n12/07/19,14:05:09.000000\r\n12/07/19,14:05:09.000000\r\n" + std::string(f.type) + "\r\n";
        ASSERT_GE(cfg.size(), tail.size());
        EXPECT_EQ(cfg.substr(cfg.size() - tail.size()), tail) << cfg;

        const ReadBack rb = readBack(dir / "surge.cfg", false, true);
        ASSERT_EQ(rb.head.count("error"), 0u) << rb.raw.substr(0, 400);
        EXPECT_EQ(rb.head.at("startdate"), (std::vector<std::string>{"startdate", "19", "12", "7"}));
        ASSERT_EQ(rb.S.size(), 2001u);
        for (std::size_t k = 0; k < rb.S.size(); ++k)
            ASSERT_NEAR(std::stod(rb.S[k][3]), static_cast<double>(k) * 10e-9, 0.5e-6 + 1e-12) << "sample " << k + 1;
        EXPECT_NEAR(std::stod(rb.S.back()[3]), 2e-5, 0.5e-6);
        // The rate line keeps the exact step.
        EXPECT_NEAR(std::stod(rb.S.back()[4]), 2e-5, 1e-12);
    }

    // Past 2^31 microseconds the stamps of revision 1991 would wrap: refused,
    // and the later revisions, which have a multiplier, take the record.
    fs::copy_file(aloneFixture("span_3000_s"), dir / "long.pl4");
    Conversion r = convert(dir.path(), {"long.pl4", "1991"});
    EXPECT_NE(r.rc, 0);
    EXPECT_NE(r.out.find("revision 1991: choose revision 1999 or 2013. No file was written."), std::string::npos)
        << r.out;
    EXPECT_FALSE(anyOutput(dir.path(), "long"));
    r = convert(dir.path(), {"long.pl4", "1999"});
    EXPECT_EQ(r.rc, 0) << r.out;
}

const fs::path& faultDir()
{
    static std::unique_ptr<TempDir> dir;
    if (!dir) {
        dir = std::make_unique<TempDir>();
        std::string out;
        if (testsupport::runCommand({testsupport::python(),
                                     (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(), "faults",
                                     dir->path().string()},
                                    &out) != 0)
            throw std::runtime_error(out);
    }
    return dir->path();
}

// The data records of a conversion: the .dat, or what follows the DAT line.
std::string dataBytes(const fs::path& dir, const std::string& stem, bool cff)
{
    if (!cff)
        return testsupport::readFile(dir / (stem + ".dat"));
    const std::string all = testsupport::readFile(dir / (stem + ".cff"));
    return all.substr(all.find('\n', all.find("--- file type: DAT")) + 1);
}

TEST(NonFinite, TimesRefuseSamplesAreMarkedMissingWhereTheFormHasAMark)
{
    TempDir dir;
    fs::copy_file(faultDir() / "clike_nan_time.pl4", dir / "t.pl4");
    Conversion r = convert(dir.path(), {"t.pl4", "BINARY", "2013"});
    EXPECT_NE(r.rc, 0);
    EXPECT_NE(r.out.find("The time of point 2 of the plot file is not a finite number. No file was written."),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(anyOutput(dir.path(), "t"));

    // Sample 2 of the one channel is NaN.
    fs::copy_file(faultDir() / "clike_nan_sample.pl4", dir / "s.pl4");
    struct Form {
        const char* type;
        std::string mark;  // the missing sample's bytes or text
        const char* range; // the channel's minimum code
    };
    const Form forms[] = {{"ASCII", "         99999,", "-32767"},
                          {"BINARY", std::string("\x00\x80", 2), "-32767"},
                          {"BINARY32", std::string("\x00\x00\x00\x80", 4), "-2147483647"},
                          {"FLOAT32", "", "0"}};
    for (const char* rev : {"", "1991", "1999", "2013"}) {
        for (const Form& f : forms) {
            for (bool cff : {false, true}) {
                SCOPED_TRACE(std::string(rev) + " " + f.type + (cff ? " CFF" : ""));
                removeOutputs(dir.path(), "s");
                std::vector<std::string> args{"s.pl4", f.type};
                if (*rev)
                    args.push_back(rev);
                if (cff)
                    args.push_back("CFF");
                r = convert(dir.path(), args);
                const std::string year = cff ? "2013" : rev;
                if (std::string(f.type) == "FLOAT32" || (year != "1999" && year != "2013")) {
                    EXPECT_NE(r.rc, 0);
                    EXPECT_NE(r.out.find("Variable 1 is not a finite number at point 2"), std::string::npos)
                        << r.out;
                    EXPECT_NE(r.out.find("no mark for a missing sample. No file was written."), std::string::npos);
                    EXPECT_FALSE(anyOutput(dir.path(), "s"));
                    continue;
                }
                ASSERT_EQ(r.rc, 0) << r.out;
                if (!cff) {
                    const ReadBack rb = readBack(dir / "s.cfg");
                    ASSERT_EQ(rb.S.size(), 3u) << rb.raw;
                    EXPECT_EQ(rb.S[1][5], "nan");
                    EXPECT_NEAR(std::stod(rb.S[2][5]), 3.0, std::stod(rb.A[0][2]));
                    EXPECT_EQ(rb.A[0][5], f.range);
                }
                const std::string data = dataBytes(dir.path(), "s", cff);
                const std::size_t second = std::string(f.type) == "ASCII" ? data.find("\r\n") + 2
                                           : std::string(f.type) == "BINARY" ? 10 : 12;
                EXPECT_EQ(data.substr(std::string(f.type) == "ASCII" ? second + 30 : second + 8, f.mark.size()),
                          f.mark);
            }
        }
    }
}

// The codes as the writers first computed them, with the library's rounding.
std::int32_t referenceCode(double y, double a, double b, std::int32_t lowest, std::int32_t highest,
                           std::int32_t missing)
{
    if (!std::isfinite(y))
        return missing;
    const double q = std::nearbyint((y - b) / a);
    if (!(q > static_cast<double>(lowest)))
        return lowest;
    if (q > static_cast<double>(highest))
        return highest;
    return static_cast<std::int32_t>(q);
}

// The inline rounding gives the same code as the library's on every sample of
// every fixture in the three integer forms, and on the hard cases: halves,
// the ends of the code range, huge, tiny and non-finite values.
TEST(SampleCodes, InlineRoundingGivesTheLibrarysCodes)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double hard[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, 32766.5, 32767.5,
                           -32767.5, -32768.5, 2147483646.5, 2147483647.5, -2147483647.5, -2147483648.5,
                           4503599627370495.5, 1e300, -1e300, 5e-324, inf, -inf, std::nan("")};
    for (const std::int32_t top : {32767, 2147483647})
        for (const double a : {1.0, 0.1, 3.0517578125e-05, 1e-300})
            for (const double b : {0.0, 0.25, -1e5})
                for (const double h : hard) {
                    const double y = std::isfinite(h) ? h * a + b : h;
                    ASSERT_EQ(cv::sampleCode(y, a, b, -top, top, 99999), referenceCode(y, a, b, -top, top, 99999))
                        << y << " a " << a << " b " << b;
                    ASSERT_EQ(cv::sampleCode(h, a, b, -top, top, -7), referenceCode(h, a, b, -top, top, -7))
                        << h << " a " << a << " b " << b;
                }
    // A whole channel at once: every hard case in every position of the
    // vector steps and the tail.
    std::vector<double> channel;
    for (const double h : hard)
        channel.insert(channel.end(), {h, h * 0.1 + 0.25, -h});
    std::vector<std::int32_t> codes(channel.size());
    for (const std::int32_t top : {32767, 2147483647})
        for (const double a : {1.0, 0.1, 1e-300})
            for (std::size_t from = 0; from < 4; ++from) {
                cv::columnCodes(channel.data() + from, channel.size() - from, a, 0.25, -top, top, 99999,
                                codes.data());
                for (std::size_t i = from; i < channel.size(); ++i)
                    ASSERT_EQ(codes[i - from], referenceCode(channel[i], a, 0.25, -top, top, 99999))
                        << channel[i] << " a " << a;
            }
    // A record's values at once, each with its own channel's factors.
    std::vector<double> as(channel.size()), bs(channel.size());
    const double factors[] = {1.0, 0.1, 3.0517578125e-05, 1e-300, 7.0};
    for (std::size_t i = 0; i < channel.size(); ++i) {
        as[i] = factors[i % 5];
        bs[i] = i % 3 == 0 ? 0.25 : -1e5 * static_cast<double>(i % 2);
    }
    for (const std::int32_t top : {32767, 2147483647})
        for (std::size_t from = 0; from < 4; ++from) {
            cv::rowCodes(channel.data() + from, channel.size() - from, as.data() + from, bs.data() + from, -top, top,
                         -7, codes.data());
            for (std::size_t i = from; i < channel.size(); ++i)
                ASSERT_EQ(codes[i - from], referenceCode(channel[i], as[i], bs[i], -top, top, -7))
                    << channel[i] << " a " << as[i] << " b " << bs[i];
        }
    std::size_t samples = 0;
    for (const std::string& stem : fixtureNames()) {
        pp::SharedData data;
        data.FILENAME = (fixtureDir() / (stem + ".pl4")).string();
        std::ostringstream sink;
        std::string name = data.FILENAME;
        data.KFORM = pp::TESTTI(name, nullptr);
        if (pp::readPlotFile(data, pp::ReaderIo{sink, nullptr, true, {}}) != pp::ReadOutcome::Read ||
            data.hdr.NPOINT < 2)
            continue;
        for (int dtype : {1, 2, 3}) {
            cv::ConverterOptions opt;
            opt.DTYPE = dtype;
            opt.REV = "2013";
            const cv::ExportData ex = cv::prepareExport(data, opt);
            std::vector<std::int32_t> column(static_cast<std::size_t>(data.hdr.NPOINT));
            const std::vector<double> values = data.curves.YDATA;
            for (int j = 1; j <= data.hdr.NUMVAR; ++j) {
                const auto k = static_cast<std::size_t>(j - 1);
                cv::columnCodes(values.data() + data.curves.index(1, j), column.size(), ex.A[k], ex.B[k], ex.lowest, ex.highest,
                                ex.missing, column.data());
                for (int i = 1; i <= data.hdr.NPOINT; ++i, ++samples) {
                    const double y = data.curves.y(i, j);
                    const std::int32_t expected = referenceCode(y, ex.A[k], ex.B[k], ex.lowest, ex.highest, ex.missing);
                    ASSERT_EQ(cv::sampleCode(y, ex.A[k], ex.B[k], ex.lowest, ex.highest, ex.missing), expected)
                        << stem << " point " << i << " variable " << j;
                    ASSERT_EQ(column[static_cast<std::size_t>(i - 1)], expected)
                        << stem << " point " << i << " variable " << j;
                }
            }
        }
    }
    EXPECT_GT(samples, 1000u);
}

// A channel's offset comes from the extremes of a plain running minimum and
// maximum, whatever the position of the samples among the scan's lanes; a
// sample that is not finite is left out and the first one is reported.
TEST(SampleCodes, ChannelRangeAsAPlainScan)
{
    const double nan = std::nan("");
    const std::vector<std::vector<double>> channels{
        {-0.0, -1.0, 0.0, -2.0, -0.0}, {0.0, -0.0, 1.0, 0.0, 2.0}, {-1.0, -2.0, 0.0, -0.0, -3.0, -0.0, -1.0},
        {3.0, 1.0, -0.0, 0.0, 2.0, 0.0, 5.0}, {-0.0, 0.0, -0.0, 0.0, -0.0}, {0.0, -0.0},
        {1.0, 2.0, nan, 4.0, -1.0, nan, 0.5}, {-5.0, 0.25, 7.0, -0.0, 1e300, -1e300, 3.0, 2.0, 1.0}};
    for (std::size_t shift = 0; shift < 4; ++shift)
        for (const auto& base : channels) {
            std::vector<double> channel(shift, 7.5); // a value inside every range but the zero ones
            if (base[0] == 0.0)
                channel.clear();
            channel.insert(channel.end(), base.begin(), base.end());
            pp::SharedData data;
            data.hdr.NPOINT = static_cast<int>(channel.size());
            data.hdr.NUMVAR = 1;
            data.curves.npoint = channel.size();
            data.curves.YDATA = channel;
            std::vector<double> t(channel.size());
            for (std::size_t i = 0; i < t.size(); ++i)
                t[i] = 1e-6 * static_cast<double>(i);
            data.curves.TPOINT = t;
            double mn = std::numeric_limits<double>::infinity(), mx = -mn;
            std::size_t firstMissing = 0;
            for (std::size_t i = 0; i < channel.size(); ++i) {
                if (!std::isfinite(channel[i])) {
                    firstMissing = firstMissing ? firstMissing : i + 1;
                    continue;
                }
                mx = std::max(mx, channel[i]);
                mn = std::min(mn, channel[i]);
            }
            cv::ConverterOptions opt;
            opt.DTYPE = 2;
            opt.REV = "2013";
            const cv::ExportData ex = cv::prepareExport(data, opt);
            const double b = ex.B[0];
            SCOPED_TRACE("shift " + std::to_string(shift) + " first " + std::to_string(base[0]));
            EXPECT_EQ(b, mn / 2 + mx / 2) << ex.BTEXT[0];
            if (firstMissing) {
                opt.REV = "1991";
                try {
                    (void)cv::prepareExport(data, opt);
                    ADD_FAILURE() << "a sample that is not finite was not refused";
                } catch (const cv::ExportError& e) {
                    EXPECT_NE(std::string(e.what()).find("at point " + std::to_string(firstMissing) + ","),
                              std::string::npos)
                        << e.what();
                }
            }
        }
}

// The ASCII field writer gives the general formatter's text: every width of
// number, both signs, and the numbers too wide for its quick path.
TEST(AsciiFields, SameTextAsTheFormatter)
{
    std::vector<long long> values{0, 2147483647LL, -2147483648LL, 99999999999999LL, -9999999999999LL};
    for (long long p = 1; p <= 1000000000LL; p *= 10)
        for (long long v : {p - 1, p, p + 1, 7 * p / 3})
            values.insert(values.end(), {v, -v});
    for (long long v = -40000; v <= 100000; ++v)
        values.push_back(v);
    for (const long long v : values) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%14lld,", v);
        char got[32];
        ASSERT_EQ(cv::putField(got, v) - got, 15) << v;
        ASSERT_EQ(std::string(got, 15), expected) << v;
    }
}

// In the single-file form an older configuration of the same base name is
// deleted once the new file is whole; no data file is touched, and a
// refused conversion deletes nothing.
TEST(SingleFile, StaleConfigurationDeletedDataFileLeft)
{
    TempDir dir;
    fs::copy_file(fixtureDir() / "clike_basic.pl4", dir / "case.pl4");
    fs::copy_file(faultDir() / "clike_nan_sample.pl4", dir / "nan.pl4");
    for (const char* stem : {"case", "nan"}) {
        testsupport::writeFile(dir / (std::string(stem) + ".cfg"), "stale\r\n");
        testsupport::writeFile(dir / (std::string(stem) + ".dat"), "old data");
    }
    Conversion r = convert(dir.path(), {"case.pl4", "BINARY", "CFF"});
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir / "case.cff"));
    EXPECT_FALSE(fs::exists(dir / "case.cfg"));
    EXPECT_EQ(testsupport::readFile(dir / "case.dat"), "old data");

    r = convert(dir.path(), {"nan.pl4", "FLOAT32", "CFF"});
    EXPECT_NE(r.rc, 0);
    EXPECT_FALSE(fs::exists(dir / "nan.cff"));
    EXPECT_EQ(testsupport::readFile(dir / "nan.cfg"), "stale\r\n");
    EXPECT_EQ(testsupport::readFile(dir / "nan.dat"), "old data");
}

TEST(Options, WordsInAnyOrderAndCase)
{
    struct C {
        std::vector<std::string> words;
        const char* file;
        const char* ft;
        const char* rev;
    };
    const C cases[] = {
        {{}, ".cfg", "ASCII", "1991"},
        {{"binary32", "cff", "2013"}, ".cff", "BINARY32", "2013"},
        {{"Cff", "1999", "FLOAT32"}, ".cff", "FLOAT32", "2013"},
        {{"ASCII", "BINARY"}, ".cfg", "BINARY", "1991"},
        {{"BINARY32X", "1999"}, ".cfg", "BINARY32", "1999"},
        {{"", "binary", ""}, ".cfg", "BINARY", "1991"},
    };
    for (const C& c : cases) {
        TempDir dir;
        fs::copy_file(fixtureDir() / "clike_basic.pl4", dir / "case.pl4");
        std::vector<std::string> args{"case"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        const Conversion r = convert(dir.path(), args);
        ASSERT_EQ(r.rc, 0) << r.out;
        const ReadBack rb = readBack(dir / (std::string("case") + c.file));
        EXPECT_EQ(rb.head.at("ft")[1], c.ft);
        EXPECT_EQ(rb.head.at("rev")[1], c.rev);
        EXPECT_EQ(fs::exists(dir / "case.dat"), std::string(c.file) == ".cfg");
    }
}

// A word that matches nothing, or one past the three that are read, would
// give files of another form than asked: refused by name with the usage
// line, before the plot file is even looked for.
TEST(Options, UnknownAndSurplusWordsAreRefused)
{
    struct C {
        std::vector<std::string> args;
        const char* why;
    };
    const C cases[] = {
        {{"case.pl4", "1999", "ASCI"}, "The option word \"ASCI\" is not known."},
        {{"case.pl4", "ASCIIX", "binary"}, "The option word \"ASCIIX\" is not known."},
        {{"case.pl4", "cff", "2031"}, "The option word \"2031\" is not known."},
        {{"case.pl4", "1999", "ASCII", "CFF", "FLOAT32"},
         "The option word \"FLOAT32\" is one too many: at most three are read."},
        {{"missing.pl4", "ASCI"}, "The option word \"ASCI\" is not known."},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        fs::copy_file(fixtureDir() / "clike_basic.pl4", dir / "case.pl4");
        const Conversion r = convert(dir.path(), c.args);
        EXPECT_NE(r.rc, 0);
        EXPECT_NE(r.out.find(std::string(c.why) + " Nothing was converted.\n"
                             "Usage: tessiva PLOTFILE [1991|1999|2013] [ASCII|BINARY|BINARY32|FLOAT32] [CFF]\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("DOESN'T EXIST"), std::string::npos) << r.out;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

// The usage, where a new user looks: --help (and its short forms) shows it
// and touches nothing, not even another program's log; started without a
// file the converter names itself and its usage above its own question,
// which offers no command file and no command prompt.
TEST(Usage, HelpWordsAndNoFileShowTheUsage)
{
    const std::string usage = "Usage: tessiva PLOTFILE [1991|1999|2013] [ASCII|BINARY|BINARY32|FLOAT32] [CFF]\n";
    for (const char* word : {"--help", "-h", "-?", "/?"}) {
        SCOPED_TRACE(word);
        TempDir dir;
        testsupport::writeFile(dir / "murvain.log", "kept");
        const Conversion r = convert(dir.path(), {word});
        EXPECT_EQ(r.rc, 0) << r.out;
        EXPECT_EQ(r.out.rfind("Tessiva: converts one plot file into COMTRADE files", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(usage), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("CFF       one single .cff file"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("DOESN'T EXIST"), std::string::npos) << r.out;
        EXPECT_EQ(testsupport::readFile(dir / "murvain.log"), "kept");
    }
    TempDir dir;
    const Conversion r = convert(dir.path(), {}, {"END"});
    EXPECT_EQ(r.rc, 0);
    const std::size_t named = r.out.find(usage), asked = r.out.find("SEND .PL4 FILE NAME [DIR, END] ");
    ASSERT_NE(named, std::string::npos) << r.out;
    ASSERT_NE(asked, std::string::npos) << r.out;
    EXPECT_LT(named, asked);
    EXPECT_EQ(r.out.find("COMMAND FILE"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("PLOT: prompt"), std::string::npos) << r.out;
}

TEST(FileChoice, DeckNamesPromptsAndEndings)
{
    TempDir dir;
    fs::copy_file(fixtureDir() / "clike_basic.pl4", dir / "case.pl4");
    testsupport::writeFile(dir / "junk.pl4", std::string(40, 'x'));

    // An input-deck name reads the plot file beside it; the closing listing
    // names every file of that base name with its size, sorted.
    Conversion r = convert(dir.path(), {"case.ZOD", "binary"});
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("=== Ok, ready to connect case.pl4"), std::string::npos);
    const std::size_t cfg = r.out.find("  case.cfg\n"), dat = r.out.find("  case.dat\n"),
                      pl4 = r.out.find("  case.pl4\n");
    ASSERT_NE(cfg, std::string::npos) << r.out;
    EXPECT_LT(cfg, dat);
    EXPECT_LT(dat, pl4);
    EXPECT_NE(r.out.find(std::to_string(fs::file_size(dir / "case.dat")) + "  case.dat"), std::string::npos);

    // A missing file named on the command line: the message naming it and a
    // failure, with no prompt that a script would wait at.
    r = convert(dir.path(), {"nofile.pl4", "1999"}, {"case"});
    EXPECT_NE(r.rc, 0);
    EXPECT_NE(r.out.find("THE FILE nofile.pl4  DOESN'T EXIST!"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("SEND .PL4 FILE NAME"), std::string::npos) << r.out;
    EXPECT_FALSE(anyOutput(dir.path(), "nofile"));
    // One that is there but cannot be read: named, and a failure.
    fs::create_directories(dir / "folder.pl4");
    r = convert(dir.path(), {"folder.pl4"});
    EXPECT_NE(r.rc, 0);
    EXPECT_NE(r.out.find("The file folder.pl4 cannot be read: it is not a plain file. Nothing was converted."),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(anyOutput(dir.path(), "folder"));

    // A missing name typed at the prompt: the message, then the prompt again;
    // END ends without files and without a failure, the end of the input
    // with one.
    r = convert(dir.path(), {}, {"nofile", "END"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.out.find("THE FILE nofile.pl4  DOESN'T EXIST!"), std::string::npos) << r.out;
    const std::size_t first = r.out.find("SEND .PL4 FILE NAME");
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SEND .PL4 FILE NAME", first + 1), std::string::npos) << r.out;
    r = convert(dir.path(), {}, {"nofile"});
    EXPECT_NE(r.rc, 0);
    EXPECT_NE(r.out.find("No plot file was named: nothing to convert, no file written."), std::string::npos) << r.out;
    EXPECT_FALSE(anyOutput(dir.path(), "nofile"));

    // A blank answer: a clear message and no file.
    r = convert(dir.path(), {}, {""});
    EXPECT_NE(r.rc, 0);
    EXPECT_NE(r.out.find("nothing to convert"), std::string::npos) << r.out;
    EXPECT_FALSE(anyOutput(dir.path(), "########"));

    // A name typed at the prompt without its extension.
    fs::remove(dir / "case.cfg");
    r = convert(dir.path(), {}, {"case"});
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir / "case.cfg"));

    // A header of no known kind stops before any file is touched.
    r = convert(dir.path(), {"junk.pl4", "cff"});
    EXPECT_NE(r.out.find("UNKNOWN FILE FORMAT"), std::string::npos) << r.out;
    EXPECT_FALSE(anyOutput(dir.path(), "junk"));
}

TEST(FileChoice, KindAndStemFromTheLastPathComponent)
{
    TempDir dir;
    fs::create_directories(dir / "runs.csv");
    fs::copy_file(fixtureDir() / "clike_basic.pl4", dir / "runs.csv" / "case.pl4");
    fs::copy_file(fixtureDir() / "clike_basic.pl4", dir / "runs.csv" / "case.v2.pl4");
    // A point in a folder name is no extension: the plot file is found and
    // read as one, and a name without extension still gets ".pl4".
    Conversion r = convert(dir.path(), {"runs.csv/case"});
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir / "runs.csv" / "case.cfg"));
    r = convert(dir.path(), {"runs.csv/case.v2.pl4", "binary"});
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir / "runs.csv" / "case.v2.dat"));
    // The closing listing holds the files of that stem only.
    EXPECT_NE(r.out.find("  case.v2.dat\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("  case.cfg\n"), std::string::npos) << r.out;
}

// The COMTRADE reader of these tests on recordings that no code of ours
// wrote; the expected values are worked out by hand from the files' bytes.
TEST(OutsideRecordings, ReaderGivesHandCheckedValues)
{
    const fs::path s = testsupport::sourceDir().parent_path() / "shared/comtrade-samples";
    if (!fs::exists(s / "sample_ascii.cfg"))
        GTEST_SKIP() << "no outside recordings beside the project";
    // ASCII pair: IA of sample 1 is -83 * 0.1138916015625 + 0.05694580078125.
    for (const char* f : {"sample_ascii.cfg", "sample_ascii.cff", "sample_iso8859-1.cfg"}) {
        const ReadBack rb = readBack(s / f);
        SCOPED_TRACE(f);
        ASSERT_EQ(rb.head.count("error"), 0u) << rb.raw;
        EXPECT_EQ(rb.head.at("counts")[1], "8");
        EXPECT_EQ(rb.head.at("counts")[2], "4");
        ASSERT_EQ(rb.S.size(), 40u);
        EXPECT_EQ(rb.S[0][2], "72500");
        EXPECT_DOUBLE_EQ(std::stod(rb.S[0][3]), 0.0725);      // 72500 us
        EXPECT_DOUBLE_EQ(std::stod(rb.S[0][5]), -9.39605712890625);
        EXPECT_DOUBLE_EQ(std::stod(rb.S[1][4]), 1.0 / 1200); // rate 1200 Hz
        EXPECT_EQ(rb.head.at("codes")[1], "-5h30");
    }
    // 16-bit binary: 0x9e6d = -24979 counts of 0.000361849 kV.
    ReadBack rb = readBack(s / "sample_bin.cfg");
    ASSERT_EQ(rb.S.size(), 5u) << rb.raw;
    EXPECT_NEAR(std::stod(rb.S[0][5]), -24979 * 0.000361849, 1e-12);
    EXPECT_EQ(rb.A[3][8], "obj");
    // Binary with a fractional time multiplier: stamp 110083 x 0.00756699591875076 us.
    rb = readBack(s / "sample_iso8859-1_bin.cfg");
    ASSERT_EQ(rb.S.size(), 40u) << rb.raw;
    EXPECT_EQ(rb.S[1][2], "110083");
    EXPECT_NEAR(std::stod(rb.S[1][3]), 110083 * 0.00756699591875076e-6, 1e-15);
    // Single file with FLOAT32 data, nanosecond dates and one status channel.
    rb = readBack(s / "sample_float32.cff");
    ASSERT_EQ(rb.S.size(), 301u) << rb.raw.substr(0, 300);
    EXPECT_EQ(rb.head.at("base")[1], "1e-09");
    EXPECT_EQ(rb.S[1][2], "10");
    EXPECT_NEAR(std::stod(rb.S[1][3]), 10e-9, 1e-18);
    EXPECT_NEAR(std::stod(rb.S[300][4]), 3.0, 1e-12); // 300 / 100 Hz
    // Configurations alone: a trailing SUB character and UTF-8 names.
    rb = readBack(s / "sample_sub_char.cfg", true);
    EXPECT_EQ(rb.head.at("ft")[1], "ASCII") << rb.raw;
    EXPECT_EQ(rb.head.at("codes")[2], "-5h30");
    rb = readBack(s / "sample_ascii_utf-8.cfg", true);
    EXPECT_EQ(rb.head.at("rate")[1], "1200.0") << rb.raw;
}

} // namespace

namespace {

// Record-framed plot files written by gfortran's own sequential unformatted
// records convert like any other plot file, with 4- and 8-byte values.
TEST(RecordFramedFiles, GfortranWrittenFilesOfBothWidthsConvert)
{
    if (!fs::exists("/usr/bin/gfortran"))
        GTEST_SKIP() << "gfortran is not installed";
    TempDir dir;
    const std::string exe = (dir / "write_unf").string();
    std::string out;
    ASSERT_EQ(testsupport::runCommand({"/usr/bin/gfortran",
                                       (testsupport::sourceDir() / "tests/postproc/readers/fortran/write_unf.f90")
                                           .string(),
                                       "-o", exe},
                                      &out),
              0)
        << out;
    for (const char* width : {"4", "8"}) {
        const std::string stem = std::string("w") + width;
        ASSERT_EQ(testsupport::runCommand({exe, (dir / (stem + ".pl4")).string(), width, "1500", "0", "0"}, &out), 0)
            << out;
        const Conversion r = convert(dir.path(), {stem + ".pl4"});
        ASSERT_EQ(r.rc, 0) << r.out;
        EXPECT_TRUE(fs::exists(dir / (stem + ".cfg"))) << stem;
        EXPECT_TRUE(fs::exists(dir / (stem + ".dat"))) << stem;
        EXPECT_NE(r.out.find("Reading"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(" CUSTOM PLOT FILE") != std::string::npos, std::string(width) == "8") << r.out;
        const std::string cfg = testsupport::readFile(dir / (stem + ".cfg"));
        EXPECT_NE(cfg.find("1500"), std::string::npos) << cfg;
    }
}

} // namespace

namespace {

// The text variants go through the same readers: each converts, and the
// COMTRADE file holds the text file's own points.
TEST(TextInput, FormattedWidePssAndCsvConvert)
{
    TempDir gen;
    std::string log;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/gen_pl4_text.py").string(), "all",
                                       gen.path().string()},
                                      &log),
              0)
        << log;
    for (const std::string file : {"fmt_basic.pl4", "wide_time13.pl4", "pss_25.pss", "csv_full.csv"}) {
        SCOPED_TRACE(file);
        TempDir dir;
        fs::copy_file(gen / file, dir / file);
        const Conversion r = convert(dir.path(), {file, "ASCII", "1999"});
        ASSERT_EQ(r.rc, 0) << r.out;
        const std::string stem = file.substr(0, file.find('.'));
        const ReadBack rb = readBack(dir / (stem + ".cfg"));
        ASSERT_EQ(rb.head.count("error"), 0u) << rb.raw.substr(0, 400);
        const std::size_t points = file == "pss_25.pss" ? 2 : file == "csv_full.csv" ? 9 : file == "fmt_basic.pl4" ? 4 : 3;
        ASSERT_EQ(rb.S.size(), points);
        // The second sample's first channel: the fixtures' values are 10.5 + point - 1 in column 1.
        EXPECT_NEAR(std::strtod(rb.S[1][5].c_str(), nullptr), 11.5, 1e-3);
    }
}

// Hand-made text inputs that are cut, short, gapped, scans or of every
// channel kind, through Tessiva: each is converted with every point at its
// own time and every channel of its kind, or refused naming what is wrong
// with no file written.
TEST(TextInput, CutShortGappedScanAndKindedInputs)
{
    std::string csvGap = "Time, V-node\n";
    std::vector<double> gapTimes;
    for (int k = 0; k < 21; ++k) {
        // 1e-4 s steps with a 0.5 ms hole after the tenth point.
        const double t = k < 10 ? k * 1e-4 : 1.4e-3 + (k - 10) * 1e-4;
        gapTimes.push_back(t);
        csvGap += std::to_string(t) + ", " + std::to_string(k) + "\n";
    }
    csvGap += "-9999\n";
    std::string csvShort = "Time, V-node, V-node\n";
    for (int k = 0; k < 201; ++k)
        csvShort += std::to_string(k * 1e-4) + (k == 100 ? ", 1\n" : ", 1, 2\n");
    csvShort += "-9999\n";
    const std::string scanRows = "50, 1, 2\n60, 3, 4\n70, 5, 6\n-9999\n";
    const std::string scanHead = "Freq, I-bran, I-bran\nHz, A, A\nHertz, B, B\nMag, Mag, Angle\n";
    // The PSS layout as Murvain's export writes it: each name field ends with
    // its channel's kind.
    const auto field = [](std::string names, const std::string& word) {
        names.resize(32 - word.size(), ' ');
        return names + word;
    };
    std::string pssKinds = "    5.000  0.20000E+01\n" + field("BUSA", "V-node") + field("BUSA  BUSB", "V-branch") +
                           field("BUSA  BUSB", "P-branch") + field("SW1   LOAD", "I-branch") + "\n" +
                           field("SW1   LOAD", "E-branch") + "\nFILE GENERATED BY MURVAIN\nFROM x\n";
    for (int k = 0; k < 3; ++k)
        pssKinds += "        5.000      0." + std::to_string(k) + "0000E-03\n" + std::to_string(k + 1) + " 2 3 4 5\n";
    pssKinds += "   0.0000      -9999.0\n";
    const std::string pssShort =
        "  2 0\nA" + std::string(31, ' ') + "B\nT1\nT2\n  1  0.0\n 1.0\n  2  1.0E-4\n 3.0 4.0\n  0  -9999.\n";

    struct Case {
        const char* file;
        std::string text;
        const char* refusal; // part of the message; nullptr: converted
    };
    const Case cases[] = {
        {"short.csv", csvShort, "line 102: point 101 holds 2 of the 3 values of a data line"},
        {"cut.csv", "Time, V-node\n0, 1\n1e-4, 2\n2e-4\n-9999\n", "line 4: point 3 holds 1 of the 2 values"},
        {"scan.csv", scanHead + scanRows + "IHSPL4, 2\nMODHFS, 1\n", "The file holds a frequency scan"},
        {"scannokey.csv", scanHead + scanRows, "The file holds a frequency scan"},
        {"short.pss", pssShort, "line 6: the group of values of time step 1 (channels 1-2) starts on this line and runs on to line 7"},
        {"gap.csv", csvGap, nullptr},
        {"kinds.pss", pssKinds, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        {
            std::ofstream f(dir / c.file, std::ios::binary);
            f << c.text;
        }
        const Conversion r = convert(dir.path(), {c.file, "ASCII", "1999"});
        const std::string stem = std::string(c.file).substr(0, std::string(c.file).find('.'));
        if (c.refusal) {
            EXPECT_NE(r.rc, 0);
            EXPECT_NE(r.out.find(c.refusal), std::string::npos) << r.out;
            EXPECT_FALSE(anyOutput(dir.path(), stem));
            continue;
        }
        ASSERT_EQ(r.rc, 0) << r.out;
        const ReadBack rb = readBack(dir / (stem + ".cfg"));
        ASSERT_EQ(rb.head.count("error"), 0u) << rb.raw.substr(0, 400);
        if (stem == "gap") {
            // No rate: the stamps alone time the samples.
            EXPECT_EQ(std::strtod(rb.head.at("rate")[1].c_str(), nullptr), 0.0);
            EXPECT_NE(r.out.find("The time step of the plot file is uneven"), std::string::npos) << r.out;
            ASSERT_EQ(rb.S.size(), gapTimes.size());
            for (std::size_t k = 0; k < gapTimes.size(); ++k) {
                EXPECT_NEAR(std::strtod(rb.S[k][3].c_str(), nullptr), gapTimes[k] - gapTimes[0], 5e-10) << k;
                EXPECT_EQ(rb.S[k][4], "") << k;
                EXPECT_NEAR(std::strtod(rb.S[k][5].c_str(), nullptr), static_cast<double>(k), 1e-3) << k;
            }
        } else {
            // Units and names of the five kinds.
            const std::vector<std::pair<std::string, std::string>> kinds = {
                {"V", ":V-node"}, {"V", ":V-branch"}, {"W", ":P-branch"}, {"A", ":I-branch"}, {"J", ":E-branch"}};
            ASSERT_EQ(rb.A.size(), kinds.size());
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                EXPECT_EQ(rb.A[k][7], kinds[k].first) << k;
                EXPECT_NE(rb.A[k][9].find(kinds[k].second), std::string::npos) << rb.A[k][9];
                EXPECT_EQ(rb.A[k][9].find("PSS"), std::string::npos) << rb.A[k][9];
            }
            EXPECT_NE(rb.A[0][9].find("BUSA"), std::string::npos);
            EXPECT_NE(rb.A[1][9].find("BUSB"), std::string::npos);
            ASSERT_EQ(rb.S.size(), 3u);
            EXPECT_NEAR(std::strtod(rb.S[2][5].c_str(), nullptr), 3.0, 1e-3);
        }
    }
}

} // namespace

// Records are built by several threads and written in order by the caller:
// with one builder and with four, every record must be whole, in its place
// and the same. A write that fails (here the file may not grow beyond 1 MB)
// must reach the caller as the write error, with the target never made.
TEST(Records, WriteFailureReachesTheCallerAndNothingIsLeft)
{
    constexpr int kPoints = 200000, kChannels = 3; // about 15 MB of ASCII records
    pp::CurveStore curves;
    curves.allocate(kPoints, kChannels);
    cv::ExportData ex;
    ex.NA = kChannels;
    ex.npoint = kPoints;
    ex.STAMP.resize(kPoints);
    ex.A.assign(kChannels, 1.0);
    ex.B.assign(kChannels, 0.0);
    ex.lowest = -99999;
    ex.highest = 99999;
    ex.missing = -100000;
    for (int i = 1; i <= kPoints; ++i) {
        ex.STAMP[static_cast<std::size_t>(i - 1)] = 10 * (i - 1);
        for (int j = 1; j <= kChannels; ++j)
            curves.yRef(i, j) = (i * 7 + j) % 1000;
    }
    const auto dir = std::filesystem::temp_directory_path() / ("cv_records_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto whole = dir / "whole.dat", cut = dir / "cut.dat";
    std::string first;
    for (int builders : {1, 4}) {
        SCOPED_TRACE(builders);
        {
            common::AtomicFileWriter out(whole);
            std::ostringstream console;
            cv::writeRecords(out, curves, ex, 1, console, builders);
            out.commit();
        }
        const std::string bytes = testsupport::readFile(whole);
        EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), cv::recordBytes(ex, 1));
        std::istringstream in(bytes);
        std::string line;
        int i = 0;
        while (std::getline(in, line)) {
            ++i;
            // Number, stamp and three samples of 15 columns, then CR.
            ASSERT_EQ(line.size(), 5u * 15 + 1) << "record " << i;
            ASSERT_EQ(std::stoi(line), i) << line;
            ASSERT_EQ(std::stoi(line.substr(60)), (i * 7 + 3) % 1000) << line;
        }
        EXPECT_EQ(i, kPoints);
        if (first.empty())
            first = bytes;
        else
            EXPECT_TRUE(bytes == first);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int status = 1;
        try {
            common::AtomicFileWriter out(cut);
            std::ostringstream console;
            cv::writeRecords(out, curves, ex, 1, console);
            out.commit();
        } catch (const common::FileWriteError&) {
            status = 0;
        } catch (...) {
            status = 2;
        }
        if (status == 0 && std::filesystem::exists(cut))
            status = 3;
        ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: another error, 3: target left";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1); // no temporary file either
    std::filesystem::remove_all(dir);
}

namespace {

// A plot file as the built-in solver writes one (PISA layout), 4- or 8-byte
// values, with the awkward samples: zeros of either sign where they decide
// a channel's extreme, values that are not finite, a constant channel.
fs::path trickyPisa(const fs::path& dir, bool full)
{
    const int nv = 5, rows = 3001;
    const int width = full ? 8 : 4;
    std::string bytes(80, '\0');
    bytes[0] = '\x84';
    auto put32 = [&](std::size_t at, std::int32_t v) { std::memcpy(&bytes[at], &v, 4); };
    put32(20, 15);
    put32(28, 1);
    put32(32, full ? 1 : 0);
    put32(48, 2 * nv);
    put32(52, 81 + 16 * nv);
    put32(56, 81 + 16 * nv + rows * width * (nv + 1));
    for (int k = 0; k < nv; ++k) {
        char name[17];
        std::snprintf(name, sizeof name, "   4V%-11d", k + 1);
        bytes.append(name, 16);
    }
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    for (int i = 0; i < rows; ++i) {
        const double values[nv + 1] = {1e-5 * i,
                                       i == 7 ? -0.0 : i == 9 ? 0.0 : 1.0 + std::sin(0.01 * i), // least is a zero
                                       i == 0 ? -0.0 : -std::fabs(std::sin(0.02 * i)),           // largest: -0
                                       i == 1500 ? nan : i == 2000 ? inf : std::cos(0.003 * i),
                                       42.5,
                                       i % 2 ? 0.0 : -0.0};
        for (double v : values) {
            if (full)
                bytes.append(reinterpret_cast<const char*>(&v), 8);
            else {
                const float f = static_cast<float>(v);
                bytes.append(reinterpret_cast<const char*>(&f), 4);
            }
        }
    }
    const fs::path file = dir / (full ? "tricky8.pl4" : "tricky4.pl4");
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

// The file read by its reader into `data`, its values either in the store
// or handed to `records`.
bool readInto(const fs::path& file, pp::SharedData& data, cv::RecordFile* records)
{
    data.FILENAME = file.string();
    std::string name = data.FILENAME;
    data.KFORM = pp::TESTTI(name, nullptr);
    std::ostringstream sink;
    try {
        return pp::readPlotFile(data, pp::ReaderIo{sink, nullptr, true, {}, records}) == pp::ReadOutcome::Read;
    } catch (const std::exception&) {
        return false;
    }
}

// Every output file of one conversion by name, or the refusal's text.
std::map<std::string, std::string> exported(const pp::SharedData& data, const cv::ConverterOptions& base,
                                            const cv::RecordFile* records)
{
    TempDir out;
    cv::ConverterOptions opt = base;
    opt.folder = out.path();
    opt.FILENAME = fs::path(data.FILENAME).filename().string();
    std::ostringstream console;
    std::map<std::string, std::string> files;
    try {
        cv::COMTRADE(data, opt, 50.0, console, "+00h00", records);
    } catch (const cv::ExportError& e) {
        files["refused"] = e.what();
    }
    for (const auto& e : fs::directory_iterator(out.path()))
        files[e.path().filename().string()] = testsupport::readFile(e.path());
    files["console"] = console.str();
    return files;
}

} // namespace

// The converter takes the values of C-LIKE and PISA files from the file
// itself, read again as the records are written, instead of from a store
// holding them all: every fixture of those kinds, in every data type, in the
// single file and in the revision without a mark for missing samples, must
// give the same bytes (or the same refusal) as from the store. A file that
// changed between the two reads is refused.
TEST(FileRecords, ConvertedFromTheFileAsFromTheStore)
{
    TempDir dir;
    std::vector<fs::path> files{trickyPisa(dir.path(), false), trickyPisa(dir.path(), true)};
    for (const std::string& stem : fixtureNames())
        files.push_back(fixtureDir() / (stem + ".pl4"));
    int streamed = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        pp::SharedData stored, streamedData;
        cv::RecordFile records(file.string());
        const bool readable = readInto(file, stored, nullptr);
        ASSERT_EQ(readInto(file, streamedData, &records), readable);
        if (!readable || !records.used())
            continue;
        ++streamed;
        EXPECT_TRUE(streamedData.curves.YDATA.empty());
        EXPECT_EQ(records.count(), stored.hdr.NPOINT);
        struct Form {
            const char* rev;
            int dtype, cff;
        };
        for (const Form& f : {Form{"2013", 1, 0}, Form{"2013", 2, 0}, Form{"2013", 3, 0}, Form{"2013", 4, 0},
                              Form{"1991", 2, 0}, Form{"2013", 2, 1}}) {
            SCOPED_TRACE(std::string(f.rev) + " " + cv::TYPEWORD[f.dtype - 1] + (f.cff ? " CFF" : ""));
            cv::ConverterOptions opt;
            opt.REV = f.rev;
            opt.DTYPE = f.dtype;
            opt.KCFF = f.cff;
            opt.KFORM = stored.KFORM;
            const auto fromStore = exported(stored, opt, nullptr);
            const auto fromFile = exported(streamedData, opt, &records);
            ASSERT_EQ(fromFile.size(), fromStore.size());
            for (const auto& [name, content] : fromStore)
                ASSERT_TRUE(fromFile.count(name) && fromFile.at(name) == content) << name;
        }
    }
    EXPECT_GT(streamed, 10);

    // The times checked on the second read: a record's time changed, or the
    // file cut short, after the reader's pass.
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut short" : "changed");
        const fs::path file = trickyPisa(dir.path(), false);
        pp::SharedData data;
        cv::RecordFile records(file.string());
        ASSERT_TRUE(readInto(file, data, &records));
        if (cut) {
            fs::resize_file(file, fs::file_size(file) - 1000);
        } else {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(81 + 16 * 5 + 2000 * 24);
            const float late = 99.0f;
            f.write(reinterpret_cast<const char*>(&late), 4);
        }
        cv::ConverterOptions opt;
        opt.REV = "2013";
        opt.DTYPE = 2;
        const auto out = exported(data, opt, &records);
        ASSERT_TRUE(out.count("refused"));
        EXPECT_NE(out.at("refused").find("changed while it was being converted. No file was written."),
                  std::string::npos)
            << out.at("refused");
        EXPECT_EQ(out.size(), 2u); // the refusal and the console: no file
    }
}

}  // namespace converter_test

namespace converter_test {

namespace {

// A plot file past the format's 32-bit byte positions is refused for its
// size, not as a file of unknown kind.
TEST(Refusals, APlotFileOverTwoGigabytesIsRefusedForItsSize)
{
    TempDir dir;
    {
        std::ofstream f(dir / "big.pl4", std::ios::binary);
        f << "05-Mar-24  12.34.56";
    }
    fs::resize_file(dir / "big.pl4", 2147483648ULL + 100); // sparse: no disk is used
    const Conversion r = convert(dir.path(), {"big.pl4", "ASCII", "1999"});
    EXPECT_NE(r.rc, 0);
    EXPECT_NE(r.out.find("larger than a plot file can be"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("UNKNOWN FILE FORMAT"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "big.cfg"));
}

// A frequency scan has no instants to stamp: every form of the converter
// refuses it and says why, and writes nothing.
TEST(Refusals, AFrequencyScanIsNoRecordInTime)
{
    TempDir dir;
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(), "exports_scan",
                                       dir.path().string()},
                                      &out),
              0)
        << out;
    for (const std::vector<std::string>& words : {std::vector<std::string>{"exports_scan.pl4", "ASCII"},
                                                  {"exports_scan.pl4", "BINARY", "2013", "CFF"}}) {
        const Conversion r = convert(dir.path(), words);
        EXPECT_NE(r.rc, 0) << r.out;
        EXPECT_NE(r.out.find("The file holds a frequency scan"), std::string::npos) << r.out;
        for (const char* ext : {".cfg", ".dat", ".cff"})
            EXPECT_FALSE(fs::exists(dir / (std::string("exports_scan") + ext))) << ext;
    }
}

} // namespace

} // namespace converter_test
