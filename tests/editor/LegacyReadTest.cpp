// Reading project streams of version 5.0 and older: streams of the four
// layouts built here byte by byte from their record tables.
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "editor/OldProject.h"
#include "editor/oldformats/CirOld.h"
#include "editor/oldformats/OldRecords.h"
#include "editor/oldformats/OldWriter.h"
#include "linecable/model/LCCComponent.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Groups.h"
#include "model/Icon.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/components/Probe.h"
#include "model/components/SM.h"
#include "model/components/USP.h"
#include "model/decorations/Pict.h"
#include "model/decorations/Shape.h"
#include "model/decorations/Text.h"
#include "model/Connections.h"
#include "model/ObjectStream.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <QBuffer>

#include <cstring>
#include <random>

#include <gtest/gtest.h>

using namespace rz;

namespace {

// Stores one byte at an absolute offset. The wider helpers below end in it or copy straight into
// the array, so a caller has to create the record at its full size first. The builders do this
// with zero-filled arrays, and a field they don't set therefore reads as zero.
void put8(QByteArray& b, int off, uint8_t v) { b[off] = char(v); }
// Puts the low byte first, whatever the byte order of the machine: 1280 is 0x0500 and becomes 00
// 05. put32 builds on this in the same way, low half first, so signed coordinates cast to uint32_t
// keep their two's complement bits.
void put16(QByteArray& b, int off, uint16_t v)
{
    put8(b, off, uint8_t(v));
    put8(b, off + 1, uint8_t(v >> 8));
}
void put32(QByteArray& b, int off, uint32_t v)
{
    put16(b, off, uint16_t(v));
    put16(b, off + 2, uint16_t(v >> 16));
}
// Copies the double as the machine holds it in memory, unlike the integer helpers, which fix the
// byte order themselves. There is no length check: the eight bytes from the offset must lie inside
// the array.
void putF64(QByteArray& b, int off, double x) { std::memcpy(b.data() + off, &x, 8); }
// Writes a counted string: one length byte, then the characters without a terminator. "Ohm" takes
// four bytes, 3 and the letters. The caller must leave room for length plus one, since a longer
// text would run into the next field of the record.
void putStr(QByteArray& b, int off, const char* s)
{
    const int n = int(std::strlen(s));
    put8(b, off, uint8_t(n));
    std::memcpy(b.data() + off + 1, s, size_t(n));
}

// One old object for the builders below.
struct Obj {
    // The defaults describe a resistor at (100, 100) without values or nodes, so a test sets just
    // the fields it is about. An untouched Obj{} is already a complete object for the builders.
    uint8_t kind = 0;
    const char* sup = "RESISTOR";
    QPoint pos{100, 100};
    std::vector<double> data;
    std::vector<const char*> nodes;  // names; a name makes the node user-named
    // The group fields work together: grp is the number a group goes by, depth is the nesting
    // level of the object, and store is the running number that references point to. A top-level
    // object has depth 0, a member of a top-level group has depth 1.
    uint16_t grp = 0, depth = 0;
    int32_t store = 0;
    // The first number of a pair is the store number of the member, the second its value or node
    // counted from 1. {4, 2} in nodeRefs thus means node 2 of the object whose store is 4. A
    // missing pair is written as zeros, which is no binding.
    std::vector<std::pair<int, int>> dataRefs;  // (RefObj, RefData) per data value, groups only
    std::vector<std::pair<int, int>> nodeRefs;
    // Tells how many of the values belong to the support file when more follow. The switch fixture
    // has eight values and supData 4, so the last four are extra records that the reader has to
    // interpret by itself.
    int supData = -1;      // NumSupData; -1: the data count
    uint8_t nonlin = 0;    // NonLinEnable
    uint8_t nodePhases = 0;
};

// Builds one 76-byte value record. Name and unit are the same for each value, "R" and "Ohm", which
// lets a test tell a name read from the record from one filled in by a library, such as "D3".
QByteArray V50DataRec(double x, std::pair<int, int> ref)
{
    QByteArray d(76, '\0');
    putF64(d, 2, x);
    put32(d, 12, uint32_t(ref.first));
    put16(d, 16, uint16_t(ref.second));
    putStr(d, 42, "R");
    putStr(d, 55, "Ohm");
    return d;
}

// Appends the variable parts to a fixed head of 2519 bytes: 76 bytes a value, 63 bytes a node and
// 28 zero bytes at the end. One value and two nodes give 2519 + 76 + 126 + 28 = 2749 bytes. The
// counts at 2333 and 2334 must match what is appended, because the next record starts where this
// one ends.
QByteArray V50Object(const Obj& o)
{
    QByteArray r(2519, '\0');
    put8(r, 0, o.kind);
    putStr(r, 2, o.sup);
    put32(r, 514, uint32_t(o.pos.x()));
    put32(r, 518, uint32_t(o.pos.y()));
    put8(r, 2330, 1);
    put8(r, 2331, 1);
    put8(r, 647, o.nonlin);
    put8(r, 2332, uint8_t(o.supData < 0 ? int(o.data.size()) : o.supData));
    put8(r, 2333, uint8_t(o.data.size()));
    put8(r, 2334, uint8_t(o.nodes.size()));
    put16(r, 2338, o.grp);
    put16(r, 2340, o.depth);
    put32(r, 2342, uint32_t(o.store));
    for (size_t i = 0; i < o.data.size(); ++i)
        r += V50DataRec(o.data[i], i < o.dataRefs.size() ? o.dataRefs[i] : std::pair<int, int>{0, 0});
    for (size_t i = 0; i < o.nodes.size(); ++i) {
        QByteArray n(63, '\0');
        putStr(n, 1, o.nodes[i]);
        // The user-named flag follows from the name: an empty string has '\0' as its first
        // character and gives 0, any other name gives 1. "BUS1" is therefore read back as
        // user-named and "" as not.
        put8(n, 26, o.nodes[i][0] ? 1 : 0);
        put8(n, 31, o.nodePhases);
        put8(n, 33, 1);
        if (i < o.nodeRefs.size()) {
            put32(n, 34, uint32_t(o.nodeRefs[i].first));
            put16(n, 38, uint16_t(o.nodeRefs[i].second));
        }
        r += n;
    }
    r += QByteArray(3 * 4 + 8 + 2 * 4, '\0');
    return r;
}

// Joins a 34-byte head, a four-byte length and the bare characters, so "hello" makes 34 + 4 + 5 =
// 43 bytes. Unlike the counted strings in the other records, the length here has four bytes. The
// font is a number that the reader turns into a font name.
QByteArray V50Text(const char* s, QPoint p, uint8_t font)
{
    QByteArray t(34, '\0');
    put32(t, 0, uint32_t(p.x()));
    put32(t, 4, uint32_t(p.y()));
    put8(t, 10, 12);
    put8(t, 12, font);
    QByteArray len(4, '\0');
    put32(len, 0, uint32_t(std::strlen(s)));
    return t + len + s;
}

// The group number ties the wire to the group object with the same grp. With 0 the wire stays in
// the circuit's own list; with 2 it becomes a member of group 2, as the nested-group test checks.
QByteArray V50Conn(QPoint a, QPoint b, uint16_t group)
{
    QByteArray c(55, '\0');
    put8(c, 0, 233);
    put8(c, 2, 1);
    put32(c, 4, uint32_t(a.x()));
    put32(c, 8, uint32_t(a.y()));
    put32(c, 12, uint32_t(b.x()));
    put32(c, 16, uint32_t(b.y()));
    put16(c, 20, group);
    return c;
}

struct V50Stream {
    std::vector<Obj> objects;
    std::vector<QByteArray> conns, texts;
    std::vector<std::pair<const char*, const char*>> vars;
    uint16_t numSim = 1, iopcvp = 0;
    const char* comment = "";
    // The time step differs from the 1e-6 used by the version 768 builder, so a test can see which
    // header the value was read from.
    double deltaT = 5e-6;

