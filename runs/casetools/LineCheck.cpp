/*
 * Measures the impedances and admittances of up to three circuits by building small engine cases
 * around a set of cards and working the results back out of the listing. The entry tables and
 * frequency in TLineCheck drive both the writer and the reader. The two share no case labels: the
 * reader finds out which test it is in by counting case headers, so both must keep the same
 * nesting of circuit pairs and tests, and the same order of rows. The matrices hold ohms and
 * microfarads; units are applied only when grids or the report are formatted.
 */
#include "runs/casetools/LineCheck.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "model/Components.h"
#include "model/ExprHelpers.h"
#include "model/components/Line3.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

namespace rz {

namespace linecheck {

// Gives exactly six characters, cutting longer names as well as padding short ones. The cards rely
// on this for their columns, and the reader for finding names in the listing.
QString pad6(const QString& s) { return s.leftJustified(6, QLatin1Char(' '), true); }

QString blanks(int n) { return QString(n, QLatin1Char(' ')); }

QString card(double x, int width, bool zeroMode1) { return FormatCardReal(uint8_t(width), zeroMode1, false, x); }

double omega(double freq) { return 2 * std::numbers::pi * freq; }

// Reads lines as the check does: blank lines and comment cards ("C" or "c"
// first) are passed over; every line read is counted.
class DataLines {
public:
    explicit DataLines(QIODevice& d) : d_(d) {}
    // Strips the line end and decodes from code page 1252 before testing for a comment. The count
    // includes the lines passed over, so an error message names the real position in the listing.
    // At the end of the input, line keeps the last text read, which may be a skipped line.
    bool Next(QString& line)
    {
        while (!d_.atEnd()) {
            QByteArray raw = d_.readLine();
            ++count_;
            while (raw.endsWith('\n') || raw.endsWith('\r'))
                raw.chop(1);
            line = QString::fromStdU16String(common::cp1252ToUtf16(std::string_view(raw.constData(), size_t(raw.size()))));
            if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('C')) || line.startsWith(QLatin1Char('c')))
                continue;
            return true;
        }
        return false;
    }
    int Count() const { return count_; }

private:
    QIODevice& d_;
    int count_ = 0;
};

double toNumber(const QString& item, int lines)
{
    bool ok = false;
    const double v = item.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw ELineCheckError(QLatin1Char('\'') + item + QStringLiteral("' is not a valid floating point value"), lines);
    return v;
}

// Numbers first+1 and first+2 (1-based) after the name on the line.
TComplex numbersAfter(const QString& line, const QString& name, int first, int lines)
{
    // Skips the six characters of the padded name and the one after it. The name must be on the
    // line, which callers make sure of with need(); first = 0 then takes items 1 and 2, first = 2
    // takes items 3 and 4.
    const int at = line.indexOf(name);
    const QStringList items = line.mid(at + 7).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString re = items.size() > first ? items[first] : QString();
    const QString im = items.size() > first + 1 ? items[first + 1] : QString();
    return {toNumber(re, lines), toNumber(im, lines)};
}

// The circuit an admittance test drives: the tested one of a self test, the
// second of a mutual test (its mutual value is then the current of the first
// per volt on the second, as a mutual impedance is the voltage of the first
// per ampere of the second). Every other circuit is held at ground at both
// ends, so that what is measured is the line's admittance matrix itself, not
// one reduced by a floating circuit.
int drivenCircuit(int i, int j) { return j; }

// Whether conductor e has a switch from its output to ground in test (i, j).
bool outputSwitch(const TLineCheck& d, int e, int i, int j, bool impedance)
{
    const int c = d.oNode[size_t(e)].c;
    return impedance ? c == i || c == j : c != drivenCircuit(i, j);
}

} // namespace linecheck

using namespace linecheck;

