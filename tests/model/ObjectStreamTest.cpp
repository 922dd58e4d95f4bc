/*
 * Tests the binary object stream against files from a separate encoder script and against streams
 * built here with the program's own writers. Bytes are usually loaded into a fresh circuit's list,
 * after which a test checks fields, the refusal message or the bytes that saving the list gives
 * back. The layout counted on is a two-byte version, a four-byte object count and then the
 * records, so the header must be read first and handed on to the list loader. The encoder's folder
 * is shared: it is filled on first use and reused by later tests.
 */
#include "CircuitFixture.h"
#include "services/StreamReader.h"

#include "model/Connections.h"
#include "model/Groups.h"
#include "model/Icon.h"
#include "model/ObjectStream.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace object_stream_test {

using namespace rz;
using namespace testsupport;

namespace {

// The golden streams, written by the independent encoder once per run.
const std::filesystem::path& goldDir()
{
    static TempDir dir;
    // The initializer runs on the first call and not again. A failed script is reported in the
    // test that triggered it; later tests get no second run and meet a folder that may lack files.
    static bool made = [] {
        std::string out;
        const int rc = runCommand({python(), (sourceDir() / "tests/tools/gen_objstream.py").string(),
                                   dir.path().string()},
                                  &out);
        EXPECT_EQ(rc, 0) << out;
        return true;
    }();
    (void)made;
    return dir.path();
}

QByteArray gold(const char* name)
{
    const std::string b = readFile(goldDir() / name);
    // The length is passed explicitly because the streams hold zero bytes, at which a conversion
    // from a plain C string would stop.
    return QByteArray(b.data(), qsizetype(b.size()));
}

struct Loaded {
    uint16_t version = 0;
    int32_t count = 0;
    bool ok = false;
    QString message;
};

// Reads the header, then the records into the caller's list. EObjectStreamError from the records
// becomes a result with ok false and the reason in message; the header is read outside the try, so
// an error raised there leaves the function.
Loaded load(const QByteArray& bytes, TRorazodObjectList& list)
{
    TStreamReader b(bytes);
    Loaded r;
    r.version = b.UInt16();
    r.count = b.Int32();
    TNodeNameList names;
    names.NewCir = true;
    try {
        LoadObjectList(b, list, r.count, nullptr, &names, r.version);
        r.ok = true;
    } catch (const EObjectStreamError& e) {
        r.message = e.message();
    }
    return r;
}

// Writes the list as a complete stream, header included, so the result can be compared with a
// whole file or loaded again. The version written is the current one, whatever version the objects
// were read from.
QByteArray save(const TRorazodCustomList& list)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    WriteUInt16(b, kObjectStreamVersion);
    WriteInt32(b, list.Count());
    SaveObjectList(b, list);
    return b.data();
}


// A circuit that passes over stored icons when told to, as the console
// solver's does.
class IconsCircuit : public test::TestCircuit {
public:
    bool keepIcons = true;
    bool KeepsIcons() const override { return keepIcons; }
};

// What a read leaves behind, on success and on refusal alike, so that two reads of the same bytes
// can be compared in full.
struct PieceRead {
    bool ok = false;
    QString message;
    QByteArray saved;
    qint64 end = 0;
};

// Reads a stream from one buffer (pieceSize 0) or from pieces of the size
// given, and writes what it read back.
PieceRead readInPieces(const QByteArray& bytes, qsizetype pieceSize, bool keepIcons)
{
    IconsCircuit c;
    c.keepIcons = keepIcons;
    std::vector<QByteArray> pieces;
    // Size 0 needs its own branch, since the loop below would not advance with it. Otherwise mid()
    // shortens the last piece: 10 bytes in pieces of 3 become 3, 3, 3 and 1.
    if (pieceSize == 0)
        pieces.push_back(bytes);
    else
        for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
            pieces.push_back(bytes.mid(at, pieceSize));
    TStreamReader device(std::move(pieces));
    PieceRead r;
    const uint16_t version = device.UInt16();
    const int32_t count = device.Int32();
    TNodeNameList names;
    names.NewCir = true;
    try {
        LoadObjectList(device, c.list, count, nullptr, &names, version);
        r.ok = true;
    } catch (const EObjectStreamError& e) {
        r.message = e.message();
    }
    // Taken after a refusal too, so a comparison also covers where reading stopped and which
    // objects the list held by then.
    r.end = device.Pos();
    r.saved = save(c.list);
    return r;
}

