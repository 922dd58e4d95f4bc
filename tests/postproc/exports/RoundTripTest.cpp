// Round trips through the readers: a generated plot file (node voltage,
// branch current, a power and energy pair) and a frequency scan of
// magnitude/angle pairs are loaded, exported, and the export read back by
// pp-storedump must give the source's dump with each value as its format
// writes it (single precision, the number fields of RELAY and CSV, E14.6 of
// JOIN, the five-digit E of PSS), power marks included. Also: SAVE's header
// as a stdlib struct parser reads it, and the header lines of RELAY and CSV
// at every width with and without titles.
#include "postproc/commands/fortran_format.h"
#include "postproc/exports/CurveExports.h"
#include "postproc/exports/D2cu.h"
#include "postproc/exports/D2cw.h"
#include "postproc/readers/PlotReaders.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

namespace round_trip_test {

namespace fs = std::filesystem;
using testsupport::runCommand;

namespace {

// The exit status is not looked at. A dump without its outcome line leaves Dump::read false, and
// the test asserts on that flag.
std::string storedump(const fs::path& p)
{
    std::string out;
    runCommand({(testsupport::binaryDir() / "tools/pp-storedump/pp-storedump").string(), p.string()}, &out, false);
    return out;
}

// What a dump says of the store, split into what each format keeps.
struct Dump {
    std::map<std::string, std::string> keys; // IHSPL4, MODHFS, NPOWER, NUMVAR, NPOINT, ...
    std::vector<std::string> names;          // NTYPE, LIST and VAR lines
    std::vector<std::vector<double>> points; // abscissa, then the values
    // Set by the outcome line alone. It is asserted before the rest is compared, since two dumps
    // that were never read would both be empty and so equal.
    bool read = false;
};

// Sorts the dump line by line according to how each line begins. Whatever stands before the
// outcome line is passed over, and so are later lines of no known kind.
Dump parseDump(const std::string& text)
{
    Dump d;
    std::istringstream in(text);
    bool state = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "=== outcome: read") {
            state = d.read = true;
            continue;
        }
        if (!state)
            continue;
        // Such a line holds several pairs parted by blanks: "NUMVAR=4 NPOINT=9" gives two keys. A
        // value therefore ends at the first blank.
        if (line.rfind("IHSPL4=", 0) == 0 || line.rfind("NUMVAR=", 0) == 0) {
            std::istringstream words(line);
            for (std::string w; words >> w;)
                if (const auto eq = w.find('='); eq != std::string::npos)
                    d.keys[w.substr(0, eq)] = w.substr(eq + 1);
        } else if (line.rfind("NTYPE", 0) == 0 || line.rfind("LIST", 0) == 0 || line.rfind("VAR ", 0) == 0) {
            d.names.push_back(line);
        } else if (line.rfind("POINT ", 0) == 0) {
            std::vector<double> row;
            // A POINT line is taken to carry both marks. Each is three characters long, hence the
            // + 3 to reach the number behind it.
            const std::size_t t = line.find(" T=");
            const std::size_t y = line.find(" Y=");
            row.push_back(std::strtod(line.c_str() + t + 3, nullptr));
            // strtod stops at the comma and the loop steps over it, so "1.5,-2" gives two values.
            // Only comma-separated numbers may follow the mark, because the loop ends at the end
            // of the line.
            for (const char* p = line.c_str() + y + 3; *p;) {
                char* end = nullptr;
                row.push_back(std::strtod(p, &end));
                p = *end == ',' ? end + 1 : end;
            }
            d.points.push_back(row);
        }
    }
    return d;
}

// Reads a right-aligned field by cutting its leading blanks first. The CSV entries use it to work
// out the value they expect.
double trimmedRead(const std::string& field)
{
    return pp::readNumberText(field.substr(field.find_first_not_of(' ')));
}