    // Builds the header and body side by side. Before a section is appended, its start is noted in
    // the header as the header size plus the body so far, so moving a put32 across its loop would
    // make the offset wrong. With one bare object of 2519 + 28 = 2547 bytes, the wires start at
    // 2572 + 2547 = 5119.
    QByteArray bytes() const
    {
        QByteArray h(2572, '\0');
        std::memcpy(h.data(), "ZEBP", 4);
        put16(h, 4, 1280);
        QByteArray body;
        put32(h, 6, 2572);
        for (const Obj& o : objects)
            body += V50Object(o);
        put32(h, 10, uint32_t(2572 + body.size()));
        for (const QByteArray& c : conns)
            body += c;
        // The texts come before the variables in the body, but their offset lies at 18 and that of
        // the variables at 14. The fields in the header do not follow the order of the sections.
        put32(h, 18, uint32_t(2572 + body.size()));
        for (const QByteArray& t : texts)
            body += t;
        put32(h, 14, uint32_t(2572 + body.size()));
        for (const auto& [n, e] : vars) {
            // A variable takes 88 bytes with the name at 0 and the expression at 7. The name has
            // six characters at most next to its length byte; a longer one would be overwritten by
            // the expression.
            QByteArray v(88, '\0');
            putStr(v, 0, n);
            putStr(v, 7, e);
            body += v;
        }
        // The counts are written apart from the offsets, so a damaged count can be tested on its
        // own: the test of damaged streams changes the four bytes at 22 and leaves the offsets as
        // they are.
        put32(h, 22, uint32_t(objects.size()));
        put32(h, 26, uint32_t(conns.size()));
        put32(h, 30, uint32_t(texts.size()));
        put16(h, 34, uint16_t(vars.size()));
        put16(h, 36, iopcvp);
        put16(h, 38, numSim);
        putStr(h, 48, comment);
        putF64(h, 300, deltaT);
        putF64(h, 292, 0.02);
        return h + body;
    }
};

// The fixed 3828-byte record of versions 258-768 and the 2998-byte one before.
QByteArray FixedObject(const Obj& o, bool v10)
{
    // These records have a fixed size with slots for values and nodes, so unused slots stay zero
    // and no length depends on the counts. Only the counts at 710 and 711 tell the reader how many
    // slots are filled.
    QByteArray r(v10 ? 2998 : 3828, '\0');
    put8(r, 0, o.kind);
    putStr(r, 2, o.sup);
    put32(r, 514, uint32_t(o.pos.x()));
    put32(r, 518, uint32_t(o.pos.y()));
    put8(r, 710, uint8_t(o.data.size()));
    put8(r, 711, uint8_t(o.nodes.size()));
    for (size_t i = 0; i < o.data.size(); ++i) {
        if (v10) {
            // 48-bit real of small whole numbers: exponent, then the mantissa below the leading 1.
            const double x = o.data[i];
            // Zero has no leading 1 to leave out, so its six bytes stay zero, exponent included.
            // The fixtures use values of zero and above here; the sign bit is not written.
            if (x > 0) {
                int e = 0;
                // For 3.0 frexp gives m = 0.75 and e = 2. The exponent byte becomes 130, and (0.75
                // * 2 - 1) * 2^39 = 2^38 is the fraction. Its bytes go low first, so the first
                // four are 0 and the last is 64. As the fraction stays below 2^39, the top bit of
                // the last byte is free for the sign.
                double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
                put8(r, 712 + 6 * int(i), uint8_t(e + 128));
                const uint64_t frac = uint64_t((m * 2 - 1) * double(uint64_t(1) << 39));
                for (int k = 0; k < 5; ++k)
                    put8(r, 712 + 6 * int(i) + 1 + k, uint8_t(frac >> (8 * k)));
            }
        } else {
            // An 18-byte slot holds the double two bytes in, as the 76-byte record of version 1280
            // does.
            putF64(r, 712 + 18 * int(i) + 2, o.data[i]);
        }
    }
    // The nodes start right behind the value slots: 712 + 36 * 6 = 928 in the older layout and 712
    // + 48 * 18 = 1576 in the other. More than 36 or 48 values would therefore run into the nodes.
    const int nodeAt = v10 ? 928 : 1576;
    for (size_t i = 0; i < o.nodes.size(); ++i) {
        putStr(r, nodeAt + 44 * int(i) + 1, o.nodes[i]);
        put8(r, nodeAt + 44 * int(i) + 24, o.nodes[i][0] ? 1 : 0);
        // Stores the node's place as a code, not as coordinates. Node 1 gets 2 and node 2 gets 3,
        // which the reader turns into (-20, 0) and (-20, 10).
        put8(r, nodeAt + 44 * int(i) + 26, uint8_t(2 + i));
        put8(r, nodeAt + 44 * int(i) + 31, 1);
    }
    return r;
}

// Additional records of version 768: card text and kind.
using Cards = std::vector<std::pair<const char*, uint8_t>>;

// Lays out the header, the objects, one 290-byte text record and, if given, the block of
// additional records. With one object the text starts at 771 + 3828 = 4599 and the block at 4889.
// Without cards the offset at 26 and the size at 50 stay zero.
QByteArray V768Stream(const std::vector<Obj>& objs, const char* comment = "", const Cards& cards = {})
{
    QByteArray h(771, '\0');
    std::memcpy(h.data(), "ZEBP", 4);
    put16(h, 4, 768);
    QByteArray body;
    for (const Obj& o : objs)
        body += FixedObject(o, false);
    put32(h, 6, 771);
    put32(h, 10, uint32_t(771 + body.size()));
    put32(h, 22, uint32_t(771 + body.size()));  // texts lie here but are not counted
    // This filler separates the objects from the additional records. A reader that went on from
    // the end of the objects instead of using the offset at 26 would meet these bytes first.
    QByteArray text(290, '\0');
    putStr(text, 0, "never read");
    body += text;
    put32(h, 30, uint32_t(objs.size()));
    putStr(h, 62, comment);
    putF64(h, 314, 1e-6);
    if (!cards.empty()) {
        // The block carries its own count in two bytes, followed by 83 bytes a card with the kind
        // in the last one. Four cards give 2 + 4 * 83 = 334 bytes, and this size goes into the
        // header at 50.
        QByteArray block(2, '\0');
        put16(block, 0, uint16_t(cards.size()));
        for (const auto& [text, kind] : cards) {
            QByteArray rec(83, '\0');
            putStr(rec, 0, text);
            put8(rec, 82, kind);
            block += rec;
        }
        put32(h, 26, uint32_t(771 + body.size()));
        put32(h, 50, uint32_t(block.size()));
        body += block;
    }
    return h + body;
}

// The oldest layout built here: a 947-byte header with the object count at 18, not at 30 as in
// version 768, and records with 48-bit reals. No comment and no time step are set, so tests on
// this stream can't ask for them.
QByteArray V256Stream(const std::vector<Obj>& objs)
{
    QByteArray h(947, '\0');
    std::memcpy(h.data(), "ZEBP", 4);
    put16(h, 4, 256);
    QByteArray body;
    for (const Obj& o : objs)
        body += FixedObject(o, true);
    put32(h, 6, 947);
    put32(h, 10, uint32_t(947 + body.size()));
    put32(h, 18, uint32_t(objs.size()));
    return h + body;
}

// Saves the circuit in the present form to memory. Two circuits can then be compared byte by byte,
// which covers the whole saved content and not only the properties a test thinks of.
QByteArray CurrentStream(CircuitDocument& doc)
{
    QByteArray s;
    QBuffer b(&s);
    b.open(QIODevice::WriteOnly);
    doc.WriteProjectStream(b, false);
    return s;
}

// Takes an index from 0 into the circuit's own list, so members of groups are not reached this
// way. The result is null if the object there is not a component, and several tests use it without
// asking, because their fixture fixes the order.
TRorazodComp* CompAt(CircuitDocument& doc, int i) { return dynamic_cast<TRorazodComp*>(doc.RootList.GetItem(i)); }

} // namespace

// Reads one object a row into a fresh document. For kind 1 the kind alone does not decide:
// LINESY_3, LINEPI and LINEZ_1 share it and end as kinds 31, 32 and 33, so there the support name
// has to pick the new kind. LINESY_3 and LINESY_6 change their names as well.
TEST(legacy_read, KindsAndLineNamesAreMapped)
{
    const struct {
        uint8_t kind;
        const char* sup;
        int wantKind;
        const char* wantSup;
    } rows[] = {
        {31, "T94A", 46, "T94A"},  {32, "T94B", 46, "T94B"},     {33, "T94C", 46, "T94C"},
        {20, "TRANSF", 19, "TRANSF"}, {27, "DEVICE56", 19, "DEVICE56"}, {35, "RLC_F", 0, "RLC_F"},
        {1, "LINESY_3", 31, "LINERL3S"}, {1, "LINESY_6", 31, "LINERL6N"}, {1, "LINEPI", 32, "LINEPI"},
        {1, "LINEZ_1", 33, "LINEZ_1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sup);
        V50Stream s;
        Obj o;
        o.kind = row.kind;
        o.sup = row.sup;
        o.nodes = {"A1"};
        s.objects.push_back(o);
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        // The first flag is true to open the stream as the document's circuit and false to insert
        // it into what is there. Opening sets OldVersion, which is checked below; inserting leaves
        // it unset, as a later test shows.
        ASSERT_TRUE(ReadOldProjectStream(doc, s.bytes(), true, true, nullptr)) << ui.messages().join('\n').toStdString();
        ASSERT_EQ(doc.RootList.Count(), 1);
        EXPECT_EQ(CompAt(doc, 0)->Kind, row.wantKind);
        EXPECT_EQ(CompAt(doc, 0)->SupportName, QString::fromLatin1(row.wantSup));
        EXPECT_TRUE(doc.OldVersion);
    }
}

// The objects arrive in the order of the stream's sections: the component at 0, the wire at 1 and
// the texts at 2 and 3. The count of 4 also shows that an empty header comment makes no text.
TEST(legacy_read, Version1280KeepsHeaderDataNodesTextsAndVariables)
{
    V50Stream s;
    Obj r;
    r.data = {12.5};
    r.nodes = {"BUS1", ""};
    s.objects.push_back(r);
    s.conns.push_back(V50Conn({80, 100}, {120, 100}, 0));
    s.texts.push_back(V50Text("hello", {10, 10}, 6));
    // Font 6 is read as Courier. Number 40 has no font of its own and must fall back to Arial
    // instead of failing the read.
    s.texts.push_back(V50Text("odd font", {10, 30}, 40));
    s.vars = {{"RX", "2*3"}};
    s.numSim = 3;
    s.iopcvp = 2;
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    ASSERT_TRUE(ReadOldProjectStream(doc, s.bytes(), true, true, nullptr));
    EXPECT_DOUBLE_EQ(doc.Header.DeltaT, 5e-6);
    EXPECT_DOUBLE_EQ(doc.Header.Tmax, 0.02);
    ASSERT_EQ(doc.RootList.Count(), 4);
    TRorazodComp* c = CompAt(doc, 0);
    ASSERT_EQ(c->DataCount(), 1);
    EXPECT_EQ(c->GetDataText(1), QStringLiteral("12.5"));
    EXPECT_EQ(c->GetData(1)->Unit, QStringLiteral("Ohm"));
    ASSERT_EQ(c->NodeCount(), 2);
    EXPECT_TRUE(c->GetNode(1)->UserNamed);
    EXPECT_EQ(c->GetNode(1)->DeckName, QStringLiteral("BUS1"));
    EXPECT_FALSE(c->GetNode(2)->UserNamed);
    EXPECT_EQ(doc.RootList.GetItem(1)->Class(), ObjClass::Conn);
    auto* t1 = dynamic_cast<TRorazodText*>(doc.RootList.GetItem(2));
    auto* t2 = dynamic_cast<TRorazodText*>(doc.RootList.GetItem(3));
    ASSERT_TRUE(t1 && t2);
    EXPECT_EQ(t1->TextFont.Name, QStringLiteral("Courier"));
    EXPECT_EQ(t2->TextFont.Name, QStringLiteral("Arial"));
    EXPECT_EQ(doc.Vars.Count(), 1);
    EXPECT_EQ(doc.Vars.NumSim(), 3);
    EXPECT_EQ(doc.Vars.IOPCVP, 2);
}

// Reads the same stream twice, once opened and once inserted. Opened, the comment becomes a text
// after the objects, at or below the lower edge of the component. Inserted, the object comes in
// selected, while the comment and the settings of the stream are left out.
TEST(legacy_read, InsertKeepsHeaderNumSimAndDropsTheComment)
{
    V50Stream s;
    s.objects.push_back(Obj{});
    s.numSim = 7;
    s.iopcvp = 5;
    s.deltaT = 1e-3;
    s.comment = "first comment line";
    {
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        ASSERT_TRUE(ReadOldProjectStream(doc, s.bytes(), true, true, nullptr));
        ASSERT_EQ(doc.RootList.Count(), 2);
        auto* t = dynamic_cast<TRorazodText*>(doc.RootList.GetItem(1));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Text, QStringLiteral("first comment line"));
        EXPECT_EQ(t->TextFont.Size, 9);
        EXPECT_GE(t->Position.y(), doc.RootList.GetItem(0)->GetBounds().Bottom);
    }
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    // The document's own values are taken before the read, so the checks below compare with what
    // was there and do not depend on what the defaults are. The stream carries 1e-3, 7 and 5 so
    // that a value taken over by mistake would show.
    const double dt = doc.Header.DeltaT;
    const int numSim = doc.Vars.NumSim();
    const int iopcvp = doc.Vars.IOPCVP;
    ASSERT_TRUE(ReadOldProjectStream(doc, s.bytes(), false, true, nullptr));
    EXPECT_EQ(doc.RootList.Count(), 1);
    EXPECT_EQ(doc.SelectList.Count(), 1);
    EXPECT_EQ(doc.Header.DeltaT, dt);
    EXPECT_EQ(doc.Vars.NumSim(), numSim);
    EXPECT_EQ(doc.Vars.IOPCVP, iopcvp);
    EXPECT_FALSE(doc.OldVersion);
}

