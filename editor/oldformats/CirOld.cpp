// The reader of project streams of version 5.0 and older.
#include "editor/oldformats/CirOld.h"

#include "model/ComponentKind.h"
#include "model/Groups.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/V50Record.h"
#include "model/ComponentLibrary.h"
#include "model/components/Line3.h"
#include "model/components/Model.h"
#include "model/components/Probe.h"
#include "model/components/SM.h"
#include "model/components/USP.h"
#include "model/decorations/Pict.h"
#include "model/decorations/Shape.h"
#include "model/decorations/Text.h"
#include "model/Connections.h"
#include "services/IconPalette.h"
#include "services/MsgBoxes.h"
#include "services/ScriptedUiServices.h"
#include "services/StreamHelpers.h"
#include "services/UiServices.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace rz {

namespace {

// Marks a field that a layout does not hold. U32At and U16At turn it into 0; Epsiln, ICOMP and
// Reserved172 are tested by hand before they are read, and the other fields read directly have an
// offset in all four layouts.
constexpr int kOldNone = -1;

// One column of the header tables: offsets into the header of a layout.
struct HeaderLayout {
    // Bytes the whole header takes; a shorter stream is refused before any offset is used.
    int Size;
    int ObjPos, ConnPos, ModelTextPos, VarPos, TextPos, AddPos;
    int ObjCount, ConnCount, TextCount, ModelLen, Var768, Add768Size, AddCount;
    int VarCount, IOPCVP, NumSim, TopX, TopY, Comment;
    // Reals take 6 bytes (Real48) instead of 8, which also changes the distance between the
    // frequency fields that follow Fmin.
    bool Real6;
    int Timestep, Tmax, Xopt, Copt, SysFreq, Epsiln, IOut, IPlot, ISW, AutoPath, Force, Fmin, Fnpd, PowFreq, Kchg,
        ExactPE, ICOMP, Reserved172;
};

// One row for each result of LayoutOf, in that order. The values are matched to the fields by
// position alone, so a field added to HeaderLayout needs its value at the same place in all four
// rows.
constexpr HeaderLayout kLayouts[4] = {
    {947, 6, 10, 14, kOldNone, kOldNone, kOldNone, 18, 22, kOldNone, 26, kOldNone, kOldNone, kOldNone, kOldNone, kOldNone, kOldNone, 30, 34, 38,
     true, 288, 282, 294, 300, 306, kOldNone, 312, 314, 330, 281, 344, 604, 622, 624, 628, 660, kOldNone, kOldNone},
    {771, 6, 10, 14, 18, 22, 26, 30, 34, kOldNone, 38, 42, 50, kOldNone, kOldNone, kOldNone, kOldNone, 54, 58, 62,
     false, 314, 306, 322, 330, 338, kOldNone, 346, 348, 364, 305, 378, 638, 662, 664, 668, 700, kOldNone, 707},
    {1029, 6, 10, 14, 18, 22, 26, 30, 34, 38, 52, kOldNone, kOldNone, 46, 42, kOldNone, 50, 56, 60, 64,
     false, 316, 308, 324, 332, 340, kOldNone, 348, 350, 366, 307, 380, 896, 920, 922, 926, 958, kOldNone, 965},
    {2572, 6, 10, kOldNone, 14, 18, kOldNone, 22, 26, 30, kOldNone, kOldNone, kOldNone, kOldNone, 34, 36, 38, 40, 44, 48,
     false, 300, 292, 308, 316, 324, 2540, 332, 334, 350, 291, 364, 368, 392, 394, 398, 430, 436, 437},
};

// The limits are the last version of each layout: 257 gives row 0, 258 row 1, 769 row 2 and 1025
// row 3. The readers of object and connection records switch at the same limits, so a change here
// has to be made there as well.
int LayoutOf(uint16_t version)
{
    if (version <= 257)
        return 0;
    if (version <= 768)
        return 1;
    if (version <= 1024)
        return 2;
    return 3;
}

uint32_t U32At(const uint8_t* b, int off) { return off == kOldNone ? 0 : uint32_t(OldI32(b, off)); }
uint16_t U16At(const uint8_t* b, int off) { return off == kOldNone ? 0 : OldU16(b, off); }

// The kinds that keep a model text in DataString, taken from the record itself or added line by
// line by addOldModelTexts.
bool IsModelsKind(int kind) { return kind == ckModel || kind == ckType94 || kind == ckModelWrite || kind == ckComtrade; }

// Indexed by the font number of a text record; readText uses Arial for numbers above 8.
constexpr const char* kFontTable[9] = {"Arial",   "Arial",         "System", "MS Sans Serif", "Arial Narrow",
                                       "Comic Sans MS", "Courier", "Times New Roman", "Symbol"};

// Indexed by the last byte of an additional record and written on the component's icon. The test
// for 17 in addOldAdditionalRecords goes with the 18 entries here.
constexpr const char* kAdditionalKinds[18] = {"REQ", "TAC", "MOD", "BRH", "SWT", "STA", "SOU", "INI", "OUT",
                                              "LFW", "M59", "UM",  "FRQ", "S",   "I",   "U",   "UI",  "PE"};

// Used for the background and frame of texts, where index 0 means white; the text colour itself
// goes straight through the palette.
uint32_t ColourOrWhite(uint8_t index) { return index == 0 ? 0xFFFFFF : IconIndexToColor(index); }

bool OldSupIs(const QString& sup, const char* name)
{
    // Only the stem of `sup` is compared, so `name` has to be given as a bare stem; upper and
    // lower case count as equal.
    return SupportStem(sup).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// A data value of the record, 0 beyond its count.
double OldRecordValue(const ObjectRecV50& r, int i)
{
    // Data values are numbered from 1, so value 27 is Data[26]. The size of the array is tested
    // beside the count, which keeps a count that is too large from reading past it.
    return i >= 1 && i <= r.NumData && i <= kV50MaxData ? r.Data[size_t(i - 1)].Value.Float : 0.0;
}

// Rounded, and kept inside the integers (outside values give 0).
int64_t OldRound(double x) { return std::isfinite(x) && std::fabs(x) < 9.0e15 ? std::llround(x) : 0; }

// Support files are looked up quietly: one that cannot be loaded leaves the
// component as read.
std::unique_ptr<TTemplate> OldSupport(const QString& fileName)
{
    ScriptedUiServices quiet;
    bool loaded = false;
    std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(quiet, fileName, true, loaded);
    // Only `loaded` decides: whatever came back from a failed load is dropped, so that callers
    // need to test for nothing but null.
    if (!loaded)
        t.reset();
    return t;
}

// Node 5 of the old transfer functions becomes their second node.
void OldNodeFiveSecond(TRorazodComp& comp)
{
    if (comp.NodeCount() < 5)
        return;
    // Nodes 1 2 3 4 5 become 1 5 2 3 4. The fifth is copied aside first because the loop writes
    // over its place, and the loop runs from the top down so that no node is lost before it has
    // moved on. GetItem counts from 0.
    const TNode five = *comp.Nodes.GetItem(4);
    for (int k = 4; k >= 2; --k)
        *comp.Nodes.GetItem(k) = *comp.Nodes.GetItem(k - 1);
    *comp.Nodes.GetItem(1) = five;
}

// The old transfer functions of supports G(S)_* and K_*: the current
// transfer function of `target`, with the data and node definitions each
// variant lacks.
void OldTransferFunction(TRorazodComp& comp, const char* target, const QString& variant, int data1, int data2)
{
    comp.Kind = ckTacs;
    comp.SupportName = SupportStem(QLatin1String(target)).toUpper();
    // Without the support file the component still gets its new kind and support name, but keeps
    // the counts and the icon it was read with.
    std::unique_ptr<TTemplate> t = OldSupport(QLatin1String(target));
    if (t) {
        comp.SetDataCount(t->DataCount());
        comp.SetNodeCount(t->NodeCount());
        comp.Image.SetIcon(t->Image.Icon());
    }
    // FIL takes two data values from the support file and has its fifth node moved to second
    // place; NAL takes the definitions of nodes 7 and 8. NOL needs nothing beyond the counts and
    // the icon.
    if (variant == QLatin1String("FIL")) {
        if (t) {
            comp.SetDataFromSupport(data1, t->GetData(data1), false);
            comp.SetDataFromSupport(data2, t->GetData(data2), false);
        }
        OldNodeFiveSecond(comp);
    } else if (variant == QLatin1String("NAL") && t) {
        for (int n = 7; n <= 8 && n <= comp.NodeCount(); ++n)
            comp.SetNodeFromSupport(n, t->GetNode(n), true);
    }
}


// A file name without its folder.
QString OldFileName(const QString& name)
{
    // lastIndexOf gives -1 for a separator that does not occur, so the larger result is the last
    // separator of either kind, and -1 means the name has no folder.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
    return cut >= 0 ? name.mid(cut + 1) : name;
}

// The model text of a line/cable section: an old library text (it holds the
// argument cards, "KARD") is dropped, and a section without a model text
// has it made again, as one whose record asks for that.
void OldLineCableModelText(TRorazodComp& comp, const QByteArray& text, bool needRecalc)
{
    // This may run more than once for a section, first with the text of the record and then with
    // one from the archive. Both fields are set anew each time, so the last text decides.
    comp.DataString = text.contains("KARD") ? QByteArray() : text;
    comp.NeedsUpdate = needRecalc || comp.DataString.trimmed().isEmpty();
}

// The probe settings of the old data records (27 to 34).
void OldProbeFromRecord(const ObjectRecV50& r, TRorazodProbe& p)
{
    p.FontSize = 9;
    p.Precision = 6;
    // The first node tells the number of phases; a record without nodes, or with 0 phases, counts
    // as single-phase.
    const int phases = r.NumNode > 0 && r.Node[0].NumPhases > 0 ? r.Node[0].NumPhases : 1;
    const int kind = r.Kind;
    if (kind == ckProbeI && p.NodeCount() < 3)
        p.SetNodeCount(3);
    p.SetPhaseCount(phases);
    // Data values 1 up to the number of phases are the switches that say which phase is monitored;
    // those the record does not hold read as 0, that is off.
    for (int i = 1; i <= phases; ++i)
        p.SetMonitor(i, OldRecordValue(r, i) > 0);
    p.OnScreen = TRorazodProbe::osNothing;
    p.ScreenFormat = TRorazodProbe::sfPolar;
    p.ScreenShow = 0;
    if (kind == ckProbeI || kind == ckProbeV) {
        p.CaptureSteadyState = OldRecordValue(r, 27) > 0;
        p.CurrNode = r.NumNode >= 3 && r.Node[2].Enabled != 0;
        DataRecV50 scale;
        if (p.CaptureSteadyState) {
            // Indexed by value 28 less one; each row gives OnScreen and ScreenFormat. Code 4 reads
            // {2, 3}. A code outside 1 to 5 leaves the defaults set above, nothing on screen and
            // polar.
            static constexpr uint8_t screen[5][2] = {{1, 0}, {2, 1}, {1, 2}, {2, 3}, {2, 4}};
            const double code = OldRecordValue(r, 28);
            if (code < 2147483647.0) {
                const int64_t c = OldRound(code);
                if (c >= 1 && c <= 5) {
                    p.OnScreen = screen[c - 1][0];
                    p.ScreenFormat = screen[c - 1][1];
                }
            }
            p.SetMagnitude(1, OldRecordValue(r, 30));
            p.SetAngle(1, OldRecordValue(r, 31));
            if (kind == ckProbeI) {
                p.SetActivePower(1, OldRecordValue(r, 32));
                p.SetReactivePower(1, OldRecordValue(r, 33));
                // Replaces the answer found from the third node above: with a steady state
                // captured, value 34 of a current probe decides.
                p.CurrNode = OldRecordValue(r, 34) > 0;
            }
            // Value 29 is the scale. It is taken as a whole record, because its limits, digits,
            // unit and possible variable name are needed too, not only the number.
            if (r.NumData >= 29)
                scale = r.Data[28];
        }
        p.SetDataCount(3);
        for (int i = 1; i <= 3; ++i)
            *p.GetData(i) = TData{};
        TData* d = p.GetData(1);
        d->Param = scale.Value.Namable != 0;
        if (scale.Value.HasName == 1) {
            d->Value.Kind = TValue::vkVariable;
            d->Value.Text = scale.Value.Name.trimmed();
        } else {
            // A scale of 0 counts as not given and becomes 1; otherwise each reading multiplied by
            // it would vanish.
            d->Value.SetFloat(scale.Value.Float == 0 ? 1.0 : scale.Value.Float);
        }
        d->Digits = scale.DigLo;
        d->DigitsHigh = scale.DigHi;
        d->Min = float(scale.Min);
        d->Max = float(scale.Max);
        d->Value.Float = float(scale.Default);
        const char* names[3] = {"Scale", "Freq", "Time"};
        for (int i = 1; i <= 3; ++i) {
            p.GetData(i)->Name = QLatin1String(names[i - 1]);
            if (i > 1)
                p.GetData(i)->Value.SetFloat(0);
        }
        d->Unit = scale.iUnit;
    } else {
        if (kind == ckProbeD)
            p.CaptureSteadyState = OldRecordValue(r, 27) != 0;
        // The other probe kinds keep no data values. What the record's values had to say has been
        // read from `r` by now, so the ones ConvertOldComponent filled in can go.
        p.SetDataCount(0);
    }
}

} // namespace

int TCirOldIO::HeaderSize(uint16_t version) { return kLayouts[LayoutOf(version)].Size; }

bool TCirOldIO::ReadOldHeader(const QByteArray& stream, OldProjectIndex& index, QString& comment, uint16_t version,
                              TProjectHeader& header)
{
    // The outputs are emptied before the size test, so a refused stream leaves nothing of an
    // earlier project in them.
    index = OldProjectIndex{};
    header = TProjectHeader{};
    comment.clear();
    const HeaderLayout& L = kLayouts[LayoutOf(version)];
    // The table's offsets all lie inside Size, so this one test covers the reads made through
    // them.
    if (stream.size() < L.Size)
        return false;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(stream.constData());
    index.ObjectPos = U32At(b, L.ObjPos);
    index.ConnPos = U32At(b, L.ConnPos);
    index.ModelTextPos = U32At(b, L.ModelTextPos);
    index.VariablePos = U32At(b, L.VarPos);
    index.TextPos = U32At(b, L.TextPos);
    index.AdditionalPos = U32At(b, L.AddPos);
    index.ObjectCount = U32At(b, L.ObjCount);
    index.ConnCount = U32At(b, L.ConnCount);
    index.TextCount = U32At(b, L.TextCount);
    index.ModelTextLength = U32At(b, L.ModelLen);
    index.Variables768 = U32At(b, L.Var768);
    index.Additional768Size = U32At(b, L.Add768Size);
    index.AdditionalCount = U32At(b, L.AddCount);
    index.VariableCount = U16At(b, L.VarCount);
    index.IOPCVP = U16At(b, L.IOPCVP);
    index.NumSim = U16At(b, L.NumSim);
    // The corner may be negative: U32At keeps the bits as they are and the cast brings the sign
    // back.
    index.TopLeftX = int32_t(U32At(b, L.TopX));
    index.TopLeftY = int32_t(U32At(b, L.TopY));
    QStringList lines;
    for (int i = 0; i < 3; ++i) {
        // Three strings of a length byte and up to 80 characters lie 81 bytes apart, in the newest
        // layout at 48, 129 and 210. Blank ones are left out, so the comment can have fewer than
        // three lines.
        const QString line = OldShortString(b, L.Comment + 81 * i, 80);
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    comment = lines.join(QLatin1Char('\n'));

    auto real = [&](int off) { return L.Real6 ? Real48ToDouble(b + off) : OldF64(b, off); };
    TProjectHeader& h = header;
    // Fields the old layouts do not hold stay 0.
    h.DeltaT = h.Tmax = h.Xopt = h.Copt = h.SysFreq = 0;
    h.IOut = h.IPlot = 0;
    h.IDouble = h.KssOut = h.MaxOut = h.ICat = 0;
    h.ISW = h.ITEST = h.IDICE = h.KSTOUT = 0;
    h.SortByCard = h.SortByGroup = false;
    h.IntegerDT = false;
    h.Version = version;
    h.DeltaT = real(L.Timestep);
    h.Tmax = real(L.Tmax);
    h.Xopt = real(L.Xopt);
    h.Copt = real(L.Copt);
    h.SysFreq = real(L.SysFreq);
    if (L.Epsiln != kOldNone)
        h.Epsiln = OldF64(b, L.Epsiln);
    h.IOut = OldU16(b, L.IOut);
    // Eight 16-bit fields lie in a row. The first, IPlot, is read unsigned on its own, so its
    // place holds no pointer and the loop has to start at 1.
    int16_t* eight[8] = {nullptr, &h.IDouble, &h.KssOut, &h.MaxOut, &h.IPun, &h.MemSave, &h.ICat, &h.Nenerg};
    h.IPlot = OldU16(b, L.IPlot);
    for (int i = 1; i < 8; ++i)
        *eight[i] = OldI16(b, L.IPlot + 2 * i);
    int16_t* seven[7] = {&h.ISW, &h.ITEST, &h.IDIST, &h.IMAX, &h.IDICE, &h.KSTOUT, &h.NSEED};
    for (int i = 0; i < 7; ++i)
        *seven[i] = OldI16(b, L.ISW + 2 * i);
    h.AutoPath = b[L.AutoPath] != 0;
    h.HighResolution = b[L.Force] != 0;
    h.SortByCard = b[L.Force + 1] != 0;
    h.SortByGroup = b[L.Force + 2] != 0;
    h.SortByXpos = b[L.Force + 3] != 0;
    // With 6-byte reals Fmin at 604 puts Fmax at 610 and Fdf at 616; with 8-byte reals Fmin at 638
    // puts them at 646 and 654.
    const int fstep = L.Real6 ? 6 : 8;
    h.Fmin = real(L.Fmin);
    h.Fmax = real(L.Fmin + fstep);
    h.Fdf = real(L.Fmin + 2 * fstep);
    h.Fnpd = OldI16(b, L.Fnpd);
    h.PowFreqOn = b[L.PowFreq] != 0;
    h.SimType = b[L.PowFreq + 1];
    h.TACSHybrid = b[L.PowFreq + 2] != 0;
    h.PL4Comments = b[L.PowFreq + 3] != 0;
    for (int i = 0; i < 4; ++i) {
        h.KCHG[size_t(i)] = OldI32(b, L.Kchg + 4 * i);
        // The four MULT values follow the four KCHG values directly, 4 * 4 = 16 bytes further on.
        h.MULT[size_t(i)] = OldI32(b, L.Kchg + 16 + 4 * i);
    }
    h.ExactPE = b[L.ExactPE] != 0;
    h.PrintWidthOn = b[L.ExactPE + 1] != 0;
    h.PrintWidth = b[L.ExactPE + 2];
    h.PrintSpacing = b[L.ExactPE + 3];
    h.INITUM = b[L.ExactPE + 4];
    h.INPU = b[L.ExactPE + 5];
    if (L.ICOMP != kOldNone)
        h.ICOMP = b[L.ICOMP];
    if (L.Reserved172 != kOldNone) {
        h.Reserved1 = b[L.Reserved172];
        h.AutoError = b[L.Reserved172 + 1] != 0;
        h.AutoErrorCode = b[L.Reserved172 + 2];
        h.OutputCode = b[L.Reserved172 + 3];
    }
    // These fields exist in the newest layout only, so their offsets stand here and not in the
    // table. Read from an older stream, they would lie past the end of its header.
    if (LayoutOf(version) == 3) {
        h.NNNOUT = b[2494] != 0;
        h.NPRINT = b[2495] != 0;
        h.NITERA = OldU16(b, 2496);
        h.NFLOUT = OldU16(b, 2498);
        h.RALCHK = OldF64(b, 2500);
        h.CFITEV = OldF64(b, 2508);
        h.CFITEA = OldF64(b, 2516);
        h.VSCALE = OldF64(b, 2524);
        h.KTAPER = OldF64(b, 2532);
        h.UseParser = b[2548] != 0;
        h.IntegerDT = b[2549] != 0;
        for (int i = 0; i < ScalingGroupCount; ++i)
            h.Scaling[size_t(i)] = OldF64(b, 444 + 8 * i);
    }
    return true;
}

void TCirOldIO::ConvertOldComponent(const ObjectRecV50& r, TRorazodComp& comp, OldObjectIndex& entry)
{
    // Depth 0 is the main circuit. There the status bits 0x08 (hidden) and 0x40 (protected) count
    // as well; for a member of a group only 0x10 and 0x80 do.
    const bool top = r.Depth == 0;
    comp.Kind = r.Kind;
    if ((r.Status & 0x10) || (top && (r.Status & 0x08)))
        comp.SetHidden(true);
    comp.Protected = (r.Status & 0x80) || (top && (r.Status & 0x40));
    comp.SupportName = r.SupName;
    comp.Standard = r.Kind != ckModel && r.Kind != ckUserSpec && r.Kind != ckGroup && r.Kind != ckPicture;
    if (comp.Class() == ObjClass::Group)
        comp.Id = SupportStem(r.SupName);
    comp.Pos = r.Pos;
    comp.Angle = uint16_t(r.Angle);
    comp.FlipLR = r.Flip != 0;
    comp.Order = r.Order;
    comp.Caption = r.IdLabel.trimmed();
    comp.CapPos = r.LabelPos;
    comp.Comment = r.Comment;
    auto* usp = dynamic_cast<TRorazodUSP*>(&comp);
    if (usp) {
        usp->UspParams = r.UspParams != 0;
        usp->Usp3ph5 = r.Usp3ph5 != 0;
    } else {
        // One byte of the record serves two purposes: for a user specified component it is the
        // parameter switch, for all others it tells whether the characteristic is included.
        comp.Nonlin.Include = r.UspParams != 0;
    }
    if (auto* m = dynamic_cast<TRorazodModel*>(&comp))
        m->UseAs.setText(r.UseAsStr.trimmed());
    // This component keeps a number in the text field that models use for their name. A text that
    // is not a number gives 0.
    if (OldSupIs(r.SupName, "DREL_OUT")) {
        bool ok = false;
        const int n = r.UseAsStr.trimmed().toInt(&ok);
        comp.AuxNumber = ok ? n : 0;
    }
    comp.HighPrecision = r.HighPrEnable != 0;
    comp.HighRes = r.HighPr != 0;
    comp.OutputEnable = r.OutputEnable != 0;
    comp.Output = r.OutputCode;
    comp.Nonlinear = r.NonLinEnable != 0;
    comp.Image.EditIcon().FromIconRecord(r.Icon, r.VectorIcon != 0);
    // A scale of 0 means that none was stored and would shrink the icon to nothing, so it is read
    // as 1.
    comp.Image.ScaleIconX = r.ScaleIconX ? r.ScaleIconX : 1;
    comp.Image.ScaleIconY = r.ScaleIconY ? r.ScaleIconY : 1;

    auto* own = dynamic_cast<TV50RecordData*>(&comp);
    // Line/cable sections: the data records hold the conductor of each
    // phase; the three data values come from the data text.
    const bool lineCable = IsLineCableKind(r.Kind) && own;
    if (lineCable)
        comp.Id = SupportStem(r.ObjectName);
    const bool tswitch = OldSupIs(r.SupName, "TSWITCH");
    // The number of leading records that are data values of the component itself; a nonlinear
    // component keeps the points of its characteristic behind them. With NumData 12 and NumSupData
    // 4 there are 4 values and 8 points, which the end of this method copies. The minimum guards
    // against a support count larger than the record's own.
    const int supData = tswitch ? std::min<int>(6, r.NumData)
                                : (comp.Nonlinear ? std::min<int>(r.NumSupData, r.NumData) : r.NumData);
    const int numData = lineCable ? 3 : supData;
    comp.SetDataCount(numData);
    comp.SetNodeCount(r.NumNode);
    comp.NumPhases = r.NumPhases ? r.NumPhases : 1;
    comp.NeedsUpdate = r.NeedRecalc != 0;
    if (auto* m = dynamic_cast<TRorazodModel*>(&comp))
        m->ModelVariant = r.Type94;
    if (auto* l3 = dynamic_cast<TRorazodLine3*>(&comp)) {
        l3->Fontsize = 9;
        l3->Precision = 6;
    }

    // What ties a group to its members goes into the index entry and not into the component. It
    // can be resolved only when all objects have been read, which buildGroups does.
    entry.GrpIndex = r.GrpIndex;
    entry.Depth = r.Depth;
    entry.StoreIndex = r.StoreIndex;
    entry.NonlinIdx = r.NonlinIdx;
    entry.DataRef.assign(size_t(numData), 0);
    entry.DataObj.assign(size_t(numData), 0);
    entry.NodeRef.assign(size_t(r.NumNode), 0);
    entry.NodeObj.assign(size_t(r.NumNode), 0);

    comp.Password = OldToCp1252(r.Password.trimmed());
    std::vector<TStatTab> stations;
    // The record has a fixed table of entries; one whose first two bytes are both 0 is unused and
    // is not carried over.
    for (const TStatTab& e : r.StatTab)
        if (e.Bytes[0] != 0 || e.Bytes[1] != 0)
            stations.push_back(e);
    comp.StatTab = std::move(stations);
    comp.Image.PictureOffset = r.PictRelPos;
    comp.Image.PictureWidth = r.PictWidth;
    comp.Image.PictureRotate = r.PictRotate != 0;
    comp.Image.PictureTransparent = r.PictTransp != 0;
    // Only the picture kinds 0 to 3 are accepted; anything above is stored as 0, because the value
    // is cast to PictureKind just below.
    comp.Image.PictureKind = r.PictType <= 3 ? r.PictType : 0;
    comp.MultiPhase = r.MultiPhase != 0;
    comp.Help = OldFromCp1252(r.HelpStr);
    if (!r.Picture.isEmpty()) {
        comp.Image.Picture = std::make_unique<Picture>();
        comp.Image.Picture->kind = PictureKind(comp.Image.PictureKind);
        comp.Image.Picture->data = r.Picture;
    }

    if (lineCable) {
        static constexpr const char* names[3][2] = {{"Length", "m"}, {"Freq", "Hz"}, {"Grnd resis", "ohm*m"}};
        for (int i = 1; i <= 3; ++i) {
            TData* t = comp.GetData(i);
            *t = TData{};
            t->Name = QLatin1String(names[i - 1][0]);
            t->Unit = QLatin1String(names[i - 1][1]);
        }
    }
    for (int i = 1; i <= numData && !lineCable; ++i) {
        const DataRecV50& d = r.Data[size_t(i - 1)];
        TData* t = comp.GetData(i);
        t->Param = d.Value.Namable != 0;
        // Exactly 1 marks a value given by a variable's name. With any other byte the number
        // counts and the name is not looked at.
        if (d.Value.HasName == 1) {
            t->Value.Kind = TValue::vkVariable;
            t->Value.Text = d.Value.Name.trimmed();
        } else {
            t->Value.SetFloat(d.Value.Float);
        }
        t->Value.Float = float(d.Default);
        t->Digits = d.DigLo;
        t->DigitsHigh = d.DigHi;
        t->Min = float(d.Min);
        t->Max = float(d.Max);
        t->Name = d.iName;
        t->Unit = d.iUnit;
        entry.DataRef[size_t(i - 1)] = d.RefData;
        entry.DataObj[size_t(i - 1)] = d.RefObj;
    }
    // Kind 21 of "FORTRAN1.SUP" stored one data value too many.
    if (r.Kind == ckTacsFortran && OldSupIs(r.SupName, "FORTRAN1") && comp.DataCount() == 2)
        comp.SetDataCount(1);
    // The data text after the data values: classes that keep a record of
    // their own rebuild from it what depends on both.
    if (lineCable) {
        own->SetV50Template(r.Template);
        comp.SinglePhaseIcon = r.SinglePhase != 0;
    }
    if (own)
        own->SetV50DataText(r.DataStr);
    else
        comp.DataString = r.DataStr;
    if (lineCable) {
        // The conductor of each phase (references take their template's).
        std::vector<uint8_t> conductors;
        for (int i = 0; r.Kind != ckLccReference && i < std::min<int>(r.NumData, kV50MaxData); ++i)
            conductors.push_back(r.Data[size_t(i)].DigLo);
        own->SetV50RecordBytes(conductors);
        OldLineCableModelText(comp, comp.DataString, r.NeedRecalc != 0);
    }
    // For models the model text takes the place of the data text stored just above, but only where
    // the record has one.
    if (IsModelsKind(r.Kind) && !r.ModelStr.isEmpty())
        comp.DataString = r.ModelStr;

    for (int i = 1; i <= r.NumNode; ++i) {
        const NodeRecV50& n = r.Node[size_t(i - 1)];
        TNode* t = comp.GetNode(i);
        t->Kind = n.Kind;
        // Node names are limited to six characters, and the padding has to go first so that it
        // does not use up any of them.
        t->DeckName = n.Name.trimmed().left(6);
        t->LabelPos = n.NamePos;
        t->UserNamed = n.UserNamed != 0;
        t->PhaseIndex = n.PhaseOffs;
        t->BorderPos = n.Tag;
        // In a flipped record the offsets are mirrored: a RelX of 20 becomes -20. RelY is not
        // affected.
        t->Position = QPoint(r.Flip ? -n.RelX : n.RelX, n.RelY);
        t->Ground = n.Ground;
        t->NameOut = n.NameOut != 0;
        t->NumPhases = n.NumPhases;
        t->Enabled = n.Enabled != 0;
        t->Internal = n.Internal != 0;
        t->Name = n.iName;
        t->PhaseOrder = n.TranspABC;
        t->ShortCir = n.ShortCir != 0;
        entry.NodeRef[size_t(i - 1)] = n.RefNode;
        entry.NodeObj[size_t(i - 1)] = n.RefObj;
    }

    // Runs after the loops over data and nodes because it puts its own data values in place of
    // those just filled in, and can add a third node to a current probe. The resize further down
    // makes the index entry fit again.
    if (auto* p = dynamic_cast<TRorazodProbe*>(&comp))
        OldProbeFromRecord(r, *p);
    // If V50Template() gives nothing, all nodes of the section are enabled, whatever the flags in
    // the record said.
    if (lineCable && !own->V50Template())
        for (int i = 1; i <= comp.NodeCount(); ++i)
            comp.GetNode(i)->Enabled = true;

    // Components of support files that no longer exist, and the settings
    // older records kept in data values.
    const QString base = SupportStem(r.SupName).toUpper();
    auto* sm = dynamic_cast<TRorazodSM*>(&comp);
    if (lineCable) {
        // Sections all stand on the one support file; the icon follows the
        // phases.
        if (r.Kind == ckLcc)
            comp.SupportName = QStringLiteral("LCC");
        else
            comp.SupportName = SupportStem(comp.SupportName).toUpper();
        // Quietly, like the other support files: without one the icon stays
        // as read.
        if (OldSupport(TRorazodComp::BareSupportName(comp.SupportName) + QStringLiteral(".sup")))
            comp.UpdateIcon();
    } else if (auto* l3 = dynamic_cast<TRorazodLine3*>(&comp)) {
        // The ends of the line are taken from the first two nodes' Pos and not from their offsets
        // to the component. With fewer than two nodes the ends stay as they were made.
        if (r.NumNode >= 2) {
            l3->SetEndPoint(1, r.Node[0].Pos);
            l3->SetEndPoint(2, r.Node[1].Pos);
        }
    } else if (tswitch) {
        // Value 4 only said whether the switch is three-phase. It becomes the number of phases and
        // then leaves the data values.
        if (OldRecordValue(r, 4) > 0)
            comp.NumPhases = 3;
        comp.MultiPhase = true;
        comp.SetDataCount(5);
        for (int i = 4; i <= 5; ++i) {
            TData* d = comp.GetData(i);
            *d = TData{};
            // Values 5 and 6 of the record move down to places 4 and 5. They are read from the
            // record, since the component has just been cut to five values and no longer holds the
            // sixth.
            d->Value.SetFloat(OldRecordValue(r, i + 1));
            d->Name = QStringLiteral("T-recl");
            d->Unit = QStringLiteral("s");
        }
        ScriptedUiServices quiet;
        LoadLibraryIcon(quiet, comp.Image.EditIcon(), QStringLiteral("TSWITCH"));
    } else if (base.startsWith(QLatin1String("G(S)_")) &&
               (base.endsWith(QLatin1String("_NOL")) || base.endsWith(QLatin1String("_FIL")) ||
                base.endsWith(QLatin1String("_NAL"))) && base.size() == 8) {
        // "G(S)_NOL" has eight characters, so the size test keeps out longer names with the same
        // start and ending. 18 and 19 are the values that the FIL variant takes from the support
        // file.
        OldTransferFunction(comp, "Transf.sup", base.right(3), 18, 19);
    } else if (base == QLatin1String("K_NOL") || base == QLatin1String("K_FIL") || base == QLatin1String("K_NAL")) {
        // Here the two values that FIL takes from the support file are numbers 2 and 3.
        OldTransferFunction(comp, "TRANSFK.sup", base.right(3), 2, 3);
    } else if (sm && base == QLatin1String("SM") && comp.DataCount() >= 40) {
        // The old shaft: up to four masses, their outputs as bits of one value.
        const int masses = int(std::clamp<int64_t>(OldRound(comp.GetDataValue(40)), 0, 4));
        // Bits m - 1, m + 3 and m + 7 are the three outputs of mass m. A value of 273 = 1 + 16 +
        // 256 turns on all three for mass 1 and none for the others. The bits have to be read
        // before value 39 is set to 1 on the next line.
        const int64_t bits = OldRound(comp.GetDataValue(39));
        comp.GetData(39)->Value.SetFloat(1);
        sm->SetMassCount(masses);
        for (int m = 1; m <= masses; ++m)
            sm->SetMassOutput(m, MassOutputType{((bits >> (m - 1)) & 1) != 0, ((bits >> (m + 3)) & 1) != 0,
                                                ((bits >> (m + 7)) & 1) != 0});
    }
    // The branches above may have changed the number of data values and nodes. The reference lists
    // follow here, and places that are new get 0, which stands for no reference.
    entry.DataRef.resize(size_t(comp.DataCount()), 0);
    entry.DataObj.resize(size_t(comp.DataCount()), 0);
    entry.NodeRef.resize(size_t(comp.NodeCount()), 0);
    entry.NodeObj.resize(size_t(comp.NodeCount()), 0);

    if (comp.Nonlinear && !(sm && base != QLatin1String("SM"))) {
        // The points start behind supData and not behind the component's present data count, which
        // the branches above may have changed. With supData 4, the first point is Data[4].
        const int k = std::max(0, int(r.NumData) - supData);
        comp.Nonlin.SetValueCount(k);
        comp.Nonlin.Flag = r.OutputFlux;
        comp.Nonlin.SetKindFromSupport(base);
        for (int j = 0; j < k; ++j) {
            TValue v;
            v.SetFloat(r.Data[size_t(supData + j)].Value.Float);
            comp.Nonlin.Values[size_t(j)] = v;
        }
    }
}

void TCirOldIO::LoadOldSupportIcon(const ObjectRecV50& r, TRorazodComp& comp, const OldArchiveLookup& archive)
{
    // This support file is replaced by SATTRAFO, which describes the coupling of each winding by
    // one number where the old one had a code from 0 to 3.
    if (OldSupIs(comp.SupportName, "GENTRAFO")) {
        comp.SupportName = QStringLiteral("SATTRAFO");
        if (comp.DataCount() >= 16) {
            auto base = [](int64_t c) { return c == 0 || c == 3 ? 1000.0 : 2000.0; };
            auto angle = [](int64_t c) {
                static constexpr double a[4] = {0, 30, -30, -180};
                return c >= 0 && c <= 3 ? a[c] : 0.0;
            };
            // Brings a negative angle up into 0 to 360, and leaves one that is not negative alone:
            // -30 becomes 330.
            auto up = [](double x) { return x < 0 ? x + 360.0 * std::ceil(-x / 360.0) : x; };
            const int64_t c1 = OldRound(comp.GetDataValue(8));
            const int64_t c2 = OldRound(comp.GetDataValue(12));
            const int64_t c3 = OldRound(comp.GetDataValue(16));
            // The thousands give the type of winding, the rest its shift against the first
            // winding. Codes 0 and 1 for the first two windings give 1000 and 2000 + 330 = 2330.
            // All three codes are read before the first is overwritten.
            comp.GetData(8)->Value.SetFloat(base(c1));
            comp.GetData(12)->Value.SetFloat(base(c2) + up(angle(c1) - angle(c2)));
            comp.GetData(16)->Value.SetFloat(base(c3) + up(angle(c1) - angle(c3)));
        }
    }
    std::unique_ptr<TTemplate> t;
    // These kinds have a support file of their own, which may travel in the project's archive. The
    // other kinds use one of the program's files, found by its bare name.
    if (comp.Kind == ckModel || comp.Kind == ckUserSpec || comp.Kind == ckGroup) {
        QString file = comp.SupportName;
        const int cut = std::max(file.lastIndexOf(QLatin1Char('\\')), file.lastIndexOf(QLatin1Char('/')));
        if (cut >= 0)
            file = file.mid(cut + 1);
        QByteArray bytes;
        // The archive comes before the disk. If it has the entry but the template cannot be read
        // from it, the disk is not tried and the component goes on without a template.
        if (archive && archive(file, bytes)) {
            t = std::make_unique<TTemplate>();
            if (!t->ReadFromData(bytes))
                t.reset();
        } else {
            ScriptedUiServices quiet;
            bool loaded = false;
            t = TTemplate::CreateFromFile(quiet, comp.SupportName, false, loaded);
            if (!loaded)
                t.reset();
        }
    } else {
        t = OldSupport(TRorazodComp::BareSupportName(comp.SupportName) + QStringLiteral(".sup"));
    }
    // A section's model text lies in the archive beside its data.
    if (archive && r.Kind == ckLcc && dynamic_cast<TV50RecordData*>(&comp)) {
        QByteArray text;
        if (archive(comp.Id + QStringLiteral(".lib"), text)) {
            OldLineCableModelText(comp, text, r.NeedRecalc != 0);
            // With a model text at hand all nodes of the section are enabled, whatever their flags
            // in the record were.
            for (int i = 1; i <= comp.NodeCount(); ++i)
                comp.GetNode(i)->Enabled = true;
        }
    }
    if (r.Kind == ckProbeV) {
        // A voltage probe of these versions gets 32 entries with their first byte set to 1, in
        // place of whatever the record had in its table.
        comp.StatTab.edit().assign(32, TStatTab{});
        for (TStatTab& e : comp.StatTab.edit())
            e.Bytes[0] = 1;
    }
    if (r.Kind == ckProbeI && comp.NodeCount() < 3)
        comp.SetNodeCount(3);
    // From here on all comes from the support file. The changes above have to be made without one
    // as well, so they stand before this return.
    if (!t)
        return;
    if (!comp.OutputEnable)
        comp.Output = 0;
    comp.Caption = comp.Caption.get().trimmed();
    // The support file decides how many data values there are, even where the record had more or
    // fewer.
    comp.SetDataCount(t->DataCount());
    comp.HighPrecision = t->HighPrecision != 0;
    comp.Nonlinear = t->Nonlinear != 0;
    // Only for these kinds is the kind of a node taken from the support file; for the others the
    // one in the record stands. The node names are taken over in both cases.
    const int kind = comp.Kind;
    const bool nodeKinds = kind <= ckRefDEF || kind == ckUserSpec || kind == ckSatTrafo || (kind >= ckSystSwitch && kind <= ckLcc) ||
                           (kind >= ckBctran && kind <= ckDiodeN) || kind == ckLoadFlow || kind == ckTorvaneI || (kind >= ckLccReference && kind <= ckLine3);
    // Nodes that only one side has are passed over: those the support file does not define stay as
    // read, and none are added to the component.
    for (int n = 1; n <= std::min(comp.NodeCount(), t->NodeCount()); ++n) {
        const SUPNode def = t->GetNode(n);
        TNode* node = comp.Nodes.GetItem(n - 1);
        node->Name = def.Name.text();
        if (nodeKinds)
            node->Kind = def.Kind;
    }
    for (int i = 1; i <= comp.DataCount(); ++i) {
        const SUPData def = t->GetData(i);
        TData* d = comp.Data.GetItem(i - 1);
        d->Digits = def.Digits;
        d->DigitsHigh = def.DigitsHigh;
        d->Min = float(def.Min);
        d->Max = float(def.Max);
        // kEndsKnown is added so that ends taken from a definition can be recognised even where
        // Ends() itself is 0.
        d->Ends = uint8_t(def.Ends() | kEndsKnown);
        d->Value.Float = float(def.Default);
        d->Name = def.Name.text();
        d->Unit = def.Units.text();
    }
}

// Objects are matched by pointer and not by their place. That still works while buildGroups moves
// objects out of the temporary list, after which places in the list and in the index no longer
// agree.
int TCirOldIO::entryOf(const TRorazodObject* obj) const
{
    for (size_t i = 0; i < index_.size(); ++i)
        if (index_[i].Object == obj)
            return int(i);
    return -1;
}

std::unique_ptr<TRorazodObject> TCirOldIO::readObject(OldCursor& c, TRorazodObjectList& temp, bool keepNames,
                                                      TNodeNameList* nodeNames, const OldArchiveLookup& archive)
{
    // The kind byte is looked at but not taken, because the record readers below expect it as part
    // of the record. Some kinds are replaced by others here, yet the result goes into r.Kind only
    // after the name tests, which still need the kind that was stored.
    int kind = c.PeekByte("object record");
    if (kind == 31 || kind == 32 || kind == 33)
        kind = 46;
    else if (kind == 20 || kind == 27)
        kind = 19;
    else if (kind == 35)
        kind = 0;
    ObjectRecV50 r;
    if (version_ <= 257)
        ObjectRecV10ToV50(c.Take(kObjectRecV10Size, "object record"), r);
    else if (version_ <= 768)
        ObjectRecV30ToV50(c.Take(kObjectRecV30Size, "object record"), r);
    else if (version_ <= 1024)
        ReadObjectRecV40(c, r);
    else
        ReadObjectRecV50(c, r);
    // Up to version 768 the data text can be an archive entry under the full object name, so the
    // lookup has to come before the name is cut to its stem. Without such an entry the text of the
    // record stays.
    if (version_ <= 768 && archive && !r.ObjectName.isEmpty()) {
        QByteArray data;
        if (archive(r.ObjectName, data))
            r.DataStr = data;
    }
    // Kept for the archive lookup of version 4 further down, which needs the name with its ending;
    // the object name loses that a few lines below.
    const QString additionalFile = OldFileName(r.ObjectName);
    if (r.Kind == ckType94 && r.NumNode > 0) {
        // The phases of this kind are those of its first node, with 0 read as 1.
        r.MultiPhase = 1;
        r.NumPhases = r.Node[0].NumPhases ? r.Node[0].NumPhases : 1;
    }
    // Models, user specified components and groups keep the name as stored, since their support
    // file is looked up under it.
    if (r.Kind != ckModel && r.Kind != ckUserSpec && r.Kind != ckGroup)
        r.SupName = SupportStem(r.SupName).toUpper();
    r.ObjectName = SupportStem(r.ObjectName);
    // One stored kind covers several lines, and the support name tells them apart: PI gives 32,
    // LINEZ gives 33 and everything else 31. PI is tested first, so a name with both is a 32. Two
    // of the support names are also replaced by newer ones.
    if (r.Kind == ckLine) {
        const QString up = r.SupName.toUpper();
        if (up.contains(QStringLiteral("PI")))
            kind = 32;
        else if (up.contains(QStringLiteral("LINEZ")))
            kind = 33;
        else {
            kind = 31;
            if (up == QStringLiteral("LINESY_3"))
                r.SupName = QStringLiteral("LINERL3S");
            else if (up == QStringLiteral("LINESY_6"))
                r.SupName = QStringLiteral("LINERL6N");
        }
    }
    r.Kind = uint8_t(kind);

    // The entry is made before the object, because ConvertOldComponent fills it through back().
    // Its Object is set last, so a throw in between leaves an entry without one; the caller then
    // clears the index.
    index_.push_back(OldObjectIndex{});
    if (kind == ckPicture) {
        auto pict = CreateObject(ObjClass::Pict, &temp);
        auto* p = dynamic_cast<TRorazodPict*>(pict.get());
        if (!p)
            throw EStreamError("pictures cannot be made");
        p->Position = r.Pos;
        p->Width = r.PictWidth;
        p->Transparent = r.PictTransp != 0;
        p->PictFlag = r.PictRotate;
        p->PictKind = r.PictType <= 3 ? r.PictType : 0;
        if (!r.Picture.isEmpty()) {
            p->Picture = std::make_unique<Picture>();
            p->Picture->kind = PictureKind(p->PictKind);
            p->Picture->data = r.Picture;
            // A width of 0 means none was stored, so the picture's own width is used, held within
            // the 16 bits of the field.
            if (p->Width == 0)
                p->Width = uint16_t(std::clamp(p->GraphicSize().width(), 0, 65535));
        }
        index_.back().Depth = r.Depth;
        index_.back().Object = pict.get();
        return pict;
    }
    auto obj = CreateObject(ClassOfSupportKind(kind), &temp);
    // Pictures have been dealt with above. The cast is not checked, so every other kind that
    // ClassOfSupportKind knows has to lead to a class derived from TRorazodComp.
    auto* comp = static_cast<TRorazodComp*>(obj.get());
    // Line/cable sections need their class (a program that reads circuits
    // makes it known).
    if (IsLineCableKind(kind) && !dynamic_cast<TV50RecordData*>(comp))
        throw EStreamError("A component of kind " + std::to_string(kind) + " cannot be read from this stream");
    comp->SupportName = r.SupName;
    ConvertOldComponent(r, *comp, index_.back());
    if (version_ <= 768)
        LoadOldSupportIcon(r, *comp, archive);
    // Version 4 kept a section's model text as an archive entry of its own.
    if (version_ >= 769 && version_ <= 1024 && kind == ckLcc && archive) {
        // Here a missing entry refuses the whole project, unlike in LoadOldSupportIcon, where the
        // section then keeps the text of its record.
        QByteArray text;
        if (!archive(additionalFile, text))
            throw EStreamError("The archive holds no entry " + additionalFile.toStdString());
        OldLineCableModelText(*comp, text, r.NeedRecalc != 0);
    }
    // At this point 31 to 33 can only come from the name tests above, as stored ones were turned
    // into 46. The support name settled there is put back, whatever the steps between made of it.
    if (kind == 31 || kind == 32 || kind == 33)
        comp->SupportName = r.SupName;
    for (int n = 1; n <= comp->NodeCount(); ++n) {
        TNode* node = comp->GetNode(n);
        // The oldest layout had no flag to trust: a name makes the node
        // user-named unless it is one the program made itself.
        if (version_ == 256)
            node->UserNamed = !node->DeckName.isEmpty() && !IsOldAutomaticNodeName(node->DeckName);
        else if (node->DeckName.isEmpty())
            node->UserNamed = false;
        // Names given by the user are noted only when NewCir is off. This has to happen before the
        // names are cleared below, and in upper case, so that names differing only in case compare
        // as equal.
        if (node->UserNamed && nodeNames && !nodeNames->NewCir)
            nodeNames->Refs.push_back({comp, comp->GetNodeNumPhases(n), n, node->DeckName.toUpper()});
        if (keepNames)
            node->DeckName = node->DeckName.trimmed().left(6);
        else
            node->DeckName.clear();
        // 1 to 26 is a plain phase index and 255 is read as 1. Other values pack two numbers: the
        // low six bits are the phase order, the top two the index less one. 130 gives order 2 and
        // index 3. The order is taken first, as the next line overwrites the packed value.
        if (node->PhaseIndex == 255)
            node->PhaseIndex = 1;
        else if (node->PhaseIndex > 26) {
            node->PhaseOrder = node->PhaseIndex & 0x3F;
            node->PhaseIndex = uint8_t(node->PhaseIndex / 64 + 1);
        }
    }
    // The pointer stays good when the caller hands the object over to the temporary list, since
    // only the ownership moves.
    index_.back().Object = obj.get();
    return obj;
}

std::unique_ptr<TRorazodObject> TCirOldIO::readConnOrShape(OldCursor& c, TRorazodObjectList& temp)
{
    // The older records are brought into the 55 bytes of the version 5 record, so that the offsets
    // below hold for every version.
    ConnRecV50 r{};
    if (version_ <= 257)
        ConnRecV10ToV50(c.Take(kConnRecV10Size, "connection record"), r);
    else if (version_ <= 768)
        ConnRecV30ToV50(c.Take(kConnRecV30Size, "connection record"), r);
    else if (version_ <= 1024)
        ConnRecV40ToV50(c.Take(kConnRecV40Size, "connection record"), r);
    else
        std::memcpy(r.data(), c.Take(55, "connection record"), 55);
    const uint8_t* b = r.data();
    const int group = OldU16(b, 20);
    OldObjectIndex entry;
    entry.Depth = group;
    std::unique_ptr<TRorazodObject> obj;
    // The first byte tells connections from shapes, and it has to be tested first because the two
    // share bytes: 34 and 35 are the end of a connection's caption but the pen and brush style of
    // a shape.
    if (b[0] == kConnRecordMark) {
        auto conn = std::make_unique<TRorazodConn>(&temp);
        if ((b[1] & 0x10) || (group == 0 && (b[1] & 0x08)))
            conn->SetHidden(true);
        conn->NumPhases = b[2];
        // An offset above 26 becomes 1. Unlike the phase index of a node, it is not unpacked into
        // an order.
        conn->PhaseOffs = b[3] > 26 ? 1 : b[3];
        conn->End1 = OldPoint(b, 4);
        conn->End2 = OldPoint(b, 12);
        conn->Color = IconIndexToColor(b[22]);
        conn->Caption = OldShortString(b, 23, 12);
        conn->ShowLabel = b[44] != 0;
        conn->End1Dot = b[45] != 0;
        conn->End2Dot = b[46] != 0;
        obj = std::move(conn);
    } else {
        auto shape = std::make_unique<TRorazodShape>(&temp);
        switch (b[0]) {
        case 234: shape->ShapeKind = 1; break;
        case 240: shape->ShapeKind = 2; break;
        case 241: shape->ShapeKind = 3; break;
        case 242: shape->ShapeKind = 4; break;
        default: shape->ShapeKind = 0; break;
        }
        shape->SetPoint(1, OldPoint(b, 4));
        shape->SetPoint(2, OldPoint(b, 12));
        // The record has a single colour, which serves for the pen and both fills.
        shape->PenColor = shape->FillColor = shape->FillColor2 = IconIndexToColor(b[22]);
        shape->PenStyle = b[34];
        shape->BrushStyle = b[35];
        shape->Transparency = b[36];
        shape->ArrowStyle1 = b[37];
        shape->ArrowStyle2 = b[38];
        shape->ArrowSize1 = b[39];
        shape->ArrowSize2 = b[40];
        obj = std::move(shape);
    }
    entry.Object = obj.get();
    index_.push_back(std::move(entry));
    return obj;
}

std::unique_ptr<TRorazodObject> TCirOldIO::readText(OldCursor& c, TRorazodObjectList& temp)
{
    TextRecV50 r;
    if (version_ <= 768)
        TextRecV30ToV50(c.Take(kTextRecV30Size, "text record"), r);
    else if (version_ <= 1024)
        ReadTextRecV40(c, r);
    else
        ReadTextRecV50(c, r);
    auto text = std::make_unique<TRorazodText>(&temp);
    text->Text = OldFromCp1252(r.s);
    text->Position = r.Pos;
    text->TextFont.Size = r.Size;
    text->SetFontStyleBits(r.Style);
    // The font is stored as a number; one beyond the table falls back to Arial, so the table is
    // not read past its end.
    text->TextFont.Name = QString::fromLatin1(r.Font <= 8 ? kFontTable[r.Font] : "Arial");
    text->TextFont.Color = IconIndexToColor(r.Color);
    text->BckCol = ColourOrWhite(r.BckCol);
    text->FrmCol = ColourOrWhite(r.FrmCol);
    OldObjectIndex entry;
    entry.Depth = r.Depth;
    entry.Object = text.get();
    // The entry is added only once the whole record has been read, so a record that breaks off
    // leaves nothing in the index.
    index_.push_back(std::move(entry));
    return text;
}

void TCirOldIO::addOldModelTexts(const QByteArray& block, TRorazodObjectList& temp)
{
    QList<QByteArray> lines;
    // Version 1024 separates the lines by line ends. The others put a length byte before each
    // line, so 3 followed by "a.b" is one line of three characters. mid() cuts off a last line
    // that claims more than is left.
    if (version_ == 1024) {
        lines = block.split('\n');
    } else {
        qint64 at = 0;
        while (at < block.size()) {
            const int n = uint8_t(block[at]);
            lines << block.mid(at + 1, n);
            at += 1 + n;
        }
    }
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Each line is a model's name, a dot and the text that belongs to it; only the first dot
        // separates, so the text may hold more. "m1.VAR x" adds "VAR x" to every model used as M1
        // or m1. A line without a dot belongs to no model and is passed over.
        const qsizetype dot = line.indexOf('.');
        if (dot < 0)
            continue;
        const QString name = OldFromCp1252(line.left(dot)).trimmed();
        for (int i = 0; i < temp.Count(); ++i) {
            auto* m = dynamic_cast<TRorazodModel*>(temp.GetItem(i));
            if (m && IsModelsKind(m->Kind) && m->UseAs.text().trimmed().compare(name, Qt::CaseInsensitive) == 0)
                m->DataString.edit() += line.mid(dot + 1) + "\r\n";
        }
    }
}

void TCirOldIO::addOldAdditionalRecords(OldCursor& c, const OldProjectIndex& idx, TRorazodObjectList& temp)
{
    int count = 0;
    if (version_ == 1024) {
        c.Seek(idx.AdditionalPos, "additional records");
        count = int(std::min<uint32_t>(idx.AdditionalCount, 255));
    } else {
        c.Seek(idx.AdditionalPos, "additional records");
        const uint8_t* b = c.Take(2, "additional record count");
        // The block has a fixed size of 21167 bytes: two for the count, then room for (21167 - 2)
        // / 83 = 255 records. A larger count is cut to that, the same limit as for version 1024.
        count = std::min<int>(OldU16(b, 0), (21167 - 2) / 83);
    }
    // The smallest x and y of all components read so far. The new components stand in a row 50
    // above that corner, each 50 to the right of the one before.
    int x0 = 99999, y0 = 99999;
    for (int i = 0; i < temp.Count(); ++i)
        if (auto* comp = dynamic_cast<TRorazodComp*>(temp.GetItem(i))) {
            x0 = std::min(x0, comp->Pos.x());
            y0 = std::min(y0, comp->Pos.y());
        }
    // No record has kind -1, so the first one always starts a component. Only neighbours are
    // joined: the kinds 0, 0, 2, 0 make three components, the first with two cards.
    int previous = -1;
    TRorazodComp* current = nullptr;
    for (int i = 0; i < count; ++i) {
        const uint8_t* b = c.Take(83, "additional record");
        const QByteArray card = OldToCp1252(OldShortString(b, 0, 81));
        const int kind = b[82];
        if (kind == previous && current) {
            // Further cards of the same kind join the first record's component.
            current->DataString.edit() += "\r\n" + card;
            continue;
        }
        previous = kind;
        auto obj = CreateObject(ClassOfSupportKind(ckAdditional), &temp);
        current = static_cast<TRorazodComp*>(obj.get());
        current->Kind = ckAdditional;
        current->Standard = true;
        {
            // Quietly: without the support file the component keeps its card texts.
            ScriptedUiServices quiet;
            bool loaded = false;
            std::unique_ptr<TTemplate> t =
                TTemplate::CreateFromFile(quiet, QStringLiteral("ADDITIONAL.SUP"), true, loaded);
            if (loaded)
                current->ApplyTemplate(*t, true, false, true, false);
        }
        // Position, name and icon scale are set after the template has been applied, so that they
        // stand whatever it brought along.
        current->Pos = QPoint(x0, y0 - 50);
        current->SupportName = QStringLiteral("ADDITIONAL");
        current->Image.ScaleIconX = 1;
        current->Image.ScaleIconY = 1;
        if (current->DataCount() < 1)
            current->SetDataCount(1);
        // The kind as it is, also beyond the range of the current support file.
        current->GetData(1)->Value.SetFloat(kind);
        current->DataString = card;
        // Shows the short name of the kind on the icon; a kind above 17 has none and leaves the
        // text empty.
        current->Image.SetTextElement(22, kind <= 17 ? QString::fromLatin1(kAdditionalKinds[kind]) : QString());
        OldObjectIndex entry;
        entry.Object = current;
        index_.push_back(std::move(entry));
        // `current` stays valid after this, because the list takes over the same object; the next
        // card of this kind is added through it.
        temp.AddObject(std::move(obj));
        x0 += 50;
    }
}

// Counts the entries whose number comes again further on, so three groups with the same number
// make two clashes. 0 is the number of objects that are no group. The caller shows one message for
// each clash.
int TCirOldIO::checkGroupNumbers() const
{
    int clashes = 0;
    for (size_t i = 0; i < index_.size(); ++i) {
        if (index_[i].GrpIndex == 0)
            continue;
        for (size_t j = i + 1; j < index_.size(); ++j)
            if (index_[j].GrpIndex == index_[i].GrpIndex) {
                ++clashes;
                break;
            }
    }
    return clashes;
}

void TCirOldIO::buildGroups(TRorazodObjectList& temp, TRorazodObjectList& list, TRorazodObjectList* parent)
{
    // The groups are collected first because the loop below takes objects out of `temp`, and on
    // the outermost call that is the very list being walked here.
    std::vector<TRorazodGroup*> groups;
    for (int i = 0; i < list.Count(); ++i)
        if (auto* g = dynamic_cast<TRorazodGroup*>(list.GetItem(i)); g && g->OwnerList == &list)
            groups.push_back(g);
    for (TRorazodGroup* g : groups) {
        const int b = entryOf(g);
        if (b < 0)
            continue;
        const OldObjectIndex& ge = index_[size_t(b)];
        // The first element is the count and the indexes follow it; at most three are used,
        // however large the count.
        const int nonlinCount = std::min<int>(ge.NonlinIdx[0], 3);
        std::vector<TRorazodObject*> members;
        for (int i = 0; i < temp.Count(); ++i) {
            TRorazodObject* o = temp.GetItem(i);
            const int e = entryOf(o);
            // Members are the objects whose Depth is the group's number. A group numbered 0 gets
            // none, as 0 is the depth of the main circuit.
            if (o == g || e < 0 || ge.GrpIndex == 0 || index_[size_t(e)].Depth != ge.GrpIndex)
                continue;
            members.push_back(o);
            auto* mc = dynamic_cast<TRorazodComp*>(o);
            if (!mc)
                continue;
            const OldObjectIndex& me = index_[size_t(e)];
            // A group's value j stands for one value of one member. If value 2 has DataObj 7 and
            // DataRef 3, then value 3 of the member stored under 7 gets Inherited = 2. The nodes
            // below work the same way.
            for (int j = 1; j <= g->DataCount() && j <= int(ge.DataRef.size()); ++j) {
                const int ref = ge.DataRef[size_t(j - 1)];
                if (ref > 0 && ge.DataObj[size_t(j - 1)] == me.StoreIndex)
                    if (TData* d = mc->GetData(ref))
                        d->Inherited = j;
            }
            for (int j = 1; j <= g->NodeCount() && j <= int(ge.NodeRef.size()); ++j) {
                const int ref = ge.NodeRef[size_t(j - 1)];
                if (ref > 0 && ge.NodeObj[size_t(j - 1)] == me.StoreIndex)
                    if (TNode* n = mc->GetNode(ref))
                        n->Inherited = uint16_t(j);
            }
            for (int w = 1; w <= nonlinCount; ++w)
                if (ge.NonlinIdx[size_t(w)] != 0 && ge.NonlinIdx[size_t(w)] == me.StoreIndex)
                    mc->Nonlin.Inherited = true;
        }
        // The members are moved only after the search, since taking them out earlier would shift
        // the places the search counts through. OwnerList has to name the new list, because the
        // next level accepts only groups that belong to the list it is given.
        for (TRorazodObject* o : members) {
            temp.ExtractObject(o);
            o->OwnerList = &g->Members;
            g->Members.AddObject(o);
        }
        g->Members.Parent = parent;
        // Groups among the new members find their own members among what is still left in `temp`.
        buildGroups(temp, g->Members, &g->Members);
    }
}

bool TCirOldIO::ReadOldProjectFromStream(const QByteArray& stream, TRorazodObjectList& list, bool newCir,
                                         bool keepNames, TNodeNameList* nodeNames, OldProjectExtras& extras,
                                         const OldArchiveLookup& archive)
{
    // The version is the 16-bit word at byte 4. A stream too short to have one counts as version
    // 0, which selects the first layout, and is then refused for its size.
    version_ = stream.size() >= 6 ? OldU16(reinterpret_cast<const uint8_t*>(stream.constData()), 4) : 0;
    OldProjectIndex idx;
    if (!ReadOldHeader(stream, idx, extras.Comment, version_, extras.Header)) {
        ShowError(ui_, QStringLiteral("Incompatible project file format."));
        return false;
    }
    extras.TopLeft = QPoint(idx.TopLeftX, idx.TopLeftY);
    // The hourglass while reading; it goes before any box and on every way out.
    std::optional<BusyCursor> busy(std::in_place, ui_);
    index_.clear();
    OldCursor c(stream);
    // All objects are collected here first. `list` receives them only at the very end, so a stream
    // refused on the way leaves the caller's circuit as it was.
    TRorazodObjectList temp(nullptr, true, nullptr, list.Owner);
    // If reading the objects or connections fails, the references are cut back to this number, as
    // the new ones point to components that go away with the temporary list.
    const size_t refsBefore = nodeNames ? nodeNames->Refs.size() : 0;
    // Which record a refusal met, for the user to find it.
    QString place = QStringLiteral("the object records");
    // Called before each record is read, so the byte named in the message is where the record
    // starts. Records are counted from 1 for the user.
    const auto record = [&](const char* what, uint32_t i, uint32_t count) {
        place = QStringLiteral("%1 record %2 of %3 (at byte %4)").arg(QLatin1String(what)).arg(i + 1).arg(count).arg(c.Pos);
    };
    // The index is cleared because it points to objects that end with the temporary list.
    const auto refuse = [&](const std::exception& e) {
        index_.clear();
        busy.reset();
        ShowError2(ui_, QStringLiteral("Error reading circuit objects"),
                   place + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        return false;
    };
    try {
        c.Seek(idx.ObjectPos, "object records");
        for (uint32_t i = 0; i < idx.ObjectCount; ++i) {
            record("object", i, idx.ObjectCount);
            // Each record takes at least one byte: a count beyond the stream
            // ends at its end.
            auto obj = readObject(c, temp, keepNames, nodeNames, archive);
            temp.AddObject(std::move(obj));
        }
        place = QStringLiteral("the connection and shape records");
        c.Seek(idx.ConnPos, "connection records");
        for (uint32_t i = 0; i < idx.ConnCount; ++i) {
            record("connection or shape", i, idx.ConnCount);
            temp.AddObject(readConnOrShape(c, temp));
        }
    } catch (const std::exception& e) {
        if (nodeNames)
            nodeNames->Refs.resize(refsBefore);
        return refuse(e);
    }

    // The length is compared with what is left after the position, so no sum can overflow. A block
    // that does not fit in the stream is passed over and does not refuse the project. The models
    // have to be in `temp` by now, as the lines are matched to them by name.
    if (version_ <= 1024 && idx.ModelTextLength > 0 && idx.ModelTextPos <= uint64_t(stream.size()) &&
        idx.ModelTextLength <= uint64_t(stream.size()) - idx.ModelTextPos)
        addOldModelTexts(stream.mid(idx.ModelTextPos, idx.ModelTextLength), temp);

    // Versions up to 257 have no text records. A text that cannot be read ends the texts but not
    // the project, and those already added stay.
    if (version_ >= 258 && idx.TextCount > 0) {
        try {
            c.Seek(idx.TextPos, "text records");
            for (uint32_t i = 0; i < idx.TextCount; ++i)
                temp.AddObject(readText(c, temp));
        } catch (const std::exception&) {
            // Texts that cannot be read are left out.
            while (!index_.empty() && index_.back().Object && temp.IndexOf(index_.back().Object) < 0)
                index_.pop_back();
        }
    }

    try {
        place = QStringLiteral("the variable records");
        if (version_ == 768 && newCir && idx.Variables768 > 0) {
            c.Seek(idx.VariablePos, "variables");
            // The first word is the number of runs and the second the number of variables. Each
            // variable takes 88 bytes: a name of up to 6 characters after its length byte, then
            // from byte 7 a value of up to 80.
            const uint8_t* b = c.Take(4, "variable count");
            extras.NumSim = OldU16(b, 0);
            extras.SetNumSim = true;
            const int n = std::min<int>(OldU16(b, 2), 4096);
            const uint8_t* v = c.Take(qint64(n) * 88, "variable records");
            for (int i = 0; i < n; ++i)
                extras.Variables.emplace_back(OldShortString(v + 88 * i, 0, 6), OldShortString(v + 88 * i, 7, 80));
            extras.HasVariables = true;
        } else if (version_ > 768) {
            if (idx.VariableCount > 0) {
                c.Seek(idx.VariablePos, "variables");
                // At most 4096 variables are read, which also limits how much the next line asks
                // of the stream.
                const int n = std::min<int>(idx.VariableCount, 4096);
                const uint8_t* v = c.Take(qint64(n) * 88, "variable records");
                for (int i = 0; i < n; ++i)
                    extras.Variables.emplace_back(OldShortString(v + 88 * i, 0, 6),
                                                  OldShortString(v + 88 * i, 7, 80));
                extras.HasVariables = true;
            }
            // The header holds the run count whether or not there are
            // Variables: a series of runs needs none.
            extras.SetNumSim = newCir;
            extras.NumSim = idx.NumSim;
            extras.IOPCVP = idx.IOPCVP;
        }
        place = QStringLiteral("the additional records");
        // Additional records are taken over for a new circuit only, not when a project is added to
        // one. They have to come before buildGroups, which sorts what lies in the temporary list.
        if (newCir && ((version_ == 1024 && idx.AdditionalCount > 0) || (version_ == 768 && idx.Additional768Size > 0)))
            addOldAdditionalRecords(c, idx, temp);
    } catch (const std::exception& e) {
        return refuse(e);
    }

    if (const int clashes = checkGroupNumbers()) {
        // The hourglass is taken away for the messages and put back afterwards. Reading goes on:
        // of the groups sharing a number, the one buildGroups handles first takes all the members.
        busy.reset();
        for (int i = 0; i < clashes; ++i)
            ShowError(ui_, QStringLiteral("Two groups share the same group number"));
        busy.emplace(ui_);
    }
    buildGroups(temp, temp, &list);
    // What is left belongs to no group and goes to the top level, including objects whose depth
    // names a group that was not found.
    for (TRorazodObject* o : temp.ExtractAll()) {
        o->OwnerList = &list;
        list.AddObject(o);
    }
    index_.clear();
    return true;
}

} // namespace rz
