/*
 * Runs the commands of a circuit window on its document through a set of dialogs. An object edit
 * records an undo entry, lets the dialog change the object in place, and then commits, reverts or
 * cancels the entry, depending on the answer, a comparison with the recorded clone and the
 * circuit's lock. The icon and data reloads and the MODELS sort ask EditRefused before they start
 * and record no undo entry. Commands on a chart first find the plot whose peer it is.
 */
#include "dialogs/objects/ObjectCommands.h"

#include "dialogs/objects/ObjectDialogs.h"
#include "dialogs/objects/SelectionDataLogic.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/Plot.h"
#include "model/Template.h"
#include "model/Traversal.h"
#include "model/decorations/File.h"
#include "model/decorations/Shape.h"
#include "model/decorations/Text.h"
#include "process/EngineCommand.h"
#include "services/MsgBoxes.h"

#include <QFileInfo>

#include <vector>

namespace rz {

namespace {

// Gives null for an empty slot, for an object that is no component and for a component that is not
// MODELS. The class is tested before the cast, which would be invalid for other objects.
TRorazodComp* modelsAt(const std::vector<TRorazodObject*>& order, size_t i)
{
    TRorazodObject* obj = order[i];
    if (!obj || !IsComponentClass(obj->Class()))
        return nullptr;
    auto* c = static_cast<TRorazodComp*>(obj);
    return IsModelsComponent(*c) ? c : nullptr;
}

// Some node of kind 8 of `a` carries the stored name of a node of kind 0 of `b`.
bool feeds(const TRorazodComp& a, const TRorazodComp& b)
{
    for (int i = 1; i <= a.NodeCount(); ++i) {
        if (a.GetNode(i)->Kind != 8)
            continue;
        const QString name = a.GetNodeRawName(i);
        // Unnamed nodes are skipped, or two blank names would count as a connection. Trimming
        // serves this test only; the comparison below takes the stored names exactly, letter case
        // and spaces included.
        if (name.trimmed().isEmpty())
            continue;
        for (int j = 1; j <= b.NodeCount(); ++j)
            if (b.GetNode(j)->Kind == 0 && b.GetNodeRawName(j) == name)
                return true;
    }
    return false;
}

// Looks at the list's own entries and does not go down into member lists.
bool hasComponent(const TRorazodCustomList& list)
{
    for (int i = 0; i < list.Count(); ++i)
        if (const TRorazodObject* o = list.GetItem(i); o && IsComponentClass(o->Class()))
            return true;
    return false;
}

// Visits an object before the members it holds, so plots nested in groups at any depth are
// reached.
void forEachPlot(TRorazodObjectList& list, const std::function<bool(TRorazodPlot&)>& fn)
{
    for (int i = 0; i < list.Count(); ++i) {
        TRorazodObject* o = list.GetItem(i);
        if (!o)
            continue;
        if (o->Class() == ObjClass::Plot && fn(static_cast<TRorazodPlot&>(*o)))
            return;
        if (TRorazodObjectList* members = MemberListOf(o))
            forEachPlot(*members, fn);
    }
}

} // namespace

bool SortModelList(TRorazodObjectList& list)
{
    // The sort works on this copy of the pointers, and the list itself is touched only at the end.
    std::vector<TRorazodObject*> order;
    for (int i = 0; i < list.Count(); ++i)
        order.push_back(list.GetItem(i));
    bool exchanged = false;
    for (size_t p = 0; p < order.size(); ++p) {
        // The recursive call stands left of the || on purpose: the other way round, a member list
        // would go unsorted once something had been exchanged.
        if (TRorazodObjectList* members = MemberListOf(order[p]))
            exchanged = SortModelList(*members) || exchanged;
        if (!modelsAt(order, p))
            continue;
        for (size_t q = p + 1; q < order.size(); ++q) {
            TRorazodComp* b = modelsAt(order, q);
            // After a swap slot p holds another MODELS component, so it is looked up again for
            // each q and cannot be null here. If A feeds B, the list A, x, B becomes B, x, A, and
            // an x that is no MODELS component keeps its slot.
            if (b && feeds(*modelsAt(order, p), *b)) {
                std::swap(order[p], order[q]);
                exchanged = true;
            }
        }
    }
    if (!exchanged)
        return false;
    // The list owns its objects: out without freeing, back in the new order.
    std::vector<TRorazodObject*> before;
    // A second copy is needed because taking objects out while walking the list would shift its
    // indexes.
    for (int i = 0; i < list.Count(); ++i)
        before.push_back(list.GetItem(i));
    // The order here can be unchanged although something was exchanged, for example when only a
    // group's members moved. The list is then left alone, but the answer is still true so that the
    // caller marks the circuit as modified.
    if (before == order)
        return true;
    for (TRorazodObject* obj : before)
        list.ExtractObject(obj);
    for (TRorazodObject* obj : order)
        list.AddObject(obj);
    return true;
}

ObjectCommands::ObjectCommands(CircuitDocument& doc, ObjectDialogs& dialogs) : doc_(doc), dialogs_(dialogs) {}

// To be called only after a confirmed dialog, with the entry from Record still open. When it
// returns true the entry has been reverted, and the caller must neither commit nor cancel it.
bool ObjectCommands::refusedLocked()
{
    if (!doc_.CircuitLocked)
        return false;
    // The dialog could be looked at; what it changed is not kept.
    doc_.UndoRedo->Revert();
    doc_.EditRefused();
    return true;
}

void ObjectCommands::changed()
{
    doc_.SetModified(true);
    doc_.Repaint();
}

void ObjectCommands::OpenObject(TRorazodObject* obj, int part)
{
    if (!obj)
        return;
    if (IsComponentClass(obj->Class())) {
        EditComponent(static_cast<TRorazodComp*>(obj), part);
        return;
    }
    int kind = -1;
    QStringList outputs;
    // The first switch only picks the kind of the undo entry. A class without a dialog returns
    // here, before Record, so no entry is left open for it.
    switch (obj->Class()) {
    case ObjClass::Conn: kind = ukOpenConnection; break;
    case ObjClass::Shape: kind = ukOpenShape; break;
    case ObjClass::Text: kind = ukOpenText; break;
    case ObjClass::File: kind = ukOpenFile; break;
    case ObjClass::Pict: kind = ukOpenPicture; break;
    case ObjClass::Plot:
        // The names have to be made before the list of outputs is fetched, since the plot dialog
        // offers that list.
        dialogs_.MakeNodeNames();
        outputs = dialogs_.OutputNames();
        kind = ukOpenPlot;
        break;
    default: return;
    }
    // Recorded before the dialog runs, because the dialog edits the object itself and the clone is
    // what the result is compared with.
    doc_.UndoRedo->Record(kind, nullptr, obj);
    bool ok = false;
    switch (obj->Class()) {
    case ObjClass::Conn: ok = dialogs_.InputConnData(static_cast<TRorazodConn&>(*obj)); break;
    case ObjClass::Shape: ok = dialogs_.InputShapeData(static_cast<TRorazodShape&>(*obj)); break;
    case ObjClass::Text: ok = dialogs_.InputTextData(static_cast<TRorazodText&>(*obj)); break;
    case ObjClass::File: ok = dialogs_.OpenFileObject(static_cast<TRorazodFile&>(*obj)); break;
    case ObjClass::Pict: ok = dialogs_.LoadBitmap(static_cast<TRorazodPict&>(*obj)); break;
    case ObjClass::Plot: ok = dialogs_.OpenPlot(static_cast<TRorazodPlot&>(*obj), outputs); break;
    default: break;
    }
    // The order of the tests matters: refusedLocked reverts the entry, so it may run only for a
    // confirmed dialog that really changed something. On an unlocked circuit it does nothing and
    // the next branch commits.
    if (ok && doc_.UndoRedo->FirstCloneDiffers(*obj) && refusedLocked()) {
        doc_.Repaint();
    } else if (ok && doc_.UndoRedo->FirstCloneDiffers(*obj)) {
        doc_.UndoRedo->Commit();
        changed();
    } else {
        doc_.UndoRedo->Cancel();
        // A turned caption or a cancelled wire's colour still shows.
        doc_.Repaint();
    }
}

// The result tells whether the dialog was confirmed, not whether a change was kept: it is true
// also when nothing differed or when the lock took the change back. A nodeNo below 1 opens the
// data dialog, 1 and above that node's dialog.
bool ObjectCommands::EditComponent(TRorazodComp* comp, int nodeNo)
{
    if (!comp)
        return false;
    doc_.UndoRedo->Record(ukOpenComponent, nullptr, comp);
    // Remembered rather than assumed false, as the component may already be highlighted when its
    // dialog opens.
    const bool highlighted = comp->Highlighted;
    comp->Highlighted = true;
    // The component shows highlighted behind its dialog.
    doc_.Repaint();
    dialogs_.SideBarToSettings();
    bool ok = false;
    try {
        ok = nodeNo < 1 ? comp->EditData() : dialogs_.EditNode(*comp, nodeNo);
    } catch (...) {
        // An exception from the dialog must not leave the highlight on or the undo entry open, so
        // both are put right before it goes on to the caller.
        comp->Highlighted = highlighted;
        doc_.UndoRedo->Cancel();
        throw;
    }
    // Runs after a cancelled dialog too; only the need for an evaluation and the component being
    // visible decide.
    if (!doc_.Vars.IsEvaluated() && !comp->IsHidden()) {
        doc_.Vars.Evaluate(1, false, 0, -1);
        comp->UpdateVarRefs(0);
    }
    // A cancelled dialog leaves the part as it was: a transformer placed and
    // never confirmed draws its icon from the library, not from its data.
    if (ok)
        comp->UpdateIcon();
    // Put back before the comparison with the clone, so that the temporary highlight is no part of
    // the edited state.
    comp->Highlighted = highlighted;
    if (ok && doc_.UndoRedo->FirstCloneDiffers(*comp) && refusedLocked()) {
        // The icon was already updated from the dialog's data, so it is built again from the
        // reverted data.
        comp->UpdateIcon();
        doc_.Repaint();
    } else if (ok && doc_.UndoRedo->FirstCloneDiffers(*comp)) {
        doc_.UndoRedo->Commit();
        changed();
    } else {
        doc_.UndoRedo->Cancel();
        doc_.Repaint();
    }
    return ok;
}

void ObjectCommands::EditSelectionData()
{
    if (!hasComponent(doc_.SelectList))
        return;
    doc_.UndoRedo->Record(ukOpenGroup, &doc_.SelectList, nullptr);
    const bool ok = dialogs_.InputGroupData(doc_);
    // No comparison with a clone here: the selection dialog answers true only when OK changed
    // something.
    if (ok && refusedLocked()) {
        doc_.Repaint();
    } else if (ok) {
        doc_.UndoRedo->Commit();
        changed();
    } else {
        doc_.UndoRedo->Cancel();
        doc_.Repaint();
    }
}

TRorazodPlot* ObjectCommands::FindPlotObject(const PlotChartPeer* chart, bool activeLevelOnly) const
{
    // A plot can be without a peer, so a null chart would otherwise match the first such plot.
    if (!chart)
        return nullptr;
    // The active level is searched without going into groups; the other search starts at the root
    // and goes through them.
    if (activeLevelOnly) {
        for (int i = 0; i < doc_.ActiveList->Count(); ++i) {
            TRorazodObject* o = doc_.ActiveList->GetItem(i);
            if (o && o->Class() == ObjClass::Plot && static_cast<TRorazodPlot*>(o)->Peer() == chart)
                return static_cast<TRorazodPlot*>(o);
        }
        return nullptr;
    }
    TRorazodPlot* found = nullptr;
    forEachPlot(doc_.RootList, [&](TRorazodPlot& p) {
        if (p.Peer() != chart)
            return false;
        found = &p;
        return true;
    });
    return found;
}

void ObjectCommands::PlotChartCommand(const PlotChartPeer* chart, bool value, int command)
{
    TRorazodPlot* plot = FindPlotObject(chart, true);
    if (!plot)
        return;
    switch (command) {
    case 1: OpenObject(plot, 0); break;
    case 2:
        // The chart's look is part of the plot: an edit is undone as one.
        doc_.UndoRedo->Record(ukOpenPlot, nullptr, plot);
        // Same outcome as in OpenObject, but without changed(), because the repaint at the end
        // serves every command.
        if (dialogs_.EditChart(*plot) && doc_.UndoRedo->FirstCloneDiffers(*plot)) {
            if (!refusedLocked()) {
                doc_.UndoRedo->Commit();
                doc_.SetModified(true);
            }
        } else {
            doc_.UndoRedo->Cancel();
        }
        break;
    case 3:
        // Keeps a plot that is already selected from being added twice.
        if (doc_.SelectList.IndexOf(plot) < 0)
            doc_.SelectList.Add(plot);
        break;
    case 4:
        if (!doc_.EditRefused())
            plot->SetHidden(!plot->IsHidden());
        break;
    case 5:
        plot->ChartVisible = value;
        if (!value && plot->Peer())
            plot->Peer()->Hide();
        break;
    case 6: dialogs_.CopyChart(*plot, false); break;
    case 7: dialogs_.CopyChart(*plot, true); break;
    default: break;
    }
    doc_.Repaint();
}

void ObjectCommands::ReloadIcons()
{
    if (doc_.EditRefused())
        return;
    UiServices& ui = doc_.Ui();
    if (ShowMessageBox(ui, QStringLiteral("Reload circuit icons from Rorazod.scl?"), DlgType::Confirmation, mbYesNo) !=
        ModalResult::Yes)
        return;
    bool loaded = false;
    TCompScan scan(doc_.RootList);
    while (TRorazodComp* c = scan.Next()) {
        // Components that are not marked Standard keep their own icon and raise no question.
        if (!c->Standard)
            continue;
        if (LoadLibraryImage(ui, c->Image, c->SupportName + QStringLiteral(".sup"))) {
            c->UpdateIcon();
            doc_.SetModified(true);
            // Set per icon, so icons loaded before the user stops at a missing one still count and
            // are reported below.
            loaded = true;
        } else if (ShowMessageBox2(ui, QStringLiteral("Icon not found"), QStringLiteral("Continue loading icons?"),
                                   DlgType::Confirmation, mbYesNo) != ModalResult::Yes) {
            break;
        }
    }
    if (loaded) {
        dialogs_.SetIconsReloaded();
        doc_.Repaint();
    }
}

void ObjectCommands::ReloadDataProperties()
{
    if (doc_.EditRefused())
        return;
    UiServices& ui = doc_.Ui();
    if (ShowMessageBox(ui, QStringLiteral("Reload data properties from Rorazod.scl?"), DlgType::Confirmation,
                       mbYesNo) != ModalResult::Yes)
        return;
    TCompScan scan(doc_.RootList);
    while (TRorazodComp* c = scan.Next()) {
        if (!c->Standard)
            continue;
        // A fresh template for each component, so nothing from the previous support file carries
        // over.
        TTemplate t;
        if (t.LoadFromFile(ui, TRorazodComp::BareSupportName(c->SupportName) + QStringLiteral(".sup"), true)) {
            // Data items are numbered from 1, and item i of the template goes to item i of the
            // component.
            for (int i = 1; i <= c->DataCount(); ++i)
                c->SetDataDefinition(false, i, t.GetData(i));
            doc_.SetModified(true);
        } else if (ShowMessageBox2(ui, QStringLiteral("File not found"),
                                   QStringLiteral("Continue updating data properties?"), DlgType::Confirmation,
                                   mbYesNo) != ModalResult::Yes) {
            break;
        }
    }
    doc_.Repaint();
}

void ObjectCommands::SortModels()
{
    if (doc_.EditRefused())
        return;
    if (SortModelList(doc_.RootList))
        changed();
}

void ObjectCommands::EditSettings()
{
    bool changedSettings = false;
    // Both answers are needed: the dialog must be confirmed and must report a change, or the
    // circuit is not marked as modified.
    if (dialogs_.LocalSettings(changedSettings) && changedSettings)
        changed();
}

void ObjectCommands::EditOutputs()
{
    dialogs_.MakeNodeNames();
    dialogs_.EditOutput(doc_.RootList);
}

void ObjectCommands::EditOptimization() { dialogs_.EditOptimization(); }

bool ObjectCommands::LineCheck()
{
    // The whole selection is tested before the line check starts, so a protected component at its
    // end still stops the command. Hidden components are passed over.
    for (int i = 0; i < doc_.SelectList.Count(); ++i) {
        const TRorazodObject* o = doc_.SelectList.GetItem(i);
        if (o && IsComponentClass(o->Class()) && !o->IsHidden() &&
            static_cast<const TRorazodComp*>(o)->IsProtected()) {
            ShowError(doc_.Ui(), QStringLiteral("Not allowed command. Protected component in selection!"));
            return false;
        }
    }
    dialogs_.LineCheck(doc_.Header.SysFreq);
    return true;
}

void ObjectCommands::ShowLinePhasors(const QString& listingFile, bool afterRun)
{
    if (listingFile.isEmpty()) {
        ShowInformation2(doc_.Ui(),
                         afterRun ? QStringLiteral("The last run of this circuit wrote no listing.")
                                  : QStringLiteral("There is no listing of this circuit yet."),
                         QStringLiteral("Run it first: Zod > run Zod (F2), or Run Solver (Ctrl+F2)."));
        return;
    }
    dialogs_.ShowLinePhasors(listingFile);
}

void ObjectCommands::EditDeckFile(const QString& deckName)
{
    // No deck made yet: an empty editor would pass for one.
    const QString file = deckName.trimmed().isEmpty() ? QString() : doc_.ResultDir() + ExtractFileName(deckName);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        ShowInformation2(doc_.Ui(), QStringLiteral("There is no Zod file of this circuit yet."),
                         QStringLiteral("Make it first: Zod > Sub-process > Make Zod file, or run Zod (F2)."));
        return;
    }
    dialogs_.EditTextFile(file);
}

} // namespace rz
