#pragma once
// The XML object elements: one element per object ("comp", "conn", "text",
// "unknown"), their attributes with the defaults readers give missing ones,
// and the list reader. An element that fails to read is reported and the
// next one is read; a component whose support file cannot be found is left
// out and named in the load's report.
#include "model/Components.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QXmlStreamAttributes>

#include <functional>
#include <limits>
#include <vector>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace rz {

class TRorazodObjectList;
class UiServices;

// Attribute values as the XML form writes and reads them.
QString XmlBoolText(bool v);
QString XmlDoubleText(double v);
// "true"/"false" in any letter case, or a number (non-zero is true);
// anything else, and a missing attribute, gives `def`.
bool XmlBool(const QXmlStreamAttributes& a, const char* name, bool def = false);
// A missing attribute or one that does not convert gives `def`.
int XmlInt(const QXmlStreamAttributes& a, const char* name, int def);
double XmlDouble(const QXmlStreamAttributes& a, const char* name, double def);

struct XmlLoadReport {
    QStringList LeftOut;     // support names of components left out: no support file
    // "NAME.sup: why" of components left out because their support file is
    // there but cannot be read (damaged, larger than one can be).
    QStringList UnreadableSupports;
    int FailedElements = 0;  // elements whose reading raised
    // For each of them: the element, its Name and Id where it has them, and
    // what its reading raised.
    QStringList FailedWhy;
    // `where: Name="value"` of integer attributes outside the field they
    // fill, which took their defaults instead.
    QStringList OutOfRange;
    // `where: Name="text" (value used)` of number attributes whose text does
    // not read as a number (a comma for the decimal point, a unit, a number
    // beyond a double): each took the value a missing attribute takes.
    QStringList Unconvertible;
    // Protected components whose elements give data: the form holds their
    // place only, so those data were not read.
    QStringList ProtectedDataNotRead;
    // `where: Value="name"` of node names longer than the 6 characters a
    // node holds, which were cut.
    QStringList CutNodeNames;
    // `where: Value="name"` of nodes of several phases whose name leaves no
    // room for the phase letter the deck adds.
    QStringList NoPhaseLetter;
    // The items components lacked, each of which took its library default
    // (TakeMemberDefaults' lines).
    QStringList MemberDefaults;
    // Every user-named node read: its name as written and as the node holds
    // it, so that names which become one when cut can be found.
    struct NodeName {
        QString Written;
        QString Held;
        QString Place;
    };
    std::vector<NodeName> UserNodeNames;
    // The bytes the reader reads, when they are UTF-8 (its offsets are then
    // places in them): an element that fails is found in them, and the
    // reading goes on behind it without copying every element first. Not
    // owned. The mark is the last place looked up in them.
    const QByteArray* Source = nullptr;
    struct {
        qint64 Chars = 0;
        qsizetype Bytes = 0;
    } SourceMark;
};

// The integer attributes of one element, each for a field of a given type:
// a number the field cannot hold takes the attribute's default and is noted
// in the report (a plain narrowing would store some other number).
class XmlIntReader {
public:
    XmlIntReader(const QXmlStreamAttributes& a, QString where, XmlLoadReport& report)
        : a_(a), where_(std::move(where)), report_(report) {}
    int get(const char* name, int def, qint64 lo, qint64 hi) const;
    // A real number: a text that is none takes `def` and is noted.
    double real(const char* name, double def) const;
    // A kind that selects what the element is: a text that is no number or
    // a number beyond the field is no kind the program knows, and the
    // element is refused (EModelError) rather than read as another one.
    uint8_t kind(const char* name) const;
    template <class T>
    T get(const char* name, T def) const
    {
        return T(get(name, int(def), std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }

private:
    QXmlStreamAttributes a_;
    QString where_;
    XmlLoadReport& report_;
};

// The real and integer attributes of elements that have no place of their
// own in the report: as the reader above, under the name `where`.
double XmlDouble(const QXmlStreamAttributes& a, const char* name, double def, const QString& where,
                 XmlLoadReport& report);
int XmlInt(const QXmlStreamAttributes& a, const char* name, int def, const QString& where, XmlLoadReport& report);

// Shows what a load took other than as written (left-out components, values
// that took their defaults, cut names) in one warning; nothing when all was
// taken.
void ShowXmlLoadReport(UiServices& ui, const XmlLoadReport& report);

// The current element of `r`, with everything inside it, as a document of
// its own; `r` is left on the element's end tag.
QByteArray CaptureXmlElement(QXmlStreamReader& r);

// Element name of an object in a list.
QString XmlElementName(const TRorazodObject& obj);
// The "Name" attribute of a component element.
QString CompXmlName(const TRorazodComp& comp);
// Why the reader could not place `comp` by the name the writer gives it
// (the library is open and lacks it, or a MODELS component's name needs the
// library); empty when it can.
QString XmlUnnamedReason(const TRorazodComp& comp);
// Throws EModelError naming every component of `list` (into groups) that an
// XML document could not name.
void RefuseXmlUnnamed(const TRorazodCustomList& list);

// How the load's report names the element of `obj` whose attributes are `a`.
QString XmlObjectPlace(const TRorazodObject& obj, const QXmlStreamAttributes& a);

void WriteBaseXmlAttributes(const TRorazodObject& obj, QXmlStreamWriter& w);
void ReadBaseXmlAttributes(TRorazodObject& obj, const QXmlStreamAttributes& a, XmlLoadReport& report);
// The attributes and the "comp_content" child of a component element the
// caller has opened.
void WriteCompXml(const TRorazodComp& comp, QXmlStreamWriter& w);
// Reads the component element `r` is positioned on, up to its end tag.
// Children other than "comp_content" go to `other` (which must consume them)
// or are skipped.
void ReadCompXml(TRorazodComp& comp, QXmlStreamReader& r, uint16_t version, XmlLoadReport& report,
                 const std::function<void(QXmlStreamReader&)>& other = {});

// One child element per object, in list order.
void WriteObjectListXml(const TRorazodCustomList& list, QXmlStreamWriter& w);
// Reads the child elements of the element `r` is positioned on, up to its
// end tag. Throws EModelError when the document itself is not well formed,
// or when two user node names that differ become one when cut.
void ReadObjectListXml(TRorazodObjectList& list, QXmlStreamReader& r, uint16_t version, TRorazodCustomList* extra,
                       XmlLoadReport& report);
// The list reader for callers that hand the circuit on: components left out
// and attributes that took their defaults are named to the user in one
// message.
XmlLoadReport ReadObjectListXmlReported(UiServices& ui, TRorazodObjectList& list, QXmlStreamReader& r,
                                        uint16_t version, TRorazodCustomList* extra,
                                        const QByteArray* source = nullptr);
// Whether a document's bytes are UTF-8 by its own word: declared so, or with
// no encoding declared, and no other form of Unicode.
bool XmlDocumentIsUtf8(const QByteArray& bytes);
// Where the element whose start tag begins at `start` of `text` ends: just
// past its end tag (the end of the text when it has none).
qsizetype XmlElementEnd(QByteArrayView text, qsizetype start);

} // namespace rz
