// The component library archive: archives we write pass `unzip -t`, archives
// the `zip` command writes are read, shrunk entries decode, damaged entries are
// refused with the archive and entry named, and changes never touch the old
// archive until the new one is complete.
#include "services/ScriptedUiServices.h"
#include "model/ComponentLibrary.h"
#include "model/Template.h"
#include "model/Unshrink.h"
#include "tests/support/TestFiles.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace component_library_test {

using namespace rz;
using testsupport::TempDir;

namespace {

QString qs(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
QByteArray fileBytes(const std::filesystem::path& p) { return QByteArray::fromStdString(testsupport::readFile(p)); }

bool haveTool(const char* tool)
{
    return testsupport::runCommand({"/bin/sh", "-c", std::string("command -v ") + tool}) == 0;
}

class ComponentLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ComponentLibrary().Close();
        ComponentLibrary().ClearFileName();
        ComponentLibrary().SetSearchFolders(QString(), {});
        std::string out;
        const auto gen = (testsupport::sourceDir() / "tests/tools/gen_sup.py").string();
        ASSERT_EQ(testsupport::runCommand({testsupport::python(), gen, (dir / "fx").string()}, &out), 0) << out;
        sup = fileBytes(dir / "fx" / "current_vector.sup");
    }
    void TearDown() override
    {
        ComponentLibrary().Close();
        ComponentLibrary().ClearFileName();
    }

    // An archive of two support files written by the program itself.
    std::filesystem::path makeLibrary(const char* name = "Rorazod.scl")
    {
        auto a = ZipArchive::createEmpty(qs(dir / name));
        a->setData(a->add("Resistor.sup"), sup);
        a->setData(a->add("Other.sup"), fileBytes(dir / "fx" / "current_bitmap.sup"));
        a->saveToFile(qs(dir / name));
        return dir / name;
    }

    TempDir dir;
    QByteArray sup;
};

TEST_F(ComponentLibraryTest, ArchiveWrittenByUsPassesUnzipTest)
{
    if (!haveTool("unzip"))
        GTEST_SKIP() << "unzip not installed";
    const auto lib = makeLibrary();
    std::string out;
    EXPECT_EQ(testsupport::runCommand({"unzip", "-t", lib.string()}, &out), 0) << out;
    EXPECT_NE(out.find("Resistor.sup"), std::string::npos);
    ASSERT_EQ(testsupport::runCommand({"unzip", "-p", lib.string(), "Resistor.sup"}, &out, false), 0);
    EXPECT_EQ(QByteArray::fromStdString(out), sup);
}

TEST_F(ComponentLibraryTest, ArchiveWrittenByZipIsRead)
{
    if (!haveTool("zip"))
        GTEST_SKIP() << "zip not installed";
    testsupport::writeFile(dir / "Resistor.sup", sup.toStdString());
    testsupport::writeFile(dir / "notes.txt", std::string(5000, 'n'));
    const auto lib = dir / "made.zip";
    ASSERT_EQ(testsupport::runCommand({"zip", "-q", "-j", lib.string(), (dir / "Resistor.sup").string()}), 0);
    ASSERT_EQ(testsupport::runCommand({"zip", "-q", "-j", "-0", lib.string(), (dir / "notes.txt").string()}), 0);
    ASSERT_TRUE(OpenComponentLibrary(qs(lib)));
    QStringList names;
    ListComponentLibrary(names);
    EXPECT_EQ(names, (QStringList{"Resistor.sup", "notes.txt"}));
    ZipArchive* za = ComponentLibrary().Archive();
    EXPECT_EQ(za->data(za->indexOf("resistor.SUP")), sup);
    EXPECT_EQ(za->data(za->indexOf("NOTES.TXT")), QByteArray(5000, 'n'));
}

