/*
 * Checks the fixed-width field texts of the deck writer and the $PARAMETER block it builds from
 * them, without writing a whole deck. A field that holds a variable shows the name fitted to the
 * field's width, and the writer notes the pair in ParamList. The block is written from those
 * notes, so a test asks for its fields first and for the block afterwards. The fixture joins
 * variables, options, writer and an in-memory stream, and the expected cards are compared as text.
 * The last tests cover the precision switch kept for each stream, a failing write and the names of
 * temporary files.
 */
#include "deck/ZodFile.h"
#include "tests/model/CircuitFixture.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace deck_fields_test {

using namespace rz;
using rz::test::TestCircuit;

namespace {

// A circuit with Variables and a writer over them; streams into a buffer.
struct Deck {
    TestCircuit circuit;
    TZodOptions options;
    std::unique_ptr<TZodFile> zod;
    QBuffer buffer;
    // Refers to buffer and so is declared after it. The buffer is opened only in the constructor
    // body, which is early enough because nothing is written before that.
    TCardStream out{buffer};

    explicit Deck(const QString& variables, int numSim = 1)
    {
        circuit.vars.SetText(variables);
        circuit.vars.SetNumSim(numSim);
        circuit.vars.Evaluate(1, false, -1, -1);
        buffer.open(QIODevice::WriteOnly);
        make();
    }
    // Options are handed over in the writer's constructor, so a test that changes them calls
    // make() again. The new writer starts with an empty ParamList, while the buffer keeps what was
    // already written.
    void make() { zod = std::make_unique<TZodFile>(circuit.vars, options); }
    TRorazodComp* comp(std::initializer_list<const char*> items)
    {
        TRorazodComp* c = circuit.addComp();
        c->SetDataCount(static_cast<int>(items.size()));
        int n = 0;
        for (const char* t : items) {
            // Items count from 1, hence the increment before use. Variables are allowed in each
            // item, so that a text such as RLOAD can stand as a name.
            c->SetDataVarAllowed(++n, true, 0);
            c->SetDataText(n, QString::fromLatin1(t));
        }
        return c;
    }
    // Returns everything in the buffer, not just the block, so a test calls it once on a buffer
    // that is still empty.
    QString parameters()
    {
        zod->WriteParameters(out);
        return QString::fromLatin1(buffer.data());
    }
};

} // namespace

