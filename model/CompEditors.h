#pragma once
// The editors of component data: the general data dialog, the dialog of
// each component kind that has its own, and the dialog windows the component
// classes open by name. The program registers its dialogs, tests register
// fakes. The data dialogs work on a copy; the component takes the copy's
// content only when the dialog confirms.
#include <functional>
#include <map>
#include <memory>

namespace rz {

class TRorazodComp;

// The dialog windows of the component classes.
enum class CompDialog {
    BranchData, LineData, StatSystData, SourceData, HFSSourceData, UMData, TorvaneIData, TACSData,
    SatTrafoData, DiodeNData, USPData, AdditionalData, Line3Data, Bus3Data, SMData, ModelData, Type94Data,
    ComtradeData,
    // The three-phase objects' dialog edits the object itself; the multimass
    // dialog has an entry of its own but works on a copy.
    ThreePhase, MultiMass,
    // The probe dialog has its own entry too, but works on a copy.
    Probe,
};

// True for the dialogs that edit the component in place rather than a copy.
bool EditsInPlace(CompDialog d);

// One dialog window, made for one call and freed after it.
class CompDialogWindow {
public:
    virtual ~CompDialogWindow() = default;
    // True when the user confirmed.
    virtual bool Run(TRorazodComp& comp) = 0;
};

class CompEditors {
public:
    // Edits the copy in place; true when the user confirmed.
    using Editor = std::function<bool(TRorazodComp& copy)>;
    using DialogMaker = std::function<std::unique_ptr<CompDialogWindow>()>;

    // The dialog of one component kind.
    void Register(int kind, Editor editor) { byKind_[kind] = std::move(editor); }
    // The general component data dialog, for kinds without their own.
    void RegisterGeneral(Editor editor) { general_ = std::move(editor); }
    // A class's own dialog window.
    void RegisterDialog(CompDialog d, DialogMaker maker) { dialogs_[d] = std::move(maker); }
    void Clear();

    // Shows the editor for the component's kind on a copy; on confirmation
    // the copy is assigned back and the result is true; otherwise the
    // component stays as it was. False at once without a component or when
    // no editor is registered.
    bool EditComp(TRorazodComp* comp) const;
    // Makes the dialog window, runs it (on a copy unless it edits in place)
    // and frees it, also when it throws; the exception passes on. False when
    // no such dialog is registered.
    bool RunDialog(CompDialog d, TRorazodComp& comp) const;
    // The component whose copy a dialog edits now; null between dialogs.
    TRorazodComp* Opened() const { return opened_; }

private:
    bool editCopy(TRorazodComp& comp, const Editor& edit) const;

    mutable TRorazodComp* opened_ = nullptr;
    std::map<int, Editor> byKind_;
    Editor general_;
    std::map<CompDialog, DialogMaker> dialogs_;
};

} // namespace rz
