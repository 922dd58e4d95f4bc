#pragma once
// The windows that serve the hybrid transformer's data dialog: the table of
// typical values (shown on top, not modal, one group at a time), the
// advanced core settings (modal) and the sketches of windings, tank and
// cores.
#include "transformers/hybrid/XfmrDialog.h"

#include <QDialog>

#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QWidget;

namespace rz {

class TXFRM_TypicalForm : public QDialog {
public:
    explicit TXFRM_TypicalForm(QWidget* parent = nullptr);
    // Shows the group of data page 0..3 only.
    void ShowGroup(int page);
    QGroupBox *gbL, *gbR, *gbC, *gbIm;
    QTableWidget *sgLTypicalTable, *sgRTypicalTable, *sgCoreTypicalTable;
    QPlainTextEdit* Memo1;
};

class TXFMR_CoreSettingsForm : public QDialog {
public:
    explicit TXFMR_CoreSettingsForm(QWidget* parent = nullptr);
    // Shows the state modally (or through Modal when set); true on OK.
    bool Run(TXfmrCoreSettings& s);
    std::function<bool(TXFMR_CoreSettingsForm&)> Modal;
    // Help at its context number; unset: the button is disabled.
    std::function<void(int)> Help;
    void toWidgets(const TXfmrCoreSettings& s);
    void fromWidgets(TXfmrCoreSettings& s) const;

    QRadioButton *rgFrolich[2], *rgTypeL[3];
    QLineEdit *eNumPoints, *leLinf, *eZeroValue, *eDampingValue, *leCoreLossHyst;
    QSpinBox* cbNumN;
    QRadioButton *rbLaUnitsmH, *rbLaUnitsPU;
    QCheckBox *cbLaEstimate, *cbFinalSeg, *cbOmitZeroSeq, *cbRDampFinalSlope;
    QComboBox *cbCoreCurrent, *cbCoreFlux;
    QWidget *LaPanel, *DesignLaPanel;
    QLabel *lZeroUnit, *lDampUnit;

private:
    TXfmrCoreSettings* state_ = nullptr;
};

class TXFRM_ViewForm : public QDialog {
public:
    explicit TXFRM_ViewForm(QWidget* parent = nullptr);
    // Each picture visible as the logic's state says.
    void ShowPictures(const std::map<QString, bool>& visible);
    std::map<QString, QLabel*> Pictures;
};

// The sketch `name` ("iCSyl2" .. "iCoreSB") drawn at its size.
QPixmap XfmrSketch(const QString& name);
QStringList XfmrSketchNames();

} // namespace rz
