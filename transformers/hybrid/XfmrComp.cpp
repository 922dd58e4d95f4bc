/*
 * Keeps a hybrid transformer as one record of test data and built model, and carries it between
 * the binary stream, the version-5 text, XML and the icon. The binary forms hold the encoded
 * record, while XML holds test data without a model, so reading XML derives the typical values and
 * builds the model again. A record with zero phases and zero windings counts as never filled, and
 * placing the component or resetting it from a template then fills it from the data items.
 * MatrixOrder, ModelFault and NeedsUpdate stand beside the record and describe its build, so code
 * that replaces the model has to keep them in step. Reading XML and filling the typical record
 * work on a local copy that becomes Record at the end.
 */
#include "transformers/hybrid/XfmrComp.h"
#include "services/StreamReader.h"

#include "model/CircuitContext.h"
#include "model/ComponentLibrary.h"
#include "model/Icon.h"
#include "model/NodeLines.h"
#include "model/ObjectKinds.h"
#include "model/ObjectXml.h"
#include "model/ProjectHeader.h"
#include "model/Template.h"
#include "services/ScriptedUiServices.h"
#include "services/StreamHelpers.h"
#include "transformers/hybrid/XfmrModel.h"
#include "transformers/hybrid/XfmrRecord.h"
#include "transformers/TransformerChecks.h"
#include "transformers/XfmrUtility.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <functional>
#include <initializer_list>

namespace rz {

using transformers::tBasedOn;
using transformers::tXFMR;

namespace {

using Tags = std::bitset<256>;

// Tags of a winding's connection (Y, D, A, Z) by winding 1..4.
constexpr int kConnTags[4][4][2] = {
    {{3, 7}, {11, 0}, {3, 15}, {3, 19}},
    {{4, 8}, {12, 0}, {16, 0}, {4, 20}},
    {{5, 9}, {13, 0}, {17, 0}, {5, 21}},
    {{6, 10}, {14, 0}, {18, 0}, {6, 22}},
};

// Adds the drawing tags of winding w, counted from 1, to those already in show. A zero in the
// table means no second tag: winding 1 with code 0 sets tags 3 and 7, winding 2 with code 1 sets
// tag 12 alone.
void showWinding(Tags& show, int w, uint8_t coupl)
{
    // The table has four connection codes, so a larger one must stop here before it indexes past
    // the row; the winding then shows no connection.
    if (coupl > 3)
        return;
    for (int t : kConnTags[w - 1][coupl])
        if (t)
            show.set(size_t(t));
}

// ---- the "XFMR" element

// A number the program writes as an integer; a text that is not one gives
// `def` and is named in the load's report, a number the field cannot hold
// fails the element.
template <class T>
T intAttr(const QString& where, XmlLoadReport& report, const QXmlStreamAttributes& a, const char* name, int def)
{
    // The value is taken as an int and checked before the cast, because 300 would otherwise wrap
    // to 44 in a uint8_t without notice. This check covers the byte range; which values make sense
    // is left to CheckXfmr.
    const int v = XmlInt(a, name, def, where, report);
    if (v < 0 || v > 255)
        throw EModelError(QStringLiteral("XFMR: \"%1\" is %2, outside its field").arg(QLatin1String(name)).arg(v));
    return T(v);
}

// A missing attribute reads as an empty text, which does not convert, so it counts as no number.
// NaN and the two infinities are accepted in any letter case.
bool hasNumber(const QXmlStreamAttributes& a, const char* name)
{
    const QString t = a.value(QLatin1String(name)).toString().trimmed();
    bool ok = false;
    t.toDouble(&ok);
    return ok || t.compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("INF"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("-INF"), Qt::CaseInsensitive) == 0;
}

double requiredReal(const QXmlStreamAttributes& a, const char* name, const char* element)
{
    // The check has to come before the conversion: the 0 passed below as the default would
    // otherwise stand in for a missing value.
    if (!hasNumber(a, name))
        throw EModelError(QStringLiteral("%1: \"%2\" is missing or not a number")
                              .arg(QLatin1String(element), QLatin1String(name)));
    return XmlDouble(a, name, 0);
}

bool requiredBool(const QXmlStreamAttributes& a, const char* name)
{
    // Accepts true or false in any letter case, or a number; anything else, a missing attribute
    // included, fails the element instead of reading as false.
    const QString t = a.value(QLatin1String(name)).toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) != 0 &&
        t.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 && !hasNumber(a, name))
        throw EModelError(QStringLiteral("XFMR: \"%1\" is missing or not a Boolean").arg(QLatin1String(name)));
    return XmlBool(a, name, false);
}

