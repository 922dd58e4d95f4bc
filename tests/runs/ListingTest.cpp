// The listing reader: error flags and the lines collected after them, the
// three steady-state sections into probes and three-phase lines, writer
// blocks handed to their components, later runs, every way a listing can
// stop short, and cut or damaged listings that may fail but never crash.
#include "runs/ListingReader.h"

#include "model/Objects.h"
#include "services/BoundedFile.h"
#include "model/components/COMTRADE.h"
#include "model/components/Line3.h"
#include "model/components/Model.h"
#include "model/components/Probe.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace listing_test {

using namespace rz;

namespace {

std::filesystem::path fixture(const char* name)
{
    return testsupport::sourceDir() / "tests" / "runs" / "listing" / name;
}

QByteArray fixtureBytes(const char* name) { return QByteArray::fromStdString(testsupport::readFile(fixture(name))); }

// A circuit of hand-made components: no support files, no compiler; node
// names are set as the compiler would leave them.
struct Circuit {
    TRorazodObjectList top{nullptr, true, nullptr, nullptr};
    TLisContext context;
    QStringList errors;

    template <class T>
    T& add(int kind, std::initializer_list<const char*> nodes, int phases = 1)
    {
        auto* c = new T(&top);
        c->Kind = uint8_t(kind);
        c->SetNodeCount(int(nodes.size()));
        int n = 0;
        for (const char* name : nodes) {
            TNode& node = *c->Nodes.GetItem(n++);
            node.Enabled = true;
            node.NumPhases = uint8_t(phases);
            node.PhaseIndex = phases > 1 ? 1 : 0;
            node.DeckName = QString::fromLatin1(name);
            node.Ground = name[0] == 0 ? 1 : 0;
        }
        top.AddObject(c);
        return *c;
    }

    // A current (8) or voltage (9) probe; time > 0 takes its values from a
    // writer block of model `model`.
    TRorazodProbe& probe(int kind, std::initializer_list<const char*> nodes, int phases, bool capture = true,
                         double time = 0, int model = 0)
    {
        auto& p = add<TRorazodProbe>(kind, nodes, phases);
        p.SetPhaseCount(phases);
        p.CaptureSteadyState = capture;
        p.SetDataCount(3);
        p.SetDataValue(2, 50);
        p.SetDataValue(3, time);
        p.AuxNumber = model;
        for (int k = 1; k <= phases; ++k) {
            p.SetMagnitude(k, -1);
            p.SetAngle(k, -1);
        }
        return p;
    }

    // A writer component: data items as given, the last one the model number.
    template <class T = TRorazodModel>
    T& writer(int kind, std::initializer_list<double> data)
    {
        auto& w = add<T>(kind, {"OUT"});
        w.SetDataCount(int(data.size()));
        int i = 0;
        for (double x : data)
            w.SetDataValue(++i, x);
        return w;
    }

    bool read(const QByteArray& text, int run = 0, uint8_t mask = 31, bool scan = true, bool blocks = true)
    {
        return ReadLisText(text, context, top, errors, run, mask, scan, blocks);
    }
};

void expectPhasors(const TRorazodProbe& p, std::initializer_list<double> mag, std::initializer_list<double> ang)
{
    int k = 0;
    for (double m : mag)
        EXPECT_DOUBLE_EQ(p.GetMagnitude(++k), m) << "magnitude of phase " << k;
    k = 0;
    for (double a : ang)
        EXPECT_DOUBLE_EQ(p.GetAngle(++k), a) << "angle of phase " << k;
}

// The message of the failure a read ends in; empty when it ends well.
std::string failure(Circuit& c, const QByteArray& text, int run = 0)
{
    try {
        c.read(text, run);
    } catch (const ELisError& e) {
        return e.Message().toStdString();
    }
    return {};
}

// The most memory the process has held so far.
long peakMemoryKiB()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss;
}

} // namespace

