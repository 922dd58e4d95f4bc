/*
 * Turns the current component into fixed-column source cards, numbered by type in the first two
 * columns. The entry function marks the deck as having sources, writes the heading and the listing
 * bracket, and lets a short-lived writer pick a row method by member key, or by kind when no key
 * matches. The row methods build cards by joining fields of fixed width, so a blank run is as much
 * a part of the layout as a value. Sampled type-1 sources also change the deck writer itself: they
 * take the next type number and store their samples under it.
 */
#include "deck/SourceCards.h"

#include "common/Cp1252.h"
#include "deck/ComponentFields.h"
#include "deck/HeaderCards.h"
#include "model/ComponentKind.h"
#include "model/ExprHelpers.h"
#include "model/Variables.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rz {

namespace {

// Serves one component for one call. The base class supplies the items and nodes of the component;
// this class adds the order and the columns in which they go to the stream, which it holds by
// reference and does not own.
class SourceWriter : public TComponentFields {
public:
    SourceWriter(TZodFile& z, TRorazodComp& c, TCardStream& f) : TComponentFields(z, c), f_(f) {}

    // The key table is searched first and the component kind second, because harmonic and
    // load-flow sources are told by kind. A component that matches neither ends in UnknownName.
    void Write()
    {
        using Row = void (SourceWriter::*)();
        // Two keys may share a row: ACSOURCE and ACSRCMOD both lead to general(), which reads the
        // key again to tell them apart.
        static const struct {
            const char* key;
            Row row;
        } rows[] = {
            {"SAW10", &SourceWriter::saw},           {"PULSE10", &SourceWriter::pulse},
            {"DC1PH", &SourceWriter::dc},            {"TRAPCHRG", &SourceWriter::trappedCharge},
            {"DC1PHUG", &SourceWriter::dcUngrounded}, {"RAMP", &SourceWriter::ramp},
            {"SLOPE_RA", &SourceWriter::slopeRamp},  {"AC1PH", &SourceWriter::ac},
            {"AC1PHUG", &SourceWriter::acUngrounded}, {"AC3PH", &SourceWriter::acThreePhase},
            {"ACSOURCE", &SourceWriter::general},    {"ACSRCMOD", &SourceWriter::general},
            {"SURGE", &SourceWriter::surge},         {"TWOEXPF", &SourceWriter::twoExponential},
            {"HEIDLER", &SourceWriter::heidler},     {"HEIDLERF", &SourceWriter::heidlerFitted},
            {"STANDLER", &SourceWriter::standler},   {"STANDLERF", &SourceWriter::standlerFitted},
            {"CIGRE", &SourceWriter::cigre},         {"TRAFO_I3", &SourceWriter::idealTransformer3},
            {"TRAFO_I", &SourceWriter::idealTransformer}, {"TACSSOUR", &SourceWriter::tacs},
            {"CTRL_VOLT", &SourceWriter::controlledVoltage}, {"SOUR_1", &SourceWriter::type1},
        };
        const QString key = Key();
        for (const auto& r : rows)
            if (key == QLatin1String(r.key)) {
                (this->*r.row)();
                return;
            }
        if (Comp().Kind == ckHarmonicSource)
            harmonic();
        else if (Comp().Kind == ckLoadFlow)
            loadFlow();
        else
            UnknownName("source");
    }

private:
    // Fills the two columns after the node name. Cards that do not use it must put two other
    // characters there, blanks or "-1", or the fields behind move left.
    QString K() const { return Code(1); }
    void line(const QString& card) { f_.WriteLine(card); }
    // The node-to-ground card that leaves the source of node 1 floating.
    void floating(int phase) { line("18" + Node(2, phase) + "         1.0"); }
    // A component with a phase count of zero still gets one card.
    int phases() const { return std::max(1, int(Comp().NumPhases)); }