void writeReal(QXmlStreamWriter& w, const char* name, double v)
{
    w.writeAttribute(QLatin1String(name), XmlDoubleText(v));
}

void writeInt(QXmlStreamWriter& w, const char* name, int v)
{
    w.writeAttribute(QLatin1String(name), QString::number(v));
}

// Number of different winding pairs, which is the number of short-circuit rows: 2 windings give 1,
// 3 give 3, 4 give 6.
int pairCount(int windings) { return windings * (windings - 1) / 2; }

// The attributes and children of an "XFMR" element into x; an attribute
// left out takes the component's item `dv` gives.
void readXfmrElement(QXmlStreamReader& e, tXFMR& x, const std::function<double(int)>& dv, const QString& where,
                     XmlLoadReport& report)
{
    // Taken before the loop below moves the reader on to the children, after which the reader no
    // longer stands on this element.
    const QXmlStreamAttributes a = e.attributes();
    // A text that is no number takes the default and is named in the report.
    QString at = where;
    // Captures the place text by reference, so a report names the child element being read at that
    // moment and not the one current when the lambda was made.
    const auto real = [&](const QXmlStreamAttributes& s, const char* name, double def) {
        return XmlDouble(s, name, def, at, report);
    };
    auto& t = x.TestReport;
    x.NumPhases = intAttr<uint8_t>(at, report, a, "NumPhases", 3);
    x.NumWindings = intAttr<uint8_t>(at, report, a, "NumWindings", 2);
    // The frequency has no default: without it the element fails, while the phase and winding
    // counts fall back to 3 and 2.
    x.Freq = requiredReal(a, "Freq", "XFMR");
    t.ExcitationAt = intAttr<uint8_t>(at, report, a, "ExcitationAt", 0);
    x.ExtNeutral = XmlBool(a, "ExtNeutral", false);
    x.HideCoreNodes = requiredBool(a, "HideCore");
    x.LBasedOn = intAttr<tBasedOn>(at, report, a, "LBasedOn", 1);
    x.RBasedOn = intAttr<tBasedOn>(at, report, a, "RBasedOn", 1);
    x.CBasedOn = intAttr<tBasedOn>(at, report, a, "CBasedOn", 1);
    x.CoreBasedOn = intAttr<tBasedOn>(at, report, a, "CoreBasedOn", 1);
    t.AverageCurrents = true;
    // Next free row of each table. The form has no row numbers, so the order of the children in
    // the file decides which winding, pair or test point they describe.
    size_t windings = 0, short1 = 0, short0 = 0, open1 = 0, open0 = 0;
    // Items 11 to 13 serve as defaults for each pair of windings, for the positive and the zero
    // sequence tables alike.
    const auto readShort = [&](const QXmlStreamAttributes& s, transformers::tShortCirRec& rec) {
        rec.Impedance = real(s, "Zpc", dv(11));
        rec.BasePower = real(s, "MVA", dv(12));
        rec.Losses = real(s, "kW", dv(13));
    };
    // Fills the first current of the row; the record is marked as holding average currents above,
    // so one value per point is enough.
    const auto readOpen = [&](const QXmlStreamAttributes& s, transformers::tOpenCirRec& rec) {
        rec.Voltage = real(s, "Vpc", 100);
        rec.Curr[0] = real(s, "Ipc", dv(9));
        rec.Losses = real(s, "kW", dv(10));
    };
    // Children past the room of their table are ignored.
    while (e.readNextStartElement()) {
        const QXmlStreamAttributes s = e.attributes();
        const auto name = e.name();
        at = where + QLatin1Char(' ') + name.toString();
        // The arrays hold six windings. The data items count from 1, so the second winding (w = 1)
        // defaults to item 2 for its voltage and item 6 for its power.
        if (name == QLatin1String("winding") && windings < 6) {
            const size_t w = windings++;
            x.Ur[w] = real(s, "kV", dv(int(w) + 1));
            x.Sr[w] = real(s, "MVA", dv(int(w) + 5));
            x.Coupl[w] = intAttr<uint8_t>(at, report, s, "Coupl", 0);
            x.PhaseShift[w] = float(real(s, "Shift", 0));
        } else if (name == QLatin1String("core")) {
            auto& c = x.Core;
            // The inner call runs first because it supplies the default, so a core without a Type
            // fails the element. A number that does not read as an integer falls back to its value
            // with the fraction cut off.
            x.TypeOfCore = intAttr<uint8_t>(at, report, s, "Type", int(requiredReal(s, "Type", "core")));
            c.FinalSlopeInductance = float(real(s, "Linf", 0));
            c.HystLoss = float(real(s, "HystPC", 50));
            c.CurrentOutput = intAttr<uint8_t>(at, report, s, "CurrentOutput", 0);
            c.FluxOutput = intAttr<uint8_t>(at, report, s, "FluxOutput", 0);
            // The comparison is exact; another text or no attribute at all means the inductance is
            // not in per unit. WriteXML leaves the attribute out in that case.
            c.LaUnits = s.value(QLatin1String("LinfUnit")) == QLatin1String("pu");
            c.ZeroInductance = float(real(s, "Lzero", 0));
            static const char* const kRel[3][2] = {{"RelYokeArea", "RelYokeLength"},
                                                   {"RelOuterLegArea", "RelOuterLegLength"},
                                                   {"RelLimbArea", "RelLimbLength"}};
            // The type decides how many pairs of dimensions are read: type 1 takes the yoke, type
            // 2 also the outer leg, type 3 and above also the limb. Their defaults are items 18
            // and 19, 20 and 21, 22 and 23. WriteXML uses the same condition, and the two must
            // stay alike.
            for (int k = 0; k < 3; ++k)
                if (x.TypeOfCore > k) {
                    c.CoreRelDim[size_t(k)].Area = real(s, kRel[k][0], dv(18 + 2 * k));
                    c.CoreRelDim[size_t(k)].Length = real(s, kRel[k][1], dv(19 + 2 * k));
                }
        } else if (name == QLatin1String("short1") && short1 < t.ShortPos.size()) {
            readShort(s, t.ShortPos[short1++]);
        } else if (name == QLatin1String("short0") && short0 < t.ShortZero.size()) {
            readShort(s, t.ShortZero[short0++]);
            // The form has no flag for zero sequence data; the presence of such a child is what
            // sets it.
            t.ZeroLAvail = true;
        } else if (name == QLatin1String("open1") && open1 < t.OpenPos.size()) {
            readOpen(s, t.OpenPos[open1++]);
            // The count follows the rows as they are read, so after the third child it is 3.
            t.nop = uint8_t(open1);
        } else if (name == QLatin1String("open0") && open0 < t.OpenZero.size()) {
            readOpen(s, t.OpenZero[open0++]);
            t.ZeroCoreAvail = true;
            t.noz = uint8_t(open0);
        }
        // The branches above read attributes only. The rest of the child, unknown ones included,
        // has to be consumed here so that the loop finds the next sibling and not something
        // nested.
        e.skipCurrentElement();
    }
}

