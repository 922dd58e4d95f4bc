// Line/cable section stream records, in the current and the 7.4 value form,
// followed by imported matrices or a fitted model as the section asks:
// whatever the bytes, a refusal with a message or a section that writes back
// and reads again to the same bytes.
#include "linecable/model/FitDataStream.h"
#include "services/StreamReader.h"
#include "linecable/model/LCCData.h"
#include "model/Objects.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace fuzz_lccdata {

namespace {

class LccDataFuzzOwner : public rz::TLCCOwner {
public:
    int32_t phases = 3;
    int32_t PhaseCount() const override { return phases; }
    void SetPhaseCount(int32_t n) override { phases = n; }
    rz::TVariables* OwnerVars() const override { return nullptr; }
    void ResolveValue(rz::TValue&) override {}
    double DataValue(int) const override { return 0; }
    int32_t OutputValue() const override { return 0; }
    QString OwnerName() const override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks the value form.
    const uint16_t version = (data[0] & 1) ? 0x0705 : 0x0704;
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    rz::TStreamReader b(bytes);
    LccDataFuzzOwner owner;
    rz::TLCCData section(&owner);
    try {
        section.LoadFromStream(b, version);
    } catch (const rz::ELCCDataError&) {
        return 0;
    }
    QByteArray written = section.StreamBytes();
    rz::TStreamReader again(written);
    LccDataFuzzOwner owner2;
    rz::TLCCData copy(&owner2);
    copy.LoadFromStream(again, 0x0705);
    if (!copy.SameAs(section))
        std::abort();
    // A value whose text does not convert gives its message, as everywhere
    // a value is evaluated.
    try {
        (void)section.ToSectionRecord();
    } catch (const rz::EValueConvertError&) {
    }
    // What may follow the section in a component record: imported matrices
    // and a fitted model.
    try {
        if (section.LineCablePipe == 4) {
            rz::TMatrixData m;
            rz::LoadMatrixData(b, m, version);
        }
        if (section.ModelType == 5) {
            rz::TULMData u;
            rz::LoadULMData(b, u, version);
        }
    } catch (const rz::ELCCDataError&) {
    }
    return 0;
}

} // namespace fuzz_lccdata
