// Line/cable ".qlc" records, current and older layout, as the dialog's import
// picks the reader by the version word: a refusal with a message, or a
// section whose current record writes and reads back unchanged.
#include "linecable/model/LCCData.h"
#include "services/StreamReader.h"
#include "linecable/model/QlcFile.h"
#include "model/Objects.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace fuzz_qlc {

namespace {

class QlcFuzzOwner : public rz::TLCCOwner {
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
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QlcFuzzOwner owner;
    rz::TLCCData section(&owner);
    try {
        switch (rz::QlcVersion(bytes)) {
        case 0: return 0;
        case 1: rz::ReadQlcOld(section, bytes); break;
        case 2: rz::ReadQlc(section, bytes); break;
        default: {
            rz::TStreamReader b(bytes);
            section.LoadFromStream(b, 0x0705);
        }
        }
    } catch (const rz::ELCCDataError&) {
        return 0;
    }
    // A value whose text does not convert gives its message, as everywhere
    // a value is evaluated; nothing is written.
    QByteArray once;
    try {
        once = rz::WriteQlc(section).Data;
    } catch (const rz::EValueConvertError&) {
        return 0;
    }
    QlcFuzzOwner owner2;
    rz::TLCCData again(&owner2);
    rz::ReadQlc(again, once);
    if (rz::WriteQlc(again).Data != once)
        std::abort();
    return 0;
}

} // namespace fuzz_qlc
