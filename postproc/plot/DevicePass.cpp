/*
 * Draws one picture again for each output device that is switched on, with the same callback
 * supplying the picture. runDevicePass opens a kit per device, makes the page and file settings,
 * starts the kit, runs the opening calls, the callback and the footer, and closes it. A
 * FrameLayout chooses which calls are made and in which order, and FramePass lends the callback
 * matching sizes, colours and the title block. The PCX conversion follows the last device and
 * comes before the clean-up, because the converter reads the .plt file.
 */
#include "postproc/plot/DevicePass.h"

#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plotkit/PlotKit.h"
#include "postproc/commands/utilities.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace pp {

// The NO... settings switch a device off at exactly 1, so -1 still draws. The HP-GL row also stays
// on while NOPOST is not 1 or a PCX picture is wanted, even with NOHPGL at 1; for layouts with
// convert set, runDevicePass then removes the .plt file at the end. An index outside 1..12 counts
// as off.
bool deviceSuppressed(const PlotSwitches& s, int index)
{
    switch (index) {
    case 1: return s.NOHPGL == 1 && s.NOPOST == 1 && s.NRPCX == 0;
    case 2: return s.NOCGM == 1;
    case 3: return s.NOWMF == 1;
    case 4: return s.NOJAVA == 1;
    case 5: return s.NOPNG == 1;
    case 6: return s.NOPDF == 1;
    case 7: return s.NOPPM == 1;
    case 8: return s.NOPOST == 1;
    case 9: return s.NOBMP == 1;
    case 10: return s.NOGIF == 1;
    case 11: return s.NOSVG == 1;
    case 12: return s.NOSCREEN == 1;
    default: return true;
    }
}

bool reversedRasterRow(int device) { return device >= 5 && device <= 7; }

std::string outputPath(const Console& con, const std::string& name)
{
    if (con.workDir.empty() || con.workDir == ".")
        return name;
    return (con.workDir / name).string();
}

std::string plotBaseName(std::string_view prefix, std::string_view shortPrefix, int counter, bool threeDigits)
{
    char digits[16];
    if (counter <= 99 && counter >= 0 && !threeDigits) {
        std::snprintf(digits, sizeof digits, "%02d", counter);
        return std::string(prefix) + digits;
    }
    // Counters beyond 999 widen the number: a fixed field of asterisks would
    // give every later plot the same name.
    std::snprintf(digits, sizeof digits, "%03d", counter);
    return std::string(shortPrefix) + digits;
}

namespace frames {
// clang-format off
const FrameLayout MCCPLOT{.opening = false};
// The float literal makes this factor about 1.20000005. Text heights are truncated after
// multiplying, so a plain 1.2 could move one by a unit.
const FrameLayout BODE{.prefix = "bodepl", .shortPrefix = "bodep", .disalfFactor = double(1.2f), .c1 = 0.7, .c2 = 0.8,
                     .logticFull = true, .titles = TitleRule::A, .footer = Footer::DateAndFile};
const FrameLayout FFPLOT{.disalfFactor = double(1.1f), .titles = TitleRule::B, .footer = Footer::DateAndFile};
const FrameLayout DERATE{.prefix = "derate", .shortPrefix = "derat", .disalfFactor = double(1.1f), .pageBorder = false,
                       .footer = Footer::DateAndFile};
const FrameLayout CCPLOT{.titles = TitleRule::A, .footer = Footer::DateAndFile};
const FrameLayout WPLOT{.disalfFactor = double(1.1f), .c1 = 0.7, .c2 = 0.8, .pageBorder = false,
                      .footer = Footer::FileOnly, .fileX = 10};
const FrameLayout HHPLOT{.disalfFactor = double(1.1f), .titles = TitleRule::B, .footer = Footer::DateAndFile};
// With convert off, the removal of the .plt file is skipped along with the conversion. c1 at 0
// also turns off the spacing calls should the drawing call opening() itself.
const FrameLayout PLOTZZ{.prefix = "filtp", .shortPrefix = "filtp", .threeDigits = true, .c1 = 0,
                       .page = PageSetup::SetpagAndPage, .landscape = false, .unrotated = false,
                       .opening = false, .window = false, .convert = false};
const FrameLayout WTHD{.disalfFactor = double(1.1f), .c1 = 0.7, .c2 = 0.8, .landscape = false,
                     .pageBorder = false};
// The surface sets up its own 3-D frame after disini.
const FrameLayout WSURF{.disalfFactor = double(1.1f), .landscape = false, .opening = false};
const FrameLayout HISTPLO{.disalfFactor = double(1.1f), .c1 = 0.7, .c2 = 0.8, .titles = TitleRule::A};
const FrameLayout PROBPLO{.disalfFactor = double(1.1f), .c1 = 0.7, .c2 = 0.8, .titles = TitleRule::A};
// clang-format on
} // namespace frames

