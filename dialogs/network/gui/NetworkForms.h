/*
 * Declares Qt dialogs that hold widgets, while state and rules live in the logic classes of the
 * included headers. ShowState and ReadState are the two directions of one round trip, logic to
 * widgets and widgets to logic. The component forms derive from TCompDataForm and reach their own
 * logic by casting what its Logic() returns; the probe and PI-import dialogs are plain QDialogs
 * that own their logic by value. The raw widget pointers are public, so code outside a form, such
 * as a test's `modal` function, can drive the open dialog.
 */
#pragma once
// The forms of the source, harmonic-source, probe, line/cable reference,
// line and PI-import, statistic-switch, three-phase line and bus dialogs.
// Each shows its logic object's state and forwards the user's actions.
#include "dialogs/compdata/gui/CompDataForm.h"
#include "dialogs/network/LccRefLogic.h"
#include "dialogs/network/Line3Bus3Logic.h"
#include "dialogs/network/LineDataLogic.h"
#include "dialogs/network/ProbeLogic.h"
#include "dialogs/network/SourceDataLogic.h"
#include "dialogs/network/StatSystLogic.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// Pointers need no more than these names. A source file that calls into the widgets has to include
// their Qt headers itself, as ProbeForm.cpp does.
class QButtonGroup;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;

namespace rz {

// Used by reference alone here, so the model's header stays out of this one.
class TRorazodProbe;

// A radio group: a titled box of exclusive buttons with an index.
class RadioGroup {
public:
    // There is no default constructor, so a form with a RadioGroup member has to build it in its
    // constructor's initialiser list, in the order the members are declared.
    RadioGroup(const char* name, const QString& title, const QStringList& items, QWidget* parent);
    int Index() const;
    void SetIndex(int index);
    // Clicks by the user (not SetIndex) reach `handler`.
    void OnClick(QObject* context, std::function<void(int)> handler);
    // Plain pointers: copying a RadioGroup copies them, and both copies then drive the same
    // buttons.
    QGroupBox* Box;
    QButtonGroup* Group;
};

class TSourceDataForm : public TCompDataForm {
public:
    static constexpr int kACHelpContext = 2040409;
    TSourceDataForm(UiServices& ui, CompDataServices services, SurgeFitter* fitter, QWidget* parent);
    // The cast is unchecked. It holds only while the logic object behind this form really is a
    // SourceDataFormLogic; another type would be undefined behaviour. The matching accessors of
    // the forms below rest on the same rule.
    SourceDataFormLogic& Source() { return static_cast<SourceDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;
    void PageChanging() override;

    // Declared ahead of the groups, so it can already be set when they are built and serve as
    // their parent. Moving it below them would hand them an unset pointer.
    QGroupBox* SourcePanel;
    RadioGroup SourceType;
    RadioGroup rgACAngleUnit;
    RadioGroup rgACPhases;
    RadioGroup rgACAmplitude;
    RadioGroup rgACGrounding;
    RadioGroup rgLightningFitting;
};

class THFS_SourceDataForm : public TCompDataForm {
public:
    THFS_SourceDataForm(UiServices& ui, CompDataServices services, QWidget* parent);
    HFSSourceDataFormLogic& Harmonic() { return static_cast<HFSSourceDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;
    void DataPasteSequenceClick() override;

    RadioGroup SourceType;

protected:
    // Qt calls this just for objects on which this form was installed as event filter. Returning
    // true swallows the event, false lets it go on to `watched`.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showTable();
};

// Serves voltage and current probes with one set of widgets; current() tells which of the two is
// on show.
class TProbeForm : public QDialog {
public:
    TProbeForm(UiServices& ui, QWidget* parent);
    // `modal` replaces exec() (tests drive the open dialog).
    bool InputProbe(TRorazodProbe& probe, const std::function<bool(TProbeForm&)>& modal = {});
    ProbeFormLogic& Logic() { return logic_; }
    void ReadState();
    void ShowState();
    void OkButtonClick();
    // Copy menu of grid 0 voltage, 1 current, 2 power.
    void CopyClick(int grid, bool all);

