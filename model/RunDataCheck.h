#pragma once
// Whether a component's data can be run as typed. The deck writer and the
// built-in solver both ask before they take a component, so that a value
// either reaches both as the same number or stops both with the same words.
#include "common/DataFault.h"

#include <QString>
#include <QStringList>

namespace rz {

class TRorazodComp;

// The first data item of `comp` that cannot be run as typed: a text that is
// no number, a Variable or expression that gives none, or a number outside
// the item's library range. The text names the item and its value
// (`data item 1 R = "1,5" is not a number`); empty when every item can run.
QString DataItemFault(const TRorazodComp& comp);

// The words of both roads for a component whose member neither knows: a
// name no member of the standard library has, of a copy that names no
// member it came from. The deck and the built-in solver each stop with
// exactly this text.
QString UnknownMemberRefusal(const TRorazodComp& comp);

// Values each of which the ranges hold but which together make no member
// of its kind (a load-flow bus without a voltage, a machine whose
// reactances do not fall from Xd to Xl, ...): the items and what to mend;
// empty when there is none. CheckRunData's fault puts it at the item its
// words begin with (a characteristic's point at its row of PointsGrid).
QString MemberDataFault(const TRorazodComp& comp);

// A value of the one-line view's line (kind 55) or bus bar (kind 54) that
// with those it belongs to describes no network: a line of no length or
// without series impedance, a breaker that opens before it closes, a fault
// that clears before its onset or goes through no resistance, a current
// transformer without ratio or magnetising data, a load at no voltage, an
// arrester without characteristic. The fault names the item to mend (its
// Item and, as Control, its name) and the value it holds; none for other
// components. MemberDataFault gives the same words.
TDataFault OneLineViewFault(const TRorazodComp& comp);

// The run's words for `x` as the value of item n of `comp` where the end of
// the item's range it passes says more than the range: an open end ("R = 0
// is not above 0: its range is (0..") or a lower end its member gives a
// reason for ("R = 0 is not above 0: a resistor of 0 Ohm joins its nodes;
// ..."), so that the data dialog refuses with them what the run refuses.
// Empty where the range holds `x` or the range alone tells it.
QString EndRefusal(const TRorazodComp& comp, int n, double x);

// DataItemFault, else MemberDataFault.
QString RunDataFault(const TRorazodComp& comp);

class TRorazodCustomList;

// The branch a reference branch (REFOBJ1) copies, as the engine copies an
// earlier branch card: the first component of `circuit`, not hidden, of the
// resistor and R-L-C members whose phases run, one by one, between the
// reference's RefFrom and RefTo nodes. Null when the circuit holds none,
// with `why` naming the nodes.
const TRorazodComp* ReferencedBranch(const TRorazodCustomList& circuit, const TRorazodComp& reference,
                                     QString& why);

// The data items of `comp` left empty, which every road takes as 0 (as
// stored projects rely on): one line each, "R of RLC1 is empty: taken as 0".
QStringList EmptyDataNotes(const TRorazodComp& comp);

// Both in one reading of the items, for the roads that take a component
// only when it can run: RunDataFault (its fault names the item the user
// mends, its Item and Control, and its value), and when there is none
// EmptyDataNotes.
struct TRunDataCheck {
    TDataFault Fault;
    QStringList EmptyNotes;
};
TRunDataCheck CheckRunData(const TRorazodComp& comp);

} // namespace rz
