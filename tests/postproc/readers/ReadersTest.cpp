// In-process reads: the program's store is replaced only by a whole file;
// refused, truncated and lying files leave it exactly as it was.
#include "postproc/commands/bad_samples.h"
#include "postproc/commands/console.h"
#include "postproc/readers/Leec.h"
#include "postproc/readers/Leep.h"
#include "postproc/readers/MurvainHooks.h"
#include "postproc/readers/PlotFile.h"
#include "postproc/readers/ReaderIo.h"
#include "postproc/readers/PlotReaders.h"
#include "postproc/readers/ReaderCommon.h"
#include "tests/postproc/readers/Fixtures.h"
#include "common/FilePair.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

namespace readers_test {

namespace {

using readertest::fixture;

using readertest::Reading;
using readertest::snapshot;

TEST(Readers, RefusedMultiRunFilesLeaveThePreviousStore)
{
    for (const char* multi : {"clike_nenerg", "clike_backwards", "pisa_nenerg"}) {
        Reading r;
        ASSERT_EQ(r.read(fixture("clike_power")), pp::ReadOutcome::Read);
        const std::string before = snapshot(r.data);
        EXPECT_EQ(r.read(fixture(multi)), pp::ReadOutcome::MultiRun) << multi;
        EXPECT_EQ(snapshot(r.data), before) << multi;
        EXPECT_EQ(r.waits, std::vector<double>({3.0})) << multi;
    }
}

TEST(Readers, SecondFileWithFewerVariablesLeavesNoStaleEntries)
{
    Reading r;
    ASSERT_EQ(r.read(fixture("pisa_save")), pp::ReadOutcome::Read);
    ASSERT_EQ(r.data.hdr.NUMVAR, 11);
    ASSERT_EQ(r.data.hdr.NPOWER, 1);
    ASSERT_EQ(r.read(fixture("clike_untyped")), pp::ReadOutcome::Read);
    const auto& c = r.data.curves;
    EXPECT_EQ(r.data.hdr.NUMVAR, 2);
    EXPECT_EQ(r.data.hdr.NPOWER, 0);
    EXPECT_EQ(c.BUS1.size(), 2u);
    EXPECT_EQ(c.VTYPE, std::vector<int>({0, 4}));
    EXPECT_EQ(c.LIST4, std::vector<int>({2, 0}));
    EXPECT_EQ(c.LIST8, std::vector<int>({0, 0}));
    EXPECT_EQ(c.YDATA.size(), 2u * 2u);
    EXPECT_EQ(c.y(2, 2), 21.5);
}

// Every prefix of every fixture reads whole or is refused with the file's
// name; the previous store stays in place when it is refused.
TEST(Readers, TruncatedFilesAreRefusedWithoutHarm)
{
    testsupport::TempDir dir;
    const auto cut = dir / "cut.pl4";
    for (const char* name : {"clike_basic", "clike_power", "clike_busnums", "clike_full8", "pisa_save",
                             "pisa_comments", "pisa_fscan14_mod3", "clike_repair", "pisa_repair"}) {
        const std::string whole = testsupport::readFile(fixture(name));
        for (std::size_t len = 19; len < whole.size(); ++len) {
            testsupport::writeFile(cut, whole.substr(0, len));
            Reading r;
            ASSERT_EQ(r.read(fixture("clike_equal_times")), pp::ReadOutcome::Read);
            const std::string before = snapshot(r.data);
            try {
                // A text record cut short may lose the key L4FULL, and the
                // 8-byte data then read as 4-byte reals run backwards.
                if (r.read(cut.string()) == pp::ReadOutcome::MultiRun) {
                    EXPECT_EQ(snapshot(r.data), before) << name << " cut at " << len;
                    continue;
                }
                // A file cut inside its data can only read whole when the
                // header's counts still fit (a size repaired by counting).
                EXPECT_LE(r.data.curves.TPOINT.size() * 4, len) << name << " cut at " << len;
            } catch (const pp::PlotFileError& e) {
                EXPECT_NE(std::string(e.what()).find(cut.string() + ": "), std::string::npos) << e.what();
                EXPECT_EQ(snapshot(r.data), before) << name << " cut at " << len;
            }
        }
    }
}

void put32(std::string& bytes, std::size_t offset, std::int32_t v)
{
    std::memcpy(bytes.data() + offset, &v, 4);
}

struct LyingCase {
    const char* fixture;
    std::size_t offset;  // 0-based offset of the field
    std::int32_t value;
    const char* expected;  // part of the message
};

TEST(Readers, LyingHeadersAreRefusedNamingTheField)
{
    const LyingCase cases[] = {
        {"clike_basic", 19, 1 << 30, "NTOT (1073741824) names run past the end"},
        {"clike_basic", 19, -1, "NTOT (-1) is negative"},
        {"clike_basic", 27, 0x7fffffff, "NC (2147483647) entries run past the end"},
        {"clike_basic", 31, 400000000, "MAXBUS (400000000) names run past the end"},
        {"clike_basic", 35, 99999999, "NUMBUS (99999999) entries run past the end"},
        {"clike_basic", 43, 0x7fffffff, "runs past the end of the file (N1"},
        {"clike_basic", 39, -2000000000, "runs past the end of the file (N1"},
        {"clike_power", 47 + 4 * 6 + 4 * 4, 99, "index list (NC) names no name for variable 3"},
        {"clike_busnums", 47 + 5 * 6, 77, "index list (NC) names no name for variable 1"},
        {"pisa_save", 48, 0x7ffffff0, "name records of NC (2147483632) run past the end"},
        {"pisa_save", 48, -6, "NC (-6) is negative"},
        {"pisa_save", 52, 0x7fff0000, "from LFIRST (2147418112) runs past the end"},
        {"pisa_save", 56, 0x7fff0000, "runs past the end of the file (LLAST 2147418112)"},
        {"pisa_comments", 104, 0x7fffffff, "comment record of length (2147483647) runs past"},
        {"pisa_comments", 96, 1 << 30, "comment record of length (1073741824) runs past"},
    };
    testsupport::TempDir dir;
    const auto path = dir / "lie.pl4";
    for (const auto& c : cases) {
        std::string bytes = testsupport::readFile(fixture(c.fixture));
        put32(bytes, c.offset, c.value);
        testsupport::writeFile(path, bytes);
        Reading r;
        ASSERT_EQ(r.read(fixture("clike_basic")), pp::ReadOutcome::Read);
        const std::string before = snapshot(r.data);
        try {
            r.read(path.string());
            ADD_FAILURE() << "accepted: " << c.expected;
        } catch (const pp::PlotFileError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
        EXPECT_EQ(snapshot(r.data), before) << c.expected;
    }
}

// The smallest file of each fault: refused with the file and the field named,
// the previous store untouched.
TEST(Readers, DamagedFieldsAndBlocksAreRefusedNamingTheField)
{
    const std::pair<const char*, const char*> cases[] = {
        {"clike_power_int_min", "entry 1 of the power index block of NPOWER (-2147483648) is no variable"},
        {"clike_power_short", "power index block of NPOWER (2) overlaps the text records"},
        {"clike_cut_nenerg", "text record of the key NENERG (12 bytes at byte 70) is cut short by the end"},
        {"clike_nv_over_nc", "voltage entries NV (4) are not 0 to NC (2)"},
        {"clike_modhfs3_no_room", "MODHFS (3) gives 4 variables, more than one data record of the file holds"},
        {"pisa_numint_13", "header length NUMINT (13) is not 14 or 15"},
        {"pisa_l4full_2", "data width L4FULL (2) is not 0 or 1"},
        {"pisa_modhfs_4", "frequency-scan form MODHFS (4) is not 0 to 3"},
        {"pisa_ihspl4_4", "abscissa kind IHSPL4 (4) is not 0 to 3"},
    };
    for (const auto& [name, expected] : cases) {
        Reading r;
        ASSERT_EQ(r.read(fixture("clike_power")), pp::ReadOutcome::Read);
        const std::string before = snapshot(r.data);
        const std::string path = readertest::faultFile(name);
        try {
            r.read(path);
            ADD_FAILURE() << "accepted: " << name;
        } catch (const pp::PlotFileError& e) {
            EXPECT_NE(std::string(e.what()).find(path + ": "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
        EXPECT_EQ(snapshot(r.data), before) << name;
    }
    // A text record cut inside a file whose size is repaired only ends the
    // texts: their place there is a guess.
    testsupport::TempDir dir;
    std::string bytes = testsupport::readFile(readertest::faultFile("clike_cut_nenerg"));
    std::int32_t n1;
    std::memcpy(&n1, bytes.data() + 39, 4);
    put32(bytes, 43, n1);
    testsupport::writeFile(dir / "repaired.pl4", bytes);
    Reading r;
    EXPECT_EQ(r.read((dir / "repaired.pl4").string()), pp::ReadOutcome::Read);
}

TEST(Readers, BadKeyRecordsAreRefusedAndNegativeLengthsEndTheTexts)
{
    testsupport::TempDir dir;
    const auto path = dir / "keys.pl4";
    std::string bytes = testsupport::readFile(fixture("clike_nenerg"));
    // "NENERG=    5" becomes "NENERG=   x5": no integer after "=".
    const auto at = bytes.find("NENERG=");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 10] = 'x';
    testsupport::writeFile(path, bytes);
    Reading r;
    try {
        r.read(path.string());
        ADD_FAILURE() << "accepted";
    } catch (const pp::PlotFileError& e) {
        EXPECT_NE(std::string(e.what()).find("key NENERG holds no integer"), std::string::npos) << e.what();
    }

    // A text record of length -8 would lead the text pass backwards for ever.
    bytes = testsupport::readFile(fixture("clike_nenerg"));
    put32(bytes, at - 4, -8);
    testsupport::writeFile(path, bytes);
    Reading r2;
    EXPECT_EQ(r2.read(path.string()), pp::ReadOutcome::Read);
    EXPECT_EQ(r2.data.hdr.NENERG, 0);
}

TEST(Readers, ProgressLineFollowsNolog)
{
    testsupport::TempDir dir;
    const auto path = dir / "long.pl4";
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(), "points",
                                       "2500", path.string()},
                                      &out),
              0)
        << out;
    // Every thousandth point, then the last: the count read is the count shown.
    const std::string shown =
        "\rReading         1000  points\rReading         2000  points\rReading         2500  points\n";
    {
        Reading r;
        ASSERT_EQ(r.read(path.string()), pp::ReadOutcome::Read);
        EXPECT_EQ(r.console.str(), shown);
        EXPECT_EQ(r.data.hdr.NPOINT, 2500);
        EXPECT_FLOAT_EQ(static_cast<float>(r.data.hdr.TMAX), 2499e-6f);
        EXPECT_EQ(r.data.curves.y(2500, 3), 30.5 + 2499);
    }
    {
        Reading r;
        r.data.hdr.NOLOG = 1;
        ASSERT_EQ(r.read(path.string()), pp::ReadOutcome::Read);
        EXPECT_EQ(r.console.str(), "");
        EXPECT_EQ(r.log.str(), "");
    }
    {
        // The converter's copy shows it whatever NOLOG holds.
        Reading r;
        r.data.hdr.NOLOG = 1;
        ASSERT_EQ(r.read(path.string(), true), pp::ReadOutcome::Read);
        EXPECT_EQ(r.console.str(),
                  "\rReading         1000 points\rReading         2000 points\rReading         2500 points");
    }
}

TEST(Readers, CodesWithoutAReaderHereLeaveTheStore)
{
    Reading r;
    ASSERT_EQ(r.read(fixture("clike_basic")), pp::ReadOutcome::Read);
    const std::string before = snapshot(r.data);
    const pp::ReaderIo io{r.console, nullptr, false, {}};
    // 0 is no variant; 7 (an ASCII data file) is read by the ADF command only.
    for (const int kform : {0, 7}) {
        r.data.KFORM = kform;
        EXPECT_EQ(pp::readPlotFile(r.data, io), pp::ReadOutcome::NoReader);
        EXPECT_EQ(snapshot(r.data), before);
    }
}

// The records-to-columns step against a plain loop, bit for bit: every
// variable count around the step's groups, record counts around its pairs
// and fours, columns starting on and between 16-byte units, a block in the
// middle of the store; nothing outside the block's points is written.
TEST(Readers, RecordsTurnIntoColumnsAsAPlainLoopGivesThem)
{
    for (const bool full : {false, true})
        for (const std::size_t numvar : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 17u})
            for (const std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 13u, 38u, 601u})
                for (const std::size_t row0 : {0u, 1u, 2u, 3u})
                    for (const std::size_t extra : {0u, 1u, 2u})
                        for (const std::size_t shift : {0u, 1u}) {
                            SCOPED_TRACE(testing::Message() << "full " << full << " numvar " << numvar << " n " << n
                                                            << " row0 " << row0 << " extra " << extra << " shift "
                                                            << shift);
                            const std::size_t width = full ? 8 : 4;
                            const std::size_t rs = width * (numvar + 1);
                            const std::size_t rows = row0 + n + extra;
                            std::vector<unsigned char> recs(n * rs);
                            for (std::size_t r = 0; r < n; ++r)
                                for (std::size_t j = 0; j <= numvar; ++j) {
                                    unsigned char* at = recs.data() + r * rs + width * j;
                                    // Distinct values, with a negative zero and a NaN payload among them.
                                    const std::uint64_t bits =
                                        (r + 3 * j) % 11 == 5 ? 0x7ff4000000000123ULL
                                                                : (r + 3 * j) % 11 == 7 ? 0x8000000000000000ULL : 0;
                                    if (full) {
                                        const double d = bits ? std::bit_cast<double>(bits) : 1000.0 * r + j + 0.25;
                                        std::memcpy(at, &d, 8);
                                    } else {
                                        const float f = bits ? std::bit_cast<float>(static_cast<std::uint32_t>(
                                                                   bits == 0x8000000000000000ULL ? 0x80000000u
                                                                                                 : 0x7fa00123u))
                                                             : 1000.0f * static_cast<float>(r) + static_cast<float>(j) + 0.25f;
                                        std::memcpy(at, &f, 4);
                                    }
                                }
                            // One double of slack in front moves every column by half a 16-byte unit.
                            std::vector<double> store(shift + rows * numvar + 1, -7.5);
                            std::vector<double> expect = store;
                            double* y = store.data() + shift;
                            for (std::size_t r = 0; r < n; ++r)
                                for (std::size_t j = 0; j < numvar; ++j) {
                                    const unsigned char* at = recs.data() + r * rs + width * (j + 1);
                                    double v;
                                    if (full) {
                                        std::memcpy(&v, at, 8);
                                    } else {
                                        float f;
                                        std::memcpy(&f, at, 4);
                                        v = static_cast<double>(f);
                                    }
                                    expect[shift + j * rows + row0 + r] = v;
                                }
                            pp::transposeRecords(recs.data(), n, numvar, full, y, rows, row0);
                            ASSERT_EQ(std::memcmp(store.data(), expect.data(), store.size() * sizeof(double)), 0);
                            if (full)
                                continue;
                            // Kept in 4 bytes: the same values, as floats.
                            std::vector<float> narrow(shift + rows * numvar + 1, -7.5f);
                            pp::transposeRecords(recs.data(), n, numvar, narrow.data() + shift, rows, row0);
                            std::vector<double> wide(narrow.begin(), narrow.end());
                            ASSERT_EQ(std::memcmp(wide.data(), expect.data(), wide.size() * sizeof(double)), 0);
                        }
}

