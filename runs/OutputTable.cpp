/*
 * Collects the output quantities a circuit's components ask for into one table of rows, and turns
 * those rows into tabulation cards, plot curve names or settings stored back in the components.
 * Build walks the circuit and sends each component through addComponent to a routine for its kind,
 * and all of those routines end in addRow, which keeps the rows sorted by output kind. During the
 * walk the current component, its machine number and the group values are passed along in cmp_,
 * machineNo_ and values_. Rows hold plain pointers to their components, so the components must
 * outlive the table's use.
 */
#include "runs/OutputTable.h"

#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/ProjectHeader.h"
#include "model/Traversal.h"
#include "model/components/Model.h"
#include "model/components/Probe.h"
#include "model/components/SM.h"
#include "services/CardFields.h"

#include <cmath>
#include <map>

namespace rz {

namespace outtab {

// Indexed by kind minus one, so the order must match the kind constants. PlotCurveName searches
// for these words in upper case; a changed text needs the same change there.
const char* const kKindTexts[13] = {"volt B",   "power B",  "volt S", "power S", "volt N", "curr S", "energy S",
                                    "curr B",   "energy B", "SM59",   "TACS",    "MODELS", "UM"};
// Entry k - 1 names request k of the machine, and k is also the row's conductor number.
const char* const kSMNames[15] = {"ID", "IQ", "I0", "IF", "IKD", "IG", "IKQ", "IA",
                                  "IB", "IC", "EFD", "MFORCE", "MANG", "TQ GEN", "TQ EXC"};

// Data items used as integers: the nearest integer, halves to the even one.
int roundedItem(const TRorazodComp& c, int n) { return int(std::nearbyint(c.GetDataValue(n))); }

// On failure v is overwritten with 0, so a caller must test the result before using v.
bool readInt(const QString& text, int& v)
{
    bool ok = false;
    v = text.trimmed().toInt(&ok);
    return ok;
}

// Text such as "inf" or "nan" parses in Qt but is refused here. v may be overwritten even when the
// result is false.
bool readNumber(const QString& text, double& v)
{
    bool ok = false;
    v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v);
}

// Pads only: text longer than w stays whole, so callers that need a fixed width must pass short
// enough text.
QString padded(const QString& s, int w) { return s.leftJustified(w, QLatin1Char(' '), false); }

} // namespace outtab

using namespace outtab;

// A kind outside 1 to 13 gives an empty text instead of reading past the table.
QString OutputKindText(int kind) { return kind >= 1 && kind <= 13 ? QString::fromLatin1(kKindTexts[kind - 1]) : QString(); }

// Picks which of the two settings in a conductor's stat tab a kind uses: 1 for currents and
// energies, 0 for the rest. Voltage and current of one conductor, or power and energy, can so
// share a tab without overwriting each other. The range test depends on the switch and branch
// current and energy kinds being numbered consecutively.
int OutputChannel(int kind) { return kind >= okCurrS && kind <= okEnergyB ? 1 : 0; }

// Kinds without a code get two blanks, as wide as the codes, so that the fields behind stay in
// their columns.
QString TabulationCode(int kind)
{
    switch (kind) {
    case okVoltB:
    case okVoltS: return QStringLiteral("-1");
    case okCurrS:
    case okCurrB: return QStringLiteral("-2");
    case okPowerB:
    case okPowerS: return QStringLiteral("-3");
    case okEnergyS:
    case okEnergyB: return QStringLiteral("-4");
    default: return QStringLiteral("  ");
    }
}

// The typed group text wins when it is a whole number from 0 to 255; otherwise the stored group
// holds. With a stored group of 2, "7" gives 7, while "300" or an empty text gives 2. Results are
// used as indexes into the 256 group values.
int TOutputTable::RowGroup(const TOutputObject& row)
{
    int g = 0;
    if (readInt(row.Group, g) && g >= 0 && g <= 255)
        return g;
    return row.StoredGroup;
}

