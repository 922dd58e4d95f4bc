/*
 * Turns the engine's listings of the two verification cases into numbers, and the power-frequency
 * ones further into table rows and a text report. Both readers load the whole file within a size
 * limit and go through it strictly forward with a shared line reader, so values must come in the
 * order the code asks for them. A line that does not fit throws an internal fault, which the text
 * readers turn into the strings of an error box with the line count. Just the readers that take a
 * file name show that box. Table rows are made on demand from the stored arrays, and the report is
 * built from the same rows, so the arrays must be filled first.
 */
#include "linecable/engine/VerifyResults.h"

#include "services/BoundedFile.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"

#include <QFile>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace rz {

namespace {

// A line that does not fit: its message.
struct ListingFault {
    QString message;
};

// The lines of a listing, counted as they are read.
class ListingLines {
public:
    explicit ListingLines(const QByteArray& text)
    {
        // A text ending in a line feed splits into one empty piece too many. Dropping it makes
        // atEnd() true right after the last real line, and at once for an empty text.
        lines_ = text.split('\n');
        if (!lines_.isEmpty() && lines_.last().isEmpty())
            lines_.removeLast();
    }
    bool atEnd() const { return next_ >= lines_.size(); }
    int lineNo() const { return lineNo_; }
    // The next line; past the end a fault. Every line read is counted and
    // tested for the engine's error mark.
    QString read()
    {
        if (atEnd())
            throw ListingFault{QStringLiteral("Unexpected end of LIS file.")};
        // The line is taken and counted before the error mark is tested, so a fault thrown from
        // here on reports the number of the line that caused it. At the end of the text the count
        // stays at the last line.
        QByteArray l = lines_[next_++];
        ++lineNo_;
        if (l.endsWith('\r'))
            l.chop(1);
        if (l.contains("ERROR/ERROR/ERROR"))
            throw ListingFault{QStringLiteral("Error condition found in LIS file.")};
        return QString::fromLatin1(l);
    }
    // The next line trimmed, passing over empty and comment lines.
    QString nextListingLine()
    {
        // The loop needs no end test of its own because read() throws there. Any line whose first
        // non-blank character is C or c counts as a comment, so callers never get such a line.
        for (;;) {
            const QString l = read().trimmed();
            if (!l.isEmpty() && !l.startsWith(QLatin1Char('C')) && !l.startsWith(QLatin1Char('c')))
                return l;
        }
    }
    // Listing lines up to one holding `name`; the end first is a fault.
    QString find(const QString& name)
    {
        // Lines passed over are used up, so names must be searched in listing order. When nothing
        // but blank or comment lines are left, the fault comes from read() with its end-of-file
        // message instead of this one.
        for (;;) {
            if (atEnd())
                throw ListingFault{QStringLiteral("Unexpected phase identifier encountered.")};
            const QString l = nextListingLine();
            if (l.contains(name))
                return l;
        }
    }

private:
    QList<QByteArray> lines_;
    qsizetype next_ = 0;
    int lineNo_ = 0;
};

double toNumber(const QString& token)
{
    bool ok = false;
    const double x = token.toDouble(&ok);
    if (!ok || !std::isfinite(x))
        throw ListingFault{QStringLiteral("Illegal number in LIS file.")};
    return x;
}

// The scan listing's number: the text up to the next blank, removed with
// that blank; one that ends the text fails.
double cutScanNumber(QString& s)
{
    // Trimming also takes trailing blanks away, so the last number of a line fails even when
    // blanks follow it. "60.0 GENIA 1.2" gives 60 and leaves "GENIA 1.2".
    s = s.trimmed();
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank < 0)
        throw ListingFault{QStringLiteral("Illegal number in LIS file.")};
    const double x = toNumber(s.left(blank));
    s = s.mid(blank + 1);
    return x;
}

// The power-frequency listing's number: up to the next blank or the end.
double cutListingNumber(QString& s)
{
    s = s.trimmed();
    qsizetype blank = s.indexOf(QLatin1Char(' '));
    // At the end of the text the remainder becomes empty, and a further call then faults on the
    // empty token. A line with too few numbers is thus refused, not read as zero.
    if (blank < 0)
        blank = s.size();
    const double x = toNumber(s.left(blank));
    s = s.mid(blank + 1);
    return x;
}

