/*
 * Finds what a project loses when it is saved in some form and read back, and words each loss for
 * a notice. CompareKeptObjects flattens both object lists, pairs the objects by class and place,
 * and hands each pair to a comparison for components or for other objects. These compare named
 * settings first and then raw record bytes, to catch what no setting names. Results collect in
 * TFormLosses, which keeps plain pointers to the saved objects, so those must live as long as
 * Lines is still to be called.
 */
#include "model/FormLosses.h"

#include "model/Components.h"
#include "model/Connections.h"
#include "model/Groups.h"
#include "model/ObjectKinds.h"
#include "model/ObjectStream.h"
#include "model/Plot.h"
#include "model/Traversal.h"
#include "model/decorations/File.h"
#include "model/decorations/Pict.h"
#include "model/decorations/Shape.h"
#include "model/decorations/Text.h"

#include <QBuffer>

#include <map>

namespace rz {

namespace {

QString pointText(QPoint p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()); }

// A value as a notice shows it: short, on one line.
QString shown(const QString& v)
{
    QString t = v;
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A text of 50 characters keeps its first 37 plus three dots, 40 in all; one of exactly 40
    // stays whole.
    if (t.size() > 40)
        t = t.left(37) + QStringLiteral("...");
    return t.isEmpty() ? QStringLiteral("empty") : t;
}

QString changed(const QString& what, const QString& before, const QString& after)
{
    // Passing the three texts in one arg call replaces all markers in a single pass, so a value
    // that itself contains %3 is shown unchanged.
    return QStringLiteral("%1 (%2 becomes %3)").arg(what, shown(before), shown(after));
}

// The class name without the program's prefix: "XFMR", "Probe".
QString className(ObjClass c)
{
    QString n = ObjClassName(c);
    if (n.startsWith(QLatin1String("TRorazod")))
        n.remove(0, 8);
    return n;
}

// The bytes `write` puts on a stream.
template <class Write>
QByteArray written(Write write)
{
    QByteArray bytes;
    {
        // The inner block closes and destroys the buffer before the byte array it writes to is
        // returned.
        QBuffer s(&bytes);
        s.open(QIODevice::WriteOnly);
        write(s);
    }
    return bytes;
}

// What a class stores after the base record every object begins with.
std::map<ObjClass, TOwnLossNamer>& ownLossNamers()
{
    // Built on first use, so a class can register its namer even during static initialisation.
    static std::map<ObjClass, TOwnLossNamer> namers;
    return namers;
}

TOwnLossNamer ownLossNamer(ObjClass cls)
{
    // No registered namer gives null, and the caller then falls back to a general text.
    const auto it = ownLossNamers().find(cls);
    return it == ownLossNamers().end() ? nullptr : it->second;
}

// Relies on SaveToStream beginning with exactly what WriteBaseRecord writes: if the whole is 70
// bytes and the base record 40, the last 30 are returned.
QByteArray classBytes(const TRorazodObject& obj)
{
    const QByteArray all = written([&](QBuffer& s) { obj.SaveToStream(s); });
    return all.mid(written([&](QBuffer& s) { WriteBaseRecord(s, obj); }).size());
}

// What a component's class appends to the component record.
QByteArray ownBytes(const TRorazodComp& c)
{
    // The same cut as in classBytes, but after the longer component record, whose fields
    // compareComponents checks by name.
    const QByteArray all = written([&](QBuffer& s) { c.SaveToStream(s); });
    return all.mid(written([&](QBuffer& s) { WriteCompRecord(s, c, c.Help); }).size());
}

// Bound to one saved object for the length of a comparison. Each method adds a loss only when the
// two sides differ, always with index 0, meaning the item is not a numbered one.
struct Compare {
    TFormLosses& out;
    const TRorazodObject* obj;
    void field(const char* item, const QString& what, const QString& a, const QString& b) const
    {
        if (a != b)
            out.Add(obj, QLatin1String(item), 0, changed(what, a, b));
    }
    // Small integers and switches widen to this overload, so a switch that is lost reads as 1
    // becomes 0.
    void field(const char* item, const QString& what, long long a, long long b) const
    {
        if (a != b)
            out.Add(obj, QLatin1String(item), 0, changed(what, QString::number(a), QString::number(b)));
    }
    // A value the notice must not show.
    void secret(const char* item, const QString& what, bool same) const
    {
        if (!same)
            out.Add(obj, QLatin1String(item), 0, what);
    }
};

// This text is also what compareComponents compares, so a node field missing from it would go
// unnoticed there. Optional parts appear only when they depart from the usual state: an enabled,
// ungrounded node without phase index or order ends after its phase count.
QString nodeText(const TNode& n)
{
    return QStringLiteral("%1%2 at %3, label %4, %5 phase(s)%6%7%8%9%10%11")
        .arg(n.DeckName, n.UserNamed ? QStringLiteral(" (named)") : QString(), pointText(n.Position),
             pointText(n.LabelPos))
        .arg(n.NumPhases)
        .arg(n.PhaseIndex ? QStringLiteral(", phase %1").arg(n.PhaseIndex) : QString())
        .arg(n.PhaseOrder ? QStringLiteral(", order %1").arg(n.PhaseOrder) : QString())
        .arg(n.Ground ? QStringLiteral(", grounded") : QString())
        .arg(n.Enabled ? QString() : QStringLiteral(", disabled"))
        .arg(n.ShortCir ? QStringLiteral(", short-circuited") : QString())
        .arg(n.NameOut ? QStringLiteral(", name shown") : QString());
}

QString nonlinText(const TRorazodComp& c)
{
    // Values left behind in a component whose characteristic is switched off are not compared.
    if (!c.Nonlinear)
        return QStringLiteral("none");
    QStringList v;
    for (int k = 0; k < c.Nonlin.Count(); ++k)
        v << c.Nonlin.Values[size_t(k)].Text;
    return QStringLiteral("kind %1, flag %2%3: %4")
        .arg(c.Nonlin.Kind)
        .arg(c.Nonlin.Flag)
        .arg(c.Nonlin.Include ? QStringLiteral(", included") : QString())
        .arg(v.join(QLatin1Char(' ')));
}

// The fields every object has. A caption's place and angle show only with
// a caption.
void compareBase(const TRorazodObject& a, const TRorazodObject& b, TFormLosses& out)
{
    const Compare f{out, &a};
    f.field("Hidden", QStringLiteral("hide switch"), a.Hidden.get().Text, b.Hidden.get().Text);
    f.field("Caption", QStringLiteral("caption"), a.Caption, b.Caption);
    // Only the saved caption decides; one that appears on the other side alone has been recorded
    // by the line above.
    if (a.Caption.isEmpty())
        return;
    f.field("CapPos", QStringLiteral("caption position"), pointText(a.CapPos), pointText(b.CapPos));
    f.field("CapAngl", QStringLiteral("caption angle"), a.CapAngl, b.CapAngl);
}

// Here a is the saved component and b the one read back. Losses are recorded against a, because
// callers look them up by the saved object.
void compareComponents(const TRorazodComp& a, const TRorazodComp& b, TFormLosses& out)
{
    const Compare f{out, &a};
    compareBase(a, b, out);
    // Bare names are compared, so a different folder, extension or letter case is not a loss.
    f.field("Support", QStringLiteral("support file"), TRorazodComp::BareSupportName(a.SupportName),
            TRorazodComp::BareSupportName(b.SupportName));
    f.field("Kind", QStringLiteral("component kind"), a.Kind, b.Kind);
    f.field("Id", QStringLiteral("Id"), a.Id, b.Id);
    f.field("Angle", QStringLiteral("rotation"), a.Angle, b.Angle);
    f.field("FlipLR", QStringLiteral("flip"), a.FlipLR, b.FlipLR);
    f.field("Order", QStringLiteral("order number"), a.Order, b.Order);
    f.field("Output", QStringLiteral("output request"), a.Output, b.Output);
    f.field("HighRes", QStringLiteral("high precision"), a.HighRes, b.HighRes);
    f.field("Protected", QStringLiteral("protection"), a.Protected, b.Protected);
    f.field("Phases", QStringLiteral("phase count"), a.NumPhases, b.NumPhases);
    f.field("AuxNumber", QStringLiteral("number"), a.AuxNumber, b.AuxNumber);
    f.field("Comment", QStringLiteral("comment"), a.Comment, b.Comment);
    f.field("Help", QStringLiteral("help text"), a.Help, b.Help);
    // Only the fact of a change is passed on; the contents of these fields never reach the notice.
    f.secret("DataString", QStringLiteral("its data text"), a.DataString.get() == b.DataString.get());
    f.secret("Password", QStringLiteral("its password"), a.Password.get() == b.Password.get());
    bool sameStat = a.StatTabCount() == b.StatTabCount();
    // The loop runs only while the counts agree, so no entry beyond the end of b is asked for.
    for (int i = 0; sameStat && i < a.StatTabCount(); ++i)
        sameStat = a.GetStatTab(i) == b.GetStatTab(i);
    f.secret("StatTab", QStringLiteral("its statistics entries"), sameStat);
    f.field("Nonlin", QStringLiteral("characteristic"), nonlinText(a), nonlinText(b));
    f.field("DataCount", QStringLiteral("number of data values"), a.DataCount(), b.DataCount());
    // An item without a name (a machine's mass records) is told by its number.
    const auto itemName = [](const TRorazodComp& c, int n) {
        const QString name = c.GetData(n)->Name;
        return name.trimmed().isEmpty() ? QStringLiteral("number %1").arg(n) : name;
    };
    // Numbers run from 1 over the saved values. Values that only b has show up through the count
    // above.
    for (int n = 1; n <= a.DataCount(); ++n) {
        const QString name = itemName(a, n);
        const QString before = a.GetDataText(n);
        // Must leave the loop body here: the lines below read item n of b, which does not exist.
        if (n > b.DataCount()) {
            out.Add(&a, QStringLiteral("Data"), n,
                    QStringLiteral("data value %1 (%2, not kept)").arg(name, shown(before)));
            continue;
        }
        const QString after = b.GetDataText(n);
        const QString otherName = itemName(b, n);
        // A different name at the same number means the value now belongs to another item, so both
        // names are shown: R with 5 against L with 7 reads "data value R (5 becomes L = 7)".
        if (name != otherName)
            out.Add(&a, QStringLiteral("Data"), n,
                    QStringLiteral("data value %1 (%2 becomes %3 = %4)").arg(name, shown(before), otherName, shown(after)));
        else if (before != after)
            out.Add(&a, QStringLiteral("Data"), n, changed(QStringLiteral("data value ") + name, before, after));
        // A unit a probe or a meter shows beside its value is part of what
        // the user set.
        const QString unit = a.GetData(n)->Unit, otherUnit = b.GetData(n)->Unit;
        if (unit != otherUnit)
            out.Add(&a, QStringLiteral("Unit"), n,
                    QStringLiteral("the unit of data value %1 (%2 becomes %3)").arg(name, shown(unit), shown(otherUnit)));
    }
    f.field("Icon", QStringLiteral("icon (the library's or its own)"),
            a.Standard ? QStringLiteral("the library's") : QStringLiteral("its own"),
            b.Standard ? QStringLiteral("the library's") : QStringLiteral("its own"));
    f.field("NodeCount", QStringLiteral("number of nodes"), a.NodeCount(), b.NodeCount());
    for (int n = 1; n <= a.NodeCount(); ++n) {
        const QString before = nodeText(*a.GetNode(n));
        // "not kept" can never equal a node text, so each missing node is recorded.
        const QString after = n <= b.NodeCount() ? nodeText(*b.GetNode(n)) : QStringLiteral("not kept");
        if (before != after)
            out.Add(&a, QStringLiteral("Node"), n,
                    QStringLiteral("node %1 (%2 becomes %3)").arg(n).arg(before, after));
    }
    // A group is judged by its page texts alone and its record bytes are not compared. If b is no
    // group, h is null and the loss is recorded.
    if (const auto* g = dynamic_cast<const TRorazodGroup*>(&a)) {
        const auto* h = dynamic_cast<const TRorazodGroup*>(&b);
        f.secret("Own", QStringLiteral("its page texts"), h && g->PageText == h->PageText);
    } else if (a.Class() != b.Class() || ownBytes(a) != ownBytes(b)) {
        const TOwnLossNamer namer = ownLossNamer(a.Class());
        // A namer may return an empty text; the general wording then stands in, such as "its own
        // XFMR settings".
        const QString named = namer ? namer(a, b) : QString();
        out.Add(&a, QStringLiteral("Own"), 0,
                named.isEmpty() ? QStringLiteral("its own %1 settings").arg(className(a.Class())) : named);
    }
}

void compareOthers(const TRorazodObject& a, const TRorazodObject& b, TFormLosses& out)
{
    const Compare f{out, &a};
    // The casts to the type of a further down are valid only for equal classes, so a change of
    // class ends the comparison with this one entry.
    if (a.Class() != b.Class()) {
        out.Add(&a, QStringLiteral("Class"), 0,
                QStringLiteral("kept as a %1").arg(className(b.Class()).toLower()));
        return;
    }
    compareBase(a, b, out);
    // Counted after the base fields, so a changed caption alone does not suppress the byte
    // comparison at the end.
    const size_t before = out.Items().size();
    if (const auto* t = dynamic_cast<const TRorazodText*>(&a)) {
        const auto& u = static_cast<const TRorazodText&>(b);
        f.field("Text", QStringLiteral("text"), t->Text, u.Text);
        f.field("Font", QStringLiteral("font"), t->TextFont.Name, u.TextFont.Name);
        f.field("FontSize", QStringLiteral("font size"), t->TextFont.Size, u.TextFont.Size);
        f.field("FontStyle", QStringLiteral("font style"), t->TextFont.Style, u.TextFont.Style);
        f.field("FontColor", QStringLiteral("colour"), t->TextFont.Color, u.TextFont.Color);
        f.field("Orientation", QStringLiteral("angle"), t->TextFont.Orientation, u.TextFont.Orientation);
        f.field("BckCol", QStringLiteral("background colour"), t->BckCol, u.BckCol);
        f.field("FrmCol", QStringLiteral("frame colour"), t->FrmCol, u.FrmCol);
        f.field("PL4Comment", QStringLiteral("plot-file comment switch"), t->PL4Comment, u.PL4Comment);
    }
    if (const auto* c = dynamic_cast<const TRorazodConn*>(&a)) {
        const auto& d = static_cast<const TRorazodConn&>(b);
        // The end points need no check because pairing has already used them. kV has no entry of
        // its own: a change in it alone comes out through the byte comparison.
        f.field("Phases", QStringLiteral("phases"), c->NumPhases, d.NumPhases);
        f.field("PhaseOffs", QStringLiteral("first phase"), c->PhaseOffs, d.PhaseOffs);
        f.field("Color", QStringLiteral("colour"), c->Color, d.Color);
        f.field("ShowLabel", QStringLiteral("label switch"), c->ShowLabel, d.ShowLabel);
        // Packs both switches into one number: 0 none, 1 end 2 only, 2 end 1 only, 3 both.
        f.field("Dots", QStringLiteral("end dots"), c->End1Dot * 2 + c->End2Dot, d.End1Dot * 2 + d.End2Dot);
    }
    // Whatever else the record holds, where no setting named it.
    if (out.Items().size() == before && classBytes(a) != classBytes(b))
        out.Add(&a, QStringLiteral("Own"), 0, QStringLiteral("its drawing settings"));
}

// An object is listed before its members, and members follow at any depth. Only component classes
// enter comps, which the casts to TRorazodComp in CompareKeptObjects depend on.
void gather(const TRorazodCustomList& list, std::vector<const TRorazodObject*>& comps,
            std::vector<const TRorazodObject*>& others)
{
    for (int i = 0; i < list.Count(); ++i) {
        const TRorazodObject* o = list.GetItem(i);
        if (IsComponentClass(o->Class()))
            comps.push_back(o);
        else
            others.push_back(o);
        // The cast is there because MemberListOf takes a non-const pointer; the members are only
        // read.
        if (const TRorazodObjectList* m = MemberListOf(const_cast<TRorazodObject*>(o)))
            gather(*m, comps, others);
    }
}

// Where an object stands, for finding it again among the objects read back.
std::pair<int, int> placeOf(const TRorazodObject& o)
{
    QPoint p;
    if (const auto* c = dynamic_cast<const TRorazodComp*>(&o))
        p = c->Pos;
    else if (const auto* w = dynamic_cast<const TRorazodConn*>(&o))
        p = w->End1 * 3 + w->End2;
    else if (const auto* s = dynamic_cast<const TRorazodShape*>(&o))
        p = s->Points.empty() ? QPoint() : s->Points.front();
    else if (const auto* pl = dynamic_cast<const TRorazodPlot*>(&o))
        p = QPoint(pl->Left, pl->Top);
    else
        p = o.GetPosition();
    return {p.x(), p.y()};
}

// The classes an object may come back as: an attached file becomes a
// picture in a form that holds no files.
bool mayBecome(ObjClass from, ObjClass to)
{
    // A component may return as any component class, so that it is compared field by field and the
    // change of class reported, instead of counting as lost.
    if (IsComponentClass(from))
        return IsComponentClass(to);
    if (from == ObjClass::File)
        return to == ObjClass::File || to == ObjClass::Pict;
    return from == to;
}

} // namespace