    QListWidget* clPhaseSelect;
    // The edit and the spin box stand for one number. ReadState takes it from the edit, so a new
    // value from the spin box has to be copied there first.
    QLineEdit* eNumPhases;
    QSpinBox* NumPhasesUpDn;
    QCheckBox* cbLag;
    QLabel* lFrom;
    // Shown but not read back: ReadState leaves both node names alone.
    QLineEdit* leProbeNodeNameF;
    QLabel* lTo;
    QLineEdit* leProbeNodeNameT;
    QCheckBox* cbHide;
    QLineEdit* eHide;
    QCheckBox* cbCurrentNode;
    QGroupBox* gbSS;
    // Shared by both modes: ticks SSIChecked for a current probe and SSVChecked for a voltage one.
    QCheckBox* cbSS;
    QLineEdit* leScale;
    QLineEdit* leFreq;
    QLineEdit* leTime;
    QTabWidget* pcGrids;
    std::array<QTableWidget*, 3> sgGrids;  // voltage, current, power
    QCheckBox* cbVoltOnScreen;
    QComboBox* cbCurrOnScreen;
    // This list and cbShow change their items with the mode, so an index means something only
    // together with current().
    QComboBox* cbFormat;
    QComboBox* cbPowFormat;
    QComboBox* cbShow;
    QComboBox* cbPowShow;
    QSpinBox* seFontSize;
    QSpinBox* sePrecision;
    QCheckBox* cbTimeInfo;
    QPushButton* OkButton;
    QPushButton* HelpButton;

private:
    bool current() const;
    ProbeFormLogic logic_;
    // Above zero while ShowState writes to the widgets, which tells handlers that a signal does
    // not come from the user. As a counter it also survives nested calls.
    int updating_ = 0;
};

class TLCCrefDataForm : public TCompDataForm {
public:
    TLCCrefDataForm(UiServices& ui, CompDataServices services, const LccLink* link, QWidget* parent);
    LccRefDataFormLogic& Ref() { return static_cast<LccRefDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;

    QGroupBox* LCC_Group;
    QComboBox* LCC_Template;
    QCheckBox* LCC_SinglePhase;
    QCheckBox* cbLengthInIcon;
    QCheckBox* cbEmbed;
    QLineEdit* LCC_UseAS;
    QLabel* lUseAs;
    QCheckBox* cbInheritFreq;
    QCheckBox* cbInheritRho;
};

class TLineDataForm : public TCompDataForm {
public:
    TLineDataForm(UiServices& ui, CompDataServices services, QWidget* parent);
    LineDataFormLogic& Line() { return static_cast<LineDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;
    void ImportBtnClick();
    // Replaces exec() of the import dialog in tests.
    std::function<bool(class TImportLINEPI_NForm&)> ImportModal;

    QGroupBox* LinesGroup;
    QLineEdit* eLength;
    QLabel* lLengthUnit;
    QLabel* lOutput;
    QComboBox* cbOutput;
    RadioGroup rgILINE;
    RadioGroup rgConductance;
    QGroupBox* PIGroup;
    QPushButton* ImportBtn;
    QCheckBox* cbLengthInIcon;
    QCheckBox* cbSinglePhase;
    QTableWidget* sgPI;
};

// TLineDataForm already names this class in ImportModal; a reference to a class not yet defined is
// enough there.
class TImportLINEPI_NForm : public QDialog {
public:
    TImportLINEPI_NForm(UiServices& ui, QWidget* parent);
    // Shows the dialog on the component's matrix; OK writes it back.
    void ShowFile(TRorazodComp& comp, const std::function<bool(TImportLINEPI_NForm&)>& modal = {});
    LinePIImportLogic& Logic() { return logic_; }
    void ReadState();
    void ShowState();
    void OpenBtnClick();
    void ImportBtnClick();