// The n-th number (from 1) of a text.
double nthNumber(QString s, int n)
{
    // Works on its own copy of the text, so a caller can ask the same text for its 3rd and then
    // its 4th number. The tokens before the n-th must be valid numbers too.
    double x = 0;
    for (int i = 0; i < n; ++i)
        x = cutListingNumber(s);
    return x;
}

// The text after `name` and one more character.
QString afterName(const QString& line, const QString& name)
{
    // The line must contain the name, since the position is not tested; callers pass a line that
    // find() returned for the same name.
    return line.mid(line.indexOf(name) + name.size() + 1);
}

QString lisTwo(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }
// Phase 10 gives "0A" and phase 26 "1A", while circuits are written in decimal by lisTwo(). Phase
// 10 of circuit 2 is therefore looked up as "PO020A".
QString lisHex2(int n) { return QString::number(n, 16).toUpper().rightJustified(2, QLatin1Char('0')); }

QStringList faultBox(const QString& message, const QString& lisName, int lineNo)
{
    return {message, lisName, QStringLiteral("Error found near line %1.").arg(lineNo)};
}

// The number of strings picks the message box; an empty list shows nothing.
void showBox(UiServices& ui, const QStringList& box)
{
    if (box.size() >= 3)
        ShowError3(ui, box[0], box[1], box[2]);
    else if (box.size() == 2)
        ShowError2(ui, box[0], box[1]);
    else if (!box.isEmpty())
        ShowError(ui, box[0]);
}

QStringList openFailure(const QString& name)
{
    return {QStringLiteral("Failed to open LIS file."), name,
            QStringLiteral("Please check the contents of the DAT file for errors.")};
}

// The listing whole; else the box that says why not.
QStringList readListing(const QString& name, QByteArray& text)
{
    // An empty list means success, which callers test with isEmpty() before they parse the text.
    try {
        text = ReadBoundedFile(name, kMaxListingFileBytes, "listing file");
        return {};
    } catch (const common::InputTooLarge& e) {
        return {QStringLiteral("Failed to open LIS file."), QString::fromStdString(e.what())};
    } catch (const common::FileReadError&) {
        return openFailure(name);
    }
}

} // namespace

// ---- frequency scan ----

TScanResults::TScanResults(int nph)
{
    // A negative phase count is taken as zero, which leaves the groups without any series.
    for (auto& g : points_)
        g.assign(size_t(std::max(nph, 0)), {});
}

void TScanResults::AddPoint(int group, int k, double exact, double model, double freq)
{
    // Group runs from 0 to 2 and k from 1; anything outside is dropped without a sign. The
    // arguments come as exact, model, frequency but are stored as frequency, model, exact.
    if (group < 0 || group > 2 || k < 1 || k > NPH())
        return;
    points_[size_t(group)][size_t(k - 1)].push_back({freq, model, exact});
}

const std::vector<TScanPoint>& TScanResults::Points(int group, int k) const
{
    // The result is a reference, so the out-of-range answer must outlive the call. Callers can
    // therefore test Points(0, 1).empty() even when there are no phases.
    static const std::vector<TScanPoint> none;
    if (group < 0 || group > 2 || k < 1 || k > NPH())
        return none;
    return points_[size_t(group)][size_t(k - 1)];
}

int TScanResults::PhaseNumber(int k) const
{
    // Maps a position among the scanned phases to the model's phase number: with phases 1, 2 and
    // 5, position 3 gives 5. Without a stored number the position itself is returned.
    return k >= 1 && k <= int(phaseNumbers_.size()) ? phaseNumbers_[size_t(k - 1)] : k;
}

std::vector<int> FirstPhases(int nph)
{
    std::vector<int> out;
    for (int k = 1; k <= nph; ++k)
        out.push_back(k);
    return out;
}