void TOutputTable::Build(TRorazodObjectList& top, const TProjectHeader& header)
{
    rows_.clear();
    values_ = &header.Scaling;
    // A copy, because StatisticalTabulation needs the group values after Build has let go of the
    // header.
    builtValues_ = header.Scaling;
    std::map<const TRorazodComp*, int> numbers;
    // Numbered with the same two sort settings as the walk below; the numbers end up in row types
    // and signal names.
    for (const MachineNumber& m : NumberMachines(top, header.SortByGroup, header.SortByXpos))
        numbers[m.Comp] = m.Number;
    TCircuitIterator it(top, ObjClass::Comp, true, header.SortByGroup, header.SortByXpos);
    while (it.Next()) {
        TRorazodComp* c = it.CurrentComp();
        if (!c)
            continue;
        const auto n = numbers.find(c);
        // Components that NumberMachines did not list carry 0.
        machineNo_ = n == numbers.end() ? 0 : n->second;
        addComponent(*c);
    }
    // Both pointers are valid only during the walk; values_ points into the caller's header, which
    // may be gone later.
    cmp_ = nullptr;
    values_ = nullptr;
}

// condNo counts from 1 and selects stat tab condNo - 1. It is the only link between a row and its
// stored setting, so the numbering in the routines below must stay stable or settings move to
// other signals.
void TOutputTable::addRow(int kind, int condNo, const QString& to, const QString& from)
{
    TOutputObject row;
    row.Cmp = cmp_;
    row.CondNo = condNo;
    row.KindNo = kind;
    row.Type = OutputKindText(kind);
    // Machine rows carry their number in the type, as in "SM59-2"; PlotCurveName cuts it out
    // again.
    if (cmp_ && (cmp_->Kind == ckMachine || cmp_->Kind == ckUnivMach || cmp_->Kind == ckTorvaneI) &&
        (kind == okSM59 || kind == okUM || kind == okTACS))
        row.Type += QLatin1Char('-') + QString::number(machineNo_);
    row.From = from.left(6);
    row.To = to.left(6);
    // A component with too few stat tabs gives a default one here; StoreOutputs adds the tabs when
    // the rows are saved.
    const TStatTab st = cmp_ && condNo >= 1 && condNo <= cmp_->StatTabCount() ? cmp_->GetStatTab(condNo - 1) : TStatTab{};
    const int ch = OutputChannel(kind);
    // Bytes 0 and 1 are the on flags of the two channels, bytes 2 and 3 their groups.
    row.On = st.Bytes[size_t(ch)] != 0;
    row.StoredGroup = st.Bytes[size_t(2 + ch)];
    row.Group = QString::number(row.StoredGroup);
    // A value of 0 means no scaling and leaves the text empty; GroupValues reads an empty text
    // back as 0.
    if (values_ && (*values_)[row.StoredGroup] != 0)
        row.PuScaling = FormatGeneral((*values_)[row.StoredGroup]);
    // Sorted by kind; rows of one kind keep the order they came in.
    auto at = rows_.begin();
    // Stepping past equal kinds as well is what keeps rows of one kind in order of arrival.
    while (at != rows_.end() && at->KindNo <= kind)
        ++at;
    rows_.insert(at, std::move(row));
}

