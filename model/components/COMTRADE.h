#pragma once
// The COMTRADE recorder (kind 56), a MODELS component: the channel
// descriptions of a record, and the writer that turns the sample lines of a
// run into a COMTRADE record (1999, ASCII or binary) or a MAT file.
#include "model/components/Model.h"

#include <QChar>
#include <QString>

#include <ctime>
#include <vector>

namespace rz {

// One analog channel; a and b turn the recorded value x into a·x + b. Min,
// max and factor are the writer's and are not stored.
struct TAChannel {
    QString ch_id, ccbm, ch_unit;
    QChar ph;
    double a = 0, b = 0, skew = 0, min = 0, max = 0, prim = 0, sec = 0, factor = 0;
    bool PS = false;
};

struct TDChannel {
    QString ch_id, ccbm;
    QChar ph;
    bool NC = false;
};

// A record that cannot be written; the text names the file or the setting.
class EComtradeWriteError : public std::runtime_error {
public:
    explicit EComtradeWriteError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

class TRorazodCOMTRADE : public TCompClass<TRorazodCOMTRADE, TRorazodModel, ObjClass::COMTRADE> {
public:
    using TCompClass::TCompClass;

    QString StationName;
    QString FileName;
    int32_t DataFormat = 0; // 0 ASCII, 1 BINARY, 2 BINARY32, 3 FLOAT32 (2 and 3: MAT file)
    bool MergeFiles = false;
    double TimeMultiplier = 0;

    int AnalogCount() const { return int(analog_.size()); }
    int DigitalCount() const { return int(digital_.size()); }
    void SetAnalogCount(int n);
    void SetDigitalCount(int n);
    // 1-based; an empty channel outside 1..count.
    TAChannel GetAnalogChannel(int i) const;
    TDChannel GetDigitalChannel(int i) const;
    // Nothing for i <= 0; the table grows to i when needed.
    void SetAnalogChannel(int i, const TAChannel& c);
    void SetDigitalChannel(int i, const TDChannel& c);
    QString DataFormatName() const;
    QString ChannelPS(int i) const;

    // The record of `text` (one sample a line: time, analog values, digital
    // values, comma-separated) in `folder`, named by FileName's stem and the
    // run number when it is not 0. Every file goes through a temporary name:
    // on failure nothing of this call is left and EComtradeWriteError names
    // the file. An empty stem or a sampling rate (data 1) that is not a
    // positive number raises it before anything is written. `now` 0 takes
    // the clock. Returns the files written.
    QStringList WriteFiles(const QString& folder, const QByteArray& text, int runNo, double lineFrequency,
                           std::time_t now = 0, int nowMilliseconds = 0);

    bool EditData() override { return RunCompDialog(*this, CompDialog::ComtradeData); }
    void Assign(const TRorazodObject& source, bool deep = false) override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    void WriteXML(QXmlStreamWriter& w) const override;
    void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report) override;

private:
    std::vector<TAChannel> analog_;
    std::vector<TDChannel> digital_;
};

} // namespace rz
