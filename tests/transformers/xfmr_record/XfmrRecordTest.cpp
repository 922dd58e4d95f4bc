// The transformer records in their byte forms: the offset tables of an
// independent decoder against the program's files and dumps, refused files,
// project streams and the XML elements.
#include "transformers/bctran/BctranComp.h"
#include "services/StreamReader.h"
#include "transformers/bctran/BctranRecord.h"
#include "transformers/hybrid/XfmrComp.h"
#include "transformers/hybrid/XfmrRecord.h"

#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "tests/model/CircuitFixture.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

namespace xfmr_record_test {

using namespace rz;
using namespace rz::transformers;
using namespace testsupport;

namespace {

// The bool exists only to give the lambda a moment to run: both registrations happen during static
// initialization, before a test body starts.
const bool kRegistered = [] {
    RegisterXfmrClass();
    RegisterBctranClass();
    return true;
}();

// One script serves two modes, "fixture" to write a record and "dump" to decode one, so both sides
// of the independent check come from the same tables.
std::string StructTool() { return (sourceDir() / "tests/tools/xfmr_struct.py").string(); }

// The fixture of the independent encoder: a distinct value in every field.
std::string Fixture(const TempDir& dir, const std::string& kind) {
    // The name is fixed as "fixture." plus the kind, and the tests open the file again by that
    // name, so several of them call this for its side effect and drop the returned bytes.
    const std::filesystem::path p = dir / ("fixture." + kind);
    std::string out;
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. After a
    // failed run the code still goes on to read the file.
    EXPECT_EQ(runCommand({python(), StructTool(), "fixture", kind, p.string()}, &out), 0) << out;
    return readFile(p);
}

// "offset name value" lines, ordered by offset (stable).
std::vector<std::string> ByOffset(const std::string& text) {
    // The number is kept beside the whole line, so the sort compares offsets as numbers: as text,
    // "100" would come before "20".
    std::vector<std::pair<long, std::string>> rows;
    std::istringstream s(text);
    // Lines that do not begin with a digit, such as "accepted", are dropped. stol stops at the
    // first character after the number, so the rest of the line does not disturb it.
    for (std::string line; std::getline(s, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            rows.emplace_back(std::stol(line), line);
    // Stability matters where several rows share an offset: they keep the order in which the dump
    // printed them, so the two dumps must agree on that order as well.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& r : rows)
        out.push_back(r.second);
    return out;
}

// The size is passed explicitly because the records hold zero bytes, at which a conversion from a
// C string would stop.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

} // namespace

TEST(XfmrRecordFiles, IndependentTablesDecodeWhatTheToolsRead) {
    TempDir dir;
    for (const std::string kind : {"xfr", "bct"}) {
        const std::string bytes = Fixture(dir, kind);
        const std::string tool = kind == "xfr" ? "rz-xfmr" : "rz-bct";
        const std::filesystem::path exe = binaryDir() / "tools" / tool / tool;
        // The skip leaves the whole test, not just this pass of the loop, so a missing tool for
        // "xfr" means that "bct" is not compared either.
        if (!std::filesystem::exists(exe))
            GTEST_SKIP() << tool << " not built";
        std::string mine, theirs;
        EXPECT_EQ(runCommand({exe.string(), "dump", (dir / ("fixture." + kind)).string()}, &mine, false), 0) << mine;
        // The newlines on both sides demand a line of its own, so a longer word containing
        // "accepted" does not count.
        EXPECT_NE(mine.find("\naccepted\n"), std::string::npos);
        EXPECT_EQ(runCommand({python(), StructTool(), "dump", kind, (dir / ("fixture." + kind)).string()}, &theirs,
                             false),
                  0);
        const auto a = ByOffset(mine), b = ByOffset(theirs);
        // The sizes are compared first so that a missing or surplus row shows up as two plain
        // numbers before the long listing of both vectors.
        EXPECT_EQ(a.size(), b.size()) << kind;
        EXPECT_EQ(a, b) << kind;
    }
}

TEST(XfmrRecordFiles, FilesRoundTripByteForByte) {
    TempDir dir;
    const std::string xfr = Fixture(dir, "xfr");
    // Read, write and compare with the encoder's own bytes: a field that the reader drops or the
    // writer moves changes the file, since each field of the fixture holds a distinct value.
    tXFMR x = ReadXfrFile(dir / "fixture.xfr");
    EXPECT_EQ(x.NumWindings, 4);
    // Index 2 is the third winding. The fraction shows that the shift is not cut to a whole number
    // of degrees.
    EXPECT_FLOAT_EQ(x.PhaseShift[2], 7.5f);
    WriteXfrFile(dir / "back.xfr", x);
    EXPECT_EQ(readFile(dir / "back.xfr"), xfr);
    // A record never edited gets its id and version when saved.
    tXFMR zero = ZeroXfmr();
    WriteXfrFile(dir / "zero.xfr", zero);
    const std::string z = readFile(dir / "zero.xfr");
    ASSERT_EQ(z.size(), kXfmrRecordSize);
    // The length 6 is needed because the literal holds a zero byte at index 4; without it the
    // string would end after "QXFM". The four id bytes are followed by the two version bytes 0 and
    // 2.
    EXPECT_EQ(z.substr(0, 6), std::string("QXFM\x00\x02", 6));
    EXPECT_TRUE(SameXfmr(ReadXfrFile(dir / "zero.xfr"), zero));

    const std::string bct = Fixture(dir, "bct");
    // Unlike ReadXfrFile, which returns a record, ReadBctFile fills a block that the caller
    // supplies, so the block is given a defined state first.
    TBctranData d = ZeroBctran();
    ReadBctFile(dir / "fixture.bct", d);
    EXPECT_EQ(d.Windings[1].Shift, 150);
    WriteBctFile(dir / "back.bct", d);
    EXPECT_EQ(readFile(dir / "back.bct"), bct);
}

TEST(XfmrRecordFiles, RefusedFilesNameFileAndFieldAndChangeNothing) {
    TempDir dir;
    const std::string xfr = Fixture(dir, "xfr");
    const std::string bct = Fixture(dir, "bct");
    // These two good records have two uses: the edited files are made from copies of them, and
    // they are what the caller's data must still equal after each refusal.
    const tXFMR good = ReadXfrFile(dir / "fixture.xfr");
    TBctranData goodBlock = ZeroBctran();
    ReadBctFile(dir / "fixture.bct", goodBlock);
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        // Text that the message must contain. It is a field name where a field is wrong, and a
        // length such as "12994 bytes" where the file's size is.
        const char* field;
    };
    // Relies on EncodeXfmr writing the values as they stand, without checking them. If it refused
    // bad values, the exception would come while the table is built and the reader would not be
    // tested.
    const auto edited = [&](const std::function<void(tXFMR&)>& edit) {
        tXFMR x = good;
        edit(x);
        const TXfmrBytes b = EncodeXfmr(x);
        return std::string(b.begin(), b.end());
    };
    // The same for the other record: one field is changed in a copy of the good block, so the
    // refusal can only come from that edit.
    const auto editedBlock = [&](const std::function<void(TBctranData&)>& edit) {
        TBctranData d = goodBlock;
        edit(d);
        const TBctranBytes b = EncodeBctran(d);
        return std::string(b.begin(), b.end());
    };
    // Each row breaks one rule. The replaced ids keep the length, and the short files lack one
    // byte (12994 of 12995, 800 of 801). Messages count from one: PhaseShift[1] in memory is
    // reported as "PhaseShift[2]", Windings[2].Shift as "Shift3". In the block, NumWindings 0
    // stands for two windings and ExcitationAt counts from zero, so 2 would be a third winding.
    // The Boolean is patched as a raw byte, since a C++ bool cannot hold 2.
    const std::vector<Case> cases = {
        {"wrong id", "a.xfr", "QBCT" + xfr.substr(4), "Ident"},
        {"short", "b.xfr", xfr.substr(0, 12994), "12994 bytes"},
        {"nop 10", "c.xfr", edited([](tXFMR& x) { x.TestReport.nop = 10; }), "TestReport.nop"},
        {"NumWindings 7", "d.xfr", edited([](tXFMR& x) { x.NumWindings = 7; }), "NumWindings"},
        {"shift 45", "e.xfr", edited([](tXFMR& x) { x.PhaseShift[1] = 45; }), "PhaseShift[2]"},
        {"Boolean 2", "f.xfr", [&] { std::string s = xfr; s[12867] = 2; return s; }(), "ExtNeutral"},
        {"wrong magic", "g.bct", "QXFM" + bct.substr(4), "Magic"},
        {"short block", "h.bct", bct.substr(0, 800), "800 bytes"},
        {"Y at 60", "i.bct", editedBlock([](TBctranData& d) { d.Windings[1].Coupl = 1; d.Windings[1].Shift = 60; }),
         "Shift2"},
        {"shift 45", "j.bct", editedBlock([](TBctranData& d) { d.Windings[2].Shift = 45; }), "Shift3"},
        {"excited winding 3 of 2", "k.bct",
         editedBlock([](TBctranData& d) { d.NumWindings = 0; d.ExcitationAt = 2; }), "ExcitationAt"},
        // Bytes appended after the record: no field says whose they are.
        {"one byte appended", "l.xfr", xfr + std::string(1, '\0'), "holds bytes after the 12995"},
        {"a record appended", "m.xfr", xfr + xfr, "holds bytes after the 12995"},
        {"one byte appended", "n.bct", bct + "x", "holds bytes after the 801"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path p = dir / c.file;
        writeFile(p, c.bytes);
        std::string message;
        // Fresh copies for every case, so damage done by one refused file cannot hide in the next
        // comparison.
        tXFMR work = good;
        TBctranData block = goodBlock;
        try {
            // The extension of the case's file name picks the reader, so a new row must be named
            // .xfr or .bct to suit its bytes.
            if (p.extension() == ".xfr")
                work = ReadXfrFile(p);
            else
                ReadBctFile(p, block);
            // Does not end the test. The message stays empty, so the searches below fail too and
            // the remaining cases still run.
            ADD_FAILURE() << c.name << " was taken";
        } catch (const std::exception& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(p.string()), std::string::npos) << c.name << ": " << message;
        EXPECT_NE(message.find(c.field), std::string::npos) << c.name << ": " << message;
        EXPECT_TRUE(SameXfmr(work, good)) << c.name;
        // This is the stronger of the two checks: the block was passed by reference, so a reader
        // that filled it field by field before refusing would be caught here, while work is
        // assigned only when ReadXfrFile returns.
        EXPECT_EQ(EncodeBctran(block), EncodeBctran(goodBlock)) << c.name;
        // A refusal must leave the file on disk as it was.
        EXPECT_EQ(readFile(p), c.bytes) << c.name;
    }
}

namespace {

// The result holds the objects alone, without a count or version in front, which is why Load has
// to be told both.
QByteArray Save(const TRorazodCustomList& list) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    SaveObjectList(b, list);
    return b.data();
}

// Loads `count` objects of a stream of `version` into the circuit's list.
bool Load(QByteArray bytes, test::TestCircuit& c, int count, uint16_t version, QString* message = nullptr) {
    TStreamReader b(bytes);
    TNodeNameList names;
    names.NewCir = true;
    // Only a stream error becomes false. Any other exception passes through and fails the calling
    // test, so a false result means that the loader itself refused the data.
    try {
        LoadObjectList(b, c.list, count, nullptr, &names, version);
        return true;
    } catch (const EObjectStreamError& e) {
        // The message is written only on failure; after a successful load the caller's string is
        // unchanged.
        if (message)
            *message = e.message();
        return false;
    }
}

} // namespace

TEST(XfmrRecordStreams, ComponentsRoundTripWithTheirRecordsAndCurves) {
    TempDir dir;
    Fixture(dir, "xfr");
    Fixture(dir, "bct");
    test::TestCircuit c;
    auto* x = new TRorazodXFMR(&c.list);
    c.list.AddObject(x);
    x->Record = ReadXfrFile(dir / "fixture.xfr");
    // A nonzero value, so that the 0 expected after loading proves the field was not stored rather
    // than never set.
    x->MatrixOrder = 9;
    auto* b = new TRorazodBCTRAN(&c.list);
    c.list.AddObject(b);
    ReadBctFile(dir / "fixture.bct", b->Data);
    // Points are numbered from 1. The two calls touch different curves at different ends, so
    // mixing up the curves or shifting the index would show after the load.
    b->SetMagnetizingPoint(3, {0.5, 1.5});
    b->SetCoreLossPoint(1, {2.5, 3.5});
    const QByteArray saved = Save(c.list);

    test::TestCircuit back;
    // Fatal, because the items fetched next would not exist after a failed load.
    ASSERT_TRUE(Load(saved, back, 2, kObjectStreamVersion));
    auto* x2 = dynamic_cast<TRorazodXFMR*>(back.list.GetItem(0));
    auto* b2 = dynamic_cast<TRorazodBCTRAN*>(back.list.GetItem(1));
    // The casts give null if an object came back as another class or in another order, so this
    // also checks the order of the list.
    ASSERT_TRUE(x2 && b2);
    EXPECT_TRUE(SameXfmr(x2->Record, x->Record));
    EXPECT_EQ(x2->MatrixOrder, 0); // not stored
    EXPECT_TRUE(x2->SameAs(*x));   // MatrixOrder is not compared
    EXPECT_EQ(EncodeBctran(b2->Data), EncodeBctran(b->Data));
    ASSERT_EQ(b2->CurvePointCount(), 3);
    EXPECT_EQ(b2->GetMagnetizingPoint(3).Y, 1.5);
    EXPECT_EQ(b2->GetCoreLossPoint(1).X, 2.5);
    // Saving the loaded list again compares whatever the stream carries, including parts of the
    // components that are not checked one by one above.
    EXPECT_EQ(Save(back.list), saved);

    // A record out of its lists fails the load, naming the field.
    QByteArray bad = saved;
    const int at = bad.indexOf(QByteArray("QXFM", 4));
    // indexOf gives -1 when the id is absent, and the write below would then hit the wrong byte.
    // Zero is excluded too, as the object's other data comes before its record.
    ASSERT_GT(at, 0);
    // Counted from the id: four id bytes, two version bytes, NumPhases at 6 and NumWindings at 7.
    bad[at + 7] = 7; // NumWindings
    test::TestCircuit refused;
    QString message;
    EXPECT_FALSE(Load(bad, refused, 2, kObjectStreamVersion, &message));
    EXPECT_TRUE(message.contains(QStringLiteral("NumWindings"))) << message.toStdString();
}

TEST(XfmrRecordStreams, AStreamOf71RecomputesItsCurves) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(runCommand({python(), (sourceDir() / "tests/tools/gen_objstream.py").string(), dir.path().string()},
                         &out),
              0)
        << out;
    const std::string file = readFile(dir / "bctran71.bin");
    test::TestCircuit c;
    // The file: version, count, records.
    QByteArray body = Bytes(file).mid(6);
    QString message;
    ASSERT_TRUE(Load(body, c, 1, 0x0701, &message)) << message.toStdString();
    auto* b = dynamic_cast<TRorazodBCTRAN*>(c.list.GetItem(0));
    ASSERT_NE(b, nullptr);
    // The expected curves are computed from a copy, so UpdateCurves cannot alter the component
    // under test. The loaded points must equal this fresh result exactly, with no tolerance.
    TBctranData expect = b->Data;
    ASSERT_TRUE(expect.UpdateCurves());
    ASSERT_EQ(b->CurvePointCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(b->GetMagnetizingPoint(i).X, expect.GetMagnetizingPoint(i).X);
        EXPECT_EQ(b->GetMagnetizingPoint(i).Y, expect.GetMagnetizingPoint(i).Y);
        EXPECT_EQ(b->GetCoreLossPoint(i).Y, expect.GetCoreLossPoint(i).Y);
        // Keeps the comparison from passing on nothing: two curves of zeros would also be equal.
        EXPECT_GT(b->GetMagnetizingPoint(i).Y, 0);
    }
}

TEST(XfmrRecordStreams, ObjectStreamToolKeepsTheRecords) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(runCommand({python(), (sourceDir() / "tests/tools/gen_objstream.py").string(), dir.path().string()},
                         &out),
              0)
        << out;
    const std::filesystem::path tool = binaryDir() / "tools/rz-objstream/rz-objstream";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "rz-objstream not built";
    ASSERT_EQ(runCommand({tool.string(), "roundtrip", (dir / "placeholders.bin").string(), (dir / "back.bin").string()},
                         &out),
              0)
        << out;
    // The tool must reproduce the stream exactly, including whatever it holds besides the
    // transformer records.
    EXPECT_EQ(readFile(dir / "back.bin"), readFile(dir / "placeholders.bin"));
    // A record out of its lists is refused by the tool.
    std::string bytes = readFile(dir / "placeholders.bin");
    const size_t at = bytes.find("QXFM");
    ASSERT_NE(at, std::string::npos);
    // The byte straight after the four id bytes and two version bytes. The value 2 is outside the
    // accepted list for the number of phases.
    bytes[at + 6] = 2; // NumPhases
    writeFile(dir / "bad.bin", bytes);
    EXPECT_NE(runCommand({tool.string(), "roundtrip", (dir / "bad.bin").string(), (dir / "no.bin").string()}, &out),
              0);
    EXPECT_NE(out.find("NumPhases"), std::string::npos) << out;
    // A refused stream must not leave an output file behind, not even an empty or partial one.
    EXPECT_FALSE(std::filesystem::exists(dir / "no.bin"));
}

