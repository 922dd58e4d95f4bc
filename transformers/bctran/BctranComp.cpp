/*
 * Keeps the test data block of a BCTRAN transformer and carries it through the binary stream, the
 * XML element and the version-5 record. The readers fill a local block and replace Data only once
 * decoding or checking has succeeded, so an exception from either leaves the previous block in
 * place. The excitation curves follow from the open-circuit test, so a path that brings no
 * complete curve points calls UpdateCurves after Data is set. UpdateIcon goes the other way,
 * deriving the drawing's tags and the node states from the block, and writes the resulting phase
 * indices back into it.
 */
#include "transformers/bctran/BctranComp.h"
#include "services/StreamReader.h"

#include "model/CircuitContext.h"
#include "model/ComponentLibrary.h"
#include "model/Icon.h"
#include "model/NodeLines.h"
#include "model/ObjectKinds.h"
#include "model/ObjectXml.h"
#include "model/ProjectHeader.h"
#include "model/Template.h"
#include "services/MsgBoxes.h"
#include "services/ScriptedUiServices.h"
#include "services/StreamHelpers.h"
#include "transformers/bctran/BctranRecord.h"
#include "transformers/XfmrUtility.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <bitset>
#include <cstring>

namespace rz {

using transformers::PointRec;
using transformers::TBctranData;

namespace {

using Tags = std::bitset<256>;

// The newest stream version that stores only the X of each curve point; LoadFromStream expects
// both coordinates in anything above it.
constexpr uint16_t kVersion71 = 0x0701;

// A text that is no number takes `def` and is named in the load's report; a
// number the field cannot hold fails the element.
int intAttr(const QString& where, XmlLoadReport& report, const QXmlStreamAttributes& a, const char* name, int def)
{
    const int v = XmlInt(a, name, def, where, report);
    // Callers narrow the result to uint8_t, where 256 would silently turn into 0 and -1 into 255,
    // so the range has to be checked before the cast.
    if (v < 0 || v > 255)
        throw EModelError(QStringLiteral("BCTRAN: \"%1\" is %2, outside its field").arg(QLatin1String(name)).arg(v));
    return v;
}

void writeReal(QXmlStreamWriter& w, const char* name, double v)
{
    w.writeAttribute(QLatin1String(name), XmlDoubleText(v));
}

void writeInt(QXmlStreamWriter& w, const char* name, int v)
{
    w.writeAttribute(QLatin1String(name), QString::number(v));
}

void writeBool(QXmlStreamWriter& w, const char* name, bool v)
{
    w.writeAttribute(QLatin1String(name), XmlBoolText(v));
}

} // namespace

TRorazodBCTRAN::TRorazodBCTRAN(TRorazodCustomList* ownerList)
    : TCompClass(ownerList), Data(transformers::ZeroBctran())
{
}

// Cut to six characters, the width of the two terminal fields (columns 3-8 and 9-14) that
// ReadBctranPunch takes from a branch card.
std::string TRorazodBCTRAN::DeckNodeName(int node, int phase) const
{
    return GetNodeName(node, phase, true).left(6).toStdString();
}

// The sink captures the circuit by plain pointer, so it must not outlive the circuit. Without a
// circuit the returned function is empty, and calling an empty std::function throws.
transformers::TErrorSink TRorazodBCTRAN::errorSink() const
{
    CircuitContext* ctx = Context();
    if (!ctx)
        return {};
    return [ctx](std::string_view text) {
        const QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
        // Only the first line break splits the text: "A\nB\nC" is shown as the message "A" with
        // the detail "B\nC".
        const qsizetype nl = t.indexOf(QLatin1Char('\n'));
        if (nl < 0)
            ShowError(ctx->Ui(), t);
        else
            ShowError2(ctx->Ui(), t.left(nl), t.mid(nl + 1));
    };
}

bool TRorazodBCTRAN::GetExcitationCurve(int mode, transformers::tOpenPoints& points) const
{
    return Data.GetExcitationCurve(mode, points, errorSink());
}

bool TRorazodBCTRAN::UpdateCurves() { return Data.UpdateCurves(errorSink()); }

// A source of another kind hands over only what the base class copies; the block with its curves
// is taken from another BCTRAN component alone.
void TRorazodBCTRAN::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodComp::Assign(source, deep);
    if (const auto* b = dynamic_cast<const TRorazodBCTRAN*>(&source); b && b != this)
        Data = b->Data;
}

