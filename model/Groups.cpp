/*
 * Builds, copies, compares and stores a component that holds further objects in Members. Both
 * stored forms write the component's own record first and the members after it, and the readers
 * take them in that order. In the stream the page titles travel inside the help field, so
 * StoredHelp joins the two before writing and SplitStoredHelp parts them after reading. Groups
 * inside groups are handled by recursion, through the member's own Clone or the list's save and
 * load functions.
 */
#include "model/Groups.h"
#include "services/StreamReader.h"

#include "model/ComponentKind.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/Template.h"

#include "common/Cp1252.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace rz {

namespace {

// Null for a null pointer and for a list of another class; the constructor relies on this when it
// looks for an Owner.
TRorazodObjectList* listOf(TRorazodCustomList* l)
{
    return dynamic_cast<TRorazodObjectList*>(l);
}


std::unique_ptr<TRorazodObject> makeGroup(TRorazodCustomList* ownerList)
{
    return std::make_unique<TRorazodGroup>(ownerList);
}

} // namespace

void RegisterGroupClass()
{
    RegisterObjectMaker(ObjClass::Group, &makeGroup);
}

TRorazodGroup::TRorazodGroup(TRorazodCustomList* ownerList)
    : TRorazodComp(ObjClass::Group, ownerList),
      Members(listOf(ownerList), true, this, listOf(ownerList) ? listOf(ownerList)->Owner : nullptr)
{
    Kind = ckGroup;
}

TRorazodGroup::~TRorazodGroup()
{
    // Empties the list while the group is still whole; left to the member's own destructor, this
    // would happen after the body has ended.
    Members.Clear();
}

void TRorazodGroup::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodComp::Assign(source, deep);
    const auto* g = dynamic_cast<const TRorazodGroup*>(&source);
    // A source that is no group gives its component part and nothing more. The self test also
    // keeps the deep copy from clearing the list it is about to read.
    if (!g || g == this)
        return;
    PageText = g->PageText;
    if (!deep)
        return;
    Members.Clear();
    for (int i = 0; i < g->MemberCount(); ++i)
        Members.AddObject(g->GetMember(i)->Clone());
}

std::unique_ptr<TRorazodObject> TRorazodGroup::Clone() const
{
    auto copy = std::make_unique<TRorazodGroup>(OwnerList);
    // The constructor takes this owner from OwnerList, which may be null or of another class, so
    // it is copied outright.
    copy->Members.Owner = Members.Owner;
    copy->Assign(*this, true);
    return copy;
}

bool TRorazodGroup::SameAs(const TRorazodObject& other) const
{
    // A group is the same only with the same members: the whole record counts.
    return dynamic_cast<const TRorazodGroup*>(&other) && SameRecordAs(other);
}

QString TRorazodGroup::StoredHelp() const
{
    // The marker is written even without page titles: help "Abc" and titles "P1" give
    // "Abc##########PageTexts", a line break, "P1".
    return Help + QLatin1String(kPageTextsMarker) + QStringLiteral("\r\n") + PageText;
}

void TRorazodGroup::SplitStoredHelp()
{
    const QString marker = QLatin1String(kPageTextsMarker);
    const int at = Help.get().indexOf(marker);
    if (at < 0)
        return;
    // Taken before Help is cut, since the titles are still part of it. Trimming removes the line
    // break StoredHelp puts in.
    PageText = Help.get().mid(at + marker.size()).trimmed();
    Help = Help.left(at);
}

void TRorazodGroup::SaveToStream(QIODevice& s) const
{
    WriteCompRecord(s, *this, StoredHelp());
    WriteInt32(s, MemberCount());
    SaveObjectList(s, Members);
}

void TRorazodGroup::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames)
{
    ReadCompRecord(s, *this, version, &ctx);
    SplitStoredHelp();
    const int32_t count = s.Int32("member count");
    Members.Clear();
    LoadObjectList(s, ctx, Members, count, nullptr, nodeNames, version);
}

void TRorazodGroup::WriteXML(QXmlStreamWriter& w) const
{
    WriteCompXml(*this, w);
    w.writeStartElement(QStringLiteral("objects"));
    WriteObjectListXml(Members, w);
    w.writeEndElement();
}

void TRorazodGroup::ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report)
{
    // The members are read where they stand: a copy of each level's
    // subtree would cost the square of the nesting depth.
    bool hasObjects = false;
    ReadCompXml(*this, r, version, report, [&](QXmlStreamReader& child) {
        // Only the first "objects" element is read; a second one is skipped so that it cannot
        // replace the members.
        if (child.name() == QLatin1String("objects") && !hasObjects) {
            hasObjects = true;
            Members.Clear();
            // Members left out or read with replaced attributes are named in
            // the load's one report.
            ReadObjectListXml(Members, child, version, nullptr, report);
        } else {
            child.skipCurrentElement();
        }
    });
    // Comes last, because the template is filled from the component as just read.
    if (Standard) {
        TTemplate t;
        t.AssignFromComp(this);
        t.Image.EditIcon().SetVectorMode(true);
        t.MakeDefaultIcon(false);
        ApplyTemplate(t, false, false, false, false);
    }
}

} // namespace rz
