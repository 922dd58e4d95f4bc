#pragma once
// The sample records of a COMTRADE data file or data section, one record per
// time point, in the four data types.
#include "common/AtomicFile.h"
#include "converter/Comtrade.h"
#include "postproc/commands/session.h"

#include <cstdint>
#include <ostream>

namespace cv {

// Bytes of the records that writeRecords writes.
std::int64_t recordBytes(const ExportData& ex, int dtype);

// Appends every record (ASCII lines ended by CR LF, or little-endian binary
// records) and shows the progress line every 1000 records.
void writeRecords(common::AtomicFileWriter& out, const pp::CurveStore& curves, const ExportData& ex, int dtype,
                  std::ostream& console);

} // namespace cv
