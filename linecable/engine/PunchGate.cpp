/*
 * Reads back a punch text and returns its first fault, or an empty one. CheckEnginePunch runs the
 * checks common to all layouts, then the one for the section's model type. A check that finds
 * something calls Refuse, which throws, and CheckEnginePunch turns that into its result, so the
 * order of the checks decides which fault is told. Field and Required cut values from fixed
 * columns of the lines TPunchLines gives, whose count places the fault. A JMarti model is parsed
 * whole instead, and its modes go through the checks of the fitting code.
 */
#include "linecable/engine/PunchGate.h"

#include "linecable/engine/Punch.h"
#include "linecable/fitting/FitServices.h"
#include "linecable/fitting/JMartiText.h"
#include "linecable/fitting/ModelEnergisation.h"
#include "linecable/fitting/ModelGate.h"
#include "linecable/params/LCCParams.h"
#include "numerics/NumberText.h"
#include "numerics/EnergyCheck.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace rz {

namespace {

std::string Num(double x) { return numtext::General15(x); }

// A refusal on its way out.
struct TRefusal {
    TDataFault fault;
};

// `line` is the punch file's line (as its readers count), 0 for the whole
// text.
[[noreturn]] void Refuse(EDataFault code, const std::string& text, int line)
{
    // A finding here is placed by its line alone, so the two numbers after the line stay 0.
    throw TRefusal{MakeDataFault(code, "", line, 0, 0, text)};
}

// A card field (columns first..last, from 1) read as a finite number; empty
// when blank.
std::optional<double> Field(const QByteArray& line, int first, int last, const std::string& what, int lineNo)
{
    // Columns count from 1 and the array from 0: columns 27 to 32 become mid(26, 6). A range
    // beyond the end of the line comes back short or empty, so it reads as blank.
    const QByteArray f = line.mid(first - 1, last - first + 1).trimmed();
    if (f.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double x = f.toDouble(&ok);
    if (!ok || !std::isfinite(x))
        Refuse(EDataFault::NotANumber, what + " reads \"" + f.toStdString() + "\", which is not a number", lineNo);
    return x;
}

// Field for a value the model cannot do without: a blank field ends the check as Unreadable, while
// one that holds no number has been refused by Field as NotANumber.
double Required(const QByteArray& line, int first, int last, const std::string& what, int lineNo)
{
    const std::optional<double> x = Field(line, first, last, what, lineNo);
    if (!x)
        Refuse(EDataFault::Unreadable, what + " is missing", lineNo);
    return *x;
}

// Bytes that no punch text holds: control characters but tab, line feed and
// carriage return.
void CheckText(const QByteArray& text)
{
    int line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // char may be signed: without the cast a byte from 0x80 up, such as an accented letter,
        // would be negative and pass for a control character.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n')
            ++line;
        else if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F)
            Refuse(EDataFault::Unreadable, "byte " + std::to_string(i + 1) + " (" + std::to_string(c) +
                       ") is no text: the file is binary or damaged",
                   line);
    }
}

// Every token of the data lines that names no number (nan, inf) is a fault
// in any layout.
void CheckNoNonNumbers(const QByteArray& text)
{
    TPunchLines r(text);
    while (r.next()) {
        const QByteArray lower = r.line.toLower();
        for (const char* bad : {"nan", "inf"}) {
            const qsizetype at = lower.indexOf(bad);
            if (at < 0)
                continue;
            // Part of a name ("IN_", "INF" of a node) is not a number: only a
            // token that stands alone or after a sign or digit.
            const bool before = at == 0 || lower[at - 1] == ' ' || lower[at - 1] == '-' || lower[at - 1] == '+';
            // The character after the three letters may be an "i" so that "infinity" is caught as
            // well. In " -infinity" the match follows a minus sign and is followed by "i", so both
            // tests hold.
            const qsizetype end = at + 3;
            const bool after = end >= lower.size() || lower[end] == ' ' || lower[end] == 'i';
            // The first 14 columns hold the branch code and two node names of six characters,
            // where these letters may stand rightly; the search counts from column 15 on.
            if (before && after && at >= 14)
                Refuse(EDataFault::NotANumber,
                       "the field \"" + r.line.mid(at, 8).trimmed().toStdString() + "\" is not a number", r.lineNo);
        }
    }
}