// The members follow their group in the stream and depth tells where they belong: m1 at depth 2
// goes into the inner group, then m2 at depth 1 returns to the outer one. The outer group so holds
// the inner group and m2, and the inner one holds m1 and the wire of group 2.
TEST(legacy_read, NestedGroupsGetTheirMembersAndBindings)
{
    V50Stream s;
    Obj outer;
    outer.kind = 38;
    outer.sup = "GROUPDEF";
    outer.grp = 1;
    outer.store = 1;
    outer.data = {1.0};
    outer.dataRefs = {{4, 1}};  // the second member's first value
    outer.nodes = {"N1"};
    outer.nodeRefs = {{4, 2}};
    Obj inner = outer;
    inner.grp = 2;
    inner.depth = 1;
    inner.store = 2;
    // The copy of the outer group would still point to object 4, so both bindings are set to
    // object 3, the member inside this group.
    inner.dataRefs = {{3, 1}};
    inner.nodeRefs = {{3, 1}};
    Obj m1;
    m1.depth = 2;
    m1.store = 3;
    m1.data = {1.0};
    m1.nodes = {"", ""};
    Obj m2 = m1;
    m2.depth = 1;
    m2.store = 4;
    s.objects = {outer, inner, m1, m2};
    s.conns.push_back(V50Conn({0, 0}, {10, 0}, 2));
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    ASSERT_TRUE(ReadOldProjectStream(doc, s.bytes(), true, true, nullptr));
    ASSERT_EQ(doc.RootList.Count(), 1);
    auto* g1 = dynamic_cast<TRorazodGroup*>(doc.RootList.GetItem(0));
    ASSERT_TRUE(g1);
    ASSERT_EQ(g1->MemberCount(), 2);
    auto* g2 = dynamic_cast<TRorazodGroup*>(g1->GetMember(0));
    ASSERT_TRUE(g2);
    auto* member2 = dynamic_cast<TRorazodComp*>(g1->GetMember(1));
    ASSERT_TRUE(member2);
    // The binding is stored in the group's record but ends up on the member: Inherited holds the
    // number of the group's value or node, counted from 1. Group value 1 refers to {4, 1}, so
    // value 1 of the object with store 4 gets Inherited 1.
    EXPECT_EQ(member2->GetData(1)->Inherited, 1);
    EXPECT_EQ(member2->GetNode(2)->Inherited, 1);
    ASSERT_EQ(g2->MemberCount(), 2);  // the member and the connection
    auto* member1 = dynamic_cast<TRorazodComp*>(g2->GetMember(0));
    ASSERT_TRUE(member1);
    EXPECT_EQ(member1->GetData(1)->Inherited, 1);
    EXPECT_EQ(member1->GetNode(1)->Inherited, 1);
    EXPECT_EQ(g2->GetMember(1)->Class(), ObjClass::Conn);
    EXPECT_TRUE(ui.messages().isEmpty());

    // Two groups with one number: the box, and reading goes on.
    s.objects[1].grp = 1;
    ScriptedUiServices ui2;
    CircuitDocument doc2(ui2);
    ASSERT_TRUE(ReadOldProjectStream(doc2, s.bytes(), true, true, nullptr));
    EXPECT_TRUE(ui2.messages().join('\n').contains("Two groups share the same group number"));
}

// Reads one component from each of the two fixed-size layouts. Values, names and node places lie
// elsewhere than in version 1280, and version 256 has its own number format too.
TEST(legacy_read, OlderLayouts)
{
    // Version 768: fixed records; its header counts no texts.
    Obj o;
    o.data = {2.0};
    o.nodes = {"K1", ""};
    {
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        ASSERT_TRUE(ReadOldProjectStream(doc, V768Stream({o}), true, true, nullptr));
        ASSERT_EQ(doc.RootList.Count(), 1);
        TRorazodComp* c = CompAt(doc, 0);
        EXPECT_EQ(c->GetDataValue(1), 2.0);
        EXPECT_EQ(c->GetNode(1)->Position, QPoint(-20, 0));  // standard position 2
        EXPECT_EQ(c->GetNode(2)->Position, QPoint(-20, 10));
        EXPECT_DOUBLE_EQ(doc.Header.DeltaT, 1e-6);
    }
    // Version 256: 48-bit reals; an automatic name of that time is not user-named.
    o.nodes = {"XX0012", "XY0012"};
    // FixedObject sets the name flag for both nodes, since neither name is empty. The reader must
    // still take XX0012 as an automatic name, while XY0012, which differs in one letter, stays the
    // user's.
    o.data = {3.0};
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    ASSERT_TRUE(ReadOldProjectStream(doc, V256Stream({o}), true, true, nullptr));
    ASSERT_EQ(doc.RootList.Count(), 1);
    TRorazodComp* c = CompAt(doc, 0);
    EXPECT_DOUBLE_EQ(c->GetDataValue(1), 3.0);
    EXPECT_FALSE(c->GetNode(1)->UserNamed);
    EXPECT_TRUE(c->GetNode(2)->UserNamed);
}

// Feeds the record reader directly, without a stream around it. The record announces two values
// and holds just two, 2370 + 2 * 76 + 8 = 2530 bytes. The reader must report 34 and yet stop at
// the end of the data: a count raised before the values are read would run past it, which Left()
// == 0 rules out.
TEST(legacy_read, Version1024ProbeGets34Records)
{
    QByteArray r(2370, '\0');
    put8(r, 0, 8);
    put8(r, 2333, 2);
    put8(r, 2334, 0);
    r += QByteArray(2 * 76, '\0');
    r += QByteArray(8, '\0');
    OldCursor c(r);
    ObjectRecV50 rec;
    ReadObjectRecV40(c, rec);
    EXPECT_EQ(rec.NumData, 34);
    EXPECT_EQ(c.Left(), 0);
}

namespace {

// A support file of `data` and `nodes` items named D1.., N1.. for a library
// made by the test.
QByteArray NamedSupport(uint8_t kind, int data, int nodes)
{
    TTemplate t;
    t.Kind = kind;
    t.Standard = 1;
    for (int i = 1; i <= data; ++i) {
        SUPData d;
        d.Name.setText(QStringLiteral("D%1").arg(i));
        d.Units.setText(QStringLiteral("U%1").arg(i));
        // An easily recognised number of digits, checked after the read to show that more than
        // names and units is filled in from the library.
        d.Digits = 7;
        t.SetData(i, d);
    }
    for (int i = 1; i <= nodes; ++i) {
        SUPNode n;
        n.Name.setText(QStringLiteral("N%1").arg(i));
        n.NumPhases = 1;
        t.SetNode(i, n);
    }
    return t.SaveToData();
}

// A library of the given support files, open while the object lives.
struct TestLibrary {
    // Holds the library file. Members are destroyed after the destructor's body has run, so the
    // library is closed before its folder goes.
    testsupport::TempDir dir;
    // Packs the support files into one archive, saves it and opens it as the program's component
    // library. This library is shared by the whole process, so two TestLibrary objects must not
    // live at the same time.
    explicit TestLibrary(const std::vector<std::pair<const char*, QByteArray>>& sups)
    {
        const QString lib = QString::fromStdString((dir / "Rorazod.scl").string());
        auto a = ZipArchive::createEmpty(lib);
        for (const auto& [name, bytes] : sups)
            a->setData(a->add(QByteArray(name)), bytes);
        a->saveToFile(lib);
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and can't be
        // used in a constructor.
        EXPECT_TRUE(OpenComponentLibrary(lib));
    }
    // Puts the shared library back to having no file, so tests that run later in the same process
    // don't look up support files in a folder that is gone.
    ~TestLibrary()
    {
        ComponentLibrary().Close();
        ComponentLibrary().ClearFileName();
    }
};

} // namespace

