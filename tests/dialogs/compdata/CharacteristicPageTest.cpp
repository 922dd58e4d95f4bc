// The "Characteristic" page: loading and storing the points, the grid
// buttons, copy and paste, export and the points handed to the chart window.
#include "dialogs/compdata/CharacteristicPage.h"
#include "dialogs/compdata/CompDataLogic.h"
#include "model/Components.h"
#include "tests/dialogs/compdata/CompDataFixture.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace characteristic_page_test {

using namespace rz;
using namespace compdatatest;

namespace {

// Adds a two-node component whose characteristic has the given kind and points. The circuit's
// active list keeps it, so the returned pointer is good while `c` lives. `name` becomes the
// support name, which the paste test uses to change the field width.
TRorazodComp* nonlinear(Circuit& c, int kind, const std::vector<std::pair<double, double>>& pts,
                        const QString& name = QStringLiteral("NLIN"))
{
    auto t = MakeTemplate(2, {{"A", 0}}, {{"From"}, {"To"}}, true);
    TRorazodComp* comp = c.AddTemplate(*t, name);
    comp->Nonlin.Kind = uint8_t(kind);
    comp->Nonlin.SetPointCount(int(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) {
        TValue x, y;
        x.SetFloat(pts[i].first);
        y.SetFloat(pts[i].second);
        // Values are numbered from 1 with x and y alternating: point 0 fills values 1 and 2, point
        // 1 values 3 and 4. Stepping by one would let a point's x overwrite the y before it.
        comp->Nonlin.SetValue(int(2 * i + 1), x);
        comp->Nonlin.SetValue(int(2 * i + 2), y);
    }
    return comp;
}

// Records what the page hands to the chart. ShowModal counts and returns at once, where a modal
// window would wait for a user.
struct CaptureChart : ChartWindow {
    std::vector<ChartShape> shapes;
    QString bottom, left;
    int shown = 0;
    void Clear() override { shapes.clear(); }
    void AddShape(const ChartShape& s) override { shapes.push_back(s); }
    void SetAxisTitles(const QString& b, const QString& l) override
    {
        bottom = b;
        left = l;
    }
    void ShowModal() override { ++shown; }
};

} // namespace

TEST(Characteristic, LoadsTitlesAndStoresEditedPoints)
{
    Circuit c;
    TRorazodComp* comp = nonlinear(c, 5, {{0, 0}, {1, 2}});
    // Both strings must be there before Edit: the page takes IncludeName from Id as it loads, and
    // the text is what unchecking the include has to clear.
    comp->Id = QStringLiteral("SRC");
    comp->DataString = "text";
    CompDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*comp, l, [](CompDataFormLogic& d) {
        CharacteristicPage& p = d.Characteristic;
        EXPECT_TRUE(d.CharacteristicVisible);
        EXPECT_EQ(p.Title, QStringLiteral(" Nonlinear inductance L(i) "));
        EXPECT_EQ(p.XHeader, QStringLiteral("I [A]"));
        EXPECT_EQ(p.YHeader, QStringLiteral("Fluxlinked [Wb-T]"));
        EXPECT_TRUE(p.RmsVisible);
        EXPECT_FALSE(p.RmsChecked);
        EXPECT_EQ(p.IncludeName, QStringLiteral("SRC"));
        EXPECT_EQ(p.PointsRow, -1);
        // Rows counts from 0 and GetY from 1, so this cell is read back as GetY(2). A formula is
        // stored by its value: 3*2 gives 6.
        p.Rows[1].second = QStringLiteral("3*2");
        // Switching to rms changes the stored kind as well as the header: the component comes in
        // as kind 5 and leaves as kind 10.
        p.RmsClick(true);
        EXPECT_EQ(p.XHeader, QStringLiteral("Irms [A]"));
        p.IncludeChecked = false;
        return d.OkClick();
    }));
    EXPECT_EQ(comp->Nonlin.Kind, 10);
    EXPECT_EQ(comp->Nonlin.GetY(2), 6);
    EXPECT_TRUE(comp->DataString.isEmpty());
    EXPECT_FALSE(comp->Nonlin.Include);
}

