// Draws one demonstration page on each device asked for: two axis systems
// with curves, symbols, a legend and titles, a logarithmic axis with bars, and
// a surface. Usage:
//   plotkit-demo --devices png,pdf,svg,eps,hpgl,ppm,bmp,gif,cgm,wmf,java[,xwin]
//                [--out DIR] [--name BASE] [--record FILE]
// --record writes the kit's call log of one page (drawn without output) to FILE.
#include "common/AtomicFile.h"
#include "postproc/plotkit/PlotKit.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Ties a name accepted by --devices to the keyword metafl gets and to the file extension. An empty
// extension marks a device that writes no file.
struct DeviceEntry {
    const char* option;
    const char* keyword;
    const char* extension;
};

// The three-letter keywords carry a trailing blank, so each one is four characters long; keep that
// padding when adding a row.
const DeviceEntry kDevices[] = {
    {"hpgl", "HPGL", ".plt"}, {"cgm", "CGM ", ".cgm"}, {"wmf", "WMF ", ".wmf"}, {"java", "JAVA", ".jav"},
    {"png", "PNG ", ".png"},  {"pdf", "PDF ", ".pdf"}, {"ppm", "PPM ", ".ppm"}, {"eps", "PSCL", ".eps"},
    {"bmp", "BMP ", ".bmp"},  {"gif", "GIF ", ".gif"}, {"svg", "SVG ", ".svg"}, {"xwin", "XWIN", ""},
};

// Draws the whole page, from the setup before disini to disfin, so one kit can be passed in again
// for the next device. An empty file name skips setfil.
void drawPage(plotkit::PlotKit& k, const std::string& keyword, const std::string& file)
{
    using std::numbers::pi;
    if (!file.empty())
        k.setfil(file);
    k.filmod("DELETE");
    k.setpag("DA4L");
    k.metafl(keyword);
    k.scrmod("REVERS");
    k.pagmod("NONE");
    k.disini();
    k.winkey("RETURN");
    k.setvlt("SMALL");
    k.pagera();
    k.helve();
    k.shdcha();
    k.chawth(0.7);

    // 1: two curves with symbols, a legend and the titles
    const int n = 41;
    // 41 samples 0.5 apart run from 0 to 40 * 0.5 = 20, which is where the X axis given to graf
    // ends. The amplitudes stay within 100 and 60, inside its -120 to 120.
    std::vector<double> t(n), a(n), b(n);
    for (int i = 0; i < n; ++i) {
        t[size_t(i)] = i * 0.5;
        a[size_t(i)] = 100 * std::sin(2 * pi * t[size_t(i)] / 10) * std::exp(-t[size_t(i)] / 25);
        b[size_t(i)] = 60 * std::cos(2 * pi * t[size_t(i)] / 7);
    }
    k.height(36);
    k.hname(40);
    k.axspos(350, 1000);
    k.axslen(2300, 620);
    k.name("Time [ms]", "X");
    k.name("Voltage [kV]", "Y");
    k.labels("FLOAT", "XY");
    k.labdig(-1, "X");
    k.ticks(5, "X");
    k.ticks(2, "Y");
    k.graf(0, 20, 0, 2, -120, 120, -120, 40);
    k.dot();
    k.grid(1, 1);
    k.solid();
    k.setclr(2);
    k.hsymbl(22);
    k.marker(21);
    k.incmrk(4);
    k.curve(t.data(), a.data(), n);
    k.setclr(4);
    k.marker(2);
    k.lintyp(2);
    k.curve(t.data(), b.data(), n);
    k.solid();
    // Undoes the incmrk(4) set for the two curves; solid and setclr(1) around it likewise end the
    // second curve's line type and colour.
    k.incmrk(0);
    k.setclr(1);
    std::string buffer;
    k.legini(buffer, 2, 20);
    k.leglin(buffer, "Phase A", 1);
    k.leglin(buffer, "Phase B", 2);
    k.legtit("Curves");
    k.frame(1);
    k.height(30);
    k.legend(buffer, 7);
    k.htitle(48);
    k.titlin("Switching transient", 1);
    k.titlin("Bus 3, phases A and B", 3);
    k.title();
    k.endgrf();

    // 2: a logarithmic axis with bars
    const int m = 9;
    // Odd multiples of 50 with heights falling as 1/(2i+1): i = 0 gives 50 and 100, i = 8 gives
    // 850 and about 5.9. The bars start from the zeros in lo.
    std::vector<double> f(m), lo(m, 0.0), hi(m);
    for (int i = 0; i < m; ++i) {
        f[size_t(i)] = 50.0 * (2 * i + 1);
        hi[size_t(i)] = 100.0 / (2 * i + 1);
    }
    k.height(30);
    k.axspos(350, 1900);
    k.axslen(1150, 650);
    k.axsscl("LOG", "X");
    k.labels("LOG", "X");
    k.labdig(-1, "Y");
    k.name("Frequency [Hz]", "X");
    k.name("Amplitude [%]", "Y");
    // On the logarithmic X axis the limits are powers of ten: 1 to 4 spans 10 to 10000, which
    // holds the bars at 50 to 850.
    k.graf(1, 4, 1, 1, 0, 100, 0, 20);
    k.shdpat(16);
    k.barwth(-30);
    k.setclr(3);
    k.bars(f.data(), lo.data(), hi.data(), m);
    k.setclr(1);
    k.box2d();
    k.endgrf();
    // The scaling outlives endgrf, so X is set back to linear for what is drawn next.
    k.axsscl("LIN", "X");

    // 3: a surface
    const int nx = 16, ny = 12;
    std::vector<double> z(size_t(nx) * ny);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            z[size_t(i) * ny + size_t(j)] = std::sin(i * 0.4) * std::cos(j * 0.5);
    k.axspos(1650, 1950);
    k.axslen(1250, 800);
    k.proj3d("ORTHO");
    k.view3d(6, -5, 4, "ABS");
    k.labels("FLOAT", "XYZ");
    k.labdig(1, "Z");
    k.name("Time", "X");
    k.name("Run number", "Y");
    k.name("Value", "Z");
    k.height(24);
    k.graf3d(0, 15, 0, 5, 0, 11, 0, 5, -1, 1, -1, 1);
    k.surclr(2, 7);
    k.surmat(z.data(), nx, ny, 1, 1);
    k.dot();
    k.grid3d(1, 1, "BOTTOM");
    k.solid();
    k.endgrf();

    k.height(30);
    k.messag("plotkit demonstration page", 20, 2050);
    k.disfin();
}