TEST(ListingSteadyState, SectionsFillCapturingProbesAndLineEnds)
{
    Circuit c;
    auto& bus = c.probe(9, {"BUS"}, 3);
    auto& hidden = c.probe(9, {"BUS"}, 3);
    hidden.SetHidden(true);
    auto& notCapturing = c.probe(9, {"BUS"}, 3, false);
    auto& grounded = c.probe(9, {""}, 1);
    auto& src = c.probe(9, {"SRC"}, 3);
    auto& sw = c.probe(8, {"BUSA", "SWB"}, 1);
    auto& open = c.probe(8, {"BUSB", "SWA"}, 1);
    auto& viaThird = c.probe(8, {"PRA", "NOTME", "PRCA"}, 1);
    viaThird.CurrNode = true;
    auto& line = c.add<TRorazodLine3>(55, {"LN", "RN", "LM", "RM"}, 3);
    line.LeftFlag = 1;
    line.RightFlag = 2;

    EXPECT_TRUE(c.read(fixtureBytes("steady.lis")));

    // "busc" has no numbers: it counts 0; the discontinuity note is skipped.
    expectPhasors(bus, {100, 250, 0}, {-45, 120, 0});
    expectPhasors(hidden, {100, 250, 0}, {-45, 120, 0});
    expectPhasors(notCapturing, {-1, -1, -1}, {-1, -1, -1});
    expectPhasors(grounded, {-1}, {-1});
    // SRCA waits for the pair SRCB gives; SRCC's pair is cut by a blank line.
    expectPhasors(src, {600, 600, -1}, {-30, -30, -1});

    expectPhasors(sw, {11}, {-10});
    EXPECT_DOUBLE_EQ(sw.GetActivePower(1), 1100);
    EXPECT_DOUBLE_EQ(sw.GetReactivePower(1), -220);
    expectPhasors(open, {-1}, {-1});
    expectPhasors(viaThird, {21}, {-20});
    EXPECT_DOUBLE_EQ(viaThird.GetReactivePower(1), -420);

    const TRorazodLine3::EndValues left{31, 32, 33, -30, -29, -28, 3100, 3200, 3300, -620, -640, -660};
    const TRorazodLine3::EndValues right{41, 42, 43, -40, -39, -38, 4100, 4200, 4300, -820, -840, -860};
    EXPECT_EQ(line.End1Values, left);
    EXPECT_EQ(line.End2Values, right);
}

TEST(ListingSteadyState, MissingTokensFollowEachSectionsRule)
{
    Circuit c;
    auto& v = c.probe(9, {"N1"}, 1);
    auto& k = c.probe(9, {"K1"}, 1);
    auto& s = c.probe(8, {"S1", "S2"}, 1);
    const QByteArray text = " Sinusoidal steady-state phasor solution\n"
                            " h\n"
                            " h\n"
                            "  N1  2.0\n"
                            "\n"
                            "  7.0\n"
                            "  Total network loss\n"
                            " Solution at nodes with known voltage\n"
                            " h\n h\n h\n"
                            "  K1  1.0\n"
                            "  K1  1.0  5.0\n"
                            "  x  9.0\n"
                            " Output for steady-state phasor switch currents\n"
                            " h\n"
                            "      S1        S2      1.0  2.0  3.0\n"
                            "\n";
    EXPECT_FALSE(c.read(text));
    // Node voltages: no magnitude and no angle token give 0.
    expectPhasors(v, {0}, {0});
    // Known voltages: a name without a magnitude ends the section there.
    expectPhasors(k, {-1}, {-1});
    // Switch currents: the missing angle, P and Q count 0.
    expectPhasors(s, {3}, {0});
    EXPECT_DOUBLE_EQ(s.GetActivePower(1), 0);
}

