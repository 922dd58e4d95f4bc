#pragma once
// One open project without its window: the circuit's object lists, project
// header, Variables and file name, and the project files it is read from
// and saved to (the compressed container, the binary project stream and the
// XML form). The circuit window shows one of these and forwards its file
// commands to it.
#include "model/ProjectHeader.h"
#include "services/UiServices.h"
#include "editor/SelectList.h"
#include "editor/UndoRedo.h"
#include "model/CompEditors.h"
#include "model/FormLosses.h"
#include "model/ObjectXml.h"
#include "model/Objects.h"
#include "model/Variables.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QIODevice;
class QXmlStreamReader;

namespace rz {

class NodeConflictResolver;
struct Picture;
class TRorazodComp;
class TRorazodGroup;
class TCircuitIterator;
class ZipArchive;

// What the select dialog returned: an order number and/or a support name.
struct SelectChoice {
    bool ByOrder = false;
    bool ByName = false;
    int Order = 0;
    QString Name;
};

// The dialogs and services the editing commands call that live in other
// modules; the default answers are those of a window without them.
class EditorServices {
public:
    virtual ~EditorServices() = default;
    // Joins terminals into nodes and names them.
    virtual void CompileCircuit(TRorazodObjectList& /*root*/) {}
    // The group dialog.
    virtual bool GroupDialogVisible() const { return false; }
    virtual void PickComponent(TRorazodComp& /*comp*/) {}
    virtual void OpenGroup(TRorazodGroup& /*group*/, bool /*recompress*/) {}
    // The select dialog; false on Cancel.
    virtual bool SelectGroup(const QStringList& /*orders*/, const QStringList& /*names*/, SelectChoice& /*choice*/)
    {
        return false;
    }
    // The "Node Conflicts" dialog of a merge that keeps node names; null:
    // the names stay as read.
    virtual NodeConflictResolver* NodeConflicts() { return nullptr; }
};

// Turning a selection turns the pictures of what it turns, which takes
// decoding them as images: the drawing side does that for a drawn document
// (editor/DrawnPictures.h). Without it, pictures keep their form and size.
class PictureTurning {
public:
    virtual ~PictureTurning() = default;
    // Turns the image a whole number of quarter turns; a picture that cannot
    // be decoded or written back stays as it was.
    virtual void Turn(Picture& p, int angle) const = 0;
};

// The project's documentation as the side bar edits it. Project files do
// not carry it.
struct ProjectDocumentation {
    QString Title;
    QString Description;
    QString Authors;
    QDateTime Date;
    // Date and revision lines in pairs.
    QStringList RevisionText;
};

// What a document needs of the program's settings.
struct DocumentSettings {
    bool BackupFile = false;   // "CreateBackupFile"
    QString ProjectsDir;       // where an unnamed circuit's auto-save copy goes, with a path delimiter
    QString ResultDir;         // ends in a path delimiter
    int UndoBuffers = 100;     // "UndoBuffers": edits each level's history keeps
    // Off for a document that is read only to be run and never drawn.
    bool KeepIcons = true;
    // Called after each object a project stream brings in (a console run's
    // memory policy); none by default.
    void (*ObjectRead)() = nullptr;
};

class TSettings;
// The document's share of the program settings.
DocumentSettings DocumentSettingsFrom(const TSettings& s);

// Where a group made of these members stands: the centre of their extents
// on the grid. The members keep their places when the group moves, and
// Extract shifts them by how far the group stands from this point.
QPoint GroupMembersCentre(const TRorazodObjectList& members);

// The three forms an existing file may have, told apart by its first bytes.
enum class ProjectFileForm { Zip, OldCircuit, Xml, Unknown };
ProjectFileForm DetectProjectFileForm(const QByteArray& head);

// The archive entry name of a project file: the file name without folder,
// its extension replaced by ".$$$".
QString ProjectEntryName(const QString& fileName);

class CircuitDocument : public CircuitContext, public VariablesOwner, public UndoCircuit {
public:
    CircuitDocument(UiServices& ui, DocumentSettings settings = {});
    ~CircuitDocument() override;
    CircuitDocument(const CircuitDocument&) = delete;
    CircuitDocument& operator=(const CircuitDocument&) = delete;

    // While set, saving writes the auto-save copy (".$qc") of every circuit
    // instead of its project file; set by the auto-save timer and the
    // unhandled-exception handler around their saves.
    static bool AutoSaveMode;

