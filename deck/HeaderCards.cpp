/*
 * Writes the cards that frame the component cards: the deck's opening and requests, the simulation
 * settings, the headings of the branch, switch and source classes, and the statistics, universal
 * machine, load-flow and frequency-dependent RLC blocks. The functions keep no state between
 * calls, so the order of the deck is the order in which the caller runs them. Settings pass
 * through settingField or intField into fixed columns, and a width changed in one field moves
 * those after it. Where a TAdditionalCards callback is given, it is called before and after a
 * block with that block's position number.
 */
#include "deck/HeaderCards.h"

#include "services/CardFields.h"
#include "model/ComponentKind.h"
#include "model/ProjectHeader.h"
#include "deck/ZodFile.h"
#include "model/Components.h"
#include "model/Traversal.h"
#include "model/components/Probe.h"
#include "model/decorations/Text.h"
#include "deck/ComponentFields.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rz {

namespace {

const QString kFrameLine = QStringLiteral("C ") + QString(78, u'-');

using cards::blanks;

// An integer field: right-justified, a wider number taking more columns.
QString intField(qint64 v, int w) { return QString::number(v).rightJustified(w, u' '); }

// Halves go to the even neighbour, as for every integer the deck carries.
qint64 roundEven(double x) { return static_cast<qint64>(std::nearbyint(x)); }

// Turns the formatter's error into one that names the setting or component. No fit warning is
// recorded here, unlike in ComputedField: a number too wide for its field shows only as X on the
// card.
QString realField(int w, bool blankZero, double x, const QString& what)
{
    try {
        return FitCardReal(w, blankZero, x);
    } catch (const ECardFieldError&) {
        throw EDeckError((what + " is not a finite number").toStdString());
    }
}

QString settingField(int w, bool blankZero, double x, const char* name)
{
    return realField(w, blankZero, x, QStringLiteral("The setting ") + QLatin1String(name));
}

QString compField(const TRorazodComp& c, int w, double x)
{
    return realField(w, true, x,
                     "Component " + c.SupportName + " at node " + c.GetNodeName(1, 1, false) + ": a data value");
}

void writeAdditional(const TAdditionalCards& additional, TCardStream& f, int position, bool before)
{
    if (additional)
        additional(f, position, before);
}

template <class Visit>
void forEachVisibleComp(const TRorazodCustomList& circuit, Visit visit)
{
    TCompScan scan(circuit);
    while (TRorazodComp* c = scan.Next())
        if (!c->IsHidden())
            visit(*c);
}

// A capturing current or voltage probe without a model: its steady-state
// phasors come from the listing, which prints them only when asked.
bool asksForSteadyState(const TRorazodCustomList& circuit)
{
    bool found = false;
    forEachVisibleComp(circuit, [&found](const TRorazodComp& c) {
        const auto* probe = dynamic_cast<const TRorazodProbe*>(&c);
        if (probe && (c.Kind == ckProbeI || c.Kind == ckProbeV) && probe->CaptureSteadyState && c.GetDataValue(3) == 0)
            found = true;
    });
    return found;
}

void writePl4Comments(TCardStream& f, const TRorazodCustomList& level)
{
    f.WriteLine(QStringLiteral("$BEGIN PL4 COMMENTS"));
    for (int i = 0; i < level.Count(); ++i) {
        const auto* t = dynamic_cast<const TRorazodText*>(level.GetItem(i));
        if (!t || t->IsHidden() || !t->PL4Comment)
            continue;
        QString text = t->Text;
        // CR LF is replaced first; if the lone CR went first, each CR LF would become two line
        // ends and put an empty line between the comments.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(u'\r', u'\n');
        for (const QString& line : text.split(u'\n'))
            f.WriteLine(line);
    }
    f.WriteLine(QStringLiteral("$END PL4 COMMENTS"));
}

// The 18 columns of a load-flow bus: one phase and blanks, or three phases.
QString loadFlowNodes(const TRorazodComp& c)
{
    // Both forms fill 18 columns, so the fields after them keep their places. Item 3 is rounded
    // with halves to even, so 1.5 already counts as 2 and gives three phases.
    if (roundEven(c.GetDataValue(3)) < 2)
        return c.GetNodeName(1, 1, true) + blanks(12);
    return c.GetNodeName(1, 1, true) + c.GetNodeName(1, 2, true) + c.GetNodeName(1, 3, true);
}

QString loadFlowCard(TZodFile& zod, const TRorazodComp& c)
{
    if (!IsLoadFlowBusName(c.MemberName()))
        ThrowUnknownMemberName(c, "load-flow bus");
    const QString name = c.MemberName();
    const QString g = loadFlowNodes(c);
    // The scaled items are written as numbers, 2.5 with a scale of 1e6 as 2500000, so a variable
    // in them does not reach the parameter block. The items that go through item() can stay
    // variables.
    auto value = [&c](int n, double scale, int w) { return compField(c, w, c.GetDataValue(n) * scale); };
    auto item = [&zod, &c](int n, int w) { return zod.DataField(&c, w, true, n); };
    // The widths add up to the full card: 2 + 18 + 16 + 16 + 8 + 8 + 6 + 6 = 80.
    if (name == QLatin1String("LF_PQ"))
        return " 0" + g + value(1, 1e6, 16) + value(2, 1e6, 16) + value(5, 1000, 8) + value(6, 1000, 8) +
               item(7, 6) + item(8, 6);
    if (name == QLatin1String("LF_UP"))
        return " 1" + g + value(2, 1e6, 16) + value(1, 1000, 16) + blanks(16) + item(5, 6) + item(6, 6);
    if (name == QLatin1String("LF_TQ"))
        return " 2" + g + item(1, 16) + value(2, 1e6, 16) + value(5, 1000, 8) + value(6, 1000, 8);
    // The check at the top lets only the three names through. A name added to IsLoadFlowBusName
    // without a branch here would end at this empty text, and WriteLoadFlowBlock would skip the
    // bus without a message.
    return {};
}

} // namespace