    // The expression is item 2 times the fraction of the current period, with item 3 as the
    // period. With 10 and 0.02, the time 0.03 gives 10 * (1.5 - 1) = 5.
    void saw()
    {
        line("10" + Node(1) + K() + " " + Field(2, 8) + "*(TIMEX/" + Field(3, 8) + "-TRUNC(TIMEX/" + Field(3, 8) +
             "))  " + Field(4) + Field(5));
    }
    // One expression split over two cards: the parentheses opened on the first are closed on the
    // second, so neither card may change alone. NOT receives the fraction of the period less item
    // 4: with a period of 0.02 and item 4 at 0.25, the time 0.022 gives 0.1 - 0.25 = -0.15, and
    // 0.03 gives 0.25.
    void pulse()
    {
        line("10" + Node(1) + K() + " " + Field(2, 8) + "*NOT(TIMEX/" + Field(3, 8) + "-TRUNC(TIMEX/" + Blanks(9) +
             "CONT.");
        line(Blanks(10) + Field(3, 8) + ")-" + FieldZero(4, 8) + ")" + Blanks(31) + Field(5) + Field(6));
    }
    // The 40 blanks bring the last two items to columns 61 to 80, where the other source cards
    // have them too.
    void dc() { line("11" + Node(1) + K() + Field(2) + Blanks(40) + Field(3) + Field(4)); }
    // The fixed "-1" takes the columns of K(), so item 1 is an ordinary ten-column value here.
    void trappedCharge() { line("14" + Node(1) + "-1" + Field(1) + Field(2) + Blanks(30) + "     5432."); }
    // The ungrounded form has no type code among its items. Its numbering therefore starts one
    // lower than in dc(): item 1 is the value here and item 2 there.
    void dcUngrounded()
    {
        line("11" + Node(1) + Blanks(2) + Field(1) + Blanks(40) + Field(2) + Field(3));
        floating(1);
    }
    void ramp() { line("12" + Node(1) + K() + Field(2) + Blanks(10) + Field(3) + Blanks(20) + Field(4) + Field(5)); }
    void slopeRamp()
    {
        line("13" + Node(1) + K() + Field(2) + Blanks(10) + Field(3) + Field(4) + Field(5) + Field(6) + Field(7));
    }
    // An AC card of node 1's phase with the phase field given.
    void acCard(int phase, const QString& angle)
    {
        // Node and angle differ between the phases; the other fields are the same on all cards of
        // a set.
        line("14" + Node(1, phase) + K() + Field(2) + Field(3) + angle + Field(5) + Blanks(10) + Field(6) + Field(7));
    }
    void ac() { acCard(1, Field(4)); }
    // As with the ungrounded DC source, the items start one lower than in ac(), and the type-18
    // card must come directly after the source it refers to.
    void acUngrounded()
    {
        line("14" + Node(1) + Blanks(2) + Field(1) + Field(2) + Field(3) + Field(4) + Blanks(10) + Field(5) + Field(6));
        floating(1);
    }
    void acThreePhase()
    {
        // The shift of a third of a period, in the unit of the phase item;
        // the data themselves stay as they are.
        double shift = 120;
        // A positive item 5 means the angle is in seconds. At 50 Hz the shift is then 1 / (3 * 50)
        // = 0.006667 s instead of 120 degrees, and a zero frequency has to be refused before the
        // division.
        if (d(5) > 0) {
            if (d(3) == 0)
                Fail(QStringLiteral("the frequency (item 3) is zero, so a phase given in seconds cannot be shifted"));
            shift = 1 / (3 * d(3));
        }
        // Phase 1 passes its field on unchanged; the two others are computed. An angle of 30
        // degrees gives 30, -90 and 150.
        acCard(1, Field(4));
        acCard(2, Value(d(4) - shift, 10, QStringLiteral("phase angle of phase 2")));
        acCard(3, Value(d(4) + shift, 10, QStringLiteral("phase angle of phase 3")));
    }

