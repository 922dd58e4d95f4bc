/*
 * Turns lists of circuit objects into XML elements and back. On writing, a component is named by
 * the support file that can rebuild it, so RefuseXmlUnnamed belongs before the first write. On
 * reading, ReadObjectListXml makes a component from its support file and then lets the element
 * overwrite it. One XmlLoadReport travels through the reading calls and gathers what was
 * defaulted, cut or left out; ShowXmlLoadReport shows it in one box at the end. Many attributes
 * are left out when they hold the reader's default, so the defaults of writer and reader must
 * change together.
 */
#include "model/ObjectXml.h"

#include "services/MsgBoxes.h"
#include "services/ScriptedUiServices.h"
#include "common/Cp1252.h"
#include "model/ComponentKind.h"
#include "model/ComponentLibrary.h"
#include "model/Groups.h"
#include "model/ObjectStream.h"
#include "model/Template.h"
#include "model/TextSharing.h"
#include "model/Traversal.h"

#include <QHash>
#include <QLocale>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace rz {

namespace {

// Byte strings such as DataString are taken as code page 1252. Both conversions pass the length
// along with the pointer, so a zero byte does not end the text early.
QString ansiToText(const QByteArray& b)
{
    const std::u16string u = common::cp1252ToUtf16(std::string_view(b.constData(), size_t(b.size())));
    // A QChar holds one UTF-16 unit, as char16_t does, so the buffer is read as it lies; QString
    // copies it before u is gone.
    return QString(reinterpret_cast<const QChar*>(u.data()), qsizetype(u.size()));
}

QByteArray textToAnsi(const QString& s)
{
    const std::string b = common::utf16ToCp1252(
        std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())));
    return QByteArray(b.data(), qsizetype(b.size()));
}

// An absent attribute and an empty one both give an empty string; callers that must tell them
// apart ask hasAttribute first.
QString attr(const QXmlStreamAttributes& a, const char* name)
{
    return a.value(QLatin1String(name)).toString();
}

// Adds one line such as: comp RLC (R1): CapPosX="abc" (-10 used).
void noteUnconvertible(XmlLoadReport& report, const QString& where, const char* name, const QString& text,
                       const QString& used)
{
    report.Unconvertible << where + QStringLiteral(": ") + QLatin1String(name) + QStringLiteral("=\"") + text +
                                QStringLiteral("\" (") + used + QStringLiteral(" used)");
}

// How the load's report names an element: its tag, its support name and Id.
QString xmlPlace(const TRorazodObject& obj, const QXmlStreamAttributes& a)
{
    // A component with Name RLC and Id R1 gives "comp RLC (R1)"; a part that is empty is left out.
    QString place = XmlElementName(obj);
    const QString name = attr(a, "Name"), id = attr(a, "Id");
    if (!name.isEmpty())
        place += QLatin1Char(' ') + name;
    if (!id.isEmpty())
        place += QStringLiteral(" (") + id + QLatin1Char(')');
    return place;
}

void writeInt(QXmlStreamWriter& w, const char* name, qint64 v)
{
    w.writeAttribute(QLatin1String(name), QString::number(v));
}

// Call it only while the reader still has its error, since line, column and text come from there.
// Damage to the document ends the reading, whereas a number out of range is only defaulted and
// reported.
[[noreturn]] void notWellFormed(const QXmlStreamReader& r)
{
    throw EModelError(QStringLiteral("XML document damaged at line %1, column %2: %3")
                          .arg(r.lineNumber())
                          .arg(r.columnNumber())
                          .arg(r.errorString()));
}

// n counts from 1. Flags and counts at their default are left out, and readNodeXml puts the same
// default back: one phase, enabled, not internal.
void writeNodeXml(const TRorazodComp& c, int n, QXmlStreamWriter& w)
{
    const TNode* node = c.GetNode(n);
    w.writeStartElement(QStringLiteral("node"));
    w.writeAttribute(QStringLiteral("Name"), node->Name);
    w.writeAttribute(QStringLiteral("Value"), node->DeckName);
    if (node->UserNamed)
        w.writeAttribute(QStringLiteral("UserNamed"), XmlBoolText(true));
    if (node->NameOut)
        w.writeAttribute(QStringLiteral("NameOut"), XmlBoolText(true));
    if (node->NumPhases > 1)
        writeInt(w, "NumPhases", node->NumPhases);
    // The phase letters of the deck names: without them the phases of a
    // three-phase node would read back as one node.
    if (node->PhaseIndex != 0)
        writeInt(w, "PhaseIndex", node->PhaseIndex);
    if (node->PhaseOrder != 0)
        writeInt(w, "PhaseOrder", node->PhaseOrder);
    if (node->Kind != 0)
        writeInt(w, "Kind", node->Kind);
    // An internal node goes out without positions; on reading it keeps whatever positions it
    // already has.
    if (!node->Internal) {
        writeInt(w, "PosX", node->Position.x());
        writeInt(w, "PosY", node->Position.y());
        writeInt(w, "NamePosX", node->LabelPos.x());
        writeInt(w, "NamePosY", node->LabelPos.y());
    }
    if (!node->Enabled)
        w.writeAttribute(QStringLiteral("Disabled"), XmlBoolText(true));
    if (node->Ground != 0)
        writeInt(w, "Ground", node->Ground);
    if (node->Internal)
        w.writeAttribute(QStringLiteral("Internal"), XmlBoolText(true));
    if (node->ShortCir)
        w.writeAttribute(QStringLiteral("ShortCir"), XmlBoolText(true));
    if (node->Inherited != 0)
        writeInt(w, "Inherited", node->Inherited);
    w.writeEndElement();
}

// Overwrites a node that may already hold its support file's values. What the element omits falls
// back to a fixed default, except the two positions, which stay as they are.
void readNodeXml(TNode& node, const QXmlStreamAttributes& a, const XmlIntReader& in)
{
    node.Name = attr(a, "Name").left(12);
    // The cut to 6 characters is silent here; noteNodeName, called next with the same attributes,
    // reports it.
    node.DeckName = attr(a, "Value").left(6);
    node.UserNamed = XmlBool(a, "UserNamed");
    node.NameOut = XmlBool(a, "NameOut");
    node.NumPhases = in.get<uint8_t>("NumPhases", 1);
    node.PhaseIndex = in.get<uint8_t>("PhaseIndex", 0);
    node.PhaseOrder = in.get<uint8_t>("PhaseOrder", 0);
    // An unreadable kind throws instead of taking a default, so the fields after it are then left
    // unset.
    node.Kind = in.kind("Kind");
    node.Position = QPoint(in.get<int>("PosX", node.Position.x()), in.get<int>("PosY", node.Position.y()));
    node.LabelPos = QPoint(in.get<int>("NamePosX", node.LabelPos.x()), in.get<int>("NamePosY", node.LabelPos.y()));
    node.Enabled = !XmlBool(a, "Disabled");
    node.Ground = in.get<uint8_t>("Ground", 0);
    node.Internal = XmlBool(a, "Internal");
    node.ShortCir = XmlBool(a, "ShortCir");
    node.Inherited = in.get<uint16_t>("Inherited", 0);
}