TEST(ListingFlags, KillCodeCollectsEveryLaterLineThePassVisits)
{
    const QByteArray text = fixtureBytes("steady.lis");
    {
        Circuit c;
        EXPECT_TRUE(c.read(text, 0, lisKillCode));
        // From the flagged line on, the blocks are read by their own step.
        EXPECT_EQ(c.errors, QStringList({" KILL CODE 99: the run stopped here.", " Last line of the listing."}));
    }
    {
        Circuit c;
        EXPECT_TRUE(c.read(text, 0, lisKillCode, true, false));
        EXPECT_EQ(c.errors.size(), 15);
        EXPECT_EQ(c.errors.at(1), " BEGIN WRITE @W1RELAY51I 3");
    }
    {
        Circuit c;
        EXPECT_TRUE(c.read(text, 0, lisPercent3));
        EXPECT_EQ(c.errors.first(), " %%% warning-like line that only the percent bit flags");
    }
    for (uint8_t mask : {uint8_t(lisError | lisPlus3 | lisPlus3Slash), uint8_t(0)}) {
        Circuit c;
        EXPECT_FALSE(c.read(text, 0, mask));
        EXPECT_TRUE(c.errors.isEmpty());
    }
}

// Warnings and notes are flagged and shown; only an error text ("ERROR/",
// "KILL CODE") tells the caller the run has failed, wherever it stands
// among them.
TEST(ListingFlags, OnlyErrorTextsAreErrors)
{
    const struct {
        const char* lines;
        uint8_t mask;
        bool flagged, errors;
    } cases[] = {
        {" +++ Warning: the time step is larger than a tenth of the shortest travel time.", 31, true, false},
        {" %%% Note: 3 switches closed at time zero.", 31, true, false},
        {" +++/// Warning: a source starts after the end time.", 31, true, false},
        {" +++ Warning: one.\n %%% Note: two.", 31, true, false},
        {" KILL CODE NUMBER 51 IN THE CASE", 31, true, true},
        {" ERROR/ the branch card has no nodes.", 31, true, true},
        {" +++ Warning: first.\n ordinary line\n KILL CODE 7", 31, true, true},
        {" KILL CODE 7", uint8_t(lisPlus3 | lisPercent3), false, false},
        {" ordinary line", 31, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Circuit circuit;
        const QByteArray text = QByteArray(" Listing start.\r\n") + QByteArray(c.lines).replace("\n", "\r\n") +
                                "\r\n Last line.\r\n";
        bool errors = !c.errors;
        EXPECT_EQ(ReadLisText(text, circuit.context, circuit.top, circuit.errors, 0, c.mask, true, true, &errors),
                  c.flagged);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(circuit.errors.isEmpty(), !c.flagged);
    }
}

// A listing that goes on for long after its first flag hands over its first
// lines and says how many more there were, not every line.
TEST(ListingFlags, TheCollectedLinesAreCapped)
{
    QByteArray text = " KILL CODE 3\r\n";
    for (int k = 1; k < 12000; ++k)
        text += " line " + QByteArray::number(k) + "\r\n";
    Circuit c;
    EXPECT_TRUE(c.read(text, 0, lisKillCode, true, false));
    ASSERT_EQ(c.errors.size(), 5001);
    EXPECT_EQ(c.errors.front(), " KILL CODE 3");
    EXPECT_EQ(c.errors.at(4999), " line 4999");
    EXPECT_EQ(c.errors.back(), "... and 7000 more lines of the listing.");
}

TEST(ListingRuns, LaterRunsReadOnlyTheEveryRunBlocks)
{
    Circuit c;
    auto& bus = c.probe(9, {"BUS"}, 3);
    auto& phasor = c.probe(9, {"PV"}, 3, false, 0.1, 4);
    auto& relay = c.writer(48, {0, 3});
    auto& maxmin = c.writer(48, {0, 2});
    auto& extract = c.writer(48, {0, 0, 0, 0, 0, 1, 4, 5});
    extract.Caption = "before";
    EXPECT_FALSE(c.read(fixtureBytes("steady.lis"), 1));
    EXPECT_TRUE(c.errors.isEmpty());
    expectPhasors(bus, {-1, -1, -1}, {-1, -1, -1});
    expectPhasors(phasor, {-1, -1, -1}, {-1, -1, -1});
    EXPECT_TRUE(relay.WriteText.isEmpty());
    EXPECT_EQ(maxmin.WriteText, " max 1.5 min -1.5\r\n");
    // The extract's caption belongs to the run its data item 6 names.
    EXPECT_EQ(extract.Caption.get(), "before");
    EXPECT_EQ(extract.WriteText, "   1.234567   2.5\r\n   -3.75\r\n");
}

TEST(ListingBlocks, BlocksReachTheirComponents)
{
    Circuit c;
    auto& phasor = c.probe(9, {"PV"}, 3, false, 0.1, 4);
    auto& other = c.probe(9, {"PW"}, 3, false, 0.1, 5);
    auto& relay51 = c.writer(48, {0, 51});
    auto& relay = c.writer(48, {0, 3});
    auto& second = c.writer(48, {0, 3});
    auto& extract = c.writer(48, {0, 0, 0, 0, 0, 1, 4, 5});
    auto& screen = c.writer(48, {1});
    c.read(fixtureBytes("steady.lis"));

    expectPhasors(phasor, {110, 120, 130}, {-5, -125, 115});
    expectPhasors(other, {-1, -1, -1}, {-1, -1, -1});
    // "@W1RELAY51I 3" is the W1RELAY51I model 3, not W1RELAY51; both of its
    // blocks are one block, and the first writer of model 3 takes it.
    EXPECT_TRUE(relay51.WriteText.isEmpty());
    EXPECT_EQ(relay.WriteText, " relay 51I tripped at 0.0123\r\n relay 51I reset at 0.0456\r\n");
    EXPECT_TRUE(second.WriteText.isEmpty());
    EXPECT_EQ(extract.Caption.get(), "1.235\n2.5\n-3.75");
    // The echoed card with '|' opens no WRITESCREEN block.
    EXPECT_TRUE(screen.Caption.isEmpty());
    EXPECT_TRUE(screen.WriteText.isEmpty());
}

TEST(ListingBlocks, ScreenExtractAndComtradeWriters)
{
    Circuit c;
    auto& screen = c.writer(48, {7});
    auto& one = c.writer(48, {0, 0, 0, 0, 0, 1, 3, 8});
    auto& rec = c.writer<TRorazodCOMTRADE>(56, {0, 1, 0, 9});
    rec.SupportName = "comtrade.sup";
    struct Call {
        QByteArray text;
        int run;
        double freq;
    };
    std::vector<Call> calls;
    c.context.PowerFreq = 60;
    c.context.ResultDir = "/results/";
    c.context.WriteComtrade = [&](TRorazodCOMTRADE& r, const QString& folder, const QByteArray& t, int run,
                                  double f) {
        EXPECT_EQ(&r, &rec);
        EXPECT_EQ(folder, "/results/");
        calls.push_back({t, run, f});
    };
    const QByteArray text = "BEGIN WRITE @WRITESCREEN 7\n"
                            "first\n"
                            "END WRITE @WRITESCREEN 7\n"
                            "BEGIN WRITE @WRITESCREEN 7\n"
                            "END WRITE @WRITESCREEN 7\n"
                            "END WRITE @WRITESCREEN 7\n"
                            "BEGIN WRITE @UNKNOWN 7\n"
                            "not for any writer\n"
                            "END WRITE @UNKNOWN 7\n"
                            "BEGIN WRITE @EXTRACT1 8\n"
                            "  2.71828\n"
                            "END WRITE @EXTRACT1 8\n"
                            "BEGIN WRITE @COMTRADE 9\n"
                            "a\nb\nc\nd\ne\n"
                            "END WRITE @COMTRADE 9\n";
    c.read(text);
    // The line after a header always belongs to the block, even an end line;
    // a writer model the table does not name gives its block to nobody.
    EXPECT_EQ(screen.Caption.get(), "first\nEND WRITE @WRITESCREEN 7\n");
    EXPECT_EQ(screen.WriteText, "first\r\nEND WRITE @WRITESCREEN 7\r\n");
    // A lone value has no blank after it and is still the value.
    EXPECT_EQ(one.Caption.get(), "2.72");
    // Three channels a line for the recorder's own support file.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "a,b,c,d,\r\ne,");
    EXPECT_EQ(calls[0].run, 0);
    EXPECT_EQ(calls[0].freq, 60);
    EXPECT_EQ(rec.WriteText, "a,b,c,d,\r\ne,");
}

// With the recorder's own export, a block leaves a record the independent
// reader takes back: the sample times and the values within one code.
TEST(ListingBlocks, ComtradeBlockLeavesAPairThePythonReaderReads)
{
    testsupport::TempDir dir;
    Circuit c;
    // 1 rate, 2 analog sets of three, 3 digital, 4 trigger, 5 first sample,
    // and the model number.
    auto& rec = c.writer<TRorazodCOMTRADE>(56, {1000, 1, 0, 0, 0, 4});
    rec.SupportName = "COMTRADE";
    rec.FileName = "sub/engine.cfg";
    rec.DataFormat = 1;
    for (int i = 1; i <= 3; ++i) {
        TAChannel a;
        a.ch_id = QStringLiteral("V%1").arg(i);
        a.a = 1;
        a.prim = a.sec = 1;
        rec.SetAnalogChannel(i, a);
    }
    c.context.ResultDir = QString::fromStdString(dir.path().string()) + "/";
    const auto value = [](int n, int ch) { return 50 * std::sin(0.3 * n + ch) + ch; };
    QByteArray text = "BEGIN WRITE @COMTRADE 4\n";
    for (int n = 0; n < 10; ++n) {
        text += QByteArray::number(n / 1000.0, 'g', 15) + "\n";
        for (int ch = 1; ch <= 3; ++ch)
            text += QByteArray::number(value(n, ch), 'g', 15) + "\n";
    }
    text += "END WRITE @COMTRADE 4\n";
    c.read(text);
    EXPECT_TRUE(c.errors.isEmpty()) << c.errors.join('|').toStdString();
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/comtrade_read.py").string(),
                                       (dir / "engine.cfg").string()},
                                      &out, false),
              0)
        << out;
    // The sample lines: S n stamp t_stamp t_rate v1 v2 v3.
    std::string sampleLines;
    for (const QByteArray& l : QByteArray::fromStdString(out).split('\n'))
        if (l.startsWith("S\t"))
            sampleLines += l.mid(2).toStdString() + "\n";
    int samples = 0;
    for (const auto& row : testsupport::numberRows(sampleLines)) {
        ASSERT_EQ(row.size(), 7u);
        const int n = int(row[0]) - 1;
        EXPECT_NEAR(row[3], n / 1000.0, 1e-9);
        for (int ch = 1; ch <= 3; ++ch)
            EXPECT_NEAR(row[3 + size_t(ch)], value(n, ch), rec.GetAnalogChannel(ch).a / rec.GetAnalogChannel(ch).factor * 1.000001);
        ++samples;
    }
    EXPECT_EQ(samples, 10);
    // A recorder without a file name writes nothing and says so.
    Circuit none;
    auto& nameless = none.writer<TRorazodCOMTRADE>(56, {1000, 1, 0, 0, 0, 4});
    nameless.SupportName = "COMTRADE";
    none.context.ResultDir = c.context.ResultDir;
    none.read(text);
    ASSERT_EQ(none.errors.size(), 1);
    EXPECT_TRUE(none.errors[0].contains("no file name"));
}

