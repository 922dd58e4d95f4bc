/*
 * Tests the XML form of a circuit's object list: what is written, what reads back, and how the
 * reader treats missing, unknown, damaged or oversized input. The fixture builds a two-entry
 * component library on disk and opens it as the shared library, which must happen before
 * components are placed or read. Many tests place objects in one circuit, write them as XML and
 * read that into a second circuit; others feed hand-written XML. Reading returns a report and puts
 * messages in the circuit's ui, so a test can check both.
 */
#include "CircuitFixture.h"

#include "model/ComponentLibrary.h"
#include "model/Connections.h"
#include "model/Groups.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/Template.h"
#include "tests/support/TestFiles.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

namespace object_xml_test {

using namespace rz;
using namespace testsupport;

namespace {

QString qs(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

// Builds the bytes of a support file in memory: two nodes at x -20 and 20 and, on request, two
// data. R gets the default 1 and L none, which later reads as "0"; tests lean on these values to
// tell support-file data from stored data.
QByteArray supportImage(uint8_t kind, bool withData)
{
    TTemplate t;
    t.Kind = kind;
    t.Standard = 1;
    if (withData) {
        SUPData r;
        r.Name.setText("R");
        r.Units.setText("Ohm");
        r.Default = 1;
        t.SetData(1, r);
        SUPData l;
        l.Name.setText("L");
        l.Units.setText("mH");
        t.SetData(2, l);
    }
    SUPNode from;
    from.Name.setText("From");
    from.NumPhases = 1;
    from.PosX = -20;
    t.SetNode(1, from);
    // The copy brings the phase count along; name and x position are then overwritten.
    SUPNode to = from;
    to.Name.setText("To");
    to.PosX = 20;
    t.SetNode(2, to);
    return t.SaveToData();
}

class ObjectXml : public ::testing::Test {
protected:
    // Runs before each test, in a folder of its own. The archive has to be saved before it is
    // opened as the library, and a failed open is fatal for the set-up, so the test body is then
    // skipped.
    void SetUp() override
    {
        const QString lib = qs(dir / "Rorazod.scl");
        auto a = ZipArchive::createEmpty(lib);
        a->setData(a->add("RLC.sup"), supportImage(0, true));
        a->setData(a->add("GROUP.sup"), supportImage(38, false));
        a->saveToFile(lib);
        ASSERT_TRUE(OpenComponentLibrary(lib));
    }
    // The library outlives the fixture object, so it is closed here, before the folder member is
    // destroyed, and its file name is cleared so that the next test starts without it.
    void TearDown() override
    {
        ComponentLibrary().Close();
        ComponentLibrary().ClearFileName();
    }

    // Creates an object, loads its support file at (300, 400) and hands the released pointer to
    // the list. The cast is unchecked, so cls must be a class built on TRorazodComp, as Comp and
    // Group are here.
    static TRorazodComp* place(TRorazodObjectList& list, const char* sup, ObjClass cls)
    {
        std::unique_ptr<TRorazodObject> o = CreateObject(cls, &list);
        auto* c = static_cast<TRorazodComp*>(o.release());
        c->LoadSupport(QString::fromLatin1(sup), QPoint(300, 400), false, true);
        list.AddObject(c);
        return c;
    }

    // The list writer adds the object elements; the document and the circuit root around them are
    // written here.
    static QByteArray toXml(const TRorazodObjectList& list)
    {
        QByteArray xml;
        QXmlStreamWriter w(&xml);
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("circuit"));
        WriteObjectListXml(list, w);
        w.writeEndElement();
        w.writeEndDocument();
        return xml;
    }

    // Moves the reader onto the root element first, because the list reader goes on from there to
    // the root's children. Messages land in c.ui and the details in the returned report.
    static XmlLoadReport fromXml(test::TestCircuit& c, const QByteArray& xml)
    {
        QXmlStreamReader r(xml);
        EXPECT_TRUE(r.readNextStartElement());
        return ReadObjectListXmlReported(c.ui, c.list, r, kObjectStreamVersion, nullptr);
    }

    TempDir dir;
};

} // namespace

TEST_F(ObjectXml, WrittenCircuitIsWellFormedAndReadsBack)
{
    test::TestCircuit c;
    TRorazodComp* r = place(c.list, "RLC.sup", ObjClass::Comp);
    r->Id = "R1";
    r->Caption = "load";
    r->CapAngl = 90;
    r->SetDataText(1, "5");
    r->GetNode(1)->DeckName = "BUS1";
    r->GetNode(1)->UserNamed = true;
    r->Comment = "a <resistor> & more";
    r->Help = "line 1\r\nline 2";
    r->DataString = "A\r\nB";
    r->Nonlinear = true;
    r->Nonlin.SetValueCount(4);
    r->Nonlin.SetValueText(1, "1");
    r->Nonlin.SetValueText(2, "2");
    r->Nonlin.SetValueText(3, "3");
    r->Nonlin.SetValueText(4, "4.5");
    auto* w = new TRorazodConn(&c.list);
    w->End1 = {10, 20};
    w->End2 = {30, 20};
    w->NumPhases = 3;
    w->kV = 22.5f;
    w->Color = 0xFF;
    c.list.AddObject(w);
    auto* g = static_cast<TRorazodGroup*>(place(c.list, "GROUP.sup", ObjClass::Group));
    g->Id = "G";
    place(g->Members, "RLC.sup", ObjClass::Comp)->Id = "M";
    // These two are written as unknown elements. Reading passes over them without counting them as
    // left out or failed, so of five objects three come back.
    c.list.AddObject(new TRorazodKeptObject(ObjClass::Text, &c.list));
    c.list.AddObject(new TRorazodKeptObject(ObjClass::Shape, &c.list));

    const QByteArray xml = toXml(c.list);
    writeFile(dir / "c.xml", xml.toStdString());
    std::string out;
    // An outside parser checks the well-formedness, since the program's own reader might accept
    // what its own writer got wrong.
    EXPECT_EQ(runCommand({"xmllint", "--noout", (dir / "c.xml").string()}, &out), 0) << out;
    EXPECT_EQ(xml.count("<unknown"), 2);

    test::TestCircuit d;
    const XmlLoadReport rep = fromXml(d, xml);
    EXPECT_TRUE(rep.LeftOut.isEmpty());
    EXPECT_EQ(rep.FailedElements, 0);
    ASSERT_EQ(d.list.Count(), 3);
    auto* r2 = dynamic_cast<TRorazodComp*>(d.list.GetItem(0));
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r2->SupportName.get(), "RLC");
    EXPECT_EQ(r2->Id, "R1");
    EXPECT_EQ(r2->Caption.get(), "load");
    EXPECT_EQ(r2->CapAngl, 90);
    EXPECT_EQ(r2->Pos, QPoint(300, 400));
    EXPECT_EQ(r2->GetDataText(1), "5");
    EXPECT_EQ(r2->GetNode(1)->DeckName, "BUS1");
    EXPECT_TRUE(r2->GetNode(1)->UserNamed);
    EXPECT_EQ(r2->Comment, r->Comment);
    // Only the data string gets its carriage returns back (XML keeps line feeds).
    EXPECT_EQ(r2->Help, "line 1\nline 2");
    EXPECT_EQ(r2->DataString, "A\r\nB");
    ASSERT_TRUE(r2->Nonlinear);
    EXPECT_EQ(r2->Nonlin.GetValueText(4), "4.5");
    auto* w2 = dynamic_cast<TRorazodConn*>(d.list.GetItem(1));
    ASSERT_NE(w2, nullptr);
    EXPECT_EQ(w2->End2, QPoint(30, 20));
    EXPECT_EQ(w2->NumPhases, 3);
    EXPECT_FLOAT_EQ(w2->kV, 22.5f);
    EXPECT_EQ(w2->Color, 0xFFu);
    auto* g2 = dynamic_cast<TRorazodGroup*>(d.list.GetItem(2));
    ASSERT_NE(g2, nullptr);
    ASSERT_EQ(g2->MemberCount(), 1);
    EXPECT_EQ(static_cast<TRorazodComp*>(g2->GetMember(0))->Id, "M");
    EXPECT_EQ(g2->GetMember(0)->ParentGroup(), g2);
}