// 4-byte records added to 4-byte columns block by block, against a plain
// loop, bit for bit: variable counts below, at and around the groups of
// eight, blocks of whole sixteens and with a few rows over (which close the
// columns, a later block opening them again), columns starting at every
// place inside a 64-byte line; nothing outside the columns' rows is written.
TEST(Readers, ColumnsFilledBlockByBlockAsAPlainLoopGivesThem)
{
    const std::vector<std::vector<std::size_t>> blockLists = {
        {601}, {16, 32, 48}, {48, 37, 64, 16}, {5, 16, 33, 0, 19}, {0, 160}};
    for (const std::size_t numvar : {1u, 7u, 8u, 9u, 16u, 17u, 99u})
        for (const auto& blocks : blockLists)
            for (std::size_t shift = 0; shift < 16; ++shift) {
                SCOPED_TRACE(testing::Message() << "numvar " << numvar << " first block " << blocks[0] << " shift "
                                                << shift);
                std::size_t n = 0;
                for (const std::size_t b : blocks)
                    n += b;
                const std::size_t rs = 4 * (numvar + 1);
                const std::size_t rows = n + 3;
                std::vector<unsigned char> recs(n * rs);
                for (std::size_t r = 0; r < n; ++r)
                    for (std::size_t j = 0; j <= numvar; ++j) {
                        const std::size_t i = r * (numvar + 1) + j;
                        const std::uint32_t bits = i % 13 == 5   ? 0x7fa00123u
                                                   : i % 13 == 7 ? 0x80000000u
                                                                 : std::bit_cast<std::uint32_t>(
                                                                       1000.0f * static_cast<float>(r) +
                                                                       static_cast<float>(j) + 0.25f);
                        std::memcpy(recs.data() + r * rs + 4 * j, &bits, 4);
                    }
                // 64-byte aligned room with `shift` floats in front of the columns.
                std::vector<float> room(16 + shift + rows * numvar + 16, -7.5f);
                const std::size_t lead =
                    (16 - reinterpret_cast<std::uintptr_t>(room.data()) / sizeof(float) % 16) % 16;
                float* y = room.data() + lead + shift;
                std::vector<float> expect = room;
                for (std::size_t r = 0; r < n; ++r)
                    for (std::size_t j = 0; j < numvar; ++j)
                        std::memcpy(&expect[lead + shift + j * rows + r], recs.data() + r * rs + 4 * (j + 1), 4);
                pp::SingleColumns columns(y, rows, numvar);
                std::size_t done = 0;
                for (const std::size_t b : blocks) {
                    columns.add(recs.data() + done * rs, b);
                    done += b;
                }
                columns.finish();
                ASSERT_EQ(std::memcmp(room.data(), expect.data(), room.size() * sizeof(float)), 0);
            }
}

