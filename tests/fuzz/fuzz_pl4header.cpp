// Plot files of a case as the circuit window reads them back into its plot
// objects: the header's counts and positions, the names and the points of
// a few requested curves, and the names as the plot dialog lists them. A file may be refused; it must never be read out
// of bounds or size a table beyond what it holds.
#include "runs/PL4FileData.h"
#include "runs/window/PlotFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rz::TPL4FileData table(0, 2, 0);
    table.AddCurve(QStringLiteral("4BUSA"), 1);
    table.AddCurve(QStringLiteral("4BUSA"), 2);
    table.AddCurve(QStringLiteral("4BUSB"), 1);
    double scale = 0;
    int kind = 0;
    QString why;
    std::vector<bool> found;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    rz::ReadPL4Bytes(bytes, table, scale, kind, &why, &found);
    // The names the plot dialog offers.
    rz::PlotCurveNames(bytes);
    return 0;
}
