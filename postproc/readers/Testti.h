#pragma once
// The plot-file variant test and the variant codes chosen by file extension.
#include <array>
#include <ostream>
#include <string>

namespace pp {

// The first 19 bytes of the last file tested.
using VariantHeader = std::array<unsigned char, 19>;

// Variant code 0..7 of the file from its first 19 bytes. `name` is
// left-justified in place. Writes its decision to `log` (when not null)
// whatever NOLOG holds. Throws PlotFileError when the file cannot be opened or
// holds fewer than 19 bytes.
int TESTTI(std::string& name, std::ostream* log, VariantHeader* header = nullptr);

// 9, 10, 8 or 11 when the extension of the name's last path component is
// ".CFG", ".CFF", ".PSS" or ".CSV" in any case, else 0 (the variant test
// decides): a folder named "runs.csv/" says nothing of the files in it.
int kformFromExtension(const std::string& name);

// The 12-character log name of codes 0..7.
const char* variantName(int kform);

} // namespace pp
