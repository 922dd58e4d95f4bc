// The LABEL dialogue: super title, axis labels, the three-line case title
// and, for plots in separate windows, one label per curve.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pp {

class Console;

struct TitleTexts {
    std::string& SUPTITLE;  // 60
    std::string& TITLE2;    // 60
    std::string& TITLE3;    // 60
    std::string& TITLE4;    // 60
    std::string& XLABEL;    // 60
    std::string& YLABEL;    // 50
};

// Asks for each text in turn; answers come from the command file when `kfile`
// is 1 (then nothing is shown but the screen clearing before the curve
// labels). `names` are the curve names shown beside the curve labels: 15
// characters, or 32 for COMTRADE channel names (`channelNames`). Labels are
// asked for the first min(ncurves, labels.size()) curves.
void ETIQUE(Console& con, TitleTexts texts, std::string_view osname, int nowindo, int ncurves,
            std::span<std::string> labels, std::span<const std::string> names, bool channelNames, int kfile);

} // namespace pp
