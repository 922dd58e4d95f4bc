/*
 * Ties each of the four decoration classes to its maker function, so that an object can be built
 * from its class value alone, as cloning and loading need. It has to run before the first such
 * object is created.
 */
#include "model/decorations/Decorations.h"

#include "model/ObjectKinds.h"
#include "model/decorations/File.h"
#include "model/decorations/Shape.h"
#include "model/decorations/Text.h"

namespace rz {

namespace {

} // namespace

void RegisterDecorationClasses()
{
    RegisterObjectMaker(ObjClass::Text, &MakeObjectOf<TRorazodText>);
    RegisterObjectMaker(ObjClass::Shape, &MakeObjectOf<TRorazodShape>);
    RegisterObjectMaker(ObjClass::Pict, &MakeObjectOf<TRorazodPict>);
    RegisterObjectMaker(ObjClass::File, &MakeObjectOf<TRorazodFile>);
}

} // namespace rz
