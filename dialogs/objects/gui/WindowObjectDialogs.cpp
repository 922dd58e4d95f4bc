/*
 * Opens the dialogs for the objects of one circuit window, building each form on the stack for a
 * single call. Chart commands work on the view of a plot and do nothing when it has none. Text
 * files and the plot program are started through outside_, which has this object as its host.
 * Other tasks are handed to hooks_, where an unset hook makes the call do nothing.
 */
#include "dialogs/objects/gui/WindowObjectDialogs.h"
#include "services/gui/QtDrawTypes.h"
#include "dialogs/objects/gui/PlotForm.h"

#include "dialogs/objects/gui/AttachmentFileForm.h"
#include "dialogs/objects/gui/ConnForm.h"
#include "dialogs/objects/gui/PictDataForm.h"
#include "dialogs/objects/gui/SelectionDataForm.h"
#include "dialogs/objects/gui/ShapeForm.h"
#include "dialogs/objects/gui/TextForm.h"
#include "editor/gui/ChartTools.h"
#include "editor/gui/CircuitWindow.h"
#include "editor/gui/PlotChartView.h"
#include "settings/Settings.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace rz {

namespace {

// The peer may be absent or of another kind; dynamic_cast yields null for both, and the callers
// then stop.
PlotChartView* viewOf(TRorazodPlot& plot)
{
    auto* peer = dynamic_cast<PlotChartWidgetPeer*>(plot.Peer());
    return peer ? peer->View() : nullptr;
}

} // namespace

// The window, ui and settings are kept by reference and must outlive this object. The main window
// is held in a QPointer, which turns null if that window is deleted first.
WindowObjectDialogs::WindowObjectDialogs(CircuitWindow& window, UiServices& ui, const TSettings& settings,
                                         QWidget* mainWindow, Hooks hooks)
    : window_(window), ui_(ui), settings_(settings), main_(mainWindow), hooks_(std::move(hooks)),
      outside_(settings, *this), commands_(window.document(), *this)
{
}

WindowObjectDialogs::~WindowObjectDialogs() = default;

bool WindowObjectDialogs::InputConnData(TRorazodConn& conn)
{
    TConnForm form(conn, ui_, main_);
    return form.InputConnData();
}

bool WindowObjectDialogs::LoadBitmap(TRorazodPict& pict)
{
    TPictDataForm form(ui_, main_);
    return form.LoadBitmap(pict);
}

bool WindowObjectDialogs::InputShapeData(TRorazodShape& shape)
{
    TShapeForm form(shape, ui_, main_);
    return form.InputShapeData();
}

bool WindowObjectDialogs::InputTextData(TRorazodText& text)
{
    TTextForm form(text, ui_, main_);
    return form.InputTextData();
}

bool WindowObjectDialogs::OpenFileObject(TRorazodFile& file)
{
    // The form receives this object as its FileViewer, so opening a copy for viewing comes back to
    // the methods further down.
    TRorazodFileForm form(file, ui_, *this, QCoreApplication::applicationDirPath(), window_.document().ResultDir(),
                          main_);
    return form.OpenObject();
}

bool WindowObjectDialogs::InputGroupData(CircuitDocument& doc)
{
    TSelectionDataForm form(doc, &window_);
    // The member's data dialog runs inside the Open Group entry, whose clones
    // already make every copy undoable; an entry of its own would end that one.
    return form.InputGroupData([](TRorazodComp& target) { return target.EditData(); });
}

bool WindowObjectDialogs::OpenPlot(TRorazodPlot& plot, const QStringList& outputs)
{
    TRorazodPlotForm dialog(ui_, main_);
    const bool ok = dialog.OpenObject(plot, outputs);
    // Only an accepted choice of curves triggers the hook; a cancelled one leaves the shown curves
    // alone.
    if (ok && hooks_.PlotChosen)
        hooks_.PlotChosen();
    return ok;
}

bool WindowObjectDialogs::EditChart(TRorazodPlot& plot)
{
    PlotChartView* view = viewOf(plot);
    if (!view)
        return false;
    // Which series show is the plot's own rule (its X series, a hidden plot).
    ChartEditDialog dialog(*view->chart(), main_, false);
    // Cancel returns before anything is written to the plot.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The chart is drawn again from its plot at the next change: the edit
    // lives in the plot, or it is gone then.
    TPlotChartSettings settings = plot.ChartSettings();
    // Two titles are replaced and everything else in the plot's settings is kept; settings that
    // end up equal are not set again.
    settings.Bottom.Title = dialog.BottomTitle();
    settings.Left.Title = dialog.LeftTitle();
    if (!(settings == plot.ChartSettings()))
        plot.SetChartSettings(settings);
    const std::vector<ChartEditDialog::SeriesLook> looks = dialog.Series();
    // The dialog's entries and the plot's series are matched by position, and the shorter list
    // ends the loop. Unchanged colours are skipped.
    for (size_t i = 0; i < looks.size() && i < plot.Series().size(); ++i)
        if (plot.Series()[i].Color != FromQColor(looks[i].Colour))
            plot.SetSeriesColor(int(i), FromQColor(looks[i].Colour));
    dialog.Apply();
    return true;
}

void WindowObjectDialogs::CopyChart(TRorazodPlot& plot, bool bitmap)
{
    PlotChartView* view = viewOf(plot);
    if (!view)
        return;
    // The two flags are opposites, so one call asks for just one of the two forms. The clipboard
    // takes ownership of the mime data, so nothing is deleted here.
    QGuiApplication::clipboard()->setMimeData(ChartMimeData(*view, !bitmap, bitmap, plot.Caption));
}

void WindowObjectDialogs::SideBarToSettings()
{
    // Calling an empty std::function throws, so the hook is tested first.
    if (hooks_.SideBarToSettings)
        hooks_.SideBarToSettings();
}

void WindowObjectDialogs::SetIconsReloaded() { window_.setIconsReloaded(true); }

void WindowObjectDialogs::EditTextFile(const QString& path) { outside_.EditTextFile(path); }

void WindowObjectDialogs::StartPlotProgram(const QString& path)
{
    // The command is read from the settings at each call, so a change there takes effect without
    // rebuilding this object.
    outside_.RunEngineProcess(settings_.Plot_Cmd, path, QString(), false, false, false);
}

void WindowObjectDialogs::EditText(const QString& path) { outside_.EditTextFile(path); }

void WindowObjectDialogs::OpenWithDesktop(const QString& path)
{
    // fromLocalFile turns a plain path into a file URL; a drive letter would otherwise be read as
    // a URL scheme.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void WindowObjectDialogs::TextEdit(const QString& fileName)
{
    // Part of the host interface given to outside_; without the hook the file is not opened.
    if (hooks_.TextEditor)
        hooks_.TextEditor(fileName);
}

} // namespace rz
