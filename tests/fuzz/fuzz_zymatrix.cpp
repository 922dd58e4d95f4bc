// Imported Z/Y matrix files of line/cable sections, under each phase choice:
// a refusal with a message, or matrices of the reported size, as many Y as Z
// (one capacitance matrix at least when there are Z), every value finite.
#include "linecable/model/MatrixImport.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace fuzz_zymatrix {

namespace {

void check(const rz::TMatrixList& list, int32_t n) {
    for (int32_t i = 0; i < list.Count(); ++i) {
        const rz::TMatrix& m = list.GetItem(i);
        if (m.Rows != n || m.Cols != n)
            std::abort();
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c)
                if (!std::isfinite(m.GetValue(r, c)) || !std::isfinite(m.GetImag(r, c)))
                    std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const rz::TMatrixPhaseChoice choices[] = {rz::TMatrixPhaseChoice::FromFile, rz::TMatrixPhaseChoice::ModelIgnore,
                                              rz::TMatrixPhaseChoice::ModelReduce};
    for (auto choice : choices) {
        try {
            const auto r = rz::ReadMatrixImport(bytes, QStringLiteral("f.xml"), {choice, 2, QStringLiteral("1000")});
            const auto& d = r.Data;
            if (r.NumPhases < 1 || r.NumPhases > 99 || d.Frequencies.Count != d.ZMatrices.Count())
                std::abort();
            if (d.YIsCapacitance ? (d.ZMatrices.Count() > 0 && d.YMatrices.Count() == 0)
                                 : d.YMatrices.Count() != d.ZMatrices.Count())
                std::abort();
            check(d.ZMatrices, r.NumPhases);
            check(d.YMatrices, r.NumPhases);
        } catch (const rz::EMatrixImportError&) {
        }
    }
    return 0;
}

} // namespace fuzz_zymatrix