// The form carries no winding positions: windings it adds to those the
// record placed lie outside them, in their order.
void placeAddedWindings(tXFMR& x)
{
    // Limits the count to the six entries of WindingNo. The aim is that positions 1..n each occur
    // once among the first n windings.
    const int n = std::min<int>(x.NumWindings, 6);
    std::bitset<7> used;
    bool sequence = true;
    for (int w = 0; w < n; ++w) {
        const int p = x.WindingNo[size_t(w)];
        // The range test stands before the bit test, which throws for an index past the set. A
        // position of 0, above n or seen before ends the sequence.
        sequence = sequence && p >= 1 && p <= n && !used.test(size_t(p));
        if (p >= 1 && p <= 6)
            used.set(size_t(p));
    }
    if (!sequence) {
        // The first winding to claim a valid position keeps it, and the others are set to 0 as a
        // mark. With n = 3, positions 2, 1, 1 become 2, 1, 0.
        std::bitset<7> taken;
        for (int w = 0; w < n; ++w) {
            const int p = x.WindingNo[size_t(w)];
            if (p >= 1 && p <= n && !taken.test(size_t(p)))
                taken.set(size_t(p));
            else
                x.WindingNo[size_t(w)] = 0;
        }
        // Marked windings take the lowest free positions in winding order, so 2, 1, 0 becomes 2,
        // 1, 3. There are as many free positions as marked windings, so next does not pass n.
        for (int w = 0, next = 1; w < n; ++w)
            if (x.WindingNo[size_t(w)] == 0) {
                while (taken.test(size_t(next)))
                    ++next;
                x.WindingNo[size_t(w)] = uint8_t(next);
                taken.set(size_t(next));
            }
    }
}

} // namespace

