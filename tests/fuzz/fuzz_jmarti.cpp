// JMarti model texts: the line element's reader over the input, the mode
// count and the section's Transposed setting from its first two bytes. A
// text is read or refused with ESolverError; nothing else may happen.
#include "solver/elements/lines/LineCableComp.h"
#include "solver/elements/lines/SolverLineJMarti.h"

#include <cstdint>
#include <string>

namespace fuzz_jmarti {

namespace {

using namespace rz;
using namespace rz::solver;

class TextOnly : public TLineCableComp {
public:
    std::string Name() const override { return "FUZZ"; }
    bool Template() const override { return false; }
    bool InternalLCC() const override { return true; }
    void SetInternalLCC(bool) override {}
    double Data(int) const override { return 1; }
    int Phases() const override { return phases; }
    const TSectionData& GetLCCData() const override { return section; }
    const TMatrix& ZMatrix() const override { return m; }
    const TMatrix& YMatrix() const override { return m; }
    const TMatrix& ModalTransform() const override { return m; }
    const TVector& ModalData() const override { return v; }
    const TVector& TravelTimes() const override { return v; }
    const TULMData& ULMModel() const override { return ulm; }
    const std::string& ModelText() const override { return text; }
    std::string GetPhaseNodeName(int, bool) const override { return {}; }
    void CopyModelFrom(const TLineCableComp&) override {}

    int phases = 1;
    TSectionData section;
    TMatrix m;
    TVector v;
    TULMData ulm;
    std::string text;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    TextOnly lcc;
    lcc.phases = (data[0] + 8) % 9 + 1;
    lcc.section.Transposed = static_cast<uint8_t>(data[1] % 3);
    lcc.text.assign(reinterpret_cast<const char*>(data + 2), size - 2);
    TRunContext run;
    try {
        TSolverLineJMarti line(run, TCompName::cnLCC, lcc);
        for (double x : line.TiMatrix.V)
            if (x != x)
                __builtin_trap();
    } catch (const ESolverError&) {
    }
    return 0;
}

} // namespace fuzz_jmarti
