/*
 * Turns a line or cable component into a data case of fixed-column text cards and writes it to a
 * file. WriteLccDataCase puts the setup cards of the model type around the output of
 * WriteLineConstants or WriteCableConstants and gathers the whole case in memory before it opens
 * the file. Card builds one line from left to right, so the order and widths of the calls are the
 * format: a field left out shifts what follows it. A number too long for an integer field throws
 * ELccCaseField, which ends the case with a message.
 */
#include "linecable/engine/LccDataCase.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "linecable/model/LCCComponent.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

namespace rz {

// Carries the field, its value and its width so that WriteLccDataCase can name them in the message
// to the user.
ELccCaseField::ELccCaseField(const QString& field, long long value, int width)
    : std::runtime_error("field too long"), Field(field), Value(value), Width(width)
{
}

namespace {

// One card, built field by field from column 1.
class Card {
public:
    // Keeps a pointer to d, which must outlive the card. A pointer, unlike a reference, lets the
    // card loops assign a fresh Card over a full one.
    explicit Card(const TLCCData& d, QString start = {}) : d_(&d), text_(std::move(start)) {}
    Card& text(const QString& s)
    {
        text_ += s;
        return *this;
    }
    Card& blank(int w)
    {
        // An unused field must still take its columns, since the fields after it are known by
        // position alone.
        text_ += QString(w, QLatin1Char(' '));
        return *this;
    }
    Card& value(int w, const TValue& v)
    {
        QString s;
        // The width is passed on as a byte, so w must stay below 256.
        d_->FormatCardValue(uint8_t(w), v, s);
        text_ += s;
        return *this;
    }
    Card& number(int w, double x)
    {
        QString s;
        d_->FormatCardNumber(uint8_t(w), s, x);
        text_ += s;
        return *this;
    }
    Card& integer(int w, long long n, const char* field) { return integer(w, n, QString::fromLatin1(field)); }
    Card& integer(int w, long long n, const QString& field)
    {
        // A number that does not fit throws, as cutting it would change the value and widening the
        // field would shift the rest. In 3 columns, 12 gets one leading blank, -12 just fits and
        // 1000 throws.
        const QString s = QString::number(n);
        if (s.size() > w)
            throw ELccCaseField(field, n, w);
        text_ += s.rightJustified(w);
        return *this;
    }
    // Fitting value i rounded to the nearest integer, halves to the even one.
    Card& rounded(int w, double x, int i)
    {
        const QString field = QStringLiteral("FittingData[%1]").arg(i);
        // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
        const double r = std::nearbyint(x);
        // Tested before the cast, which is undefined for NaN, infinity or a number beyond long
        // long. The error then reports 0 for a value that is not finite, and 1e15 with its sign
        // for one too large.
        if (!std::isfinite(r) || std::abs(r) > 1e15)
            throw ELccCaseField(field, std::isfinite(r) ? (long long)std::copysign(1e15, r) : 0, w);
        return integer(w, (long long)r, field);
    }
    const QString& str() const { return text_; }

private:
    const TLCCData* d_;
    QString text_;
};

// Entry i - 1 is the default for FittingData[i], i from 1 to 18. No entry may be zero, as each one
// is used as a divisor.
const char* const kSemlyenDefaults[18] = {"0.005", "0.005", "0.1", "1e-5", "0.01", "0.9",  "1e-4", "1e-7", "1e-16",
                                          "5e3",   "1e-3",  "1e-3", "1.0", "10",   "10",  "10",   "10",   "30"};

// Fitting values are numbered from 1 here, and the number is the index itself; element 0 is not
// used by these cards.
double fd(const TLCCData& d, int i) { return d.FittingData[size_t(i)]; }

// Nine fitting values on four cards, holding 1, 2, 2 and 4 of them. Only the ninth is written as a
// whole number.
void nodaFittingCards(TLccCards& f, const TLCCData& d)
{
    f << Card(d).number(6, fd(d, 1)).str();
    f << Card(d).number(6, fd(d, 2)).blank(1).number(6, fd(d, 3)).str();
    f << Card(d).number(6, fd(d, 4)).blank(1).number(6, fd(d, 5)).str();
    f << Card(d)
             .number(6, fd(d, 6))
             .blank(1)
             .number(6, fd(d, 7))
             .blank(1)
             .number(6, fd(d, 8))
             .blank(1)
             .rounded(6, fd(d, 9), 9)
             .str();
}

// Writes only the tolerances that differ from their defaults, each as its number and value. Five
// pairs go on a card: 12 columns of title and 5 times 13 make 77.
void semlyenToleranceCards(TLccCards& f, const TLCCData& d)
{
    if (d.DefFitting)
        return;
    Card card(d, QStringLiteral("TOLERANCES  "));
    int onCard = 0;
    for (int i = 1; i <= 18; ++i) {
        const double def = QString::fromLatin1(kSemlyenDefaults[i - 1]).toDouble();
        // The comparison is relative, so that defaults as far apart as 1e-16 and 5e3 are judged
        // alike. Against 0.005 a value of 0.006 gives 0.2 and is written. The negated test skips a
        // NaN as well.
        if (!(std::abs(1 - fd(d, i) / def) > 1e-4))
            continue;
        card.integer(2, i, "tolerance number").number(11, fd(d, i));
        if (++onCard == 5) {
            f << card.str();
            card = Card(d, QStringLiteral("TOLERANCES  "));
            onCard = 0;
        }
    }
    // Writes the last, partly filled card; without this test a bare title would follow when there
    // is nothing left to write.
    if (onCard > 0)
        f << card.str();
}

// One card of 48 columns, written with default fitting too. Some fields are a single column wide,
// so a value there that rounds to 10 or to -1 throws.
void semlyenParameterCard(TLccCards& f, const TLCCData& d)
{
    Card c(d);
    c.blank(8)
        .rounded(5, fd(d, 19), 19)
        .rounded(5, fd(d, 20), 20)
        .text(d.Transposed != 0 ? QStringLiteral(" 1") : QStringLiteral(" 0"))
        .rounded(1, fd(d, 21), 21)
        .rounded(1, fd(d, 22), 22)
        .rounded(2, fd(d, 23), 23)
        .rounded(1, fd(d, 24), 24)
        .rounded(1, fd(d, 25), 25)
        .rounded(2, fd(d, 26), 26)
        .rounded(2, fd(d, 27), 27)
        .rounded(6, fd(d, 28), 28)
        .rounded(6, fd(d, 29), 29)
        .rounded(6, fd(d, 30), 30);
    f << c.str();
}

// Nineteen values on three cards, 1 to 4, 5 to 11 and 12 to 19, each in 8 columns after 8 blanks.
// Values 4, 5 and 12 are written as real numbers, the others rounded.
void jmartiFittingCards(TLccCards& f, const TLCCData& d)
{
    Card c1(d);
    c1.blank(8);
    for (int i = 1; i <= 3; ++i)
        c1.rounded(8, fd(d, i), i);
    c1.number(8, fd(d, 4));
    Card c2(d);
    c2.blank(8).number(8, fd(d, 5));
    for (int i = 6; i <= 11; ++i)
        c2.rounded(8, fd(d, i), i);
    Card c3(d);
    c3.blank(8).number(8, fd(d, 12));
    for (int i = 13; i <= 19; ++i)
        c3.rounded(8, fd(d, i), i);
    f << c1.str() << c2.str() << c3.str();
}

// For entries that enter a calculation; those written as they stand go to the card as a TValue.
double eval(const TLCCData& d, const TValue& v) { return v.GetFloat(d.Vars()); }

struct StandardData {
    double len, freq, rho;
};

StandardData standardData(const TRorazodLCC& lcc)
{
    // Data values 1, 2 and 3 must stay in the order of the struct's members; the cards themselves
    // begin with rho.
    return {lcc.GetDataValue(1), lcc.GetDataValue(2), lcc.GetDataValue(3)};
}

// ------------------------------------------------------------ line constants

void conductorCard(TLccCards& f, const TLCCData& d, const TLine& r)
{
    // The fields up to Vmid take 58 columns, and the bundle fields add 22 to fill a card of 80.
    Card c(d);
    c.integer(3, r.PhNo, "PhNo");
    if (d.SkinEffect) {
        // The ratio of wall thickness to outer diameter: a solid conductor with Rin 0 gives 0.5,
        // while Rin 0.5 with Rout 1 gives 0.25.
        const double rin = eval(d, r.Rin), rout = eval(d, r.Rout);
        c.text(FormatCardReal(5, false, true, (rout - rin) / (2 * rout)));
    } else {
        c.text(QStringLiteral("  0.0"));
    }
    c.value(8, r.Resis);
    // With skin effect the reactance field is left blank after a 4; without it the entered
    // reactance follows a 0. Both ways take 10 columns.
    if (d.SkinEffect)
        c.text(QStringLiteral(" 4")).blank(8);
    else
        c.text(QStringLiteral(" 0")).value(8, r.React);
    // The card holds the outer diameter, hence twice the radius.
    c.number(8, 2 * eval(d, r.Rout)).value(8, r.Horiz).value(8, r.Vtow).value(8, r.Vmid);
    if (d.AutoBundle)
        c.value(8, r.Separ).value(6, r.Alpha).blank(6).integer(2, r.NB, "NB");
    f << c.str();
}

void lineFrequencyCards(TLccCards& f, const TLCCData& d, const StandardData& sd)
{
    const QString s = d.SegmGrnd ? QStringLiteral("1") : QStringLiteral(" ");
    // Four columns either way, 69 to 72 on the cards that use it: blank when transposed, otherwise
    // a 1 in column 70, followed by -9 unless RealMtrx is set.
    const QString t = d.Transposed != 0 ? QStringLiteral("    ")
                                        : QStringLiteral(" 1") + (d.RealMtrx ? QStringLiteral("  ") : QStringLiteral("-9"));
    // The callback adds the frequency and must fill exactly 10 columns, or the length leaves its
    // place in columns 45 to 52.
    auto standard = [&](auto&& x) {
        Card c(d);
        c.number(8, sd.rho);
        x(c);
        c.blank(26).number(8, sd.len).blank(5).text(s).blank(10).text(t);
        f << c.str();
    };
    // Has the layout of the standard card, with IDEC and IPNT in columns 60 to 65, which are blank
    // there.
    auto scan = [&] {
        Card c(d);
        c.number(8, sd.rho).number(10, sd.freq).blank(26).number(8, sd.len).blank(5).text(s).blank(1);
        c.integer(3, d.IDEC, "IDEC").integer(3, d.IPNT, "IPNT").blank(3).text(t);
        f << c.str();
    };
    auto freqMatrix = [&](Card& c) { c.value(10, d.FreqMatrix); };
    auto freqSS = [&](Card& c) { c.value(10, d.FreqSS); };
    switch (d.ModelType) {
    case 0:
        standard([&](Card& c) { c.number(10, sd.freq); });
        break;
    case 1: {
        Card c(d);
        c.number(8, sd.rho).number(10, sd.freq).blank(11);
        if (d.StandAlone) {
            QString flags;
            // Bit 5 comes first and bit 0 last, so an ICPR of 5 prints as 000101. Two groups of
            // six and the blank between them make 13 columns, as many as the other branch leaves
            // blank.
            for (int b = 5; b >= 0; --b)
                flags += (d.ICPR >> b) & 1 ? QLatin1Char('1') : QLatin1Char('0');
            flags += QLatin1Char(' ');
            for (int b = 5; b >= 0; --b)
                flags += (d.IZPR >> b) & 1 ? QLatin1Char('1') : QLatin1Char('0');
            c.text(flags);
        } else {
            c.blank(13);
        }
        c.blank(1).text(d.NoICAP ? QStringLiteral("1") : QStringLiteral("0")).number(8, sd.len).blank(5);
        c.text(d.SegmGrnd ? QStringLiteral("1") : QStringLiteral("0")).blank(8).text(QStringLiteral("44"));
        f << c.str();
        break;
    }
    case 2:
        // A transposed section gets no card at FreqMatrix; the card at FreqSS and the scan follow
        // in either case.
        if (d.Transposed == 0)
            standard(freqMatrix);
        standard(freqSS);
        scan();
        break;
    case 3:
        // Here the scan comes first and the card at FreqMatrix last, also for a transposed
        // section.
        scan();
        standard(freqMatrix);
        break;
    case 4: {
        // These cards end with the length and carry neither the ground flag nor the transposition
        // field of the other types.
        auto shortCard = [&](const TValue& x) {
            f << Card(d).number(8, sd.rho).value(10, x).blank(26).number(8, sd.len).str();
        };
        if (d.Transposed == 0)
            shortCard(d.FreqMatrix);
        shortCard(d.FreqSS);
        Card c(d);
        c.number(8, sd.rho).number(10, sd.freq).blank(26).number(8, sd.len).blank(7);
        c.integer(3, d.IDEC, "IDEC").integer(3, d.IPNT, "IPNT");
        f << c.str();
        break;
    }
    default:
        break;
    }
}

// ------------------------------------------------------------ cable constants

bool grounded(const TCable& c, int j) { return c.Conductors[size_t(j - 1)].Grounded; }

// One digit tells which of core, sheath and armour are grounded. All three are tested first, then
// pairs, then single ones, as a single test placed earlier would hide a pair: sheath and armour
// together give 4, not 3.
QChar groundingDigit(const TCable& c)
{
    const bool core = grounded(c, 1), sheath = grounded(c, 2), armour = grounded(c, 3);
    if (core && sheath && armour)
        return QLatin1Char('7');
    if (core && armour)
        return QLatin1Char('6');
    if (core && sheath)
        return QLatin1Char('5');
    if (sheath && armour)
        return QLatin1Char('4');
    if (armour)
        return QLatin1Char('3');
    if (sheath)
        return QLatin1Char('2');
    if (core)
        return QLatin1Char('1');
    return QLatin1Char('0');
}

// Each cable takes 20 columns, PosY before PosX, so four fill a card and five cables need two. The
// last test avoids a blank card when the count is a multiple of four.
void positionCards(TLccCards& f, const TLCCData& d)
{
    Card c(d);
    int onCard = 0;
    for (const TCable& cable : d.Cables) {
        c.value(10, cable.PosY).value(10, cable.PosX);
        if (++onCard == 4) {
            f << c.str();
            c = Card(d);
            onCard = 0;
        }
    }
    if (onCard > 0)
        f << c.str();
}

void extraCGFields(Card& c, const TLCCData& d, const TValue& g, const TValue& cap)
{
    // The bit worth 2 asks for the conductance g and the bit worth 1 for cap. A field not asked
    // for keeps its 10 columns, so that the pairs stay aligned.
    if (d.ExtraCG & 2)
        c.value(10, g);
    else
        c.blank(10);
    if (d.ExtraCG & 1)
        c.value(10, cap);
    else
        c.blank(10);
}

QString phaseMismatch(int phases, int model)
{
    return QStringLiteral("\r\nNumber of component phases is ") + QString::number(phases) + QStringLiteral("\r\n") +
           QStringLiteral("while number of current phases in the model is ") + QString::number(model) +
           QStringLiteral("\r\n");
}

// The phase-count and grounding checks; the code for columns 41-45 of the
// miscellaneous card (NGRND, or the extra conductors), or false after a box.
bool cableChecks(const TLCCData& d, UiServices& ui, int& code, int& ngrnd)
{
    const bool pipe = d.LineCablePipe == 3;
    if (d.CableConstant) {
        // Counts the conductors that are present and not grounded; their number must match the
        // component's phases.
        int cores = 0, sheaths = 0, armours = 0;
        for (const TCable& c : d.Cables) {
            cores += c.NumCond >= 1 && !grounded(c, 1);
            sheaths += c.NumCond >= 2 && !grounded(c, 2);
            armours += c.NumCond >= 3 && !grounded(c, 3);
        }
        // A pipe adds a conductor only when it is finite and not grounded.
        const int p = pipe && !d.Pipe.Infinite && !d.Pipe.Grounded ? 1 : 0;
        int n = p + cores + sheaths + armours;
        ngrnd = CableGroundingCode(d);
        // For type 1 these two cases replace the plain sum. Three cables with ungrounded core and
        // sheath sum to 6, but count as 4 when Homogenous and NCROS are set: three cores and one
        // more.
        if (d.ModelType == 1) {
            if (d.Homogenous && d.NCROS) {
                ngrnd = p;
                n = cores + 1;
            } else if (!d.Homogenous && d.IRSEP) {
                n = cores + p + 1;
            }
            // With ngrnd at 0, WriteCableConstants writes no grounding condition cards.
            if (!d.Homogenous)
                ngrnd = 0;
        }
        if (n != d.NumPhases) {
            ShowMessageBox(ui,
                           phaseMismatch(d.NumPhases, n) +
                               QStringLiteral("Please update the grounding conditions and #Phases."),
                           DlgType::Warning, mbOK);
            return false;
        }
        if (ngrnd == 4 && d.Pipe.Infinite) {
            ShowMessageBox(ui,
                           QStringLiteral("\r\nNGRND=4 not legal ") + QStringLiteral("for infinite pipe") +
                               QStringLiteral("\r\n") + QStringLiteral("Make the grounding conditions uniform:") +
                               QStringLiteral("\r\n") + QStringLiteral("None grounded or") + QStringLiteral("\r\n") +
                               QStringLiteral("all armors grounded or") + QStringLiteral("\r\n") +
                               QStringLiteral("all sheaths and armors grounded."),
                           DlgType::Information, mbOK);
            return false;
        }
        code = ngrnd;
        return true;
    }
    // Without CableConstant grounding plays no part, and the conductors beyond the phases are
    // reported as extra. Three cables of 2 conductors and 3 phases leave 3; a negative number
    // means more phases than conductors and is refused.
    int sum = 0;
    for (const TCable& c : d.Cables)
        sum += c.NumCond;
    const int extra = sum + (pipe && !d.Pipe.Infinite ? 1 : 0) - d.NumPhases;
    if (extra < 0) {
        ShowMessageBox(ui, phaseMismatch(d.NumPhases, sum) + QStringLiteral("Please update the cable design"),
                       DlgType::Warning, mbOK);
        return false;
    }
    code = extra;
    ngrnd = 0;
    return true;
}

void cableFrequencyCards(TLccCards& f, const TLCCData& d, const StandardData& sd)
{
    // Returns the card still open, because types 0 and 1 add a digit in column 58, nine blanks
    // after the length.
    auto standard = [&](auto&& x) {
        Card c(d);
        c.number(15, sd.rho);
        x(c);
        c.blank(10).number(8, sd.len);
        return c;
    };
    // IDEC and IPNT take the 10 columns that the standard card leaves blank, so the length stands
    // in columns 41 to 48 on both.
    auto scan = [&] {
        Card c(d);
        c.number(15, sd.rho).number(15, sd.freq).integer(5, d.IDEC, "IDEC").integer(5, d.IPNT, "IPNT");
        c.number(8, sd.len);
        f << c.str();
    };
    auto freq = [&](Card& c) { c.number(15, sd.freq); };
    auto freqMatrix = [&](Card& c) { c.value(15, d.FreqMatrix); };
    auto freqSS = [&](Card& c) { c.value(15, d.FreqSS); };
    switch (d.ModelType) {
    case 0: {
        Card c = standard(freq);
        c.blank(9).text(!d.CableConstant && d.IRSEP == 1 ? QStringLiteral("3") : QStringLiteral("2"));
        f << c.str();
        break;
    }
    case 1: {
        Card c = standard(freq);
        c.blank(9).text(QStringLiteral("1"));
        f << c.str();
        break;
    }
    case 2:
    case 4:
        // As on the line side, a transposed section gets no card at FreqMatrix for these types.
        if (d.Transposed == 0)
            f << standard(freqMatrix).str();
        f << standard(freqSS).str();
        scan();
        break;
    case 3:
        scan();
        f << standard(freqMatrix).str();
        break;
    default:
        break;
    }
}

} // namespace

// ------------------------------------------------------------ public parts

void WriteBranchCards(TLccCards& f, int count)
{
    // Without phases one blank card stands in place of the BRANCH cards.
    if (count <= 0) {
        f << QString();
        return;
    }
    QString card = QStringLiteral("BRANCH  ");
    for (int k = 1; k <= count; ++k) {
        // A pair such as IN_001OUT001 takes 12 columns, so the title and six pairs fill 80.
        card += QStringLiteral("IN_") + IntToZeroPadded(k, 3) + QStringLiteral("OUT") + IntToZeroPadded(k, 3);
        // The second test closes a partly filled last card: seven phases give a card of six pairs
        // and one of a single pair.
        if (k % 6 == 0 || k == count) {
            f << card;
            card = QStringLiteral("BRANCH  ");
        }
    }
}

// There is nothing here to refuse, so the result is true whenever it returns; a number that does
// not fit leaves by exception.
bool WriteLineConstants(TLccCards& f, TRorazodLCC& lcc)
{
    const TLCCData& d = lcc.LCCData;
    f << QStringLiteral("LINE CONSTANTS");
    if (d.Transposed > 1 && d.NumPhases > 3)
        f << QStringLiteral("SPECIAL DOUBLE CIRCUIT TRANSPOSED");
    // Types 2 and 4 have their branch cards written with the setup in WriteLccDataCase, and type 3
    // gets none.
    if (d.ModelType == 0 || d.ModelType == 1) {
        f << QStringLiteral("$ERASE");
        WriteBranchCards(f, d.NumPhases);
    }
    f << (d.MetricUnit ? QStringLiteral("METRIC") : QStringLiteral("ENGLISH"));
    for (const TLine& r : d.Lines)
        conductorCard(f, d, r);
    f << QStringLiteral("BLANK CARD ENDING CONDUCTOR CARDS");
    lineFrequencyCards(f, d, standardData(lcc));
    // The place of $PUNCH depends on the type: before the card that ends the frequency cards for
    // type 1, after it for type 0.
    if (d.ModelType == 1)
        f << QStringLiteral("$PUNCH");
    f << QStringLiteral("BLANK CARD ENDING FREQUENCY CARDS");
    if (d.ModelType == 0)
        f << QStringLiteral("$PUNCH");
    f << QStringLiteral("BLANK CARD ENDING LINE CONSTANT");
    return true;
}

// Reduces the grounding of the whole section to a code from 0 to 4. The pattern is the core of the
// first cable, the sheath of the first cable that has one and the armour of the first that has
// one. With several cables, one that departs from the pattern makes the code 4.
int CableGroundingCode(const TLCCData& d)
{
    const bool pipe = d.LineCablePipe == 3;
    const TCable* first = d.Cables.empty() ? nullptr : &d.Cables.front();
    const bool a = first && grounded(*first, 1);
    bool b = false, c = false, hasSheath = false, hasArmour = false;
    for (const TCable& k : d.Cables)
        if (k.NumCond >= 2) {
            b = grounded(k, 2);
            hasSheath = true;
            break;
        }
    for (const TCable& k : d.Cables)
        if (k.NumCond >= 3) {
            c = grounded(k, 3);
            hasArmour = true;
            break;
        }
    if (d.Cables.size() > 1)
        for (const TCable& k : d.Cables)
            if (grounded(k, 1) != a || (k.NumCond >= 2 && grounded(k, 2) != b) ||
                (k.NumCond >= 3 && grounded(k, 3) != c))
                return 4;
    // Missing armour counts as grounded, so that it does not rule out the codes below. A single
    // cable with a grounded sheath, no armour and no pipe thus gives 3.
    if (!hasArmour)
        c = true;
    // An ungrounded pipe rules out 3, 2 and 1, which leaves 0 for a uniform section.
    const bool openPipe = pipe && !d.Pipe.Grounded;
    if (c && (b || !hasSheath) && !openPipe)
        return 3;
    if (c && !openPipe)
        return 2;
    if (pipe && !openPipe)
        return 1;
    return 0;
}

// Folds the two semiconducting layers into the permittivity. The cards describe insulation from a
// to b, while the real one runs from a + s1 to b - s2; scaling by the ratio of the logarithms
// keeps the capacitance of the coaxial layer. With a 10, b 20, both layers 1 and epsI 2.3, ln 2 /
// ln(19/11) is about 1.268 and the result about 2.92.
double CaseInsulationEps(const TLCCData& d, int cable, int j)
{
    const TCable* k = d.Cable(cable);
    const TConductor* c = k ? k->Conductor(j) : nullptr;
    if (!c)
        return 0;
    TVariables* vars = d.Vars();
    const double epsI = c->epsI.GetFloat(vars);
    const double a = c->Rout.GetFloat(vars);
    // The insulation ends at the inner radius of the next conductor, or at the cable's outer
    // radius after the last one.
    const double b = j >= k->NumCond ? k->Rout.GetFloat(vars) : k->GetRin(j + 1, vars);
    const double s1 = c->semicon1.GetFloat(vars), s2 = c->semicon2.GetFloat(vars);
    // The logarithms need positive arguments and the quotient a non-zero
    // divisor; where either fails the plain permittivity stands.
    if (!(a > 0) || !(b > 0) || !(b - s2 > 0) || !(a + s1 > 0))
        return epsI;
    const double den = std::log((b - s2) / (a + s1));
    if (den == 0 || !std::isfinite(den))
        return epsI;
    // With both layers at 0 the two logarithms are equal and epsI comes out unchanged.
    const double eps = epsI * std::log(b / a) / den;
    return std::isfinite(eps) ? eps : epsI;
}

bool WriteCableConstants(TLccCards& f, TRorazodLCC& lcc, UiServices& ui)
{
    TLCCData& d = lcc.LCCData;
    const bool pipe = d.LineCablePipe == 3;
    f << QStringLiteral("CABLE CONSTANTS");
    if (!d.CableConstant)
        f << QStringLiteral("CABLE PARAMETERS");
    else if (d.ModelType == 1)
        f << QStringLiteral("PUNCH");
    // Comes before the checks and the cable cards, because those cards tell cables apart only by
    // their order. It works on the component's own data, which is why lcc is not const.
    d.SortCables();
    if (d.ModelType == 0 || (d.ModelType == 1 && !d.CableConstant))
        WriteBranchCards(f, d.NumPhases);
    int code = 0, ngrnd = 0;
    // By now f already holds the first cards, so after a false result the caller must drop the
    // list.
    if (!cableChecks(d, ui, code, ngrnd))
        return false;
    const StandardData sd = standardData(lcc);

    // Each choice below adds exactly one field of 5 columns, value or blank, which keeps the code
    // in columns 41 to 45 and ExtraCG in 51 to 55.
    Card misc(d);
    misc.integer(5, d.LineCablePipe, "LineCablePipe")
        .integer(5, d.InAirGrnd, "InAirGrnd")
        .integer(5, d.CableCount(), "number of cables")
        .blank(5);
    if (d.ModelType == 1)
        misc.blank(5);
    else
        misc.integer(5, 1, "");
    if (d.MatrixOutput)
        misc.integer(5, d.CableConstant ? 2 : 1, "");
    else
        misc.blank(5);
    if (d.MatrixOutput && d.CableConstant)
        misc.integer(5, 2, "");
    else
        misc.blank(5);
    const bool snaking = d.Transposed != 0;
    if (d.LineCablePipe == 2) {
        if (snaking && !d.CableConstant)
            misc.integer(5, -99, "");
        else
            misc.blank(5);
    } else if (pipe) {
        // A finite pipe gives 1, or -1 with snaking; an infinite one gives 0, or -99 with snaking.
        misc.integer(5, d.Pipe.Infinite ? (snaking ? -99 : 0) : (snaking ? -1 : 1), "");
    } else {
        misc.blank(5);
    }
    misc.integer(5, code, d.CableConstant ? "NGRND" : "extra conductors").integer(5, 0, "");
    misc.integer(5, d.ExtraCG, "ExtraCG");
    f << misc.str();

    if (d.CableConstant && d.ModelType == 1) {
        Card pi(d);
        // A section without a count of its own (XML and older files do not
        // hold one) is one piece, as the dialog takes an empty count.
        const int sections = d.NPAIS == 0 ? 1 : int(d.NPAIS);
        // The card holds the length of one piece: 12 split into 3 sections gives 4.
        const double section = sd.len / double(sections);
        if (!d.Homogenous) {
            // A negative count marks a section that is not homogenous, -3 for three pieces. The
            // three branches all fill 35 columns, so the closing C stands in column 36.
            pi.integer(5, -sections, "NPAIS").integer(5, d.NCROS ? 1 : 0, "");
            pi.integer(5, d.IRSEP == 0 ? 1 : 0, "").number(10, section).value(10, d.RSG);
        } else if (d.NCROS) {
            pi.integer(5, sections, "NPAIS").integer(5, 1, "").blank(5).number(10, section).value(10, d.RSG);
        } else {
            pi.integer(5, sections, "NPAIS").integer(5, 0, "").blank(5).number(10, section).blank(10);
        }
        pi.text(QStringLiteral("C"));
        f << pi.str();
    }

    if (pipe) {
        const PipeData& p = d.Pipe;
        f << Card(d)
                 .value(10, p.RP1)
                 .value(10, p.RP2)
                 .value(10, p.RP3)
                 .value(10, p.rho)
                 .value(10, p.mu)
                 .value(10, p.eps1)
                 .value(10, p.eps2)
                 .str();
        // Inside a pipe the positions belong right after the pipe card; for LineCablePipe 2 they
        // follow the cable cards further down.
        positionCards(f, d);
    }

    {
        Card c(d);
        int onCard = 0;
        for (const TCable& k : d.Cables) {
            c.integer(5, k.NumCond, "NumCond");
            // Sixteen counts of 5 columns fill a card of 80.
            if (++onCard == 16) {
                f << c.str();
                c = Card(d);
                onCard = 0;
            }
        }
        if (onCard > 0)
            f << c.str();
    }

    TVariables* vars = d.Vars();
    for (int i = 1; i <= d.CableCount(); ++i) {
        const TCable& k = *d.Cable(i);
        // Limits the loops to conductors 1 to 3. Three pairs of radii and the cable's own radius
        // then take 70 columns at most.
        const int used = std::clamp<int>(k.NumCond, 0, 3);
        Card radii(d);
        for (int j = 1; j <= used; ++j)
            radii.number(10, k.GetRin(j, vars)).number(10, k.GetRout(j, vars));
        radii.value(10, k.Rout);
        f << radii.str();
        Card material(d);
        for (int j = 1; j <= used; ++j) {
            const TConductor& c = *k.Conductor(j);
            // A conductor takes 40 columns, so two fill a card and the third starts a new one.
            if (j == 3) {
                f << material.str();
                material = Card(d);
            }
            material.value(10, c.rho).value(10, c.muC).value(10, c.muI).number(10, CaseInsulationEps(d, i, j));
        }
        f << material.str();
        if (d.ExtraCG != 0) {
            f << QStringLiteral("C Additional conductance and capacitance card");
            Card cg(d);
            for (int j = 1; j <= used; ++j)
                extraCGFields(cg, d, k.Conductor(j)->Gext, k.Conductor(j)->Cext);
            f << cg.str();
        }
    }
    if (d.ExtraCG != 0 && pipe && !d.Pipe.Infinite) {
        Card cg(d);
        extraCGFields(cg, d, d.Pipe.G_P, d.Pipe.C_P);
        f << cg.str();
    }
    if (d.LineCablePipe == 2)
        positionCards(f, d);
    if (pipe && !d.Pipe.Infinite)
        f << Card(d).value(10, d.Pipe.Depth).str();
    // Only code 4 needs a digit for each cable, as the other codes hold for all of them. Two
    // cables with digits 2 and 0 in a grounded pipe give 201 after the two blanks.
    if (d.CableConstant && ngrnd == 4) {
        f << QStringLiteral("C Begin conductor grounding condition cards");
        QString card = QStringLiteral("  ");
        for (const TCable& k : d.Cables)
            card += groundingDigit(k);
        if (pipe && d.Pipe.Grounded)
            card += QLatin1Char('1');
        f << card;
    }
    cableFrequencyCards(f, d, sd);
    f << QStringLiteral("BLANK CARD ENDING FREQUENCY CARDS");
    if (d.ModelType == 0 || d.ModelType == 1)
        f << QStringLiteral("$PUNCH");
    f << QStringLiteral("BLANK CARD ENDING CABLE CONSTANTS");
    return true;
}

// True only once the file is committed. Each failure removes the file of that name, so that a case
// from an earlier run is not taken for the new one.
bool WriteLccDataCase(const QString& fileName, TRorazodLCC& lcc, UiServices& ui, int pauseMs)
{
    const TLCCData& d = lcc.LCCData;
    auto pause = [pauseMs] {
        if (pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    };
    auto removeCase = [&fileName] { QFile::remove(fileName); };
    TLccCards f;
    try {
        f << QStringLiteral("BEGIN NEW DATA CASE");
        if (d.ModelType == 1 && d.CableConstant)
            f << QStringLiteral("$ERASE");
        switch (d.ModelType) {
        case 2:
            f << QStringLiteral("JMARTI SETUP") << QStringLiteral("$ERASE");
            WriteBranchCards(f, d.NumPhases);
            break;
        case 3:
            // Only the last suffix is replaced, so a case named line.a.dat names line.a.AFT here.
            f << QStringLiteral("NODA SETUP") << QFileInfo(fileName).completeBaseName() + QStringLiteral(".AFT")
              << QStringLiteral("HOMOGENEOUS LINE");
            nodaFittingCards(f, d);
            f << QStringLiteral("NO SYMMETRY") << QStringLiteral("NODA SETUP ENDS");
            break;
        case 4:
            f << QStringLiteral("SEMLYEN SETUP");
            WriteBranchCards(f, d.NumPhases);
            semlyenToleranceCards(f, d);
            f << QStringLiteral("$ERASE");
            semlyenParameterCard(f, d);
            break;
        default:
            break;
        }
        if (d.LineCablePipe == 1) {
            WriteLineConstants(f, lcc);
        } else if (!WriteCableConstants(f, lcc, ui)) {
            removeCase();
            ShowError(ui, QStringLiteral("Cable data case not created"));
            return false;
        }
        // The setups of types 2 and 4 enclose the constants, so their closing cards come here;
        // type 3 ended its setup before the constants began.
        if (d.ModelType == 2) {
            if (d.DefFitting)
                f << QStringLiteral("DEFAULT");
            else
                jmartiFittingCards(f, d);
            f << QStringLiteral("$PUNCH") << QStringLiteral("BLANK CARD ENDING JMARTI SETUP");
        } else if (d.ModelType == 4) {
            f << QStringLiteral("$PUNCH") << QStringLiteral("BLANK CARD ENDING SEMLYEN SETUP");
        }
        f << QStringLiteral("BEGIN NEW DATA CASE") << QStringLiteral("BLANK CARD");
    } catch (const ELccCaseField& e) {
        // The handler for this type must stand before the one for std::exception, which would
        // catch it too and lose the details.
        removeCase();
        ShowError2(ui,
                   QStringLiteral("The value %1 of %2 is longer than its %3 columns of the data case.")
                       .arg(e.Value)
                       .arg(e.Field)
                       .arg(e.Width),
                   QStringLiteral("Please correct the error before you continue."));
        return false;
    } catch (const std::exception&) {
        removeCase();
        ShowError(ui, QStringLiteral("Unknown error creating creating lcc dat-file"));
        return false;
    }

    std::string bytes;
    for (const QString& card : f) {
        // The view refers to the card's own characters and is used only within this call. Its size
        // counts UTF-16 units, as QString's does.
        bytes += common::utf16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(card.utf16()),
                                                           size_t(card.size())));
        bytes += "\r\n";
    }
    std::unique_ptr<common::AtomicFileWriter> out;
    try {
        // Opening has a try of its own, so that the hint about path and disk appears only when the
        // file cannot be created.
        out = std::make_unique<common::AtomicFileWriter>(std::filesystem::path(fileName.toStdString()));
    } catch (const std::exception&) {
        removeCase();
        ShowError2(ui, QStringLiteral("Unable to generate an DAT file for this model."),
                   QStringLiteral("Please check that the path exists and the disk is not full."));
        return false;
    }
    try {
        out->write(bytes);
        out->commit();
    } catch (const std::exception&) {
        // The writer is destroyed before the file is removed, so that it no longer holds it.
        out.reset();
        pause();
        removeCase();
        return false;
    }
    pause();
    return true;
}

} // namespace rz
