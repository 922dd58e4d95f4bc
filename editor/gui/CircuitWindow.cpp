/*
 * Ties one circuit document to its canvas, mouse handler, label editors, placing helper and plot
 * charts, and reports its state to the host, whose labels, side bar and menus serve the active
 * window. Editing requests arrive through HostCalls and end in the document or the host; repaint
 * requests come back through documentChanged, which compares the document with the shown… values
 * and updates the labels. Opening, saving and inserting read or write through the document and
 * turn failures into message boxes. Closing runs QueryClose first, whose outcome depends on the
 * saveResult_ that SaveProject and SaveProjectAs leave behind.
 */
#include "editor/gui/CircuitWindow.h"
#include "common/AtomicFile.h"
#include "services/gui/QtDrawTypes.h"
#include "services/gui/PictureImage.h"

#include "editor/gui/CircuitMouse.h"
#include "editor/gui/LabelEditors.h"
#include "editor/gui/PlotChartView.h"
#include "editor/DrawTracking.h"
#include "editor/Grafix.h"

#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"
#include "settings/Settings.h"
#include "model/Components.h"
#include "model/decorations/File.h"
#include "editor/gui/SettingsColour.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QPainter>
#include <QPrinter>
#include <QSvgRenderer>
#include <QMdiArea>
#include <QMenu>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <array>

