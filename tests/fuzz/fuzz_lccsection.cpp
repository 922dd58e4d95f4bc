// Line/cable section case text: the reader, and for small sections the whole
// per-unit-length calculation (overhead lines, single-core cable systems with
// closed forms or earth integrals, pipe-type systems with their proximity
// series and MoM-SO corrections) on whatever numbers the text holds.
#include "linecable/params/LCCParams.h"
#include "linecable/params/SectionText.h"

#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rz::TSectionData section;
    try {
        section = rz::ReadSectionText(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const rz::ESectionTextError&) {
        return 0;
    }
    // Keep one input's work small: few conductors, few frequencies, low orders.
    size_t conductors = 0;
    for (const auto& l : section.Lines)
        conductors += section.AutoBundle ? (l.NB > 0 ? l.NB : 1) : 1;
    if (conductors > 16 || section.Cables.size() > 4 || section.Pipe.MomOrder > 3 || section.NumPhases > 16 ||
        (section.ModelType >= 2 && section.IDEC * section.IPNT > 12))
        return 0;
    rz::TLCCMessages messages;
    rz::TLCCParams params(messages);
    rz::Vector f;
    rz::TMatrixList z3, y3;
    double fmtx = 0, fss = 0, length = 0;
    int32_t ng = 0;
    bool balanced = false;
    try {
        params.GetLCCParams(section, f, fmtx, fss, length, z3, y3, ng, balanced, 1);
    } catch (const std::exception&) {
        // Refused sections and failing Bessel evaluations are reported, not crashes.
    }
    return 0;
}