// A null object stands for the project as a whole. The index is the 1-based number of a data value
// or node, and 0 otherwise.
void TFormLosses::Add(const TRorazodObject* obj, const QString& item, int index, const QString& text)
{
    items_.push_back({obj, item, index, text});
}

bool TFormLosses::Names(const TRorazodObject* obj, const QString& item, int index) const
{
    // An "Object" entry means the object itself is gone, so it answers for every item and index: a
    // lost component also counts as having lost its data value 3.
    for (const TFormLoss& l : items_)
        if (l.Object == obj && (l.Item == item || l.Item == QLatin1String("Object")) &&
            (l.Index == index || l.Item == QLatin1String("Object")))
            return true;
    return false;
}

bool TFormLosses::NamesObject(const TRorazodObject* obj) const
{
    for (const TFormLoss& l : items_)
        if (l.Object == obj)
            return true;
    return false;
}

QStringList TFormLosses::Lines() const
{
    QStringList lines;
    // The map sorts by address, which says nothing about the order of the losses, so the objects
    // are also listed by first appearance.
    std::vector<const TRorazodObject*> order;
    std::map<const TRorazodObject*, QStringList> texts;
    for (const TFormLoss& l : items_) {
        if (!texts.count(l.Object))
            order.push_back(l.Object);
        texts[l.Object] << l.Text;
    }
    // Moves the project's own line to the front; being stable, it leaves the other objects in
    // their order.
    std::stable_partition(order.begin(), order.end(), [](const TRorazodObject* o) { return o == nullptr; });
    for (const TRorazodObject* o : order)
        lines << (o ? DescribeObject(*o) : QStringLiteral("The project")) + QStringLiteral(": ") +
                     texts[o].join(QStringLiteral("; "));
    return lines;
}