namespace rz {

// Keeps the low four style bits, the same ones fontOf reads as bold, italic, underline and
// strikeout; a style of 0x13 becomes 0x03, bold and italic.
TTextFont TextFontFromSetting(const FontSetting& f)
{
    TTextFont t;
    t.Name = f.Name;
    t.Size = f.Size;
    t.Style = uint8_t(f.Style & 0x0F);
    t.Color = uint32_t(f.Color);
    return t;
}


namespace {

// The title of a new window, and the name by which SaveProject and SaveProjectAs know a circuit
// without a file. The comparison is exact, so a full path ending in this name counts as a real
// file.
const QString kNoname = QStringLiteral("Noname.qcp");

// The charts of the window's plots live on the canvas's viewport; a plot
// shows its chart when it is painted there, and renders it into any other
// surface (printing, export).
class WindowPlotCharts : public PlotChartWidgets {
public:
    WindowPlotCharts(QWidget* viewport, QWidget* mainWindow)
        : PlotChartWidgets(nullptr, viewport, mainWindow), viewport_(viewport)
    {
    }
    // Compares paint devices: the canvas is the window's own if its painter currently draws on the
    // viewport. A canvas of another type, one without a painter, or a viewport already gone gives
    // false.
    bool IsWindowCanvas(const ObjectCanvas& g) const override
    {
        const auto* tg = dynamic_cast<const TGrafix*>(&g);
        return tg && tg->Canvas() && viewport_ && tg->Canvas()->device() == viewport_.data();
    }

private:
    // A QPointer turns null when the widget is deleted, so IsWindowCanvas never compares with a
    // dangling address.
    QPointer<QWidget> viewport_;
};

ViewOptions viewOptionsOf(const TSettings& s)
{
    ViewOptions v;
    v.ShowComponents = s.CompOn;
    v.ShowLabels = s.LabelOn;
    v.ShowNodeNames = s.NameOn;
    v.ShowProbes = s.ProbeOn;
    v.ShowTexts = s.TextOn;
    v.ShowShapes = s.ShapeOn;
    v.ShowPictures = s.PictOn;
    return v;
}

// QFont accepts only point sizes above zero, so a setting of 0 or less falls back to 8.
QFont fontOf(const FontSetting& f)
{
    QFont font(f.Name);
    font.setPointSize(f.Size > 0 ? f.Size : 8);
    font.setBold(f.Style & 1);
    font.setItalic(f.Style & 2);
    font.setUnderline(f.Style & 4);
    font.setStrikeOut(f.Style & 8);
    return font;
}

// Drops the folder and the last extension of name and takes the last extension of suffixFrom:
// "/work/net.v2.qcp" with "x.zod" gives "net.v2.zod". Without an extension to take, the bare base
// name is returned.
QString withSuffixOf(const QString& name, const QString& suffixFrom)
{
    const QString base = QFileInfo(name).completeBaseName();
    const QString ext = QFileInfo(suffixFrom).suffix();
    return ext.isEmpty() ? base : base + QLatin1Char('.') + ext;
}

// A file goes by one spelling of its path, however it was named: the
// window's title, its saves and the recent files all use it.
QString normalisedPath(const QString& fileName)
{
    // Works on the text of the path: from /work, "a/../net.qcp" becomes "/work/net.qcp". Links are
    // not resolved, and the file need not exist.
    return fileName.isEmpty() ? fileName : QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

QString folderOf(const QString& path)
{
    // The result ends in a slash, since SaveProjectAs appends a file name to it directly; the root
    // folder has its slash already and gets no second one.
    QString dir = QFileInfo(path).absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace

// Builds the parts in order of dependence: the document is set up first, the canvas takes it over,
// the mouse handler needs the canvas, and the label editors need both.
CircuitWindow::CircuitWindow(CircuitWindowHost& host, UiServices& ui, TSettings& settings, QWidget* parent)
    : QMdiSubWindow(parent), host_(host), ui_(ui), settings_(settings)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto doc = std::make_unique<CircuitDocument>(ui, DocumentSettingsFrom(settings));
    // A new circuit starts with no result folder of its own; OpenProject sets one through
    // InitResultFolder.
    doc->Settings.ResultDir.clear();
    doc->Header = settings.DefaultHeader;
    doc->Header.TimeStamp = DateTimeToDayCount(QDateTime::currentDateTime());
    doc->Header.Scaling.fill(0);
    doc->Vars.Assign(settings.Variables);
    // The setting is a percentage and the document wants a factor: 150 becomes 1.5.
    doc->ZoomFactor = settings.ZoomSize / 100.0;
    doc->Vars.OnChange = [this](TVariables& vars) { host_.VariablesChanged(vars); };
    doc->SetView(viewOptionsOf(settings));
    doc->SetCaptionFont(FromQFont(fontOf(settings.CircuitFont)));
    doc->CircuitLocked = settings.CircuitLocked;
    // The canvas owns the document from here and doc is empty, so the code below goes through
    // document().
    canvas_ = new CircuitCanvas(std::move(doc), this);
    setWidget(canvas_);
    canvas_->setBackground(SettingsColour(settings.Back));
    canvas_->setNodeSize(settings.NodeSize);
    canvas_->setGridOn(settings.GridOn);
    canvas_->setCircuitSize(settings.WorldScale);
    // The HostCalls methods use this pointer without testing it, so it is set before the mouse
    // handler gets hold of the calls.
    editingCalls_.window = this;
    mouse_ = new CircuitMouse(*canvas_, editingCalls_);
    mouse_->Editor().DragInfo = settings.DragInfo;
    mouse_->OnZoomPercent = [this](int percent) { host_.ShowZoomAndNode(percent, canvas_->nodeSize()); };
    labels_ = new LabelEditors(*canvas_, *mouse_);
    labels_->OnEditing = [this](bool editing) { host_.SetEditingShortcuts(!editing); };
    textFont_ = TextFontFromSetting(settings.CircuitFont);
    placing_ = std::make_unique<Placing>(
        document(), editingCalls_,
        PlacingSettings{settings.UspFileDir, settings.ModFileDir, settings.NoData_Warning});
    auto charts = std::make_unique<WindowPlotCharts>(canvas_->viewport(), parent ? parent->window() : nullptr);
    charts->OnCommand = [this](const PlotChartPeer* chart, bool checked, int command) {
        host_.PlotChartCommand(*this, chart, checked, command);
    };
    plotCharts_ = std::move(charts);
    // The document gets a bare pointer while plotCharts_ keeps the ownership, which is why the
    // destructor has to clear it.
    document().SetPlotCharts(plotCharts_.get());
    connect(canvas_, &CircuitCanvas::documentChanged, this, [this] { documentChanged(); });
    connect(canvas_, &CircuitCanvas::filesDropped, this,
            [this](const QStringList& files, QPoint at) { DropFiles(files, at); });
    // The signal also comes for changes such as maximising, so the old and new states are
    // compared: Activate and Deactivate run only when the active flag itself flips.
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates was, Qt::WindowStates now) {
        if (now.testFlag(Qt::WindowActive) && !was.testFlag(Qt::WindowActive))
            Activate();
        else if (was.testFlag(Qt::WindowActive) && !now.testFlag(Qt::WindowActive))
            Deactivate();
    });
    // Does the placing that showEvent put off, at the first change to a state neither maximised
    // nor minimised. placeInWorkspace clears the flag, so later restores leave the window where
    // the user put it.
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
        if (placePending_ && !(now & (Qt::WindowMaximized | Qt::WindowMinimized)))
            placeInWorkspace();
    });
    // Ctrl+W is the main window's Copy Graphics; the window's own Close
    // takes the workspace's close key, Ctrl+F4, on every platform.
    for (QAction* a : systemMenu()->actions()) {
        QList<QKeySequence> keys = a->shortcuts();
        // A count of zero means the action never had Ctrl+W, and its shortcuts stay untouched.
        if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W)) == 0)
            continue;
        // Put first because a menu shows an action's first shortcut; the test avoids listing the
        // key twice.
        if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
            keys.prepend(QKeySequence(Qt::CTRL | Qt::Key_F4));
        a->setShortcuts(keys);
    }
    host_.SetDrawingToggles(false, false);
    // Only the extension of "x.zod" is used, so the entry starts as "Noname.zod". setFileName
    // later changes its base name and keeps the extension.
    zodNames_ = {withSuffixOf(kNoname, QStringLiteral("x.zod"))};
    setWindowTitle(kNoname);
    // Set directly and not through SetEditMode, so building a window leaves the host's mode label
    // alone; Activate shows the mode.
    document().EditMode = 0;
    document().OnEditRefused = [this] { host_.EditRefusedLocked(*this); };
}