// Starts from the zero record, the state that GiveTypicalRecord, ReadXML and XfmrModelRefusal
// recognize as never filled.
TRorazodXFMR::TRorazodXFMR(TRorazodCustomList* ownerList) : TCompClass(ownerList), Record(transformers::ZeroXfmr()) {}

int TRorazodXFMR::WindingIndex(int n) const
{
    return Record.WindingIndex(n);
}

void TRorazodXFMR::Assign(const TRorazodObject& source, bool deep)
{
    // The base part is copied for whatever source is given; the transformer's own fields follow
    // only when the source is another transformer.
    TRorazodComp::Assign(source, deep);
    if (const auto* x = dynamic_cast<const TRorazodXFMR*>(&source); x && x != this) {
        MatrixOrder = x->MatrixOrder;
        Record = x->Record;
        ModelFault = x->ModelFault;
    }
}

// The encoded record follows the base fields with no length before it, so its size and place must
// match what LoadFromStream reads.
void TRorazodXFMR::SaveToStream(QIODevice& s) const
{
    TRorazodComp::SaveToStream(s);
    const transformers::TXfmrBytes b = transformers::EncodeXfmr(Record);
    WriteBytes(s, b.data(), qint64(b.size()));
}

void TRorazodXFMR::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames)
{
    TRorazodComp::LoadFromStream(s, ctx, version, nodeNames);
    transformers::TXfmrBytes b{};
    s.Bytes(b.data(), qint64(b.size()), "transformer record");
    // Decoding throws before the assignment, so bad bytes leave Record as it was, though the base
    // fields are already read. The error is turned into the stream's own type and names the field.
    try {
        Record = transformers::DecodeXfmr(b.data());
    } catch (const transformers::ERecordError& e) {
        throw EStreamError(std::string("Transformer record, field ") + e.what());
    }
}

