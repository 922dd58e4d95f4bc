// The XML form of a project: the header's simulation and output settings,
// the object elements and the Variables.
#include "editor/CircuitDocument.h"

#include "services/BoundedFile.h"
#include "services/MsgBoxes.h"
#include "common/AtomicFile.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Groups.h"
#include "model/Traversal.h"
#include "model/components/Source.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace rz {

namespace {

// These kinds decide which optional header parts XmlProjectText writes. Kind 36 or 51, or kind 44
// whose data value 1 rounds to 11, brings in header_um; kind 49, or kind 44 with the value 9,
// brings in header_loadflow.
constexpr int kUniversalMachine = 36;
constexpr int kMachineFitting = 51;
constexpr int kAdditional = 44;
constexpr int kLoadFlow = 49;

// The shortest general form that reads back to the same double: fixed
// notation from 1E-5 up to 15 integer digits, else a mantissa and an
// exponent without padding ("1E-6"). Values of up to 15 significant digits
// take no more.
QString GeneralText(double v)
{
    // Infinities and NaN print without a mantissa and exponent, so the digit handling below could
    // not take them apart.
    if (!std::isfinite(v))
        return XmlDoubleText(v);
    // Negative zero compares equal to zero, so it is written as "0" as well.
    if (v == 0)
        return QStringLiteral("0");
    char buf[40];
    // Tries ever more significant digits until the text reads back to the same double: 0.1 stops
    // at one digit ("1e-01"), 12.5 at three ("1.25e+01"). The loop tests up to 16 digits only,
    // because 17 are enough for any double and need no test.
    int digits = 1;
    for (; digits < 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    // Needed when no shorter form matched: buf then still holds the 16-digit attempt, while digits
    // has reached 17.
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
    const QString e = QString::fromLatin1(buf);
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    const int exponent = e.mid(ePos + 1).toInt();
    QString mantissa = e.left(ePos);
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative)
        mantissa.remove(0, 1);
    // From here the number is a plain digit string and a decimal exponent; 12.5 becomes sig "125"
    // with exponent 1. The sign was taken off first so that positions in sig count digits alone.
    QString sig = mantissa;
    sig.remove(QLatin1Char('.'));
    while (sig.size() > 1 && sig.endsWith(QLatin1Char('0')))
        sig.chop(1);
    QString out;
    // Both limits are part of the written form: 1e-5 gives "0.00001" but 1e-6 gives "1E-6", and
    // 1e14 is written out with its 14 zeros while 1e15 gives "1E15".
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            // An exponent of -3 puts two zeros after the point, so 0.0025 (sig "25") becomes
            // "0.00" followed by "25".
            out = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + sig;
        } else if (sig.size() <= exponent + 1) {
            // All digits lie left of the point and zeros fill the remaining places: 50 has sig "5"
            // and exponent 1, so one zero is added.
            out = sig + QString(exponent + 1 - sig.size(), QLatin1Char('0'));
        } else {
            // The point falls after exponent + 1 digits: "125" with exponent 1 splits into "12"
            // and "5".
            out = sig.left(exponent + 1) + QLatin1Char('.') + sig.mid(exponent + 1);
        }
    } else {
        out = sig.left(1);
        if (sig.size() > 1)
            out += QLatin1Char('.') + sig.mid(1);
        out += QLatin1Char('E') + QString::number(exponent);
    }
    return negative ? QLatin1Char('-') + out : out;
}

// Writes typed attributes to whichever element the stream writer started last, and returns itself
// so that calls chain. It keeps nothing but a reference to the writer, so one instance serves
// element after element, but the writer must outlive it. An element's attributes have to be
// written before its first child or text, as the stream writer cannot go back to a start tag.
class AttrWriter {
public:
    explicit AttrWriter(QXmlStreamWriter& w) : w_(w) {}
    AttrWriter& real(const char* name, double v)
    {
        w_.writeAttribute(QLatin1String(name), GeneralText(v));
        return *this;
    }
    AttrWriter& integer(const char* name, qint64 v)
    {
        w_.writeAttribute(QLatin1String(name), QString::number(v));
        return *this;
    }
    AttrWriter& boolean(const char* name, bool v)
    {
        w_.writeAttribute(QLatin1String(name), XmlBoolText(v));
        return *this;
    }

private:
    QXmlStreamWriter& w_;
};

