#include "model/Groups.h"

#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/Template.h"

#include "common/Cp1252.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace rz {

namespace {

TRorazodObjectList* listOf(TRorazodCustomList* l)
{
    return dynamic_cast<TRorazodObjectList*>(l);
}

// The support template a drawn component would have been made from.
void templateFromComp(TTemplate& t, const TRorazodComp& c)
{
    t.Kind = c.Kind;
    t.OutputEnable = c.OutputEnable;
    t.HighPrecision = c.HighPrecision;
    t.Nonlinear = c.Nonlinear;
    t.MultiPhase = c.MultiPhase;
    t.Image.Assign(c.Image);
    t.Standard = c.Standard;
    t.SetDataCount(c.DataCount());
    t.SetNodeCount(c.NodeCount());
    for (int i = 1; i <= c.DataCount(); ++i) {
        const TData* d = c.GetData(i);
        SUPData s;
        s.Default = c.GetDataValue(i);
        s.Name.setText(d->Name);
        s.Min = d->Min;
        s.Max = d->Max;
        s.Units.setText(d->Unit);
        s.Param = d->Param;
        s.Page = int8_t(d->Page);
        s.Digits = d->Digits;
        s.DigitsHigh = d->DigitsHigh;
        t.SetData(i, s);
    }
    for (int i = 1; i <= c.NodeCount(); ++i) {
        const TNode* n = c.Nodes.GetItem(i - 1);
        SUPNode s;
        s.Name.setText(n->Name);
        s.Kind = n->Kind;
        s.Pos = n->BorderPos;
        s.NumPhases = n->NumPhases;
        s.PosX = n->Position.x();
        s.PosY = n->Position.y();
        s.Internal = n->Internal;
        t.SetNode(i, s);
    }
    const std::string help = common::utf16ToCp1252(
        std::u16string_view(reinterpret_cast<const char16_t*>(c.Help.utf16()), size_t(c.Help.size())));
    t.Help = QByteArray(help.data(), qsizetype(help.size()));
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
    Kind = 38;
}

TRorazodGroup::~TRorazodGroup()
{
    Members.Clear();
}

void TRorazodGroup::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodComp::Assign(source, deep);
    const auto* g = dynamic_cast<const TRorazodGroup*>(&source);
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
    copy->Members.Owner = Members.Owner;
    copy->Assign(*this, true);
    return copy;
}

bool TRorazodGroup::SameAs(const TRorazodObject& other) const
{
    return dynamic_cast<const TRorazodGroup*>(&other) && TRorazodComp::SameAs(other);
}

QString TRorazodGroup::StoredHelp() const
{
    return Help + QLatin1String(kPageTextsMarker) + QStringLiteral("\r\n") + PageText;
}

void TRorazodGroup::SplitStoredHelp()
{
    const QString marker = QLatin1String(kPageTextsMarker);
    const int at = Help.indexOf(marker);
    if (at < 0)
        return;
    PageText = Help.mid(at + marker.size()).trimmed();
    Help.truncate(at);
}

void TRorazodGroup::SaveToStream(QIODevice& s) const
{
    WriteCompRecord(s, *this, StoredHelp());
    WriteInt32(s, MemberCount());
    SaveObjectList(s, Members);
}

void TRorazodGroup::LoadFromStream(QIODevice& s, uint16_t version, TNodeNameList* nodeNames)
{
    ReadCompRecord(s, *this, version);
    SplitStoredHelp();
    const int32_t count = ReadInt32(s, "member count");
    Members.Clear();
    LoadObjectList(s, Members, count, nullptr, nodeNames, version);
}

void TRorazodGroup::WriteXML(QXmlStreamWriter& w) const
{
    WriteCompXml(*this, w);
    w.writeStartElement(QStringLiteral("objects"));
    WriteObjectListXml(Members, w);
    w.writeEndElement();
}

void TRorazodGroup::ReadXML(QXmlStreamReader& r, uint16_t version)
{
    QByteArray objects;
    bool hasObjects = false;
    ReadCompXml(*this, r, version, [&](QXmlStreamReader& child) {
        if (child.name() == QLatin1String("objects") && !hasObjects) {
            objects = CaptureXmlElement(child);
            hasObjects = true;
        } else {
            child.skipCurrentElement();
        }
    });
    if (Standard) {
        TTemplate t;
        templateFromComp(t, *this);
        t.Image.Icon.SetVectorMode(true);
        t.MakeDefaultIcon(false);
        ApplyTemplate(t, false, false, false, false);
    }
    if (!hasObjects)
        return;
    Members.Clear();
    QXmlStreamReader sub(objects);
    if (!sub.readNextStartElement())
        return;
    XmlLoadReport report;
    ReadObjectListXml(Members, sub, version, nullptr, report);
    leftOut_ << report.LeftOut;
}

QStringList TRorazodGroup::TakeLeftOut()
{
    QStringList l;
    l.swap(leftOut_);
    return l;
}

} // namespace rz
