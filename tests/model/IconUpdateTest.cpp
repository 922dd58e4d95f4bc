// Icons that follow the data: visible tags, node enables, texts and colours
// per class and support name, always from the component's own circuit.
#include "CircuitFixture.h"

#include "model/ComponentLibrary.h"
#include "model/Template.h"
#include "model/components/ADD.h"
#include "model/components/Branch.h"
#include "model/components/DiodeN.h"
#include "model/components/LinePI.h"
#include "model/components/LoadFlow.h"
#include "model/components/SatTrafo.h"
#include "model/components/Source.h"
#include "model/components/StatSyst.h"
#include "model/components/Switch.h"
#include "model/components/TACS.h"
#include "model/components/TorvaneI.h"
#include "model/components/UM.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <set>

namespace rz {
namespace icon_update_test {
namespace {

// A vector icon of shapes with tags 0..top, all hidden, and `texts` text
// elements after them.
void tagIcon(TRorazodComp& c, int top, int texts = 0)
{
    c.Image.EditIcon().SetVectorMode(true);
    c.Image.EditIcon().Elements.Clear();
    // Element t gets tag t, so the tests can use index and tag for each other. The texts begin at
    // position top + 2, counted from 1. A top of -1 adds no shape, which puts the first text at
    // position 1.
    for (int t = 0; t <= top; ++t) {
        auto s = std::make_unique<TIconShape>();
        s->Tag = uint8_t(t);
        s->Visible = false;
        c.Image.EditIcon().Elements.Add(std::move(s));
    }
    for (int i = 0; i < texts; ++i)
        c.Image.EditIcon().Elements.Add(std::make_unique<TIconText>());
}

// Texts are left out because tagIcon does not hide them, and their tags would mix with those of
// the shapes. Several visible shapes with one tag count once.
std::set<int> shown(const TRorazodComp& c)
{
    std::set<int> out;
    for (int i = 0; i < c.Image.Icon().Elements.Count(); ++i) {
        const TIconElement* e = c.Image.Icon().Elements.GetItem(i);
        if (e->Visible && e->type() == TIconElement::Type::Shape)
            out.insert(e->Tag);
    }
    return out;
}

std::set<int> enabledNodes(const TRorazodComp& c)
{
    std::set<int> out;
    for (int n = 1; n <= c.NodeCount(); ++n)
        if (c.GetNode(n)->Enabled)
            out.insert(n);
    return out;
}

// Joins the icon, the enable, name and phase count of each node, and the caption, so that one
// comparison shows whether a repeated UpdateIcon changed anything. Node positions are not part of
// it.
QByteArray iconBytes(const TRorazodComp& c)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    c.Image.Icon().SaveToStream(b);
    QByteArray out = b.data();
    for (int n = 1; n <= c.NodeCount(); ++n)
        out += QByteArray::number(c.GetNode(n)->Enabled) + c.GetNode(n)->Name.get().toUtf8() +
               QByteArray::number(c.GetNode(n)->NumPhases);
    return out + c.Caption.get().toUtf8();
}

struct Row {
    const char* name;
    std::vector<QString> data;  // numbers or variable names
    std::set<int> tags;
};

// Each row gets a new component, so no state passes between rows. The tags are checked after the
// first UpdateIcon, and a second one with the same data must change nothing. Data items that a row
// does not list keep the values they have after construction.
template <class C>
void runRows(test::TestCircuit& circuit, const std::vector<Row>& rows, int top)
{
    for (const Row& r : rows) {
        C c(&circuit.list);
        c.SupportName = r.name;
        c.SetNodeCount(4);
        tagIcon(c, top);
        for (size_t i = 0; i < r.data.size(); ++i)
            c.SetDataTextQuiet(int(i) + 1, r.data[i]);
        c.UpdateIcon();
        EXPECT_EQ(shown(c), r.tags) << r.name << " " << r.data.size();
        const QByteArray once = iconBytes(c);
        c.UpdateIcon();
        EXPECT_EQ(iconBytes(c), once) << r.name;
    }
}

class IconUpdate : public ::testing::Test {
protected:
    test::TestCircuit c;
    void SetUp() override
    {
        // With IntegerDT off, Tmax is the end of the case in seconds, the limit that switch times
        // are compared with. The fixture is built anew for each test, so a test may change the
        // header freely.
        c.header.IntegerDT = false;
        c.header.Tmax = 0.05;
        c.setVariables(QStringLiteral("CX = 1e-6\n"));
    }
};

TEST_F(IconUpdate, BranchPatterns)
{
    // The tag tells which elements are present. In the RLC rows 1 means all three, 2 R and L, 4 L
    // and C, 5 only R and 7 only C; three-phase rows list R, L and C phase by phase. A value of
    // 1e-13 counts as zero and shows nothing. In the PQU rows 1 and 2 stand for one value each and
    // 3 for both.
    runRows<TRorazodBranch>(c,
                            {
                                {"RLC", {"0", "1e-3", "CX"}, {4}},
                                {"RLC", {"1", "1", "1"}, {1}},
                                {"RLC", {"1", "0", "0"}, {5}},
                                {"RLC", {"1e-13", "0", "0"}, {}},
                                {"RLC_PHASOR", {"0", "0", "2"}, {7}},
                                {"IND_RP", {"0", "0"}, {}},
                                {"IND_RP", {"0", "5"}, {1}},
                                {"CAP_RS", {"0", "5"}, {2}},
                                {"CAP_RS", {"0", "0"}, {1}},
                                {"PQU", {"1", "0"}, {1}},
                                {"PQU", {"0", "1"}, {2}},
                                {"PQU_PHASOR", {"1", "1"}, {3}},
                                {"PQU", {"0", "0"}, {}},
                                // Phase C lacks the capacitor: the patterns differ.
                                {"RLC3", {"1", "1", "1", "1", "1", "1", "1", "1", "0"}, {1}},
                                {"RLCY3", {"1", "1", "0", "1", "1", "0", "1", "1", "0"}, {2}},
                                {"RLCD3", {"0", "0", "1", "0", "0", "1", "0", "0", "1"}, {7}},
                            },
                            8);
}

TEST_F(IconUpdate, TimeSwitchFollowsTheCaseEndTime)
{
    // The case ends at 0.05 s, so 0.01 lies inside it and 1000 outside. In these rows a negative
    // first time shows tag 4 and any other tag 5. In the third row 0.03 has no effect although it
    // lies before the end, since the time in item 2 does not.
    runRows<TRorazodSwitch>(c,
                            {
                                {"TSWITCH", {"0.01", "1000"}, {5, 6, 8}},
                                {"TSWITCH", {"-1", "0.02"}, {4, 6, 7}},
                                {"TSWITCH", {"-1", "1000", "0", "0.03"}, {4}},
                                {"TSWITCH", {"1", "0.02", "0", "0.03"}, {5, 6, 7, 8}},
                            },
                            9);
    c.header.Tmax = 0.005;
    runRows<TRorazodSwitch>(c, {{"TSWITCH", {"0.01", "1000"}, {5}}}, 9);
    // Ten periods of 50 Hz: 0.2 s.
    c.header.IntegerDT = true;
    // With IntegerDT on and a whole DeltaT, Tmax counts periods: 10 / 50 Hz = 0.2 s, so 0.1 is
    // inside and 0.3 outside. Tmax is still 10 when DeltaT becomes 1e-4, but then means seconds,
    // and 0.3 is inside again.
    c.header.SysFreq = 50;
    c.header.DeltaT = 200;
    c.header.Tmax = 10;
    runRows<TRorazodSwitch>(c, {{"TSWITCH", {"0.1", "1000"}, {5, 6, 8}}}, 9);
    runRows<TRorazodSwitch>(c, {{"TSWITCH", {"0.3", "1000"}, {5}}}, 9);
    // A fractional step counts no periods, as in the deck and the solver:
    // the case ends at 10 s.
    c.header.DeltaT = 1e-4;
    runRows<TRorazodSwitch>(c, {{"TSWITCH", {"0.3", "1000"}, {5, 6, 8}}}, 9);
}

TEST_F(IconUpdate, ThreePhaseSwitchFillsByState)
{
    // The arguments are closing time, opening time and end of the case. No event before the end
    // gives 0xFFFFFF, whether the switch starts closed (-1, 1) or open (1, 1). An opening alone
    // gives 0x0000FF, a closing alone 0x00FF00 and both 0x00FFFF.
    EXPECT_EQ(SwitchStateColor(-1, 0.01, 0.05), 0x0000FF);
    EXPECT_EQ(SwitchStateColor(-1, 1, 0.05), 0xFFFFFF);
    EXPECT_EQ(SwitchStateColor(0, 1, 0.05), 0x00FF00);
    EXPECT_EQ(SwitchStateColor(0.01, 0.02, 0.05), 0x00FFFF);
    EXPECT_EQ(SwitchStateColor(1, 1, 0.05), 0xFFFFFF);

    TRorazodSwitch s(&c.list);
    s.SupportName = "SWIT_3XT";
    tagIcon(s, 8);
    for (int i = 1; i <= 6; ++i)
        s.SetDataValue(i, std::vector<double>{-1, 0.01, 0, 1, 2, 2}[size_t(i - 1)]);
    s.UpdateIcon();
    EXPECT_EQ(shown(s), (std::set<int>{2, 3, 4, 5, 6}));
    // The fills go by position, to index 6, 7 and 8 for phases 1 to 3. The last two get their
    // colour although their tags, 7 and 8, are not shown.
    EXPECT_EQ(static_cast<const TIconShape*>(s.Image.Icon().Elements.GetItem(6))->BrushColor, 0x0000FF);
    EXPECT_EQ(static_cast<const TIconShape*>(s.Image.Icon().Elements.GetItem(7))->BrushColor, 0x00FF00);
    EXPECT_EQ(static_cast<const TIconShape*>(s.Image.Icon().Elements.GetItem(8))->BrushColor, 0xFFFFFF);
    // An icon of fewer than 9 elements is left alone.
    tagIcon(s, 7);
    s.UpdateIcon();
    EXPECT_TRUE(shown(s).empty());
}

TEST_F(IconUpdate, SourcesSystemsDiodesLoadFlowAndAdditionalCards)
{
    // The lists count from 0 and data items from 1, so d[19] is item 20 and d[17] is item 18. For
    // ACSOURCE a negative first item shows tag 2 in place of tag 1.
    runRows<TRorazodSource>(c,
                            {
                                {"ACSOURCE", {"-1"}, {2, 3, 4}},
                                {"ACSOURCE", std::vector<QString>(20, "1"), {1, 5, 7}},
                                {"ACSRCMOD", [] { std::vector<QString> d(20, "0"); d[19] = "1"; return d; }(), {1, 3, 6}},
                                {"ACSRCMOD", [] { std::vector<QString> d(20, "0"); d[17] = "1"; return d; }(), {1, 4, 5}},
                                {"TRAPCHRG", {"-1"}, {}},
                            },
                            8);
    TRorazodSource bitmap(&c.list);
    bitmap.SupportName = "DCSOURCE";
    bitmap.Caption = "U";
    bitmap.SetDataValue(1, -2);
    bitmap.UpdateIcon();
    EXPECT_EQ(bitmap.Caption.get(), "I");
    bitmap.SetDataValue(1, 0);
    bitmap.UpdateIcon();
    EXPECT_EQ(bitmap.Caption.get(), "U");

    for (const double units : {1.0, 3.0}) {
        TRorazodStatSyst s(&c.list);
        s.SetNodeCount(4);
        tagIcon(s, 2);
        s.SetDataValue(1, units);
        s.UpdateIcon();
        EXPECT_EQ(shown(s), units > 1 ? std::set<int>{1} : std::set<int>{});
        EXPECT_EQ(enabledNodes(s), (units > 1 ? std::set<int>{3, 4} : std::set<int>{}));
    }

    std::vector<Row> diodes;
    for (int k = 0; k <= 3; ++k) {
        std::vector<QString> d(14, "0");
        d[0] = QString::number(k);
        // Item 4 is tiny but not zero, and tag 1 is expected for it; item 14 goes with tag 5 in
        // the same way. The first item shows tag k + 1, except that 0 shows nothing.
        d[3] = k == 2 ? "1e-9" : "0";
        d[13] = k == 3 ? "1" : "0";
        std::set<int> t;
        if (k > 0)
            t.insert(k + 1);
        if (k == 2)
            t.insert(1);
        if (k == 3)
            t.insert(5);
        diodes.push_back({"DIODE", d, t});
    }
    runRows<TRorazodDiodeN>(c, diodes, 6);

    for (const int phases : {1, 3}) {
        TRorazodLoadFlow lf(&c.list);
        lf.SetNodeCount(1);
        lf.Image.EditIcon().SetVectorMode(false);  // the node part follows even so
        lf.SetDataValue(3, phases);
        lf.UpdateIcon();
        EXPECT_EQ(lf.GetNode(1)->NumPhases, phases);
        tagIcon(lf, 2);
        lf.UpdateIcon();
        EXPECT_EQ(shown(lf), phases == 3 ? std::set<int>{1} : std::set<int>{2});
    }

    TRorazodADD add(&c.list);
    // One shape and three texts fill positions 1 to 4. GetItem counts from 0 and GetTextElement
    // from 1, so the texts tagged at index 2 and 3 are read below as elements 3 and 4.
    tagIcon(add, 0, 3);
    add.Image.EditIcon().Elements.GetItem(2)->Tag = 1;
    add.Image.EditIcon().Elements.GetItem(3)->Tag = 1;
    add.SetDataValue(1, 10);
    add.UpdateIcon();
    EXPECT_EQ(add.Image.Icon().GetTextElement(3), "M59");
    EXPECT_EQ(add.Image.Icon().GetTextElement(4), "");
}

TEST_F(IconUpdate, MachinesFollowInitialisationAndTheirOwnCircuit)
{
    struct Case {
        const char* name;
        int initum, mode;
        std::set<int> tags, nodes;
    };
    const Case cases[] = {
        {"UM_1", 0, 0, {2, 6, 7}, {5, 6, 8}},
        {"UM_1", 1, 1, {}, {}},
        {"UM_6", 0, 1, {2, 6}, {5, 6}},
        {"UM_3", 0, 3, {3, 6}, {3, 8}},
        {"UM_4", 1, 0, {7}, {8}},
    };
    for (const Case& k : cases) {
        // The machine reads INITUM from the header of its own circuit, so the value must be set
        // before UpdateIcon. For UM_1 the rows expect nodes 5, 6 and 8 with INITUM 0 and mode 0,
        // and none with INITUM 1 and mode 1.
        c.header.INITUM = uint8_t(k.initum);
        TRorazodUM um(&c.list);
        um.SupportName = k.name;
        um.SetNodeCount(8);
        tagIcon(um, 8);
        um.SetDataValue(2, k.mode);
        um.UpdateIcon();
        EXPECT_EQ(shown(um), k.tags) << k.name << k.initum;
        EXPECT_EQ(enabledNodes(um), k.nodes) << k.name << k.initum;
    }
    // Another circuit's header has no say: this one's INITUM is 1.
    test::TestCircuit other;
    // other is built later and holds the opposite value. A machine that took the header of the
    // newest circuit would find 0, the value with which the UM_6 row above enables node 5.
    other.header.INITUM = 0;
    c.header.INITUM = 1;
    TRorazodUM um(&c.list);
    um.SupportName = "UM_6";
    um.SetNodeCount(6);
    tagIcon(um, 8);
    um.UpdateIcon();
    EXPECT_FALSE(um.GetNode(5)->Enabled);

    for (const double v21 : {0.0, 1.0}) {
        TRorazodTorvaneI t(&c.list);
        t.SupportName = "UMIND";
        t.SetNodeCount(2);
        tagIcon(t, 2);
        t.SetDataValue(21, v21);
        t.UpdateIcon();
        EXPECT_EQ(t.GetNode(2)->Enabled, v21 == 0);
        EXPECT_EQ(shown(t), v21 == 0 ? std::set<int>{1} : std::set<int>{0});
    }
}

TEST_F(IconUpdate, ControlBlocks)
{
    // TFORTRAN with 3 inputs.
    TRorazodTACS f(&c.list);
    f.SupportName = "TFORTRAN";
    f.SetNodeCount(10);
    // All ten nodes start enabled, so the update has to switch off 5 to 10 and not merely switch
    // on the ones it needs.
    for (int n = 1; n <= 10; ++n)
        f.GetNode(n)->Enabled = true;
    tagIcon(f, 9);
    f.SetDataValue(1, 3);
    f.UpdateIcon();
    EXPECT_EQ(shown(f), (std::set<int>{2, 3}));
    EXPECT_EQ(enabledNodes(f), (std::set<int>{1, 2, 3, 4}));

    // Node kinds colour the tags.
    TRorazodTACS d(&c.list);
    d.SupportName = "DEVICE60";
    d.SetNodeCount(6);
    tagIcon(d, 6);
    // Nodes 2 to 6 get kinds 0, 1, 2, 3 and 0. Each colours the shape whose tag is the node
    // number, so the colour of kind 0 comes twice in want, while tags 0 and 1 keep the marker
    // colour 0x123456.
    for (int n = 2; n <= 6; ++n)
        d.GetNode(n)->Kind = uint8_t((n - 2) % 4);
    for (int i = 0; i < 7; ++i)
        d.Image.EditIcon().Elements.GetItem(i)->Color = 0x123456;
    d.UpdateIcon();
    const int32_t want[7] = {0x123456, 0x123456, 0, 0x0000FF, 0xFF0000, 0xFFFFFF, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(d.Image.Icon().Elements.GetItem(i)->Color, want[i]) << i;

    TRorazodTACS k(&c.list);
    k.SupportName = "TCONST";
    tagIcon(k, -1, 1);
    k.SetDataValue(1, 2.5);
    k.UpdateIcon();
    EXPECT_EQ(k.Image.Icon().GetTextElement(1), "2.5");

    // The transfer function 1 / (1 + 0.01 s).
    TRorazodTACS t(&c.list);
    t.SupportName = "TRANSF1";
    t.SetNodeCount(4);
    tagIcon(t, 2, 11);  // texts at positions 4..14
    // In order: the gain, N0 and N1, D0 and D1, four items for the limits, and a switch that makes
    // the texts show numbers. A zero coefficient drops out, so the numerator is just 1, and a gain
    // of 1 leaves its text blank. The fraction line has seven characters, as many as 1+0.01s.
    const double values[10] = {1, 1, 0, 1, 0.01, 0, 0, 0, 0, 1};
    for (int i = 0; i < 10; ++i)
        t.SetDataValue(i + 1, values[i]);
    t.UpdateIcon();
    EXPECT_EQ(t.Image.Icon().GetTextElement(6), "1");
    EXPECT_EQ(t.Image.Icon().GetTextElement(7), "1+0.01s");
    EXPECT_EQ(t.Image.Icon().GetTextElement(8), "");
    EXPECT_EQ(t.Image.Icon().GetTextElement(9), "_______");
    EXPECT_TRUE(shown(t).empty());
    // Gain, limits shown where their nodes are off, a long numerator.
    t.SetDataValue(1, 2);
    t.SetDataValue(2, 1e5);
    t.SetDataValue(3, -1);
    t.SetDataValue(6, -3);
    t.SetDataValue(9, 1);
    t.UpdateIcon();
    EXPECT_EQ(t.Image.Icon().GetTextElement(8), "2");
    EXPECT_EQ(t.Image.Icon().GetTextElement(6), "1E05-1s");
    EXPECT_EQ(t.Image.Icon().GetTextElement(9), "_______");
    EXPECT_EQ(t.Image.Icon().GetTextElement(12), "-3");
    EXPECT_EQ(t.Image.Icon().GetTextElement(13), "");
    EXPECT_EQ(shown(t), (std::set<int>{1, 2}));
    EXPECT_EQ(enabledNodes(t), (std::set<int>{4}));
    // With item 10 at 0 the texts show the symbols, although the values set above are still there.
    t.SetDataValue(10, 0);
    t.UpdateIcon();
    EXPECT_EQ(t.Image.Icon().GetTextElement(6), "N0+N1*s");
    EXPECT_EQ(t.Image.Icon().GetTextElement(8), "G");
}

TEST_F(IconUpdate, SaturableTransformers)
{
    auto make = [&](double w1, double w2, double w3, double third) {
        std::vector<QString> d(17, "0");
        d[7] = QString::number(w1);
        d[11] = QString::number(w2);
        d[15] = QString::number(w3);
        d[16] = QString::number(third);
        return d;
    };
    runRows<TRorazodSatTrafo>(c,
                              {
                                  {"SATTRAFO", make(1000, -2000, 0, 0), {2, 5, 9}},
                                  {"SATTRAFO", make(3000, 4000, 4000, 1), {1, 2, 3, 4, 11, 15, 16}},
                                  {"SATTRAFO", make(4000, 3000, 2000, 1), {1, 2, 10, 12, 14}},
                              },
                              16);
    TRorazodSatTrafo s(&c.list);
    s.SupportName = "SATTRAFO1";
    tagIcon(s, 49);
    // Tag 20 keeps the elements from index 7 on apart from tags 0 to 6, and none of them is
    // expected to show. They are needed for their number, because the update also changes the
    // shape at index 48. tagIcon gives that shape no points, so the update itself sets point 2.
    for (int i = 0; i < 50; ++i)
        s.Image.EditIcon().Elements.GetItem(i)->Tag = uint8_t(i < 7 ? i : 20);
    s.SetDataValue(22, 4);
    s.UpdateIcon();
    EXPECT_EQ(shown(s), (std::set<int>{0, 2, 3, 4}));
    EXPECT_EQ(static_cast<const TIconShape*>(s.Image.Icon().Elements.GetItem(48))->GetPoint(2).y(), 70);
    EXPECT_EQ(s.Image.Icon().BRect.Bottom, 75);
}

TEST_F(IconUpdate, PiLineRebuiltFromItsSupportFile)
{
    testsupport::TempDir dir;
    TTemplate t;
    t.Kind = 32;
    t.Image.EditIcon().SetVectorMode(true);
    auto body = std::make_unique<TIconShape>();
    body->Points = {QPoint(0, -20), QPoint(0, 0)};
    t.Image.EditIcon().Elements.Add(std::move(body));
    t.Image.EditIcon().Elements.Add(std::make_unique<TIconText>());
    const QString lib = QString::fromStdString((dir.path() / "Rorazod.scl").string());
    auto a = ZipArchive::createEmpty(lib);
    // The entry is named in upper case and the component asks for linepi_n, so the lookup has to
    // ignore case. The archive must be on disk before the library opens it.
    a->setData(a->add("LINEPI_N.sup"), t.SaveToData());
    a->saveToFile(lib);
    ASSERT_TRUE(OpenComponentLibrary(lib));

    for (const bool single : {false, true}) {
        TRorazodLinePI l(&c.list);
        l.SupportName = "linepi_n";
        l.NumPhases = 6;
        l.SinglePhaseIcon = single;
        l.SetDataValue(3, 12.5);
        l.UpdateIcon();
        // Six phases are drawn as six single conductors or as two groups of three. Each has an
        // input and an output node, inputs first, and one new shape besides the two elements of
        // the template: 2 + 6 = 8 or 2 + 2 = 4.
        const int cond = single ? 6 : 2;
        ASSERT_EQ(l.NodeCount(), 2 * cond);
        ASSERT_EQ(l.Image.Icon().Elements.Count(), 2 + cond);
        if (!single) {
            EXPECT_EQ(l.GetNode(1)->Name.get(), "IN1-3");
            EXPECT_EQ(l.GetNode(2)->Name.get(), "IN4-6");
            EXPECT_EQ(l.GetNode(3)->Name.get(), "OUT1-3");
            EXPECT_EQ(l.GetNode(4)->Name.get(), "OUT4-6");
            EXPECT_EQ(l.GetNode(1)->Position, QPoint(-20, -10));
            EXPECT_EQ(l.GetNode(4)->Position, QPoint(20, 10));
            EXPECT_EQ(l.GetNode(4)->NumPhases, 3);
            EXPECT_EQ(static_cast<const TIconShape*>(l.Image.Icon().Elements.GetItem(0))->PenWidth, 3);
            EXPECT_EQ(l.Image.Icon().BRect, (IconRect{-20, -20, 20, 20}));
        } else {
            EXPECT_EQ(l.GetNode(6)->Name.get(), "IN6");
            EXPECT_EQ(l.GetNode(12)->Name.get(), "OUT6");
            EXPECT_EQ(l.GetNode(12)->Position, QPoint(20, 40));
            EXPECT_EQ(l.Image.Icon().BRect.Bottom, 40);
        }
        // The new shapes come first, which moves the template's body to index cond and its text to
        // cond + 1. The body ends level with the last node, at y = -20 + 60 = 40 for single
        // conductors and -20 + 30 = 10 for groups, and the text lies 10 further down.
        const auto* lineBody = static_cast<const TIconShape*>(l.Image.Icon().Elements.GetItem(cond));
        EXPECT_EQ(lineBody->GetPoint(2).y(), -20 + (single ? 60 : 30));
        const auto* length = static_cast<const TIconText*>(l.Image.Icon().Elements.GetItem(cond + 1));
        EXPECT_EQ(length->Text, "12.5 km");
        EXPECT_EQ(length->PosY, single ? 50 : 20);
        const QByteArray once = iconBytes(l);
        // A repeated update has to start from the template again; if it built on the present icon,
        // the conductor shapes would be added twice.
        l.UpdateIcon();
        EXPECT_EQ(iconBytes(l), once);
    }
    // The library is reached through a global accessor and outlasts this test, so it is closed and
    // its file name cleared, or later tests would find it.
    ComponentLibrary().Close();
    ComponentLibrary().ClearFileName();
}

} // namespace
} // namespace icon_update_test
} // namespace rz
