/*
 * Checks the input of a verification, writes engine cases that excite a line or cable model
 * circuit by circuit, and runs them. VerifyLccModel leads from the dialog to the report. The
 * writers take kind, frequencies and circuits from the TVerify record that
 * TVerifyDataChecks::Check fills, and use its circuit counters as scratch, set to 0 before each
 * use. Kind 1 puts relabelled copies of the model in one case at the power frequency; kind 0
 * writes a frequency scan and three source files. Node names of six characters tie copies, sources
 * and outputs together, so they must be spelled alike in each.
 */
#include "linecable/engine/VerifyCases.h"

#include "linecable/engine/LccEngine.h"
#include "linecable/engine/LccModelMaking.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "linecable/model/LCCComponent.h"
#include "model/ExprHelpers.h"
#include "model/ProjectHeader.h"
#include "process/EngineCommand.h"
#include "process/EngineEnding.h"
#include "process/OutsideProgram.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

namespace rz {

namespace {

// Cards are read by column, so each character must be one byte; in UTF-8 an accented letter would
// take two and shift the rest of its card.
QByteArray toBytes(const QString& s)
{
    return QByteArray::fromStdString(
        common::utf16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()))));
}

// A case under construction: whole CR LF lines.
class CaseText {
public:
    CaseText& operator<<(const QString& line)
    {
        bytes += toBytes(line) + "\r\n";
        return *this;
    }
    // Open to the writers, which append here what already has its line ends or is put together
    // piece by piece.
    QByteArray bytes;
};

QString num(int w, double x) { return FormatCardReal(uint8_t(w), false, false, x); }
// n must fit in w columns: rightJustified pads but does not cut, and a longer number would move
// the fields after it.
QString integer(int w, long long n) { return QString::number(n).rightJustified(w); }
QString two(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }
// Hexadecimal keeps a phase number in two characters and a node name in six: phase 26 of test "O"
// on circuit 1 is "PO011A".
QString hex2(int n) { return QString::number(n, 16).toUpper().rightJustified(2, QLatin1Char('0')); }
QString three(int n) { return QString::number(n).rightJustified(3, QLatin1Char('0')); }
QString withDelimiter(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A card with "1" in the given columns (from 1), blanks elsewhere.
QString onesAt(std::initializer_list<int> cols)
{
    // The card ends at its highest column, whatever the order of the list.
    int last = 0;
    for (int c : cols)
        last = std::max(last, c);
    QString s(last, QLatin1Char(' '));
    for (int c : cols)
        s[c - 1] = QLatin1Char('1');
    return s;
}

// A source card after its name and type field: amplitude, frequency, angle,
// 20 blanks and the start time −1.
QString sourceTail(double amplitude, double freq, double angle)
{
    // Adding 0.0 turns a negative zero into plain zero: the first phase's angle, -360 / 3 * 0, is
    // -0.0 and could print with a sign. The five fields take 50 columns; callers that write the
    // amplitude themselves drop the first 10 with mid(10).
    return num(10, amplitude) + num(10, freq) + num(10, angle + 0.0) + QString(20, QLatin1Char(' ')) +
           QStringLiteral("      -1.0");
}

// Model text lines ending in CR LF, as the case takes them.
QByteArray crlfLines(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    // A text ending in a line feed splits into one empty piece too many, which would become a
    // blank card in the case.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QByteArray out;
    for (QByteArray& l : lines) {
        // A line that came with CR LF must not end up with two carriage returns.
        if (l.endsWith('\r'))
            l.chop(1);
        out += l + "\r\n";
    }
    return out;
}

// Writes bytes whole into fileName; false when it cannot be made.
bool writeWhole(const QString& fileName, const QByteArray& bytes)
{
    try {
        common::AtomicFileWriter out{std::filesystem::path(fileName.toStdString())};
        out.write(bytes.constData(), size_t(bytes.size()));
        out.commit();
        return true;
    } catch (const std::exception&) {
        // Failing to open, write or commit all end here; the caller chooses the message.
        return false;
    }
}

// A card naming a file of the case folder F: the full path, or the name
// alone (the engine works in F) when F holds a blank or the card would pass
// column 80.
QString fileCard(const QString& word, const QString& folder, const QString& name)
{
    // With "$INSERT, " (9 characters) and "xVerifyf0.pch" (13), a folder of up to 58 characters
    // still goes on the card in full.
    const QString full = word + folder + name;
    if (folder.contains(QLatin1Char(' ')) || full.size() > 80)
        return word + name;
    return full;
}

} // namespace

