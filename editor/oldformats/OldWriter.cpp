// The writer of the version-5 project stream.
#include "editor/oldformats/OldWriter.h"

#include "model/ComponentKind.h"
#include "model/Connections.h"
#include "model/Groups.h"
#include "model/ObjectKinds.h"
#include "model/Traversal.h"
#include "model/V50Record.h"
#include "model/Variables.h"
#include "model/components/Line3.h"
#include "model/components/Model.h"
#include "model/components/Probe.h"
#include "model/components/SM.h"
#include "model/components/USP.h"
#include "model/decorations/Pict.h"
#include "model/decorations/Shape.h"
#include "model/decorations/Text.h"
#include "services/IconPalette.h"
#include "services/MsgBoxes.h"
#include "services/UiServices.h"

#include <QIODevice>

#include <cstring>
#include <map>

namespace rz {

namespace {

void put8(QByteArray& b, int off, uint8_t v) { b[off] = char(v); }
void put16(QByteArray& b, int off, uint16_t v)
{
    put8(b, off, uint8_t(v));
    put8(b, off + 1, uint8_t(v >> 8));
}
void put32(QByteArray& b, int off, uint32_t v)
{
    put16(b, off, uint16_t(v));
    put16(b, off + 2, uint16_t(v >> 16));
}
void putF64(QByteArray& b, int off, double x) { std::memcpy(b.data() + off, &x, 8); }
void putPoint(QByteArray& b, int off, QPoint p)
{
    put32(b, off, uint32_t(p.x()));
    put32(b, off + 4, uint32_t(p.y()));
}
// string[width]: a length byte, the 8-bit text, zeros after it.
void putStr(QByteArray& b, int off, const QString& text, int width)
{
    const QByteArray t = OldToCp1252(text).left(width);
    put8(b, off, uint8_t(t.size()));
    std::memcpy(b.data() + off + 1, t.constData(), size_t(t.size()));
}
void appendText(QByteArray& out, const QByteArray& text)
{
    QByteArray n(4, '\0');
    put32(n, 0, uint32_t(text.size()));
    out += n + text;
}

constexpr const char* kFonts[9] = {"Arial",         "Arial",   "System",          "MS Sans Serif", "Arial Narrow",
                                   "Comic Sans MS", "Courier", "Times New Roman", "Symbol"};

uint8_t FontIndex(const QString& name)
{
    for (int i = 0; i < 9; ++i)
        if (name == QLatin1String(kFonts[i]))
            return uint8_t(i);
    return 1;
}

// Components whose data this layout cannot hold: line/cable components of a
// program that has not made their class known, and protected components,
// whose password and model text the layout keeps in clear (the programs
// that read it know no scrambling).
void RefuseUnwritable(const TRorazodCustomList& list)
{
    if (const auto prot = ProtectedComponents(list, true); !prot.empty())
        throw EModelError(QStringLiteral("The version 5 form would keep the password and model text of protected "
                                         "components in clear: %1 cannot be written in it; save the project in the "
                                         "compressed form (.qcp)")
                              .arg(ComponentNamesText(prot)));
    TCompScan scan(list);
    while (const TRorazodComp* c = scan.Next())
        if (IsLineCableKind(c->Kind) && !dynamic_cast<const TV50RecordData*>(c))
            throw EModelError(QStringLiteral("A component of kind ") + ComponentKindName(c->Kind) +
                              QStringLiteral(" cannot be saved in the version 5 form."));
}

// A characteristic value as a plain number (0 for a name or an expression).
double V50PlainValue(const TValue& v)
{
    bool ok = false;
    const double x = v.Text.toDouble(&ok);
    return v.Kind == TValue::vkNumber && ok ? x : 0.0;
}

// The fixed data records of a probe: monitored phases, then the
// steady-state settings and values from record 27 on.
void V50ProbeRecords(const TRorazodProbe& p, ObjectRecV50& r)
{
    const int kind = p.Kind;
    r.NumData = kind == ckProbeI ? 33 : kind == ckProbeV ? 31 : kind == ckProbeD ? 27 : 26;
    r.NumPhases = uint8_t(std::clamp(p.PhaseCount(), 0, 255));
    for (int i = 1; i <= std::min(p.PhaseCount(), 26); ++i)
        r.Data[size_t(i - 1)].Value.Float = p.GetMonitor(i) ? 1.0 : 0.0;
    if (kind == ckProbeI || kind == ckProbeV || kind == ckProbeD)
        r.Data[26].Value.Float = p.CaptureSteadyState ? 1.0 : 0.0;
    if (kind != ckProbeI && kind != ckProbeV)
        return;
    r.Data[27].Value.Float = p.OnScreen != 0 ? 1.0 + p.ScreenFormat : 0.0;
    r.Data[28].Value.Float = p.DataCount() >= 1 ? p.GetDataValue(1) : 1.0;
    r.Data[29].Value.Float = p.GetMagnitude(1);
    r.Data[30].Value.Float = p.GetAngle(1);
    if (kind == ckProbeI) {
        r.Data[31].Value.Float = p.GetActivePower(1);
        r.Data[32].Value.Float = p.GetReactivePower(1);
    }
}

// A picture, or an attached file (its icon), as a kind-50 record whose
// vector icon frames the picture.
QByteArray V50PictureRecord(const TRorazodPict& p, int depth)
{
    ObjectRecV50 r;
    r.Kind = ckPicture;
    r.VectorIcon = 1;
    r.ScaleIconX = r.ScaleIconY = 0;
    const int w = p.Width;
    const QSize g = p.GraphicSize();
    const int h = g.width() > 0 ? int(std::lround(double(g.height()) / g.width() * w)) : w;
    TRorazodIcon frame(true);
    frame.SetVectorMode(true);
    frame.BRect.Left = -(w / 2);
    frame.BRect.Right = w / 2;
    frame.BRect.Top = -(h / 2);
    frame.BRect.Bottom = h / 2;
    frame.ToIconRecord(r.Icon);
    r.Depth = uint16_t(depth);
    r.Pos = p.Position;
    r.PictWidth = p.Width;
    r.PictRotate = p.PictFlag;
    r.PictTransp = p.Transparent;
    r.PictType = p.PictKind;
    if (p.Picture && p.Picture->hasGraphic())
        r.Picture = p.Picture->data;
    return ObjectRecV50Bytes(r);
}

struct WriteState {
    UiServices& ui;
    std::map<const TRorazodComp*, int> running;
    int groups = 0;
    int objects = 0, conns = 0, texts = 0;
};

void WriteObjects(WriteState& st, const TRorazodCustomList& list, int depth, QByteArray& out)
{
    for (int i = 0; i < list.Count(); ++i) {
        const auto* comp = dynamic_cast<const TRorazodComp*>(list.GetItem(i));
        if (const auto* pict = dynamic_cast<const TRorazodPict*>(list.GetItem(i))) {
            out += V50PictureRecord(*pict, depth);
            ++st.objects;
            continue;
        }
        if (!comp)
            continue;
        ObjectRecV50 r;
        ComponentToObjectV50(st.ui, *comp, r);
        r.Depth = uint16_t(depth);
        r.StoreIndex = st.running[comp];
        const auto* g = dynamic_cast<const TRorazodGroup*>(comp);
        int number = 0;
        if (g) {
            number = ++st.groups;
            r.GrpIndex = uint16_t(number);
            // Each group value and node names the first member bound to it.
            for (int s = 1; s <= std::min(g->DataCount(), kV50MaxData); ++s)
                for (int m = 0; m < g->MemberCount(); ++m) {
                    const auto* mc = dynamic_cast<const TRorazodComp*>(g->GetMember(m));
                    int found = 0;
                    for (int k = 1; mc && k <= mc->DataCount() && !found; ++k)
                        if (mc->GetData(k)->Inherited == s)
                            found = k;
                    if (found) {
                        r.Data[size_t(s - 1)].RefObj = st.running[mc];
                        r.Data[size_t(s - 1)].RefData = uint16_t(found);
                        break;
                    }
                }
            for (int s = 1; s <= std::min(g->NodeCount(), kV50MaxNodes); ++s)
                for (int m = 0; m < g->MemberCount(); ++m) {
                    const auto* mc = dynamic_cast<const TRorazodComp*>(g->GetMember(m));
                    int found = 0;
                    for (int k = 1; mc && k <= mc->NodeCount() && !found; ++k)
                        if (mc->GetNode(k)->Inherited == s)
                            found = k;
                    if (found) {
                        r.Node[size_t(s - 1)].RefObj = st.running[mc];
                        r.Node[size_t(s - 1)].RefNode = uint16_t(found);
                        break;
                    }
                }
            int n = 0;
            for (int m = 0; m < g->MemberCount() && n < 3; ++m)
                if (const auto* mc = dynamic_cast<const TRorazodComp*>(g->GetMember(m)); mc && mc->Nonlin.Inherited)
                    r.NonlinIdx[size_t(++n)] = uint16_t(st.running[mc]);
            r.NonlinIdx[0] = uint16_t(n);
        }
        out += ObjectRecV50Bytes(r);
        ++st.objects;
        if (g)
            WriteObjects(st, g->Members, number, out);
    }
}

void WriteConnections(WriteState& st, const TRorazodCustomList& list, int depth, int& groupNo, QByteArray& out)
{
    for (int i = 0; i < list.Count(); ++i) {
        const TRorazodObject* o = list.GetItem(i);
        QByteArray c(55, '\0');
        if (const auto* w = dynamic_cast<const TRorazodConn*>(o)) {
            put8(c, 0, kConnRecordMark);
            put8(c, 1, w->IsHidden() ? 0x08 : 0);
            put8(c, 2, w->NumPhases);
            put8(c, 3, w->PhaseOffs);
            putPoint(c, 4, w->End1);
            putPoint(c, 12, w->End2);
            put16(c, 20, uint16_t(depth));
            put8(c, 22, ColorToIconIndex(w->Color));
            putStr(c, 23, w->Caption, 12);
            put8(c, 44, w->ShowLabel);
            put8(c, 45, w->End1Dot);
            put8(c, 46, w->End2Dot);
        } else if (const auto* sh = dynamic_cast<const TRorazodShape*>(o)) {
            static constexpr uint8_t codes[5] = {239, 234, 240, 241, 242};
            put8(c, 0, codes[sh->ShapeKind <= 4 ? sh->ShapeKind : 0]);
            putPoint(c, 4, sh->PointCount() > 0 ? sh->Points[0] : QPoint());
            putPoint(c, 12, sh->PointCount() > 1 ? sh->Points[1] : QPoint());
            put16(c, 20, uint16_t(depth));
            // The palette index at byte 22 is what the reader takes.
            put8(c, 22, ColorToIconIndex(sh->PenColor));
            const uint8_t styles[7] = {sh->PenStyle,    sh->BrushStyle, sh->Transparency, sh->ArrowStyle1,
                                       sh->ArrowStyle2, sh->ArrowSize1, sh->ArrowSize2};
            std::memcpy(c.data() + 34, styles, 7);
            put8(c, 41, 1);
        } else {
            if (const auto* g = dynamic_cast<const TRorazodGroup*>(o)) {
                const int number = ++groupNo;
                WriteConnections(st, g->Members, number, groupNo, out);
            }
            continue;
        }
        out += c;
        ++st.conns;
    }
}

} // namespace

QByteArray ProjectHeaderToV50(const TProjectHeader& h)
{
    QByteArray b(kV50HeaderSize, '\0');
    std::memcpy(b.data(), "ZEBP", 4);
    put16(b, 4, 1280);
    put8(b, 291, h.AutoPath);
    putF64(b, 292, h.Tmax);
    putF64(b, 300, h.DeltaT);
    putF64(b, 308, h.Xopt);
    putF64(b, 316, h.Copt);
    putF64(b, 324, h.SysFreq);
    put16(b, 332, h.IOut);
    put16(b, 334, h.IPlot);
    const int16_t six[7] = {h.IDouble, h.KssOut, h.MaxOut, h.IPun, h.MemSave, h.ICat, h.Nenerg};
    for (int i = 0; i < 7; ++i)
        put16(b, 336 + 2 * i, uint16_t(six[i]));
    const int16_t seven[7] = {h.ISW, h.ITEST, h.IDIST, h.IMAX, h.IDICE, h.KSTOUT, h.NSEED};
    for (int i = 0; i < 7; ++i)
        put16(b, 350 + 2 * i, uint16_t(seven[i]));
    put8(b, 364, h.HighResolution);
    put8(b, 365, h.SortByCard);
    put8(b, 366, h.SortByGroup);
    put8(b, 367, h.SortByXpos);
    putF64(b, 368, h.Fmin);
    putF64(b, 376, h.Fmax);
    putF64(b, 384, h.Fdf);
    put16(b, 392, uint16_t(h.Fnpd));
    put8(b, 394, h.PowFreqOn);
    put8(b, 395, h.SimType);
    put8(b, 396, h.TACSHybrid);
    put8(b, 397, h.PL4Comments);
    for (int i = 0; i < 4; ++i) {
        put32(b, 398 + 4 * i, uint32_t(h.KCHG[size_t(i)]));
        put32(b, 414 + 4 * i, uint32_t(h.MULT[size_t(i)]));
    }
    const uint8_t flags[7] = {h.ExactPE, h.PrintWidthOn, h.PrintWidth, h.PrintSpacing, h.INITUM, h.INPU, h.ICOMP};
    std::memcpy(b.data() + 430, flags, 7);
    put8(b, 437, h.Reserved1);
    put8(b, 438, h.AutoError);
    put8(b, 439, h.AutoErrorCode);
    put8(b, 440, h.OutputCode);
    for (int i = 0; i < ScalingGroupCount; ++i)
        putF64(b, 444 + 8 * i, h.Scaling[size_t(i)]);
    put8(b, 2494, h.NNNOUT);
    put8(b, 2495, h.NPRINT);
    put16(b, 2496, h.NITERA);
    put16(b, 2498, h.NFLOUT);
    putF64(b, 2500, h.RALCHK);
    putF64(b, 2508, h.CFITEV);
    putF64(b, 2516, h.CFITEA);
    putF64(b, 2524, h.VSCALE);
    putF64(b, 2532, h.KTAPER);
    putF64(b, 2540, h.Epsiln);
    put8(b, 2548, h.UseParser);
    put8(b, 2549, h.IntegerDT);
    return b;
}

void ComponentToObjectV50(UiServices& ui, const TRorazodComp& comp, ObjectRecV50& r)
{
    r = ObjectRecV50{};
    r.Kind = comp.Kind;
    const bool ownHidden = comp.HiddenOwnValue();
    r.Status = uint8_t((comp.IsHidden() ? 0x08 : 0) | (ownHidden ? 0x10 : 0) |
                       (comp.IsProtected() ? 0x40 : 0) | (comp.Protected ? 0x80 : 0));
    const QString base = SupportStem(comp.SupportName).toUpper();
    r.SupName = comp.Standard ? SupportStem(comp.SupportName) + QStringLiteral(".SUP") : comp.SupportName.get();
    if (comp.Kind == ckLineRL || comp.Kind == ckLinePI || comp.Kind == ckLineZ)
        r.Kind = ckLine;
    if (base == QStringLiteral("DEVICE56"))
        r.Kind = ckTacs56;
    else if (base == QStringLiteral("TRANSF"))
        r.Kind = ckTacsTrans;
    else if (base == QStringLiteral("RLC_F"))
        r.Kind = ckRlcFreqDep;
    if (base == QStringLiteral("LINERL3S"))
        r.SupName = QStringLiteral("LINESY_3.SUP");
    else if (base == QStringLiteral("LINERL6N"))
        r.SupName = QStringLiteral("LINESY_6.SUP");
    const auto* own = dynamic_cast<const TV50RecordData*>(&comp);
    if (comp.Class() == ObjClass::Group)
        r.ObjectName = SupportStem(comp.SupportName);
    // A line/cable section's additional file carries its model name.
    else if (own && IsLineCableKind(comp.Kind))
        r.ObjectName = comp.Id;
    r.Pos = comp.Pos;
    r.Angle = int16_t(comp.Angle);
    r.Flip = comp.FlipLR;
    r.Order = int16_t(comp.Order);
    r.IdLabel = comp.Caption.get().left(12);
    r.LabelPos = comp.CapPos;
    r.Comment = comp.Comment.left(78);
    if (const auto* m = dynamic_cast<const TRorazodModel*>(&comp)) {
        r.UseAsStr = m->UseAs.text();
        r.Type94 = m->ModelVariant;
        r.ModelStr = comp.DataString;
    }
    if (const auto* u = dynamic_cast<const TRorazodUSP*>(&comp)) {
        r.UspParams = u->UspParams;
        r.Usp3ph5 = u->Usp3ph5;
    } else {
        r.UspParams = comp.Nonlinear && comp.Nonlin.Include ? 1 : 0;
    }
    r.HighPrEnable = comp.HighPrecision;
    r.HighPr = comp.HighRes;
    r.OutputEnable = comp.OutputEnable;
    r.OutputCode = comp.Output;
    r.OutputFlux = comp.Nonlinear ? comp.Nonlin.Flag : 0;
    if (base == QLatin1String("DREL_OUT")) {
        r.UseAsStr = QString::number(comp.AuxNumber);
        r.OutputFlux = comp.OutputEnable;
    }
    r.NonLinEnable = comp.Nonlinear;
    r.VectorIcon = comp.Image.Icon().IsVector;
    comp.Image.Icon().ToIconRecord(r.Icon);
    r.ScaleIconX = comp.Image.ScaleIconX;
    r.ScaleIconY = comp.Image.ScaleIconY;
    r.NumPhases = comp.NumPhases;
    r.NeedRecalc = comp.NeedsUpdate;
    r.MultiPhase = comp.MultiPhase;
    // The layout holds a password in clear; protected components are not
    // written in it, and what another one keeps of an earlier protection
    // protects nothing here.
    r.Password.clear();
    for (int i = 0; i < 32 && i < comp.StatTabCount(); ++i)
        r.StatTab[size_t(i)] = comp.GetStatTab(i);
    r.PictWidth = comp.Image.PictureWidth;
    r.PictRotate = comp.Image.PictureRotate;
    r.PictTransp = comp.Image.PictureTransparent;
    r.HelpStr = OldToCp1252(comp.Help);
    r.Template = own ? own->V50Template() : 0;
    r.SinglePhase = IsLineCableKind(comp.Kind) && comp.SinglePhaseIcon ? 1 : 0;
    r.DataStr = own ? own->V50DataText() : comp.DataString.get();
    if (comp.Image.Picture && comp.Image.Picture->hasGraphic()) {
        r.Picture = comp.Image.Picture->data;
        r.PictType = uint8_t(comp.Image.Picture->kind);
    }

    r.NumSupData = uint8_t(std::min(comp.DataCount(), 255));
    int numNode = comp.NodeCount();
    if (numNode > kV50MaxNodes) {
        ShowInformation(ui, QStringLiteral("Too many nodes ") + QString::number(numNode) +
                                QStringLiteral(". Will be truncated to 32"));
        numNode = kV50MaxNodes;
    }
    r.NumNode = uint8_t(numNode);
    std::vector<uint8_t> recordBytes;
    if (const auto* p = dynamic_cast<const TRorazodProbe*>(&comp)) {
        V50ProbeRecords(*p, r);
    } else if (own && own->V50RecordBytes(recordBytes)) {
        // One byte per data record, in the digit count, and no data values.
        int numData = int(recordBytes.size());
        if (numData > kV50MaxData) {
            ShowInformation(ui, QStringLiteral("Too many data ") + QString::number(numData) +
                                    QStringLiteral(". Will be truncated to 64"));
            numData = kV50MaxData;
        }
        r.NumData = uint8_t(numData);
        for (int i = 0; i < numData; ++i)
            r.Data[size_t(i)].DigLo = recordBytes[size_t(i)];
    } else {
        // The values in record order: the data items (nullptr for a plain
        // number that has no item), then what the class adds.
        std::vector<std::pair<const TData*, double>> values;
        const bool tswitch = base == QLatin1String("TSWITCH");
        const std::vector<double> extra = own ? own->V50ExtraData() : std::vector<double>{};
        if (tswitch) {
            r.NumSupData = 4;
            for (int i = 1; i <= std::min(3, comp.DataCount()); ++i)
                values.emplace_back(comp.GetData(i), 0.0);
            while (values.size() < 3)
                values.emplace_back(nullptr, 0.0);
            values.emplace_back(nullptr, comp.NumPhases == 3 ? 1.0 : 0.0);
            const double rec1 = comp.GetDataValue(4);
            const double rec2 = comp.GetDataValue(5);
            if (rec1 > 0 || rec2 > 0) {
                values.emplace_back(nullptr, rec1);
                values.emplace_back(nullptr, rec2);
                for (int k = 0; k < comp.Nonlin.Count(); ++k)
                    values.emplace_back(nullptr, V50PlainValue(comp.Nonlin.Values[size_t(k)]));
            }
        } else {
            for (int i = 1; i <= comp.DataCount(); ++i)
                values.emplace_back(comp.GetData(i), 0.0);
            for (double x : extra)
                values.emplace_back(nullptr, x);
            if (comp.Nonlinear)
                for (int k = 0; k < comp.Nonlin.Count(); ++k)
                    values.emplace_back(nullptr, V50PlainValue(comp.Nonlin.Values[size_t(k)]));
        }
        int numData = int(values.size());
        if (numData > kV50MaxData) {
            ShowInformation(ui, QStringLiteral("Too many data ") + QString::number(numData) +
                                    QStringLiteral(". Will be truncated to 64"));
            numData = kV50MaxData;
        }
        r.NumData = uint8_t(numData);
        for (int i = 1; i <= numData; ++i) {
            DataRecV50& d = r.Data[size_t(i - 1)];
            const TData* t = values[size_t(i - 1)].first;
            if (!t) {
                d.Value.Float = values[size_t(i - 1)].second;
                continue;
            }
            d.Value.Namable = t->Param;
            if (t->Value.Kind == TValue::vkVariable) {
                d.Value.HasName = 1;
                d.Value.Name = t->Value.Text.left(6);
            } else if (t->Value.Kind != TValue::vkExpression) {
                bool ok = false;
                const double x = t->Value.Text.toDouble(&ok);
                d.Value.Float = ok ? x : comp.GetDataValue(i);
            }
            d.DigLo = t->Digits;
            d.DigHi = t->DigitsHigh;
            d.Min = t->Min;
            d.Max = t->Max;
            d.Default = t->Value.Float;
            d.iName = t->Name;
            d.iUnit = t->Unit;
        }
        if (tswitch && numData >= 4) {
            r.Data[3].iName = QStringLiteral("3-phase");
            r.Data[3].iUnit = QStringLiteral("0/1");
        }
        // The shaft of the machine: its mass count and the outputs of the
        // first four masses as bits.
        if (const auto* sm = dynamic_cast<const TRorazodSM*>(&comp); sm && base == QLatin1String("SM") &&
                                                                     numData >= 40) {
            const int masses = std::min(sm->MassCount(), 4);
            int bits = 0;
            for (int m = 1; m <= masses; ++m) {
                const MassOutputType o = sm->GetMassOutput(m);
                bits |= (o.Angle ? 1 << (m - 1) : 0) | (o.Speed ? 1 << (m + 3) : 0) | (o.Torque ? 1 << (m + 7) : 0);
            }
            for (int i : {39, 40}) {
                ValueRecV50& v = r.Data[size_t(i - 1)].Value;
                v.HasName = 0;
                v.Name.clear();
                v.Float = i == 39 ? bits : masses;
            }
        }
    }
    for (int i = 1; i <= numNode; ++i) {
        const TNode* t = comp.GetNode(i);
        NodeRecV50& n = r.Node[size_t(i - 1)];
        n.Kind = t->Kind;
        n.Name = t->DeckName.trimmed().left(6);
        n.NamePos = t->LabelPos;
        n.RelX = int8_t(comp.FlipLR ? -t->Position.x() : t->Position.x());
        n.RelY = int8_t(t->Position.y());
        n.UserNamed = t->UserNamed;
        n.PhaseOffs = t->PhaseIndex;
        n.Tag = t->BorderPos;
        n.Ground = t->Ground;
        n.NameOut = t->NameOut;
        n.NumPhases = t->NumPhases;
        n.Enabled = t->Enabled;
        n.Internal = t->Internal;
        n.iName = t->Name;
        n.TranspABC = t->PhaseOrder;
        n.ShortCir = t->ShortCir;
    }
    if (const auto* l3 = dynamic_cast<const TRorazodLine3*>(&comp); l3 && numNode >= 2) {
        r.Node[0].Pos = l3->GetEndPoint(1);
        r.Node[1].Pos = l3->GetEndPoint(2);
    }
}

QByteArray ObjectRecV50Bytes(const ObjectRecV50& r)
{
    QByteArray b(2519, '\0');
    put8(b, 0, r.Kind);
    put8(b, 1, r.Status);
    putStr(b, 2, r.SupName, 255);
    putStr(b, 258, r.ObjectName, 255);
    putPoint(b, 514, r.Pos);
    put16(b, 522, uint16_t(r.Angle));
    put8(b, 524, r.Flip);
    put16(b, 525, uint16_t(r.Order));
    putStr(b, 527, r.IdLabel, 12);
    putPoint(b, 540, r.LabelPos);
    put8(b, 548, r.UspParams);
    put8(b, 549, r.Usp3ph5);
    putStr(b, 550, r.Comment, 78);
    putStr(b, 629, r.UseAsStr, 12);
    const uint8_t flags[7] = {r.HighPrEnable, r.HighPr,       r.OutputEnable, r.OutputCode,
                              r.OutputFlux,   r.NonLinEnable, r.VectorIcon};
    std::memcpy(b.data() + 642, flags, 7);
    std::memcpy(b.data() + 649, r.Icon.data(), kIconCells);
    const uint8_t counts[8] = {r.ScaleIconX, r.ScaleIconY, r.NumSupData, r.NumData,
                               r.NumNode,    r.NumPhases,  r.NeedRecalc, r.Type94};
    std::memcpy(b.data() + 2330, counts, 8);
    put16(b, 2338, r.GrpIndex);
    put16(b, 2340, r.Depth);
    put32(b, 2342, uint32_t(r.StoreIndex));
    for (int i = 0; i < 4; ++i)
        put16(b, 2346 + 2 * i, r.NonlinIdx[size_t(i)]);
    putStr(b, 2354, r.Password, 8);
    for (int i = 0; i < 32; ++i)
        std::memcpy(b.data() + 2363 + 4 * i, r.StatTab[size_t(i)].Bytes.data(), 4);
    put16(b, 2499, r.PictWidth);
    put8(b, 2501, r.PictRotate);
    put8(b, 2502, r.PictTransp);
    put8(b, 2503, r.PictType);
    put8(b, 2504, r.MultiPhase);
    put8(b, 2505, r.Template);
    put8(b, 2506, r.SinglePhase);
    for (int i = 0; i < r.NumData; ++i) {
        const DataRecV50& d = r.Data[size_t(i)];
        QByteArray x(76, '\0');
        put8(x, 0, d.Value.Namable);
        put8(x, 1, d.Value.HasName);
        if (d.Value.HasName == 1)
            putStr(x, 2, d.Value.Name, 6);
        else
            putF64(x, 2, d.Value.Float);
        put8(x, 10, d.DigLo);
        put8(x, 11, d.DigHi);
        put32(x, 12, uint32_t(d.RefObj));
        put16(x, 16, d.RefData);
        putF64(x, 18, d.Min);
        putF64(x, 26, d.Max);
        putF64(x, 34, d.Default);
        putStr(x, 42, d.iName, 12);
        putStr(x, 55, d.iUnit, 12);
        b += x;
    }
    for (int i = 0; i < r.NumNode; ++i) {
        const NodeRecV50& n = r.Node[size_t(i)];
        QByteArray x(63, '\0');
        put8(x, 0, n.Kind);
        putStr(x, 1, n.Name, 6);
        putPoint(x, 8, n.NamePos);
        putPoint(x, 16, n.Pos);
        put8(x, 24, uint8_t(n.RelX));
        put8(x, 25, uint8_t(n.RelY));
        const uint8_t f[6] = {n.UserNamed, n.PhaseOffs, n.Tag, n.Ground, n.NameOut, n.NumPhases};
        std::memcpy(x.data() + 26, f, 6);
        put8(x, 33, n.Enabled);
        put32(x, 34, uint32_t(n.RefObj));
        put16(x, 38, n.RefNode);
        put8(x, 40, n.Internal);
        putStr(x, 42, n.iName, 12);
        put8(x, 55, n.TranspABC);
        put8(x, 56, n.ShortCir);
        b += x;
    }
    appendText(b, r.HelpStr);
    appendText(b, r.DataStr);
    appendText(b, r.ModelStr);
    QByteArray size(8, '\0');
    put32(size, 0, uint32_t(r.Picture.size()));
    b += size + r.Picture;
    appendText(b, QByteArray());
    appendText(b, QByteArray());
    return b;
}

void WriteProjectStreamV5(UiServices& ui, const TProjectHeader& header, const TVariables& vars,
                          const TRorazodCustomList& objects, QPoint topLeft, QIODevice& s)
{
    RefuseUnwritable(objects);
    WriteState st{ui, {}, 0, 0, 0, 0};
    {
        TCompScan scan(objects);
        int n = 0;
        while (const TRorazodComp* c = scan.Next())
            st.running[c] = ++n;
    }
    QByteArray h = ProjectHeaderToV50(header);
    QByteArray objs, conns, texts, varRecs;
    WriteObjects(st, objects, 0, objs);
    int groupNo = 0;
    WriteConnections(st, objects, 0, groupNo, conns);
    for (int i = 0; i < objects.Count(); ++i)
        if (const auto* t = dynamic_cast<const TRorazodText*>(objects.GetItem(i))) {
            QByteArray x(34, '\0');
            putPoint(x, 0, t->Position);
            put8(x, 10, uint8_t(std::clamp(t->TextFont.Size, 0, 255)));
            put8(x, 11, t->GetFontStyleBits());
            put8(x, 12, FontIndex(t->TextFont.Name));
            put8(x, 13, ColorToIconIndex(t->TextFont.Color));
            put8(x, 14, 248);
            put8(x, 16, 248);
            texts += x;
            appendText(texts, OldToCp1252(t->Text));
            ++st.texts;
        }
    for (int i = 1; i <= vars.Count(); ++i) {
        QByteArray v(88, '\0');
        putStr(v, 0, vars.GetName(i), 6);
        putStr(v, 7, vars.GetExpression(i), 80);
        varRecs += v;
    }
    put32(h, 6, kV50HeaderSize);
    put32(h, 10, uint32_t(kV50HeaderSize + objs.size()));
    put32(h, 18, uint32_t(kV50HeaderSize + objs.size() + conns.size()));
    put32(h, 14, uint32_t(kV50HeaderSize + objs.size() + conns.size() + texts.size()));
    put32(h, 22, uint32_t(st.objects));
    put32(h, 26, uint32_t(st.conns));
    put32(h, 30, uint32_t(st.texts));
    put16(h, 34, uint16_t(vars.Count()));
    put16(h, 36, vars.IOPCVP);
    put16(h, 38, uint16_t(vars.NumSim()));
    // The Variables hold the switch the runs go by; the project header's
    // copy of it is not kept up to date.
    put8(h, 2548, vars.UseParser());
    putPoint(h, 40, topLeft);
    const QByteArray all = h + objs + conns + texts + varRecs;
    if (s.write(all) != all.size())
        throw EModelError(QStringLiteral("The stream could not be written."));
}

} // namespace rz
