/*
 * Writes one .cff file through a single atomic writer: the configuration text, the data section's
 * header and then the records, with the file put in place by the commit at the end.
 */
#include "converter/CffWriters.h"

#include "common/AtomicFile.h"
#include "converter/DataWriters.h"

namespace cv {

std::string cffDataHeader(const ExportData& ex, int dtype)
{
    // The length goes out before the data, so recordBytes must agree with what writeRecords writes
    // for the same `ex` and type.
    std::string count = std::to_string(recordBytes(ex, dtype));
    if (count.size() < 8)
        count.insert(0, 8 - count.size(), ' ');
    // Types count from 1: type 1 takes TYPEWORD[0], "ASCII".
    return std::string("--- file type: DAT ") + TYPEWORD[dtype - 1] + ":" + count + " ---\r\n";
}

std::string writeCff(const pp::SharedData& data, const ConverterOptions& opt, const ExportData& ex, double freq,
                     std::ostream& console, const std::string& zone, const RecordFile* file)
{
    const std::string name = (opt.folder / baseName(opt.FILENAME)).string() + ".cff";
    common::AtomicFileWriter out(name);
    out.write(cffConfigText(data, opt, ex, freq, zone));
    out.write(cffDataHeader(ex, opt.DTYPE));
    writeRecords(out, data.curves, ex, opt.DTYPE, console, 0, file);
    out.commit();
    return name;
}

} // namespace cv