TEST_F(ObjectXml, ComponentsOfOneKindShareTheirRepeatedTexts)
{
    test::TestCircuit c;
    place(c.list, "RLC.sup", ObjClass::Comp)->Id = "R1";
    place(c.list, "RLC.sup", ObjClass::Comp)->Id = "R2";
    test::TestCircuit d;
    fromXml(d, toXml(c.list));
    ASSERT_EQ(d.list.Count(), 2);
    auto* a = dynamic_cast<TRorazodComp*>(d.list.GetItem(0));
    auto* b = dynamic_cast<TRorazodComp*>(d.list.GetItem(1));
    ASSERT_TRUE(a && b);
    // SharesWith tells one shared text from two equal ones. The later change of one unit shows
    // that sharing does not tie the components together.
    EXPECT_TRUE(a->SupportName.SharesWith(b->SupportName));
    for (int n = 1; n <= 2; ++n) {
        EXPECT_TRUE(a->GetData(n)->Name.SharesWith(b->GetData(n)->Name)) << n;
        EXPECT_TRUE(a->GetNode(n)->Name.SharesWith(b->GetNode(n)->Name)) << n;
    }
    EXPECT_TRUE(a->GetData(1)->Unit.SharesWith(b->GetData(1)->Unit));
    a->GetData(1)->Unit = QStringLiteral("kOhm");
    EXPECT_EQ(b->GetData(1)->Unit.get(), "Ohm");
    EXPECT_EQ(a->Id, "R1");
    EXPECT_EQ(b->Id, "R2");
}