// Takes the grid through empty, filled and empty again. CurrentRow and PointsRow count from 1
// while Rows is indexed from 0, so CurrentRow 2 is Rows[1].
TEST(Characteristic, AddDeleteMoveOnTheGrid)
{
    Circuit c;
    TRorazodComp* comp = nonlinear(c, 2, {{1, 10}});
    CompDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*comp, l, [](CompDataFormLogic& d) {
        CharacteristicPage& p = d.Characteristic;
        p.Delete();
        EXPECT_FALSE(p.GridVisible);
        EXPECT_EQ(p.PointCount(), 0);
        p.Add();
        EXPECT_EQ(p.Rows, std::vector<CharacteristicPage::Row>({{"0.", "0."}}));
        EXPECT_EQ(p.PointsRow, 1);
        p.Rows[0] = {"1", "2"};
        p.Add();
        p.Rows[1] = {"3", "4"};
        EXPECT_EQ(p.CurrentRow, 2);
        // Moving exchanges the current row with its neighbour and takes the cursor along: {3, 4}
        // goes from row 2 to row 1, and MoveDown brings it back.
        p.MoveUp();
        EXPECT_EQ(p.CurrentRow, 1);
        EXPECT_EQ(p.Rows[0].first, QStringLiteral("3"));
        p.MoveDown();
        EXPECT_EQ(p.Rows[1].first, QStringLiteral("3"));
        // Deleting the last row puts the cursor on the row before it, so the second Delete removes
        // the remaining point and OK stores none.
        p.Delete();
        EXPECT_EQ(p.CurrentRow, 1);
        p.Delete();
        return d.OkClick();
    }));
    EXPECT_EQ(comp->Nonlin.PointCount(), 0);
}

// SelectCell takes the target row, counted from 1, and the column, counted from 0. It checks the
// row being left; on a bad number it returns false and puts CurrentRow and CurrentCol on the
// failing cell.
TEST(Characteristic, LeavingARowWithABadNumberIsRefused)
{
    Circuit c;
    TRorazodComp* comp = nonlinear(c, 2, {{1, 10}, {2, 20}});
    CompDataFormLogic l(c.ui);
    c.Edit(*comp, l, [&](CompDataFormLogic& d) {
        CharacteristicPage& p = d.Characteristic;
        // Before a point was added or pasted, nothing is checked.
        p.Rows[0].second = QStringLiteral("1+");
        EXPECT_TRUE(p.SelectCell(*d.EditedComp, c.ui, 2, 0));
        // PointsRow starts at -1, so setting it by hand does what Add or Paste would do and makes
        // row 1 subject to the check.
        p.PointsRow = 1;
        c.ui.queueResult(ModalResult::No);  // no internal parser
        c.ui.queueResult(ModalResult::No);
        EXPECT_FALSE(p.SelectCell(*d.EditedComp, c.ui, 2, 0));
        EXPECT_EQ(p.CurrentRow, 1);
        EXPECT_EQ(p.CurrentCol, 1);
        EXPECT_TRUE(c.ui.messages().contains(QStringLiteral("Illegal numeric specification!")));
        // The failing cell itself may be entered.
        c.ui.queueResult(ModalResult::No);
        c.ui.queueResult(ModalResult::No);
        EXPECT_TRUE(p.SelectCell(*d.EditedComp, c.ui, 1, 1));
        p.Rows[0].second = QStringLiteral("11");
        EXPECT_TRUE(p.SelectCell(*d.EditedComp, c.ui, 2, 0));
        // A move that passes the check takes PointsRow along to the row just entered.
        EXPECT_EQ(p.PointsRow, 2);
        return false;
    });
}

TEST(Characteristic, SortStopsAtANonNumberNamingTheRow)
{
    Circuit c;
    TRorazodComp* comp = nonlinear(c, 2, {{3, 0}, {1, 0}, {2, 0}});
    CompDataFormLogic l(c.ui);
    c.Edit(*comp, l, [&](CompDataFormLogic& d) {
        CharacteristicPage& p = d.Characteristic;
        EXPECT_TRUE(p.Sort(c.ui));
        EXPECT_EQ(p.Rows[0].first, QStringLiteral("1"));
        EXPECT_EQ(p.Rows[2].first, QStringLiteral("3"));
        // The second cells are not numbers either, yet the message names "x": the sort evaluates
        // the first column. It works in place, and what it exchanged before the failure stays
        // exchanged.
        p.Rows = {{"5", "a"}, {"4", "b"}, {"x", "c"}, {"1", "d"}};
        EXPECT_FALSE(p.Sort(c.ui));
        // The first pass exchanged the first two rows before it met "x".
        EXPECT_EQ(p.Rows[0].second, QStringLiteral("b"));
        EXPECT_EQ(p.Rows[1].second, QStringLiteral("a"));
        EXPECT_EQ(c.ui.messages().last(),
                  QStringLiteral("\"x\" is not a valid number\nNonlinear characteristic row 3"));
        return false;
    });
}