// Works in two passes, as the extreme X positions must be known before nodes can be sorted into
// inputs and outputs. Entries follow the order of the selection, and nph is taken from the inputs.
// The circuit count nc is not set here; ReadLineCheckSetup derives it.
void CollectLineCheckNodes(const std::vector<TRorazodComp*>& selection, TLineCheck& ld)
{
    // Start values beyond the expected positions, so the first node replaces both. If the
    // selection has only three-phase line objects they stay as they are, and no node is compared
    // with them.
    int x0 = 1000000, x1 = -1000000;
    for (const TRorazodComp* c : selection) {
        if (dynamic_cast<const TRorazodLine3*>(c))
            continue;
        for (int n = 1; n <= c->NodeCount(); ++n) {
            const int x = c->GetNodePos(n).x();
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
        }
    }
    int ins = 0, outs = 0;
    // Takes a 1-based entry number: 1 to 3 give circuit 1, 4 to 6 circuit 2, and 7 to 9 circuit 3.
    auto circuitOf = [](int e) { return uint8_t((e + 2) / 3); };
    for (const TRorazodComp* c : selection) {
        if (dynamic_cast<const TRorazodLine3*>(c)) {
            // A line object fills the first three entries directly, without regard to X, and
            // always as circuit 1.
            for (int p = 1; p <= 3; ++p) {
                ld.iNode[size_t(p - 1)] = {c->GetNodeName(1, p, true), 1};
                ld.oNode[size_t(p - 1)] = {c->GetNodeName(2, p, true), 1};
            }
            ins = std::max(ins, 3);
            outs = std::max(outs, 3);
            continue;
        }
        for (int n = 1; n <= c->NodeCount(); ++n) {
            const int x = c->GetNodePos(n).x();
            const int phases = c->GetNodeNumPhases(n);
            // The record holds nine entries a table.
            if (x == x0)
                for (int p = 1; p <= phases && ins < kLineCheckEntries; ++p, ++ins)
                    ld.iNode[size_t(ins)] = {c->GetNodeName(n, p, true), circuitOf(ins + 1)};
            if (x == x1)
                for (int p = 1; p <= phases && outs < kLineCheckEntries; ++p, ++outs)
                    ld.oNode[size_t(outs)] = {c->GetNodeName(n, p, true), circuitOf(outs + 1)};
        }
    }
    ld.nph = ins;
}

// All changes go to a copy that is assigned to ld only after the last test, so each early return
// leaves ld as it was.
QString ReadLineCheckSetup(const std::vector<TLineCheckRow>& inputs, const std::vector<TLineCheckRow>& outputs,
                           const QString& freqText, bool exactPI, TLineCheck& ld)
{
    if (inputs.size() != outputs.size())
        return QStringLiteral("The input and output tables must have the same number of rows.");
    if (inputs.empty())
        return QStringLiteral("No input and output nodes are given.");
    if (inputs.size() > size_t(kLineCheckEntries))
        return QStringLiteral("At most 9 input and output nodes can be checked.");
    TLineCheck next = ld;
    // Indexed by circuit number 1 to 3, with element 0 unused. readRow has refused other numbers
    // before the index is used.
    std::array<int, 4> perCircuit{};
    auto readRow = [](const TLineCheckRow& row, TInOutNode& entry, QString& error) {
        bool ok = false;
        const int c = row.Circuit.trimmed().toInt(&ok);
        if (!ok) {
            error = QLatin1Char('\'') + row.Circuit + QStringLiteral("' is not a valid integer value");
            return;
        }
        if (c < 1 || c > 3) {
            error = QStringLiteral("Circuit numbers must be 1, 2 or 3.");
            return;
        }
        entry = {row.Node.trimmed().left(6), uint8_t(c)};
    };
    next.nc = 0;
    next.nph = int(inputs.size());
    for (size_t e = 0; e < inputs.size(); ++e) {
        QString error;
        readRow(inputs[e], next.iNode[e], error);
        if (error.isEmpty())
            readRow(outputs[e], next.oNode[e], error);
        if (!error.isEmpty())
            return error;
        // The highest number counts, not how many different circuits occur: inputs in circuits 1
        // and 3 alone give nc = 3.
        next.nc = std::max(next.nc, int(next.iNode[e].c));
        if (++perCircuit[next.iNode[e].c] > 3)
            return QStringLiteral("A circuit has at most three conductors.");
    }
    next.Freq = EvaluateDefault(freqText, ld.Freq);
    // Written as a negated comparison so that a NaN is refused as well. The reader later divides
    // by the angular frequency, so zero must not get through.
    if (!(next.Freq > 0))
        return QStringLiteral("The frequency must be greater than zero.");
    next.ExactPI = exactPI;
    ld = next;
    return {};
}