// One format: how its export is made and how it writes an abscissa and a value.
struct Format {
    std::string name;
    // Exports curves 1 to 4 of the loaded store and returns the path of the file, which the test
    // then dumps. Where a name is pushed on h.keys, the returned path has to end in that same
    // name.
    std::function<fs::path(pp::Session&, pptest::Harness&, const fs::path& dir)> write;
    // These turn a number of the source's dump into the one expected from the export's dump. The
    // loss of digits is worked out here, so the test can compare for equality without a tolerance.
    std::function<double(double)> abscissa, value;
    // The names and types as the format's reader gives the source's back.
    std::function<std::vector<std::string>(const std::vector<std::string>&)> names;
    // False for PSS, where the test skips these two keys.
    bool keys = true; // IHSPL4 and MODHFS survive
};

std::vector<std::string> same(const std::vector<std::string>& lines)
{
    return lines;
}

// Builds the table the round trip runs through. RELAY and CSV get one entry per width, with the
// width in the name so that a failure tells which one it was. The lambdas capture w by value
// because they are called after the loop has ended.
std::vector<Format> formats()
{
    std::vector<Format> f;
    // Going through float and back drops what single precision cannot hold: 0.1 becomes
    // 0.10000000149.
    const auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    f.push_back({"SAVE",
                 [](pp::Session& s, pptest::Harness& h, const fs::path& dir) {
                     // The file name is queued before the call, as the export takes its answers
                     // from the harness.
                     h.keys.push("saved.pl4");
                     // A zeroed time keeps the clock out of the file. The round trip does not
                     // compare the time stamp.
                     std::tm now{};
                     pp::SAVE(s, h.con, {1, 2, 3, 4}, now);
                     return dir / "saved.pl4";
                 },
                 single, single, same});
    for (int w : {7, 10, 18}) {
        // D2CW changes the lambda's own copy of v to the number its text shows, so returning v
        // gives what a reader of the field finds.
        const auto relay = [w](double v) {
            pp::D2CW(v, w);
            return v;
        };
        f.push_back({"RELAY" + std::to_string(w),
                     [w](pp::Session& s, pptest::Harness& h, const fs::path& dir) {
                         s.next.KRELAY = w;
                         h.keys.push("relay.lis");
                         pp::RELAY(s, h.con, {1, 2, 3, 4});
                         return dir / "relay.lis";
                     },
                     relay, relay, same});
    }
    for (int w : {7, 10, 21}) {
        // Here the expected value is taken from the text D2CU returns, read back as a reader
        // would.
        const auto csv = [w](double v) { return trimmedRead(pp::D2CU(v, w)); };
        f.push_back({"CSV" + std::to_string(w),
                     [w](pp::Session& s, pptest::Harness& h, const fs::path& dir) {
                         s.next.KCSV = w;
                         h.keys.push("curves.csv");
                         pp::CSV(s, h.con, {1, 2, 3, 4});
                         return dir / "curves.csv";
                     },
                     csv, csv, same});
    }
    // E14.6 keeps six significant digits, so 1234.5678 is expected back as 1234.57.
    const auto e146 = [](double v) { return std::strtod(pp::fmtE(v, 14, 6).c_str(), nullptr); };
    f.push_back({"JOIN",
                 [](pp::Session& s, pptest::Harness& h, const fs::path& dir) {
                     // Both calls share this memory and together make one file of four curves: the
                     // first brings curves 1 and 2, the second 3 and 4. The name is queued once,
                     // ahead of the first call. Being local, the memory starts anew for each round
                     // trip.
                     pp::JoinMemory mem;
                     h.keys.push("joined.pl4");
                     pp::JOIN(s, h.con, mem, {1, 2}, 1);
                     pp::JOIN(s, h.con, mem, {3, 4}, 2);
                     return dir / "joined.pl4";
                 },
                 e146, e146, same});
    f.push_back({"PSS",
                 [](pp::Session& s, pptest::Harness& h, const fs::path&) {
                     // No name is queued for this format. The file is named after the loaded one
                     // with the export number in two digits, so 7 gives "07.pss".
                     s.next.NEXPORT = 7;
                     pp::WRITEPSS(s, h.con, {1, 2, 3, 4});
                     return fs::path(pp::exportBase(s.shared.FILENAME) + "07.pss");
                 },
                 // The reader takes the time in single precision.
                 [](double t) { return static_cast<double>(std::strtof(pp::fmtE(t, 17, 5).c_str(), nullptr)); },
                 [](double v) { return std::strtod(pp::fmtE(v, 13, 5).c_str(), nullptr); }, same, false});
    return f;
}

