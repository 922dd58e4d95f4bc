// The power-system import: the text tables, the layout and scaling of the
// buses, the objects made in a circuit as one undoable insertion, and the
// files that are refused whole.
#include "editor/CircuitDocument.h"
#include "editor/commands/PowerSystemImport.h"
#include "model/ComponentLibrary.h"
#include "model/components/Bus3.h"
#include "model/components/Line3.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using namespace rz;
using Format = TPowerSystemImport::Format;

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Opens the component library for one test and puts the process-wide library back as it was. The
// fields depend on their order: the open file's name is taken first, because opening replaces it.
struct LibraryOpen {
    QString before = ComponentLibrary().IsOpen() ? ComponentLibrary().FileName() : QString();
    bool ok = OpenComponentLibrary(q(testsupport::binaryDir() / "library" / "Rorazod.scl"));
    ~LibraryOpen()
    {
        CloseComponentLibrary();
        if (!before.isEmpty())
            OpenComponentLibrary(before);
    }
};

const QPoint kCentre(400, 300);
// The last member is the row, counted from 1, where the header stands; below, 3 skips two heading
// lines.
const Format kSemicolon{QLatin1Char(';'), QLatin1Char('"'), 1};

// Header, then three busses, then two branches: three and two are the counts in the header, 50 the
// frequency. No bus gives a position, so Read must lay them out.
QStringList chain()
{
    return {"3;2;50",
            "1;\"BUS ONE\";400;1.0;0;10;5;0;0;0;0",
            "2;BUS2;400;1.05;0;0;0;1;0;0;0",
            "3;BUS3;400;1.0;0;0;0;1;0;0;0",
            "1;2;0;0.03;0.1;0.012;0.3;0.9;0.008;10",
            "2;3;0;0.03;0.1;0.012;0.3;0.9;0.008;10"};
}

