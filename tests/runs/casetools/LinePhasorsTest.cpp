// The line-phasor view on generated listings: the sections' order and
// distances, names that only look alike, a listing without the table, the
// chart's series and the comma-separated export.
#include "runs/casetools/LinePhasors.h"

#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <map>

namespace rz {
namespace {

namespace fs = std::filesystem;

// A line/cable section as the view reads it: the node names of its phases.
class FakeSection : public TPhasorLineSection {
public:
    FakeSection(QString from, QString to, int phases, int system, bool isTemplate)
        : from_(std::move(from)), to_(std::move(to)), phases_(phases), system_(system), template_(isTemplate)
    {
    }
    bool Template() const override { return template_; }
    int PhaseCount() const override { return phases_; }
    int SystemType() const override { return system_; }
    QString PhaseNodeName(int i, bool atStart) const override
    {
        const QString base = atStart ? from_ : to_;
        // Phases count from 1, so phase 2 of BUS1 becomes "BUS1B ", while a single-phase section
        // keeps the bare name as "BUS1  ". The padding to six characters makes the view cope with
        // trailing blanks; leftJustified cuts nothing from a longer name.
        return (phases_ > 1 ? base + QChar(QLatin1Char('A').unicode() + i - 1) : base).leftJustified(6);
    }

private:
    QString from_, to_;
    int phases_, system_;
    bool template_;
};

// The names are plain pointers, so they must point at string literals or other text that outlives
// the bench. The defaults describe a visible three-phase section that is no template; the tests
// spell out trailing members only where they differ.
struct SectionSpec {
    const char* from;
    const char* to;
    int x;
    double length;
    int phases = 3;
    int system = 1;
    bool isTemplate = false;
    bool hidden = false;
};

// Sets up a document with line components and hands the view what it needs: the component list, a
// callback that describes each component, and the text of a listing. The maps and lists hold bare
// pointers to components given to the document's root list, so they are usable only while that
// list keeps them.
class PhasorBench {
public:
    ScriptedUiServices ui;
    // The document is built from ui, and members are built in the order of declaration, so ui has
    // to stand above it.
    CircuitDocument doc{ui};
    testsupport::TempDir dir;
    std::map<const TRorazodComp*, SectionSpec> specs;
    std::vector<TRorazodComp*> objects;
    TLinePhasors view;

    void add(const SectionSpec& s)
    {
        auto* c = new TRorazodComp(ObjClass::Comp, &doc.RootList);
        doc.RootList.AddObject(c);
        c->Kind = 53;
        c->Pos = QPoint(s.x, 0);
        // The data values count from 1: one slot is made first, then number 1 takes the length.
        c->SetDataCount(1);
        c->SetDataValue(1, s.length);
        // Hidden is a property of the component itself, whereas the template flag reaches the view
        // only through FakeSection.
        c->SetHidden(s.hidden);
        specs[c] = s;
        objects.push_back(c);
    }

    // The callback keeps a pointer to this bench, so it must not outlive it. It builds a fresh
    // section on each call and passes ownership to the caller; a component that add() did not
    // register gives null.
    TPhasorLineSectionOf sectionOf()
    {
        return [this](TRorazodComp& c) -> std::unique_ptr<TPhasorLineSection> {
            const auto it = specs.find(&c);
            if (it == specs.end())
                return nullptr;
            const SectionSpec& s = it->second;
            return std::make_unique<FakeSection>(QString::fromLatin1(s.from), QString::fromLatin1(s.to), s.phases,
                                                 s.system, s.isTemplate);
        };
    }