TEST_F(ObjectXml, NodePhaseLettersReadBack)
{
    test::TestCircuit c;
    TRorazodComp* r = place(c.list, "RLC.sup", ObjClass::Comp);
    TNode* n = r->GetNode(1);
    n->DeckName = "BUS";
    n->NumPhases = 3;
    n->PhaseIndex = 1;
    // Two bits per phase, the first phase lowest: 3 + 4 + 32 = 39 stores the letters 3, 1, 2, or
    // C, A, B. Phase 1 therefore takes C, and BUS becomes BUSC below.
    n->PhaseOrder = 3 | (1 << 2) | (2 << 4);
    const QByteArray xml = toXml(c.list);
    test::TestCircuit d;
    fromXml(d, xml);
    auto* r2 = dynamic_cast<TRorazodComp*>(d.list.GetItem(0));
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r2->GetNode(1)->PhaseIndex, 1);
    EXPECT_EQ(r2->GetNode(1)->PhaseOrder, n->PhaseOrder);
    EXPECT_EQ(r2->GetNodeName(1, 1, false), "BUSC");
    // A node without phase letters writes neither attribute.
    EXPECT_EQ(xml.count("PhaseIndex="), 1);
}

TEST_F(ObjectXml, MissingAttributesTakeTheirDefaultsAndLeftOutComponentsAreNamed)
{
    // Of the seven elements five come through: NOPE is not in the library and is named in the
    // report, and future-object is dropped without being named. The lower-case rlc and the
    // upper-case DATA still match, so letter case does not count there.
    const QByteArray xml = R"(<circuit>
  <conn Caption="bare"/>
  <conn Caption="c"><conn_content/></conn>
  <comp Name="NOPE"><comp_content PosX="1"/></comp>
  <comp Name="rlc" Id="R2"><comp_content PosY="abc"><node Name="From" Value="N1"/><DATA Name="R" Value="7"/></comp_content></comp>
  <future-object Caption="x"><inner/></future-object>
  <comp Name="RLC" Hidden="1"><comp_content Protected="true"/></comp>
  <comp Name="RLC"><comp_content Protected="true" PosX="5"><data Name="R" Value="9"/></comp_content></comp>
</circuit>)";
    test::TestCircuit c;
    const XmlLoadReport rep = fromXml(c, xml);
    EXPECT_EQ(rep.LeftOut, QStringList({"NOPE"}));
    ASSERT_EQ(c.ui.messages().size(), 1);
    EXPECT_TRUE(c.ui.messages()[0].contains("NOPE"));
    ASSERT_EQ(c.list.Count(), 5);

    // Without a content element the ends stay at (0, 0); an empty one, as in the next connection,
    // is read and its missing positions become 2500.
    auto* bare = static_cast<TRorazodConn*>(c.list.GetItem(0));
    EXPECT_EQ(bare->Caption.get(), "bare");
    EXPECT_EQ(bare->CapPos, QPoint(-10, -10));
    EXPECT_EQ(bare->End1, QPoint(0, 0));
    auto* w = static_cast<TRorazodConn*>(c.list.GetItem(1));
    EXPECT_EQ(w->End1, QPoint(2500, 2500));
    EXPECT_EQ(w->End2, QPoint(2500, 2500));
    EXPECT_EQ(w->NumPhases, 1);
    EXPECT_EQ(w->Color, 0u);
    EXPECT_FALSE(w->IsHidden());

    auto* r = static_cast<TRorazodComp*>(c.list.GetItem(2));
    EXPECT_EQ(r->SupportName.get(), "RLC");
    // PosX is absent and PosY is not a number; both come out as 2500.
    EXPECT_EQ(r->Pos, QPoint(2500, 2500));
    EXPECT_TRUE(r->Standard);
    EXPECT_EQ(r->GetNode(1)->DeckName, "N1");
    EXPECT_EQ(r->GetNode(1)->Position, QPoint(-20, 0));  // from the support file
    EXPECT_EQ(r->GetDataText(1), "7");
    EXPECT_EQ(r->GetDataText(2), "0");

    // A protected component takes its place from the file, its data never:
    // they stay the support file's.
    for (int i : {3, 4}) {
        auto* p = static_cast<TRorazodComp*>(c.list.GetItem(i));
        EXPECT_TRUE(p->Protected);
        // The last component's data in the file says 9, yet the support file's default 1 stands.
        // Its PosX of 5 is taken, while its missing PosY and the other component's whole position
        // become 2500.
        EXPECT_EQ(p->GetDataText(1), "1") << i;
        EXPECT_EQ(p->Pos, QPoint(i == 4 ? 5 : 2500, 2500)) << i;
    }
    EXPECT_EQ(static_cast<TRorazodComp*>(c.list.GetItem(3))->Hidden.get().Text, "1");
}