    TRorazodObjectList RootList;
    TRorazodObjectList* ActiveList = &RootList;
    TRorazodSelectList SelectList{*this};
    // The history of the active level, and those of the levels around it
    // while a group level is edited.
    std::unique_ptr<TUndoRedo> UndoRedo;
    TUndoRedoStack UndoStack;
    TProjectHeader Header;
    TVariables Vars;
    QString FileName = QStringLiteral("Noname.qcp");
    ProjectDocumentation Docs;
    // Set when the project came from an older program's stream; the next
    // save moves the old file to its ".~q5" name.
    bool OldVersion = false;
    uint16_t StreamVersion = CurrentVersion;
    QPoint ViewTopLeft;   // top-left of the view rectangle, virtual coordinates
    QSize ViewSize{800, 600};  // the view's size in virtual units, as the window last reported it
    int EditMode = 0;
    DocumentSettings Settings;

    // --- CircuitContext / VariablesOwner ---
    TVariables& Variables() override { return Vars; }
    TProjectHeader& ProjectHeader() override { return Header; }
    QString ResultDir() const override { return Settings.ResultDir; }
    bool KeepsIcons() const override { return Settings.KeepIcons; }
    UiServices& Ui() override { return uiRedirect_ ? *uiRedirect_ : ui_; }
    // While set, what the circuit's objects report goes there instead (a run
    // that goes on takes their errors for warnings); null ends it.
    void RedirectUi(UiServices* ui) { uiRedirect_ = ui; }
    CompEditors& Editors() override { return editors_; }
    FontSpec CaptionFont() const override { return captionFont_; }
    ViewOptions View() const override { return view_; }
    void SetView(const ViewOptions& v) { view_ = v; }
    void SetCaptionFont(const FontSpec& f) { captionFont_ = f; }
    const TextMeasurer* Measurer() const override { return measurer_.get(); }
    // What measures the texts of the circuit outside a drawing.
    void SetMeasurer(std::unique_ptr<TextMeasurer> m) { measurer_ = std::move(m); }
    int SelectedCount() const override { return SelectList.Count(); }
    void addRunMessage(const QString& line) override;
    bool attachedFileContent(const QString& fileName, QString& content) const override;
    QStringList variableReferenceNames() const override;
    // The charts of plot objects, shown by the window; null without one.
    PlotChartHost* PlotCharts() override { return plotCharts_; }
    void SetPlotCharts(PlotChartHost* host) { plotCharts_ = host; }
    // The run log: what the runs of this circuit report, line by line.
    QStringList* RunLog() override { return &runLog_; }
    // Makes the line/cable models; the program gives it, null without one.
    TLCCModelMaker* LccModelMaker() override { return lccModelMaker_; }
    void SetLccModelMaker(TLCCModelMaker* maker) { lccModelMaker_ = maker; }
    // Hides the chart of every plot that is not on the active level (a level
    // left keeps its plots, and their charts would stay over the circuit).
    void HideChartsOffLevel();

    // --- the window's Variables switches ---
    void SetUseParser(bool value);
    bool GetUseParser() const { return Vars.UseParser(); }
    // Simulations a run command carries out.
    int GetRunCount() const { return Vars.UseParser() ? Vars.NumSim() : 1; }
    // --- the window's state of the project ---
    bool IsModified = false;
    double ZoomFactor = 1;
    void SetModified(bool value) { IsModified = value; }
    // Switches choose their icon by Tmax, universal machines by INITUM.
    void SetTmax(double tmax);
    void SetINITUM(uint8_t value);
    // Elements 1..4; 0 and no change outside.
    int32_t GetKCHG(int i) const;
    void SetKCHG(int i, int32_t value);
    int32_t GetMULT(int i) const;
    void SetMULT(int i, int32_t value);
    // Statistics groups 0..255; a group outside reads 0 and is not stored.
    double GetStatGroupValue(int group) const;
    void SetStatGroupValue(int group, double value);
    // An empty result folder becomes the project's folder (resInPrj) or
    // the deck folder; it always ends in a path delimiter.
    void InitResultFolder(bool resInPrj, const QString& zodFileDir);
    void ScrollToView(QPoint topLeft) { ViewTopLeft = topLeft; }
    QPoint GetViewCentre() const;
    // Where the next new object goes: the place point when set, else the
    // view centre, on the grid.
    QPoint GetPlacePoint() const;