QByteArray TRorazodXFMR::V50DataText() const
{
    const transformers::TXfmrBytes b = transformers::EncodeXfmr(Record);
    // The byte array copies the data, so the local buffer may go out of scope.
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

void TRorazodXFMR::SetV50DataText(const QByteArray& text)
{
    // The decoder gets a bare pointer and cannot see the length, so a short text must be refused
    // first. A longer text is accepted.
    if (size_t(text.size()) < transformers::kXfmrRecordSize)
        throw EStreamError("The transformer record of a version-5 record holds " + std::to_string(text.size()) +
                           " bytes, not " + std::to_string(transformers::kXfmrRecordSize));
    try {
        Record = transformers::DecodeXfmr(reinterpret_cast<const uint8_t*>(text.constData()));
    } catch (const transformers::ERecordError& e) {
        throw EStreamError(std::string("Transformer record, field ") + e.what());
    }
}

void TRorazodXFMR::WriteXML(QXmlStreamWriter& w) const
{
    TRorazodComp::WriteXML(w);
    const tXFMR& x = Record;
    const auto& t = x.TestReport;
    const auto& c = x.Core;
    w.writeStartElement(QStringLiteral("XFMR"));
    writeInt(w, "NumPhases", x.NumPhases);
    writeInt(w, "NumWindings", x.NumWindings);
    writeReal(w, "Freq", x.Freq);
    writeInt(w, "ExcitationAt", t.ExcitationAt);
    w.writeAttribute(QStringLiteral("ExtNeutral"), XmlBoolText(x.ExtNeutral));
    w.writeAttribute(QStringLiteral("HideCore"), XmlBoolText(x.HideCoreNodes));
    writeInt(w, "LBasedOn", int(x.LBasedOn));
    writeInt(w, "RBasedOn", int(x.RBasedOn));
    writeInt(w, "CBasedOn", int(x.CBasedOn));
    writeInt(w, "CoreBasedOn", int(x.CoreBasedOn));
    // The count itself is written as it stands, but the rows are limited to the six the arrays
    // hold.
    const int n = std::min<int>(x.NumWindings, 6);
    for (int k = 0; k < n; ++k) {
        w.writeStartElement(QStringLiteral("winding"));
        writeReal(w, "kV", x.Ur[size_t(k)]);
        writeReal(w, "MVA", x.Sr[size_t(k)]);
        writeInt(w, "Coupl", x.Coupl[size_t(k)]);
        writeReal(w, "Shift", x.PhaseShift[size_t(k)]);
        w.writeEndElement();
    }
    w.writeStartElement(QStringLiteral("core"));
    writeInt(w, "Type", x.TypeOfCore);
    writeReal(w, "Linf", c.FinalSlopeInductance);
    writeReal(w, "HystPC", c.HystLoss);
    writeInt(w, "CurrentOutput", c.CurrentOutput);
    writeInt(w, "FluxOutput", c.FluxOutput);
    if (c.LaUnits)
        w.writeAttribute(QStringLiteral("LinfUnit"), QStringLiteral("pu"));
    writeReal(w, "Lzero", c.ZeroInductance);
    static const char* const kRel[3][2] = {{"RelYokeArea", "RelYokeLength"},
                                           {"RelOuterLegArea", "RelOuterLegLength"},
                                           {"RelLimbArea", "RelLimbLength"}};
    for (int k = 0; k < 3; ++k)
        if (x.TypeOfCore > k) {
            writeReal(w, kRel[k][0], c.CoreRelDim[size_t(k)].Area);
            writeReal(w, kRel[k][1], c.CoreRelDim[size_t(k)].Length);
        }
    w.writeEndElement();
    // Writes one row per pair of the windings written, even when its values are zero, because the
    // reader places rows by their order alone.
    const auto shorts = [&](const char* name, const auto& table) {
        for (int k = 0; k < pairCount(n); ++k) {
            w.writeStartElement(QLatin1String(name));
            writeReal(w, "Zpc", table[size_t(k)].Impedance);
            writeReal(w, "MVA", table[size_t(k)].BasePower);
            writeReal(w, "kW", table[size_t(k)].Losses);
            w.writeEndElement();
        }
    };
    // The first point without a positive voltage ends the table, NaN included. Points behind such
    // a gap are not written.
    const auto opens = [&](const char* name, const auto& table) {
        for (const auto& p : table) {
            if (!(p.Voltage > 0))
                break;
            w.writeStartElement(QLatin1String(name));
            writeReal(w, "Vpc", p.Voltage);
            writeReal(w, "Ipc", p.Curr[0]);
            writeReal(w, "kW", p.Losses);
            w.writeEndElement();
        }
    };
    shorts("short1", t.ShortPos);
    // Written only when the flag is set: reading even one short0 row back would mark zero sequence
    // data as available.
    if (t.ZeroLAvail)
        shorts("short0", t.ShortZero);
    opens("open1", t.OpenPos);
    if (t.ZeroCoreAvail)
        opens("open0", t.OpenZero);
    w.writeEndElement();
}

void TRorazodXFMR::ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report)
{
    // Parsed into a local record and committed once at the end: a failing
    // element leaves the component as it was.
    tXFMR x = Record;
    bool found = false;
    const QString place = XmlObjectPlace(*this, r.attributes()) + QStringLiteral(" XFMR");
    ReadCompXml(*this, r, version, report, [&](QXmlStreamReader& e) {
        // Only the first XFMR child counts. Others must still be skipped, so that the reader
        // stands behind them when the handler returns.
        if (found || e.name() != QLatin1String("XFMR")) {
            e.skipCurrentElement();
            return;
        }
        found = true;
        // A component made for the file has no record yet: the dialog's
        // defaults of its items (the core's steel, the curves' point count)
        // stand under what the element gives.
        if (Record.NumPhases == 0 && Record.NumWindings == 0)
            x = TypicalRecord();
        // Defaults come from the component's data items as they stand when the element is reached.
        readXfmrElement(e, x, [this](int n) { return GetDataValue(n); }, place, report);
    });
    // Without an "XFMR" child the record stays as it was.
    if (!found)
        return;
    // Positions are completed before the check, since the element may name more windings than the
    // starting record had placed.
    placeAddedWindings(x);
    try {
        transformers::CheckXfmr(x);
    } catch (const transformers::ERecordError& err) {
        throw EModelError(QStringLiteral("XFMR: field %1").arg(QString::fromStdString(err.what())));
    }
    // The typical values the user did not edit follow the ratings just read,
    // as the dialog derives them, and the model is built as its OK builds
    // it. Data that make no model leave none: the run and the deck refuse
    // the transformer by the items the build names, and never take the model
    // of the record this one started from.
    transformers::DeriveTypicalValues(x);
    transformers::TModelBuild built;
    // BuildModel writes the model into x and its matrix order into built. In the failing branch
    // the model is cleared but the test data stay, so the user's input is not lost.
    if (transformers::BuildModel(x, built)) {
        MatrixOrder = uint8_t(built.order);
        ModelFault.clear();
    } else {
        transformers::ClearModel(x);
        MatrixOrder = 0;
        ModelFault = built.fault;
    }
    // An order of 0 means no model here, so a failed build leaves the mark that makes
    // BuildXfmrModel try again even when the data did not change.
    NeedsUpdate = MatrixOrder == 0;
    Record = x;
}