// ---- dialog checks ----

bool TVerifyDataChecks::ViewOld(const TVerifyDataInput& in)
{
    // Each kind has its own choice of viewing old results; one set for the other kind is ignored.
    return in.Kind == 0 ? in.ViewOldLMFS : in.Kind == 1 && in.ViewOldPFC;
}

// Gives -1 for a cell that is empty, no whole number or out of range. 0 is a valid answer: a phase
// that belongs to no circuit.
int TVerifyDataChecks::CircuitOfCell(const QString& cell)
{
    bool ok = false;
    const int c = cell.trimmed().toInt(&ok, 10);
    return ok && c >= 0 && c <= 99 ? c : -1;
}

// Stops at the first fault and names the field, and for the grid the row, to go back to. Values
// are stored in v as they pass, so after a refusal the earlier ones are already new.
TVerifyCheck TVerifyDataChecks::Check(const TVerifyDataInput& in, TVerify& v)
{
    auto fail = [](const QString& msg, TVerifyField f, int row = 0) {
        TVerifyCheck r;
        r.Ok = false;
        r.Message = msg;
        r.Field = f;
        r.Row = row;
        return r;
    };
    // Set before the early return, so that v has the kind also when old results are viewed; the
    // other fields are then left alone.
    v.Kind = uint8_t(in.Kind);
    if (ViewOld(in))
        return {};
    // No card field carries a number beyond 1E+100, and the window's
    // charging powers (the voltage squared) would be no numbers.
    constexpr double kLargest = 1e100;
    const auto beyond = [&fail](const char* name, TVerifyField f) {
        return fail(QStringLiteral("\"%1\" must be below 1E+100!").arg(QLatin1String(name)), f);
    };
    double x = 0;
    if (in.Kind == 0) {
        if (!TryEvaluate(in.MinFreq, x))
            return fail(QStringLiteral("Illegal \"Min freq\" value!"), TVerifyField::MinFreq);
        // Written as a negated comparison so that a value that is no number fails as well.
        if (!(x > 0))
            return fail(QStringLiteral("\"Min freq\" must be greater than zero!"), TVerifyField::MinFreq);
        if (x >= kLargest)
            return beyond("Min freq", TVerifyField::MinFreq);
        v.MinFreq = x;
        if (!TryEvaluate(in.MaxFreq, x))
            return fail(QStringLiteral("Illegal \"Max freq\" value!"), TVerifyField::MaxFreq);
        // Compared with the value just stored, which is why the lower frequency is settled first.
        if (!(x > v.MinFreq))
            return fail(QStringLiteral("\"Max freq\" must be greater than \"Min freq\"!"), TVerifyField::MaxFreq);
        if (x >= kLargest)
            return beyond("Max freq", TVerifyField::MaxFreq);
        v.MaxFreq = x;
        bool ok = false;
        // A plain whole number, unlike the frequencies, which may be expressions: "2*5" is refused
        // here.
        const int pts = in.PtsDec.trimmed().toInt(&ok);
        if (!ok)
            return fail(QStringLiteral("Illegal \"Points/Dec\" value!"), TVerifyField::PtsDec);
        if (pts <= 0)
            return fail(QStringLiteral("\"Points/Dec\" must be greater than zero!"), TVerifyField::PtsDec);
        v.PtsDec = pts;
    } else if (in.Kind == 1) {
        if (!TryEvaluate(in.PowFreq, x))
            return fail(QStringLiteral("Illegal \"Pow. freq\" value!"), TVerifyField::PowFreq);
        if (!(x > 0))
            return fail(QStringLiteral("\"Pow. freq\" must be greater than zero!"), TVerifyField::PowFreq);
        if (x >= kLargest)
            return beyond("Pow. freq", TVerifyField::PowFreq);
        v.PowFreq = x;
        if (!TryEvaluate(in.Voltage, x))
            return fail(QStringLiteral("Illegal \"Voltage\" value!"), TVerifyField::Voltage);
        if (!(x > 0))
            return fail(QStringLiteral("\"Voltage\" must be greater than zero!"), TVerifyField::Voltage);
        if (x >= kLargest)
            return beyond("Voltage", TVerifyField::Voltage);
        v.Voltage = x;
    }
    // The circuit grid: whole numbers 0 to 99 (names give them two digits),
    // circuits 1 to M each holding a phase, and at most 26 scanned phases
    // (each source is "GENI" and a letter).
    const int rows = int(in.Circuits.size());
    std::vector<int> circuits(static_cast<size_t>(rows));
    for (int i = 1; i <= rows; ++i) {
        const int c = CircuitOfCell(in.Circuits[i - 1]);
        if (c < 0)
            return fail(QStringLiteral("Illegal circuit number in row %1! Use a whole number from 0 to 99.").arg(i),
                        TVerifyField::Circuit, i);
        circuits[size_t(i - 1)] = c;
    }
    // Finds the lowest circuit number not in use; a row with a higher one breaks the sequence.
    // Circuits 1, 2, 4 give a gap of 3, and the row with 4 is refused. Circuits 1, 1, 2 also give
    // 3, but none lies above it. Circuit 0 is taken out first, as it is no part of the numbering.
    std::set<int> used(circuits.begin(), circuits.end());
    used.erase(0);
    int gap = 1;
    while (used.count(gap))
        ++gap;
    for (int i = 1; i <= rows; ++i)
        if (circuits[size_t(i - 1)] > gap)
            return fail(QStringLiteral("Circuit %1 in row %2 follows no circuit %3! Number the circuits from 1 "
                                       "without gaps.")
                            .arg(circuits[size_t(i - 1)])
                            .arg(i)
                            .arg(gap),
                        TVerifyField::Circuit, i);
    // All rows count, those of circuit 0 included, because the letter of a source follows from its
    // row.
    if (in.Kind == 0 && rows > 26)
        return fail(QStringLiteral("A frequency scan drives at most 26 phases: row 27 is one too many!"),
                    TVerifyField::Circuit, 27);
    // Stored once every row has passed, so a refused grid leaves the circuits in v as they were.
    for (int i = 1; i <= rows; ++i)
        v.SetCircuit(i, uint8_t(circuits[size_t(i - 1)]));
    v.CountCircuits();
    return {};
}