namespace {

bool isDisalf(const std::string& font) { return font.substr(0, 6) == "DISALF"; }

} // namespace

// Truncates towards zero: 55 at a size factor of 1.1 is 60.5 and gives 60.
int FramePass::height(double k) const { return static_cast<int>(std::trunc(k * s)); }

// The colour comes before pagera, so the page border is drawn in the foreground colour. The DISALF
// font gets no fixspc call.
void FramePass::opening() const
{
    kit.winkey("RETURN");
    if (layout.c1 != 0) {
        kit.chawth(layout.c1);
        if (!isDisalf(set.FONTNAME))
            kit.fixspc(layout.c2);
    }
    kit.setvlt("SMALL");
    kit.setclr(foreground());
    if (set.NOFRAME == 0 && layout.pageBorder)
        kit.pagera();
    kit.nochek();
    FUENTES(kit, set.FONTNAME, set.FONTFILE);
}

// Blank lines are left out, but the others keep their line numbers. The shift grows with the
// blanks: with h = 55 and one blank line, rule A gives -110 and rule B -130. Rule A follows the
// size factor, rule B does not. vkytit has to precede title(), which draws the block.
void FramePass::titleBlock() const
{
    if (layout.titles == TitleRule::None)
        return;
    const int h = height(55);
    kit.htitle(h);
    int blanks = 0;
    for (int k = 0; k < 4; ++k) {
        if (blank(texts.titles[static_cast<std::size_t>(k)]))
            ++blanks;
        else
            kit.titlin(rtrim(texts.titles[static_cast<std::size_t>(k)]), k + 1);
    }
    kit.vkytit(layout.titles == TitleRule::A ? -h * (1 + blanks) : -30 - 100 * blanks);
    kit.title();
}

// NODATE and NOFILE switch off the date and the file name separately. The FileOnly form looks at
// neither and stays at y 2050 even if the drawing moved footerY.
void FramePass::footerLines() const
{
    if (layout.footer == Footer::DateAndFile && set.NODATE == 0) {
        kit.height(30);
        kit.messag(texts.PLOTDATE, 2450, footerY);
    }
    if (layout.footer == Footer::FileOnly) {
        // The file-only line stands alone and takes the picture's own size.
        kit.height(height(40));
        kit.messag(rtrim(texts.FILENAME), layout.fileX, 2050);
    } else if (layout.footer == Footer::DateAndFile && set.NOFILE == 0) {
        kit.height(30);
        kit.messag(rtrim(texts.FILENAME), layout.fileX, footerY);
    }
}