// Writes four tests for each pair i <= j: positive sequence impedance and admittance, then the
// same for zero sequence. One circuit gives 4 cases, two give 12 and three give 24.
// ReadLineCheckListing steps through the same order, and needs the self test of circuit i before
// its mutual tests.
QByteArray LineCheckCases(const TLineCheck& ld, const QByteArray& selectionCards, const TLineCheckCaseOptions& opt)
{
    QStringList out;
    TLineCheck d = ld;
    for (int e = 0; e < kLineCheckEntries; ++e) {
        d.iNode[size_t(e)].n = pad6(d.iNode[size_t(e)].n);
        d.oNode[size_t(e)].n = pad6(d.oNode[size_t(e)].n);
    }
    QStringList body;
    for (QByteArray line : selectionCards.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        body << QString::fromStdU16String(common::cp1252ToUtf16(std::string_view(line.constData(), size_t(line.size()))));
    }
    // Splitting text that ends in a line feed leaves one empty string at the end, which would
    // otherwise become a blank card in every case. An empty selection also splits into one empty
    // string.
    if (!body.isEmpty() && body.back().isEmpty())
        body.removeLast();
    for (int i = 1; i <= d.nc; ++i) {
        for (int j = i; j <= d.nc; ++j) {
            for (int t = 1; t <= 4; ++t) {
                const bool impedance = t == 1 || t == 3;
                const bool positive = t <= 2;
                out << QStringLiteral("BEGIN NEW DATA CASE");
                QString title = QStringLiteral("C Testing ") +
                                (positive ? QStringLiteral("positive sequence") : QStringLiteral("zero sequence"));
                title += i == j ? QStringLiteral(" (%1)").arg(i) : QStringLiteral(" mutual (%1-%2)").arg(i).arg(j);
                title += impedance ? QStringLiteral(" impedance.") : QStringLiteral(" admittance.");
                out << title;
                if (d.ExactPI)
                    out << QStringLiteral("EXACT PHASOR EQUIVALENT");
                out << card(1E-8, 8, false) + card(-1, 8, false) + card(opt.Xopt, 8, false) + card(opt.Copt, 8, false) +
                           card(opt.Epsiln, 8, true);
                // Puts a 1 in columns 8, 16 and 32.
                out << blanks(7) + QLatin1Char('1') + blanks(7) + QLatin1Char('1') + blanks(15) + QLatin1Char('1');
                out << body;
                out << QStringLiteral("/SWITCH");
                auto tested = [&](int c) { return c == i || c == j; };
                for (int e = 0; e < d.nph; ++e) {
                    const QString source = QStringLiteral("SOUR_") + QChar(QLatin1Char('A').unicode() + e);
                    // Each input gets a measuring switch from its own source node, SOUR_A to
                    // SOUR_I, even in an untested circuit where no source follows, because the
                    // reader expects one row per input. The fields add up to 2 + 6 + 6 + 40 = 54
                    // columns, so MEASURING starts in column 55 and the final 1 is in column 80.
                    out << blanks(2) + source + d.iNode[size_t(e)].n + blanks(40) + QStringLiteral("MEASURING") +
                               blanks(16) + QLatin1Char('1');
                    if (outputSwitch(d, e, i, j, impedance))
                        out << blanks(2) + d.oNode[size_t(e)].n + blanks(46) + QStringLiteral("MEASURING") + blanks(16) +
                                   QLatin1Char('1');
                }
                out << QStringLiteral("/SOURCE");
                int written = 0;
                for (int e = 0; e < d.nph; ++e) {
                    const int c = d.iNode[size_t(e)].c;
                    // In an admittance test every input has a source: the
                    // driven circuit's of 1 V, the others' of nothing, which
                    // holds them at ground.
                    if (impedance && !tested(c))
                        continue;
                    const QString source = QStringLiteral("SOUR_") + QChar(QLatin1Char('A').unicode() + e);
                    const double amp = impedance || c == drivenCircuit(i, j) ? 1 : 1E-20;
                    // The angle follows the count of sources written, not the entry number, so
                    // circuits left out do not shift it. Positive sequence gives 0, -120 and -240
                    // degrees and then starts again; zero sequence gives every source the same
                    // angle.
                    const double phase = positive ? -120.0 * (written % 3) : 0;
                    ++written;
                    // The -1 after the name makes the source a current source for the impedance
                    // tests; blanks leave it a voltage source.
                    out << QStringLiteral("14") + source + (impedance ? QStringLiteral("-1") : blanks(2)) +
                               card(amp, 10, false) + card(d.Freq, 10, false) + card(phase, 10, false) + blanks(20) +
                               card(-1, 10, false);
                }
                out << QStringLiteral("BLANK BRANCH") << QStringLiteral("BLANK SWITCH") << QStringLiteral("BLANK SOURCE");
                QString line = blanks(2);
                for (int e = 0; e < d.nph; ++e) {
                    // Six pairs of 12 columns after two blanks fill 74 columns. Nine entries
                    // therefore take two cards, with six and three pairs. The order, input then
                    // output of each entry, is the order in which the reader takes the voltages.
                    if (e > 0 && e % 6 == 0) {
                        out << line;
                        line = blanks(2);
                    }
                    line += d.iNode[size_t(e)].n + d.oNode[size_t(e)].n;
                }
                out << line;
                out << QStringLiteral("BLANK OUTPUT");
            }
        }
    }
    // A closing empty case. In the reader its header moves the pair beyond the last circuit, where
    // nothing is stored.
    out << QStringLiteral("BEGIN NEW DATA CASE") << QStringLiteral("BLANK");
    std::string bytes;
    for (const QString& l : out)
        bytes += common::utf16ToCp1252(l.toStdU16String()) + "\r\n";
    return QByteArray::fromStdString(bytes);
}

