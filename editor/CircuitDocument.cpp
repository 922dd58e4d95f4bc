/*
 * Sets up and empties a circuit document, moves objects between its lists, and passes changed
 * header values on to the icons that depend on them. An object that changes list is added to the
 * new one first and then relinked, so that the member lists nested in a group point at their new
 * parent. adopt uses that path to take over the contents of another document. Walks over the
 * circuit either use TCompScan or recurse through MemberListOf.
 */
#include "editor/CircuitDocument.h"

#include "settings/Settings.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Groups.h"
#include "model/Icon.h"
#include "model/Plot.h"
#include "model/Traversal.h"
#include "model/decorations/File.h"

#include <QFileInfo>

#include <atomic>

namespace rz {

bool CircuitDocument::AutoSaveMode = false;

// The values are matched by position to BackupFile, ProjectsDir, ResultDir and UndoBuffers, so
// reordering those fields breaks this line. KeepIcons and ObjectRead keep their defaults.
DocumentSettings DocumentSettingsFrom(const TSettings& s)
{
    return {s.BackupFile, s.ProFileDir, s.ZodFileDir, s.UndoRedoSize};
}

namespace {
// Atomic, so documents created on different threads still get different serials.
std::atomic<int> nextSerial{1};
}

CircuitDocument::CircuitDocument(UiServices& ui, DocumentSettings settings)
    : RootList(nullptr, true, nullptr, this), Vars(ui, this), Settings(std::move(settings)), ui_(ui),
      serial_(nextSerial++)
{
    UndoRedo = newHistory();
}

// The selection refers to objects of the circuit, so it is emptied first. Clearing RootList here,
// while Vars and the other members still exist, matters because it is declared before them and
// would be destroyed after them.
CircuitDocument::~CircuitDocument()
{
    SelectList.Clear();
    RootList.Clear();
}

void CircuitDocument::addRunMessage(const QString&) {}

bool CircuitDocument::attachedFileContent(const QString& fileName, QString& content) const
{
    // The lookup takes a non-const list, hence the cast in this const method.
    return FindAttachedFileContent(const_cast<TRorazodObjectList&>(RootList), fileName, content);
}

QStringList CircuitDocument::variableReferenceNames() const
{
    return VariableReferenceNames(RootList);
}

void CircuitDocument::SetUseParser(bool value)
{
    // The switch is held twice and both must agree: GetUseParser and GetRunCount read the one in
    // Vars.
    useParser_ = value;
    Vars.SetUseParser(value);
}

void CircuitDocument::UpdateAllComponents()
{
    // An update gives each of many components holding one icon the same
    // change: equal results are found by their content and held as one icon
    // again. Their support files are looked for once each.
    TIconSharing sharing;
    const TSupportLookups lookups;
    TCompScan scan(RootList);
    while (TRorazodComp* c = scan.Next()) {
        // Hidden components keep their variable references as they are, but their icon is still
        // updated below.
        if (!c->IsHidden())
            c->UpdateVarRefs(0);
        c->UpdateIcon();
        // Sharing comes after UpdateIcon, so that it is the new icon that gets compared; icons
        // that are not vector are left out.
        if (c->Image.Icon().IsVector)
            c->Image.ShareIcon(sharing);
    }
}

namespace {

// A group's member list knows its parent list and circuit from when it was
// made; moving the group takes both along.
void Relink(TRorazodObject* obj, TRorazodObjectList& list)
{
    TRorazodObjectList* members = MemberListOf(obj);
    // An object without a member list has nothing to relink, which also ends the recursion.
    if (!members)
        return;
    members->Parent = &list;
    members->Owner = list.Owner ? list.Owner : list.Context();
    // Nested groups come last because they take their Owner from this list, which must already be
    // set.
    for (int i = 0; i < members->Count(); ++i)
        Relink(members->GetItem(i), *members);
}

} // namespace

void CircuitDocument::MoveObjects(TRorazodObjectList& from, TRorazodObjectList& to, TRorazodCustomList* also)
{
    // ExtractAll takes the objects out of the old list before they are added to the new one;
    // `also`, when given, receives the same pointers in the same order.
    for (TRorazodObject* o : from.ExtractAll()) {
        to.AddObject(o);
        Relink(o, to);
        if (also)
            also->AddObject(o);
    }
}

void CircuitDocument::AdoptObject(TRorazodObjectList& to, TRorazodObject* obj)
{
    to.AddObject(obj);
    Relink(obj, to);
}

void CircuitDocument::AdoptObjectAt(TRorazodObjectList& to, int index, TRorazodObject* obj)
{
    to.InsertObject(index, obj);
    Relink(obj, to);
}

void CircuitDocument::adopt(CircuitDocument& fresh)
{
    SelectList.Clear();
    RootList.Clear();
    // ActiveList may still point at the member list of a group that was just cleared, so it goes
    // back to the root before anything is added.
    ActiveList = &RootList;
    MoveObjects(fresh.RootList, RootList, nullptr);
    Header = fresh.Header;
    Vars.Assign(fresh.Vars);
    // The copied variables are evaluated once the header and the objects are in place.
    Vars.Evaluate(1, false, -1, -1);
    StreamVersion = fresh.StreamVersion;
    ViewTopLeft = fresh.ViewTopLeft;
}

} // namespace rz