    // Writes one type-14 card a phase, and for some ungrounded sources a second set at node 2. The
    // items of the three phases lie in runs of three: amplitudes from 2, angles from 6 and the
    // last two columns from 11 and 14.
    void general()
    {
        TRorazodComp& c = Comp();
        const bool modulated = Key() == QLatin1String("ACSRCMOD");
        const int form = R(18); // 0 single, 1 three-phase, 2 three single phases
        const int P = form > 0 ? 3 : 1;
        // With item 20 set, the sign of item 1 decides how the source is kept off ground. A
        // negative item 1 needs this second pass, which feeds node 2 with the opposite sign; a
        // zero item 1 gets a type-18 card after each source card instead.
        const int J = R(20) > 0 && R(1) < 0 ? 2 : 1;
        const int amplitudeKind = R(19);
        // Brings the amplitude to a peak value to ground. Kind 1 turns an RMS value of 230 into
        // 325.3, kind 2 a line-to-line RMS value of 400 into 326.6, and other kinds leave the
        // number alone.
        const double m = amplitudeKind == 1 ? std::sqrt(2.0) : amplitudeKind == 2 ? std::sqrt(2.0 / 3.0) : 1.0;
        const bool parser = Zod().aUseParser;
        const bool inSeconds = R(17) != 0;
        // A balanced set shifts phases B and C from the one angle: a
        // Variable's name there would put all three phases in phase, so
        // those take this deck's number; phase A keeps the name.
        const bool numberAngle = c.IsDataNumber(6) || parser;
        const bool shifted = form == 1;
        // Checked before the loop, so that the failure comes before a card of this source is
        // written, and the shift below never divides by zero.
        if (shifted && inSeconds && d(5) == 0)
            Fail(QStringLiteral("the frequency (item 5) is zero, so a phase given in seconds cannot be shifted"));
        for (int j = 0; j < J; ++j)
            for (int p = 1; p <= P; ++p) {
                // The second pass is at node 2. The first uses node 3 when item 9 is positive and
                // node 1 otherwise.
                const int n = j > 0 ? 2 : R(9) > 0 ? 3 : 1;
                // The type-17 card modulates the source card that follows it, so it is repeated in
                // front of each one and nothing may come between the two.
                if (modulated)
                    line("17" + Node(4, p));
                // A balanced set takes all its phases from the first phase's items. Three single
                // phases read their own: phase 3 uses items 4, 8, 13 and 16.
                const int k = form == 1 ? 1 : p;
                // The factor (1 - 2 * j) is 1 on the first pass and -1 on the second, so a number
                // of 100 with kind 1 gives 141.42 at the first node and -141.42 at node 2.
                const QString amplitude =
                    c.IsDataNumber(k + 1) || parser
                        ? Value(d(k + 1) * (1 - 2 * j) * m, 10, QStringLiteral("amplitude of phase %1").arg(p))
                        : Field(k + 1);
                // Each branch fills 20 columns, the angle and its unit field. The unit field is 1
                // for seconds and blank for degrees. From an angle of 0 the phases get 0, -120 and
                // -240 degrees, or 0, -0.006667 and -0.013333 s at 50 Hz.
                QString angle;
                if (shifted && d(5) > 0 && (numberAngle || p > 1))
                    angle = inSeconds ? Value(d(6) - (p - 1) / (3 * d(5)), 10,
                                              QStringLiteral("phase angle of phase %1").arg(p)) +
                                            Number(1)
                                      : Value(d(6) - 120.0 * (p - 1), 10,
                                              QStringLiteral("phase angle of phase %1").arg(p)) +
                                            Blanks(10);
                else
                    angle = Field(k + 5) + Field(17);
                line("14" + Node(n, p) + Field(1, 2) + amplitude + Field(5) + angle + Blanks(10) + Field(k + 10) +
                     Field(k + 13));
                // The type-18 card belongs to the source card just written, so it has to stay
                // inside the phase loop.
                if (R(20) > 0 && R(1) == 0)
                    floating(p);
            }
    }

    // The fitting choice of the surge kinds with two forms is the last item:
    // 0 leaves the fitting to the engine.
    bool inLine() const { return R(Comp().DataCount()) == 0; }
    // Item 2 over item 10, the amplitude the fitted standard form carries.
    QString fittedAmplitude() const
    {
        // Tested first because the quotient goes straight onto the card. An amplitude of 10 with a
        // factor of 0.8 is written as 12.5.
        if (d(10) == 0)
            Fail(QStringLiteral("the amplitude factor (item 10) is zero"));
        return Value(d(2) / d(10), 10, QStringLiteral("amplitude (item 2 / item 10)"));
    }
    void inLineCard(const char* form, int third)
    {
        line("15" + Node(1) + K() + Field(3, 8) + Field(4, 8) + Field(third, 8) + Field(2, 8) + QLatin1String(form));
    }