    // Runs the generator script, then loads the listing it wrote to the temporary directory. The
    // checks are EXPECT and not ASSERT because a fatal assertion needs a function that returns
    // void; after a failure the function still goes on to return what it could load.
    QStringList listing(const char* name)
    {
        std::string out;
        EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests" / "tools" / "gen_lis.py").string(), name,
                                           dir.path().string()},
                                          &out),
                  0)
            << out;
        QFile f(QString::fromStdString((dir / (std::string(name) + ".lis")).string()));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return LoadPhasorLines(f);
    }

    // (from, to) -> the values the listing was made to give.
    std::map<std::pair<QString, QString>, std::vector<double>> expected(const char* name)
    {
        // The file is read from the directory listing() gives to the generator, so init() or
        // listing() has to run with the same name first.
        QFile f(QString::fromStdString((dir / (std::string(name) + ".json")).string()));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        std::map<std::pair<QString, QString>, std::vector<double>> m;
        for (const QJsonValue row : QJsonDocument::fromJson(f.readAll()).array()) {
            const QJsonArray a = row.toArray();
            std::vector<double> v;
            // Elements 0 and 1 of a row are the two node names, and the numbers start at 2. The
            // names serve as the key without padding, and a second row for the same pair would
            // replace the first.
            for (int k = 2; k < a.size(); ++k)
                v.push_back(a[k].toDouble());
            m[{a[0].toString(), a[1].toString()}] = v;
        }
        return m;
    }

    // Passes on the view's verdict, which is false when no component yields a usable section.
    bool init(const char* name = "linephasors") { return view.Initialize(objects, sectionOf(), listing(name)); }
};

TEST(line_phasors, SectionsLeftToRightGiveTheirDistancesAndValues)
{
    PhasorBench b;
    // In list order: the last section first; a cable of 2500 m; a template
    // and a hidden section stay out; a second section at the same X too.
    b.add({"BUS3", "BUS4", 300, 2500, 3, 2});
    b.add({"BUS1", "BUS2", 100, 10});
    b.add({"BUS2", "BUS3", 200, 20});
    // The first section added at X 200 wins. If these 99 counted, BUS3-BUS4 would start at 109 or
    // 129 instead of 30.
    b.add({"BUS2", "BUS3", 200, 99});
    // This one and the next lie left of all others with length 1, so if either were let in, every
    // expected position below would shift.
    b.add({"BUS9", "BUS9", 50, 1, 3, 1, true});
    b.add({"BUS8", "BUS8", 60, 1, 3, 1, false, true});
    ASSERT_TRUE(b.init());
    ASSERT_EQ(b.view.Sections().size(), 3u);
    EXPECT_EQ(b.view.NumPhases(), 3);
    const auto want = b.expected("linephasors");
    // A position is the sum of the lengths to the left: 0, then 0 + 10, then 10 + 20. The 2500 of
    // the last section enters none of them.
    const double positions[3] = {0, 10, 30};
    const char* names[4] = {"BUS1", "BUS2", "BUS3", "BUS4"};
    for (int r = 0; r < 3; ++r)
        for (int k = 1; k <= 3; ++k) {
            const auto& ph = b.view.Sections()[size_t(r)].Phase[size_t(k - 1)];
            // Phase holds optionals, and the lines below dereference this one, so an empty one has
            // to end the test here.
            ASSERT_TRUE(ph.has_value()) << r << k;
            EXPECT_EQ(ph->position, positions[r]);
            const QChar p(QLatin1Char('A').unicode() + k - 1);
            // The key has to be in the map, as at() throws otherwise. The values follow in the
            // order Vabs, Vang, Iabs, Iang, P, Q.
            const auto& v = want.at({QString::fromLatin1(names[r]) + p, QString::fromLatin1(names[r + 1]) + p});
            EXPECT_DOUBLE_EQ(ph->Vabs, v[0]);
            EXPECT_DOUBLE_EQ(ph->Vang, v[1]);
            EXPECT_DOUBLE_EQ(ph->Iabs, v[2]);
            EXPECT_DOUBLE_EQ(ph->Iang, v[3]);
            EXPECT_DOUBLE_EQ(ph->P, v[4]);
            EXPECT_DOUBLE_EQ(ph->Q, v[5]);
        }
    // For system type 2 the label shows the length divided by 1000, so 2500 reads 2.5. The padding
    // of the node names is gone.
    EXPECT_EQ(b.view.Sections()[2].Text[0], QStringLiteral("BUS3A-BUS4A [2.5]"));
    // The argument is a phase number from 1, so 2 shows phase B. Row 0 is the heading and the
    // three sections follow, each label led by its position.
    const auto& table = b.view.ShowPhaseValues(2);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0][0], QStringLiteral("Sect.\\Ph. 2"));
    EXPECT_TRUE(table[1][0].startsWith(QStringLiteral("0:BUS1B-BUS2B [")));
}