// Protected components keep their places and node names through a file,
// so that they neither pile up on one spot nor join each other's nodes;
// their data stay out of the file.
TEST_F(ObjectXml, ProtectedComponentsKeepTheirPlacesAndNodes)
{
    test::TestCircuit c;
    for (int k = 0; k < 3; ++k) {
        TRorazodComp* r = place(c.list, "RLC.sup", ObjClass::Comp);
        // Three different places, none of them the default, so that a position lost on the way is
        // noticed.
        r->Pos = QPoint(100 + 200 * k, 300);
        r->Angle = 90;
        r->SetDataValue(1, 42);
        r->GetNode(1)->DeckName = QStringLiteral("P%1").arg(k);
        r->GetNode(1)->UserNamed = true;
        r->Protected = true;
    }
    const QByteArray xml = toXml(c.list);
    // This searches the raw text, so the digits 42 must not occur in a place, angle or name used
    // here.
    EXPECT_FALSE(xml.contains("42")) << xml.toStdString();
    test::TestCircuit d;
    fromXml(d, xml);
    ASSERT_EQ(d.list.Count(), 3);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const auto* r = static_cast<const TRorazodComp*>(d.list.GetItem(k));
        EXPECT_TRUE(r->Protected);
        EXPECT_EQ(r->Pos, QPoint(100 + 200 * k, 300));
        EXPECT_EQ(r->Angle, 90);
        EXPECT_EQ(r->GetNode(1)->DeckName, QStringLiteral("P%1").arg(k));
        EXPECT_TRUE(r->GetNode(1)->UserNamed);
        EXPECT_NE(r->GetDataValue(1), 42.0);
    }
}

// A three-phase node whose name has six characters would lose its phase
// letters in the deck: the load says so, naming the component.
TEST_F(ObjectXml, SixCharacterNamesOfSeveralPhasesAreReported)
{
    // A deck name has 6 characters, phase letter included. BUS6CH fills them, so node 1 is
    // reported; BUS5C leaves one free, so node 2 with the same phases is not.
    const QByteArray xml = R"(<circuit>
  <comp Name="RLC" Id="R3"><comp_content NumPhases="3"><node Name="From" Value="BUS6CH" UserNamed="true" NumPhases="3" PhaseIndex="1"/><node Name="To" Value="BUS5C" NumPhases="3" PhaseIndex="1"/></comp_content></comp>
</circuit>)";
    test::TestCircuit c;
    const XmlLoadReport rep = fromXml(c, xml);
    ASSERT_EQ(rep.NoPhaseLetter.size(), 1) << rep.NoPhaseLetter.join(u'|').toStdString();
    EXPECT_TRUE(rep.NoPhaseLetter[0].contains("node 1")) << rep.NoPhaseLetter[0].toStdString();
    EXPECT_TRUE(rep.NoPhaseLetter[0].contains("BUS6CH")) << rep.NoPhaseLetter[0].toStdString();
    ASSERT_EQ(c.ui.messages().size(), 1);
    EXPECT_TRUE(c.ui.messages()[0].contains("no room for the phase letter")) << c.ui.messages()[0].toStdString();
}

