#pragma once
// Reader of the WIDE plot-file variant: one fixed-width column per output
// under three heading lines, one free-format step per line, an end marker
// and a trailer of key lines.
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

namespace pp {

// As LEEF: a fresh store put in place only when the whole file was read; a
// short or malformed file throws PlotFileError naming the file and the line.
ReadOutcome LEEW(SharedData& data, const ReaderIo& io);

// Heading columns shared with the series reader: the position (from 1) of
// `word` in the first 20 columns, 0 when absent; the six columns ending at
// column `end` (from 1), blank-padded.
std::size_t headingColumn(std::string_view line, const char* word);
std::string headingLabel(std::string_view line, std::size_t end);

} // namespace pp