// ---- writers ----

void AddTextToFile(QByteArray& f, const QString& text, int& col)
{
    // col is the number of columns used on the current line, this text included. Up to 76 leaves
    // room for the " $$" that continues a line within 80. Starting from 22 with pieces of 8
    // characters, six fit (70) and the seventh would reach 78, so it opens a new line, where col
    // becomes 10.
    col += int(text.size());
    if (col < 77) {
        f += toBytes(text);
        return;
    }
    f += " $$\r\n  " + toBytes(text);
    col = int(text.size()) + 2;
}

TVerifyCases::TVerifyCases(TRorazodLCC& lcc, TVerify& verify, UiServices& ui) : lcc_(lcc), v_(verify), ui_(ui)
{
    // Without a context Epsiln keeps its initial value.
    if (CircuitContext* c = lcc.Context())
        Epsiln = c->ProjectHeader().Epsiln;
}

bool TVerifyCases::WriteVerify(const QString& libName)
{
    if (v_.Kind == 0)
        return WriteVerifyLMFS(libName);
    if (v_.Kind == 1)
        return WriteVerifyPFC(libName);
    return false;
}

// Builds one case with a copy of the model for each test: every circuit with its phases joined and
// with them apart, both for far ends open ("O") and grounded ("S"), then each pair of circuits.
// Two circuits give 4 + 4 + 1 = 9 copies. The whole text is made in memory first, and files are
// written only when it is complete.
bool TVerifyCases::WriteVerifyPFC(const QString& libName)
{
    const QFileInfo lib(libName);
    const QString F = withDelimiter(lib.path());
    const QString caseName = F + QStringLiteral("xVerifyf.dat");
    const int n = lcc_.LCCData.NumPhases;
    const int M = v_.MaxCircuit();
    int iCounter = 0, oCounter = 0, k = 0, dummies = 0;
    // The counters run on through all copies, so an idle end gets a name no other copy has
    // ("I00000", "I00001"). A repeated name would connect two copies.
    auto next = [](int& counter) { return QString::number(counter++).rightJustified(5, QLatin1Char('0')); };
    const QString ground = QStringLiteral("D00000");
    CaseText f;
    std::vector<std::pair<QString, QByteArray>> inserts;
    const char* const tests[2] = {"O", "S"};

    // One relabelled copy of the model, embedded or as a file of its own.
    auto copy = [&](const TNodeNames& names) {
        QByteArray text;
        if (!lcc_.GetNodeNames(dummies, text, &names))
            return;
        // Embedded, the copy's cards go straight into the case and inserts stays empty, so no
        // files have to be written or removed later.
        if (Embed) {
            f.bytes += crlfLines(text);
            return;
        }
        // Named after the case, not the model: the model's name followed by
        // a number is also how the deck names the include file of its first
        // line, or another line's punch file.
        const QString name = QStringLiteral("xVerifyf") + QString::number(k++) + QStringLiteral(".pch");
        inserts.emplace_back(F + name, text);
        if (!text.isEmpty())
            f << fileCard(QStringLiteral("$INSERT, "), F, name);
    };
    // In test "O" the far end of a phase gets a free node of its own; in test "S", and for phases
    // of circuit 0 in both, it is grounded. Grounded ends share one node, so that a single
    // MEASURING switch card serves them all.
    auto outName = [&](int j, const char* s) {
        return v_.Circuit(j) != 0 && QLatin1String(s) == QLatin1String("O") ? QStringLiteral("O") + next(oCounter)
                                                                             : ground;
    };

    try {
        f << QStringLiteral("BEGIN NEW DATA CASE");
        f << num(8, lcc_.GetDataValue(1) / 6e8) + QStringLiteral("    -1.0") + QString(16, QLatin1Char(' ')) +
                 num(8, Epsiln);
        f << onesAt({8, 16, 32});
        TNodeNames names;
        names.SetCount(n);
        for (const char* s : tests)
            for (int c = 1; c <= M; ++c) {
                // The phases of circuit c share one node, such as "ZO01__", and are driven as one;
                // the other phases are left on idle nodes. With circuits 1, 1, 1, 2, 2, 2 and c =
                // 1, phases 4 to 6 get the next three "I" names.
                for (int j = 1; j <= n; ++j) {
                    names.SetIn(j, v_.Circuit(j) == c ? QStringLiteral("Z") + QLatin1String(s) + two(c) +
                                                            QStringLiteral("__")
                                                      : QStringLiteral("I") + next(iCounter));
                    names.SetOut(j, outName(j, s));
                }
                copy(names);
            }
        for (const char* s : tests)
            for (int c = 1; c <= M; ++c) {
                // Here each phase has its own node, named after the circuit under test and the
                // phase. The sources below feed only the phases that belong to that circuit, so
                // the others have no drive.
                for (int j = 1; j <= n; ++j) {
                    names.SetIn(j, QStringLiteral("P") + QLatin1String(s) + two(c) + hex2(j));
                    names.SetOut(j, outName(j, s));
                }
                copy(names);
            }
        // Pairs are taken once, with i below p. Circuit i is fed at "M0101_" and circuit p is
        // observed at "M0102_" (for 1 and 2), both with far ends grounded. Further circuits float
        // on idle nodes at both ends, and phases of circuit 0 are grounded at both.
        for (int i = 1; i < M; ++i)
            for (int p = i + 1; p <= M; ++p) {
                for (int j = 1; j <= n; ++j) {
                    const int c = v_.Circuit(j);
                    names.SetIn(j, c == i   ? QStringLiteral("M") + two(i) + two(i) + QStringLiteral("_")
                                   : c == p ? QStringLiteral("M") + two(i) + two(p) + QStringLiteral("_")
                                   : c != 0 ? QStringLiteral("I") + next(iCounter)
                                            : ground);
                    names.SetOut(j, c == 0 || c == i || c == p ? ground : QStringLiteral("O") + next(oCounter));
                }
                copy(names);
            }
        for (const char* s : tests)
            for (int c = 1; c <= M; ++c)
                for (const char* t : {"Z", "P"})
                    for (int j = 1; j <= n; ++j)
                        if (v_.Circuit(j) == 0)
                            f << QStringLiteral("  ") + QLatin1String(t) + QLatin1String(s) + two(c) + hex2(j) +
                                     QString(18, QLatin1Char(' ')) + num(6, 0.001);
        f << QStringLiteral("BLANK BRANCH");
        f << QStringLiteral("  D00000") + QString(46, QLatin1Char(' ')) + QStringLiteral("MEASURING");
        f << QStringLiteral("BLANK SWITCH");
        for (const char* s : tests) {
            // The counters number the phases within their circuit and must start again for each
            // test, or the angles of the second would run on from the first.
            for (int c = 0; c <= M; ++c)
                v_.SetCircuitCounter(c, 0);
            // One zero-sequence source per circuit, at its first phase.
            std::set<int> driven;
            for (int j = 1; j <= n; ++j) {
                const int c = v_.Circuit(j);
                // insert() reports true only the first time a circuit is seen. Its phases share
                // the node, so one source card drives them all.
                if (c != 0 && driven.insert(c).second)
                    f << QStringLiteral("14Z") + QLatin1String(s) + two(c) + QStringLiteral("__+1       1.0") +
                             sourceTail(1.0, v_.PowFreq, 0).mid(10);
            }
            for (int j = 1; j <= n; ++j) {
                const int c = v_.Circuit(j);
                if (c == 0)
                    continue;
                const int m = v_.CircuitCounter(c) + 1;
                v_.SetCircuitCounter(c, uint8_t(m));
                // Spreads the phases of a circuit evenly over a turn: 0, -120 and -240 degrees for
                // three phases, 0 and -180 for two.
                const double angle = -360.0 / v_.CircuitSize(c) * (m - 1);
                // Name and type take columns 1 to 10 and the amplitude 11 to 20; mid(10) drops
                // sourceTail's own amplitude, so that the frequency starts at column 21.
                f << QStringLiteral("14P") + QLatin1String(s) + two(c) + hex2(j) + QStringLiteral("+1       1.0") +
                         sourceTail(1.0, v_.PowFreq, angle).mid(10);
            }
        }
        // The amplitude is the number of phases in the circuit, since they share the node that is
        // fed. It comes from sourceTail here, so nothing is dropped. The last circuit gets no
        // source, as it is not the first of any pair.
        for (int c = 1; c < M; ++c)
            f << QStringLiteral("14M") + two(c) + two(c) + QStringLiteral("_-1") +
                     sourceTail(v_.CircuitSize(c), v_.PowFreq, 0);
        f << QStringLiteral("BLANK SOURCE");
        // Asks for the observed nodes of the pairs, one card per feeding circuit: with three
        // circuits "M0102_M0103_", then "M0203_". These must match the names given to the copies
        // above.
        for (int c = 1; c < M; ++c) {
            QString card = QStringLiteral("  ");
            for (int p = c + 1; p <= M; ++p)
                card += QStringLiteral("M") + two(c) + two(p) + QStringLiteral("_");
            f << card;
        }
        f << QStringLiteral("BLANK OUTPUT") << QStringLiteral("BLANK CARD PLOT") << QStringLiteral("BEGIN NEW DATA CASE")
          << QStringLiteral("BLANK");
    } catch (const std::exception&) {
        // Nothing has been written yet at this point, and CopyFiles still has its former content.
        return false;
    }
    CopyFiles.clear();
    for (const auto& [name, text] : inserts) {
        // Listed before it is opened, so that a file that fails halfway is also found by the
        // caller's clean-up.
        CopyFiles << name;
        QFile out(name);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size()) {
            ShowError(ui_, QStringLiteral("Can't assign file ") + name);
            return false;
        }
    }
    // Written last, when the files its cards name are in place.
    if (!writeWhole(caseName, f.bytes)) {
        ShowError(ui_, QStringLiteral("Can't assign file ") + caseName);
        return false;
    }
    return true;
}