void TOutputTable::addComponent(TRorazodComp& c)
{
    cmp_ = &c;
    const int k = c.Kind;
    switch (k) {
    case 0:
    case 1:
    case 2:
    case 26:
    case 40:
        if (c.OutputEnable) {
            // Output selects 1 current, 2 voltage, 3 both, 4 power and energy. The switch kinds
            // below use the same codes.
            switch (c.Output) {
            case 1: addBranchOutputs(okCurrB); break;
            case 2: addBranchOutputs(okVoltB); break;
            case 3:
                addBranchOutputs(okVoltB);
                addBranchOutputs(okCurrB);
                break;
            case 4:
                addBranchOutputs(okPowerB);
                addBranchOutputs(okEnergyB);
                break;
            default: break;
            }
        }
        // Tested outside the OutputEnable block, so the flux rows appear even when the branch
        // outputs are off.
        if (k == 40 && c.Nonlin.Flag != 0) {
            // The deck requests the flux under the fourth node's name.
            const int phases = c.GetNodeNumPhases(3);
            // Phases beyond those of node 4 reuse its last one: with three phases at node 3 and
            // one at node 4, all three rows carry the same name.
            const int own = std::max(1, c.GetNodeNumPhases(4));
            for (int p = 1; p <= phases; ++p)
                addRow(okTACS, p, QString(), c.GetNodeName(4, std::min(p, own), false));
        }
        break;
    case 4:
    case 28:
    case 29:
    case 47:
        if (c.OutputEnable) {
            switch (c.Output) {
            case 1: addSwitchOutputs(okCurrS); break;
            case 2: addSwitchOutputs(okVoltS); break;
            case 3:
                addSwitchOutputs(okVoltS);
                addSwitchOutputs(okCurrS);
                break;
            case 4:
                addSwitchOutputs(okPowerS);
                addSwitchOutputs(okEnergyS);
                break;
            default: break;
            }
        }
        break;
    case 30:
    case 52: addProbeOutputs(okVoltB); break;
    case 9: addProbeOutputs(okVoltN); break;
    case 8: addProbeOutputs(okCurrS); break;
    case 10: addProbeOutputs(okTACS); break;
    case 43: addProbeOutputs(okMODELS); break;
    case 22:
    case 46:
    case 56:
        if (auto* m = dynamic_cast<TRorazodModel*>(&c)) {
            const QStringList lines = QString::fromLatin1(m->RecordText).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                QString line = lines[i];
                if (line.endsWith(QLatin1Char('\r')))
                    line.chop(1);
                // A skipped blank line still uses up its number: a record on the third line is
                // conductor 3 even if the second is blank.
                if (line.trimmed().isEmpty())
                    continue;
                const int as = line.indexOf(QLatin1String("AS"));
                const QString from = as >= 0 ? line.mid(as + 2) : line.mid(1);
                addRow(okMODELS, i + 1, QString(), from.trimmed());
            }
        }
        break;
    case 7: addSMOutputs(); break;
    case 36:
        if (c.Output != 0)
            addUMOutputs();
        break;
    case 51: addTorvaneOutputs(); break;
    case 23:
    case 44: {
        const QString text = QString::fromLatin1(c.DataString);
        if (text.trimmed().isEmpty())
            break;
        int section = 0;
        // For this kind, item 1 gives the section the text starts in. 8 becomes 5, since
        // AddCardTextOutputs uses 8 itself for the lines after RECORD; other values above 5 start
        // outside all sections.
        if (k == 44) {
            section = roundedItem(c, 1);
            if (section == 8)
                section = 5;
            else if (section > 5)
                section = 0;
        }
        AddCardTextOutputs(c, text, section);
        break;
    }
    default: break;
    }
}

// Chooses the node pairs by the component's shape. In the delta-connected case each phase is
// paired with the next one, i % 3 + 1 giving 2, 3, 1 for i = 1, 2, 3.
void TOutputTable::addBranchOutputs(int kind)
{
    TRorazodComp& c = *cmp_;
    const QString base = c.MemberName();
    if (base == QLatin1String("RLCD3") || base == QLatin1String("RLC_D3")) {
        for (int i = 1; i <= 3; ++i)
            addRow(kind, i, c.GetNodeName(1, i % 3 + 1, false), c.GetNodeName(1, i, false));
    } else if (c.Kind == ckSatTrafo) {
        addRow(kind, 1, c.GetNodeRawName(4).trimmed().toUpper(), c.GetNodeName(3, 1, true));
    } else if (c.Kind == ckNonlinInit) {
        addRow(kind, 1, c.GetNodeName(3, 1, false), c.GetNodeName(1, 1, false));
    } else {
        addNodePairOutputs(kind);
    }
}