// The order is fixed by LoadFromStream: base part, encoded block, point count, then for each point
// the core-loss X and Y followed by the magnetising X and Y, four doubles or 32 bytes.
void TRorazodBCTRAN::SaveToStream(QIODevice& s) const
{
    TRorazodComp::SaveToStream(s);
    const transformers::TBctranBytes b = transformers::EncodeBctran(Data);
    WriteBytes(s, b.data(), qint64(b.size()));
    WriteInt32(s, Data.CurvePointCount);
    for (int i = 1; i <= Data.CurvePointCount; ++i) {
        const PointRec c = Data.GetCoreLossPoint(i);
        const PointRec m = Data.GetMagnetizingPoint(i);
        WriteDouble(s, c.X);
        WriteDouble(s, c.Y);
        WriteDouble(s, m.X);
        WriteDouble(s, m.Y);
    }
}

// Reads what SaveToStream writes, and the shorter points of older versions too. The base part is
// loaded before the block is decoded, so a decoding error leaves Data unchanged but not the base
// part.
void TRorazodBCTRAN::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames)
{
    TRorazodComp::LoadFromStream(s, ctx, version, nodeNames);
    transformers::TBctranBytes b{};
    s.Bytes(b.data(), qint64(b.size()), "BCTRAN data");
    TBctranData d;
    try {
        transformers::DecodeBctran(b.data(), d);
    } catch (const transformers::ERecordError& e) {
        throw EStreamError(std::string("BCTRAN data, field ") + e.what());
    }
    const bool full = version > kVersion71;
    const int32_t n = s.Int32("curve point count");
    // Bytes per point over both curves: four doubles in the full form, two in the older one.
    const qint64 size = full ? 32 : 16;
    // The count comes from the stream, so it is held against the bytes left before it sizes the
    // curves. Dividing the bytes avoids the overflow that multiplying the count might bring: with
    // 100 bytes left and 32 a point, 3 points pass and 4 are refused.
    if (n < 0 || qint64(n) > s.Left() / size)
        throw EStreamError("The curve point count " + std::to_string(n) + " does not fit the " +
                           std::to_string(s.Left()) + " bytes left");
    // The curves get their size first, because the loop below stores each point by its index from
    // 1 to n.
    d.SetCurvePointCount(n);
    // In the older form the two X values follow each other directly and both Y stay 0 until
    // UpdateCurves replaces the points.
    for (int i = 1; i <= n; ++i) {
        PointRec c, m;
        c.X = s.Double("core-loss point");
        if (full)
            c.Y = s.Double("core-loss point");
        m.X = s.Double("magnetising point");
        if (full)
            m.Y = s.Double("magnetising point");
        d.SetCoreLossPoint(i, c);
        d.SetMagnetizingPoint(i, m);
    }
    Data = std::move(d);
    if (!full)
        UpdateCurves();
}