// Scans the model against the exact line: the model comes in through its .pch file, the line
// through the constants part of the .dat file beside it. Returns false at once when that .dat file
// cannot be read.
bool TVerifyCases::WriteVerifyLMFS(const QString& libName)
{
    const QFileInfo lib(libName);
    const QString F = withDelimiter(lib.path());
    const QString b = lib.completeBaseName();
    QFile constants(F + b + QStringLiteral(".dat"));
    if (!constants.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> caseLines = constants.readAll().split('\n');
    constants.close();
    const TLCCData& d = lcc_.LCCData;
    const int n = d.NumPhases;
    const bool overhead = d.LineCablePipe == 1;
    double L = lcc_.GetDataValue(1);
    // An overhead length is in km or miles and is turned into metres, so 10 miles become 16093.44;
    // a cable's is in metres already.
    if (overhead)
        L *= d.MetricUnit ? 1000.0 : 1609.344;
    try {
        CaseText f;
        f << QStringLiteral("BEGIN NEW DATA CASE");
        f << QStringLiteral("LINE MODEL FREQUENCY SCAN,   ") + num(8, v_.MinFreq) + QStringLiteral(", ,") +
                 num(8, v_.MaxFreq) + QStringLiteral(", ") + integer(8, v_.PtsDec) + QStringLiteral(", , ,");
        f << num(8, L / 6e8) + QStringLiteral("    -1.0");
        f << onesAt({8, 16, 64});
        // The card is left out when the folder holds a blank or would pass column 80, that is,
        // beyond 71 characters. The includes carry bare names in either case.
        const QString prefix = QStringLiteral("$PREFIX, ") + F;
        if (!F.contains(QLatin1Char(' ')) && prefix.size() <= 80)
            f << prefix;
        f << QStringLiteral("$INCLUDE, ") + b + QStringLiteral(".pch");
        f.bytes += "$INCLUDE, xVerifyZ.dat";
        // The length of the text just written, on which the wrapping of the names relies; it has
        // to change with that text.
        int col = 22;
        // A phase of circuit 0 passes "######" instead of a name. It may not simply be left out:
        // the included file takes its 2n arguments by position.
        for (int i = 1; i <= n; ++i)
            AddTextToFile(f.bytes,
                          QStringLiteral(", ") +
                              (v_.Circuit(i) != 0 ? QStringLiteral("IN_") + three(i) : QStringLiteral("######")),
                          col);
        for (int i = 1; i <= n; ++i)
            AddTextToFile(f.bytes, QStringLiteral(", OUT") + three(i), col);
        f.bytes += "\r\n";
        // Named on comment cards, so that this case runs with the first source file alone; the
        // third is named only from six phases on.
        f << QStringLiteral("C xVerifyP.dat");
        if (n > 5)
            f << QStringLiteral("C xVerifyM.dat");
        // The constants part of the model's own case, without its branch cards.
        bool complete = false;
        // Copying starts with the line that holds CONSTANTS and ends with the first BLANK line,
        // both included. BRANCH is tested before BLANK, so a line with both words is dropped and
        // does not end the copy.
        bool inside = false;
        for (QByteArray line : caseLines) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (!inside) {
                if (line.contains("CONSTANTS")) {
                    inside = true;
                    f.bytes += line + "\r\n";
                }
                continue;
            }
            if (line.contains("BRANCH"))
                continue;
            f.bytes += line + "\r\n";
            if (line.contains("BLANK")) {
                complete = true;
                break;
            }
        }
        if (complete && overhead) {
            // The section's own frequency card for the overhead line, from its data: the length
            // goes in columns 45 to 52 and the two flags in 58 and 70. The last is turned round: a
            // transposed line gives 0, any other 1.
            f << num(8, lcc_.GetDataValue(3)) + num(10, lcc_.GetDataValue(2)) + QString(26, QLatin1Char(' ')) +
                     num(8, lcc_.GetDataValue(1)) + QString(5, QLatin1Char(' ')) +
                     (d.SegmGrnd ? QStringLiteral("1") : QStringLiteral("0")) + QString(10, QLatin1Char(' ')) +
                     (d.Transposed != 0 ? QStringLiteral(" 0") : QStringLiteral(" 1"));
            f << QStringLiteral("BLANK CARD FREQUENCY");
        }
        f << QStringLiteral("BLANK CARD PLOT") << QStringLiteral("BEGIN NEW DATA CASE") << QStringLiteral("BLANK");
        if (!writeWhole(F + QStringLiteral("xVerify.dat"), f.bytes))
            return false;

        const char* const files[3] = {"xVerifyZ.dat", "xVerifyP.dat", "xVerifyM.dat"};
        // The three files have the same network and differ in their sources: all in phase in the
        // first, spread over a turn within each circuit in the second, circuit 1 alone in the
        // third.
        for (int test = 0; test < 3; ++test) {
            // Counter 0 is reset too, because the second file also counts the phases of circuit 0.
            for (int c = 0; c <= v_.MaxCircuit(); ++c)
                v_.SetCircuitCounter(c, 0);
            CaseText g;
            // These cards say where the arguments go: argument i replaces columns 3 to 8 of card
            // i, which is the first node name. With n = 3, argument 4 lands on the first "OUT"
            // card. The n "IN_" cards and then the n "OUT" cards must therefore follow directly,
            // in the order the arguments were listed.
            QString kard = QStringLiteral("KARD"), karg = QStringLiteral("KARG"), kbeg = QStringLiteral("KBEG"),
                    kend = QStringLiteral("KEND"), ktxt = QStringLiteral("KTXT");
            for (int i = 1; i <= 2 * n; ++i) {
                kard += integer(3, i);
                karg += integer(3, i);
                kbeg += QStringLiteral("  3");
                kend += QStringLiteral("  8");
                ktxt += QStringLiteral("  1");
            }
            g << kard << karg << kbeg << kend << ktxt;
            // Row 1 is "A" and row 26 "Z", which is why Check allows no more rows for a scan.
            auto letter = [](int i) { return QString(QChar(char16_t(u'A' + i - 1))); };
            // The blanks bring the value into columns 27 to 32: 2 + 6 + 5 characters come before
            // them here, and 2 + 6 on the "OUT" cards, hence 13 and 18.
            for (int i = 1; i <= n; ++i)
                g << QStringLiteral("  IN_") + three(i) + QStringLiteral("GENI") + letter(i) +
                         QString(13, QLatin1Char(' ')) + QStringLiteral(" 0.001");
            for (int i = 1; i <= n; ++i)
                g << QStringLiteral("  OUT") + three(i) + QString(18, QLatin1Char(' ')) + QStringLiteral(" 0.001");
            g << QStringLiteral("BLANK BRANCH") << QStringLiteral("BLANK SWITCH");
            for (int l = 1; l <= n; ++l) {
                const int c = v_.Circuit(l);
                double angle = 0;
                if (test == 1) {
                    const int m = v_.CircuitCounter(c) + 1;
                    v_.SetCircuitCounter(c, uint8_t(m));
                    angle = -360.0 / v_.CircuitSize(c) * (m - 1);
                }
                if (test == 2 && c != 1)
                    continue;
                g << QStringLiteral("14GENI") + letter(l) + QStringLiteral(" -1       1.0") +
                         sourceTail(1.0, v_.PowFreq, angle).mid(10);
            }
            g << QStringLiteral("BLANK SOURCE");
            // One six-column name for each scanned phase; those of circuit 0 are not asked for.
            QString out = QStringLiteral("  ");
            for (int l = 1; l <= n; ++l)
                if (v_.Circuit(l) != 0)
                    out += QStringLiteral("GENI") + letter(l) + QStringLiteral(" ");
            g << out << QStringLiteral("BLANK OUTPUT");
            if (!writeWhole(F + QLatin1String(files[test]), g.bytes))
                return false;
        }
        // When the constants part had no BLANK line the files are there, but the result is false,
        // so the case is not run.
        return complete;
    } catch (const std::exception&) {
        return false;
    }
}

