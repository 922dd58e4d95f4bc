/*
 * Writes the card blocks of universal machines in two forms: a table entry for a machine of kind
 * 36, and a complete fixed block for six named stand-alone machines. The table writer takes the
 * machine type from the fourth letter of the name, then emits type, magnetization, sharing,
 * initialization, stator and rotor cards in that order. The stand-alone writer picks a layout from
 * the whole name and closes its own block with a BLANK card. Both read numbered items of the
 * component, so item numbers and card order must change together.
 */
#include "deck/machines/MachineWriters.h"

#include "model/Traversal.h"
#include "model/components/UM.h"

#include <algorithm>

namespace rz {

namespace {

// Room on the "SHARE" card: five columns of name and twelve numbers.
constexpr int kUmShareRoom = 12;

class TUniversalMachineWriter : public TMachineFields {
public:
    TUniversalMachineWriter(TZodFile& z, TCardStream& out) : TMachineFields(z, out) {}

    QString D(int k, int w = 14) const { return Field(k, w); }
    // Output packs four two-bit codes. With Output = 228 (binary 11100100) the codes from the low
    // end are 0, 1, 2 and 3: the type card prints 0, 1 and 3, and the 2 returned here goes on the
    // coil cards.
    int Curr() const { return (Comp().Output >> 4) & 3; }

    // One coil: resistance, inductance, the two nodes (or none), the CURR
    // code and, with manual initialisation, the initial current.
    void Coil(int r, int l, const QString& nodes, int current) const
    {
        // The node part fills 18 columns whether there are two names or none, which keeps the CURR
        // code and the current after it in fixed columns.
        QString card = D(r) + D(l) + (nodes.isEmpty() ? Blanks(18) : nodes + Blanks(18 - int(nodes.size())));
        card += QString::number(Curr());
        if (Zod().Header.INITUM == 1)
            card += D(current);
        Line(card);
    }

    // The numbers of the other universal machines on this machine's shaft
    // node, in the order the scan finds them.
    std::vector<int> SharingMachines() const
    {
        std::vector<int> out;
        const QString shaft = Comp().GetNodeRawName(2);
        // Machines share a shaft when the raw names of their node 2 are equal. The node count is
        // tested before that name is read, and hidden machines and this machine itself are left
        // out.
        TCompScan scan(*Zod().ObjectList);
        while (TRorazodComp* c = scan.Next()) {
            auto* um = dynamic_cast<TRorazodUM*>(c);
            if (!um || c == &Comp() || c->IsHidden() || c->NodeCount() < 2 || c->GetNodeRawName(2) != shaft)
                continue;
            out.push_back(um->MachineNumber);
        }
        return out;
    }