TEST(Characteristic, PasteSplitsAtBlankTabOrFieldWidth)
{
    // A run of blanks and tabs splits the line. Without one, the cut falls where the field width
    // ends, even inside a number: in the NLRES92 case the closing 0E3 becomes y.
    struct Case {
        const char* kindKey;
        const char* line;
        const char* x;
        const char* y;
    } cases[] = {
        {"NLIN", "1.5 20", "1.5", "20"},
        {"NLIN", "  1.5\t20  ", "1.5", "20"},
        {"NLIN", "1.5\t \t20", "1.5", "20"},
        {"NLIN", "1.50000000000000020", "1.50000000000000", "020"},
        {"KFD", "1.50000000000000000000000020", "1.50000000000000000000000", "020"},
        {"NLRES92", "2.000000000000000000000000E3", "2.00000000000000000000000", "0E3"},
    };
    for (const Case& k : cases) {
        Circuit c;
        TRorazodComp* comp = nonlinear(c, 2, {}, QString::fromUtf8(k.kindKey));
        CompDataFormLogic l(c.ui);
        c.Edit(*comp, l, [&](CompDataFormLogic& d) {
            CharacteristicPage& p = d.Characteristic;
            EXPECT_EQ(p.FieldWidth(), QByteArray(k.kindKey) == "NLIN" ? 16 : 25);
            // Paste stops at the 9999 line, so the points are the case's own line and "2 3"; "4 5"
            // is not taken and the count is 2.
            p.Paste(QString::fromUtf8(k.line) + QStringLiteral("\n2 3\n9999\n4 5"));
            EXPECT_EQ(p.PointCount(), 2) << k.line;
            // EXPECT goes on after a wrong count, and ASSERT cannot be used in a lambda returning
            // bool, so this condition keeps the indexing in range.
            if (p.PointCount() == 2) {
                EXPECT_EQ(p.Rows[0].first, QString::fromUtf8(k.x)) << k.line;
                EXPECT_EQ(p.Rows[0].second, QString::fromUtf8(k.y)) << k.line;
            }
            EXPECT_EQ(p.PointsRow, 1);
            return false;
        });
    }
}

TEST(Characteristic, ExportIsReadByTheLayoutReaderAndPastesBackEqual)
{
    testsupport::TempDir dir;
    const QString file = QString::fromStdString((dir.path() / "nonlin.txt").string());
    Circuit c;
    TRorazodComp* comp = nonlinear(c, 2, {{0, 0}, {0.5, 123456.789}, {-2e-7, 1e12}, {1500, -3}});
    CompDataFormLogic l(c.ui);
    c.Edit(*comp, l, [&](CompDataFormLogic& d) {
        CharacteristicPage& p = d.Characteristic;
        // A formula is exported by its value, so the fourth point is expected at x = 1500.
        p.Rows[3].first = QStringLiteral("1000+500");
        // The name is queued without its last four characters, ".txt". The script then opens the
        // full name, so ExportClick has to add the extension.
        c.ui.queueFileName(file.left(file.size() - 4));
        EXPECT_TRUE(p.ExportClick(c.ui, QStringLiteral("/usr/")));
        EXPECT_EQ(c.ui.questions().last().text, QStringLiteral("Select file"));
        std::string out;
        EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests/dialogs/compdata/read_nonlin.py").string(),
                                           file.toStdString()},
                                          &out, false),
                  0)
            << out;
        const QJsonArray pts = QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
        const double expected[4][2] = {{0, 0}, {0.5, 123456.789}, {-2e-7, 1e12}, {1500, -3}};
        EXPECT_EQ(pts.size(), 4);
        for (int i = 0; i < pts.size() && i < 4; ++i) {
            // The tolerance grows with the value: about 1e-9 for -2e-7, 1.2e-4 for 123456.789 and
            // 1000 for 1e12. The added 1 keeps it above zero for a point at 0.
            EXPECT_NEAR(pts[i].toArray()[0].toDouble(), expected[i][0], 1e-9 * (1 + std::abs(expected[i][0])));
            EXPECT_NEAR(pts[i].toArray()[1].toDouble(), expected[i][1], 1e-9 * (1 + std::abs(expected[i][1])));
        }
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const std::vector<CharacteristicPage::Row> before = p.Rows;
        // Pasting replaces the rows already there: the count stays 4 and does not become 8.
        p.Paste(QString::fromLatin1(f.readAll()));
        EXPECT_EQ(p.PointCount(), 4);
        for (int i = 0; i < p.PointCount() && i < 4; ++i) {
            EXPECT_DOUBLE_EQ(p.Rows[size_t(i)].first.toDouble(), expected[i][0]);
            EXPECT_DOUBLE_EQ(p.Rows[size_t(i)].second.toDouble(), expected[i][1]);
        }
        return false;
    });
}