// A node holds 6 characters of its name; what a hand-edited file has beyond
// them is cut, and the load's report says so. User names are noted as
// written, so that two that become one when cut can be refused.
void noteNodeName(const TNode& node, const QXmlStreamAttributes& a, const QString& place, XmlLoadReport& report)
{
    const QString written = attr(a, "Value");
    // Blanks past the sixth character lose nothing and are not reported: "BUS1" with four blanks
    // passes, while "BUSBAR1" is noted and held as "BUSBAR".
    if (!written.mid(6).trimmed().isEmpty())
        report.CutNodeNames << place + QStringLiteral(": Value=\"") + written + QLatin1Char('"');
    // Only user names with something left after the cut are collected; blank ones would all meet
    // under one key in refuseNamesJoinedByCut.
    if (node.UserNamed && !node.DeckName.trimmed().isEmpty())
        report.UserNodeNames.push_back({written.trimmed(), node.DeckName.trimmed(), place});
}

// Two user names that differ as written but are one when cut would join
// nodes the file keeps apart. Letter case tells no names apart: the engine
// reads them all in upper case.
void refuseNamesJoinedByCut(const XmlLoadReport& report)
{
    // The values point into the report's own vector, which must not grow while this table is in
    // use.
    QHash<QString, const XmlLoadReport::NodeName*> byHeld;
    for (const XmlLoadReport::NodeName& n : report.UserNodeNames) {
        // A new key gives a null slot, which the first name fills. Comparing with that first name
        // is enough, since those that passed before equal it but for letter case. "BUSABC1" and
        // "BUSABC2" are both held as "BUSABC" and throw; "busabc1" and "BUSABC1" pass.
        const XmlLoadReport::NodeName*& first = byHeld[n.Held.toUpper()];
        if (!first) {
            first = &n;
        } else if (first->Written.compare(n.Written, Qt::CaseInsensitive) != 0) {
            throw EModelError(
                QStringLiteral("Node names \"%1\" (%2) and \"%3\" (%4) are both \"%5\" when cut to 6 characters")
                    .arg(first->Written, first->Place, n.Written, n.Place, n.Held));
        }
    }
}

// The content is either child elements or hex text, and nothing inside this element says which.
// The reader knows it from the Icon attribute that WriteCompXml puts on comp_content.
void writeIconXml(const TRorazodComp& c, QXmlStreamWriter& w)
{
    const TRorazodIcon& icon = c.Image.Icon();
    w.writeStartElement(QStringLiteral("icon"));
    writeInt(w, "BRectTop", icon.BRect.Top);
    writeInt(w, "BRectLeft", icon.BRect.Left);
    writeInt(w, "BRectBottom", icon.BRect.Bottom);
    writeInt(w, "BRectRight", icon.BRect.Right);
    writeInt(w, "ExtPX", icon.ExtPX);
    writeInt(w, "ExtPY", icon.ExtPY);
    if (icon.IsVector)
        icon.Elements.WriteXML(w);
    else
        w.writeCharacters(icon.BitmapToHex());
    w.writeEndElement();
}

// The reader must stand on the icon's start tag. Every branch reads up to the end tag, which the
// loop in readCompContent relies on to find the next child.
void readIconXml(TRorazodComp& c, QXmlStreamReader& r, const QString& where, XmlLoadReport& report)
{
    TRorazodIcon& icon = c.Image.EditIcon();
    const XmlIntReader in(r.attributes(), where + QStringLiteral(" icon"), report);
    icon.BRect.Top = in.get<int>("BRectTop", -20);
    icon.BRect.Left = in.get<int>("BRectLeft", -20);
    icon.BRect.Bottom = in.get<int>("BRectBottom", 20);
    icon.BRect.Right = in.get<int>("BRectRight", 20);
    icon.ExtPX = in.get<int>("ExtPX", 0);
    icon.ExtPY = in.get<int>("ExtPY", 0);
    // With a standard icon the drawing is passed over, though the rectangle, ExtPX and ExtPY above
    // have been taken.
    if (c.Standard) {
        r.skipCurrentElement();
    } else if (icon.IsVector) {
        QStringList notes, unread;
        // The remarks come back as bare lines; the component's place is put in front of them
        // before they join the report.
        icon.Elements.ReadXML(r, &notes, &unread);
        for (const QString& n : notes)
            report.OutOfRange << where + QStringLiteral(" icon ") + n;
        for (const QString& n : unread)
            report.Unconvertible << where + QStringLiteral(" icon ") + n;
    } else
        icon.HexToBitmap(r.readElementText(QXmlStreamReader::SkipChildElements).trimmed());
}

// With Include set, the text of DataString stands ahead of the points. readNonlinXml takes it only
// when there are no child elements; WriteCompXml writes the same text as datastring too.
void writeNonlinXml(const TRorazodComp& c, QXmlStreamWriter& w)
{
    w.writeStartElement(QStringLiteral("nonlin"));
    writeInt(w, "Kind", c.Nonlin.Kind);
    if (c.Nonlin.Include) {
        w.writeAttribute(QStringLiteral("Include"), XmlBoolText(true));
        w.writeCharacters(ansiToText(c.DataString));
    }
    for (int k = 0; k < c.Nonlin.PointCount(); ++k) {
        w.writeStartElement(QStringLiteral("point"));
        // Values are numbered from 1 in X, Y pairs: the point with k = 0 has values 1 and 2, the
        // one with k = 2 has 5 and 6.
        w.writeAttribute(QStringLiteral("X"), c.Nonlin.GetValueText(2 * k + 1));
        w.writeAttribute(QStringLiteral("Y"), c.Nonlin.GetValueText(2 * k + 2));
        w.writeEndElement();
    }
    w.writeEndElement();
}

