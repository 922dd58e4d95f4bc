/*
 * Builds synchronous machines and shaft models inside a test circuit and checks how their flat,
 * 1-based data lists follow from the number of masses. Setting a mass count resizes the data and
 * also sets the phase count of one node, so the tests read both after each change. The same
 * objects then go through assignment, XML, a binary save and load, unit conversion and machine
 * numbering. The two helpers put each object into the circuit's list before it is sized.
 */
#include "ComponentFixture.h"

#include "model/ObjectXml.h"
#include "model/RunDataCheck.h"
#include "model/components/MultiMass.h"
#include "model/Traversal.h"
#include "model/components/SM.h"
#include "model/components/UM.h"

#include <memory>
#include <QXmlStreamReader>

#include <numbers>
#include <utility>
#include <vector>

namespace machine_shaft_test {

using namespace rz;

namespace {

// Two nodes are needed because the mass count of a machine shows up as the phase count of node 2.
// The 40 data items are only a start: SetMassCount resizes them according to the support name.
TRorazodSM* addMachine(test::TestCircuit& c, const char* support)
{
    auto* m = new TRorazodSM(&c.list);
    c.list.AddObject(m);
    m->Kind = 7;
    m->SupportName = support;
    m->SetNodeCount(2);
    m->SetDataCount(40);
    return m;
}

// The nodes come before the masses, since the mass count is mirrored in the phase count of node 3.
// SetMassCount also gives the data list its length.
TRorazodMultiMass* addShaft(test::TestCircuit& c, int masses)
{
    auto* s = new TRorazodMultiMass(&c.list);
    c.list.AddObject(s);
    s->Kind = 57;
    s->SetNodeCount(3);
    s->SetMassCount(masses);
    return s;
}

} // namespace

TEST(SynchronousMachine, MassCountSizesDataAndMassNode)
{
    test::TestCircuit c;
    TRorazodSM* sm = addMachine(c, "SM");
    sm->SetMassCount(3);
    // With the SM support name the list holds 42 items plus 6 for each mass: 42 + 3 * 6 = 60 here,
    // and 42 + 4 * 6 = 66 further down. Item 40 holds the mass count itself.
    EXPECT_EQ(sm->DataCount(), 60);
    EXPECT_EQ(sm->GetDataValue(40), 3);
    EXPECT_EQ(sm->GetNode(2)->NumPhases, 3);

    // Other support names use a shorter layout, 17 + 6 for each mass: 35 items for 3 masses and 41
    // for 4. Item 40 is ordinary data there, so the 9 must survive. The count of 35 cuts item 40
    // off, which is why the list is set back to 40 items and the 9 stored again before the second
    // try.
    TRorazodSM* im = addMachine(c, "IM56A");
    im->SetDataValue(40, 9);
    im->SetMassCount(3);
    EXPECT_EQ(im->DataCount(), 35);
    im->SetDataCount(40);
    im->SetDataValue(40, 9);
    im->SetMassCount(4);
    EXPECT_EQ(im->DataCount(), 41);
    EXPECT_EQ(im->GetDataValue(40), 9);

    sm->SetMassCount(2);
    // Setting the output of mass 4 on a machine with 2 masses raises the mass count to 4, with
    // data and node following. Asking for mass 5 gives an all-false output and adds nothing, and
    // setting mass 0 leaves the count alone.
    sm->SetMassOutput(4, {true, false, true});
    EXPECT_EQ(sm->MassCount(), 4);
    EXPECT_EQ(sm->DataCount(), 66);
    EXPECT_EQ(sm->GetNode(2)->NumPhases, 4);
    EXPECT_EQ(sm->GetMassOutput(4), (MassOutputType{true, false, true}));
    EXPECT_EQ(sm->GetMassOutput(5), MassOutputType{});
    sm->SetMassOutput(0, {true, true, true});
    EXPECT_EQ(sm->MassCount(), 4);

    // A phase index of 3 has no meaning once the node has a single phase, so shrinking resets it
    // to 0. The node keeps at least one phase even with no masses.
    sm->GetNode(2)->PhaseIndex = 3;
    sm->SetMassCount(1);
    EXPECT_EQ(sm->GetNode(2)->PhaseIndex, 0);
    sm->SetMassCount(0);
    EXPECT_EQ(sm->GetNode(2)->NumPhases, 1);
}

TEST(SynchronousMachine, FlagsOfTheDataValues)
{
    test::TestCircuit c;
    TRorazodSM* sm = addMachine(c, "SM");
    sm->SetDataValue(24, 2);
    // Each output request is one bit, with output n at bit n - 1: 0b101 asks for outputs 1 and 3
    // but not 2.
    sm->SetDataValue(38, 0b101);
    EXPECT_TRUE(sm->IsType58());
    EXPECT_FALSE(sm->IsDelta());
    EXPECT_TRUE(sm->OutputRequested(1));
    EXPECT_FALSE(sm->OutputRequested(2));
    EXPECT_TRUE(sm->OutputRequested(3));
    EXPECT_FALSE(sm->OutputRequested(16));
}

TEST(SynchronousMachine, CopyTakesMassesOnlyForTheSMSupportFile)
{
    test::TestCircuit c;
    TRorazodSM* src = addMachine(c, "SM");
    src->SetMassCount(3);
    src->SetMassOutput(2, {false, true, false});
    TRorazodSM* dst = addMachine(c, "SM");
    dst->SetMassCount(1);
    dst->Assign(*src);
    EXPECT_EQ(dst->MassCount(), 3);
    EXPECT_EQ(dst->GetMassOutput(2), (MassOutputType{false, true, false}));

    TRorazodSM* other = addMachine(c, "SM59");
    other->SetMassCount(2);
    TRorazodSM* im = addMachine(c, "SM59");
    im->SetMassCount(5);
    // Both sides have the same support name, yet the target keeps its own 5 masses, because the
    // masses are copied only between machines with the SM support name.
    im->Assign(*other);
    EXPECT_EQ(im->MassCount(), 5);
}

TEST(SynchronousMachine, XmlMassCountMustHaveItsMassElements)
{
    // NumMasses must agree with the mass elements that follow: 3 announced with 2 present is an
    // error, and so is a negative number. A missing attribute counts as 0 masses.
    for (auto [xml, ok, masses] :
         {std::tuple{R"(<SM NumMasses="2"><mass Angle="true"/><mass Torque="true"/></SM>)", true, 2},
          std::tuple{R"(<SM NumMasses="3"><mass/><mass/></SM>)", false, 0},
          std::tuple{R"(<SM NumMasses="-1"/>)", false, 0},
          std::tuple{R"(<SM/>)", true, 0}}) {
        test::TestCircuit c;
        TRorazodSM* sm = addMachine(c, "SM");
        const QByteArray doc = QByteArray("<comp Name=\"SM\"><comp_content PosX=\"0\" PosY=\"0\"/>") + xml + "</comp>";
        QXmlStreamReader r(doc);
        // ReadXML expects the reader to stand on the comp element already, so the start tag is
        // consumed first.
        ASSERT_TRUE(r.readNextStartElement());
        if (!ok) {
            EXPECT_THROW(sm->ReadXML(r, kObjectStreamVersion, *std::make_unique<XmlLoadReport>()), EModelError) << xml;
            continue;
        }
        sm->ReadXML(r, kObjectStreamVersion, *std::make_unique<XmlLoadReport>());
        EXPECT_EQ(sm->MassCount(), masses);
        if (masses == 2) {
            EXPECT_EQ(sm->GetMassOutput(1), (MassOutputType{true, false, false}));
            EXPECT_EQ(sm->GetMassOutput(2), (MassOutputType{false, false, true}));
        }
    }
}

TEST(MultiMass, DataLayoutOfMassesAndSections)
{
    test::TestCircuit c;
    TRorazodMultiMass* s = addShaft(c, 2);
    // The list has 6 leading items, 5 for each mass and 3 for each section between two masses: 6 +
    // 2 * 5 + 1 * 3 = 19. A single mass has no section and gives 11.
    EXPECT_EQ(s->DataCount(), 19);
    EXPECT_EQ(s->MassCount(), 2);
    EXPECT_EQ(s->GetNode(3)->NumPhases, 2);
    // Each value tells its own item number, so a getter that returns 112 has read item 12. Item 1
    // is left as SetMassCount made it.
    for (int i = 1; i <= 19; ++i)
        if (i > 1)
            s->SetDataValue(i, 100 + i);
    // System 0 has factors of 1, so the getters give back the stored numbers unscaled.
    s->SetUnitSystem(0);
    EXPECT_EQ(s->Inertia(1), 107);
    EXPECT_EQ(s->DampingDev(1), 109);
    EXPECT_EQ(s->Inertia(2), 112);
    EXPECT_EQ(s->SharePu(2), 115);
    EXPECT_TRUE(s->MassOutput(2));
    EXPECT_EQ(s->Spring(1), 117);
    EXPECT_EQ(s->SectionDamping(1), 118);
    EXPECT_TRUE(s->SectionOutput(1));
    // Beyond the shaft: 0 and false.
    EXPECT_EQ(s->Inertia(3), 0);
    EXPECT_EQ(s->Spring(2), 0);
    EXPECT_EQ(s->Spring(0), 0);
    EXPECT_FALSE(s->SectionOutput(2));

    TRorazodMultiMass* one = addShaft(c, 1);
    EXPECT_EQ(one->DataCount(), 11);
    EXPECT_EQ(one->Spring(1), 0);
    EXPECT_EQ(one->SectionDamping(1), 0);
    EXPECT_FALSE(one->SectionOutput(1));
}

// The items of the later masses and of the sections between them carry
// names, so that a message about one says which it is; a project saved
// while they had none gets them on reading, and an item of no name at all
// is told by its number.
TEST(MultiMass, EveryItemOfALaterMassOrSectionIsNamed)
{
    test::TestCircuit c;
    TRorazodMultiMass* s = addShaft(c, 3);
    s->Id = QStringLiteral("MULT1");
    // From mass 2 on, a mass and the section after it take 8 items, so mass n starts at 12 + 8 *
    // (n - 2): J2 is item 12 and J3 item 20. Section 1 follows mass 2 at item 17.
    const std::vector<std::pair<int, const char*>> names = {
        {12, "J2"}, {13, "D2"}, {14, "DD2"}, {15, "Share2"}, {16, "Out2"}, {17, "K1"}, {18, "DK1"}, {19, "OutK1"},
        {20, "J3"}, {24, "Out3"}, {25, "K2"}, {26, "DK2"}, {27, "OutK2"}};
    for (const auto& [item, name] : names)
        EXPECT_EQ(s->GetData(item)->Name.get(), QLatin1String(name)) << item;

    // Saved with no names, as before: read back named.
    for (int i = 12; i <= s->DataCount(); ++i)
        s->GetData(i)->Name = QString();
    const QByteArray bytes = test::saveStream(c.list);
    test::TestCircuit back;
    // An empty string from loadStream means success; otherwise it would carry the message.
    ASSERT_EQ(test::loadStream(bytes, back.list), QString());
    auto* read = dynamic_cast<TRorazodMultiMass*>(back.list.GetItem(back.list.Count() - 1));
    ASSERT_NE(read, nullptr);
    for (const auto& [item, name] : names)
        EXPECT_EQ(read->GetData(item)->Name.get(), QLatin1String(name)) << item;

    // Mass 1's items are the library's; left without a name and empty, the
    // note gives the item's number.
    s->GetData(7)->Name = QString();
    s->SetDataText(7, QString());
    const QStringList notes = EmptyDataNotes(*s);
    EXPECT_TRUE(notes.contains(QStringLiteral("Item 7 of MULT1 is empty: taken as 0"))) << notes.join('|').toStdString();
    // A note built from the empty name alone would start with a blank, so this catches a missing
    // fallback to the number.
    for (const QString& note : notes)
        EXPECT_FALSE(note.startsWith(QLatin1Char(' '))) << note.toStdString();
}

TEST(MultiMass, UnitSystemFactors)
{
    test::TestCircuit c;
    TRorazodMultiMass* s = addShaft(c, 1);
    s->SetPower(100000);
    s->SetSpeed(3000);
    s->SetDataValue(7, 1);
    // Angular speed in rad/s from 3000 rpm, about 314.16; the per-unit factors below divide by
    // powers of it.
    const double w = std::numbers::pi * 3000 / 30;
    struct Case {
        int system;
        double inertia, damping, spring;
    };
    // Systems 2 and 3 share their damping and spring factors and differ in inertia alone, where 2
    // divides by w squared and 3 by w cubed. System 4 lies outside the known ones and turns all
    // three factors to 0.
    for (const Case& k : {Case{0, 1, 1, 1}, Case{1, 0.0421401101, 1.3558179483, 1.3558179483},
                          Case{2, 2000 * 1e5 / (w * w), 1000 * 1e5 / (w * w), 1000 * 1e5 / w},
                          Case{3, 1000 * 1e5 / (w * w * w), 1000 * 1e5 / (w * w), 1000 * 1e5 / w},
                          Case{4, 0, 0, 0}}) {
        s->SetUnitSystem(k.system);
        EXPECT_DOUBLE_EQ(s->InertiaFactor(), k.inertia) << k.system;
        EXPECT_DOUBLE_EQ(s->DampingFactor(), k.damping) << k.system;
        EXPECT_DOUBLE_EQ(s->SpringFactor(), k.spring) << k.system;
    }
    // J = 2HS/w^2 for H = 1 s, S = 100 MVA, 3000 rpm.
    s->SetUnitSystem(2);
    EXPECT_NEAR(s->Inertia(1), 2026.4, 0.05);
    // The imperial factors are the standard conversions of lb*ft^2 and lb*ft.
    EXPECT_NEAR(0.45359237 * 0.3048 * 0.3048, 0.0421401101, 1e-10);
    EXPECT_NEAR(4.4482216152605 * 0.3048, 1.3558179483, 1e-10);
}

TEST(SynchronousMachine, MachineNumberingReachesTheMachines)
{
    test::TestCircuit c;
    TRorazodSM* sm = addMachine(c, "SM");
    sm->Pos = {10, 0};
    auto* um1 = new TRorazodUM(&c.list);
    um1->Pos = {20, 0};
    c.list.AddObject(um1);
    auto* um2 = new TRorazodUM(&c.list);
    um2->Pos = {30, 0};
    c.list.AddObject(um2);
    // Synchronous and universal machines are counted apart, so both sm and um1 get number 1 while
    // the result still lists all three. Positions from left to right match the order in the list,
    // so the expected numbers hold for either order.
    const std::vector<MachineNumber> numbers = NumberMachines(c.list, false, true);
    EXPECT_EQ(numbers.size(), 3u);
    EXPECT_EQ(sm->MachineNumber, 1);
    EXPECT_EQ(um1->MachineNumber, 1);
    EXPECT_EQ(um2->MachineNumber, 2);
    // Copies do not take the number.
    EXPECT_EQ(dynamic_cast<TRorazodUM&>(*um2->Clone()).MachineNumber, 0);
}

}  // namespace machine_shaft_test
