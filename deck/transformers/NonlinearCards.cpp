// The nonlinear branches: inductors and resistors with their
// characteristics, the hysteretic inductors, the arresters whose
// characteristic is fitted into power-law segments, the frequency-dependent
// branch, the diode, and the further phases written as references.
#include "deck/transformers/TransformerCards.h"
#include "deck/CardStream.h"

#include "services/CardFields.h"
#include "common/AtomicFile.h"
#include "deck/ComponentFields.h"
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "transformers/XfmrUtility.h"

#include <QFile>

#include <cmath>
#include <vector>

namespace rz {

namespace {

using cards::F;
using cards::blanks;

// A diode's characteristic cannot be written; the message the user sees.
struct EBadCharacteristic {};

// Writes the cards of one nonlinear branch, the component that z.Cmp points to. Write() opens the
// branch section and calls cards(), which picks the head card by the component's key or kind; the
// characteristic follows its head directly, then the further phases and a source for the initial
// flux. The diode and the bus arrester write their whole set and return early. Branch cards go to
// br_, while initial flux conditions go to flux_ or src_ and set a flag in z_. A value that cannot
// be computed or does not fit its field ends in a failure instead of a distorted card.
class NonlinearWriter {
public:
    NonlinearWriter(TZodFile& z, TCardStream& br, TCardStream& src, TCardStream& sw, TCardStream& flux)
        : z_(z), c_(*z.Cmp), w_(z, *z.Cmp), br_(br), src_(src), sw_(sw), flux_(flux), key_(w_.Key())
    {
    }

    void Write()
    {
        // The cards are written from inside the callback, so that whatever WriteListingOff() puts
        // around a protected component encloses the section keyword too.
        WriteListingOff(br_, c_.IsProtected(), [this] {
            if (!z_.Header.SortByCard)
                br_.WriteLine(QStringLiteral("/BRANCH"));
            cards();
        });
    }

private:
    QString N(int node, int phase = 1) const { return c_.GetNodeName(node, phase, true); }
    QString pair(int phase = 1) const { return N(1, phase) + N(2, phase); }
    QString D(int k, int w) const { return w_.FieldZero(k, w); }
    QString Db(int k, int w) const { return w_.Field(k, w); }
    double v(int k) const { return c_.GetDataValue(k); }
    // A number computed from the data, zero as "0.0": reported when its field
    // cannot carry it.
    QString V(int w, double x, const QString& item) const { return w_.ValueZero(x, w, item); }
    // Gives 1 for a value that is practically 0, to be added to a node number: N(2 + z(3))
    // connects the branch to node 3 when data 3 is 0, and otherwise to node 2, where initialFlux()
    // puts its source.
    int z(int k) const { return std::fabs(v(k)) <= 1e-12 ? 1 : 0; }
    bool is(const char* name) const { return key_ == QLatin1String(name); }
    QString out() const { return QString::number(c_.Output); }
    void line(const QString& s) { br_.WriteLine(s); }
    [[noreturn]] void fail(const QString& why) const { w_.Fail(why); }
    bool movFamily() const { return is("MOV") || is("MOV_3") || is("MOVN"); }