// The kind is tested first, so data value 1 is looked at only for kind 44. It is a double, hence
// the rounding before the comparison: 10.9999 counts as 11.
bool AdditionalOfKind(const TRorazodComp& c, int value)
{
    return c.Kind == kAdditional && std::nearbyint(c.GetDataValue(1)) == value;
}

// A type of its own lets ReadXmlProjectText tell a project refused by the reading code here from
// other model errors, which give way to a syntax error of the XML reader.
class EXmlProject : public EModelError {
public:
    using EModelError::EModelError;
};

// Reads the children of the current element, handing each child element to
// `child` (which must consume it up to its end tag).
void ForEachChild(QXmlStreamReader& r, const std::function<void(QXmlStreamReader&)>& child)
{
    // The reader returns false at the parent's end tag and also on a syntax error, so the loop
    // ends in both cases and the caller has to ask hasError(). A child left unconsumed would make
    // the loop descend into it and stop at its end tag, missing the siblings that follow.
    while (r.readNextStartElement())
        child(r);
}

int RequiredInt(QXmlStreamReader& r, const char* name)
{
    // A missing attribute reads as an empty string, which toInt refuses, so it is an error just
    // like text that is no number. Spaces around the number are accepted.
    bool ok = false;
    const int v = r.attributes().value(QLatin1String(name)).toString().trimmed().toInt(&ok);
    if (!ok)
        throw EXmlProject(QStringLiteral("The header's %1 is not a whole number").arg(QLatin1String(name)));
    return v;
}

} // namespace

