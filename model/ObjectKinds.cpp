/*
 * Translates between an object's class, its stored type code, its category and the component kind
 * of a support file, and makes new objects of a class. Two constant tables hold the facts, one
 * indexed by ObjClass and the other by kind number. The class is the meeting point: codes and
 * kinds are both turned into a class first. Creation uses a third table, filled at run time, which
 * other modules must have registered with before their own classes can be made.
 */
#include "model/ObjectKinds.h"

#include "model/Components.h"
#include "model/Objects.h"

#include <array>

namespace rz {

namespace {

// One row of the class table, reached by using the enum value as index. A row left out still
// compiles: the later rows move up by one and the last element gets a null name and code 0.
struct ClassInfo {
    const char* name;
    int code;  // -1: none of its own
    uint8_t category;
};

// In the order of ObjClass.
constexpr std::array<ClassInfo, kObjClassCount> kClassInfo{{
    {"TRorazodComp", 0, 3},
    {"TRorazodBranch", 5, 3},
    {"TRorazodNLinBranch", 20, 4},
    {"TRorazodSwitch", 7, 6},
    {"TRorazodStatSyst", 8, 6},
    {"TRorazodSource", 10, 7},
    {"TRorazodIM", 13, 8},
    {"TRorazodTACS", 2, 11},
    {"TRorazodTrfIdeal", 9, 9},
    {"TRorazodSatTrafo", 21, 9},
    {"TRorazodDiodeN", 22, 4},
    {"TRorazodLoadFlow", 15, 13},
    {"TRorazodUSP", 26, 12},
    {"TRorazodADD", 25, 12},
    {"TRorazodThreePhase", 27, 1},
    {"TRorazodMultiMass", 44, 8},
    {"TRorazodProbe", 1, 0},
    {"TRorazodLine3", 16, 5},
    {"TRorazodBus3", 24, 4},
    {"TRorazodSM", 11, 8},
    {"TRorazodGroup", 23, 14},
    {"TRorazodLCC", 17, 5},
    {"TRorazodXFMR", 19, 9},
    {"TRorazodBCTRAN", 18, 9},
    {"TRorazodLine", 6, 5},
    {"TRorazodLineRL", 40, 5},
    {"TRorazodLinePI", 41, 5},
    {"TRorazodLineZ", 42, 5},
    {"TRorazodUM", 12, 8},
    {"TRorazodTorvaneI", 14, 8},
    {"TRorazodModel", 3, 10},
    {"TRorazodType94", 4, 10},
    {"TRorazodCOMTRADE", 43, 2},
    {"TRorazodConn", 30, 15},
    {"TRorazodText", 31, 16},
    {"TRorazodShape", 32, 17},
    {"TRorazodPlot", 35, 20},
    {"TRorazodUnknown", -1, 21},
    {"TRorazodPict", 33, 18},
    {"TRorazodFile", 34, 19},
}};

struct KindInfo {
    const char* name;
    ObjClass cls;
};

// The position is the kind number, so rows cannot be reordered. Several kinds share a class: kind
// 3 (TrafoNLin) and kind 26 (SatTrafo) both give SatTrafo, so a class does not lead back to one
// kind.
constexpr std::array<KindInfo, kLastComponentKind + 1> kKinds{{
    {"Branch", ObjClass::Branch},
    {"Line", ObjClass::Line},
    {"BranchNLin", ObjClass::NLinBranch},
    {"TrafoNLin", ObjClass::SatTrafo},
    {"Switch", ObjClass::Switch},
    {"Source", ObjClass::Source},
    {"Trafo_ideal", ObjClass::TrfIdeal},
    {"Machine", ObjClass::SM},
    {"Probe_i", ObjClass::Probe},
    {"Probe_v", ObjClass::Probe},
    {"Probe_TACS", ObjClass::Probe},
    {"RefObj", ObjClass::Comp},
    {"Splitter", ObjClass::ThreePhase},
    {"Transp1", ObjClass::ThreePhase},
    {"Transp2", ObjClass::ThreePhase},
    {"Transp3", ObjClass::ThreePhase},
    {"Transp4", ObjClass::ThreePhase},
    {"RefABC", ObjClass::ThreePhase},
    {"RefDEF", ObjClass::ThreePhase},
    {"TACS", ObjClass::TACS},
    {"TacsTrans", ObjClass::TACS},
    {"TacsFortran", ObjClass::TACS},
    {"Model", ObjClass::Model},
    {"UserSpec", ObjClass::USP},
    {"Lib", ObjClass::USP},
    {"LibRef", ObjClass::Comp},
    {"SatTrafo", ObjClass::SatTrafo},
    {"Tacs56", ObjClass::Comp},
    {"SystSwitch", ObjClass::StatSyst},
    {"StatSwitch", ObjClass::StatSyst},
    {"Probe_Branch", ObjClass::Probe},
    {"LineRL", ObjClass::LineRL},
    {"LinePI", ObjClass::LinePI},
    {"LineZ", ObjClass::LineZ},
    {"Harmonic_Source", ObjClass::Source},
    {"RLC F-dep.", ObjClass::Comp},
    {"UnivMach", ObjClass::UM},
    {"LCC", ObjClass::LCC},
    {"Group", ObjClass::Group},
    {"BCTRAN", ObjClass::BCTRAN},
    {"Nonlin_Init", ObjClass::NLinBranch},
    {"GenSource", ObjClass::Comp},
    {"XFMR", ObjClass::XFMR},
    {"Probe_MODELS", ObjClass::Probe},
    {"Additional", ObjClass::ADD},
    {"Torvane", ObjClass::Comp},
    {"nType94", ObjClass::Type94},
    {"DiodeN", ObjClass::DiodeN},
    {"ModelWrite", ObjClass::Model},
    {"LoadFlow", ObjClass::LoadFlow},
    {"Picture", ObjClass::Comp},
    {"TorvaneI", ObjClass::TorvaneI},
    {"probe_D", ObjClass::Probe},
    {"LCC_", ObjClass::LCC},
    {"BUS3", ObjClass::Bus3},
    {"LINE3", ObjClass::Line3},
    {"COMTRADE", ObjClass::COMTRADE},
    {"MultiMass", ObjClass::MultiMass},
}};

std::array<ObjectMaker, kObjClassCount>& makers()
{
    // A static inside the function exists by the first call, so registration works even while
    // other static objects are being initialised. The entries start as null, which CreateObject
    // takes as having no maker.
    static std::array<ObjectMaker, kObjClassCount> table{};
    return table;
}

} // namespace

QString ObjClassName(ObjClass c)
{
    return QString::fromLatin1(kClassInfo[size_t(c)].name);
}

bool IsComponentClass(ObjClass c)
{
    // Depends on the order of the enum: component classes come before Conn, and a new one has to
    // be placed there too.
    return c < ObjClass::Conn;
}

QString ComponentKindName(int kind)
{
    if (kind < 0 || kind > kLastComponentKind)
        return {};
    return QString::fromLatin1(kKinds[size_t(kind)].name);
}

ObjClass ObjectClassOfKind(uint16_t code)
{
    // These two codes have no row in the table. They are read as ThreePhase, whose own code is 27.
    if (code == 28 || code == 29)
        return ObjClass::ThreePhase;
    // The code is compared as an int between 0 and 65535, so it cannot match the -1 of Unknown.
    for (int i = 0; i < kObjClassCount; ++i)
        if (kClassInfo[size_t(i)].code == code)
            return ObjClass(i);
    return ObjClass::Unknown;
}

uint16_t TypeCodeOfClass(ObjClass c)
{
    const int code = kClassInfo[size_t(c)].code;
    // Unknown comes out as 0, which is also the code of the plain component.
    return code < 0 ? 0 : uint16_t(code);
}

uint16_t ObjectKindOf(const TRorazodObject& obj)
{
    // An object of unknown class carries the code it was read with, so saving writes that same
    // code back.
    if (obj.Class() == ObjClass::Unknown)
        return obj.TypeCode;
    return TypeCodeOfClass(obj.Class());
}

uint8_t CategoryOfClass(ObjClass c)
{
    return kClassInfo[size_t(c)].category;
}

uint8_t ObjectCategoryOf(const TRorazodObject& obj)
{
    return CategoryOfClass(obj.Class());
}

ObjClass ClassOfSupportKind(int kind)
{
    if (kind < 0 || kind > kLastComponentKind)
        return ObjClass::Comp;
    return kKinds[size_t(kind)].cls;
}

void RegisterObjectMaker(ObjClass c, ObjectMaker maker)
{
    makers()[size_t(c)] = maker;
}

std::unique_ptr<TRorazodObject> CreateObject(ObjClass c, TRorazodCustomList* ownerList)
{
    // A registered maker wins over the general classes below. The caller owns the result; passing
    // ownerList does not by itself hand the object over here.
    if (ObjectMaker m = makers()[size_t(c)])
        return m(ownerList);
    if (IsComponentClass(c))
        return std::make_unique<TRorazodComp>(c, ownerList);
    if (c == ObjClass::Unknown)
        return std::make_unique<TRorazodUnknown>(ownerList);
    return std::make_unique<TRorazodPlainObject>(c, ownerList);
}

} // namespace rz