TEST(ListingBlocks, ComtradeOfMultipleRunsMergedOrNot)
{
    for (bool merge : {false, true}) {
        Circuit c;
        auto& rec = c.writer<TRorazodCOMTRADE>(56, {0, 0, 0, 9});
        std::vector<std::pair<QByteArray, int>> calls;
        c.context.RunCount = 2;
        c.context.MergeFiles = [merge](const TRorazodCOMTRADE&) { return merge; };
        c.context.WriteComtrade = [&](TRorazodCOMTRADE&, const QString&, const QByteArray& t, int run, double) {
            calls.push_back({t, run});
        };
        const QByteArray text = "BEGIN WRITE @COMTRADE 9\nx\ny\nEND WRITE @COMTRADE 9\n";
        c.read(text, 0);
        c.read(text, 1);
        // Each run's own text goes out with its run; a merging recorder gets
        // the text of all runs as run 0 after the last one.
        const QByteArray one = "x,\r\ny,\r\n";
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0], std::make_pair(one, 0));
        EXPECT_EQ(calls[1], merge ? std::make_pair(one + one, 0) : std::make_pair(one, 1));
        EXPECT_EQ(rec.WriteText, merge ? one + one : one);
    }
}

TEST(ListingFailures, CutSectionsAndBadBlockValues)
{
    const struct {
        const char* name;
        QByteArray text;
        std::string message;
    } cases[] = {
        {"block without end", "BEGIN WRITE @WRITEMAXMIN 1\n line\n", "Unexpected end of file"},
        {"header on the last line", "x\nBEGIN WRITE @WRITEMAXMIN 1", "Unexpected end of file"},
        {"node voltages without loss line",
         " Sinusoidal steady-state phasor solution\n h\n h\n  N1 1 2\n  x 3\n\n", "Unexpected end of file"},
        {"node name on the last line", " Sinusoidal steady-state phasor solution\n h\n h\n  N1 1 2\n",
         "Unexpected end of file"},
        {"known voltages cut", " Solution at nodes with known voltage\n h\n h\n h\n  K1\n", "Unexpected end of file"},
        {"switch currents cut",
         " Output for steady-state phasor switch currents\n h\n      A         B       1 2 3 4\n",
         "Unexpected end of file"},
        {"probe value missing", "BEGIN WRITE @WRITEPROBEV 4\n 1.0\nEND WRITE @WRITEPROBEV 4\n",
         "\"\" is not a valid number"},
        {"probe value not a number", "BEGIN WRITE @WRITEPROBEV 4\n 1.0 1,5\nEND WRITE @WRITEPROBEV 4\n",
         "\"1,5\" is not a valid number"},
        {"model number missing", "BEGIN WRITE @WRITEMAXMIN\n x\nEND WRITE @WRITEMAXMIN\n",
         "\"\" is not a valid model number"},
        {"model number too large", "BEGIN WRITE @WRITEMAXMIN 1e300\n x\nEND WRITE @WRITEMAXMIN\n",
         "\"1e300\" is not a valid model number"},
        {"complete", " Sinusoidal steady-state phasor solution\n h\n h\n  N1 1 2\n  x 3\n Total network loss\n",
         ""},
    };
    for (const auto& t : cases) {
        Circuit c;
        c.probe(9, {"PV"}, 1, false, 0.1, 4);
        EXPECT_EQ(failure(c, t.text), t.message) << t.name;
    }
    // The first value of the damaged probe line was stored before the failure.
    Circuit c;
    auto& p = c.probe(9, {"PV"}, 1, false, 0.1, 4);
    failure(c, "BEGIN WRITE @WRITEPROBEV 4\n 8.5\nEND WRITE @WRITEPROBEV 4\n");
    expectPhasors(p, {8.5}, {-1});
}

