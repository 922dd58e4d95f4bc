// The constants data case of a section: goldens of line and cable cases,
// their fields read back by an independent reader, the grounding code, the
// refusals, and a case never left half written. RZ_UPDATE_GOLDEN=1 writes
// the goldens anew.
#include "linecable/engine/LccDataCase.h"

#include "tests/linecable/engine/LccCaseFixture.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>

using namespace rz;
using lcctest::LccCase;
using lcctest::Num;

namespace {

QString tempDir(const testsupport::TempDir& t) { return QString::fromStdString(t.path().string()); }

// Each card ends in CR LF, so the split leaves an empty last piece, which is dropped: "a\r\nb\r\n"
// gives two cards. The empty bytes of a failed write give an empty list.
QStringList cardsOf(const QByteArray& bytes)
{
    QStringList cards = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    if (!cards.isEmpty() && cards.last().isEmpty())
        cards.removeLast();
    return cards;
}

// Columns first..last (from 1) of a card.
QString cols(const QString& card, int first, int last) { return card.mid(first - 1, last - first + 1); }

// Matches a whole card, not a part of one, and gives -1 when there is none. Check the result
// before using it as an index into the cards.
int indexOf(const QStringList& cards, const QString& card)
{
    return int(cards.indexOf(card));
}

// The independent reader's view of a case.
QJsonObject readBack(const QString& file)
{
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), (testsupport::sourceDir() / "tests/tools/lcc_case_read.py").string(),
         file.toStdString()},
        &out, false);
    // A failing reader is reported with its output, but the function goes on and parses what it
    // got. Text that is no JSON object comes back as an empty object, which the caller has to
    // check for.
    EXPECT_EQ(rc, 0) << out;
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

// ---------------------------------------------------------------- sections

void overhead3(LccCase& c)
{
    // Three phase conductors 5 m apart at 20 m, then a higher row with phase number 0. That row
    // belongs to no phase, so four rows still make a three-phase section.
    c.addRow(1, 0, 1.5, 0.05, -5, 20, 12);
    c.addRow(2, 0, 1.5, 0.05, 0, 20, 12);
    c.addRow(3, 0, 1.5, 0.05, 5, 20, 12);
    c.addRow(0, 0, 0.5, 2.5, 0, 28, 20);
}

// Fills FittingData from index 1 and leaves index 0 and everything past the list alone, so the
// indices used elsewhere in these tests also count from 1.
void fittingData(TLCCData& d, std::initializer_list<double> v)
{
    int i = 1;
    for (double x : v)
        d.FittingData[size_t(i++)] = x;
}

// The name serves as the name of the written case and of its golden file. The phase count goes to
// the fixture's constructor before build runs; build may lower it afterwards when some conductors
// are grounded.
struct GoldenCase {
    const char* name;
    int phases;
    std::function<void(LccCase&)> build;
};

