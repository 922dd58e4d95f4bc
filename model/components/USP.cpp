/*
 * Carries the three user-specified settings of a component through copying, the binary stream, XML
 * and comparison. Each method lets TRorazodComp do its part first and then handles the settings,
 * so in the stream they follow the base record. Writer and reader must keep the same order, since
 * the stream bytes carry no names.
 */
#include "model/components/USP.h"
#include "services/StreamReader.h"

#include "services/StreamHelpers.h"
#include "model/ComponentKind.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace rz {

void TRorazodUSP::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodComp::Assign(source, deep);
    // A source of another class still gives its common component data; the three settings here
    // then stay as they are.
    if (const auto* u = dynamic_cast<const TRorazodUSP*>(&source)) {
        UspParams = u->UspParams;
        Usp3ph5 = u->Usp3ph5;
        UspMethod = u->UspMethod;
    }
}

void TRorazodUSP::SaveToStream(QIODevice& s) const
{
    TRorazodComp::SaveToStream(s);
    WriteUInt8(s, UspParams);
    WriteUInt8(s, Usp3ph5);
    WriteUInt8(s, UspMethod);
}

void TRorazodUSP::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames)
{
    TRorazodComp::LoadFromStream(s, ctx, version, nodeNames);
    UspParams = s.UInt8("user-specified parameters flag") != 0;
    Usp3ph5 = s.UInt8("user-specified 3ph5 flag") != 0;
    // Files up to that version have no method byte. Reading one regardless would take a byte of
    // whatever follows, so UspMethod keeps its present value.
    if (IsAfter74(version))
        UspMethod = s.UInt8("user-specified method");
}

void TRorazodUSP::WriteXML(QXmlStreamWriter& w) const
{
    TRorazodComp::WriteXML(w);
    w.writeStartElement(QStringLiteral("USP"));
    if (UspParams)
        w.writeAttribute(QStringLiteral("UspParams"), XmlBoolText(true));
    if (Usp3ph5)
        w.writeAttribute(QStringLiteral("Usp3ph5"), XmlBoolText(true));
    w.writeAttribute(QStringLiteral("UspMethod"), QString::number(UspMethod));
    w.writeEndElement();
}

void TRorazodUSP::ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report)
{
    QXmlStreamAttributes a;
    QString where;
    ReadCompXmlWithChild(*this, r, version, report, QStringLiteral("USP"), [&](QXmlStreamReader& child, const QString& w) {
        // The attributes are copied out because the reader moves on before they are evaluated
        // below.
        a = child.attributes();
        where = w;
        // Moves the reader to the end of the USP element, so that reading of the enclosing element
        // can go on from there.
        child.skipCurrentElement();
    });
    if (Standard && Kind != ckLib)
        RebuildDefaultVectorIcon(*this);
    // Without a USP element the attribute list is still empty here. The writer leaves out a flag
    // that is false, so a missing one is normal.
    UspParams = XmlBool(a, "UspParams");
    Usp3ph5 = XmlBool(a, "Usp3ph5");
    UspMethod = XmlIntReader(a, where, report).get<uint8_t>("UspMethod", 0);
}

bool TRorazodUSP::SameAs(const TRorazodObject& other) const
{
    const auto* u = dynamic_cast<const TRorazodUSP*>(&other);
    return u && TRorazodComp::SameAs(other) && UspParams == u->UspParams && Usp3ph5 == u->Usp3ph5;
}

} // namespace rz