QString DescribeObject(const TRorazodObject& obj)
{
    // The caption carries its own leading space and quotes, so an object without one leaves no gap
    // in the text.
    const QString caption = obj.Caption.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(shown(obj.Caption));
    if (const auto* c = dynamic_cast<const TRorazodComp*>(&obj))
        return TRorazodComp::BareSupportName(c->SupportName) + caption + QStringLiteral(" at ") + pointText(c->Pos);
    if (const auto* w = dynamic_cast<const TRorazodConn*>(&obj))
        return QStringLiteral("Connection%1 from %2 to %3").arg(caption, pointText(w->End1), pointText(w->End2));
    if (const auto* t = dynamic_cast<const TRorazodText*>(&obj))
        return QStringLiteral("Text \"%1\" at %2").arg(shown(t->Text), pointText(t->Position));
    if (const auto* f = dynamic_cast<const TRorazodFile*>(&obj))
        return QStringLiteral("Attached file %1 at %2").arg(f->FileName, pointText(f->Position));
    if (dynamic_cast<const TRorazodPict*>(&obj))
        return QStringLiteral("Picture%1 at %2").arg(caption, pointText(obj.GetPosition()));
    if (const auto* s = dynamic_cast<const TRorazodShape*>(&obj))
        return QStringLiteral("Shape%1 at %2").arg(caption, pointText(s->Points.empty() ? QPoint() : s->Points.front()));
    if (const auto* p = dynamic_cast<const TRorazodPlot*>(&obj))
        return QStringLiteral("Plot%1 at %2").arg(caption, pointText(QPoint(p->Left, p->Top)));
    return QStringLiteral("Object of type code %1%2").arg(obj.TypeCode).arg(caption);
}