// The mere presence of the element makes the component nonlinear. The points are gathered first,
// because their number has to be set before their values can be.
void readNonlinXml(TRorazodComp& c, QXmlStreamReader& r, const QString& where, XmlLoadReport& report)
{
    c.Nonlinear = true;
    // Copied before the loop, which moves the reader on to tokens with attributes of their own.
    const QXmlStreamAttributes a = r.attributes();
    QString text;
    std::vector<std::pair<QString, QString>> points;
    int children = 0;
    while (!r.atEnd()) {
        r.readNext();
        // Children are skipped up to their own end tags below, so an end tag seen here is that of
        // the nonlin element itself.
        if (r.isEndElement())
            break;
        if (r.isCharacters()) {
            text += r.text();
        } else if (r.isStartElement()) {
            // A child counts as a point whatever its tag is called, and a missing X or Y becomes
            // an empty text.
            ++children;
            const QXmlStreamAttributes pa = r.attributes();
            points.emplace_back(attr(pa, "X"), attr(pa, "Y"));
            r.skipCurrentElement();
        }
    }
    // The loop also stops when the reader fails, so the error is asked for before half-read points
    // are stored.
    if (r.hasError())
        notWellFormed(r);
    // Beside point children the text may be no more than the line breaks between them, and taking
    // it would overwrite the data string.
    if (children == 0 && !text.isEmpty())
        c.DataString = textToAnsi(text);
    c.Nonlin.Kind = XmlIntReader(a, where + QStringLiteral(" nonlin"), report).kind("Kind");
    c.Nonlin.Include = XmlBool(a, "Include");
    c.Nonlin.SetPointCount(children);
    for (int k = 0; k < children; ++k) {
        c.Nonlin.SetValueText(2 * k + 1, points[size_t(k)].first);
        c.Nonlin.SetValueText(2 * k + 2, points[size_t(k)].second);
    }
}

// A protected component's element carries only what places it in the
// circuit (position, attributes and nodes); its data stay those of its
// support file, whatever a hand-edited file holds.
void readCompContent(TRorazodComp& c, QXmlStreamReader& r, const QString& where, XmlLoadReport& report,
                     bool placeOnly)
{
    const QXmlStreamAttributes a = r.attributes();
    const XmlIntReader in(a, where, report);
    // Missing or bad attributes take the defaults given here, not the support file's values:
    // without PosX and PosY a component lands at (2500, 2500).
    c.Order = in.get<int>("Order", 0);
    c.Angle = in.get<uint16_t>("Angle", 0);
    c.Pos = QPoint(in.get<int>("PosX", 2500), in.get<int>("PosY", 2500));
    c.HighRes = XmlBool(a, "HighRes");
    c.FlipLR = XmlBool(a, "FlipLR");
    c.Output = in.get<uint8_t>("Output", 0);
    c.NumPhases = in.get<uint8_t>("NumPhases", 1);
    c.SinglePhaseIcon = XmlBool(a, "SinglePhaseIcon");
    const QString icon = attr(a, "Icon");
    if (icon.isEmpty() || icon == QLatin1String("default")) {
        c.Standard = true;
    } else {
        c.Standard = false;
        // The mode has to be set before the children are read, because readIconXml chooses between
        // vector elements and hex text by it. Any word other than "vector" or "default" means a
        // bitmap.
        c.Image.EditIcon().SetVectorMode(icon == QLatin1String("vector"));
    }
    c.Image.ScaleIconX = in.get<uint8_t>("ScaleIconX", 1);
    c.Image.ScaleIconY = in.get<uint8_t>("ScaleIconY", 1);

    // Both count elements as they are read. dataNo also settles the final item count: with 10
    // items in the support file, an element that gives 7 leaves 7 and one that gives none leaves
    // 10.
    int nodeNo = 0, dataNo = 0;
    bool dataSkipped = false;
    while (r.readNextStartElement()) {
        const QString name = r.name().toString();
        // The upper-case form is for node, data and icon, which are accepted in any letter case;
        // the names compared without it must match exactly.
        const QString upper = name.toUpper();
        if (upper == QLatin1String("NODE")) {
            ++nodeNo;
            // An element may give more nodes than the support file, and the component then grows.
            // Fewer nodes do not shrink it: the rest keep what they had.
            if (nodeNo > c.NodeCount())
                c.SetNodeCount(nodeNo);
            const QXmlStreamAttributes na = r.attributes();
            const QString place = where + QStringLiteral(" node ") + QString::number(nodeNo);
            // Fetched only after the count has grown. GetItem counts from 0, nodeNo from 1.
            TNode& node = *c.Nodes.GetItem(nodeNo - 1);
            readNodeXml(node, na, XmlIntReader(na, place, report));
            noteNodeName(node, na, place, report);
            r.skipCurrentElement();
        } else if (placeOnly) {
            // One note per component is enough, however many elements are skipped. An icon is
            // skipped without a note.
            if (!dataSkipped && upper != QLatin1String("ICON")) {
                report.ProtectedDataNotRead << where;
                dataSkipped = true;
            }
            r.skipCurrentElement();
        } else if (upper == QLatin1String("DATA")) {
            ++dataNo;
            // Items are matched by position, not by Name: the third data element fills item 3.
            if (dataNo > c.DataCount())
                c.SetDataCount(dataNo);
            const QXmlStreamAttributes da = r.attributes();
            TData* item = c.GetData(dataNo);
            item->Name = attr(da, "Name").left(12);
            const QString unit = attr(da, "Unit");
            // A blank unit leaves the one the item already has.
            if (!unit.trimmed().isEmpty())
                item->Unit = unit.left(12);
            item->Inherited =
                XmlIntReader(da, where + QStringLiteral(" data ") + QString::number(dataNo), report)
                    .get<int>("Inherited", 0);
            c.SetDataTextQuiet(dataNo, attr(da, "Value"));
            r.skipCurrentElement();
        } else if (upper == QLatin1String("ICON")) {
            readIconXml(c, r, where, report);
        } else if (name == QLatin1String("comment")) {
            c.Comment = r.readElementText(QXmlStreamReader::SkipChildElements).left(78);
        } else if (name == QLatin1String("helpstring")) {
            c.Help = r.readElementText(QXmlStreamReader::SkipChildElements);
        } else if (name == QLatin1String("datastring")) {
            // Any mix of line ends comes out as CR LF. The pairs must be folded first: otherwise
            // the second step would make two line feeds of each "\r\n", and one break would become
            // two.
            QString t = r.readElementText(QXmlStreamReader::SkipChildElements);
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
            c.DataString = textToAnsi(t);
        } else if (name == QLatin1String("nonlin")) {
            readNonlinXml(c, r, where, report);
        } else {
            r.skipCurrentElement();
        }
    }
    // Items the element does not give after those it gives are not taken
    // silently from the support file the component was made from: the
    // list's reader fills them by the one rule of a read, which tells the
    // user. An element of no items at all keeps the support file's.
    if (!placeOnly && dataNo > 0 && dataNo < c.DataCount())
        c.SetDataCount(dataNo);
    // Runs after all nodes are read, since the phase count of a node is asked of the whole
    // component. A name like "BUSBAR" fills all 6 characters and is reported; "BUSBA" leaves room
    // for the letter.
    for (int n = 1; n <= c.NodeCount(); ++n) {
        const TNode& node = *c.Nodes.GetItem(n - 1);
        if (node.PhaseIndex != 0 && !node.ShortCir && c.GetNodeNumPhases(n) >= 2 &&
            node.DeckName.trimmed().size() >= 6)
            report.NoPhaseLetter << where + QStringLiteral(" node ") + QString::number(n) + QStringLiteral(": Value=\"") +
                                       node.DeckName.trimmed() + QLatin1Char('"');
    }
}

} // namespace