namespace {

// The value of variable j (0 the time) at record r of a generated block.
double recordValue(std::size_t r, std::size_t j)
{
    return j == 0 ? 1e-6 * static_cast<double>(r) : static_cast<double>(r % 4099) + 0.125 * static_cast<double>(j);
}

// A data block of `n` records after `lead` bytes of something else.
std::string recordBlock(std::size_t lead, std::size_t n, std::size_t numvar, bool full)
{
    const std::size_t width = full ? 8 : 4;
    std::string bytes(lead + n * width * (numvar + 1), 'h');
    char* p = bytes.data() + lead;
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t j = 0; j <= numvar; ++j, p += width) {
            if (full) {
                const double v = recordValue(r, j);
                std::memcpy(p, &v, 8);
            } else {
                const float v = static_cast<float>(recordValue(r, j));
                std::memcpy(p, &v, 4);
            }
        }
    return bytes;
}

// Rows 0 .. rows - 1 of the store hold the block's first records.
void expectRecords(const pp::CurveStore& c, std::size_t rows, std::size_t numvar, bool full)
{
    ASSERT_EQ(c.npoint, rows);
    for (std::size_t r = 0; r < rows; ++r) {
        const double t = full ? recordValue(r, 0) : static_cast<double>(static_cast<float>(recordValue(r, 0)));
        ASSERT_EQ(c.TPOINT[r], t) << "row " << r;
        for (std::size_t j = 1; j <= numvar; ++j)
            ASSERT_EQ(c.y(static_cast<int>(r + 1), static_cast<int>(j)), recordValue(r, j))
                << "row " << r << " variable " << j;
    }
}

} // namespace