    void cards()
    {
        // The blank runs bring the output request to column 80. With six-column node names the
        // "98" card has 2 + 12 + 12 + 12 = 38 columns, and 41 blanks make 79; a card with one more
        // six-column value takes 35.
        const QString o41 = blanks(41) + out(), o35 = blanks(35) + out();
        if (is("NLININD") || is("NLIND93"))
            line((is("NLININD") ? "98" : "93") + pair() + blanks(12) + D(1, 6) + D(2, 6) + o41);
        else if (is("NLIND96"))
            line("96" + pair() + blanks(12) + D(1, 6) + D(2, 6) + Db(3, 6) + o35);
        else if (is("TARSK98"))
            tarskHead(1);
        else if (is("DHM96"))
            dhm96();
        else if (is("NLINRES"))
            line("99" + pair() + blanks(12) + Db(1, 6) + Db(2, 6) + Db(3, 6) + Db(4, 6) + blanks(29) + out());
        else if (is("NLRES92")) {
            line("92" + pair() + blanks(12) + Db(1, 6) + blanks(7) + "4444." + o35);
            line(Db(2, 25) + Db(3, 25) + Db(4, 25));
        } else if (is("NLINR_T"))
            line("97" + pair() + blanks(12) + Db(1, 6) + Db(2, 6) + o41);
        else if (is("NLRES91")) {
            line("91" + pair() + blanks(25) + "3333." + o35);
            line(Db(1, 25));
        } else if (is("NLIN98_I"))
            line("98" + N(1) + N(2 + z(3)) + blanks(12) + D(1, 6) + D(2, 6) + o41);
        else if (is("NLIN96_I"))
            line("96" + N(1) + N(2 + z(4)) + blanks(12) + D(1, 6) + D(2, 6) + Db(3, 6) + o35);
        else if (is("NLIN93_I")) {
            // This type gets its initial flux from a card in the flux stream and not from a
            // source, so initialFlux() leaves it out. The flag records that the stream has
            // content.
            line("93" + N(1) + N(3) + blanks(12) + D(1, 6) + D(2, 6) + o41);
            flux_.WriteLine(" 4" + N(1) + N(3) + D(3, 15) + D(4, 15));
            z_.FluxFileExist = true;
        } else if (is("KFD")) {
            line("  " + pair() + blanks(12) + F(6, 99) + blanks(47) + out());
            // Both ways give one less than the number of lines: four points give 3, and four lines
            // of included text have three line breaks. The text must be trimmed first, or a
            // closing line break would add one.
            const int count = c_.Nonlin.Include ? int(TrimmedRight(c_.DataString).count('\n'))
                                                : c_.Nonlin.PointCount() - 1;
            line(QStringLiteral("KIZILCAY F-DEPENDENT    ") + QString::number(count).rightJustified(8) + D(1, 25) +
                 blanks(7) + (z(2) ? u'Z' : u'S'));
        } else if (movFamily()) {
            // The card's last field is the engine's current multiplier, a
            // whole number of at most five columns: the columns in parallel
            // times I_mult, each 1 when not above 0, as the built-in solver
            // reads them. One it cannot hold would reach the engine
            // rounded, another arrester than the drawn one.
            const double im = (v(3) > 0 ? v(3) : 1.0) * (v(4) > 0 ? v(4) : 1.0);
            // Writing the test as a negated equality also catches a NaN, which equals nothing. Two
            // columns times 1.5 is 3 and passes; three times 1.5 is 4.5 and fails.
            if (!(std::nearbyint(im) == im) || im > 99999)
                fail(QStringLiteral("Columns (data 3) times I_mult (data 4) is %1: the arrester card holds the "
                                    "current multiplier as a whole number of five columns.")
                         .arg(im));
            line("92" + pair() + blanks(24) + " 5555." + o35);
            line(V(25, v(1) * v(5), QStringLiteral("V_ref times V_mult")) + Db(2, 25) + Db(3, 25) +
                 QString::number(TComponentFields::Round(im)).rightJustified(5));
        } else if (c_.Kind == ckDiodeN) {
            // The n-diode is the one member of its kind: the branch and
            // switch writers take it by its kind as well.
            diode();
            // Returns because diode() has written its own characteristic; the common steps below
            // would add a second one.
            return;
        } else if (c_.Kind == ckBus3) {
            // Without a reference voltage there is no arrester, and dividing by it in arrester()
            // would be impossible.
            if (z(6))
                return;
            line("92" + N(1) + blanks(30) + " 5555." + o35);
            line(V(25, v(6), QStringLiteral("the arrester's V_ref")));
            arrester(v(6), 0.05, 0.001);
            // Phases 2 and 3 name phase 1's branch as their reference, so the segments are written
            // once. The blank second node is ground.
            for (int p = 2; p <= 3; ++p)
                line("92" + N(1, p) + blanks(6) + N(1) + blanks(6) + blanks(12) + " 5555." + o35);
            return;
        } else {
            // Its characteristic alone, without the card that makes it a
            // branch, is no element the engine can read.
            w_.UnknownName("nonlinear");
        }

        // The segments are fitted against data 1 alone, while the head card carries data 1 times
        // data 5. The voltage multiplier therefore scales the whole curve without a new fit: with
        // 100 kV and a multiplier of 2, a segment starting at 0.5 starts at 100 kV instead of 50
        // kV.
        if (movFamily())
            arrester(v(1), v(6), is("MOVN") ? v(7) : 0.001);
        else
            characteristic();
        // copies() has no case for MOV_3, so its phases 2 and 3 are written here.
        if (is("MOV_3"))
            for (int p = 2; p <= 3; ++p)
                line("92" + pair(p) + pair() + blanks(12) + " 5555." + o35);
        copies();
        initialFlux();
    }