// The function returned holds references, so programs and settings must outlive it. The engine
// command is read at each call, and a change of the setting counts from the next run on.
TVerifyEngineRun EngineRunOf(TOutsideProgram& programs, const TSettings& settings)
{
    return [&programs, &settings](const QString& fileName, const QString& folder) {
        // Asked before the start, so that a missing engine has its own exception and is not taken
        // for a failed run.
        if (!EngineCommandFound(settings.Zod_Cmd))
            throw EEngineNotStarted(settings.Zod_Cmd);
        if (programs.RunEngineProcess(settings.Zod_Cmd, fileName, folder, true, settings.Zebhidden, true))
            return true;
        // A run that did not succeed either failed, which throws with the engine's report, or was
        // stopped, which returns false.
        const TEngineEnding& end = programs.LastEnding();
        if (end.Failed())
            throw EEngineFailed(
                end.Report(12, FindCaseFile(folder, ChangeFileExt(ExtractFileName(fileName), QStringLiteral(".lis")))));
        return false;
    };
}

// Tells three endings apart: true for a run with a listing, false with a text in why for a fault,
// and false with an empty why for a run that was stopped. Exceptions from run pass through to
// VerifyLccModel.
bool TVerifyCases::RunVerify(const QString& fileName, const TVerifyEngineRun& run, QString* why)
{
    const QFileInfo info(fileName);
    if (!info.exists()) {
        if (why)
            *why = QStringLiteral("The case ") + QDir::toNativeSeparators(fileName) + QStringLiteral(" is not there.");
        return false;
    }
    const QString folder = info.absolutePath();
    const QString base = folder + QLatin1Char('/') + info.completeBaseName();
    // An empty run function counts as a run that did not happen.
    const bool ran = run && run(info.fileName(), folder);
    const QString listing = FindCaseFile(folder, info.completeBaseName() + QStringLiteral(".lis"));
    // The engine's good ending is not enough: the listing must exist and hold data.
    const bool ok = ran && FileHasData(std::filesystem::path(QFile::encodeName(listing).toStdString()));
    // The .dbg file goes only after success; after a failure it stays to be looked at.
    if (ok)
        QFile::remove(base + QStringLiteral(".dbg"));
    else if (why)
        *why = !ran ? QString()
               : QFileInfo::exists(listing)
                   ? QStringLiteral("Zod ended well, but its listing ") + QDir::toNativeSeparators(listing) +
                         QStringLiteral(" is empty.")
                   : QStringLiteral("Zod ended well, but wrote no listing ") + QDir::toNativeSeparators(listing) +
                         QLatin1Char('.');
    QFile::remove(folder + QStringLiteral("/dum.dat"));
    return ok;
}

