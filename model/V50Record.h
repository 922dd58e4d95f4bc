#pragma once
// Components whose data the version-5 object record (the form older program
// versions read) holds in a form of their own: a raw record as the data
// text, and values after the data values.
#include <QByteArray>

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
};

} // namespace rz