TEST_F(ObjectXml, HiddenBoundToAVariableIsWrittenAsItsState)
{
    // The variable gets its value before the object is bound to it. The file receives the state
    // that value yields, true for 1, and reading gives back a plain number, so the link to HV is
    // not kept.
    for (auto [value, hidden] : {std::pair{"0", false}, {"1", true}}) {
        test::TestCircuit c;
        c.setVariables(QStringLiteral("HV=%1\n").arg(QLatin1String(value)));
        TRorazodComp* r = place(c.list, "RLC.sup", ObjClass::Comp);
        r->HiddenFromControls(false, QStringLiteral("HV"));
        const QByteArray xml = toXml(c.list);
        EXPECT_EQ(xml.contains("Hidden=\"true\""), hidden) << value;
        test::TestCircuit d;
        fromXml(d, xml);
        ASSERT_EQ(d.list.Count(), 1);
        EXPECT_EQ(d.list.GetItem(0)->Hidden.get().Kind, TValue::vkNumber);
        EXPECT_EQ(d.list.GetItem(0)->Hidden.get().Text, hidden ? "1" : "0");
    }
}

TEST_F(ObjectXml, ElementThatFailsIsReportedAndReadingGoesOn)
{
    // A characteristic point that is neither number, Variable nor expression.
    const QByteArray xml = R"(<circuit>
  <comp Name="RLC" Id="bad"><comp_content><nonlin><point X="1" Y="(("/></nonlin></comp_content></comp>
  <conn><conn_content Pos1X="1"/></conn>
</circuit>)";
    test::TestCircuit c;
    const XmlLoadReport rep = fromXml(c, xml);
    // The failure sits deep inside the first component, yet that component stays in the list with
    // its Id, and reading resumes at the connection after it.
    EXPECT_EQ(rep.FailedElements, 1);
    ASSERT_EQ(c.list.Count(), 2);
    EXPECT_EQ(static_cast<TRorazodComp*>(c.list.GetItem(0))->Id, "bad");
    // The message names the element and what its reading raised.
    ASSERT_EQ(rep.FailedWhy.size(), 1);
    EXPECT_TRUE(rep.FailedWhy[0].startsWith(R"(<comp Name="RLC" Id="bad">: )")) << rep.FailedWhy[0].toStdString();
    EXPECT_TRUE(c.ui.messages().contains("Error reading XML file\n" + rep.FailedWhy[0]));
    EXPECT_EQ(static_cast<TRorazodConn*>(c.list.GetItem(1))->End1.x(), 1);
}

TEST_F(ObjectXml, GroupsNestedTooDeepAreRefusedNotRecursed)
{
    auto nested = [](int depth) {
        QByteArray xml = "<circuit>";
        for (int k = 0; k < depth; ++k)
            xml += "<comp Name=\"GROUP\"><objects>";
        for (int k = 0; k < depth; ++k)
            xml += "</objects></comp>";
        return xml + "</circuit>";
    };
    auto depthOf = [](const TRorazodObjectList& list) {
        int d = 0;
        // Follows the first member at each level and stops at an empty list or a non-group, so a
        // group holding one empty group counts 2.
        for (const TRorazodObjectList* l = &list; l->Count() > 0;) {
            auto* g = dynamic_cast<TRorazodGroup*>(l->GetItem(0));
            if (!g)
                break;
            ++d;
            l = &g->Members;
        }
        return d;
    };
    test::TestCircuit fine;
    fromXml(fine, nested(kMaxGroupNesting));
    EXPECT_EQ(depthOf(fine.list), kMaxGroupNesting);
    EXPECT_TRUE(fine.ui.messages().isEmpty());
    // One level deeper the group still stands, but its members are refused.
    test::TestCircuit deep;
    // Four times the limit still gives one message: the descent ends at the first refused level,
    // so the groups below it add no reports of their own.
    fromXml(deep, nested(kMaxGroupNesting * 4));
    EXPECT_EQ(depthOf(deep.list), kMaxGroupNesting + 1);
    ASSERT_EQ(deep.ui.messages().size(), 1);
    EXPECT_TRUE(deep.ui.messages()[0].startsWith("Error reading XML file\n<comp Name=\"GROUP\">: "));
    EXPECT_TRUE(deep.ui.messages()[0].endsWith(QStringLiteral("Groups are nested deeper than %1 levels").arg(kMaxGroupNesting)))
        << deep.ui.messages()[0].toStdString();
}