bool TRorazodXFMR::SameAs(const TRorazodObject& other) const
{
    // For an object of another class the answer is the base comparison alone. MatrixOrder and
    // ModelFault take no part.
    const bool same = TRorazodComp::SameAs(other);
    const auto* x = dynamic_cast<const TRorazodXFMR*>(&other);
    if (!x)
        return same;
    return same && transformers::SameXfmr(Record, x->Record);
}

void TRorazodXFMR::UpdateIcon()
{
    // The drawing is all the icon serves: a run or a console tool without
    // the library open goes on without it and says nothing (the editor
    // shows a component without its icon plainly enough).
    ScriptedUiServices quiet;
    LoadLibraryIcon(quiet, Image.EditIcon(), QStringLiteral("xfmr.sup"));
    // All ten nodes must exist before the lines below address them by number; nodes the
    // transformer does not use are disabled, not removed.
    SetNodeCount(10);
    static const std::pair<int, QPoint> kPlaces[] = {{3, {-20, 10}}, {4, {20, 10}},  {6, {10, -20}},
                                                     {8, {-20, -20}}, {9, {0, 20}}, {10, {10, 20}}};
    for (const auto& [n, p] : kPlaces)
        GetNode(n)->Position = p;
    const tXFMR& x = Record;
    const auto coupl = [&](int w) { return x.Coupl[size_t(w - 1)]; };
    const auto enable = [&](int n, bool on) { GetNode(n)->Enabled = on; };
    // Collects the tags that shall be visible. A Y-D transformer of two windings with its core
    // nodes shown ends with 3, 7, 12 and 23.
    Tags show;
    showWinding(show, 1, coupl(1));
    showWinding(show, 2, coupl(2));
    // The neutral of winding 1 exists for codes 0, 2 and 3, so a delta has none. The other
    // windings below have one for codes 0 and 3 only.
    enable(3, coupl(1) == 0 || coupl(1) == 2 || coupl(1) == 3);
    // The core nodes stay enabled even when hidden; hiding makes them internal and leaves tag 23
    // out of the drawing.
    for (int n : {7, 8}) {
        enable(n, true);
        GetNode(n)->Internal = x.HideCoreNodes;
    }
    if (!x.HideCoreNodes)
        show.set(23);
    // Switched off first because the component may have had three or four windings at the last
    // call; the branches below enable again what applies now.
    for (int n : {5, 6, 9, 10})
        enable(n, false);
    enable(4, coupl(2) == 0 || coupl(2) == 3);
    if (x.NumWindings > 2) {
        show.set(1);
        showWinding(show, 3, coupl(3));
        enable(6, coupl(3) == 0 || coupl(3) == 3);
        enable(5, true);
        if (x.NumWindings > 3) {
            show.set(2);
            showWinding(show, 4, coupl(4));
            enable(10, coupl(4) == 0 || coupl(4) == 3);
            enable(9, true);
        }
    }
    // Each node goes back to one phase first, so a change from three phases to one leaves nothing
    // behind. Node 8 stays this way for three-phase transformers too.
    for (int n = 1; n <= 10; ++n) {
        GetNode(n)->NumPhases = 1;
        GetNode(n)->PhaseIndex = 0;
    }
    if (x.NumPhases != 1) {
        for (int n : {1, 2, 5, 7, 9}) {
            GetNode(n)->NumPhases = 3;
            GetNode(n)->PhaseIndex = 1;
        }
        // Neutrals become three-phase nodes only when they are brought out; otherwise they keep
        // the single phase set above.
        if (x.ExtNeutral)
            for (int n : {3, 4, 6, 10}) {
                GetNode(n)->NumPhases = 3;
                GetNode(n)->PhaseIndex = 1;
            }
    }
    if (Image.Icon().IsVector) {
        Tags all;
        // Tags 1 to 23 are hidden before the wanted ones are shown, so parts of an earlier
        // connection do not remain in the drawing.
        for (int t = 1; t <= 23; ++t)
            all.set(size_t(t));
        Image.ShowHideTags(Tags(), all);
        Image.ShowHideTags(show, Tags());
    }

    // The drawing's tags above are also node numbers of the connection
    // lines: a two-winding transformer would lose its primary terminal's
    // line with the tertiary (tag 1), and a Y tertiary (tag 9) would show a
    // line to the quaternary terminal a three-winding one lacks.
    FollowNodeLines(*this, Image.EditIcon());
}