    // Takes the phase because this type is not written by reference: copies() repeats the head and
    // the characteristic for the further phases.
    void tarskHead(int phase)
    {
        line("98" + pair(phase) + "TARSK HYSTER" + D(1, 16) + D(2, 16) + Db(3, 16) + blanks(5) + out());
    }

    // The characteristic's points; RMS points (kind 10) as peak current
    // and flux.
    transformers::tOpenPoints points() const
    {
        transformers::tOpenPoints pts;
        for (const TPointD& p : c_.Nonlin.GetPointArray(c_.Nonlin.PointCount(), 1))
            pts.push_back({p.X, p.Y});
        // The conversion changes pts in place and needs the system frequency to get from voltage
        // to flux.
        if (c_.Nonlin.Kind == 10)
            transformers::RmsToPeakCurve(int(pts.size()), pts, z_.Header.SysFreq);
        return pts;
    }

    // Trims the end alone, since leading blanks place the numbers in their columns.
    void included() { WriteTextLines(br_, TrimmedRight(c_.DataString)); }

    // Included text is written as it is and the method returns before the end card, so that text
    // has to bring its own 9999.
    void characteristic()
    {
        if (c_.Nonlin.Include) {
            included();
            return;
        }
        const bool kfd = is("KFD");
        const int w = kfd || is("NLRES92") || is("NLRES91") ? 25 : 16;
        int i = 0;
        for (const auto& p : points()) {
            ++i;
            const QString x = V(w, p.X, QStringLiteral("X of point %1").arg(i));
            const QString y = V(w, p.Y, QStringLiteral("Y of point %1").arg(i));
            // NLRES91 wants the Y value in front of X.
            line(is("NLRES91") ? y + x : x + y);
        }
        // The KFD card already states its number of lines and so needs no end mark. Twelve blanks
        // and "9999" fill the first 16-column field.
        if (!kfd && !is("DHM96"))
            line(blanks(12) + QStringLiteral("9999"));
    }

    // Point X is the current and Y the voltage. The fitted start voltages are divided by vref on
    // output, so vref must not be 0: a segment starting at 50000 with vref 100000 is written as
    // 0.5.
    void arrester(double vref, double tolerance, double imin)
    {
        if (c_.Nonlin.Include) {
            included();
            return;
        }
        const auto pts = points();
        transformers::tOpenArray volts, amps, p, q, vmin;
        for (const auto& pt : pts) {
            amps.push_back(pt.X);
            volts.push_back(pt.Y);
        }
        int count = 0;
        QString message;
        transformers::FitMovSegments(int(pts.size()), 0, volts, vref, amps, p, q, vmin, count, tolerance, imin,
                                     [&](std::string_view m) { message = QString::fromUtf8(m.data(), qsizetype(m.size())); });
        // A message from the fit counts as failure, even if segments came back with it. Line
        // breaks become blanks to keep the report on one line.
        if (!message.isEmpty())
            fail(message.replace(u'\n', u' '));
        for (int s = 0; s < count; ++s)
            line(V(25, p[size_t(s)], QStringLiteral("p of segment %1").arg(s + 1)) +
                 V(25, q[size_t(s)], QStringLiteral("q of segment %1").arg(s + 1)) +
                 V(25, vmin[size_t(s)] / vref, QStringLiteral("Vmin/V_ref of segment %1").arg(s + 1)));
        // 21 blanks and "9999" end at column 25, the width of the segment fields.
        line(blanks(21) + QStringLiteral("9999"));
    }

