#pragma once
// What a project file form keeps of a circuit, found the only sure way: the
// circuit as saved against the circuit read back from the written file,
// object by object and item by item. The forms poorer than the current one
// (XML, the version-5 form) tell the user this list when they save.
#include "model/ObjectKinds.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace rz {

class TRorazodComp;
class TRorazodCustomList;
class TRorazodObject;

struct TFormLoss {
    // The saved object; null for the project's own settings.
    const TRorazodObject* Object = nullptr;
    // What was not kept: "Object" (all of it), "Data" and "Node" (with
    // their numbers from 1), "Own" (what the object's class stores beyond
    // the component), or the name of one field ("Id", "CapAngl", ...).
    QString Item;
    int Index = 0;
    // How the user reads it: "data value R (RV*2 becomes 0)".
    QString Text;
};

class TFormLosses {
public:
    void Add(const TRorazodObject* obj, const QString& item, int index, const QString& text);
    bool IsEmpty() const { return items_.empty(); }
    const std::vector<TFormLoss>& Items() const { return items_; }
    // `item` of `obj` (number `index` where it has one) is in the list.
    bool Names(const TRorazodObject* obj, const QString& item, int index = 0) const;
    // Anything of `obj` is in the list.
    bool NamesObject(const TRorazodObject* obj) const;
    // One line per object: where it stands and everything it lost, the
    // project's settings first.
    QStringList Lines() const;

private:
    std::vector<TFormLoss> items_;
};

// How a notice names an object: its kind, caption and place.
QString DescribeObject(const TRorazodObject& obj);

// A component class that names what of its own settings a poorer form left
// out: given the saved component and the one read back, the words, empty
// when it names nothing. Set by the class's registration.
using TOwnLossNamer = QString (*)(const TRorazodComp& saved, const TRorazodComp& back);
void SetOwnLossNamer(ObjClass cls, TOwnLossNamer namer);

// Compares the objects of `saved` (into groups) with those read back into
// `back`. `withComponents` false leaves components out (a form whose reader
// needs the component library, read back without one).
void CompareKeptObjects(const TRorazodCustomList& saved, const TRorazodCustomList& back, bool withComponents,
                        TFormLosses& out);

} // namespace rz
