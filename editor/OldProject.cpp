// Opening and inserting project streams of version 5.0 and older.
#include "editor/OldProject.h"

#include "editor/CircuitDocument.h"

#include "editor/oldformats/CirOld.h"
#include "model/Basics.h"
#include "model/ComponentLibrary.h"
#include "model/decorations/Text.h"

#include <algorithm>

namespace rz {

namespace {

// The comment lines of an old header become a small text under the circuit.
void AddCommentText(TRorazodObjectList& list, const QString& comment)
{
    // A comment of blanks alone adds no object.
    if (comment.trimmed().isEmpty())
        return;
    int left = 0, bottom = 0;
    bool any = false;
    for (int i = 0; i < list.Count(); ++i) {
        const Rect r = list.GetItem(i)->GetBounds().Normalized();
        // The first object sets the values instead of being compared with the initial 0: for a
        // circuit starting at 100, a minimum with 0 would put the text at 0. An empty list leaves
        // the text at (0, 0).
        left = any ? std::min(left, r.Left) : r.Left;
        bottom = any ? std::max(bottom, r.Bottom) : r.Bottom;
        any = true;
    }
    auto text = std::make_unique<TRorazodText>(&list);
    text->Text = comment;
    text->TextFont.Size = 9;
    text->PL4Comment = true;
    text->Position = QPoint(left, bottom);
    list.AddObject(std::move(text));
}

} // namespace

bool ReadOldProjectStream(CircuitDocument& doc, const QByteArray& stream, bool newCir, bool keepNames,
                          const ZipArchive* zip)
{
    TNodeNameList names;
    names.NewCir = newCir;
    TNodeNameList* nodeNames = keepNames ? &names : nullptr;
    // When inserting, the names already in the circuit are registered before the stream is read,
    // so that UpdateNames can compare the new ones with them.
    if (keepNames && !newCir)
        names.AddOriginal(doc.RootList);
    OldArchiveLookup lookup;
    if (zip)
        lookup = [zip](const QString& name, QByteArray& data) {
            // The search passes over entry 0 and takes the first match, ignoring case. Without an
            // archive, lookup stays empty.
            for (int i = 1; i < zip->count(); ++i)
                if (zip->name(i).compare(name, Qt::CaseInsensitive) == 0) {
                    data = zip->data(i);
                    return true;
                }
            return false;
        };
    TCirOldIO io(doc.Ui());
    OldProjectExtras extras;
    // The caller must pass at least six bytes. The version word is stored low byte first: 0x00,
    // 0x05 gives 1280.
    const uint16_t version = uint16_t(uint8_t(stream[4]) | (uint8_t(stream[5]) << 8));

    // Reads extras by reference, so it may be called only after the stream has filled them.
    // Evaluation comes last, when all variables and the parser choice are in place.
    auto applyVariables = [&](CircuitDocument& target, bool fresh) {
        if (extras.SetNumSim) {
            target.Vars.SetNumSim(extras.NumSim);
            target.Vars.IOPCVP = extras.IOPCVP;
        }
        for (const auto& [name, expr] : extras.Variables)
            target.Vars.AddVariable(name, expr, fresh);
        if (extras.HasVariables) {
            target.Vars.RebuildText();
            target.Vars.SetUseParser(extras.Header.UseParser);
        }
        target.Vars.Evaluate(1, false, -1, -1);
    };

    if (newCir) {
        // The overlap question of the selection comes first; declined, nothing is read.
        if (!doc.UnselectAll())
            return false;
        // Read into a fresh document: a stream that fails leaves this one as it was.
        CircuitDocument fresh(doc.Ui(), doc.Settings);
        if (!io.ReadOldProjectFromStream(stream, fresh.RootList, true, keepNames, nodeNames, extras, lookup))
            return false;
        const QStringList taken = TakeMemberDefaults(fresh.RootList);
        fresh.Header = extras.Header;
        fresh.Header.Version = CurrentVersion;
        applyVariables(fresh, true);
        // Snapping comes before the comment text is added, so the text is placed under the final
        // bounds and is not snapped itself.
        for (int i = 0; i < fresh.RootList.Count(); ++i)
            fresh.RootList.GetItem(i)->SnapToGrid();
        AddCommentText(fresh.RootList, extras.Comment);
        doc.SelectList.Clear();
        doc.RootList.Clear();
        // The active list may have been another than the root, and the new objects go into the
        // root.
        doc.ActiveList = &doc.RootList;
        CircuitDocument::MoveObjects(fresh.RootList, doc.RootList, nullptr);
        doc.Header = fresh.Header;
        doc.Vars.Assign(fresh.Vars);
        doc.Vars.Evaluate(1, false, -1, -1);
        doc.StreamVersion = version;
        doc.ScrollToView(extras.TopLeft);
        // Makes the next BackupAndSave outside auto-save keep the old file as ".~q5", even if
        // backups are switched off.
        doc.OldVersion = true;
        doc.ShowMemberDefaults(taken);
        return true;
    }

    TRorazodObjectList incoming(nullptr, true, nullptr, &doc);
    if (!io.ReadOldProjectFromStream(stream, incoming, false, keepNames, nodeNames, extras, lookup))
        return false;
    const QStringList taken = TakeMemberDefaults(incoming);
    // The selection goes only once the stream has been read.
    if (!doc.UnselectAll())
        return false;
    // Extracting shortens the list, so item 0 is taken until none is left.
    while (doc.SelectList.Count() > 0) {
        TRorazodObject* o = doc.SelectList.GetItem(0);
        doc.SelectList.ExtractObject(o);
        o->SetSelected(false);
    }
    doc.SelectList.Building = true;
    CircuitDocument::MoveObjects(incoming, *doc.ActiveList, &doc.SelectList);
    doc.SelectList.Building = false;
    // The frame is computed once, after all objects have been added with Building set.
    doc.SelectList.UpdateFrame();
    applyVariables(doc, false);
    // Keeps the place of the objects relative to the view: with ViewTopLeft (300, 200) and a
    // stored corner of (100, 50) the offset is (200, 150), and an object at (120, 60) lands at
    // (320, 210).
    const QPoint offset = doc.ViewTopLeft - extras.TopLeft;
    doc.SelectList.OffsetFrame(offset);
    doc.EditMode = 0;
    for (int i = 0; i < doc.SelectList.Count(); ++i) {
        TRorazodObject* o = doc.SelectList.GetItem(i);
        o->SetSelected(true);
        o->MoveBy(offset, false);
        o->SnapToGrid();
    }
    // Without a resolver the names stay as they were read.
    if (keepNames)
        if (NodeConflictResolver* resolver = doc.Services ? doc.Services->NodeConflicts() : nullptr) {
            int objNo = doc.SelectList.Count();
            names.UpdateNames(*resolver, &doc.SelectList, objNo);
        }
    doc.ShowMemberDefaults(taken);
    return true;
}

} // namespace rz