std::vector<int> CircuitPhases(const TVerify& v)
{
    // Phases with circuit 0 are left out: circuits 1, 1, 0, 2 give phases 1, 2, 4.
    std::vector<int> out;
    for (int i = 1; i <= v.Count(); ++i)
        if (v.Circuit(i) != 0)
            out.push_back(i);
    return out;
}

void TScanResults::Clear()
{
    // Empties the series but keeps one slot per phase, so points can be added again.
    // ReadScanListingText() does not call this itself.
    for (auto& g : points_)
        for (auto& s : g)
            s.clear();
}

bool ReadScanListingText(const QByteArray& text, const QString& lisName, int nph, TScanResults& r,
                         QStringList& errorBox)
{
    return ReadScanListingText(text, lisName, FirstPhases(nph), r, errorBox);
}

bool ReadScanListingText(const QByteArray& text, const QString& lisName, const std::vector<int>& phases,
                         TScanResults& r, QStringList& errorBox)
{
    const int nph = int(phases.size());
    r.SetPhaseNumbers(phases);
    ListingLines in(text);
    try {
        while (!in.atEnd()) {
            const QString line = in.read();
            int group = -1;
            if (line.contains(QLatin1String("ZERO-SEQUENCE IMPEDANCE TEST")))
                group = 0;
            else if (line.contains(QLatin1String("POSITIVE-SEQUENCE IMPEDANCE TEST")))
                group = 1;
            else if (line.contains(QLatin1String("MUTUAL IMPEDANCE TEST")))
                group = 2;
            if (group < 0)
                continue;
            // The six lines below a heading are not interpreted, but read() still counts them and
            // tests them for the error mark.
            for (int i = 0; i < 6; ++i)
                in.read();
            QString l = in.read();
            // The first line of a frequency holds the frequency and the first phase; each further
            // phase has a line of its own. One line is passed over before the next frequency. A
            // block without its "Blank card" line runs into the end-of-file fault.
            while (!l.trimmed().startsWith(QLatin1String("Blank card"))) {
                QString rest = l.trimmed();
                const double f = cutScanNumber(rest);
                for (int k = 1; k <= nph; ++k) {
                    if (k > 1)
                        rest = in.read();
                    rest = rest.trimmed();
                    // The letter comes from the phase number, not from position k: phase 3 is
                    // "GENIC" even when it is second in the list. The five characters matched here
                    // are the ones mid(5) removes below.
                    const QString id = QStringLiteral("GENI") + QChar(char16_t(u'A' + phases[size_t(k - 1)] - 1));
                    if (!rest.startsWith(id))
                        throw ListingFault{QStringLiteral("Unexpected phase identifier encountered.")};
                    rest = rest.mid(5);
                    // The first number is the model's value and the fifth the exact one. The three
                    // between are dropped but must still be valid, and some text must follow the
                    // fifth or cutScanNumber() refuses it.
                    const double model = cutScanNumber(rest);
                    for (int s = 0; s < 3; ++s)
                        cutScanNumber(rest);
                    const double exact = cutScanNumber(rest);
                    // Points are stored as they are read, so a fault further down leaves the
                    // earlier ones in r although the reader returns false.
                    r.AddPoint(group, k, exact, model, f);
                }
                in.read();
                l = in.read();
            }
        }
    } catch (const ListingFault& fault) {
        errorBox = faultBox(fault.message, lisName, in.lineNo());
        return false;
    } catch (const std::exception&) {
        errorBox = {QStringLiteral("Unidentified error occured while reading LIS file."), lisName,
                    QStringLiteral("Error found near line %1.").arg(in.lineNo())};
        return false;
    }
    // Zero- and positive-sequence data are required, judged by the first phase; a listing without
    // the mutual test is accepted.
    if (r.Points(0, 1).empty()) {
        errorBox = {QStringLiteral("The LIS file does not contain zero-sequence data."), lisName};
        return false;
    }
    if (r.Points(1, 1).empty()) {
        errorBox = {QStringLiteral("The LIS file does not contain positive-sequence data."), lisName};
        return false;
    }
    return true;
}

bool ReadScanListing(const QString& lisName, int nph, TScanResults& r, UiServices& ui)
{
    return ReadScanListing(lisName, FirstPhases(nph), r, ui);
}