TEST_F(ObjectXml, IntegerAttributesBeyondTheirFieldsTakeTheirDefaultsAndAreNamed)
{
    // Several values sit on or just past a limit: -32769 and 256 are one step too far, 65535 and
    // 255 are still taken, and 3000000000 exceeds a signed 32-bit number. Color -1 is accepted as
    // 0xFFFFFFFF and so is not in the report.
    const QByteArray xml = R"(<circuit>
  <comp Name="RLC" Id="R" CapAngl="-32769"><comp_content NumPhases="256" Angle="65535" PosX="3000000000" PosY="-7" Icon="vector">
    <node Name="From" NumPhases="256" Kind="255" Ground="-1"/>
    <icon ExtPX="5"><icon_shape PenWidth="256" Tag="9"/></icon>
  </comp_content></comp>
  <conn><conn_content NumPhases="300" PhaseOffs="2" Color="-1"/></conn>
</circuit>)";
    test::TestCircuit c;
    const XmlLoadReport rep = fromXml(c, xml);
    // The order is not that of the XML: PosX precedes NumPhases although written after it. A line
    // leads from the component down to the node or icon part, so equal attributes can be told
    // apart.
    EXPECT_EQ(rep.OutOfRange.join('\n').toStdString(), R"(comp RLC (R): CapAngl="-32769"
comp RLC (R): PosX="3000000000"
comp RLC (R): NumPhases="256"
comp RLC (R) node 1: NumPhases="256"
comp RLC (R) node 1: Ground="-1"
comp RLC (R) icon icon_shape 1: PenWidth="256"
conn: NumPhases="300")");
    ASSERT_EQ(c.ui.messages().size(), 1);
    EXPECT_TRUE(c.ui.messages()[0].startsWith("These attributes were out of range and took their defaults:\n"));
    EXPECT_TRUE(c.ui.messages()[0].contains(R"(conn: NumPhases="300")"));
    ASSERT_EQ(c.list.Count(), 2);
    auto* r = static_cast<TRorazodComp*>(c.list.GetItem(0));
    EXPECT_EQ(r->CapAngl, 0);
    EXPECT_EQ(r->NumPhases, 1);
    EXPECT_EQ(r->Angle, 65535);
    EXPECT_EQ(r->Pos, QPoint(2500, -7));
    EXPECT_EQ(r->GetNode(1)->NumPhases, 1);
    EXPECT_EQ(r->GetNode(1)->Kind, 255);
    EXPECT_EQ(r->GetNode(1)->Ground, 0);
    EXPECT_EQ(r->Image.Icon().ExtPX, 5);
    ASSERT_EQ(r->Image.Icon().Elements.Count(), 1);
    const auto* sh = dynamic_cast<const TIconShape*>(r->Image.Icon().Elements.GetItem(0));
    ASSERT_TRUE(sh);
    // The bad width falls back to 1 without costing the element its other attributes; Tag is still
    // 9.
    EXPECT_EQ(sh->PenWidth, 1);
    EXPECT_EQ(sh->Tag, 9);
    auto* w = static_cast<TRorazodConn*>(c.list.GetItem(1));
    EXPECT_EQ(w->NumPhases, 1);
    EXPECT_EQ(w->PhaseOffs, 2);
    EXPECT_EQ(w->Color, 0xFFFFFFFFu);
}