double distance(const BusType& a, const BusType& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

TEST(PowerSystemImport, SplitFields)
{
    // Blanks around a field go and empty fields stay. With a blank as separator, below, a run of
    // blanks counts as one and a tab separates too; a doubled quote inside quotes stands for one;
    // a null quote character turns quoting off, leaving the apostrophes in the text.
    EXPECT_EQ(TPowerSystemImport::SplitFields("1;;2 ; 3", ';', '"'), QStringList({"1", "", "2", "3"}));
    EXPECT_EQ(TPowerSystemImport::SplitFields("a  b\tc", ' ', '"'), QStringList({"a", "b", "c"}));
    EXPECT_EQ(TPowerSystemImport::SplitFields("\"x; \"\"y\"\"\";2", ';', '"'), QStringList({"x; \"y\"", "2"}));
    EXPECT_EQ(TPowerSystemImport::SplitFields("'a b',c", ',', QChar()), QStringList({"'a", "b'", "c"}));
    EXPECT_EQ(TPowerSystemImport::SplitFields("1,2,", ',', '"'), QStringList({"1", "2", ""}));
}

TEST(PowerSystemImport, ThreeBusChainIsLaidOutInALine)
{
    LibraryOpen lib;
    ASSERT_TRUE(lib.ok);
    TPowerSystemImport im;
    im.Read(chain(), kSemicolon, kCentre);
    ASSERT_EQ(im.Busses.size(), 3u);
    ASSERT_EQ(im.Branches.size(), 2u);
    EXPECT_EQ(im.HeaderTexts, QStringList({"3", "2", "50"}));
    EXPECT_EQ(im.Busses[0].Name, "BUS ONE");
    // Bus 2 carries both branches: it anchors the layout.
    EXPECT_FALSE(im.Busses[0].Fixed);
    EXPECT_TRUE(im.Busses[1].Fixed);
    EXPECT_FALSE(im.Busses[2].Fixed);
    // Busses end on multiples of 10, so the distance cannot be asked for exactly. 15 covers a
    // shift of 5 in each coordinate at both ends: hypot(10, 10) is about 14.1.
    EXPECT_NEAR(distance(im.Busses[0], im.Busses[1]), 100, 15);
    EXPECT_NEAR(distance(im.Busses[1], im.Busses[2]), 100, 15);
    // A folded chain would pass the two checks above; 200 between the ends shows it is straight.
    EXPECT_NEAR(distance(im.Busses[0], im.Busses[2]), 200, 15);
    for (const BusType& b : im.Busses) {
        EXPECT_EQ(std::fmod(b.X, 10), 0);
        EXPECT_EQ(std::fmod(b.Y, 10), 0);
        EXPECT_GE(b.X, kCentre.x());
        EXPECT_GE(b.Y, kCentre.y());
    }
    EXPECT_EQ(im.BusRows[0][9], QString::number(im.Busses[0].X, 'g', 15));

    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    QString error;
    ASSERT_TRUE(im.AddTo(doc, error)) << error.toStdString();
    ASSERT_EQ(doc.RootList.Count(), 5);
    EXPECT_EQ(doc.SelectList.Count(), 5);
    EXPECT_TRUE(doc.IsModified);
    // Busses come first in file order, then the lines: items 0 to 2 and 3 to 4.
    auto* bus = dynamic_cast<TRorazodBus3*>(doc.RootList.GetItem(1));
    ASSERT_NE(bus, nullptr);
    EXPECT_NEAR(bus->GetDataValue(2), 420, 1e-9);
    EXPECT_EQ(bus->GetDataValue(1), 1);
    EXPECT_EQ(bus->Pos, QPoint(int(im.Busses[1].X), int(im.Busses[1].Y)));
    EXPECT_EQ(bus->GetNode(1)->DeckName, "BUS2");
    EXPECT_TRUE(bus->GetNode(1)->UserNamed);
    auto* line = dynamic_cast<TRorazodLine3*>(doc.RootList.GetItem(3));
    ASSERT_NE(line, nullptr);
    // The 0.1 of the fifth field is a reactance; at 50 Hz it becomes an inductance in mH, 100 /
    // 314.159 = 0.3183.
    EXPECT_NEAR(line->GetDataValue(2), 0.1 * 1000 / (2 * M_PI * 50), 1e-12);
    EXPECT_EQ(line->GetDataValue(7), 10);
    EXPECT_EQ(line->GetDataValue(9), 400);
    // The bus position cancels out: end 1 lies on the first bus, end 2 on the second.
    EXPECT_EQ(line->GetEndPoint(1), bus->Pos - (bus->Pos - QPoint(int(im.Busses[0].X), int(im.Busses[0].Y))));
    EXPECT_EQ(line->GetEndPoint(2), bus->Pos);
    // One undo entry takes the whole import away.
    ASSERT_EQ(doc.UndoRedo->UndoCount(), 1);
    doc.Undo();
    EXPECT_EQ(doc.RootList.Count(), 0);
}

TEST(PowerSystemImport, TerminatorsHeadingRowsAndOtherKinds)
{
    TPowerSystemImport im;
    // The header on row 3 announces four busses and three branches, but 9999 closes each table
    // early, so two of each are read.
    im.Read({"heading", "more heading", "4;3;60", "1;A;1;1;0;0;0;0;2;0;0", "2;B;1;1;0;0;0;0;2;30;40", "9999",
             "1;2;0;0.1;0.4;0;0;0;0;10", "1;2;1;0;0;0;0;0;0;1", "9999"},
            {QLatin1Char(';'), QLatin1Char('"'), 3}, kCentre);
    ASSERT_EQ(im.Busses.size(), 2u);
    ASSERT_EQ(im.Branches.size(), 2u);
    EXPECT_EQ(im.Freq, 60);
    EXPECT_EQ(im.Branches[1].Kind, 1);
    EXPECT_EQ(im.BranchRows[1][2], "1");
    // Given positions only: no layout; scaled so the pair is 100 apart, Y turned.
    EXPECT_EQ(im.Busses[0].X, 400);
    // The busses at 0,0 and 30,40 are 50 apart, so the factor is 2 and they span 60 by 80. Y grows
    // downwards on the canvas: the second bus, highest in the file, gets 300 and the first 380.
    EXPECT_EQ(im.Busses[0].Y, 380);
    EXPECT_EQ(im.Busses[1].X, 460);
    EXPECT_EQ(im.Busses[1].Y, 300);
}

TEST(PowerSystemImport, UnscaledCoordinatesAndLongNames)
{
    LibraryOpen lib;
    ASSERT_TRUE(lib.ok);
    TPowerSystemImport im;
    // Position kind 3 on the second bus is enough to keep the file's coordinates for both: they
    // stay 120 apart and are not scaled to 100.
    im.Read({"2;1;50", "1;ABCDEFGHI;1;1;0;0;0;0;2;10;20", "2;B;1;1;0;0;0;0;3;130;20", "1;2;5;0;0;0;0;0;0;1"},
            kSemicolon, kCentre);
    EXPECT_EQ(im.Busses[0].Name, "ABCDEFGH");
    EXPECT_EQ(im.Busses[0].X, 10);
    EXPECT_EQ(im.Busses[0].Y, 20);
    EXPECT_EQ(im.Busses[1].X, 130);
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    QString error;
    ASSERT_TRUE(im.AddTo(doc, error));
    // The branch of kind 5 made no line.
    ASSERT_EQ(doc.RootList.Count(), 2);
    auto* bus = dynamic_cast<TRorazodBus3*>(doc.RootList.GetItem(0));
    // Five characters and the phase letter fill the deck's node field.
    EXPECT_EQ(bus->GetNode(1)->DeckName, "ABCDE");
    EXPECT_EQ(im.Renamed, QStringList{"ABCDEFGHI -> ABCDE"});
    EXPECT_EQ(bus->GetDataValue(6), 0);
}

struct BadFile {
    const char* name;
    QStringList lines;
    const char* message;
};

TEST(PowerSystemImport, BadFilesCreateNothing)
{
    // Rows and fields in the messages count from 1. A bus row with seven fields thus lacks field
    // 8, and with one bus the numbers 0 and 2 are both outside 1..1.
    const BadFile cases[] = {
        {"bad number", {"2;1;50", "1;A;x;1;0;0;0;0;0;0;0"}, "'x' is not a valid floating point value"},
        {"bad count", {"two;1;50"}, "'two' is not a valid integer value"},
        {"missing row", {"2;0;50", "1;A;1;1;0;0;0;0;0;0;0"}, "The file has no row 3."},
        {"missing field", {"1;0;50", "1;A;1;1;0;0;0"}, "Row 2 has no field 8."},
        {"header beyond", {"3;2;50"}, "The file has no row 2."},
        {"bus outside", {"1;1;50", "1;A;1;1;0;0;0;0;0;0;0", "1;2;0;0;1;0;0;0;0;1"},
         "Bus 2 of row 3 is not one of the busses 1..1."},
        {"bus zero", {"1;1;50", "1;A;1;1;0;0;0;0;0;0;0", "0;1;0;0;1;0;0;0;0;1"},
         "Bus 0 of row 3 is not one of the busses 1..1."},
    };
    for (const BadFile& c : cases) {
        TPowerSystemImport im;
        // A good read first: the failed one after it must not leave it to OK.
        im.Read(chain(), kSemicolon, kCentre);
        try {
            im.Read(c.lines, kSemicolon, kCentre);
            ADD_FAILURE() << c.name << " read";
        } catch (const EImportError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        QString error;
        EXPECT_FALSE(im.AddTo(doc, error)) << c.name;
        EXPECT_EQ(doc.RootList.Count(), 0) << c.name;
    }
    // A value outside its item's limits: nothing inserted, nothing recorded.
    LibraryOpen lib;
    TPowerSystemImport im;
    // The busses are in order and the branch alone fails, by its last field of -5, which AddTo
    // hands to the line. Neither bus may stay behind.
    im.Read({"2;1;50", "1;A;1;1;0;0;0;0;0;0;0", "2;B;1;1;0;0;0;0;0;0;0", "1;2;0;0;1;0;0;0;0;-5"}, kSemicolon,
            kCentre);
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    QString error;
    EXPECT_FALSE(im.AddTo(doc, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(doc.RootList.Count(), 0);
    EXPECT_EQ(doc.UndoRedo->UndoCount(), 0);
    EXPECT_FALSE(doc.IsModified);
}

TEST(PowerSystemImport, GeoToPlaneMatchesPyproj)
{
    const std::vector<std::pair<double, double>> points = {{0.2, 0.8}, {-1.5, -0.3}, {3.0, 1.5}, {0, 0}};
    std::vector<std::string> args = {testsupport::python(),
                                     (testsupport::sourceDir() / "tests/tools/geo_plane_ref.py").string()};
    for (auto [lon, lat] : points) {
        std::ostringstream a, b;
        // 17 significant digits carry a double through text unchanged, so the script projects the
        // same numbers as GeoToPlane.
        a.precision(17);
        b.precision(17);
        a << lon;
        b << lat;
        args.push_back(a.str());
        args.push_back(b.str());
    }
    std::string out;
    const int rc = testsupport::runCommand(args, &out, false);
    // Status 3 is the script's sign that pyproj cannot be imported; the comparison is then
    // skipped, not failed.
    if (rc == 3)
        GTEST_SKIP() << "pyproj is not installed";
    ASSERT_EQ(rc, 0) << out;
    const auto rows = testsupport::numberRows(out);
    ASSERT_EQ(rows.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF p = GeoToPlane(points[i].first, points[i].second);
        EXPECT_NEAR(p.x(), rows[i][0], 1e-6);
        EXPECT_NEAR(p.y(), rows[i][1], 1e-6);
    }
}

TEST(PowerSystemImport, GeographicBusesArePlacedByTheirProjection)
{
    TPowerSystemImport im;
    // Kind 1 gives a longitude and a latitude. The second bus differs from the first in the one,
    // the third in the other; the nearer of the two sets the scale, and its distance becomes 100
    // up to the rounding.
    im.Read({"3;0;50", "1;A;1;1;0;0;0;0;1;0.1;0.8", "2;B;1;1;0;0;0;0;1;0.1001;0.8", "3;C;1;1;0;0;0;0;1;0.1;0.8002"},
            kSemicolon, kCentre);
    ASSERT_EQ(im.Busses.size(), 3u);
    EXPECT_NEAR(std::min(distance(im.Busses[0], im.Busses[1]), distance(im.Busses[0], im.Busses[2])), 100, 10);
}

} // namespace
