// The frame cache: every file checked by frame_decode.py (written from the
// layout table), SAVE then PLOT drawing what was drawn, KILL and SHOW as a
// golden transcript, refusals, damaged and lying frames.
#include "postproc/commands/fortran_format.h"
#include "postproc/plot/FrameFile.h"
#include "tests/postproc/commands/StudyRig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>

namespace frame_cache_test {

namespace fs = std::filesystem;
using pptest::StudyRig;

namespace {

// Prints the 64-bit pattern as a decimal integer, so two dumps agree only when the doubles are
// identical to the last bit: 1.0 gives 4607182418800017408, and 0.0 and -0.0 differ.
std::string bits(double v) { return std::to_string(std::bit_cast<std::uint64_t>(v)); }

std::string bitsOf(const std::vector<double>& v)
{
    std::string r;
    for (double d : v)
        r += (r.empty() ? "" : " ") + bits(d);
    return r;
}

// What frame_decode.py must print for a frame of the session's last drawing.
std::string expectedDump(const StudyRig& r, int n, const std::vector<double>& limits, bool xy)
{
    // The text is built from the session as it stands now, so call this before another request or
    // drawing changes the titles, factors or plot arrays.
    const pp::NextPlotState& s = r.s.next;
    const pp::PlotArrays& a = r.s.shared.plot;
    const int p = r.s.shared.hdr.NPOINT;
    std::string t = "p " + std::to_string(p) + "\nIFIRST " + std::to_string(s.IFIRST) + "\nILAST " +
                    std::to_string(s.ILAST) + "\nn " + std::to_string(n) + "\nIXY " + std::to_string(xy ? 1 : 0) + "\n";
    // Trailing blanks are trimmed below, so padding does not count in the comparison: YLABEL
    // appears as [Volts] however wide its field is.
    const std::pair<const char*, std::string> texts[] = {{"SUPTIT", s.SUPTIT}, {"YLABEL", s.YLABEL},
                                                         {"XYLABEL", s.XYLABEL}, {"TITLE2", s.TITLE2},
                                                         {"TITLE3", s.TITLE3}, {"TITLE4", s.TITLE4}};
    for (const auto& [name, text] : texts)
        t += std::string(name) + " [" + pp::rtrim(text) + "]\n";
    std::vector<double> fact, offs;
    std::string legends, kplot;
    for (int j = 0; j < n; ++j) {
        fact.push_back(s.FACT[j]);
        offs.push_back(s.OFFS[j]);
        std::string l = s.LEGEND[j];
        // Legends, unlike the titles, are compared at a fixed 15 characters: shorter ones are
        // padded with blanks, longer ones cut.
        l.resize(15, ' ');
        legends += (j ? " [" : "[") + l + "]";
        kplot += (j ? " " : "") + std::to_string(s.KPLOT[j]);
    }
    t += "FACT " + bitsOf(fact) + "\nOFFS " + bitsOf(offs) + "\nLEGEND " + legends + "\nKPLOT " + kplot + "\nLIMITS " +
         bitsOf(limits) + "\n";
    for (int i = 1; i <= p; ++i) {
        // Each row starts with the abscissa: the drawn XPLOT value for an x-y frame, the stored
        // TPOINT value for a time frame. The vectors count from 0 while a.y(i, j) counts points
        // and curves from 1, hence the i - 1.
        std::vector<double> row{xy ? a.XPLOT[static_cast<std::size_t>(i - 1)]
                                   : r.s.shared.curves.TPOINT[static_cast<std::size_t>(i - 1)]};
        for (int j = 1; j <= n; ++j)
            row.push_back(a.y(i, j));
        t += "ROW " + bitsOf(row) + "\n";
    }
    return t;
}

std::string decode(const fs::path& file, int nowindo)
{
    std::string out;
    // Standard output is what gets compared. A nonzero exit is reported here with that output, and
    // the test goes on to the comparison.
    const int rc = testsupport::runCommand({testsupport::python(),
                                            (testsupport::sourceDir() / "tests/postproc/commands/frame_decode.py").string(),
                                            file.string(), std::to_string(nowindo)},
                                           &out, false);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

// A drawn request of curves `req` ("#1 2 3") on a 20-point store of 4 variables.
void drawn(StudyRig& r, const std::string& req, int np = 20)
{
    // The store has to exist before the request, which names its variables by number.
    r.timeStore(np, 1e-3, 4);
    r.s.next.SUPTIT = "Super title";
    r.s.next.TITLE3 = "third";
    r.s.next.YLABEL = "Volts";
    r.send(req);
    // All four entries are filled whatever the request, each with its own values, so a mix-up
    // between curves shows: FACT is 1, 2, 3, 4 and the limits run -10 to 10, -11 to 11, and so on.
    for (int j = 0; j < 4; ++j) {
        r.s.next.FACT[j] = 1.0 + j;
        // Subtracting from 0.0 makes the first offset +0.0; -0.5 * j would give -0.0 for j = 0,
        // which has another bit pattern in the dumps.
        r.s.next.OFFS[j] = 0.0 - 0.5 * j;
        r.s.next.YLIM1[j] = -10.0 - j;
        r.s.next.YLIM2[j] = 10.0 + j;
    }
    r.s.next.YMIN = -3.0;
    r.s.next.YMAX = 7.5;
    r.send("GO");
}

void cache(StudyRig& r, std::initializer_list<std::string> answers)
{
    // The answers must be queued first, because the whole CACHE dialogue runs inside the send
    // below and reads them from the keyboard source.
    r.keys(answers);
    r.send("CACHE");
}

const pptest::Call& lastDraw(const StudyRig& r)
{
    // Searches from the newest call backwards and passes over gnuplot scripts such as GGPLOT,
    // which are recorded after the drawing they belong to. The result refers into r.f.calls, so a
    // caller that draws again before using it takes a copy.
    for (auto it = r.f.calls.rbegin(); it != r.f.calls.rend(); ++it)
        if (it->name == "COMPLOT" || it->name == "MCCPLOT" || it->name == "COMMCCPLOT")
            return *it;
    throw std::runtime_error("no drawing");
}

void golden(const std::string& name, const std::string& got)
{
    const fs::path p = testsupport::sourceDir() / "tests/postproc/commands/golden" / name;
    // Being set is enough, whatever the value: the file is then rewritten and nothing is compared
    // in that run.
    if (std::getenv("RZ_UPDATE_GOLDEN")) {
        testsupport::writeFile(p, got);
        return;
    }
    EXPECT_EQ(got, testsupport::readFile(p)) << "golden " << name;
}

} // namespace

TEST(FrameCache, SavedFilesFollowTheLayoutAndPlotDrawsTheSameArrays)
{
    for (int nowindo : {1, 0}) {
        SCOPED_TRACE(nowindo);
        StudyRig r;
        r.s.set.NOWINDO = nowindo;
        drawn(r, "#1 2 3");
        // A copy, since PLOT appends to the call list further down.
        const pptest::Call first = lastDraw(r);
        cache(r, {"SAVE", "END"});
        ASSERT_EQ(r.s.next.NCACHE, 1);
        const fs::path f = r.dir / "save01.bin";
        // One shared pair of limits takes 2 * 8 = 16 bytes; with separate windows each of the
        // three curves has its own pair, 3 * 16 = 48.
        const std::size_t limits = nowindo == 1 ? 16 : 48;
        // Each of the 20 rows holds an abscissa and three ordinates, 8 + 24 = 32 bytes. The totals
        // are 370 + 105 + 16 + 640 = 1131 with shared limits and 1163 with separate ones.
        EXPECT_EQ(fs::file_size(f), 370 + 35 * 3 + limits + 20 * (8 + 24));
        const std::vector<double> lim = nowindo == 1 ? std::vector<double>{-3.0, 7.5}
                                                     : std::vector<double>{-10, 10, -11, 11, -12, 12};
        EXPECT_EQ(decode(f, nowindo), expectedDump(r, 3, lim, false));

        cache(r, {"PLOT", "1", "END"});
        const pptest::Call& again = lastDraw(r);
        EXPECT_EQ(again.name, nowindo == 1 ? "COMPLOT" : "MCCPLOT");
        EXPECT_EQ(again.x, first.x);
        ASSERT_EQ(again.cols.size(), 3u);
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_EQ(again.cols[j], first.cols[j]);
        EXPECT_EQ(again.draw.NCURVE, 3);
        // GO made the first plot and CACHE PLOT the second, so redrawing a frame counts as a plot.
        EXPECT_EQ(r.s.next.NPLOT, 2);
    }
}

TEST(FrameCache, PlotJoinsFramesInRequestOrder)
{
    struct Case {
        int nowindo, nognu;
        std::vector<std::string> plot;
        const char* calls; // drawings and scripts after the two GOs
        int curves;
    };
    // Each frame holds two curves, so ALL and "2 1" give 4 and five times frame 2 gives 10. That
    // last request goes to COMPLOT although NOWINDO is 0, where four curves go to MCCPLOT. NOGNU =
    // 1 leaves out the script, and "abort" or a blank line draws nothing.
    const Case cases[] = {
        {1, 0, {"PLOT", "ALL"}, "COMPLOT GGPLOT", 4},
        {0, 0, {"PLOT", "all"}, "MCCPLOT MGGPLOT", 4},
        {0, 1, {"PLOT", "2 1"}, "MCCPLOT", 4},
        {0, 0, {"PLOT", "2 2 2 2 2"}, "COMPLOT GGPLOT", 10},
        {1, 0, {"PLOT", "abort 1"}, "", 0},
        {1, 0, {"PLOT", ""}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot[1]);
        StudyRig r;
        r.s.set.NOWINDO = c.nowindo;
        r.s.set.NOGNU = c.nognu;
        drawn(r, "#1 2");
        const pptest::Call one = lastDraw(r);
        cache(r, {"SAVE", "END"});
        r.send("#3 4");
        r.send("GO");
        const pptest::Call two = lastDraw(r);
        cache(r, {"SAVE", "END"});
        // Marks where the calls of the PLOT dialogue begin, so the two GO drawings stay out of the
        // comparison.
        const std::size_t before = r.f.calls.size();
        r.keys({c.plot[0], c.plot[1], "END"});
        r.send("CACHE");
        EXPECT_EQ(r.f.names(before), c.calls);
        if (c.curves == 0)
            continue;
        const pptest::Call& d = lastDraw(r);
        EXPECT_EQ(d.draw.NCURVE, c.curves);
        // Frame 2 first when the line starts with it; the second frame read
        // is frame 1 only for "2 1".
        const bool twoFirst = c.plot[1][0] == '2';
        EXPECT_EQ(d.cols[0], (twoFirst ? two : one).cols[0]);
        // Columns 0 and 1 come from the first frame read and 2 and 3 from the second, so column 3
        // is the second curve of the second frame: one.cols[1] for "2 1", two.cols[1] for ALL and
        // for the repeated 2.
        EXPECT_EQ(d.cols[3], (c.plot[1] == "2 1" ? one : two).cols[1]);
        EXPECT_EQ(r.s.next.NCURVE, c.curves);
    }
}

TEST(FrameCache, KillAndShowTranscript)
{
    StudyRig r;
    r.s.set.NOWINDO = 1;
    drawn(r, "#1 2");
    std::string screen;
    auto step = [&](const std::string& title, std::initializer_list<std::string> answers) {
        // Emptying the screen first gives each section of the transcript just its own step's text.
        // Frames and NCACHE carry over from step to step, so the order of the steps matters.
        r.h.out.str("");
        cache(r, answers);
        screen += "=== " + title + "\n" + r.h.out.str() + "\n";
    };
    step("three frames, KILL 2, SHOW, SAVE", {"SAVE", "SAVE", "SAVE", "KILL", "2", "SHOW", "SAVE", "END"});
    // Killing a middle frame leaves a gap and does not lower the count, so the fourth SAVE goes to
    // save04.bin and save02.bin stays absent.
    EXPECT_TRUE(fs::exists(r.dir / "save04.bin"));
    EXPECT_FALSE(fs::exists(r.dir / "save02.bin"));
    step("KILL LAST, SAVE writes it again", {"kill", "LAST", "save", "end"});
    // KILL LAST does lower the count, from 4 to 3, and the SAVE after it takes number 4 again.
    EXPECT_EQ(r.s.next.NCACHE, 4);
    EXPECT_TRUE(fs::exists(r.dir / "save04.bin"));
    step("abort beside numbers deletes nothing", {"KILL", "1 3 abort", "SHOW", "END"});
    EXPECT_TRUE(fs::exists(r.dir / "save01.bin"));
    r.s.set.NOWINDO = 0;
    step("separate windows show the first pair", {"SAVE", "SHOW", "END"});
    step("more numbers than frames: only the first NCACHE used", {"KILL", "5 0 0 0 0 1", "SHOW", "END"});
    // With NCACHE at 5, only five of the six numbers are used: frame 5 is deleted, the zeros match
    // no frame, and the sixth number, 1, is dropped, so save01.bin survives.
    EXPECT_FALSE(fs::exists(r.dir / "save05.bin"));
    EXPECT_TRUE(fs::exists(r.dir / "save01.bin"));
    step("KILL ALL keeps the count", {"KILL", "ALL", "SHOW", "END"});
    // Still 5, although frame 5 was killed by number and then all were killed: of the forms used
    // here, only LAST takes the count down.
    EXPECT_EQ(r.s.next.NCACHE, 5);
    step("comments, braces, words anywhere", {"c SAVE", "what?", "{save", "please save it", "", "END"});
    // The count moves from 5 to 6, so exactly one of the lines above was taken as a SAVE.
    EXPECT_EQ(r.s.next.NCACHE, 6);
    golden("cache-kill-show.txt", screen);
    // The screen lines go to the log as well.
    EXPECT_NE(r.log().find("\n Frame 1.   ++++++  Disabled.\n"), std::string::npos);
}

TEST(FrameCache, RefusalsAndEdgeCases)
{
    // SAVE before any plot ends the dialogue; Bode mode refuses CACHE.
    StudyRig none;
    none.timeStore(20, 1e-3, 2);
    cache(none, {"SAVE", "END"});
    EXPECT_EQ(none.h.count("You must send \"GO\" command before \"CACHE SAVE\""), 1);
    // The END left in the queue shows that the refused SAVE closed the dialogue without reading
    // on.
    EXPECT_EQ(none.h.keys.left(), 1u);
    none.s.next.IBODE = 1;
    cache(none, {});
    EXPECT_EQ(none.h.count("CACHE is inoperative for Bode plots."), 1);
    // The harness records pauses instead of sleeping. The single entry belongs to the Bode
    // refusal; the refused SAVE before it made no pause.
    EXPECT_EQ(none.h.waits, (std::vector<double>{3.0}));

    // The 100th SAVE.
    StudyRig full;
    drawn(full, "#1");
    // Setting the counter stands for 99 real saves, so no files are needed to reach the limit.
    full.s.next.NCACHE = 99;
    cache(full, {"SAVE", "END"});
    EXPECT_EQ(full.s.next.NCACHE, 99);
    EXPECT_EQ(full.h.count("99 frames are kept already; CACHE SAVE is refused."), 1);

    // Unequal point counts, and x-y frames beside time frames.
    StudyRig mixed;
    drawn(mixed, "#1");
    cache(mixed, {"SAVE", "END"});
    drawn(mixed, "#2", 30);
    // Frame 1 has 20 points and frame 2 has 30, so ALL must be refused.
    cache(mixed, {"SAVE", "PLOT", "ALL", "END"});
    EXPECT_EQ(mixed.h.count("Frames of different point counts cannot be drawn together"), 1);
    mixed.s.next.IXY = 1;
    mixed.send("#1 2");
    mixed.keys({""});
    mixed.send("GO");
    // Frames 2 and 3 both come from the 30-point store, so the point counts agree and the refusal
    // can only be about x-y against time.
    cache(mixed, {"SAVE", "PLOT", "2 3", "END"});
    EXPECT_EQ(mixed.h.count("X-Y frames and time frames cannot be drawn together"), 1);

    // NOWINDO changed between SAVE and PLOT: the file's size tells its form.
    StudyRig changed;
    changed.s.set.NOWINDO = 0;
    drawn(changed, "#1 2");
    const pptest::Call first = lastDraw(changed);
    cache(changed, {"SAVE", "END"});
    changed.s.set.NOWINDO = 1;
    // A value the file does not hold: finding -10 again after PLOT proves the limits were read
    // back from the frame. The frame has two pairs of limits, 32 bytes, where the new NOWINDO
    // setting would mean one pair of 16.
    changed.s.next.YLIM1[0] = 99.0;
    cache(changed, {"PLOT", "1", "END"});
    EXPECT_EQ(lastDraw(changed).cols, first.cols);
    EXPECT_EQ(changed.s.next.YLIM1[0], -10.0);
    EXPECT_EQ(changed.s.next.YLIM2[1], 11.0);
}

TEST(FrameCache, XyMillisecondsAndCommandFileEnd)
{
    // An x-y frame keeps its abscissa as drawn; the request keeps its count.
    StudyRig xy;
    xy.timeStore(20, 1e-3, 3);
    xy.s.next.IXY = 1;
    xy.send("#1 2 3");
    xy.keys({""});
    xy.send("GO");
    const pptest::Call drawnXy = lastDraw(xy);
    cache(xy, {"SAVE", "END"});
    const double ptmin = xy.s.next.PTMIN;
    // The first of the three requested variables serves as abscissa, so the frame has two curves,
    // while the session's NCURVE stays at 3 after PLOT.
    EXPECT_EQ(decode(xy.dir / "save01.bin", 1), expectedDump(xy, 2, {xy.s.next.YMIN, xy.s.next.YMAX}, true));
    cache(xy, {"PLOT", "1", "END"});
    const pptest::Call& d = lastDraw(xy);
    EXPECT_EQ(d.x, drawnXy.x);
    EXPECT_EQ(d.cols, drawnXy.cols);
    EXPECT_EQ(d.draw.NCURVE, 2);
    EXPECT_EQ(xy.s.next.NCURVE, 3);
    // Redrawing an x-y frame must not disturb the session's time window.
    EXPECT_EQ(xy.s.next.PTMIN, ptmin);

    // A plot in milliseconds is drawn again in milliseconds over its window.
    StudyRig ms;
    ms.timeStore(20, 1e-3, 2);
    ms.s.set.NTIME = 4;
    ms.send("#1");
    ms.send("GO");
    const pptest::Call msDrawn = lastDraw(ms);
    ASSERT_EQ(ms.s.next.TSCALE, 1000.0);
    cache(ms, {"SAVE", "PLOT", "1", "END"});
    // Equal abscissas show that the factor of 1000 was applied exactly once in the redraw, neither
    // left out nor doubled.
    EXPECT_EQ(lastDraw(ms).x, msDrawn.x);
    EXPECT_EQ(lastDraw(ms).draw.PTMIN, msDrawn.draw.PTMIN);
    EXPECT_EQ(lastDraw(ms).draw.PTMAX, msDrawn.draw.PTMAX);

    // The end of a command file hands the dialogue to the keyboard.
    StudyRig cmd;
    drawn(cmd, "#1");
    pp::ScriptedLineSource file{"SAVE"};
    cmd.h.con.setCommandFile(&file);
    cmd.s.run.KFILE = 1;
    cmd.keys({"SAVE", "END"});
    cmd.send("CACHE");
    // One SAVE came from the command file and one from the keyboard after the file ran out. KFILE
    // back at 0 records the switch.
    EXPECT_EQ(cmd.s.next.NCACHE, 2);
    EXPECT_EQ(cmd.s.run.KFILE, 0);
    EXPECT_EQ(cmd.h.keys.left(), 0u);
}

TEST(FrameCache, DamagedAndLyingFramesAreTakenAsMissing)
{
    StudyRig r;
    drawn(r, "#1 2");
    cache(r, {"SAVE", "END"});
    const std::string good = testsupport::readFile(r.dir / "save01.bin");
    auto with32 = [&](std::size_t at, std::int32_t v) {
        // Overwrites four bytes of a good frame with v, low byte first, and leaves the length
        // alone, so one header field lies about an otherwise sound file. The shift works on an
        // unsigned value so that negative numbers such as -5 split into bytes properly.
        std::string b = good;
        for (int k = 0; k < 4; ++k)
            b[at + static_cast<std::size_t>(k)] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF);
        return b;
    };
    // The patched fields are the point count at 0, the window's last point at 8 and the curve
    // count at 12. The real frame has 20 points, so a window ending at 21 lies outside it. A byte
    // too many is as bad as three too few: the size has to match the header exactly.
    const std::pair<const char*, std::string> bad[] = {
        {"truncated", good.substr(0, good.size() - 3)},
        {"header only", good.substr(0, 200)},
        {"empty", ""},
        {"curves 21", with32(12, 21)},
        {"curves 0", with32(12, 0)},
        {"points huge", with32(0, 0x7FFFFFFF)},
        {"points negative", with32(0, -5)},
        {"window empty", with32(8, 0)},
        {"window past the points", with32(8, 21)},
        {"one byte more", good + "x"},
    };
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        // NCACHE stays at 1 while the file is replaced, so the dialogue still expects frame 1 and
        // has to look at the bad bytes.
        testsupport::writeFile(r.dir / "save01.bin", bytes);
        const pp::FrameRead f = pp::readFrameHeader(r.dir / "save01.bin");
        EXPECT_EQ(f.status, pp::FrameRead::Status::Damaged);
        r.h.out.str("");
        const std::size_t before = r.f.calls.size();
        cache(r, {"SHOW", "PLOT", "1", "END"});
        // One report comes from SHOW and one from PLOT; the screen was emptied above, so earlier
        // cases do not add to the count.
        EXPECT_EQ(r.h.count("Frame file save01.bin is damaged"), 2);
        // No new call of any kind: a damaged frame reaches neither a drawing nor a script.
        EXPECT_EQ(r.f.calls.size(), before);
    }
}

}  // namespace frame_cache_test