TEST(ListingFailures, PositionAndMissingFile)
{
    Circuit c;
    try {
        c.read("a\nb\nBEGIN WRITE @WRITEMAXMIN 1\nc\n");
        FAIL() << "no failure";
    } catch (const ELisError& e) {
        EXPECT_EQ(e.Line(), 4);
        EXPECT_STREQ(e.what(), "Unexpected end of file (line 4)");
    }
    testsupport::TempDir dir;
    c.context.ResultDir = QString::fromStdString(dir.path().string()) + "/";
    c.context.ListingName = "none.zod";
    EXPECT_THROW(ReadLisFile(c.context, c.top, c.errors, 0, 31, true, true), ELisError);
}

TEST(ListingFailures, AListingOverTheLimitIsRefusedUnread)
{
    Circuit c;
    testsupport::TempDir dir;
    c.context.ResultDir = QString::fromStdString(dir.path().string()) + "/";
    c.context.ListingName = "huge.zod";
    // Sparse: the size is what counts, nothing is written or read.
    const std::filesystem::path lis = dir.path() / "huge.lis";
    std::ofstream(lis) << "x";
    std::filesystem::resize_file(lis, kMaxListingFileBytes + 1);
    try {
        ReadLisFile(c.context, c.top, c.errors, 0, 31, true, true);
        FAIL() << "no failure";
    } catch (const ELisError& e) {
        EXPECT_EQ(e.Message().toStdString(), lis.string() + ": larger than the 1024 MiB a listing file can hold");
    }
}