// Builds the whole document in memory, in the order header, objects, variables, and writes no
// file. With selectedOnly the objects, and the tests for the optional header parts, come from the
// selection, but the variables are written in full.
QByteArray CircuitDocument::XmlProjectText(bool selectedOnly)
{
    // The declaration names the version alone; the writer's own would add the encoding.
    QByteArray body;
    QXmlStreamWriter w(&body);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartElement(QStringLiteral("project"));
    w.writeAttribute(QStringLiteral("Application"), QStringLiteral("Rorazod"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("7"));
    w.writeAttribute(QStringLiteral("VersionXML"), QStringLiteral("1"));

    // Has to come before the first header value is written: h refers to Header itself, so what is
    // filled in here is what the attributes below show.
    FillProjectHeader(selectedOnly);
    const TProjectHeader& h = Header;
    w.writeStartElement(QStringLiteral("header"));
    AttrWriter a(w);
    a.real("Timestep", h.DeltaT).real("Tmax", h.Tmax).real("XOPT", h.Xopt).real("COPT", h.Copt);
    a.real("EPSILN", h.Epsiln).real("SysFreq", h.SysFreq).integer("TopLeftX", h.TopLeftX).integer("TopLeftY", h.TopLeftY);
    w.writeStartElement(QStringLiteral("header_output"));
    a.integer("IOUT", h.IOut).integer("IPLOT", h.IPlot).integer("ICAT", h.ICat).integer("MEMSAVE", h.MemSave);
    a.boolean("AutoError", h.AutoError).integer("AutoCode", h.AutoErrorCode).integer("IDOUBLE", h.IDouble);
    a.integer("KSSOUT", h.KssOut).integer("MAXOUT", h.MaxOut);
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("header_format"));
    a.boolean("SORT_C", h.SortByCard).boolean("SORT_O", h.SortByGroup).boolean("SORT_X", h.SortByXpos);
    // AutoCode stands in both header_output and header_format with the same value; readXmlDocument
    // takes it from header_output alone.
    a.boolean("FORCE_V", h.HighResolution).boolean("AutoPath", h.AutoPath).integer("AutoCode", h.AutoErrorCode);
    a.boolean("ExactPE", h.ExactPE).boolean("PL4Comments", h.PL4Comments).boolean("TACSHybrid", h.TACSHybrid);
    w.writeEndElement();
    if (h.SimType != 0) {
        w.writeStartElement(QStringLiteral("header_freqscan"));
        a.integer("SimType", h.SimType).real("Fmin", h.Fmin).real("Fmax", h.Fmax).real("Fdf", h.Fdf);
        a.integer("Fnpd", h.Fnpd).integer("Output", h.OutputCode);
        w.writeEndElement();
    }
    if (h.Nenerg != 0) {
        w.writeStartElement(QStringLiteral("header_statsyst"));
        a.integer("NENERG", h.Nenerg).integer("ISW", h.ISW).integer("ITEST", h.ITEST).integer("IDIST", h.IDIST);
        a.integer("IMAX", h.IMAX).integer("IDICE", h.IDICE).integer("KSTOUT", h.KSTOUT).integer("NSEED", h.NSEED);
        w.writeEndElement();
    }
    // Only the top level counts: machines inside groups do not ask for the
    // machine header.
    const TRorazodCustomList& list = selectedOnly ? SelectList : static_cast<const TRorazodCustomList&>(RootList);
    bool um = false, loadFlow = false;
    for (int i = 0; i < list.Count(); ++i) {
        const TRorazodObject* o = list.GetItem(i);
        // The class test guards the unchecked static_cast below; other objects have no component
        // kind to look at.
        if (!IsComponentClass(o->Class()))
            continue;
        const auto& c = static_cast<const TRorazodComp&>(*o);
        // Each flag only ever goes from false to true, so one matching component anywhere in the
        // list is enough, and its element is still written once.
        um = um || c.Kind == kUniversalMachine || c.Kind == kMachineFitting || AdditionalOfKind(c, 11);
        loadFlow = loadFlow || c.Kind == kLoadFlow || AdditionalOfKind(c, 9);
    }
    if (um) {
        w.writeStartElement(QStringLiteral("header_um"));
        a.integer("INITUM", h.INITUM).integer("INPU", h.INPU).integer("ICOMP", h.ICOMP);
        w.writeEndElement();
    }
    if (loadFlow) {
        w.writeStartElement(QStringLiteral("header_loadflow"));
        a.boolean("CLF", h.CLF).boolean("NNNOUT", h.NNNOUT).boolean("NPRINT", h.NPRINT);
        a.integer("NITERA", h.NITERA).integer("NFLOUT", h.NFLOUT).real("RALCHK", h.RALCHK);
        a.real("CFITEV", h.CFITEV).real("CFITEA", h.CFITEA).real("VSCALE", h.VSCALE).real("KTAPER", h.KTAPER);
        w.writeEndElement();
    }
    w.writeEndElement();  // header

    w.writeStartElement(QStringLiteral("objects"));
    WriteObjectListXml(list, w);
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("variables"));
    a.integer("NumSim", Vars.NumSim()).integer("IOPCVP", Vars.IOPCVP).boolean("UseParser", Vars.UseParser());
    // The writer escapes markup characters, so a "<" or "&" in the text comes back unchanged. This
    // plain text is the form that readXmlDocument hands to SetText.
    w.writeCharacters(Vars.GetText());
    w.writeEndElement();

    w.writeEndElement();  // project
    w.writeEndDocument();
    // The writer is never asked for a declaration of its own, so this one is put in front. XML
    // without a stated encoding is taken as UTF-8, which is what the writer produces into a byte
    // array.
    return QByteArray("<?xml version=\"1.0\"?>") + body;
}

// The losses are told only after the file is written: writeXmlProjectTo either returns true or
// throws, and a throw skips the message.
bool CircuitDocument::WriteXmlProject(const QString& fileName, bool selectedOnly)
{
    TFormLosses losses;
    const bool written = writeXmlProjectTo(fileName, selectedOnly, losses);
    tellLosses(losses, QStringLiteral("XML form"), fileName);
    return written;
}

