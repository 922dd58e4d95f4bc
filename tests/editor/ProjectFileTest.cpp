// Project files: the ZIP container, the binary project stream (against
// streams written by our own encoder from the record layouts), saving with
// backups, inserting with XOPT/COPT rescaling, and the XML form.
#include "services/ScriptedUiServices.h"
#include "services/StreamReader.h"
#include "services/StreamHelpers.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Groups.h"
#include "model/Icon.h"
#include "model/ObjectXml.h"
#include "model/Template.h"
#include "model/Traversal.h"
#include "model/components/Probe.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string_view>

namespace project_file_test {

using namespace rz;
using namespace testsupport;

namespace {

QString qs(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

// Bytes of the smallest support file the tests need: one data item with the default 1 and one
// single-phase node at X -20. A value set in a test should differ from 1, or it could not be told
// from the library's own. The unit, or for some files the item's name, is what the XOPT/COPT
// rescaling goes by.
QByteArray supportImage(uint8_t kind, const char* unit, const char* item = "L")
{
    TTemplate t;
    t.Kind = kind;
    t.Standard = 1;
    SUPData d;
    d.Name.setText(item);
    d.Units.setText(unit);
    d.Default = 1;
    t.SetData(1, d);
    SUPNode n;
    n.Name.setText("From");
    n.NumPhases = 1;
    n.PosX = -20;
    t.SetNode(1, n);
    return t.SaveToData();
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The assertion ends this helper, not the calling test. Closing in QFile's destructor flushes the
// bytes, so the file can be read as soon as this returns.
void putFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The bare project stream, without the ZIP archive around it. Equal bytes here are how the tests
// decide that two documents are equal or that a refused read has changed nothing.
QByteArray streamOf(CircuitDocument& doc, bool selectedOnly = false)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    doc.WriteProjectStream(b, selectedOnly);
    return bytes;
}

// Gives each test a folder and a component library of its own. The library and AutoSaveMode are
// shared by the whole process, so TearDown must put both back or the next test would start with
// this one's.
class ProjectFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString lib = qs(dir / "Rorazod.scl");
        auto a = ZipArchive::createEmpty(lib);
        // The kind decides the class place() makes, for example 38 a group and 9 a probe. RLC and
        // CAP name XOPT and COPT as their unit, while IND and CAPA carry them in the item's name;
        // the two inserting tests use one pair each.
        const struct {
            const char* name;
            uint8_t kind;
            const char* unit;
            const char* item = "L";
        } sups[] = {{"RLC.sup", 0, "XOPT"},    {"CAP.sup", 0, "COPT"}, {"GROUP.sup", 38, "Ohm"},
                    {"PROBE_V.sup", 9, ""},    {"UM.sup", 36, "Ohm"},  {"ADD.sup", 44, ""},
                    {"LOADFLOW.sup", 49, ""},  {"IND.sup", 0, "mH", "L_XOPT"}, {"CAPA.sup", 0, "µF", "C_COPT"}};
        for (const auto& s : sups)
            a->setData(a->add(s.name), supportImage(s.kind, s.unit, s.item));
        a->saveToFile(lib);
        ASSERT_TRUE(OpenComponentLibrary(lib));
    }
    void TearDown() override
    {
        // Reset here as well as in the test that sets it, because a failed ASSERT leaves that test
        // before its own reset.
        CircuitDocument::AutoSaveMode = false;
        ComponentLibrary().Close();
        ComponentLibrary().ClearFileName();
    }

    // Loads a support and adds the component to the list. The class is known after loading, from
    // the kind, so a plain component is loaded first and, if the kind wants another class,
    // replaced by an object of that class that loads the same support again. The casts in the
    // tests to a group or a probe rest on this.
    static TRorazodComp* place(TRorazodObjectList& list, const char* sup, QPoint at = {300, 400})
    {
        TTemplate t;
        std::unique_ptr<TRorazodObject> o = CreateObject(ObjClass::Comp, &list);
        auto* c = static_cast<TRorazodComp*>(o.release());
        c->LoadSupport(QString::fromLatin1(sup), at, false, true);
        if (c->Class() != ClassOfSupportKind(c->Kind)) {
            auto typed = CreateObject(ClassOfSupportKind(c->Kind), &list);
            auto* tc = static_cast<TRorazodComp*>(typed.release());
            // The pointer was released from its unique_ptr and is not in the list yet, so nothing
            // else would delete it.
            delete c;
            tc->LoadSupport(QString::fromLatin1(sup), at, false, true);
            c = tc;
        }
        list.AddObject(c);
        return c;
    }

    // A circuit with a component, a group holding one, and Variables.
    void sample(CircuitDocument& doc)
    {
        TRorazodComp* r = place(doc.RootList, "RLC.sup");
        r->Id = QStringLiteral("R1");
        r->SetDataValue(1, 10);
        auto* g = static_cast<TRorazodGroup*>(place(doc.RootList, "GROUP.sup", {600, 400}));
        // The inner component goes into the group's own list, which is why RootList.Count() is 2
        // for this document although it holds three components. The group keeps an empty Id.
        place(g->Members, "RLC.sup", {700, 500})->Id = QStringLiteral("INNER");
        doc.Header.Tmax = 0.02;
        doc.Header.Xopt = 50;
        doc.Vars.SetText(QStringLiteral("A=1\r\nB=A*3\r\n"));
        doc.Vars.SetNumSim(2);
        doc.Vars.Evaluate(1, false, -1, -1);
        doc.ViewTopLeft = QPoint(100, 50);
    }

    QString path(const char* name) const { return qs(dir / name); }

    // Opening `file` and inserting it both fail and leave the sample
    // document as it was; gives the messages of the two attempts.
    QStringList refusedMessages(const QByteArray& file)
    {
        putFile(path("bad.qcp"), file);
        ScriptedUiServices u;
        CircuitDocument doc(u);
        sample(doc);
        // Taken before both attempts and compared after both, so a change by the opening or by the
        // insertion shows.
        const QByteArray before = streamOf(doc);
        EXPECT_FALSE(doc.ReadProjectFile(true, true, path("bad.qcp")));
        EXPECT_FALSE(doc.ReadProjectFile(false, true, path("bad.qcp")));
        EXPECT_TRUE(streamOf(doc) == before);
        // Messages of the opening and then of the insertion; a file refused with one message each
        // time gives two.
        return u.messages();
    }

    std::filesystem::path generated()
    {
        // The script fills this folder with projects, bare streams and the bytes expected on
        // writing. The check is an EXPECT because ASSERT cannot be used in a function that returns
        // a value.
        const auto out = dir / "gen";
        std::string log;
        EXPECT_EQ(runCommand({python(), (sourceDir() / "tests/tools/gen_project.py").string(), out.string()}, &log),
                  0)
            << log;
        return out;
    }

    ScriptedUiServices ui;
    TempDir dir;
};

} // namespace

TEST_F(ProjectFiles, EncodedStreamsReadAndWriteBackByteForByte)
{
    const auto gen = generated();
    // What writing must give is in a file of its own, .expect, and need not be the bytes that were
    // read.
    for (const char* name : {"current", "empty", "old74", "future"}) {
        SCOPED_TRACE(name);
        CircuitDocument doc(ui);
        ASSERT_TRUE(doc.ReadProjectFile(true, true, qs(gen / (std::string(name) + ".qcp"))));
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
        const QByteArray expect = fileBytes(qs(gen / (std::string(name) + ".expect")));
        const QByteArray written = streamOf(doc);
        EXPECT_EQ(written.size(), expect.size());
        EXPECT_TRUE(written == expect);
    }
    // 7.4 Variables take the window's own UseParser flag.
    CircuitDocument doc(ui);
    doc.SetUseParser(true);
    ASSERT_TRUE(doc.ReadProjectFile(true, true, qs(gen / "old74.qcp")));
    EXPECT_TRUE(doc.GetUseParser());
    EXPECT_EQ(doc.Vars.Count(), 3);
    EXPECT_EQ(doc.GetRunCount(), 2);
    EXPECT_EQ(doc.StreamVersion, 0x0704);
}