// Components with a vector icon of shapes and texts and with a bitmap icon:
// icons long enough to cross the borders of the pieces.
QByteArray iconStream()
{
    test::TestCircuit c;
    TRorazodComp* vector = c.addComp();
    vector->Id = QStringLiteral("V1");
    TRorazodIcon& icon = vector->Image.EditIcon();
    icon.SetVectorMode(true);
    // With k = 0 the 12 points run from (-5, 5) to (6, -6). A larger k raises the y values, so the
    // three shapes differ and a mix-up would show.
    for (int k = 0; k < 3; ++k) {
        auto shape = std::make_unique<TIconShape>();
        shape->Kind = 4;
        for (int i = 1; i <= 12; ++i)
            shape->SetPoint(i, QPoint(i - 6, 6 - i + k));
        icon.Elements.Add(std::move(shape));
        auto text = std::make_unique<TIconText>();
        text->Text = QStringLiteral("label %1 \u00e9").arg(k);
        icon.Elements.Add(std::move(text));
    }
    TRorazodComp* bitmap = c.addComp();
    bitmap->Id = QStringLiteral("B1");
    bitmap->Image.EditIcon().SetVectorMode(false);
    c.addComp()->Id = QStringLiteral("V2");
    return save(c.list);
}

} // namespace

// Read from pieces cut anywhere, with icons kept or passed over, every
// stream gives what one buffer gives: the same objects, the same end, or
// the same refusal.
TEST(ObjectStream, StreamsInPiecesReadAsFromOneBuffer)
{
    std::vector<std::pair<std::string, QByteArray>> streams = {{"icons", iconStream()}};
    for (const auto& entry : std::filesystem::directory_iterator(goldDir()))
        if (entry.path().extension() == ".bin")
            streams.emplace_back(entry.path().filename().string(), gold(entry.path().filename().string().c_str()));
    // Without this bound an empty or half-filled folder would let the loops pass with next to
    // nothing compared.
    ASSERT_GT(streams.size(), 20u);
    for (const bool keepIcons : {true, false}) {
        for (const auto& [name, bytes] : streams) {
            const PieceRead whole = readInPieces(bytes, 0, keepIcons);
            // Pieces of 1 byte cut through every field longer than a byte. Other sizes let the
            // borders drift: size 3 puts the first border inside the count, which fills bytes 2 to
            // 5.
            for (const qsizetype pieceSize : {1, 2, 3, 5, 8, 13, 64, 700}) {
                const PieceRead cut = readInPieces(bytes, pieceSize, keepIcons);
                const std::string where =
                    name + ", pieces of " + std::to_string(pieceSize) + (keepIcons ? "" : ", icons passed over");
                EXPECT_EQ(cut.ok, whole.ok) << where;
                EXPECT_EQ(cut.message.toStdString(), whole.message.toStdString()) << where;
                EXPECT_EQ(cut.end, whole.end) << where;
                EXPECT_EQ(cut.saved.toHex().toStdString(), whole.saved.toHex().toStdString()) << where;
            }
        }
    }
}

TEST(ObjectStream, GoldenRecordsReadAndWrittenBackByteForByte)
{
    // Comparing whole streams includes the header, so these files have to carry the current
    // version; another one would differ in its first two bytes.
    for (const char* name : {"comp.bin", "protected.bin", "kept.bin", "conn.bin", "group.bin", "unknown.bin",
                             "placeholders.bin"}) {
        test::TestCircuit c;
        const QByteArray in = gold(name);
        const Loaded r = load(in, c.list);
        ASSERT_TRUE(r.ok) << name << ": " << r.message.toStdString();
        EXPECT_EQ(save(c.list).toHex().toStdString(), in.toHex().toStdString()) << name;
    }
}