// A node holds 6 characters of its name: a longer one is cut and named in
// the report, and two user names that differ but are one when cut (a
// resistor between LONGNAME1 and LONGNAME2 would be shorted) are refused.
TEST_F(ObjectXml, NodeNamesLongerThanSixAreCutAndNamesJoinedByTheCutRefused)
{
    // The four values go into one arg() call, which fills the markers in a single pass; %4 occurs
    // twice and is empty for names not marked as a user's.
    auto resistor = [](const char* id, const char* from, const char* to, bool userNamed = true) {
        const QString named = userNamed ? QStringLiteral(" UserNamed=\"true\"") : QString();
        return QStringLiteral(R"(<comp Name="RLC" Id="%1"><comp_content><node Name="From" Value="%2"%4/>)"
                              R"(<node Name="To" Value="%3"%4/></comp_content></comp>)")
            .arg(QLatin1String(id), QLatin1String(from), QLatin1String(to), named);
    };
    auto circuit = [](const QString& inner) { return ("<circuit>" + inner + "</circuit>").toUtf8(); };
    auto inGroup = [](const QString& inner) {
        return QStringLiteral(R"(<comp Name="GROUP" Id="G"><comp_content/><objects>)") + inner +
               QStringLiteral("</objects></comp>");
    };

    // Cut alone: read, named in the report and in the load's one message.
    {
        test::TestCircuit c;
        const XmlLoadReport rep = fromXml(c, circuit(resistor("R1", "LONGNAME1", "BUS")));
        // Node 2 is not listed, as BUS is short enough. The report and the ui show the name as
        // written, while the node holds the cut one.
        EXPECT_EQ(rep.CutNodeNames, QStringList({R"(comp RLC (R1) node 1: Value="LONGNAME1")"}));
        ASSERT_EQ(c.list.Count(), 1);
        EXPECT_EQ(static_cast<TRorazodComp*>(c.list.GetItem(0))->GetNode(1)->DeckName, "LONGNA");
        ASSERT_EQ(c.ui.messages().size(), 1);
        EXPECT_EQ(c.ui.messages()[0], "These node names were longer than 6 characters and were cut:\n"
                                      R"(comp RLC (R1) node 1: Value="LONGNAME1")");
    }

    // Joining is judged on the cut names without regard to case: LONGNAME1 and LONGNAME2 both
    // become LONGNA. Names equal in full, case aside, are let through, and so is a clash in which
    // one name is not a user's. Rows with null names have to read without an exception.
    const struct {
        const char* what;
        QString objects;
        const char* first;   // the two names the refusal names; null: read
        const char* second;
    } table[] = {
        {"one resistor shorted", resistor("R1", "LONGNAME1", "LONGNAME2"), "LONGNAME1", "LONGNAME2"},
        {"a cut name meets a six-character one", resistor("R1", "LONGNA", "x") + resistor("R2", "LONGNAME1", "y"),
         "LONGNA", "LONGNAME1"},
        {"letter case tells no names apart", resistor("R1", "longname1", "x") + resistor("R2", "LONGNAME2", "y"),
         "longname1", "LONGNAME2"},
        {"across group levels", resistor("R1", "LONGNAME1", "x") + inGroup(resistor("M", "LONGNAME2", "y")),
         "LONGNAME1", "LONGNAME2"},
        {"the same name twice joins as written", resistor("R1", "LONGNAME1", "x") + resistor("R2", "LongName1", "y"),
         nullptr, nullptr},
        {"names the compiler replaces join nothing",
         resistor("R1", "LONGNAME1", "x") + resistor("R2", "LONGNAME2", "y", false), nullptr, nullptr},
    };
    for (const auto& row : table) {
        test::TestCircuit c;
        QXmlStreamReader r(circuit(row.objects));
        ASSERT_TRUE(r.readNextStartElement());
        if (!row.first) {
            EXPECT_NO_THROW(ReadObjectListXmlReported(c.ui, c.list, r, kObjectStreamVersion, nullptr)) << row.what;
            continue;
        }
        // This refusal leaves the reported reader as an exception, unlike the failed elements of
        // other tests, which end up in its report. ADD_FAILURE catches a circuit that was read
        // after all.
        try {
            ReadObjectListXmlReported(c.ui, c.list, r, kObjectStreamVersion, nullptr);
            ADD_FAILURE() << row.what << ": read";
        } catch (const EModelError& e) {
            const QString message = e.message();
            // The refusal has to quote both names in full as the file has them, since the cut
            // forms would look alike.
            EXPECT_TRUE(message.contains(QStringLiteral("\"%1\"").arg(QLatin1String(row.first))) &&
                        message.contains(QStringLiteral("\"%1\"").arg(QLatin1String(row.second))))
                << row.what << ": " << message.toStdString();
        }
    }
}

}  // namespace object_xml_test