// Nodes 1 and 2 form the first pair, 3 and 4 the second, and conductors are numbered straight
// through: with two three-phase pairs, the second holds conductors 4 to 6. A component with fewer
// than two nodes is still treated as one pair.
void TOutputTable::addNodePairOutputs(int kind)
{
    TRorazodComp& c = *cmp_;
    const int pairs = std::max(1, c.NodeCount() / 2);
    int cond = 0;
    for (int d = 1; d <= pairs; ++d)
        for (int i = 1; i <= c.GetNodeNumPhases(2 * d - 1); ++i)
            addRow(kind, ++cond, c.GetNodeName(2 * d, i, false), c.GetNodeName(2 * d - 1, i, false));
}

// The two switch kinds tested here and the triac give a single row, whatever their phase count;
// other switches give one per phase and node pair.
void TOutputTable::addSwitchOutputs(int kind)
{
    TRorazodComp& c = *cmp_;
    const bool triac = c.MemberName() == QLatin1String("TRIAC");
    if (c.Kind == ckSystSwitch || c.Kind == ckStatSwitch || triac)
        addRow(kind, 1, c.GetNodeName(2, 1, false), c.GetNodeName(1, 1, false));
    else
        addNodePairOutputs(kind);
}

// Only monitored phases are numbered: with phases 1 and 3 monitored, they become conductors 1 and
// 2. Changing the monitored phases therefore changes which stat tab a phase uses.
void TOutputTable::addProbeOutputs(int kind)
{
    auto* p = dynamic_cast<TRorazodProbe*>(cmp_);
    if (!p)
        return;
    const int count = p->PhaseCount();
    int cond = 0;
    for (int k = 1; k <= count; ++k) {
        if (!p->GetMonitor(k))
            continue;
        QString to;
        if (p->Kind == ckProbeD) {
            // The second node is the previous phase, or the next one when the probe captures
            // steady state, wrapping at the ends. Of three phases, phase 1 is paired with 3, or
            // with 2 when capturing.
            int m = p->CaptureSteadyState ? k + 1 : k - 1;
            if (m > count)
                m = 1;
            if (m < 1)
                m = count;
            to = p->GetNodeName(1, m, false);
        } else if (p->NodeCount() >= 2) {
            to = p->GetNodeName(2, k, false);
        }
        addRow(kind, ++cond, to, p->GetNodeName(1, k, false));
    }
}

// Requests 1 to 15 keep their own numbers, and the shaft masses follow in threes: mass 1 has 16 to
// 18, mass 2 has 19 to 21. A signal's number thus does not depend on which others are requested.
void TOutputTable::addSMOutputs()
{
    auto* sm = dynamic_cast<TRorazodSM*>(cmp_);
    if (!sm)
        return;
    for (int k = 1; k <= 15; ++k)
        if (sm->OutputRequested(k))
            addRow(okSM59, k, QString(), QString::fromLatin1(kSMNames[k - 1]));
    // Two columns wide, so machine 3 gives "ANG 3" and machine 12 gives "ANG12".
    const QString n = QString::number(machineNo_).rightJustified(2, QLatin1Char(' '));
    for (int q = 1; q <= sm->MassCount(); ++q) {
        const MassOutputType m = sm->GetMassOutput(q);
        if (m.Angle)
            addRow(okSM59, 3 * q + 13, QString(), QStringLiteral("ANG") + n);
        if (m.Speed)
            addRow(okSM59, 3 * q + 14, QString(), QStringLiteral("VEL") + n);
        if (m.Torque)
            addRow(okSM59, 3 * q + 15, QString(), QStringLiteral("TRQ") + n);
    }
}