    void WriteTable() const;
};

// Builds the table entry from top to bottom. The name and node count are checked before the first
// card, so a machine failing either check leaves no part of its table behind.
void TUniversalMachineWriter::WriteTable() const
{
    const QString key = Key();
    const QChar t = key.size() > 3 ? key.at(3) : QChar(u' ');
    // The machine's type is the fourth letter of its name: another name
    // gives no type the table can be written for.
    if (!QStringView(u"13468").contains(t))
        UnknownName("universal machine (its type is the fourth letter of the name: UM_1, UM_3, UM_4, UM_6 or "
                    "UM_8)");
    const bool t18 = t == u'1' || t == u'8';
    NeedNodes(t18 ? 6 : t == u'6' ? 5 : t == u'4' ? 4 : t == u'3' ? 3 : 2);
    const int ncl = std::max(R(1), 0);
    // Item 1 holds both coil counts in one number, the tens for the q axis and the units for the d
    // axis: 21 means one d coil and two q coils. A negative item has already been raised to 0.
    const int ncld = ncl % 10, nclq = ncl / 10;
    const int out = Comp().Output;
    const bool manual = Zod().Header.INITUM == 1;
    const int nc = Comp().NodeCount();
    const int sat = R(6);

    QString type = QStringLiteral(" ") + t + (t == u'4' ? Blanks(4) : Int(ncld, 2) + Int(nclq, 2));
    type += Int(out & 3, 1) + Int((out >> 2) & 3, 1) + Int((out >> 6) & 3, 1) + Node(2) + Blanks(6);
    type += Int(R(3), 2) + Blanks(28) + D(5) + D(4);
    Line(type);
    Line(QStringLiteral("C Magnetization inductances "));
    // Item 6 selects saturation: 1 is the d axis, 2 the q axis, 3 both, and 4 the d axis with flag
    // 5. An axis with flag 0 ends its card there, without the three saturation items.
    const QChar dFlag = sat == 1 || sat == 3 ? u'1' : sat == 4 ? u'5' : u'0';
    Line((manual ? D(33) : Blanks(14)) + D(7) + dFlag + (dFlag != u'0' ? D(9) + D(10) + D(11, 1) : QString()));
    const bool qFlag = sat == 2 || sat == 3;
    Line((manual ? D(34) : Blanks(14)) + D(8) + (qFlag ? "1" + D(12) + D(13) + D(14, 1) : QStringLiteral("0")));

    const std::vector<int> sharing = SharingMachines();
    if (!sharing.empty()) {
        if (int(sharing.size()) > kUmShareRoom)
            Fail(QStringLiteral("%1 machines share its shaft node %2; the SHARE card holds %3")
                     .arg(sharing.size())
                     .arg(Comp().GetNodeRawName(2))
                     .arg(kUmShareRoom));
        QString share = QStringLiteral("SHARE");
        for (int n : sharing)
            share += Int(n, 6);
        Line(share);
    }
    if (!manual) {
        Line(QStringLiteral("C Initialization.."));
        const auto* self = dynamic_cast<const TRorazodUM*>(&Comp());
        const int own = self ? self->MachineNumber : 0;
        // Of the machines on one shaft, the one with the lowest number names the initialization
        // node. If machines 2 and 3 share a shaft, machine 2 writes it and machine 3 finds 2 < 3
        // and leaves it out. A machine that shares with none counts as first.
        const bool first = std::none_of(sharing.begin(), sharing.end(), [own](int n) { return n < own; });
        QString init = D(35) + (t == u'1' ? D(36) : Blanks(14)) + (t18 ? Node(6) : Blanks(6));
        if (first) {
            if (t18 || t == u'6')
                init += Node(5);
            else if (t == u'3')
                init += Node(3);
            else if (t == u'4')
                init += Node(4);
        }
        Line(init);
    }

    Line(t == u'6' ? QStringLiteral("C Field coil") : QStringLiteral("C Stator coils"));
    if (t == u'1' || t == u'3' || t == u'4') {
        // Coupling 1 and 2 close the delta in opposite directions: with 1, phase 1 ends on phase
        // 3, phase 2 on 1 and phase 3 on 2. Coupling 3 ends each phase on the same phase of the
        // last node; other values join all three at that node's first phase.
        const int coupling = R(2);
        for (int k = 1; k <= 3; ++k) {
            // Second node by the coupling: star, delta leading, delta lagging, external.
            static constexpr int lead[3] = {3, 1, 2}, lag[3] = {2, 3, 1};
            QString second;
            switch (coupling) {
            case 1: second = Node(1, lead[k - 1]); break;
            case 2: second = Node(1, lag[k - 1]); break;
            case 3: second = Node(nc, k); break;
            default: second = Node(nc, 1); break;
            }
            Coil(13 + 2 * k, 14 + 2 * k, Node(1, k) + second, 26 + k);
        }
    } else if (t18 || t == u'6') {
        // Type 1 was handled above, so this branch serves types 6 and 8. They have a single coil
        // here, which goes on the third coil card after two filler cards.
        Line(Blanks(12) + ".0");
        Line(Blanks(12) + ".0");
        Coil(15, 16, Node(1) + Node(nc), 27);
    }

    Line(t == u'6' ? QStringLiteral("C Armature coil") : QStringLiteral("C Rotor coils"));
    const int x = Comp().DataCount() > 36 ? 1 : 0;
    auto rotor = [&](int i) {
        // Coils 1 to 3 take item pairs from 21 to 26 and currents 30 to 32. Later coils lie behind
        // item 36: with x = 1, coil 4 reads items 37 and 38 with current 41, and coil 5 reads 39
        // and 40 with current 42.
        const int r = i <= 3 ? 2 * i + 19 : 2 * i + 28 * x + 1;
        const int current = i <= 3 ? i + 29 : i + 28 * x + 9;
        Coil(r, r + 1, t18 && i == 1 ? Node(3) + Node(4) : QString(), current);
    };
    // Type 4 has its three rotor phases on node 3. They are written in the order 2, 3, 1, and each
    // keeps the items and the initial current of its own phase.
    if (t == u'4') {
        Coil(23, 24, Node(3, 2), 31);
        Coil(25, 26, Node(3, 3), 32);
        Coil(21, 22, Node(3, 1), 30);
    } else {
        for (int i = 1; i <= ncld; ++i)
            rotor(i);
    }
    // The q coils continue the numbering of the d coils, so they must follow them: with one d and
    // two q coils, these are coils 2 and 3.
    for (int i = ncld + 1; i <= ncld + nclq; ++i)
        rotor(i);
}

// The fixed stand-alone machines: their machine card, magnetization cards
// and the coils that follow.
class TStandAloneMachineWriter : public TMachineFields {
public:
    TStandAloneMachineWriter(TZodFile& z, TCardStream& out) : TMachineFields(z, out) {}

