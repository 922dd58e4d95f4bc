#pragma once
// The windows of a line/cable model's check: "Verify Data", where the user
// chooses the case and its settings, "Line Model Frequency Scan results",
// the short-circuit impedances of model and exact line over frequency, and
// "Power Frequency results", the sequence impedances, charging powers and
// transfer impedances with their report.
#include "linecable/engine/VerifyCases.h"
#include "linecable/engine/VerifyResults.h"

#include <QDialog>
#include <QGroupBox>

#include <functional>
#include <vector>

class QButtonGroup;
class QChart;
class QChartView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QVBoxLayout;
class QLineSeries;

namespace rz {

class TRorazodLCC;
class TVerify;
class UiServices;

// A radio group of items, one column.
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString& title, const QStringList& items, QWidget* parent);
    int ItemIndex() const;
    void SetItemIndex(int i);
    int Count() const { return int(buttons_.size()); }
    QStringList Items() const;
    void SetItems(const QStringList& items);
    QRadioButton* Button(int i) const { return buttons_.at(size_t(i)); }
    std::function<void()> OnClick;

private:
    QVBoxLayout* layout_;
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
};

class TVerifyDataForm : public QDialog, public TVerifyDataView {
public:
    TVerifyDataForm(TVerify& verify, TRorazodLCC& lcc, UiServices& ui, QWidget* owner = nullptr);
    TVerify& vVerify;
    TRorazodLCC& FLCC;

    TRadioGroup* VerifyKind;
    QGroupBox* LMFS_Panel;
    QLineEdit *MinFreqEdit, *MaxFreqEdit, *PtsDecEdit;
    QCheckBox* ViewOldBoxLMFS;
    QGroupBox* PFC_Panel;
    QLineEdit *PowFreqEdit, *VoltageEdit;
    QCheckBox *ViewOldBoxPFC, *cbEmbed;
    QTableWidget* CircuitStringGrid;
    QPushButton *OkBtn, *CancelBtn;

    void FormShow();
    void VerifyKindClicked();
    void ViewOldBoxLMFSClick();
    void ViewOldBoxPFCClick();
    void OkBtnClick();

    // --- TVerifyDataView ---
    bool Execute() override;
    TVerifyDataInput Input() const override;
    bool Embed() const override;

private:
    UiServices& ui_;
};

class TVerifyForm : public QDialog {
public:
    TVerifyForm(int nph, QWidget* owner = nullptr);
    int PHeight = 0;
    uint8_t NPH = 0;
    QChart* Chart;
    QChartView* ChartView;
    TRadioGroup* ImpedanceGrp;
    TRadioGroup* PhaseGrp;
    QPushButton *DoneBtn, *CopyBtn;

    void CreateSeries();
    void ClearSeries();
    void AddPoint(int mode, int phase, double exact, double model, double freq);
    // The listing's points into the series; false after the error box.
    bool ReadListing(const QString& lisName, int nph, UiServices& ui);
    // The same for the listing of the phases `phases` (the section's phase
    // numbers, which the phase buttons then show).
    bool ReadListing(const QString& lisName, const std::vector<int>& phases, UiServices& ui);
    void FormShow();
    void SelectClick();
    void CopyBtnClick();
    // Series 2i ("Model") and 2i + 1 ("Exact") of group g belong to phase i + 1.
    QLineSeries* Series(int group, int index) const;

private:
    std::vector<QLineSeries*> groups_[3];
    std::vector<int> phaseNumbers_;
};

// Reads the scan listing into the window and shows it modally; false when
// the reading failed (the window is then not shown).
bool ShowScanResults(QWidget* owner, const QString& lisName, int nph, UiServices& ui);
// The same for the listing of the section's phases `phases`.
bool ShowScanResults(QWidget* owner, const QString& lisName, const std::vector<int>& phases, UiServices& ui);

class TVerifyPFForm : public QDialog {
public:
    TVerifyPFForm(const TVerify& verify, const QString& fName, UiServices& ui, QWidget* owner = nullptr);
    TPowerFreqResults Results;
    QGroupBox* gbSequence;
    QTableWidget* PosZeroStringGrid;
    QLabel *lVolt, *lFreq;
    QGroupBox* gbMutual;
    QTableWidget* MutualStringGrid;
    QPushButton *OKButton, *ReportButton, *HelpButton;
    // Shows the help topic of the window; nothing when not set.
    std::function<void()> ShowHelp;

    bool ReadListing();
    void VerifyPFShow();
    void ReportButtonClick();

private:
    UiServices& ui_;
};

// Reads the power-frequency listing and, when that succeeds, shows the
// results modally; the reading's result.
bool ShowPowerFrequencyResults(const QString& lisName, const TVerify& verify, UiServices& ui, QWidget* owner = nullptr);

} // namespace rz
