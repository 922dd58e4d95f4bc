// Object streams: a version code, an object count and the object records.
#include "tests/fuzz/ObjectWriters.h"
#include "services/StreamReader.h"
#include "tests/model/CircuitFixture.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::openSmallLibrary();
    // Wraps the fuzzer's buffer without copying it, so the bytes stay valid only until this call
    // returns.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    rz::TStreamReader in(bytes);
    rz::test::TestCircuit circuit;
    try {
        const uint16_t version = in.UInt16("version code");
        const int32_t count = in.Int32("object count");
        rz::TNodeNameList names;
        names.NewCir = true;
        // The count is passed on exactly as read, negative or huge values included. Only
        // EStreamError counts as a refusal; another exception type would escape and end the run.
        rz::LoadObjectList(in, circuit.list, count, nullptr, &names, version);
    } catch (const rz::EStreamError&) {
        return 0;
    }
    fuzz::writeBothAndReload(circuit.list);
    return 0;
}