TEST(line_phasors, ANameMatchesOnlyAsAWholeWord)
{
    PhasorBench b;
    // "US1A" stands inside "BUS1A"; "BUS1" beside "BUS10"; "BUS1" in "XBUS1".
    b.add({"US1", "US2", 100, 1});
    // The last value sets one phase, so the bare name "BUS1" is searched for, which the listing
    // has only with a phase letter.
    b.add({"BUS1", "BUS2", 200, 1, 1});
    // Sections without phasors in the listing still count as usable; only their phases stay empty.
    ASSERT_TRUE(b.init());
    const auto& s = b.view.Sections();
    for (const auto& ph : s[0].Phase)
        EXPECT_FALSE(ph.has_value());
    TBranch want;
    EXPECT_FALSE(FindBranchPhasors(b.listing("linephasors"), QStringLiteral("BUS1  "), QStringLiteral("BUS2  "), want));
    EXPECT_FALSE(s[1].Phase[0].has_value());
    // The blanks around a name and the ends of the line count as word limits. Trailing blanks of
    // the name searched for are dropped first, which is why "BUS1  " is found in a line that holds
    // just "BUS1".
    EXPECT_TRUE(PhasorNameIn(QStringLiteral("  BUS10A  1.0"), QStringLiteral("BUS10A")));
    EXPECT_FALSE(PhasorNameIn(QStringLiteral("  BUS10A  1.0"), QStringLiteral("BUS1  ")));
    EXPECT_FALSE(PhasorNameIn(QStringLiteral("XBUS1 1.0"), QStringLiteral("BUS1")));
    EXPECT_TRUE(PhasorNameIn(QStringLiteral("BUS1"), QStringLiteral("BUS1  ")));
}

TEST(line_phasors, AListingWithoutTheTableGivesAnEmptyTableAndChart)
{
    PhasorBench b;
    b.add({"BUS1", "BUS2", 100, 10});
    EXPECT_TRUE(b.listing("linephasors_none").isEmpty());
    // An empty listing is no reason to refuse: the section itself is usable, and only its values
    // are absent.
    ASSERT_TRUE(b.init("linephasors_none"));
    const auto& table = b.view.ShowPhaseValues(1);
    ASSERT_EQ(table.size(), 2u);
    // The section keeps its row, but every cell is blank, the label in column 0 included.
    EXPECT_TRUE(table[1].join(QString()).isEmpty());
    const auto chart = b.view.MakeChart(1, 1, 1);
    EXPECT_TRUE(chart.Left.Points.empty());
    EXPECT_TRUE(chart.Right.Points.empty());
}

TEST(line_phasors, NoUsableSectionIsRefused)
{
    PhasorBench b;
    // The sixth and seventh values make the only section a template. With it filtered out, this
    // bench ends up like the empty one below.
    b.add({"BUS1", "BUS2", 100, 10, 3, 1, true});
    EXPECT_FALSE(b.init());
    PhasorBench none;
    EXPECT_FALSE(none.init());
}

TEST(line_phasors, PowerInKVADividesBothSeries)
{
    PhasorBench b;
    b.add({"BUS1", "BUS2", 100, 10});
    ASSERT_TRUE(b.init());
    const auto chart = b.view.MakeChart(1, 2, 2);
    const TBranch& br = *b.view.Sections()[0].Phase[0];
    ASSERT_EQ(chart.Left.Points.size(), 1u);
    // Only the chart's points are divided by 1000, so a stored P of 1500 would be drawn at 1.5.
    // The phasors in Sections() keep their unit.
    EXPECT_DOUBLE_EQ(chart.Left.Points[0].second, br.P / 1000);
    EXPECT_DOUBLE_EQ(chart.Right.Points[0].second, br.Q / 1000);
    EXPECT_EQ(chart.LeftTitle, QStringLiteral("Active power [kVA]"));
    EXPECT_TRUE(chart.RightGrid);
    EXPECT_FALSE(b.view.MakeChart(1, 0, 1).RightGrid);
}

