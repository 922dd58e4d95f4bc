#pragma once
// Plot-file fixtures made by the generators in tests/tools into one folder per
// test program run, reading them into a store, and the pp-storedump goldens.
#include "postproc/readers/Leea.h"
#include "postproc/commands/curve_values.h"
#include "postproc/readers/PlotReaders.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace readertest {

// `set` is "all" (the fixtures that read) or "faults" (the damaged files);
// `script` the generator in tests/tools.
inline std::filesystem::path generate(const char* set, std::unique_ptr<testsupport::TempDir>& dir,
                                      const char* script = "gen_pl4.py")
{
    if (!dir) {
        dir = std::make_unique<testsupport::TempDir>();
        std::string out;
        const int rc = testsupport::runCommand(
            {testsupport::python(), (testsupport::sourceDir() / "tests/tools" / script).string(), set,
             dir->path().string()},
            &out);
        if (rc != 0)
            throw std::runtime_error(std::string(script) + " failed: " + out);
    }
    return dir->path();
}

inline const std::filesystem::path& fixtureDir()
{
    static std::unique_ptr<testsupport::TempDir> dir;
    static const std::filesystem::path path = generate("all", dir);
    return path;
}

inline std::string fixture(const std::string& name)
{
    return (fixtureDir() / (name + ".pl4")).string();
}

inline std::string faultFile(const std::string& name)
{
    static std::unique_ptr<testsupport::TempDir> dir;
    static const std::filesystem::path path = generate("faults", dir);
    return (path / (name + ".pl4")).string();
}

// A store and its console, log and pauses, read the way Murvain reads a file
// (an ".adf" file as the ADF command reads a named one).
struct Reading {
    std::ostringstream console, log;
    pp::SharedData data;
    std::vector<double> waits;

    pp::ReadOutcome read(const std::string& path, bool converter = false)
    {
        const pp::ReaderIo io{console, &log, converter, [this](double s) { waits.push_back(s); }};
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".adf") == 0) {
            std::vector<std::string> names;
            return pp::readAdf(data, io, path, false, names);
        }
        std::string name = path;
        data.KFORM = pp::variantOf(name, nullptr);
        data.FILENAME = name;
        return pp::readPlotFile(data, io);
    }
};

// Everything a later command can see of the store and header state.
inline std::string snapshot(const pp::SharedData& d)
{
    std::ostringstream s;
    const auto& h = d.hdr;
    s << h.NPOINT << ' ' << h.NUMVAR << ' ' << h.NTYPE4 << ' ' << h.NTYPE8 << ' ' << h.NTYPE9 << ' ' << h.IHSPL4
      << ' ' << h.MODHFS << ' ' << h.JGABOR << ' ' << h.NPOWER << ' ' << h.LSHOT1 << ' ' << h.NENERG << ' '
      << h.L4FULL << ' ' << h.NOLOG << ' ' << h.TMIN << ' ' << h.TMAX << " [" << h.TIME19 << "]";
    const auto& c = d.curves;
    for (double v : c.TPOINT)
        s << ' ' << v;
    for (double v : c.YDATA)
        s << ' ' << v;
    for (const auto* l : {&c.VTYPE, &c.LIST4, &c.LIST8, &c.LIST9})
        for (int v : *l)
            s << ' ' << v;
    for (const auto& n : c.BUS1)
        s << n;
    for (const auto& n : c.BUS2)
        s << n;
    return s.str();
}

// Reads each fixture named (its path given by `pathOf`) and checks that its
// values are held in the width of its reals: 4 bytes a value for single
// precision, 8 for double.
struct WidthCase {
    const char* name;
    bool single;
};
template <typename PathOf>
void expectValuesInTheWidthOfTheFile(std::initializer_list<WidthCase> cases, PathOf pathOf)
{
    for (const WidthCase& c : cases) {
        Reading r;
        ASSERT_EQ(r.read(pathOf(c.name)), pp::ReadOutcome::Read) << c.name;
        const pp::CurveValues& y = r.data.curves.YDATA;
        EXPECT_EQ(y.single(), c.single) << c.name;
        EXPECT_GT(y.size(), 0u) << c.name;
        EXPECT_EQ(y.bytes(), y.size() * (c.single ? 4 : 8)) << c.name;
    }
}

// Reads `good`, then `bad`, which must be refused, leaving the store as `good`
// left it. Gives the refusal's message ("" when `bad` was read).
inline std::string refusalLeavingStore(const std::string& good, const std::string& bad)
{
    Reading r;
    EXPECT_EQ(r.read(good), pp::ReadOutcome::Read) << good;
    const std::string before = snapshot(r.data);
    std::string what;
    try {
        r.read(bad);
        ADD_FAILURE() << bad << " was read";
    } catch (const pp::PlotFileError& e) {
        what = e.what();
    }
    EXPECT_EQ(snapshot(r.data), before) << bad;
    return what;
}

// One pp-storedump golden: the fixture, with or without the log.
struct GoldenCase {
    const char* fixture;
    bool nolog;
};

inline std::string goldenName(const GoldenCase& c)
{
    return std::string(c.fixture) + (c.nolog ? "_nolog" : "");
}

inline void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << goldenName(c);
}

// pp-storedump of `file` against golden/<name>.txt (RZ_UPDATE_GOLDEN=1
// rewrites it).
inline void expectStoreDumpGolden(const GoldenCase& c, const std::string& file)
{
    std::vector<std::string> argv{(testsupport::binaryDir() / "tools/pp-storedump/pp-storedump").string()};
    if (c.nolog)
        argv.push_back("--nolog");
    argv.push_back(file);
    std::string out;
    EXPECT_EQ(testsupport::runCommand(argv, &out, false), 0);
    const auto path = testsupport::sourceDir() / "tests/postproc/readers/golden" / (goldenName(c) + ".txt");
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(path, out);
    EXPECT_EQ(out, testsupport::readFile(path)) << goldenName(c);
}

} // namespace readertest