// A document read only to be run drops its components' icons from the
// current project stream and keeps everything a run reads of them.
TEST_F(ProjectFiles, ARunOnlyReadDropsIconsAndKeepsTheRest)
{
    for (const char* name : {"run.qcp"}) {
        SCOPED_TRACE(name);
        CircuitDocument written(ui);
        sample(written);
        // Every component carries an icon of its own in the file.
        TCompScan each(written.RootList);
        // The scan goes into groups as well, so INNER gets an icon along with R1 and the group.
        while (TRorazodComp* c = each.Next()) {
            c->Image.EditIcon().SetVectorMode(true);
            auto line = std::make_unique<TIconShape>();
            line->Points = {{-20, 0}, {20, 0}};
            c->Image.EditIcon().Elements.Add(std::move(line));
        }
        ASSERT_TRUE(written.WriteProjectFile(path(name), false));
        CircuitDocument full(ui);
        DocumentSettings lean;
        lean.KeepIcons = false;
        CircuitDocument bare(ui, lean);
        ASSERT_TRUE(full.OpenProjectFile(path(name)));
        ASSERT_TRUE(bare.OpenProjectFile(path(name)));
        // Two scans walk both documents in step: each component of the full read must have its
        // partner in the lean one, at the same place.
        TCompScan a(full.RootList), b(bare.RootList);
        int icons = 0;
        int comps = 0;
        for (TRorazodComp* x = a.Next(); x; x = a.Next(), ++comps) {
            TRorazodComp* y = b.Next();
            ASSERT_NE(y, nullptr);
            EXPECT_EQ(x->Id, y->Id);
            EXPECT_EQ(x->SupportName, y->SupportName);
            ASSERT_EQ(x->DataCount(), y->DataCount());
            // Data items and nodes are numbered from 1. The counts were asserted equal first,
            // since x's numbers are used to ask y.
            for (int i = 1; i <= x->DataCount(); ++i)
                EXPECT_EQ(x->GetDataValue(i), y->GetDataValue(i)) << i;
            ASSERT_EQ(x->NodeCount(), y->NodeCount());
            for (int n = 1; n <= x->NodeCount(); ++n)
                EXPECT_EQ(x->GetNodeName(n, 1, false), y->GetNodeName(n, 1, false)) << n;
            // Counted to show, after the loop, that the file did hold icons; without it a zero on
            // the lean side would prove nothing.
            icons += x->Image.Icon().Elements.Count();
            EXPECT_EQ(y->Image.Icon().Elements.Count(), 0);
        }
        EXPECT_EQ(b.Next(), nullptr);
        EXPECT_GT(comps, 0);
        EXPECT_GT(icons, 0);
    }
}

// Components whose stored icons are equal, nested groups included, hold one
// icon after reading; changing one leaves the others as read.
TEST_F(ProjectFiles, EqualIconsAreReadOnceAndChangedApart)
{
    CircuitDocument written(ui);
    sample(written);
    TCompScan each(written.RootList);
    while (TRorazodComp* c = each.Next()) {
        TRorazodIcon& icon = c->Image.EditIcon();
        icon.SetVectorMode(true);
        icon.Elements.Clear();
        // Tag 1 is shown in the file; the update after reading hides it.
        for (int k = 0; k < (c->Id.isEmpty() ? 2 : 1); ++k) {
            // The group, the component without an Id, gets two lines and the others one, so R1 and
            // INNER have equal icons and the group's differs.
            auto line = std::make_unique<TIconShape>();
            line->Points = {{-20, k}, {20, k}};
            line->Tag = 1;
            icon.Elements.Add(std::move(line));
        }
    }
    ASSERT_TRUE(written.WriteProjectFile(path("shared.qcp"), false));
    CircuitDocument read(ui);
    ASSERT_TRUE(read.OpenProjectFile(path("shared.qcp")));
    // Reading ends with an update that hides the lines of Tag 1; the written document needs the
    // same update before the streams can be equal.
    written.UpdateAllComponents();
    EXPECT_EQ(streamOf(read), streamOf(written));
    std::map<QString, TRorazodComp*> byId;
    TCompScan all(read.RootList);
    while (TRorazodComp* c = all.Next())
        byId[c->Id] = c;
    ASSERT_TRUE(byId.count(QStringLiteral("R1")) && byId.count(QStringLiteral("INNER")) && byId.count(QString()));
    TRorazodComp& r1 = *byId[QStringLiteral("R1")];
    const TRorazodComp& inner = *byId[QStringLiteral("INNER")];
    // The update reached the icon the two share: INNER's line is hidden although the file has it
    // shown.
    EXPECT_FALSE(inner.Image.Icon().Elements.GetItem(0)->Visible);
    EXPECT_TRUE(r1.Image.SharesIcon(inner.Image));
    EXPECT_FALSE(r1.Image.SharesIcon(byId[QString()]->Image));
    // EditIcon() has to give R1 an icon of its own before the change. Cleared in place, the shared
    // icon would leave INNER empty too, and its count below would be 0, not 1.
    r1.Image.EditIcon().Elements.Clear();
    EXPECT_EQ(inner.Image.Icon().Elements.Count(), 1);
    EXPECT_EQ(r1.Image.Icon().Elements.Count(), 0);
}

// The stream a save writes in memory, where components that share an icon
// have its bytes copied, is byte for byte the stream of the general device;
// an icon changed after a save is written as it is now.
TEST_F(ProjectFiles, TheSavedStreamIsTheGeneralDevicesByteForByte)
{
    CircuitDocument doc(ui);
    sample(doc);
    TCompScan each(doc.RootList);
    while (TRorazodComp* c = each.Next()) {
        TRorazodIcon& icon = c->Image.EditIcon();
        icon.SetVectorMode(true);
        icon.Elements.Clear();
        auto line = std::make_unique<TIconShape>();
        line->Points = {{-20, 0}, {20, 0}};
        icon.Elements.Add(std::move(line));
    }
    doc.UpdateAllComponents();  // equal icons held as one
    // Saves to a file, opens the archive image and unpacks its first entry, so what is compared
    // with streamOf() is the stream as it went through the saving path.
    const auto fileStream = [&](const char* name) {
        EXPECT_TRUE(doc.WriteProjectFile(path(name), false));
        auto zip = ZipArchive::loadFromImage(fileBytes(path(name)), path(name), QStringLiteral("Project file"));
        return zip->data(0);
    };
    EXPECT_EQ(fileStream("a.qcp"), streamOf(doc));
    TCompScan first(doc.RootList);
    TRorazodComp* c = first.Next();
    ASSERT_NE(c, nullptr);
    // The first save has already written this icon. If the second took the bytes from then, the
    // stream would still hold the line that is cleared here.
    c->Image.EditIcon().Elements.Clear();
    EXPECT_EQ(fileStream("b.qcp"), streamOf(doc));
}

TEST_F(ProjectFiles, SelectedOnlyWithNothingSelected)
{
    CircuitDocument doc(ui);
    sample(doc);
    // With nothing in SelectList the object part is empty, but the Variables are still written:
    // read by hand below, field by field, down to the last byte.
    const QByteArray bytes = streamOf(doc, true);
    TStreamReader b(bytes);
    TProjectHeader h;
    ReadProjectHeader(b, h);
    EXPECT_EQ(h.ObjectCount, 0);
    EXPECT_EQ(b.Int32(), 2);  // the Variables in full
    EXPECT_EQ(b.Int32(), 2);
    b.UInt16();
    b.Bool();
    EXPECT_EQ(b.WideStr(), QStringLiteral("A=1\r\nB=A*3\r\n"));
    EXPECT_EQ(b.Left(), 0);
}