namespace {

QByteArray WriteXml(const TRorazodComp& c) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // WriteXML adds to an element that is already open, so the caller has to start and end "comp"
    // around it.
    w.writeStartElement(QStringLiteral("comp"));
    c.WriteXML(w);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

void ReadXml(TRorazodComp& c, const QByteArray& xml) {
    QXmlStreamReader r(xml);
    // ReadXML expects the reader to stand on the "comp" start tag. A failure here returns from
    // this helper only, and the calling test goes on with an unchanged component.
    ASSERT_TRUE(r.readNextStartElement());
    XmlLoadReport report;
    // Exceptions are let through on purpose: the tests for refused elements wrap this helper in
    // EXPECT_ANY_THROW.
    c.ReadXML(r, kObjectStreamVersion, report);
}

bool XmllintClean(const QByteArray& xml) {
    TempDir dir;
    writeFile(dir / "x.xml", xml.toStdString());
    std::string out;
    // Without a schema, xmllint checks only that the text is well formed; --noout keeps it from
    // printing the document back.
    return runCommand({"xmllint", "--noout", (dir / "x.xml").string()}, &out) == 0;
}

// Leaves "comp" open. The caller appends the body and the closing tag.
const char* kHead = "<comp Name=\"XFMR\"><comp_content PosX=\"0\" PosY=\"0\"/>";

} // namespace