// Output packs four two-bit levels, and in the first two a higher level includes the lower ones.
// For 27 they are d = 3, q = 2, e = 1, t = 0, giving conductors 1 to 3, 4, 5, 8 to 10 and the IE
// rows.
void TOutputTable::addUMOutputs()
{
    const int out = cmp_->Output;
    const int d = out & 3, q = (out >> 2) & 3, e = (out >> 4) & 3, t = (out >> 6) & 3;
    auto um = [this](int cond, const char* name) { addRow(okUM, cond, QString(), QString::fromLatin1(name)); };
    if (d >= 1)
        um(1, "TQGEN");
    if (d >= 2)
        um(2, "FLUXMD");
    if (d == 3)
        um(3, "IMD");
    if (q >= 1)
        um(4, "OMEGM");
    if (q >= 2)
        um(5, "FLUXMQ");
    if (q == 3)
        um(6, "IMQ");
    if (t != 0)
        um(7, "THETAM");
    if (e != 0) {
        um(8, "IPA");
        um(9, "IPB");
        um(10, "IPC");
        const int r = roundedItem(*cmp_, 1);
        // Adds the two digits of item 1, so 32 gives five IE rows, conductors 11 to 15.
        const int n = r % 10 + r / 10;
        for (int i = 1; i <= n; ++i)
            addRow(okUM, 10 + i, QString(), QStringLiteral("IE") + QString::number(i));
    }
}

// Here each bit of Output stands for one signal or group of signals, and torque and speed are
// listed even when it is 0. The conductor numbers differ from those of addUMOutputs: OMEGM is 2
// here and 4 there.
void TOutputTable::addTorvaneOutputs()
{
    const int out = cmp_->Output;
    auto um = [this](int cond, const char* name) { addRow(okUM, cond, QString(), QString::fromLatin1(name)); };
    um(1, "TQGEN");
    um(2, "OMEGM");
    if (out == 0)
        return;
    if (out & 1)
        um(3, "FLUXMD");
    if (out & 2)
        um(4, "IMD");
    if (out & 4)
        um(5, "FLUXMQ");
    if (out & 8)
        um(6, "IMQ");
    if (out & 16)
        um(7, "THETAM");
    if (out & 32) {
        um(8, "IPA");
        um(9, "IPB");
        um(10, "IPC");
        // The number of IE rows comes from a different item for each type, and a value outside the
        // expected range gives none. It is at most 4, so these rows end at conductor 14.
        int n = 0;
        if (cmp_->MemberName() == QLatin1String("UMIND")) {
            static const int counts[4] = {3, 2, 4, 4};
            const int v = roundedItem(*cmp_, 21);
            n = v >= 0 && v <= 3 ? counts[v] : 0;
        } else {
            const int v = roundedItem(*cmp_, 32);
            n = v >= 0 && v <= 2 ? v + 2 : 0;
        }
        for (int i = 1; i <= n; ++i)
            addRow(okUM, 10 + i, QString(), QStringLiteral("IE") + QString::number(i));
    }
    const QString m = QString::number(machineNo_);
    // Numbers start at 15, just past the last possible IE row. TACS and UM rows use the same
    // channel, so an overlap would make two signals share one setting.
    if (out & 64) {
        addRow(okTACS, 15, QString(), QStringLiteral("PUVT") + m);
        addRow(okTACS, 16, QString(), QStringLiteral("KWAT") + m);
        addRow(okTACS, 17, QString(), QStringLiteral("KVAR") + m);
    }
    if (out & 128) {
        addRow(okTACS, 18, QString(), QStringLiteral("PUSP") + m);
        addRow(okTACS, 19, QString(), QStringLiteral("PUTM") + m);
        addRow(okTACS, 20, QString(), QStringLiteral("SLIP") + m);
    }
}

