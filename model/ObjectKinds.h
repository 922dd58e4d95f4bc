#pragma once
// The three numberings that say what a circuit object is: the component kind
// (the kind byte of support files and components), the object type code
// written in front of every object record, and the coarse category the
// project tree shows as an image. Code and category follow the exact class
// of an object, never one of its bases.
#include "model/ComponentKind.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace rz {

class TRorazodObject;
class TRorazodCustomList;

// Every class of drawable object, base classes included.
enum class ObjClass : uint8_t {
    Comp,
    Branch, NLinBranch, Switch, StatSyst, Source, IM, TACS, TrfIdeal, SatTrafo, DiodeN, LoadFlow, USP, ADD,
    ThreePhase, MultiMass, Probe, Line3, Bus3, SM, Group, LCC, XFMR, BCTRAN,
    Line, LineRL, LinePI, LineZ,
    UM, TorvaneI,
    Model, Type94, COMTRADE,
    Conn, Text, Shape, Plot, Unknown,
    Pict, File,
};
inline constexpr int kObjClassCount = int(ObjClass::File) + 1;

// The class name as the program's tables and messages name it ("TRorazodLineRL").
QString ObjClassName(ObjClass c);
// True for TRorazodComp and every class derived from it.
bool IsComponentClass(ObjClass c);
// The name of a component kind as the support-file editor lists it; empty
// outside 0..57.
QString ComponentKindName(int kind);

// Type code to class; codes this program does not know give Unknown.
ObjClass ObjectClassOfKind(uint16_t code);
// The code an object of this class is written with (ThreePhase: 27).
// Unknown has none of its own: use ObjectKindOf on the object.
uint16_t TypeCodeOfClass(ObjClass c);
uint16_t ObjectKindOf(const TRorazodObject& obj);
uint8_t CategoryOfClass(ObjClass c);
uint8_t ObjectCategoryOf(const TRorazodObject& obj);
// Support-file kind to component class; a kind without a class of its own,
// or one outside 0..57, gives the plain component.
ObjClass ClassOfSupportKind(int kind);

// Makes a new, empty object of the class for the list it will go into. The
// classes whose own behaviour lives in other modules register their maker;
// until then a component class is made as a component that keeps its class,
// and the other classes as an object that keeps its class.
using ObjectMaker = std::unique_ptr<TRorazodObject> (*)(TRorazodCustomList* ownerList);
void RegisterObjectMaker(ObjClass c, ObjectMaker maker);
// The maker of class T.
template <class T>
std::unique_ptr<TRorazodObject> MakeObjectOf(TRorazodCustomList* ownerList)
{
    return std::make_unique<T>(ownerList);
}
std::unique_ptr<TRorazodObject> CreateObject(ObjClass c, TRorazodCustomList* ownerList);

} // namespace rz