// QByteArray copies the bytes here, so the result stays valid after the local array is gone.
QByteArray TRorazodBCTRAN::V50DataText() const
{
    const transformers::TBctranBytes b = transformers::EncodeBctran(Data);
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// A text longer than the block passes the size check; a shorter one is refused before decoding,
// which would otherwise read past its end.
void TRorazodBCTRAN::SetV50DataText(const QByteArray& text)
{
    if (size_t(text.size()) < transformers::kBctranBlockSize)
        throw EStreamError("The BCTRAN data of a version-5 record hold " + std::to_string(text.size()) +
                           " bytes, not " + std::to_string(transformers::kBctranBlockSize));
    // Starting from the present block rather than an empty one means that whatever the decoder
    // does not set keeps its value.
    TBctranData d = Data;
    try {
        transformers::DecodeBctran(reinterpret_cast<const uint8_t*>(text.constData()), d);
    } catch (const transformers::ERecordError& e) {
        throw EStreamError(std::string("BCTRAN data, field ") + e.what());
    }
    Data = std::move(d);
    UpdateCurves();
    // Cuts the data values back to items 1 to 11, the ones ReadXML and GiveTypicalData draw on.
    // The curve points that follow them in the record are dropped, the curves having just been
    // made from the test data.
    SetDataCount(11);
}

// Gives 24 numbers whatever the curve point count is: six points of two coordinates for two
// curves. Unlike in SaveToStream the curves are not interleaved: core-loss point 2 lands at
// indices 2 and 3, magnetising point 1 at 12 and 13.
std::vector<double> TRorazodBCTRAN::V50ExtraData() const
{
    // Six points of each curve: core loss first, then magnetising.
    std::vector<double> v;
    for (int i = 1; i <= 6; ++i) {
        const PointRec p = Data.GetCoreLossPoint(i);
        v.insert(v.end(), {p.X, p.Y});
    }
    for (int i = 1; i <= 6; ++i) {
        const PointRec p = Data.GetMagnetizingPoint(i);
        v.insert(v.end(), {p.X, p.Y});
    }
    return v;
}

// Writes the test data but no curve points, so ReadXML has to rebuild the curves. Phases and
// windings go out as real counts, not as the flags the block stores.
void TRorazodBCTRAN::WriteXML(QXmlStreamWriter& w) const
{
    TRorazodComp::WriteXML(w);
    const TBctranData& d = Data;
    const int windings = d.WindingCount();
    w.writeStartElement(QStringLiteral("BCTRAN"));
    writeInt(w, "NumPhases", d.Phases());
    writeInt(w, "NumWindings", windings);
    writeReal(w, "Freq", d.Freq);
    writeBool(w, "OutputAR", d.OutputAR);
    writeBool(w, "AutoAdd", d.AutoAdd);
    writeBool(w, "ExtNeutral", d.ExtNeutral);
    writeBool(w, "AutoByZod", d.AutoByZod);
    for (int k = 0; k < windings; ++k) {
        const auto& wd = d.Windings[size_t(k)];
        w.writeStartElement(QStringLiteral("winding"));
        writeReal(w, "kV", wd.kV);
        writeReal(w, "MVA", wd.MVA);
        writeInt(w, "Coupl", wd.Coupl);
        // The first winding is the reference for the phase shifts: its own is written as 0
        // whatever the block holds, and ReadXML does not read it.
        writeInt(w, "Shift", k == 0 ? 0 : int(wd.Shift));
        w.writeEndElement();
    }
    w.writeStartElement(QStringLiteral("core"));
    writeInt(w, "Type", d.CoreType);
    writeInt(w, "CoreOutside", d.CoreOutside);
    writeInt(w, "ExcitationAt", d.ExcitationAt);
    writeInt(w, "ConnectAt", d.ConnectAt);
    w.writeEndElement();
    // Short-circuit tests run between pairs of windings: two windings make one pair, three make
    // three.
    const int pairs = windings == 3 ? 3 : 1;
    const auto shorts = [&](const char* name, const auto& rows) {
        for (int k = 0; k < pairs; ++k) {
            w.writeStartElement(QLatin1String(name));
            writeReal(w, "Zpc", rows[size_t(k)].Zpc);
            writeReal(w, "MVA", rows[size_t(k)].MVA);
            writeReal(w, "kW", rows[size_t(k)].kW);
            w.writeEndElement();
        }
    };
    // The first row without a positive voltage ends the table, even if filled rows follow:
    // voltages of 90, 100, 0 and 110 give two elements. The negated comparison makes a NaN end it
    // as well.
    const auto opens = [&](const char* name, const auto& rows) {
        for (const auto& r : rows) {
            if (!(r.Vpc > 0))
                break;
            w.writeStartElement(QLatin1String(name));
            writeReal(w, "Vpc", r.Vpc);
            writeReal(w, "Ipc", r.Ipc);
            writeReal(w, "kW", r.kW);
            w.writeEndElement();
        }
    };
    shorts("short1", d.Short1);
    // No attribute tells that zero-sequence tests exist; ReadXML sets the flag when it meets a
    // "short0" or "open0" element.
    if (d.HasZeroShort)
        shorts("short0", d.Short0);
    opens("open1", d.Open1);
    if (d.HasZeroOpen)
        opens("open0", d.Open0);
    w.writeEndElement();
}

// Works on a copy of Data that replaces it only after CheckBctran has passed. An attribute that is
// absent gets a default, mostly from the component's data values.
void TRorazodBCTRAN::ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report)
{
    TBctranData d = Data;
    bool found = false;
    const QString place = XmlObjectPlace(*this, r.attributes()) + QStringLiteral(" BCTRAN");
    ReadCompXml(*this, r, version, report, [&](QXmlStreamReader& e) {
        if (found || e.name() != QLatin1String("BCTRAN")) {
            e.skipCurrentElement();
            return;
        }
        found = true;
        const QXmlStreamAttributes a = e.attributes();
        // The place named in the load report. The lambda below captures it by reference, so
        // changing it for each child element also changes what later reports say.
        QString at = place;
        const QString& where = place;
        const auto real = [&](const QXmlStreamAttributes& s, const char* name, double def) {
            return XmlDouble(s, name, def, at, report);
        };
        const int phases = intAttr(at, report, a, "NumPhases", 3);
        const int windings = intAttr(at, report, a, "NumWindings", 2);
        if (phases != 1 && phases != 3)
            throw EModelError(QStringLiteral("BCTRAN: \"NumPhases\" is %1, not 1 or 3").arg(phases));
        if (windings != 2 && windings != 3)
            throw EModelError(QStringLiteral("BCTRAN: \"NumWindings\" is %1, not 2 or 3").arg(windings));
        // The block stores flags, not counts: 1 or 3 phases become 0 or 1 by (phases - 1) / 2, and
        // 2 or 3 windings become 0 or 1 in the next line. The checks above make sure no other
        // value gets here.
        d.NumPhases = uint8_t((phases - 1) / 2);
        d.NumWindings = uint8_t(windings - 2);
        // The power frequency of the component's own circuit.
        CircuitContext* ctx = Context();
        d.Freq = real(a, "Freq", ctx ? ctx->ProjectHeader().SysFreq : 50.0);
        d.OutputAR = XmlBool(a, "OutputAR", true);
        d.AutoAdd = XmlBool(a, "AutoAdd", true);
        d.ExtNeutral = XmlBool(a, "ExtNeutral", false);
        d.AutoByZod = XmlBool(a, "AutoByZod", true);
        // Each table has its own row counter, so elements of different kinds may be mixed, while
        // those of one kind fill their rows in document order.
        size_t nw = 0, s1 = 0, s0 = 0, o1 = 0, o0 = 0;
        // Defaults come from the data values by item number: 1 to 3 the winding voltages, 4 to 6
        // their ratings, 7 and 8 the open-circuit test, 9 to 11 the short-circuit test.
        const auto dv = [this](int n) { return GetDataValue(n); };
        const auto readShort = [&](const QXmlStreamAttributes& s, transformers::TBctranShortCircuit& row) {
            row.Zpc = real(s, "Zpc", dv(9));
            row.MVA = real(s, "MVA", dv(10));
            row.kW = real(s, "kW", dv(11));
        };
        const auto readOpen = [&](const QXmlStreamAttributes& s, transformers::TBctranOpenCircuit& row) {
            row.Vpc = real(s, "Vpc", 100);
            row.Ipc = real(s, "Ipc", dv(7));
            row.kW = real(s, "kW", dv(8));
        };
        // Children past the room of their table are ignored.
        while (e.readNextStartElement()) {
            const QXmlStreamAttributes s = e.attributes();
            const auto name = e.name();
            at = where + QLatin1Char(' ') + name.toString();
            if (name == QLatin1String("winding") && nw < 3) {
                auto& wd = d.Windings[nw];
                // Counted up before the defaults are looked up, because items are numbered from 1:
                // the second winding is row 1 of the table and takes items 2 and 5.
                ++nw;
                wd.kV = real(s, "kV", dv(int(nw)));
                wd.MVA = real(s, "MVA", dv(int(nw) + 3));
                wd.Coupl = uint8_t(intAttr(at, report, s, "Coupl", 0));
                if (nw > 1)
                    wd.Shift = XmlInt(s, "Shift", 0, at, report); // checked with the block below
            } else if (name == QLatin1String("core")) {
                d.CoreType = uint8_t(intAttr(at, report, s, "Type", 0));
                d.CoreOutside = uint8_t(intAttr(at, report, s, "CoreOutside", 2));
                d.ExcitationAt = uint8_t(intAttr(at, report, s, "ExcitationAt", 1));
                d.ConnectAt = uint8_t(intAttr(at, report, s, "ConnectAt", 1));
            } else if (name == QLatin1String("short1") && s1 < 3) {
                readShort(s, d.Short1[s1++]);
            } else if (name == QLatin1String("short0") && s0 < 3) {
                readShort(s, d.Short0[s0++]);
                d.HasZeroShort = true;
            } else if (name == QLatin1String("open1") && o1 < 6) {
                readOpen(s, d.Open1[o1++]);
            } else if (name == QLatin1String("open0") && o0 < 6) {
                readOpen(s, d.Open0[o0++]);
                d.HasZeroOpen = true;
            }
            // The attributes were copied above, so the rest of the child can be skipped. Without
            // this, the next call would step into the child or stop at its end tag and finish the
            // loop early.
            e.skipCurrentElement();
        }
    });
    // Without a "BCTRAN" child the data block stays as it was.
    if (!found)
        return;
    try {
        transformers::CheckBctran(d);
    } catch (const transformers::ERecordError& err) {
        throw EModelError(QStringLiteral("BCTRAN: field %1").arg(QString::fromStdString(err.what())));
    }
    Data = std::move(d);
    // The element holds no curve points: they follow from the open-circuit
    // test, as the dialog makes them.
    UpdateCurves();
}