// The host is told first, while the document and canvas can still be used.
CircuitWindow::~CircuitWindow()
{
    host_.CircuitWindowGoing(*this);
    // The base class reports the window's last state change while it is
    // destroyed, when this window is no longer there to handle it.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
    // The mouse handler uses editingCalls_, which goes before the canvas's
    // children would.
    delete mouse_;
    // plotCharts_ is a member and is destroyed before the canvas, a child widget that the base
    // class deletes. The document must not keep a pointer to the charts in between.
    document().SetPlotCharts(nullptr);
}

void CircuitWindow::HostCalls::SelectionMenu(QPoint globalPos) { window->host_.ShowSelectionMenu(*window, globalPos); }

void CircuitWindow::HostCalls::ObjectMenu(QPoint globalPos) { window->host_.ShowObjectMenu(*window, globalPos); }

void CircuitWindow::HostCalls::OpenObject(TRorazodObject* obj, int part) { window->OpenObject(obj, part); }

void CircuitWindow::HostCalls::EditSelectionData() { window->EditSelectionData(); }

void CircuitWindow::HostCalls::ComponentHelp(TRorazodComp* comp)
{
    if (comp)
        window->host_.ComponentHelp(*window, comp);
}

void CircuitWindow::OpenObject(TRorazodObject* obj, int part) { host_.OpenObject(*this, obj, part); }

void CircuitWindow::EditSelectionData() { host_.EditSelectionData(*this); }

// A popup over several objects takes precedence over the single popup object; with neither,
// nothing is opened.
void CircuitWindow::OpenPopupObject()
{
    if (mouse_->Editor().PopupMulti)
        EditSelectionData();
    else if (TRorazodObject* obj = document().PopupObject)
        OpenObject(obj, document().PopupIndex);
}

bool CircuitWindow::EditConnection(TRorazodConn& conn) { return host_.InputConnData(*this, conn); }

// A new wire's dialog: the wire is not in the circuit yet, so no Open entry;
// the New Connection entry that follows holds what the dialog chose.
bool CircuitWindow::HostCalls::EditConnection(TRorazodConn& conn, int) { return window->EditConnection(conn); }

// The rz:: is needed because this method hides the free function of the same name. The tracker
// passes what was drawn to drawn() and gets back its result.
std::unique_ptr<MouseTracker> CircuitWindow::HostCalls::TrackDrawTool(int tool, QPoint start, int phases)
{
    CircuitWindow* w = window;
    return rz::TrackDrawTool(w->mouse_->Editor(), tool, start, phases,
                             [w](int t, QPoint s, QPoint e, int width) { return w->drawn(t, s, e, width); });
}

void CircuitWindow::HostCalls::BeginLabelEdit(TRorazodObject* obj, int index)
{
    window->labels_->Begin(obj, index, window->textFont_);
}

void CircuitWindow::HostCalls::EndLabelEdit(TRorazodObject* obj, int index)
{
    window->labels_->End(obj, index, window->mouse_->Editor().NewText);
}

bool CircuitWindow::HostCalls::LabelEditorShowing() const { return window->labels_->Showing(); }
void CircuitWindow::HostCalls::HideLabelEditors() { window->labels_->Hide(); }
TTextFont CircuitWindow::HostCalls::TextFont() const { return window->textFont_; }
ObjectCanvas& CircuitWindow::HostCalls::Measure() { return window->canvas_->measureGrafix(); }
int CircuitWindow::HostCalls::NodeSizePct() const { return window->canvas_->nodeSize(); }

// Takes a position in circuit coordinates, while the mouse handler's MovePointer wants one in the
// viewport.
void CircuitWindow::HostCalls::MovePointer(QPoint v)
{
    window->mouse_->MovePointer(window->canvas_->virtualToViewport(v));
}

void CircuitWindow::HostCalls::RefreshMap() { window->host_.RefreshMap(); }

// placing_ holds copies of the two folders from when the window was built, so they are refreshed
// at every call to follow changed settings.
Placing& CircuitWindow::placing()
{
    placing_->Settings().UspFileDir = settings_.UspFileDir;
    placing_->Settings().ModFileDir = settings_.ModFileDir;
    return *placing_;
}