bool IsLoadFlowBusName(const QString& bare)
{
    return bare == QLatin1String("LF_PQ") || bare == QLatin1String("LF_UP") || bare == QLatin1String("LF_TQ");
}

QString DeckHeaderDate(const QDate& date)
{
    static const std::array<const char*, 12> months{"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};
    // The date must be valid, because month() of an invalid QDate is 0 and the table has no entry
    // for it. The month names are fixed here so that the user's locale does not change them.
    return QLatin1String(months[static_cast<size_t>(date.month() - 1)]) + ", " + QString::number(date.day()) + ", " +
           QString::number(date.year());
}

void WriteDeckHeader(TCardStream& f, const QDate& date, const QString& projectFileName,
                     const TAdditionalCards& additional)
{
    f.WriteLine(QStringLiteral("BEGIN NEW DATA CASE"));
    f.WriteLine(kFrameLine);
    f.WriteLine("C Generated by Rorazod " + DeckHeaderDate(date));
    // The lead text has 15 characters, so 65 more fill the 80 columns; a longer name is cut at its
    // end.
    f.WriteLine("C from project " + projectFileName.left(65));
    f.WriteLine(kFrameLine);
    writeAdditional(additional, f, 0, true);
}

void WriteRequestCards(TCardStream& f, const TProjectHeader& h, int umNo, bool loadFlowPresent,
                       const TRorazodCustomList& activeLevel)
{
    // The sizes grow with the number of machines: three give AUMD, 24, 3, 45, 30. One or two
    // machines get no such card.
    if (umNo > 2)
        f.WriteLine(QStringLiteral("AUMD, %1, %2, %3, %4").arg(8 * umNo).arg(umNo).arg(15 * umNo).arg(10 * umNo));
    if (umNo > 0)
        f.WriteLine(QStringLiteral("UM TO TACS"));
    if (h.PrintWidthOn)
        f.WriteLine(QStringLiteral("PRINTED NUMBER WIDTH, %1, %2,").arg(h.PrintWidth).arg(h.PrintSpacing));
    if (h.ExactPE)
        f.WriteLine(QStringLiteral("EXACT PHASOR EQUIVALENT"));
    if (h.PowFreqOn)
        f.WriteLine(QStringLiteral("POWER FREQUENCY").leftJustified(32, u' ') + settingField(8, false, h.SysFreq, "SysFreq"));
    // The 14 characters of the keyword and 10 blanks put Fmin in columns 25 to 32, with the other
    // three fields following in steps of eight. Only a zero Fdf is left blank.
    if (h.SimType == 1)
        f.WriteLine(QStringLiteral("FREQUENCY SCAN") + blanks(10) + settingField(8, false, h.Fmin, "Fmin") +
                    settingField(8, true, h.Fdf, "Fdf") + settingField(8, false, h.Fmax, "Fmax") + intField(h.Fnpd, 8));
    if (h.SimType == 2)
        f.WriteLine(QStringLiteral("HARMONIC FREQUENCY SCAN"));
    // Zero is even too and asks for the card, while -1 leaves a remainder of -1 and does not.
    if (h.IPlot % 2 == 0)
        f.WriteLine(QStringLiteral("ALLOW EVEN PLOT FREQUENCY"));
    if (loadFlowPresent)
        f.WriteLine(h.CLF ? QStringLiteral("CAO LOAD FLOW") : QStringLiteral("FIX SOURCE"));
    if (h.PL4Comments)
        writePl4Comments(f, activeLevel);
}

void WritePathRequests(TCardStream& f, bool autoPath, const QString& deckFileName, bool uspPresent,
                       bool statSwitchLinearPresent)
{
    if (autoPath) {
        // Either kind of separator may end the folder, and it stays in the prefix: work/run.dat
        // gives work/. A name without a folder gives -1 here and so an empty prefix.
        const int slash = std::max(deckFileName.lastIndexOf(u'/'), deckFileName.lastIndexOf(u'\\'));
        f.WriteLine("$PREFIX," + deckFileName.left(slash + 1));
        f.WriteLine(QStringLiteral("$SUFFIX, .LIB"));
    }
    if (uspPresent)
        f.WriteLine(QStringLiteral("$DUMMY, XYZ000"));
    if (statSwitchLinearPresent)
        f.WriteLine(QStringLiteral("LINEAR BIAS USAGE"));
}

void WriteMiscCards(TCardStream& f, const TProjectHeader& h, const TRorazodCustomList& circuit,
                    const TAdditionalCards& additional)
{
    f.WriteLine(QStringLiteral("C  dT  >< Tmax >< Xopt >< Copt ><Epsiln>"));
    QString times;
    if (CountsPeriods(h)) {
        // The engine then reads samples per period and periods.
        if (!std::isfinite(h.Tmax))
            throw EDeckError("The setting Tmax is not a finite number");
        times = intField(roundEven(h.DeltaT), 8) + intField(roundEven(h.Tmax), 8);
    } else {
        times = settingField(8, true, h.DeltaT, "DeltaT") + settingField(8, true, h.Tmax, "Tmax");
    }
    f.WriteLine(times + settingField(8, true, h.Xopt, "Xopt") + settingField(8, true, h.Copt, "Copt") +
                settingField(8, true, h.Epsiln, "Epsiln"));

    // A probe's request overrides the stored KssOut only when SimType is 0; the setting itself is
    // not changed.
    const int kssOut = h.SimType == 0 && asksForSteadyState(circuit) ? 1 : h.KssOut;
    f.WriteLine(intField(h.IOut, 8) + intField(h.IPlot, 8) + intField(h.IDouble, 8) + intField(kssOut, 8) +
                intField(h.MaxOut, 8) + intField(h.IPun, 8) + intField(h.MemSave, 8) + intField(h.ICat, 8) +
                intField(h.Nenerg, 8));
    // With this value one more card follows, holding four pairs of KCHG and MULT.
    if (h.IPun == -1) {
        QString card;
        for (size_t i = 0; i < 4; ++i)
            card += intField(h.KCHG[i], 8) + intField(h.MULT[i], 8);
        f.WriteLine(card);
    }
    // The sign of Nenerg picks the form of this card, and zero writes none. The negative form
    // keeps the same columns but leaves those of IDIST and IDICE blank and ends before NSEED,
    // which the positive form puts in columns 73 to 80.
    if (h.Nenerg > 0)
        f.WriteLine(intField(h.ISW, 8) + intField(h.ITEST, 8) + intField(h.IDIST, 8) + intField(h.IMAX, 8) +
                    intField(h.IDICE, 8) + intField(h.KSTOUT, 8) + blanks(24) + intField(h.NSEED, 8));
    else if (h.Nenerg < 0)
        f.WriteLine(intField(h.ISW, 8) + intField(h.ITEST, 8) + blanks(8) + intField(h.IMAX, 8) + blanks(8) +
                    intField(h.KSTOUT, 8));
    // This closes position 0, which WriteDeckHeader opened: the cards written in between belong to
    // the same position.
    writeAdditional(additional, f, 0, false);
}

void WriteColumnRulers(TCardStream& f)
{
    f.WriteLine(QStringLiteral("C        1         2         3         4         5         6         7         8"));
    f.WriteLine(QStringLiteral("C 345678901234567890123456789012345678901234567890123456789012345678901234567890"));
}

void WriteBranchClassHeader(TCardStream& f, bool highResolution)
{
    f.WriteLine(QStringLiteral("/BRANCH"));
    if (highResolution) {
        f.WriteLine(QStringLiteral("C < n 1>< n 2><ref1><ref2><       R      ><      L       ><      C       ><   >"));
        f.WriteLine(QStringLiteral("C < n 1>< n 2><ref1><ref2><     R    ><    A     ><    B     ><  Lenght  ><><>0"));
    } else {
        f.WriteLine(QStringLiteral("C < n1 >< n2 ><ref1><ref2>< R  >< L  >< C  >"));
        f.WriteLine(QStringLiteral("C < n1 >< n2 ><ref1><ref2>< R  >< A  >< B  ><Leng><><>0"));
    }
}

void WriteSwitchClassHeader(TCardStream& f)
{
    f.WriteLine(QStringLiteral("/SWITCH"));
    f.WriteLine(QStringLiteral("C < n 1>< n 2>< Tclose ><Top/Tde ><   Ie   ><Vf/CLOP ><  type  >"));
}

void WriteSourceClassHeader(TCardStream& f, int simType, int outputCode)
{
    f.WriteLine(QStringLiteral("/SOURCE"));
    // The output form is asked for only in the two scan types, and a code outside 1 to 3 adds no
    // card.
    if (simType == 1 || simType == 2) {
        if (outputCode == 1)
            f.WriteLine(QStringLiteral("  POLAR OUTPUT VARIABLES"));
        else if (outputCode == 2)
            f.WriteLine(QStringLiteral("  RECTANGULAR OUTPUT VARIABLES"));
        else if (outputCode == 3)
            f.WriteLine(QStringLiteral("  BOTH POLAR AND RECTANGULAR"));
    }
    f.WriteLine(QStringLiteral("C < n 1><>< Ampl.  >< Freq.  ><Phase/T0><   A1   ><   T1   >< TSTART >< TSTOP  >"));
}

void WriteStatisticsBlock(TCardStream& f, const QString& tabulation, const TAdditionalCards& additional)
{
    f.WriteLine(QStringLiteral("/STATISTICS"));
    writeAdditional(additional, f, 5, true);
    // The text goes out as it is, without a line end added. It has to end its own last line, or
    // the next card would be joined to it.
    f.Write(tabulation);
    writeAdditional(additional, f, 5, false);
}

void WriteUniversalMachineBlock(TCardStream& f, const TProjectHeader& h)
{
    f.WriteLine(QStringLiteral("C Next comes Universal Machines"));
    f.WriteLine(QStringLiteral("19 UM"));
    // One-column flags: a stray stored byte must not shift the columns.
    const int perUnit = h.INPU != 0 ? 1 : 0;
    // This flag and the next are the reverse of the stored settings: a stored zero writes 1. INPU
    // above keeps its sense.
    const int automatic = h.INITUM != 0 ? 0 : 1;
    const int prediction = h.ICOMP != 0 ? 0 : 1;
    f.WriteLine(QString::number(perUnit) + QString::number(automatic) + blanks(12) + QString::number(prediction));
    f.WriteLine(QStringLiteral("BLANK general UM specification"));
}

void WriteLoadFlowBlock(TZodFile& zod, TCardStream& f, const TProjectHeader& h, const TRorazodCustomList& circuit,
                        const TAdditionalCards& additional)
{
    f.WriteLine(QStringLiteral("/LOAD FLOW"));
    writeAdditional(additional, f, 9, true);
    forEachVisibleComp(circuit, [&](const TRorazodComp& c) {
        if (c.Kind != ckLoadFlow)
            return;
        const QString card = loadFlowCard(zod, c);
        if (!card.isEmpty())
            f.WriteLine(card);
    });
    f.WriteLine(
        QStringLiteral("C         NNNOUT  NITERA  NFLOAT  NPRINT  RALCHK  CFITEV  CFITEA  VSCALE  KTAPE2"));
    // KTAPER is stored as a floating-point number but written as an integer, so it has to be
    // finite before it is rounded.
    if (!std::isfinite(h.KTAPER))
        throw EDeckError("The setting KTAPER is not a finite number");
    // Eight blanks and nine fields of eight columns fill the card and keep the values under the
    // heading above.
    f.WriteLine(blanks(8) + intField(h.NNNOUT, 8) + intField(h.NITERA, 8) + intField(h.NFLOUT, 8) +
                intField(h.NPRINT, 8) + settingField(8, true, h.RALCHK, "RALCHK") +
                settingField(8, true, h.CFITEV, "CFITEV") + settingField(8, true, h.CFITEA, "CFITEA") +
                settingField(8, true, h.VSCALE, "VSCALE") + intField(roundEven(h.KTAPER), 8));
    writeAdditional(additional, f, 9, false);
}

int WriteRlcFBlock(TZodFile& zod, TCardStream& f, int simType, const TRorazodCustomList& circuit)
{
    int written = 0;
    forEachVisibleComp(circuit, [&](const TRorazodComp& c) {
        if (c.MemberName() != QLatin1String("RLC_F"))
            return;
        f.WriteLine("NEXT FREQUENCY FOR SERIES RLC " + zod.DataField(&c, 10, false, 4));
        // A phase count of 0 stands for one phase. The phases share the component's values in
        // items 5 to 7 and differ only in their node names.
        const int phases = c.NumPhases == 0 ? 1 : c.NumPhases;
        for (int i = 1; i <= phases; ++i)
            f.WriteLine(blanks(2) + c.GetNodeName(1, i, true) + c.GetNodeName(2, i, true) + blanks(12) +
                        zod.DataField(&c, 6, true, 5) + zod.DataField(&c, 6, true, 6) + zod.DataField(&c, 6, true, 7));
        ++written;
    });
    // With SimType 2 the block is closed even when no such branch was found; in other decks the
    // card appears only after at least one branch.
    if (simType == 2 || written > 0)
        f.WriteLine(QStringLiteral("BLANK card ending F-dependent series R-L-C branches"));
    return written;
}

} // namespace rz