// Compares the encoded blocks byte by byte, which covers what the encoder writes and nothing else
// in Data. Against another kind of object the base class's verdict stands.
bool TRorazodBCTRAN::SameAs(const TRorazodObject& other) const
{
    const bool same = TRorazodComp::SameAs(other);
    const auto* b = dynamic_cast<const TRorazodBCTRAN*>(&other);
    if (!b)
        return same;
    return same && transformers::EncodeBctran(Data) == transformers::EncodeBctran(b->Data);
}

void TRorazodBCTRAN::UpdateIcon()
{
    TRorazodIcon& icon = Image.EditIcon();
    // Only an empty icon is filled from the library, so a drawing of the component's own is kept.
    if (icon.Elements.Count() == 0 && !icon.Pixels) {
        // The drawing is all the icon serves: a run or a console tool
        // without the library open goes on without it and says nothing.
        ScriptedUiServices quiet;
        LoadLibraryIcon(quiet, icon, QStringLiteral("bctran3.sup"));
    }
    const TBctranData& d = Data;
    const bool three = d.NumWindings != 0;
    const uint8_t c1 = d.Windings[0].Coupl, c2 = d.Windings[1].Coupl, c3 = d.Windings[2].Coupl;
    Tags show;
    const auto on = [&](std::initializer_list<int> tags) {
        for (int t : tags)
            show.set(size_t(t));
    };
    if (d.CoreOutside != 0)
        on({17});
    // Each coupling value picks one symbol per winding, and the tags for windings two and three
    // follow the same pattern. A three-phase Y-y transformer with CoreOutside 0 shows tags 2 and
    // 5, 3 and 6, and 18. A coupling above 2 adds no tag.
    if (c1 == 0)
        on({2, 11});
    else if (c1 == 1)
        on({2, 5});
    else if (c1 == 2)
        on({8});
    if (c2 == 0)
        on({12});
    else if (c2 == 1)
        on({3, 6});
    else if (c2 == 2)
        on({9});
    if (three) {
        on({1});
        if (c3 == 0)
            on({13});
        else if (c3 == 1)
            on({4, 7});
        else if (c3 == 2)
            on({10});
    }
    if (d.NumPhases != 0)
        on(three ? std::initializer_list<int>{18, 19} : std::initializer_list<int>{18});
    else
        on(three ? std::initializer_list<int>{20, 21} : std::initializer_list<int>{20});
    // All 21 tags are hidden before the chosen ones are shown; otherwise the symbol of a former
    // coupling would stay visible beside the new one.
    Tags all;
    for (int t = 1; t <= 21; ++t)
        all.set(size_t(t));
    icon.ShowHideTags(Tags(), all);
    icon.ShowHideTags(show, Tags());

    const auto enable = [&](int n, bool v) {
        if (TNode* node = GetNode(n))
            node->Enabled = v;
    };
    // Nodes 1, 2 and 5 are the winding terminals, 3, 4 and 6 the matching neutrals. Node 3 is
    // enabled for coupling 0 as well as 1, the other neutrals for coupling 1 only; nodes 1 and 2
    // are left as they are.
    enable(3, c1 == 0 || c1 == 1);
    enable(4, c2 == 1);
    enable(5, three);
    enable(6, three && c3 == 1);
    // Every node goes back to a single phase first, so that a change from three phases to one, or
    // ExtNeutral being switched off, leaves no old setting behind.
    for (int n = 1; n <= NodeCount(); ++n) {
        TNode* node = GetNode(n);
        node->NumPhases = 1;
        node->PhaseIndex = 0;
    }
    if (d.NumPhases != 0) {
        for (int n : {1, 2, 5})
            if (TNode* node = GetNode(n)) {
                node->NumPhases = 3;
                node->PhaseIndex = 1;
            }
        // Neutrals carry three phases only when they are brought out separately; otherwise they
        // stay the single-phase nodes the reset made them.
        if (d.ExtNeutral)
            for (int n : {3, 4, 6})
                if (TNode* node = GetNode(n)) {
                    node->NumPhases = 3;
                    node->PhaseIndex = 1;
                }
    }
    // Copied into the block only after the loops above have settled the nodes; node j goes to
    // index j - 1.
    for (int j = 1; j <= 6; ++j)
        Data.NodePhase[size_t(j - 1)] = uint8_t(GetNodePhaseIndex(j));

    // The winding tags above are also node numbers of the connection
    // lines: a Y primary (tag 5) would show the line of the tertiary
    // terminal of a two-winding transformer.
    FollowNodeLines(*this, icon);
}

