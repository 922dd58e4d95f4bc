#pragma once
// The window of one open project inside the main window's workspace: it
// holds the canvas (and through it the document), carries the file names of
// the project and its deck, and runs the project commands, the close
// question and the clean-up of run files when it closes.
#include "editor/gui/CircuitCanvas.h"
#include "editor/MouseEditing.h"
#include "editor/commands/Placing.h"

#include <QMdiSubWindow>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

class QPrinter;

namespace rz {

// Where a drawing of `drawingMm` (a millimetre a circuit unit) goes on a
// page whose printable area is `pageDots` at `dotsPerMm`: from the top
// left, at full size when it fits, else scaled down, its proportions kept,
// until it fits whole.
QRectF PrintPlacement(QSizeF drawingMm, QSizeF pageDots, double dotsPerMm);

class CircuitWindow;
class CircuitMouse;
class LabelEditors;
class PlotChartHost;
class TRorazodConn;
class PlotChartPeer;
class TSettings;
struct UndoActionState;

// What a circuit window asks of the main window: its status bar, zoom and
// node boxes, side bar, recent files and actions. The defaults do nothing,
// as for a window without a main window.
struct FontSetting;
// The circuit font of the settings as texts take it.
TTextFont TextFontFromSetting(const FontSetting& f);

class CircuitWindowHost {
public:
    virtual ~CircuitWindowHost() = default;
    virtual void SetModifiedLabel(bool /*modified*/) {}
    // 255: no circuit window, no mode shown.
    virtual void SetModeLabel(int /*mode*/) {}
    // An edit of the locked circuit was refused: the user learns why.
    virtual void EditRefusedLocked(CircuitWindow& /*w*/) {}
    // The zoom box's and the node box's texts.
    virtual void ShowZoomAndNode(int /*zoomPercent*/, int /*nodeSize*/) {}
    // The recent-file menu with this file first.
    virtual void UpdateReload(const QString& /*fileName*/) {}
    // The recent-file entry of a file that failed to open.
    virtual void DropRecentFile(const QString& /*fileName*/) {}
    virtual void SettingsToSideBar(CircuitWindow& /*w*/) {}
    virtual void SideBarToSettings(CircuitWindow& /*w*/) {}
    virtual bool IsActiveCircuit(const CircuitWindow& /*w*/) const { return false; }
    virtual void UndoActionsChanged(const UndoActionState& /*undo*/, const UndoActionState& /*redo*/) {}
    // The first circuit window opened, or the last one closed: the map
    // action, the help shortcut, the side bar's defaults and the map window.
    virtual void CircuitWindowsOpen(bool /*open*/) {}
    // The window is being destroyed: nothing may write into it any more.
    virtual void CircuitWindowGoing(CircuitWindow& /*w*/) {}
    // The user closes the window while its runs go on: false when the user
    // keeps it open (asked whether closing may stop them).
    virtual bool MayCloseWhileRunning(CircuitWindow& /*w*/) { return true; }
    // The map window was asked to redraw.
    virtual void RefreshMap() {}
    // The Variables of the window changed: the number of simulations, the
    // parser switch and the text shown beside them follow.
    virtual void VariablesChanged(const TVariables& /*vars*/) {}
    // The check marks of the rubber-band and 3-phase drawing actions.
    virtual void SetDrawingToggles(bool /*rubberBands*/, bool /*drawLine3*/) {}
    // The main window's menus at a screen position: the selection menu over
    // empty space, the object pop-up over the selection.
    virtual void ShowSelectionMenu(CircuitWindow& /*w*/, QPoint /*globalPos*/) {}
    virtual void ShowObjectMenu(CircuitWindow& /*w*/, QPoint /*globalPos*/) {}
    // While an in-place editor is open (false) the Delete, Copy, Paste, Cut,
    // Zoom out and Zoom in shortcuts leave their keys to it; true gives the
    // keys back.
    virtual void SetEditingShortcuts(bool /*on*/) {}
    // The object dialogs: the dialog of one object (a component's data
    // dialog for part < 1, else its node dialog), the data dialog of the
    // selection, and the connection dialog on a wire that need not be in the
    // circuit yet (true when confirmed).
    virtual void OpenObject(CircuitWindow& /*w*/, TRorazodObject* /*obj*/, int /*part*/) {}
    // The help of the component under the pointer.
    virtual void ComponentHelp(CircuitWindow& /*w*/, TRorazodComp* /*comp*/) {}
    virtual void EditSelectionData(CircuitWindow& /*w*/) {}
    virtual bool InputConnData(CircuitWindow& /*w*/, TRorazodConn& /*conn*/) { return false; }
    // A command of a plot chart's pop-up menu (open, chart settings, select,
    // hide, cursor, copy as metafile, copy as bitmap: 1 to 7).
    virtual void PlotChartCommand(CircuitWindow& /*w*/, const PlotChartPeer* /*chart*/, bool /*checked*/, int /*command*/) {}
};

// The place of the window at `index` of a cascade in a workspace of the
// given size: 3/5 of the workspace each way, each window `step` further
// right and down than the one before; where a window would reach past the
// workspace, the cascade starts again at the top left.
QRect CascadeSlot(QSize workspace, int index, int step);

class CircuitWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    // The window starts as an unnamed project with the settings' zoom,
    // node size, circuit size, grid, header and Variables.
    CircuitWindow(CircuitWindowHost& host, UiServices& ui, TSettings& settings, QWidget* parent = nullptr);
    ~CircuitWindow() override;