// The comparison runs one way: objects found only in back are not reported. An object that changed
// its place finds no partner and counts as not kept.
void CompareKeptObjects(const TRorazodCustomList& saved, const TRorazodCustomList& back, bool withComponents,
                        TFormLosses& out)
{
    std::vector<const TRorazodObject*> savedComps, savedOthers, backComps, backOthers;
    gather(saved, savedComps, savedOthers);
    gather(back, backComps, backOthers);
    // Each saved object is found again in the order of the objects read
    // back, at its own place; what a form left out finds nothing there.
    const auto match = [&out](const std::vector<const TRorazodObject*>& from,
                              const std::vector<const TRorazodObject*>& to, auto&& compare) {
        // Marks partners already taken, so two saved objects at one place cannot both claim the
        // same object.
        std::vector<bool> used(to.size(), false);
        size_t cursor = 0;
        for (const TRorazodObject* a : from) {
            const auto place = placeOf(*a);
            const TRorazodObject* found = nullptr;
            for (size_t k = 0; k < to.size() && !found; ++k) {
                // The search starts behind the last match and wraps round: with three objects and
                // the cursor at 2 it tries 2, 0, 1. Objects stacked at one place are thus paired
                // in order. With an empty list the loop never runs, so there is no division by
                // zero.
                const size_t j = (cursor + k) % to.size();
                if (!used[j] && mayBecome(a->Class(), to[j]->Class()) && placeOf(*to[j]) == place) {
                    used[j] = true;
                    found = to[j];
                    cursor = j + 1;
                }
            }
            if (found)
                compare(*a, *found);
            else
                out.Add(a, QStringLiteral("Object"), 0, QStringLiteral("not kept"));
        }
    };
    // Without this switch components are left out entirely and not even reported as missing.
    if (withComponents)
        match(savedComps, backComps, [&out](const TRorazodObject& a, const TRorazodObject& b) {
            compareComponents(static_cast<const TRorazodComp&>(a), static_cast<const TRorazodComp&>(b), out);
        });
    match(savedOthers, backOthers,
          [&out](const TRorazodObject& a, const TRorazodObject& b) { compareOthers(a, b, out); });
}

// Registering a class again replaces its earlier namer.
void SetOwnLossNamer(ObjClass cls, TOwnLossNamer namer) { ownLossNamers()[cls] = namer; }

} // namespace rz