// Reads deck text line by line, with s as the current section: 1 TACS, 2 MODELS, 3 branches, 4
// switches, 5 node outputs, 8 the lines after RECORD, 0 none. The caller supplies the starting
// section for text that opens without a marker.
void TOutputTable::AddCardTextOutputs(TRorazodComp& cmp, const QString& text, int section)
{
    // addRow takes the component from cmp_, so it is switched for this call and put back at the
    // end.
    TRorazodComp* keep = cmp_;
    cmp_ = &cmp;
    int s = section;
    // Runs on through all sections, so each request in the text has its own number; inserting one
    // shifts the numbers of those after it.
    int c = 0;
    // Consecutive fields of width w from column 3 on.
    auto fields = [](const QString& line, int w) {
        QStringList out;
        for (int at = 2; at < line.size(); at += w)
            out << line.mid(at, w);
        return out;
    };
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Only a truly empty line ends the reading; a line of blanks goes on.
        if (line.isEmpty())
            break;
        if (line.startsWith(QLatin1Char('C')))
            continue;
        if (const int dash = line.indexOf(QLatin1String("--")); dash >= 0)
            line.truncate(dash);
        if (line.contains(QLatin1String("$EOF")))
            break;
        // Markers are tested before the switch, so a marker line is itself handled under its new
        // section.
        if (line.contains(QLatin1String("/SWITCH")))
            s = 4;
        else if (line.contains(QLatin1String("/BRANCH")))
            s = 3;
        else if (line.contains(QLatin1String("/MODELS")))
            s = 2;
        else if (line.contains(QLatin1String("/TACS")))
            s = 1;
        if (line.contains(QLatin1String("/OUTPUT")))
            s = 5;
        if (line.contains(QLatin1String("ENDMODELS")))
            s = 0;
        switch (s) {
        case 0:
            // User-specified components have a second way into the branch section, the $ERASE
            // line.
            if (cmp.Kind == ckUserSpec && line.contains(QLatin1String("$ERASE")))
                s = 3;
            break;
        case 1:
            if (line.startsWith(QLatin1String("33")))
                for (const QString& f : fields(line, 6))
                    if (!f.trimmed().isEmpty())
                        addRow(okTACS, ++c, QString(), f);
            break;
        case 2:
            // From here on lines are read as records, until ENDMODELS or another section marker.
            if (line.contains(QLatin1String("RECORD")))
                s = 8;
            break;
        case 3:
        case 4: {
            // The output request is the digit in column 80, so a shorter line cannot hold one.
            if (line.size() < 80)
                break;
            const int code = line.at(79).unicode() - '0';
            if (code < 1 || code > 4)
                break;
            // One number per card, not per row: with code 3 the current and voltage rows share a
            // conductor, and OutputChannel keeps their settings apart. Cards without a request
            // take no number.
            ++c;
            const QString n1 = line.mid(2, 6), n2 = line.mid(8, 6);
            const bool branch = s == 3;
            if (code == 1 || code == 3)
                addRow(branch ? okCurrB : okCurrS, c, n2, n1);
            if (code == 2 || code == 3)
                addRow(branch ? okVoltB : okVoltS, c, n2, n1);
            if (code == 4) {
                addRow(branch ? okPowerB : okPowerS, c, n2, n1);
                addRow(branch ? okEnergyB : okEnergyS, c, n2, n1);
            }
            break;
        }
        case 5:
            if (line.contains(QLatin1String("BLANK"))) {
                s = 0;
            } else if (line.startsWith(QLatin1String("  "))) {
                // Two leading blanks mean node voltages in fields of six columns; "-5" means
                // voltage differences, each field of twelve holding the from name and then the to
                // name.
                for (const QString& f : fields(line, 6))
                    if (!f.trimmed().isEmpty())
                        addRow(okVoltN, ++c, QString(), f);
            } else if (line.startsWith(QLatin1String("-5"))) {
                for (const QString& f : fields(line, 12))
                    if (!f.trimmed().isEmpty())
                        addRow(okVoltB, ++c, f.mid(6, 6), f.left(6));
            }
            break;
        case 8:
            // What follows AS is the name shown; addRow keeps its first six characters.
            if (const int as = line.indexOf(QLatin1String(" AS ")); as >= 0)
                addRow(okMODELS, ++c, QString(), line.mid(as + 4).trimmed());
            break;
        default: break;
        }
    }
    cmp_ = keep;
}