// A large data block is read by several threads, each its own records: the
// store is the one a single reader fills, for every width and store kind,
// shares that are no whole sixteens, fewer records than threads, and a stop
// inside a band of records.
TEST(Readers, RecordsReadTogetherFillTheStoreAsOneReaderDoes)
{
    testsupport::TempDir dir;
    struct Case {
        std::size_t n, numvar;
        bool full, single;
    };
    const Case shares[] = {{1000, 9, false, true}, {3, 17, false, true}, {1001, 2, true, false}, {77, 8, false, false}};
    for (const Case& k : shares)
        for (std::size_t threads = 1; threads <= 4; ++threads)
            for (const std::size_t first : {std::size_t(0), std::size_t(5)}) {
                SCOPED_TRACE(testing::Message() << "records " << k.n << " variables " << k.numvar << " threads "
                                                << threads << " from record " << first);
                const std::string path = (dir / "block.bin").string();
                testsupport::writeFile(path, recordBlock(12, first + k.n, k.numvar, k.full));
                pp::PlotFile file(path);
                pp::CurveStore c;
                pp::allocatePoints(c, static_cast<std::int64_t>(first + k.n), static_cast<int>(k.numvar), k.single);
                std::vector<std::vector<unsigned char>> buffers(threads);
                pp::fillRecordsTogether(file, 12, 0, first, k.numvar, k.full, c, buffers);
                pp::fillRecordsTogether(file, 12, static_cast<std::int64_t>(first), k.n, k.numvar, k.full, c,
                                        buffers);
                expectRecords(c, first + k.n, k.numvar, k.full);
            }

    // 20 MB of 4-byte records, past the size that is shared out, stopped
    // two thirds of the way; and the same in 8 bytes to the end.
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "8-byte records" : "4-byte records");
        const std::size_t numvar = 99, rs = (full ? 8 : 4) * (numvar + 1);
        const std::size_t n = (std::size_t(20) << 20) / rs;
        const std::string path = (dir / "large.bin").string();
        testsupport::writeFile(path, recordBlock(40, n, numvar, full));
        pp::PlotFile file(path);
        pp::CurveStore c;
        pp::allocatePoints(c, static_cast<std::int64_t>(n), static_cast<int>(numvar), !full);
        const std::int64_t stop = static_cast<std::int64_t>(full ? n : n * 2 / 3 + 7);
        std::int64_t calls = 0;
        const std::int64_t read = pp::readDataRecords(file, 40, static_cast<std::int64_t>(n), static_cast<int>(numvar),
                                                      full, c, [&](std::int64_t q, double t) {
                                                          EXPECT_EQ(q, ++calls);
                                                          EXPECT_EQ(t, c.TPOINT[static_cast<std::size_t>(q - 1)]);
                                                          return q < stop;
                                                      });
        const std::int64_t expected = std::min<std::int64_t>(stop, static_cast<std::int64_t>(n));
        EXPECT_EQ(read, expected);
        EXPECT_EQ(calls, expected);
        pp::keepPoints(c, read, static_cast<int>(numvar));
        expectRecords(c, static_cast<std::size_t>(read), numvar, full);
    }
}