// Takes over what a draw tool has finished. True is returned only when tool 0 has added a
// connection; three-phase lines, shapes and unknown tools give false.
bool CircuitWindow::drawn(int tool, QPoint start, QPoint end, int width)
{
    CircuitDocument& doc = document();
    if (tool == 0) {
        if (!doc.DrawLine3) {
            if (!placing_->AddConnection(start, end, width))
                return false;
            // Asked once the click that ended the drawing is handled and
            // the canvas has let go of the mouse and keyboard.
            QTimer::singleShot(0, this, [this] { placing_->AskPendingConnection(); });
            return true;
        }
        placing_->AddLine3(start, end, 0);
        return false;
    }
    // Tools 1 to 4 draw the shape kinds line, rectangle, ellipse and arrow.
    static const int kinds[] = {0, 0, 2, 3, 4};
    // The table's entry 0 is a filler, as tool 0 is handled above. Tool 1 gives kind 0 and tool 2
    // gives kind 2, so kind 1 is not drawn from here.
    if (tool >= 1 && tool <= 4)
        placing_->AddShape(kinds[tool], start, end);
    return false;
}

// Mode 0 puts the tool away and skips the refusal test, so a tool can be dropped even when the
// document refuses edits. A selection that cannot be released leaves the mode as it was.
void CircuitWindow::SetDrawTool(int mode)
{
    CircuitDocument& doc = document();
    if (mode != 0 && doc.EditRefused())
        return;
    if (!doc.UnselectAll())
        return;
    SetEditMode(mode);
    mouse_->MovePointer(canvas_->viewport()->rect().center());
    mouse_->Editor().SetCursor(mode != 0 ? 101 : 0);
    canvas_->repaintAll();
}

bool CircuitWindow::Paste(bool keepNames)
{
    CircuitDocument& doc = document();
    if (!doc.PasteClipboard(keepNames))
        return false;
    // After the paste the pointer goes to the middle of the selection's frame: Left 100 and Right
    // 300 give 200. A paste that fails leaves it where it was.
    const Rect f = doc.SelectList.FrameRect;
    mouse_->MovePointer(canvas_->virtualToViewport(QPoint((f.Left + f.Right) / 2, (f.Top + f.Bottom) / 2)));
    return true;
}

// The workspace's list includes this window, so one entry means it is alone. A window outside any
// workspace counts as the last one too.
bool CircuitWindow::isLastWindow() const
{
    const QMdiArea* area = mdiArea();
    return !area || area->subWindowList().size() <= 1;
}

// ---------------------------------------------------------------- state

void CircuitWindow::SetModified(bool value)
{
    document().IsModified = value;
    // shownModified_ remembers what this window last put on the label, so the host is called only
    // when the value changes.
    if (value != shownModified_) {
        shownModified_ = value;
        host_.SetModifiedLabel(value);
    }
}

// Writes the mode to the document and notes what is shown, which documentChanged later compares
// with the document.
void CircuitWindow::SetEditMode(int mode)
{
    CircuitDocument& doc = document();
    doc.EditMode = mode;
    shownMode_ = mode;
    const bool groupDialog = doc.Services && doc.Services->GroupDialogVisible();
    shownGroupDialog_ = groupDialog;
    // The group dialog gets label 8 only while no tool is active: with the dialog open, mode 0
    // shows 8 but mode 3 still shows 3.
    host_.SetModeLabel(mode == 0 && groupDialog ? 8 : mode);
}

void CircuitWindow::documentChanged()
{
    // Document commands change the flag and the mode directly; the labels
    // follow at their next repaint request.
    const CircuitDocument& doc = document();
    if (doc.IsModified != shownModified_)
        SetModified(doc.IsModified);
    const bool groupDialog = doc.Services && doc.Services->GroupDialogVisible();
    // closeEvent shows 255 when the last window goes; from then on a late repaint request must not
    // replace that label.
    if ((doc.EditMode != shownMode_ || groupDialog != shownGroupDialog_) && shownMode_ != 255)
        SetEditMode(doc.EditMode);
    host_.UndoActionsChanged(doc.UndoRedo->UndoState(), doc.UndoRedo->RedoState());
    document().HideChartsOffLevel();
}

// The host's labels are shared by the windows, so this one's whole state is sent again on
// activation.
void CircuitWindow::Activate()
{
    raise();
    const CircuitDocument& doc = document();
    host_.UndoActionsChanged(doc.UndoRedo->UndoState(), doc.UndoRedo->RedoState());
    SetEditMode(doc.EditMode);
    // Calls the host directly: SetModified would skip the call if this window's value had not
    // changed, though another window may have changed the label meanwhile.
    host_.SetModifiedLabel(doc.IsModified);
    shownModified_ = doc.IsModified;
    host_.ShowZoomAndNode(canvas_->view().RoundedZoomPercent(), canvas_->nodeSize());
    host_.SettingsToSideBar(*this);
    host_.RefreshMap();
}

