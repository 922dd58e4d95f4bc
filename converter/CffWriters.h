#pragma once
// The single-file form: configuration, empty information and header sections
// and the data section in one .cff file.
#include "converter/Comtrade.h"

#include <ostream>
#include <string>

namespace cv {

// Writes base name + ".cff" whole or not at all; returns its name.
std::string writeCff(const pp::SharedData& data, const ConverterOptions& opt, const ExportData& ex, double freq,
                     std::ostream& console, const std::string& zone);

// The data section's header line, with the section's length in bytes.
std::string cffDataHeader(const ExportData& ex, int dtype);

} // namespace cv