// Makes every check before the file is touched, so a refused save leaves an existing file as it
// was. The order is unnamed components, size, then protected components whose data would be lost.
// Refusals and write failures arrive as EModelError; the result is true whenever the call returns.
// On return losses holds what keptBy found.
bool CircuitDocument::writeXmlProjectTo(const QString& writeTo, bool selectedOnly, TFormLosses& losses)
{
    const TRorazodCustomList& list =
        selectedOnly ? static_cast<const TRorazodCustomList&>(SelectList) : static_cast<const TRorazodCustomList&>(RootList);
    // A component the document cannot name would be left out when it is
    // read: the save is refused before anything is written.
    RefuseXmlUnnamed(list);
    // The complete text is needed before anything goes to disk: its size is held against the same
    // limit that ReadXmlProject reads with, and keptBy examines it for losses.
    const QByteArray text = XmlProjectText(selectedOnly);
    // What no reader would take is not written: the old file stays.
    if (quint64(text.size()) > kMaxXmlProjectBytes)
        throw EModelError(QStringLiteral("Cannot write %1: the project is larger than the %2 MiB an XML project "
                                         "can hold; save it in the compressed form")
                              .arg(writeTo)
                              .arg(kMaxXmlProjectBytes >> 20));
    losses = keptBy(text, true, selectedOnly);
    // The XML form holds a protected component's place, not its data: it
    // comes back with its library member's. One that holds those already
    // (read from this form, or placed from the library) is written; one
    // whose own data the form would lose is refused, as it would come back
    // another circuit. Without the library nothing can be compared.
    // A protected group stands for its members, whose data are its own.
    const std::function<bool(const TRorazodObject&)> lost = [&](const TRorazodObject& o) {
        if (losses.NamesObject(&o))
            return true;
        // For an object that is no group g is null, and the loop condition tests it first, so no
        // member is visited. Groups are searched through all their nested levels.
        const auto* g = dynamic_cast<const TRorazodGroup*>(&o);
        for (int i = 0; g && i < g->Members.Count(); ++i)
            if (lost(*g->Members.GetItem(i)))
                return true;
        return false;
    };
    // Collects all the components concerned instead of stopping at the first, so that the message
    // can name every one. With the library closed, each protected component in the list ends up
    // here.
    std::vector<const TRorazodComp*> losing;
    const bool compared = ComponentLibrary().IsOpen();
    for (const TRorazodComp* c : ProtectedComponents(list, true))
        if (!compared || lost(*c))
            losing.push_back(c);
    if (!losing.empty())
        throw EModelError(QStringLiteral("Cannot write %1: the XML form keeps no data of protected components, and %2 "
                                         "would lose theirs; save the project in the compressed form (.qcp)")
                              .arg(writeTo, ComponentNamesText(losing)));
    // Whatever standard exception the write raises is turned into an EModelError naming the file,
    // so callers meet the same type as for the refusals above.
    try {
        common::writeFileAtomically(writeTo.toStdString(), std::string_view(text.constData(), size_t(text.size())));
    } catch (const std::exception& e) {
        throw EModelError(QStringLiteral("Cannot write %1: %2").arg(writeTo, QString::fromUtf8(e.what())));
    }
    return true;
}

// Only loads the bytes, up to the size limit, and passes them to ReadXmlProjectText. A file that
// cannot be read is reported here and gives false with the circuit untouched.
bool CircuitDocument::ReadXmlProject(const QString& fileName, bool newCir)
{
    QByteArray text;
    try {
        text = ReadBoundedFile(fileName, kMaxXmlProjectBytes, "XML project");
    } catch (const common::FileReadError& e) {
        ShowError2(ui_, QStringLiteral("Cannot open file ") + fileName, QString::fromStdString(e.what()));
        return false;
    }
    return ReadXmlProjectText(text, fileName, newCir);
}

