/*
 * Implements the values and objects a circuit is made of, and the lists that hold them. A TValue
 * keeps its text and sorts it by kind: SetText decides between number, name and expression,
 * ResolveVariable ties a name to an index, and GetFloat works out the number when asked. Objects
 * reach their circuit through OwnerList, and without a list Context and Vars give null; hiding and
 * selection climb through the same list to the enclosing group. Clone and SameAs rest on the
 * virtual Assign and SaveToStream, so an override there changes copying and comparing too. An
 * owning list deletes what it removes or replaces, while extraction hands the object to the
 * caller.
 */
#include "model/Objects.h"
#include "services/StreamReader.h"

#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "model/Components.h"
#include "model/ExprHelpers.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/Variables.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cmath>

namespace rz {

// ---------------------------------------------------------------- Rect

Rect Rect::Normalized() const
{
    return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
}

Rect Rect::United(const Rect& o) const
{
    // Both rectangles count as they stand, an all-zero one included: uniting with it stretches the
    // result to the origin. GetCenter therefore starts from its first real extent.
    return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right), std::max(Bottom, o.Bottom)};
}

bool Rect::Intersects(const Rect& o) const
{
    // The comparison is strict, so rectangles that merely share an edge do not intersect, and one
    // of zero width or height intersects nothing.
    return std::max(Left, o.Left) < std::min(Right, o.Right) && std::max(Top, o.Top) < std::min(Bottom, o.Bottom);
}

// ---------------------------------------------------------------- TValue

namespace {
// Declared ahead because the formatting functions below read their own output back to check it.
bool readPlainNumber(const QString& text, double& v);
bool readNumberText(const QString& text, double& v);
} // namespace

QString FormatValueNumber(double x)
{
    QString text = FormatFloatGeneral(x, 15, 0);
    // Next to the largest double, 15 digits round up past it: the text would
    // read back as no number at all. Such a value keeps every digit.
    double back = 0;
    if (std::isfinite(x) && !readNumberText(text, back))
        text = FormatFloatGeneral(x, 17, 0);
    return text;
}

bool ReadValueNumber(const QString& text, double& v)
{
    return readNumberText(text, v);
}

QString FormatStoredNumber(float x)
{
    // Infinities and NaN cannot pass the read-back test below, so they skip it.
    if (!std::isfinite(x))
        return FormatValueNumber(double(x));
    // Seven digits at least: fewer would write 400000 as "4E5".
    for (int digits = 7; digits < 9; ++digits) {
        const QString text = FormatFloatGeneral(double(x), digits, 0);
        double back = 0;
        // The comparison is made in single precision: the text need not give the same double, only
        // one that rounds to the same float.
        if (readNumberText(text, back) && float(back) == x)
            return text;
    }
    // Nine significant digits tell any two floats apart, so this last form needs no read-back.
    return FormatFloatGeneral(double(x), 9, 0);
}