// Empty pieces are dropped: "png,,pdf" gives two names, and "," alone gives none.
std::vector<std::string> split(const std::string& s)
{
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, ','))
        if (!item.empty())
            out.push_back(item);
    return out;
}

int usage()
{
    std::fprintf(stderr, "usage: plotkit-demo --devices png,pdf,... [--out DIR] [--name BASE] [--record FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string devices, outDir = ".", base = "plotkit-demo", recordFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Every option takes a value, so an option in last place is refused here, before any ++i
        // below could step past the arguments.
        if (i + 1 >= argc)
            return usage();
        if (arg == "--devices") devices = argv[++i];
        else if (arg == "--out") outDir = argv[++i];
        else if (arg == "--name") base = argv[++i];
        else if (arg == "--record") recordFile = argv[++i];
        else return usage();
    }
    if (devices.empty() && recordFile.empty())
        return usage();
    try {
        if (!recordFile.empty()) {
            // The recorded page is given a bare file name without the --out folder, so the log
            // does not depend on that option.
            plotkit::CallLog log;
            plotkit::PlotKit kit(&log, plotkit::Output::RecordOnly);
            drawPage(kit, "PNG ", base + ".png");
            common::writeFileAtomically(recordFile, log.text());
        }
        plotkit::PlotKit kit;
        for (const std::string& d : split(devices)) {
            // Stays null when no row matches. Names are checked one at a time, so with "png,foo"
            // the PNG page is already drawn when foo ends the run with status 2.
            const DeviceEntry* e = nullptr;
            for (const auto& cand : kDevices)
                if (d == cand.option)
                    e = &cand;
            if (!e) {
                std::fprintf(stderr, "plotkit-demo: unknown device \"%s\"\n", d.c_str());
                return 2;
            }
            // With --out plots and --name demo, svg gives plots/demo.svg; xwin gives an empty
            // string.
            const std::string file =
                *e->extension ? (std::filesystem::path(outDir) / (base + e->extension)).string() : std::string();
            drawPage(kit, e->keyword, file);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plotkit-demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