// Fills this document from the reader and does not undo anything when it fails, which is why
// ReadXmlProjectText calls it on a scratch document. An empty or malformed document makes it
// return without throwing; the reader keeps the error and the caller must check for it.
void CircuitDocument::readXmlDocument(QXmlStreamReader& r, bool newCir)
{
    // A document whose root is no project would read as an empty circuit,
    // which a later save would put over the file: it is refused.
    if (!r.readNextStartElement())
        return;
    if (r.name() != QLatin1String("project"))
        throw EXmlProject(QStringLiteral("The document is no project: its root element is \"%1\", not \"project\"")
                              .arg(r.name().toString()));
    // What the header and the objects could not take as written, shown
    // once the document is read.
    XmlLoadReport load;
    // The sections may come in any order, and each is handled by its name. That name is a view of
    // the reader's current token, so it has to be compared before the branch moves the reader on.
    ForEachChild(r, [&](QXmlStreamReader& r) {
        const auto name = r.name();
        if (name == QLatin1String("header")) {
            // A copy of the attributes, taken before the children are visited: once the reader
            // moves on, its own attributes are those of another element.
            const QXmlStreamAttributes a = r.attributes();
            const XmlIntReader in(a, QStringLiteral("header"), load);
            TProjectHeader& h = Header;
            h.DeltaT = in.real("Timestep", 1e-6);
            // The form does not store IntegerDT: a whole step is taken as
            // samples per period, as it was written, anything else as seconds.
            h.IntegerDT = IntegerDTApplies(h.DeltaT);
            SetTmax(in.real("Tmax", 0.001));
            h.Xopt = in.real("XOPT", 0);
            h.Copt = in.real("COPT", 0);
            h.Epsiln = in.real("EPSILN", 0);
            h.SysFreq = in.real("SysFreq", 50);
            // Only a circuit opened afresh takes over the stored view position. There both
            // coordinates are required, and a bad one refuses the project; an insertion leaves the
            // view alone and does not even look at them.
            if (newCir) {
                const int x = RequiredInt(r, "TopLeftX");
                const int y = RequiredInt(r, "TopLeftY");
                ScrollToView(QPoint(x, y));
            }
            ForEachChild(r, [&](QXmlStreamReader& r) {
                const QXmlStreamAttributes a = r.attributes();
                const auto child = r.name();
                const XmlIntReader in(a, child.toString(), load);
                if (child == QLatin1String("header_output")) {
                    h.IOut = in.get<uint16_t>("IOUT", 0);
                    h.IPlot = in.get<uint16_t>("IPLOT", 0);
                    h.ICat = in.get<int16_t>("ICAT", 0);
                    h.MemSave = in.get<int16_t>("MEMSAVE", 0);
                    h.AutoError = XmlBool(a, "AutoError", true);
                    h.AutoErrorCode = in.get<uint8_t>("AutoCode", 1);
                    h.IDouble = in.get<int16_t>("IDOUBLE", 0);
                    h.KssOut = in.get<int16_t>("KSSOUT", 0);
                    h.MaxOut = in.get<int16_t>("MAXOUT", 0);
                } else if (child == QLatin1String("header_format")) {
                    h.SortByCard = XmlBool(a, "SORT_C", true);
                    h.SortByGroup = XmlBool(a, "SORT_O", false);
                    h.SortByXpos = XmlBool(a, "SORT_X", false);
                    h.HighResolution = XmlBool(a, "FORCE_V", false);
                    h.AutoPath = XmlBool(a, "AutoPath", true);
                    h.ExactPE = XmlBool(a, "ExactPE", false);
                    h.PL4Comments = XmlBool(a, "PL4Comments", false);
                    h.TACSHybrid = XmlBool(a, "TACSHybrid", false);
                } else if (child == QLatin1String("header_freqscan")) {
                    // The element is written only for a SimType other than 0, so its presence
                    // without the attribute reads as 1, not 0.
                    h.SimType = in.get<uint8_t>("SimType", 1);
                    h.Fmin = in.real("Fmin", 1);
                    h.Fmax = in.real("Fmax", 6);
                    h.Fdf = in.real("Fdf", 0);
                    h.Fnpd = in.get<int16_t>("Fnpd", 10);
                    h.OutputCode = in.get<uint8_t>("Output", 0);
                } else if (child == QLatin1String("header_statsyst")) {
                    h.Nenerg = in.get<int16_t>("NENERG", 0);
                    h.ISW = in.get<int16_t>("ISW", 0);
                    h.ITEST = in.get<int16_t>("ITEST", 0);
                    h.IDIST = in.get<int16_t>("IDIST", 0);
                    h.IMAX = in.get<int16_t>("IMAX", 0);
                    h.IDICE = in.get<int16_t>("IDICE", 0);
                    h.KSTOUT = in.get<int16_t>("KSTOUT", 0);
                    h.NSEED = in.get<int16_t>("NSEED", 0);
                } else if (child == QLatin1String("header_um")) {
                    h.INITUM = in.get<uint8_t>("INITUM", 0);
                    h.INPU = in.get<uint8_t>("INPU", 0);
                    h.ICOMP = in.get<uint8_t>("ICOMP", 0);
                } else if (child == QLatin1String("header_loadflow")) {
                    h.CLF = XmlBool(a, "CLF", false);
                    h.NNNOUT = XmlBool(a, "NNNOUT", false);
                    h.NPRINT = XmlBool(a, "NPRINT", false);
                    h.NITERA = in.get<uint16_t>("NITERA", 500);
                    h.NFLOUT = in.get<uint16_t>("NFLOUT", 20);
                    h.RALCHK = in.real("RALCHK", 0.01);
                    h.CFITEV = in.real("CFITEV", 0.1);
                    h.CFITEA = in.real("CFITEA", 2.5);
                    h.VSCALE = in.real("VSCALE", 1.4142135623730951);
                    h.KTAPER = in.real("KTAPER", 2);
                }
                // The values of these elements are all attributes, so any content is passed over.
                // This also consumes elements of unknown name, and it must stay last because child
                // is a view of the current token.
                r.skipCurrentElement();
            });
        } else if (name == QLatin1String("objects")) {
            ReadObjectListXml(RootList, r, kObjectStreamVersion, nullptr, load);
        } else if (name == QLatin1String("variables")) {
            const QXmlStreamAttributes a = r.attributes();
            const XmlIntReader in(a, QStringLiteral("variables"), load);
            // An insertion does not take the number of simulations from the project it reads.
            if (newCir)
                Vars.SetNumSim(in.get<int>("NumSim", 0));
            Vars.IOPCVP = in.get<uint16_t>("IOPCVP", 0);
            Vars.SetUseParser(XmlBool(a, "UseParser", false));
            // Text alone is the written form; child elements are the older
            // form with one element per variable.
            QString text;
            std::vector<std::pair<QString, QString>> perVariable;
            bool elements = false;
            // Ends at the end tag of the variables element: every child is skipped together with
            // its own end tag, so the first EndElement met here belongs to the parent. The atEnd
            // test stops the loop on a syntax error.
            while (!r.atEnd()) {
                const auto t = r.readNext();
                if (t == QXmlStreamReader::EndElement)
                    break;
                // The text may arrive in several pieces, for instance around a comment, so it is
                // gathered and not taken from the first token.
                if (t == QXmlStreamReader::Characters) {
                    text += r.text();
                } else if (t == QXmlStreamReader::StartElement) {
                    elements = true;
                    const QXmlStreamAttributes va = r.attributes();
                    // Names are cut to 6 and expressions to 80 characters; a name of eight letters
                    // keeps its first six.
                    perVariable.emplace_back(va.value(QLatin1String("Name")).toString().left(6),
                                             va.value(QLatin1String("Expr")).toString().left(80));
                    r.skipCurrentElement();
                }
            }
            // The flag decides, not whether text is empty: in the older form the line breaks and
            // indents between the elements are collected as text too.
            if (!elements) {
                Vars.SetText(text.trimmed());
            } else {
                for (const auto& [n, e] : perVariable)
                    Vars.AddVariable(n, e, newCir);
                // The variables were added one at a time, so the text form is rebuilt from them
                // once, after the last.
                Vars.RebuildText();
            }
            Vars.Evaluate(1, false, -1, -1);
        } else {
            // Unknown sections are consumed whole, as ForEachChild demands, so they do not keep
            // the known ones after them from being read.
            r.skipCurrentElement();
        }
    });
    ShowXmlLoadReport(ui_, load);
    LastXmlLoad = std::move(load);
}

