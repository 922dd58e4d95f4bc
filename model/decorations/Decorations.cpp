#include "model/decorations/Decorations.h"

#include "model/ObjectKinds.h"
#include "model/decorations/File.h"
#include "model/decorations/Shape.h"
#include "model/decorations/Text.h"

namespace rz {

namespace {

template <class T>
std::unique_ptr<TRorazodObject> make(TRorazodCustomList* ownerList)
{
    return std::make_unique<T>(ownerList);
}

} // namespace

void RegisterDecorationClasses()
{
    RegisterObjectMaker(ObjClass::Text, &make<TRorazodText>);
    RegisterObjectMaker(ObjClass::Shape, &make<TRorazodShape>);
    RegisterObjectMaker(ObjClass::Pict, &make<TRorazodPict>);
    RegisterObjectMaker(ObjClass::File, &make<TRorazodFile>);
}

} // namespace rz