TEST(XfmrRecordXml, WrittenElementsHoldWhatThePartsList) {
    test::TestCircuit c;
    TRorazodXFMR x(&c.list);
    x.Record.NumWindings = 2;
    x.Record.Freq = 50;
    x.Record.TestReport.OpenPos[0].Voltage = 90;
    x.Record.TestReport.OpenPos[1].Voltage = 0;
    // The table of open-circuit rows ends at the first zero voltage, so this third row must not be
    // written although it holds a value, and one "open1" is expected below.
    x.Record.TestReport.OpenPos[2].Voltage = 110; // after the end of the table
    QByteArray xml = WriteXml(x);
    EXPECT_TRUE(XmllintClean(xml));
    // One short-circuit row per pair of windings, n(n-1)/2: two windings give 1, and the four set
    // further down give 6.
    EXPECT_EQ(xml.count("<short1 "), 1);
    EXPECT_EQ(xml.count("<open1 "), 1);
    EXPECT_EQ(xml.count("LinfUnit"), 0);
    EXPECT_EQ(xml.count("RelYokeArea"), 0);
    x.Record.NumWindings = 4;
    // LinfUnit is written only when this flag is set, as "pu"; the first pass above checks that it
    // is absent otherwise.
    x.Record.Core.LaUnits = true;
    x.Record.TypeOfCore = 3;
    xml = WriteXml(x);
    EXPECT_TRUE(XmllintClean(xml));
    EXPECT_EQ(xml.count("<short1 "), 6);
    EXPECT_EQ(xml.count("<winding "), 4);
    EXPECT_EQ(xml.count("LinfUnit=\"pu\""), 1);
    EXPECT_EQ(xml.count("RelLimbLength"), 1);

    TRorazodBCTRAN b(&c.list);
    // The block stores a code, not the number itself: 0 stands for two windings and 1 for three.
    // The element must therefore say "3" and hold the three pairs 1-2, 1-3 and 2-3.
    b.Data.NumWindings = 1;
    b.Data.Open1[0].Vpc = 100;
    xml = WriteXml(b);
    EXPECT_TRUE(XmllintClean(xml));
    EXPECT_EQ(xml.count("<short1 "), 3);
    EXPECT_EQ(xml.count("<open0 "), 0);
    EXPECT_EQ(xml.count("NumWindings=\"3\""), 1);
}