// The counterpart of the side bar step in Activate: the entries are taken back before another
// circuit fills the side bar.
void CircuitWindow::Deactivate() { host_.SideBarToSettings(*this); }

void CircuitWindow::showEvent(QShowEvent* e)
{
    QMdiSubWindow::showEvent(e);
    // Show events come again, for example after minimising; placing and centring belong to the
    // first one.
    if (shown_)
        return;
    shown_ = true;
    // A window the workspace shows maximised (as the active one was) keeps
    // that state: sizing it now would leave it maximised in name only, small
    // and without a title bar. It takes its place when it is restored.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
        placePending_ = true;
    else
        placeInWorkspace();
    // Being alone at its first showing means this window is the first one open; closeEvent sends
    // the opposite when the last one goes.
    if (isLastWindow())
        host_.CircuitWindowsOpen(true);
    canvas_->centreArea();
}

// The cascade steps by a title bar's height, so the titles of the windows beneath stay visible; 20
// stands in when the style reports none.
int CircuitWindow::cascadeStep() const
{
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return titleBar > 0 ? titleBar : 20;
}

void CircuitWindow::placeInWorkspace()
{
    placePending_ = false;
    const QMdiArea* area = mdiArea();
    if (!area)
        return;
    // The first window goes to the top left, every further one a step down
    // the cascade from there.
    const int others = isLastWindow() ? 0 : int(area->subWindowList().size()) - 1;
    // The slot is the number of other windows: with four in the workspace, this one included, it
    // is slot 3.
    setGeometry(CascadeSlot(area->viewport()->size(), others, cascadeStep()));
}

// Gives a window three fifths of the workspace, moved diagonally by index steps. For 1000 x 800
// and step 30 the size is 600 x 480, the room min(400, 320) = 320, and there are 11 slots; index
// 12 wraps to slot 1, at (30, 30).
QRect CascadeSlot(QSize workspace, int index, int step)
{
    const QSize size(workspace.width() / 5 * 3, workspace.height() / 5 * 3);
    const int room = std::min(workspace.width() - size.width(), workspace.height() - size.height());
    // The last slot's offset, (steps - 1) * step, never exceeds the room, so the window stays
    // inside. A zero step or no room leaves one slot and avoids dividing by zero.
    const int steps = step > 0 && room > 0 ? room / step + 1 : 1;
    const int k = std::max(index, 0) % steps;
    return QRect(QPoint(k * step, k * step), size);
}

// ---------------------------------------------------------------- file names

void CircuitWindow::setFileName(const QString& fileName)
{
    const QString path = normalisedPath(fileName);
    document().FileName = path;
    // The settings object belongs to the caller, so the next file dialog starts in this folder.
    settings_.ProFileDir = folderOf(path);
    // The base name follows the project and the extension stays: "/work/net.qcp" turns
    // "Noname.zod" into "net.zod".
    zodNames_[0] = withSuffixOf(path, zodNames_[0]);
    setWindowTitle(path);
}

// ---------------------------------------------------------------- project commands

bool CircuitWindow::OpenProject(const QString& fileName)
{
    CircuitDocument& doc = document();
    // Painting is off while the circuit is half read. Exceptions are caught below, so the matching
    // call is reached after a failed read too.
    canvas_->setNoPaint(true);
    doc.FileName = normalisedPath(fileName);
    SetModified(false);
    doc.InitResultFolder(settings_.ResInPrj, settings_.ZodFileDir);
    // The constructor filled the variables from the settings; the file is read into an empty list.
    doc.Vars.Clear();
    // The reader goes by what the file holds, whatever its extension.
    bool ok = false;
    try {
        ok = doc.OpenProjectFile(fileName);
    } catch (const std::exception& e) {
        ShowError2(ui_, QStringLiteral("Cannot open file ") + fileName, QString::fromUtf8(e.what()));
    }
    canvas_->setNoPaint(false);
    if (ok) {
        setFileName(fileName);
        // Cleared a second time, so that a flag raised during reading does not mark a file just
        // opened as changed.
        SetModified(false);
        host_.RefreshMap();
        doc.Repaint();
    } else {
        // Only this file's entry goes: it is the one that failed.
        host_.DropRecentFile(fileName);
        // Must be set before close(): closeEvent then skips the save question, the check for runs
        // and the deletion of run files. The window is deleted later from the event loop, so the
        // lines below may still use its members.
        openFailed_ = true;
        close();
    }
    host_.SettingsToSideBar(*this);
    host_.ShowZoomAndNode(canvas_->view().RoundedZoomPercent(), canvas_->nodeSize());
    return ok;
}