// The list is built once and shared. LineEdgeCases picks pi_standalone as [2] and semlyen8 as [5],
// so inserting or reordering entries before those changes what that test looks at; add new cases
// at the end.
const std::vector<GoldenCase>& goldenCases()
{
    static const std::vector<GoldenCase> cases = {
        {"bergeron3", 3,
         [](LccCase& c) {
             overhead3(c);
         }},
        {"bergeron3_transposed_bundles", 3,
         [](LccCase& c) {
             overhead3(c);
             TLCCData& d = c.d();
             d.Transposed = 1;
             d.SkinEffect = true;
             d.AutoBundle = true;
             d.SegmGrnd = true;
             // The loop runs over all four rows, so the row with phase number 0 becomes a bundle
             // of four as well.
             for (TLine& l : d.Lines) {
                 l.NB = 4;
                 l.Separ = Num(45.7);
                 l.Alpha = Num(45);
             }
         }},
        {"pi_standalone", 3,
         [](LccCase& c) {
             overhead3(c);
             TLCCData& d = c.d();
             d.ModelType = 1;
             d.StandAlone = true;
             // The six binary digits are printed as they stand: LineEdgeCases expects "000100
             // 100000" in columns 30-42 for this pair.
             d.ICPR = 0b000100;
             d.IZPR = 0b100000;
             d.NoICAP = true;
             d.RealMtrx = true;
             d.MetricUnit = false;
         }},
        {"jmarti6_double_circuit", 6,
         [](LccCase& c) {
             TLCCData& d = c.d();
             // Phases 1 to 6 stand 4 m apart, from -6 to 14 m. The second circuit, phases 4 to 6,
             // hangs at 33 m instead of 25.
             for (int k = 1; k <= 6; ++k)
                 c.addRow(k, 0.3, 1.2, 0.06, -10 + 4 * k, 25 + (k > 3 ? 8 : 0), 15);
             d.Transposed = 2;
             d.ModelType = 2;
             d.FreqMatrix = Num(5000);
             d.FreqSS = Num(50);
             d.IDEC = 8;
             d.IPNT = 10;
             fittingData(d, {1, 0, 1, 0.3, 1e-3, 0, 1, 1, 0, 1, 1, 0.001, 1, 0, 1, 0, 1, 1, 1});
         }},
        {"noda3", 3,
         [](LccCase& c) {
             overhead3(c);
             TLCCData& d = c.d();
             d.ModelType = 3;
             d.FreqMatrix = Num(1000);
             d.IDEC = 7;
             d.IPNT = 12;
             fittingData(d, {0.002, 0.1, 0.2, 1e-4, 3, 1, 2, 3, 4.5});
         }},
        {"semlyen8", 8,
         [](LccCase& c) {
             TLCCData& d = c.d();
             for (int k = 1; k <= 8; ++k)
                 c.addRow(k, 0, 1, 0.08, 3 * k, 20, 10);
             d.ModelType = 4;
             d.FreqMatrix = Num(2000);
             d.FreqSS = Num(60);
             // Thirty values for indices 1 to 30. The writer takes these as the defaults and
             // prints tolerance cards only for those that differ, which is why the six doubled
             // below are enough to get two cards.
             fittingData(d, {0.005, 0.005, 0.1, 1e-5, 0.01, 0.9, 1e-4, 1e-7, 1e-16, 5e3, 1e-3, 1e-3, 1.0, 10, 10, 10,
                             10, 30, 20, 30, 1, 0, 12, 1, 0, 3, 4, 100, 200, 300});
             // Six values off their defaults: two tolerance cards.
             for (int i : {1, 4, 7, 10, 13, 18})
                 d.FittingData[size_t(i)] *= 2;
         }},
        {"cables_grounding4", 4,
         [](LccCase& c) {
             // Cores free; the sheath of the first grounded, of the second
             // not: code 4 and the grounding card "20".
             c.addCable(2, {0, 0.01, 0.02, 0.022}, 0.03, -0.5, 1.2, {false, true});
             c.addCable(2, {0, 0.01, 0.02, 0.022}, 0.03, 0.5, 1.2, {false, false});
             TLCCData& d = c.d();
             // One of the four conductors is grounded, which leaves three phases. The count is
             // kept both in LCCData and in the component, so both are lowered from the four given
             // to the constructor.
             d.CableConstant = true;
             d.SetNumPhases(3);
             c.lcc->NumPhases = 3;
         }},
        {"cable_parameters_sorted", 4,
         [](LccCase& c) {
             // The cable with fewer conductors is added first on purpose, so the golden also shows
             // the writer's sort, which puts the three-conductor cable in front.
             c.addCable(1, {0, 0.015}, 0.025, -0.3, 1.0);
             c.addCable(3, {0, 0.01, 0.02, 0.022, 0.03, 0.034}, 0.04, 0.3, 1.0);
             TLCCData& d = c.d();
             d.ExtraCG = 3;
             d.Transposed = 1;
             d.MatrixOutput = true;
             // Index 1 is still the three-conductor cable here, because the sort happens only when
             // the case is written. These values have to move along with their cable.
             d.Cables[1].Conductors[0].Gext = Num(1e-9);
             d.Cables[1].Conductors[1].Cext = Num(2e-9);
         }},
        {"pipe_pi_homogenous", 2,
         [](LccCase& c) {
             TLCCData& d = c.d();
             // Set before the cables are added so that addCable, which only changes a 1, leaves
             // the system as a pipe.
             d.LineCablePipe = 3;
             c.addCable(1, {0, 0.01}, 0.02, 0, 0.05);
             c.addCable(1, {0, 0.01}, 0.02, 120, 0.05);
             d.LineCablePipe = 3;
             d.CableConstant = true;
             d.ModelType = 1;
             d.Homogenous = true;
             d.NCROS = false;
             d.NPAIS = 4;
             d.Pipe.RP1 = Num(0.1);
             d.Pipe.RP2 = Num(0.11);
             d.Pipe.RP3 = Num(0.12);
             d.Pipe.rho = Num(2e-7);
             d.Pipe.mu = Num(200);
             d.Pipe.Depth = Num(1.5);
             d.Pipe.Grounded = true;
             // Core 1 grounded, core 2 not: code 4, written as "10" and "1"
             // for the grounded pipe.
             d.Cables[0].Conductors[0].Grounded = true;
             // Two cores with one of them grounded leave a single phase. A count that does not fit
             // the grounding makes the writer refuse the case.
             d.SetNumPhases(1);
             c.lcc->NumPhases = 1;
         }},
    };
    return cases;
}