QString XmlObjectPlace(const TRorazodObject& obj, const QXmlStreamAttributes& a)
{
    return xmlPlace(obj, a);
}

// ---------------------------------------------------------------- values

QString XmlBoolText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

QString XmlDoubleText(double v)
{
    // These three spellings are the ones XmlDouble looks for.
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // 17 significant digits bring a double back exactly; 0.1 is written as 0.10000000000000001.
    return QString::number(v, 'g', 17);
}

// def counts only when the attribute is absent. A text that is there but means nothing, such as
// "yes", is false even when def is true.
bool XmlBool(const QXmlStreamAttributes& a, const char* name, bool def)
{
    if (!a.hasAttribute(QLatin1String(name)))
        return def;
    const QString t = attr(a, name).trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    // Numbers are accepted too: "1" and "-2" are true, "0" is false.
    const double d = t.toDouble(&ok);
    return ok ? d != 0 : false;
}

// The quiet form: text that is no int gives def and nobody is told. The overload that takes a
// report notes it.
int XmlInt(const QXmlStreamAttributes& a, const char* name, int def)
{
    if (!a.hasAttribute(QLatin1String(name)))
        return def;
    bool ok = false;
    const int v = attr(a, name).trimmed().toInt(&ok);
    return ok ? v : def;
}

// lo and hi are both allowed values. With 0 and 255, "300" goes to OutOfRange and "3x" to
// Unconvertible, and def is returned for either.
int XmlIntReader::get(const char* name, int def, qint64 lo, qint64 hi) const
{
    if (!a_.hasAttribute(QLatin1String(name)))
        return def;
    const QString text = attr(a_, name);
    bool ok = false;
    // Parsed in 64 bits, so that a number too large for an int is still recognised as a number and
    // reported as out of range, not as unreadable.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) {
        noteUnconvertible(report_, where_, name, text, QString::number(def));
        return def;
    }
    if (v < lo || v > hi) {
        report_.OutOfRange << where_ + QStringLiteral(": ") + QLatin1String(name) + QStringLiteral("=\"") + text +
                                  QLatin1Char('"');
        return def;
    }
    // The narrowing relies on lo and hi lying within the range of int.
    return int(v);
}

double XmlIntReader::real(const char* name, double def) const
{
    return XmlDouble(a_, name, def, where_, report_);
}

// A missing attribute means kind 0. Unlike get, a bad value is not replaced by a default: the
// throw fails the element that holds it.
uint8_t XmlIntReader::kind(const char* name) const
{
    if (!a_.hasAttribute(QLatin1String(name)))
        return 0;
    const QString text = attr(a_, name);
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < 0 || v > 255)
        throw EModelError(QStringLiteral("%1: %2=\"%3\" is no kind the program knows")
                              .arg(where_, QLatin1String(name), text));
    return uint8_t(v);
}

