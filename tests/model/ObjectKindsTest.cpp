/*
 * Checks the tables that tie a stored type code to a class and a category, and the separate
 * numbering of support kinds that picks a class for a component. A code is turned into a class, an
 * object is created from it, and the object is asked for its code again, so reading and writing
 * are tested against each other. Codes without a class keep their number in the object itself.
 */
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Objects.h"

#include <gtest/gtest.h>

namespace object_kinds_test {

using namespace rz;

namespace {

// One type code with the class it creates and the category that class belongs to. Codes 28 and 29
// have no row, because they are read as ThreePhase but written as 27 and so would not come back
// unchanged.
struct CodeRow {
    uint16_t code;
    const char* cls;
    uint8_t category;
};

// Type code -> class -> category, written out from the published tables.
const CodeRow kCodes[] = {
    {0, "TRorazodComp", 3},        {1, "TRorazodProbe", 0},       {2, "TRorazodTACS", 11},
    {3, "TRorazodModel", 10},      {4, "TRorazodType94", 10},     {5, "TRorazodBranch", 3},
    {6, "TRorazodLine", 5},        {7, "TRorazodSwitch", 6},      {8, "TRorazodStatSyst", 6},
    {9, "TRorazodTrfIdeal", 9},    {10, "TRorazodSource", 7},     {11, "TRorazodSM", 8},
    {12, "TRorazodUM", 8},         {13, "TRorazodIM", 8},         {14, "TRorazodTorvaneI", 8},
    {15, "TRorazodLoadFlow", 13},  {16, "TRorazodLine3", 5},      {17, "TRorazodLCC", 5},
    {18, "TRorazodBCTRAN", 9},     {19, "TRorazodXFMR", 9},       {20, "TRorazodNLinBranch", 4},
    {21, "TRorazodSatTrafo", 9},   {22, "TRorazodDiodeN", 4},     {23, "TRorazodGroup", 14},
    {24, "TRorazodBus3", 4},       {25, "TRorazodADD", 12},       {26, "TRorazodUSP", 12},
    {27, "TRorazodThreePhase", 1}, {30, "TRorazodConn", 15},      {31, "TRorazodText", 16},
    {32, "TRorazodShape", 17},     {33, "TRorazodPict", 18},      {34, "TRorazodFile", 19},
    {35, "TRorazodPlot", 20},      {40, "TRorazodLineRL", 5},     {41, "TRorazodLinePI", 5},
    {42, "TRorazodLineZ", 5},      {43, "TRorazodCOMTRADE", 2},   {44, "TRorazodMultiMass", 8},
};

} // namespace

TEST(ObjectKinds, EveryCodeMakesItsExactClassAndWritesItBack)
{
    for (const CodeRow& row : kCodes) {
        SCOPED_TRACE(row.code);
        const ObjClass cls = ObjectClassOfKind(row.code);
        EXPECT_EQ(ObjClassName(cls), QLatin1String(row.cls));
        // No owning list is needed to create an object, so each code can be tried by itself.
        const auto obj = CreateObject(cls, nullptr);
        EXPECT_EQ(obj->Class(), cls);
        EXPECT_EQ(ObjectKindOf(*obj), row.code);
        // The category is asked for twice, once through the lookup and once from the field set at
        // creation; the two must agree.
        EXPECT_EQ(ObjectCategoryOf(*obj), row.category);
        EXPECT_EQ(obj->Category, row.category);
        // A copy keeps the exact class, not its base.
        EXPECT_EQ(ObjectKindOf(*obj->Clone()), row.code);
    }
}

TEST(ObjectKinds, ThreePhaseIsReadFromThreeCodesAndWrittenAs27)
{
    // All three codes give the same class, which has a single code for writing. An object read as
    // 28 or 29 is therefore saved as 27.
    for (uint16_t code : {27, 28, 29}) {
        const auto obj = CreateObject(ObjectClassOfKind(code), nullptr);
        EXPECT_EQ(obj->Class(), ObjClass::ThreePhase);
        EXPECT_EQ(ObjectKindOf(*obj), 27);
    }
}

TEST(ObjectKinds, UnknownCodesAreKept)
{
    // The codes cover the gap from 36 to 39, the first one after the table, and 65535, the largest
    // a 16-bit code can hold.
    for (uint16_t code : {36, 37, 38, 39, 45, 1000, 65535}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(ObjectClassOfKind(code), ObjClass::Unknown);
        auto obj = CreateObject(ObjClass::Unknown, nullptr);
        // The Unknown class stands for many codes, so the class alone cannot tell which one was
        // read. TypeCode holds it, and a clone must carry it along, or the number would be lost on
        // writing.
        obj->TypeCode = code;
        EXPECT_EQ(ObjectKindOf(*obj), code);
        EXPECT_EQ(ObjectCategoryOf(*obj), 21);
        EXPECT_EQ(ObjectKindOf(*obj->Clone()), code);
    }
}

TEST(ObjectKinds, SupportKindsGiveTheirClass)
{
    // Support kinds are numbered independently of type codes: kind 3 gives SatTrafo, while type
    // code 3 is the Model class. Several kinds may share a class, as 10 and 52 both give Probe.
    const struct {
        int kind;
        const char* name;
        ObjClass cls;
    } rows[] = {
        {0, "Branch", ObjClass::Branch},       {1, "Line", ObjClass::Line},
        {3, "TrafoNLin", ObjClass::SatTrafo},  {10, "Probe_TACS", ObjClass::Probe},
        {18, "RefDEF", ObjClass::ThreePhase},  {24, "Lib", ObjClass::USP},
        {34, "Harmonic_Source", ObjClass::Source}, {35, "RLC F-dep.", ObjClass::Comp},
        {40, "Nonlin_Init", ObjClass::NLinBranch}, {46, "nType94", ObjClass::Type94},
        {48, "ModelWrite", ObjClass::Model},   {52, "probe_D", ObjClass::Probe},
        {53, "LCC_", ObjClass::LCC},           {56, "COMTRADE", ObjClass::COMTRADE},
        {57, "MultiMass", ObjClass::MultiMass},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(ComponentKindName(r.kind), QLatin1String(r.name));
        EXPECT_EQ(ClassOfSupportKind(r.kind), r.cls);
    }
    // Kinds without a class of their own, and kinds past the table.
    for (int kind : {11, 25, 27, 35, 41, 45, 50, 58, 200, 255}) {
        SCOPED_TRACE(kind);
        // The fallback is the general component class, category 3, so an odd kind number still
        // gives a usable class. Kind 35 has a name of its own and yet falls back too.
        EXPECT_EQ(ClassOfSupportKind(kind), ObjClass::Comp);
        EXPECT_EQ(CategoryOfClass(ClassOfSupportKind(kind)), 3);
    }
    // Kind 57 is the last one named above; the next number gives an empty name.
    EXPECT_EQ(ComponentKindName(58), QString());
}

TEST(ObjectKinds, DerivedClassesKeepTheirOwnCode)
{
    // Type94 shares category 10 with Model but must be written as 4, not as Model's 3. In the same
    // way LineRL is 40 although its category, 5, is that of Line with code 6.
    EXPECT_EQ(TypeCodeOfClass(ObjClass::Type94), 4);
    EXPECT_EQ(CategoryOfClass(ObjClass::Type94), 10);
    EXPECT_EQ(TypeCodeOfClass(ObjClass::LineRL), 40);
    EXPECT_EQ(TypeCodeOfClass(ObjClass::TorvaneI), 14);
    EXPECT_EQ(TypeCodeOfClass(ObjClass::File), 34);
    EXPECT_EQ(TypeCodeOfClass(ObjClass::COMTRADE), 43);
    EXPECT_EQ(CategoryOfClass(ObjClass::COMTRADE), 2);
}

}  // namespace object_kinds_test