TEST(line_phasors, CsvOfTheTable)
{
    PhasorBench b;
    b.add({"BUS1", "BUS2", 100, 10});
    b.add({"BUS2", "BUS3", 200, 20});
    ASSERT_TRUE(b.init());
    // Csv() takes no phase, so this call has to come first to fill the table that is exported.
    b.view.ShowPhaseValues(1);
    const fs::path golden = testsupport::sourceDir() / "tests" / "runs" / "casetools" / "golden" / "LinePhasor1.csv";
    const std::string csv = b.view.Csv().toStdString();
    // With RZ_UPDATE_GOLDEN set to 1 the golden file in the source tree is rewritten before it is
    // read back, so the comparison then holds for whatever output was produced. Look over the
    // changed file before keeping it.
    if (qEnvironmentVariableIntValue("RZ_UPDATE_GOLDEN") == 1)
        testsupport::writeFile(golden, csv);
    EXPECT_EQ(csv, testsupport::readFile(golden));
}

// A zero (the angle of the reference, a section without power) is written
// as 0.0 in the table and in its comma-separated export, never as blanks.
TEST(line_phasors, AZeroIsWrittenAsZero)
{
    PhasorBench b;
    // One phase, so the names in the lines below carry no phase letter.
    b.add({"BUS1", "BUS2", 100, 10, 1});
    // Vabs, Iabs and P on the first line of the entry; Vang, Iang and Q on the second.
    const QStringList lines{QStringLiteral("  BUS1  x 141.4213562 x 0 0"), QStringLiteral("  x 0 x 0 0"), QString(),
                            QStringLiteral("  BUS2")};
    // The lines are passed straight in, without the generator. Each x marks a column that is not
    // read as a number; reading it would end in a conversion error.
    ASSERT_TRUE(b.view.Initialize(b.objects, b.sectionOf(), lines));
    const std::vector<QStringList>& table = b.view.ShowPhaseValues(1);
    ASSERT_EQ(table.size(), 2u);
    for (int k = 2; k <= 6; ++k)
        EXPECT_EQ(table[1][k].trimmed(), QStringLiteral("0.0")) << k;
    // The listing gives peak values and the table shows effective ones: 141.4213562 / sqrt(2) =
    // 100. A whole number keeps its point but gets no decimal, unlike zero.
    EXPECT_EQ(table[1][1].trimmed(), QStringLiteral("100."));
    const QStringList csv = b.view.Csv().split(QStringLiteral("\r\n"));
    // Row 0 is the heading and row 1 the section. A line break after the last row would add an
    // empty element, hence no exact count.
    ASSERT_GE(csv.size(), 2);
    const QStringList cells = csv[1].split(QLatin1Char(','));
    ASSERT_EQ(cells.size(), 7);
    for (int k = 2; k <= 6; ++k)
        EXPECT_EQ(cells[k].trimmed(), QStringLiteral("0.0")) << k;
}

TEST(line_phasors, ADamagedNumberIsAConversionError)
{
    QByteArray text = "Sinusoidal steady-state phasor solution, branch by branch\n1\n2\n3\n4\n"
                      "  A  1 2 3\n  x x\n\n  B\n"
                      "Total network loss  P-loss  by summing injections\n";
    // The buffer works on text itself without copying it, so text must outlive it.
    QBuffer buf(&text);
    buf.open(QIODevice::ReadOnly);
    const QStringList lines = LoadPhasorLines(buf);
    // The title line and the four lines after it are skipped, and the line of the total loss ends
    // the table. What remains is the A line, the x line, the blank line and the B line.
    ASSERT_EQ(lines.size(), 4);
    TBranch br;
    // Both names are found, so the result is not a plain false: the x where a number belongs
    // raises the exception. A missing branch and a damaged one thus stay distinguishable.
    EXPECT_THROW(FindBranchPhasors(lines, QStringLiteral("A"), QStringLiteral("B"), br), EPhasorConversion);
}

} // namespace
} // namespace rz