int BranchCode(const QByteArray& line, int lineNo)
{
    bool ok = false;
    // toInt fails on blank columns, so a card without a code is refused rather than read as 0.
    const int code = line.left(2).trimmed().toInt(&ok);
    if (!ok)
        Refuse(EDataFault::Unreadable,
               "\"" + line.left(14).trimmed().toStdString() + "\" is no branch card of the model", lineNo);
    return code;
}

// The section's length as the engine's cards give it: km (or mile) for an
// overhead line, km for cables.
double ModelLength(const TSectionData& s) { return s.LineCablePipe == 1 ? s.Length : s.Length / 1000.0; }

// The first n data lines must be the phase cards, in order; what follows them is read as numbers
// of the transformation. A card may leave its values blank as long as one of the n carries some.
void CheckBergeron(const TSectionData& s, const QByteArray& text)
{
    TPunchLines r(text);
    const int n = s.NumPhases;
    int cards = 0, withValues = 0;
    while (cards < n && r.next()) {
        const int code = BranchCode(r.line, r.lineNo);
        // The sign of the code does not matter here: -3 is the card of phase 3.
        const int phase = std::abs(code);
        // Comparing with the count so far finds a missing, a repeated and a misplaced card alike:
        // with codes -1, -3 the second card is refused, as phase 2 was due.
        if (phase != cards + 1)
            Refuse(EDataFault::NotTheModel,
                   "the card of phase " + std::to_string(cards + 1) + " is missing (the card found is of phase " +
                       std::to_string(phase) + ")",
                   r.lineNo);
        ++cards;
        // Values in 12-column fields under "$VINTAGE,1", else 6-column ones.
        const int w = r.high ? 12 : 6;
        // Four fields of equal width start at column 27. A card blank in all of them has nothing
        // to check but still counts for its phase.
        if (r.line.mid(26, 4 * w).trimmed().isEmpty())
            continue;
        ++withValues;
        const std::string of = " of phase " + std::to_string(phase);
        // With w = 6 the four fields are columns 27-32, 33-38, 39-44 and 45-50; with w = 12 they
        // are 27-38, 39-50, 51-62 and 63-74. Once one is filled, all four must be.
        const double rr = Required(r.line, 27, 26 + w, "the resistance R'" + of, r.lineNo);
        const double zc = Required(r.line, 27 + w, 26 + 2 * w, "the surge impedance" + of, r.lineNo);
        const double v = Required(r.line, 27 + 2 * w, 26 + 3 * w, "the velocity" + of, r.lineNo);
        const double len = Required(r.line, 27 + 3 * w, 26 + 4 * w, "the length" + of, r.lineNo);
        // Zero passes, as a lossless line is a valid model; impedance and velocity below must be
        // truly above 0.
        if (rr < 0.0)
            Refuse(EDataFault::Below,
                   "the resistance R'" + of + " is " + Num(rr) + ": a line dissipates, it makes no energy", r.lineNo);
        if (!(zc > 0.0))
            Refuse(EDataFault::NotAbove,
                   "the surge impedance" + of + " is " + Num(zc) + ": a travelling mode has one above 0", r.lineNo);
        if (!(v > 0.0))
            Refuse(EDataFault::NotAbove, "the velocity" + of + " is " + Num(v) + ": a travelling mode has one above 0",
                   r.lineNo);
        const double want = ModelLength(s);
        // A narrow field rounds the length, so a thousandth of the section's length is allowed
        // either way: for 100 the card may say 99.9 to 100.1. The sign is left out of the
        // comparison.
        if (std::fabs(std::fabs(len) - want) > 1e-3 * want)
            Refuse(EDataFault::NotTheModel,
                   "the length" + of + " is " + Num(std::fabs(len)) + ", not the section's " + Num(want), r.lineNo);
    }
    if (cards < n)
        Refuse(EDataFault::NotTheModel,
               "the model has " + std::to_string(cards) + " of the section's " + std::to_string(n) + " phases",
               r.lineNo);
    if (withValues == 0)
        Refuse(EDataFault::Unreadable, "no card of the model carries its values", r.lineNo);
    // The transformation's numbers, where they follow.
    while (r.next())
        for (int c = 0; c < 6; ++c)
            Field(r.line, 2 + 12 * c, 13 + 12 * c, "a number of the transformation", r.lineNo);
}