TEST(ObjectStream, ComponentFieldsAreReadAsStored)
{
    test::TestCircuit c;
    ASSERT_TRUE(load(gold("comp.bin"), c.list).ok);
    auto* comp = dynamic_cast<TRorazodComp*>(c.list.GetItem(0));
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->SupportName.get(), "RLC");  // standard: bare and upper case
    EXPECT_EQ(comp->Id, "R1");
    EXPECT_EQ(comp->Caption.get(), "load");
    EXPECT_EQ(comp->Comment, "a resistor");
    EXPECT_EQ(comp->Order, 3);
    // The explicit length 4 keeps the zero byte and the 0xFF behind it; taken as a C string the
    // password would end after pw.
    EXPECT_EQ(comp->Password, QByteArray("pw\x00\xff", 4));
    EXPECT_EQ(comp->DataString, "plain data");
    ASSERT_EQ(comp->DataCount(), 2);
    EXPECT_EQ(comp->GetData(1)->Value.Text, "2.5");
    EXPECT_FLOAT_EQ(comp->GetData(1)->Max, 1e6f);
    EXPECT_EQ(comp->GetData(2)->Value.Kind, TValue::vkVariable);
    ASSERT_EQ(comp->NodeCount(), 2);
    EXPECT_EQ(comp->GetNode(1)->Name.get(), "From");
    EXPECT_EQ(comp->GetNode(2)->NumPhases, 3);
    ASSERT_TRUE(comp->Nonlinear);
    EXPECT_EQ(comp->Nonlin.Count(), 4);
    EXPECT_TRUE(comp->Nonlin.Include);
    EXPECT_EQ(comp->Help, "Help text");
    EXPECT_EQ(comp->StatTabCount(), 1);
}

TEST(ObjectStream, ComponentsReadFromOneStreamShareTheirRepeatedTexts)
{
    // Two copies of one component record in one stream, and a third in
    // a stream of its own.
    const QByteArray one = gold("comp.bin");
    // The first 2 bytes are the version, and the old count in bytes 2 to 5 is replaced by 2. The
    // records from byte 6 on are then appended twice, so both components are read in one load.
    QByteArray two = one.left(2);
    const int32_t count = 2;
    two.append(reinterpret_cast<const char*>(&count), 4);
    two.append(one.mid(6)).append(one.mid(6));
    test::TestCircuit c, alone;
    ASSERT_TRUE(load(two, c.list).ok);
    ASSERT_TRUE(load(one, alone.list).ok);
    ASSERT_EQ(c.list.Count(), 2);
    const auto* a = dynamic_cast<TRorazodComp*>(c.list.GetItem(0));
    const auto* b = dynamic_cast<TRorazodComp*>(c.list.GetItem(1));
    const auto* other = dynamic_cast<TRorazodComp*>(alone.list.GetItem(0));
    ASSERT_TRUE(a && b && other);
    // Equal data pointers show that two strings use one buffer; comparing the texts would also
    // pass for separate copies.
    EXPECT_EQ(a->SupportName.get().constData(), b->SupportName.get().constData());
    EXPECT_EQ(a->Help.constData(), b->Help.constData());
    EXPECT_EQ(a->DataString.constData(), b->DataString.constData());
    EXPECT_EQ(a->GetData(1)->Name.get().constData(), b->GetData(1)->Name.get().constData());
    EXPECT_EQ(a->GetData(1)->Value.Text.constData(), b->GetData(1)->Value.Text.constData());
    EXPECT_EQ(a->GetNode(1)->Name.get().constData(), b->GetNode(1)->Name.get().constData());
    // The table lives only for one read: nothing is shared across streams.
    EXPECT_NE(a->SupportName.get().constData(), other->SupportName.get().constData());
    // The component's own name is not kept in the table.
    EXPECT_NE(a->Id.constData(), b->Id.constData());
    // Editing one copy leaves the other alone.
    auto* edited = dynamic_cast<TRorazodComp*>(c.list.GetItem(0));
    // Here edited and a are the same object. The first character alone changes, and b must still
    // show the old text.
    edited->GetData(1)->Name = QLatin1Char('#') + edited->GetData(1)->Name.get().mid(1);
    EXPECT_NE(a->GetData(1)->Name, b->GetData(1)->Name);
}

TEST(ObjectStream, ProtectedDataStringIsStoredScrambled)
{
    test::TestCircuit c;
    ASSERT_TRUE(load(gold("protected.bin"), c.list).ok);
    auto* comp = dynamic_cast<TRorazodComp*>(c.list.GetItem(0));
    EXPECT_EQ(comp->DataString, "secret\r\ndata");
    EXPECT_EQ(comp->SupportName.get(), "MYRES.SUP");
    // In memory the text is plain; scrambling is done on writing and depends on the Protected
    // flag. With the flag cleared, the same text appears in the stream unchanged, line break
    // included.
    EXPECT_FALSE(save(c.list).contains("secret"));
    comp->Protected = false;
    EXPECT_TRUE(save(c.list).contains("secret\r\ndata"));
}

