// The listings of the line/cable verification cases: the frequency scan's
// and the power-frequency reader over any text. The first byte picks the
// phase count and the circuits; a reading that succeeds must hold only
// finite results.
#include "linecable/engine/VerifyResults.h"

#include <QByteArray>
#include <QStringList>

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int nph = 1 + data[0] % 9;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QStringList box;
    rz::TScanResults scan(nph);
    if (rz::ReadScanListingText(text, "fuzz.lis", nph, scan, box)) {
        if (scan.Points(0, 1).empty() || scan.Points(1, 1).empty())
            __builtin_trap();
        for (int g = 0; g < 3; ++g)
            for (int k = 1; k <= nph; ++k)
                for (const rz::TScanPoint& p : scan.Points(g, k))
                    if (!std::isfinite(p.Freq) || !std::isfinite(p.Model) || !std::isfinite(p.Exact))
                        __builtin_trap();
    } else if (box.isEmpty()) {
        __builtin_trap();
    }
    // Circuits of nph phases: one circuit, or two when the second bit says so.
    rz::TVerify v(nph);
    for (int i = 1; i <= nph; ++i)
        v.SetCircuit(i, uint8_t((data[0] & 0x80) && nph > 1 && i > nph / 2 ? 2 : 1));
    v.CountCircuits();
    v.Voltage = 100;
    rz::TPowerFreqResults pf(v, "fuzz.lis");
    box.clear();
    if (pf.ReadText(text, box)) {
        for (int c = 1; c <= v.MaxCircuit(); ++c)
            for (double x : {pf.R0[size_t(c)], pf.X0[size_t(c)], pf.Rp[size_t(c)], pf.Xp[size_t(c)],
                             pf.Q0[size_t(c)], pf.Qp[size_t(c)]})
                if (!std::isfinite(x))
                    __builtin_trap();
        (void)pf.ReportText();
    } else if (box.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