    QString D(int k, int w = 14) const { return Field(k, w); }
    // Two node names and six blanks fill the same 18 columns as a coil without nodes, so whatever
    // the caller appends starts in the same column.
    QString Coil(int a, int b, const QString& nodes) const
    {
        return D(a) + D(b) + (nodes.isEmpty() ? Blanks(18) : nodes + Blanks(6));
    }
    // Magnetization of the "MI" machines (items 6-17) and of the "AI"
    // machines (items 9-18).
    void ManualMagnetization() const
    {
        Line(D(6) + D(7) + D(8, 1) + D(9) + D(10) + D(11));
        Line(D(12) + D(13) + D(14, 1) + D(15) + D(16) + D(17));
    }
    void AutomaticMagnetization() const
    {
        Line(Blanks(14) + D(9) + D(10, 1) + D(11) + D(12) + D(13));
        Line(Blanks(14) + D(14) + D(15, 1) + D(16) + D(17) + D(18));
    }

    void Write(const QString& key) const;
};

// The suffix AI or MI decides between automatic and manual initialization, and the prefix picks
// the machine. The last branch takes whatever is left as IM_3AI, so this relies on the name check
// in WriteStandAloneMachine.
void TStandAloneMachineWriter::Write(const QString& key) const
{
    const bool automatic = key.endsWith(QLatin1String("AI"));
    const bool sm = key.startsWith(QLatin1String("SM")), dc = key.startsWith(QLatin1String("DC"));
    // The automatic forms need more nodes because their initialization card names extra ones: 7
    // against 5, or 4 against 3 for the IM machines.
    NeedNodes(automatic ? (key == QLatin1String("IM_3AI") ? 4 : 7) : (key == QLatin1String("IM_3MI") ? 3 : 5));
    Line(QStringLiteral("19 UM"));
    Line(D(1, 1) + (automatic ? "1" : "0") + Blanks(12) + D(2, 1));
    Line(QStringLiteral("BLANK"));
    const QString tail = Blanks(6);
    if (!automatic) {
        const QString head = sm ? QStringLiteral(" 1 1 0331") : dc ? QStringLiteral(" 8 1 0331") : QStringLiteral(" 3 1 1331");
        Line(head + (sm || dc ? Node(5) : Node(3)) + tail + Int(R(3), 2) + Blanks(28) + D(4) + D(5));
        Line(QStringLiteral("C Magnetization inductances"));
        ManualMagnetization();
    } else if (key == QLatin1String("IM_3AI")) {
        Line(QStringLiteral(" 3 1 1") + Int(R(3)) + Int(R(4)) + Int(R(5)) + Node(3) + tail + Int(R(6), 2) + Blanks(28) +
             D(7) + D(8));
        Line(QStringLiteral("C Magnetization inductances"));
        AutomaticMagnetization();
    } else {
        Line((sm ? QStringLiteral(" 1 1 0") : QStringLiteral(" 8 1 0")) + D(3, 1) + D(4, 1) + D(5, 1) +
             (sm ? Node(3) : Node(5)) + tail + Int(R(6), 2) + Blanks(28) + D(7) + D(8));
        Line(QStringLiteral("C Magnetization inductances"));
        AutomaticMagnetization();
    }
    const QString n11 = Node(1, 1) + Node(2), n12 = Node(1, 2) + Node(2), n13 = Node(1, 3) + Node(2);
    // In the MI layouts a coil card ends with a fixed "1" and the coil's initial current. The AI
    // layouts have no such currents; their coil cards end with one code item that all coils share,
    // and a separate card carries the initialization.
    if (key == QLatin1String("SM_1MI")) {
        Line(QStringLiteral("C Armature coil"));
        Line(Coil(18, 19, n11) + "1" + D(26));
        Line(Coil(20, 21, n12) + "1" + D(27));
        Line(Coil(22, 23, n13) + "1" + D(28));
        Line(QStringLiteral("C Rotor coil"));
        Line(Coil(24, 25, Node(3) + Node(4)) + "1" + D(29));
    } else if (key == QLatin1String("SM_1AI")) {
        Line(QStringLiteral("C Init values"));
        Line(D(19) + D(20) + Node(6) + Node(7));
        Line(QStringLiteral("C Armature coil"));
        Line(Coil(21, 22, n11) + D(29, 1));
        Line(Coil(23, 24, n12) + D(29, 1));
        Line(Coil(25, 26, n13) + D(29, 1));
        Line(QStringLiteral("C Rotor coil"));
        Line(Coil(27, 28, Node(3) + Node(4)) + D(29, 1));
    } else if (key == QLatin1String("DC_8MI")) {
        // The DC machine has one armature coil. The two BLANK cards take the place of the first
        // two coils and keep it third, so they must stay ahead of it.
        Line(QStringLiteral("C Armature coil"));
        Line(QStringLiteral("BLANK"));
        Line(QStringLiteral("BLANK"));
        Line(Coil(18, 19, n11) + "1" + D(22));
        Line(QStringLiteral("C Rotor coil"));
        Line(Coil(20, 21, Node(3) + Node(4)) + "1" + D(23));
    } else if (key == QLatin1String("DC_8AI")) {
        Line(QStringLiteral("C Init values"));
        Line(D(19) + Blanks(14) + Node(6) + Node(7));
        Line(QStringLiteral("C Armature coil"));
        Line(QStringLiteral("BLANK"));
        Line(QStringLiteral("BLANK"));
        Line(Coil(20, 21, n11) + D(24, 1));
        Line(QStringLiteral("C Rotor coil"));
        Line(Coil(22, 23, Node(1) + Node(4)) + D(24, 1));
    } else if (key == QLatin1String("IM_3MI")) {
        Line(QStringLiteral("C Armature coils"));
        Line(Coil(18, 19, n11) + "1" + D(28));
        Line(Coil(20, 21, n12) + "1" + D(29));
        Line(Coil(22, 23, n13) + "1" + D(30));
        Line(QStringLiteral("C Rotor coils"));
        Line(Coil(24, 25, QString()) + "1" + D(31));
        Line(Coil(26, 27, QString()) + "1" + D(32));
    } else { // IM_3AI
        Line(QStringLiteral("C Init values"));
        Line(D(19) + Blanks(20) + Node(4));
        Line(QStringLiteral("C Armature coils"));
        const QString code = Int(R(30), 1);
        Line(Coil(20, 21, n11) + code);
        Line(Coil(22, 23, n12) + code);
        Line(Coil(24, 25, n13) + code);
        Line(QStringLiteral("C Rotor coils"));
        Line(Coil(26, 27, QString()) + D(30, 1));
        Line(Coil(28, 29, QString()) + D(30, 1));
    }
    Line(QStringLiteral("BLANK"));
}

} // namespace

void WriteUniversalMachineTable(TZodFile& z, TCardStream& main)
{
    TUniversalMachineWriter(z, main).WriteTable();
}

bool WriteStandAloneMachine(TZodFile& z, TCardStream& main, const QString& key)
{
    // A new machine needs an entry here and its own branch in Write: with the entry alone, it
    // would be written with the IM_3AI layout.
    static const char* const names[] = {"IM_3AI", "IM_3MI", "DC_8AI", "DC_8MI", "SM_1AI", "SM_1MI"};
    if (std::none_of(std::begin(names), std::end(names), [&](const char* n) { return key == QLatin1String(n); }))
        return false;
    TStandAloneMachineWriter(z, main).Write(key);
    return true;
}

} // namespace rz
