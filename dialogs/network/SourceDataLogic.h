#pragma once
// The source dialogs: every source of kind 5 with its type, AC settings and
// surge fitting, chosen by the support name, and the harmonic source of
// kind 34 with its table of (F/n, amplitude, angle) triples.
#include "dialogs/compdata/CompDataLogic.h"
#include "dialogs/network/NetworkServices.h"

#include <QStringList>
#include <array>

namespace rz {

class SourceDataFormLogic : public CompDataFormLogic {
public:
    SourceDataFormLogic(UiServices& ui, CompDataServices services, SurgeFitter* fitter)
        : CompDataFormLogic(ui, std::move(services)), fitter_(fitter)
    {
    }

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;
    void LoadData() override;
    bool OkClick() override;

    // The data items shown for the support name and the phase choice.
    void SelectSourceData();

    void SourceTypeClick(int index);
    void AngleUnitClick(int index);
    void PhasesClick(int index);
    void AmplitudeClick(int index) { AmplitudeIndex = index; }
    void GroundingClick(int index);
    // Before the characteristic page shows ("SOUR_1" only).
    void PageChanging();

    static const QStringList& TypeItems();
    static const QStringList& AngleUnitItems();
    static const QStringList& PhaseItems();
    static const QStringList& AmplitudeItems();
    static const QStringList& GroundingItems();
    static const QStringList& FittingItems();

    bool IsAC() const;
    bool IsSurge() const;
    bool IsPlain() const;  // "AC1PHUG", "DC1PHUG", "CTRL_VOLT"

    bool PanelVisible = false;
    bool TypeVisible = false;
    int TypeIndex = 1;  // "Voltage"
    bool ACVisible = false;
    int AngleUnitIndex = 0;
    int PhasesIndex = 0;
    int AmplitudeIndex = 0;
    int GroundingIndex = 0;
    bool FittingVisible = false;
    int FittingIndex = 0;

private:
    SurgeFitter* fitter_;
};

class HFSSourceDataFormLogic : public CompDataFormLogic {
public:
    using CompDataFormLogic::CompDataFormLogic;

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;
    void LoadData() override;
    bool StoreData() override;
    QString DataCopyClick() override;
    void DataPasteSequenceClick(const QString& clipboard) override;
    int GridKeyDown(bool nodeGrid, GridKey key, bool shift, bool ctrl, bool alt, bool& replaced) override;

    static const QStringList& Headers();

    int TypeIndex = 1;
    // The table, the empty row at the end included.
    std::vector<std::array<QString, 3>> Triples;
};

} // namespace rz