// Goes through the listing once. The switch currents of a case are kept until its voltages are
// read, and only then are the test's values worked out, so the current section must come first.
// Results go straight into ld: when an exception is thrown, the tests already read remain there.
void ReadLineCheckListing(QIODevice& listing, TLineCheck& ld, int assumption)
{
    DataLines in(listing);
    // t is 0 until the first case header, so whatever the listing prints before that belongs to no
    // test.
    int i = 1, j = 1, t = 0;
    std::array<TComplex, kLineCheckEntries> iin{}, iout{}, vin{}, vout{};
    QString line;
    auto need = [&](const QString& name) {
        if (!line.contains(name))
            throw ELineCheckError(QStringLiteral("Unexpected node name encountered."), in.Count());
    };
    auto nextLine = [&] {
        if (!in.Next(line))
            throw ELineCheckError(QStringLiteral("Unexpected end of LIS file."), in.Count());
    };
    // Padded copies, as the names were written to the cards. The trailing blanks keep a short name
    // from matching the beginning of a longer one.
    std::array<TInOutNode, kLineCheckEntries> iNode = ld.iNode, oNode = ld.oNode;
    for (int e = 0; e < kLineCheckEntries; ++e) {
        iNode[size_t(e)].n = pad6(iNode[size_t(e)].n);
        oNode[size_t(e)].n = pad6(oNode[size_t(e)].n);
    }
    const int nph = std::clamp(ld.nph, 0, kLineCheckEntries);
    const double w = omega(ld.Freq);
    while (in.Next(line)) {
        if (line.contains(QLatin1String("BEGIN NEW DATA CASE"))) {
            // Steps t first, then j, then i, as the writer's loops do. With two circuits the pairs
            // come as (1,1), (1,2), (2,2), each for four headers.
            if (++t > 4) {
                t = 1;
                if (++j > ld.nc) {
                    ++i;
                    j = i;
                }
            }
        }
        if (line.contains(QLatin1String("ERROR/ERROR/ERROR")))
            throw ELineCheckError(QStringLiteral("Error condition found in LIS file."), in.Count());
        const bool impedance = t == 1 || t == 3;
        auto tested = [&](int c) { return c == i || c == j; };
        if (line.contains(QLatin1String("Output for steady-state phasor switch currents."))) {
            // The first line after the heading is passed over without a look; the search for the
            // first input's row starts on the second. If the row never comes, nextLine throws at
            // the end of the listing.
            nextLine();
            do
                nextLine();
            while (nph > 0 && !line.contains(iNode[0].n));
            for (int e = 0; e < nph; ++e) {
                need(iNode[size_t(e)].n);
                iin[size_t(e)] = numbersAfter(line, iNode[size_t(e)].n, 0, in.Count());
                // An output row follows its input row only where the writer placed an output
                // switch. Without one, iout keeps the value of an earlier test, so later code must
                // not use it for such an entry.
                if (outputSwitch(ld, e, i, j, impedance)) {
                    nextLine();
                    need(oNode[size_t(e)].n);
                    iout[size_t(e)] = numbersAfter(line, oNode[size_t(e)].n, 0, in.Count());
                }
                // Not after the last entry, so the line that follows the table is left for the
                // main loop to examine.
                if (e + 1 < nph)
                    nextLine();
            }
            continue;
        }
        if (!line.contains(QLatin1String("Begin steady-state printout of Drel output variables.")))
            continue;
        nextLine();
        nextLine();
        for (int e = 0; e < nph; ++e) {
            nextLine();
            need(iNode[size_t(e)].n);
            vin[size_t(e)] = numbersAfter(line, iNode[size_t(e)].n, 2, in.Count());
            nextLine();
            need(oNode[size_t(e)].n);
            vout[size_t(e)] = numbersAfter(line, oNode[size_t(e)].n, 2, in.Count());
        }
        // Drops tables printed before the first header or after the last pair, whose indices would
        // fall outside the matrices' circuits.
        if (t < 1 || i > ld.nc || j > ld.nc)
            continue;
        // The test's values.
        const int s = t <= 2 ? 1 : 0;
        // The entries of circuits i and j, in order: the k-th conductors of
        // the two are a pair.
        std::vector<size_t> ofI, ofJ;
        for (int e = 0; e < nph; ++e) {
            if (iNode[size_t(e)].c == i)
                ofI.push_back(size_t(e));
            if (iNode[size_t(e)].c == j)
                ofJ.push_back(size_t(e));
        }
        if (ofI.empty() || ofJ.empty())
            continue;
        const size_t pairs = std::min(ofI.size(), ofJ.size());
        auto mean = [](TComplex sum, size_t n) { return CScale(sum, 1.0 / double(n)); };
        if (impedance) {
            std::array<TComplex, kLineCheckEntries> W{}, I{};
            for (int e = 0; e < nph; ++e) {
                if (!tested(oNode[size_t(e)].c))
                    continue;
                const size_t k = size_t(e);
                // The series current that belongs to the voltage drop while the output is
                // grounded. For a distributed line the voltage falls evenly to zero, so the
                // charging current leaves a mean of iout + (iin - iout) / 3, which is (2 iout +
                // iin) / 3: 0.9 out and 1.2 in give 1.0. In a PI equivalent the shunt at the
                // grounded end carries nothing, so iout is the series current. The sending end
                // choice ignores the charging current.
                I[k] = assumption == laDistributed ? CScale(CAdd(CScale(iout[k], 2), iin[k]), 1.0 / 3)
                       : assumption == laPIEquivalent ? iout[k]
                                                      : iin[k];
                W[k] = CDiv(vin[k], I[k]);
            }
            TComplex sumW;
            for (size_t n = 0; n < ofI.size(); ++n) {
                sumW = CAdd(sumW, W[ofI[n]]);
                // Conductor values come from self tests only. The limit of three keeps the index
                // within circuit i's row of the matrix.
                if (i == j && n < 3)
                    ld.z[size_t(ZYIndex(s, i, int(n) + 1))] = W[ofI[n]];
            }
            // In a mutual test this first holds the mean of V_i / I_i, which still contains the
            // self impedance, and is corrected below.
            TComplex& target = ld.zm[size_t(ZYIndex(s, i, j))];
            target = mean(sumW, ofI.size());
            if (i != j) {
                // Circuit i's voltage holds Z_ii I_i + Z_ij I_j: the ratio of
                // the currents is taken conductor by conductor, as their means
                // vanish in the positive sequence.
                TComplex p;
                for (size_t n = 0; n < pairs; ++n)
                    p = CAdd(p, CDiv(I[ofI[n]], I[ofJ[n]]));
                // Relies on the self value of circuit i, stored by the earlier test (i, i) of the
                // same sequence. If the mean is 5 ohm, the self impedance 3 ohm and the currents
                // are equal, the mutual impedance is (5 - 3) * 1 = 2 ohm.
                target = CMul(CSub(target, ld.zm[size_t(ZYIndex(s, i, i))]), mean(p, pairs));
            }
            continue;
        }
        // The driven circuit's voltage by the assumption, and the current a
        // circuit takes in at both ends.
        auto voltage = [&](size_t k) {
            // The counterpart of the current above, for an open output: the current falls evenly
            // to zero along the line, which gives a mean voltage of (2 vout + vin) / 3. A PI
            // equivalent has half its shunt at each end, hence the plain average.
            return assumption == laDistributed ? CScale(CAdd(CScale(vout[k], 2), vin[k]), 1.0 / 3)
                   : assumption == laPIEquivalent ? CScale(CAdd(vout[k], vin[k]), 0.5)
                                                  : vin[k];
        };
        auto taken = [&](size_t k) {
            // The output switch carries current out of the line to ground, so it is subtracted
            // from what enters at the input. An entry without that switch is open there and takes
            // in iin alone.
            return outputSwitch(ld, int(k), i, j, false) ? CSub(iin[k], iout[k]) : iin[k];
        };
        // Turns siemens into the microfarads in which y and ym are kept. At 50 Hz, omega is about
        // 314.16 and the scale about 3183, so 314.16E-6 S becomes 1 uF.
        const double scale = 1e6 / w;
        TComplex sumW;
        if (i == j) {
            for (size_t n = 0; n < ofI.size(); ++n) {
                const TComplex W = CDiv(iin[ofI[n]], voltage(ofI[n]));
                sumW = CAdd(sumW, W);
                if (n < 3)
                    ld.y[size_t(ZYIndex(s, i, int(n) + 1))] = CScale(W, scale);
            }
            ld.ym[size_t(ZYIndex(s, i, i))] = CScale(mean(sumW, ofI.size()), scale);
            continue;
        }
        // The current grounded circuit i takes in per volt on circuit j.
        for (size_t n = 0; n < pairs; ++n)
            sumW = CAdd(sumW, CDiv(taken(ofI[n]), voltage(ofJ[n])));
        ld.ym[size_t(ZYIndex(s, i, j))] = CScale(mean(sumW, pairs), scale);
    }
}

