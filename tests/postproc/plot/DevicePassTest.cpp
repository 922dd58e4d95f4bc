// The device pass: names, the device truth table as files on disk, the
// set-up calls of each device, every row of the analysis-plot frame table,
// and the HP-GL conversion through a stand-in and through the real hp2xx.
#include "postproc/plot/DevicePass.h"
#include "postproc/plotkit/PlotKit.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <map>

namespace device_pass_test {

using plottest::InFolder;

namespace {

// Runs the device pass over a tiny picture and checks what it leaves for each device: files on
// disk, recorded calls or the command line of the converter. The tests start from switches that
// are all off and open the few they need; the pass then calls smallPicture anew for each device it
// draws and takes titles, file name and date from texts(). With a call log as the last argument
// the calls are recorded as text, and without it real files are written, which is why those tests
// work in a folder of their own.
pp::PlotSwitches allOff()
{
    pp::PlotSwitches s;
    s.NOHPGL = s.NOCGM = s.NOWMF = s.NOJAVA = s.NOPNG = s.NOPDF = s.NOPPM = s.NOPOST = 1;
    s.NOBMP = s.NOGIF = s.NOSVG = s.NOSCREEN = 1;
    // 0 means no PCX picture. A positive value goes to the converter after -d, and it makes the
    // pass draw the HP-GL file even when that device is off.
    s.NRPCX = 0;
    return s;
}

void smallPicture(pp::FramePass& p)
{
    p.kit.axspos(400, 1800);
    p.kit.axslen(2000, 1400);
    // graf opens the axis system that curve needs, and endgrf closes it. The title block comes in
    // between; whether it draws a title depends on the frame layout, as the rows without title()
    // show.
    p.kit.graf(0, 10, 0, 2, -1, 1, -1, 0.5);
    const double x[3] = {0, 5, 10}, y[3] = {-1, 1, 0};
    p.kit.curve(x, y, 3);
    p.titleBlock();
    p.kit.endgrf();
}

pp::FrameTexts texts()
{
    pp::FrameTexts t;
    t.titles = {"SUPER", "", "THIRD", ""};
    t.FILENAME = "case.pl4";
    t.PLOTDATE = "13-Dec-2026 17:48  ";
    return t;
}

} // namespace

// The number has at least two digits. From 100 on the shorter prefix takes over, so murvai99 and
// murva100 both have 8 characters; 1000 makes the name one longer. With true as the last argument
// the number is filled to three digits, so 7 becomes 007.
TEST(DevicePass, BaseNames)
{
    EXPECT_EQ(pp::plotBaseName("murvai", "murva", 7), "murvai07");
    EXPECT_EQ(pp::plotBaseName("murvai", "murva", 99), "murvai99");
    EXPECT_EQ(pp::plotBaseName("murvai", "murva", 100), "murva100");
    EXPECT_EQ(pp::plotBaseName("murvai", "murva", 123), "murva123");
    EXPECT_EQ(pp::plotBaseName("murvai", "murva", 1000), "murva1000");
    EXPECT_EQ(pp::plotBaseName("bodepl", "bodep", 99), "bodepl99");
    EXPECT_EQ(pp::plotBaseName("bodepl", "bodep", 100), "bodep100");
    EXPECT_EQ(pp::plotBaseName("polar", "polar", 7, true), "polar007");
    EXPECT_EQ(pp::plotBaseName("polar", "polar", 1000, true), "polar1000");
}

// Switch settings against the files that stay behind. The converter is
// recorded, not run.
TEST(DevicePass, TruthTableOnDisk)
{
    struct Case {
        const char* what;
        std::map<std::string, int> on;
        int nrpcx;
        std::set<std::string> files;
        bool converted;
    };
    const std::set<std::string> none;
    // 1 is the value that keeps a device off; 0, -1 and 2 all draw in these cases. The HP-GL
    // drawing is also the source for PCX and accompanies PostScript, but it stays on disk only
    // when NOHPGL itself asks for it. No PCX file is listed, because the harness notes the
    // converter call without running it.
    const Case cases[] = {
        {"all off", {}, 0, none, false},
        {"HP-GL only for PCX", {}, 300, none, true},  // drawn, converted, removed
        {"HP-GL only for PostScript", {{"NOPOST", 0}}, 0, {"murvai01.eps"}, false},
        {"HP-GL wanted", {{"NOHPGL", 0}}, 0, {"murvai01.plt"}, false},
        {"HP-GL and PCX", {{"NOHPGL", 0}}, 75, {"murvai01.plt"}, true},
        {"CGM", {{"NOCGM", 0}}, 0, {"murvai01.cgm"}, false},
        {"WMF", {{"NOWMF", 0}}, 0, {"murvai01.wmf"}, false},
        {"Java", {{"NOJAVA", 0}}, 0, {"murvai01.jav"}, false},
        {"PNG by -1", {{"NOPNG", -1}}, 0, {"murvai01.png"}, false},
        {"PDF unrotated", {{"NOPDF", -1}}, 0, {"murvai01.pdf"}, false},
        {"PPM", {{"NOPPM", 0}}, 0, {"murvai01.ppm"}, false},
        {"BMP", {{"NOBMP", 2}}, 0, {"murvai01.bmp"}, false},
        {"GIF", {{"NOGIF", 0}}, 0, {"murvai01.gif"}, false},
        {"SVG", {{"NOSVG", 0}}, 0, {"murvai01.svg"}, false},
    };
    for (const Case& c : cases) {
        InFolder dir;
        // The old file is there in each case, so an empty list of files also shows that the pass
        // removes it when HP-GL is not wanted.
        testsupport::writeFile(dir.path() / "murvai01.plt", "old");  // an old HP-GL file of the same name
        pp::PlotSwitches s = allOff();
        s.NRPCX = c.nrpcx;
        for (const auto& [name, v] : c.on) {
            // The chain ends in NOSVG, so a name in the table that matches none of the others
            // switches SVG.
            int* sw = name == "NOPOST" ? &s.NOPOST : name == "NOHPGL" ? &s.NOHPGL : name == "NOCGM" ? &s.NOCGM
                    : name == "NOWMF" ? &s.NOWMF : name == "NOJAVA" ? &s.NOJAVA : name == "NOPNG" ? &s.NOPNG
                    : name == "NOPDF" ? &s.NOPDF : name == "NOPPM" ? &s.NOPPM : name == "NOBMP" ? &s.NOBMP
                    : name == "NOGIF" ? &s.NOGIF : &s.NOSVG;
            *sw = v;
        }
        pptest::Harness h;
        EXPECT_EQ(pp::runDevicePass(h.con, s, pp::frames::CCPLOT, 1, texts(), smallPicture), "murvai01");
        EXPECT_EQ(dir.files(), c.files) << c.what;
        // The count must be certain before programs[0] is read below.
        ASSERT_EQ(h.programs.size(), c.converted ? 1u : 0u) << c.what;
        if (c.converted) {
            EXPECT_EQ(h.programs[0], (std::vector<std::string>{"hp2xx", "murvai01.plt", "-d", std::to_string(c.nrpcx),
                                                               "-m", "pcx", "-f", "murvai01.pcx"}));
        }
        if (c.files.count("murvai01.plt")) {
            EXPECT_NE(testsupport::readFile(dir.path() / "murvai01.plt"), "old") << "replaced, not kept";
        }
    }
}

TEST(DevicePass, SetupCallsOfEachDevice)
{
    InFolder dir;
    pp::PlotSwitches s = allOff();
    // PostScript brings the HP-GL drawing with it although NOHPGL is 1, so three switches at 0 and
    // the PDF at -1 make five cycles.
    s.NOCGM = s.NOPNG = s.NOPOST = 0;
    s.NOPDF = -1;
    s.NOREV = 0;
    s.JX = 20;
    s.JY = 30;
    s.NX = 1000;
    s.NY = 700;
    plotkit::CallLog log;
    pptest::Harness h;
    pp::runDevicePass(h.con, s, pp::frames::CCPLOT, 12, texts(), smallPicture, {&log, true});
    const auto cyc = plottest::cycles(log.lines());
    // HP-GL (for PostScript), CGM, PNG, PDF, EPS, in table order.
    ASSERT_EQ(cyc.size(), 5u);
    const std::pair<const char*, const char*> devices[] = {
        {"HPGL", "murvai12.plt"}, {"CGM", "murvai12.cgm"}, {"PNG", "murvai12.png"},
        {"PDF", "murvai12.pdf"}, {"PSCL", "murvai12.eps"}};
    for (std::size_t i = 0; i < cyc.size(); ++i) {
        // A set ignores order and repetition: it shows which set-up calls are made, not their
        // sequence. The one call that must not be doubled is counted separately below.
        const std::set<std::string> expected{
            "setpag(\"DA4L\")",        "metafl(\"" + std::string(devices[i].first) + "\")",
            "setfil(\"" + std::string(devices[i].second) + "\")", "filmod(\"DELETE\")",
            "window(20, 30, 1000, 700)", "scrmod(\"REVERS\")", "pagmod(\"LAND\")", "pagmod(\"NONE\")"};
        EXPECT_EQ(plottest::setupOf(cyc[i]), expected) << i;
        // NOPDF -1 unrotates every device's page.
        EXPECT_EQ(std::count(cyc[i].begin(), cyc[i].end(), "pagmod(\"NONE\")"), 1) << i;
        // The CGM device draws in colour 0, the others in 1.
        const std::string fg = i == 1 ? "setclr(0)" : "setclr(1)";
        EXPECT_NE(std::find(cyc[i].begin(), cyc[i].end(), fg), cyc[i].end()) << i;
    }
    // NOREV other than 0 or 1 and JX -1 make neither call; the screen gets no file.
    s = allOff();
    s.NOSCREEN = 0;
    s.NOREV = 2;
    s.NOPOST = -1;
    // The log goes on collecting across passes, and without this the five cycles from above would
    // be counted again.
    log.clear();
    pp::runDevicePass(h.con, s, pp::frames::CCPLOT, 3, texts(), smallPicture, {&log, true});
    const auto scr = plottest::cycles(log.lines());
    ASSERT_EQ(scr.size(), 3u);  // PostScript -1 draws, with its HP-GL file, then the screen
    // NOPOST -1 asks for unrotated pages just as NOPDF -1 did above, and this reaches the screen
    // too. There is no setfil, window or scrmod call.
    EXPECT_EQ(plottest::setupOf(scr[2]), (std::set<std::string>{"setpag(\"DA4L\")", "metafl(\"XWIN\")",
                                                                 "filmod(\"DELETE\")", "pagmod(\"LAND\")",
                                                                 "pagmod(\"NONE\")"}));
}

// Every row of the frame table of the analysis plots, drawn through the pass
// on one device: its prefix, page calls, opening, title rule and footer.
TEST(DevicePass, FrameTableRows)
{
    InFolder dir;
    struct Row {
        const char* name;
        const pp::FrameLayout& layout;
        const char* file;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::string land = "pagmod(\"LAND\")", setpag = "setpag(\"DA4L\")", page = "page(2970, 2100)";
    const std::string border = "pagera()", dateA = "messag(\"13-Dec-2026 17:48  \", 2450, 2050)";
    const std::string file5 = "messag(\"case.pl4\", 5, 2050)";
    // The switches are the same for the rows, apart from WTHD, so the differences come from the
    // layouts: frame, date and file name are switched on, yet DERATE draws no frame and HISTPLO
    // neither date nor file name. PLOTZZ ignores the window values and sets its page size by a
    // page call instead. Its number has three digits, as in filtp007.
    const Row rows[] = {
        {"BODE", pp::frames::BODE, "bodepl07.png",
         {setpag, land, "logtic(\"FULL\")", "chawth(0.7)", "fixspc(0.8)", border, "htitle(55)", "vkytit(-165)",
          dateA, file5},
         {page}},
        {"FFPLOT", pp::frames::FFPLOT, "murvai07.png",
         {setpag, land, "chawth(0.72)", "fixspc(0.85)", border, "vkytit(-230)", dateA, file5}, {"logtic(\"FULL\")"}},
        {"DERATE", pp::frames::DERATE, "derate07.png", {setpag, land, "chawth(0.72)", dateA, file5},
         {border, "vkytit(-165)", "vkytit(-230)"}},
        {"CCPLOT", pp::frames::CCPLOT, "murvai07.png", {setpag, land, "chawth(0.72)", border, "vkytit(-165)", dateA, file5},
         {}},
        {"WPLOT", pp::frames::WPLOT, "murvai07.png", {setpag, land, "chawth(0.7)", "messag(\"case.pl4\", 10, 2050)"},
         {border, dateA, "title()"}},
        {"HHPLOT", pp::frames::HHPLOT, "murvai07.png", {"vkytit(-230)", dateA, file5}, {}},
        {"PLOTZZ", pp::frames::PLOTZZ, "filtp007.png", {setpag, page}, {land, "pagmod(\"NONE\")", "window(20, 30, 1000, 700)",
                                                                     "chawth(0.72)", dateA, "title()"}},
        {"WTHD", pp::frames::WTHD, "murvai07.png", {setpag, "pagmod(\"NONE\")", "chawth(0.7)"}, {land, border, dateA, "title()"}},
        {"HISTPLO", pp::frames::HISTPLO, "murvai07.png", {setpag, land, "chawth(0.7)", border, "vkytit(-165)"}, {dateA, file5}},
        {"PROBPLO", pp::frames::PROBPLO, "murvai07.png", {setpag, land, "chawth(0.7)", border, "vkytit(-165)"}, {dateA, file5}},
    };
    for (const Row& r : rows) {
        pp::PlotSwitches s = allOff();
        s.NOPNG = 0;
        s.NOFRAME = s.NODATE = s.NOFILE = 0;
        s.JX = 20;
        s.JY = 30;
        s.NX = 1000;
        s.NY = 700;
        // With a font other than DISALF the heights stay as the row gives them and the letter
        // spacing is set; DISALF has its own check below.
        s.FONTNAME = "COMPLX";
        if (std::string(r.name) == "WTHD")
            s.NOPDF = -1;  // draws the PDF too, and asks every page unrotated
        plotkit::CallLog log;
        pptest::Harness h;
        pp::runDevicePass(h.con, s, r.layout, 7, texts(), smallPicture, {&log, true});
        const auto& l = log.lines();
        // Here and in the two searches below, a call may stand anywhere in the recording; their
        // order is not checked.
        EXPECT_NE(std::find(l.begin(), l.end(), "setfil(\"" + std::string(r.file) + "\")"), l.end()) << r.name;
        for (const auto& want : r.present)
            EXPECT_NE(std::find(l.begin(), l.end(), want), l.end()) << r.name << " lacks " << want;
        for (const auto& not_ : r.absent)
            EXPECT_EQ(std::find(l.begin(), l.end(), not_), l.end()) << r.name << " has " << not_;
        // The recording has to end with the device closed; for WTHD that is the PDF, which is
        // drawn after the PNG.
        EXPECT_EQ(l.back(), "disfin()");
    }
    // The "DISALF" font enlarges heights by the row's factor and skips the spacing.
    for (const auto& [layout, h] : {std::pair{&pp::frames::BODE, 66}, std::pair{&pp::frames::FFPLOT, 60},
                                  std::pair{&pp::frames::CCPLOT, 55}}) {
        // BODE shows the factor: its title height is 55 in the table above and 66 here, which is
        // 1.2 times as much.
        pp::PlotSwitches s = allOff();
        s.NOPNG = 0;
        s.FONTNAME = "DISALF";
        plotkit::CallLog log;
        pptest::Harness hs;
        pp::runDevicePass(hs.con, s, *layout, 1, texts(), smallPicture, {&log, true});
        const auto& l = log.lines();
        EXPECT_NE(std::find(l.begin(), l.end(), "htitle(" + std::to_string(h) + ")"), l.end()) << h;
        EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& x) { return x.rfind("fixspc", 0) == 0; }), 0);
    }
}

