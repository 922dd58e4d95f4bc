/*
 * Finds the variant code of a plot file, either from a few of its first 19 bytes or from the
 * extension of its name. TESTTI opens the file and gives 0 to 7; kformFromExtension looks at the
 * name alone and gives 8 to 11, or 0 when the bytes have to decide.
 */
#include "postproc/readers/Testti.h"

#include "postproc/readers/PlotFile.h"
#include "postproc/readers/ReaderIo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace pp {

namespace {

// Codes 1..7 followed by the name of code 0.
constexpr const char* kNames[8] = {"WIDEnn      ", "C-LIKE      ", "UNFORMATTED ", "FORMATTED   ",
                                   "C-LIKE PISA ", "SALFORD UNF.", "ADF FILE    ", "UNKNOWN     "};

} // namespace

const char* variantName(int kform)
{
    return kform >= 1 && kform <= 7 ? kNames[kform - 1] : kNames[7];
}

int TESTTI(std::string& name, std::ostream* log, VariantHeader* header)
{
    const std::size_t width = name.size();
    const auto first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first);
    // Blanks are added at the end so that the name keeps its width: "  a.pl4" becomes "a.pl4  ".
    if (name.size() < width)
        name.resize(width, ' ');
    const std::string path = rtrim(name);

    PlotFile file(path);
    if (log)
        *log << "FILE  = " << path << '\n';
    VariantHeader h{};
    if (!file.readAt(0, h.data(), h.size()))
        file.fail("the file holds fewer than 19 bytes");
    if (header)
        *header = h;

    // This result only adds a line to the log; it has no part in choosing the code.
    const bool timeWord = std::search(h.begin(), h.end(), "Time", "Time" + 4) != h.end();
    // Later rules override earlier ones: the order matters.
    int code = 0;
    if (h[3] == '-')
        code = 4;
    if (h[0] == '+')
        code = 3;
    if (h[2] == '-')
        code = 2;
    if (h[0] == ' ' && h[1] == ' ')
        code = 1;
    if (h[0] == 0x84)
        code = 5;
    // Must come after the single-byte tests for 3 and 4, since such a header meets both: "+ab-" is
    // first 4, then 3 and finally 6.
    if (h[0] == '+' && h[3] == '-')
        code = 6;
    if (h[0] == '/' && h[1] == '/')
        code = 7;

    if (log) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "FILE TYPE %2d %s", code, variantName(code));
        *log << buf << '\n';
        if (timeWord)
            *log << "POSSIBLY \"EXPORT-RELAY\" GENERATED FILE" << '\n';
    }
    return code;
}

int kformFromExtension(const std::string& name)
{
    const std::string path = rtrim(name);
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A dot that opens the last component starts a hidden name and not an extension, so ".csv"
    // alone gives 0.
    if (dot == std::string::npos || dot <= start)
        return 0;
    std::string up = path.substr(dot);
    std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (up == ".CFG")
        return 9;
    if (up == ".CFF")
        return 10;
    if (up == ".PSS")
        return 8;
    if (up == ".CSV")
        return 11;
    return 0;
}

} // namespace pp