// A circuit without a file goes through SaveProjectAs, which sets a full path and calls back here;
// that path differs from kNoname, so the two do not loop.
void CircuitWindow::SaveProject()
{
    CircuitDocument& doc = document();
    if (doc.FileName == kNoname) {
        SaveProjectAs();
        return;
    }
    bool ok = false;
    QString why;
    try {
        // Failure comes in two ways: false has no cause and gets the access message, while an
        // exception brings its own text.
        ok = doc.BackupAndSave();
    } catch (const std::exception& e) {
        ok = false;
        why = QString::fromUtf8(e.what());
    }
    saveResult_ = ok;
    if (ok) {
        SetModified(false);
        // The file now holds the reloaded icons, so QueryClose need not ask about them.
        iconsReloaded_ = false;
        // The history stays: what was done before the save can still be
        // undone, and doing so marks the circuit modified again.
        doc.UndoRedo->MarkSaved();
        // The histories kept on the undo stack get the same saved mark as the current one, since
        // the save covers them too.
        for (const auto& outer : doc.UndoStack.Items())
            outer->MarkSaved();
        host_.UndoActionsChanged(doc.UndoRedo->UndoState(), doc.UndoRedo->RedoState());
    } else {
        if (why.isEmpty())
            ShowError2(ui_, QStringLiteral("Unable to save circuit! File access denied."),
                       QStringLiteral("Use File|Save As or check out the file properties."));
        else
            // The cause leads: a full disk is no denied access.
            ShowError2(ui_, QStringLiteral("Unable to save circuit! ") + why,
                       QStringLiteral("Use File|Save As or check out the file properties."));
    }
}

void CircuitWindow::SaveProjectAs()
{
    const QString current = document().FileName;
    const QString start = current == kNoname ? settings_.ProFileDir + kNoname : current;
    QString chosen = ui_.saveFileName(
        QStringLiteral("Save As"), start,
        QStringLiteral("Project file (*.qcp)|*.qcp|Version 5/6 compatible (*.qd5)|*.qd5|XML text format|*.xml"));
    // A cancelled dialog counts as not saved, which makes QueryClose keep the window open. After a
    // choice, SaveProject replaces this value with the real outcome.
    saveResult_ = !chosen.isEmpty();
    if (!saveResult_)
        return;
    // A name typed as "net" becomes "net.qcp"; one with an extension, such as "net.xml", is left
    // alone.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".qcp");
    // SaveProject writes to the document's FileName, so the new name has to be in place first.
    setFileName(chosen);
    SaveProject();
    host_.UpdateReload(document().FileName);
}

// Callers clear the selection first, because what is in SelectList after reading is recorded as
// the inserted objects in one undo step.
bool CircuitWindow::insertProject(const QString& fileName, bool keepNames)
{
    if (document().EditRefused())
        return false;
    CircuitDocument& doc = document();
    canvas_->setDrawSelection(false);
    bool ok = false;
    try {
        ok = doc.ReadProjectFile(false, keepNames, fileName);
    } catch (const std::exception& e) {
        ShowError2(ui_, QStringLiteral("Cannot open file ") + fileName, QString::fromUtf8(e.what()));
    }
    if (ok) {
        doc.UndoRedo->RecordAndCommit(ukInsert, &doc.SelectList, nullptr);
        SetModified(true);
    }
    canvas_->setDrawSelection(true);
    canvas_->repaintAll();
    return ok;
}

void CircuitWindow::ImportProject()
{
    // Tested before the dialogs, so the user is not asked for a file that could not be inserted.
    if (document().EditRefused())
        return;
    if (!document().UnselectAll())
        return;
    const QString file = ui_.openFileName(
        QStringLiteral("Import Project"), settings_.ProFileDir,
        QStringLiteral("Project file (*.qcp; *.qd5; *.qdp)|*.qcp; *.qd5; *.qdp|Any file (*.*)|*.*"));
    if (file.isEmpty())
        return;
    const bool keep = ShowMessageBox(ui_, QStringLiteral("Keep node names?"), DlgType::Confirmation, mbYesNo) ==
                      ModalResult::Yes;
    insertProject(file, keep);
}

void CircuitWindow::InsertFile(const QString& fileName)
{
    if (document().UnselectAll())
        insertProject(fileName, false);
}

// The view moves to the objects: after the insert it is centred on the bounds of the new
// selection.
void CircuitWindow::InsertFileAtView(const QString& fileName)
{
    CircuitDocument& doc = document();
    if (!doc.UnselectAll())
        return;
    if (insertProject(fileName, false)) {
        const Rect b = GetListBounds(doc.SelectList);
        canvas_->centreOn(QPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2));
    }
}