TEST(lcc_datacase, Goldens)
{
    // With the variable set, the golden is overwritten first and then compared with the same
    // bytes, so an update run passes whatever was written. Look at the changed goldens before
    // keeping them.
    const bool update = std::getenv("RZ_UPDATE_GOLDEN") != nullptr;
    testsupport::TempDir t;
    for (const GoldenCase& g : goldenCases()) {
        LccCase c(g.phases);
        g.build(c);
        const QByteArray bytes = c.write(tempDir(t), QString::fromLatin1(g.name));
        // A failed write ends the whole test, so the goldens after it are neither compared nor
        // updated. A plain mismatch below only marks the test as failed and the loop goes on.
        ASSERT_FALSE(bytes.isEmpty()) << g.name << ": " << c.ui.messages().join('|').toStdString();
        const auto golden = testsupport::sourceDir() / "tests/linecable/engine/golden" / (std::string(g.name) + ".dat");
        if (update)
            testsupport::writeFile(golden, bytes.toStdString());
        EXPECT_EQ(bytes.toStdString(), testsupport::readFile(golden)) << g.name;
    }
}

TEST(lcc_datacase, LineEdgeCases)
{
    testsupport::TempDir t;
    // Each call builds a fresh case and overwrites the same x.dat, so no setting carries over from
    // one check to the next. If the write fails the list is empty.
    auto cardsFor = [&](int phases, const std::function<void(LccCase&)>& build) {
        LccCase c(phases);
        build(c);
        return cardsOf(c.write(tempDir(t), QStringLiteral("x")));
    };
    // Untransposed, complex matrices: "1" and "-9" in columns 69-72; transposed: blank.
    QStringList cards = cardsFor(3, overhead3);
    int at = indexOf(cards, "BLANK CARD ENDING CONDUCTOR CARDS");
    ASSERT_GT(at, 0);
    EXPECT_EQ(cols(cards[at + 1], 69, 72), " 1-9");
    EXPECT_EQ(cards[at + 2], "BLANK CARD ENDING FREQUENCY CARDS");
    EXPECT_EQ(cards[at + 3], "$PUNCH");
    cards = cardsFor(3, [](LccCase& c) {
        overhead3(c);
        c.d().Transposed = 1;
    });
    at = indexOf(cards, "BLANK CARD ENDING CONDUCTOR CARDS");
    EXPECT_EQ(cols(cards[at + 1], 69, 72), "    ");
    // Eight phases: six pairs, then two.
    cards = cardsFor(8, [](LccCase& c) {
        for (int k = 1; k <= 8; ++k)
            c.addRow(k, 0, 1, 0.1, k, 20, 10);
    });
    // The keyword field takes 8 columns and each phase 12, so six phases fill the card exactly: 8
    // + 6 * 12 = 80. The seventh pair has to start a new card.
    EXPECT_EQ(cards[3], "BRANCH  IN_001OUT001IN_002OUT002IN_003OUT003IN_004OUT004IN_005OUT005IN_006OUT006");
    EXPECT_EQ(cards[4], "BRANCH  IN_007OUT007IN_008OUT008");
    // The double-circuit card only with Transposed 2 and more than 3 phases.
    for (int transposed : {1, 2}) {
        cards = cardsFor(6, [transposed](LccCase& c) {
            for (int k = 1; k <= 6; ++k)
                c.addRow(k, 0, 1, 0.1, k, 20, 10);
            c.d().Transposed = uint8_t(transposed);
        });
        EXPECT_EQ(cards[1], "LINE CONSTANTS");
        // Compares two truths, so it fails both when the card is missing for 2 and when it turns
        // up for 1.
        EXPECT_EQ(cards[2] == "SPECIAL DOUBLE CIRCUIT TRANSPOSED", transposed == 2);
    }
    // JMarti: two frequency cards transposed, three untransposed.
    for (int transposed : {0, 1}) {
        cards = cardsFor(3, [transposed](LccCase& c) {
            overhead3(c);
            c.d().ModelType = 2;
            c.d().DefFitting = true;
            c.d().Transposed = uint8_t(transposed);
        });
        const int from = indexOf(cards, "BLANK CARD ENDING CONDUCTOR CARDS");
        const int to = indexOf(cards, "BLANK CARD ENDING FREQUENCY CARDS");
        // Counts the cards strictly between the two blank cards: with them at positions 10 and 13,
        // 13 - 10 - 1 gives two.
        EXPECT_EQ(to - from - 1, transposed ? 2 : 3);
        EXPECT_TRUE(cards.contains("DEFAULT"));
    }
    // PI without printed output: blanks in 30-42; stand-alone with [C] and [Z].
    cards = cardsFor(3, [](LccCase& c) {
        overhead3(c);
        c.d().ModelType = 1;
    });
    at = indexOf(cards, "BLANK CARD ENDING CONDUCTOR CARDS");
    // The 13 columns are six digits, a space and six digits, all blank when no printed output is
    // asked for.
    EXPECT_EQ(cols(cards[at + 1], 30, 42), QString(13, ' '));
    EXPECT_EQ(cols(cards[at + 1], 67, 68), "44");
    cards = cardsFor(3, goldenCases()[2].build);
    at = indexOf(cards, "BLANK CARD ENDING CONDUCTOR CARDS");
    EXPECT_EQ(cols(cards[at + 1], 30, 42), "000100 100000");
    // Semlyen at its defaults: no tolerance card; six off: five and one.
    cards = cardsFor(8, [](LccCase& c) {
        goldenCases()[5].build(c);
        // Undoes the doubling done by the golden's build. Multiplying and dividing by 2 is exact
        // in floating point, so the values equal the defaults again to the last bit.
        for (int i : {1, 4, 7, 10, 13, 18})
            c.d().FittingData[size_t(i)] /= 2;
    });
    EXPECT_FALSE(cards.join('\n').contains("TOLERANCES"));
    cards = cardsFor(8, goldenCases()[5].build);
    ASSERT_GT(indexOf(cards, "$ERASE"), 0);
    EXPECT_EQ(cards[indexOf(cards, "$ERASE") - 2].count(QStringLiteral("TOLERANCES")), 1);
    // The label takes 12 columns and each tolerance 13. Five make 77 columns, and a sixth would
    // reach 90, past the 80 of a card, so it goes alone on the next one with 25.
    EXPECT_EQ(cards[indexOf(cards, "$ERASE") - 2].size(), 12 + 5 * 13);
    EXPECT_EQ(cards[indexOf(cards, "$ERASE") - 1].size(), 12 + 13);
}

