#pragma once
// The COMTRADE export driver: channel names, sampling rate and time stamps,
// per-channel scaling, the configuration file and the choice of data writer.
#include "converter/Options.h"
#include "postproc/commands/session.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace cv {

// A plot file that cannot be written as COMTRADE; nothing has been written.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr int kMaxChannels = 2000;

// Everything the writers need, worked out once before any file is opened.
struct ExportData {
    int NA = 0, ND = 0, NT = 0;
    int npoint = 0;
    // Timestamps count units of TIMEMULT microseconds from the first point.
    double TIMEMULT = 1.0;
    std::vector<std::int32_t> STAMP;
    std::string rateText;  // 1/dt with the digits that give the sample times
    // The times do not follow one step: the configuration gives no sampling
    // rate (0 rates, rate 0) and the stamps alone time the samples.
    bool uneven = false;
    double stepFrom = 0, stepTo = 0; // the shortest and longest step
    std::string firstDate; // dd/mm/yyyy,hh:mm:ss.000000; mm/dd/yy,... in revision 1991
    std::vector<std::string> CHNAME;
    std::vector<char> ccbm;        // 'v', 'p', 'c', 'e' or ' '
    std::vector<char> unit;        // 'V', 'W', 'A', 'J' or ' '
    std::vector<bool> padded;      // name right-aligned in 24 columns
    // Per channel: value = A * code + B, with A and B as their texts read back.
    std::vector<double> A, B;
    std::vector<std::string> ATEXT, BTEXT;
    std::int32_t lowest = 0, highest = 0; // codes used; 0 and 0 for FLOAT32
    // The code of a sample that is not a finite number: the form's mark for
    // missing data (the export is refused where the form has none).
    std::int32_t missing = 0;
};

// The data types' words, indexed by DTYPE - 1.
extern const char* const TYPEWORD[5];

// The smallest and largest finite sample of a channel and the first sample
// that is not finite (-1 for none). The same values a plain loop of
// std::min/std::max would keep, a zero's sign included: that loop keeps the
// first zero when the extreme is zero.
struct ColumnRange {
    double mn, mx;
    std::ptrdiff_t firstMissing;
};

class RecordFile;

// Works out the export data; throws ExportError for fewer than two points,
// more channels than a conversion holds, times that are not finite or go
// backwards, a sample that is not finite where the form has no mark for
// missing data (revision 1991 and FLOAT32 data), and a record too long for
// the microsecond stamps of revision 1991. The channels' ranges come from
// `ranges` where given (one per variable), else from the store's values.
ExportData prepareExport(const pp::SharedData& data, const ConverterOptions& opt,
                         const std::vector<ColumnRange>* ranges = nullptr);

// Local offset from UTC as +hhhmm text ("+01h00").
std::string GETZONE();

// Base name of the output files: FILENAME up to its last ".".
std::string baseName(const std::string& filename);

// Configuration texts (lines ended by CR LF).
std::string cfgText(const pp::SharedData& data, const ConverterOptions& opt, const ExportData& ex, double freq,
                    const std::string& zone);
std::string cffConfigText(const pp::SharedData& data, const ConverterOptions& opt, const ExportData& ex,
                          double freq, const std::string& zone);

// Writes the .cfg/.dat pair or the .cff file; each file appears whole or not
// at all. Progress lines go to the console. Returns the names written. The
// values come from `file` where given (the reader handed it the records and
// left the store without values), else from the store.
std::vector<std::string> COMTRADE(const pp::SharedData& data, const ConverterOptions& opt, double freq,
                                  std::ostream& console, const std::string& zone, const RecordFile* file = nullptr);

} // namespace cv
