#pragma once
// Components whose data the version-5 object record (the form older program
// versions read) holds in a form of their own: a raw record as the data
// text, values after the data values, or one byte per data record in place
// of data values.
#include <QByteArray>

#include <cstdint>
#include <vector>

namespace rz {

class TV50RecordData {
public:
    virtual ~TV50RecordData() = default;
    // The data text of the record.
    virtual QByteArray V50DataText() const = 0;
    // Takes that text back once the record's data values are in; throws
    // EStreamError when it does not fit.
    virtual void SetV50DataText(const QByteArray& text) = 0;
    // Values written after the data values.
    virtual std::vector<double> V50ExtraData() const { return {}; }

    // Classes whose data records hold no data values but one byte each, in
    // the digit count: true, with those bytes.
    virtual bool V50RecordBytes(std::vector<uint8_t>& /*bytes*/) const { return false; }
    // Takes those bytes back, after the data text.
    virtual void SetV50RecordBytes(const std::vector<uint8_t>& /*bytes*/) {}
    // The record's template byte.
    virtual uint8_t V50Template() const { return 0; }
    virtual void SetV50Template(uint8_t /*value*/) {}
};

} // namespace rz