TEST_F(ComponentLibraryTest, ShrunkEntriesDecode)
{
    const auto fx = dir / "fx" / "shrunk.zip";
    if (haveTool("unzip")) {  // the fixture itself is checked by an independent reader
        std::string out;
        ASSERT_EQ(testsupport::runCommand({"unzip", "-t", fx.string()}, &out), 0) << out;
    }
    const QJsonObject m = QJsonDocument::fromJson(fileBytes(dir / "fx" / "manifest.json")).object()["shrunk.zip"].toObject();
    ASSERT_GT(m["clears"].toInt(), 0);  // the fixture exercises partial clearing
    auto za = ZipArchive::load(qs(fx));
    ASSERT_EQ(za->count(), 4);
    const QByteArray big = za->data(0);
    EXPECT_EQ(big.size(), m["bigSize"].toInt());
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(big.constData()), uInt(big.size())),
              uLong(m["bigCrc"].toDouble()));
    EXPECT_EQ(QString::fromLatin1(za->data(1)), m["smallText"].toString());
    EXPECT_EQ(za->data(2), sup);
    EXPECT_EQ(za->data(3), sup);

    // Rewriting keeps every entry; the shrunk ones are deflated now.
    za->saveToFile(qs(dir / "rewritten.zip"));
    auto back = ZipArchive::load(qs(dir / "rewritten.zip"));
    EXPECT_EQ(back->data(0), big);
}

// A large entry read in pieces gives the bytes data() gives, in pieces no
// larger than the piece size; a shrunk or damaged entry behaves as in data().
TEST_F(ComponentLibraryTest, EntriesReadInChunksGiveTheSameBytes)
{
    QByteArray large;
    for (int i = 0; large.size() < 3 * ZipArchive::kChunkSize + 1234; ++i)
        large += QByteArray::number(i * 7919 % 100003) + ' ';
    auto a = ZipArchive::createEmpty(qs(dir / "large.zip"));
    a->setData(a->add("Large.$$$"), large);
    a->setData(a->add("Small.sup"), sup);
    a->saveToFile(qs(dir / "large.zip"));
    auto za = ZipArchive::load(qs(dir / "large.zip"));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<QByteArray> pieces = za->dataChunks(i);
        QByteArray joined;
        for (const QByteArray& p : pieces) {
            EXPECT_LE(p.size(), ZipArchive::kChunkSize);
            EXPECT_FALSE(p.isEmpty());
            joined += p;
        }
        EXPECT_EQ(joined, i == 0 ? large : sup);
        EXPECT_EQ(joined, za->data(i));
    }
    EXPECT_EQ(za->dataChunks(0).size(), 4u);

    auto shrunk = ZipArchive::load(qs(dir / "fx" / "shrunk.zip"));
    QByteArray joined;
    for (const QByteArray& p : shrunk->dataChunks(0))
        joined += p;
    EXPECT_EQ(joined, shrunk->data(0));
}

TEST_F(ComponentLibraryTest, MalformedShrunkDataIsRefused)
{
    EXPECT_THROW(Unshrink(QByteArray("\xff\xff\xff\xff", 4), 10), UnshrinkError);  // first code not a byte
    EXPECT_THROW(Unshrink(QByteArray("A", 1), 10), UnshrinkError);                 // ends early
    // 'A', then code 300, which is neither defined nor the next code to come.
    const unsigned char bad[] = {0x41, 0x58, 0x02, 0x00};
    EXPECT_THROW(Unshrink(QByteArray(reinterpret_cast<const char*>(bad), 4), 3), UnshrinkError);
}

