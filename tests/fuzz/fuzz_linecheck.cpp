// The listing of the line check's cases: any bytes give values or one of the
// reader's messages, never a crash. The first byte picks the circuits, the
// entries and the assumption.
#include "runs/casetools/LineCheck.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    rz::TLineCheck ld;
    ld.nc = 1 + data[0] % 3;
    ld.nph = (data[0] / 3) % 10;
    ld.Freq = 50;
    for (int e = 0; e < rz::kLineCheckEntries; ++e) {
        ld.iNode[size_t(e)] = {QStringLiteral("IN%1").arg(e), uint8_t(1 + e / 3)};
        ld.oNode[size_t(e)] = {QStringLiteral("OUT%1").arg(e), uint8_t(1 + e / 3)};
    }
    QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QBuffer buf(&text);
    buf.open(QIODevice::ReadOnly);
    try {
        rz::ReadLineCheckListing(buf, ld, (data[0] / 30) % 3);
    } catch (const rz::ELineCheckError& e) {
        if (e.Message.isEmpty() || e.LinesRead < 0)
            std::abort();
    }
    rz::CompleteLineCheckMatrices(ld);
    return 0;
}