    void surge() { line("15" + Node(1) + K() + Field(2) + Field(3) + Field(4) + Blanks(20) + Field(5) + Field(6)); }
    // The in-line form hands the wave's own parameters to the engine in eight-column fields. The
    // other form writes the constants already fitted, items 8 and 9, with the amplitude corrected
    // to match. The 18 characters of text, trailing blanks included, bring item 6 to column 61.
    void twoExponential()
    {
        if (inLine()) {
            line("15" + Node(1) + K() + Field(3, 8) + Field(4, 8) + Field(5, 8) + Field(2, 8) + "Two exp  in-line  " +
                 Field(6) + Field(7));
            return;
        }
        line("15" + Node(1) + K() + fittedAmplitude() + Field(8) + Field(9) + Blanks(20) + Field(6) + Field(7));
    }
    void heidler()
    {
        line("15" + Node(1) + K() + Field(2) + Field(3) + Field(4) + Field(5) + Blanks(10) + Field(6) + Field(7));
    }
    // The in-line text is two characters shorter than that of the other surge kinds, since item 5
    // fills the last two columns before item 7. In the fitted form item 10 is a field of the card,
    // not a divisor, so the amplitude is item 2 itself.
    void heidlerFitted()
    {
        if (inLine()) {
            line("15" + Node(1) + K() + Field(3, 8) + Field(4, 8) + Field(6, 8) + Field(2, 8) + "Heidler  in-line" +
                 Field(5, 2) + Field(7) + Field(8));
            return;
        }
        line("15" + Node(1) + K() + Field(2) + Field(9) + Field(10) + Field(5) + Blanks(10) + Field(7) + Field(8));
    }
    void standler()
    {
        // The fixed number stands in the field where heidler() writes item 5; cigre() has its own
        // number in the same place.
        line("15" + Node(1) + K() + Field(2) + Field(3) + Field(4) + Number(-7777) + Blanks(10) + Field(5) + Field(6));
    }
    void standlerFitted()
    {
        if (inLine()) {
            line("15" + Node(1) + K() + Field(3, 8) + Field(4, 8) + Field(5, 8) + Field(2, 8) + "Standler in-line  " +
                 Field(6) + Field(7));
            return;
        }
        line("15" + Node(1) + K() + fittedAmplitude() + Field(9) + Field(8) + Number(-7777) + Blanks(10) + Field(6) +
             Field(7));
    }
    void cigre()
    {
        line("15" + Node(1) + K() + Field(2) + Field(3) + Field(4) + Number(-8888) + Field(5) + Field(6) + Field(7));
    }

    // Each phase needs its pair of cards in this order: the type-14 card, with an amplitude of
    // next to nothing, and then the type-18 card that ties the windings to it. Nodes 1 and 3
    // advance with the phase, while nodes 2 and 4 are common to all phases.
    void idealTransformerPhases(int count)
    {
        for (int p = 1; p <= count; ++p) {
            line("14" + Node(1, p) + "      1.E-20" + Value(Zod().Header.SysFreq, 10, QStringLiteral("power frequency")) +
                 Blanks(30) +
                 "       -1.       10.");
            line("18" + Node(2, 1) + Blanks(2) + Field(1) + Node(3, p) + Node(4, 1));
        }
    }
    void idealTransformer3() { idealTransformerPhases(3); }
    void idealTransformer() { idealTransformerPhases(1); }

    // The amplitude columns stay blank: a type-60 source takes its value from the control system
    // while the simulation runs.
    void tacs()
    {
        for (int k = 1; k <= phases(); ++k)
            line("60" + Node(1, k) + K() + Blanks(50) + Field(2) + Field(3));
    }
    // Here the type-18 card follows the phase of node 2, so every phase has its own floating pair.
    void controlledVoltage()
    {
        for (int k = 1; k <= phases(); ++k) {
            line("60" + Node(1, k) + Blanks(52) + Field(1) + Field(2));
            line("18" + Node(2, k) + Blanks(2) + Number(1));
        }
    }

    // Each source of this kind uses up an engine type number, which is its position in the deck's
    // sample store plus one.
    void type1()
    {
        TZodFile& z = Zod();
        if (z.NumSour1 >= kMaxType1Sources)
            Fail(QStringLiteral("a deck holds at most %1 type-1 sources (\"SOUR_1\"); this is one more")
                     .arg(kMaxType1Sources));
        // The samples are built before the counter moves. If they fail, the count and the store
        // still agree and no type number is lost.
        const QStringList samples = type1Samples();
        const int t = ++z.NumSour1;
        line(QString::number(t).rightJustified(2) + Node(1) + K() + Blanks(50) + Field(3) + Field(4));
        // The store is kept as long as the count, so entry t - 1 holds the samples of type t.
        z.Sour1Data.resize(size_t(t));
        z.Sour1Data[size_t(t - 1)] = samples;
    }

