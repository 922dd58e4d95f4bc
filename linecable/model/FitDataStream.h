#pragma once
// The stream forms of the fitted universal line model and of the imported
// matrices of a section, inside the line/cable component's record, and the
// XML part of a fitted model.
#include "linecable/fitting/FitData.h"

#include <cstdint>

class QIODevice;
class QXmlStreamWriter;

namespace rz {

class TStreamReader;

void SaveULMData(QIODevice& s, const TULMData& d);
// Fills a fresh record and takes it over only when everything read; a short
// or damaged record throws ELCCDataError and leaves `d` as it was.
void LoadULMData(TStreamReader& s, TULMData& d, uint16_t version);
void SaveMatrixData(QIODevice& s, const TMatrixData& d);
void LoadMatrixData(TStreamReader& s, TMatrixData& d, uint16_t version);
// The counts and mode groups as attributes and children of the element being
// written; nothing reads them back (the model is made again).
void WriteULMXml(QXmlStreamWriter& w, const TULMData& d);
// The two halves, for an element that carries other attributes and children
// as well: the attributes without "NumPhases" (the section on the same
// element gives it), then the children.
void WriteULMXmlAttributes(QXmlStreamWriter& w, const TULMData& d);
void WriteULMXmlChildren(QXmlStreamWriter& w, const TULMData& d);

} // namespace rz