TEST_F(ComponentLibraryTest, DamagedEntriesAreRefusedNamingArchiveAndEntry)
{
    // The stored entry's bytes start right after its local header.
    const auto fx = dir / "fx" / "shrunk.zip";
    QByteArray zip = fileBytes(fx);
    const qsizetype at = zip.lastIndexOf(QByteArray("Stored.sup")) ;  // name in the central directory
    const qsizetype local = zip.indexOf(QByteArray("Stored.sup"));
    ASSERT_LT(local, at);
    QByteArray crcBad = zip;
    crcBad[local + 10 + 20] = char(crcBad[local + 10 + 20] ^ 0x55);  // a byte of the stored data
    testsupport::writeFile(dir / "crc.zip", crcBad.toStdString());

    QByteArray sizeBad = zip;  // central directory: uncompressed size one less than held
    const qsizetype sizeField = at - 46 + 24;
    quint32 usize = quint32(uchar(sizeBad[sizeField])) | quint32(uchar(sizeBad[sizeField + 1])) << 8;
    --usize;
    sizeBad[sizeField] = char(usize & 0xFF);
    sizeBad[sizeField + 1] = char(usize >> 8);
    testsupport::writeFile(dir / "size.zip", sizeBad.toStdString());

    // A shrunk entry is handed out packed and unshrunk here: its CRC-32 is
    // checked here too (both copies of the field changed).
    QByteArray shrunkCrcBad = zip;
    const qsizetype first = shrunkCrcBad.indexOf("PK\x03\x04");
    const qsizetype firstCentral = shrunkCrcBad.indexOf("PK\x01\x02");
    ASSERT_EQ(first, 0);
    ASSERT_GT(firstCentral, 0);
    shrunkCrcBad[first + 14] = char(shrunkCrcBad[first + 14] ^ 0x01);
    shrunkCrcBad[firstCentral + 16] = char(shrunkCrcBad[firstCentral + 16] ^ 0x01);
    testsupport::writeFile(dir / "shrunkcrc.zip", shrunkCrcBad.toStdString());
    try {
        auto za = ZipArchive::load(qs(dir / "shrunkcrc.zip"));
        EXPECT_EQ(za->data(2), sup);
        za->data(0);
        ADD_FAILURE() << "shrunk entry with a wrong CRC-32 was read";
    } catch (const LibraryError& ex) {
        EXPECT_TRUE(QString::fromUtf8(ex.what()).contains("CRC-32 mismatch")) << ex.what();
    }

    for (const char* name : {"crc.zip", "size.zip"}) {
        SCOPED_TRACE(name);
        try {
            auto za = ZipArchive::load(qs(dir / name));
            EXPECT_EQ(za->data(2), sup);  // the sound entries still read
            EXPECT_THROW(za->dataChunks(3), LibraryError);
            za->data(3);
            ADD_FAILURE() << "damaged entry was read";
        } catch (const LibraryError& ex) {
            const QString msg = QString::fromUtf8(ex.what());
            EXPECT_TRUE(msg.contains(qs(dir / name))) << msg.toStdString();
            EXPECT_TRUE(msg.contains("Stored.sup")) << msg.toStdString();
        }
    }

    // Loading a support file from a damaged library says so.
    ASSERT_TRUE(OpenComponentLibrary(qs(dir / "crc.zip")));
    ScriptedUiServices ui;
    TTemplate t;
    EXPECT_FALSE(t.LoadFromFile(ui, "stored.sup", true));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].contains("Stored.sup"));
    EXPECT_TRUE(ui.messages()[0].contains("CRC"));
}