void CircuitWindow::DropFiles(const QStringList& files, QPoint at)
{
    if (document().EditRefused())
        return;
    CircuitDocument& doc = document();
    if (!doc.UnselectAll())
        return;
    // Converted once, before the loop, so every dropped file is placed from the same origin even
    // if a message box comes up in between.
    const QPoint origin = canvas_->viewportToVirtual(at);
    for (int i = 0; i < files.size(); ++i) {
        const QString& file = files[i];
        // The extension is compared in capitals, so "net.qcp" and "NET.QCP" are both inserted as
        // projects; other files become file objects.
        if (QFileInfo(file).suffix().toUpper() == QLatin1String("QCP")) {
            const bool keep = ShowMessageBox(ui_, QStringLiteral("Keep node names?"), DlgType::Confirmation,
                                             mbYesNo) == ModalResult::Yes;
            insertProject(file, keep);
            continue;
        }
        auto obj = std::make_unique<TRorazodFile>(doc.ActiveList);
        // The files stand in a row, 40 apart: the third one (i = 2) lies 80 to the right of the
        // drop point. Skipped files and projects use up their place as well.
        obj->Position = origin + QPoint(40 * i, 0);
        obj->CapPos = QPoint(-20, -20);
        try {
            // The object joins the list only after a successful import; on an error the unique_ptr
            // frees it and the loop goes on with the next file.
            obj->ImportFile(file, FileIconPicture);
        } catch (const EModelError& e) {
            ShowError(ui_, QString::fromUtf8(e.what()));
            continue;
        }
        obj->Caption = QString::fromStdString(ExtractBaseName(file.toStdString()));
        TRorazodFile* placed = obj.get();
        // release() hands the object to the active list, so placed is kept as a plain pointer for
        // the selection and the undo record.
        doc.ActiveList->AddObject(obj.release());
        doc.SelectList.Add(placed);
        doc.UndoRedo->RecordAndCommit(ukNewFile, nullptr, placed);
        SetModified(true);
    }
    canvas_->repaintAll();
}

void CircuitWindow::ShowObject(TRorazodComp* comp)
{
    // The modified flag stays as it is: showing changes nothing to save.
    CircuitDocument& doc = document();
    doc.ShowObject(comp);
    host_.UndoActionsChanged(doc.UndoRedo->UndoState(), doc.UndoRedo->RedoState());
    host_.RefreshMap();
}

QByteArray CircuitWindow::MakeMetafile(const TRorazodCustomList& list, const Rect& r)
{
    return canvas_->makeMetafile(list, r, windowTitle());
}

Rect CircuitWindow::DrawnFrame(const TRorazodCustomList& list) { return canvas_->drawnFrame(list); }

bool CircuitWindow::CopyGraphics() { return canvas_->copyGraphics(windowTitle()); }

bool CircuitWindow::SaveMetafile(const QString& fileName)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    CircuitDocument& doc = document();
    bool written = false;
    // With nothing selected the whole circuit is exported; if it is empty, no file is written and
    // the result is false.
    if (doc.SelectList.Count() == 0)
        doc.SelectAll(false);
    if (doc.SelectList.Count() > 0) {
        const QByteArray svg = MakeMetafile(doc.SelectList, DrawnFrame(doc.SelectList));
        // Written whole or not at all, through a link to its file; a name
        // that is a loop of links is refused.
        try {
            common::writeFileAtomically(QFile::encodeName(fileName).toStdString(),
                                        std::string_view(svg.constData(), size_t(svg.size())));
            written = true;
        } catch (const std::exception&) {
            written = false;
        }
    }
    // The selection is dropped at the end, whether the user made it or SelectAll did.
    doc.UnselectAll();
    canvas_->repaintAll();
    QGuiApplication::restoreOverrideCursor();
    return written;
}

// Scales the drawing down to fit the page but never up, keeping its proportions. At 10 dots per
// mm, 200 x 100 mm is 2000 x 1000 dots; a page of 1000 x 1400 gives the scale min(1, 0.5, 1.4) =
// 0.5 and a picture of 1000 x 500.
QRectF PrintPlacement(QSizeF drawingMm, QSizeF pageDots, double dotsPerMm)
{
    const double w = drawingMm.width() * dotsPerMm, h = drawingMm.height() * dotsPerMm;
    // Written as !(w > 0) so that NaN is caught along with zero and negative sizes.
    if (!(w > 0) || !(h > 0))
        return {};
    const double scale = std::min({1.0, pageDots.width() / w, pageDots.height() / h});
    return QRectF(0, 0, w * scale, h * scale);
}

