#pragma once
// What every component class shares: its exact class fixed at construction,
// a Clone of that class, the dialog window it opens, and the one XML child
// element each class adds to the component element.
#include "model/CompEditors.h"
#include "model/Components.h"

#include <functional>
#include <memory>

class QXmlStreamReader;

namespace rz {

template <class Self, class Base, ObjClass Cls>
class TCompClass : public Base {
public:
    explicit TCompClass(TRorazodCustomList* ownerList) : Base(Cls, ownerList) {}

    std::unique_ptr<TRorazodObject> Clone() const override
    {
        auto copy = std::make_unique<Self>(this->OwnerList);
        copy->Assign(*this);
        return copy;
    }

protected:
    // For classes derived in turn.
    TCompClass(ObjClass cls, TRorazodCustomList* ownerList) : Base(cls, ownerList) {}
};

// Opens the dialog through the editors of the component's circuit; false
// outside a circuit or when the program has no such dialog.
bool RunCompDialog(TRorazodComp& comp, CompDialog dialog);

// Reads the component element and its class's child element `name`, which
// `readChild` consumes up to its end tag; it is also given how the load's
// report names that child. A missing child fails the reading of the
// component (EModelError).
void ReadCompXmlWithChild(TRorazodComp& comp, QXmlStreamReader& r, uint16_t version, XmlLoadReport& report,
                          const QString& name,
                          const std::function<void(QXmlStreamReader&, const QString& where)>& readChild);

// Rebuilds a default icon in vector form from the component's own tables, as
// the XML form keeps no icon for it.
void RebuildDefaultVectorIcon(TRorazodComp& comp);

// Doubles of stored steady-state values compared within 1e-12, relative
// (absolute near zero).
bool NearlyEqual(double a, double b);

// A card-field number of `width` columns; a value no field can carry gives
// the overflow text instead of failing a caption.
QString CardText(int width, bool dropZero, double x);

} // namespace rz