// Reads into a scratch document and changes this circuit only after the last check, so each false
// return leaves the circuit as it was, apart from the cleared load report. The user has been shown
// the reason by then.
bool CircuitDocument::ReadXmlProjectText(const QByteArray& text, const QString& fileName, bool newCir)
{
    LastXmlLoad = {};
    QXmlStreamReader r(text);
    // A new circuit is read into a fresh document and taken over whole; an
    // insertion changes this one only once the document read completely.
    CircuitDocument fresh(ui_, Settings);
    // The scratch document starts with this one's settings. For an insertion it also gets the
    // present variables, because its set replaces this one's below.
    fresh.useParser_ = useParser_;
    fresh.Header = Header;
    if (!newCir)
        fresh.Vars.Assign(Vars);
    try {
        fresh.readXmlDocument(r, newCir);
        // readXmlDocument stops at the end tag of the root. Reading on to the end brings out
        // errors behind it, such as a second root element, before the circuit is changed.
        if (!r.hasError()) {
            while (!r.atEnd())
                r.readNext();
        }
    } catch (const EXmlProject& e) {
        ShowError2(ui_, QStringLiteral("Cannot open file %1 (line %2)").arg(fileName).arg(r.lineNumber()),
                   e.message());
        return false;
    } catch (const EModelError& e) {
        // After a syntax error the model error may be no more than its consequence, so it is
        // dropped here and the reader's own message is shown below. EXmlProject derives from this
        // type, so its handler has to stand first.
        if (!r.hasError()) {
            ShowError2(ui_, QStringLiteral("Cannot open file %1 (line %2)").arg(fileName).arg(r.lineNumber()),
                       e.message());
            return false;
        }
    }
    // Catches syntax errors that raised no exception: those that merely ended the loops early and
    // those found behind the root.
    if (r.hasError()) {
        ShowError2(ui_, QStringLiteral("Cannot open file %1 (line %2)").arg(fileName).arg(r.lineNumber()),
                   r.errorString());
        return false;
    }
    LastXmlLoad = fresh.LastXmlLoad;
    // The form keeps the fitted parameters of a surge the program fits, but
    // they may not be those of its times: fitted again, as the dialog's OK
    // fits them.
    {
        // The block ends the scan before fresh gives up its objects below, so the scan never
        // outlives the list contents it walks.
        TCompScan scan(fresh.RootList);
        while (TRorazodComp* c = scan.Next())
            if (auto* source = dynamic_cast<TRorazodSource*>(c))
                source->PrepareRun(QString(), 1, true, false);
    }
    if (newCir) {
        adopt(fresh);
    } else {
        // Header and variables are replaced by the scratch document's, and the variables are
        // evaluated again in their new place.
        Header = fresh.Header;
        Vars.Assign(fresh.Vars);
        Vars.Evaluate(1, false, -1, -1);
        // The objects go to the level being edited, which need not be the root. They have to leave
        // fresh here, as it is destroyed on return along with whatever its list still owns.
        MoveObjects(fresh.RootList, *ActiveList, &SelectList);
    }
    UpdateAllComponents();
    return true;
}

} // namespace rz