void TRorazodXFMR::LoadSupport(const QString& supName, QPoint pos, bool withHelp, bool fromLibrary)
{
    // Must run before the typical record is made, which is built from the data items of the
    // support file. A failed build is not reported here; its reason stays in ModelFault.
    TRorazodComp::LoadSupport(supName, pos, withHelp, fromLibrary);
    GiveTypicalRecord();
}

void TRorazodXFMR::ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching)
{
    TRorazodComp::ApplyTemplate(t, reset, withHelp, withData, keepMatching);
    // Applies only to a full reset with data. Even then a record that already holds a transformer
    // is kept, because GiveTypicalRecord refuses to replace it.
    if (reset && withData && !keepMatching)
        GiveTypicalRecord();
}

transformers::tXFMR TRorazodXFMR::TypicalRecord() const
{
    using transformers::Round3;
    using transformers::tBasedOn;
    transformers::tXFMR x = transformers::ZeroXfmr();
    x.Ident = {'Q', 'X', 'F', 'M'};
    x.Version = 512;
    CircuitContext* context = Context();
    // Without a context, or with a project frequency that is not positive, 50 is used.
    x.Freq = context ? context->ProjectHeader().SysFreq : 50;
    if (!(x.Freq > 0))
        x.Freq = 50;
    // The one short-circuit test of the items describes one pair of
    // windings: the primary and the secondary, Y-y, the secondary next to
    // the core.
    x.NumPhases = 3;
    x.NumWindings = 2;
    x.TypeOfCore = 1;
    for (std::size_t w = 0; w < 2; ++w) {
        x.Ur[w] = Round3(GetDataValue(int(w) + 1));
        x.Sr[w] = Round3(GetDataValue(int(w) + 5));
    }
    // Windings the XML form adds lie outside these two.
    x.WindingNo = {2, 1, 3, 4, 5, 6};
    auto& t = x.TestReport;
    // One open-circuit point at 100, the same voltage readOpen assumes when none is given.
    t.nop = 1;
    t.OpenPos[0].Voltage = 100;
    t.OpenPos[0].Curr[0] = Round3(GetDataValue(9));
    t.OpenPos[0].Losses = Round3(GetDataValue(10));
    t.ShortPos[0] = {Round3(GetDataValue(11)), Round3(GetDataValue(12)), Round3(GetDataValue(13))};
    t.AverageCurrents = true;
    // The test's load loss is shared between the two windings as the
    // dialog shares it by default; none on the primary would leave it a
    // winding without resistance.
    x.PResPortion = 0.5f;
    const auto based = [this](int n) {
        // Rounds and then limits the item to the codes 0 to 3 before the cast: 2.6 gives 3, and 7
        // gives 3 as well.
        return tBasedOn(uint8_t(std::clamp(std::lround(GetDataValue(n)), 0L, 3L)));
    };
    x.LBasedOn = based(14);
    x.RBasedOn = based(15);
    x.CBasedOn = based(16);
    x.CoreBasedOn = based(17);
    // The last pass reads items 22 and 23, which is why GiveTypicalRecord asks for at least 23
    // items.
    for (std::size_t k = 0; k < 3; ++k)
        x.Core.CoreRelDim[k] = {Round3(GetDataValue(18 + 2 * int(k))), Round3(GetDataValue(19 + 2 * int(k)))};
    // The dialog's core defaults: the "Manual" steel.
    x.Core.a = 6;
    x.Core.b = 0.5;
    x.Core.c = 0;
    x.Core.d = 0.35;
    x.Core.Density = 7500;
    x.Core.Bmax = 1.7;
    x.Core.Pmax = 1.46;
    x.Core.CurvePoints = 7;
    x.Core.ZeroInductance = 10.0f;
    // Comes last because the derived values depend on the ratings and test data set above.
    transformers::DeriveTypicalValues(x);
    return x;
}