// The parameter is the fixture's name: gen_pl4.py is called with it, and the file it makes is that
// name with ".pl4".
class RoundTrip : public ::testing::TestWithParam<const char*> {};

// The source is dumped once. Each format then loads the source afresh, exports it and has its own
// file dumped, and that second dump is compared with the first after the format's rounding.
TEST_P(RoundTrip, EveryFormatReadsBackAsTheSourceInItsPrecision)
{
    testsupport::TempDir dir;
    const std::string fixture = GetParam();
    std::string out;
    ASSERT_EQ(runCommand({testsupport::python(), (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(),
                          fixture, dir.path().string()},
                         &out),
              0)
        << out;
    const fs::path source = dir.path() / (fixture + ".pl4");
    const Dump expected = parseDump(storedump(source));
    ASSERT_TRUE(expected.read);
    // The exports ask for curves 1 to 4 by number, so the source must have exactly these.
    ASSERT_EQ(expected.keys.at("NUMVAR"), "4");

    for (const Format& f : formats()) {
        SCOPED_TRACE(f.name);
        // Harness and session are new for each format, so queued names, widths and export numbers
        // of one export cannot reach the next.
        pptest::Harness h;
        h.con.workDir = dir.path();
        pp::Session s;
        std::ostringstream console;
        s.shared.FILENAME = source.string();
        // The variant goes into the store before the read, which gets nothing but the store and
        // its streams.
        s.shared.KFORM = pp::variantOf(s.shared.FILENAME, nullptr);
        ASSERT_EQ(pp::readPlotFile(s.shared, pp::ReaderIo{console, nullptr, false, {}}), pp::ReadOutcome::Read);
        const fs::path written = f.write(s, h, dir.path());
        const Dump got = parseDump(storedump(written));
        ASSERT_TRUE(got.read) << h.out.str() << storedump(written);
        // A key absent from either dump makes at() throw, which fails the test too.
        for (const char* key : {"NUMVAR", "NPOINT"})
            EXPECT_EQ(got.keys.at(key), expected.keys.at(key)) << key;
        for (const char* key : {"IHSPL4", "MODHFS"})
            if (f.keys) {
                EXPECT_EQ(got.keys.at(key), expected.keys.at(key)) << key;
            }
        // The lines are compared as text and in order, so a change of type, list entry or name
        // shows here.
        EXPECT_EQ(got.names, f.names(expected.names));
        ASSERT_EQ(got.points.size(), expected.points.size());
        for (std::size_t i = 0; i < got.points.size(); ++i) {
            // One abscissa and four curves. It is an assertion because the lines below index up to
            // 4.
            ASSERT_EQ(got.points[i].size(), 5u);
            EXPECT_EQ(got.points[i][0], f.abscissa(expected.points[i][0])) << "point " << i + 1;
            for (std::size_t k = 1; k < 5; ++k)
                EXPECT_EQ(got.points[i][k], f.value(expected.points[i][k])) << "point " << i + 1 << " curve " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, RoundTrip, ::testing::Values("exports_source", "exports_scan"));

} // namespace

namespace {

// A store on the axis 0, 1e-6, ..., 1e-3 of the given variables.
struct Named {
    // Types 4 and 8 go to their own lists in axisStore, and any other type goes to LIST9.
    int type;
    const char* bus1;
    const char* bus2;
    // A power is marked by a negative entry in its list.
    bool power = false;
};

// Each value tells its curve and point: curve 5 at point 1001 holds 5 * 1000 + 1001 = 6001, so a
// mixed-up column or row shows at once. IHSPL4 and MODHFS are left alone, and a test that needs
// them sets them itself.
void axisStore(pp::Session& s, const std::vector<Named>& vars)
{
    pp::CurveStore& c = s.shared.curves;
    pp::PlotHeader& h = s.shared.hdr;
    const int np = 1001;
    const int nv = static_cast<int>(vars.size());
    c.allocate(np, nv);
    h.NPOINT = np;
    h.NUMVAR = nv;
    // The counts also serve as the next free index of their lists in the loop below, so they have
    // to start at zero.
    h.NTYPE4 = h.NTYPE8 = h.NTYPE9 = 0;
    // The names are appended, so a second fill of the same session must start from empty lists for
    // entry v - 1 to belong to curve v.
    c.VTYPE.clear();
    c.BUS1.clear();
    c.BUS2.clear();
    // Each list has room for all curves being of one type. Entries not used stay 0.
    c.LIST4.assign(static_cast<std::size_t>(nv), 0);
    c.LIST8.assign(static_cast<std::size_t>(nv), 0);
    c.LIST9.assign(static_cast<std::size_t>(nv), 0);
    for (int v = 1; v <= nv; ++v) {
        const Named& x = vars[static_cast<std::size_t>(v - 1)];
        c.VTYPE.push_back(x.type);
        c.BUS1.push_back(x.bus1);
        c.BUS2.push_back(x.bus2);
        // Curve numbers start at 1, which leaves the sign free for the mark: curve 7 as a power is
        // entered as -7.
        const int entry = x.power ? -v : v;
        if (x.type == 4)
            c.LIST4[static_cast<std::size_t>(h.NTYPE4++)] = entry;
        else if (x.type == 8)
            c.LIST8[static_cast<std::size_t>(h.NTYPE8++)] = entry;
        else
            c.LIST9[static_cast<std::size_t>(h.NTYPE9++)] = entry;
        for (int i = 1; i <= np; ++i)
            c.yRef(i, v) = v * 1000.0 + i;
    }
    // TPOINT counts from 0 where yRef counts from 1, so point 1001 is TPOINT[1000] = 1e-3.
    for (int i = 0; i < np; ++i)
        c.TPOINT[static_cast<std::size_t>(i)] = i * 1e-6;
}

// KEY=value lines of the stdlib struct parser.
std::map<std::string, std::string> pisaHeader(const fs::path& p)
{
    std::string out;
    // EXPECT and not ASSERT, since gtest's ASSERT macros cannot be used in a function that returns
    // a value.
    EXPECT_EQ(runCommand({testsupport::python(), (testsupport::sourceDir() / "tests/tools/pisa_header.py").string(),
                          p.string()},
                         &out, false),
              0)
        << out;
    std::map<std::string, std::string> r;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // The search from position 7, just behind "RECORD ", finds the blank after the number, so
        // the key is "RECORD 1" and the rest is the value. This case is tried first so that an
        // equals sign within a record does not split it.
        if (line.rfind("RECORD ", 0) == 0)
            r[line.substr(0, line.find(' ', 7))] = line.substr(line.find(' ', 7) + 1);
        else if (const auto eq = line.find('='); eq != std::string::npos)
            r[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return r;
}

// Rounds to single precision and prints enough digits to tell any two values apart, so equal texts
// mean the same float.
std::string singleText(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(static_cast<float>(v)));
    return buf;
}

} // namespace

// The header of SAVE's file as a parser written from the byte table alone
// (Python's struct) reads it.
TEST(SaveHeader, StructParserReadsTheByteTable)
{
    testsupport::TempDir dir;
    pptest::Harness h;
    h.con.workDir = dir.path();
    pp::Session s;
    s.shared.FILENAME = "loaded.pl4";
    std::tm now{};
    // std::tm counts years from 1900 and months from 0, so 118 and 10 are the November 2018
    // expected as "11-Nov-18".
    now.tm_year = 118;
    now.tm_mon = 10;
    now.tm_mday = 11;
    now.tm_hour = 11;

    // One curve for each of the three lists.
    axisStore(s, {{4, "N1", ""}, {8, "N1", "N2"}, {9, "N1", "N2"}});
    h.keys.push("all3.pl4");
    pp::SAVE(s, h.con, {1, 2, 3}, now);
    auto f = pisaHeader(dir.path() / "all3.pl4");
    // The sizes follow from three curves: 80 bytes and 16 per curve make 128, so the data begin at
    // byte 129 counted from 1. A point is four floats, 16 bytes, and 1001 of them take 16016,
    // which gives the size 16144. LLAST is one past that.
    const std::map<std::string, std::string> all3 = {
        {"SIZE", "16144"}, {"MARKER", "132"}, {"TIME19", "\"11-Nov-18  11.00.00\""}, {"NUMINT", "15"},
        {"NENERG", "0"}, {"KNT", "1"}, {"L4FULL", "0"}, {"NV", "4"}, {"NC", "6"}, {"LFIRST", "129"},
        {"LLAST", "16145"}, {"IHSPL4", "0"}, {"MODHFS", "0"}, {"NUMHFS", "0"}, {"KOMPL4", "0"}, {"JGABOR", "0"},
        {"RECORD 1", "\"   4\" \"N1    \" \"      \""}, {"RECORD 2", "\"   8\" \"N1    \" \"N2    \""},
        {"RECORD 3", "\"   9\" \"N1    \" \"N2    \""}};
    // Indexing with a missing key gives an empty text, so a field the parser did not print fails
    // its comparison and the others are still checked.
    for (const auto& [key, value] : all3)
        EXPECT_EQ(f[key], value) << key;
    // A 0 .. 1e-3 axis: DELTAT 1e-6 and TMAX 0.9995e-3, in single precision.
    EXPECT_EQ(singleText(std::strtod(f["DELTAT"].c_str(), nullptr)), singleText(1e-6));
    EXPECT_EQ(singleText(std::strtod(f["TMAX"].c_str(), nullptr)), singleText(0.9995e-3));

    // Curves 5 and 7: a TACS current and a power whose first name begins with SM-.
    axisStore(s, {{4, "A", ""}, {4, "B", ""}, {8, "A", "B"}, {9, "A", "B"}, {9, "TACS", "X"}, {4, "C", ""},
                  {8, "SM-1", "", true}});
    // Set after axisStore and unlike the zeros of the first file, so that the header is seen to
    // carry them over.
    s.shared.hdr.IHSPL4 = 2;
    s.shared.hdr.MODHFS = 1;
    h.keys.push("pick.pl4");
    pp::SAVE(s, h.con, {5, 7}, now);
    f = pisaHeader(dir.path() / "pick.pl4");
    // With two curves the data begin at 80 + 32 + 1 = 113 and a point takes 12 bytes. The types
    // are not copied as they stand: the TACS current of type 9 is recorded as 2 and the SM- power
    // of type 8 as 1, while the plain curves above keep 8 and 9.
    const std::map<std::string, std::string> pick = {
        {"SIZE", std::to_string(80 + 32 + 12 * 1001)}, {"NV", "10"}, {"NC", "4"}, {"LFIRST", "113"},
        {"LLAST", std::to_string(113 + 12 * 1001)}, {"IHSPL4", "2"}, {"MODHFS", "1"},
        {"RECORD 1", "\"   2\" \"TACS  \" \"X     \""}, {"RECORD 2", "\"   1\" \"SM-1  \" \"      \""}};
    for (const auto& [key, value] : pick)
        EXPECT_EQ(f[key], value) << key;
    EXPECT_EQ(f.count("RECORD 3"), 0u);
    // The data block holds variable 5, then variable 7.
    const std::string bytes = testsupport::readFile(dir.path() / "pick.pl4");
    float rec[3];
    // Skips the 112 bytes ahead of the data and 1000 points of 12 bytes, which lands on the last
    // point: its time, then 6001 for curve 5 and 8001 for curve 7.
    std::memcpy(rec, bytes.data() + 112 + 12 * 1000, sizeof rec);
    EXPECT_EQ(rec[0], 1e-3f);
    EXPECT_EQ(rec[1], 5000.0f + 1001);
    EXPECT_EQ(rec[2], 7000.0f + 1001);
}

// The header lines of RELAY and CSV at widths 7, 10 and 21, with and without
// titles, of a time file and of a frequency scan. The goldens show lines
// ended by "\n" where the files end them by CR LF.
TEST(ExportHeaders, RelayAndCsvAtEveryWidth)
{
    testsupport::TempDir dir;
    pptest::Harness h;
    h.con.workDir = dir.path();
    pp::Session s;
    s.shared.FILENAME = "loaded.pl4";
    pp::CurveStore& c = s.shared.curves;
    c.allocate(2, 2);
    s.shared.hdr.NPOINT = 2;
    s.shared.hdr.NUMVAR = 2;
    // Curve 1 is the type 9 and curve 2 the type 4, so the lists below name them crosswise: LIST4
    // begins with 2 and LIST9 with 1.
    c.VTYPE = {9, 4};
    c.BUS1 = {"A     ", "A     "};
    c.BUS2 = {"B     ", "      "};
    c.LIST4 = {2, 0};
    c.LIST9 = {1, 0};
    s.shared.hdr.NTYPE4 = 1;
    s.shared.hdr.NTYPE9 = 1;
    c.TPOINT[0] = 0.0;
    c.TPOINT[1] = 0.5;
    c.yRef(1, 1) = 0.5;
    // Ten characters long as written, so it fills a field of 10 exactly and has to be shortened
    // for 7.
    c.yRef(2, 1) = -1234.5678;
    c.yRef(1, 2) = 0.0;
    c.yRef(2, 2) = 1e-5;
    for (const char* format : {"relay", "csv"})
        for (int w : {7, 10, 21}) {
            // Gathers four exports of one format and width, each under a line naming its settings,
            // into the text of a single golden.
            std::string all;
            for (int notit : {0, 1})
                for (int ihspl4 : {0, 2}) {
                    s.set.NOTIT = notit;
                    s.shared.hdr.IHSPL4 = ihspl4;
                    h.keys.push("out.txt");
                    // Compared as std::string, because == on two char pointers would compare
                    // addresses.
                    if (format == std::string("relay")) {
                        s.next.KRELAY = w;
                        pp::RELAY(s, h.con, {1, 2});
                    } else {
                        s.next.KCSV = w;
                        pp::CSV(s, h.con, {1, 2});
                    }
                    // Read at once, since the next pass exports under the same name.
                    std::string text = testsupport::readFile(dir.path() / "out.txt");
                    // Checks that a CR stands before each LF. This has to come before the CRs are
                    // erased, and p > 0 keeps the index valid when the text begins with a line
                    // end.
                    for (std::size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1))
                        ASSERT_TRUE(p > 0 && text[p - 1] == '\r');
                    std::erase(text, '\r');
                    all += "=== NOTIT " + std::to_string(notit) + " IHSPL4 " + std::to_string(ihspl4) + "\n" + text;
                }
            const std::string name = std::string(format) + "_w" + std::to_string(w) + ".txt";
            // With the variable set, the golden is rewritten in the source tree first, so the
            // comparison below then reads back what was just produced.
            if (std::getenv("RZ_UPDATE_GOLDEN"))
                testsupport::writeFile(testsupport::sourceDir() / "tests/postproc/exports/golden" / name, all);
            EXPECT_EQ(all, testsupport::readFile(testsupport::sourceDir() / "tests/postproc/exports/golden" / name))
                << name;
        }
}

}  // namespace round_trip_test
