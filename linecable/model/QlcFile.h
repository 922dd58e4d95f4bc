#pragma once
// The fixed ".qlc" records of a section: the current 7291-byte record with
// 8-byte reals and the older one with 6-byte reals (read only).
#include <QByteArray>

#include <cstdint>

namespace rz {

class TLCCData;

inline constexpr int kQlcRecordSize = 7291;
inline constexpr int kQlcOldRecordSize = 5264;
inline constexpr int kQlcMaxLines = 42;
inline constexpr int kQlcMaxCables = 16;

// The component's three standard data a record carries.
struct TQlcStandardData {
    double Rho = 0;
    double Freq = 0;
    double Length = 0;
};

// 0 for data not beginning with "QLCM"; else the version word, and for a
// word below 768 its high byte (512 gives 2, 256 gives 1).
int QlcVersion(const QByteArray& data);

struct TQlcWriteResult {
    QByteArray Data;
    int32_t LinesLeftOut = 0;
    int32_t CablesLeftOut = 0;
};
// The current record; rows beyond 42 and cables beyond 16 are left out and counted.
TQlcWriteResult WriteQlc(const TLCCData& section);
// Fill the section from a record and return its standard data, which the
// caller sets on the component. Short data throw ELCCDataError
// "Illegal QLC file format!" and change nothing; otherwise the section is
// replaced as a whole.
TQlcStandardData ReadQlc(TLCCData& section, const QByteArray& data);
TQlcStandardData ReadQlcOld(TLCCData& section, const QByteArray& data);

} // namespace rz