// The reader's own pass looks at every value as it fills the store: the rows
// it vouches for as finite numbers never reach a sample that is not one, a
// clean block is vouched for whole, and the notice then names the first bad
// sample, in either width, by one reader or several, in any band.
TEST(Readers, TheReadersPassVouchesOnlyForFiniteRows)
{
    testsupport::TempDir dir;
    struct Case {
        std::size_t row, var; // the sample made bad; var 0 the time
        double bad;
    };
    const std::size_t numvar = 99;
    for (const bool full : {false, true}) {
        const std::size_t width = full ? 8 : 4, rs = width * (numvar + 1);
        const std::size_t n = (std::size_t(20) << 20) / rs; // past the size shared among threads
        const Case cases[] = {{n, 0, 0.0},              // none
                              {0, 0, std::nan("")},   {0, 1, INFINITY},
                              {n / 2, 50, -INFINITY}, {n - 1, numvar, std::nan("")},
                              {n / 3 + 1, 7, std::nan("")}};
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << (full ? "8" : "4") << "-byte records, bad row " << k.row << " variable "
                                            << k.var);
            std::string bytes = recordBlock(40, n, numvar, full);
            if (k.row < n) {
                char* p = bytes.data() + 40 + k.row * rs + k.var * width;
                if (full)
                    std::memcpy(p, &k.bad, 8);
                else {
                    const float f = static_cast<float>(k.bad);
                    std::memcpy(p, &f, 4);
                }
            }
            const std::string path = (dir / "block.bin").string();
            testsupport::writeFile(path, bytes);
            pp::PlotFile file(path);
            pp::Session s;
            pp::CurveStore& c = s.shared.curves;
            pp::allocatePoints(c, static_cast<std::int64_t>(n), static_cast<int>(numvar), !full);
            const std::int64_t read = pp::readDataRecords(file, 40, static_cast<std::int64_t>(n),
                                                          static_cast<int>(numvar), full, c,
                                                          [](std::int64_t, double) { return true; });
            ASSERT_EQ(read, static_cast<std::int64_t>(n));
            s.shared.hdr.NPOINT = static_cast<int>(n);
            s.shared.hdr.NUMVAR = static_cast<int>(numvar);
            const std::optional<pp::BadSample> b = pp::firstBadSample(s);
            if (k.row >= n) {
                EXPECT_EQ(c.finiteRows, n);
                EXPECT_FALSE(b);
                continue;
            }
            EXPECT_LE(c.finiteRows, k.row);
            ASSERT_TRUE(b);
            EXPECT_EQ(b->point, static_cast<int>(k.row) + 1);
            EXPECT_EQ(b->var, static_cast<int>(k.var));
        }
    }
}