bool ReadScanListing(const QString& lisName, const std::vector<int>& phases, TScanResults& r, UiServices& ui)
{
    QByteArray text;
    QStringList box = readListing(lisName, text);
    if (box.isEmpty() && ReadScanListingText(text, lisName, phases, r, box))
        return true;
    showBox(ui, box);
    return false;
}

// ---- power frequency ----

TPowerFreqResults::TPowerFreqResults(const TVerify& verify, const QString& fName) : v(verify), FName(fName)
{
    // One slot more than there are phases, so that circuits can be indexed from 1; slot 0 stays
    // unused.
    const size_t n = size_t(std::max(v.Count(), 0) + 1);
    for (auto* a : {&Q0, &Qp, &R0, &X0, &Rp, &Xp})
        a->assign(n, 0.0);
    R00.assign(n, std::vector<double>(n, 0.0));
    X00 = R00;
}

bool TPowerFreqResults::ReadText(const QByteArray& text, QStringList& errorBox)
{
    const int M = v.MaxCircuit();
    // Circuit numbers index the arrays, so one above the phase count would run past their end: 3
    // phases give 4 slots, and circuit 4 is refused before a line is read.
    if (M >= int(Q0.size())) {
        errorBox = {QStringLiteral("Unidentified error occured while reading LIS file."), FName,
                    QStringLiteral("Error found near line 0.")};
        return false;
    }
    // These three are summed over the phases of a circuit and must start from zero when the object
    // reads again; the other arrays are simply assigned.
    for (auto* a : {&Qp, &Rp, &Xp})
        std::fill(a->begin(), a->end(), 0.0);
    ListingLines in(text);
    // A division that would give no finite value.
    struct Unidentified {};
    try {
        while (!in.atEnd()) {
            const QString line = in.read();
            if (line.contains(QLatin1String("Solution at nodes with known voltage."))) {
                for (int i = 0; i < 4; ++i)
                    in.nextListingLine();
                for (int c = 1; c <= M; ++c) {
                    const QString name = QStringLiteral("ZO") + lisTwo(c) + QStringLiteral("__");
                    // There is no search here: the name must stand on the very next listing line,
                    // and the value is the fifth number of the line after it.
                    if (!in.nextListingLine().contains(name))
                        throw ListingFault{QStringLiteral("Unexpected phase identifier encountered.")};
                    Q0[size_t(c)] = -nthNumber(in.nextListingLine(), 5);
                }
                for (int c = 1; c <= M; ++c) {
                    const QString name = QStringLiteral("ZS") + lisTwo(c) + QStringLiteral("__");
                    const QString rest = afterName(in.find(name), name);
                    const double re = nthNumber(rest, 3);
                    const double mag = nthNumber(rest, 4);
                    const double x = -nthNumber(in.nextListingLine(), 3);
                    if (!(mag * mag > 0))
                        throw Unidentified{};
                    const double nc = v.CircuitSize(c);
                    // The reciprocal of the complex value whose real part is re, imaginary part -x
                    // and magnitude mag, times the circuit's phase count. With re 0.3, x 0.4, mag
                    // 0.5 and 3 phases, R0 is 3 * 0.3 / 0.25 = 3.6 and X0 is 4.8.
                    R0[size_t(c)] = nc * re / (mag * mag);
                    X0[size_t(c)] = nc * x / (mag * mag);
                }
                for (int p = 1; p <= v.Count(); ++p) {
                    const int c = v.Circuit(p);
                    // Phases of circuit 0 belong to no circuit, and slot 0 is not a result.
                    if (c == 0)
                        continue;
                    in.find(QStringLiteral("PO") + lisTwo(c) + lisHex2(p));
                    Qp[size_t(c)] -= nthNumber(in.nextListingLine(), 5);
                }
                for (int p = 1; p <= v.Count(); ++p) {
                    const int c = v.Circuit(p);
                    if (c == 0)
                        continue;
                    const QString name = QStringLiteral("PS") + lisTwo(c) + lisHex2(p);
                    const double a = nthNumber(afterName(in.find(name), name), 4);
                    const QString next = in.nextListingLine();
                    // The factor turns degrees into radians. Angles of -80 and 10 give beta = -90
                    // degrees, so a magnitude of 2 adds nothing to the real sum and -2 / nc to the
                    // imaginary one.
                    const double beta = (nthNumber(next, 4) - nthNumber(next, 2)) * 0.017453292;
                    const double nc = v.CircuitSize(c);
                    Rp[size_t(c)] += std::cos(beta) * a / nc;
                    Xp[size_t(c)] += std::sin(beta) * a / nc;
                }
                // The mean admittance of a circuit's phases as an impedance.
                for (int c = 1; c <= M; ++c) {
                    const double g = Rp[size_t(c)], b = Xp[size_t(c)];
                    const double d = g * g + b * b;
                    // Up to this loop Rp and Xp hold admittance parts; here they are overwritten
                    // by the impedance. Parts 0.03 and -0.04 give d = 0.0025, R = 12 and X = 16. A
                    // zero sum, or one so small that the quotient overflows, ends the reading.
                    if (!(d > 0) || !std::isfinite(g / d) || !std::isfinite(b / d))
                        throw Unidentified{};
                    Rp[size_t(c)] = g / d;
                    Xp[size_t(c)] = -b / d;
                }
            } else if (line.contains(QLatin1String("Begin steady-state printout of Drel output variables."))) {
                in.nextListingLine();
                in.nextListingLine();
                // Each pair is read once with the lower circuit first, such as "M0102_", so just
                // the part of R00 and X00 above the diagonal is filled. With a single circuit
                // there is nothing to read.
                for (int i = 1; i < M; ++i)
                    for (int j = i + 1; j <= M; ++j) {
                        const QString name = QStringLiteral("M") + lisTwo(i) + lisTwo(j) + QStringLiteral("_");
                        const QString rest = afterName(in.find(name), name);
                        R00[size_t(i)][size_t(j)] = nthNumber(rest, 3);
                        X00[size_t(i)][size_t(j)] = nthNumber(rest, 4);
                    }
            }
        }
    } catch (const ListingFault& fault) {
        errorBox = faultBox(fault.message, FName, in.lineNo());
        return false;
    } catch (...) {
        errorBox = {QStringLiteral("Unidentified error occured while reading LIS file."), FName,
                    QStringLiteral("Error found near line %1.").arg(in.lineNo())};
        return false;
    }
    // Sums and products can overflow even though each number read was finite. Rp and Xp were
    // already tested at their inversion.
    for (int c = 1; c <= M; ++c)
        for (double x : {R0[size_t(c)], X0[size_t(c)], Q0[size_t(c)], Qp[size_t(c)]})
            if (!std::isfinite(x)) {
                errorBox = {QStringLiteral("Unidentified error occured while reading LIS file."), FName,
                            QStringLiteral("Error found near line %1.").arg(in.lineNo())};
                return false;
            }
    return true;
}