namespace rz {

namespace {

// Icons that follow a header value are chosen again when it changes.
void UpdateIconsOf(TRorazodObjectList& root, ObjClass cls)
{
    TCompScan scan(root);
    while (TRorazodComp* c = scan.Next())
        if (c->Class() == cls)
            c->UpdateIcon();
}

} // namespace

void CircuitDocument::SetTmax(double tmax)
{
    if (Header.Tmax == tmax)
        return;
    // The header is stored before the icons are updated, since they are chosen by its value; an
    // unchanged value skips the walk.
    Header.Tmax = tmax;
    UpdateIconsOf(RootList, ObjClass::Switch);
}

void CircuitDocument::SetINITUM(uint8_t value)
{
    if (Header.INITUM == value)
        return;
    Header.INITUM = value;
    UpdateIconsOf(RootList, ObjClass::UM);
}

// Callers count from 1, the array from 0: i = 4 reads KCHG[3], while 0 and 5 give 0.
int32_t CircuitDocument::GetKCHG(int i) const { return i >= 1 && i <= 4 ? Header.KCHG[size_t(i - 1)] : 0; }
void CircuitDocument::SetKCHG(int i, int32_t value)
{
    if (i >= 1 && i <= 4)
        Header.KCHG[size_t(i - 1)] = value;
}
int32_t CircuitDocument::GetMULT(int i) const { return i >= 1 && i <= 4 ? Header.MULT[size_t(i - 1)] : 0; }
void CircuitDocument::SetMULT(int i, int32_t value)
{
    if (i >= 1 && i <= 4)
        Header.MULT[size_t(i - 1)] = value;
}

double CircuitDocument::GetStatGroupValue(int group) const
{
    // The range is tested while group is still signed; -1 cast to size_t would be a huge index.
    return group >= 0 && group < ScalingGroupCount ? Header.Scaling[size_t(group)] : 0;
}
void CircuitDocument::SetStatGroupValue(int group, double value)
{
    if (group >= 0 && group < ScalingGroupCount)
        Header.Scaling[size_t(group)] = value;
}

void CircuitDocument::InitResultFolder(bool resInPrj, const QString& zodFileDir)
{
    // A reference, so the folder is stored in Settings and a later call finds it filled. With
    // resInPrj and the file /home/a/x.qcp it becomes /home/a/.
    QString& dir = Settings.ResultDir;
    if (dir.isEmpty())
        dir = resInPrj ? QFileInfo(FileName).absolutePath() : zodFileDir;
    // Either kind of delimiter counts as present, so a path ending in a backslash gets no second
    // one.
    if (!dir.endsWith('/') && !dir.endsWith('\\'))
        dir += '/';
}

namespace {

void hidePlotCharts(TRorazodObjectList& list, const TRorazodObjectList* active)
{
    for (int i = 0; i < list.Count(); ++i) {
        TRorazodObject* o = list.GetItem(i);
        if (!o)
            continue;
        // Plots on the active list are passed over, but the recursion below still goes into groups
        // on that list.
        if (o->Class() == ObjClass::Plot && &list != active)
            if (PlotChartPeer* peer = static_cast<TRorazodPlot*>(o)->Peer())
                peer->Hide();
        if (TRorazodObjectList* members = MemberListOf(o))
            hidePlotCharts(*members, active);
    }
}

} // namespace

void CircuitDocument::HideChartsOffLevel()
{
    // Without a chart host there is nothing to hide, so the walk is skipped.
    if (plotCharts_)
        hidePlotCharts(RootList, ActiveList);
}

} // namespace rz