TEST(XfmrRecordXml, EdgeCasesReadAsRuled) {
    struct Case {
        const char* name;
        const char* body; // inside <comp>, after comp_content
        std::function<void(const tXFMR&)> check;
        // Rows that should read leave this out. Rows that set it give an empty check, which the
        // loop then never calls; calling it would throw.
        bool fails = false;
    };
    const std::vector<Case> cases = {
        {"zigzag shift 7.5 stays 7.5; -30 reads -30",
         "<XFMR Freq=\"50\" HideCore=\"false\" NumWindings=\"2\"><winding Coupl=\"3\" Shift=\"7.5\"/>"
         "<winding Coupl=\"3\" Shift=\"-30\"/></XFMR>",
         [](const tXFMR& x) {
             EXPECT_FLOAT_EQ(x.PhaseShift[0], 7.5f);
             EXPECT_FLOAT_EQ(x.PhaseShift[1], -30.f);
         }},
        {"short0 before short1 fills ShortZero from 1",
         "<XFMR Freq=\"50\" HideCore=\"1\"><short0 Zpc=\"7\"/><short1 Zpc=\"9\"/><short0 Zpc=\"8\"/></XFMR>",
         [](const tXFMR& x) {
             // The short0 and short1 elements are counted separately. The second short0 goes to
             // index 1 although a short1 stands between them, and the short1 still goes to index
             // 0.
             EXPECT_EQ(x.TestReport.ShortZero[0].Impedance, 7);
             EXPECT_EQ(x.TestReport.ShortZero[1].Impedance, 8);
             EXPECT_EQ(x.TestReport.ShortPos[0].Impedance, 9);
             // No attribute sets this flag; the presence of short0 elements does.
             EXPECT_TRUE(x.TestReport.ZeroLAvail);
             EXPECT_TRUE(x.HideCoreNodes);
         }},
        {"HystPC and Linf, no LinfUnit",
         "<XFMR Freq=\"60\" HideCore=\"true\"><core Type=\"0\" Linf=\"3\" HystPC=\"20\"/></XFMR>",
         [](const tXFMR& x) {
             EXPECT_FLOAT_EQ(x.Core.FinalSlopeInductance, 3);
             EXPECT_FLOAT_EQ(x.Core.HystLoss, 20);
             EXPECT_FALSE(x.Core.LaUnits);
             EXPECT_EQ(x.Core.CoreRelDim[0].Area, 0.25); // type 0 keeps the dimensions
             EXPECT_EQ(x.Freq, 60);
         }},
        {"empty kV takes the data value; open1 counts nop",
         "<XFMR Freq=\"50\" HideCore=\"false\"><winding kV=\"\"/><open1 Vpc=\"90\"/><open1/></XFMR>",
         [](const tXFMR& x) {
             EXPECT_EQ(x.Ur[0], 0); // data value 1 of a component without data
             // The element gives no count, so nop comes from the two open1 elements. The second
             // has no Vpc and takes 100.
             EXPECT_EQ(x.TestReport.nop, 2);
             EXPECT_EQ(x.TestReport.OpenPos[1].Voltage, 100);
             EXPECT_TRUE(x.TestReport.AverageCurrents);
         }},
        {"surplus windings are ignored",
         "<XFMR Freq=\"50\" HideCore=\"false\"><winding kV=\"1\"/><winding kV=\"2\"/><winding kV=\"3\"/>"
         "<winding kV=\"4\"/><winding kV=\"5\"/><winding kV=\"6\"/><winding kV=\"7\"/></XFMR>",
         [](const tXFMR& x) { EXPECT_EQ(x.Ur[5], 6); }},
        {"no XFMR child keeps the record", "", [](const tXFMR& x) { EXPECT_EQ(x.Freq, 77); }},
        {"missing Freq fails", "<XFMR HideCore=\"false\"/>", {}, true},
        {"missing HideCore fails", "<XFMR Freq=\"50\"/>", {}, true},
        {"core without Type fails", "<XFMR Freq=\"50\" HideCore=\"0\"><core Linf=\"1\"/></XFMR>", {}, true},
        {"NumWindings 7 fails", "<XFMR Freq=\"50\" HideCore=\"0\" NumWindings=\"7\"/>", {}, true},
        {"wye shift 45 fails", "<XFMR Freq=\"50\" HideCore=\"0\"><winding Shift=\"45\"/></XFMR>", {}, true},
    };
    for (const Case& c : cases) {
        test::TestCircuit circuit;
        TRorazodXFMR x(&circuit.list);
        // Values that no element in the table supplies: 77 shows whether the record was left
        // alone, and the area 0.25 whether the core dimensions were.
        x.Record.Freq = 77;
        x.Record.NumWindings = 2;
        x.Record.Core.CoreRelDim[0].Area = 0.25;
        const tXFMR before = x.Record;
        const QByteArray xml = QByteArray(kHead) + c.body + "</comp>";
        // Checked first so that an expected failure below comes from a rule of the record and not
        // from a slip in the XML of the table.
        EXPECT_TRUE(XmllintClean(xml)) << c.name;
        if (c.fails) {
            EXPECT_ANY_THROW(ReadXml(x, xml)) << c.name;
            // Reading is all or nothing: attributes that were good, such as Freq="50", must not
            // have reached the record when a later one is refused.
            EXPECT_TRUE(SameXfmr(x.Record, before)) << c.name;
        } else {
            ReadXml(x, xml);
            c.check(x.Record);
        }
    }
}