// The converter as a program: its arguments through the stand-in (whose exit
// status 3 is not looked at), one notice when it cannot start, and the real
// hp2xx turning a drawing into a PCX picture.
TEST(DevicePass, ConverterRuns)
{
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // PATH belongs to the whole process, so it must be put back on every way out, also when an
    // assertion or the skip leaves the test early. The old value is kept as a copy, since setenv
    // may invalidate what getenv returned.
    struct PathGuard {
        std::string old;
        ~PathGuard() { setenv("PATH", old.c_str(), 1); }
    } guard{oldPath};
    pp::PlotSwitches s = allOff();
    s.NOHPGL = 1;
    s.NRPCX = 75;
    {
        InFolder dir;
        // The folder of the tests' own hp2xx comes first in PATH, so it is found before an
        // installed one, while other programs stay reachable.
        setenv("PATH", ((testsupport::sourceDir() / "tests/standins").string() + ":" + oldPath).c_str(), 1);
        pptest::Harness h;
        // The harness would only note the command; runArgv starts it as a process.
        h.con.runProgram = pp::runArgv;
        pp::runDevicePass(h.con, s, pp::frames::CCPLOT, 7, texts(), smallPicture);
        EXPECT_EQ(testsupport::readFile(dir.path() / "hp2xx.args"),
                  "murvai07.plt\n-d\n75\n-m\npcx\n-f\nmurvai07.pcx\n");
        // The HP-GL file is gone although the converter returned 3, so its removal does not depend
        // on success.
        EXPECT_EQ(dir.files(), (std::set<std::string>{"hp2xx.args", "murvai07.pcx"}));
        EXPECT_EQ(h.err.str(), "");
    }
    {
        InFolder dir;
        // PATH now holds nothing but an empty folder, so no hp2xx can be found. The HP-GL drawing
        // is removed in this case too, and no file remains.
        setenv("PATH", dir.path().string().c_str(), 1);
        pptest::Harness h;
        h.con.runProgram = pp::runArgv;
        pp::runDevicePass(h.con, s, pp::frames::CCPLOT, 7, texts(), smallPicture);
        EXPECT_EQ(h.err.str(), "The HP-GL converter hp2xx could not be started; murvai07.pcx is not made.\n");
        EXPECT_EQ(dir.files(), std::set<std::string>{});
    }
    // The real converter is to be found through the usual PATH, so it is restored here and not
    // left to the guard at the end.
    setenv("PATH", oldPath.c_str(), 1);
    if (::access("/usr/bin/hp2xx", X_OK) != 0)
        GTEST_SKIP() << "hp2xx is not installed";
    InFolder dir;
    pptest::Harness h;
    h.con.runProgram = pp::runArgv;
    s.NRPCX = 150;
    pp::runDevicePass(h.con, s, pp::frames::CCPLOT, 7, texts(), smallPicture);
    // Without the PCX file identify would have nothing to read, so the test stops here if the
    // folder holds anything else.
    ASSERT_EQ(dir.files(), std::set<std::string>{"murvai07.pcx"});
    std::string out;
    EXPECT_EQ(testsupport::runCommand({"identify", (dir.path() / "murvai07.pcx").string()}, &out), 0) << out;
    // The file name has a small pcx; capital PCX comes from the format that identify recognised.
    EXPECT_NE(out.find("PCX"), std::string::npos) << out;
}

}  // namespace device_pass_test