// ReadPunchText settles the kind and the phase count; the matrices are then read a second time
// from the text, as it does not hand their values out.
void CheckPi(const TSectionData& s, const QByteArray& text)
{
    int numPhases = 0, sections = 1, kind = 0;
    DiagType modes;
    double length = 0;
    bool lengthParam = false;
    if (!ReadPunchText(text, numPhases, sections, modes, length, lengthParam, kind) || kind != pkPI)
        Refuse(EDataFault::NotTheModel, "the cards are no PI model", 0);
    const int n = s.NumPhases;
    // This has to come before the matrices are read: the number of cards in each row follows from
    // n, and a wrong n would take values from the wrong places.
    if (numPhases != n)
        Refuse(EDataFault::NotTheModel,
               "the model has " + std::to_string(numPhases) + " of the section's " + std::to_string(n) + " phases", 0);
    // The lower triangle of R, L and C, element by element: one element a
    // card under "$VINTAGE,1" (16-column fields), three a card otherwise
    // (6-column fields).
    std::vector<double> m[3];
    for (auto& a : m)
        a.assign(static_cast<size_t>(n) * n, 0.0);
    const char* names[3] = {"R", "L", "C"};
    TPunchLines r(text);
    for (int i = 0; i < n; ++i) {
        // Each row begins on a new card. With three elements a card, row 4 takes two: the first
        // holds columns 1 to 3, the second column 4 alone.
        int j = 0;
        while (j <= i) {
            if (!r.next())
                Refuse(EDataFault::Unreadable, "the text ends in row " + std::to_string(i + 1) + " of the matrices",
                       r.lineNo);
            // The precision is asked after next(), since a "$VINTAGE," line passed on the way to
            // this card changes it.
            const int per = r.high ? 1 : 3;
            for (int e = 0; e < per && j <= i; ++e, ++j) {
                const int w = r.high ? 16 : 6;
                // In the narrow layout the elements start at columns 27, 45 and 63, each with R, L
                // and C side by side: the second has them in 45-50, 51-56 and 57-62. In the wide
                // one they are 27-42, 43-58 and 59-74.
                const int first = r.high ? 27 : 27 + 18 * e;
                for (int q = 0; q < 3; ++q) {
                    const std::string what = std::string(names[q]) + " of row " + std::to_string(i + 1) +
                                             ", column " + std::to_string(j + 1);
                    // A blank element counts as 0; a diagonal of L or C left blank is still
                    // refused further down.
                    const double x =
                        Field(r.line, first + q * w, first + (q + 1) * w - 1, what, r.lineNo).value_or(0.0);
                    m[q][static_cast<size_t>(i) * n + j] = m[q][static_cast<size_t>(j) * n + i] = x;
                }
            }
        }
    }
    const char* what[3] = {"resistance", "inductance", "capacitance"};
    for (int q = 0; q < 3; ++q) {
        // Read as one triangle, the matrices are symmetric.
        const TEnergyFault f = EnergyFault(m[q], n, -1);
        // Diagonals above 0 do not rule out a negative eigenvalue: the rows 1 2 and 2 1 have the
        // eigenvalues 3 and -1, so some pattern of phase currents or voltages would give energy
        // back.
        if (f.What == TEnergyFault::Kind::Negative)
            Refuse(EDataFault::MakesEnergy,
                   std::string("the ") + what[q] + " matrix has the eigenvalue " + Num(f.Smallest) +
                       ": the model would make energy instead of storing or dissipating it",
                   0);
        // Resistance (q = 0) is left out, since a phase may have none.
        for (int i = 0; i < n && q > 0; ++i)
            if (!(m[q][static_cast<size_t>(i) * n + i] > 0.0))
                Refuse(EDataFault::NotAbove,
                       std::string("the ") + what[q] + " of phase " + std::to_string(i + 1) + " is " +
                           Num(m[q][static_cast<size_t>(i) * n + i]) + ": a phase stores energy in it",
                       0);
    }
}

// The data lines alone, as the JMarti reader takes them.
std::string DataLines(const QByteArray& text)
{
    std::string out;
    for (QByteArray l : text.split('\n')) {
        if (l.endsWith('\r'))
            l.chop(1);
        // The blank test comes first, so that l[0] is not read from an empty line. A "C" or "c" in
        // column 1 makes a comment, whatever follows it.
        if (l.trimmed().isEmpty() || l[0] == 'C' || l[0] == 'c' || l[0] == '$')
            continue;
        out += l.toStdString() + "\n";
    }
    return out;
}

