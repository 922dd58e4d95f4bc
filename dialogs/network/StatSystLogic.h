#pragma once
// The dialog of statistic (kind 29) and systematic (kind 28) switches: the
// switch type, the times, the distribution and opening or closing, with the
// reference nodes of a slave; a master with a linear distribution brings
// the other free statistic switches of the circuit along.
#include "dialogs/compdata/CompDataLogic.h"

#include <QStringList>

namespace rz {

class StatSystDataFormLogic : public CompDataFormLogic {
public:
    using CompDataFormLogic::CompDataFormLogic;

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;

    // The "Switch type:" combo of either panel.
    void SwitchTypeChange(int index);
    void OpenCloseClick(int index);

    static const QStringList& TypeItems();
    static const QStringList& OutputItems();
    // The distribution list for a switch type: "Linear" only for a master.
    static QStringList DistributionItems(int type);
    // Free switches: kind 29, not a slave, with or without a linear distribution.
    static bool NonLinearFree(const TRorazodComp* c);
    static bool LinearFree(const TRorazodComp* c);

    bool Statistic() const;

    bool StatPanelVisible = false;
    bool SystPanelVisible = false;
    int TypeIndex = 0;
    QString TText, DevText, IeText;       // statistic: items 2, 3, 4
    bool IeVisible = true;
    bool DistributionEnabled = true;
    QStringList Distributions;
    int DistributionIndex = 0;
    int OpenCloseIndex = 0;
    QString TimeText, InctText, NstepText;  // systematic: items 2, 3, 4
    QString TimeLabel;
    bool IncrementVisible = true;
    int OutputIndex = 0;

private:
    void adjust();
    void setReferenceNodes();
    bool force();
    int idist() const;
    int itest() const;
};

} // namespace rz