    // --- editing state the window's commands share ---
    bool RubberBands = false;
    // New connections are drawn as 3-phase lines.
    bool DrawLine3 = false;
    // Locked: nothing changes the drawing (moving, drawing, placing, the
    // editing commands, a dialog's OK); selecting, viewing and runs go on.
    bool CircuitLocked = false;
    // True while the circuit is locked, after telling the user why the
    // edit did not happen; every command that changes the drawing asks.
    bool EditRefused();
    // How a refused edit is told (the window's status bar); none: silently.
    std::function<void()> OnEditRefused;
    // Where the next new object goes; (0, 0) = not set.
    QPoint PlacePoint;
    // Names the user accepted on different nodes (upper case), with the
    // number of nodes that carried each then: a compile asks again only
    // when a name has come to more nodes since.
    std::map<QString, int> AcceptedSameNames;
    // The object and part of the last context-menu click.
    TRorazodObject* PopupObject = nullptr;
    int PopupIndex = 0;
    // What the find commands found last.
    TRorazodComp* FoundComp = nullptr;
    QString FindText;
    // Dialogs of other modules; null: none (see EditorServices).
    EditorServices* Services = nullptr;
    // Null for a document nobody draws (see PictureTurning).
    const PictureTurning* Pictures = nullptr;
    // Drawing requests; the window turns them into repaints.
    std::function<void()> OnRepaint;
    int RepaintRequests = 0;
    void Repaint();
    void SetEditMode(int mode) { EditMode = mode; }

    // --- selection and editing commands ---
    void SelectAll(bool repaint);
    bool UnselectAll();
    void SelectComponent(TRorazodObject* obj, bool toDialog);
    bool SelectionOverlaps() const;
    void SelectOverlapped();
    bool SelectByProperties();
    bool CanCompress() const;
    bool CanEditGroup() const;
    void RotateSelection(int angle);
    void RotateObjects(int quarterTurns, TRorazodCustomList& list, Rect& frame);
    void FlipComponent();
    void DeleteSelection();
    void ToggleHideSelection();
    bool IsPopupObjectHidden() const;
    bool CutSelection();
    bool CopySelection();
    bool DuplicateSelection();
    bool PasteClipboard(bool keepNames);
    void SendConnectionsBack();
    void CompressSelection();
    void ExtractGroup();
    void FindNode();
    void FindNextNode();
    void FindVariable();
    void FindNextVariable();

    // --- group levels ---
    void EditGroup();
    void EditCircuit();
    void CompressAccepted(TRorazodGroup& group, bool recompress);
    void CompressCancelled(TRorazodGroup& group, bool recompress);
    void ShowObject(TRorazodComp* comp);
    void Undo();
    void Redo();

    // --- UndoCircuit ---
    TRorazodObjectList& UndoActiveList() override { return *ActiveList; }
    TRorazodCustomList& UndoSelectList() override { return SelectList; }
    void UndoSelectionBatch(bool begin) override;
    double UndoZoom() const override { return ZoomFactor; }
    bool UndoModified() const override { return IsModified; }
    void SetUndoModified(bool value) override { SetModified(value); }
    void UndoRotateSelection(int quarterTurns, QPoint centre) override;
    void UndoFlipComponent(TRorazodComp& comp) override;

    // --- project container ---
    // Opens a project file of any form (compressed, old circuit or XML) as
    // chosen by its first bytes.
    bool OpenProjectFile(const QString& fileName);
    // The same for the file's bytes read by the caller; `fileName` names it.
    bool OpenProjectData(const QByteArray& data, const QString& fileName);
    bool ReadProjectFile(bool newCir, bool keepNames, const QString& fileName);
    // The same for a container already in memory (the clipboard's image).
    bool ReadProjectImage(bool newCir, bool keepNames, const QByteArray& image, const QString& fileName);
    bool WriteProjectFile(const QString& fileName, bool selectedOnly);
    bool BackupAndSave();
    // What the last save in a poorer form (XML, the version-5 form) could
    // not keep, as its notice told it; empty after every other save.
    TFormLosses LastSaveLosses;
    // The name the next BackupAndSave writes to.
    QString SaveTarget() const;