TEST(ObjectStream, SupportNameIsStoredWithoutFolderAndWithSupExtension)
{
    // Both kinds of slash end a folder, the extension is replaced or added in upper case, and the
    // case of the name itself is kept.
    EXPECT_EQ(StreamSupportName("C:\\models\\lib\\MYRES.SUP"), "MYRES.SUP");
    EXPECT_EQ(StreamSupportName("/home/u/myres.sup"), "myres.SUP");
    EXPECT_EQ(StreamSupportName("RLC"), "RLC.SUP");
}

TEST(ObjectStream, ShortStringsArePaddedWithZeros)
{
    TNode n;
    n.Name = "ABC";
    n.DeckName = "XYZ";
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    WriteNodeRecord(b, n);
    const QByteArray rec = b.data();
    // The record has a fixed size. A text field is a length byte followed by fixed room: DeckName
    // fills bytes 1 to 7 (length and 6 characters) and Name bytes 8 to 20 (length and 12), with
    // zeros behind the text.
    ASSERT_EQ(rec.size(), 64);
    EXPECT_EQ(rec.mid(1, 7), QByteArray("\x03XYZ\0\0\0", 7));
    // The literal is split because A, B and C are hex digits and would otherwise be taken into the
    // escape before them.
    EXPECT_EQ(rec.mid(8, 13), QByteArray("\x03" "ABC\0\0\0\0\0\0\0\0\0", 13));
}

TEST(ObjectStream, UnknownObjectInTheMiddleSurvives)
{
    test::TestCircuit c;
    ASSERT_TRUE(load(gold("unknown.bin"), c.list).ok);
    // Finding the component behind the unknown record shows that reading resumed at the right byte
    // after contents it could not interpret.
    ASSERT_EQ(c.list.Count(), 3);
    EXPECT_EQ(c.list.GetItem(1)->Class(), ObjClass::Unknown);
    EXPECT_EQ(ObjectKindOf(*c.list.GetItem(1)), 36);
    EXPECT_EQ(dynamic_cast<TRorazodComp*>(c.list.GetItem(2))->Id, "after");
    // A clone keeps the record too (undo and the clipboard clone objects).
    // (An unknown object equals nothing by SameAs, so the records are compared.)
    auto copy = c.list.GetItem(1)->Clone();
    auto recordOf = [](const TRorazodObject& o) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        o.SaveToStream(b);
        return b.data();
    };
    EXPECT_EQ(recordOf(*copy), recordOf(*c.list.GetItem(1)));
    EXPECT_FALSE(recordOf(*copy).isEmpty());
}

TEST(ObjectStream, NestedGroupLengthsCoverTheirMembers)
{
    test::TestCircuit c;
    ASSERT_TRUE(load(gold("group.bin"), c.list).ok);
    auto* outer = dynamic_cast<TRorazodGroup*>(c.list.GetItem(0));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->Help, "Help");
    EXPECT_EQ(outer->PageText, "Main");
    ASSERT_EQ(outer->MemberCount(), 2);
    auto* inner = dynamic_cast<TRorazodGroup*>(outer->GetMember(1));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->MemberCount(), 1);
    EXPECT_EQ(inner->GetMember(0)->Class(), ObjClass::Conn);
    EXPECT_EQ(inner->ParentGroup(), outer);
    EXPECT_EQ(inner->GetMember(0)->ParentGroup(), inner);

    // Written by the program from scratch: each length reaches exactly to
    // the end of the record, members included.
    const QByteArray out = save(c.list);
    TStreamReader b(out);
    // Skips the 6 header bytes and the 2 of the type code. The length counts from its own first
    // byte, so in a stream of 100 bytes with one outer group it has to be 92.
    b.Seek(6 + 2);
    const int64_t outerLen = b.Int64();
    EXPECT_EQ(6 + 2 + outerLen, out.size());
    // Help and page texts survive any number of cycles.
    QByteArray again = out;
    for (int i = 0; i < 3; ++i) {
        test::TestCircuit d;
        ASSERT_TRUE(load(again, d.list).ok);
        again = save(d.list);
    }
    EXPECT_EQ(again, out);
}

TEST(ObjectStream, GroupWithoutPageTextStillCarriesTheMarker)
{
    test::TestCircuit c;
    auto* g = new TRorazodGroup(&c.list);
    c.list.AddObject(g);
    // With both texts empty the marker still stands alone. When they are filled, help comes before
    // it and page text after, so the marker is what separates the two.
    EXPECT_EQ(g->StoredHelp(), QStringLiteral("##########PageTexts\r\n"));
    g->Help = "Help";
    g->PageText = "Main";
    EXPECT_EQ(g->StoredHelp(), QStringLiteral("Help##########PageTexts\r\nMain"));
}