    void dhm96()
    {
        line("96" + pair() + blanks(12) + D(1, 6) + D(2, 6) + blanks(14) + "Zirka-Moroz DHM" + blanks(12) + out());
        static const char* names[6] = {"Cur_t  ", "Flux   ", "B_ind  ", "H_st   ", "Hst_ec ", "H_tot  "};
        QString outputs = QStringLiteral("OUTPUT ");
        // Bit b of AuxNumber selects name b: the value 5 has bits 0 and 2 set and gives "OUTPUT
        // Cur_t  B_ind  ".
        for (int b = 0; b < 6; ++b)
            if (uint32_t(c_.AuxNumber) & (1u << b))
                outputs += QLatin1String(names[b]);
        line(outputs);
        line(D(3, 8) + D(4, 8) + Db(5, 8));
        const QString materials = blanks(7) + D(6, 1) + blanks(7) + D(7, 1);
        // Data 7 at 0 stands for a steel described by the user: its data go to a file of their
        // own, and the next card gives that file's name.
        if (w_.R(7) != 0) {
            line(materials);
        } else {
            line(materials + QStringLiteral("  User-defined steel"));
            line(steelFile());
        }
        line(D(9, 8) + D(10, 8) + Db(8, 8));
    }

    // Writes the user's steel data beside the deck; the name the card
    // carries.
    QString steelFile()
    {
        QString name = c_.Id;
        // Keeps what follows the last separator of either kind; with no separator both searches
        // give -1 and the whole id remains. An empty name, "." or ".." names no file and is
        // refused.
        name = name.mid(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1).trimmed();
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            fail(QStringLiteral("the user-defined steel needs a file name, not \"%1\"").arg(c_.Id));
        const QString path = z_.aResultDir + name;
        try {
            common::writeFileAtomically(QFile::encodeName(path).toStdString(),
                                        std::string_view(c_.DataString.constData(), size_t(c_.DataString.size())));
        } catch (const std::exception& e) {
            fail("the steel file " + path + " cannot be written: " + QString::fromUtf8(e.what()));
        }
        return name;
    }

    // --- the diode ---
    void diode()
    {
        // A model number of 0 or less writes no cards for the diode.
        const int model = w_.R(1);
        if (model <= 0)
            return;
        // A linear resistance for the steady-state solution: data 4 when data 6 is above 0,
        // otherwise data 7, the reverse resistance. "NAME  PHASOR" fills the twelve columns that
        // would hold a reference branch.
        line("  " + pair() + "NAME  PHASOR" + (w_.R(6) > 0 ? D(4, 6) : D(7, 6)));
        const bool leak = w_.R(13) == 1;
        // Has to agree with diodeCharacteristic(): 5555 goes with power-law segments, 4444 with
        // plain pairs of current and voltage.
        const QString form = leak ? QStringLiteral("5555.") : QStringLiteral("4444.");
        // With a series resistance of practically 0 the nonlinear branch lies directly between
        // nodes 1 and 2. Otherwise node 3 is put between them: the nonlinear part runs from 1 to 3
        // and the resistor from 3 to 2.
        if (std::fabs(v(4)) < 1e-10) {
            line("92" + pair() + blanks(25) + form + blanks(35) + out());
        } else {
            line("  " + N(3) + N(2) + blanks(12) + D(4, 6));
            line("92" + N(1) + N(3) + blanks(25) + form + blanks(35) + out());
        }
        // A field that cannot hold its number is reported in the same words as a point that cannot
        // be computed.
        try {
            diodeCharacteristic(model, leak);
        } catch (const EBadCharacteristic&) {
            fail(QStringLiteral("Error in characteristic"));
        } catch (const ECardFieldError&) {
            fail(QStringLiteral("Error in characteristic"));
        }
    }

    // Returns its argument, so it can stand inside an expression; infinity and NaN end the
    // characteristic.
    static double finite(double x)
    {
        if (!std::isfinite(x))
            throw EBadCharacteristic{};
        return x;
    }