// Writes the rows back into their components and the group values into the header. Rows without a
// component or conductor number have nowhere to go and are passed over.
void TOutputTable::StoreOutputs(TProjectHeader& header) const
{
    for (const TOutputObject& row : rows_) {
        if (!row.Cmp || row.CondNo < 1)
            continue;
        TRorazodComp& c = *row.Cmp;
        if (c.StatTabCount() < row.CondNo)
            c.SetStatTabCount(row.CondNo);
        // Read, changed and written back, because the tab's other channel may belong to another
        // row.
        TStatTab st = c.GetStatTab(row.CondNo - 1);
        const int ch = OutputChannel(row.KindNo);
        st.Bytes[size_t(ch)] = row.On ? 1 : 0;
        const int group = RowGroup(row);
        st.Bytes[size_t(2 + ch)] = uint8_t(group);
        c.SetStatTab(row.CondNo - 1, st);
    }
    header.Scaling = GroupValues(header.Scaling);
}

// Works on its own copy of the values. Later rows overwrite earlier ones of the same group; an
// empty text sets 0, an unreadable one leaves the value as it was, and groups without rows keep
// theirs.
std::array<double, 256> TOutputTable::GroupValues(std::array<double, 256> values) const
{
    for (const TOutputObject& row : rows_) {
        if (!row.Cmp || row.CondNo < 1)
            continue;
        const size_t group = size_t(RowGroup(row));
        double v = 0;
        if (row.PuScaling.trimmed().isEmpty())
            values[group] = 0;
        else if (readNumber(row.PuScaling, v))
            values[group] = v;
    }
    return values;
}

// Rows are taken group by group, and each tabulation code gathers its own list of cards. The lists
// are joined only at the end, so cards come out by code first and by group within each code.
QString TOutputTable::StatisticalTabulation() const
{
    if (rows_.empty())
        return {};
    struct Cards {
        QStringList cards;
        // The group of the last card in the list; -1 matches no group, so the first entry opens a
        // card.
        int group = -1;
    };
    // Blank code, "-1", "-2", "-3", "-4".
    std::array<Cards, 5> lists;
    auto listOf = [](int kind) {
        switch (kind) {
        case okVoltB:
        case okVoltS: return 1;
        case okCurrS:
        case okCurrB: return 2;
        case okPowerB:
        case okPowerS: return 3;
        case okEnergyS:
        case okEnergyB: return 4;
        default: return 0;
        }
    };
    // Highest group in use, so the loop below need not run through all 256.
    int top = 0;
    for (const TOutputObject& row : rows_)
        top = std::max(top, RowGroup(row));
    // A card's base is its group's value as OK stores it (the last row of
    // the group decides), so that the cards shown are the deck's.
    const std::array<double, 256> values = GroupValues(builtValues_);
    for (int g = 0; g <= top; ++g) {
        for (const TOutputObject& row : rows_) {
            // Rows switched off, and those of the two transformer kinds, take no part in the
            // tabulation.
            if (RowGroup(row) != g || !row.On || !row.Cmp || row.Cmp->Kind == ckTrafoNLin || row.Cmp->Kind == ckSatTrafo)
                continue;
            const int l = listOf(row.KindNo);
            QString entry = padded(row.From, 6);
            // Coded lists need both ends of the branch or switch, 12 columns per entry; the
            // blank-code list takes one name of 6.
            if (l != 0)
                entry += padded(row.To, 6);
            const QString head = TabulationCode(row.KindNo) + FormatCardReal(12, true, false, values[size_t(g)]);
            Cards& list = lists[size_t(l)];
            if (list.group != g || list.cards.isEmpty()) {
                list.cards << head;
                // Entries may fill a card up to column 74. After a 14-column head that is five
                // name pairs or ten single names; the next entry marks the card as continued and
                // opens another with the same head.
                list.group = g;
            } else if (list.cards.back().size() + entry.size() > 74) {
                list.cards.back() = padded(list.cards.back(), 74) + QStringLiteral(" CONT.");
                list.cards << head;
            }
            list.cards.back() += entry;
        }
    }
    QString text;
    for (const Cards& list : lists)
        for (const QString& card : list.cards)
            text += card + QStringLiteral("\r\n");
    return text;
}