namespace {

// The general reading of a plain number's characters, which are ASCII.
[[gnu::noinline]] bool readPlainDigits(const char16_t* from, const char16_t* to, double& v)
{
    constexpr std::ptrdiff_t kMax = 64;
    char buf[kMax];
    const std::ptrdiff_t n = to - from;
    // Text longer than the buffer is refused here; readNumberText then gives it to Qt's
    // conversion, so a long number is still read.
    if (n > kMax)
        return false;
    for (std::ptrdiff_t k = 0; k < n; ++k)
        buf[k] = char(from[k]);
    const auto r = std::from_chars(buf, buf + n, v);
    // The whole text must be consumed: a number followed by other characters is no number.
    return r.ec == std::errc() && r.ptr == buf + n && std::isfinite(v);
}

// The common stored form of a number (optional minus, digits, optional
// fraction, optional exponent, ASCII blanks around it) read without Qt's
// locale machinery: every component's values are read this way on each
// use. Both readings round correctly, so they give the same double; any
// other text, and a value out of range, takes the general path.
bool readPlainNumber(const QString& text, double& v)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* e = s + text.size();
    const auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    while (s < e && blank(*s))
        ++s;
    while (e > s && blank(e[-1]))
        --e;
    // Empty or all-blank text ends here, which also makes the read of the first character below
    // valid.
    if (s == e)
        return false;
    // The digits as one integer while it stays exact (digits counted from
    // the first that is not 0), and the power of ten it is scaled by.
    std::uint64_t mantissa = 0;
    int mantissaDigits = 0, scale = 0;
    const char16_t* q = s;
    const bool negative = *q == u'-';
    if (negative)
        ++q;
    const char16_t* first = q;
    for (; q < e && digit(*q); ++q) {
        // A long run of digits can wrap this integer. That does no harm: the digit count is past
        // 15 well before then, and the short path below is not taken.
        mantissa = mantissa * 10 + (*q - u'0');
        mantissaDigits += mantissa != 0;
    }
    // At least one digit must come before the point. Forms such as ".5" or "+5" fail here and are
    // left to the second attempt in readNumberText.
    if (q == first)
        return false;
    if (q < e && *q == u'.') {
        first = ++q;
        for (; q < e && digit(*q); ++q) {
            mantissa = mantissa * 10 + (*q - u'0');
            mantissaDigits += mantissa != 0;
            // Each fraction digit lowers the power by one. "-0.050e2" gives mantissa 50, scale -3
            // and exponent 2, so the power is -1 and the result is -(50 / 10) = -5.
            --scale;
        }
        if (q == first)
            return false;
    }
    int exponent = 0, exponentDigits = 0;
    if (q < e && (*q == u'e' || *q == u'E')) {
        ++q;
        const bool down = q < e && *q == u'-';
        if (q < e && (*q == u'+' || *q == u'-'))
            ++q;
        // Only four exponent digits are accumulated, which keeps the integer from overflowing, but
        // all are counted: a longer exponent, even one padded with zeros, goes to the general
        // path.
        for (first = q; q < e && digit(*q); ++q)
            if (++exponentDigits <= 4)
                exponent = exponent * 10 + (*q - u'0');
        if (q == first)
            return false;
        exponent = down ? -exponent : exponent;
    }
    if (q != e)
        return false;
    // An integer below 2^53 times or over an exact power of ten up to 1e22
    // is one correctly rounded operation on exact operands: the double the
    // general reading gives, at a fraction of its cost.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int power = scale + exponent;
    // The bounds on power also keep the index inside kPowers, whose last entry is 1e22.
    if (mantissaDigits <= 15 && exponentDigits <= 4 && power >= -22 && power <= 22) {
        const double m = static_cast<double>(mantissa);
        v = power >= 0 ? m * kPowers[power] : m / kPowers[-power];
        v = negative ? -v : v;
        return true;
    }
    // The text has the right form but too many digits or too large a power for the short path. It
    // is passed without its outer blanks, which from_chars would not skip.
    return readPlainDigits(s, e, v);
}

bool readNumberText(const QString& text, double& v)
{
    if (readPlainNumber(text, v))
        return true;
    bool ok = false;
    v = text.trimmed().toDouble(&ok);
    // Qt reads words such as "inf" and "nan" as numbers, so finiteness is checked apart from ok.
    // On failure v is set to 0, and GetFloat relies on that for unreadable text.
    if (!ok || !std::isfinite(v)) {
        v = 0;
        return false;
    }
    return true;
}

double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

namespace {

// The expressions a value holds: those that give a number and those that
// would but for a name (the run says which).
bool isItemExpression(ItemEvaluation e) { return e == ItemEvaluation::Number || e == ItemEvaluation::NameFault; }

} // namespace

void TValue::SetFloat(double x)
{
    // Float, the stored default, is left alone; only the current value changes.
    Kind = vkNumber;
    Text = FormatValueNumber(x);
    VarIndex = 0;
}

void TValue::SetText(const QString& text, bool allowNumber, TVariables* vars)
{
    // The order of the tests decides the kind: a text that evaluates on its own comes first, then
    // a plain name, and last an expression that needs the circuit's Variables.
    double v = 0;
    if (allowNumber && TryEvaluate(text, v)) {
        // A constant expression keeps its text and reads as its value, which
        // a plain number kind could not give.
        double plain = 0;
        Kind = readNumberText(text, plain) ? vkNumber : vkExpression;
    } else if (TVariables::IsValidName(text)) {
        Kind = vkVariable;
    } else if (QString why; vars && isItemExpression(vars->EvaluateItem(text, v, why))) {
        // An expression over a name that is no Variable is kept as written:
        // the run refuses it naming the name, and reading it asks nothing.
        Kind = vkExpression;
    } else {
        // Text that fits no kind leaves the value exactly as it was, and the caller is not told.
        return;
    }
    Text = text;
    // An index found for the earlier text would point at the wrong Variable, so lookup goes by
    // name until ResolveVariable runs again.
    VarIndex = 0;
}