    void diodeCharacteristic(int model, bool leak)
    {
        // Points written into a buffer first: nothing of a failing
        // characteristic reaches the deck.
        QStringList cards;
        if (leak) {
            cards << QStringLiteral("  Diode model allows reverse leakage") << F(25, 1) + F(25, -1);
        } else {
            cards << blanks(40) + F(10, -1);
        }
        std::vector<std::pair<double, double>> pts; // (current, voltage)
        const double rr = v(7);
        if (model == 1) {
            // Model 1 has three points: -1 V through the reverse resistance, the knee at data 2,
            // and a point of at least 2 V on the forward slope of data 4. With data 2 = 0.8 and
            // data 4 = 0.01, v3 is 2 and its current about (2 - 0.8) / 0.01 = 120. A resistance of
            // 0 gives a non-finite value, which finite() refuses below.
            const double v3 = std::max(2 * v(2), 2.0);
            pts = {{-1 / rr, -1}, {v(2) / rr, v(2)}, {v3 / v(4) + v(2) * (1 / rr - 1 / v(4)), v3}};
        } else if (model == 2) {
            pts.push_back({-1 / rr, -1});
            // Model 2 follows the exponential diode law, with 0.025852 V when data 2 is 0. The
            // voltages run from 0 to data 9 in data 10 steps: 1 V in 4 steps gives 0, 0.25, 0.5,
            // 0.75 and 1. Data 10 at 0 ends in 0 / 0 and is refused below.
            const double vt = v(2) == 0 ? 0.025852 : v(2);
            const int n = w_.R(10);
            if (n < 0 || n > 100000)
                throw EBadCharacteristic{};
            for (int k = 1; k <= n + 1; ++k) {
                const double volt = v(9) * (k - 1) / v(10);
                pts.push_back({v(8) * (std::exp(volt / vt) - 1), volt});
            }
        } else if (model == 3) {
            for (const TPointD& p : c_.Nonlin.GetPointArray(c_.Nonlin.PointCount(), 1))
                pts.push_back({p.X, p.Y});
        }
        // Checked before either branch uses the points, since the fit must not be given infinite
        // or undefined values.
        for (auto& p : pts) {
            finite(p.first);
            finite(p.second);
        }
        if (!leak) {
            int i = 0;
            for (const auto& p : pts) {
                ++i;
                cards << V(25, p.first, QStringLiteral("current of point %1").arg(i)) +
                             V(25, p.second, QStringLiteral("voltage of point %1").arg(i));
            }
        } else {
            leakageSegments(pts, cards);
        }
        cards << blanks(21) + QStringLiteral("9999");
        for (const QString& c : cards)
            line(c);
    }

    // The forward points split into power-law segments, each starting where
    // it crosses the leakage line V / v(7); segments rise in voltage, and one
    // whose crossing lies past its own upper point is left out.
    void leakageSegments(const std::vector<std::pair<double, double>>& pts, QStringList& cards)
    {
        // A power law needs positive values, so the reverse point and the origin at the front are
        // passed over.
        size_t from = 0;
        while (from < pts.size() && !(pts[from].first > 0 && pts[from].second > 0))
            ++from;
        transformers::tOpenArray volts, amps, p, q, vmin;
        for (size_t i = from; i < pts.size(); ++i) {
            amps.push_back(pts[i].first);
            volts.push_back(pts[i].second);
        }
        int count = 0;
        bool tooFew = false;
        // A reference voltage of 1.0 leaves the fitted values in volts. The message text is
        // dropped, because the caller reports one fixed sentence.
        transformers::FitMovSegments(int(volts.size()), 0, volts, 1.0, amps, p, q, vmin, count, 0.01, 0.001,
                                     [&](std::string_view) { tooFew = true; });
        if (tooFew)
            throw EBadCharacteristic{};
        const double r = v(7);
        if (r == 0)
            throw EBadCharacteristic{};
        double last = -1;
        for (int s = 0; s < count; ++s) {
            const double ps = finite(p[size_t(s)]), qs = finite(q[size_t(s)]);
            // The segment ends where the next begins; the last one ends at the highest point
            // given. The loop runs just for fitted segments, so volts is not empty here.
            const double upper = s + 1 < count ? vmin[size_t(s + 1)] : volts.back();
            double x = std::max(finite(vmin[size_t(s)]), 1e-12);
            // Newton's method on p * x^q - x / r = 0, the voltage at which segment and leakage
            // line carry the same current. It starts at the segment's fitted lower end and stops
            // once a step is below 1e-6 V, or after 100 steps. The floor of 1e-12 keeps x positive
            // for pow(), and a slope of 0 gives a non-finite step, which throws.
            for (int step = 0; step < 100; ++step) {
                const double f = ps * std::pow(x, qs) - x / r;
                const double df = ps * qs * std::pow(x, qs - 1) - 1 / r;
                const double dx = finite(f / df);
                x = std::max(x - dx, 1e-12);
                if (std::fabs(dx) < 1e-6)
                    break;
            }
            finite(x);
            // x must exceed the last value written, which keeps the segments rising; last starts
            // at -1, so it does not hold back the first one.
            if (x > upper || x <= last)
                continue;
            last = x;
            cards << V(25, ps, QStringLiteral("p of segment %1").arg(s + 1)) +
                         V(25, qs, QStringLiteral("q of segment %1").arg(s + 1)) +
                         V(25, x, QStringLiteral("Vmin of segment %1").arg(s + 1));
        }
    }