// Brings real numbers into the complex form the fit checks take, with imaginary part 0; it serves
// residues as well as poles.
Vector PoleVector(const std::vector<double>& v)
{
    Vector out;
    out.SetSize(static_cast<int32_t>(v.size()), true);
    for (size_t i = 0; i < v.size(); ++i)
        out.PutC(static_cast<int32_t>(i), {v[i], 0.0});
    return out;
}

// The simple bounds of a mode are tested before the fit checks, which build on them: with every
// pole below 0, no term of the sums divides by zero at a real frequency.
void CheckJMarti(const TSectionData& s, const QByteArray& text)
{
    TJMartiModel m;
    try {
        m = ParseJMartiModel(DataLines(text), s.NumPhases);
    } catch (const std::exception& e) {
        Refuse(EDataFault::NotTheModel,
               std::string("its cards do not read as a JMarti model of ") + std::to_string(s.NumPhases) +
                   " phases: " + e.what(),
               0);
    }
    const TFitSweep sweep = FitSweep(s);
    // The band must start above 0 and end above its start, because the scan below divides by fLow.
    // A sweep without usable ends gives 0.1 to 1e6.
    const double fLow = sweep.First > 0 ? sweep.First : 0.1, fHigh = sweep.Last > fLow ? sweep.Last : 1e6;
    RecordingFitServices quiet;
    for (size_t k = 0; k < m.Modes.size(); ++k) {
        const TJMartiMode& mode = m.Modes[k];
        const std::string of = " of mode " + std::to_string(k + 1);
        // No fit makes more; the checks below run over every pole.
        constexpr size_t kMostPoles = 200;
        if (mode.ZcPoles.size() > kMostPoles || mode.APoles.size() > kMostPoles)
            Refuse(EDataFault::OutOfRange,
                   "a function" + of + " has more than " + std::to_string(kMostPoles) +
                       " poles, more than any fit makes",
                   0);
        if (!(mode.K0 > 0.0))
            Refuse(EDataFault::NotAbove, "the constant of the characteristic impedance" + of + " is " + Num(mode.K0) +
                       ": a line's is above 0",
                   0);
        if (!(mode.Tau > 0.0))
            Refuse(EDataFault::NotAbove, "the delay" + of + " is " + Num(mode.Tau) + ": a wave takes time to travel",
                   0);
        // The negated comparison also refuses a pole that is no number, and one at 0.
        for (const auto* poles : {&mode.ZcPoles, &mode.APoles})
            for (double p : *poles)
                if (!(p < 0.0))
                    Refuse(EDataFault::Unstable,
                           "the pole " + Num(p) + " rad/s" + of + " lies outside the left half plane", 0);
        const Vector zp = PoleVector(mode.ZcPoles), zr = PoleVector(mode.ZcResidues);
        const Vector ap = PoleVector(mode.APoles), ar = PoleVector(mode.AResidues);
        Matrix residues;
        // One row with a column per residue; a mode without residues still gets one column.
        residues.SetSize(1, std::max(zr.Count, 1), true);
        for (int32_t p = 0; p < zr.Count; ++p)
            residues.PutC(0, p, zr.GetC(p));
        Vector constant;
        constant.SetSize(1, false);
        constant.Put(0, mode.K0);
        try {
            CheckPassiveFit(zp, residues, constant, 1, fLow, fHigh, 0.0, "characteristic impedance" + of, "ohm",
                            "the engine's fitting data", quiet);
            // The gain over the band and above it.
            double gain = 0.0, at = 0.0;
            // A pole beyond the band can still shape the gain there, so the top is raised to the
            // highest pole's frequency, |p| / 2 pi.
            double top = fHigh;
            for (double p : mode.APoles)
                top = std::max(top, std::fabs(p) / (2.0 * std::numbers::pi));
            for (int i = 0; i <= 400; ++i) {
                // 401 points spaced evenly in the logarithm, up to ten times the top. From 0.1
                // with a top of 1e6 they span eight decades, 50 points to each.
                const double f = fLow * std::pow(top * 10.0 / fLow, i / 400.0);
                const TComplex jw(0.0, 2.0 * std::numbers::pi * f);
                TComplex a(0.0, 0.0);
                // The sum of residue / (jw - pole). The delay is left out, as its factor has
                // modulus 1 and cannot change the gain.
                for (size_t p = 0; p < mode.APoles.size(); ++p)
                    a = a + TComplex(mode.AResidues[p], 0.0) / (jw - TComplex(mode.APoles[p], 0.0));
                if (a.Modulus() > gain)
                    gain = a.Modulus(), at = f;
            }
            CheckPropagationGain(gain, at, 0.0, "propagation function" + of, "the engine's fitting data", quiet);
            CheckEnergisation(EnergiseImpedanceMode(zp, zr, mode.K0, ap, ar, mode.Tau, fHigh),
                              "model's mode " + std::to_string(k + 1), "the engine's fitting data", quiet);
        } catch (const EFitRefused& e) {
            // CheckEnginePunch catches TRefusal alone, so the fit checks' own exception is changed
            // into one, its fault kept as it is.
            throw TRefusal{e.Fault()};
        }
    }
    // A model without a transformation has nothing to invert.
    if (!m.TiRe.empty()) {
        const int n = s.NumPhases;
        TMatrix t(n, true);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                t.SetComplex(i, j, {m.TiRe[static_cast<size_t>(i) * n + j], m.TiIm[static_cast<size_t>(i) * n + j]});
        TMatrix inverse = t;
        inverse.Invert();
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (!std::isfinite(inverse.GetValue(i, j)) || !std::isfinite(inverse.GetImag(i, j)))
                    Refuse(EDataFault::NotANumber, "the transformation is singular: its modes do not span the phases",
                           0);
    }
}

