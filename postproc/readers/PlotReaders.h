#pragma once
// The reader of each variant code, for start-up and the file commands.
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

#include <ostream>
#include <string>

namespace pp {

// Variant code of a file: by extension (".CFG", ".CFF", ".PSS", ".CSV"
// anywhere in the upper-cased name), otherwise by TESTTI on its first bytes.
// `name` is left-justified in place by the test.
int variantOf(std::string& name, std::ostream* log);

// Calls the reader of data.KFORM on data.FILENAME. Codes whose reader is not
// built in here start none (NoReader) and leave the store as it is.
ReadOutcome readPlotFile(SharedData& data, const ReaderIo& io);

} // namespace pp