    // --- further phases ---
    void copies()
    {
        if (!c_.MultiPhase || c_.NumPhases <= 1)
            return;
        const QString o53 = blanks(53) + out(), o35 = blanks(35) + out();
        for (int p = 2; p <= c_.NumPhases; ++p) {
            // The phase's own nodes followed by phase 1's pair, the branch whose characteristic it
            // shares.
            const QString refs = pair(p) + pair();
            if (is("NLINRES"))
                line("99" + refs + o53);
            else if (is("NLINR_T"))
                line("97" + refs + o53);
            else if (is("NLRES92"))
                line("92" + refs + blanks(12) + " 4444." + o35);
            else if (is("NLRES91"))
                line("91" + refs + blanks(12) + " 3333." + o35);
            else if (is("MOVN"))
                line("92" + refs + blanks(12) + " 5555." + o35);
            else if (is("NLININD"))
                line("98" + refs + o53);
            else if (is("NLIND93"))
                line("93" + refs + o53);
            else if (is("NLIND96"))
                line("96" + refs + D(1, 6) + D(2, 6) + Db(3, 6) + o35);
            else if (is("TARSK98")) {
                // Head and points are written again in full, as this type has no reference form
                // here.
                tarskHead(p);
                characteristic();
            }
        }
    }

    // Sets the initial flux with a short voltage source at node 2, the node cards() chose for a
    // nonzero flux. A flux of 0.5 and a time step of 1e-6 s give -500000 V, since voltage times
    // one step has to make the flux; the source ends after two steps.
    void initialFlux()
    {
        const bool n98 = is("NLIN98_I");
        if (!n98 && !is("NLIN96_I"))
            return;
        const double phi0 = v(n98 ? 3 : 4);
        if (phi0 == 0)
            return;
        const double dt = z_.StepSeconds();
        if (!z_.Header.SortByCard)
            src_.WriteLine(QStringLiteral("/SOURCE"));
        z_.SourcePresent = true;
        src_.WriteLine("11" + N(2) + "  " + V(10, -phi0 / dt, QStringLiteral("initial flux over the time step")) +
                       blanks(40) + F(10, 0) + V(10, 2 * dt, QStringLiteral("two time steps")));
        // A blank name means that node 3 is grounded, and then this card is not needed.
        if (!c_.GetNodeName(3, 1, false).trimmed().isEmpty())
            src_.WriteLine("18" + N(3) + QStringLiteral("         1.0"));
    }

    TZodFile& z_;
    TRorazodComp& c_;
    // Must stay declared before key_, because members are initialized in declaration order and
    // key_ is read from w_.
    TComponentFields w_;
    TCardStream& br_;
    TCardStream& src_;
    TCardStream& sw_;
    TCardStream& flux_;
    QString key_;
};

} // namespace

// Removes blanks, tabs and line ends from the end and nothing from the front; text made up of
// these alone becomes empty.
QByteArray TrimmedRight(const QByteArray& text)
{
    qsizetype n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '\t'))
        --n;
    return text.left(n);
}

// Needs z.Cmp to point to the component, as the writer dereferences it on construction. The writer
// holds references and lives just for this call.
void WriteNonlinear(TZodFile& z, TCardStream& branch, TCardStream& source, TCardStream& sw, TCardStream& flux,
                    bool /*autoPath*/)
{
    NonlinearWriter(z, branch, source, sw, flux).Write();
}

} // namespace rz