// A listing is read a piece at a time: one far longer than memory should
// hold for it (a sparse run of zero bytes, one endless line, then the
// steady-state sections) fills its probes without the program's memory
// growing with it.
TEST(ListingFailures, ALongListingIsReadWithoutHoldingIt)
{
    testsupport::TempDir dir;
    Circuit c;
    c.context.ResultDir = QString::fromStdString(dir.path().string()) + "/";
    c.context.ListingName = "long.zod";
    auto& bus = c.probe(9, {"BUS"}, 3);
    constexpr std::uint64_t kFiller = std::uint64_t(768) << 20;
    {
        std::ofstream f(dir.path() / "long.lis", std::ios::binary);
        f.seekp(std::streamoff(kFiller));
        f << "\r\n" << testsupport::readFile(fixture("steady.lis"));
    }
    const long before = peakMemoryKiB();
    EXPECT_FALSE(ReadLisFile(c.context, c.top, c.errors, 0, 0, true, true));
    const long grown = peakMemoryKiB() - before;
    expectPhasors(bus, {100, 250, 0}, {-45, 120, 0});
    EXPECT_LT(grown, 128 * 1024) << "the peak grew by " << grown / 1024 << " MiB";
}

TEST(ListingFiles, FoundWithTheirExtensionInAnyCase)
{
    testsupport::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string()) + "/";
    QDir().mkpath(root + "2");
    testsupport::writeFile(dir / "my case.LiS", " KILL CODE\n");
    testsupport::writeFile(dir / "2" / "my case.lis", " fine\n");
    EXPECT_EQ(ListingFilePath(root, "C:\\decks\\my case.zod", 0), root + "my case.LiS");
    EXPECT_EQ(ListingFilePath(root, "my case.zod", 2), root + "2/my case.lis");
    EXPECT_EQ(ListingFilePath(root, "other.zod", 1), root + "1/other.lis");

    Circuit c;
    c.context.ResultDir = root;
    c.context.ListingName = "my case.zod";
    EXPECT_TRUE(ReadLisFile(c.context, c.top, c.errors, 0, lisKillCode, true, false));
    EXPECT_FALSE(ReadLisFile(c.context, c.top, c.errors, 2, lisKillCode, true, false));
}

