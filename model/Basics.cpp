/*
 * Implements copying, streaming and range checks for nodes and data values, and the value list
 * behind a nonlinear curve. The list stores points as x, y pairs with indices from 1. A curve
 * marked as inherited passes its value access on to the curve of the parent group, so reads and
 * writes through the part reach the group's values.
 */
#include "model/Basics.h"
#include "services/StreamReader.h"

#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/ObjectStream.h"

#include <algorithm>
#include <cmath>

namespace rz {

// ---------------------------------------------------------------- TNode

void TNode::Assign(const TNode& o)
{
    // The whole-object copy would overwrite Reserved, so it is put back afterwards. A clone thus
    // keeps the Reserved of a fresh node, not that of its source.
    const auto reserved = Reserved;
    *this = o;
    Reserved = reserved;
}

std::unique_ptr<TNode> TNode::Clone() const
{
    auto n = std::make_unique<TNode>();
    n->Assign(*this);
    return n;
}

void TNode::SaveToStream(QIODevice& s) const { WriteNodeRecord(s, *this); }
void TNode::LoadFromStream(TStreamReader& s, uint16_t) { ReadNodeRecord(s, *this); }

// ---------------------------------------------------------------- TData

void TData::Assign(const TData& o)
{
    const auto reserved = Reserved;
    *this = o;
    Reserved = reserved;
}

std::unique_ptr<TData> TData::Clone() const
{
    auto d = std::make_unique<TData>();
    d->Assign(*this);
    return d;
}

bool TData::HasRange() const
{
    // The limits count as a range only if they differ by more than the tolerance, 1e-4 at least
    // and relative to the smaller magnitude above 1. For 1000 and 1000.05 it is 0.1, so they give
    // no range.
    const double a = std::fabs(double(Min));
    const double b = std::fabs(double(Max));
    const double tol = std::max(1e-4, 1e-4 * std::min(a, b));
    return std::fabs(double(Min) - double(Max)) > tol;
}

// Without a range, any value is admitted.
bool TData::Admits(double x) const { return !HasRange() || RangeHolds(x, double(Min), double(Max), Ends); }

void TData::SaveToStream(QIODevice& s) const { WriteDataRecord(s, *this); }
void TData::LoadFromStream(TStreamReader& s, uint16_t version) { ReadDataRecord(s, *this, version); }

// ---------------------------------------------------------------- TNonlin

TNonlin::TNonlin(TRorazodComp* comp, int count) : Comp(comp)
{
    SetValueCount(count);
}

// Climbs from group to group until a curve is not inherited or has no component or parent group;
// that curve holds the values.
TNonlin* TNonlin::target()
{
    if (Inherited && Comp)
        if (TRorazodComp* g = Comp->ParentGroup())
            return g->Nonlin.target();
    return this;
}

const TNonlin* TNonlin::target() const
{
    return const_cast<TNonlin*>(this)->target();
}

void TNonlin::SetValueCount(int n)
{
    // Works on this object's own list, not on the target's. A negative count empties it.
    Values.resize(size_t(std::max(n, 0)));
}

int TNonlin::PointCount() const
{
    // An odd value at the end makes no point: 5 values give 2 points.
    return target()->Count() / 2;
}

void TNonlin::SetPointCount(int n)
{
    target()->SetValueCount(2 * n);
}

TValue TNonlin::GetValue(int i) const
{
    const TNonlin* t = target();
    return i >= 1 && i <= t->Count() ? t->Values[size_t(i - 1)] : TValue{};
}

void TNonlin::SetValue(int i, const TValue& v)
{
    if (i < 1)
        return;
    TNonlin* t = target();
    // Writing past the end grows the list, and the places skipped get default values.
    if (t->Count() < i)
        t->SetValueCount(i);
    t->Values[size_t(i - 1)] = v;
}

double TNonlin::evaluate(int i) const
{
    const TNonlin* t = target();
    if (i < 1 || i > t->Count())
        return 0;
    // Variables come from the component that owns the values, which for an inherited curve is the
    // group and not the part.
    return t->Values[size_t(i - 1)].GetFloat(t->Comp ? t->Comp->Vars() : nullptr);
}

double TNonlin::GetX(int i) const
{
    // Point i lies in values 2i - 1 and 2i, so point 3 is values 5 and 6.
    return i >= 1 && i <= PointCount() ? evaluate(2 * i - 1) : 0.0;
}

double TNonlin::GetY(int i) const
{
    return i >= 1 && i <= PointCount() ? evaluate(2 * i) : 0.0;
}

QString TNonlin::GetValueText(int i) const
{
    return GetValue(i).Text;
}

void TNonlin::SetValueText(int i, const QString& text)
{
    if (text.trimmed().isEmpty() || i < 1)
        return;
    TNonlin* t = target();
    TValue v = i <= t->Count() ? t->Values[size_t(i - 1)] : TValue{};
    TRorazodComp* owner = t->Comp ? t->Comp : Comp;
    // Conversion works on a copy and comes before any resizing, so text that is refused leaves the
    // curve as it was.
    if (!owner || !owner->TextToValue(text, v))
        throw EInvalidVariable(QStringLiteral("Invalid variable name :") + text);
    if (t->Count() < i)
        t->SetValueCount(i);
    t->Values[size_t(i - 1)] = v;
}

std::vector<TPointD> TNonlin::GetPointArray(int count, int start) const
{
    const int pc = PointCount();
    // The result has n entries even if start runs past the end: with 5 points, count 3 and start 4
    // it holds points 4 and 5 and one default point.
    const int n = (count <= 0 || count > pc) ? pc : count;
    std::vector<TPointD> pts(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const int p = start + k;
        if (p >= 1 && p <= pc)
            pts[size_t(k)] = {GetX(p), GetY(p)};
    }
    return pts;
}

QByteArray TNonlin::GetText() const
{
    return Comp ? Comp->DataString.get() : QByteArray();
}

void TNonlin::SetText(const QByteArray& s)
{
    if (Comp)
        Comp->DataString = s;
}

void TNonlin::SetKindFromSupport(const QString& name)
{
    if (name.isEmpty())
        return;
    const int compKind = Comp ? Comp->Kind : -1;
    auto is = [&name](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&name](const char* n) { return name == QLatin1String(n); });
    };
    // The first match wins, so order matters: a ckNonlinInit component named "KFD" gets 5, not 6.
    // With no match, Kind stays as it was.
    if (is({"TSWITCH"}))
        Kind = 1;
    else if (is({"NLINRES", "NLRES92"}))
        Kind = 2;
    else if (is({"NLINR_T", "NLRES91"}))
        Kind = 3;
    else if (is({"MOV", "MOV_3", "MOVN"}))
        Kind = 4;
    else if (is({"NLININD", "NLIND93", "NLIND96", "TARSK98"}) || compKind == ckNonlinInit)
        Kind = 5;
    else if (is({"KFD"}))
        Kind = 6;
    else if (is({"DEVICE56"}))
        Kind = 7;
    else if (compKind == ckTrafoNLin || compKind == ckSatTrafo)
        Kind = 8;
    else if (compKind == ckDiodeN)
        Kind = 9;
    else if (is({"IM56A"}))
        Kind = 11;
}

// Comp is not copied: the curve stays with its own component, and an inherited one then follows
// that component's group.
void TNonlin::Assign(const TNonlin& o)
{
    Values = o.Values;
    Inherited = o.Inherited;
    Kind = o.Kind;
    Flag = o.Flag;
    Include = o.Include;
}

} // namespace rz