TEST(DeckFields, FieldTextsOfNumbersVariablesAndMissingItems)
{
    Deck d(QStringLiteral("RLOAD=10\nRESISTANCE1=2\n"));
    TRorazodComp* c = d.comp({"RLOAD", "RESISTANCE1", "0.5", "0"});
    // Each case gives width, z, item and expected text. Names are padded with underscores (RLOAD
    // in 8 columns is RLOAD___) or cut (RESISTANCE1 in 6 is RESIST). A zero is blank with z and
    // 0.0 without it. Items 0 and 5 lie outside the four that exist and give blanks, and a null
    // component gives FERROR.
    struct Case {
        const TRorazodComp* cmp;
        int w;
        bool z;
        int n;
        const char* text;
    } cases[] = {
        {c, 8, false, 1, "RLOAD___"}, {c, 6, false, 2, "RESIST"},   {c, 6, true, 3, "    .5"},
        {c, 6, true, 4, "      "},    {c, 6, false, 4, "   0.0"},   {c, 6, false, 5, "      "},
        {c, 6, false, 0, "      "},   {nullptr, 10, false, 1, "FERROR"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(d.zod->DataField(k.cmp, k.w, k.z, k.n), QLatin1String(k.text)) << k.w << " " << k.n;
    // Only the two variable fields left a note, keyed by field text; the numbers, blanks and
    // FERROR did not.
    ASSERT_EQ(d.zod->ParamList.size(), 2u);
    EXPECT_EQ(d.zod->ParamList.at(QStringLiteral("RLOAD___")), QStringLiteral("RLOAD"));
    EXPECT_EQ(d.zod->ParamList.at(QStringLiteral("RESIST")), QStringLiteral("RESISTANCE1"));

    // With the internal parser the same items are their values, and no
    // block is written.
    d.make();
    d.zod->aUseParser = true;
    EXPECT_EQ(d.zod->DataField(c, 8, false, 1), QStringLiteral("     10."));
    EXPECT_TRUE(d.zod->ParamList.empty());
    EXPECT_EQ(d.parameters(), QString());
}

TEST(DeckFields, ScaledFieldKeepsAVariableOnlyWithoutScaling)
{
    Deck d(QStringLiteral("RLOAD=10\n"));
    TRorazodComp* c = d.comp({"RLOAD", "1000", "0"});
    // Item 3 is 0 and counts as no scaling, so the name survives. Item 2 scales by 1000, which a
    // name cannot express, so the field holds the number 10 * 1000 = 1.E4.
    EXPECT_EQ(d.zod->ScaledDataField(c, 8, false, 3, 1), QStringLiteral("RLOAD___"));
    EXPECT_EQ(d.zod->ScaledDataField(c, 8, false, 2, 1), QStringLiteral("    1.E4"));
}

TEST(DeckFields, TwoVariablesGivingOneFieldTextStopTheDeck)
{
    Deck d(QStringLiteral("RESISTANCE1=1\nRESISTANCE2=2\n"));
    TRorazodComp* c = d.comp({"RESISTANCE1", "RESISTANCE2"});
    // Both names are cut to RESIST at width 6. The first use claims that text, and the second
    // would give one field two meanings, so it must throw and name both variables.
    EXPECT_EQ(d.zod->DataField(c, 6, false, 1), QStringLiteral("RESIST"));
    try {
        d.zod->DataField(c, 6, false, 2);
        FAIL() << "no error";
    } catch (const EDeckError& e) {
        EXPECT_NE(std::string(e.what()).find("RESISTANCE1 and RESISTANCE2"), std::string::npos) << e.what();
    }
}

TEST(DeckFields, NoBlockWithoutVariableFieldsEvenForSeveralRuns)
{
    Deck d(QStringLiteral("RLOAD=10\n"), 5);
    d.zod->DataField(d.comp({"3"}), 8, false, 1);
    EXPECT_EQ(d.parameters(), QString());
}

TEST(DeckFields, ParameterBlockOfAPlainVariable)
{
    Deck d(QStringLiteral("RLOAD=10\n"));
    d.zod->DataField(d.comp({"RLOAD"}), 8, false, 1);
    const QString block = d.parameters();
    EXPECT_TRUE(block.startsWith(QStringLiteral("$PARAMETER\r\nRLOAD =10"))) << block.toStdString();
    EXPECT_TRUE(block.endsWith(QStringLiteral(" $$\r\nRLOAD___=RLOAD\r\nBLANK $PARAMETER\r\n"))) << block.toStdString();

    Deck unsorted(QStringLiteral("RLOAD=10\n"));
    // The option has to be set before make() to reach the writer. An unsorted deck puts a /REQUEST
    // card ahead of the block.
    unsorted.options.SortByCard = false;
    unsorted.make();
    unsorted.zod->DataField(unsorted.comp({"RLOAD"}), 8, false, 1);
    EXPECT_TRUE(unsorted.parameters().startsWith(QStringLiteral("/REQUEST\r\n$PARAMETER\r\n")));
}

TEST(DeckFields, IndexOffAboveSixtyLines)
{
    for (int count : {60, 61}) {
        QString text;
        for (int i = 1; i <= count; ++i)
            text += QStringLiteral("V%1=%1\n").arg(i);
        Deck d(text);
        d.zod->DataField(d.comp({"V1"}), 6, false, 1);
        // All variables count, although only V1 is used in a field; the closing line V1____=V1 is
        // not part of the count. From 61 lines on, the opening card carries the count and its
        // double, 122.
        EXPECT_EQ(d.zod->CountParameterLines(), count);
        const QString first = d.parameters().section(QStringLiteral("\r\n"), 0, 0);
        EXPECT_EQ(first, count == 60 ? QStringLiteral("$PARAMETER") : QStringLiteral("$PARAMETER   INDOFF=61  KONST=122"));
    }
}

TEST(DeckFields, ValueListsAsSumLinesAndSelect)
{
    Deck d(QStringLiteral("A=@[1 2 3]\nB=@[4,5]\n"), 3);
    d.zod->DataField(d.comp({"A"}), 6, false, 1);
    // The count allows 5 lines for each list, 10 in all. The lists below take 7 of them, 4 for A
    // and 3 for B.
    EXPECT_EQ(d.zod->CountParameterLines(), 2 * (2 + 1 + 2));
    const QString block = d.parameters();
    // Each F line holds up to two terms and the P line adds them up. The last value of a list uses
    // GE instead of EQ, so it also holds for later runs: B has two values for three runs and stays
    // at 5 from run 2.
    EXPECT_EQ(block.toStdString(), "/REQUEST\r\n"
                                   "POCKET CALCULATOR VARIES PARAMETERS            30\r\n"
                                   "$PARAMETER\r\n"
                                   "F01001=(KNT.EQ.1.)*1.+(KNT.EQ.2.)*2. $$\r\n"
                                   "F01002=(KNT.GE.3.)*3. $$\r\n"
                                   "P01001=F01001+F01002 $$\r\n"
                                   "A=P01001 $$\r\n"
                                   "F02001=(KNT.EQ.1.)*4.+(KNT.GE.2.)*5. $$\r\n"
                                   "P02001=F02001 $$\r\n"
                                   "B=P02001 $$\r\n"
                                   "A_____=A\r\n"
                                   "BLANK $PARAMETER\r\n");

    Deck s(QStringLiteral("A=@[1 2 3 4 5 6 7 8 9]\n"), 9);
    s.options.SelectAvail = true;
    s.make();
    s.zod->DataField(s.comp({"A"}), 6, false, 1);
    const QStringList lines = s.parameters().split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[3], QStringLiteral("A= SELECT ( KNT ) $$"));
    // Eight values of 10 columns fill an 80-column card, so the ninth value starts the next one.
    EXPECT_EQ(lines[4].size(), 80);
    EXPECT_EQ(lines[5], QStringLiteral("        9."));
}

TEST(DeckFields, SweepLaws)
{
    // With nine runs KNT-1 goes from 0 to 8. @LIN 1 9 therefore steps by (9-1)/8 = 1, and @EXP 0
    // 255 2 scales by 255/(2**8-1) = 1. Base 1 would make that divisor zero, so it becomes the
    // linear law. @LIN without an end and @LOG from 0 define no sweep and give no line.
    struct Case {
        const char* expression;
        const char* line; // empty: no line
    } cases[] = {
        {"@LIN 1 9", "X=1.*(KNT-1.)+1. $$"},
        {"@LIN 1", ""},
        {"@LOG 1 100", "X =1.*100.**((KNT -1.)/8.) $$"},
        {"@LOG 0 100", ""},
        {"@POW 1 9 2", "X =8.*((KNT -1.)/8.)**2.+1. $$"},
        {"@EXP 1 9 1", "X=1.*(KNT-1.)+1. $$"},
        {"@EXP 0 255 2", "X =1.*(2.**(KNT -1.)-1.)+0.0 $$"},
    };
    for (const Case& k : cases) {
        Deck d(QStringLiteral("X=") + QLatin1String(k.expression) + u'\n', 9);
        d.zod->DataField(d.comp({"X"}), 6, false, 1);
        const QStringList lines = d.parameters().split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[3], *k.line ? QString::fromLatin1(k.line) : QStringLiteral("X_____=X")) << k.expression;
    }
}

