/*
 * Moves data between the MODELS dialog's control fields and the edited component. LoadForm fills
 * the fields from the component; StoreForm writes them back and then offers a changed model text
 * to other components of the same name. Editing and reloading both put a new text into DataString
 * and let applyHeader rebuild data and nodes when the header's definitions differ. The results
 * captured in WriteText can be copied as text or drawn in the chart window.
 */
#include "dialogs/models/ModelDataLogic.h"
#include "services/BoundedFile.h"

#include "editor/CircuitDocument.h"
#include "editor/UndoRedo.h"
#include "process/EngineCommand.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/Template.h"
#include "model/Traversal.h"
#include "model/components/Model.h"
#include "services/MsgBoxes.h"
#include "services/StreamHelpers.h"
#include "services/UiServices.h"

#include <QFile>
#include <QFileInfo>

namespace rz {

namespace modeldata_detail {

// The length is passed along, so a zero byte inside the text does not cut it short here.
QString modelText8(const QByteArray& b) { return AnsiToText(std::string_view(b.constData(), size_t(b.size()))); }
QByteArray modelBytes8(const QString& s) { return QByteArray::fromStdString(TextToAnsi(s)); }

// EditModelClick compares two of these lists, taken before and after editing; equal lists leave
// the component's data and nodes alone.
QStringList headerOf(const QByteArray& modelText)
{
    QStringList list;
    TModelReader().ReadModHeader(modelText8(modelText), list);
    return list;
}

} // namespace modeldata_detail

using namespace modeldata_detail;

bool IsModelsKind(int kind)
{
    return kind == ckModel || kind == ckType94 || kind == ckModelWrite || kind == ckComtrade;
}

bool IsSameModel(const TRorazodComp* comp, const QString& name)
{
    // The cast further down accepts a null pointer, but Kind and Id are read directly, so null has
    // to be turned away first.
    if (!comp || !IsModelsKind(comp->Kind))
        return false;
    const QString wanted = name.trimmed().toUpper();
    // The deck goes by the name the text gives, and a member placed from
    // the library has no Id of its own: the text's name decides.
    if (const auto* m = dynamic_cast<const TRorazodModel*>(comp))
        if (const QString own = m->GetModelName(); !own.isEmpty())
            return own.toUpper() == wanted;
    return comp->Id.toUpper() == wanted;
}

// Adds to whatever the chart already holds, so the caller clears it first. A pen other than
// DashDot is drawn solid, and without titles the axis titles are left untouched.
void ShowViewerPlot(ChartWindow& chart, const ViewerPlot& plot)
{
    for (const ViewerShape& v : plot.Shapes) {
        ChartShape s;
        switch (v.kind) {
        case ViewerShape::Kind::Polyline: s.kind = ChartShape::Kind::Polyline; break;
        case ViewerShape::Kind::Polygon: s.kind = ChartShape::Kind::Polygon; break;
        case ViewerShape::Kind::Arrow: s.kind = ChartShape::Kind::Arrow; break;
        case ViewerShape::Kind::Ellipse: s.kind = ChartShape::Kind::Ellipse; break;
        }
        s.Legend = v.Legend;
        s.pen = v.pen == ViewerShape::Pen::DashDot ? ChartShape::Pen::DashDot : ChartShape::Pen::Solid;
        s.Colour = v.Colour;
        s.Points.reserve(v.Points.size());
        for (const ViewerPoint& p : v.Points)
            s.Points.push_back({p.X, p.Y});
        chart.AddShape(s);
    }
    if (plot.HasTitles)
        chart.SetAxisTitles(plot.Bottom, plot.Left);
}

ModelDataFormLogic::ModelDataFormLogic(UiServices& ui, CompDataServices services, ModelDataServices models,
                                       PasswordPrompt& prompt, TMasterPassword master)
    : CompDataFormLogic(ui, std::move(services)), models_(std::move(models)), prompt_(prompt),
      master_(std::move(master))
{
}

// The cast is to a reference: a component that is not a TRorazodModel throws std::bad_cast instead
// of giving null, so the dialog must be opened on a model component.
TRorazodModel& ModelDataFormLogic::model() const { return dynamic_cast<TRorazodModel&>(*EditedComp); }

void ModelDataFormLogic::showModelName()
{
    // The name comes from the model text, not from Id, and is cut to 79 characters; the caption
    // shows the same shortened name.
    ModelName = model().GetModelName().left(kNameLength);
    Caption = QStringLiteral("MODEL: ") + ModelName;
}

void ModelDataFormLogic::LoadForm(bool withData, bool withNodes)
{
    CompDataFormLogic::LoadForm(withData, withNodes);
    TRorazodModel& m = model();
    ModelsVisible = true;
    UseAsText = m.UseAs.text();
    SourceText = m.SupportName.get().left(kNameLength);
    ProtectChecked = m.IsProtected();
    WritePanelVisible = m.Kind == ckModelWrite || m.Kind == ckComtrade;
    ZonesVisible = KindKey.compare(QLatin1String("W1RELAY21P"), Qt::CaseInsensitive) == 0;
    // A captured text of nothing but blanks or line ends counts as no results.
    WriteEnabled = !m.WriteText.trimmed().isEmpty();
    showModelName();
}

// The model's own fields are written even when the base form reports failure. The result then only
// decides whether other components are touched, and answering No to the replacement also makes it
// false.
bool ModelDataFormLogic::StoreForm()
{
    TRorazodModel& m = model();
    bool result = CompDataFormLogic::StoreForm();
    m.Protected = ProtectChecked;
    m.Id = ModelName.trimmed();
    m.SupportName = SourceText.trimmed();
    m.UseAs.setText(UseAsText.trimmed().left(kUseAsLength));
    // Other components are changed only when this one could be stored, so a
    // dialog that stays open has changed nothing else.
    if (result && m.DataString != OpenedDataString)
        result = replaceOthers();
    return result;
}

bool ModelDataFormLogic::replaceOthers() { return ReplaceSameModels(Ui(), *EditedComp, ModelName, true); }

bool ReplaceSameModels(UiServices& ui, TRorazodComp& edited, const QString& name, bool keepMatching)
{
    auto* doc = dynamic_cast<CircuitDocument*>(edited.Context());
    if (!doc)
        return true;
    std::vector<TRorazodComp*> same;
    TCompScan scan(doc->RootList);
    // The edited component is left out by address, not by name, since its own name normally
    // matches too.
    while (TRorazodComp* s = scan.Next())
        if (s != &edited && IsSameModel(s, name))
            same.push_back(s);
    if (same.size() <= 1)
        return true;
    const QString line1 = QStringLiteral("Replace all other occurrences (%1) of the model %2?")
                              .arg(same.size() - 1)
                              .arg(name.trimmed());
    // An answer other than Yes ends here, before any component has been changed.
    if (ShowMessageBox2(ui, line1, QStringLiteral("Different models with the same name are not allowed."),
                        DlgType::Confirmation, mbYesNo) != ModalResult::Yes)
        return false;
    // One template taken from the edited component serves the whole loop.
    TTemplate t;
    t.AssignFromComp(&edited);
    for (TRorazodComp* s : same) {
        // The undo entry has to come before the new text and template, otherwise it would record
        // the component as already changed.
        if (doc->UndoRedo)
            doc->UndoRedo->AddObject(s, true);
        s->DataString = edited.DataString;
        s->ApplyTemplate(t, false, false, true, keepMatching);
        s->ClearAutoNodeNames();
    }
    return true;
}

// Expects t to hold the component's current definitions and lets the reader update it from the
// model text. When the reader gives up or finds no difference from the component, nothing is
// applied. Otherwise the index lists are reset before data and nodes are loaded again, so that the
// dialog shows the new definitions.
void ModelDataFormLogic::applyHeader(TTemplate& t, bool reset)
{
    TRorazodComp& c = *EditedComp;
    TModelReader reader;
    if (!reader.ModStrToSup(Ui(), modelText8(c.DataString), t, false, false, models_.EditDefinitions))
        return;
    if (!reader.ModelHeaderModified(t, c))
        return;
    c.ApplyTemplate(t, reset, true, true, true);
    ResetIndexLists();
    LoadData();
    LoadNodes();
}

void ModelDataFormLogic::EditModelClick()
{
    TRorazodComp& c = *EditedComp;
    // Values typed in the dialog go into the component first; applyHeader loads the data again and
    // would otherwise overwrite them.
    StoreData();
    const QStringList h1 = headerOf(c.DataString);
    if (!models_.EditModelStr)
        return;
    // The editor works on copies of the text and position, so leaving it without Done changes
    // neither the component nor EditorPos.
    QByteArray text = c.DataString;
    int pos = EditorPos;
    if (!models_.EditModelStr(text, pos))
        return;
    c.DataString = text;
    EditorPos = pos;
    SourceText = c.SupportName.get().left(kNameLength);
    if (headerOf(c.DataString) == h1)
        return;
    showModelName();
    TTemplate t;
    t.AssignFromComp(&c);
    applyHeader(t, false);
}

void ModelDataFormLogic::ReloadModelClick()
{
    TRorazodComp& c = *EditedComp;
    // The model text is looked for beside the definitions under the same base name: a source of
    // relay.sup reads relay.mod.
    const QString file = ChangeFileExt(SourceText.trimmed(), QStringLiteral(".mod"));
    if (file.isEmpty() || !QFileInfo(file).isFile() || !IsModelsKind(c.Kind))
        return;
    QByteArray bytes;
    try {
        // The read is limited in size and throws on failure; the user gets the message and the
        // component keeps its text.
        bytes = ReadBoundedFile(file, kMaxModelTextBytes, "model text");
    } catch (const common::FileReadError& e) {
        ShowError(Ui(), QStringLiteral("Cannot read file ") + file + QStringLiteral(": ") + QString::fromStdString(e.what()));
        return;
    }
    QString content = modelText8(bytes);
    // Lines end with CR LF in the model text, whatever the file used.
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Single CRs are replaced only after the CR LF pairs, or each pair would become two line ends.
    // For example, "a", CR LF, "b", CR splits into "a", "b" and an empty last entry, which is
    // dropped, and both lines then get CR LF.
    content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = content.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    // A blank file does not erase the model: the old text stays and is the one processed below.
    if (!text.trimmed().isEmpty())
        c.DataString = modelBytes8(text);
    showModelName();
    TTemplate t;
    t.AssignFromComp(&c);
    t.Help = c.DataString;
    applyHeader(t, true);
}

void ModelDataFormLogic::ProButtonClick()
{
    const QString source = SourceText.trimmed();
    // A source without a folder gives the path ".", so relay.sup is proposed as ./relay.sup; only
    // an empty source starts in ProgramDir.
    const QString folder = source.isEmpty() ? models_.ProgramDir : QFileInfo(source).path();
    QString proposed = QFileInfo(source).fileName();
    if (!folder.isEmpty())
        proposed = proposed.isEmpty() ? folder : folder + QLatin1Char('/') + proposed;
    const QString chosen = Ui().openFileName(QStringLiteral("Open"), proposed,
                                             QStringLiteral("Definition files (*.sup)|*.sup|Model files (*.mod)|*.mod"));
    if (!chosen.isEmpty())
        SourceText = chosen.left(kNameLength);
    // The component takes the definitions file in every case.
    EditedComp->SupportName = ChangeFileExt(SourceText.trimmed(), QStringLiteral(".sup"));
}

void ModelDataFormLogic::ProtectBoxMouseDown()
{
    // The new state is what the password routine returns, not simply the opposite of the old one.
    ProtectChecked = ProtectBoxClick(prompt_, *EditedComp, ProtectChecked, master_);
}

void ModelDataFormLogic::RecordModelBtnClick()
{
    if (models_.EditRecord)
        models_.EditRecord(model());
}

void ModelDataFormLogic::SetZoneBtnClick()
{
    // The zone dialog works on the component itself, so typed values are stored before it opens
    // and the data are loaded again after it closes.
    StoreData();
    if (models_.EditZones)
        models_.EditZones(*EditedComp);
    LoadData();
}

void ModelDataFormLogic::ModelWriteCopyBtnClick()
{
    if (models_.CopyText)
        models_.CopyText(modelText8(model().WriteText));
}

void ModelDataFormLogic::ModelWriteViewBtnClick()
{
    TRorazodModel& m = model();
    ViewerPlot plot;
    // A captured line the viewer cannot use ends the action with an error box, before the chart is
    // cleared.
    try {
        plot = ModelWriteView(ModelViewInputOf(m), modelText8(m.WriteText));
    } catch (const EViewerLine& e) {
        ShowError(Ui(), e.message());
        return;
    }
    // This message appears even when there is no chart window to draw in.
    if (!plot.Info.isEmpty())
        ShowInformation(Ui(), plot.Info);
    ChartWindow* chart = Services().Chart;
    if (!chart)
        return;
    // ShowViewerPlot only adds shapes, so an earlier plot would remain without this.
    chart->Clear();
    ShowViewerPlot(*chart, plot);
    chart->ShowModal();
}

} // namespace rz