QStringList TOutputTable::PlotCurveNames() const
{
    QStringList names;
    for (const TOutputObject& row : rows_)
        names << PlotCurveName(row.Type, row.From, row.To);
    return names;
}

// Copies one row's scaling text to the other rows of its group. Since the last row decides in
// GroupValues, an edit further up would otherwise be overruled. A row number out of range does
// nothing.
void TOutputTable::SpreadPuScaling(int r)
{
    if (r < 0 || r >= Count())
        return;
    const TOutputObject& src = rows_[size_t(r)];
    for (int i = 0; i < Count(); ++i)
        if (i != r && rows_[size_t(i)].Group == src.Group)
            rows_[size_t(i)].PuScaling = src.PuScaling;
}

// Builds the curve name from a kind prefix and the padded names: "SM59-2" with "ID" gives "s2:ID",
// and "curr B" from N1 to N2 gives "i:N1    -N2". The padding keeps the dash in a fixed column.
QString PlotCurveName(const QString& type, const QString& from, const QString& to)
{
    const QString t = type.toUpper();
    const QString f = padded(from.toUpper(), 6), o = padded(to.toUpper(), 6);
    auto after = [&t](const char* key) { return t.mid(t.indexOf(QLatin1String(key)) + int(qstrlen(key))); };
    QString name;
    if (t.contains(QLatin1String("SM59-")))
        name = QLatin1Char('s') + after("SM59-") + QLatin1Char(':') + f;
    else if (t.contains(QLatin1String("TACS")))
        name = QStringLiteral("t:") + f;
    else if (t.contains(QLatin1String("MODELS")))
        name = QStringLiteral("m:") + f;
    else if (t.contains(QLatin1String("VOLT N")))
        name = QStringLiteral("v:") + f;
    else if (t.contains(QLatin1String("UM-")))
        name = QLatin1Char('u') + after("UM-") + QLatin1Char(':') + f;
    else if (t.contains(QLatin1String("POWER B")))
        name = QStringLiteral("p:") + f + QLatin1Char('-') + o;
    else if (t.contains(QLatin1String("ENERGY B")))
        name = QStringLiteral("e:") + f + QLatin1Char('-') + o;
    else if (t.contains(QLatin1String("VOLT")))
        name = QStringLiteral("v:") + f + QLatin1Char('-') + o;
    else if (t.contains(QLatin1String("CURR")))
        name = QStringLiteral("i:") + f + QLatin1Char('-') + o;
    return name.trimmed();
}

// Builds a table of its own, so the result reflects the settings stored in the circuit, not rows
// being edited elsewhere.
QString GetStatisticalTabulation(TRorazodObjectList& top, const TProjectHeader& header)
{
    TOutputTable table;
    table.Build(top, header);
    return table.StatisticalTabulation();
}

// Names come in the table's row order, sorted by output kind, and include rows that are switched
// off.
QStringList GetOutputs(TRorazodObjectList& top, const TProjectHeader& header)
{
    TOutputTable table;
    table.Build(top, header);
    return table.PlotCurveNames();
}

} // namespace rz