// A file of 4-byte reals is held in 4 bytes a value, one of 8-byte reals in
// 8, with the values a store of doubles would hold (the goldens show those).
// The check of a block for numbers that are not finite, against the
// numbers themselves: blocks of 1 to 40 reals of either width (through its
// blocks of sixty-four and sixteen bytes and the words after them), one
// value at each place in turn. Infinities and NaNs of either sign are
// found wherever they lie; the largest finite number, a denormal, and a
// double whose lower half has every bit set (an exponent pattern in the
// wrong half) are not.
TEST(Readers, EveryValueThatIsNotFiniteIsFoundWhereverItLies)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double lowHalfAllSet = std::bit_cast<double>(std::uint64_t{0x3ff00000ffffffffull});
    const float lowFloat = std::bit_cast<float>(std::uint32_t{0x3f8fffffu});
    // Each value in both widths.
    const std::pair<double, float> values[] = {
        {inf, std::numeric_limits<float>::infinity()},
        {-inf, -std::numeric_limits<float>::infinity()},
        {nan, std::numeric_limits<float>::quiet_NaN()},
        {-nan, -std::numeric_limits<float>::quiet_NaN()},
        {std::numeric_limits<double>::max(), std::numeric_limits<float>::max()},
        {std::numeric_limits<double>::denorm_min(), std::numeric_limits<float>::denorm_min()},
        {lowHalfAllSet, lowFloat},
    };
    for (const bool full : {true, false})
        for (std::size_t n = 1; n <= 40; ++n)
            for (const auto& [wide, narrow] : values)
                for (std::size_t at = 0; at < n; ++at) {
                    const std::size_t width = full ? 8 : 4;
                    std::vector<unsigned char> block(n * width);
                    for (std::size_t k = 0; k < n; ++k) {
                        if (full)
                            std::memcpy(block.data() + 8 * k, k == at ? &wide : &lowHalfAllSet, 8);
                        else
                            std::memcpy(block.data() + 4 * k, k == at ? &narrow : &lowFloat, 4);
                    }
                    const bool finite = full ? std::isfinite(wide) : std::isfinite(narrow);
                    ASSERT_EQ(pp::anyNotFinite(block.data(), block.size(), full), !finite)
                        << width << "-byte, " << n << " values, " << wide << " at " << at;
                }
}

