/*
 * Keeps three output flags for each shaft mass beside the machine's data items. SetMassCount
 * resizes the flags, the data items and the phase count of the second node together; the loaders
 * go through setStoredMassCount, which does so for support SM alone and otherwise resizes just the
 * flags. Loading and assigning do the base class part first, since the support name tested next
 * belongs to it.
 */
#include "model/components/SM.h"
#include "services/StreamReader.h"

#include "services/StreamHelpers.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace rz {

namespace {

constexpr int kMassRecordSize = 3;

bool isSupport(const TRorazodComp& c, const char* name)
{
    return c.MemberName() == QLatin1String(name);
}

} // namespace

int TRorazodSM::roundedData(int n) const
{
    // A value that is not finite or too large for int counts as 0, so the bit tests below then
    // find no flag set.
    const double v = GetDataValue(n);
    return std::isfinite(v) && std::fabs(v) < 2e9 ? int(std::nearbyint(v)) : 0;
}

void TRorazodSM::setStoredMassCount(int n)
{
    // Only the machine of support file SM carries its masses as data items;
    // the other machines of the class keep their own items as they are.
    if (isSupport(*this, "SM"))
        SetMassCount(n);
    else
        masses_.resize(size_t(std::max(n, 0)));
}

void TRorazodSM::SetMassCount(int n)
{
    n = std::max(n, 0);
    if (TNode* node = Nodes.GetItem(1)) {
        node->NumPhases = uint8_t(std::clamp(n, 1, 255));
        if (n < 2)
            node->PhaseIndex = 0;
    }
    masses_.resize(size_t(n));
    const bool im56a = isSupport(*this, "IM56A");
    // Each mass adds six items to a fixed part of 42, or 17 for IM56A: three masses give 60 or 35.
    SetDataCount(6 * n + (im56a ? 17 : 42));
    // Index 39 counts from 0 and is the item LoadSupport reads as number 40. The resize above
    // makes sure that it exists.
    if (!im56a)
        Data.GetItem(39)->Value.SetFloat(n);
}

void TRorazodSM::LoadSupport(const QString& supName, QPoint pos, bool withHelp, bool fromLibrary)
{
    TRorazodComp::LoadSupport(supName, pos, withHelp, fromLibrary);
    // Runs only while no masses are held, so a count already set is kept; the clamp gives at least
    // one mass even if item 40 is 0.
    if (isSupport(*this, "SM") && masses_.empty())
        SetMassCount(std::clamp(roundedData(40), 1, 100));
}

// Item 24 holds two flags, 1 for delta and 2 for type 58; 3 sets both.
bool TRorazodSM::IsType58() const { return (roundedData(24) & 2) != 0; }
bool TRorazodSM::IsDelta() const { return (roundedData(24) & 1) != 0; }

bool TRorazodSM::OutputRequested(int k) const
{
    // Output k is bit k-1 of item 38: a value of 5 asks for outputs 1 and 3.
    return k >= 1 && k <= 15 && ((roundedData(38) >> (k - 1)) & 1) != 0;
}

MassOutputType TRorazodSM::GetMassOutput(int i) const
{
    return i >= 1 && i <= MassCount() ? masses_[size_t(i - 1)] : MassOutputType{};
}

void TRorazodSM::SetMassOutput(int i, const MassOutputType& flags)
{
    if (i < 1)
        return;
    if (i > MassCount())
        SetMassCount(i);
    masses_[size_t(i - 1)] = flags;
}

void TRorazodSM::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodComp::Assign(source, deep);
    const auto* m = dynamic_cast<const TRorazodSM*>(&source);
    if (!m || m == this || !isSupport(*this, "SM"))
        return;
    SetMassCount(std::max(m->MassCount(), 1));
    for (int i = 1; i <= m->MassCount(); ++i)
        masses_[size_t(i - 1)] = m->masses_[size_t(i - 1)];
}

void TRorazodSM::SaveToStream(QIODevice& s) const
{
    TRorazodComp::SaveToStream(s);
    WriteInt32(s, MassCount());
    for (const MassOutputType& m : masses_) {
        const uint8_t b[3] = {m.Angle, m.Speed, m.Torque};
        WriteBytes(s, b, 3);
    }
}

void TRorazodSM::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames)
{
    TRorazodComp::LoadFromStream(s, ctx, version, nodeNames);
    const int32_t n = s.Int32("mass count");
    // Checked before the vector is resized, so a damaged count cannot cause a huge allocation; 4
    // masses need 12 bytes.
    if (n < 0 || qint64(n) * kMassRecordSize > s.Left())
        throw EStreamError("The mass count " + std::to_string(n) + " does not fit the " +
                           std::to_string(s.Left()) + " bytes left");
    setStoredMassCount(n);
    for (MassOutputType& m : masses_) {
        uint8_t b[3];
        s.Bytes(b, 3, "mass output flags");
        m = {b[0] != 0, b[1] != 0, b[2] != 0};
    }
}

void TRorazodSM::WriteXML(QXmlStreamWriter& w) const
{
    TRorazodComp::WriteXML(w);
    w.writeStartElement(QStringLiteral("SM"));
    w.writeAttribute(QStringLiteral("NumMasses"), QString::number(MassCount()));
    // A mass without flags still gets its element, because ReadXML counts the elements; unset
    // flags are left out.
    for (const MassOutputType& m : masses_) {
        w.writeStartElement(QStringLiteral("mass"));
        if (m.Angle)
            w.writeAttribute(QStringLiteral("Angle"), XmlBoolText(true));
        if (m.Speed)
            w.writeAttribute(QStringLiteral("Speed"), XmlBoolText(true));
        if (m.Torque)
            w.writeAttribute(QStringLiteral("Torque"), XmlBoolText(true));
        w.writeEndElement();
    }
    w.writeEndElement();
}

void TRorazodSM::ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report)
{
    ReadCompXmlWithChild(*this, r, version, report, QStringLiteral("SM"), [this, &report](QXmlStreamReader& e, const QString& where) {
        const int n = XmlIntReader(e.attributes(), where, report).get<int>("NumMasses", 0);
        // Gathered first so that NumMasses can be checked before the machine's masses change. A
        // smaller count is accepted, and the surplus elements are dropped.
        std::vector<MassOutputType> flags;
        while (e.readNextStartElement()) {
            const QXmlStreamAttributes a = e.attributes();
            flags.push_back({XmlBool(a, "Angle"), XmlBool(a, "Speed"), XmlBool(a, "Torque")});
            e.skipCurrentElement();
        }
        if (n < 0 || n > int(flags.size()))
            throw EModelError(QStringLiteral("\"NumMasses\" is %1, but the element holds %2 masses")
                                  .arg(n)
                                  .arg(flags.size()));
        setStoredMassCount(n);
        std::copy_n(flags.begin(), n, masses_.begin());
    });
}

} // namespace rz