    // --- project stream ---
    void FillProjectHeader(bool selectedOnly);
    void WriteProjectStream(QIODevice& s, bool selectedOnly);
    // Throws EStreamError (or a model error) when the stream is damaged;
    // the document is then as it was before.
    bool ReadProjectStream(TStreamReader& s, bool newCir, bool keepNames);

    // --- XML project ---
    // Throws EModelError when the file cannot be written.
    bool WriteXmlProject(const QString& fileName, bool selectedOnly);
    QByteArray XmlProjectText(bool selectedOnly);
    // False, after a message naming the file and line, for a document that
    // is not well formed or whose view position is not a number.
    bool ReadXmlProject(const QString& fileName, bool newCir);
    bool ReadXmlProjectText(const QByteArray& text, const QString& fileName, bool newCir);
    // What the last XML read could not take over (components left out,
    // elements that failed to read), for callers that must refuse such a
    // circuit rather than go on with a different one.
    XmlLoadReport LastXmlLoad;

    // Rebuilds every visible component's variable references and every
    // component's icon, into groups.
    void UpdateAllComponents();
    // The read's notice of the items components lacked and took from their
    // library members (none when `taken` is empty).
    void ShowMemberDefaults(const QStringList& taken);
    // Objects whose list moved (a group's member list follows its group).
    static void MoveObjects(TRorazodObjectList& from, TRorazodObjectList& to, TRorazodCustomList* also);
    // Appends an object that no list holds any more to `to`, taking a group's
    // member list along.
    static void AdoptObject(TRorazodObjectList& to, TRorazodObject* obj);
    // The same at `index` of the level (its end when the level is shorter).
    static void AdoptObjectAt(TRorazodObjectList& to, int index, TRorazodObject* obj);

private:
    // The selection list's Building flag from before a batch of the history.
    bool selectionBatchOuter_ = false;
    std::unique_ptr<TUndoRedo> newHistory();
    EditorServices& services();
    void flip(TRorazodComp& comp);
    // Adds to the selection the connections ending on a node of a selected
    // part, with the end flags of the ends that lie there.
    void followingWires();
    void centreViewOn(QPoint centre);
    void enterLevel(TRorazodObjectList& level);
    void leaveGroupLevel(TRorazodGroup& group);
    void popHistory();

    struct VariablesPart;
    static void readVariablesPart(TStreamReader& s, uint16_t version, VariablesPart& part);
    void applyVariablesPart(const VariablesPart& part, bool newCir);
    void rescaleXoptCopt(const TProjectHeader& read, double& xoptFactor, ModalResult& answer, double& coptFactor);
    void rescaleComponent(TRorazodComp& comp, double xoptFactor, double coptFactor, ModalResult& answer);
    void adopt(CircuitDocument& fresh);
    bool readContainer(const ZipArchive& zip, bool newCir, bool keepNames);
    // `source`: the UTF-8 bytes `r` reads, when they are that.
    void readXmlDocument(QXmlStreamReader& r, bool newCir, const QByteArray* source = nullptr);
    bool writeProjectFileAs(const QString& fileName, const QString& writeTo, bool selectedOnly);
    bool writeXmlProjectTo(const QString& writeTo, bool selectedOnly, TFormLosses& losses);
    // The written bytes of a poorer form read back and compared with what
    // was saved.
    TFormLosses keptBy(const QByteArray& written, bool xml, bool selectedOnly);
    // Keeps the losses and tells them, once, after the save.
    void tellLosses(const TFormLosses& losses, const QString& form, const QString& fileName);

    UiServices& ui_;
    UiServices* uiRedirect_ = nullptr;
    CompEditors editors_;
    QStringList runLog_;
    TLCCModelMaker* lccModelMaker_ = nullptr;
    FontSpec captionFont_;
    std::unique_ptr<TextMeasurer> measurer_;
    ViewOptions view_;
    bool useParser_ = false;
    int serial_;
    // The find commands' walk; kept between Find and Find Next.
    std::unique_ptr<TCircuitIterator> nodeWalk_;
    int variableWalk_ = -1;
    // Whether a variable was asked for: Find next starts with the question.
    bool variableSearched_ = false;
    // A group being made: in no list until the group dialog is accepted.
    std::unique_ptr<TRorazodGroup> pendingGroup_;
    PlotChartHost* plotCharts_ = nullptr;
};

} // namespace rz