TEST(Readers, ValuesAreHeldInTheWidthOfTheFile)
{
    readertest::expectValuesInTheWidthOfTheFile({{"clike_basic", true},
                                                 {"clike_full8", false},
                                                 {"clike_repair", true},
                                                 {"pisa_save", true},
                                                 {"pisa_full8", false},
                                                 {"pisa_repair", true}},
                                                fixture);
}

// Writing into a store read from a 4-byte file widens the store once: the
// value written is kept as the double it is, every other one as it was.
TEST(Readers, WritingIntoAFourByteStoreWidensItFirst)
{
    Reading r;
    ASSERT_EQ(r.read(fixture("clike_basic")), pp::ReadOutcome::Read);
    pp::CurveStore& c = r.data.curves;
    ASSERT_TRUE(c.YDATA.single());
    ASSERT_GE(r.data.hdr.NPOINT, 2);
    ASSERT_GE(r.data.hdr.NUMVAR, 2);
    std::vector<double> expect = c.YDATA;
    const double written = 0.1; // no float holds it
    expect[c.index(2, 2)] = written;
    c.yRef(2, 2) = written;
    EXPECT_FALSE(c.YDATA.single());
    EXPECT_EQ(c.YDATA.bytes(), c.YDATA.size() * 8);
    EXPECT_EQ(c.y(2, 2), written);
    const std::vector<double> after = c.YDATA;
    ASSERT_EQ(after.size(), expect.size());
    EXPECT_EQ(std::memcmp(after.data(), expect.data(), after.size() * sizeof(double)), 0);
}

