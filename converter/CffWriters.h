#pragma once
// The single-file form: configuration, empty information and header sections
// and the data section in one .cff file.
#include "converter/Comtrade.h"

#include <ostream>
#include <string>

namespace cv {

// Writes base name + ".cff" whole or not at all; returns its name. The
// values come from `file` where given, else from the store.
std::string writeCff(const pp::SharedData& data, const ConverterOptions& opt, const ExportData& ex, double freq,
                     std::ostream& console, const std::string& zone, const RecordFile* file = nullptr);

// The data section's header line, with the section's length in bytes.
std::string cffDataHeader(const ExportData& ex, int dtype);

} // namespace cv