double TValue::GetFloat(TVariables* vars) const
{
    double v = 0;
    switch (Kind) {
    case vkNumber:
        // The result of the read is not needed: v is 0 when the text is no finite number.
        readNumberText(Text, v);
        return v;
    case vkVariable:
        if (!vars)
            return 0;
        // A resolved index saves the search by name; 0 means unresolved or too large to hold.
        return finiteOrZero(VarIndex <= 0 ? vars->ValueOf(Text) : vars->GetValue(VarIndex));
    case vkBoolean: {
        const QString t = Text.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return 1;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return 0;
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok)
            throw EValueConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(Text));
        // Any nonzero number counts as true, negative ones included, so "-2" reads as 1.
        return d != 0 ? 1 : 0;
    }
    case vkInteger: {
        bool ok = false;
        const int i = Text.trimmed().toInt(&ok);
        if (!ok)
            throw EValueConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
        return i;
    }
    case vkExpression:
        // With Variables at hand the circuit evaluates the expression; without them only the
        // shared parser is asked, and a failure reads as 0.
        if (QString why; vars)
            return isItemExpression(vars->EvaluateItem(Text, v, why)) ? finiteOrZero(v) : 0;
        return TryEvaluate(Text, v) ? v : 0;
    default:
        // Kinds outside the enum, such as 4, read as 0 and raise no error.
        return 0;
    }
}

bool TValue::ResolveVariable(TRorazodComp& comp)
{
    // Cleared first, so that each early return leaves lookup by name and no stale index.
    VarIndex = 0;
    if (Kind != vkVariable)
        return false;
    TVariables* vars = comp.Vars();
    if (!vars)
        return false;
    int idx = vars->IndexOf(Text);
    // Variable indexes start at 1; 0 or less means the name was not found.
    if (idx <= 0) {
        if (CircuitContext* ctx = comp.Context())
            ShowError(ctx->Ui(), QStringLiteral("Variable ") + Text + QStringLiteral(" not found. Added automatically."));
        // The new Variable starts from the value's stored default, written in the short
        // single-precision form.
        idx = vars->AddVariable(Text, FormatStoredNumber(Float), true);
    }
    // An index past what the value holds leaves the lookup to the name.
    VarIndex = idx <= kMaxVarIndex ? idx : 0;
    // The reference records the full index, even when it is past kMaxVarIndex and VarIndex had to
    // stay 0.
    comp.VarRefs.Add(TVarRef(idx, Text));
    return idx > 0;
}

// ---------------------------------------------------------------- geometry

void SnapPointToGrid(QPoint& p, int step)
{
    if (step <= 0)
        return;
    // nearbyint by default rounds halves to the even neighbour, which would send 25 to 20 but 35
    // to 40 on a grid of 10. The added 0.01 tips halves upward: 25 gives 2.51 and so 30, and -25
    // gives -2.49 and so -20.
    auto snap = [step](int c) { return step * int(std::nearbyint(double(c) / step + 0.01)); };
    p = QPoint(snap(p.x()), snap(p.y()));
}

QPoint RotateOffset(QPoint p, int angle)
{
    // Only 90, 180 and 270 turn the point; angles are not reduced, so 360 or -90 leaves it
    // unchanged. At 90, (1, 0) becomes (0, -1), and 270 takes that back.
    switch (angle) {
    case 90: return {p.y(), -p.x()};
    case 180: return {-p.x(), -p.y()};
    case 270: return {-p.y(), p.x()};
    default: return p;
    }
}

Rect RotateRect(const Rect& r, int angle)
{
    const QPoint a = RotateOffset(QPoint(r.Left, r.Top), angle);
    const QPoint b = RotateOffset(QPoint(r.Right, r.Bottom), angle);
    // Turning swaps which corner is the lesser, hence the normalizing: {0, 0, 10, 4} at 90 has
    // corners (0, 0) and (4, -10) and becomes {0, -10, 4, 0}.
    return Rect{a.x(), a.y(), b.x(), b.y()}.Normalized();
}