    QPlainTextEdit* Memo;
    QTableWidget* sgImport;
    QComboBox* cbFormat;
    QComboBox* cbDelimiter;
    QLineEdit* eWidth;
    QSpinBox* seGutter;
    QSpinBox* seHeader;
    QSpinBox* sePhases;
    QSpinBox* seFromCol;
    QComboBox* cbImportType;
    QLineEdit* eMultiply;
    QLabel* lUnit;
    QPushButton* OpenBtn;
    QPushButton* ImportBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    double Xopt = 0, Copt = 0;
    QString ResultDir;

private:
    // Lives inside the dialog, so a reference from Logic() must not outlast it.
    LinePIImportLogic logic_;
};

class TStatSystDataForm : public TCompDataForm {
public:
    TStatSystDataForm(UiServices& ui, CompDataServices services, QWidget* parent);
    static constexpr int kHelpContext = 2040405;
    StatSystDataFormLogic& Switch() { return static_cast<StatSystDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;

    QGroupBox* StatPanel;
    QComboBox* cbStatType;
    QLineEdit* eT;
    QLineEdit* eDev;
    QLabel* lIe;
    QLineEdit* eIe;
    // Built after StatPanel and before SystPanel in declaration order, so SystPanel cannot be used
    // yet while this group is constructed.
    RadioGroup rgDistribution;
    RadioGroup rgOpenClose;
    QGroupBox* SystPanel;
    QComboBox* cbSystType;
    QLabel* lTime;
    QLineEdit* eTime;
    QLabel* lInct;
    QLineEdit* eInct;
    QLabel* lNstep;
    QLineEdit* eNstep;
    QComboBox* cbOutput;
};

class TLine3DataForm : public TCompDataForm {
public:
    TLine3DataForm(UiServices& ui, CompDataServices services, QWidget* parent);
    Line3DataFormLogic& Line3() { return static_cast<Line3DataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;
    // A refused OK puts the user on the value to mend.
    void OkClick() override;

    QTabWidget* pcLine3;
    QLineEdit* eLength;
    QComboBox* cbType;
    QComboBox* cbParams;
    QLineEdit* eVoltage;
    QLabel* Swatch;
    struct EndControls {
        QCheckBox* NoCB;
        std::array<QLineEdit*, 3> CB;
        QCheckBox* NoCT;
        std::array<QLineEdit*, 5> CT;
        QCheckBox* Current;
        QCheckBox* Power;
        // A pointer, since a RadioGroup held by value would keep the array of two EndControls from
        // being default-initialised.
        RadioGroup* Seq;
    };
    std::array<EndControls, 2> Ends;
    QComboBox* cbFault;
    std::array<QLineEdit*, 4> eFault;
    QComboBox* cbOutput;
    QLineEdit* eScaleI;
    QLineEdit* eScaleS;
    QSpinBox* seFontSize;
    QSpinBox* sePrecision;

private:
    // Owns its radio groups. Each sits in its own allocation, so a plain pointer to one, of the
    // kind EndControls::Seq holds, stays valid when the vector grows.
    std::vector<std::unique_ptr<RadioGroup>> seqs_;
};

class TBus3DataForm : public TCompDataForm {
public:
    TBus3DataForm(UiServices& ui, CompDataServices services, QWidget* parent);
    Bus3DataFormLogic& Bus() { return static_cast<Bus3DataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;
    // A refused OK puts the user on the value to mend.
    void OkClick() override;

    QGroupBox* PQGroup;
    QCheckBox* cbOnScreen;
    QCheckBox* cbUser;
    QLineEdit* ePQ;
    QLabel* lFontSize;
    QSpinBox* seFontSize;
    QCheckBox* cbPSColor;
    QLabel* Swatch;
    // Needs its arguments in the constructor's initialiser list, unlike the pointers above, which
    // may be set in the body.
    RadioGroup rgNodeClick;
};

// The swatch's look for a colour.
QString SwatchStyle(const QColor& c);

} // namespace rz