// The base call has to come first: it brings in the items from which the typical data are taken.
void TRorazodBCTRAN::LoadSupport(const QString& supName, QPoint pos, bool withHelp, bool fromLibrary)
{
    TRorazodComp::LoadSupport(supName, pos, withHelp, fromLibrary);
    GiveTypicalData();
}

void TRorazodBCTRAN::ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching)
{
    TRorazodComp::ApplyTemplate(t, reset, withHelp, withData, keepMatching);
    // Typical data are made only when the template's values replace the old ones outright, not
    // when matching values are kept.
    if (reset && withData && !keepMatching)
        GiveTypicalData();
}

bool TRorazodBCTRAN::GiveTypicalData()
{
    using transformers::Round3;
    // Only a block never filled: the items are those of the support file.
    if (Data.Windings[0].kV != 0 || DataCount() < 11)
        return false;
    transformers::TBctranData d;
    d.Magic = {'Q', 'B', 'C', 'T'};
    d.Version = 256;
    CircuitContext* context = Context();
    // Without a circuit, or with a system frequency that is not positive, 50 Hz is taken.
    d.Freq = context && context->ProjectHeader().SysFreq > 0 ? context->ProjectHeader().SysFreq : 50;
    // The one short-circuit test of the items describes one pair of
    // windings: a three-phase Y-y transformer of the first two ratings,
    // excited and with its core across the secondary, as the dialog does.
    d.NumPhases = 1;
    // Flags as in ReadXML: NumPhases 1 stands for three phases and NumWindings 0 for two windings.
    d.NumWindings = 0;
    // The first winding takes items 1 and 4, the second 2 and 5; items 3 and 6 belong to a third
    // winding and stay unused.
    for (std::size_t w = 0; w < 2; ++w)
        d.Windings[w] = {Round3(GetDataValue(int(w) + 1)), Round3(GetDataValue(int(w) + 4)), 1, 0};
    d.Open1[0] = {100, Round3(GetDataValue(7)), Round3(GetDataValue(8))};
    d.Short1[0] = {Round3(GetDataValue(9)), Round3(GetDataValue(10)), Round3(GetDataValue(11))};
    d.ExcitationAt = 1;
    d.ConnectAt = 1;
    d.CoreType = 1;
    d.ViewCopy = 1;
    const char* names[6] = {"P", "S", "P-N", "S-N", "T", "T-N"};
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t n = std::strlen(names[i]);
        // Names are stored with their length in front: "P-N" becomes 3, 'P', '-', 'N'.
        d.NodeNames[i][0] = uint8_t(n);
        for (std::size_t k = 0; k < n; ++k)
            d.NodeNames[i][k + 1] = uint8_t(names[i][k]);
    }
    Data = d;
    UpdateCurves();
    // Tells that the block was filled, which holds even if making the curves failed.
    return true;
}

void RegisterBctranClass()
{
    RegisterObjectMaker(ObjClass::BCTRAN, [](TRorazodCustomList* list) -> std::unique_ptr<TRorazodObject> {
        return std::make_unique<TRorazodBCTRAN>(list);
    });
}

} // namespace rz
