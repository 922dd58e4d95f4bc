// The XML form of a section, on the line/cable component's "LCC" element,
// and the ".qlc" entry points of the section.
#include "linecable/model/LCCData.h"
#include "linecable/model/QlcFile.h"

#include "model/ObjectXml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <climits>
#include <functional>

namespace rz {

namespace {

void attr(QXmlStreamWriter& w, const char* name, const QString& text)
{
    w.writeAttribute(QLatin1String(name), text);
}
void attrInt(QXmlStreamWriter& w, const char* name, int v) { attr(w, name, QString::number(v)); }
void attrBool(QXmlStreamWriter& w, const char* name, bool v) { attr(w, name, XmlBoolText(v)); }
// The value's text goes out rather than its number, because readValue hands the attribute back to
// the text setter.
void attrValue(QXmlStreamWriter& w, const char* name, const TValue& v) { attr(w, name, v.GetText()); }

// Where the section's element stands in the load's report, if there is one.
struct XmlNotes {
    // May be null; readInt then applies the same range rule without naming the attribute anywhere.
    XmlLoadReport* report = nullptr;
    QString where;
};

// An integer attribute for a field of [lo, hi]: a value the field cannot
// hold, or a text that is no number, reads as the default and is named in
// the report.
int readInt(const XmlNotes& notes, const QXmlStreamAttributes& a, const char* name, int def, int lo, int hi)
{
    if (notes.report)
        return XmlIntReader(a, notes.where, *notes.report).get(name, def, lo, hi);
    const int v = XmlInt(a, name, def);
    // The default replaces a value out of range instead of a cast cutting it: for a field of 0 to
    // 255 with default 0, a text of 300 gives 0, where a cast to a byte would give 44.
    return v < lo || v > hi ? def : v;
}

// The value's text setter leaves the value as it is for an empty text.
void readValue(const QXmlStreamAttributes& a, const char* name, TValue& v, TVariables* vars)
{
    // A missing attribute leaves the value as the constructor or Clear left it, which is how
    // attributes the writer omits get their defaults.
    if (a.hasAttribute(QLatin1String(name)))
        v.SetText(a.value(QLatin1String(name)).toString(), true, vars);
}

// Calls `each` for every child element of the element the reader stands on,
// with its 0-based place; `each` reads the child up to its end tag.
void forChildren(QXmlStreamReader& r, const std::function<void(QXmlStreamReader&, int)>& each)
{
    // The place counts children of any name. If a callback left a child unread, the next
    // readNextStartElement would step down into that child and count its children as siblings.
    int i = 0;
    while (r.readNextStartElement())
        each(r, i++);
}

// NB, Separ and Alpha are left out for an unbundled line; on reading, NB is then 0 and the two
// values keep their initial state. The reserved bytes of the row have no place in the XML form.
void writeLine(QXmlStreamWriter& w, const TLine& l, bool bundled)
{
    w.writeStartElement(QStringLiteral("line"));
    attrInt(w, "PhNo", l.PhNo);
    attrValue(w, "Rin", l.Rin);
    attrValue(w, "Rout", l.Rout);
    attrValue(w, "Resis", l.Resis);
    attrValue(w, "React", l.React);
    attrValue(w, "Horiz", l.Horiz);
    attrValue(w, "Vtow", l.Vtow);
    attrValue(w, "Vmid", l.Vmid);
    if (bundled) {
        attrInt(w, "NB", l.NB);
        attrValue(w, "Separ", l.Separ);
        attrValue(w, "Alpha", l.Alpha);
    }
    w.writeEndElement();
}

// Which attributes appear depends on cableConstant: the flag off gives Cext and Gext, the flag on
// gives Grounded. readConductor must be called with the same flag, or it looks for the wrong set.
void writeConductor(QXmlStreamWriter& w, const TConductor& k, bool cableConstant, TVariables* vars)
{
    w.writeStartElement(QStringLiteral("conductor"));
    attrValue(w, "Rin", k.Rin);
    attrValue(w, "Rout", k.Rout);
    attrValue(w, "rho", k.rho);
    attrValue(w, "muC", k.muC);
    attrValue(w, "muI", k.muI);
    attrValue(w, "epsI", k.epsI);
    // The number decides, not the text, so the variables are needed to work it out. A value of
    // zero or below is not written.
    if (k.semicon1.GetFloat(vars) > 0)
        attrValue(w, "semicon1", k.semicon1);
    if (k.semicon2.GetFloat(vars) > 0)
        attrValue(w, "semicon2", k.semicon2);
    if (!cableConstant) {
        attrValue(w, "Cext", k.Cext);
        attrValue(w, "Gext", k.Gext);
    } else if (k.Grounded) {
        attrBool(w, "Grounded", true);
    }
    w.writeEndElement();
}

void readLine(const XmlNotes& notes, const QXmlStreamAttributes& a, TLine& l, int place, TVariables* vars)
{
    // Without a PhNo the row takes its place plus one: the first row gets 1, the 255th gets 255.
    // The mask keeps the default inside the byte, so place 255 gives 0.
    l.PhNo = uint8_t(readInt(notes, a, "PhNo", (place + 1) & 0xFF, 0, 255));
    l.NB = uint8_t(readInt(notes, a, "NB", 0, 0, 255));
    readValue(a, "Rin", l.Rin, vars);
    readValue(a, "Rout", l.Rout, vars);
    readValue(a, "Resis", l.Resis, vars);
    readValue(a, "React", l.React, vars);
    readValue(a, "Horiz", l.Horiz, vars);
    readValue(a, "Vtow", l.Vtow, vars);
    readValue(a, "Vmid", l.Vmid, vars);
    readValue(a, "Separ", l.Separ, vars);
    readValue(a, "Alpha", l.Alpha, vars);
}

void readConductor(const QXmlStreamAttributes& a, TConductor& k, bool cableConstant, TVariables* vars)
{
    readValue(a, "Rin", k.Rin, vars);
    readValue(a, "Rout", k.Rout, vars);
    readValue(a, "rho", k.rho, vars);
    readValue(a, "muC", k.muC, vars);
    readValue(a, "muI", k.muI, vars);
    readValue(a, "epsI", k.epsI, vars);
    readValue(a, "semicon1", k.semicon1, vars);
    readValue(a, "semicon2", k.semicon2, vars);
    if (!cableConstant) {
        readValue(a, "Cext", k.Cext, vars);
        readValue(a, "Gext", k.Gext, vars);
    } else {
        k.Grounded = XmlBool(a, "Grounded");
    }
}

void readCable(const XmlNotes& notes, QXmlStreamReader& r, TCable& c, bool cableConstant, TVariables* vars)
{
    const QXmlStreamAttributes a = r.attributes();
    // A missing count reads as 1. The whole signed byte range is accepted here; WriteXMLChildren
    // clamps the count when it picks the conductors to write.
    c.NumCond = int8_t(readInt(notes, a, "NumCond", 1, -128, 127));
    readValue(a, "Rout", c.Rout, vars);
    readValue(a, "PosX", c.PosX, vars);
    readValue(a, "PosY", c.PosY, vars);
    // A cable holds three conductors; further children are passed over.
    forChildren(r, [&](QXmlStreamReader& e, int j) {
        // The place is that of the child, whatever its name: a foreign element in first place
        // leaves conductor 0 at its initial state, and the conductor element after it fills slot
        // 1.
        if (j < 3 && e.name() == QLatin1String("conductor"))
            readConductor(e.attributes(), c.Conductors[size_t(j)], cableConstant, vars);
        // readConductor takes attributes and does not move the reader, so the element still has to
        // be passed over here.
        e.skipCurrentElement();
    });
}

// The 30 fitting values, one a line; a missing line or one that is no
// number reads 0, lines beyond 30 are passed over.
void readFittingData(const QString& text, std::array<double, 31>& data)
{
    QString t = text;
    // The pair is replaced before the lone carriage return. The other way round, "1\r\n2" would
    // split into 1, an empty line and 2, and every later value would move down a slot.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = t.split(QLatin1Char('\n'));
    for (int i = 1; i <= 30; ++i) {
        bool ok = false;
        // Line i - 1 of the text goes to slot i; an empty line in the middle holds its place and
        // reads 0. Slot 0 is left alone.
        const double x = i <= lines.size() ? lines[i - 1].trimmed().toDouble(&ok) : 0.0;
        data[size_t(i)] = ok ? x : 0.0;
    }
}

} // namespace

// The caller must have opened the element and closes it afterwards. Attributes go first because
// QXmlStreamWriter accepts them only before the element has any content.
void TLCCData::WriteXML(QXmlStreamWriter& w) const
{
    WriteXMLAttributes(w);
    WriteXMLChildren(w);
}

void TLCCData::WriteXMLAttributes(QXmlStreamWriter& w) const
{
    attrInt(w, "NumPhases", NumPhases);
    attrInt(w, "LineCablePipe", LineCablePipe);
    attrInt(w, "ModelType", ModelType);
    // For a ModelType of 0 or 1 these four settings are not kept; ReadXML then gives IDEC 6 and
    // IPNT 10, whatever the section held.
    if (ModelType > 1) {
        attrValue(w, "FreqMatrix", FreqMatrix);
        attrValue(w, "FreqSS", FreqSS);
        attrInt(w, "IDEC", IDEC);
        attrInt(w, "IPNT", IPNT);
    }
}

void TLCCData::WriteXMLChildren(QXmlStreamWriter& w) const
{
    TVariables* vars = Vars();
    // The mere presence of this element tells ReadXML that DefFitting is off, so it must not be
    // written when the defaults are in use.
    if (ModelType > 1 && !DefFitting) {
        QStringList lines;
        for (int i = 1; i <= 30; ++i)
            lines << FormatValueNumber(FittingData[size_t(i)]);
        w.writeTextElement(QStringLiteral("fitting_data"), lines.join(QStringLiteral("\r\n")));
    }
    // Value 1 writes the line form and any other value the cable form; 3 adds a pipe element after
    // the cables.
    if (LineCablePipe == 1) {
        w.writeStartElement(QStringLiteral("line_header"));
        if (Transposed != 0)
            attrInt(w, "Transposed", Transposed);
        if (SegmGrnd)
            attrBool(w, "SegmGrnd", true);
        attrBool(w, "RealMtrx", RealMtrx);
        attrBool(w, "SkinEffect", SkinEffect);
        attrBool(w, "AutoBundle", AutoBundle);
        attrBool(w, "MetricUnit", MetricUnit);
        for (const TLine& l : Lines)
            writeLine(w, l, AutoBundle);
        w.writeEndElement();
    } else {
        w.writeStartElement(QStringLiteral("cable_header"));
        attrInt(w, "InAirGrnd", InAirGrnd);
        // The cable form keeps the same field as the line form, under another attribute name;
        // ReadXML maps both names back to Transposed.
        if (Transposed != 0)
            attrInt(w, "Snaking", Transposed);
        if (MatrixOutput)
            attrBool(w, "MatrixOutput", true);
        // This has to be an attribute of the header, since ReadXML needs the flag before it meets
        // the conductors and the pipe.
        if (CableConstant)
            attrBool(w, "CableConstant", true);
        if (ExtraCG != 0)
            attrInt(w, "ExtraCG", ExtraCG);
        // Bits 0 and 1 are written as two separate attributes: a value of 2 gives Pollaczek 0 and
        // GroundCap 1. Higher bits are not carried over to the XML form.
        if (GroundOptions != 0) {
            attrInt(w, "Pollaczek", GroundOptions & 1);
            attrInt(w, "GroundCap", (GroundOptions >> 1) & 1);
        }
        for (const TCable& c : Cables) {
            w.writeStartElement(QStringLiteral("cable"));
            attrInt(w, "NumCond", c.NumCond);
            attrValue(w, "Rout", c.Rout);
            attrValue(w, "PosX", c.PosX);
            attrValue(w, "PosY", c.PosY);
            // The attribute above keeps the count as it is, while the loop stays within the three
            // slots: a count of 5 writes three conductors and one of -1 writes none.
            for (int j = 0; j < std::clamp<int>(c.NumCond, 0, 3); ++j)
                writeConductor(w, c.Conductors[size_t(j)], CableConstant, vars);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    if (LineCablePipe == 3) {
        w.writeStartElement(QStringLiteral("pipe"));
        attrBool(w, "Infinite", Pipe.Infinite);
        attrValue(w, "RP1", Pipe.RP1);
        attrValue(w, "RP2", Pipe.RP2);
        attrValue(w, "RP3", Pipe.RP3);
        attrValue(w, "rho", Pipe.rho);
        attrValue(w, "mu", Pipe.mu);
        attrValue(w, "eps1", Pipe.eps1);
        attrValue(w, "eps2", Pipe.eps2);
        attrValue(w, "Depth", Pipe.Depth);
        if (!CableConstant) {
            attrValue(w, "C_P", Pipe.C_P);
            attrValue(w, "G_P", Pipe.G_P);
        } else if (Pipe.Grounded) {
            attrBool(w, "Grounded", true);
        }
        w.writeEndElement();
    }
}

// Reads the element the reader stands on into a separate section and takes it over at the end. An
// error thrown on the way, such as too many rows or malformed XML, therefore leaves this section
// as it was.
void TLCCData::ReadXML(QXmlStreamReader& r, XmlLoadReport* report, const QString& where)
{
    const XmlNotes notes{report, where + QStringLiteral(" LCC")};
    // The variables are taken from this section, because the fresh one has no owner to supply
    // them.
    TVariables* vars = Vars();
    // The fresh section stands apart from the owner until it is taken over.
    TLCCData n(nullptr);
    // Clear comes after the copy, so a setting that Clear does not reset carries over from the
    // present section.
    n.Assign(*this);
    n.Clear();
    const QXmlStreamAttributes a = r.attributes();
    const int phases = readInt(notes, a, "NumPhases", 3, INT_MIN, INT_MAX);
    n.SetNumPhases(phases);
    n.LineCablePipe = uint8_t(readInt(notes, a, "LineCablePipe", 1, 0, 255));
    n.ModelType = uint8_t(readInt(notes, a, "ModelType", 1, 0, 255));
    readValue(a, "FreqMatrix", n.FreqMatrix, vars);
    readValue(a, "FreqSS", n.FreqSS, vars);
    n.IDEC = readInt(notes, a, "IDEC", 6, INT_MIN, INT_MAX);
    n.IPNT = readInt(notes, a, "IPNT", 10, INT_MIN, INT_MAX);
    // Stays true unless a fitting_data child turns up below.
    n.DefFitting = true;
    forChildren(r, [&](QXmlStreamReader& e, int) {
        const QStringView name = e.name();
        if (name == QLatin1String("fitting_data")) {
            n.DefFitting = false;
            // readElementText already moves the reader to the end tag, so this branch returns
            // without a further skip.
            readFittingData(e.readElementText(QXmlStreamReader::SkipChildElements), n.FittingData);
            return;
        }
        const QXmlStreamAttributes h = e.attributes();
        if (name == QLatin1String("line_header")) {
            n.Transposed = uint8_t(readInt(notes, h, "Transposed", 0, 0, 255));
            n.SegmGrnd = XmlBool(h, "SegmGrnd");
            n.RealMtrx = XmlBool(h, "RealMtrx");
            n.SkinEffect = XmlBool(h, "SkinEffect");
            n.AutoBundle = XmlBool(h, "AutoBundle");
            n.MetricUnit = XmlBool(h, "MetricUnit");
            forChildren(e, [&](QXmlStreamReader& row, int place) {
                // Tested before the row is added, so the list never grows past the limit, however
                // many children the header has.
                if (n.Lines.size() >= size_t(kMaxSectionRows))
                    throw ELCCDataError(
                        QStringLiteral("Line/cable section: more than %1 conductor rows").arg(kMaxSectionRows));
                // The row is added before the child's name is looked at. A child of another name
                // still takes up a row, which keeps a row's index equal to its place.
                TLine& l = n.Lines.emplace_back(uint8_t(1));
                if (row.name() == QLatin1String("line"))
                    readLine(notes, row.attributes(), l, place, vars);
                row.skipCurrentElement();
            });
        } else if (name == QLatin1String("cable_header")) {
            n.InAirGrnd = int8_t(readInt(notes, h, "InAirGrnd", 0, -128, 127));
            n.Transposed = uint8_t(readInt(notes, h, "Snaking", 0, 0, 255));
            n.MatrixOutput = XmlBool(h, "MatrixOutput");
            n.CableConstant = XmlBool(h, "CableConstant");
            n.ExtraCG = uint8_t(readInt(notes, h, "ExtraCG", 0, 0, 255));
            // Any non-zero number sets its bit: Pollaczek 1 with GroundCap 5 gives 3. The full
            // integer range is allowed, so a number other than 0 or 1 does not count as out of
            // range.
            n.GroundOptions = uint8_t((readInt(notes, h, "Pollaczek", 0, INT_MIN, INT_MAX) != 0 ? 1 : 0) |
                                      (readInt(notes, h, "GroundCap", 0, INT_MIN, INT_MAX) != 0 ? 2 : 0));
            forChildren(e, [&](QXmlStreamReader& c, int) {
                if (n.Cables.size() >= size_t(kMaxSectionCables))
                    throw ELCCDataError(QStringLiteral("Line/cable section: more than %1 cables").arg(kMaxSectionCables));
                TCable& cable = n.Cables.emplace_back();
                if (c.name() == QLatin1String("cable"))
                    readCable(notes, c, cable, n.CableConstant, vars);
                else
                    c.skipCurrentElement();
            });
        } else if (name == QLatin1String("pipe")) {
            n.Pipe.Infinite = XmlBool(h, "Infinite");
            readValue(h, "RP1", n.Pipe.RP1, vars);
            readValue(h, "RP2", n.Pipe.RP2, vars);
            readValue(h, "RP3", n.Pipe.RP3, vars);
            readValue(h, "rho", n.Pipe.rho, vars);
            readValue(h, "mu", n.Pipe.mu, vars);
            readValue(h, "eps1", n.Pipe.eps1, vars);
            readValue(h, "eps2", n.Pipe.eps2, vars);
            // Files written before the depth was kept read as before: 0.
            readValue(h, "Depth", n.Pipe.Depth, vars);
            // Relies on the cable_header having been read already, the order in which
            // WriteXMLChildren puts them; CableConstant is not known before that.
            if (!n.CableConstant) {
                readValue(h, "C_P", n.Pipe.C_P, vars);
                readValue(h, "G_P", n.Pipe.G_P, vars);
            } else {
                n.Pipe.Grounded = XmlBool(h, "Grounded");
            }
            e.skipCurrentElement();
        } else {
            e.skipCurrentElement();
            return;
        }
        // After forChildren or a skip the reader stands on the end tag. Skipping once more from
        // there would run on to the end of the parent and lose the elements that follow, hence the
        // test.
        if (e.isStartElement())
            e.skipCurrentElement();
    });
    // Malformed XML merely ends the loops above, as if there were no more children, so the error
    // has to be asked for before anything is taken over.
    if (r.hasError())
        throw ELCCDataError(QStringLiteral("Line/cable section: ") + r.errorString());
    // The list is held apart and put back after Assign, so the section ends with the fresh
    // section's conductor numbers whatever Assign does to them.
    const std::vector<int32_t> conductors = n.PhaseConductors;
    Assign(n);
    PhaseConductors = conductors;
}

// ---------------------------------------------------------------- .qlc

int TLCCData::QlcVersion(const QByteArray& data) { return rz::QlcVersion(data); }

// The rz prefix is needed: inside the class the bare name finds the member, not the free function.
QByteArray TLCCData::WriteQlc() const { return rz::WriteQlc(*this).Data; }

namespace {

// Shared by both ".qlc" forms. The file is read into a copy of the section, so what the file
// reader does not set keeps its present value, and an exception from it leaves the section, its
// owner and the three results untouched.
void readQlcInto(TLCCData& section, const QByteArray& data, bool old, double& rho, double& freq, double& length)
{
    TLCCData n(nullptr);
    n.Assign(section);
    const TQlcStandardData std3 = old ? ReadQlcOld(n, data) : ReadQlc(n, data);
    // A section may have no owner; the three numbers then reach the caller through the references
    // alone. The owner takes them in the order length, frequency, rho, the reverse of this
    // function's own parameters.
    if (TLCCOwner* o = section.Owner())
        o->SetStandardData(std3.Length, std3.Freq, std3.Rho);
    const std::vector<int32_t> conductors = n.PhaseConductors;
    section.Assign(n);
    section.PhaseConductors = conductors;
    rho = std3.Rho;
    freq = std3.Freq;
    length = std3.Length;
}

} // namespace

// The caller picks the form by choosing this method or ReadQlcOld; the version in the data is not
// compared here.
void TLCCData::ReadQlc(const QByteArray& data, double& rho, double& freq, double& length)
{
    readQlcInto(*this, data, false, rho, freq, length);
}

void TLCCData::ReadQlcOld(const QByteArray& data, double& rho, double& freq, double& length)
{
    readQlcInto(*this, data, true, rho, freq, length);
}

} // namespace rz
