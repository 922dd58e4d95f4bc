// Support files: the current layout byte for byte, the older layouts read
// into the expected templates, look-up on disk, and the default node and icon
// layout. Fixtures come from tests/tools/gen_sup.py, written from the layouts.
#include "services/ScriptedUiServices.h"
#include "model/ComponentLibrary.h"
#include "model/Template.h"
#include "tests/support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace template_test {

using namespace rz;
using testsupport::TempDir;

namespace {

// Shares one folder of generated fixtures and the manifest of their expected contents among the
// tests. Both are read and not changed by the tests, which alter copies of the bytes or write to
// folders of their own.
class TemplateTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The manifest is written by the generator too,
    // so it can be read just after that has succeeded.
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        const auto gen = (testsupport::sourceDir() / "tests/tools/gen_sup.py").string();
        std::string out;
        ASSERT_EQ(testsupport::runCommand({testsupport::python(), gen, dir_->path().string()}, &out), 0) << out;
        const std::string m = testsupport::readFile(dir_->path() / "manifest.json");
        manifest_ = new QJsonObject(QJsonDocument::fromJson(QByteArray::fromStdString(m)).object());
    }
    // Deleting a null pointer does nothing, so this also holds when the setup stopped before the
    // manifest was read.
    static void TearDownTestSuite()
    {
        delete manifest_;
        delete dir_;
    }
    // The component library is one object shared by the whole process. Without this reset a name
    // or search folder set by one test would reach the next, and SavingNeedsAKnownLibraryName
    // would depend on the order of the tests.
    void SetUp() override
    {
        ComponentLibrary().Close();
        ComponentLibrary().ClearFileName();
        ComponentLibrary().SetSearchFolders(QString(), {});
    }

    // Returns a copy of the file's bytes, so a test may change single bytes without touching the
    // fixture on disk.
    static QByteArray fixture(const char* name)
    {
        return QByteArray::fromStdString(testsupport::readFile(dir_->path() / name));
    }
    // A name that the manifest lacks gives an empty object, whose values read as 0 or empty text.
    // A misspelt name therefore looks like an expectation of zeros, not like an error.
    static QJsonObject expect(const char* name) { return manifest_->value(QLatin1String(name)).toObject(); }
    static QString path(const char* name) { return QString::fromStdString((dir_->path() / name).string()); }

    // Pointers, because the objects are made in SetUpTestSuite and removed in TearDownTestSuite,
    // not when the program starts and ends.
    static TempDir* dir_;
    static QJsonObject* manifest_;
};

TempDir* TemplateTest::dir_ = nullptr;
QJsonObject* TemplateTest::manifest_ = nullptr;