// Old support names lead to files of the test library, which then set the number of values and
// nodes. G(S)_FIL has 17 values in the stream and TRANSF has 19, so value 18 is the first to come
// from the library. K_FIL.SUP ends with three values, of which the first is kept.
TEST(legacy_read, SupportFilesThatNoLongerExistAreMapped)
{
    TestLibrary lib({{"TRANSF.sup", NamedSupport(19, 19, 8)}, {"TRANSFK.sup", NamedSupport(19, 3, 8)},
                     {"SATTRAFO.sup", NamedSupport(18, 20, 6)}});
    // Transfer functions: node 5 second, and the definitions each variant lacked.
    const struct {
        const char* sup;
        const char* wantSup;
        int data, firstDefined;
    } rows[] = {{"G(S)_FIL", "TRANSF", 19, 18}, {"G(S)_NAL", "TRANSF", 19, 0}, {"K_FIL.SUP", "TRANSFK", 3, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sup);
        V50Stream s;
        Obj o;
        o.kind = 20;
        o.sup = row.sup;
        o.data.assign(17, 2.0);
        o.nodes = {"A1", "A2", "A3", "A4", "A5", "A6"};
        s.objects = {o};
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        ASSERT_TRUE(ReadOldProjectStream(doc, s.bytes(), true, true, nullptr));
        TRorazodComp* c = CompAt(doc, 0);
        EXPECT_EQ(c->Kind, 19);
        EXPECT_EQ(c->SupportName, QString::fromLatin1(row.wantSup));
        EXPECT_EQ(c->DataCount(), row.data);
        EXPECT_EQ(c->NodeCount(), 8);
        // For the two FIL names the fifth old node moves to place 2 and the old second one to
        // place 3. The NAL name keeps A2 at place 2, and node 7, which the stream lacks, comes
        // from the support file.
        const bool fil = QByteArray(row.sup).contains("FIL");
        EXPECT_EQ(c->GetNode(2)->DeckName, fil ? "A5" : "A2");
        if (fil) {
            EXPECT_EQ(c->GetNode(3)->DeckName, "A2");
            EXPECT_EQ(c->GetData(row.firstDefined)->Name, QStringLiteral("D%1").arg(row.firstDefined));
            EXPECT_EQ(c->GetDataValue(1), 2.0);
        } else {
            EXPECT_EQ(c->GetNode(7)->Name.get(), "N7");
        }
    }
    // The generator transformer of version 768: winding codes become the
    // couplings of the saturable transformer, and the library completes
    // names and units.
    Obj g;
    g.kind = 18;
    g.sup = "GENTRAFO";
    g.data.assign(20, 0.0);
    // The vector counts from 0 and the component from 1, so these three codes are values 8, 12 and
    // 16 in the checks below.
    g.data[7] = 1;    // 30 degrees
    g.data[11] = 2;   // -30 degrees
    g.data[15] = 3;   // -180 degrees
    g.nodes = {"P", "S"};
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    ASSERT_TRUE(ReadOldProjectStream(doc, V768Stream({g}), true, true, nullptr));
    TRorazodComp* c = CompAt(doc, 0);
    EXPECT_EQ(c->SupportName.get(), "SATTRAFO");
    // The code is replaced by a combined number: 1 gives 2000, 2 gives 2060 and 3 gives 1210. The
    // sums in the next two checks keep the two parts apart.
    EXPECT_EQ(c->GetDataValue(8), 2000.0);
    EXPECT_EQ(c->GetDataValue(12), 2000.0 + 60.0);
    EXPECT_EQ(c->GetDataValue(16), 1000.0 + 210.0);
    EXPECT_EQ(c->GetData(3)->Name.get(), "D3");
    EXPECT_EQ(c->GetData(3)->Unit.get(), "U3");
    EXPECT_EQ(c->GetData(3)->Digits, 7);
    EXPECT_EQ(c->GetNode(2)->Name.get(), "N2");
}

// Follows component forms that the old records pack differently from the model, in both
// directions: from the record to the object and back to a record with the same values.
TEST(legacy_read, SwitchMachineAndProbeRecords)
{
    ScriptedUiServices ui;
    // TSWITCH: the 3-phase flag in record 4, reclosing times in 5 and 6,
    // the characteristic after them.
    V50Stream s;
    Obj sw;
    sw.kind = 4;
    sw.sup = "TSWITCH.SUP";
    sw.data = {0.01, 0.02, 5, 1, 0.3, 0.4, 7, 8};
    // Splits the eight records after the 3-phase flag: the first four belong to the support file,
    // 0.3 and 0.4 are the reclosing times, and 7 and 8 form the characteristic. The component
    // keeps 3 + 2 = 5 values, because the flag becomes NumPhases and the last two go to Nonlin.
    sw.supData = 4;
    sw.nonlin = 1;
    sw.nodes = {"", ""};
    // The machine: two masses, mass 1 angle and torque, mass 2 speed.
    Obj sm;
    sm.kind = 7;
    sm.sup = "SM";
    sm.data.assign(42, 0.0);
    // Packs three output flags into one number, 1 + 32 + 256 = 289. With two masses given in the
    // next value, the reader spreads them into two outputs of mass 1 and one of mass 2.
    sm.data[38] = 1 | (1 << 8) | (1 << 5);
    sm.data[39] = 2;
    sm.nodes = {"G", ""};
    s.objects = {sw, sm};
    CircuitDocument doc(ui);
    ASSERT_TRUE(ReadOldProjectStream(doc, s.bytes(), true, true, nullptr));
    TRorazodComp* t = CompAt(doc, 0);
    EXPECT_EQ(t->NumPhases, 3);
    EXPECT_TRUE(t->MultiPhase);
    ASSERT_EQ(t->DataCount(), 5);
    EXPECT_EQ(t->GetDataValue(3), 5.0);
    EXPECT_EQ(t->GetDataValue(4), 0.3);
    EXPECT_EQ(t->GetDataValue(5), 0.4);
    EXPECT_EQ(t->GetData(4)->Name.get(), "T-recl");
    EXPECT_EQ(t->GetData(5)->Unit.get(), "s");
    ASSERT_EQ(t->Nonlin.Count(), 2);
    EXPECT_EQ(t->Nonlin.Values[1].Text.toDouble(), 8.0);
    auto* m = dynamic_cast<TRorazodSM*>(CompAt(doc, 1));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->MassCount(), 2);
    EXPECT_EQ(m->GetMassOutput(1), (MassOutputType{true, false, true}));
    EXPECT_EQ(m->GetMassOutput(2), (MassOutputType{false, true, false}));
    // Value 39 is the one that held 289 in the record. It now holds 1, as the flags have moved to
    // the mass outputs, and the writer has to pack them again from there.
    EXPECT_EQ(m->GetDataValue(39), 1.0);

    // Both written back as the records they came from.
    QByteArray out;
    // Writes the whole circuit to memory and decodes it record by record. The cursor starts behind
    // the header and stands at the next record after each read, so the machine can only be read
    // after the switch.
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    WriteProjectStreamV5(ui, doc.Header, doc.Vars, doc.RootList, doc.ViewTopLeft, b);
    OldCursor c(out);
    c.Seek(kV50HeaderSize, "objects");
    ObjectRecV50 r;
    ReadObjectRecV50(c, r);
    EXPECT_EQ(r.NumSupData, 4);
    // The writer puts the parts together again: three values, the flag, two times and two points
    // of the characteristic make eight. Leaving out the flag at index 3 would shift what follows
    // by one.
    ASSERT_EQ(r.NumData, 8);
    EXPECT_EQ(r.Data[3].Value.Float, 1.0);
    EXPECT_EQ(r.Data[3].iName, "3-phase");
    EXPECT_EQ(r.Data[4].Value.Float, 0.3);
    EXPECT_EQ(r.Data[7].Value.Float, 8.0);
    ReadObjectRecV50(c, r);
    EXPECT_EQ(r.Data[38].Value.Float, double(1 | (1 << 8) | (1 << 5)));
    EXPECT_EQ(r.Data[39].Value.Float, 2.0);

    // A version-1024 current probe: 34 records, its display from 27-34.
    ObjectRecV50 p;
    p.Kind = 8;
    p.NumData = 34;
    p.NumNode = 2;
    p.Node[0].NumPhases = 3;
    // The first and third values switch on phases 1 and 3; the second stays zero, so phase 2 must
    // come out as not monitored.
    p.Data[0].Value.Float = 1;
    p.Data[2].Value.Float = 1;
    // The value 3 in record 28 is a display code, one more than ScreenFormat, so it gives format 2
    // with OnScreen set. The value 2.5 in record 29 becomes value 1 of the probe, and the last 1
    // becomes CurrNode.
    const double tail[8] = {1, 3, 2.5, 100, 30, 5, 6, 1};  // records 27..34
    for (int i = 0; i < 8; ++i)
        p.Data[size_t(26 + i)].Value.Float = tail[i];
    // Gives the objects made below a list with a document behind it. The list is declared before
    // them and so outlives them; they are held by the pointers CreateObject returns, and probe and
    // usp just look into those.
    TRorazodObjectList list(nullptr, true, nullptr, &doc);
    auto obj = CreateObject(ClassOfSupportKind(8), &list);
    auto* probe = dynamic_cast<TRorazodProbe*>(obj.get());
    ASSERT_TRUE(probe);
    TCirOldIO io(ui);
    OldObjectIndex entry;
    io.ConvertOldComponent(p, *probe, entry);
    EXPECT_EQ(probe->NodeCount(), 3);
    EXPECT_EQ(probe->PhaseCount(), 3);
    EXPECT_TRUE(probe->GetMonitor(1));
    EXPECT_FALSE(probe->GetMonitor(2));
    EXPECT_TRUE(probe->CaptureSteadyState);
    EXPECT_EQ(probe->OnScreen, 1);
    EXPECT_EQ(probe->ScreenFormat, 2);
    EXPECT_EQ(probe->GetMagnitude(1), 100.0);
    EXPECT_EQ(probe->GetAngle(1), 30.0);
    EXPECT_EQ(probe->GetActivePower(1), 5.0);
    EXPECT_EQ(probe->GetReactivePower(1), 6.0);
    EXPECT_TRUE(probe->CurrNode);
    EXPECT_EQ(probe->FontSize, 9);
    ASSERT_EQ(probe->DataCount(), 3);
    EXPECT_EQ(probe->GetDataValue(1), 2.5);
    EXPECT_EQ(probe->GetData(2)->Name.get(), "Freq");
    // Written back: 33 records, the display code 1 + ScreenFormat.
    ComponentToObjectV50(ui, *probe, r);
    // One record fewer than was read: the 34th is not written. The code at index 27 is 3 again,
    // from format 2 plus 1, and the reactive power at index 32 closes the record.
    EXPECT_EQ(r.NumData, 33);
    EXPECT_EQ(r.NumPhases, 3);
    EXPECT_EQ(r.Data[0].Value.Float, 1.0);
    EXPECT_EQ(r.Data[1].Value.Float, 0.0);
    EXPECT_EQ(r.Data[27].Value.Float, 3.0);
    EXPECT_EQ(r.Data[28].Value.Float, 2.5);
    EXPECT_EQ(r.Data[32].Value.Float, 6.0);
    // Without a captured steady state the scale is 1.
    p.Data[26].Value.Float = 0;
    // Converts into the same probe a second time, so the earlier state must be replaced. Although
    // the display code is still 3, OnScreen goes to 0 and the scale from 2.5 to 1, as both depend
    // on the captured steady state.
    io.ConvertOldComponent(p, *probe, entry);
    EXPECT_FALSE(probe->CaptureSteadyState);
    EXPECT_EQ(probe->GetDataValue(1), 1.0);
    EXPECT_EQ(probe->OnScreen, 0);

    // USP flag bytes and the picture offset.
    ObjectRecV50 u;
    u.Kind = 23;
    u.UspParams = 1;
    u.Usp3ph5 = 1;
    // The coordinates differ in size and sign, so swapped axes or a lost minus sign would show in
    // the check.
    u.PictRelPos = QPoint(7, -3);
    auto uo = CreateObject(ClassOfSupportKind(23), &list);
    auto* usp = dynamic_cast<TRorazodUSP*>(uo.get());
    ASSERT_TRUE(usp);
    io.ConvertOldComponent(u, *usp, entry);
    EXPECT_TRUE(usp->UspParams);
    EXPECT_TRUE(usp->Usp3ph5);
    EXPECT_EQ(usp->Image.PictureOffset, QPoint(7, -3));
    ComponentToObjectV50(ui, *usp, r);
    EXPECT_EQ(r.UspParams, 1);
    EXPECT_EQ(r.Usp3ph5, 1);
}