// Needed because only pairs with i <= j are tested. z and y are left alone: their second index is
// a conductor, not a circuit, so they have no mirrored half.
void CompleteLineCheckMatrices(TLineCheck& ld)
{
    const int nc = std::clamp(ld.nc, 0, 3);
    for (int s = 0; s < 2; ++s)
        for (int a = 1; a <= nc; ++a)
            for (int b = a + 1; b <= nc; ++b) {
                ld.zm[size_t(ZYIndex(s, b, a))] = ld.zm[size_t(ZYIndex(s, a, b))];
                ld.ym[size_t(ZYIndex(s, b, a))] = ld.ym[size_t(ZYIndex(s, a, b))];
            }
}

// Must be called again after a change of any setting or of the frequency, since the formatting
// functions read only the derived fields.
void TLineCheckUnits::Apply(double freq)
{
    double v = 1;
    const bool ok = TryEvaluate(Factor, v);
    switch (Scale) {
    case 1:
        // The factor is the line's length here: with 50 and km, sf is 0.02 and 10 ohm is shown as
        // 0.2 ohm/km. Text that cannot be evaluated, or a zero, leaves the values undivided,
        // though the unit still names the length.
        sf = 1 / (ok && v != 0 ? v : 1);
        c2 = Length == 0 ? QStringLiteral("/km") : QStringLiteral("/mile");
        break;
    case 2:
        sf = ok ? v : 1;
        c2 = QLatin1Char('*') + FormatCardReal(5, false, false, sf).trimmed();
        break;
    default:
        sf = 1;
        c2.clear();
        break;
    }
    static const char* const units[4] = {"uF", "nF", "uS", "nS"};
    const int a = std::clamp(Admittance, 0, 3);
    c1 = QString::fromLatin1(units[a]);
    // Starts from stored microfarads: 1 uF is 1000 nF, and at 50 Hz about 314.16 uS or 314160 nS.
    // The frequency must be that of the check, as this undoes the division by omega made when the
    // listing was read.
    ScaleCap = a == 0 ? 1 : a == 1 ? 1000 : a == 2 ? omega(freq) : 1000 * omega(freq);
}