// Two entries of one name, in any letter case, are refused by that name at
// the load, for a library and a project container alike: only the first
// could ever be read, and a store would replace either.
TEST_F(ComponentLibraryTest, AnArchiveOfTwoEntriesOfOneNameIsRefused)
{
    struct Case {
        const char* second;
        bool refused;
    };
    const Case cases[] = {{"Resistor.sup", true}, {"RESISTOR.SUP", true}, {"Resistor.sup2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        auto a = ZipArchive::createEmpty(qs(dir / "twice.scl"));
        a->setData(a->add("Resistor.sup"), sup);
        a->setData(a->add("Other.sup"), sup);
        a->setData(a->add(c.second), sup);
        a->saveToFile(qs(dir / "twice.scl"));
        for (const QString& label : {QStringLiteral("Library archive"), QStringLiteral("Project file")}) {
            try {
                auto back = ZipArchive::load(qs(dir / "twice.scl"), label);
                EXPECT_FALSE(c.refused);
                EXPECT_EQ(back->count(), 3);
            } catch (const LibraryError& e) {
                EXPECT_TRUE(c.refused) << e.what();
                const QString msg = QString::fromUtf8(e.what());
                EXPECT_TRUE(msg.contains(QStringLiteral("two entries named ") + c.second)) << e.what();
                EXPECT_TRUE(msg.startsWith(label)) << e.what();
            }
        }
    }
}

// An entry is refused for its size only beyond what its kind of archive holds,
// and such a refusal names the limit rather than calling the entry damaged: a
// project's stream of 300 MiB (more than a library entry may be) comes back
// whole through a project container; the same container read with a
// library's limit names that limit.
TEST_F(ComponentLibraryTest, AnEntryBeyondTheLibraryLimitRoundTripsInAProjectContainer)
{
    const qsizetype size = qsizetype(300) << 20;
    QByteArray stream(size, '\0');
    for (qsizetype i = 0; i < size; i += 4096)
        stream[i] = char(i >> 12);
    auto written = ZipArchive::createEmpty(qs(dir / "big.qcp"), QStringLiteral("Project file"));
    written->setData(written->add("big.$$$"), stream);
    written->saveToFile(qs(dir / "big.qcp"));
    written.reset();
    const QByteArray image = fileBytes(dir / "big.qcp");
    ASSERT_LT(image.size(), qsizetype(16) << 20);

    auto read = ZipArchive::loadFromImage(image, qs(dir / "big.qcp"), QStringLiteral("Project file"));
    read->setEntryLimit(quint64(4) << 30);
    qsizetype at = 0;
    bool same = true;
    for (const QByteArray& piece : read->dataChunks(0)) {
        same = same && at + piece.size() <= size && std::memcmp(piece.constData(), stream.constData() + at, size_t(piece.size())) == 0;
        at += piece.size();
    }
    EXPECT_EQ(at, size);
    EXPECT_TRUE(same);

    auto limited = ZipArchive::loadFromImage(image, qs(dir / "big.qcp"), QStringLiteral("Project file"));
    try {
        limited->dataChunks(0);
        ADD_FAILURE() << "an entry beyond the limit was read";
    } catch (const LibraryError& ex) {
        const QString msg = QString::fromUtf8(ex.what());
        EXPECT_TRUE(msg.contains("entry big.$$$ is larger than the 256 MiB a project file entry can hold"))
            << msg.toStdString();
        EXPECT_FALSE(msg.contains("damaged")) << msg.toStdString();
    }
}

// What no reader would take is not written: an archive beyond the 256 MiB a
// reader takes is refused before anything reaches the disk.
TEST_F(ComponentLibraryTest, AnArchiveLargerThanAReaderTakesIsNotWritten)
{
    const auto lib = makeLibrary();
    const QByteArray before = fileBytes(lib);
    // Bytes deflate cannot shrink: a generator's, 257 MiB of them.
    QByteArray noise((qsizetype(257) << 20), Qt::Uninitialized);
    quint64 x = 88172645463325252ull;
    for (qsizetype i = 0; i + 8 <= noise.size(); i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(noise.data() + i, &x, 8);
    }
    auto a = ZipArchive::load(qs(lib));
    a->setData(a->add("Noise.sup"), noise);
    try {
        a->saveToFile(qs(lib));
        ADD_FAILURE() << "an archive no reader takes was written";
    } catch (const LibraryError& ex) {
        EXPECT_TRUE(QString::fromUtf8(ex.what()).contains("larger than the 256 MiB a library archive can hold"))
            << ex.what();
    }
    EXPECT_EQ(fileBytes(lib), before);
}

TEST_F(ComponentLibraryTest, NotAnArchiveKeepsTheNameAndListsNothing)
{
    testsupport::writeFile(dir / "bad.scl", "this is not a zip archive");
    EXPECT_FALSE(OpenComponentLibrary(qs(dir / "bad.scl")));
    EXPECT_EQ(ComponentLibrary().FileName(), qs(dir / "bad.scl"));
    QStringList names{"stale"};
    ListComponentLibrary(names);
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(ComponentLibraryTest, MembersAreFoundIgnoringCaseAndFolders)
{
    ASSERT_TRUE(OpenComponentLibrary(qs(makeLibrary())));
    ScriptedUiServices ui;
    for (const char* name : {"RESISTOR.SUP", "resistor.sup", "C:\\Rorazod\\Lib\\Resistor.sup", "/opt/lib/Resistor.sup"}) {
        TTemplate t;
        EXPECT_TRUE(t.LoadFromFile(ui, name, true)) << name;
        EXPECT_EQ(t.Standard, 1);
        EXPECT_EQ(t.Kind, 5);
    }
    QByteArray help;
    EXPECT_TRUE(LoadLibraryHelp(ui, "resistor.sup", help));
    EXPECT_EQ(help, QByteArray("Line one\r\nLine two \xE9"));
    IconRecord cells;
    cells.fill(7);
    EXPECT_TRUE(LoadLibraryIconBitmap(ui, cells, "RESISTOR.sup"));  // a vector icon has no cells
    EXPECT_EQ(cells, IconRecord{});
    EXPECT_TRUE(ui.messages().isEmpty());

    // Deleting takes the bare name only.
    EXPECT_FALSE(DeleteLibrarySupport(ui, "C:\\Rorazod\\Lib\\Resistor.sup"));
    EXPECT_EQ(ui.messages(), QStringList{"Support library file C:\\Rorazod\\Lib\\Resistor.sup not found!"});
    EXPECT_TRUE(DeleteLibrarySupport(ui, "RESISTOR.SUP"));
    auto onDisk = ZipArchive::load(ComponentLibrary().FileName());
    EXPECT_EQ(onDisk->count(), 1);
    EXPECT_EQ(ComponentLibrary().List(), QStringList{"Other.sup"});
}

TEST_F(ComponentLibraryTest, StoringWritesTheArchiveOrTheDiskFileItCameFrom)
{
    const auto lib = makeLibrary();
    ASSERT_TRUE(OpenComponentLibrary(qs(lib)));
    ScriptedUiServices ui;
    EXPECT_TRUE(StoreLibraryHelp(ui, "New help \u00e9", "resistor.sup"));
    QByteArray help;
    EXPECT_TRUE(LoadLibraryHelp(ui, "Resistor.sup", help));
    EXPECT_EQ(help, QByteArray("New help \xE9"));
    auto onDisk = ZipArchive::load(qs(lib));
    TTemplate stored;
    ASSERT_TRUE(stored.ReadFromData(onDisk->data(onDisk->indexOf("Resistor.sup"))));
    EXPECT_EQ(stored.Help, QByteArray("New help \xE9"));

    IconRecord cells{};
    cells[100] = 42;
    EXPECT_TRUE(StoreLibraryIcon(ui, cells, "Other.sup"));
    IconRecord back{};
    EXPECT_TRUE(LoadLibraryIconBitmap(ui, back, "other.sup"));
    EXPECT_EQ(back, cells);

    // A support file that exists only on disk is written there; the archive stays as it was.
    const QByteArray before = fileBytes(lib);
    testsupport::writeFile(dir / "Local.sup", sup.toStdString());
    EXPECT_TRUE(StoreLibraryHelp(ui, "Local help", qs(dir / "Local.sup")));
    EXPECT_EQ(fileBytes(lib), before);
    TTemplate local;
    ASSERT_TRUE(local.ReadFromData(fileBytes(dir / "Local.sup")));
    EXPECT_EQ(local.Help, QByteArray("Local help"));

    // Saving a template into the library adds a member of its bare name.
    EXPECT_TRUE(local.SaveToFile("C:\\Work\\Added.sup", true));
    EXPECT_EQ(ComponentLibrary().List(), (QStringList{"Resistor.sup", "Other.sup", "Added.sup"}));
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_FALSE(LoadLibraryHelp(ui, "", help));
}

TEST_F(ComponentLibraryTest, AFailedWriteLeavesTheArchiveUntouched)
{
    std::filesystem::create_directory(dir / "libdir");
    const auto lib = makeLibrary("libdir/Rorazod.scl");
    const QByteArray before = fileBytes(lib);
    ASSERT_TRUE(OpenComponentLibrary(qs(lib)));
    // The folder goes away under the open archive: nothing can be written there.
    std::filesystem::rename(dir / "libdir", dir / "moved");
    testsupport::writeFile(dir / "libdir", "a file where the folder was");
    ScriptedUiServices ui;
    EXPECT_FALSE(DeleteLibrarySupport(ui, "Resistor.sup"));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].startsWith("Error accessing Rorazod.scl. Support file Resistor.sup not saved."));
    EXPECT_EQ(ComponentLibrary().List(), (QStringList{"Resistor.sup", "Other.sup"}));
    TTemplate t;
    ASSERT_TRUE(t.ReadFromData(sup));
    EXPECT_FALSE(t.SaveToFile("Resistor.sup", true));
    EXPECT_EQ(fileBytes(dir / "moved" / "Rorazod.scl"), before);
    for (const auto& e : std::filesystem::directory_iterator(dir / "moved"))
        EXPECT_EQ(e.path().filename(), "Rorazod.scl");  // no temporary left behind
}

} // namespace

}  // namespace component_library_test
