#pragma once
// The windows the program makes once, right after the main window, and
// keeps until it ends; the rest of the program reaches them here. Windows
// not in the program yet are null.
#include <memory>

namespace rz {

class MainWindow;
class TMapForm;
class TSpyform;
class TRandomGenerator;
class TOptimizationForm;
class TViewDiagramForm;
class TChartForm;
class TOutputForm;
class TScriptEditorForm;
class TMemoEditorForm;
class TVectorForm;
class THelpForm;
class TModelEditorForm;

struct ProgramWindows {
    MainWindow* Main = nullptr;
    TMapForm* Map = nullptr;  // the overview map
    TMemoEditorForm* TextEditor = nullptr;  // the shared text editor
    TVectorForm* VectorEditor = nullptr;    // the vector icon editor
    TSpyform* Spy = nullptr;  // the sparsity-pattern view
    TRandomGenerator* Random = nullptr;          // the program's generator, seeded from the clock
    TOptimizationForm* Optimization = nullptr;   // optimisation by repeated simulation
    TViewDiagramForm* ViewDiagram = nullptr;     // the block-diagram viewer
    TChartForm* Chart = nullptr;                 // the shared modal chart window
    TOutputForm* Output = nullptr;               // the Output Manager
    TScriptEditorForm* ScriptEditor = nullptr;   // the Variables editor
    THelpForm* Help = nullptr;                   // the help viewer and editor
    TModelEditorForm* ModelEditor = nullptr;     // the MODELS editor
};

// The program's one set.
ProgramWindows& Singletons();

// Gives the vector icon editor the circuits' background setting and the
// program's colour dialog.
void WireVectorEditor(TVectorForm& form, MainWindow& main);

// Makes the windows after the main window, in their fixed order, and frees
// them when it goes.
class SingletonWindows {
public:
    explicit SingletonWindows(MainWindow& main);
    ~SingletonWindows();
    SingletonWindows(const SingletonWindows&) = delete;
    SingletonWindows& operator=(const SingletonWindows&) = delete;

private:
    std::unique_ptr<TMapForm> map_;
    std::unique_ptr<TMemoEditorForm> textEditor_;
    std::unique_ptr<TVectorForm> vectorEditor_;
    std::unique_ptr<TSpyform> spy_;
    std::unique_ptr<TRandomGenerator> random_;
    std::unique_ptr<TOptimizationForm> optimization_;
    std::unique_ptr<TViewDiagramForm> viewDiagram_;
    std::unique_ptr<TChartForm> chart_;
    std::unique_ptr<TOutputForm> output_;
    std::unique_ptr<TScriptEditorForm> scriptEditor_;
    std::unique_ptr<THelpForm> help_;
    std::unique_ptr<TModelEditorForm> modelEditor_;
};

} // namespace rz