bool TRorazodXFMR::GiveTypicalRecord()
{
    // Only a record never filled: the items are those of the support file.
    if (Record.NumPhases != 0 || Record.NumWindings != 0 || DataCount() < 23)
        return false;
    transformers::tXFMR x = TypicalRecord();
    transformers::TModelBuild built;
    // The build works on the local x, so a failure leaves Record zero-filled and a later call may
    // try again; only the reason is kept.
    if (!transformers::BuildModel(x, built)) {
        ModelFault = built.fault;
        return false;
    }
    Record = x;
    MatrixOrder = uint8_t(built.order);
    NeedsUpdate = false;
    ModelFault.clear();
    return true;
}

std::string TRorazodXFMR::XfmrModelRefusal() const
{
    // An empty result means the model can be used. For a record never filled, a kept fault tells a
    // failed typical build from a transformer without any data.
    if (Record.NumPhases == 0 && Record.NumWindings == 0)
        return ModelFault.empty() ? std::string("it holds no transformer data: open its data dialog and confirm with OK")
                                  : "its data items make no model: " + ModelFault;
    if (transformers::XfmrHasModel(Record))
        return {};
    std::string why = ModelFault;
    if (why.empty()) {
        // A record from a file does not carry the reason: the build says it
        // again, on a copy.
        transformers::tXFMR copy = Record;
        transformers::TModelBuild built;
        why = transformers::BuildModel(copy, built)
                  ? std::string("its model was never built: open its data dialog and confirm with OK")
                  : built.fault;
    }
    // The texts continue a sentence about the component, so the caller puts its name in front.
    return "it holds no model, its data make none: " + why;
}

void RegisterXfmrClass()
{
    RegisterObjectMaker(ObjClass::XFMR, [](TRorazodCustomList* list) -> std::unique_ptr<TRorazodObject> {
        return std::make_unique<TRorazodXFMR>(list);
    });
}

bool BuildXfmrModel(TRorazodXFMR& op, const TRorazodXFMR& old, bool build, bool& modified,
                    const transformers::TFitHooks& hooks, transformers::TRfFitReport* resistance) {
    // Compared before the build, because the build writes the model into op.Record and the records
    // would then differ for that reason alone.
    const bool changed = !transformers::SameXfmr(op.Record, old.Record) || op.NeedsUpdate;
    // Only ever raised, so a change the caller noted earlier survives a call that finds none.
    modified = modified || changed;
    if (changed && build) {
        transformers::TModelBuild result;
        const bool ok = transformers::BuildModel(op.Record, result, hooks);
        // Handed over before the result is tested, so the caller gets the resistance report of a
        // failed build too.
        if (resistance)
            *resistance = result.resistance;
        if (!ok)
            return false;
        op.MatrixOrder = uint8_t(result.order);
        op.NeedsUpdate = false;
        op.ModelFault.clear();
    }
    // Also reached when nothing changed or no build was asked for, so true does not by itself mean
    // that a model exists.
    return true;
}

} // namespace rz