    // Mode 0 returns the points as they are, X and Y in turn, or the user's own lines. Other modes
    // resample the curve at multiples of the time step, mode 1 as a staircase and the rest by
    // straight lines.
    QStringList type1Samples() const
    {
        const TRorazodComp& c = Comp();
        const TNonlin& nl = c.Nonlin;
        const QStringList lines = nl.Include ? SplitTextLines(decoded(c.DataString)) : QStringList();
        QStringList out;
        const int mode = R(2);
        if (mode == 0) {
            if (nl.Include)
                return lines;
            for (int i = 1; i <= nl.PointCount(); ++i)
                out << ValueZero(nl.GetX(i), 8, QStringLiteral("X of point %1").arg(i))
                    << ValueZero(nl.GetY(i), 8, QStringLiteral("Y of point %1").arg(i));
            return out;
        }

        const TZodFile& z = Zod();
        const double step = z.StepSeconds();
        // Samples are taken at multiples of the step: without a positive one
        // the sampling would never end.
        if (!(step > 0) || !std::isfinite(step))
            Fail(QStringLiteral("the time step DeltaT must be greater than zero to sample a type-1 source"));
        const double end = z.EndSeconds();
        std::vector<TPointD> points;
        if (nl.Include) {
            for (const QString& l : lines) {
                const QStringList items = CommaTextItems(l);
                points.push_back({EvaluateDefault(items.value(0), 0), EvaluateDefault(items.value(1), 0)});
            }
        } else {
            for (int i = 1; i <= nl.PointCount(); ++i)
                points.push_back({nl.GetX(i), nl.GetY(i)});
        }
        // Holds the last value up to the stop time or the end of the run, whichever is earlier.
        // The extra step is needed because the loop below stops short of a point's X, which would
        // drop the sample at the stop time itself.
        points.push_back({std::min(end, d(4)) + step, points.empty() ? 0.0 : points.back().Y});

        // The sample file holds steps + 1 rows: a far point adds no more.
        const int64_t steps = z.StepCount();
        // A negative step count gives a limit of zero and so no samples.
        const double limit = steps >= 0 ? double(steps) + 1 : 0;
        // The curve starts from the origin, so a first point later than zero is reached by a ramp,
        // or in mode 1 by a stretch of zeros.
        double x0 = 0, y0 = 0;
        long long k = 0;
        for (const TPointD& p : points) {
            // The sample counter runs on from point to point, so each sample falls into one
            // interval. With a step of 0.001 and a first point (0.004, 8), the samples 0 to 3 are
            // 0, 2, 4 and 6; the sample at 0.004 belongs to the next interval.
            while (double(k) < limit && double(k) * step < p.X) {
                const double t = double(k) * step;
                // The middle case keeps two points with the same X from dividing by zero.
                const double v = mode == 1 ? y0 : p.X == x0 ? (y0 + p.Y) / 2 : y0 + (p.Y - y0) / (p.X - x0) * (t - x0);
                out << ValueZero(v, 8, QStringLiteral("sample %1").arg(k + 1));
                ++k;
            }
            x0 = p.X;
            y0 = p.Y;
        }
        return out;
    }

    static QString decoded(const QByteArray& text)
    {
        return QString::fromStdU16String(
            common::cp1252ToUtf16(std::string_view(text.constData(), static_cast<size_t>(text.size()))));
    }

    void harmonic()
    {
        // Item 1 is the type code and the harmonics follow in groups of three, so seven items give
        // two cards. The second item of a group is written before the first, as the amplitude
        // comes ahead of the frequency on a type-14 card.
        for (int i = 1; Comp().DataCount() > i; i += 3)
            line("14" + Node(1) + K() + FieldZero(i + 2) + FieldZero(i + 1) + FieldZero(i + 3));
    }

    void loadFlow()
    {
        // The bus's card of the load-flow block, and this source's
        // amplitude, follow from its name.
        if (!IsLoadFlowBusName(Key()))
            UnknownName("load-flow bus");
        // Without a positive item 4 the bus has no source card, which is not an error.
        if (!(d(4) > 0))
            return;
        // The items are in thousands. For names other than LF_UP the amplitude is the middle of
        // items 5 and 6: 10 and 12 give 11000.
        const double a = Key() == QLatin1String("LF_UP") ? d(1) * 1000 : (d(5) + d(6)) * 1000 / 2;
        const double f = Zod().Header.SysFreq;
        for (int k = 1; k <= Comp().GetNodeNumPhases(1); ++k)
            line("14" + Node(1, k) + Blanks(2) + Value(a, 10, QStringLiteral("amplitude of phase %1").arg(k)) +
                 Value(f, 10, QStringLiteral("power frequency")) + Number(-120.0 * (k - 1)) + Blanks(20) +
                 Number(-1) + Number(1000));
    }

    TCardStream& f_;
};

} // namespace

// Expects z.Cmp to be set. The heading is left out when cards are sorted by class, and the listing
// bracket encloses it together with the cards.
void WriteSourceCards(TZodFile& z, TCardStream& f)
{
    TRorazodComp& c = *z.Cmp;
    z.SourcePresent = true;
    const bool guarded = c.IsProtected();
    if (guarded)
        f.WriteLine(QStringLiteral("$LISTOFF"));
    if (!z.Header.SortByCard)
        f.WriteLine(QStringLiteral("/SOURCE"));
    SourceWriter(z, c, f).Write();
    if (guarded)
        f.WriteLine(QStringLiteral("$LISTON"));
}

} // namespace rz
