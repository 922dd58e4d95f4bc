// Punch files into library files: the kinds recognised, library goldens of
// hand-written punches, the placeholders of a PI cascade, the argument list
// wrapping, the questions of the conversion, and the averaging of a PI
// punch's matrices for transposed lines. RZ_UPDATE_GOLDEN=1 writes the
// goldens anew.
#include "linecable/engine/Punch.h"

#include "services/BoundedFile.h"
#include "services/CardFields.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

using namespace rz;

namespace {

// A branch card: code in columns 1-2, names in 3-8 and 9-14, then `rest`.
QByteArray card(int code, const char* in, const char* out, const QByteArray& rest = {})
{
    // The padding never cuts, so a name longer than six characters would shift the columns behind
    // it. Code 1 becomes " 1", while -1 fills both columns.
    return QByteArray::number(code).rightJustified(2, ' ') + QByteArray(in).leftJustified(6, ' ') +
           QByteArray(out).leftJustified(6, ' ') + rest;
}

// Columns 15 onwards of a card with a length in columns 45-50.
QByteArray withLength(const char* length, const QByteArray& tail = {})
{
    // The 30 blanks are columns 15 to 44, since card() has already filled the first 14.
    return QByteArray(30, ' ') + QByteArray(length).rightJustified(6, ' ') + tail;
}

// Row i takes its code from i and its names from the i-th letter, so letters must hold at least n
// characters. The default reaches 11 rows, which is what pi11 uses.
QByteArray piRows(int n, bool high, const char* letters = "ABCDEFGHIJK")
{
    QByteArray t;
    for (int i = 1; i <= n; ++i) {
        const QByteArray in = QByteArray("IN___") + letters[i - 1], out = QByteArray("OUT__") + letters[i - 1];
        t += card(i, in.constData(), out.constData(), "  1.25  3.5  0.02") + "\r\n";
        // Without high precision three elements share a line: rows 1 to 3 take one line, row 4
        // takes two, and row 11 takes (11 + 2) / 3 = 4. With high precision row 3 alone takes
        // three lines.
        const int rows = high ? i : (i + 2) / 3;
        // Starts at 1 because the card above is already the first line of the row.
        for (int r = 1; r < rows; ++r)
            t += "                0.5  1.5  0.01\r\n";
    }
    return t;
}

// A punch text with the kind, phase count and section count that reading it must give. The name
// also names the temporary files and the golden.
struct PunchCase {
    const char* name;
    QByteArray text;
    int kind;
    int phases;
    int sections;
};

// RecordsLinesAndPlaceholders picks cases by index (0, 1, 2, 3 and 8), so new cases belong at the
// end of the list.
const std::vector<PunchCase>& punchCases()
{
    static const std::vector<PunchCase> cases = [] {
        std::vector<PunchCase> c;
        c.push_back({"pi3", "C a PI punch\r\nC   with two comment lines\r\n" + piRows(3, false), pkPI, 3, 1});
        c.push_back({"pi3_vintage", "$VINTAGE,1\r\n" + piRows(3, true) + "$VINTAGE,0\r\n", pkPI, 3, 1});
        // The second section starts again at code 1 with other names. The six rows must be read as
        // 3 phases in 2 sections, not as 6 phases.
        c.push_back({"pi3_cascade", piRows(3, false) + "C second section\r\n" + piRows(3, false, "XYZ"), pkPI, 3, 2});
        // The comment line between the second and third card checks that it neither ends the punch
        // nor shifts the record numbers.
        c.push_back({"clarke3",
                     card(-1, "IN___A", "OUT__A", withLength("12.5", "   1")) + "\r\n" +
                         card(-2, "IN___B", "OUT__B", withLength("12.5")) + "\r\nC mode 3\r\n" +
                         card(-3, "IN___C", "OUT__C", withLength("12.5")) + "\r\n" + "  0.5774 0.8165 0.0\r\n",
                     pkClarke, 3, 1});
        c.push_back({"kclee2",
                     card(-1, "IN___A", "OUT__A", withLength("-7.25", "     2")) + "\r\n" +
                         card(-2, "IN___B", "OUT__B", withLength("7.25")) + "\r\n  0.7071 0.7071\r\n",
                     pkKCLee, 2, 1});
        // The lines after each count hold letters instead of numbers, and the conversion is still
        // expected to succeed.
        c.push_back({"jmarti2",
                     card(-1, "IN___A", "OUT__A", withLength("33.", "  -2")) + "\r\n       3\r\n a\r\n b\r\n" +
                         "       1\r\n c\r\n d\r\n" + card(-2, "IN___B", "OUT__B", withLength("33.", "  -2")) +
                         "\r\n       2\r\n e\r\n f\r\n       2\r\n g\r\n h\r\n   0.7\r\n",
                     pkJMarti, 2, 1});
        c.push_back({"semlyen2",
                     card(-1, "IN___A", "OUT__A", QByteArray(54, ' ') + "  2  2   2") + "\r\n 1\r\n 2\r\n 3\r\n 4\r\n" +
                         card(-2, "IN___B", "OUT__B", QByteArray(54, ' ') + "  2  2") + "\r\n",
                     pkSemlyen, 2, 1});
        c.push_back({"rl3",
                     card(51, "IN___A", "OUT__A", "  0.5 12.0") + "\r\n" + card(52, "IN___B", "OUT__B", "  0.1 4.0") +
                         "\r\n" + card(53, "IN___C", "OUT__C", "  0.1 4.0") + "\r\n",
                     pkRL, 3, 1});
        c.push_back({"pi11", piRows(11, false), pkPI, 11, 1});
        return c;
    }();
    return cases;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. The file is closed
// when f goes out of scope, so the bytes are on disk before the caller uses the path.
QString writeTemp(const testsupport::TempDir& t, const QString& name, const QByteArray& bytes)
{
    const QString path = QString::fromStdString((t.path() / name.toStdString()).string());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(lcc_punch, KindsAndLibraryGoldens)
{
    // The variable only has to exist; its value is not looked at. In such a run the golden is
    // written just before it is compared, so the comparison then proves nothing about the library
    // text.
    const bool update = std::getenv("RZ_UPDATE_GOLDEN") != nullptr;
    testsupport::TempDir t;
    for (const PunchCase& p : punchCases()) {
        ScriptedUiServices ui;
        const QString pch = writeTemp(t, QString::fromLatin1(p.name) + ".pch", p.text);
        // Gives the path of a library file and then removes the file, so the conversion finds none
        // in its place.
        QString lib = writeTemp(t, QString::fromLatin1(p.name) + ".lib", {});
        QFile::remove(lib);
        int phases = 0, kind = -1;
        double length = 0;
        bool lengthParam = false;
        ASSERT_TRUE(PunchToLibrary(ui, pch, lib, phases, false, length, lengthParam, kind)) << p.name;
        EXPECT_EQ(kind, p.kind) << p.name;
        EXPECT_EQ(phases, p.phases) << p.name;
        // A length on the card is not enough to make it a parameter: jmarti2 has 33. in the same
        // columns and must still give false.
        EXPECT_EQ(lengthParam, kind == pkClarke || kind == pkKCLee) << p.name;
        const QByteArray bytes = readAll(lib);
        const auto golden = testsupport::sourceDir() / "tests/linecable/engine/golden" / (std::string(p.name) + ".lib");
        if (update)
            testsupport::writeFile(golden, bytes.toStdString());
        EXPECT_EQ(bytes.toStdString(), testsupport::readFile(golden)) << p.name;
        // No comment reaches the library file.
        EXPECT_FALSE(bytes.contains("\nC ")) << p.name;
        int sections = 0;
        DiagType modes;
        // PunchToLibrary does not hand back the number of sections, so the text is read a second
        // time for it.
        ASSERT_TRUE(ReadPunchText(p.text, phases, sections, modes, length, lengthParam, kind));
        EXPECT_EQ(sections, p.sections) << p.name;
    }
}

TEST(lcc_punch, RecordsLinesAndPlaceholders)
{
    int phases = 0, sections = 0, kind = 0;
    double length = 0;
    bool lengthParam = false;
    // Every reading below reuses these variables, and LibraryText takes what the reading before it
    // left in them. Each pair of calls has to stay together and in order.
    DiagType modes;
    // Comments do not count; rows take (i + 2) div 3 lines, or i lines in
    // high precision.
    ASSERT_TRUE(ReadPunchText(punchCases()[0].text, phases, sections, modes, length, lengthParam, kind));
    EXPECT_EQ(modes[1].LineNo, 1);
    EXPECT_EQ(modes[2].LineNo, 2);
    EXPECT_EQ(modes[3].LineNo, 3);
    ASSERT_TRUE(ReadPunchText(punchCases()[1].text, phases, sections, modes, length, lengthParam, kind));
    // The $VINTAGE line counts as record 1, so the first row is at 2. Row 2 starts at 3 and fills
    // two lines in high precision, which puts row 3 at 5.
    EXPECT_EQ(modes[1].LineNo, 2);
    EXPECT_EQ(modes[2].LineNo, 3);
    EXPECT_EQ(modes[3].LineNo, 5);
    EXPECT_TRUE(modes[3].HighPr);
    // The cascade: DUM names between the sections, the last ending at OUT001.
    ASSERT_TRUE(ReadPunchText(punchCases()[2].text, phases, sections, modes, length, lengthParam, kind));
    // The six rows leave five elements. Elements 1 to 3 are the first section, and element 4
    // already runs from DUM101 to OUT001.
    ASSERT_EQ(modes.size(), 5u);
    EXPECT_EQ(modes[1].NameIn, "IN_001");
    EXPECT_EQ(modes[1].NameOut, "DUM101");
    EXPECT_EQ(modes[3].NameOut, "DUM103");
    EXPECT_EQ(modes[4].NameIn, "DUM101");
    EXPECT_EQ(modes[4].NameOut, "OUT001");
    const QByteArray lib = LibraryText(punchCases()[2].text, phases, modes, lengthParam, kind, sections);
    EXPECT_TRUE(lib.contains("\r\nDUM, DUM1_A, DUM1_B, DUM1_C\r\n")) << lib.toStdString();
    // The Clarke punch: three KARD fields a mode, the length as a parameter.
    ASSERT_TRUE(ReadPunchText(punchCases()[3].text, phases, sections, modes, length, lengthParam, kind));
    EXPECT_EQ(length, 12.5);
    const QByteArray clarke = LibraryText(punchCases()[3].text, phases, modes, lengthParam, kind, sections);
    // KARG gives positions in the ARG list: 1 to 3 are the IN names, 4 to 6 the OUT names and 7
    // the length. Mode 2 therefore has 2, 5 and 7. KARD is one more than the card's record in the
    // punch, so the third card gives 4, its comment line not being counted.
    EXPECT_TRUE(clarke.startsWith("KARD  2  2  2  3  3  3  4  4  4\r\nKARG  1  4  7  2  5  7  3  6  7\r\n"))
        << clarke.toStdString();
    EXPECT_TRUE(clarke.contains("length")) << clarke.toStdString();
    EXPECT_TRUE(clarke.endsWith("ARG, IN_001, IN_002, IN_003, OUT001, OUT002, OUT003, length\r\nNUM, length\r\n"));
    // Eleven phases: nine entries, then a second ARG line.
    ASSERT_TRUE(ReadPunchText(punchCases()[8].text, phases, sections, modes, length, lengthParam, kind));
    const QByteArray pi11 = LibraryText(punchCases()[8].text, phases, modes, lengthParam, kind, sections);
    EXPECT_TRUE(pi11.contains("\r\nARG, IN_001, IN_002, IN_003, IN_004, IN_005, IN_006, IN_007, IN_008, IN_009\r\n"
                              "ARG, IN_010, IN_011, OUT001"))
        << pi11.toStdString();
    // Not recognised: "-1" alone, an unknown code, an empty text.
    for (const QByteArray& text : {QByteArray("-1\r\n"), QByteArray(" 7IN___AOUT__A\r\n"), QByteArray("C only\r\n")})
        EXPECT_FALSE(ReadPunchText(text, phases, sections, modes, length, lengthParam, kind)) << text.toStdString();
}

TEST(lcc_punch, QuestionsOfTheConversion)
{
    testsupport::TempDir t;
    const QString pch = writeTemp(t, "m.pch", punchCases()[0].text);
    // The old content is the marker that shows whether a conversion touched this file.
    const QString lib = writeTemp(t, "m.lib", "old");
    int phases = 0, kind = 0;
    double length = 0;
    bool lengthParam = false;
    {
        // Cancel at the first box: nothing written.
        ScriptedUiServices ui;
        ui.queueResult(ModalResult::Cancel);
        QString name = lib;
        EXPECT_FALSE(PunchToLibrary(ui, pch, name, phases, true, length, lengthParam, kind));
        EXPECT_EQ(readAll(lib), "old");
        EXPECT_TRUE(ui.messages().first().contains("File type: PI")) << ui.messages().join('|').toStdString();
    }
    {
        // The file exists: No asks for another name, which gets ".lib".
        ScriptedUiServices ui;
        // The answers are queued in the order of the boxes: OK to the conversion, then No to
        // overwriting.
        ui.queueResult(ModalResult::OK);
        ui.queueResult(ModalResult::No);
        ui.queueFileName(QString::fromStdString((t.path() / "other").string()));
        // The call changes the name it is given, so it gets a copy and lib still points at the old
        // file.
        QString name = lib;
        EXPECT_TRUE(PunchToLibrary(ui, pch, name, phases, true, length, lengthParam, kind));
        EXPECT_EQ(QFileInfo(name).fileName(), "other.lib");
        EXPECT_EQ(readAll(lib), "old");
        EXPECT_TRUE(readAll(name).startsWith("KARD"));
        EXPECT_TRUE(ui.messages().last().contains("Library data successfully written to"));
    }
    {
        // Unknown: taken as ULM data with its phase count, or refused.
        const QString ulm = writeTemp(t, "u.pch", "  4\r\nsome numbers\r\n");
        ScriptedUiServices ui;
        ui.queueResult(ModalResult::Yes);
        QString name = lib;
        EXPECT_TRUE(PunchToLibrary(ui, ulm, name, phases, true, length, lengthParam, kind));
        EXPECT_EQ(kind, pkULM);
        // The count comes from the first line of the text, "  4".
        EXPECT_EQ(phases, 4);
        const QString bad = writeTemp(t, "b.pch", "x\r\n");
        // Yes alone does not make it ULM data: the text "x" holds no phase count, so the
        // conversion still fails.
        ui.queueResult(ModalResult::Yes);
        EXPECT_FALSE(PunchToLibrary(ui, bad, name, phases, true, length, lengthParam, kind));
        EXPECT_TRUE(ui.messages().last().contains("Unknown punch file format!"));
    }
    {
        ScriptedUiServices ui;
        QString name = lib;
        EXPECT_FALSE(PunchToLibrary(ui, pch + ".missing", name, phases, false, length, lengthParam, kind));
        EXPECT_TRUE(ui.messages().last().contains("Invalid punch file or file not found!"));
    }
}

TEST(lcc_punch, APunchFileOverTheLimitIsRefusedUnread)
{
    testsupport::TempDir t;
    const QString pch = writeTemp(t, "huge.pch", punchCases()[0].text);
    // Sparse: a valid punch's start, then far more than any model holds.
    std::filesystem::resize_file(pch.toStdString(), kMaxPunchFileBytes + 1);
    const QString lib = writeTemp(t, "m.lib", "old");
    ScriptedUiServices ui;
    QString name = lib;
    int phases = 0, kind = 0;
    double length = 0;
    bool lengthParam = false;
    // No question of taking it for ULM data: the one box names file and limit.
    EXPECT_FALSE(PunchToLibrary(ui, pch, name, phases, true, length, lengthParam, kind));
    // Stops here if the count is wrong, since the next check indexes the first message.
    ASSERT_EQ(ui.messages().size(), 1) << ui.messages().join('|').toStdString();
    EXPECT_TRUE(ui.messages()[0].contains(pch + ": larger than the 64 MiB a punch file can hold"))
        << ui.messages()[0].toStdString();
    EXPECT_EQ(readAll(lib), "old");
}

// ---------------------------------------------------------------- re-blocking

// A 6-phase PI text in one element a line: row r holds r lines.
QByteArray sixPhaseText(std::map<std::pair<int, int>, std::array<double, 3>>& values)
{
    QByteArray t = "C header\r\n";
    for (int r = 1; r <= 6; ++r)
        for (int k = 1; k <= r; ++k) {
            // Element (5, 2) gets 52, 2 and 5, and the diagonal element (5, 5) gets 55, 105 and
            // 12.5. The first number differs for every element, so an element put in the wrong
            // mean shows up.
            const std::array<double, 3> v = {r * 10.0 + k, r == k ? 100.0 + r : 1.0 * k, 0.5 * r * k};
            values[{r, k}] = v;
            // Only the first line of a row carries the code; the others have blanks there.
            QByteArray head = k == 1 ? QByteArray::number(r).rightJustified(2, ' ') : QByteArray("  ");
            head += "NAMEINNAMEOU";
            // The three numbers start at column 27 and are 16 wide, up to column 74. parsed() cuts
            // at the same columns.
            head = head.leftJustified(26, ' ');
            for (double x : v)
                head += FormatCardReal(16, false, false, x).toLatin1();
            t += head + "\r\n";
        }
    return t + "C end\r\n";
}

// Finds an element's place by counting data lines alone, without looking at the codes. A lost or
// extra line would shift every element after it.
std::map<std::pair<int, int>, std::array<double, 3>> parsed(const QByteArray& text)
{
    std::map<std::pair<int, int>, std::array<double, 3>> out;
    int r = 1, k = 1;
    for (QByteArray l : text.split('\n')) {
        if (l.endsWith('\r'))
            l.chop(1);
        if (l.trimmed().isEmpty() || l.startsWith('C'))
            continue;
        // Pads short lines so that all three fields exist; a blank field reads as 0.
        l = l.leftJustified(74, ' ');
        out[{r, k}] = {l.mid(26, 16).trimmed().toDouble(), l.mid(42, 16).trimmed().toDouble(),
                       l.mid(58, 16).trimmed().toDouble()};
        // Past the diagonal the next row begins: after (2, 2) comes (3, 1).
        if (++k > r) {
            ++r;
            k = 1;
        }
    }
    return out;
}

TEST(lcc_punch, ReblockAgainstTheMeans)
{
    std::map<std::pair<int, int>, std::array<double, 3>> v;
    const QByteArray text = sixPhaseText(v);
    // The mean of number f over the elements the condition accepts, called with row and column. A
    // condition that accepts none would give 0 / 0, not a number, and the comparison would fail.
    auto mean = [&v](int f, const std::function<bool(int, int)>& in) {
        double s = 0;
        int n = 0;
        for (const auto& [rk, x] : v)
            if (in(rk.first, rk.second)) {
                s += x[size_t(f)];
                ++n;
            }
        return s / n;
    };
    // Phases 1 to 3 are group 0 and phases 4 to 6 are group 1.
    auto group = [](int i) { return (i - 1) / 3; };
    QByteArray out;
    ReblockPiPunch(text, true, 6, out);
    auto got = parsed(out);
    // The lower triangle of six phases has 6 * 7 / 2 = 21 elements.
    ASSERT_EQ(got.size(), 21u);
    for (int f = 0; f < 3; ++f)
        for (const auto& [rk, x] : got) {
            const auto [r, k] = rk;
            // With the flag true there are separate means for each group's diagonal, each group's
            // mutual elements and the block between the groups. For the first number, (1, 1)
            // becomes (11 + 22 + 33) / 3 = 22, (5, 4) becomes (54 + 64 + 65) / 3 = 61, and each of
            // the nine elements between the groups becomes 52.
            double want = 0;
            if (r == k)
                want = mean(f, [&](int a, int b) { return a == b && group(a) == group(r); });
            else if (group(r) == group(k))
                want = mean(f, [&](int a, int b) { return a != b && group(a) == group(r) && group(b) == group(r); });
            else
                want = mean(f, [&](int a, int b) { return group(a) == 1 && group(b) == 0; });
            // The tolerance grows with values above 1 and stays at 1e-9 below that, since the
            // means have been through card text.
            EXPECT_NEAR(x[size_t(f)], want, 1e-9 * std::max(1.0, std::abs(want))) << r << "," << k << " f" << f;
        }
    EXPECT_TRUE(out.startsWith("C header\r\n"));
    ReblockPiPunch(text, false, 6, out);
    got = parsed(out);
    for (int f = 0; f < 3; ++f)
        for (const auto& [rk, x] : got) {
            // With the flag false the groups play no part: one mean for the whole diagonal and one
            // for all the rest. For the first number these are 38.5 and 735 / 15 = 49.
            const double want = rk.first == rk.second ? mean(f, [](int a, int b) { return a == b; })
                                                      : mean(f, [](int a, int b) { return a != b; });
            EXPECT_NEAR(x[size_t(f)], want, 1e-9 * std::max(1.0, std::abs(want)));
        }
    // No line with code 1: unchanged.
    const QByteArray none = "C nothing\r\n 2xx\r\n";
    // out still holds the result of the call before, so the comparison also shows that it is
    // replaced and not added to.
    ReblockPiPunch(none, true, 3, out);
    EXPECT_EQ(out, none);
}

} // namespace