// Cards of the same kind are joined with a line break in the order they came, and the components
// follow the first appearance of their kinds. Four cards of kinds 11, 11, 0 and 40 make three
// components, four objects with the resistor.
TEST(legacy_read, AdditionalRecordsOfOneKindMakeOneComponent)
{
    // The support file's icon: element 21 (from 0) is the text that names
    // the kind.
    TTemplate add;
    add.Kind = 44;
    add.Standard = 1;
    add.Image.EditIcon().SetVectorMode(true);
    for (int i = 0; i < 21; ++i)
        add.Image.EditIcon().Elements.Add(std::make_unique<TIconShape>());
    // The 21 shapes take indices 0 to 20, so this text gets index 21. GetTextElement counts from
    // 1, hence the 22 in the checks below.
    add.Image.EditIcon().Elements.Add(std::make_unique<TIconText>());
    TestLibrary lib({{"ADDITIONAL.sup", add.SaveToData()}});
    Obj o;
    o.nodes = {"A", ""};
    o.pos = {300, 400};
    const Cards cards = {{"C first UM card", 11}, {"C second UM card", 11}, {"C request", 0}, {"odd", 40}};
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    ASSERT_TRUE(ReadOldProjectStream(doc, V768Stream({o}, "", cards), true, true, nullptr));
    ASSERT_EQ(doc.RootList.Count(), 4);
    std::vector<TRorazodComp*> adds;
    for (int i = 1; i < 4; ++i)
        adds.push_back(CompAt(doc, i));
    EXPECT_EQ(adds[0]->Kind, 44);
    EXPECT_EQ(adds[0]->GetDataValue(1), 11.0);
    EXPECT_EQ(adds[0]->DataString, "C first UM card\r\nC second UM card");
    ASSERT_EQ(adds[0]->Image.Icon().Elements.Count(), 22);
    EXPECT_EQ(adds[0]->Image.Icon().GetTextElement(22), "UM");
    EXPECT_EQ(adds[1]->Image.Icon().GetTextElement(22), "REQ");
    EXPECT_EQ(adds[2]->Image.Icon().GetTextElement(22), "");
    // The new components stand in a row 50 above the object at (300, 400), with a step of 50 to
    // the right.
    EXPECT_EQ(adds[0]->Pos, QPoint(300, 350));
    EXPECT_EQ(adds[1]->Pos, QPoint(350, 350));
    EXPECT_EQ(adds[1]->DataString, "C request");
    EXPECT_EQ(adds[2]->GetDataValue(1), 40.0);  // beyond the table: kept as it is
    // Inserted into an open circuit, additional records are left out.
    CircuitDocument other(ui);
    ASSERT_TRUE(ReadOldProjectStream(other, V768Stream({o}, "", cards), false, true, nullptr));
    EXPECT_EQ(other.RootList.Count(), 1);
}

namespace {
// The old reader's refusal: its own words, then the record and the cause.
const QRegularExpression kNamedRefusal(QStringLiteral(
    "Error reading circuit objects\n(((object|connection or shape) record \\d+ of \\d+ \\(at byte \\d+\\))|"
    "(the [a-z ]+ records)): \\S.*"));
} // namespace

// Inserts cut and altered streams into a circuit that already has content. A read may succeed, as
// a changed byte need not matter, but if it is refused the circuit must save to exactly the same
// bytes as before.
TEST(legacy_read, DamagedStreamsChangeNothing)
{
    V50Stream s;
    Obj g;
    g.kind = 38;
    g.sup = "GROUPDEF";
    g.grp = 1;
    g.store = 1;
    Obj m;
    m.depth = 1;
    m.data = {1, 2};
    m.nodes = {"AA", "BB"};
    s.objects = {g, m};
    s.conns.push_back(V50Conn({0, 0}, {10, 0}, 0));
    // (No texts: their bounds need fonts, which this program has not.)
    s.vars = {{"X", "1"}};
    // One fixture for each of the header layouts built above, so the damage meets the
    // variable-length records as well as both fixed ones. The first also serves as the circuit
    // that must stay unchanged.
    const std::vector<QByteArray> fixtures = {s.bytes(), V768Stream({m}, "c"), V256Stream({m})};
    ScriptedUiServices base;
    CircuitDocument ref(base);
    ASSERT_TRUE(ReadOldProjectStream(ref, fixtures[0], true, true, nullptr));
    const QByteArray before = CurrentStream(ref);
    // The fixed seed makes the same damage on each run, so a failure can be repeated. Another seed
    // or another order of the fixtures would test other bytes.
    std::mt19937 rng(94);
    for (const QByteArray& f : fixtures) {
        std::vector<QByteArray> damaged;
        // Starts at 6 to keep the signature and the version number, so the cut stream still
        // chooses the same layout. Steps of 97 make the cuts fall at changing places inside the
        // records instead of on their borders.
        for (qsizetype n = 6; n < f.size(); n += 97)
            damaged.push_back(f.left(n));
        for (int k = 0; k < 60; ++k) {
            QByteArray x = f;
            // Changes one byte between 6 and the last one, again leaving signature and version
            // alone. char() keeps the low eight bits of the random number, which may happen to
            // equal the old byte.
            x[6 + qsizetype(rng() % uint32_t(f.size() - 6))] = char(rng());
            damaged.push_back(x);
        }
        for (const QByteArray& d : damaged) {
            ScriptedUiServices ui;
            CircuitDocument doc(ui);
            ASSERT_TRUE(ReadOldProjectStream(doc, fixtures[0], true, true, nullptr));
            if (!ReadOldProjectStream(doc, d, false, true, nullptr)) {
                EXPECT_EQ(CurrentStream(doc), before);
                // A refusal names the record it met and the cause.
                const QString said = ui.messages().join('\n');
                // The form of the message is checked only when the refusal comes from reading the
                // objects. Damage to the header may be refused with other words.
                if (said.contains(QStringLiteral("Error reading circuit objects"))) {
                    EXPECT_TRUE(kNamedRefusal.match(said).hasMatch()) << said.toStdString();
                }
            }
        }
    }
    // A count of 2^31 records is refused before anything is made.
    QByteArray huge = fixtures[0];
    // Overwrites the object count. Taken as a signed 32-bit number this pattern is negative, and
    // as an unsigned one it is far more than the stream holds, so the refusal must come from a
    // check of the count and not from running out of bytes.
    put32(huge, 22, 0x80000000u);
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    EXPECT_FALSE(ReadOldProjectStream(doc, huge, true, true, nullptr));
    EXPECT_TRUE(kNamedRefusal.match(ui.messages().join('\n')).hasMatch()) << ui.messages().join('\n').toStdString();
    EXPECT_EQ(doc.RootList.Count(), 0);
    // A header shorter than its layout.
    ScriptedUiServices ui2;
    CircuitDocument doc2(ui2);
    // A hundred bytes keep the signature and the version, so the layout is recognised, but its
    // header needs 2572 bytes.
    EXPECT_FALSE(ReadOldProjectStream(doc2, fixtures[0].left(100), true, true, nullptr));
    EXPECT_TRUE(ui2.messages().join('\n').contains("Incompatible project file format."));
}

