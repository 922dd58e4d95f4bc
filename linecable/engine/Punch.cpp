/*
 * Reads the branch cards of a punch file, works out which line model they describe, and turns them
 * into a library file whose node names, and for some kinds the length, are arguments.
 * ReadPunchText recognises the kind and fills a list of records, each holding the line number of
 * its card. LibraryText then walks the same text again and finds those cards by that number, so
 * both passes must count lines alike. PunchToLibrary joins reading, user questions and writing.
 * ReblockPiPunch stands apart from this path: it averages the matrices of a PI punch text by
 * groups of three phases.
 */
#include "linecable/engine/Punch.h"

#include "common/AtomicFile.h"
#include "services/BoundedFile.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "services/UiServices.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

namespace rz {

namespace {

// Splits at line feeds and drops one carriage return per line. The empty piece after a final line
// feed is removed, so "a\nb\n" gives two lines and an empty text gives none.
QList<QByteArray> splitLines(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

QByteArray trimRight(QByteArray l)
{
    while (!l.isEmpty() && l.back() == ' ')
        l.chop(1);
    return l;
}

// Columns first..last (from 1) of a padded line.
QByteArray cols(const QByteArray& l, int first, int last) { return l.mid(first - 1, last - first + 1); }

// Blanks around the number are allowed, but a blank field or one with other characters gives false
// and leaves v at 0.
bool intOf(const QByteArray& field, int& v)
{
    bool ok = false;
    v = field.trimmed().toInt(&ok);
    return ok;
}

// Takes the names from columns 3-8 and 9-14 of the line the reader stands on, together with its
// line number and the precision in force there. It must be called before the reader moves on.
ModeRec modeOf(const TPunchLines& r, int code)
{
    ModeRec m;
    m.PhaseNo = code;
    m.LineNo = r.lineNo;
    m.NameIn = QString::fromLatin1(cols(r.line, 3, 8));
    m.NameOut = QString::fromLatin1(cols(r.line, 9, 14));
    m.HighPr = r.high;
    return m;
}

QString padded3(int i) { return IntToZeroPadded(i, 3); }

// The wrapped list "ARG, a, b, ..." (or "DUM"): a new line before an entry
// once the line has reached column 73.
void appendWrapped(QList<QByteArray>& out, QByteArray& line, const QByteArray& head, const QByteArray& entry)
{
    // The size is tested before the entry is added, so a line may pass column 73 by one entry.
    // With entries of eight characters after a three-character head, nine fit: the line is then 75
    // long and the tenth starts a new one.
    if (line.size() >= 73) {
        out << line;
        line = head;
    }
    line += entry;
}

} // namespace

TPunchLines::TPunchLines(const QByteArray& text) : raw_(splitLines(text)) {}

// Moves to the next data card. Comment lines are passed over without being counted, while blank
// lines and "$" lines are counted but not returned. LibraryText counts the same way; a change here
// must be made there too, or it rewrites the wrong cards.
bool TPunchLines::next()
{
    while (at_ < raw_.size()) {
        const QByteArray l = trimRight(raw_[at_++]);
        if (!l.isEmpty() && (l[0] == 'C' || l[0] == 'c'))
            continue;
        ++lineNo;
        if (l.isEmpty())
            continue;
        // The precision switch stays in force for the cards after it until another such line. The
        // number is read from behind the comma, and a value other than 1, or an unreadable one,
        // means normal precision.
        if (l.startsWith("$VINTAGE,")) {
            int v = 0;
            high = intOf(l.mid(9, 70), v) && v == 1;
            continue;
        }
        if (l[0] == '$')
            continue;
        // Padding lets the column tests read fixed positions on short cards: a missing field comes
        // out blank instead of short.
        line = l.leftJustified(81, ' ');
        return true;
    }
    return false;
}

// Moves n data cards on, leaving the reader on the last of them. Zero reads nothing and succeeds,
// which callers use when a row has a single card.
bool TPunchLines::skip(int n)
{
    for (int k = 0; k < n; ++k)
        if (!next())
            return false;
    return true;
}

// The names are indexed by the pk constants, so their order must follow those values. A kind
// outside 0..7 gives "Unknown".
QString PunchKindName(int kind)
{
    static const char* const names[8] = {"Unknown", "PI", "JMarti", "Clarke", "KCLee", "Semlyen", "RL", "ULM"};
    return QString::fromLatin1(kind >= 0 && kind < 8 ? names[kind] : names[0]);
}

// Decides the kind from the first data card, then reads the rest by that kind's layout. The
// results are set to defaults first, but a later failure can leave them partly filled, so they
// count only when true is returned.
bool ReadPunchText(const QByteArray& text, int& numPhases, int& sections, DiagType& modes, double& length,
                   bool& lengthParam, int& kind)
{
    numPhases = 0;
    sections = 1;
    kind = pkUnknown;
    length = 1;
    lengthParam = false;
    // Entry 0 is a placeholder, so record i stands at modes[i] and the number of records is the
    // size less one.
    modes.assign(1, ModeRec{});
    TPunchLines r(text);
    if (!r.next())
        return false;
    int n = 0;
    if (!intOf(cols(r.line, 1, 2), n))
        return false;
    int k = pkUnknown;
    // An RL punch numbers its rows 51, 52, 53 and so on. It is read like a PI matrix after taking
    // 50 off.
    if (n == 51) {
        k = pkRL;
        n = 1;
    }
    if (std::abs(n) != 1 || r.line.trimmed().size() < 3)
        return false;
    modes.push_back(modeOf(r, n));
    {
        // The length stands in columns 63-74 at high precision and 45-50 otherwise. Its sign is
        // dropped, and an unreadable field gives 1.
        bool ok = false;
        const double len = (r.high ? cols(r.line, 63, 74) : cols(r.line, 45, 50)).trimmed().toDouble(&ok);
        length = ok ? std::abs(len) : 1;
    }
    auto count = [&modes] { return int(modes.size()) - 1; };

    if (n == 1) {
        bool kept = false;
        while (r.next()) {
            int code = 0;
            if (!intOf(cols(r.line, 1, 2), code))
                return false;
            if (k == pkRL)
                code -= 50;
            // The matrix lasts as long as row numbers rise by one. The card that breaks the
            // sequence has already been read, so it is kept for the section check below.
            if (code != count() + 1) {
                kept = true;
                break;
            }
            modes.push_back(modeOf(r, code));
            // Row `code` holds that many elements, one to a card at high precision and three to a
            // card otherwise. Row 4 thus takes 4 cards or (4 + 2) / 3 = 2. One of them has been
            // read already, hence the skip of rows - 1.
            const int rows = r.high ? code : (code + 2) / 3;
            if (!r.skip(rows - 1))
                break;
        }
        numPhases = count();
        int code = 0;
        // A matrix followed by another card numbered 1 has a further section. Such a section adds
        // one record, not one per phase, and takes numPhases cards: the loop passes the remaining
        // ones and ends on the card after them.
        while (kept && intOf(cols(r.line, 1, 2), code) && code == 1) {
            ModeRec m = modeOf(r, 1);
            modes.push_back(m);
            ++sections;
            bool more = true;
            for (int i = 0; i < numPhases && more; ++i)
                more = r.next();
            if (!more)
                break;
        }
        kind = k == pkRL ? pkRL : pkPI;
    } else if (cols(r.line, 53, 54) == "-2") {
        // After a mode's card come two blocks, each led by a count in columns 1-8. A count of 7 is
        // followed by (7 + 2) / 3 * 2 = 6 cards. The text may end cleanly where a block pair or a
        // mode card would start; inside a block it is an error.
        for (;;) {
            if (!r.next())
                break;
            int p = 0, q = 0;
            if (!intOf(cols(r.line, 1, 8), p) || !r.skip((p + 2) / 3 * 2))
                return false;
            if (!r.next() || !intOf(cols(r.line, 1, 8), q) || !r.skip((q + 2) / 3 * 2))
                return false;
            int code = 0;
            if (!r.next() || !intOf(cols(r.line, 1, 2), code))
                break;
            modes.push_back(modeOf(r, code));
        }
        numPhases = count();
        kind = pkJMarti;
    } else if (cols(r.line, 69, 71).trimmed() == "2" && cols(r.line, 72, 74).trimmed() == "2") {
        // Columns 75-78 give the number of modes. From one mode card to the next there are four
        // cards in between, and a text that ends before the last mode is refused.
        int m = 0;
        if (!intOf(cols(r.line, 75, 78), m))
            return false;
        for (int i = 2; i <= m; ++i) {
            if (!r.skip(4) || !r.next())
                return false;
            int code = 0;
            intOf(cols(r.line, 1, 2), code);
            modes.push_back(modeOf(r, code));
        }
        numPhases = count();
        kind = pkSemlyen;
    } else {
        // A count other than blank or zero here separates the KCLee kind from the Clarke kind. At
        // high precision it is a single hexadecimal digit, so "A" means 10 records.
        const QByteArray field = r.high ? cols(r.line, 79, 79) : cols(r.line, 55, 56);
        bool empty = true;
        for (char c : field)
            empty &= c == '0' || c == ' ';
        if (!empty) {
            int m = 0;
            if (r.high) {
                bool ok = false;
                m = QByteArray(1, field[0]).toInt(&ok, 16);
                if (!ok)
                    return false;
            } else if (!intOf(field, m)) {
                return false;
            }
            for (int i = 2; i <= m; ++i) {
                if (!r.next())
                    return false;
                int code = 0;
                intOf(cols(r.line, 1, 2), code);
                modes.push_back(modeOf(r, code));
            }
            kind = pkKCLee;
        } else {
            // Without a count, the records are those numbered -2, -3 and so on after the first.
            // The first card out of this order ends the list.
            int code = 0;
            while (r.next() && intOf(cols(r.line, 1, 2), code) && code == -(count() + 1))
                modes.push_back(modeOf(r, code));
            kind = pkClarke;
        }
        lengthParam = true;
        numPhases = count();
    }

    // The names read from the punch file are replaced by uniform ones. With several sections the
    // first one ends at inner nodes, DUM101, DUM102 and so on, instead of at the outputs.
    for (int i = 1; i <= numPhases; ++i) {
        modes[size_t(i)].NameIn = QStringLiteral("IN_") + padded3(i);
        modes[size_t(i)].NameOut = sections == 1 ? QStringLiteral("OUT") + padded3(i)
                                                 : QStringLiteral("DUM1") + IntToZeroPadded(i, 2);
    }
    // Chains the further sections. With three sections the first extra record goes from DUM101 to
    // DUM201 and the next from DUM201 to OUT001.
    for (int j = 1; j < sections; ++j) {
        ModeRec& m = modes[size_t(numPhases + j)];
        m.NameIn = QStringLiteral("DUM%1").arg(j) + QStringLiteral("01");
        m.NameOut = j == sections - 1 ? QStringLiteral("OUT001") : QStringLiteral("DUM%1").arg(j + 1) + "01";
    }
    return true;
}

namespace {

// The punch file whole, or an error box: the file missing or unreadable, or
// larger than a punch file can be (named with the limit).
std::optional<QByteArray> readPunchBytes(UiServices& ui, const QString& fileName)
{
    try {
        return ReadBoundedFile(fileName, kMaxPunchFileBytes, "punch file");
    } catch (const common::InputTooLarge& e) {
        ShowError2(ui, QStringLiteral("Invalid punch file!"), QString::fromStdString(e.what()));
    } catch (const common::FileReadError&) {
        ShowError2(ui, QStringLiteral("Invalid punch file or file not found!"), fileName);
    }
    return std::nullopt;
}

// Lets PunchToLibrary tell a file refused for its size, which has already had its message, from
// one whose format was not recognised.
bool tooLargeForPunch(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.isFile() && std::uint64_t(info.size()) > kMaxPunchFileBytes;
}

} // namespace

// When the file cannot be read, the results get the same defaults as in ReadPunchText, except that
// modes is left as it was.
bool ReadPunchFile(UiServices& ui, const QString& fileName, int& numPhases, int& sections, DiagType& modes,
                   double& length, bool& lengthParam, int& kind)
{
    const std::optional<QByteArray> text = readPunchBytes(ui, fileName);
    if (!text) {
        numPhases = 0;
        sections = 1;
        kind = pkUnknown;
        length = 1;
        lengthParam = false;
        return false;
    }
    return ReadPunchText(*text, numPhases, sections, modes, length, lengthParam, kind);
}

// Builds the library text: the argument cards, the punch cards under "/BRANCH", then the argument
// lists. The records must come from ReadPunchText on this same text, because their line numbers
// choose the cards to rewrite.
QByteArray LibraryText(const QByteArray& punch, int numPhases, const DiagType& modes, bool lengthParam, int kind,
                       int sections)
{
    const int n = numPhases, s = sections;
    QList<QByteArray> out;
    auto L = [&modes](int i) { return modes.at(size_t(i)).LineNo; };
    // The five argument-reference cards.
    std::vector<int> fields[5];
    // The five lists run in parallel, one entry per replaced field: card, argument number, first
    // column, last column, and 1 for text or 0 for a number. The card number is one more than in
    // the punch file because "/BRANCH" comes before it. Arguments are numbered inputs 1..n,
    // outputs n+1..2n, then length; a negative number points into the DUM list.
    for (int i = 1; i <= n; ++i) {
        const ModeRec& m = modes.at(size_t(i));
        fields[0].insert(fields[0].end(), {L(i) + 1, L(i) + 1});
        fields[1].insert(fields[1].end(), {i, s == 1 ? n + i : -i});
        fields[2].insert(fields[2].end(), {3, 9});
        fields[3].insert(fields[3].end(), {8, 14});
        fields[4].insert(fields[4].end(), {1, 1});
        if (lengthParam) {
            fields[0].push_back(L(i) + 1);
            fields[1].push_back(2 * n + 1);
            fields[2].push_back(m.HighPr ? 69 : 45);
            fields[3].push_back(m.HighPr ? 74 : 50);
            fields[4].push_back(0);
        }
    }
    // The DUM list holds n nodes per section boundary, so node k of boundary j is number (j - 1) *
    // n + k. With n = 3 and three sections, the first extra section runs from -1 to -4 and the
    // last from -4 to output argument 4. The pair 1, -1 fills columns 15-26 with the end nodes of
    // the first record.
    for (int j = 1; j < s; ++j) {
        const int r = n + j;
        fields[0].insert(fields[0].end(), {L(r) + 1, L(r) + 1, L(r) + 1, L(r) + 1});
        fields[1].insert(fields[1].end(), {-(1 + (j - 1) * n), j + 1 == s ? n + 1 : -(1 + j * n), 1, -1});
        fields[2].insert(fields[2].end(), {3, 9, 15, 21});
        fields[3].insert(fields[3].end(), {8, 14, 20, 26});
        fields[4].insert(fields[4].end(), {1, 1, 1, 1});
        for (int k = 1; k < n; ++k) {
            fields[0].insert(fields[0].end(), {L(r) + 1 + k, L(r) + 1 + k});
            fields[1].insert(fields[1].end(), {-(k + 1 + (j - 1) * n), j + 1 == s ? n + k + 1 : -(k + 1 + j * n)});
            fields[2].insert(fields[2].end(), {3, 9});
            fields[3].insert(fields[3].end(), {8, 14});
            fields[4].insert(fields[4].end(), {1, 1});
        }
    }
    const char* keys[5] = {"KARD", "KARG", "KBEG", "KEND", "KTEX"};
    for (int c = 0; c < 5; ++c) {
        QByteArray line = keys[c];
        for (size_t f = 0; f < fields[c].size(); ++f) {
            // A card holds its four-character key and 25 numbers of three columns, 79 columns in
            // all. Continuation cards have blanks in place of the key.
            if (f > 0 && f % 25 == 0) {
                out << line;
                line = "    ";
            }
            line += QByteArray::number(fields[c][f]).rightJustified(3, ' ');
        }
        out << line;
    }
    out << "/BRANCH";

    // The punch file's lines, comments dropped, the records' cards rewritten.
    const QList<QByteArray> raw = splitLines(punch);
    size_t next = 1;
    int lineNo = 0;
    const size_t records = size_t(n + s - 1);
    for (qsizetype at = 0; at < raw.size(); ++at) {
        const QByteArray t = trimRight(raw[at]);
        if (!t.isEmpty() && (t[0] == 'C' || t[0] == 'c'))
            continue;
        ++lineNo;
        const QByteArray l = t.leftJustified(81, ' ');
        // Lines that are not the next record's card go out unchanged apart from padding, blank and
        // "$" lines included, so that the card numbers given above stay right.
        if (next > records || next >= modes.size() || lineNo != L(int(next))) {
            out << l;
            continue;
        }
        const ModeRec& m = modes[next];
        const QByteArray names = cols(l, 1, 2) + m.NameIn.toLatin1().leftJustified(6, ' ', true) +
                                 m.NameOut.toLatin1().leftJustified(6, ' ', true);
        // The word goes into the last six columns of the length field, 69-74 or 45-50, which are
        // the columns named in the argument cards.
        if ((kind == pkClarke || kind == pkKCLee) && lengthParam) {
            out << (m.HighPr ? names + cols(l, 15, 62) + "      length" + cols(l, 75, 80)
                             : names + cols(l, 15, 44) + "length" + cols(l, 51, 80));
        } else if (next > size_t(n)) {
            const ModeRec& first = modes[1];
            out << names + first.NameIn.toLatin1().leftJustified(6, ' ', true) +
                       first.NameOut.toLatin1().leftJustified(6, ' ', true) + l.mid(26);
            // The other phases of a further section become plain cards numbered 2..n, with a
            // letter as the last character of each name: phase 2 gets B, phase 3 gets C.
            for (int k = 1; k < n; ++k) {
                const char letter = char('A' + k);
                out << QByteArray::number(k + 1).rightJustified(2, ' ') + m.NameIn.toLatin1().left(5) + letter +
                           m.NameOut.toLatin1().left(5) + letter;
                // The card it replaces is read and dropped.
                while (++at < raw.size()) {
                    const QByteArray d = trimRight(raw[at]);
                    if (!d.isEmpty() && (d[0] == 'C' || d[0] == 'c'))
                        continue;
                    // The dropped card still counts, since the line numbers of later records
                    // include it.
                    ++lineNo;
                    break;
                }
            }
        } else {
            out << names + cols(l, 15, 79);
        }
        ++next;
    }
    out << "$EOF";
    QByteArray arg = "ARG";
    // The order of this list gives the argument numbers used above: inputs, then outputs, then
    // length. It cannot change on its own.
    for (int i = 1; i <= n; ++i)
        appendWrapped(out, arg, "ARG", ", IN_" + padded3(i).toLatin1());
    for (int i = 1; i <= n; ++i)
        appendWrapped(out, arg, "ARG", ", OUT" + padded3(i).toLatin1());
    if (lengthParam) {
        if (arg.size() > 72) {
            out << arg;
            arg = "ARG";
        }
        arg += ", length";
    }
    out << arg;
    if (lengthParam)
        out << "NUM, length";
    if (s > 1) {
        QByteArray dum = "DUM";
        // Boundary outside, phase inside: this order matches the negative argument numbers.
        for (int j = 1; j < s; ++j)
            for (int k = 1; k <= n; ++k)
                appendWrapped(out, dum, "DUM", ", DUM" + QByteArray::number(j) + "_" + char('A' + k - 1));
        out << dum;
    }
    QByteArray text = out.join("\r\n");
    text += "\r\n";
    return text;
}

// An unreadable punch file also deletes the library file, so that an older library is not taken
// for the result of this run.
bool WriteLibraryFile(UiServices& ui, const QString& punchFile, const QString& libFile, int numPhases,
                      const DiagType& modes, bool lengthParam, int kind, int sections)
{
    const std::optional<QByteArray> punch = readPunchBytes(ui, punchFile);
    if (!punch) {
        QFile::remove(libFile);
        return false;
    }
    const QByteArray text = LibraryText(*punch, numPhases, modes, lengthParam, kind, sections);
    std::unique_ptr<common::AtomicFileWriter> out;
    try {
        out = std::make_unique<common::AtomicFileWriter>(std::filesystem::path(libFile.toStdString()));
    } catch (const std::exception&) {
        ShowError2(ui, QStringLiteral("Unable to create library file"), libFile);
        return false;
    }
    try {
        out->write(text.constData(), size_t(text.size()));
        out->commit();
    } catch (const std::exception&) {
        // The writer is destroyed before the file at libFile is deleted, and the deletion comes
        // before the message.
        out.reset();
        QFile::remove(libFile);
        ShowError2(ui, QStringLiteral("Library file write error!"), libFile);
        return false;
    }
    return true;
}

// With `ask` the user confirms the kind and phase count and then the target file; without it an
// existing library is overwritten unasked. The question about ULM data comes in both cases.
bool PunchToLibrary(UiServices& ui, const QString& punchFile, QString& libFile, int& numPhases, bool ask,
                    double& length, bool& lengthParam, int& kind)
{
    int sections = 1;
    DiagType modes;
    if (!ReadPunchFile(ui, punchFile, numPhases, sections, modes, length, lengthParam, kind)) {
        // A missing file or one too large to be a punch file has had its box.
        if (!QFileInfo(punchFile).isFile() || tooLargeForPunch(punchFile))
            return false;
        if (ShowMessageBox3(ui, QStringLiteral("Unknown punch file format!"), punchFile,
                            QStringLiteral("Assume ULM data file?"), DlgType::Confirmation,
                            mbYesNo) != ModalResult::Yes)
            return false;
        QFile f(punchFile);
        bool ok = false;
        // For ULM data the first line must be an integer, which becomes the phase count. No
        // library is written on this path although true is returned, so the caller has to look at
        // kind.
        if (f.open(QIODevice::ReadOnly))
            numPhases = f.readLine().trimmed().toInt(&ok);
        if (!ok) {
            // A ULM data file starts with its phase count.
            ShowError2(ui, QStringLiteral("Unknown punch file format!"), punchFile);
            return false;
        }
        kind = pkULM;
        lengthParam = false;
        return true;
    }
    if (ask) {
        if (ShowMessageBox2(ui, QStringLiteral("File type: ") + PunchKindName(kind),
                            QStringLiteral("Number of phases: ") + QString::number(numPhases), DlgType::Information,
                            mbOKCancel) != ModalResult::OK)
            return false;
        // Answering No leads to a new name, which is checked for existence in its turn. Cancel, or
        // an empty choice, ends without writing. The chosen name goes back to the caller through
        // libFile.
        while (QFileInfo::exists(libFile)) {
            const ModalResult a =
                ShowMessageBox2(ui, QStringLiteral("Library file ") + libFile + QStringLiteral(" exists!"),
                                QStringLiteral("OK to overwrite?"), DlgType::Confirmation, mbYesNoCancel);
            if (a == ModalResult::Yes)
                break;
            if (a != ModalResult::No)
                return false;
            QString chosen = ui.saveFileName(QStringLiteral("Specify Library File"), QFileInfo(libFile).absolutePath(),
                                             QStringLiteral("Library file (*.lib);;Any file (*)"));
            if (chosen.isEmpty())
                return false;
            if (QFileInfo(chosen).suffix().isEmpty())
                chosen += QStringLiteral(".lib");
            libFile = chosen;
        }
    }
    const bool ok = WriteLibraryFile(ui, punchFile, libFile, numPhases, modes, lengthParam, kind, sections);
    if (ok && ask)
        ShowInformation2(ui, QStringLiteral("Library data successfully written to"), libFile);
    return ok;
}

// Evens out the first matrix of a PI punch text that has one element per card. Text without such a
// matrix, or with a single phase, comes back unchanged because the result starts as a copy.
void ReblockPiPunch(const QByteArray& text, bool individualCircuits, int /*numPhases*/, QByteArray& result)
{
    result = text;
    const bool crlf = text.contains("\r\n");
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    struct Element {
        qsizetype line;
        QByteArray head;
        double v[3];
    };
    // elements[r - 1][k - 1] for k <= r.
    std::vector<std::vector<Element>> rows;
    qsizetype at = 0;
    int code = 0;
    // Looks for the first card numbered 1, which opens the matrix. The positions are indexes into
    // the unfiltered lines, so each changed card can be put back in its place.
    while (at < lines.size() && !(intOf(lines[at].left(2), code) && code == 1))
        ++at;
    if (at >= lines.size())
        return;
    int r = 1;
    for (;;) {
        std::vector<Element> row;
        for (int k = 1; k <= r; ++k, ++at) {
            if (at >= lines.size())
                return;  // a matrix cut short is left as it is
            const QByteArray l = lines[at].leftJustified(74, ' ');
            Element e{at, l.left(26), {}};
            for (int f = 0; f < 3; ++f) {
                bool ok = false;
                // The three values stand in columns 27-42, 43-58 and 59-74; an unreadable one
                // counts as 0.
                const double x = l.mid(26 + 16 * f, 16).trimmed().toDouble(&ok);
                e.v[f] = ok ? x : 0;
            }
            row.push_back(e);
        }
        rows.push_back(std::move(row));
        // Row r takes r cards, and only the first one of the following row is tested for the
        // number r + 1. Anything else ends the matrix.
        int nextRow = 0;
        if (at >= lines.size() || !intOf(lines[at].left(2), nextRow) || nextRow != r + 1)
            break;
        r = nextRow;
    }
    const int c = int(rows.size());
    if (c == 1)
        return;
    const int g = (c + 2) / 3;
    // Phases are grouped in threes and the last group may be smaller: 7 phases give 1-3, 4-6 and
    // 7-7.
    auto group = [c](int u) { return std::pair<int, int>(3 * u + 1, std::min(3 * u + 3, c)); };
    // Only the lower triangle is stored, so the indexes are swapped when the column is the larger
    // one.
    auto el = [&rows](int i, int k) -> Element& { return i >= k ? rows[size_t(i - 1)][size_t(k - 1)] : rows[size_t(k - 1)][size_t(i - 1)]; };
    for (int f = 0; f < 3; ++f) {
        for (int u = 0; u < g; ++u) {
            const auto [lo, hi] = group(u);
            // A group of one phase has no mutual values; going on would divide by nm = 0.
            if (hi - lo + 1 < 2)
                continue;
            double diag = 0, mutual = 0;
            int nm = 0;
            for (int i = lo; i <= hi; ++i) {
                diag += el(i, i).v[f];
                for (int k = lo; k < i; ++k, ++nm)
                    mutual += el(i, k).v[f];
            }
            diag /= hi - lo + 1;
            mutual /= nm;
            for (int i = lo; i <= hi; ++i) {
                el(i, i).v[f] = diag;
                for (int k = lo; k < i; ++k)
                    el(i, k).v[f] = mutual;
            }
        }
        // The values between two groups are replaced by their block mean, 9 values for two full
        // groups. With 4 phases this is left out, so phase 4 keeps its own values to phases 1-3.
        if (c > 4)
            for (int w = 1; w < g; ++w)
                for (int u = 0; u < w; ++u) {
                    const auto [rl, rh] = group(w);
                    const auto [kl, kh] = group(u);
                    double sum = 0;
                    int cnt = 0;
                    for (int i = rl; i <= rh; ++i)
                        for (int k = kl; k <= kh; ++k, ++cnt)
                            sum += el(i, k).v[f];
                    for (int i = rl; i <= rh; ++i)
                        for (int k = kl; k <= kh; ++k)
                            el(i, k).v[f] = sum / cnt;
                }
        // Unless the circuits are to stay individual, the whole matrix gets one diagonal and one
        // off-diagonal value. For 6 phases the latter is the mean of 6 * 5 / 2 = 15 elements. The
        // group means above do not alter these sums.
        if (g > 1 && !individualCircuits) {
            double diag = 0, off = 0;
            for (int i = 1; i <= c; ++i) {
                diag += el(i, i).v[f];
                for (int k = 1; k < i; ++k)
                    off += el(i, k).v[f];
            }
            diag /= c;
            off /= c * (c - 1) / 2.0;
            for (int i = 1; i <= c; ++i) {
                el(i, i).v[f] = diag;
                for (int k = 1; k < i; ++k)
                    el(i, k).v[f] = off;
            }
        }
    }
    for (const auto& row : rows)
        for (const Element& e : row) {
            // The first 26 columns are kept and the three values written anew; text past column 74
            // is not carried over.
            QByteArray l = e.head;
            for (double x : e.v)
                l += FormatCardReal(16, false, false, x).toLatin1();
            lines[e.line] = l;
        }
    result = lines.join(crlf ? "\r\n" : "\n");
}

} // namespace rz