TEST(XfmrRecordXml, BctranEdgeCasesReadAsRuled) {
    test::TestCircuit circuit;
    // The element below gives no frequency, so the value must be taken from this circuit's header.
    circuit.header.SysFreq = 60;
    TRorazodBCTRAN b(&circuit.list);
    b.Data.Open1[2].Vpc = 120; // rows past the element's two stay
    const char* head = "<comp Name=\"BCTRAN3\"><comp_content PosX=\"0\" PosY=\"0\"/>";
    ReadXml(b, QByteArray(head) +
                   "<BCTRAN NumPhases=\"3\"><open1 Vpc=\"90\"/><open1 Vpc=\"110\"/><winding/><winding Shift=\"330\"/>"
                   "</BCTRAN></comp>");
    // Stored as a code again: the attribute "3" becomes 1. The text "2" is refused further down.
    EXPECT_EQ(b.Data.NumPhases, 1);
    EXPECT_EQ(b.Data.NumWindings, 0); // absent: two windings
    EXPECT_EQ(b.Data.Freq, 60);       // the component's own circuit
    EXPECT_TRUE(b.Data.OutputAR && b.Data.AutoAdd && b.Data.AutoByZod && !b.Data.ExtNeutral);
    EXPECT_EQ(b.Data.Open1[1].Vpc, 110);
    EXPECT_EQ(b.Data.Open1[2].Vpc, 120);
    EXPECT_EQ(b.Data.Windings[1].Shift, 330);
    EXPECT_FALSE(b.Data.HasZeroOpen);
    const TBctranBytes before = EncodeBctran(b.Data);
    // The same component is used throughout, so each refusal must leave the block exactly as the
    // next pass needs it. In the last text NumWindings is absent, which means two windings, and
    // ExcitationAt 2, counted from zero, would name a third.
    for (const char* bad : {"<BCTRAN NumPhases=\"2\"/>", "<BCTRAN><winding/><winding Coupl=\"1\" Shift=\"60\"/></BCTRAN>",
                            "<BCTRAN><core ExcitationAt=\"2\"/></BCTRAN>"}) {
        EXPECT_ANY_THROW(ReadXml(b, QByteArray(head) + bad + "</comp>")) << bad;
        EXPECT_EQ(EncodeBctran(b.Data), before) << bad;
    }
    ReadXml(b, QByteArray(head) + "</comp>"); // no "BCTRAN": kept
    EXPECT_EQ(EncodeBctran(b.Data), before);
}

} // namespace xfmr_record_test
