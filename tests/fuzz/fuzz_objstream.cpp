// Object streams: a version code, an object count and the object records.
#include "tests/fuzz/ObjectWriters.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::openSmallLibrary();
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    rz::test::TestCircuit circuit;
    try {
        const uint16_t version = rz::ReadUInt16(in, "version code");
        const int32_t count = rz::ReadInt32(in, "object count");
        rz::TNodeNameList names;
        names.NewCir = true;
        rz::LoadObjectList(in, circuit.list, count, nullptr, &names, version);
    } catch (const rz::EStreamError&) {
        return 0;
    }
    fuzz::writeBothAndReload(circuit.list);
    return 0;
}