bool TPowerFreqResults::ReadListing(UiServices& ui)
{
    QByteArray text;
    QStringList box = readListing(FName, text);
    if (box.isEmpty() && ReadText(text, box))
        return true;
    showBox(ui, box);
    return false;
}

QString TPowerFreqResults::FormatResult(double x) { return FormatFloatGeneral(x, 4, 0); }

QString TPowerFreqResults::FormatReportNumber(double x)
{
    char buf[64];
    // The sign is put in front separately, as a blank or a minus, so both take one column. The
    // exponent is widened to four digits: 50 becomes " 5.00000000000000E+0001". Infinity and NaN
    // have no E and are returned as printed.
    std::snprintf(buf, sizeof buf, "%.14E", std::abs(x));
    QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(QLatin1Char('E'));
    if (e < 0)
        return s;
    const QChar sign = s[e + 1];
    const QString digits = s.mid(e + 2).rightJustified(4, QLatin1Char('0'));
    return (std::signbit(x) && x != 0 ? QStringLiteral("-") : QStringLiteral(" ")) + s.left(e + 1) + sign + digits;
}

double TPowerFreqResults::ChargingPower(int c, double q) const
{
    const double nc = v.CircuitSize(c);
    // The stored q is scaled by the voltage squared and by 2 / nc: 10 kV, 3 phases and q = 0.3
    // give 100 * 2 / 3 * 0.3 = 20. A circuit without phases gives 0 instead of a division by zero.
    return nc > 0 ? v.Voltage * v.Voltage * 2 / nc * q : 0;
}

