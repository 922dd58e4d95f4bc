#pragma once
// Reader of the SALFORD UNF. plot-file variant: each record led by a length
// byte, or by 255 and a 4-byte length for long records.
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

namespace pp {

// Reads FILENAME with the contract of LEEU (Leeu.h).
ReadOutcome LEES(SharedData& data, const ReaderIo& io);

} // namespace pp