TEST(lcc_datacase, GroundingDigitsAndCode)
{
    testsupport::TempDir t;
    // One cable of three conductors: all eight flag combinations give "7" .. "0".
    const std::pair<std::array<bool, 3>, char> digits[] = {
        {{true, true, true}, '7'},  {{true, false, true}, '6'},  {{true, true, false}, '5'},
        {{false, true, true}, '4'}, {{false, false, true}, '3'}, {{false, true, false}, '2'},
        {{true, false, false}, '1'}, {{false, false, false}, '0'},
    };
    // The flags are core, sheath and armour. The digit is not a plain sum of bits: the sheath
    // alone gives 2 and the armour alone 3, but both together give 4, so the table has to list
    // every combination.
    for (const auto& [flags, digit] : digits) {
        LccCase c(1);
        TLCCData& d = c.d();
        // A grounding card needs code 4: a second cable with other flags.
        c.addCable(3, {0, 0.01, 0.02, 0.022, 0.03, 0.034}, 0.04, 0, 1, {flags[0], flags[1], flags[2]});
        // Opposite flags make the two cables disagree in every round, whatever the combination
        // under test, and that is what forces code 4.
        c.addCable(3, {0, 0.01, 0.02, 0.022, 0.03, 0.034}, 0.04, 1, 1,
                   {!flags[0], !flags[1], !flags[2]});
        d.CableConstant = true;
        EXPECT_EQ(CableGroundingCode(d), 4);
        // Because the flags are opposite, three conductors stay ungrounded in every round: for '6'
        // the first cable leaves one open and the second two. The phase count must equal this
        // number or the case is refused.
        int open = 0;
        for (const TCable& k : d.Cables)
            for (int j = 0; j < 3; ++j)
                open += !k.Conductors[size_t(j)].Grounded;
        d.SetNumPhases(open);
        c.lcc->NumPhases = uint8_t(open);
        const QStringList cards = cardsOf(c.write(tempDir(t), QStringLiteral("g")));
        const int at = indexOf(cards, "C Begin conductor grounding condition cards");
        ASSERT_GT(at, 0) << digit;
        // The third character of the grounding card holds the digit of the first cable.
        EXPECT_EQ(cards[at + 1].at(2).toLatin1(), digit);
    }
    // The code without disagreeing cables.
    struct CodeCase {
        uint8_t system;
        bool pipeGrounded;
        std::array<bool, 3> flags;
        int n;
        int code;
    };
    // Both cables get the same flags here, so code 4 cannot arise. In a pipe system an ungrounded
    // pipe gives 0 even with sheath and armour grounded. With two conductors the sheath is the
    // outermost one, and grounding it gives 3, as sheath and armour together do with three.
    const CodeCase codes[] = {
        {2, false, {false, true, true}, 3, 3}, {2, false, {false, false, true}, 3, 2},
        {2, false, {false, false, false}, 3, 0}, {2, false, {false, true, false}, 2, 3},
        {3, false, {false, true, true}, 3, 0},  {3, true, {false, false, false}, 3, 1},
        {3, true, {false, false, true}, 3, 2},
    };
    for (const CodeCase& k : codes) {
        LccCase c(3);
        c.addCable(k.n, {0, 0.01, 0.02, 0.022, 0.03, 0.034}, 0.04, 0, 1, {k.flags[0], k.flags[1], k.flags[2]});
        c.addCable(k.n, {0, 0.01, 0.02, 0.022, 0.03, 0.034}, 0.04, 1, 1, {k.flags[0], k.flags[1], k.flags[2]});
        // Set after the cables, since addCable has already turned the line case into system 2.
        c.d().LineCablePipe = k.system;
        c.d().Pipe.Grounded = k.pipeGrounded;
        EXPECT_EQ(CableGroundingCode(c.d()), k.code) << int(k.system) << k.flags[1] << k.flags[2];
    }
}

