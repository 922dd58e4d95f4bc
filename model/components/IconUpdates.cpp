// Icons that follow the component's data. Every step sets its result afresh,
// so calling an update again changes nothing.
#include "services/CardFields.h"
#include "model/NodeLines.h"
#include "model/ProjectHeader.h"
#include "model/Template.h"
#include "model/components/ADD.h"
#include "model/components/Branch.h"
#include "model/components/DiodeN.h"
#include "model/components/LinePI.h"
#include "model/components/LoadFlow.h"
#include "model/components/SatTrafo.h"
#include "model/components/Source.h"
#include "model/components/StatSyst.h"
#include "model/components/Switch.h"
#include "model/components/TACS.h"
#include "model/components/TorvaneI.h"
#include "model/components/UM.h"

#include <bitset>
#include <climits>
#include <cmath>
#include <initializer_list>

namespace rz {

namespace {

using Tags = std::bitset<256>;

// Tags must lie in 0..255: bitset::set throws out_of_range beyond that, and a negative tag turns
// into a huge index and throws too.
Tags tags(std::initializer_list<int> list)
{
    Tags t;
    for (int i : list)
        t.set(size_t(i));
    return t;
}

// Both ends are included and whatever falls outside 0..255 is dropped, so computed bounds can be
// passed unchecked. With from above to the set is empty: tagRange(7, 6) names no tag.
Tags tagRange(int from, int to)
{
    Tags t;
    for (int i = from; i <= to && i < 256; ++i)
        if (i >= 0)
            t.set(size_t(i));
    return t;
}

// Each of these passes an empty set for the other half, so tags that are not named keep their
// state. The updates build on this by hiding a whole group first and then showing the chosen
// member.
void show(TRorazodComp& c, const Tags& s) { c.Image.ShowHideTags(s, Tags()); }
void hide(TRorazodComp& c, const Tags& h) { c.Image.ShowHideTags(Tags(), h); }
void showIf(TRorazodComp& c, bool cond, const Tags& t)
{
    if (cond)
        show(c, t);
    else
        hide(c, t);
}

// Damaged values (NaN, huge) round into the int range instead of overflowing.
long roundValue(double v)
{
    // NaN has to be caught first, as it fails both range comparisons below and would reach lround,
    // whose result is then unspecified.
    if (std::isnan(v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return std::lround(v);
}

long roundData(const TRorazodComp& c, int n) { return roundValue(c.GetDataValue(n)); }

void enableNode(TRorazodComp& c, int n, bool on)
{
    // A node the component lacks is passed over, so an update may name nodes by fixed number.
    if (TNode* node = c.GetNode(n))
        node->Enabled = on;
}

bool nodeEnabled(const TRorazodComp& c, int n)
{
    const TNode* node = c.GetNode(n);
    // A missing node counts as disabled.
    return node && node->Enabled;
}

// The header of the component's own circuit, never another window's.
const TProjectHeader* header(const TRorazodComp& c)
{
    CircuitContext* ctx = c.Context();
    return ctx ? &ctx->ProjectHeader() : nullptr;
}

double caseEndTime(const TRorazodComp& c)
{
    const TProjectHeader* h = header(c);
    // Outside a circuit the end time is 0, so no switching time can fall before it and the switch
    // icons show the initial state.
    return h ? CaseEndTime(*h) : 0;
}

// Red is the low byte and blue the high one; yellow is therefore 0x00FFFF, red plus green.
constexpr int32_t kIconBlack = 0x000000, kIconRed = 0x0000FF, kIconBlue = 0xFF0000, kIconWhite = 0xFFFFFF, kIconLime = 0x00FF00,
                  kIconYellow = 0x00FFFF;

QString cardText(uint8_t width, double x)
{
    try {
        return FormatCardReal(width, false, false, x).trimmed();
    } catch (const ECardFieldError&) {
        // A value the formatter rejects is replaced by a huge one of the same sign, NaN counting
        // as positive, so that one bad number does not abort the icon update.
        return FormatCardReal(width, false, false, std::isnan(x) || x > 0 ? 1e300 : -1e300).trimmed();
    }
}

// The branch tag of a set of R, L, C: 1 all three, 2 RL, 3 RC, 4 LC, 5 R, 6 L, 7 C, 0 none.
int rlcTag(bool r, bool l, bool c)
{
    static const int table[8] = {0, 7, 6, 4, 5, 3, 2, 1};  // index r*4 + l*2 + c
    // R and L without C give index 4 + 2 = 6, and entry 6 is 2, the RL tag.
    return table[(r ? 4 : 0) + (l ? 2 : 0) + (c ? 1 : 0)];
}

QString generalNumber(double x, int expDigits)
{
    return FormatFloatGeneral(x, 3, expDigits);
}

// "a+bs" of the transfer-function block from its constant and s terms.
QString polynomial(double k0, double k1, int k0ExpDigits)
{
    QString s;
    if (k0 != 0)
        s = generalNumber(k0, k0ExpDigits);
    if (k1 != 0) {
        // The plus sign is added by hand because a number's text brings along just a minus: 2 and
        // -3 give "2-3s". A factor of exactly 1 is left out, so 0 and 1 give "s", and two zeros
        // give an empty text.
        if (k0 != 0 && k1 > 0)
            s += QLatin1Char('+');
        if (k1 != 1)
            s += generalNumber(k1, 0);
        s += QLatin1Char('s');
    }
    return s;
}

} // namespace

int32_t SwitchStateColor(double tc, double to, double tMax)
{
    if (tc < 0)
        return to < tMax ? kIconRed : kIconWhite;
    if (to < tMax)
        return kIconYellow;
    return tc < tMax ? kIconLime : kIconWhite;
}

// Picks the drawing that matches the elements in use. The single-phase members hide their
// alternatives and show at most one; the three-phase ones fall back to the general drawing under
// tag 1 unless the phases agree.
void TRorazodBranch::UpdateIcon()
{
    const QString n = MemberName();
    if (n == QLatin1String("IND_RP")) {
        showIf(*this, GetDataValue(2) != 0 || std::isnan(GetDataValue(2)), tags({1}));
    } else if (n == QLatin1String("CAP_RS")) {
        const bool two = IsDataNonZero(2);
        Image.ShowHideTags(two ? tags({2}) : tags({1}), two ? tags({1}) : tags({2}));
    } else if (n == QLatin1String("RLC") || n == QLatin1String("RLC_3") || n == QLatin1String("RLC_PHASOR")) {
        hide(*this, tagRange(1, 7));
        // With R, L and C all zero the tag is 0 and nothing is shown again after the hiding.
        if (const int t = rlcTag(IsDataNonZero(1), IsDataNonZero(2), IsDataNonZero(3)))
            show(*this, tags({t}));
    } else if (n == QLatin1String("PQU") || n == QLatin1String("PQU_PHASOR")) {
        hide(*this, tagRange(1, 3));
        const bool p = IsDataNonZero(1), q = IsDataNonZero(2);
        if (p || q)
            show(*this, tags({p && q ? 3 : p ? 1 : 2}));
    } else if (n == QLatin1String("RLC3") || n == QLatin1String("RLCY3") || n == QLatin1String("RLCD3")) {
        Image.ShowHideTags(tags({1}), tagRange(2, 7));
        int pattern[3];
        // The data run phase by phase as R, L, C, so phase 2 reads data 4, 5 and 6.
        for (int ph = 0; ph < 3; ++ph)
            pattern[ph] = rlcTag(IsDataNonZero(3 * ph + 1), IsDataNonZero(3 * ph + 2), IsDataNonZero(3 * ph + 3));
        // A specific drawing needs the same pattern in all three phases. With just data 1, 4 and 7
        // set, each phase gives 5 and tag 5 replaces tag 1. Patterns 0 and 1 keep the general
        // drawing.
        if (pattern[0] == pattern[1] && pattern[1] == pattern[2] && pattern[0] >= 2)
            Image.ShowHideTags(tags({pattern[0]}), tags({1}));
    }
}

void TRorazodSwitch::UpdateIcon()
{
    const double tMax = caseEndTime(*this);
    // The end time itself is excluded: an operation exactly at tMax does not count as happening in
    // the run.
    auto within = [tMax](double t) { return t >= 0 && t < tMax; };
    if (MemberName() == QLatin1String("TSWITCH")) {
        const double tc = GetDataValue(1), to = GetDataValue(2);
        hide(*this, tagRange(4, 8));
        // Tag 5 stands for a switch that starts open, tag 4 for one closed from the start.
        show(*this, tags({tc >= 0 ? 5 : 4}));
        if (!within(tc) && !within(to))
            return;
        show(*this, tags({6}));
        // With tMax 0.1, closing at 0.02 and opening at 1, the tags shown are 5, 6 and 8; tag 7
        // needs an opening within the run. Data 4 can also bring up tag 8, but just when the early
        // return above was not taken.
        if (within(to))
            show(*this, tags({7}));
        const double t4 = GetDataValue(4);
        if (within(tc) || (t4 > 0 && t4 < tMax))
            show(*this, tags({8}));
    } else if (MemberName() == QLatin1String("SWIT_3XT") && Image.Icon().IsVector &&
               Image.Icon().Elements.Count() >= 9) {
        // The poles use data pairs 1-2, 3-4 and 5-6, tags i and i + 3, and the elements at index 6
        // to 8, which is why at least nine elements are required.
        for (int i = 1; i <= 3; ++i) {
            const double tc = GetDataValue(2 * i - 1), to = GetDataValue(2 * i);
            showIf(*this, tc >= 0, tags({i}));
            showIf(*this, tc >= 0 || to < tMax, tags({i + 3}));
            const TIconElement* e = Image.Icon().Elements.GetItem(i + 5);
            const int32_t colour = SwitchStateColor(tc, to, tMax);
            // The type is checked before the cast, and the icon is opened for editing just when
            // the colour really differs.
            if (e->type() == TIconElement::Type::Shape && static_cast<const TIconShape*>(e)->BrushColor != colour)
                static_cast<TIconShape*>(Image.EditIcon().Elements.GetItem(i + 5))->BrushColor = colour;
        }
    }
}

void TRorazodStatSyst::UpdateIcon()
{
    // The value is rounded before the comparison, so 1.5 already counts as 2 and enables nodes 3
    // and 4.
    const bool s = roundData(*this, 1) > 1;
    enableNode(*this, 3, s);
    enableNode(*this, 4, s);
    showIf(*this, s, tags({1}));
}

void TRorazodSource::UpdateIcon()
{
    if (MemberName() != QLatin1String("TRAPCHRG")) {
        const bool negative = GetDataValue(1) < 0;
        Image.ShowHideTags(tags({negative ? 2 : 1}), tags({negative ? 1 : 2}));
        // In a non-vector icon the caption follows the sign of data 1, but just when it is exactly
        // "U" or "I"; a caption the user has changed stays.
        if (!Image.Icon().IsVector) {
            if (negative && Caption.get() == QLatin1String("U"))
                Caption = QStringLiteral("I");
            else if (!negative && Caption.get() == QLatin1String("I"))
                Caption = QStringLiteral("U");
        }
    }
    if (MemberName() == QLatin1String("ACSOURCE") || MemberName() == QLatin1String("ACSRCMOD")) {
        // Data 18 selects tag 5 instead of 3. The other visible tag is 4 without data 20, 6 with
        // data 20 alone and 7 with both. Each branch hides the rest of 3 to 7, so nothing remains
        // from an earlier setting.
        const bool p = roundData(*this, 20) != 0, q = roundData(*this, 18) != 0;
        if (p && q)
            Image.ShowHideTags(tags({5, 7}), tags({3, 4, 6}));
        else if (p)
            Image.ShowHideTags(tags({3, 6}), tags({4, 5, 7}));
        else if (q)
            Image.ShowHideTags(tags({4, 5}), tags({3, 6, 7}));
        else
            Image.ShowHideTags(tags({3, 4}), tags({5, 6, 7}));
    }
}

void TRorazodUM::UpdateIcon()
{
    hide(*this, tags({2, 3, 6, 7}));
    const TProjectHeader* h = header(*this);
    // Without a circuit the header is missing and INITUM is taken as 0.
    const bool a = !h || h->INITUM == 0;
    const long mode = roundData(*this, 2);
    const bool m = mode == 0 || mode == 3;
    const int last = NodeCount();
    const QString n = MemberName();
    if (n == QLatin1String("UM_1") || n == QLatin1String("UM_6") || n == QLatin1String("UM_8")) {
        enableNode(*this, 5, a);
        enableNode(*this, 6, a);
        if (a)
            show(*this, tags({2}));
        if (n == QLatin1String("UM_1"))
            enableNode(*this, last, m);
    } else if (n == QLatin1String("UM_3") || n == QLatin1String("UM_4")) {
        enableNode(*this, n == QLatin1String("UM_3") ? 3 : 4, a);
        enableNode(*this, last, m);
    }
    if (a)
        show(*this, tags({6}));
    // Has to follow the enabling above, since it reads the resulting state of the last node. For
    // members whose last node is not set here, the state it already had decides.
    if (nodeEnabled(*this, last))
        show(*this, tags({mode != 0 ? 3 : 7}));
}

void TRorazodTorvaneI::UpdateIcon()
{
    if (MemberName() != QLatin1String("UMIND"))
        return;
    // The comparison is exact, so a NaN in data 21 disables node 2.
    const bool on = GetDataValue(21) == 0;
    enableNode(*this, 2, on);
    if (on)
        show(*this, tags({1}));
    else
        Image.ShowHideTags(tags({0}), tags({1}));
}

void TRorazodTACS::UpdateIcon()
{
    const QString n = MemberName();
    auto isDevice = [&n] {
        if (!n.startsWith(QLatin1String("DEVICE")) || n.size() != 8)
            return false;
        bool ok = false;
        const int d = n.mid(6).toInt(&ok);
        // Accepts 50 to 66 with the exception of 57; the length test has already limited the name
        // to two characters after "DEVICE".
        return ok && ((d >= 50 && d <= 56) || d == 58 || d == 59 || (d >= 60 && d <= 66));
    };
    if (n == QLatin1String("TRANSF") || isDevice()) {
        static const int32_t kindColor[4] = {kIconBlack, kIconRed, kIconBlue, kIconWhite};
        const int top = n == QLatin1String("DEVICE60") ? 6 : 4;
        for (int i = 2; i <= top; ++i)
            if (const TNode* node = GetNode(i); node && node->Kind < 4)
                Image.SetTagColor(uint8_t(i), kindColor[node->Kind]);
    } else if (n == QLatin1String("TCONST")) {
        Image.SetTextElement(1, cardText(8, GetDataValue(1)));
    } else if (n == QLatin1String("TFORTRAN")) {
        // Everything is switched off first, so reducing the number of inputs also removes the
        // surplus nodes and tags.
        hide(*this, tagRange(2, 9));
        for (int i = 3; i <= 10; ++i)
            enableNode(*this, i, false);
        const long inputs = roundData(*this, 1);
        // Three inputs show tags 2 and 3 and enable nodes 3 and 4. The first input needs neither,
        // as one input gives an empty range here and no pass through the loop below.
        show(*this, tagRange(2, int(std::min<long>(inputs, 255))));
        for (long i = 3; i <= std::min<long>(inputs + 1, NodeCount()); ++i)
            enableNode(*this, int(i), true);
    } else if (n == QLatin1String("TRANSF1") && Image.Icon().IsVector) {
        TRorazodIcon& icon = Image.EditIcon();
        showIf(*this, roundData(*this, 8) == 1 || IsDataNonZero(6) || IsDataNonZero(7), tags({1}));
        showIf(*this, roundData(*this, 9) == 1 || IsDataNonZero(7) || IsDataNonZero(6), tags({2}));
        enableNode(*this, 3, GetDataValue(8) > 0);
        enableNode(*this, 4, GetDataValue(9) > 0);
        // These texts are set conditionally below, so they are emptied first; otherwise a gain or
        // limit that no longer applies would stay in the icon.
        for (int pos : {6, 7, 8, 12, 13})
            icon.SetTextElement(pos, QString());
        // When data 10 rounds to 0 the icon carries the general formula instead of the component's
        // coefficients.
        if (roundData(*this, 10) == 0) {
            icon.SetTextElement(6, QStringLiteral("N0+N1*s"));
            icon.SetTextElement(7, QStringLiteral("D0+D1*s"));
            icon.SetTextElement(8, QStringLiteral("G"));
            return;
        }
        const double g = GetDataValue(1);
        // A gain of 1 is not written.
        if (g != 1)
            icon.SetTextElement(8, generalNumber(g, 0));
        const QString num = polynomial(GetDataValue(2), GetDataValue(3), 2);
        const QString den = polynomial(GetDataValue(4), GetDataValue(5), 0);
        icon.SetTextElement(6, num);
        icon.SetTextElement(7, den);
        // The fraction bar is one character shorter than the numerator, or as long as the
        // denominator if that is longer: lengths 4 and 3 give 3 underscores, 4 and 5 give 5. The
        // lower bound of 0 covers an empty numerator.
        QString bar(std::max<qsizetype>(num.size() - 1, 0), QLatin1Char('_'));
        if (bar.size() < den.size())
            bar = QString(den.size(), QLatin1Char('_'));
        icon.SetTextElement(9, bar);
        if (IsDataNonZero(6) || IsDataNonZero(7)) {
            // A limit is written as a number just where its node is disabled, so nodes 3 and 4
            // must have been set before this point.
            if (!nodeEnabled(*this, 3))
                icon.SetTextElement(12, generalNumber(GetDataValue(6), 0));
            if (!nodeEnabled(*this, 4))
                icon.SetTextElement(13, generalNumber(GetDataValue(7), 0));
        }
    }
}

// Sets the winding symbols from the connection codes. SATTRAFO shows and hides tags by a table,
// while SATTRAFO1 stretches its frame to the number of windings.
void TRorazodSatTrafo::UpdateIcon()
{
    if (MemberName() == QLatin1String("SATTRAFO")) {
        struct Row {
            std::initializer_list<int> show, hide;
        };
        // Per connection code 1..4 and winding 1..3.
        static const Row table[4][3] = {
            {{{2, 5}, {8, 11, 14}}, {{3, 6}, {9, 12, 15}}, {{1, 4, 7}, {10, 13, 16}}},
            {{{8}, {2, 5, 11, 14}}, {{9}, {3, 6, 12, 15}}, {{1, 10}, {4, 7, 13, 16}}},
            {{{2, 11}, {5, 8, 14}}, {{12}, {3, 6, 9, 15}}, {{1, 13}, {4, 7, 10, 16}}},
            {{{2, 14}, {5, 8, 11}}, {{3, 15}, {6, 9, 12}}, {{1, 4, 16}, {7, 10, 13}}},
        };
        const bool third = GetDataValue(17) > 0;
        const int codeData[3] = {8, 12, 16};
        for (int w = 0; w < (third ? 3 : 2); ++w) {
            // The code is held in thousands and its sign is ignored: 3000 or -3000 gives 3, which
            // for winding 1 shows tags 2 and 11 and hides 5, 8 and 14. A code outside 1 to 4
            // leaves the winding's tags as they are.
            const long code = roundValue(std::fabs(GetDataValue(codeData[w])) / 1000);
            if (code >= 1 && code <= 4)
                Image.ShowHideTags(tags(table[code - 1][w].show), tags(table[code - 1][w].hide));
        }
        // The loop skips the third winding in this case, so its tags, one for each connection and
        // the common tag 1, are hidden here.
        if (!third)
            hide(*this, tags({1, 4, 7, 10, 13, 16}));
        // The connection lines of the nodes carry the nodes' numbers as tags,
        // which the drawing's tags above share: the lines follow their nodes.
        FollowNodeLines(*this, Image.EditIcon());
    } else if (MemberName() == QLatin1String("SATTRAFO1") && Image.Icon().IsVector &&
               Image.Icon().Elements.Count() >= 50 &&
               Image.Icon().Elements.GetItem(48)->type() == TIconElement::Type::Shape &&
               Image.Icon().Elements.GetItem(49)->type() == TIconElement::Type::Shape) {
        const long n = roundData(*this, 22);
        if (n >= 2 && n <= 6)
            Image.ShowHideTags(tags({0}) | tagRange(2, int(n)), tagRange(int(n) + 1, 6));
        // Three windings give y = 40 and a lower edge of 45. Limiting n to a million either way
        // keeps 30 * n within 32 bits, even for damaged data.
        const long y = std::clamp<long>(30 * std::clamp<long>(n, -1000000, 1000000) - 50, INT_MIN, INT_MAX);
        for (int i : {48, 49}) {
            auto* s = static_cast<TIconShape*>(Image.EditIcon().Elements.GetItem(i));
            s->SetPoint(2, QPoint(s->GetPoint(2).x(), int(y)));
        }
        Image.EditIcon().BRect.Bottom = int32_t(y + 5);
    }
}

void TRorazodDiodeN::UpdateIcon()
{
    const long k = roundData(*this, 1);
    // Code 2 shows tag 3 and code 0 none of the group; a code outside 0 to 3 leaves the group
    // unchanged.
    if (k >= 0 && k <= 3) {
        hide(*this, tagRange(2, 4));
        if (k > 0)
            show(*this, tags({int(k) + 1}));
    }
    // Written as a negated comparison so that NaN counts as a nonzero value and shows the part.
    showIf(*this, !(std::fabs(GetDataValue(4)) < 1e-10), tags({1}));
    showIf(*this, roundData(*this, 14) == 1, tags({5}));
}

void TRorazodLoadFlow::UpdateIcon()
{
    // The clamp matters because the node keeps the count in eight bits: 259 would otherwise wrap
    // to 3 and pass for a three-phase node, whereas now it becomes 255.
    const long phases = std::clamp<long>(roundData(*this, 3), 0, 255);
    if (TNode* node = GetNode(1))
        node->NumPhases = uint8_t(phases);
    const bool three = phases == 3;
    Image.ShowHideTags(tags({three ? 1 : 2}), tags({three ? 2 : 1}));
}

void TRorazodADD::UpdateIcon()
{
    static const char* const names[13] = {"REQ", "TAC", "MOD", "BRH", "SWT", "STA", "SOU",
                                          "INI", "OUT", "LFW", "M59", "UM",  "FRQ"};
    const long k = roundData(*this, 1);
    // Rejects a code that would index past the 13 names; code 4 gives "SWT".
    if (k < 0 || k > 12 || !Image.Icon().IsVector)
        return;
    for (int i = 0; i < Image.Icon().Elements.Count(); ++i)
        if (Image.Icon().Elements.GetItem(i)->Tag == 1) {
            // GetItem counts elements from 0 and SetTextElement from 1, hence i + 1. Just the
            // first element with tag 1 gets the name.
            Image.SetTextElement(i + 1, QLatin1String(names[k]));
            return;
        }
}

// Rebuilds the whole icon and its nodes from the template for the current number of phases. The
// body and the length text must be adjusted before the wires go in, because they are found at
// index 0 and 1 and each wire is inserted ahead of them.
void TRorazodLinePI::UpdateIcon()
{
    if (MemberName() != QLatin1String("LINEPI_N"))
        return;
    const std::unique_ptr<TTemplate> t = LoadOwnTemplate();
    if (!t)
        return;
    TRorazodIcon& icon = Image.EditIcon();
    // Starting from a fresh template copy makes repeated updates harmless; wires added to the old
    // icon would pile up.
    icon.Assign(t->Image.Icon());
    // Phases are bundled in threes and the remainder drawn singly: 7 phases give 2 + 1 = 3
    // conductors. With SinglePhaseIcon each phase has its own.
    const int c = SinglePhaseIcon ? NumPhases : NumPhases / 3 + NumPhases % 3;
    // Up to three conductors share the height of 30; four need 40.
    const int h = 10 * c > 28 ? 10 * c : 30;
    if (icon.IsVector && icon.Elements.Count() >= 2) {
        if (icon.Elements.GetItem(0)->type() == TIconElement::Type::Shape) {
            auto* body = static_cast<TIconShape*>(icon.Elements.GetItem(0));
            body->SetPoint(2, QPoint(body->GetPoint(2).x(), body->GetPoint(1).y() + h));
        }
        if (icon.Elements.GetItem(1)->type() == TIconElement::Type::Text) {
            auto* length = static_cast<TIconText*>(icon.Elements.GetItem(1));
            length->PosY = h - 10;
            const int last = DataCount();
            // The length is the last data item, shown by its text when it is a variable.
            length->Text = (IsDataVariable(last) ? GetDataText(last) : cardText(5, GetDataValue(last))) +
                           QStringLiteral(" km");
        }
    }
    // Comes before the loop, which uses the nodes without a null check. Nodes 1 to c are the left
    // side and c + 1 to 2c the right.
    SetNodeCount(2 * c);
    const int threePhaseConductors = SinglePhaseIcon ? 0 : NumPhases / 3;
    int k = 1;
    for (int i = 1; i <= c; ++i) {
        const bool three = i <= threePhaseConductors;
        // Spreads few conductors evenly: one sits on row 2 at y = 0, two on rows 1 and 3 at y =
        // -10 and 10. From three on, each takes its own row.
        const int r = c >= 3 ? i : c == 1 ? 2 : (i == 1 ? 1 : 3);
        // Seven phases yield the suffixes 1-3, 4-6 and 7, as k advances by the phases each
        // conductor carries.
        const QString suffix = three ? QStringLiteral("%1-%2").arg(k).arg(k + 2) : QString::number(k);
        for (int side = 0; side < 2; ++side) {
            TNode* node = GetNode(side == 0 ? i : c + i);
            node->Name = (side == 0 ? QStringLiteral("IN") : QStringLiteral("OUT")) + suffix;
            node->Kind = uint8_t(i);
            node->NumPhases = three ? 3 : 1;
            node->Enabled = true;
            node->PhaseIndex = 0;
            node->BorderPos = 0;
            node->Position = QPoint(side == 0 ? -20 : 20, 10 * r - 20);
        }
        if (icon.IsVector) {
            auto wire = std::make_unique<TIconShape>();
            wire->Visible = true;
            wire->Points = {GetNode(i)->Position, GetNode(c + i)->Position};
            wire->PenWidth = three ? 3 : 1;
            icon.Elements.Insert(i - 1, std::move(wire));
        }
        k += three ? 3 : 1;
    }
    // The lower edge follows the last node at 10 * c - 20 but does not go below 20 in value: five
    // conductors give 30.
    icon.BRect = IconRect{-20, -20, 20, c <= 3 ? 20 : 10 * c - 20};
    icon.IconVersion = 7;
}

} // namespace rz