// Works on real files instead of streams in memory: archives made by a script, the command-line
// converter, and the save that follows opening an old project. It needs Python, unzip and the
// built converter, and stops if the script or a conversion fails.
TEST(legacy_read, GeneratedArchivesOpenAndTheFirstSaveKeepsTheOldFile)
{
    testsupport::TempDir dir;
    const auto gen = dir / "gen";
    std::string log;
    ASSERT_EQ(testsupport::runCommand(
                  {testsupport::python(), (testsupport::sourceDir() / "tests/tools/gen_oldproj.py").string(), gen.string()},
                  &log),
              0)
        << log;
    // v256 has no groups and no variables but a comment, which becomes a
    // text; v768 counts no texts.
    const struct {
        const char* file;
        int texts, groups, variables;
    } rows[] = {{"v256.qdp", 1, 0, 0}, {"v768.qdp", 0, 1, 1}, {"v1024.qdp", 1, 1, 1}, {"v1280.qd5", 1, 1, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        const QString name = QString::fromStdString((gen / row.file).string());
        ASSERT_TRUE(doc.ReadProjectFile(true, true, name)) << ui.messages().join('\n').toStdString();
        EXPECT_TRUE(doc.OldVersion);
        int comps = 0, groups = 0, texts = 0;
        for (int i = 0; i < doc.RootList.Count(); ++i) {
            const ObjClass c = doc.RootList.GetItem(i)->Class();
            // Adds a truth value, so each matching object counts as 1. Only the circuit's own list
            // is walked, and members inside a group are not counted.
            comps += IsComponentClass(c);
            groups += c == ObjClass::Group;
            texts += c == ObjClass::Text;
        }
        EXPECT_EQ(texts, row.texts);
        EXPECT_EQ(groups, row.groups);
        EXPECT_EQ(comps, 2);
        EXPECT_EQ(doc.Vars.Count(), row.variables);
        // A 48-bit real has 40 bits of precision, so 1e-6 is off by a few 1e-18 at most. The limit
        // of 1e-15 lets this pass, where a test for equality could fail.
        EXPECT_NEAR(doc.Header.DeltaT, 1e-6, 1e-15);  // v256 stores it as a 48-bit real
    }
    // The record forms of switches, machines, probes and transformers, and
    // the old support files and additional records of version 768.
    for (const auto& [file, comps] : {std::pair{"forms1280.qd5", 5}, std::pair{"forms768.qdp", 4}}) {
        SCOPED_TRACE(file);
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        ASSERT_TRUE(doc.ReadProjectFile(true, true, QString::fromStdString((gen / file).string())))
            << ui.messages().join('\n').toStdString();
        EXPECT_EQ(doc.RootList.Count(), comps);
    }
    // The command-line converter reads old archives and writes ".qd5" ones
    // that the archive tester accepts.
    const std::string tool = (testsupport::binaryDir() / "tools/rz-proj/rz-proj").string();
    // The old archive is first converted to the present form and then back to the old one, so the
    // second step writes from a file that no longer has the old records.
    ASSERT_EQ(testsupport::runCommand({tool, "convert", (gen / "v768.qdp").string(), (gen / "out.qcp").string()}, &log),
              0)
        << log;
    ASSERT_EQ(testsupport::runCommand({tool, "convert", (gen / "out.qcp").string(), (gen / "out.qd5").string()}, &log),
              0)
        << log;
    EXPECT_EQ(testsupport::runCommand({"unzip", "-t", (gen / "out.qd5").string()}, &log), 0) << log;
    {
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        ASSERT_TRUE(doc.ReadProjectFile(true, true, QString::fromStdString((gen / "out.qd5").string())));
        EXPECT_TRUE(doc.OldVersion);
        EXPECT_EQ(doc.Vars.Count(), 1);
        // The extension chooses the form whatever its letter case.
        const QString upper = QString::fromStdString((gen / "OUT2.QD5").string());
        ASSERT_TRUE(doc.WriteProjectFile(upper, false));
        CircuitDocument back(ui);
        ASSERT_TRUE(back.ReadProjectFile(true, true, upper));
        EXPECT_TRUE(back.OldVersion);
    }

    // The first save after opening an old project moves the old file to ".~q5".
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    const QString name = QString::fromStdString((gen / "v1280.qd5").string());
    ASSERT_TRUE(doc.ReadProjectFile(true, true, name));
    const QString qcp = QString::fromStdString((gen / "v1280.qcp").string());
    // The copy makes the new name exist beside the old project, which has the same base name. The
    // document is then pointed at the .qcp name, and the save must still find the .qd5 file and
    // rename it.
    QFile::copy(name, qcp);
    doc.FileName = qcp;
    ASSERT_TRUE(doc.BackupAndSave());
    EXPECT_TRUE(QFile::exists(QString::fromStdString((gen / "v1280.~q5").string())));
    EXPECT_FALSE(doc.OldVersion);
}

namespace {

// Writes the document's circuit in the version 5 form to memory. Messages go to the given ui, and
// an exception from the writer passes through to the caller, which the test of edge cases relies
// on.
QByteArray WriteV5(CircuitDocument& doc, UiServices& ui)
{
    QByteArray s;
    QBuffer b(&s);
    b.open(QIODevice::WriteOnly);
    WriteProjectStreamV5(ui, doc.Header, doc.Vars, doc.RootList, doc.ViewTopLeft, b);
    return s;
}

} // namespace

// Compares the first written stream with the one written after reading it back, not with the
// fixture, since the writer may fill fields the fixture leaves at zero. The numbers that matter
// are checked against the fixture one by one before that.
TEST(legacy_write, ReadBackWritesTheSameBytes)
{
    // The nested-group circuit of the reader's tests, with a wire in the
    // inner group, a top-level text and variables.
    V50Stream s;
    Obj outer;
    outer.kind = 38;
    outer.sup = "GROUPDEF";
    outer.grp = 1;
    outer.store = 1;
    outer.data = {1.0};
    outer.dataRefs = {{4, 1}};
    outer.nodes = {"N1"};
    outer.nodeRefs = {{4, 2}};
    Obj inner = outer;
    inner.grp = 2;
    inner.depth = 1;
    inner.store = 2;
    inner.dataRefs = {{3, 1}};
    inner.nodeRefs = {{3, 1}};
    Obj m1;
    m1.depth = 2;
    m1.store = 3;
    m1.data = {1.0};
    // The name goes to node 2, the one the outer group refers to with {4, 2}, because m2 is a copy
    // of this object.
    m1.nodes = {"", "OUT"};
    Obj m2 = m1;
    m2.depth = 1;
    m2.store = 4;
    s.objects = {outer, inner, m1, m2};
    s.conns.push_back(V50Conn({0, 0}, {10, 0}, 2));
    s.texts.push_back(V50Text("note", {10, 10}, 6));
    s.vars = {{"RX", "2*3"}};
    s.numSim = 2;
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    ASSERT_TRUE(ReadOldProjectStream(doc, s.bytes(), true, true, nullptr));
    const QByteArray first = WriteV5(doc, ui);
    // Group numbers, running numbers and references as the fixture has them.
    OldCursor c(first);
    c.Seek(kV50HeaderSize, "objects");
    ObjectRecV50 r;
    ReadObjectRecV50(c, r);
    EXPECT_EQ(r.GrpIndex, 1);
    EXPECT_EQ(r.Data[0].RefObj, 4);
    EXPECT_EQ(r.Node[0].RefObj, 4);
    EXPECT_EQ(r.Node[0].RefNode, 2);
    ReadObjectRecV50(c, r);
    EXPECT_EQ(r.GrpIndex, 2);
    EXPECT_EQ(r.Depth, 1);
    EXPECT_EQ(r.Data[0].RefObj, 3);
    // Forty bytes reach past the three counts at 22, 26 and 30. The four object records include
    // both groups and their members, although the circuit's own list has just one component-like
    // object.
    const QByteArray head = first.left(40);
    EXPECT_EQ(OldI32(reinterpret_cast<const uint8_t*>(head.constData()), 22), 4);  // object records
    EXPECT_EQ(OldI32(reinterpret_cast<const uint8_t*>(head.constData()), 26), 1);
    EXPECT_EQ(OldI32(reinterpret_cast<const uint8_t*>(head.constData()), 30), 1);

    CircuitDocument back(ui);
    ASSERT_TRUE(ReadOldProjectStream(back, first, true, true, nullptr));
    EXPECT_EQ(WriteV5(back, ui), first);
    EXPECT_EQ(back.Vars.NumSim(), 2);
    EXPECT_EQ(back.Vars.Count(), 1);
}

// Puts things into a circuit that the old records can't express and checks what the writer makes
// of each: too many values, an expression, an unknown font and a kind it does not take.
TEST(legacy_write, EdgeCases)
{
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    V50Stream s;
    Obj big;
    big.data.assign(70, 1.0);
    // The fixture ends with 60 values, inside the 64 a record can hold. The count goes above that
    // limit only afterwards, by SetDataCount in the model, so it is the writer that meets it.
    big.data.resize(60);
    s.objects = {big};
    s.texts.push_back(V50Text("in courier", {0, 0}, 6));
    ASSERT_TRUE(ReadOldProjectStream(doc, s.bytes(), true, true, nullptr));
    auto* comp = CompAt(doc, 0);
    ASSERT_TRUE(comp);
    comp->SetDataCount(70);
    comp->GetData(3)->Value.Kind = TValue::vkExpression;
    // An expression in value 3 is written as a plain number 0 with HasName 0, so "2*X" does not
    // survive this form.
    comp->GetData(3)->Value.Text = QStringLiteral("2*X");
    auto* t = dynamic_cast<TRorazodText*>(doc.RootList.GetItem(1));
    ASSERT_TRUE(t);
    auto odd = std::make_unique<TRorazodText>(&doc.RootList);
    odd->TextFont.Name = QStringLiteral("Some Font");
    doc.RootList.AddObject(std::move(odd));
    const QByteArray out = WriteV5(doc, ui);
    EXPECT_TRUE(ui.messages().join('\n').contains("Too many data 70. Will be truncated to 64"));
    OldCursor c(out);
    c.Seek(kV50HeaderSize, "objects");
    ObjectRecV50 r;
    ReadObjectRecV50(c, r);
    EXPECT_EQ(r.NumData, 64);
    EXPECT_EQ(r.Data[2].Value.HasName, 0);
    EXPECT_EQ(r.Data[2].Value.Float, 0.0);
    TextRecV50 t1, t2;
    // The texts can be read right after the component because this circuit has no wires, whose
    // records would lie between them. Courier is written as font 6 again and the unknown font as
    // 1.
    ReadTextRecV50(c, t1);
    ReadTextRecV50(c, t2);
    EXPECT_EQ(t1.Font, 6);
    EXPECT_EQ(t2.Font, 1);

    // A component this form cannot hold: the save stops before writing.
    comp->Kind = 37;
    EXPECT_THROW(WriteV5(doc, ui), EModelError);
}

// Places the two objects at different positions, so the check can tell which of them was exported.
// The second argument of WriteProjectFile is true here to write the selection instead of the whole
// circuit.
TEST(legacy_write, ASelectionExportedHoldsOnlyItself)
{
    V50Stream s;
    Obj a, b;
    b.pos = {300, 100};
    s.objects = {a, b};
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    ASSERT_TRUE(ReadOldProjectStream(doc, s.bytes(), true, true, nullptr));
    TRorazodObject* second = doc.RootList.GetItem(1);
    // The selection has two sides, the list and the mark on the object, and both are set here by
    // hand.
    doc.SelectList.AddObject(second);
    second->SetSelected(true);
    testsupport::TempDir dir;
    const QString name = QString::fromStdString((dir / "part.qd5").string());
    ASSERT_TRUE(doc.WriteProjectFile(name, true));
    CircuitDocument back(ui);
    ASSERT_TRUE(back.ReadProjectFile(true, true, name));
    ASSERT_EQ(back.RootList.Count(), 1);
    EXPECT_EQ(CompAt(back, 0)->Pos, QPoint(300, 100));
}

// Lets a separate Python decoder read the written file, so that a mistake made alike in the C++
// reader and writer would still show. The fixture supplies what the old builders can make; the
// picture and the shape are added to the model afterwards.
TEST(legacy_write, EveryWrittenClassDecodesFieldByField)
{
    // A group with a bound member, the switch, machine and probe forms, a
    // plain component, a picture, a shape, a wire, a text and a variable.
    V50Stream s;
    Obj g;
    g.kind = 38;
    g.sup = "GROUPDEF";
    g.grp = 1;
    g.store = 1;
    g.data = {1.0};
    g.dataRefs = {{2, 1}};
    g.nodes = {"G1"};
    g.nodeRefs = {{2, 2}};
    Obj m;
    m.depth = 1;
    m.store = 2;
    m.data = {3.0};
    m.nodes = {"", "OUT"};
    Obj sw;
    sw.kind = 4;
    sw.sup = "TSWITCH";
    sw.data = {0.01, 0.02, 5, 0, 0.3, 0};
    sw.supData = 4;
    sw.nodes = {"", ""};
    Obj sm;
    sm.kind = 7;
    sm.sup = "SM";
    sm.data.assign(42, 0.0);
    sm.data[38] = 1;
    sm.data[39] = 1;
    sm.nodes = {"G", ""};
    Obj probe;
    probe.kind = 9;
    probe.sup = "PROBE_V";
    probe.data.assign(31, 0.0);
    probe.data[0] = 1;
    probe.nodePhases = 1;
    probe.nodes = {"P"};
    s.objects = {g, m, sw, sm, probe, Obj{}};
    s.conns.push_back(V50Conn({0, 0}, {10, 0}, 0));
    s.texts.push_back(V50Text("note", {10, 10}, 6));
    s.vars = {{"RX", "2*3"}};
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    ASSERT_TRUE(ReadOldProjectStream(doc, s.bytes(), true, true, nullptr)) << ui.messages().join('\n').toStdString();
    auto pict = std::make_unique<TRorazodPict>(&doc.RootList);
    pict->Position = QPoint(500, 500);
    pict->Width = 40;
    pict->PictKind = 3;
    pict->Picture = std::make_unique<Picture>();
    pict->Picture->kind = PictureKind::Png;
    {
        // An image of 8 by 4 drawn at a width of 40 is 20 high. The icon frame checked below is
        // centred, so it must run from -20 to 20 across and from -10 to 10 down.
        QImage img(8, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        // The buffer writes straight into the picture's data. The block ends its life before the
        // picture is handed to the document, after which pict is empty and must not be used.
        QBuffer pb(&pict->Picture->data);
        pb.open(QIODevice::WriteOnly);
        ASSERT_TRUE(img.save(&pb, "PNG"));
    }
    doc.RootList.AddObject(std::move(pict));
    auto shape = std::make_unique<TRorazodShape>(&doc.RootList);
    shape->ShapeKind = 4;
    shape->SetPoint(1, QPoint(0, 50));
    shape->SetPoint(2, QPoint(40, 50));
    shape->ArrowSize1 = 5;
    doc.RootList.AddObject(std::move(shape));

    testsupport::TempDir dir;
    const QString name = QString::fromStdString((dir / "all.qd5").string());
    ASSERT_TRUE(doc.WriteProjectFile(name, false)) << ui.messages().join('\n').toStdString();
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/read_qd5.py").string(),
                                       name.toStdString()},
                                      &out, false),
              0)
        << out;
    const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    const QJsonObject h = j["header"].toObject();
    // Six objects of the fixture and the picture make seven records. The shape is counted with the
    // wires, which gives two there, and is told from a wire by its mark, 242 instead of 233.
    EXPECT_EQ(h["objects"].toInt(), 7);
    EXPECT_EQ(h["conns"].toInt(), 2);
    EXPECT_EQ(h["texts"].toInt(), 1);
    EXPECT_EQ(h["variables"].toInt(), 1);
    EXPECT_DOUBLE_EQ(h["Timestep"].toDouble(), 5e-6);
    const QJsonArray objs = j["objects"].toArray();
    ASSERT_EQ(objs.size(), 7);
    auto obj = [&](int i) { return objs[i].toObject(); };
    EXPECT_EQ(obj(0)["GrpIndex"].toInt(), 1);
    EXPECT_EQ(obj(0)["Data"].toArray()[0].toObject()["RefObj"].toInt(), 2);
    EXPECT_EQ(obj(0)["Node"].toArray()[0].toObject()["RefNode"].toInt(), 2);
    EXPECT_EQ(obj(1)["Depth"].toInt(), 1);
    EXPECT_EQ(obj(1)["StoreIndex"].toInt(), 2);
    EXPECT_EQ(obj(1)["SupName"].toString(), "RESISTOR.SUP");
    EXPECT_EQ(obj(2)["NumSupData"].toInt(), 4);
    EXPECT_EQ(obj(2)["NumData"].toInt(), 6);
    EXPECT_EQ(obj(2)["Data"].toArray()[3].toObject()["iName"].toString(), "3-phase");
    EXPECT_EQ(obj(3)["Data"].toArray()[39].toObject()["Float"].toDouble(), 1.0);
    EXPECT_EQ(obj(3)["Data"].toArray()[38].toObject()["Float"].toDouble(), 1.0);
    EXPECT_EQ(obj(4)["NumData"].toInt(), 31);
    EXPECT_EQ(obj(4)["Data"].toArray()[0].toObject()["Float"].toDouble(), 1.0);
    EXPECT_EQ(obj(6)["Kind"].toInt(), 50);
    EXPECT_EQ(obj(6)["VectorIcon"].toInt(), 1);
    EXPECT_EQ(obj(6)["PictWidth"].toInt(), 40);
    EXPECT_EQ(obj(6)["PictType"].toInt(), 3);
    const QJsonArray icon = obj(6)["IconHeader"].toArray();  // version, top, left, bottom, right
    EXPECT_EQ(icon[1].toInt(), -10);
    EXPECT_EQ(icon[2].toInt(), -20);
    EXPECT_EQ(icon[3].toInt(), 10);
    EXPECT_EQ(icon[4].toInt(), 20);
    EXPECT_GT(obj(6)["Picture"].toInt(), 0);
    const QJsonArray conns = j["conns"].toArray();
    EXPECT_EQ(conns[0].toObject()["Mark"].toInt(), 233);
    EXPECT_EQ(conns[1].toObject()["Mark"].toInt(), 242);
    EXPECT_EQ(conns[1].toObject()["Attributes"].toArray()[5].toInt(), 5);
    EXPECT_EQ(j["texts"].toArray()[0].toObject()["s"].toString(), "note");

    // Read back, the circuit writes the same stream again.
    CircuitDocument back(ui);
    ASSERT_TRUE(back.ReadProjectFile(true, true, name)) << ui.messages().join('\n').toStdString();
    const QString again = QString::fromStdString((dir / "again.qd5").string());
    ASSERT_TRUE(back.WriteProjectFile(again, false));
    // Takes the first entry out of the archive. Comparing the entry and not the file keeps the
    // zip's own data, such as file times, out of the test.
    auto stream = [](const QString& file) {
        auto z = ZipArchive::load(file);
        return z ? z->data(0) : QByteArray();
    };
    EXPECT_EQ(stream(again), stream(name));
    // The group's member does not count in the circuit's own list, so the picture, record 6 in the
    // file, is object 5 here.
    auto* p = dynamic_cast<TRorazodPict*>(back.RootList.GetItem(5));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Position, QPoint(500, 500));
    EXPECT_EQ(p->Width, 40);
}