TEST(lcc_datacase, RefusalsLeaveNoCase)
{
    testsupport::TempDir t;
    const QString dir = tempDir(t);
    // Plants an older case under the same name first. A refused write must remove it, so that
    // nobody runs stale data, and must leave no temporary file either. The folder has to be empty
    // afterwards, hidden files included, so a caller must clear away anything else it wrote there.
    auto attempt = [&](LccCase& c) {
        QFile old(dir + "/r.dat");
        EXPECT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older case\r\n");
        old.close();
        const QByteArray bytes = c.write(dir, QStringLiteral("r"));
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir + "/r.dat"));
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 0);
        return c.ui.messages().join('|');
    };
    {
        // Grounding with code 4 in an infinite pipe.
        LccCase c(2);
        c.addCable(2, {0, 0.01, 0.02, 0.022}, 0.03, 0, 0.05, {false, true});
        c.addCable(2, {0, 0.01, 0.02, 0.022}, 0.03, 120, 0.05, {false, false});
        c.d().LineCablePipe = 3;
        c.d().Pipe.Infinite = true;
        c.d().CableConstant = true;
        // Four conductors with one grounded give three phases. With the count right, the grounding
        // code is the only thing left to refuse.
        c.d().SetNumPhases(3);
        const QString m = attempt(c);
        EXPECT_TRUE(m.contains("NGRND=4 not legal for infinite pipe")) << m.toStdString();
        EXPECT_TRUE(m.contains("Cable data case not created"));
    }
    {
        // CABLE PARAMETERS: two 3-conductor cables fit 4 phases (2 extra), not 7.
        LccCase c(4);
        c.addCable(3, {0, 0.01, 0.02, 0.022, 0.03, 0.034}, 0.04, 0, 1);
        c.addCable(3, {0, 0.01, 0.02, 0.022, 0.03, 0.034}, 0.04, 1, 1);
        const QStringList cards = cardsOf(c.write(dir, QStringLiteral("ok")));
        const int at = indexOf(cards, "CABLE PARAMETERS");
        ASSERT_GT(at, 0);
        // Six conductors less four phases leave two extra, printed at the right edge of the five
        // columns.
        EXPECT_EQ(cols(cards[at + 2], 41, 45), "    2");
        // The refusal below expects an empty folder, so the case that succeeded has to go first.
        QFile::remove(dir + "/ok.dat");
        // Seven phases are more than the six conductors of the two cables, so no number of extra
        // conductors can make them fit.
        c.d().SetNumPhases(7);
        const QString m = attempt(c);
        EXPECT_TRUE(m.contains("Please update the cable design")) << m.toStdString();
    }
    {
        // A phase count that does not fit the grounding.
        LccCase c(5);
        // Two conductors with the sheath grounded carry one phase, against the five the component
        // claims.
        c.addCable(2, {0, 0.01, 0.02, 0.022}, 0.03, 0, 1, {false, true});
        c.d().CableConstant = true;
        const QString m = attempt(c);
        EXPECT_TRUE(m.contains("Number of component phases is 5")) << m.toStdString();
        EXPECT_TRUE(m.contains("while number of current phases in the model is 1"));
    }
    // Integers too long for their columns.
    for (const char* which : {"NB", "IDEC"}) {
        LccCase c(3);
        overhead3(c);
        if (QString(which) == "NB") {
            // Bundling is switched on so that NB is written at all; likewise the other branch
            // picks a model that uses IDEC. The message has to name the field that did not fit.
            c.d().AutoBundle = true;
            c.d().Lines[0].NB = 100;
        } else {
            c.d().ModelType = 3;
            c.d().IDEC = 1000;
        }
        const QString m = attempt(c);
        EXPECT_TRUE(m.contains(QString(which))) << m.toStdString();
    }
}