// Every prefix that ends at a line end, and random byte changes, end in a
// result or a listing error: nothing reads past a line or the file.
TEST(ListingDamage, CutsAndByteFlipsNeverCrash)
{
    const QByteArray whole = fixtureBytes("steady.lis");
    auto readAll = [](const QByteArray& text) {
        for (int run : {0, 1}) {
            Circuit c;
            c.probe(9, {"BUS"}, 3);
            c.probe(8, {"BUSA", "SWB"}, 1);
            c.probe(9, {"PV"}, 3, false, 0.1, 4);
            c.writer(48, {0, 0, 0, 0, 0, 1, 4, 5});
            c.writer<TRorazodCOMTRADE>(56, {0, -5, 0, 2});
            auto& line = c.add<TRorazodLine3>(55, {"LN", "RN", "LM", "RM"}, 3);
            line.LeftFlag = line.RightFlag = 1;
            try {
                c.read(text, run);
            } catch (const ELisError&) {
            }
        }
    };
    int cuts = 0;
    for (qsizetype p = 0; p <= whole.size(); ++p) {
        if (p == whole.size() || whole.at(p) == '\n') {
            readAll(whole.left(p));
            readAll(whole.left(p + 1));
            ++cuts;
        }
    }
    EXPECT_GT(cuts, 60);
    std::mt19937 rng(20261214);
    const char bytes[] = " \r\n|@,0123456789.-+E%/";
    for (int round = 0; round < 300; ++round) {
        QByteArray text = whole;
        for (int k = 0; k < 6; ++k) {
            const auto at = qsizetype(rng() % uint32_t(text.size()));
            text[at] = (rng() & 1) ? bytes[rng() % (sizeof bytes - 1)] : char(rng() & 0xff);
        }
        readAll(text);
    }
}