namespace linecheck {

// ScaleCap applies to admittances only, while the length or factor in sf applies to both kinds.
QString cell(TComplex v, bool admittance, const TLineCheckUnits& u, bool polar)
{
    const double f = admittance ? u.sf * u.ScaleCap : u.sf;
    return QString::fromStdString(FormatComplex(6, CScale(v, f), polar));
}

} // namespace linecheck

// Always shows three conductor columns; a conductor that the circuit does not have shows whatever
// the matrix holds, which is zero in a fresh record.
TLineCheckGrid PerConductorGrid(const TLineCheck& ld, const TLineCheckZY& m, int s, bool admittance,
                                const TLineCheckUnits& u, bool polar)
{
    TLineCheckGrid g;
    const QString x = admittance ? QStringLiteral("Y_") : QStringLiteral("Z_");
    g.push_back({admittance ? u.AdmittanceUnit() : u.ImpedanceUnit(), x + 'A', x + 'B', x + 'C'});
    for (int a = 1; a <= std::clamp(ld.nc, 0, 3); ++a) {
        QStringList row{QStringLiteral("Line%1").arg(a)};
        for (int b = 1; b <= 3; ++b)
            row << cell(m[size_t(ZYIndex(s, a, b))], admittance, u, polar);
        g.push_back(row);
    }
    return g;
}