// A PI cable case without a section count (the XML form and older files
// hold none) is one section of the whole length, as the dialog takes an
// empty count.
TEST(lcc_datacase, PiCableWithoutASectionCountIsOneSection)
{
    testsupport::TempDir t;
    const GoldenCase* pipe = nullptr;
    // Looks the case up by name, so its place in the list does not matter here.
    for (const GoldenCase& g : goldenCases())
        if (QLatin1String(g.name) == QLatin1String("pipe_pi_homogenous"))
            pipe = &g;
    ASSERT_NE(pipe, nullptr);
    LccCase c(pipe->phases);
    pipe->build(c);
    // Replaces the four sections of the golden with none; everything else stays the same.
    c.d().NPAIS = 0;
    const QStringList cards = cardsOf(c.write(tempDir(t), QStringLiteral("pi")));
    ASSERT_FALSE(cards.isEmpty()) << c.ui.messages().join('|').toStdString();
    const int at = indexOf(cards, "PUNCH");
    ASSERT_GT(at, 0);
    const QString card = cards[at + 2];
    EXPECT_EQ(cols(card, 1, 5), QStringLiteral("    1")) << card.toStdString();
    EXPECT_EQ(cols(card, 16, 25).trimmed().toDouble(), 10.0) << card.toStdString(); // the whole length
    // The missing count is filled in silently, without a warning to the user.
    EXPECT_TRUE(c.ui.messages().isEmpty());
}

TEST(lcc_datacase, UnwritableFolderGivesAMessageAndNoFile)
{
    LccCase c(3);
    overhead3(c);
    testsupport::TempDir t;
    // The temporary folder exists but this path below it does not, and the writer must not create
    // it.
    const QString missing = tempDir(t) + "/no/such/folder";
    EXPECT_TRUE(c.write(missing, QStringLiteral("x")).isEmpty());
    ASSERT_FALSE(c.ui.messages().isEmpty());
    EXPECT_TRUE(c.ui.messages().last().contains("Unable to generate an DAT file for this model."));
    EXPECT_FALSE(QFileInfo::exists(missing + "/x.dat"));
}

TEST(lcc_datacase, SortStaysAndPermittivityNeverFails)
{
    LccCase c(4);
    c.addCable(1, {0, 0.015}, 0.025, -0.3, 1.0);
    c.addCable(3, {0, 0.01, 0.02, 0.022, 0.03, 0.034}, 0.04, 0.3, 1.0);
    testsupport::TempDir t;
    ASSERT_FALSE(c.write(tempDir(t), QStringLiteral("s")).isEmpty());
    // The write sorts the component's own cables, not a copy, so after it an index points to a
    // different cable than before: the one added second is now first.
    EXPECT_EQ(c.d().Cables[0].NumCond, 3);
    EXPECT_EQ(c.d().Cables[1].NumCond, 1);

    // eps: the plain value where b = a with no layers, or a layer eats the gap.
    LccCase e(1);
    // The second conductor starts at 0.01, where the first ends, so the insulation between them
    // has no thickness and ln(b/a) is ln(1) = 0.
    TCable& k = e.addCable(2, {0, 0.01, 0.01, 0.02}, 0.03, 0, 1);
    k.Conductors[0].epsI = Num(2.5);
    EXPECT_EQ(CaseInsulationEps(e.d(), 1, 1), 2.5);  // b = a, no layers: 0/0
    k.Conductors[0].semicon1 = Num(0.001);
    EXPECT_TRUE(std::isfinite(CaseInsulationEps(e.d(), 1, 1)));
    EXPECT_EQ(CaseInsulationEps(e.d(), 1, 1), 0);  // ln(b/a) = 0 over a real divisor
    k.Conductors[1].epsI = Num(3);
    k.Conductors[1].semicon2 = Num(0.03);  // b - s2 = 0: no logarithm
    EXPECT_EQ(CaseInsulationEps(e.d(), 1, 2), 3);
    k.Conductors[1].semicon2 = Num(0);
    EXPECT_DOUBLE_EQ(CaseInsulationEps(e.d(), 1, 2), 3);  // no layers: epsI itself
    k.Conductors[1].semicon1 = Num(0.001);
    k.Conductors[1].semicon2 = Num(0.002);
    // The semiconducting layers narrow the insulation from 0.02..0.03 to 0.021..0.028. The
    // permittivity rises in the same ratio, so that the full gap has the capacitance of the
    // narrowed one: 3 * 0.4055 / 0.2877 is about 4.23.
    EXPECT_DOUBLE_EQ(CaseInsulationEps(e.d(), 1, 2), 3 * std::log(0.03 / 0.02) / std::log(0.028 / 0.021));
}

