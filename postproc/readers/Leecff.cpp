/*
 * Loads a recording whose configuration and samples sit in one file. LEECFF walks the text line by
 * line, using marker lines to tell the sections apart, and gathers the configuration lines until
 * the data marker turns up. Those lines become a CfgLines, readConfiguration turns them into a
 * Config, and the byte position behind the data marker goes into a DataSection for
 * decodeRecording, which fills the program's state. The stream position matters throughout:
 * TESTLIN must rewind before LEELIN starts, and the data offset is taken straight after the marker
 * line was read.
 */
#include "postproc/readers/Leecff.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"
#include "postproc/readers/ComtradeCore.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace pp {

namespace {

// A section marker: "--- file type: WHAT ---"; `what` gets the text between,
// trimmed.
bool markerOf(const std::string& line, std::string& what)
{
    const std::string t = comtrade::trimmed(line);
    const std::string u = upper(t);
    static const std::string open = "--- FILE TYPE:";
    // The test runs on the upper-case copy but the text is cut from the original, so messages can
    // quote the marker as the file spells it.
    if (u.compare(0, open.size(), open) != 0)
        return false;
    std::string rest = t.substr(open.size());
    // The closing dashes are searched from the right, so dashes inside the text stay part of it.
    const std::size_t close = rest.rfind("---");
    if (close == std::string::npos)
        return false;
    what = comtrade::trimmed(rest.substr(0, close));
    return true;
}

// The data marker's type word and byte count ("FLOAT32: 4214", "ASCII").
struct DataMarker {
    std::string word;
    // -1 stands for a marker without a count; the data then run to the end of the file.
    std::int64_t count = -1;
};

// False means that the marker opens some other section. A data marker with a bad count still
// returns true, with the reason in `why`, so the caller must look at `why` before it uses `m`.
// "DAT FLOAT32: 4214" gives the word FLOAT32 and the count 4214; "DAT ASCII" leaves the count at
// -1.
bool dataMarkerOf(const std::string& what, DataMarker& m, std::string& why)
{
    const std::string u = upper(what);
    // A blank or tab must follow the three letters, so a word such as "DATA" is not taken for the
    // data marker.
    if (u.compare(0, 3, "DAT") != 0 || (u.size() > 3 && u[3] != ' ' && u[3] != '\t'))
        return false;
    std::string rest = comtrade::trimmed(what.substr(3));
    const std::size_t colon = rest.find(':');
    m.word = comtrade::trimmed(rest.substr(0, colon));
    if (colon != std::string::npos) {
        const std::string n = comtrade::trimmed(rest.substr(colon + 1));
        if (!n.empty()) {
            long long v = 0;
            const auto r = std::from_chars(n.data(), n.data() + n.size(), v);
            // The number must fill the text to its end: "42x" stops at the x and is refused, as is
            // a negative count.
            if (r.ec != std::errc() || r.ptr != n.data() + n.size() || v < 0) {
                why = "the byte count \"" + n + "\" of the data marker is not a count";
                return true;
            }
            m.count = v;
        }
    }
    return true;
}

std::string counts(const comtrade::Config& c)
{
    return fmtI(c.na, 12) + fmtI(c.nd, 12) + fmtI(c.tt, 12);
}

} // namespace

int TESTLIN(std::istream& in)
{
    int mode = 1;
    for (int k = 0; k < 100; ++k) {
        const int b = in.get();
        if (b == std::char_traits<char>::eof())
            break;
        if (b == '\r') {
            mode = 0;
            break;
        }
    }
    // Reading past the end of a short file sets the fail state, and seekg does nothing in that
    // state, so the flags are cleared first.
    in.clear();
    in.seekg(0);
    return mode;
}