Rect RotateRectSize(const Rect& r, int angle)
{
    // Unlike RotateRect, which turns about the origin, this turns the rectangle about its own
    // (Left, Bottom) corner. {0, 0, 10, 4} turns about (0, 4): 90 gives {-4, -6, 0, 4} and 270
    // gives {0, 4, 4, 14}.
    const int w = r.Width();
    const int h = r.Height();
    switch (angle) {
    case 90: return {r.Left - h, r.Top + h - w, r.Left, r.Top + h};
    case 180: return r.Offset(-w, h);
    case 270: return {r.Left, r.Top + h, r.Left + h, r.Top + h + w};
    default: return r;
    }
}

void DrawMultilineText(const QString& text, QPoint p, ObjectCanvas& g, int mode, Rgba colour)
{
    QString t = text;
    // Dropping carriage returns makes CR LF and LF texts split into the same lines.
    t.remove(QLatin1Char('\r'));
    const QStringList lines = t.split(QLatin1Char('\n'));
    const int lineHeight = g.TextRect(QPoint(0, 0), QStringLiteral("A"), 100).Height();
    // In the other modes the colour argument is not used and the canvas keeps its pen.
    if (mode == pmCopy)
        g.PenColor(colour);
    for (int i = 0; i < lines.size(); ++i) {
        const QPoint at = p + QPoint(0, i * lineHeight);
        if (mode == pmNotXor)
            g.XORText(at, lines[i], 0);
        else
            g.DrawText(at.x(), at.y(), lines[i]);
    }
}

// ---------------------------------------------------------------- TRorazodObject

TRorazodObject::TRorazodObject(ObjClass cls, TRorazodCustomList* ownerList)
    : OwnerList(ownerList), Category(CategoryOfClass(cls)), class_(cls)
{
}

TRorazodObject::~TRorazodObject() = default;

CircuitContext* TRorazodObject::Context() const
{
    return OwnerList ? OwnerList->Context() : nullptr;
}

TVariables* TRorazodObject::Vars() const
{
    CircuitContext* ctx = Context();
    return ctx ? &ctx->Variables() : nullptr;
}

FontSpec TRorazodObject::Font() const
{
    CircuitContext* ctx = Context();
    // An object outside any circuit still gets a usable default font.
    return ctx ? ctx->CaptionFont() : FontSpec();
}

void TRorazodObject::Assign(const TRorazodObject& source, bool)
{
    TypeCode = source.TypeCode;
    Hidden = source.Hidden;
    // IsSelected also counts the enclosing group, so a copy of an object inside a selected group
    // is selected in its own right.
    SetSelected(source.IsSelected());
    Caption = source.Caption;
    CapPos = source.CapPos;
    CapAngl = source.CapAngl;
}

std::unique_ptr<TRorazodObject> TRorazodObject::Clone() const
{
    // The copy is given the same list pointer but is not added to the list here; the caller owns
    // it. Assign is virtual, so an overriding class copies its own fields as well.
    std::unique_ptr<TRorazodObject> copy = CreateObject(class_, OwnerList);
    copy->Assign(*this);
    return copy;
}

Rect TRorazodObject::GetHandleRect(int index) const
{
    const Rect b = GetBounds();
    QPoint c;
    // Handles count from 1: 1 and 2 are opposite corners, as are 3 and 4. Any other index gives a
    // default rectangle.
    switch (index) {
    case 1: c = {b.Left, b.Top}; break;
    case 2: c = {b.Right, b.Bottom}; break;
    case 3: c = {b.Right, b.Top}; break;
    case 4: c = {b.Left, b.Bottom}; break;
    default: return {};
    }
    return {c.x() - 4, c.y() - 4, c.x() + 4, c.y() + 4};
}

void TRorazodObject::MoveLabel(QPoint delta, int index, bool snap)
{
    if (index != 0)
        return;
    CapPos += delta;
    // CapPos is an offset from the point DrawCaption is given, so the caption snaps relative to
    // its object, not to the sheet.
    if (snap)
        SnapPointToGrid(CapPos, 5);
}