QList<QStringList> TPowerFreqResults::SequenceRows() const
{
    QList<QStringList> rows;
    rows << QStringList{QStringLiteral("Circuit"),  QStringLiteral("R0 [ohm]"), QStringLiteral("X0 [ohm]"),
                        QStringLiteral("R+ [ohm]"), QStringLiteral("X+ [ohm]"), QStringLiteral("Q0 [MVA]"),
                        QStringLiteral("Q+ [MVA]")};
    for (int c = 1; c <= v.MaxCircuit() && c < int(Q0.size()); ++c) {
        const size_t i = size_t(c);
        rows << QStringList{QString::number(c),
                            FormatResult(R0[i]),
                            FormatResult(X0[i]),
                            FormatResult(Rp[i]),
                            FormatResult(Xp[i]),
                            FormatResult(ChargingPower(c, Q0[i])),
                            FormatResult(ChargingPower(c, Qp[i]))};
    }
    return rows;
}

QList<QStringList> TPowerFreqResults::MutualRows() const
{
    QList<QStringList> rows;
    rows << QStringList{QStringLiteral("Circuit"), QStringLiteral("R00 [ohm]"), QStringLiteral("X00 [ohm]")};
    // The cap keeps the indices inside the matrices should the highest circuit number exceed their
    // size. Below two circuits just the heading row is returned.
    const int M = std::min(v.MaxCircuit(), int(R00.size()) - 1);
    for (int i = 1; i < M; ++i)
        for (int j = i + 1; j <= M; ++j)
            rows << QStringList{QString::number(i) + QLatin1Char('-') + QString::number(j),
                                FormatResult(R00[size_t(i)][size_t(j)]), FormatResult(X00[size_t(i)][size_t(j)])};
    return rows;
}

QByteArray TPowerFreqResults::ReportText() const
{
    QStringList out;
    out << QStringLiteral("Calculated steady state benchmark data for line/cable model");
    out << QStringLiteral("Frequency [Hz]: ") + FormatReportNumber(v.PowFreq);
    out << QStringLiteral("Line-voltage [kV]: ") + FormatReportNumber(v.Voltage);
    out << QStringLiteral("Positive and zero- sequence data:");
    out << QStringLiteral("          R0 [ohm]  X0 [ohm]  Rp [ohm]  Xp [ohm]  Q0 [MVA]  Qp [MVA]");
    const QList<QStringList> seq = SequenceRows();
    // Row 0 holds the table headings, which the report replaces by its own fixed line, so output
    // starts at row 1. Padding to 10 never cuts, so a longer number shifts the columns after it.
    for (qsizetype r = 1; r < seq.size(); ++r) {
        QString line = QStringLiteral("cir. ") + seq[r][0] + QStringLiteral(": ");
        for (qsizetype k = 1; k < seq[r].size(); ++k)
            line += seq[r][k].rightJustified(10);
        out << line;
    }
    out << QString() << QStringLiteral("Zero sequence mutual data:") << QStringLiteral("           R00 [ohm] X00 [ohm]");
    const QList<QStringList> mut = MutualRows();
    for (qsizetype r = 1; r < mut.size(); ++r)
        out << QStringLiteral("cir. ") + mut[r][0] + QStringLiteral(": ") + mut[r][1].rightJustified(10) +
                   mut[r][2].rightJustified(10);
    QByteArray bytes;
    for (const QString& l : out)
        bytes += l.toLatin1() + "\r\n";
    return bytes;
}

bool TPowerFreqResults::WriteReport(const QString& fileName) const
{
    QFile f(fileName);
    // Opened without text mode, so the CR LF ends go out exactly as ReportText() made them.
    // Opening already discards the old content, so a write that then fails does not leave the
    // former report in place.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = ReportText();
    return f.write(bytes) == bytes.size();
}

} // namespace rz
