#pragma once
// What the two COMTRADE readers share: the configuration read from numbered
// lines, the sample loop over a data section, and the store that both leave.
// The .cfg/.dat pair and the single .cff file differ only in where the lines
// and the data come from and in a few points of the configuration, which are
// the parameters here.
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pp::comtrade {

// The configuration as a sequence of numbered lines.
class CfgLines {
public:
    // `firstLine` is the file's line number of lines[0]; with `cutLong` a line
    // is cut where the caller's width ends.
    CfgLines(std::string name, std::vector<std::string> lines, int firstLine, bool cutLong);
    // Refuses a file larger than a configuration can be before reading it.
    static CfgLines fromFile(const std::string& name);
    // The most a configuration can take, in a file or a section.
    static std::uint64_t maxBytes();
    // The next line cut to `maxLen` characters; false at the end of the lines.
    bool next(std::string& out, std::size_t maxLen = 254);
    std::string need(const char* what, std::size_t maxLen = 254);
    [[noreturn]] void fail(const std::string& what) const;
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::vector<std::string> lines_;
    std::size_t pos_ = 0;
    int line_ = 0;
    bool cut_ = true;
};

// How a sample is stored; the decoders differ only in this.
enum class Form { Ascii, Binary, Binary32, Float32 };

struct FormInfo {
    Form form;
    const char* word; // the data-type word, as the standard spells it
    int width;        // bytes of one analog value in a binary record; 0 for text
    bool scaled;      // value * a + b, or the value as it stands
    bool rev2013;     // a form that only the 2013 revision knows
};
const FormInfo& formInfo(Form f);
// The form of a data-type word in any case; false when it names none.
bool formOfWord(const std::string& word, Form& f);
// A field without its leading and trailing blanks and tabs.
std::string trimmed(std::string_view s);

struct RateSection {
    double samp = 0.0;
    long long endsamp = 0;
};

// The points in which the configuration of a .cff differs from a .cfg of the
// same revision.
struct Dialect {
    bool rev2013 = false;  // narrow fields, "Hz/s", BINARY32 and FLOAT32, units with "/"
    bool typeWords = false; // "Type 8"/"Type 9" in the raw channel line set the type
};

struct Config {
    Dialect dialect;
    int na = 0, nd = 0, tt = 0;
    ComtradeData com;
    CurveStore store; // names, types and lists; the data arrays come later
    int ntype8 = 0, ntype9 = 0;
    std::vector<RateSection> rates;
    double stampBase = 1e-6;
    Form form = Form::Ascii;
};

// Reads the configuration from its station line on (the station line has
// been read).
Config readConfiguration(CfgLines& cfg, const Dialect& dialect);

// Where the data of a recording lie: a whole file, or the section of a .cff
// after its data marker.
struct DataSection {
    std::string file;
    std::int64_t offset = 0;  // first byte of the data
    std::int64_t length = -1; // bytes the marker gives; -1 for the rest of the file
    int firstLine = 1;        // file line number of the first data line
    bool strict = false;      // a short FLOAT32 section is refused like the others
};

// Decodes the data into the configuration's store and sets the times, the
// channel tables and a fresh header into `data`. Throws PlotFileError with
// `data` unchanged.
void decodeRecording(SharedData& data, Config& c, const DataSection& section, const ReaderIo& io);

} // namespace pp::comtrade