// Semlyen's cards: one branch card per phase, its constant and delay above
// 0, every number a number.
void CheckSemlyen(const TSectionData& s, const QByteArray& text)
{
    TPunchLines r(text);
    int cards = 0;
    while (r.next()) {
        // The cards wanted here all begin with "-1", so they are counted rather than matched by
        // phase number; other data lines are passed over.
        if (!r.line.startsWith("-1") || r.line.mid(2, 3) != "IN_")
            continue;
        ++cards;
        const std::string of = " of mode " + std::to_string(cards);
        const double yc = Required(r.line, 28, 38, "the constant of the characteristic admittance" + of, r.lineNo);
        // A blank delay becomes 0 and is refused below as not above 0, instead of as missing.
        const double tau = Field(r.line, 40, 50, "the delay" + of, r.lineNo).value_or(0.0);
        if (!(yc > 0.0))
            Refuse(EDataFault::NotAbove,
                   "the constant of the characteristic admittance" + of + " is " + Num(yc) + ": a line's is above 0",
                   r.lineNo);
        if (!(tau > 0.0))
            Refuse(EDataFault::NotAbove, "the delay" + of + " is " + Num(tau) + ": a wave takes time to travel",
                   r.lineNo);
    }
    if (cards != s.NumPhases)
        Refuse(EDataFault::NotTheModel,
               "the model has " + std::to_string(cards) + " of the section's " + std::to_string(s.NumPhases) +
                   " phases",
               0);
}

} // namespace

TDataFault CheckEnginePunch(const TSectionData& section, const QByteArray& text)
{
    try {
        // Binary content is sorted out before any reader splits the text into cards or a message
        // quotes from it.
        CheckText(text);
        if (text.trimmed().isEmpty())
            Refuse(EDataFault::NoModel, "it is empty", 0);
        // A Noda model's layout is the fitter's own: its text alone is read.
        TPunchLines lines(text);
        // This reader only tells whether a data line exists. Each check opens its own, so the line
        // taken here is not lost to them.
        if (section.ModelType != 3 && !lines.next())
            Refuse(EDataFault::NoModel, "it holds no card", 0);
        CheckNoNonNumbers(text);
        // Model types not listed get the common checks alone.
        switch (section.ModelType) {
        case 0: CheckBergeron(section, text); break;
        case 1: CheckPi(section, text); break;
        case 2: CheckJMarti(section, text); break;
        case 4: CheckSemlyen(section, text); break;
        default: break;
        }
    } catch (const TRefusal& r) {
        return r.fault;
    }
    return {};
}

} // namespace rz