// The record and element forms live with the object stream and XML modules.
void TRorazodObject::SaveToStream(QIODevice& s) const { WriteBaseRecord(s, *this); }
void TRorazodObject::LoadFromStream(TStreamReader& s, TReadContext&, uint16_t version, TNodeNameList*) { ReadBaseRecord(s, *this, version); }
void TRorazodObject::WriteXML(QXmlStreamWriter& w) const { WriteBaseXmlAttributes(*this, w); }
void TRorazodObject::ReadXML(QXmlStreamReader& r, uint16_t, XmlLoadReport& report)
{
    // The attributes must be read before skipCurrentElement, which moves the reader on to the end
    // of the element.
    ReadBaseXmlAttributes(*this, r.attributes(), report);
    r.skipCurrentElement();
}

bool TRorazodObject::SameAs(const TRorazodObject& other) const
{
    return other.Class() == Class() && SameRecordAs(other);
}

bool TRorazodObject::SameRecordAs(const TRorazodObject& other) const
{
    QBuffer a, b;
    a.open(QIODevice::WriteOnly);
    b.open(QIODevice::WriteOnly);
    SaveToStream(a);
    other.SaveToStream(b);
    // Only what SaveToStream writes takes part: two objects that differ in an unwritten field
    // compare as equal.
    return a.data() == b.data();
}

bool TRorazodObject::HiddenOwnValue() const
{
    // Nearly every object keeps 0: reading the number from its text made up
    // most of the cost of the checks every compile and run make of every
    // object.
    return !Hidden.IsZero() && Hidden.get().GetFloat(Vars()) > 0;
}

bool TRorazodObject::IsHidden() const
{
    if (HiddenOwnValue())
        return true;
    const TRorazodComp* g = ParentGroup();
    // The group asks its own group in turn, so hiding an outer group hides everything nested in
    // it.
    return g && g->IsHidden();
}

bool TRorazodObject::IsSelected() const
{
    if (Selected)
        return true;
    const TRorazodComp* g = ParentGroup();
    return g && g->IsSelected();
}

TRorazodComp* TRorazodObject::ParentGroup() const
{
    // The cast gives null both for an object without a list and for a list of another kind;
    // neither has a group.
    auto* list = dynamic_cast<TRorazodObjectList*>(OwnerList);
    return list ? list->Group : nullptr;
}

void TRorazodObject::SetHidden(bool flag)
{
    // Replaces whatever was there, a Variable name included. False stores the number 0, which
    // Hidden keeps without an allocation.
    Hidden = TValue::Number(flag ? 1 : 0);
}

void TRorazodObject::HiddenToControls(bool& checked, QString& edit) const
{
    // A Variable is shown by name with the box cleared, since HiddenFromControls lets a ticked box
    // win over the name.
    if (Hidden.get().Kind == TValue::vkVariable) {
        checked = false;
        edit = Hidden.get().Text;
    } else {
        checked = HiddenOwnValue();
        edit.clear();
    }
}

void TRorazodObject::HiddenFromControls(bool checked, const QString& edit)
{
    const QString name = edit.trimmed();
    if (checked || name.isEmpty()) {
        Hidden = TValue::Number(checked ? 1 : 0);
        return;
    }
    // An edit that is no valid name leaves the hide value as it was.
    if (!TVariables::IsValidName(name))
        return;
    TValue named;
    named.Kind = TValue::vkVariable;
    named.Text = name;
    Hidden = named;
    // A name new to the circuit is added with the value 0, so the object does not become hidden by
    // its own value until someone raises that Variable.
    if (TVariables* vars = Vars(); vars && !vars->Exists(name))
        vars->AddVariable(name, QStringLiteral("0"), false);
}

void TRorazodObject::DrawCaption(ObjectCanvas& g, QPoint p, int size, Rgba colour, int mode) const
{
    if (IsHidden() || Caption.isEmpty())
        return;
    FontSpec f = Font();
    if (size > 0)
        f.SetPointSize(size);
    // The canvas font is shared with whatever is drawn next, so it is put back at the end.
    const FontSpec saved = g.Font();
    g.SetFont(f);
    g.TextAlign(HAlign::Left, VAlign::Bottom);
    const QPoint at = p + CapPos;
    if (mode == pmNotXor) {
        g.PenColor(Rgba(0, 255, 0));
        g.XORText(at, Caption, CapAngl);
    } else {
        g.PenColor(colour);
        g.DrawRotatedText(at, Caption, CapAngl);
    }
    g.SetFont(saved);
}

// ---------------------------------------------------------------- lists

TRorazodCustomList::~TRorazodCustomList()
{
    // The derived part of the list is already gone at this point, so these removals reach this
    // class's empty Notify and not an override.
    Clear();
}