namespace {

// The generated line/cable archives (gen_oldproj.py) in a folder of their own.
struct LineCableArchives {
    testsupport::TempDir dir;
    std::string log;
    int status = 0;
    // Registers the line/cable class before any archive is read, then runs the generator. The exit
    // status is kept and not asserted, because a constructor can't use fatal assertions; a test
    // has to check status before it asks for a file.
    LineCableArchives()
    {
        RegisterLCCClass();
        status = testsupport::runCommand(
            {testsupport::python(), (testsupport::sourceDir() / "tests/tools/gen_oldproj.py").string(),
             (dir / "gen").string()},
            &log);
    }
    QString file(const char* name) const { return QString::fromStdString((dir / "gen" / name).string()); }
};

// Like CompAt, but null for a component that is not a line/cable section.
TRorazodLCC* LccAt(CircuitDocument& doc, int i) { return dynamic_cast<TRorazodLCC*>(doc.RootList.GetItem(i)); }

} // namespace

// Compares the same pair of sections in three layouts, then tests a missing model text and damaged
// records. In version 1280 the second section is a reference of kind 53 to the first, a template;
// in the older two it is a section of its own with kind 37.
TEST(legacy_read, LineCableSectionsOfEveryLayout)
{
    LineCableArchives gen;
    ASSERT_EQ(gen.status, 0) << gen.log;
    const QByteArray punch = "C punch\r\n-1IN___AOUT__A  0.1  0.2  300.  1.5\r\n";
    // Per file: the second section's kind, template flag of the first, the
    // second's model text and conductors, whether the nodes of each get
    // enabled.
    const struct {
        const char* file;
        int secondKind;
        bool firstTemplate;
        QByteArray secondText;
        std::vector<int32_t> secondConductors;
        bool firstEnabled, secondEnabled;
        double secondLength;
    } rows[] = {
        {"lines1280.qd5", 53, true, "", {1, 2, 3}, false, true, 1500.0},
        {"lines1024.qdp", 37, false, punch, {1, 2, 3}, true, true, 1501.0},
        {"lines768.qdp", 37, false, punch, {1, 2, 3}, true, true, 1501.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        ASSERT_TRUE(doc.ReadProjectFile(true, true, gen.file(row.file))) << ui.messages().join('\n').toStdString();
        // The whole list is compared, so the cursor must change to busy once and back once in a
        // read. The failed read below is held to the same, or the program would be left with a
        // busy cursor.
        EXPECT_EQ(ui.cursorChanges(), QStringList({"busy", "normal"}));
        ASSERT_EQ(doc.RootList.Count(), 2);
        TRorazodLCC* a = LccAt(doc, 0);
        TRorazodLCC* b = LccAt(doc, 1);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->Kind, 37);
        EXPECT_EQ(b->Kind, row.secondKind);
        EXPECT_EQ(a->SupportName.get(), "LCC");
        EXPECT_EQ(b->SupportName.get(), row.secondKind == 53 ? "LCC_" : "LCC");
        EXPECT_EQ(a->Id, "LINE1");
        EXPECT_EQ(a->Template, row.firstTemplate);
        // The section from the ".qlc" record, the conductors from the data
        // records (a reference keeps its own order).
        EXPECT_EQ(a->LCCData.NumPhases, 3);
        EXPECT_EQ(a->LCCData.Lines.size(), 3u);
        EXPECT_EQ(a->LCCData.PhaseConductors, (std::vector<int32_t>{2, 1, 3}));
        EXPECT_EQ(b->LCCData.PhaseConductors, row.secondConductors);
        ASSERT_EQ(a->DataCount(), 3);
        const char* names[3] = {"Length", "Freq", "Grnd resis"};
        const char* units[3] = {"m", "Hz", "ohm*m"};
        const double values[3] = {1500.0, 50.0, 100.0};
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(a->GetData(i)->Name.get(), names[i - 1]);
            EXPECT_EQ(a->GetData(i)->Unit.get(), units[i - 1]);
            EXPECT_EQ(a->GetDataValue(i), values[i - 1]);
        }
        EXPECT_EQ(b->GetDataValue(1), row.secondLength);
        // An old library text (argument cards) is dropped and the model is
        // to be made; a punch text stays.
        EXPECT_TRUE(a->DataString.isEmpty());
        EXPECT_TRUE(a->NeedsUpdate);
        EXPECT_EQ(b->DataString, row.secondText);
        // A kept text means the model is already there. A section without one must be marked for
        // an update, so the two checks are opposites.
        EXPECT_EQ(b->NeedsUpdate, row.secondText.isEmpty());
        for (int n = 1; n <= a->NodeCount(); ++n)
            EXPECT_EQ(a->GetNode(n)->Enabled, row.firstEnabled) << n;
        for (int n = 1; n <= b->NodeCount(); ++n)
            EXPECT_EQ(b->GetNode(n)->Enabled, row.secondEnabled) << n;
    }
    // Version 4 keeps each model text in the archive: one missing fails the read.
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    EXPECT_FALSE(doc.ReadProjectFile(true, true, gen.file("lines1024_short.qdp")));
    EXPECT_TRUE(ui.messages().join('\n').contains("Error reading circuit objects"));
    EXPECT_EQ(doc.RootList.Count(), 0);
    EXPECT_EQ(ui.cursorChanges(), QStringList({"busy", "normal"}));

    // Cut or damaged section records: no crash, and a failed read adds nothing.
    auto zip = ZipArchive::load(gen.file("lines1280.qd5"));
    ASSERT_TRUE(zip);
    const QByteArray f = zip->data(0);
    std::vector<QByteArray> damaged;
    for (qsizetype n = 6; n < f.size(); n += 401)
        damaged.push_back(f.left(n));
    std::mt19937 rng(100);
    for (int k = 0; k < 30; ++k) {
        QByteArray x = f;
        // Adds 2572 to hit the bytes behind the header, where the section records lie. The cuts
        // above cover the header as well.
        x[2572 + qsizetype(rng() % uint32_t(f.size() - 2572))] = char(rng());
        damaged.push_back(x);
    }
    for (const QByteArray& d : damaged) {
        ScriptedUiServices dui;
        CircuitDocument ddoc(dui);
        if (!ReadOldProjectStream(ddoc, d, false, true, nullptr)) {
            EXPECT_EQ(ddoc.RootList.Count(), 0);
        }
        // Checked after success and failure alike: as many returns to normal as changes to busy,
        // whatever way the read ended.
        EXPECT_EQ(dui.cursorChanges().count("busy"), dui.cursorChanges().count("normal"));
    }
}