TEST_F(TemplateTest, CurrentLayoutReadsAndWritesByteForByte)
{
    // One fixture has a vector icon and the other a bitmap, so both ways of storing the image are
    // written back.
    for (const char* name : {"current_vector.sup", "current_bitmap.sup"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = fixture(name);
        TTemplate t;
        ASSERT_TRUE(t.ReadFromData(bytes));
        // Comparing the whole image also catches a field that is read and then dropped or written
        // in another order, which checks of single fields would miss.
        EXPECT_EQ(t.SaveToData(), bytes);
        const QJsonObject e = expect(name);
        EXPECT_EQ(t.Kind, e["kind"].toInt());
        EXPECT_EQ(t.Standard, e["standard"].toInt());
    }
    TTemplate t;
    ASSERT_TRUE(t.ReadFromData(fixture("current_vector.sup")));
    const QJsonObject e = expect("current_vector.sup");
    EXPECT_EQ(t.DataCount(), e["dataCount"].toInt());
    EXPECT_EQ(t.NodeCount(), e["nodeCount"].toInt());
    EXPECT_EQ(QString::fromLatin1(t.Help), e["help"].toString());
    EXPECT_EQ(t.PageTexts, e["pageTexts"].toString());
    EXPECT_EQ(t.GetData(2).Name.text(), "Resistance12");
    EXPECT_EQ(t.GetData(2).Units.text(), "kOhm/km");
    EXPECT_EQ(t.GetData(2).Page, 1);
    // Pages may be negative, so the value has to be read with its sign.
    EXPECT_EQ(t.GetData(3).Page, -2);
    EXPECT_EQ(t.GetNode(2).PosX, 20);
    EXPECT_EQ(t.GetNode(2).Internal, 1);
    ASSERT_TRUE(t.Image.Icon().IsVector);
    EXPECT_EQ(t.Image.Icon().Elements.Count(), e["elements"].toInt());
    EXPECT_EQ(t.Image.Icon().GetTextElement(2), e["text"].toString());
    EXPECT_EQ(t.Image.ScaleIconX, 2);
    ASSERT_TRUE(t.Image.Picture);
    EXPECT_EQ(t.Image.PictureKind, 3);

    // The stored Standard byte only ever says where the template came from.
    TTemplate b;
    ScriptedUiServices ui;
    ComponentLibrary().Open(path("no-library.scl"));  // remembers the name, needed for saving
    // Loading from disk puts 0 into Standard whatever the file says, unlike ReadFromData above,
    // which keeps the stored flag.
    ASSERT_TRUE(b.LoadFromFile(ui, path("current_bitmap.sup"), true));
    EXPECT_EQ(b.Standard, 0);
    TempDir out;
    const QString saved = QString::fromStdString((out / "saved.sup").string());
    ASSERT_TRUE(b.SaveToFile(saved, false));
    QByteArray want = fixture("current_bitmap.sup");
    // Byte 7 is the standard flag. The saved file may differ from the fixture in this byte alone.
    want[7] = 0;
    EXPECT_EQ(QByteArray::fromStdString(testsupport::readFile(out / "saved.sup")), want);
}

// A user's copy of a library member names the member it came from after
// its image; a file without that mark names none, and a name no member can
// have is refused rather than taken for another member.
TEST_F(TemplateTest, ACopysOriginIsReadAndWrittenByteForByte)
{
    TTemplate plain;
    ASSERT_TRUE(plain.ReadFromData(fixture("current_vector.sup")));
    EXPECT_EQ(plain.Origin, QString());

    const QByteArray bytes = fixture("current_origin.sup");
    TTemplate copy;
    ASSERT_TRUE(copy.ReadFromData(bytes));
    EXPECT_EQ(copy.Origin, expect("current_origin.sup")["origin"].toString());
    EXPECT_EQ(copy.Kind, expect("current_origin.sup")["kind"].toInt());
    // The origin follows the image, so writing it back byte for byte also shows that it returns to
    // the same place.
    EXPECT_EQ(copy.SaveToData(), bytes);

    TTemplate bad;
    QString why;
    EXPECT_FALSE(bad.ReadFromData(fixture("current_origin_bad.sup"), &why));
    // The reason has to quote the refused name, so that a user can tell which member the file
    // claims to come from.
    EXPECT_TRUE(why.contains(QStringLiteral("SAT TRAFO"))) << why.toStdString();
}

TEST_F(TemplateTest, OlderLayoutsReadIntoTheExpectedTemplates)
{
    // A file with ok false is refused, yet its fields are compared like the others: v2_long.sup
    // fails over its help text, and what was read of it must still be in the template.
    struct Case {
        const char* file;
        bool ok;
    } cases[] = {{"v2.sup", true}, {"v2_long.sup", false}, {"v3.sup", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TTemplate t;
        EXPECT_EQ(t.ReadFromData(fixture(c.file)), c.ok);
        const QJsonObject e = expect(c.file);
        EXPECT_EQ(t.Kind, e["kind"].toInt());
        EXPECT_EQ(t.OutputEnable, e["outputEnable"].toInt());
        EXPECT_EQ(t.HighPrecision, e["highPrecision"].toInt());
        EXPECT_EQ(t.Standard, e["standard"].toInt());
        EXPECT_EQ(t.Nonlinear, e["nonlinear"].toInt());
        // These layouts have no value for the multi-phase flag, the page texts, or the page and
        // units of a data item, so the template must show 0 or empty text for them.
        EXPECT_EQ(t.MultiPhase, 0);
        EXPECT_TRUE(t.PageTexts.isEmpty());
        EXPECT_EQ(QString::fromLatin1(t.Help), e["help"].toString());
        const QJsonArray data = e["data"].toArray();
        ASSERT_EQ(t.DataCount(), data.size());
        for (int i = 0; i < data.size(); ++i) {
            const QJsonObject d = data[i].toObject();
            // The template's tables count from 1 and the manifest's arrays from 0, hence i + 1
            // here and for the nodes below.
            const SUPData s = t.GetData(i + 1);
            EXPECT_EQ(s.Name.text(), d["name"].toString());
            // The tolerance is relative: an expected 1000 allows 1e-8, while an expected 0 must be
            // met exactly.
            EXPECT_NEAR(s.Default, d["default"].toDouble(), std::abs(d["default"].toDouble()) * 1e-11);
            EXPECT_NEAR(s.Min, d["min"].toDouble(), std::abs(d["min"].toDouble()) * 1e-11);
            EXPECT_NEAR(s.Max, d["max"].toDouble(), std::abs(d["max"].toDouble()) * 1e-11);
            EXPECT_EQ(s.Digits, d["digits"].toInt());
            EXPECT_EQ(s.DigitsHigh, d["digitsHigh"].toInt());
            EXPECT_EQ(s.Param, d["param"].toInt());
            EXPECT_EQ(s.Page, 0);
            EXPECT_TRUE(s.Units.text().isEmpty());
        }
        const QJsonArray nodes = e["nodes"].toArray();
        ASSERT_EQ(t.NodeCount(), nodes.size());
        for (int i = 0; i < nodes.size(); ++i) {
            const QJsonObject n = nodes[i].toObject();
            const SUPNode s = t.GetNode(i + 1);
            EXPECT_EQ(s.Name.text(), n["name"].toString());
            EXPECT_EQ(s.Kind, n["kind"].toInt());
            EXPECT_EQ(s.Pos, n["pos"].toInt());
            EXPECT_EQ(s.NumPhases, n["phases"].toInt());
            EXPECT_EQ(s.PosX, n["x"].toInt());
            EXPECT_EQ(s.PosY, n["y"].toInt());
        }
        ASSERT_FALSE(t.Image.Icon().IsVector);
        const int seed = e["bitmapSeed"].toInt();
        const IconBitmap cells = t.Image.Icon().GetBitmap();
        EXPECT_EQ(cells[0], seed % 256);
        // Cells lie column after column, 41 to a column, so index 41 * 5 + 2 = 207 is column 6,
        // row 3. With a seed of 10 the value there is 35 + 6 + 10 = 51. Reading by rows would find
        // another value.
        EXPECT_EQ(cells[41 * 5 + 2], (5 * 7 + 2 * 3 + seed) % 256);  // column 6, row 3
    }
}

TEST_F(TemplateTest, Versions4And5ReadTablesPackedIconAndStreamedParts)
{
    for (const char* file : {"v4.sup", "v5.sup"}) {
        SCOPED_TRACE(file);
        TTemplate t;
        ASSERT_TRUE(t.ReadFromData(fixture(file)));
        const QJsonObject e = expect(file);
        EXPECT_EQ(t.Kind, 22);
        EXPECT_EQ(t.OutputEnable, 1);
        EXPECT_EQ(t.HighPrecision, 1);
        EXPECT_EQ(t.MultiPhase, e["multiPhase"].toInt());
        EXPECT_EQ(QString::fromLatin1(t.Help), e["help"].toString());
        EXPECT_EQ(t.PageTexts, e["pageTexts"].toString());
        ASSERT_EQ(t.DataCount(), 2);
        EXPECT_EQ(t.GetData(1).Name.text(), "TSTART");
        EXPECT_EQ(t.GetData(1).Units.text(), "s");
        EXPECT_EQ(t.GetData(2).Default, 2.5);
        EXPECT_EQ(t.GetData(1).Page, e["pages"].toArray()[0].toInt());
        EXPECT_EQ(t.GetData(2).Page, e["pages"].toArray()[1].toInt());
        ASSERT_EQ(t.NodeCount(), 2);
        // Node positions lie on both sides of the centre, so x and y have to be read as signed
        // numbers.
        EXPECT_EQ(t.GetNode(1).PosX, -20);
        EXPECT_EQ(t.GetNode(2).PosY, -10);
        EXPECT_EQ(t.GetNode(2).Internal, 1);
        EXPECT_EQ(t.GetNode(1).Reserved[0], 0);  // the bytes after a version-4 node are not read

        const QJsonObject icon = e["icon"].toObject();
        const TRorazodIcon& ic = t.Image.Icon();
        ASSERT_TRUE(ic.IsVector);
        const QJsonArray br = icon["brect"].toArray();
        EXPECT_EQ(ic.BRect, (IconRect{br[0].toInt(), br[1].toInt(), br[2].toInt(), br[3].toInt()}));
        EXPECT_EQ(ic.ExtPX, icon["ext"].toArray()[0].toInt());
        EXPECT_EQ(ic.ExtPY, icon["ext"].toArray()[1].toInt());
        ASSERT_EQ(ic.Elements.Count(), 2);
        // GetItem counts from 0, while GetPoint and GetTextElement count from 1. The text asked
        // for below as element 2 is therefore item 1, right after this shape.
        const auto* sh = dynamic_cast<const TIconShape*>(ic.Elements.GetItem(0));
        ASSERT_TRUE(sh);
        const QJsonArray pts = icon["shapePoints"].toArray();
        ASSERT_EQ(sh->PointCount(), pts.size());
        for (int i = 0; i < pts.size(); ++i)
            EXPECT_EQ(sh->GetPoint(i + 1), QPoint(pts[i].toArray()[0].toInt(), pts[i].toArray()[1].toInt()));
        EXPECT_EQ(sh->Color, 0x000000);
        EXPECT_EQ(sh->BrushColor, 0x0000FF);
        EXPECT_EQ(ic.GetTextElement(2), icon["text"].toString());
    }
    // The picture and its placing are checked for version 5 alone, so that file is read once more
    // outside the loop.
    TTemplate t;
    ASSERT_TRUE(t.ReadFromData(fixture("v5.sup")));
    const QJsonObject e = expect("v5.sup");
    EXPECT_EQ(t.Image.PictureOffset, QPoint(12, -7));
    EXPECT_EQ(t.Image.PictureWidth, e["pictureWidth"].toInt());
    EXPECT_TRUE(t.Image.PictureRotate);
    EXPECT_TRUE(t.Image.PictureTransparent);
    ASSERT_TRUE(t.Image.Picture);
    EXPECT_EQ(t.Image.Picture->data.size(), e["pictureSize"].toInt());
}

TEST_F(TemplateTest, UnreadableImagesAreRejected)
{
    QByteArray v6 = fixture("current_bitmap.sup");
    v6[5] = 6;
    QByteArray badMagic = fixture("current_bitmap.sup");
    badMagic[0] = 'X';
    // One byte less than the 2750 that layout 2 needs, so the length check is tested right at its
    // edge.
    const QByteArray shortV2 = fixture("v2.sup").left(2749);
    QByteArray hugeCount = fixture("current_bitmap.sup");
    hugeCount[15] = 0x7F;  // data count far beyond the bytes that follow
    for (const QByteArray& bytes : {v6, badMagic, shortV2, hugeCount, QByteArray("ZEBS")}) {
        TTemplate t;
        EXPECT_FALSE(t.ReadFromData(bytes));
        // Nothing of a refused image may remain, not even a data count that had been read before
        // the failure.
        EXPECT_EQ(t.DataCount(), 0);
    }
    // The version is reported even where no reader exists for it, so a caller can name the layout
    // it has to refuse.
    EXPECT_EQ(TTemplate::SupportFileVersion(v6), 6);
    // The literal ends at its zero byte when it is converted, so just the four letters of the mark
    // arrive. There is no version to read, and the answer is 0.
    EXPECT_EQ(TTemplate::SupportFileVersion("ZEBS\x00"), 0);
}

TEST_F(TemplateTest, RefusalsSayWhy)
{
    // Takes a good fixture and changes a single byte, so the refusal can have no other cause than
    // that byte.
    auto changed = [&](const char* file, int at, char value) {
        QByteArray b = fixture(file);
        b[at] = value;
        return b;
    };
    // The offsets belong to the layouts: in the current one byte 6 is the kind, 7 the standard
    // flag and 11 the multi-phase flag. The two short literals give their length, 6, because they
    // hold a zero byte that would otherwise end them.
    struct Case {
        QByteArray bytes;
        const char* why;
    } cases[] = {
        {QByteArray("ZEBX\x00\x07", 6), "does not begin with a support file's mark"},
        {QByteArray("ZEBS\x00\x06", 6), "Layout 6 is not a support file layout"},
        {fixture("v2.sup").left(2749), "Layout 2 needs 2750 bytes, the file has 2749"},
        {fixture("v2_long.sup"), "The help text is"},
        {changed("v3.sup", 8, 37), "Data count 37 is above this layout's 36"},
        {changed("current_bitmap.sup", 15, 0x7F), "Stream ends inside the data definitions"},
        {changed("current_bitmap.sup", 6, 58), "Component kind 58 is outside 0..57"},
        {changed("current_bitmap.sup", 7, 2), "The standard flag is 2, not 0 or 1"},
        {changed("current_bitmap.sup", 11, char(0xFF)), "The multi-phase flag is 255, not 0 or 1"},
        {changed("v4.sup", 9, 7), "The nonlinear flag is 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TTemplate t;
        QString why;
        EXPECT_FALSE(t.ReadFromData(c.bytes, &why));
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
    }
    TTemplate t;
    QString why = "untouched";
    // 57 is the highest kind accepted, next to the 58 refused above. A successful read must leave
    // the caller's reason as it was.
    EXPECT_TRUE(t.ReadFromData(changed("current_bitmap.sup", 6, 57), &why));
    EXPECT_EQ(why, "untouched");
}

TEST_F(TemplateTest, TableAccessOutsideTheCountsReadsZeroAndGrowsOnWrite)
{
    TTemplate t;
    t.SetDataCount(2);
    SUPData d;
    d.Name.setText("A_VERY_LONG_NAME");
    d.Default = 4;
    t.SetData(2, d);
    // The name field holds 12 characters and the rest is cut off without an error.
    EXPECT_EQ(t.GetData(2).Name.text(), "A_VERY_LONG_");
    // Places 0 and 3 lie outside a table of two. Reading them gives a zeroed entry and does not
    // make the table grow.
    EXPECT_EQ(t.GetData(0).Default, 0);
    EXPECT_EQ(t.GetData(3).Name.raw, SUPData{}.Name.raw);
    // A write to place 0 is dropped, while the write to place 5 makes the table grow from 2 to 5
    // entries and leaves 3 and 4 zeroed.
    t.SetData(0, d);
    t.SetData(5, d);
    EXPECT_EQ(t.DataCount(), 5);
    EXPECT_EQ(t.GetData(4).Default, 0);
    EXPECT_EQ(t.GetData(5).Default, 4);
    t.SetNode(3, SUPNode{});
    EXPECT_EQ(t.NodeCount(), 3);
}

TEST_F(TemplateTest, PlaceNodesSplitsLeftAndRight)
{
    TTemplate t;
    t.SetNodeCount(5);
    t.PlaceNodes();
    // Of five nodes the first three go to the left at x = -20 and the last two to the right at x =
    // 20, 10 apart on the left and 20 apart on the right.
    const QPoint want[] = {{-20, 0}, {-20, 10}, {-20, 20}, {20, -10}, {20, 10}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(QPoint(t.GetNode(i + 1).PosX, t.GetNode(i + 1).PosY), want[i]) << i;

    // MODELS kinds split by node kind: inputs left, outputs right.
    TTemplate m;
    m.Kind = 22;
    m.SetNodeCount(3);
    // Nodes counts from 0 and GetNode from 1, so these are nodes 1 and 3. As inputs they share the
    // left side at -10 and 10, and the output between them goes to the right at 0.
    m.Nodes[0].Kind = 1;
    m.Nodes[2].Kind = 1;
    m.PlaceNodes();
    EXPECT_EQ(QPoint(m.GetNode(1).PosX, m.GetNode(1).PosY), QPoint(-20, -10));
    EXPECT_EQ(QPoint(m.GetNode(2).PosX, m.GetNode(2).PosY), QPoint(20, 0));
    EXPECT_EQ(QPoint(m.GetNode(3).PosX, m.GetNode(3).PosY), QPoint(-20, 10));
}

TEST_F(TemplateTest, DefaultIconWithoutNodes)
{
    TTemplate t;
    t.Image.EditIcon().SetVectorMode(true);
    t.MakeDefaultIcon(false);
    const TRorazodIcon& ic = t.Image.Icon();
    // The order is part of the check: first the frame, then the label, then the text with the
    // number sign. Later elements are found by these places.
    ASSERT_EQ(ic.Elements.Count(), 3);
    const auto* rect = dynamic_cast<const TIconShape*>(ic.Elements.GetItem(0));
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->Kind, 1);
    EXPECT_EQ(rect->GetPoint(1), QPoint(-15, -15));
    EXPECT_EQ(rect->GetPoint(2), QPoint(15, 15));
    EXPECT_EQ(rect->BrushColor, 0xFFFFFF);
    const auto* label = dynamic_cast<const TIconText*>(ic.Elements.GetItem(1));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->Text, "Comp");
    EXPECT_EQ(QPoint(label->PosX, label->PosY), QPoint(0, 0));
    EXPECT_EQ(label->Color, 128);
    EXPECT_TRUE(label->GetRotate());
    const auto* id = dynamic_cast<const TIconText*>(ic.Elements.GetItem(2));
    ASSERT_TRUE(id);
    EXPECT_EQ(id->Text, "#@0");
    EXPECT_EQ(QPoint(id->PosX, id->PosY), QPoint(0, 10));
    // The bounds are 5 wider than the frame on the left and right, where the nodes stand at x =
    // -20 and 20; above and below they meet the frame at 15.
    EXPECT_EQ(ic.BRect, (IconRect{-20, -15, 20, 15}));
}

TEST_F(TemplateTest, DefaultIconWithPlacedNodes)
{
    TTemplate t;
    t.Kind = 22;
    t.SetNodeCount(2);
    t.Nodes[0].Kind = 1;
    t.Nodes[0].NumPhases = 5;
    t.Nodes[1].NumPhases = 1;
    // The test sets no positions itself. With true the nodes are placed first, which puts the
    // input at (-20, 0) and the output on the right.
    t.MakeDefaultIcon(true);
    const TRorazodIcon& ic = t.Image.Icon();
    // One shape for each of the two nodes comes before the three elements of the plain icon, so
    // the label is now item 3.
    ASSERT_EQ(ic.Elements.Count(), 5);
    const auto* in = dynamic_cast<const TIconShape*>(ic.Elements.GetItem(0));
    const auto* out = dynamic_cast<const TIconShape*>(ic.Elements.GetItem(1));
    ASSERT_TRUE(in && out);
    EXPECT_EQ(in->Kind, 0);
    EXPECT_EQ(in->Tag, 1);
    EXPECT_EQ(in->PenWidth, 3);
    EXPECT_EQ(in->GetPoint(1), QPoint(-20, 0));
    // The line runs from the node to x = -14, one step past the frame's edge at -15, so no gap
    // shows between them.
    EXPECT_EQ(in->GetPoint(2), QPoint(-14, 0));
    EXPECT_EQ(out->Kind, 9);  // a MODELS output becomes an arrow
    EXPECT_EQ(out->GetPoint(2), QPoint(14, 0));
    EXPECT_EQ(out->GetPoint(3), QPoint(0, 7));
    EXPECT_EQ(static_cast<const TIconText*>(ic.Elements.GetItem(3))->Text, "MODEL");
    EXPECT_EQ(ic.BRect, (IconRect{-20, -15, 20, 15}));
}

TEST_F(TemplateTest, LoadFromFileFindsWindowsNamesAndReportsFailures)
{
    TempDir prog;
    // Stored in mixed case and asked for in capitals with a Windows folder in front. The folder
    // does not exist here, so the file must be found by its bare name in the search folder,
    // without regard to case.
    testsupport::writeFile(prog / "Resistor.sup", testsupport::readFile(dir_->path() / "current_vector.sup"));
    testsupport::writeFile(prog / "broken.sup", "ZEBS\x00\x07garbage");
    ComponentLibrary().SetSearchFolders(QString::fromStdString(prog.path().string()), {});
    ScriptedUiServices ui;
    TTemplate t;
    EXPECT_TRUE(t.LoadFromFile(ui, "C:\\Programs\\Lib\\RESISTOR.SUP", false));
    EXPECT_EQ(t.Kind, 5);
    EXPECT_TRUE(ui.messages().isEmpty());

    TTemplate missing;
    EXPECT_FALSE(missing.LoadFromFile(ui, "D:\\x\\Nothing.sup", true));
    EXPECT_FALSE(missing.LoadFromFile(ui, "   ", true));
    TTemplate broken;
    EXPECT_FALSE(broken.LoadFromFile(ui, "broken.sup", false));
    // Three loads fail but two messages appear: a blank name is refused in silence, and a file in
    // the wrong format is reported even though false was passed for it. The message for a missing
    // file repeats the path as it was given.
    EXPECT_EQ(ui.messages(), (QStringList{"Support file D:\\x\\Nothing.sup not found.", "Error in file format"}));
}

// While lookups are held (a project read, a run) a name is looked for on
// disk once: a file that appears meanwhile is seen by the next read.
TEST_F(TemplateTest, ASupportFileIsLookedForOncePerRead)
{
    TempDir prog;
    ComponentLibrary().SetSearchFolders(QString::fromStdString(prog.path().string()), {});
    ScriptedUiServices ui;
    TTemplate t;
    {
        // While this object lives, the result of a look-up is kept, including the result that a
        // file was not found.
        const TSupportLookups read;
        EXPECT_FALSE(t.LoadFromFile(ui, "Late.sup", false));
        testsupport::writeFile(prog / "Late.sup", testsupport::readFile(dir_->path() / "current_vector.sup"));
        {
            // A nested hold joins the outer one. Its end must not drop what is remembered, so the
            // look-up after this block still misses the file that now exists.
            const TSupportLookups inner;
            EXPECT_FALSE(t.LoadFromFile(ui, "Late.sup", false));
        }
        EXPECT_FALSE(t.LoadFromFile(ui, "Late.sup", false));
    }
    // With the outer hold gone the disk is searched again and the file is found.
    EXPECT_TRUE(t.LoadFromFile(ui, "Late.sup", false));
    EXPECT_EQ(t.Kind, 5);
}

TEST_F(TemplateTest, SavingNeedsAKnownLibraryName)
{
    TempDir out;
    TTemplate t;
    const QString target = QString::fromStdString((out / "x.sup").string());
    // SetUp made the library forget its name, so saving is refused, and the next line checks that
    // no empty file was left behind.
    EXPECT_FALSE(t.SaveToFile(target, false));
    EXPECT_FALSE(std::filesystem::exists(out / "x.sup"));
    // No archive exists at this path, but the name is remembered, and that is enough to save to a
    // file of its own.
    ComponentLibrary().Open(QString::fromStdString((out / "none.scl").string()));
    EXPECT_TRUE(t.SaveToFile(target, false));
    EXPECT_FALSE(t.SaveToFile(target, true));  // the archive could not be opened
    TTemplate back;
    // The template was saved without any data or nodes, so an empty one must also make a file that
    // can be read back.
    EXPECT_TRUE(back.ReadFromData(QByteArray::fromStdString(testsupport::readFile(out / "x.sup"))));
}

} // namespace

}  // namespace template_test
