#pragma once
// The actions of the line/cable data dialog's buttons, without widgets: OK
// (the recalculation question, the name checks and the template's
// propagation to its references), Run, Verify, View, Import and Export of
// ".qlc" files, the definitions editor and Help. They act on the dialog's
// working copy; the component being edited only serves for comparison and
// for finding its own circuit (result folder, Variables, questions, other
// components). The window fills in the control values before an action,
// reads back the ones an action changes, and gives what needs a window or
// another part of the program through hooks.
#include "linecable/params/SectionChecks.h"
#include "services/ScriptedUiServices.h"

#include <QString>

#include <functional>

namespace rz {

class TRorazodLCC;
class TRorazodCustomList;
class TVariables;

// The values of the dialog's controls the actions read; ObjectName and
// LastCPos are also written back.
struct TLccDialogFields {
    QString ObjectName;          // eObjectName
    bool Template = false;       // cbTemplate
    bool Embed = false;          // cbEmbed
    bool InternalCalculation = false;
    bool LengthInIcon = false;
    QString Comment;             // CommentEdit
    QString Label;               // LabelEdit
    QString Order;               // OrderEdit
    bool Hide = false;           // cbHide
    QString HideText;            // eHide
    bool SinglePhase = false;    // cbSinglePhase
    // "Matrix Import" is the selected system type.
    bool MatrixImportSelected = false;
    // The cable panel is shown, with cable LastCPos (1-based) in it.
    bool CablePanelShown = false;
    int LastCPos = 1;
};

// What the verification reported: its kind (0 frequency scan, 1 power
// frequency) and the number of phases with a circuit number.
struct TLccVerifyOutcome {
    int Kind = 0;
    int Phases = 0;
};

// What the window gives the actions. Unset hooks do nothing (a page check
// passes, the verification is not available).
struct TLccDialogHooks {
    // Stores and checks the pages; false refuses the action (the page has
    // shown its own message).
    std::function<bool()> ValidateCurrentPage;
    std::function<void()> StoreNodeNames;
    // After an import: every control from the working copy, the Model page
    // active.
    std::function<void()> LoadAllControls;
    std::function<void()> ShowModelPage;
    // The caption and name box after the name changed.
    std::function<void(const QString& name)> UpdateCaption;
    // Sets the cable-number control without storing or loading a cable.
    std::function<void(int cable)> SetCableNumber;
    // The verification dialog on the working copy and the library file;
    // false when it was cancelled or failed.
    std::function<bool(TRorazodLCC& lcc, const QString& libFile, TLccVerifyOutcome& outcome)> VerifyModel;
    // The result windows of the two verification kinds; the scan window
    // returns true when the verification files are to be deleted.
    std::function<void(const QString& listing)> ShowPowerFrequencyResults;
    std::function<bool(const QString& listing, int phases)> ShowScanResults;
    std::function<void(TRorazodLCC& lcc)> ShowLccMatrices;
    std::function<void(TRorazodLCC& lcc)> ShowCrossSection;
    std::function<void(TRorazodLCC& lcc)> EditDefinitions;
    std::function<void(int helpContext)> ShowHelp;
    // Puts the user on the page, cable and cell of a refused value (its
    // message has been shown).
    std::function<void(const TSectionFault& fault)> ShowSectionFault;
};

inline constexpr int kLccDialogHelpContext = 20405;

class TLccDialogActions {
public:
    enum class TSender { Ok, Run, Verify };

    // op: the working copy; xo: the component being edited. Both outlive
    // the actions.
    TLccDialogActions(TRorazodLCC& op, TRorazodLCC& xo);

    TLccDialogFields Fields;
    TLccDialogHooks Hooks;
    // The folder the ".qlc" file choices start in (the "LineCables" setting).
    QString LineCablesFolder;
    // Set when OK decided about the model: a template's references then
    // remake theirs.
    bool UpdateLCC = false;
    // The outcome of the last Run; Verify reads it.
    bool LastRunSucceeded = false;

    // The result folder of the component's circuit, ending in a delimiter.
    QString Path() const;

    // True when the dialog closes with OK; the caller then assigns the
    // working copy to the component.
    bool OkBtnClick();
    void RunBtnClick(TSender sender = TSender::Run);
    void VerifyBtnClick();
    void ViewBtnClick();
    void ImportBtnClick();
    void ExportBtnClick();
    void DefinitionBtnClick();
    void HelpBtnClick();

    // The working copy's section as a model would be made of it; false,
    // after the message naming the row, field and value and with the user
    // put on it, when it is refused. Nothing is made or written then.
    bool CheckSectionData();
    // False, after "Rename the template!", when another template of the
    // circuit has the working copy's name.
    bool CheckTemplateName();
    // Reads a chosen ".qlc" file into the working copy's section; false,
    // with nothing changed, when cancelled or the file is refused.
    bool ImportQlc(QString& fileName);
    // Writes the section's stream form; an empty fileName asks for one,
    // proposing `proposal`. False when cancelled or not written.
    bool ExportQlc(QString& fileName, const QString& proposal);

private:
    UiServices& ui();
    TVariables* vars() const;
    const TRorazodCustomList* circuit() const;
    bool validate();
    void propagateTemplate(const QString& oldName);
    bool readQlcData(const QByteArray& data, const QString& fileName);
    QString folderForFiles() const;

    TRorazodLCC& op_;
    TRorazodLCC& xo_;
    ScriptedUiServices quiet_;
};

} // namespace rz