TEST(ObjectStream, PlaceholdersKeepTheirOwnFields)
{
    test::TestCircuit c;
    ASSERT_TRUE(load(gold("placeholders.bin"), c.list).ok);
    ASSERT_EQ(c.list.Count(), 6);
    EXPECT_EQ(c.list.GetItem(0)->Class(), ObjClass::LCC);
    EXPECT_EQ(c.list.GetItem(1)->Class(), ObjClass::BCTRAN);
    EXPECT_EQ(c.list.GetItem(2)->Class(), ObjClass::XFMR);
    EXPECT_EQ(c.list.GetItem(4)->Class(), ObjClass::Text);
    EXPECT_EQ(c.list.GetItem(4)->Caption.get(), "t");
    auto* lcc = dynamic_cast<TRorazodKeptComp*>(c.list.GetItem(0));
    ASSERT_NE(lcc, nullptr);
    // The flag byte, the use-as name, then the section.
    EXPECT_EQ(lcc->OwnFields.mid(14, 4), "QLCM");
    // Cloning (undo, clipboard) keeps the fields as well.
    auto copy = c.list.GetItem(3)->Clone();
    EXPECT_TRUE(copy->SameAs(*c.list.GetItem(3)));
}

TEST(ObjectStream, OlderVersionIsConvertedToTheCurrentLayout)
{
    test::TestCircuit c;
    ASSERT_TRUE(load(gold("old74.bin"), c.list).ok);
    auto* comp = dynamic_cast<TRorazodComp*>(c.list.GetItem(0));
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->Hidden.get().Text, "-1");
    EXPECT_EQ(comp->GetData(1)->Value.Text, "2.5");
    // The text says 2.5 and the stored number 1.5: the load carries both over and does not
    // recompute one from the other.
    EXPECT_FLOAT_EQ(comp->GetData(1)->Value.Float, 1.5f);
    EXPECT_FLOAT_EQ(comp->GetData(1)->Max, 10.0f);
    EXPECT_EQ(comp->GetData(2)->Value.Text, "RVAL");
    EXPECT_EQ(comp->GetData(3)->Value.Text, "-42");
    // Saving writes the current version, so the expected bytes are the encoder's file in the new
    // layout, not the one loaded.
    EXPECT_EQ(save(c.list).toHex().toStdString(), gold("old74_current.bin").toHex().toStdString());
}

TEST(ObjectStream, DamagedStreamsFailNamingTheObject)
{
    struct Case {
        const char* file;
        const char* expect;  // part of the message
    };
    // The split literals end the hex escape before the digit that follows. Code 36 is refused
    // here, although the same code is kept as an unknown object in unknown.bin.
    const Case cases[] = {
        {"bad_truncated.bin", "TRorazodComp # 2"},
        {"bad_datacount.bin", "data count"},
        {"bad_nodecount.bin", "node count"},
        {"bad_length.bin", "Record length"},
        {"bad_shortlength.bin", "length field says"},
        {"bad_members.bin", "object count"},
        {"bad_count.bin", "object count"},
        {"bad_unknown_old.bin", "type code 36"},
        {"bad_boolean.bin", "Hidden flag: '\x7f" "1' is not a valid boolean value"},
        {"bad_integer.bin", "Data item N: '\x7f" "42' is not a valid integer value"},
    };
    for (const Case& k : cases) {
        test::TestCircuit c;
        const Loaded r = load(gold(k.file), c.list);
        EXPECT_FALSE(r.ok) << k.file;
        EXPECT_TRUE(r.message.contains(QLatin1String(k.expect))) << k.file << ": " << r.message.toStdString();
        // A bad count in the header concerns no single object, so the prefix naming one is not
        // asked for there.
        if (std::string(k.file) != "bad_count.bin") {
            EXPECT_TRUE(r.message.startsWith("Error reading file for object ")) << k.file;
        }
    }
}