// ---------------------------------------------------------------- read back

void expectNear(const QJsonValue& v, double want, const char* what)
{
    // A field the reader did not return is not a double and fails here. The assertion leaves only
    // this helper, so the caller goes on to its next field.
    ASSERT_TRUE(v.isDouble()) << what;
    // The tolerance is relative above 1 and fixed at 1e-9 below it; for 999 it is about 1e-6.
    EXPECT_NEAR(v.toDouble(), want, 1e-9 * std::max(1.0, std::abs(want))) << what;
}

void checkLineFields(const QJsonObject& part, const TLCCData& d, double rho, double len)
{
    const QJsonArray rows = part["conductors"].toArray();
    // The rows are compared by position, so the counts must agree before the loop may index
    // d.Lines.
    ASSERT_EQ(rows.size(), qsizetype(d.Lines.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject r = rows[i].toObject();
        const TLine& l = d.Lines[size_t(i)];
        EXPECT_EQ(r["PhNo"].toInt(), l.PhNo);
        expectNear(r["Resis"], l.Resis.GetFloat(nullptr), "Resis");
        // The case holds the diameter where the model holds the radius: an Rout of 1.5 is read
        // back as 3.
        expectNear(r["diameter"], 2 * l.Rout.GetFloat(nullptr), "diameter");
        expectNear(r["Horiz"], l.Horiz.GetFloat(nullptr), "Horiz");
        expectNear(r["Vtow"], l.Vtow.GetFloat(nullptr), "Vtow");
        expectNear(r["Vmid"], l.Vmid.GetFloat(nullptr), "Vmid");
        if (!d.SkinEffect)
            expectNear(r["React"], l.React.GetFloat(nullptr), "React");
        if (d.AutoBundle) {
            EXPECT_EQ(r["NB"].toInt(), l.NB);
            expectNear(r["Separ"], l.Separ.GetFloat(nullptr), "Separ");
        }
    }
    // Resistivity and length are repeated on each frequency card, so all the cards of a JMarti
    // case are checked, not just the first.
    for (const QJsonValue& f : part["frequency_cards"].toArray()) {
        expectNear(f.toObject()["rho"], rho, "rho");
        expectNear(f.toObject()["length"], len, "length");
    }
}

// Compares with the model as it stands after the write. By then the cables are sorted, so
// positions in the file and in d.Cables match.
void checkCableFields(const QJsonObject& part, const TLCCData& d)
{
    const QJsonArray counts = part["NumCond"].toArray();
    const QJsonArray cables = part["cable_data"].toArray();
    ASSERT_EQ(counts.size(), qsizetype(d.Cables.size()));
    ASSERT_EQ(cables.size(), counts.size());
    EXPECT_EQ(part["misc"].toObject()["cables"].toInt(), d.CableCount());
    EXPECT_EQ(part["misc"].toObject()["system"].toInt(), d.LineCablePipe);
    for (qsizetype i = 0; i < cables.size(); ++i) {
        const TCable& k = d.Cables[size_t(i)];
        EXPECT_EQ(counts[i].toInt(), k.NumCond);
        const QJsonObject c = cables[i].toObject();
        expectNear(c["Rout"], k.Rout.GetFloat(nullptr), "cable Rout");
        const QJsonArray radii = c["radii"].toArray();
        const QJsonArray materials = c["materials"].toArray();
        ASSERT_EQ(radii.size(), k.NumCond);
        ASSERT_EQ(materials.size(), k.NumCond);
        for (int j = 0; j < k.NumCond; ++j) {
            // GetRin and GetRout count conductors from 1, while the Conductors array and the
            // reader's lists count from 0.
            expectNear(radii[j].toArray()[0], k.GetRin(j + 1, nullptr), "Rin");
            expectNear(radii[j].toArray()[1], k.GetRout(j + 1, nullptr), "Rout");
            const QJsonObject m = materials[j].toObject();
            expectNear(m["rho"], k.Conductors[size_t(j)].rho.GetFloat(nullptr), "rho");
            expectNear(m["muC"], k.Conductors[size_t(j)].muC.GetFloat(nullptr), "muC");
        }
    }
    if (d.LineCablePipe != 1) {
        const QJsonArray pos = part["positions"].toArray();
        ASSERT_EQ(pos.size(), qsizetype(d.Cables.size()));
        for (qsizetype i = 0; i < pos.size(); ++i) {
            expectNear(pos[i].toObject()["PosX"], d.Cables[size_t(i)].PosX.GetFloat(nullptr), "PosX");
            expectNear(pos[i].toObject()["PosY"], d.Cables[size_t(i)].PosY.GetFloat(nullptr), "PosY");
        }
    }
}

TEST(lcc_datacase, ReaderGivesBackTheFieldsOfGoldensAndSeededSections)
{
    testsupport::TempDir t;
    auto check = [&](LccCase& c, const QString& name) {
        const QByteArray bytes = c.write(tempDir(t), name);
        // Inside the lambda an assertion ends only this check, so the remaining goldens and seeded
        // sections still run.
        ASSERT_FALSE(bytes.isEmpty()) << name.toStdString() << c.ui.messages().join('|').toStdString();
        const QJsonObject o = readBack(tempDir(t) + "/" + name + ".dat");
        ASSERT_FALSE(o.isEmpty()) << name.toStdString();
        const TLCCData& d = c.d();
        EXPECT_EQ(o["model"].toInt(), d.ModelType) << name.toStdString();
        const QJsonObject part = o["part"].toObject();
        if (d.LineCablePipe == 1) {
            // Value 3 is the resistivity and value 1 the length, as the fixture's constructor
            // stored them.
            checkLineFields(part, d, c.lcc->GetDataValue(3), c.lcc->GetDataValue(1));
        } else {
            checkCableFields(part, d);
        }
        // Not every case has branch cards; where there are some, there must be one for each phase.
        if (part.contains("branches")) {
            EXPECT_EQ(part["branches"].toArray().size(), d.NumPhases);
        }
    };
    for (const GoldenCase& g : goldenCases()) {
        LccCase c(g.phases);
        g.build(c);
        check(c, QString::fromLatin1(g.name));
    }
    // Seeded sections with values that fit their fields exactly.
    std::mt19937 rng(20261215);
    // The fixed seed repeats the same sections on one toolchain. Another standard library may draw
    // different ones, since the standard does not fix the algorithm of uniform_int_distribution.
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int n = 0; n < 12; ++n) {
        const int phases = pick(1, 9);
        // Lengths are quarters from 0.25 to 100 and frequencies tens from 10 to 600, short enough
        // to be printed without rounding.
        LccCase c(phases, pick(1, 400) / 4.0, pick(1, 60) * 10, pick(1, 999));
        TLCCData& d = c.d();
        d.ModelType = uint8_t(pick(0, 1));
        if (n % 2 == 0) {
            d.Transposed = uint8_t(pick(0, 1));
            d.AutoBundle = pick(0, 1);
            // Adds a row for each phase and at most two more, which get phase number 0.
            for (int k = 1; k <= phases + pick(0, 2); ++k) {
                TLine& l = c.addRow(k <= phases ? k : 0, 0, pick(5, 300) / 100.0, pick(1, 999) / 1000.0,
                                    pick(-200, 200) / 10.0, pick(100, 500) / 10.0, pick(50, 300) / 10.0);
                l.NB = uint8_t(pick(1, 8));
                l.Separ = Num(pick(10, 90));
            }
        } else {
            for (int k = 0; k < phases; ++k) {
                const int nc = pick(1, 3);
                // Six radii are always passed, but only the first nc conductors count. The largest
                // radius, 0.03, stays below the smallest outer radius, 0.035.
                c.addCable(nc, {0, 0.01, 0.012, 0.02, 0.022, 0.03}, 0.035 + pick(0, 9) / 1000.0,
                           pick(-20, 20) / 10.0, pick(5, 30) / 10.0);
                c.d().Cables.back().Conductors[0].rho = Num(pick(10, 99) * 1e-9);
            }
            int sum = 0;
            for (const TCable& k : d.Cables)
                sum += k.NumCond;
            // Each cable has at least one conductor, so the sum is never below phases and the
            // count stays as drawn. Three cables of 2, 3 and 1 conductors with three phases leave
            // three extra conductors.
            d.SetNumPhases(std::min(sum, phases));
            c.lcc->NumPhases = uint8_t(d.NumPhases);
        }
        check(c, QStringLiteral("seed%1").arg(n));
    }
}

} // namespace