// Reads through the stream buffer, so bytes are taken one by one without the stream's own state
// checks. The stream is left on the first byte after the line end, which is what lets LEECFF take
// the data offset from it.
bool LEELIN(std::string& line, std::istream& in, int mode, std::size_t maxLen)
{
    line.clear();
    const char end = mode == 0 ? '\r' : '\n';
    std::streambuf* sb = in.rdbuf();
    bool any = false;
    for (;;) {
        const int b = sb->sbumpc();
        if (b == std::char_traits<char>::eof()) {
            // A last line without a line end is still given; the end is reported by the call after
            // it.
            if (!any)
                in.setstate(std::ios::eofbit);
            return any;
        }
        any = true;
        if (b == static_cast<unsigned char>(end)) {
            // CR LF: the LF goes with its CR. A lone LF line among CR LF
            // lines, or a CR before LF in LF mode, is dropped the same way.
            if (mode == 0 && sb->sgetc() == '\n')
                sb->sbumpc();
            if (mode == 1 && !line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        line.push_back(static_cast<char>(b));
        // The extra character is how the caller recognises a line that is too long. The rest of
        // that line stays unread.
        if (line.size() > maxLen)
            return true;
    }
}

ReadOutcome LEECFF(SharedData& data, const ReaderIo& io)
{
    using namespace comtrade;
    const std::string name = rtrim(data.FILENAME);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec))
        throw PlotFileError("The file " + name + " does not exist");
    // Binary mode keeps the CRs that TESTLIN looks for and makes stream positions plain byte
    // offsets.
    std::ifstream in(name, std::ios::binary);
    if (!in)
        throw PlotFileError("The file " + name + " cannot be opened");
    const int mode = TESTLIN(in);

    // The sections are found by their markers, so lines in the information
    // and header sections shift nothing.
    auto fail = [&](int lineNo, const std::string& what) {
        throw PlotFileError(name + ", line " + std::to_string(lineNo) + ": " + what);
    };
    std::vector<std::string> cfgLines;
    std::string line, what;
    int lineNo = 0;
    int cfgFirst = 0;
    char section = 0; // 'C' in the configuration, 'O' in the other sections
    DataMarker marker;
    int markerLine = 0;
    // The text before the data is read line by line, its configuration
    // kept: both as long as a configuration can be, so that a file without
    // its markers is refused before it fills the memory.
    const std::uint64_t cap = CfgLines::maxBytes();
    std::uint64_t cfgBytes = 0;
    while (LEELIN(line, in, mode, cap)) {
        ++lineNo;
        if (line.size() > cap)
            fail(lineNo, "a line of more than " + std::to_string(cap) + " characters before the data");
        if (markerOf(line, what)) {
            std::string why;
            if (dataMarkerOf(what, marker, why)) {
                if (!why.empty())
                    fail(lineNo, why);
                // The data cannot be decoded without the channel counts and the form, so the
                // configuration has to come first.
                if (section == 0)
                    fail(lineNo, "the data marker comes before the configuration");
                markerLine = lineNo;
                break;
            }
            const std::string u = upper(what);
            if (u == "CFG") {
                if (section != 0)
                    fail(lineNo, "a second configuration section");
                section = 'C';
                // Messages from CfgLines count from here, so they name lines of the whole file and
                // not of the section.
                cfgFirst = lineNo + 1;
            } else if (section == 0) {
                fail(lineNo, "the file does not start with the configuration marker");
            } else {
                // Lines of the sections that are not configuration are read and dropped; markers
                // are still looked for among them.
                section = 'O';
            }
            continue;
        }
        // Blank lines before the first marker are let through.
        if (section == 0 && !comtrade::trimmed(line).empty())
            fail(lineNo, "the file does not start with the configuration marker");
        if (section == 'C') {
            // The added 1 stands for the line end that LEELIN removed. The sum is tested before
            // the line is stored.
            cfgBytes += line.size() + 1;
            if (cfgBytes > cap)
                fail(lineNo, "the configuration section is larger than the " + std::to_string(cap >> 20) +
                                 " MiB a configuration can take");
            cfgLines.push_back(line);
        }
    }
    if (markerLine == 0)
        fail(lineNo + 1, section == 0 ? "the file holds no configuration marker" : "the file holds no data marker");
    const std::int64_t dataStart = static_cast<std::int64_t>(in.tellg());

    // The last argument turns off the cutting of long lines, so the width limits passed to next()
    // and need() have no effect here. The station line is taken off next because readConfiguration
    // starts at the channel counts.
    CfgLines cfg(name, std::move(cfgLines), cfgFirst, false);
    (void)cfg.need("station line");
    Dialect dialect;
    dialect.rev2013 = true;
    dialect.typeWords = true;
    Config c = readConfiguration(cfg, dialect);

    Form markerForm = Form::Ascii;
    // The form is named twice, in the marker and in the configuration. A disagreement is refused,
    // since the bytes would otherwise be decoded with the wrong width or type. A marker without a
    // form word is refused too.
    if (!formOfWord(marker.word, markerForm) || markerForm != c.form)
        fail(markerLine, "the data marker names \"" + marker.word + "\", the configuration " +
                             formInfo(c.form).word);

    io.console << counts(c) << "\n";
    std::string word = formInfo(c.form).word;
    word.resize(8, ' ');
    io.console << "mODE" << word << "\n";
    io.console << "LEECFF>>>" << counts(c) << "\n";

    DataSection sec;
    sec.file = name;
    sec.offset = dataStart;
    sec.length = marker.count;
    sec.firstLine = markerLine + 1;
    // Strict makes data that are too short an error in FLOAT32 as well, where decodeRecording
    // could otherwise shorten the recording.
    sec.strict = true;
    decodeRecording(data, c, sec, io);
    return ReadOutcome::Read;
}

} // namespace pp