// Unreadable text gives def without a note. A caller that passes NaN as def cannot tell such text
// from a written NaN, which the reporting overload below has to sort out.
double XmlDouble(const QXmlStreamAttributes& a, const char* name, double def)
{
    if (!a.hasAttribute(QLatin1String(name)))
        return def;
    const QString t = attr(a, name).trimmed();
    if (t.compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (t.compare(QLatin1String("INF"), Qt::CaseInsensitive) == 0)
        return std::numeric_limits<double>::infinity();
    if (t.compare(QLatin1String("-INF"), Qt::CaseInsensitive) == 0)
        return -std::numeric_limits<double>::infinity();
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : def;
}

double XmlDouble(const QXmlStreamAttributes& a, const char* name, double def, const QString& where,
                 XmlLoadReport& report)
{
    if (!a.hasAttribute(QLatin1String(name)))
        return def;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN stands for two cases here, a written NaN and text that does not read. The second look at
    // the text separates them: "nan" is returned as it is, "abc" is reported and gives def.
    const double v = XmlDouble(a, name, nan);
    if (!std::isnan(v))
        return v;
    const QString text = attr(a, name);
    if (text.trimmed().compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0)
        return v;
    // The shortest form is for the user's eyes: a default of 0.1 shows as 0.1, not with 17 digits.
    noteUnconvertible(report, where, name, text, QString::number(def, 'g', QLocale::FloatingPointShortest));
    return def;
}

int XmlInt(const QXmlStreamAttributes& a, const char* name, int def, const QString& where, XmlLoadReport& report)
{
    return XmlIntReader(a, where, report).get<int>(name, def);
}

namespace {

// "<comp Name="LCC" Id="L1">: why" for an element whose reading raised.
// The element the reader stands on, as a failure names it: its name and its
// Name and Id.
QString elementHead(const QXmlStreamReader& r)
{
    // Works only while the reader stands on the start tag, where the attributes are. The result
    // looks like <comp Name="RLC" Id="R1">.
    QString where = QLatin1Char('<') + r.name().toString();
    for (const QLatin1String key : {QLatin1String("Name"), QLatin1String("Id")})
        if (r.attributes().hasAttribute(key))
            where += QStringLiteral(" %1=\"%2\"").arg(key, r.attributes().value(key).toString());
    return where + QLatin1Char('>');
}

// Where a character offset of the reader (UTF-16 units after a byte order
// mark) lies in the UTF-8 bytes it reads, and back. The offsets asked for
// mostly grow, so the report's mark walks on from the last place asked for.
qsizetype utf8Step(QByteArrayView text, qsizetype at, int& units)
{
    const auto lead = uchar(text[at]);
    // The lead byte tells the length. The letter é starts with 0xC3: two bytes, one UTF-16 unit. A
    // character outside the basic plane starts with 0xF0 or more: four bytes, and two units as a
    // surrogate pair.
    const int bytes = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    units = bytes == 4 ? 2 : 1;
    // Held to the size of the text, so a character cut off at the end cannot carry the mark past
    // it.
    return std::min(text.size(), at + bytes);
}

// The mark only steps forward, so a place behind it means counting again from the start. A mark at
// byte 0 may not have been set up yet and goes the same way, to step over a byte order mark.
void restartIfBehind(XmlLoadReport& report, QByteArrayView text, bool behind)
{
    // The reader counts no byte order mark.
    if (!behind && report.SourceMark.Bytes > 0)
        return;
    report.SourceMark.Chars = 0;
    report.SourceMark.Bytes = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

// report.Source must be set and hold the very UTF-8 bytes the reader decodes, or the two counts
// drift apart. For the text "é<" and chars = 2 the walk takes 2 bytes, then 1, and returns 3.
qsizetype sourceByteOf(XmlLoadReport& report, qint64 chars)
{
    const QByteArrayView text(*report.Source);
    auto& mark = report.SourceMark;
    restartIfBehind(report, text, chars < mark.Chars);
    while (mark.Chars < chars && mark.Bytes < text.size()) {
        int units = 0;
        mark.Bytes = utf8Step(text, mark.Bytes, units);
        mark.Chars += units;
    }
    return mark.Bytes;
}

// The way back, on the same mark. byte must not exceed the size of the text, because the loop ends
// only on reaching it; a place inside a character is moved to the end of that character.
qint64 sourceCharOf(XmlLoadReport& report, qsizetype byte)
{
    const QByteArrayView text(*report.Source);
    auto& mark = report.SourceMark;
    restartIfBehind(report, text, byte < mark.Bytes);
    while (mark.Bytes < byte) {
        int units = 0;
        mark.Bytes = utf8Step(text, mark.Bytes, units);
        mark.Chars += units;
    }
    return mark.Chars;
}

QString FailedElementText(const QByteArray& fragment, const std::exception& e)
{
    // The head is read afresh from the fragment, because the reader that failed may have moved on
    // from the start tag.
    QXmlStreamReader head(fragment);
    QString where;
    if (head.readNextStartElement())
        where = elementHead(head);
    return where + QStringLiteral(": ") + QString::fromUtf8(e.what());
}

} // namespace

bool XmlDocumentIsUtf8(const QByteArray& bytes)
{
    // A zero in the first or second byte shows a 16-bit form without a byte order mark. The test
    // for a leading zero gives its length, since a view made from the bare literal would end
    // before the zero and be empty.
    QByteArrayView b(bytes);
    // Another form of Unicode, or another code page: the reader decodes it.
    if (b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF") || b.startsWith(QByteArrayView("\0", 1)) ||
        (b.size() > 1 && b[1] == '\0'))
        return false;
    if (b.startsWith("\xEF\xBB\xBF"))
        b = b.sliced(3);
    qsizetype i = 0;
    while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n'))
        ++i;
    if (!b.sliced(i).startsWith("<?xml"))
        return true;
    const qsizetype end = b.indexOf("?>", i);
    // Only the declaration is searched, up to its "?>", so the word "encoding" further down in the
    // document does not count. Lower case makes "UTF-8" and "utf-8" one name.
    const QByteArray declaration = b.sliced(i, end < 0 ? b.size() - i : end - i).toByteArray().toLower();
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return true;
    const qsizetype open = declaration.indexOf('=', at);
    // For encoding="UTF-8" the text from the equals sign on is "utf-8" with its quotes. The
    // closing quote is at index 6, so mid(1, 5) leaves utf-8. A declaration without any encoding
    // was already answered with true above.
    QByteArray name = open < 0 ? QByteArray() : declaration.mid(open + 1).trimmed();
    if (!name.isEmpty() && (name[0] == '"' || name[0] == '\''))
        name = name.mid(1, name.indexOf(name[0], 1) - 1);
    return name == "utf-8" || name == "utf8";
}

// Returns the offset just past the element whose start tag begins at start, or the text's size if
// it never closes. It works on the bytes alone, so it does not matter how far a reader got. In <a
// x=">"><b/></a> the tag a makes the depth 1, b leaves it there, and </a> brings it to 0 and ends
// the search.
qsizetype XmlElementEnd(QByteArrayView text, qsizetype start)
{
    const qsizetype n = text.size();
    const auto past = [&](qsizetype from, QByteArrayView closing) {
        const qsizetype at = text.indexOf(closing, from);
        return at < 0 ? n : at + closing.size();
    };
    int depth = 0;
    qsizetype i = start;
    while (i < n) {
        if (text[i] != '<') {
            i = text.indexOf('<', i);
            if (i < 0)
                return n;
            continue;
        }
        const QByteArrayView at = text.sliced(i);
        // Comments, CDATA sections and instructions are jumped over whole, since a '<' inside them
        // starts no tag. They have to be tested before the general "<!" and the start tag.
        if (at.startsWith("<!--")) {
            i = past(i + 4, "-->");
        } else if (at.startsWith("<![CDATA[")) {
            i = past(i + 9, "]]>");
        } else if (at.startsWith("<?")) {
            i = past(i + 2, "?>");
        } else if (at.startsWith("</")) {
            i = past(i + 2, ">");
            if (--depth <= 0)
                return i;
        } else if (at.startsWith("<!")) {
            i = past(i + 2, ">");
        } else {
            // A start tag: up to its '>', which a quoted value may hold.
            qsizetype j = i + 1;
            char quote = 0;
            for (; j < n; ++j) {
                const char c = text[j];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            // Only a slash directly before the '>' makes the tag empty; in <a x="/"> the byte
            // before it is the quote.
            const bool empty = j > i && j < n && text[j - 1] == '/';
            i = j < n ? j + 1 : n;
            if (!empty)
                ++depth;
            else if (depth == 0)
                return i;
        }
    }
    return n;
}

// The reader must stand on a start tag and is left on the matching end tag, so the caller goes on
// with the next sibling. Comments and processing instructions are not copied.
QByteArray CaptureXmlElement(QXmlStreamReader& r)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    int depth = 0;
    while (true) {
        switch (r.tokenType()) {
        case QXmlStreamReader::StartElement:
            w.writeStartElement(r.name().toString());
            w.writeAttributes(r.attributes());
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            w.writeEndElement();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (r.isCDATA())
                w.writeCDATA(r.text().toString());
            else
                w.writeCharacters(r.text().toString());
            break;
        default: break;
        }
        // Tested before reading on, so that the reader never passes the element's own end tag. An
        // empty element comes as a start and an end token, and the depth goes 1, then 0.
        if (depth <= 0)
            break;
        r.readNext();
        if (r.hasError())
            notWellFormed(r);
    }
    return out;
}

// ---------------------------------------------------------------- elements

QString XmlElementName(const TRorazodObject& obj)
{
    // The order of the tests matters. A TRorazodKeptComp is both component and placeholder and
    // goes out as "comp"; a placeholder whose class is Conn or Text must be caught before the
    // switch, which would name it by that class.
    if (dynamic_cast<const TRorazodComp*>(&obj))
        return QStringLiteral("comp");
    if (IsPlaceholder(obj))
        return QStringLiteral("unknown");
    switch (obj.Class()) {
    case ObjClass::Conn: return QStringLiteral("conn");
    case ObjClass::Text: return QStringLiteral("text");
    default: return QStringLiteral("unknown");
    }
}

namespace {

bool libraryHolds(const QString& name)
{
    TComponentLibrary& lib = ComponentLibrary();
    // The archive is asked for only when a library is open; with none open no name is held.
    return lib.IsOpen() && lib.Archive()->indexOf(name + QStringLiteral(".sup")) >= 0;
}

// MODELS components are named by the library member they came from: the
// name as the older forms keep it ("WMETER.SUP", a folder and all) and as the
// library holds it ("WMETER") is one name.
bool isModelsClass(const TRorazodComp& c)
{
    return c.Class() == ObjClass::Model || c.Class() == ObjClass::COMTRADE;
}

} // namespace

// The name written here is what ReadObjectListXml later looks up as a support file. All groups
// share "GROUP". A model with SupportName "WMETER.SUP" becomes WMETER if the library holds
// WMETER.sup, and otherwise, or with no library open, MODEL.
QString CompXmlName(const TRorazodComp& c)
{
    switch (c.Class()) {
    case ObjClass::Group: return QStringLiteral("GROUP");
    case ObjClass::USP:
        if (c.Kind != ckLib)
            return QStringLiteral("USERDEF");
        break;
    default: break;
    }
    const QString bare = TRorazodComp::BareSupportName(c.SupportName);
    if (isModelsClass(c) && !libraryHolds(bare))
        return QStringLiteral("MODEL");
    return bare;
}

// An empty result means the component can be written. With no library open, models and USERDEF are
// refused and the others pass; with one open, the name must be held. A model without its own file
// is refused only when MODEL.sup is missing as well.
QString XmlUnnamedReason(const TRorazodComp& c)
{
    const QString name = CompXmlName(c);
    const bool open = ComponentLibrary().IsOpen();
    // The reader places a component by the library's support file of its
    // name, a group by the group definition when there is no GROUP.sup.
    const bool held = libraryHolds(name) || (name == QLatin1String("GROUP") && libraryHolds(QStringLiteral("GROUPDEF")));
    const QString missing = QStringLiteral("the component library holds no support file %1.sup").arg(name);
    if (isModelsClass(c) || name == QLatin1String("USERDEF")) {
        if (!open)
            return QStringLiteral("no component library is open to name it by");
        return held ? QString() : missing;
    }
    // Other components are named by their own support file, which a library
    // that is open must hold; without one their names stand as they are.
    return open && !held ? missing : QString();
}

// Meant to run before any output: it writes nothing and puts all failures into one exception,
// whose text tells the user that nothing was written.
void RefuseXmlUnnamed(const TRorazodCustomList& list)
{
    QStringList lines;
    int count = 0;
    TCompScan scan(list);
    while (const TRorazodComp* c = scan.Next()) {
        const QString why = XmlUnnamedReason(*c);
        if (why.isEmpty())
            continue;
        // The count runs on past the 20 lines listed: 23 failures give 20 lines and "and 3 more".
        if (++count <= 20)
            lines << QStringLiteral("%1 at (%2, %3)%4: %5")
                         .arg(TRorazodComp::BareSupportName(c->SupportName))
                         .arg(c->Pos.x())
                         .arg(c->Pos.y())
                         .arg(c->Caption.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(c->Caption.get()))
                         .arg(why);
    }
    if (count == 0)
        return;
    if (count > 20)
        lines << QStringLiteral("and %1 more").arg(count - 20);
    throw EModelError(QStringLiteral("The XML form names each component by its support file in the component "
                                     "library; %1 component(s) could not be named, nothing was written:\n")
                          .arg(count) +
                      lines.join(QLatin1Char('\n')));
}

// Call it right after the start tag, since a stream writer accepts attributes only before the
// element's content.
void WriteBaseXmlAttributes(const TRorazodObject& obj, QXmlStreamWriter& w)
{
    if (obj.IsHidden())
        w.writeAttribute(QStringLiteral("Hidden"), XmlBoolText(true));
    // Without a caption its angle and position are dropped as well, and reading gives 0 and (-10,
    // -10).
    if (obj.Caption.isEmpty())
        return;
    w.writeAttribute(QStringLiteral("Caption"), obj.Caption);
    writeInt(w, "CapAngl", obj.CapAngl);
    writeInt(w, "CapPosX", obj.CapPos.x());
    writeInt(w, "CapPosY", obj.CapPos.y());
}

void ReadBaseXmlAttributes(TRorazodObject& obj, const QXmlStreamAttributes& a, XmlLoadReport& report)
{
    obj.SetHidden(XmlBool(a, "Hidden"));
    // Assigned even when the attribute is absent, so a caption the object had before is cleared.
    obj.Caption = attr(a, "Caption");
    const XmlIntReader in(a, xmlPlace(obj, a), report);
    obj.CapAngl = in.get<int16_t>("CapAngl", 0);
    obj.CapPos = QPoint(in.get<int>("CapPosX", -10), in.get<int>("CapPosY", -10));
}

// The caller opens the comp element and closes it again; this writes its attributes and a complete
// comp_content child.
void WriteCompXml(const TRorazodComp& c, QXmlStreamWriter& w)
{
    w.writeAttribute(QStringLiteral("Name"), CompXmlName(c));
    if (!c.Origin.get().isEmpty())
        w.writeAttribute(QStringLiteral("Origin"), c.Origin);
    if (!c.Id.isEmpty())
        w.writeAttribute(QStringLiteral("Id"), c.Id);
    WriteBaseXmlAttributes(c, w);

    // From here on attributes belong to comp_content, so those of the component itself had to come
    // first.
    w.writeStartElement(QStringLiteral("comp_content"));
    // A protected component keeps its data secret, not its place: without
    // its position and nodes it would land elsewhere and join others.
    const bool protectedComp = c.IsProtected();
    if (protectedComp)
        w.writeAttribute(QStringLiteral("Protected"), XmlBoolText(true));
    if (c.Order != 0)
        writeInt(w, "Order", c.Order);
    if (c.Angle != 0)
        writeInt(w, "Angle", c.Angle);
    writeInt(w, "PosX", c.Pos.x());
    writeInt(w, "PosY", c.Pos.y());
    w.writeAttribute(QStringLiteral("HighRes"), XmlBoolText(c.HighRes));
    if (c.FlipLR)
        w.writeAttribute(QStringLiteral("FlipLR"), XmlBoolText(true));
    if (c.Output != 0)
        writeInt(w, "Output", c.Output);
    if (c.NumPhases > 1)
        writeInt(w, "NumPhases", c.NumPhases);
    if (c.SinglePhaseIcon)
        w.writeAttribute(QStringLiteral("SinglePhaseIcon"), XmlBoolText(true));
    w.writeAttribute(QStringLiteral("Icon"), c.Standard              ? QStringLiteral("default")
                                             : c.Image.Icon().IsVector ? QStringLiteral("vector")
                                                                     : QStringLiteral("bitmap"));
    if (c.Image.ScaleIconX > 1)
        writeInt(w, "ScaleIconX", c.Image.ScaleIconX);
    if (c.Image.ScaleIconY > 1)
        writeInt(w, "ScaleIconY", c.Image.ScaleIconY);

    for (int n = 1; n <= c.NodeCount(); ++n)
        writeNodeXml(c, n, w);
    if (protectedComp) {
        // comp_content has to be closed before leaving early, or the caller's end tag would close
        // it in place of the comp element.
        w.writeEndElement();
        return;
    }
    for (int d = 1; d <= c.DataCount(); ++d) {
        const TData* item = c.GetData(d);
        w.writeStartElement(QStringLiteral("data"));
        w.writeAttribute(QStringLiteral("Name"), item->Name);
        w.writeAttribute(QStringLiteral("Unit"), item->Unit);
        // The value goes out as the item's text, and readCompContent hands it back as text, with
        // no conversion to a number in between.
        w.writeAttribute(QStringLiteral("Value"), c.GetDataText(d));
        if (item->Inherited >= 1)
            writeInt(w, "Inherited", item->Inherited);
        w.writeEndElement();
    }
    if (!c.Standard)
        writeIconXml(c, w);
    if (!c.Comment.isEmpty())
        w.writeTextElement(QStringLiteral("comment"), c.Comment);
    if (!c.Help.isEmpty())
        w.writeTextElement(QStringLiteral("helpstring"), c.Help);
    if (!c.DataString.isEmpty())
        w.writeTextElement(QStringLiteral("datastring"), ansiToText(c.DataString));
    if (c.Nonlinear)
        writeNonlinXml(c, w);
    w.writeEndElement();
}

// Expects the reader on the comp start tag with the support file already applied to c. Children
// other than comp_content go to the handler, if there is one.
void ReadCompXml(TRorazodComp& c, QXmlStreamReader& r, uint16_t, XmlLoadReport& report,
                 const std::function<void(QXmlStreamReader&)>& other)
{
    const QXmlStreamAttributes a = r.attributes();
    c.SupportName = attr(a, "Name").toUpper();
    // A name that IsMemberOriginName rejects is ignored and Origin stays as it was.
    if (const QString origin = attr(a, "Origin").toUpper(); IsMemberOriginName(origin))
        c.Origin = origin;
    c.Id = attr(a, "Id");
    ReadBaseXmlAttributes(c, a, report);
    const QString where = xmlPlace(c, a);
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("comp_content")) {
            // The flag is set first, because the next line asks IsProtected to decide whether only
            // the place is read.
            c.Protected = XmlBool(r.attributes(), "Protected");
            readCompContent(c, r, where, report, c.IsProtected());
        } else if (other) {
            // The handler has to read its element to the end, as skipCurrentElement does, or the
            // loop would go on inside it.
            other(r);
        } else {
            r.skipCurrentElement();
        }
    }
    // readNextStartElement returns false at the end of the element and on damage alike, so the
    // error must be asked for.
    if (r.hasError())
        notWellFormed(r);
}