TEST(ObjectStream, ReportedLoadShowsTheMessageAndSaysItFailed)
{
    test::TestCircuit c;
    const QByteArray bytes = gold("bad_truncated.bin");
    TStreamReader b(bytes);
    // The reported variant takes count and version as arguments, so the header is passed over
    // here. It returns false and shows the reason in the circuit's ui. With a count of 2, the # 2
    // in the message is the second object, counted from 1.
    b.Seek(6);
    EXPECT_FALSE(LoadObjectListReported(c.ui, b, c.list, 2, nullptr, nullptr, kObjectStreamVersion));
    ASSERT_EQ(c.ui.messages().size(), 1);
    EXPECT_TRUE(c.ui.messages()[0].startsWith("Error reading file for object TRorazodComp # 2"));
}

TEST(ObjectStream, SameAsComparesWholeRecords)
{
    test::TestCircuit c;
    ASSERT_TRUE(load(gold("comp.bin"), c.list).ok);
    auto copy = c.list.GetItem(0)->Clone();
    EXPECT_TRUE(copy->SameAs(*c.list.GetItem(0)));
    static_cast<TRorazodComp*>(copy.get())->GetData(1)->Value.Text = "3";
    EXPECT_FALSE(copy->SameAs(*c.list.GetItem(0)));
}

TEST(ObjectStream, DeveloperCommandRoundTripsAndRefusesDamage)
{
    const std::filesystem::path tool = binaryDir() / "tools/rz-objstream/rz-objstream";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "rz-objstream not built";
    TempDir dir;
    std::string out;
    ASSERT_EQ(runCommand({tool.string(), "roundtrip", (goldDir() / "group.bin").string(), (dir / "g.bin").string()},
                         &out),
              0)
        << out;
    EXPECT_EQ(readFile(dir / "g.bin"), readFile(goldDir() / "group.bin"));
    EXPECT_EQ(runCommand({tool.string(), "to-xml", (goldDir() / "group.bin").string()}, &out), 0);
    EXPECT_NE(out.find("<objects>"), std::string::npos);
    // Exit code 1 is the tool's orderly refusal, as against a crash, and it must leave no output
    // file behind.
    EXPECT_EQ(runCommand({tool.string(), "roundtrip", (goldDir() / "bad_members.bin").string(),
                          (dir / "b.bin").string()},
                         &out),
              1);
    EXPECT_FALSE(std::filesystem::exists(dir / "b.bin"));
    // A stored boolean that is no boolean: refused with the reason, not an abort.
    EXPECT_EQ(runCommand({tool.string(), "to-xml", (goldDir() / "bad_boolean.bin").string()}, &out), 1);
    EXPECT_NE(out.find("Hidden flag"), std::string::npos) << out;
}

TEST(ObjectStream, GroupsNestedBeyondAnyDrawingAreRefusedNotRecursed)
{
    // One empty group, then the same record wrapped around itself: each
    // wrapper holds one member, the next group inside.
    test::TestCircuit c;
    c.list.AddObject(new TRorazodGroup(&c.list));
    const QByteArray single = save(c.list).mid(6);  // type code, record
    // An empty group's record is 2 bytes of type code, 8 of length, the body and a 4-byte member
    // count. Dropping 10 bytes in front and 4 at the end leaves the body, to which the wrappers
    // add their own length and count.
    const QByteArray body = single.mid(10, single.size() - 14);
    auto nested = [&](int depth) {
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        WriteUInt16(b, kObjectStreamVersion);
        WriteInt32(b, 1);
        const int64_t step = 2 + 8 + body.size() + 4;
        // Here k is the number of wrappers from this one inward. With a body of 100 bytes, step
        // and single are both 114, so the innermost wrapper stores 114 - 2 + 114 = 226: its type
        // code is not counted, its length field is.
        for (int k = depth; k >= 1; --k) {
            WriteUInt16(b, 23);
            WriteInt64(b, int64_t(k) * step - 2 + single.size());  // to the end of the innermost
            WriteBytes(b, body.constData(), body.size());
            WriteInt32(b, 1);
        }
        WriteBytes(b, single.constData(), single.size());
        return out;
    };
    test::TestCircuit fine;
    // The innermost group counts too: kMaxGroupNesting - 1 wrappers make kMaxGroupNesting levels,
    // the deepest accepted, and one more wrapper has to be refused.
    EXPECT_TRUE(load(nested(kMaxGroupNesting - 1), fine.list).ok);
    test::TestCircuit deep;
    const Loaded r = load(nested(kMaxGroupNesting), deep.list);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(QLatin1String("nested"))) << r.message.left(300).toStdString();
}

}  // namespace object_stream_test
