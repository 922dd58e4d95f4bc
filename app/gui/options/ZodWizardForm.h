#pragma once
// "Zod setup Wizard": the engine settings on one dialog in six steps.
#include "app/shell/ZodWizard.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QWidget;

namespace rz {

class TSettings;
class UiServices;

class TZodWizardForm : public QDialog {
    Q_OBJECT
public:
    TZodWizardForm(UiServices& ui, TSettings& settings, QWidget* parent = nullptr);

    void SetValues(const ZodWizardValues& v);
    ZodWizardValues Values() const;
    // Apply, then the settings file, then where it went.
    void Save();
    void NewVariable();
    void EditVariable();
    void DeleteVariable();
    void UpdateVisibility();

    // Applies on OK; `circuitResultDir` is the active circuit's result
    // folder (null without a circuit window). True after OK.
    bool Run(QString* circuitResultDir);
    // OK and Save ask first when the engine named does not exist.
    void accept() override;

    QLineEdit* Solver = nullptr;
    // What is wrong with the engine named, in red; hidden when nothing is.
    QLabel* SolverNote = nullptr;
    QCheckBox* ULM = nullptr;
    QCheckBox* SetExternally = nullptr;
    QCheckBox* SameAsSolver = nullptr;
    QWidget* FolderPanel = nullptr;
    QLineEdit* Folder = nullptr;
    QCheckBox* SetVariables = nullptr;
    QTableWidget* Grid = nullptr;
    QCheckBox* Lis2Screen = nullptr;
    QCheckBox* ProgressZod = nullptr;
    QCheckBox* CaptureOutput = nullptr;
    QCheckBox* SameFolder = nullptr;
    QCheckBox* Hidden = nullptr;
    QCheckBox* DeleteTemp = nullptr;
    QCheckBox* AutoDetect = nullptr;
    QGroupBox* DetectBox = nullptr;
    QCheckBox* Detect[5] = {};
    QSpinBox* PerCore = nullptr;
    QLineEdit* Results = nullptr;
    QLineEdit* Plotter = nullptr;
    // The help of a context number; Help and F1 ask for 20214.
    std::function<void(int)> ShowHelp;
    static constexpr int kHelpContext = 20214;

private:
    void showSolverProblem();
    // False when the user keeps an engine that does not exist out.
    bool engineAccepted();

    UiServices& ui_;
    TSettings& settings_;
    QString* circuitResultDir_ = nullptr;
};

} // namespace rz
