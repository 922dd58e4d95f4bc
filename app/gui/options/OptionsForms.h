#pragma once
// The program options dialog ("Rorazod Options"), the view options dialog
// (of the active circuit, or of new circuits) and the about box.
#include "app/shell/OptionsSnapshot.h"
#include "model/ProjectHeader.h"

#include <QDialog>
#include <QFont>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace rz {

class TSettings;
class UiServices;

// A set of view options as the view options dialog edits it.
struct ViewOptionFields {
    bool pNameOn = false, pLabelOn = false, pCompOn = false, pConnOn = false, pShapeOn = false, pTextOn = false,
         pPictOn = false, pProbeOn = false, pGridOn = false;
    bool pDragInfo = false, pNoData_Warning = false, pBranchOutOn = false, pCircuitLocked = false;
    int pZoomSize = 100, pNodeSize = 100, pWorldScale = 100;
    TPSColors pPSColors{};
    QFont pFont;
};

// What the view options dialog asks of the program in circuit mode.
struct ViewOptionsHooks {
    // The options into the active circuit window, or into every one.
    std::function<void(const ViewOptionFields&, bool updated)> ApplyToActive;
    std::function<void(const ViewOptionFields&)> ApplyToAll;
};

class TViewOptionsForm : public QDialog {
    Q_OBJECT
public:
    TViewOptionsForm(TSettings& settings, QWidget* parent = nullptr);

    // Circuit mode, on the active circuit's options (`current`); nothing
    // when `current` is null (no circuit window).
    void EditViewOptions(const ViewOptionFields* current, ViewOptionsHooks hooks);
    // Defaults mode: the options of new circuits; true when changed (and
    // confirmed with OK).
    bool GlobalViewOptions();

    void FieldsToControls();
    void ControlsToFields();
    void Apply();
    void ApplyAll();

    // The help of a context number; "&Help" and F1 ask for 20305.
    std::function<void(int)> ShowHelp;
    static constexpr int kHelpContext = 20305;

    ViewOptionFields Fields;
    bool Updated = false;
    bool Changed = false;

    QCheckBox* NameOn = nullptr;
    QCheckBox* DragInfo = nullptr;
    QCheckBox* NoDataWarning = nullptr;
    QCheckBox* BranchOut = nullptr;
    QCheckBox* GridOn = nullptr;
    QCheckBox* Locked = nullptr;
    QComboBox* Zoom = nullptr;
    QComboBox* NodeSize = nullptr;
    QComboBox* WorldScale = nullptr;
    QTableWidget* Bands = nullptr;
    QCheckBox* CompOn = nullptr;
    QCheckBox* ConnOn = nullptr;
    QCheckBox* TextOn = nullptr;
    QCheckBox* PictOn = nullptr;
    QCheckBox* ShapeOn = nullptr;
    QCheckBox* ProbeOn = nullptr;
    QCheckBox* LabelOn = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* ApplyButton = nullptr;
    QPushButton* ApplyAllButton = nullptr;

private:
    void changed();
    void fillBandColour(int row);

    TSettings& settings_;
    ViewOptionsHooks hooks_;
};

// What the options dialog's Apply does beyond the settings.
// F1 on a form calls `ask`.
void AddHelpKey(QWidget* form, std::function<void()> ask);

struct ToolsOptionsHooks {
    // Background colour or default view options changed: every circuit
    // window and the map take the colour and repaint; `clearUnopened` when
    // the red marks of unopened components go.
    std::function<void(bool clearUnopened)> RecolourCircuits;
    std::function<void()> ApplyAutoSaveTimer;
    // The simulation defaults dialog; true when something changed.
    std::function<bool()> EditGlobalSettings;
};

class TToolsOptionsForm : public QDialog {
    Q_OBJECT
public:
    TToolsOptionsForm(UiServices& ui, TSettings& settings, ToolsOptionsHooks hooks, QWidget* parent = nullptr);

    // Shows the dialog: OK applies (when Apply is enabled); any other close
    // puts the snapshot back.
    void EditIniOptions();
    // The parts of EditIniOptions, for tests.
    void Prepare();
    void Finish(bool ok);

    void SettingsToDialog();
    void DialogToSettings();
    void TakeSnapshot();
    void RestoreSnapshot();
    void Apply();
    void Save();
    void Load();
    void EditDefaultViewOptions();

    // The background as the colour box shows it.
    void SetBackground(uint32_t colour);

    QTabWidget* Pages = nullptr;
    QCheckBox* AutoSave = nullptr;
    QLineEdit* AutoSaveTime = nullptr;
    QSpinBox* AutoSaveUpDown = nullptr;
    QCheckBox* BackupFile = nullptr;
    QCheckBox* SaveToolbar = nullptr;
    QCheckBox* SaveSidebar = nullptr;
    QCheckBox* SaveStatusBar = nullptr;
    QCheckBox* SaveOnExit = nullptr;
    QLineEdit* Buffers = nullptr;
    QSpinBox* BuffersUpDown = nullptr;
    QPushButton* BackColour = nullptr;
    QComboBox* Skin = nullptr;
    QLineEdit* EditorProg = nullptr;
    QLineEdit* ZodCmd = nullptr;
    QLineEdit* PlotCmd = nullptr;
    QLineEdit* KelsmorCmd = nullptr;
    QCheckBox* Zebhidden = nullptr;
    QCheckBox* ULMFMAvail = nullptr;
    QLineEdit* Folders[10] = {};
    QCheckBox* ResInPrj = nullptr;
    QLineEdit* USPPrefix = nullptr;
    QLineEdit* LCCPrefix = nullptr;
    QCheckBox* DelTempZod = nullptr;
    QCheckBox* DelResExit = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* ApplyButton = nullptr;

    // The help of a context number: "&Help" asks for the active page's
    // (21001 onwards), F1 for the dialog's own.
    std::function<void(int)> ShowHelp;
    static constexpr int kHelpContext = 210;
    int PageHelpContext() const;

    bool ViewChanged = false;
    const TOptionsSnapshot& Snapshot() const { return snapshot_; }

private:
    QString* folderSetting(int i);
    void browseProgram(QLineEdit* edit);
    void enableApply() ;

    UiServices& ui_;
    TSettings& settings_;
    ToolsOptionsHooks hooks_;
    TOptionsSnapshot snapshot_;
    uint32_t back_ = 0;
};

// "About Rorazod".
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    QString VersionText() const;
    // F1 asks for help context 101.
    std::function<void(int)> ShowHelp;
    static constexpr int kHelpContext = 101;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* version_ = nullptr;
};

// The style names the "Skin:" list offers: the program's own look and Qt's.
QStringList SkinNames();

} // namespace rz