TEST(DeckFields, ValueFileErrorsNameFileAndLine)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.path() / "vals.txt", "1 2\n3\n");
    Deck d(QStringLiteral("A=@FILE vals.txt 2\n"), 2);
    d.options.ResultDir = QString::fromStdString(dir.path().string()) + u'/';
    d.make();
    // Asking for the field must not fail yet: the call stands outside the try, and the error is
    // expected only when the block is written.
    d.zod->DataField(d.comp({"A"}), 6, false, 1);
    try {
        d.parameters();
        FAIL() << "no error";
    } catch (const EDeckError& e) {
        EXPECT_NE(std::string(e.what()).find("Line 2 of"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("vals.txt has no column 2"), std::string::npos) << e.what();
    }
}

TEST(DeckFields, VintagePerStream)
{
    Deck d(QString{});
    TRorazodComp* high = d.comp({});
    high->HighRes = true;
    TRorazodComp* offered = d.comp({});
    offered->HighPrecision = true;
    QBuffer other;
    other.open(QIODevice::WriteOnly);
    TCardStream second(other);
    // The repeated call adds nothing, because the stream is already in high precision. The offered
    // component writes nothing to the second stream, which was never switched, but switches the
    // first one back.
    d.zod->SetVintage(high, d.out);
    d.zod->SetVintage(high, d.out);
    d.zod->SetVintage(offered, second);
    d.zod->SetVintage(offered, d.out);
    EXPECT_EQ(d.buffer.data(), QByteArray("$VINTAGE,1\r\n$VINTAGE,0\r\n"));
    EXPECT_TRUE(other.data().isEmpty());

    // HighPrecision alone only makes a component eligible; it takes effect once this option is on.
    d.options.HighResolution = true;
    d.make();
    d.zod->SetVintage(offered, second);
    EXPECT_EQ(other.data(), QByteArray("$VINTAGE,1\r\n"));
}

TEST(DeckFields, FailedWriteFailsTheDeck)
{
    QBuffer closed;
    // The buffer was never opened, so the write fails, and WriteLine must report that by throwing.
    TCardStream out(closed);
    EXPECT_THROW(out.WriteLine(QStringLiteral("C")), EDeckError);
}

TEST(DeckFields, TemporaryNamesAreFreshAndOwnerOnly)
{
    const QString a = MakeTempFileName(QStringLiteral("Zod"));
    const QString b = MakeTempFileName(QStringLiteral("Zod"));
    EXPECT_NE(a, b);
    const QFileInfo info(a);
    // The call creates the file and does not just invent a name, so the caller has to remove it,
    // as the end of this test does.
    EXPECT_TRUE(info.exists());
    EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("Zod")));
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    QFile::remove(a);
    QFile::remove(b);
}

}  // namespace deck_fields_test