TEST_F(ProjectFiles, WrittenArchiveIsOneDeflatedEntry)
{
    CircuitDocument doc(ui);
    sample(doc);
    ASSERT_TRUE(doc.WriteProjectFile(path("case1.qcp"), false));
    std::string out;
    // Three outside readers judge the archive: unzip checks the CRC, zipinfo shows the header
    // fields, and Python's zipfile unpacks the entry.
    EXPECT_EQ(runCommand({"unzip", "-t", (dir / "case1.qcp").string()}, &out), 0) << out;
    ASSERT_EQ(runCommand({"zipinfo", "-v", (dir / "case1.qcp").string()}, &out), 0) << out;
    // The entry is to look like one written on MS-DOS with no attributes and no extra field,
    // needing version 2.0 to extract, which is what deflate asks for.
    for (const char* line : {"minimum software version required to extract:   2.0", "compression method:",
                             "deflated", "length of extra field:                          0 bytes",
                             "non-MSDOS external file attributes:             000000 hex",
                             "MS-DOS file attributes (00 hex):                none", "case1.$$$"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_NE(out.find("Central directory entry #1:"), std::string::npos);
    EXPECT_EQ(out.find("Central directory entry #2:"), std::string::npos);
    // Python's zipfile reads the entry to the same stream.
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "names = z.namelist()\n"
        "assert names == ['case1.$$$'], names\n"
        "i = z.getinfo('case1.$$$')\n"
        "assert i.compress_type == zipfile.ZIP_DEFLATED and i.flag_bits == 0 and i.extra == b'' "
        "and i.external_attr == 0, (i.flag_bits, i.extra, i.external_attr)\n"
        "sys.stdout.buffer.write(z.read('case1.$$$'))\n";
    // The script's output is the raw stream, compared byte for byte with streamOf(); its own
    // assertions fail the run before anything is written.
    ASSERT_EQ(runCommand({python(), "-c", script, (dir / "case1.qcp").string()}, &out, false), 0) << out;
    EXPECT_TRUE(QByteArray::fromStdString(out) == streamOf(doc));

    // Entry names are stored in the 8-bit code page, without the UTF-8 flag.
    ASSERT_TRUE(doc.WriteProjectFile(path("K\u00e4se.qcp"), false));
    auto z = ZipArchive::load(path("K\u00e4se.qcp"));
    ASSERT_EQ(z->count(), 1);
    // The a-umlaut is the single byte E4 here; in UTF-8 it would be the two bytes C3 A4.
    EXPECT_EQ(z->rawName(0), QByteArray("K\xe4se.$$$"));
    CircuitDocument back(ui);
    EXPECT_TRUE(back.ReadProjectFile(true, true, path("K\u00e4se.qcp")));
    EXPECT_EQ(back.RootList.Count(), 2);

    // Just the last suffix is replaced: case has none and gets one, c.d.qcp keeps its c.d, and the
    // dot in the folder a.b plays no part.
    EXPECT_EQ(ProjectEntryName(QStringLiteral("/x/y/case")), QStringLiteral("case.$$$"));
    EXPECT_EQ(ProjectEntryName(QStringLiteral("/x/a.b/c.d.qcp")), QStringLiteral("c.d.$$$"));
}

TEST_F(ProjectFiles, ArchiveMadeByZipIsReadFromItsProjectEntry)
{
    const auto gen = generated();
    // Copied under the suffix .$$$, by which the reader is to pick the project entry; readme.txt
    // stands before it, so taking the first entry would fail.
    QFile::copy(qs(gen / "current.stream"), path("proj.$$$"));
    putFile(path("readme.txt"), "not a project\n");
    std::string out;
    // The text file first; the project entry stored rather than deflated.
    ASSERT_EQ(runCommand({"zip", "-X", "-0", (dir / "both.zip").string(), (dir / "readme.txt").string(),
                          (dir / "proj.$$$").string(), "-j"},
                         &out),
              0)
        << out;
    CircuitDocument doc(ui);
    ASSERT_TRUE(doc.ReadProjectFile(true, true, path("both.zip")));
    EXPECT_EQ(doc.RootList.Count(), 3);
    EXPECT_EQ(doc.Vars.Count(), 3);

    // A stored entry is checked against its CRC-32 as well.
    QByteArray bytes = fileBytes(path("both.zip"));
    // Seven bytes, because the search leaves out the high byte of the G. A stored entry holds the
    // text as it is, so it can be found in the archive file itself.
    const qsizetype at = bytes.indexOf(QByteArray("L\0O\0N\0G", 7));  // the Variables text, UTF-16
    ASSERT_GT(at, 0);
    // Same length, other content: the sizes still agree and the CRC-32 is what gives the change
    // away.
    bytes[at] = 'X';
    putFile(path("both.zip"), bytes);
    ScriptedUiServices u;
    CircuitDocument damaged(u);
    EXPECT_FALSE(damaged.ReadProjectFile(true, true, path("both.zip")));
    ASSERT_EQ(u.messages().size(), 1);
    EXPECT_NE(u.messages()[0].indexOf(QStringLiteral("CRC")), -1) << u.messages()[0].toStdString();
}

TEST_F(ProjectFiles, RefusedFilesChangeNothing)
{
    const auto gen = generated();
    const QByteArray good = fileBytes(qs(gen / "current.stream"));
    auto zipOf = [](const QByteArray& entry, const char* name = "x.$$$") {
        auto z = ZipArchive::createEmpty(QStringLiteral("x"));
        z->setData(z->add(name), entry);
        return z->image();
    };
    // A deflated entry whose stored CRC-32 no longer matches its data (both
    // copies of the field changed, so only the CRC comparison can tell).
    QByteArray badCrc = zipOf(good);
    // A ZIP file holds the CRC-32 twice: 14 bytes into the local header, signature PK 3 4, and 16
    // bytes into the central directory entry, PK 1 2. The third byte of the signature tells which
    // offset to use.
    for (const char* sig : {"PK\x03\x04", "PK\x01\x02"}) {
        const qsizetype at = badCrc.indexOf(sig) + (sig[2] == 3 ? 14 : 16);
        badCrc[at] = char(badCrc[at] ^ 0x01);
    }
    // Bytes 4 and 5, behind the four letters, are the version, low byte first: 00 05 is 0x0500,
    // that is 1280.
    QByteArray v1280 = good;
    v1280[4] = 0x00;
    v1280[5] = 0x05;
    // Versions in the cases follow the same byte order: 00 02 is 512, 00 01 is 256 and 2C 01 is
    // 300. Letters and version take six bytes, so an entry of five cannot be judged at all. 8 <<
    // 20 is 8 MiB of zeros, put behind the current version 0x0705.
    const struct {
        const char* what;
        QByteArray file;
        const char* message;  // start of the one message shown; null for none
    } cases[] = {
        {"three bytes", "PK\x03", "Illegal project file format."},
        {"not an archive", "hello world, no archive here", "Illegal project file format."},
        {"no project entry", zipOf(good, "notes.txt"), "Illegal project file format."},
        {"entry under six bytes", zipOf("ZEBP\x05"), "Illegal project file format."},
        {"bad CRC", badCrc, "Cannot open file "},
        {"truncated stream", zipOf(good.left(good.size() - 7)), "Cannot open file "},
        // The old-version reader takes it and finds no objects where the header points.
        {"version 1280", zipOf(v1280), "Error reading circuit objects"},
        {"old circuit 512", QByteArray("ZEBC\x00\x02", 6) + "rest", "Old uncompressed circuit files"},
        {"old circuit 256", QByteArray("ZEBC\x00\x01", 6), "Old uncompressed circuit files"},
        {"old circuit 300", QByteArray("ZEBC\x2c\x01", 6), "Incompatible project or circuit file format."},
        // No writer makes a header of zeros: refused before the rest is read.
        {"zeros after the version", zipOf(QByteArray("ZEBP\x05\x07", 6) + QByteArray(8 << 20, '\0')),
         "Cannot open file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList messages = refusedMessages(c.file);
        if (c.message) {
            ASSERT_EQ(messages.size(), 2);
            EXPECT_TRUE(messages[0].startsWith(QLatin1String(c.message))) << messages[0].toStdString();
            // Here the start of the message is shared with the other damaged files, so the reason
            // is looked for as well.
            if (std::string_view(c.what) == "zeros after the version") {
                EXPECT_TRUE(messages[0].contains(QLatin1String("nothing but zeros"))) << messages[0].toStdString();
            }
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
    }
}

// A project stream of many pieces is read through the entry's unpacking
// device holding a few pieces at a time; damage the unpacking finds only at
// the entry's end still refuses the whole read, with the archive's message,
// for an open and for an insertion alike.
TEST_F(ProjectFiles, LargeStreamIsReadAsItIsUnpacked)
{
    CircuitDocument big(ui);
    // A grid of 100 columns 20 units apart: the last, i = 2999, lies at 100 + 20 * 99 = 2080 and
    // 100 + 20 * 29 = 680. The size check after it makes sure that so many give a stream of more
    // than ten pieces.
    for (int i = 0; i < 3000; ++i)
        place(big.RootList, "RLC.sup", {100 + 20 * (i % 100), 100 + 20 * (i / 100)})->Id =
            QStringLiteral("R%1").arg(i);
    ASSERT_TRUE(big.WriteProjectFile(path("big.qcp"), false));
    const QByteArray stream = streamOf(big);
    ASSERT_GT(stream.size(), 10 * ZipArchive::kChunkSize);

    auto zip = ZipArchive::load(path("big.qcp"), QStringLiteral("Project file"));
    // The reader unpacks while ReadProjectStream asks for data. PeakHeld() is the most it had in
    // memory at once; three pieces out of more than ten show that the stream was not unpacked
    // whole first.
    TStreamReader in = zip->dataReader(0);
    CircuitDocument back(ui);
    ASSERT_TRUE(back.ReadProjectStream(in, true, true));
    EXPECT_TRUE(streamOf(back) == stream);
    EXPECT_LE(in.PeakHeld(), 3 * ZipArchive::kChunkSize);

    const QByteArray good = fileBytes(path("big.qcp"));
    QByteArray badCrc = good;
    // Same two CRC-32 fields as in the refusal test; the data itself unpacks without complaint,
    // and the sum can be compared when the last byte is there.
    for (const char* sig : {"PK\x03\x04", "PK\x01\x02"}) {
        const qsizetype at = badCrc.indexOf(sig) + (sig[2] == 3 ? 14 : 16);
        badCrc[at] = char(badCrc[at] ^ 0x01);
    }
    QByteArray shortSize = good;
    // The unpacked size lies 22 bytes into the local header and 24 bytes into the central
    // directory entry. Both are lowered by one, so the two agree with each other and disagree with
    // the data.
    for (const char* sig : {"PK\x03\x04", "PK\x01\x02"}) {
        const qsizetype at = shortSize.indexOf(sig) + (sig[2] == 3 ? 22 : 24);
        shortSize[at] = char(shortSize[at] - 1);  // the size's low byte, not 0 here
    }
    // A low byte of 0 would turn into 255 when lowered, raising the declared size by 255 instead
    // of taking one off.
    ASSERT_NE(char(good[good.indexOf("PK\x01\x02") + 24]), 0);
    const struct {
        const char* what;
        QByteArray file;
        QString detail;
    } cases[] = {
        {"CRC-32", badCrc, QStringLiteral("entry big.$$$ is damaged (CRC error).")},
        {"declared a byte short", shortSize,
         QStringLiteral("entry big.$$$ is damaged (holds %1 bytes, declared %2).")
             .arg(stream.size())
             .arg(stream.size() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList messages = refusedMessages(c.file);
        ASSERT_EQ(messages.size(), 2);
        for (const QString& m : messages) {
            EXPECT_TRUE(m.startsWith(QStringLiteral("Cannot open file "))) << m.toStdString();
            EXPECT_TRUE(m.contains(c.detail)) << m.toStdString();
        }
    }
}

TEST_F(ProjectFiles, SaveFormFollowsTheExtension)
{
    // Form by extension, in either letter case; an unknown or missing one gives the compressed
    // form. The version 5 file is an archive too, so .QD5 is detected as Zip here.
    const struct {
        const char* name;
        ProjectFileForm form;
    } cases[] = {{"a.xml", ProjectFileForm::Xml}, {"b.qcp", ProjectFileForm::Zip}, {"c.qdp", ProjectFileForm::Zip},
                 {"d.XML", ProjectFileForm::Xml}, {"e.QD5", ProjectFileForm::Zip}, {"f", ProjectFileForm::Zip}};
    for (const auto& c : cases) {
        CircuitDocument doc(ui);
        sample(doc);
        ASSERT_TRUE(doc.WriteProjectFile(path(c.name), false)) << c.name;
        EXPECT_EQ(DetectProjectFileForm(fileBytes(path(c.name))), c.form) << c.name;
        // Opening picks the reader by the first bytes, whatever the name.
        CircuitDocument back(ui);
        ASSERT_TRUE(back.OpenProjectFile(path(c.name))) << c.name;
        EXPECT_EQ(back.RootList.Count(), 2) << c.name;
    }
    // ".qd5", in either letter case, is the version-5 form, which opens as
    // an old project.
    for (const char* name : {"g.qd5", "h.QD5"}) {
        CircuitDocument doc(ui);
        sample(doc);
        ASSERT_TRUE(doc.WriteProjectFile(path(name), false));
        CircuitDocument back(ui);
        ASSERT_TRUE(back.OpenProjectFile(path(name)));
        // OldVersion is what makes BackupAndSave keep the former file as .~q5, as the next test
        // shows.
        EXPECT_TRUE(back.OldVersion) << name;
    }
}

TEST_F(ProjectFiles, BackupsAndAutoSave)
{
    CircuitDocument doc(ui, {false, qs(dir / "projects") + QLatin1Char('/'), {}});
    sample(doc);
    doc.FileName = path("case.qcp");
    ASSERT_TRUE(doc.BackupAndSave());
    // There was no earlier file, so there is nothing to back up; these bytes are what .~q5 must
    // hold later.
    const QByteArray first = fileBytes(doc.FileName);
    EXPECT_FALSE(QFile::exists(path("case.~qc")));

    // After an old-version project: ".~q5" once, even with backups off.
    doc.OldVersion = true;
    doc.Header.Tmax = 0.5;
    ASSERT_TRUE(doc.BackupAndSave());
    EXPECT_TRUE(fileBytes(path("case.~q5")) == first);
    // The save clears the flag, so the next one does not overwrite .~q5 with a file already in the
    // new form.
    EXPECT_FALSE(doc.OldVersion);
    ASSERT_TRUE(doc.BackupAndSave());
    EXPECT_FALSE(QFile::exists(path("case.~qc")));

    doc.Settings.BackupFile = true;
    // Read just before the save: .~qc has to hold the file that this save replaces, not the oldest
    // one, while .~q5 stays at the first version.
    const QByteArray second = fileBytes(doc.FileName);
    doc.Header.Tmax = 0.7;
    ASSERT_TRUE(doc.BackupAndSave());
    EXPECT_TRUE(fileBytes(path("case.~qc")) == second);
    EXPECT_TRUE(fileBytes(path("case.~q5")) == first);
    // No work file with the suffix .saving may be left in the folder.
    EXPECT_EQ(QDir(qs(dir.path())).entryList({QStringLiteral("*.saving")}, QDir::Files), QStringList());

    // A project named like its own backup is saved without a move.
    doc.FileName = path("same.~qc");
    ASSERT_TRUE(doc.BackupAndSave());
    // The second save is the one that counts: now the file exists, and its backup name would be
    // its own name, same.~qc.
    ASSERT_TRUE(doc.BackupAndSave());
    EXPECT_TRUE(QFile::exists(path("same.~qc")));

    // Auto-save leaves the project alone and writes the current form.
    doc.FileName = path("case.xml");
    const QByteArray projectBefore = fileBytes(path("case.qcp"));
    CircuitDocument::AutoSaveMode = true;
    ASSERT_TRUE(doc.BackupAndSave());
    // case.xml is not written: the copy goes to case.$qc, and in the compressed form although the
    // project's name asks for XML.
    EXPECT_FALSE(QFile::exists(path("case.xml")));
    EXPECT_EQ(DetectProjectFileForm(fileBytes(path("case.$qc"))), ProjectFileForm::Zip);
    // An unnamed circuit's copy goes to the projects folder, not the working folder.
    QDir().mkpath(qs(dir / "projects"));
    CircuitDocument unnamed(ui, doc.Settings);
    ASSERT_TRUE(unnamed.BackupAndSave());
    EXPECT_TRUE(unnamed.SaveTarget().startsWith(qs(dir / "projects") + QStringLiteral("/Noname-")));
    EXPECT_TRUE(QFile::exists(unnamed.SaveTarget()));
    // Two documents must not share an auto-save file, or one would overwrite the other's copy.
    EXPECT_NE(unnamed.SaveTarget(), doc.SaveTarget());
    EXPECT_FALSE(QFile::exists(QStringLiteral("Noname.$qc")));
    CircuitDocument::AutoSaveMode = false;
    EXPECT_TRUE(fileBytes(path("case.qcp")) == projectBefore);
}

// A project saved in place keeps who may read it, with and without a
// backup; one opened through a link is saved where the link leads, which
// stays a link, and its backup lies beside the file it copies.
TEST_F(ProjectFiles, SavesKeepTheModeAndWriteThroughALink)
{
    namespace fs = std::filesystem;
    const fs::perms privateMode = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms groupMode = privateMode | fs::perms::group_read | fs::perms::group_write;
    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup);
        CircuitDocument doc(ui, {backup, qs(dir / "projects") + QLatin1Char('/'), {}});
        sample(doc);
        doc.FileName = path(backup ? "kept-b.qcp" : "kept.qcp");
        ASSERT_TRUE(doc.BackupAndSave());
        // Two modes, because one alone could be what new files get anyway; each save has to take
        // over the mode the file had just before.
        for (const fs::perms mode : {privateMode, groupMode}) {
            fs::permissions(doc.FileName.toStdString(), mode);
            doc.Header.Tmax += 0.1;
            ASSERT_TRUE(doc.BackupAndSave());
            EXPECT_EQ(fs::status(doc.FileName.toStdString()).permissions() & fs::perms::all, mode);
        }
        fs::create_directories(dir / "shared");
        const fs::path shared = dir / (backup ? "shared/case-b.qcp" : "shared/case.qcp");
        doc.FileName = qs(shared);
        ASSERT_TRUE(doc.BackupAndSave());
        fs::permissions(shared, privateMode);
        const fs::path link = dir / (backup ? "link-b.qcp" : "link.qcp");
        // The link holds the path of the shared file; saving by renaming a new file onto the
        // link's name would replace the link with a plain file.
        fs::create_symlink(shared, link);
        doc.FileName = qs(link);
        doc.Header.Tmax = 0.9;
        ASSERT_TRUE(doc.BackupAndSave());
        EXPECT_TRUE(fs::is_symlink(link));
        // Through an intact link both names reach one file. Reading Tmax from the shared file
        // afterwards shows that the new content arrived there, 0.9 and not the sum of the steps
        // before.
        EXPECT_TRUE(fileBytes(qs(shared)) == fileBytes(qs(link)));
        EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all, privateMode);
        // The backup lies beside the shared file and is there exactly when backups are on.
        EXPECT_EQ(fs::exists(fs::path(shared).replace_extension(".~qc")), backup);
        CircuitDocument back(ui);
        ASSERT_TRUE(back.ReadProjectFile(true, true, qs(shared)));
        EXPECT_EQ(back.Header.Tmax, 0.9);
    }
}

// A project name that is a loop of links names no file: every form and the
// save with a backup refuse it, and the links stay links.
TEST_F(ProjectFiles, SavingOntoALoopOfLinksIsRefused)
{
    namespace fs = std::filesystem;
    for (const bool backup : {false, true})
        for (const char* name : {"loop.qcp", "loop.xml", "loop.qd5"}) {
            SCOPED_TRACE(std::string(name) + (backup ? " with backup" : ""));
            TempDir links;
            // The target is the bare name, resolved in the link's own folder, so the link points
            // to itself.
            fs::create_symlink(name, links / name);
            CircuitDocument doc(ui, {backup, {}, {}});
            sample(doc);
            doc.FileName = qs(links / name);
            // This would become true if BackupAndSave returned true; the throw comes before the
            // assignment, so it stays false.
            bool saved = false;
            EXPECT_THROW(saved = doc.BackupAndSave(), EModelError);
            EXPECT_FALSE(saved);
            EXPECT_TRUE(fs::is_symlink(links / name));
            // The folder belongs to this case alone: one entry, the link, means that no work file
            // and no backup was left.
            int files = 0;
            for ([[maybe_unused]] const auto& e : fs::directory_iterator(links.path()))
                ++files;
            EXPECT_EQ(files, 1);
        }
}

TEST_F(ProjectFiles, SteadyStateProbeSetsKssout)
{
    CircuitDocument doc(ui);
    auto* probe = static_cast<TRorazodProbe*>(place(doc.RootList, "PROBE_V.sup"));
    ASSERT_EQ(probe->Class(), ObjClass::Probe);
    doc.Header.KssOut = 0;
    doc.FillProjectHeader(false);
    EXPECT_EQ(doc.Header.KssOut, 0);
    probe->CaptureSteadyState = true;
    doc.FillProjectHeader(false);
    EXPECT_EQ(doc.Header.KssOut, 1);
    doc.RootList.RemoveObject(probe);
    // Filling the header can raise KssOut to 1 but does not take it back: with the probe gone the
    // 1 remains.
    doc.FillProjectHeader(false);
    EXPECT_EQ(doc.Header.KssOut, 1);
}

TEST_F(ProjectFiles, InsertingRescalesXoptAndCoptData)
{
    // The inserted circuit counts inductances in mH (XOPT 0) and
    // capacitances at COPT 50.
    CircuitDocument source(ui);
    place(source.RootList, "RLC.sup")->SetDataValue(1, 10);
    place(source.RootList, "CAP.sup", {500, 400})->SetDataValue(1, 2);
    source.Header.Copt = 50;
    source.Vars.SetText(QStringLiteral("A=5\r\nN=1\r\n"));
    source.ViewTopLeft = QPoint(0, 0);
    ASSERT_TRUE(source.WriteProjectFile(path("part.qcp"), false));

    // first answers the question about the whole circuit, perValue the questions for the single
    // values after a Yes; l and c are the data values expected afterwards.
    struct Case {
        ModalResult first;
        std::vector<ModalResult> perValue;
        double l, c;
    };
    const double twoPi = 6.283185307179586;
    // L: 10 mH at 50 Hz is 2 * pi * 50 * 0.010 = 3.14159 ohm. C: 2 at COPT 50 into COPT 0 is 2 /
    // (2 * pi * 50) = 0.0063662. Yes asks again for each value, where No keeps the 10 and YesToAll
    // covers the values that follow as well; No and Cancel at the first question insert everything
    // unscaled.
    const Case cases[] = {
        {ModalResult::YesToAll, {}, 3.141592653589793, 2 / (50 * twoPi)},
        {ModalResult::Yes, {ModalResult::No, ModalResult::Yes}, 10, 2 / (50 * twoPi)},
        {ModalResult::Yes, {ModalResult::YesToAll}, 3.141592653589793, 2 / (50 * twoPi)},
        {ModalResult::Cancel, {}, 10, 2},
        {ModalResult::No, {}, 10, 2},
    };
    for (const Case& c : cases) {
        ScriptedUiServices u;
        CircuitDocument doc(u);
        doc.Header.Xopt = 50;
        doc.Header.Copt = 0;
        doc.ViewTopLeft = QPoint(1000, 2000);
        doc.Vars.SetText(QStringLiteral("A=1\r\n"));
        doc.Vars.Evaluate(1, false, -1, -1);
        // The answers are queued before the read and given out in the order of the questions.
        u.queueResult(c.first);
        for (ModalResult r : c.perValue)
            u.queueResult(r);
        ASSERT_TRUE(doc.ReadProjectFile(false, true, path("part.qcp")));
        ASSERT_EQ(doc.RootList.Count(), 2);
        ASSERT_EQ(doc.SelectList.Count(), 2);
        auto* l = static_cast<TRorazodComp*>(doc.RootList.GetItem(0));
        auto* cap = static_cast<TRorazodComp*>(doc.RootList.GetItem(1));
        // Data values keep 15 significant digits.
        EXPECT_NEAR(l->GetDataValue(1), c.l, 1e-14);
        EXPECT_NEAR(cap->GetDataValue(1), c.c, 1e-16);
        // Placed at 300,400 in a circuit whose view starts at 0,0; this view starts at 1000,2000,
        // so the sum is 1300,2400.
        EXPECT_EQ(l->Pos, QPoint(1300, 2400));  // moved by the view offset
        EXPECT_EQ(doc.Header.Xopt, 50);         // the window keeps its header
        // A exists and keeps its 1, the source's 5 is dropped; N is new and is added.
        EXPECT_EQ(doc.Vars.GetText(), QStringLiteral("A=1\r\nN=1\r\n"));
        ASSERT_GE(u.messages().size(), 1);
        EXPECT_EQ(u.messages()[0].toStdString(),
                  "Xopt=0 and Copt=50 in the imported circuit.\nScale all data having XOPT/COPT units?");
        if (c.first == ModalResult::Yes) {
            ASSERT_GE(u.messages().size(), 2);
            // The question shows the new value to seven digits, while the item gets 15.
            EXPECT_EQ(u.messages()[1].toStdString(), "RLC, Data #1, Name=L, Value=10.\nReplace with Value=3.141593");
        }
    }
    // A value 10 in XOPT units at 0 into 50: exactly the Part's figure.
    {
        ScriptedUiServices u;
        CircuitDocument doc(u);
        doc.Header.Xopt = 50;
        u.queueResult(ModalResult::YesToAll);
        ASSERT_TRUE(doc.ReadProjectFile(false, false, path("part.qcp")));
        // Checks the text of the value, which shows the 15 significant digits that are kept.
        EXPECT_EQ(static_cast<TRorazodComp*>(doc.RootList.GetItem(0))->GetDataText(1).toStdString(),
                  "3.14159265358979");
    }
    // Opening as a new circuit never asks.
    ScriptedUiServices u;
    CircuitDocument fresh(u);
    fresh.Header.Xopt = 60;
    ASSERT_TRUE(fresh.ReadProjectFile(true, true, path("part.qcp")));
    EXPECT_TRUE(u.messages().isEmpty());
    EXPECT_EQ(fresh.Header.Copt, 50);
}

// The library marks an inductance and a capacitance by their names, with
// the units of XOPT and COPT 0 (mH, µF): the rescaling takes them as it
// takes the units older support files name XOPT and COPT.
TEST_F(ProjectFiles, InsertingRescalesTheItemsTheLibraryNamesXoptAndCopt)
{
    CircuitDocument source(ui);
    // IND.sup has the unit mH and the item name L_XOPT, CAPA.sup µF and C_COPT, so the name is the
    // mark. The expected values are those of the test before.
    place(source.RootList, "IND.sup")->SetDataValue(1, 10);
    place(source.RootList, "CAPA.sup", {500, 400})->SetDataValue(1, 2);
    source.Header.Copt = 50;
    ASSERT_TRUE(source.WriteProjectFile(path("named.qcp"), false));
    ScriptedUiServices u;
    CircuitDocument doc(u);
    doc.Header.Xopt = 50;
    u.queueResult(ModalResult::YesToAll);
    ASSERT_TRUE(doc.ReadProjectFile(false, false, path("named.qcp")));
    ASSERT_EQ(doc.RootList.Count(), 2);
    EXPECT_EQ(static_cast<TRorazodComp*>(doc.RootList.GetItem(0))->GetDataText(1).toStdString(),
              "3.14159265358979");
    EXPECT_NEAR(static_cast<TRorazodComp*>(doc.RootList.GetItem(1))->GetDataValue(1), 2 / (50 * 6.283185307179586),
                1e-16);
}

TEST_F(ProjectFiles, InsertingOldVariablesKeepsExistingNames)
{
    const auto gen = generated();
    CircuitDocument doc(ui);
    doc.Vars.SetText(QStringLiteral("B=9\r\n"));
    doc.Vars.Evaluate(1, false, -1, -1);
    ASSERT_TRUE(doc.ReadProjectFile(false, true, qs(gen / "old74.qcp")));
    // A=1, B (kept as 9), the repeated A not added again.
    EXPECT_EQ(doc.Vars.GetText().toStdString(), "B=9\r\nA=1\r\n");
    ASSERT_TRUE(doc.ReadProjectFile(false, true, qs(gen / "future.qcp")));
    EXPECT_EQ(doc.Vars.GetText().toStdString(), "B=9\r\nA=1\r\nK=7\r\n");
}

TEST_F(ProjectFiles, XmlProjectRoundTrip)
{
    CircuitDocument doc(ui);
    sample(doc);
    // SysFreq, IOut and AutoErrorCode differ from the defaults the XML reader takes for missing
    // attributes, 50, 0 and 1, so an attribute lost on the way shows up. 1.0 / 3 has no short
    // decimal form and comes back equal only if enough digits are written.
    doc.Header.SysFreq = 16.7;
    doc.Header.DeltaT = 1e-6;
    doc.Header.Epsiln = 1.0 / 3;
    doc.Header.IOut = 250;
    doc.Header.AutoErrorCode = 7;
    doc.Vars.IOPCVP = 3;
    doc.Vars.SetUseParser(true);
    ASSERT_TRUE(doc.WriteProjectFile(path("p.xml"), false));
    std::string out;
    EXPECT_EQ(runCommand({"xmllint", "--noout", (dir / "p.xml").string()}, &out), 0) << out;
    const QByteArray xml = fileBytes(path("p.xml"));
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\"?>\n<project Application=\"Rorazod\" Version=\"7\" VersionXML=\"1\">"));
    EXPECT_TRUE(xml.contains("Timestep=\"1E-6\" Tmax=\"0.02\" XOPT=\"50\""));

    CircuitDocument back(ui);
    ASSERT_TRUE(back.ReadXmlProject(path("p.xml"), true));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
    EXPECT_EQ(back.RootList.Count(), 2);
    EXPECT_EQ(back.Header.SysFreq, 16.7);
    EXPECT_EQ(back.Header.Epsiln, 1.0 / 3);
    EXPECT_EQ(back.Header.IOut, 250);
    EXPECT_EQ(back.Header.AutoErrorCode, 7);
    EXPECT_EQ(back.ViewTopLeft, QPoint(100, 50));
    EXPECT_EQ(back.Vars.GetText(), doc.Vars.GetText());
    EXPECT_EQ(back.Vars.NumSim(), 2);
    EXPECT_EQ(back.Vars.IOPCVP, 3);
    EXPECT_TRUE(back.GetUseParser());
    // qcp to xml to qcp: the fields the XML carries are equal.
    ASSERT_TRUE(doc.WriteProjectFile(path("p.qcp"), false));
    CircuitDocument fromQcp(ui);
    ASSERT_TRUE(fromQcp.ReadProjectFile(true, true, path("p.qcp")));
    EXPECT_TRUE(fromQcp.XmlProjectText(false) == back.XmlProjectText(false));
}

// The XML form keeps no data of a protected component: a protected group,
// or a protected member of an open group, would come back with the
// library's data. The save is refused naming it, the old file stays, and
// the compressed form still takes the project.
TEST_F(ProjectFiles, XmlFormRefusesProtectedComponentsNamingThem)
{
    const struct {
        const char* what;
        bool group, member;
        const char* named;
    } cases[] = {
        {"protected group", true, false, "G1 (GROUP)"},
        {"protected member", false, true, "INNER (RLC)"},
        {"both: the group stands for its member", true, true, "G1 (GROUP)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CircuitDocument doc(ui);
        sample(doc);
        auto* g = static_cast<TRorazodGroup*>(doc.RootList.GetItem(1));
        g->Id = QStringLiteral("G1");
        auto* inner = static_cast<TRorazodComp*>(g->Members.GetItem(0));
        // 10 and not the library's default 1, so the last check can tell the stored value from one
        // taken from the library.
        inner->SetDataValue(1, 10);
        g->Protected = c.group;
        inner->Protected = c.member;
        // An older file under the same name: it must still read old after the refusal, so the
        // check for protected components has to come before the file is replaced.
        putFile(path("old.xml"), "old");
        try {
            doc.WriteProjectFile(path("old.xml"), false);
            ADD_FAILURE() << "written";
        } catch (const EModelError& e) {
            EXPECT_NE(e.message().indexOf(QStringLiteral("the XML form keeps no data of protected components, and ") +
                                          QLatin1String(c.named) + QStringLiteral(" would lose theirs")),
                      -1)
                << e.message().toStdString();
        }
        EXPECT_EQ(fileBytes(path("old.xml")), QByteArray("old"));
        ASSERT_TRUE(doc.WriteProjectFile(path("kept.qcp"), false));
        CircuitDocument back(ui);
        ASSERT_TRUE(back.ReadProjectFile(true, true, path("kept.qcp")));
        auto* backGroup = static_cast<TRorazodGroup*>(back.RootList.GetItem(1));
        EXPECT_EQ(static_cast<TRorazodComp*>(backGroup->Members.GetItem(0))->GetDataValue(1), 10);
    }
}

// A protected component's password and model text leave by no door of the
// project: the compressed form and the clipboard's stream keep them, the
// help copy of the model text with them, scrambled, and read them back; the
// version 5 and XML forms, which would hold them in clear or not at all,
// refuse the component by name and leave the old file as it was. A
// protected member of an open group and a protected group alike.
TEST_F(ProjectFiles, ProtectedComponentsLeaveByNoDoorInClear)
{
    const QByteArray password = "secret12";
    const QByteArray body = "MODEL lagrms\r\nVAR zqxhidden\r\nEXEC zqxhidden := 1 ENDEXEC\r\nENDMODEL\r\n";
    const struct {
        const char* what;
        bool group;
        const char* named;
    } protections[] = {{"component", false, "R1 (RLC)"}, {"group", true, "G1 (GROUP)"}};
    for (const auto& p : protections) {
        SCOPED_TRACE(p.what);
        CircuitDocument doc(ui);
        sample(doc);
        auto* r1 = static_cast<TRorazodComp*>(doc.RootList.GetItem(0));
        auto* g = static_cast<TRorazodGroup*>(doc.RootList.GetItem(1));
        g->Id = QStringLiteral("G1");
        // In the group case the protection and password sit on the group while the text sits in
        // its member, so the group's protection has to cover what is inside it. In the other case
        // both are R1.
        TRorazodComp* holder = p.group ? static_cast<TRorazodComp*>(g) : r1;
        TRorazodComp* inner = p.group ? static_cast<TRorazodComp*>(g->Members.GetItem(0)) : r1;
        // A model read from a file keeps its text as help, too.
        inner->Help = QString::fromLatin1(body);
        inner->DataString = body;
        holder->Protected = true;
        holder->Password = password;
        // Looks for the password and for a made-up word from the model text, both as plain bytes.
        const auto clear = [&](const QByteArray& bytes) {
            return !bytes.contains(password) && !bytes.contains("zqxhidden");
        };

        // Today's form and the clipboard's stream: scrambled, read back whole.
        EXPECT_TRUE(clear(streamOf(doc)));
        // The selection makes the second stream contain the component; with nothing selected it
        // would have no objects to check.
        doc.SelectList.Add(holder);
        EXPECT_TRUE(clear(streamOf(doc, true)));
        ASSERT_TRUE(doc.WriteProjectFile(path("p.qcp"), false));
        auto z = ZipArchive::load(path("p.qcp"));
        ASSERT_EQ(z->count(), 1);
        // The entry is unpacked first, for in the deflated file the text would hardly be found in
        // either case.
        EXPECT_TRUE(clear(z->data(0)));
        CircuitDocument back(ui);
        ASSERT_TRUE(back.ReadProjectFile(true, true, path("p.qcp")));
        auto* backInner = static_cast<TRorazodComp*>(
            p.group ? static_cast<TRorazodGroup*>(back.RootList.GetItem(1))->Members.GetItem(0) : back.RootList.GetItem(0));
        EXPECT_EQ(backInner->Help, QString::fromLatin1(body));
        EXPECT_EQ(backInner->DataString, body);
        EXPECT_TRUE(static_cast<TRorazodComp*>(back.RootList.GetItem(p.group ? 1 : 0))->IsProtected());

        // The forms that would hold them in clear, or drop them: refused.
        for (const char* form : {"old.qd5", "old.xml"}) {
            SCOPED_TRACE(form);
            putFile(path(form), "old");
            try {
                doc.WriteProjectFile(path(form), false);
                ADD_FAILURE() << "written";
            } catch (const EModelError& e) {
                EXPECT_NE(e.message().indexOf(QLatin1String(p.named)), -1) << e.message().toStdString();
                EXPECT_NE(e.message().indexOf(QStringLiteral("(.qcp)")), -1) << e.message().toStdString();
            }
            EXPECT_EQ(fileBytes(path(form)), QByteArray("old"));
        }
        doc.SelectList.Clear();
    }
}

// The version 5 form keeps no password of a component that is not
// protected either: there it protects nothing and would stand in clear.
TEST_F(ProjectFiles, VersionFiveFormWritesNoPassword)
{
    CircuitDocument doc(ui);
    sample(doc);
    static_cast<TRorazodComp*>(doc.RootList.GetItem(0))->Password = "left1234";
    ASSERT_TRUE(doc.WriteProjectFile(path("p.qd5"), false));
    auto z = ZipArchive::load(path("p.qd5"));
    ASSERT_EQ(z->count(), 1);
    EXPECT_FALSE(z->data(0).contains("left1234"));
}

TEST_F(ProjectFiles, XmlHeaderElementsOnlyWhenAskedFor)
{
    // The script prints one line per child element of the header and last a line on the variables.
    // That line is taken off first, and the rest, joined by blanks, is compared with the children
    // expected.
    const std::string check = (sourceDir() / "tests/editor/check_project_xml.py").string();
    const struct {
        const char* what;
        // Changes an empty document so that it needs, or does not need, one of the optional
        // elements. The 9.2 in a case below counts as 9.
        std::function<void(CircuitDocument&)> build;
        const char* children;
    } cases[] = {
        {"plain", [](CircuitDocument&) {}, "header_output header_format"},
        {"frequency scan", [](CircuitDocument& d) { d.Header.SimType = 1; },
         "header_output header_format header_freqscan"},
        {"statistics", [](CircuitDocument& d) { d.Header.Nenerg = -3; },
         "header_output header_format header_statsyst"},
        {"universal machine", [](CircuitDocument& d) { place(d.RootList, "UM.sup"); },
         "header_output header_format header_um"},
        {"machine in a group",
         [](CircuitDocument& d) {
             // The same machine inside a group adds no header_um: here the search stays on the top
             // level.
             auto* g = static_cast<TRorazodGroup*>(place(d.RootList, "GROUP.sup"));
             place(g->Members, "UM.sup");
         },
         "header_output header_format"},
        {"additional 11", [](CircuitDocument& d) { place(d.RootList, "ADD.sup")->SetDataValue(1, 11); },
         "header_output header_format header_um"},
        {"additional 9", [](CircuitDocument& d) { place(d.RootList, "ADD.sup")->SetDataValue(1, 9.2); },
         "header_output header_format header_loadflow"},
        {"load flow", [](CircuitDocument& d) { place(d.RootList, "LOADFLOW.sup"); },
         "header_output header_format header_loadflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CircuitDocument doc(ui);
        c.build(doc);
        ASSERT_TRUE(doc.WriteProjectFile(path("h.xml"), false));
        std::string out;
        ASSERT_EQ(runCommand({python(), check, (dir / "h.xml").string()}, &out, false), 0) << out;
        QStringList lines = QString::fromStdString(out).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.takeLast().toStdString(), "variables IOPCVP=0 NumSim=0 UseParser=false");
        EXPECT_EQ(lines.join(' ').toStdString(), c.children);
    }
}

TEST_F(ProjectFiles, XmlMissingAttributesTakeTheirDefaults)
{
    // The optional elements are present but empty, so each of the fields checked below takes its
    // default.
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<project><header TopLeftX=\"5\" TopLeftY=\"-7\">"
                           "<header_output/><header_format/><header_freqscan/><header_statsyst/><header_um/>"
                           "<header_loadflow/></header><variables>X=2</variables></project>";
    CircuitDocument doc(ui);
    // 99 shows whether the reader touches the field: the empty header_freqscan must set it to 10.
    doc.Header.Fnpd = 99;
    ASSERT_TRUE(doc.ReadXmlProjectText(xml, QStringLiteral("d.xml"), true));
    const TProjectHeader& h = doc.Header;
    EXPECT_EQ(h.DeltaT, 1e-6);
    EXPECT_EQ(h.Tmax, 0.001);
    EXPECT_EQ(h.SysFreq, 50);
    EXPECT_EQ(doc.ViewTopLeft, QPoint(5, -7));
    EXPECT_EQ(h.IOut, 0);
    EXPECT_EQ(h.KssOut, 0);
    EXPECT_TRUE(h.AutoError);
    EXPECT_EQ(h.AutoErrorCode, 1);
    EXPECT_TRUE(h.SortByCard);
    EXPECT_FALSE(h.SortByGroup);
    EXPECT_TRUE(h.AutoPath);
    // No attribute gives this 1: the mere presence of header_freqscan does.
    EXPECT_EQ(h.SimType, 1);
    EXPECT_EQ(h.Fmin, 1);
    EXPECT_EQ(h.Fmax, 6);
    EXPECT_EQ(h.Fnpd, 10);
    EXPECT_EQ(h.ISW, 0);
    EXPECT_EQ(h.NITERA, 500);
    EXPECT_EQ(h.NFLOUT, 20);
    EXPECT_EQ(h.RALCHK, 0.01);
    EXPECT_EQ(h.CFITEV, 0.1);
    EXPECT_EQ(h.CFITEA, 2.5);
    EXPECT_EQ(h.VSCALE, 1.4142135623730951);
    EXPECT_EQ(h.KTAPER, 2);
    EXPECT_EQ(doc.Vars.GetText(), QStringLiteral("X=2\r\n"));

    // Without header_freqscan the frequency fields stay as they were.
    CircuitDocument keep(ui);
    keep.Header.Fnpd = 99;
    ASSERT_TRUE(keep.ReadXmlProjectText("<project><header TopLeftX=\"0\" TopLeftY=\"0\"/></project>",
                                        QStringLiteral("k.xml"), true));
    EXPECT_EQ(keep.Header.Fnpd, 99);
    EXPECT_EQ(keep.Header.SimType, 0);
}

TEST_F(ProjectFiles, XmlVariablesInEitherForm)
{
    // Whole text or one element per variable; both must give the same lines, with names in
    // capitals and CRLF at each end, so a becomes A.
    const char* forms[] = {
        "<project><variables NumSim=\"3\">A=1\nB=2</variables></project>",
        "<project><variables NumSim=\"3\">\n  <v Name=\"a\" Expr=\"1\"/>\n  <v Name=\"B\" Expr=\"2\"/>\n"
        "</variables></project>",
    };
    for (const char* f : forms) {
        CircuitDocument doc(ui);
        ASSERT_TRUE(doc.ReadXmlProjectText(f, QStringLiteral("v.xml"), true));
        EXPECT_EQ(doc.Vars.GetText().toStdString(), "A=1\r\nB=2\r\n") << f;
        EXPECT_EQ(doc.Vars.NumSim(), 3);
    }
    // A single child element is the per-variable form, with its widths.
    CircuitDocument one(ui);
    ASSERT_TRUE(one.ReadXmlProjectText("<project><variables><v Name=\"LONGNAME\" Expr=\"3\"/></variables></project>",
                                       QStringLiteral("v.xml"), true));
    // Names in the per-variable form are cut to six characters: LONGNAME becomes LONGNA.
    EXPECT_EQ(one.Vars.GetText().toStdString(), "LONGNA=3\r\n");
}

TEST_F(ProjectFiles, XmlRefusalsNameFileAndLine)
{
    const struct {
        const char* what;
        const char* xml;
        const char* message;
        bool result;
    } cases[] = {
        {"not well formed", "<project>\n<header TopLeftX=\"0\" TopLeftY=\"0\">\n</project>", "Cannot open file bad.xml (line 3)", false},
        {"bad TopLeftX", "<project>\n<header TopLeftX=\"1.5\" TopLeftY=\"0\"/>\n</project>",
         "Cannot open file bad.xml (line 2)", false},
        {"missing TopLeftY", "<project><header TopLeftX=\"1\"/></project>", "Cannot open file bad.xml (line 1)", false},
        {"other root", "<circuit><objects/></circuit>", "Cannot open file bad.xml (line 1)", false},
        {"empty project", "<project/>", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUiServices u;
        CircuitDocument doc(u);
        sample(doc);
        const QByteArray before = streamOf(doc);
        EXPECT_EQ(doc.ReadXmlProjectText(c.xml, QStringLiteral("bad.xml"), true), c.result);
        if (c.message) {
            ASSERT_EQ(u.messages().size(), 1);
            EXPECT_TRUE(u.messages()[0].startsWith(QLatin1String(c.message))) << u.messages()[0].toStdString();
            EXPECT_TRUE(streamOf(doc) == before);
        } else {
            EXPECT_TRUE(u.messages().isEmpty());
            EXPECT_EQ(doc.RootList.Count(), 0);
        }
    }
}

// An object of an XML project that cannot be read is named, and the reading
// goes on with the object behind it, whatever the text around it holds:
// characters of several bytes or two units before it, line ends of two
// characters, a byte order mark, markup inside values, comments and CDATA,
// failures in a row, and a document in a code page.
TEST_F(ProjectFiles, XmlObjectThatFailsIsSkippedWhateverTheTextAroundIt)
{
    // The Y of the point, two open brackets, is not a number, which makes the component fail in
    // the middle of its content.
    const QByteArray bad = "<comp Name=\"RLC\" Id=\"bad\"><comp_content><nonlin><point X=\"1\" Y=\"((\"/>"
                           "</nonlin></comp_content></comp>";
    const QByteArray after = "<conn><conn_content Pos1X=\"1\"/></conn><text/>";
    const auto project = [](const QByteArray& head, const QByteArray& objects) {
        return head + "<project>\n<objects>\n" + objects + "\n</objects>\n</project>\n";
    };
    // Closing tags inside a comment, a CDATA section and a processing instruction, and an end of
    // tag inside an attribute: finding the object's end by searching the text would stop too
    // early.
    const QByteArray markupInside = "<comp Name=\"RLC\" Id=\"bad\"><comp_content Note=\"a > b /> c\">"
                                    "<nonlin><point X=\"1\" Y=\"((\"/></nonlin><!-- </comp> --><![CDATA[</comp><comp>]]>"
                                    "<?keep </comp>?></comp_content></comp>";
    QByteArray crlf = project("<?xml version=\"1.0\"?>\r\n", bad + "\r\n" + after);
    // The first replacement also turns the line ends that were CRLF already into CR CR LF; the
    // second puts these right.
    crlf.replace("\n", "\r\n").replace("\r\r\n", "\r\n");
    const struct {
        const char* what;
        QByteArray xml;
        int failed;
        int read;  // objects read, the failed ones among them
    } cases[] = {
        {"plain", project("", bad + after), 1, 3},
        {"wide characters before it",
         project("", "<!-- \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 -->" + bad + "<!-- \xF0\x9F\x98\x80 -->" + after), 1, 3},
        {"line ends of two characters", crlf, 1, 3},
        {"byte order mark and declaration",
         project("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "<!-- \xC3\xA9 -->" + bad + after), 1, 3},
        {"markup inside values, comments and CDATA", project("", markupInside + after), 1, 3},
        {"failures in a row", project("", bad + "<!-- \xF0\x9F\x98\x80 -->" + bad + "\n" + bad + after), 3, 5},
        {"a code page", project("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n", "<!-- \xE9 -->" + bad + after), 1,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUiServices u;
        CircuitDocument doc(u);
        ASSERT_TRUE(doc.ReadXmlProjectText(c.xml, QStringLiteral("f.xml"), true));
        EXPECT_EQ(doc.LastXmlLoad.FailedElements, c.failed);
        // A failed component stays in the list with what was read of it, its Id for one, so it
        // counts: three failures in a row and the two objects behind give 5.
        ASSERT_EQ(doc.RootList.Count(), c.read);
        EXPECT_EQ(static_cast<TRorazodComp*>(doc.RootList.GetItem(0))->Id, "bad");
        EXPECT_EQ(doc.RootList.GetItem(c.read - 2)->Class(), ObjClass::Conn);
        EXPECT_EQ(doc.RootList.GetItem(c.read - 1)->Class(), ObjClass::Text);
        // One reason for each failure, beginning with the start tag of the object.
        ASSERT_EQ(doc.LastXmlLoad.FailedWhy.size(), c.failed);
        EXPECT_TRUE(doc.LastXmlLoad.FailedWhy[0].startsWith(QLatin1String("<comp Name=\"RLC\" Id=\"bad\">: ")))
            << doc.LastXmlLoad.FailedWhy[0].toStdString();
    }
}

TEST_F(ProjectFiles, ConvertAndDumpTool)
{
    const auto gen = generated();
    const std::string tool = (binaryDir() / "tools/rz-proj/rz-proj").string();
    const std::string lib = (dir / "Rorazod.scl").string();
    std::string out;
    // There and back: qcp to XML and XML to qcp, so the lines of the dump show what has come
    // through both conversions.
    ASSERT_EQ(runCommand({tool, "convert", (gen / "current.qcp").string(), (dir / "c.xml").string(), "--library", lib},
                         &out),
              0)
        << out;
    ASSERT_EQ(runCommand({tool, "convert", (dir / "c.xml").string(), (dir / "c.qcp").string(), "--library", lib},
                         &out),
              0)
        << out;
    ASSERT_EQ(runCommand({tool, "dump", (dir / "c.qcp").string(), "--library", lib}, &out), 0) << out;
    // LONGNAME survives the XML with all its letters, so the Variables went through it as text and
    // not as one element each, which would come back cut to six.
    for (const char* line : {"version 0x0705", "objects 3", "topleft 120 -40", "XOPT 50", "IOUT 1000 IPLOT 5",
                             "kind=0 support=RLC id=R1 pos=100,200 L=10", "  TRorazodConn",
                             "variables 3 NumSim 4 IOPCVP 1 UseParser 1", "LONGNAME=SQRT(B)"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // A damaged file ends with status 1 and the reason.
    putFile(path("bad.qcp"), "PK\x03\x04 broken");
    // Exit status 1 is for a file that cannot be read, 2 further down for a command the tool does
    // not know.
    EXPECT_EQ(runCommand({tool, "dump", (dir / "bad.qcp").string()}, &out), 1);
    EXPECT_NE(out.find("Illegal project file format."), std::string::npos) << out;
    EXPECT_EQ(runCommand({tool, "frobnicate"}, &out), 2);
}

}  // namespace project_file_test