// Large sample arrays come back for the next store: each is whole and
// writable, whatever was given back before and in what order.
TEST(Readers, SampleMemoryKeptForTheNextStoreIsWhole)
{
    const std::size_t mb = std::size_t(1) << 20;
    // Below the mapped size, one huge page, several, a smaller one that a
    // kept block serves, one too small for it, and a larger one.
    const std::size_t sizes[] = {mb, 2 * mb, 2 * mb + 8, 5 * mb, 4 * mb, 2 * mb, 7 * mb, 5 * mb};
    std::vector<std::pair<unsigned char*, std::size_t>> live;
    for (int round = 0; round < 3; ++round) {
        for (const std::size_t bytes : sizes) {
            auto* p = static_cast<unsigned char*>(pp::takeSampleMemory(bytes));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
            std::memset(p, round + 1, bytes);
            live.emplace_back(p, bytes);
            // Give back every other one at once, the rest at the end of the round.
            if (live.size() % 2 == 0) {
                EXPECT_EQ(live.front().first[live.front().second - 1], round + 1);
                pp::giveBackSampleMemory(live.front().first, live.front().second);
                live.erase(live.begin());
            }
        }
        for (auto it = live.rbegin(); it != live.rend(); ++it) {
            EXPECT_EQ(it->first[0], round + 1);
            EXPECT_EQ(it->first[it->second - 1], round + 1);
            pp::giveBackSampleMemory(it->first, it->second);
        }
        live.clear();
    }
    // A store read twice keeps its content through the allocator's reuse.
    pp::Samples a(mb / 2, 1.5);
    pp::Samples b(mb / 2, 2.5);
    a = pp::Samples();
    pp::Samples c(mb / 2 - 100, 4.0);
    EXPECT_EQ(b.back(), 2.5);
    EXPECT_EQ(c.front(), 4.0);
    EXPECT_EQ(c.back(), 4.0);
}

} // namespace

namespace {

TEST(MurvainHooks, NamesFromTheWorkingFolderAndDamagedFilesReported)
{
    testsupport::TempDir dir;
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    pp::Console con(out, err, keys);
    con.workDir = dir.path();
    con.sleep = [](double) {};
    ASSERT_TRUE(con.openLog(dir / "murvain.log"));
    testsupport::writeFile(dir / "a.pl4", testsupport::readFile(fixture("clike_basic")));
    std::string bad = testsupport::readFile(fixture("pisa_save"));
    bad.resize(100);
    testsupport::writeFile(dir / "bad.pl4", bad);

    auto s = std::make_unique<pp::Session>();
    EXPECT_EQ(pp::testtiForMurvain(*s, con, (dir / "a.pl4").string()), 2);
    s->shared.FILENAME = "a.pl4";
    pp::readForMurvain(*s, con, 2);
    EXPECT_EQ(s->shared.FILENAME, "a.pl4");
    EXPECT_EQ(s->shared.hdr.NUMVAR, 5);
    const std::string before = snapshot(s->shared);

    s->shared.FILENAME = "bad.pl4";
    pp::readForMurvain(*s, con, 5);
    EXPECT_EQ(snapshot(s->shared), before);
    EXPECT_NE(out.str().find("bad.pl4: the name records of NC (22) run past the end of the file"),
              std::string::npos)
        << out.str();

    // A file that cannot be tested is not one of unknown kind: -1, its reason given.
    EXPECT_EQ(pp::testtiForMurvain(*s, con, (dir / "none.pl4").string()), -1);
    EXPECT_NE(err.str().find("none.pl4: cannot open"), std::string::npos);
    con.flush();
    const std::string log = testsupport::readFile(dir / "murvain.log");
    EXPECT_NE(log.find("FILE TYPE  2 C-LIKE      \n"), std::string::npos);
    EXPECT_NE(log.find("NUMVAR=           5\n"), std::string::npos);
}

// A run stopped between the two files of its pair: its plot file is read
// once the replacement is completed, never beside a listing of another run;
// where the replacement cannot be completed the file is refused, saying why.
TEST(Readers, APlotFileOfAPairStoppedBetweenItsFilesIsCompletedOrRefused)
{
    testsupport::TempDir dir;
    const auto plot = dir / "caseI.pl4", listing = dir / "caseI.lis", note = common::PairNote(plot);
    testsupport::writeFile(plot, "new plot");
    testsupport::writeFile(listing, "old listing");
    testsupport::writeFile(dir / ".caseI.lis.tmp7-7", "new listing");
    testsupport::writeFile(note, "RZPAIR 1\n.caseI.pl4.tmp7-6\tcaseI.pl4\n.caseI.lis.tmp7-7\tcaseI.lis\n");
    {
        pp::PlotFile f(plot.string());
        EXPECT_EQ(f.size(), 8);
    }
    EXPECT_EQ(testsupport::readFile(listing), "new listing");
    EXPECT_FALSE(std::filesystem::exists(note));

    testsupport::writeFile(note, "not a note\n");
    try {
        pp::PlotFile f(plot.string());
        ADD_FAILURE() << "a plot file of a pair that cannot be completed was read";
    } catch (const pp::PlotFileError& e) {
        EXPECT_NE(std::string(e.what()).find("stopped while it replaced them"), std::string::npos) << e.what();
    }
}

} // namespace

}  // namespace readers_test
