// The branch-by-branch phasor table of a listing as the line-phasor view reads
// it: any bytes give lines, values or a conversion error, never a crash.
#include "runs/casetools/LinePhasors.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buf(&text);
    buf.open(QIODevice::ReadOnly);
    const QStringList lines = rz::LoadPhasorLines(buf);
    for (const char* from : {"BUS1A ", "A", "US1"}) {
        rz::TBranch b;
        try {
            rz::FindBranchPhasors(lines, QString::fromLatin1(from), QStringLiteral("BUS2A "), b);
        } catch (const rz::EPhasorConversion&) {
        }
    }
    return 0;
}