bool CircuitWindow::PrintCircuit(QPrinter& printer)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard puts the cursor back on every return, including the early ones below.
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    CircuitDocument& doc = document();
    if (doc.SelectList.Count() == 0)
        doc.SelectAll(false);
    if (doc.SelectList.Count() == 0)
        return false;
    const Rect frame = DrawnFrame(doc.SelectList);
    QSvgRenderer picture(MakeMetafile(doc.SelectList, frame));
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // The resolution is in dots per inch, and an inch is 25.4 mm: 254 dots per inch make 10 per
    // mm.
    const double dotsPerMm = printer.resolution() / 25.4;
    // The sizes are raised to at least 1, because a frame without width or height would make
    // PrintPlacement return an empty rectangle and nothing would be drawn.
    picture.render(&p, PrintPlacement(QSizeF(std::max(frame.Width(), 1), std::max(frame.Height(), 1)),
                                      printer.pageRect(QPrinter::DevicePixel).size(), dotsPerMm));
    p.end();
    canvas_->repaintAll();
    return true;
}

// ---------------------------------------------------------------- closing

bool CircuitWindow::QueryClose()
{
    // The side bar may hold entries not yet taken over, so they are fetched before the modified
    // flag is looked at.
    if (host_.IsActiveCircuit(*this))
        host_.SideBarToSettings(*this);
    // Stays at No when there is nothing to ask, so an unchanged circuit closes without a question.
    ModalResult answer = ModalResult::No;
    if (document().IsModified)
        answer = ShowMessageBox(ui_, QStringLiteral("Save changes to ") + document().FileName + QStringLiteral("?"),
                                DlgType::Confirmation, mbYesNoCancel);
    else if (iconsReloaded_)
        answer = ShowMessageBox2(ui_, QStringLiteral("Component icons have been reloaded."),
                                 QStringLiteral("Do you want to save circuit ") + windowTitle() +
                                     QStringLiteral(" before closing?"),
                                 DlgType::Confirmation, mbYesNoCancel);
    switch (answer) {
    case ModalResult::Yes:
        SaveProject();
        // Yes lets the window close only if the save succeeded; a cancelled Save As or a failed
        // write keeps it open.
        return saveResult_;
    case ModalResult::No: return true;
    default: return false;
    }
}

// Stores absolute paths without repeats; deleteRunFiles later compares their folder with the
// result folder.
void CircuitWindow::RecordWrittenFile(const QString& path)
{
    const QString abs = QFileInfo(path).absoluteFilePath();
    if (!writtenFiles_.contains(abs))
        writtenFiles_.append(abs);
}

void CircuitWindow::deleteRunFiles()
{
    const QString dir = document().ResultDir();
    // An empty name would make QDir stand for the current folder, so nothing is deleted without a
    // result folder.
    if (dir.isEmpty())
        return;
    // Only what this window's runs wrote: the folder may hold other
    // projects' results under the same masks.
    static const std::array<const char*, 9> masks = {"*.zod", "*.lib", "*.lis", "*.pl4", "*.dat",
                                                     "*.pch", "*.bin", "*.gnu", "*.dbg"};
    const QString folder = QDir(dir).absolutePath();
    for (const QString& path : writtenFiles_) {
        const QFileInfo fi(path);
        // Files directly in the result folder qualify; those in subfolders or elsewhere stay, even
        // if a run wrote them.
        if (fi.absolutePath() != folder)
            continue;
        const std::string name = fi.fileName().toStdString();
        for (const char* m : masks)
            if (MatchesMask(name, m)) {
                QFile::remove(path);
                break;
            }
    }
    // The log goes by the name of the first zod entry, not by the recorded list: "net.zod" leads
    // to "net.log" in the result folder.
    QFile::remove(QDir(dir).filePath(QFileInfo(zodNames_[0]).completeBaseName() + QStringLiteral(".log")));
}

void CircuitWindow::closeEvent(QCloseEvent* e)
{
    // Closing ends the runs of the project: asked once its changes are
    // settled, so that a close given up there leaves them running.
    if (!openFailed_ && (!QueryClose() || !host_.MayCloseWhileRunning(*this))) {
        e->ignore();
        return;
    }
    // This window is still in the workspace's list here, so a count of one means that none will be
    // left.
    if (isLastWindow()) {
        // 255 also tells documentChanged to leave the mode label alone from now on.
        SetEditMode(255);
        SetModified(false);
        host_.ShowZoomAndNode(100, 100);
        host_.CircuitWindowsOpen(false);
    }
    // Reached only once closing is settled, so a cancelled close keeps the result files; a window
    // whose file failed to open deletes none.
    if (settings_.DelResExit && !openFailed_)
        deleteRunFiles();
    QMdiSubWindow::closeEvent(e);
}

} // namespace rz
