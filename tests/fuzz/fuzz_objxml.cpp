// XML object elements: the children of the document's root element.
#include "tests/fuzz/ObjectWriters.h"
#include "tests/model/CircuitFixture.h"

#include <QXmlStreamReader>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::openSmallLibrary();
    QXmlStreamReader r(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    // Steps onto the root element, whose children are read below; empty input or a malformed start
    // gives false and ends here.
    if (!r.readNextStartElement())
        return 0;
    rz::test::TestCircuit circuit;
    try {
        // The version is the fixed kObjectStreamVersion, not taken from the input as in the binary
        // stream target.
        rz::ReadObjectListXmlReported(circuit.ui, circuit.list, r, rz::kObjectStreamVersion, nullptr);
    } catch (const rz::EModelError&) {
        return 0;
    }
    fuzz::writeBothAndReload(circuit.list);
    return 0;
}