std::string runDevicePass(Console& con, const PlotSwitches& set, const FrameLayout& layout, int counter,
                          const FrameTexts& texts, const DrawFn& draw, const PlotOutput& out)
{
    const std::string base = plotBaseName(layout.prefix, layout.shortPrefix, counter, layout.threeDigits);
    const double s = isDisalf(set.FONTNAME) ? layout.disalfFactor * set.CSIZE : set.CSIZE;
    const auto mode = out.recordOnly ? plotkit::Output::RecordOnly : plotkit::Output::Devices;

    for (int i = 1; i <= 12; ++i) {
        if (deviceSuppressed(set, i))
            continue;
        const auto& row = DrawingTables::DEVICES[i - 1];
        const std::string file = base + row.ext;
        plotkit::PlotKit kit(out.recorder, mode);
        FramePass pass{kit, set, layout, texts, i, s};
        // PlotError is handled per device; an exception of another type leaves the function and
        // skips the conversion and clean-up below.
        try {
            const bool around = layout.page == PageSetup::SetpagAroundFile;
            if (layout.page == PageSetup::PageAfterFile) {
                if (i != kScreenDevice)
                    kit.setfil(outputPath(con, file));
                kit.filmod("DELETE");
                kit.page(layout.pageWidth, layout.pageHeight);
                kit.winsiz(set.NX, set.NY);
                kit.metafl(row.name);
            } else {
                if (layout.page == PageSetup::Setpag || layout.page == PageSetup::SetpagAndPage)
                    kit.setpag("DA4L");
                if (layout.page == PageSetup::Page || layout.page == PageSetup::SetpagAndPage)
                    kit.page(layout.pageWidth, layout.pageHeight);
                kit.metafl(row.name);
                if (around)
                    kit.setpag("DA4L");
                if (i != kScreenDevice)
                    kit.setfil(outputPath(con, file));
                if (around)
                    kit.setpag("DA4L");
                kit.filmod("DELETE");
            }
            if (layout.window && set.JX != -1)
                kit.window(set.JX, set.JY, set.NX, set.NY);
            // A layout with reversedRasterRows overrides NOREV. Otherwise a NOREV other than 0 or
            // 1 makes no scrmod call and leaves the kit's own setting.
            if (layout.reversedRasterRows)
                kit.scrmod(reversedRasterRow(i) ? "REVERS" : "NOREV");
            else if (set.NOREV == 0)
                kit.scrmod("REVERS");
            else if (set.NOREV == 1)
                kit.scrmod("NOREV");
            if (layout.landscape)
                kit.pagmod("LAND");
            // A value of -1 leaves the PDF or PostScript device on and asks for an unrotated page.
            // The request goes to each device that draws, not just to that one.
            if (layout.unrotated) {
                if (set.NOPDF == -1)
                    kit.pagmod("NONE");
                if (set.NOPOST == -1)
                    kit.pagmod("NONE");
            }
            kit.disini();
            if (layout.logticFull)
                kit.logtic("FULL");
            if (layout.opening)
                pass.opening();
            draw(pass);
            // Runs after the callback, because the callback may move footerY.
            pass.footerLines();
            kit.disfin();
        } catch (const plotkit::PlotError& e) {
            con.error(std::string(i == kScreenDevice ? "Screen picture" : "Plot file " + file) +
                      " not drawn: " + e.what() + "\n");
        }
    }

    if (layout.convert && set.NRPCX != 0) {
        const std::vector<std::string> argv{"hp2xx", outputPath(con, base + ".plt"), "-d", std::to_string(set.NRPCX),
                                            "-m", "pcx", "-f", outputPath(con, base + ".pcx")};
        // -1 stands for a console without a program runner; 127 is the shell's status for a
        // command it could not find.
        const int status = con.runProgram ? con.runProgram(argv) : -1;
        // Only a converter that never ran is worth a word; its own status is its matter.
        if (status == -1 || status == 127)
            con.error("The HP-GL converter hp2xx could not be started; " + base + ".pcx is not made.\n");
    }
    // The error-code form of remove keeps a missing file or a failed removal from throwing; the
    // result is ignored.
    std::error_code ec;
    if (layout.convert && set.NOHPGL == 1)
        std::filesystem::remove(outputPath(con, base + ".plt"), ec);
    if (layout.removeAfter)
        std::filesystem::remove(outputPath(con, layout.removeAfter), ec);
    return base;
}

} // namespace pp
