#pragma once
// "Comtrade": the data dialog of the recorder component without its widgets.
// Beside the common attributes it shows the record's file settings and two
// channel tables, analog and digital, one row a channel; the tables are
// resized from data 2 and 3 when the user leaves the "Attributes" page. It is
// the MODELS dialog (name, source, protection, record list) whose View button
// plots the samples captured in the last run, one series a channel.
#include "dialogs/models/ModelDataLogic.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace rz {

class TRorazodCOMTRADE;

class ComtradeDataFormLogic : public ModelDataFormLogic {
public:
    static constexpr int kAnalogCols = 10;
    static constexpr int kDigitalCols = 4;
    static constexpr int kStationLength = 64;
    // More channels than this are not shown (a data value may hold anything).
    static constexpr int kMaxChannels = 3000;

    using ModelDataFormLogic::ModelDataFormLogic;

    static const QStringList& AnalogHeader();
    static const QStringList& DigitalHeader();
    static const QStringList& FileTypeItems();

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;

    // The page is about to change from `from` (0 "Attributes"); false keeps
    // the page. Leaving "Attributes" refreshes the tables from the data.
    bool PageChanging(int from);
    void UpdateAnalogBtnClick();
    void UpdateDigitalBtnClick();
    // The rows of a visible table as clipboard text; empty when hidden.
    QString CopyAnalogBtnClick() const;
    QString CopyDigitalBtnClick() const;
    void PasteAnalogBtnClick(const QString& clipboard);
    void PasteDigitalBtnClick(const QString& clipboard);
    // Plots the captured samples in the chart window, each analog channel
    // as a·x + b of its table row; a line too short for the channels gives
    // an error box and no chart.
    void ModelWriteViewBtnClick() override;

    bool IsThreePhase() const { return KindKey == QLatin1String("COMTRADE"); }
    // The channel counts the data ask for.
    int AnalogCountOfData() const;
    int DigitalCountOfData() const;

    // --- what the controls show ---
    std::vector<QStringList> AnalogRows;   // channel r at index r - 1
    std::vector<QStringList> DigitalRows;
    bool AnalogVisible = false;
    bool DigitalVisible = false;
    bool UpdateVisible = false;
    QString StationText;
    int FileTypeIndex = 0;
    QString FileNameText;
    bool MergeChecked = false;
    QString TimeMultiplierEdit;

private:
    TRorazodCOMTRADE& Rec() const;
    QString nodeId(int node, int phase) const;
    QString unitOfNode(int node) const;
};

} // namespace rz