    CircuitCanvas& canvas() { return *canvas_; }
    CircuitMouse& mouse() { return *mouse_; }
    LabelEditors& labelEditors() { return *labels_; }
    // Placing and drawing new objects, with the settings' folders as they
    // are now.
    Placing& placing();
    // What placing asks of the window and of other modules; wiring sets the
    // dialogs and converters on it.
    PlacingHost& placingHost() { return editingCalls_; }
    // The font new texts start with and labels are edited in.
    const TTextFont& textFont() const { return textFont_; }
    void setTextFont(const TTextFont& font) { textFont_ = font; }
    CircuitDocument& document() { return canvas_->document(); }
    const CircuitDocument& document() const { return canvas_->document(); }
    QString fileName() const { return document().FileName; }
    // Element 0: the deck of the case (no folder); k: the deck of run k.
    QStringList& zodNames() { return zodNames_; }
    bool saveResult() const { return saveResult_; }
    bool iconsReloaded() const { return iconsReloaded_; }
    void setIconsReloaded(bool v) { iconsReloaded_ = v; }

    // --- state shown by the main window ---
    void SetModified(bool value);
    void SetEditMode(int mode);
    // A drawing tool (1 to 4) or the text mode (5): the selection is let go
    // and the pointer goes to the middle of the view.
    void SetDrawTool(int mode);
    // Pastes the clipboard, the pointer at the pasted objects' centre.
    bool Paste(bool keepNames);
    void Activate();
    void Deactivate();
    // --- object dialogs, through the main window ---
    void OpenObject(TRorazodObject* obj, int part);
    void EditSelectionData();
    // The object menu's "Open".
    void OpenPopupObject();
    bool EditConnection(TRorazodConn& conn);
    // The offset between two windows of a cascade: one title bar.
    int cascadeStep() const;

    // --- project commands ---
    bool OpenProject(const QString& fileName);
    void SaveProject();
    void SaveProjectAs();
    void ImportProject();
    void InsertFile(const QString& fileName);
    void InsertFileAtView(const QString& fileName);
    // Files dropped at `at` (viewport pixels): project files are inserted,
    // any other file becomes an attached-file object.
    void DropFiles(const QStringList& files, QPoint at);
    void ShowObject(TRorazodComp* comp);
    // The picture of a list within r, described by the window's caption.
    QByteArray MakeMetafile(const TRorazodCustomList& list, const Rect& r);
    // The frame of everything the objects of `list` draw (virtual units):
    // saved, copied and printed pictures take it.
    Rect DrawnFrame(const TRorazodCustomList& list);
    bool CopyGraphics();
    // The selection (the whole active level when nothing is selected) as an
    // SVG picture in fileName; nothing stays selected afterwards. False when
    // there is nothing to save or the file cannot be written.
    bool SaveMetafile(const QString& fileName);
    // The selection (else the whole active level, left selected) on the
    // printer, one circuit unit a millimetre from the page's top left, or
    // scaled down to fit the page when it is larger (PrintPlacement); false
    // for an empty level.
    bool PrintCircuit(QPrinter& printer);

    // --- closing ---
    // The close question; false keeps the window open.
    bool QueryClose();
    // Result files that this window's runs wrote, for the clean-up on close.
    void RecordWrittenFile(const QString& path);
    const QStringList& writtenFiles() const { return writtenFiles_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // Reads a project file into the active level with its objects selected
    // and recorded as one insertion.
    bool insertProject(const QString& fileName, bool keepNames);
    void setFileName(const QString& fileName);
    // The size and place of a new window: 3/5 of the workspace, the first at
    // the top left, the others down the cascade.
    void placeInWorkspace();
    void deleteRunFiles();
    void documentChanged();
    bool isLastWindow() const;

    CircuitWindowHost& host_;
    UiServices& ui_;
    TSettings& settings_;
    CircuitCanvas* canvas_;
    // Drawing, in-place editing, placing and the object dialogs answer
    // through these calls; the menus are the main window's.
    struct HostCalls : EditingCalls, PlacingHost {
        CircuitWindow* window = nullptr;
        void SelectionMenu(QPoint globalPos) override;
        void ObjectMenu(QPoint globalPos) override;
        void OpenObject(TRorazodObject* obj, int part) override;
        void ComponentHelp(TRorazodComp* comp) override;
        void EditSelectionData() override;
        std::unique_ptr<MouseTracker> TrackDrawTool(int tool, QPoint start, int phases) override;
        void BeginLabelEdit(TRorazodObject* obj, int index) override;
        void EndLabelEdit(TRorazodObject* obj, int index) override;
        bool LabelEditorShowing() const override;
        void HideLabelEditors() override;
        TTextFont TextFont() const override;
        // --- PlacingHost ---
        ObjectCanvas& Measure() override;
        int NodeSizePct() const override;
        void MovePointer(QPoint v) override;
        void RefreshMap() override;
        bool EditConnection(TRorazodConn& conn, int phases) override;
    };
    // Makes the object a drawing ended with; true when a new wire opened its dialog.
    bool drawn(int tool, QPoint start, QPoint end, int width);
    HostCalls editingCalls_;
    CircuitMouse* mouse_;
    LabelEditors* labels_;
    TTextFont textFont_;
    std::unique_ptr<Placing> placing_;
    // The charts of the window's plot objects.
    std::unique_ptr<PlotChartHost> plotCharts_;
    QStringList zodNames_;
    QStringList writtenFiles_;
    bool saveResult_ = false;
    bool iconsReloaded_ = false;
    bool shownModified_ = false;
    int shownMode_ = -1;
    bool shownGroupDialog_ = false;
    bool shown_ = false;
    bool placePending_ = false;
    bool openFailed_ = false;
};

} // namespace rz
