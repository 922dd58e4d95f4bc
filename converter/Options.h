#pragma once
// The converter's options: what the main program takes from the command line
// and the file choice, read by the export driver and its writers.
#include <filesystem>
#include <string>

namespace cv {

struct ConverterOptions {
    std::string FILENAME;         // input file, as the readers open it
    int KFORM = 0;                // 1..7 header test, 8 ".PSS", 10 ".CSV"
    std::string OSNAME = "linux"; // "win32" or "linux"
    std::string REV;              // "1991", "1999", "2013" or blank
    int DTYPE = 1;                // 1 ASCII, 2 BINARY, 3 BINARY32, 4 FLOAT32
    int KCFF = 0;                 // 1 for the single-file form
    // Folder that a relative FILENAME is taken from; the outputs go beside the input.
    std::filesystem::path folder = ".";
};

} // namespace cv