// Changes the second section, writes the file, has it decoded by the Python tool and reads it
// back. It shows where the section's parts go: the conductor numbers into the value records, whose
// own numbers stay 0, while length, frequency and resistance come back all the same.
TEST(legacy_write, LineCableSectionsWriteTheirRecordsAndReadBack)
{
    LineCableArchives gen;
    ASSERT_EQ(gen.status, 0) << gen.log;
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    ASSERT_TRUE(doc.ReadProjectFile(true, true, gen.file("lines1280.qd5"))) << ui.messages().join('\n').toStdString();
    ASSERT_EQ(doc.RootList.Count(), 2);
    LccAt(doc, 1)->SinglePhaseIcon = true;
    // An order that is neither 1, 2, 3 nor that of the first section, so the decoded records show
    // that it was really this section's list that was written.
    LccAt(doc, 1)->LCCData.PhaseConductors = {3, 1, 2};

    testsupport::TempDir dir;
    const QString name = QString::fromStdString((dir / "lines.qd5").string());
    ASSERT_TRUE(doc.WriteProjectFile(name, false)) << ui.messages().join('\n').toStdString();
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/read_qd5.py").string(),
                                       name.toStdString()},
                                      &out, false),
              0)
        << out;
    const QJsonArray objs = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object()["objects"].toArray();
    ASSERT_EQ(objs.size(), 2);
    const struct {
        int kind;
        const char* sup;
        std::vector<int> conductors;
        int templ, singlePhase;
    } rows[] = {{37, "LCC.SUP", {2, 1, 3}, 1, 0}, {53, "LCC_.SUP", {3, 1, 2}, 0, 1}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject o = objs[i].toObject();
        EXPECT_EQ(o["Kind"].toInt(), rows[i].kind);
        EXPECT_EQ(o["SupName"].toString(), rows[i].sup);
        EXPECT_EQ(o["ObjectName"].toString(), "LINE1");
        EXPECT_EQ(o["NumSupData"].toInt(), 3);
        EXPECT_EQ(o["Template"].toInt(), rows[i].templ);
        EXPECT_EQ(o["SinglePhase"].toInt(), rows[i].singlePhase);
        EXPECT_EQ(o["QlcVersion"].toInt(), 512);
        EXPECT_EQ(o["QlcPhases"].toInt(), 3);
        const QJsonArray data = o["Data"].toArray();
        ASSERT_EQ(data.size(), 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(data[k].toObject()["DigLo"].toInt(), rows[i].conductors[size_t(k)]) << k;
            EXPECT_EQ(data[k].toObject()["Float"].toDouble(), 0.0);
        }
    }

    // Read back: the same sections, flags and names; written again, the same stream.
    CircuitDocument back(ui);
    ASSERT_TRUE(back.ReadProjectFile(true, true, name)) << ui.messages().join('\n').toStdString();
    ASSERT_EQ(back.RootList.Count(), 2);
    // The reference takes no conductors from its record.
    EXPECT_EQ(LccAt(back, 1)->LCCData.PhaseConductors, (std::vector<int32_t>{1, 2, 3}));
    // The order is set again by hand because the reference comes back with 1, 2, 3. Without this,
    // SameAs and the comparison of the two streams below would fail.
    LccAt(back, 1)->LCCData.PhaseConductors = {3, 1, 2};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(LccAt(back, i)->LCCData.SameAs(LccAt(doc, i)->LCCData));
        EXPECT_EQ(LccAt(back, i)->Id, LccAt(doc, i)->Id);
        EXPECT_EQ(LccAt(back, i)->Template, LccAt(doc, i)->Template);
        EXPECT_EQ(LccAt(back, i)->SinglePhaseIcon, LccAt(doc, i)->SinglePhaseIcon);
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(LccAt(back, i)->GetDataValue(k), LccAt(doc, i)->GetDataValue(k));
    }
    const QString again = QString::fromStdString((dir / "again.qd5").string());
    ASSERT_TRUE(back.WriteProjectFile(again, false));
    auto stream = [](const QString& file) {
        auto z = ZipArchive::load(file);
        return z ? z->data(0) : QByteArray();
    };
    EXPECT_EQ(stream(again), stream(name));

    // More phases than data records: the box, and 64 records.
    TRorazodLCC* a = LccAt(doc, 0);
    // The 70 phases are more than the 64 value records allow. Record 64 must still belong to phase
    // 64, so the list is cut at its end and not shifted.
    a->LCCData.SetNumPhases(70);
    ObjectRecV50 r;
    // Drops earlier messages, since the check below compares the complete list with the one
    // expected message.
    ui.clear();
    ComponentToObjectV50(ui, *a, r);
    EXPECT_EQ(r.NumData, 64);
    EXPECT_EQ(r.Data[63].DigLo, 64);  // record 64: the conductor of phase 64
    EXPECT_EQ(ui.messages(), QStringList({"Too many data 70. Will be truncated to 64"}));
}