TLineCheckGrid SequenceGrid(const TLineCheck& ld, const TLineCheckZY& m, int s, bool admittance,
                            const TLineCheckUnits& u, bool polar)
{
    TLineCheckGrid g;
    g.push_back({admittance ? u.AdmittanceUnit() : u.ImpedanceUnit(), QStringLiteral("Line1"), QStringLiteral("Line2"),
                 QStringLiteral("Line3")});
    const int nc = std::clamp(ld.nc, 0, 3);
    for (int a = 1; a <= nc; ++a) {
        QStringList row{QStringLiteral("Line%1").arg(a)};
        // Columns beyond the last circuit are filled with empty text, so every row has as many
        // cells as the header.
        for (int b = 1; b <= 3; ++b)
            row << (b <= nc ? cell(m[size_t(ZYIndex(s, a, b))], admittance, u, polar) : QString());
        g.push_back(row);
    }
    return g;
}

QString LineCheckFrequencyText(double freq)
{
    return QStringLiteral("Calculated at ") + FormatFloatGeneral(freq, 3, 0) + QStringLiteral(" [Hz]");
}

QString LineCheckReport(const TLineCheck& ld, const TLineCheckUnits& u, bool polar)
{
    QStringList out;
    out << QStringLiteral("Calculated steady state benchmark data for line/cable model");
    out << QStringLiteral("Frequency [Hz]: ") + FormatCardReal(6, false, false, ld.Freq) << QString();
    // As wide as the table heads: 10 for the unit, 1 for the bar and three times 17 for the
    // columns make 62.
    const QString dashes(62, QLatin1Char('-'));
    struct Section {
        const char* title;
        const TLineCheckZY* m;
        int s;
        bool admittance, sequence;
    };
    // The order matters to the spacing below, which goes by section number: the first four are
    // impedances, the last four admittances.
    const Section sections[8] = {
        {"Positive sequence serial impedance", &ld.z, 1, false, false},
        {"Zero sequence serial impedance", &ld.z, 0, false, false},
        {"Positive sequence average mutual and self impedance", &ld.zm, 1, false, true},
        {"Zero sequence average mutual and self impedance", &ld.zm, 0, false, true},
        {"Positive sequence shunt admittance", &ld.y, 1, true, false},
        {"Zero sequence shunt admittance", &ld.y, 0, true, false},
        {"Positive sequence average mutual and self admittance", &ld.ym, 1, true, true},
        {"Zero sequence average mutual and self admittance", &ld.ym, 0, true, true},
    };
    const int nc = std::clamp(ld.nc, 0, 3);
    for (int k = 0; k < 8; ++k) {
        const Section& sec = sections[k];
        out << QString::fromLatin1(sec.title);
        const QString unit = (sec.admittance ? u.AdmittanceUnit() : u.ImpedanceUnit()).leftJustified(10);
        if (sec.sequence)
            out << unit + QStringLiteral("|      Line1     |      Line2     |      Line3     |");
        else if (sec.admittance)
            out << unit + QStringLiteral("|       Y_A      |       Y_B      |       Y_C      |");
        else
            out << unit + QStringLiteral("|       Z_A      |       Z_B      |       Z_C      |");
        out << dashes;
        for (int a = 1; a <= nc; ++a) {
            QString row = QStringLiteral(" Line%1    |").arg(a);
            // Circuit tables stop at the last circuit, although their head names three lines;
            // conductor tables always have three values.
            const int count = sec.sequence ? nc : 3;
            for (int b = 1; b <= count; ++b)
                row += QLatin1Char(' ') + cell((*sec.m)[size_t(ZYIndex(sec.s, a, b))], sec.admittance, u, polar) +
                       QStringLiteral(" |");
            out << row;
        }
        // The first six sections end with a rule and a blank line. An extra blank line after the
        // fourth separates impedances from admittances; the seventh ends with a blank line only,
        // and the last with nothing.
        if (k < 6)
            out << dashes << QString();
        if (k == 3)
            out << QString();
        if (k == 6)
            out << QString();
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool TLineCheckRun::Run(TLineCheck& ld, const QString& folder, const TLineCheckCaseOptions& opt, int assumption)
{
    const QString caseFile = folder + QStringLiteral("LineCheck.dat");
    const QString listing = folder + QStringLiteral("LineCheck.lis");
    const QString debug = folder + QStringLiteral("LineCheck.dbg");
    const QString dummy = folder + QStringLiteral("dum.dat");
    bool ok = false;
    // The steps sit in a lambda so that a return on failure leaves only them, and the matrices are
    // still completed below.
    [&] {
        QFile cards(folder + QStringLiteral("LineCheckX.dat"));
        if (!cards.open(QIODevice::ReadOnly)) {
            ShowError2(ui_, QStringLiteral("Cannot read file"), cards.fileName());
            return;
        }
        try {
            common::writeFileAtomically(std::filesystem::path(caseFile.toStdU16String()),
                                        LineCheckCases(ld, cards.readAll(), opt).toStdString());
        } catch (const std::exception& e) {
            ShowError2(ui_, QStringLiteral("Cannot write file ") + caseFile, QString::fromUtf8(e.what()));
            return;
        }
        // An old listing must go before the engine starts, or a run that writes none would have
        // the earlier results read as its own.
        QFile::remove(listing);
        // Noted before the run, so that only files which the run itself created are removed. The
        // debug file goes only after a run that gave a listing; the dummy file goes in either
        // case.
        const bool debugBefore = QFileInfo::exists(debug), dummyBefore = QFileInfo::exists(dummy);
        // With no engine function set this counts as a failed run. Such a failure returns false
        // without a message from here.
        const bool ran = RunEngine && RunEngine(caseFile, folder);
        if (ran && FileHasData(std::filesystem::path(listing.toStdU16String()))) {
            ok = true;
            if (!debugBefore)
                QFile::remove(debug);
        }
        if (!dummyBefore)
            QFile::remove(dummy);
        if (!ok)
            return;
        QFile lis(listing);
        if (!lis.open(QIODevice::ReadOnly)) {
            ShowError3(ui_, QStringLiteral("Unidentified error occured while reading LIS file."), listing,
                       QStringLiteral("Error found near line 0."));
            ok = false;
            return;
        }
        try {
            ReadLineCheckListing(lis, ld, assumption);
        } catch (const ELineCheckError& e) {
            ShowError3(ui_, e.Message, listing,
                       QStringLiteral("Error found near line ") + QString::number(e.LinesRead) + QLatin1Char('.'));
            ok = false;
        } catch (const std::exception&) {
            ShowError3(ui_, QStringLiteral("Unidentified error occured while reading LIS file."), listing,
                       QStringLiteral("Error found near line 0."));
            ok = false;
        }
    }();
    CompleteLineCheckMatrices(ld);
    return ok;
}

} // namespace rz