TEST(ListingCase, FlagsOfTheCircuitAndClearingBeforeACase)
{
    const auto flags = [](Circuit& c) {
        const TLisFlags f = ListingFlagsOf(c.top);
        return std::make_pair(f.Scan, f.Blocks);
    };
    Circuit c;
    EXPECT_EQ(flags(c), std::make_pair(false, false));
    c.probe(9, {"BUS"}, 1, false).SetHidden(true);
    auto& capturing = c.probe(9, {"BUS"}, 1);
    EXPECT_EQ(flags(c), std::make_pair(true, false));
    capturing.CaptureSteadyState = false;
    c.probe(8, {"A", "B"}, 1, false, 0.1, 1);
    EXPECT_EQ(flags(c), std::make_pair(false, true));

    Circuit w;
    auto& maxmin = w.writer(48, {1});
    maxmin.WriteText = "old";
    EXPECT_EQ(flags(w), std::make_pair(false, true));
    auto& screen = w.writer(48, {2});
    screen.SupportName = "lib/writescreen.sup";
    EXPECT_EQ(flags(w), std::make_pair(true, true));
    ClearWriterTexts(w.top);
    EXPECT_TRUE(maxmin.WriteText.isEmpty());

    Circuit l;
    auto& line = l.add<TRorazodLine3>(55, {"LN", "RN", "LM", "RM"}, 3);
    line.End1Values.fill(5);
    EXPECT_EQ(flags(l), std::make_pair(false, false));
    line.RightFlag = 1;
    EXPECT_EQ(flags(l), std::make_pair(true, false));
    auto& p = l.probe(9, {"BUS"}, 1);
    ClearSteadyStateResults(l.top);
    EXPECT_EQ(line.End1Values, TRorazodLine3::EndValues{});
    EXPECT_EQ(p.GetMagnitude(1), 0);
}

// A listing of the test engine stand-in (a source, a series R-L, a shunt
// R-C behind a closed switch, two phasor probe models): what its steady
// state and probe blocks print reaches the probes alike.
TEST(ListingSteadyState, StandInListingFillsEveryKindOfProbe)
{
    Circuit c;
    auto& source = c.probe(9, {"BUS1"}, 1);
    auto& v = c.probe(9, {"BUS2"}, 1);
    auto& i = c.probe(8, {"BUS2", "BUS3"}, 1);
    auto& vModel = c.probe(9, {"BUS2"}, 1, false, 0.02, 1);
    auto& iModel = c.probe(8, {"BUS2", "BUS3"}, 1, false, 0.02, 2);
    EXPECT_FALSE(c.read(fixtureBytes("standin.lis")));
    expectPhasors(source, {100}, {0});
    for (const TRorazodProbe* p : {&v, &vModel})
        expectPhasors(*p, {1.456224252542E+02}, {-2.704528735701E+00});
    for (const TRorazodProbe* p : {&i, &iModel}) {
        expectPhasors(*p, {4.574840837885E-01}, {8.711547185647E+01});
        EXPECT_DOUBLE_EQ(p->GetActivePower(1), 1.046458434603E-01);
        EXPECT_DOUBLE_EQ(p->GetReactivePower(1), -3.330980652133E+01);
    }
}

}  // namespace listing_test