void TRorazodCustomList::Clear()
{
    // The items are swapped out first, so the list is already empty for any code that Notify or a
    // destructor runs. All notices go out before the first delete, while every object still
    // exists.
    std::vector<TRorazodObject*> items;
    items.swap(items_);
    for (TRorazodObject* o : items)
        Notify(o, false);
    if (owns_)
        for (TRorazodObject* o : items)
            delete o;
}

TRorazodObject* TRorazodCustomList::GetItem(int i) const
{
    return i >= 0 && i < Count() ? items_[size_t(i)] : nullptr;
}

void TRorazodCustomList::PutItem(int i, TRorazodObject* obj)
{
    // Putting an object where it already stands must do nothing: an owning list would otherwise
    // delete the very object it is storing.
    if (i < 0 || i >= Count() || items_[size_t(i)] == obj)
        return;
    TRorazodObject* old = items_[size_t(i)];
    items_[size_t(i)] = obj;
    if (owns_)
        delete old;
    if (obj)
        Notify(obj, true);
}

void TRorazodCustomList::AddObject(TRorazodObject* obj)
{
    if (!obj)
        return;
    items_.push_back(obj);
    Notify(obj, true);
}

void TRorazodCustomList::InsertObject(int index, TRorazodObject* obj)
{
    if (!obj)
        return;
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, obj);
    Notify(obj, true);
}

int TRorazodCustomList::IndexOf(const TRorazodObject* obj) const
{
    const auto it = std::find(items_.begin(), items_.end(), obj);
    return it == items_.end() ? -1 : int(it - items_.begin());
}

TRorazodObject* TRorazodCustomList::ExtractObject(TRorazodObject* obj)
{
    const int i = IndexOf(obj);
    if (i < 0)
        return nullptr;
    items_.erase(items_.begin() + i);
    // Sent after the erase, so Notify sees the list without the object.
    Notify(obj, false);
    return obj;
}

std::vector<TRorazodObject*> TRorazodCustomList::ExtractAll()
{
    std::vector<TRorazodObject*> items;
    items.swap(items_);
    for (TRorazodObject* o : items)
        Notify(o, false);
    return items;
}

void TRorazodCustomList::RemoveObject(TRorazodObject* obj)
{
    // An object that is not in this list is left alone, even when the list owns its objects.
    if (ExtractObject(obj) && owns_)
        delete obj;
}

TRorazodObjectList::TRorazodObjectList(TRorazodObjectList* parent, bool ownsObjects, TRorazodComp* group,
                                       CircuitContext* owner)
    : TRorazodCustomList(ownsObjects), Owner(owner), Group(group), Parent(parent)
{
}

CircuitContext* TRorazodObjectList::Context() const
{
    // The first link that is set decides: the circuit itself, then the enclosing list, then the
    // group. A Parent that yields null is not followed by a try through Group.
    if (Owner)
        return Owner;
    if (Parent)
        return Parent->Context();
    if (Group)
        return Group->Context();
    return nullptr;
}

void TRorazodObjectList::Notify(TRorazodObject* obj, bool added)
{
    // Removal leaves OwnerList as it is, so an extracted object still finds its former circuit. It
    // must join another list before the old one is freed, or the pointer dangles.
    if (added)
        obj->OwnerList = this;
}

QPoint TRorazodObjectList::GetCenter(bool allObjects) const
{
    bool any = false;
    Rect u;
    for (int i = 0; i < Count(); ++i) {
        const TRorazodObject* o = GetItem(i);
        // Unless all objects are wanted, only component classes count towards the centre.
        if (!allObjects && !IsComponentClass(o->Class()))
            continue;
        const Rect r = o->GetExtent();
        // The first extent is taken whole, because uniting it with the starting rectangle could
        // drag the centre towards the origin.
        u = any ? u.United(r) : r;
        any = true;
    }
    if (!any)
        return {0, 0};
    // Extents {0, 0, 10, 10} and {20, 0, 30, 10} unite to {0, 0, 30, 10}, whose centre is (15, 5).
    // Integer division drops any half.
    return {(u.Left + u.Right) / 2, (u.Top + u.Bottom) / 2};
}

void TRorazodObjectList::MoveAllBy(QPoint delta)
{
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->MoveBy(delta, false);
}

} // namespace rz
