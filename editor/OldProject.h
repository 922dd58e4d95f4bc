#pragma once
// Opening and inserting project streams of version 5.0 and older (version
// word 1280 and below).
#include <QByteArray>

namespace rz {

class CircuitDocument;
class ZipArchive;

// Reads the stream into the document: as its new circuit, or inserted into
// it and selected. `zip`, when given, is the archive the stream came from,
// whose further entries old programs filled with support and data files.
// False (after the message) when nothing was read; the document is then
// unchanged.
bool ReadOldProjectStream(CircuitDocument& doc, const QByteArray& stream, bool newCir, bool keepNames,
                          const ZipArchive* zip);

} // namespace rz