TEST(Characteristic, ExportRefusesBadCellsAndUnwritableFolders)
{
    testsupport::TempDir dir;
    const QString locked = QString::fromStdString((dir.path() / "locked").string());
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root can write despite the missing permission bit. The locked-folder checks are then
    // skipped, and the file used as a folder still tests the refusal.
    const bool canStillWrite = QFileInfo(locked).isWritable();  // as root
    Circuit c;
    TRorazodComp* comp = nonlinear(c, 2, {{1, 2}});
    CompDataFormLogic l(c.ui);
    c.Edit(*comp, l, [&](CompDataFormLogic& d) {
        CharacteristicPage& p = d.Characteristic;
        const QString target = locked + QStringLiteral("/nonlin.txt");
        if (!canStillWrite) {
            EXPECT_FALSE(p.Export(c.ui, target));
            EXPECT_TRUE(c.ui.messages().last().startsWith(QStringLiteral("Cannot write file ") + target));
            // Hidden files are listed too, so a leftover temporary file with a dot name would
            // show.
            EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
        // A "folder" that is a file cannot be written into, even by root.
        testsupport::writeFile(dir.path() / "plain", "x");
        const QString underFile = QString::fromStdString((dir.path() / "plain" / "nonlin.txt").string());
        EXPECT_FALSE(p.Export(c.ui, underFile));
        EXPECT_TRUE(c.ui.messages().last().startsWith(QStringLiteral("Cannot write file ") + underFile));
        EXPECT_EQ(testsupport::readFile(dir.path() / "plain"), "x");
        const QString other = QString::fromStdString((dir.path() / "bad.txt").string());
        // The folder is writable this time, so the refusal comes from the cell. The message counts
        // rows from 1, and no file is left behind.
        p.Rows[0].second = QStringLiteral("VOLTS");
        EXPECT_FALSE(p.Export(c.ui, other));
        EXPECT_EQ(c.ui.messages().last(), QStringLiteral("Cannot evaluate \"VOLTS\"\nNonlinear characteristic row 1"));
        EXPECT_FALSE(QFileInfo::exists(other));
        return false;
    });
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A curve whose first point has x and y above zero is mirrored through the origin. The mirrored
// points come first in reverse order, so x keeps rising: 1, 3 is shown as -3, -1, 1, 3. A start at
// {0, 0} or with a negative y is drawn as it stands.
TEST(Characteristic, ViewMirrorsACurveStartingAtAPositivePoint)
{
    struct Case {
        std::vector<std::pair<double, double>> pts;
        std::vector<ChartPoint> shown;
    } cases[] = {
        {{{0, 0}, {1, 2}}, {{0, 0}, {1, 2}}},
        {{{1, 2}, {3, 4}}, {{-3, -4}, {-1, -2}, {1, 2}, {3, 4}}},
        {{{1, -2}, {3, 4}}, {{1, -2}, {3, 4}}},
    };
    for (const Case& k : cases) {
        Circuit c;
        TRorazodComp* comp = nonlinear(c, 4, k.pts);
        CaptureChart chart;
        CompDataFormLogic l(c.ui);
        c.Edit(*comp, l, [&](CompDataFormLogic& d) {
            d.Characteristic.View(*d.EditedComp, chart);
            return false;
        });
        // Ends the test when no shape arrived, because shapes[0] below would be out of range.
        ASSERT_EQ(chart.shapes.size(), 1u);
        EXPECT_EQ(chart.shapes[0].Points, k.shown);
        EXPECT_EQ(chart.shapes[0].Legend, QStringLiteral("Nonlin"));
        EXPECT_EQ(chart.bottom, QStringLiteral("I [A]"));
        EXPECT_EQ(chart.left, QStringLiteral("U [V]"));
        EXPECT_EQ(chart.shown, 1);
    }
}

} // namespace characteristic_page_test