// Returns true when there are results to show, new or old. Each false after the dialog has been
// accepted comes with a message.
bool VerifyLccModel(TVerifyDataView& dialog, TRorazodLCC& lcc, TVerify& verify, const QString& libName,
                    UiServices& ui, const TVerifyEngineRun& run)
{
    if (!dialog.Execute())
        return false;
    // Must come before DeleteVerifyFiles, or the old results the user wants to see would be
    // cleared.
    if (TVerifyDataChecks::ViewOld(dialog.Input()))
        return true;
    const QString F = withDelimiter(QFileInfo(libName).path());
    DeleteVerifyFiles(F, false);
    // The same names as the writers give their cases; a change there has to be made here too.
    const QString c = F + (verify.Kind == 1 ? QStringLiteral("xVerifyf.dat") : QStringLiteral("xVerify.dat"));
    // The frequency scan compares the model with the exact line of the
    // section's constants data case; a model made inside the program has
    // none, and no disk or path is to blame.
    if (verify.Kind == 0) {
        // The very file WriteVerifyLMFS opens. Testing for it here gives its absence a message of
        // its own instead of the general one about path and disk.
        const QString constants = F + QFileInfo(libName).completeBaseName() + QStringLiteral(".dat");
        if (!QFileInfo::exists(constants)) {
            ShowError3(ui,
                       QStringLiteral("The frequency scan compares the model with the exact line of its constants "
                                      "data case, and there is none:"),
                       QStringLiteral("(") + constants + QStringLiteral(")"),
                       lcc.InternalLCC
                           ? QStringLiteral("A model made by \"Internal calculation\" has no constants case: check it "
                                            "at the power frequency, or make it through Zod (\"Run Zod\").")
                           : QStringLiteral("Make the model through Zod (\"Run Zod\") first, which writes that case."));
            return false;
        }
    }
    TVerifyCases cases(lcc, verify, ui);
    cases.Embed = dialog.Embed();
    // The model's copies serve the engine's run alone: gone after a run that
    // worked, kept beside the case of one that failed until the next check.
    const auto removeCopies = [&cases] {
        // Holds cases by reference, so it sees the list as WriteVerify left it, not as it was when
        // this was defined.
        for (const QString& f : cases.CopyFiles)
            QFile::remove(f);
    };
    if (!cases.WriteVerify(libName)) {
        // No run will use the copies, and some may have been written before the failure.
        removeCopies();
        ShowError3(ui, QStringLiteral("Failed to generate new data files for this comparison."),
                   QStringLiteral("(") + c + QStringLiteral(")"),
                   QStringLiteral("Please check that the path exists and the disk is not full."));
        return false;
    }
    try {
        QString why;
        if (!TVerifyCases::RunVerify(c, run, &why)) {
            // A stop is the user's: nothing to check.
            if (why.isEmpty())
                ShowInformation2(ui, QStringLiteral("The comparison was stopped before Zod ended; it has no results."),
                                 QStringLiteral("(") + c + QStringLiteral(")"));
            else
                ShowError3(ui, QStringLiteral("Comparison failed: ") + why,
                           QStringLiteral("(") + c + QStringLiteral(")"),
                           QStringLiteral("Please check xVerify*.dat for errors."));
            return false;
        }
    } catch (const EEngineFailed& e) {
        // How the engine ended, and its last words.
        ShowError3(ui, QStringLiteral("Comparison failed: ") + e.Report.value(0),
                   QStringLiteral("(") + c + QStringLiteral(")"), e.Report.mid(1).join(QLatin1Char('\n')));
        return false;
    } catch (const EEngineNotStarted& e) {
        // The cases are fine; the engine is what is missing, also for a model
        // made inside the program.
        ShowError3(ui, QStringLiteral("Comparison failed: ") + EngineNotFoundMessage(e.Command), EngineSettingHint(),
                   QStringLiteral("The verification runs the model in Zod, also a model made by \"Internal "
                                  "calculation\"."));
        return false;
    }
    // Reached after a good run alone; the returns above leave the copies in place.
    removeCopies();
    return true;
}

} // namespace rz