// ---------------------------------------------------------------- lists

void WriteObjectListXml(const TRorazodCustomList& list, QXmlStreamWriter& w)
{
    for (int i = 0; i < list.Count(); ++i) {
        const TRorazodObject& obj = *list.GetItem(i);
        const QString name = XmlElementName(obj);
        w.writeStartElement(name);
        // An object without an element form leaves only its hidden mark and caption;
        // ReadObjectListXml passes over such an element.
        if (name == QLatin1String("unknown"))
            WriteBaseXmlAttributes(obj, w);
        else
            obj.WriteXML(w);
        w.writeEndElement();
    }
}

void ReadObjectListXml(TRorazodObjectList& list, QXmlStreamReader& r, uint16_t version, TRorazodCustomList* extra,
                       XmlLoadReport& report)
{
    // A document may claim any depth: the stream reader's limit holds here
    // as well, counted before the level is read.
    int depth = 0;
    // An outermost list has no parent and depth 0. A list 256 levels down is still read, the next
    // one throws.
    for (const TRorazodObjectList* l = list.Parent; l; l = l->Parent)
        if (++depth > kMaxGroupNesting)
            throw EModelError(QStringLiteral("Groups are nested deeper than %1 levels").arg(kMaxGroupNesting));

    // Takes the messages when the list has no context. It is declared before ui, which may refer
    // to it.
    ScriptedUiServices quiet;
    CircuitContext* ctx = list.Context();
    UiServices& ui = ctx ? ctx->Ui() : static_cast<UiServices&>(quiet);
    // Equal texts of the components are shared once each is read, and each
    // support file is loaded once for all the components of its kind.
    TTextSharing sharing;
    struct Support {
        std::unique_ptr<TTemplate> t;  // null: not found or not readable
        bool groupDefinition = false;
        QString unreadable;            // why a support file that is there cannot be read
    };
    // One table for each call, so the list of an inner group has its own. A std::map leaves its
    // entries where they are when others are added, which keeps the pointers t and member valid.
    std::map<QString, Support> supports;

    while (r.readNextStartElement()) {
        const QString element = r.name().toString();
        std::unique_ptr<TRorazodObject> obj;
        bool groupDefinition = false;
        const TTemplate* member = nullptr;
        if (element == QLatin1String("comp")) {
            const QString name = attr(r.attributes(), "Name");
            auto found = supports.find(name);
            // A failed load is stored too, with a null t, so the file is not tried again for the
            // next component of that name.
            if (found == supports.end()) {
                // The support-file loader's own message would come once per
                // component; the report names them all at the end instead.
                ScriptedUiServices silent;
                bool loaded = false;
                Support sup;
                sup.t = TTemplate::CreateFromFile(silent, name + QStringLiteral(".sup"), true, loaded);
                // Every group is written under the one name "GROUP"; the support
                // file of a group is the library's group definition.
                if (!loaded && name == QLatin1String("GROUP")) {
                    sup.t = TTemplate::CreateFromFile(silent, QStringLiteral("GROUPDEF.sup"), true, loaded);
                    sup.groupDefinition = loaded;
                }
                if (!loaded) {
                    sup.t.reset();
                    // The loader says "not found" only of a file that is not
                    // there; anything else is a file that is there and broken.
                    const QStringList said = silent.messages();
                    if (!said.isEmpty() && !said.last().endsWith(QStringLiteral(" not found.")))
                        sup.unreadable = said.last();
                }
                found = supports.emplace(name, std::move(sup)).first;
            }
            const TTemplate* t = found->second.t.get();
            groupDefinition = found->second.groupDefinition;
            if (!t) {
                // The same name may be added many times here; ShowXmlLoadReport drops the repeats.
                if (found->second.unreadable.isEmpty())
                    report.LeftOut << name;
                else if (!report.UnreadableSupports.contains(name + QStringLiteral(".sup: ") + found->second.unreadable))
                    report.UnreadableSupports << name + QStringLiteral(".sup: ") + found->second.unreadable;
                r.skipCurrentElement();
                continue;
            }
            member = t;
            obj = CreateObject(ClassOfSupportKind(t->Kind), &list);
            // Applied before the element is read, so that whatever the element does not set keeps
            // the support file's value.
            if (auto* comp = dynamic_cast<TRorazodComp*>(obj.get()))
                comp->ApplyTemplate(*t, true, false, true, true);
        } else if (element == QLatin1String("conn") || element == QLatin1String("text")) {
            obj = CreateObject(element == QLatin1String("conn") ? ObjClass::Conn : ObjClass::Text, &list);
            // A class without its own element reader yet cannot take the
            // element; it is skipped like an unknown one.
            if (typeid(*obj) == typeid(TRorazodPlainObject))
                obj.reset();
        }
        if (!obj) {
            r.skipCurrentElement();
            continue;
        }
        obj->TypeCode = ObjectKindOf(*obj);
        // An element that fails is read again from a copy of its own, so the
        // reading goes on behind it. A group inside a group is read where it
        // stands: copying each level's whole subtree would cost the square
        // of the depth. Its failure ends the outermost group, which stays
        // with what was read.
        const bool nestedGroup = depth > 0 && InheritsFrom(obj->Class(), ObjClass::Group);
        // Still needed for the extra list once keep has released obj to the list.
        TRorazodObject* raw = obj.get();
        // Call it once per object, after the reading, whether that went well or not: it releases
        // obj. The defaults have to wait until the element's item count is known, and they come
        // before the sharing so that their texts are shared as well.
        auto keep = [&] {
            // The element names the group by its kind; its support file
            // names it as the group builder does.
            if (auto* comp = dynamic_cast<TRorazodComp*>(raw)) {
                if (groupDefinition)
                    comp->SupportName = QStringLiteral("GROUPDEF");
                if (member)
                    report.MemberDefaults << TakeMemberDefaults(*comp, member->Data);
                sharing.ShareComp(*comp);
            }
            list.AddObject(obj.release());
            if (extra)
                extra->AddObject(raw);
        };
        if (nestedGroup) {
            try {
                obj->ReadXML(r, version, report);
            } catch (...) {
                // Each level keeps what it has read while the failure climbs to the outermost
                // group.
                keep();
                throw;
            }
            keep();
            continue;
        }
        if (report.Source) {
            // Read where it stands, once; an element that fails is found in
            // the bytes and the reading goes on behind it.
            const QString head = elementHead(r);
            const qint64 tagEnd = r.characterOffset();
            try {
                obj->ReadXML(r, version, report);
            } catch (const std::exception& e) {
                const QByteArrayView text(*report.Source);
                // Going back from the end of the start tag, the nearest '<' is where it begins,
                // since XML allows no bare '<' in an attribute value. After damage to the document
                // itself there is no reading on, and -1 leads to the rethrow.
                const qsizetype start = r.hasError() ? -1 : text.first(sourceByteOf(report, tagEnd)).lastIndexOf('<');
                if (start < 0) {
                    keep();
                    throw;
                }
                const qint64 end = sourceCharOf(report, XmlElementEnd(text, start));
                // The failed reading may have stopped anywhere inside the element. Tokens are
                // passed until the reader is at its end, so the next sibling follows.
                while (!r.atEnd() && r.characterOffset() < end)
                    r.readNext();
                if (r.hasError())
                    notWellFormed(r);
                ++report.FailedElements;
                report.FailedWhy << head + QStringLiteral(": ") + QString::fromUtf8(e.what());
                ShowError2(ui, QStringLiteral("Error reading XML file"), report.FailedWhy.last());
            }
            keep();
            continue;
        }
        // Without the source bytes the element is copied first. r has then already passed it,
        // whatever happens while sub is read.
        const QByteArray fragment = CaptureXmlElement(r);
        QXmlStreamReader sub(fragment);
        sub.readNextStartElement();
        try {
            obj->ReadXML(sub, version, report);
        } catch (const std::exception& e) {
            ++report.FailedElements;
            report.FailedWhy << FailedElementText(fragment, e);
            ShowError2(ui, QStringLiteral("Error reading XML file"), report.FailedWhy.last());
        }
        // A failed element stays in the list too, with as much as was read into it.
        keep();
    }
    if (r.hasError())
        notWellFormed(r);
    // The lists of inner groups add their names to the same report, so the check waits for the
    // outermost list, when they are all there.
    if (depth == 0)
        refuseNamesJoinedByCut(report);
}

XmlLoadReport ReadObjectListXmlReported(UiServices& ui, TRorazodObjectList& list, QXmlStreamReader& r,
                                        uint16_t version, TRorazodCustomList* extra, const QByteArray* source)
{
    XmlLoadReport report;
    // A null source makes the reading copy elements. Bytes may be given only if they are the UTF-8
    // text that r reads.
    report.Source = source;
    ReadObjectListXml(list, r, version, extra, report);
    // If the reading throws, this is not reached: the exception goes to the caller and the
    // gathered report is not shown.
    ShowXmlLoadReport(ui, report);
    return report;
}

void ShowXmlLoadReport(UiServices& ui, const XmlLoadReport& report)
{
    QString warning;
    // A heading without lines is left out, and a blank line parts it from what came before.
    const auto section = [&](const QString& heading, const QStringList& lines) {
        if (lines.isEmpty())
            return;
        if (!warning.isEmpty())
            warning += QStringLiteral("\n\n");
        warning += heading + QLatin1Char('\n') + lines.join(QStringLiteral("\n"));
    };
    if (!report.LeftOut.isEmpty()) {
        // Copied because the report is const and the repeats are to go.
        QStringList names = report.LeftOut;
        names.removeDuplicates();
        warning = QStringLiteral("These components were left out because their support files were not found:\n") +
                  names.join(QStringLiteral(", "));
    }
    section(QStringLiteral("These components were left out because their support files cannot be read:"),
            report.UnreadableSupports);
    section(QStringLiteral("These attributes were out of range and took their defaults:"), report.OutOfRange);
    section(QStringLiteral("These attributes do not read as numbers and took their defaults:"), report.Unconvertible);
    section(QStringLiteral("These components are protected: the XML form holds their place, not their data, and the "
                           "data the file gives them were not read (they keep their library member's):"),
            report.ProtectedDataNotRead);
    if (const QString taken = MemberDefaultsNotice(report.MemberDefaults); !taken.isEmpty())
        warning += (warning.isEmpty() ? QString() : QStringLiteral("\n\n")) + taken;
    section(QStringLiteral("These node names were longer than 6 characters and were cut:"), report.CutNodeNames);
    section(QStringLiteral("These nodes of several phases have 6-character names that leave no room for the "
                           "phase letter; no deck is written until they are shortened to 5:"),
            report.NoPhaseLetter);
    // No box appears when there is nothing to tell. Failed elements are not listed, since
    // ReadObjectListXml showed each of them when it happened.
    if (!warning.isEmpty())
        ShowMessageBox(ui, warning, DlgType::Warning, mbOK);
}

} // namespace rz
