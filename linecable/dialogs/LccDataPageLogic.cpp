/*
 * Keeps the state behind a data page for line conductors, cables and a pipe, and moves it between
 * texts and a section. Load copies a component's section into the private work_ object and fills
 * the Lines grid and the cable Panel from it; edits then change those texts, and partly the
 * private section, until Store writes them to the component. The panel shows one cable at a time,
 * number LastCPos, so its texts have to be stored before another cable is loaded over them. The
 * free functions above the class edit the line grid and the section's conductors in step.
 */
#include "linecable/dialogs/LccDataPageLogic.h"

#include "linecable/dialogs/CableArrangement.h"
#include "linecable/model/LCCComponent.h"
#include "model/CircuitContext.h"
#include "model/ExprHelpers.h"
#include "model/Objects.h"
#include "model/Variables.h"

#include <algorithm>
#include <utility>

namespace rz {

namespace {

const char* const kTitles[11] = {"", "Ph.no.", "React", "Rout", "Resis", "Horiz", "Vtower", "Vmid", "Separ", "Alpha", "NB"};

const char* const kCableRows[9] = {"",         "Rin [m]",   "Rout [m]",       "Rho [ohm*m]",    "mu",
                                   "mu (ins)", "eps (ins)", "semicon in [m]", "semicon out [m]"};

QString IntText(int32_t v) { return QString::number(v); }

// The ten values of a conductor in the grid's row order 1 to 8.
std::array<TValue*, 8> ConductorRows(TConductor& c)
{
    // LoadCable and StoreCable pair grid row r with element r - 1, so this order must match
    // kCableRows. The pointers lead into the conductor itself: writing through them changes it,
    // and they last no longer than it does.
    return {&c.Rin, &c.Rout, &c.rho, &c.muC, &c.muI, &c.epsI, &c.semicon1, &c.semicon2};
}

std::array<TValue*, PipeEditCount> PipeValues(PipeData& p)
{
    // The index is the one PipeEditLabel uses and the one StoreCable adds to 200 in its failure
    // codes, so the three orders have to change together.
    return {&p.Depth, &p.RP1, &p.RP2, &p.RP3, &p.rho, &p.mu, &p.eps1, &p.eps2, &p.G_P, &p.C_P};
}

// Starts at column 1 because column 0 holds the row number, which belongs to the position and not
// to the conductor moved.
void CopyLineRowTexts(TTextGrid& g, int32_t from, int32_t to)
{
    for (int32_t c = 1; c < g.ColCount(); ++c)
        g.SetCell(c, to, g.Cell(c, from));
}

} // namespace

QString LineColumnTitle(int32_t col, bool skinEffect, bool autoBundle)
{
    if (col == 2)
        return skinEffect ? QStringLiteral("Rin") : QStringLiteral("React");
    // With auto bundling a row stands for the whole bundle, and a catalogue's
    // per-sub-conductor resistance typed there gives the line NB times its R.
    if (col == 4 && autoBundle)
        return QStringLiteral("Resis (bundle)");
    return col >= 0 && col < 11 ? QString::fromLatin1(kTitles[col]) : QString();
}

QString LineUnitText(int32_t col, bool metric, bool skinEffect)
{
    const QString len = metric ? QStringLiteral("[cm]") : QStringLiteral("[inch]");
    const QString ac = metric ? QStringLiteral("[ohm/km AC]") : QStringLiteral("[ohm/mile AC]");
    switch (col) {
    case 0:
        return QStringLiteral("#");
    case 2:
        return skinEffect ? len : ac;
    case 3:
    case 8:
        return len;
    case 4:
        return skinEffect ? (metric ? QStringLiteral("[ohm/km DC]") : QStringLiteral("[ohm/mile DC]")) : ac;
    case 5:
    case 6:
    case 7:
        return metric ? QStringLiteral("[m]") : QStringLiteral("[feet]");
    case 9:
        return QStringLiteral("[deg]");
    default:
        return {};
    }
}

void SetLineGridTitles(TTextGrid& grid, bool metric, bool skinEffect, bool autoBundle)
{
    // Rows 0 and 1 hold title and unit, so conductor n stands in grid row n + 1 throughout this
    // code.
    for (int32_t c = 0; c < grid.ColCount(); ++c) {
        grid.SetCell(c, 0, LineColumnTitle(c, skinEffect, autoBundle));
        grid.SetCell(c, 1, LineUnitText(c, metric, skinEffect));
    }
    // Row numbers run to 42; rows beyond that get an empty first cell.
    for (int32_t r = 2; r < grid.RowCount(); ++r)
        grid.SetCell(0, r, r - 1 <= 42 ? IntText(r - 1) : QString());
}

// Column 2 shows Rin or React depending on skinEffect, so the flag passed must be the one the
// titles were made with. A conductor that does not exist or has no grid row is skipped.
void LoadLineRow(TTextGrid& grid, const TLCCData& section, int32_t i, bool skinEffect)
{
    const TLine* l = section.Line(i);
    const int32_t row = i + 1;
    if (!l || row >= grid.RowCount())
        return;
    const QString texts[10] = {IntText(l->PhNo), skinEffect ? l->Rin.GetText() : l->React.GetText(),
                               l->Rout.GetText(), l->Resis.GetText(), l->Horiz.GetText(), l->Vtow.GetText(),
                               l->Vmid.GetText(), l->Separ.GetText(), l->Alpha.GetText(), IntText(l->NB)};
    for (int32_t c = 1; c <= 10 && c < grid.ColCount(); ++c)
        grid.SetCell(c, row, texts[c - 1]);
}

bool AddLineRow(TTextGrid& grid, TLCCData& section, bool skinEffect)
{
    grid.SetRowCount(grid.RowCount() + 1);
    if (section.Lines.empty())
        section.Lines.emplace_back(uint8_t(1));
    else {
        // Taken as a copy because emplace_back may move the vector's storage, which would leave a
        // reference to the last element dangling.
        const TLine last = section.Lines.back();
        section.Lines.emplace_back(uint8_t(last.PhNo + 1), last, section.Vars());
    }
    const int32_t row = grid.RowCount() - 1;
    grid.SetCell(0, row, row - 1 <= 42 ? IntText(row - 1) : QString());
    // The new conductor row goes into the last grid row, wherever a paste
    // left the grid's row count.
    const int32_t n = section.LineCount();
    // LoadLineRow writes conductor n to row n + 1, which need not be the grid's last row. A
    // scratch grid of n + 2 rows takes the texts there, and they are then copied to where they
    // belong.
    TTextGrid one(grid.ColCount(), n + 2);
    LoadLineRow(one, section, n, skinEffect);
    for (int32_t c = 1; c < grid.ColCount(); ++c)
        grid.SetCell(c, row, one.Cell(c, n + 1));
    return true;
}

bool InsertLineRow(TTextGrid& grid, TLCCData& section, int32_t sel)
{
    if (sel < grid.FixedRows || sel >= grid.RowCount())
        return false;
    grid.SetRowCount(grid.RowCount() + 1);
    const int32_t last = grid.RowCount() - 1;
    if (last - 1 <= 42)
        grid.SetCell(0, last, IntText(last - 1));
    // Runs from the bottom up so that a row is copied on before it is overwritten. With sel 3 and
    // a new last row 5, row 4 goes to 5 and row 3 to 4, which leaves the selected texts in both
    // rows 3 and 4.
    for (int32_t r = last; r > sel; --r)
        CopyLineRowTexts(grid, r - 1, r);
    const int32_t d = sel - 1; // the selected conductor row, 1-based
    // The grid can have more rows than the section has conductors after a paste; the last
    // conductor then serves as the pattern.
    const TLine* src = section.Line(std::min(d, section.LineCount()));
    const TLine copy = src ? TLine(uint8_t(src->PhNo + 1), *src, section.Vars()) : TLine(uint8_t(1));
    // The new conductor goes in before the selected one, or at the end when the selection lies
    // past the section's conductors. For sel 3, d is 2 and the insertion index 1.
    const auto at = section.Lines.begin() + std::min<std::ptrdiff_t>(d - 1, section.LineCount());
    section.Lines.insert(at, copy);
    return true;
}

bool DeleteLastLineRow(TTextGrid& grid, TLCCData& section, int32_t& sel)
{
    // At least one conductor and one grid row below the fixed rows must remain.
    if (section.LineCount() < 2 || grid.RowCount() <= grid.FixedRows + 1)
        return false;
    // The selection leaves the last row before that row disappears, so it does not point outside
    // the grid.
    if (sel == grid.RowCount() - 1)
        --sel;
    grid.SetRowCount(grid.RowCount() - 1);
    section.Lines.pop_back();
    return true;
}

bool DeleteThisLineRow(TTextGrid& grid, TLCCData& section, int32_t& sel)
{
    if (section.LineCount() <= 1 || sel < grid.FixedRows || sel >= grid.RowCount() ||
        grid.RowCount() <= grid.FixedRows + 1)
        return false;
    // Runs from the top down, the reverse of inserting: each row takes the texts of the one below,
    // and the spare last row is cut off afterwards.
    for (int32_t r = sel; r < grid.RowCount() - 1; ++r)
        CopyLineRowTexts(grid, r + 1, r);
    const int32_t d = sel - 1;
    // A selected row without a conductor behind it, as a paste can leave, loses its texts alone
    // and the section stays as it is.
    if (d >= 1 && d <= section.LineCount())
        section.Lines.erase(section.Lines.begin() + (d - 1));
    if (sel == grid.RowCount() - 1)
        --sel;
    grid.SetRowCount(grid.RowCount() - 1);
    return true;
}

// Swaps the texts of two neighbouring rows and lets the selection follow the moved one. The
// section is not passed in, so its conductors keep their order here, unlike on inserting or
// deleting.
bool MoveLineRow(TTextGrid& grid, int32_t& sel, bool up)
{
    if (sel < grid.FixedRows || sel >= grid.RowCount())
        return false;
    const int32_t other = up ? sel - 1 : sel + 1;
    if (other < grid.FixedRows || other >= grid.RowCount())
        return false;
    for (int32_t c = 1; c < grid.ColCount(); ++c) {
        const QString t = grid.Cell(c, sel);
        grid.SetCell(c, sel, grid.Cell(c, other));
        grid.SetCell(c, other, t);
    }
    sel = other;
    return true;
}

// Numbers run over all cores first, then all sheaths, then all armours. With NumCond 3, 2 and 1
// the cores are 1 to 3, the sheaths 4 and 5 and the armour 3 + 2 + 1 = 6. That is why the loop
// goes through all cables and not just up to the one asked for. The result means something just
// for a conductor the cable has; callers mask the others.
int32_t CableConductorNumber(const TLCCData& section, int32_t cable, int32_t cond)
{
    const int32_t n = section.CableCount();
    int32_t sheathsUpTo = 0, armoursUpTo = 0, sheaths = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const int8_t nc = section.Cable(i)->NumCond;
        if (nc > 1) {
            ++sheaths;
            if (i <= cable)
                ++sheathsUpTo;
        }
        if (nc > 2 && i <= cable)
            ++armoursUpTo;
    }
    if (cond == 1)
        return cable;
    if (cond == 2)
        return n + sheathsUpTo;
    return n + sheaths + armoursUpTo;
}

QString PipeEditLabel(int32_t e)
{
    static const char* const labels[PipeEditCount] = {"&Depth [m]", "R&in [m]", "R&out [m]", "&Rins [m]",
                                                      "r&ho [\xCE\xA9m]", "&mu (pipe)", "&eps (in)", "eps (ou&t)",
                                                      "G [&S/m]", "C [&F/m]"};
    // Read as UTF-8 because the rho label contains the ohm sign as two bytes.
    return e >= 0 && e < PipeEditCount ? QString::fromUtf8(labels[e]) : QString();
}

// ---- the page

TLccDataPageLogic::TLccDataPageLogic() = default;
TLccDataPageLogic::~TLccDataPageLogic() = default;

// Dereferences work_, so it may be called only after Load and before Clear.
TLCCData& TLccDataPageLogic::Section() { return work_->LCCData; }
const TLCCData& TLccDataPageLogic::Section() const { return work_->LCCData; }

UiServices* TLccDataPageLogic::Ui() const
{
    CircuitContext* ctx = work_ ? work_->Context() : nullptr;
    return ctx ? &ctx->Ui() : nullptr;
}

void TLccDataPageLogic::Clear()
{
    work_.reset();
    CableBuf.reset();
    LastCPos = 0;
    CableCount = 0;
    // Two heading rows and 42 conductor rows, the number up to which rows are numbered.
    Lines = TTextGrid(11, 44);
    LineSel = 2;
    Panel = TCablePanel();
}

void TLccDataPageLogic::Load(const TRorazodLCC& lcc, int32_t sysType)
{
    // Noted before work_ is replaced, since the copy buffer is filled on the first load alone.
    const bool first = !work_;
    // A section of the page's own in the component's circuit, so that its
    // values read the circuit's Variables and its questions reach the user.
    work_ = std::make_unique<TRorazodLCC>(lcc.OwnerList);
    work_->NumPhases = lcc.NumPhases;
    work_->InternalLCC = lcc.InternalLCC;
    const TLCCData& src = lcc.LCCData;
    TLCCData& s = work_->LCCData;
    s.NumPhases = src.NumPhases;
    s.Lines = src.Lines;
    s.Cables = src.Cables;
    s.Pipe = src.Pipe;
    s.InAirGrnd = src.InAirGrnd;
    s.ExtraCG = src.ExtraCG;
    s.CableConstant = src.CableConstant;
    s.SkinEffect = src.SkinEffect;
    s.AutoBundle = src.AutoBundle;
    s.MetricUnit = src.MetricUnit;
    // The page counts system types from 0, the section from 1. A sysType outside 0 to 3 means the
    // section's own type: LineCablePipe 3 gives t = 2 and is written back as 3.
    const int32_t t = sysType >= 0 && sysType <= 3 ? sysType : std::clamp(int32_t(src.LineCablePipe) - 1, 0, 3);
    s.LineCablePipe = uint8_t(t + 1);

    TLccFormState st;
    st.SysType = TLccSysType(t);
    st.CableConstants = src.CableConstant;
    st.InternalCalc = lcc.InternalLCC;
    st.ModelType = TLccModelType(std::min<int>(src.ModelType, 5));
    st.Metric = src.MetricUnit;
    // ExtraCG is a pair of flags: bit 2 switches on the G row, bit 1 the C row.
    st.AddG = (src.ExtraCG & 2) != 0;
    st.AddC = (src.ExtraCG & 1) != 0;
    st.PipeInfinite = src.Pipe.Infinite;
    st.AutoBundling = src.AutoBundle;
    view_ = LccFormRules(st);
    // The form rules may settle on another type than the one passed in, so the page and the
    // section both take over their answer.
    sysType_ = view_.SysType;
    s.LineCablePipe = uint8_t(int32_t(sysType_) + 1);
    skin_ = src.SkinEffect;
    autoBundle_ = src.AutoBundle;
    metric_ = src.MetricUnit;
    cableConstants_ = view_.CableConstantsChecked;
    // A row needs both the box on the form and its flag. gRow_ and cRow_ fix the row layout of the
    // cable grid, so they must be set before LoadCable runs below.
    gRow_ = view_.AddGBox && st.AddG;
    cRow_ = view_.AddCBox && st.AddC;

    // Has to follow the assignments of skin_, metric_ and autoBundle_, which it reads for titles
    // and cells.
    LoadLines();

    // The cable panel: at least one cable, the shown one kept across loads.
    CableCount = std::max<int32_t>(1, s.CableCount());
    // These two types show the cable panel, which needs a cable to work on even if the section
    // came without one.
    if (sysType_ == TLccSysType::SingleCore || sysType_ == TLccSysType::Pipe)
        while (s.CableCount() < CableCount)
            s.Cables.emplace_back();
    if (s.CableCount() == 0)
        LastCPos = 0;
    else
        LastCPos = std::clamp<int32_t>(LastCPos, 1, s.CableCount());
    // Gives PasteCable something to paste before the first copy. Later loads skip this, so a
    // copied cable survives them.
    if (first && s.CableCount() > 0)
        CableBuf = *s.Cable(1);
    const PipeData& p = s.Pipe;
    TCablePanel& pn = Panel;
    auto pv = PipeValues(s.Pipe);
    for (int32_t e = 0; e < PipeEditCount; ++e)
        pn.Pipe[size_t(e)] = pv[size_t(e)]->GetText();
    pn.PipeInfinite = p.Infinite;
    pn.PipeGround = p.Grounded;
    pn.MomZ = p.MomZ;
    pn.MomC = p.MomC;
    pn.MomOrder = IntText(p.MomOrder);
    if (LastCPos > 0)
        LoadCable(LastCPos);
}

// Column 2 shares its place between Rin (skin effect on) and React (off), so a switch has to put
// one quantity away and bring out the other. The units follow the metric flag, but no number is
// converted.
void TLccDataPageLogic::SetModelSettings(bool skinEffect, bool metric)
{
    if (!work_)
        return;
    metric_ = metric;
    Section().MetricUnit = metric;
    if (skinEffect != skin_) {
        TLCCData& s = Section();
        for (int32_t r = 2; r < Lines.RowCount(); ++r) {
            TLine* l = s.Line(r - 1);
            if (!l)
                continue;
            const QString shown = Lines.Cell(2, r);
            // A plain number typed for the quantity going out of view is
            // kept in the section; any other text comes back on a return.
            bool number = false;
            const double v = shown.trimmed().toDouble(&number);
            // skin_ still holds the old setting here and so names the quantity that was on view;
            // it changes after the loop for that reason.
            if (number)
                (skin_ ? l->Rin : l->React) = TValue::Number(v);
            // The key is the setting and the conductor number. Typing 0.05 as React and switching
            // skin effect on stores 0.05, keeps the text under {false, n} and shows Rin; switching
            // back finds the typed text again, even if it was an expression or a mistake.
            hiddenColumn_[{skin_, r - 1}] = shown;
            const auto back = hiddenColumn_.find({skinEffect, r - 1});
            Lines.SetCell(2, r, back != hiddenColumn_.end() ? back->second
                                                            : (skinEffect ? l->Rin : l->React).GetText());
        }
        skin_ = skinEffect;
        s.SkinEffect = skinEffect;
    }
    SetLineGridTitles(Lines, metric_, skin_, autoBundle_);
}

void TLccDataPageLogic::LoadLines()
{
    // The kept texts go by conductor number, so after a reload they would turn up beside other
    // conductors.
    hiddenColumn_.clear();
    const TLCCData& s = Section();
    Lines = TTextGrid(11, s.LineCount() + 2);
    SetLineGridTitles(Lines, metric_, skin_, autoBundle_);
    for (int32_t i = 1; i <= s.LineCount(); ++i)
        LoadLineRow(Lines, s, i, skin_);
    // The lower limit is the first conductor row, which is also the answer when the section has no
    // lines.
    LineSel = std::clamp<int32_t>(LineSel, 2, std::max(2, Lines.RowCount() - 1));
}

bool TLccDataPageLogic::Paste(const QString& text, QChar delimiter, bool append, QStringList* notes)
{
    // Only the columns the page shows take items.
    TTextGrid shown(LineColumns(), Lines.RowCount());
    // The paste works on a copy cut to the visible columns, so a refused paste leaves Lines
    // untouched and hidden columns receive nothing.
    for (int32_t r = 0; r < Lines.RowCount(); ++r)
        for (int32_t c = 0; c < LineColumns(); ++c)
            shown.SetCell(c, r, Lines.Cell(c, r));
    if (!PasteIntoGrid(shown, text, delimiter, append, notes))
        return false;
    // A paste may change the row count, while the section's conductors stay as they are; Store
    // brings the two together.
    Lines.SetRowCount(shown.RowCount());
    for (int32_t r = 2; r < shown.RowCount(); ++r) {
        for (int32_t c = 1; c < LineColumns(); ++c)
            Lines.SetCell(c, r, shown.Cell(c, r));
        Lines.SetCell(0, r, r - 1 <= 42 ? IntText(r - 1) : QString());
    }
    return true;
}

TLineStoreResult TLccDataPageLogic::StoreLines(TLCCData& section, const TCellToValue& toValue) const
{
    return StoreLinePage(Lines, section, skin_, autoBundle_, toValue);
}

// Fills the whole panel from cable i and overwrites what was typed there, so edits worth keeping
// must be stored first. A number without a cable leaves the panel as it is.
void TLccDataPageLogic::LoadCable(int32_t i)
{
    TCable* cab = Section().Cable(i);
    if (!cab)
        return;
    TCablePanel& pn = Panel;
    pn.Grid = TTextGrid(4, CableGridRows());
    pn.Grid.FixedRows = 1;
    const char* heads[4] = {"", "CORE", "SHEATH", "ARMOR"};
    for (int32_t c = 0; c < 4; ++c)
        pn.Grid.SetCell(c, 0, QString::fromLatin1(heads[c]));
    for (int32_t r = 1; r <= 8; ++r)
        pn.Grid.SetCell(0, r, QString::fromLatin1(kCableRows[r]));
    // The optional rows follow row 8. With C alone switched on it takes row 9, with both it takes
    // row 10; StoreCable has to count in the same way.
    int32_t row = 9;
    if (gRow_)
        pn.Grid.SetCell(0, row++, QStringLiteral("G [S/m]"));
    if (cRow_)
        pn.Grid.SetCell(0, row++, QStringLiteral("C [F/m]"));
    // Loads all three conductors even where sheath or armour is hidden, so their values are there
    // when a box is ticked and StoreCable can read them back.
    for (int32_t c = 1; c <= 3; ++c) {
        TConductor& cond = *cab->Conductor(c);
        const auto vals = ConductorRows(cond);
        for (int32_t r = 1; r <= 8; ++r)
            pn.Grid.SetCell(c, r, vals[size_t(r - 1)]->GetText());
        row = 9;
        if (gRow_)
            pn.Grid.SetCell(c, row++, cond.Gext.GetText());
        if (cRow_)
            pn.Grid.SetCell(c, row++, cond.Cext.GetText());
    }
    pn.Radius = cab->Rout.GetText();
    pn.Vert = cab->PosY.GetText();
    pn.Horz = cab->PosX.GetText();
    pn.Armor = cab->NumCond == 3;
    pn.Sheath = cab->NumCond > 1;
    const TLCCData& s = Section();
    bool g[3];
    // Without cable constants the grounding is derived: conductors numbered above NumPhases count
    // as grounded. Three cables with sheaths and NumPhases 3 have cores 1 to 3 free and sheaths 4
    // to 6 grounded.
    for (int32_t c = 1; c <= 3; ++c)
        g[c - 1] = cableConstants_ ? cab->Conductor(c)->Grounded
                                   : CableConductorNumber(s, i, c) > s.NumPhases;
    pn.CoreGround = g[0];
    pn.SheathGround = pn.Sheath && g[1];
    pn.ArmorGround = pn.Armor && g[2];
    // The count includes the column of row names: 2 is core alone, 4 is core, sheath and armour.
    pn.ShownCols = !pn.Sheath ? 2 : pn.Armor ? 4 : 3;
}

// Expects Panel.Sheath to hold the new state already. An armour cannot be there without a sheath,
// so clearing the sheath clears it as well.
void TLccDataPageLogic::SheathBoxClick()
{
    TCablePanel& pn = Panel;
    if (!pn.Sheath) {
        pn.Armor = false;
        pn.ShownCols = 2;
    } else
        pn.ShownCols = pn.Armor ? 4 : 3;
    refreshGroundBoxes(LastCPos);
}

void TLccDataPageLogic::ArmorBoxClick()
{
    Panel.ShownCols = Panel.Armor ? 4 : 3;
    refreshGroundBoxes(LastCPos);
}

void TLccDataPageLogic::refreshGroundBoxes(int32_t shown)
{
    TCablePanel& pn = Panel;
    // Without the engine's cable constants the boxes show the grounding
    // the numbering gives, which a sheath or an armour switched on or off
    // changes at once: the conductor it adds comes after every core.
    if (!cableConstants_ && Loaded()) {
        if (TCable* cab = Section().Cable(shown)) {
            // CableConductorNumber counts from the section, so the cable briefly takes the
            // conductor count of the boxes and then gets its own back. The lasting change is left
            // to StoreCable.
            const int8_t kept = cab->NumCond;
            cab->NumCond = int8_t(pn.Armor && pn.Sheath ? 3 : pn.Sheath ? 2 : 1);
            const TLCCData& s = Section();
            pn.CoreGround = CableConductorNumber(s, shown, 1) > s.NumPhases;
            pn.SheathGround = CableConductorNumber(s, shown, 2) > s.NumPhases;
            pn.ArmorGround = CableConductorNumber(s, shown, 3) > s.NumPhases;
            cab->NumCond = kept;
        }
    }
    // Masks the numbers worked out for conductors the cable lacks, and drops a tick left from a
    // sheath or armour just switched off.
    pn.SheathGround = pn.SheathGround && pn.Sheath;
    pn.ArmorGround = pn.ArmorGround && pn.Armor;
}

// Reads the panel into cable i of the given section, and into its pipe for the pipe type. Returns
// 0 or the code of the first value refused: the grid row, 100 to 102 for radius and position, or
// 200 plus the pipe field's index. CableFailure translates these codes.
int32_t TLccDataPageLogic::StoreCable(TLCCData& section, int32_t i, const TCellToValue& toValue, int32_t& col,
                                      int32_t& row)
{
    TCable* cab = section.Cable(i);
    int32_t code = 0;
    col = row = 0;
    // Keeps the first failure and lets reading go on, so the remaining fields are still stored
    // after a bad one.
    auto failAt = [&](int32_t c, int32_t fc, int32_t fr) {
        if (code == 0) {
            code = c;
            col = fc;
            row = fr;
        }
    };
    const TCablePanel& pn = Panel;
    if (cab) {
        for (int32_t c = 1; c <= 3; ++c) {
            TConductor& cond = *cab->Conductor(c);
            const auto vals = ConductorRows(cond);
            for (int32_t r = 1; r <= 8; ++r)
                if (!toValue(pn.Grid.Cell(c, r), *vals[size_t(r - 1)]))
                    failAt(r, c, r);
            int32_t r = 9;
            if (gRow_) {
                if (!toValue(pn.Grid.Cell(c, r), cond.Gext))
                    failAt(r, c, r);
                ++r;
            }
            if (cRow_ && !toValue(pn.Grid.Cell(c, r), cond.Cext))
                failAt(r, c, r);
        }
        if (!toValue(pn.Radius, cab->Rout))
            failAt(100, 0, 0);
        if (!toValue(pn.Vert, cab->PosY))
            failAt(101, 0, 0);
        if (!toValue(pn.Horz, cab->PosX))
            failAt(102, 0, 0);
        cab->Conductor(1)->Grounded = pn.CoreGround;
        cab->Conductor(2)->Grounded = pn.SheathGround;
        cab->Conductor(3)->Grounded = pn.ArmorGround;
        // The armour group shows only with a sheath.
        cab->NumCond = int8_t(pn.Sheath && pn.Armor ? 3 : pn.Sheath ? 2 : 1);
    }
    if (sysType_ == TLccSysType::Pipe) {
        PipeData& p = section.Pipe;
        p.Infinite = pn.PipeInfinite;
        p.Grounded = pn.PipeGround;
        p.MomC = pn.MomC;
        p.MomZ = pn.MomZ;
        bool ok = false;
        const int order = pn.MomOrder.trimmed().toInt(&ok);
        // Text that is not a whole number leaves the order as it was and is not reported; a number
        // is limited to 0 to 6, so 9 becomes 6.
        if (ok)
            p.MomOrder = uint8_t(std::clamp(order, 0, 6));
        // The section flag is cleared together with the tick for an infinite pipe, and Store
        // copies it back to the page's own section.
        if (p.Infinite)
            section.InAirGrnd = 0;
        auto pv = PipeValues(p);
        for (int32_t e = 0; e < PipeEditCount; ++e)
            if (!toValue(pn.Pipe[size_t(e)], *pv[size_t(e)]))
                failAt(200 + e, e, 0);
    }
    return code;
}

TDataFailure TLccDataPageLogic::CableFailure(int32_t code, int32_t col, int32_t row) const
{
    TDataFailure f;
    QString name;
    if (code >= 1 && code <= 11) {
        // The name comes from the row's own first cell, so row 9 is called G or C according to
        // which one is shown there.
        name = Panel.Grid.Cell(0, row);
        f.Focus = TDataFocus::CableGrid;
        f.Column = col;
        f.Row = row;
    } else if (code == 100) {
        name = QStringLiteral("&Rout [m]");
        f.Focus = TDataFocus::Radius;
    } else if (code == 101) {
        name = view_.PosLabel1;
        f.Focus = TDataFocus::Vert;
    } else if (code == 102) {
        name = view_.PosLabel2;
        f.Focus = TDataFocus::Horz;
    } else if (code >= 200 && code <= 209) {
        name = PipeEditLabel(code - 200);
        f.Focus = TDataFocus::Pipe;
        f.Column = code - 200;
    }
    f.Line1 = QStringLiteral("Illegal value in cable parameter <") + name + QStringLiteral(">.");
    f.Line2 = QStringLiteral("Please correct the error before you continue.");
    return f;
}

// Turns a fault found in a section into a message and the field to focus. It may switch the panel
// to the faulty cable, which replaces the texts on show, so they should be stored by then.
TDataFailure TLccDataPageLogic::SectionFaultPlace(const TSectionFault& f)
{
    TDataFailure out;
    out.Line1 = QString::fromStdString(f.Message);
    out.Line2 = QStringLiteral("Please correct the error before you continue.");
    using P = TSectionFault::TPlace;
    switch (f.Place) {
    case P::LineRow:
        out.Focus = TDataFocus::LineGrid;
        out.Column = std::clamp<int32_t>(f.Field, 1, LineColumns() - 1);
        // Conductor numbers start at 1 and grid rows for them at 2; a missing row number is taken
        // as the first conductor.
        out.Row = std::max<int32_t>(f.Row, 1) + 1;
        break;
    case P::Conductor:
    case P::Cable:
        if (f.Row >= 1 && f.Row <= Section().CableCount() && f.Row != LastCPos) {
            LastCPos = f.Row;
            LoadCable(LastCPos);
        }
        if (f.Place == P::Conductor) {
            out.Focus = TDataFocus::CableGrid;
            out.Column = f.Conductor;
            out.Row = f.Field;
        } else {
            out.Focus = f.Field == TSectionFault::kfPosY   ? TDataFocus::Vert
                        : f.Field == TSectionFault::kfPosX ? TDataFocus::Horz
                                                           : TDataFocus::Radius;
        }
        break;
    case P::Pipe:
        out.Focus = TDataFocus::Pipe;
        out.Column = std::clamp<int32_t>(f.Field, 0, PipeEditCount - 1);
        break;
    case P::Section:
        break;
    }
    return out;
}

// Evaluates the text in the page's own component, so variables of its circuit can be used. Without
// a loaded section the answer is false.
bool TLccDataPageLogic::ReadValue(const QString& text, TValue& v) { return work_ && work_->TextToValue(text, v); }

bool TLccDataPageLogic::StoreShownCable(TDataFailure& fail)
{
    int32_t col = 0, row = 0;
    const int32_t code = StoreCable(Section(), LastCPos, [this](const QString& t, TValue& v) { return ReadValue(t, v); },
                                    col, row);
    if (code == 0)
        return true;
    fail = CableFailure(code, col, row);
    return false;
}

bool TLccDataPageLogic::ChangeCableIndex(const QString& text, TDataFailure& fail)
{
    // Must come before LastCPos changes, because the panel's texts belong to the cable still
    // shown. On a bad value the old cable stays on view.
    if (!StoreShownCable(fail))
        return false;
    bool ok = false;
    int32_t n = text.trimmed().toInt(&ok);
    if (!ok)
        n = 1;
    // Text that is no number counts as 1, and other numbers are limited to the existing cables:
    // "9" with three cables shows cable 3.
    LastCPos = std::clamp<int32_t>(n, 1, std::max(1, std::min(CableCount, Section().CableCount())));
    LoadCable(LastCPos);
    return true;
}

bool TLccDataPageLogic::CopyCable(TDataFailure& fail)
{
    // Storing first makes the copy contain what is typed in the panel and not the values last
    // loaded.
    if (!StoreShownCable(fail))
        return false;
    if (const TCable* c = Section().Cable(LastCPos))
        CableBuf = *c; // a snapshot: later edits and deletes leave it as it was
    return true;
}

void TLccDataPageLogic::PasteCable()
{
    TCable* c = Section().Cable(LastCPos);
    if (!c || !CableBuf)
        return;
    c->Assign(*CableBuf);
    // Brings the pasted values into the panel; otherwise the next store would write the old texts
    // over them.
    LoadCable(LastCPos);
}

void TLccDataPageLogic::DeleteCable()
{
    TLCCData& s = Section();
    // A cable is erased here when another one follows it. The index stays, so deleting cable 1 of
    // 3 shows the former cable 2 as number 1.
    if (LastCPos >= 1 && LastCPos < s.CableCount())
        s.Cables.erase(s.Cables.begin() + (LastCPos - 1));
    CableCount = std::max<int32_t>(1, s.CableCount());
    LastCPos = std::clamp<int32_t>(LastCPos, 1, std::max(1, s.CableCount()));
    LoadCable(LastCPos);
}

void TLccDataPageLogic::MoveCable(bool up)
{
    TLCCData& s = Section();
    // Up means towards higher cable numbers, unlike in MoveLineRow, where it means towards the top
    // of the grid.
    const int32_t other = up ? LastCPos + 1 : LastCPos - 1;
    if (other < 1 || other > std::min(CableCount, s.CableCount()) || LastCPos < 1)
        return;
    std::swap(s.Cables[size_t(LastCPos - 1)], s.Cables[size_t(other - 1)]);
    // The panel needs no reload, since it goes on showing the same cable under its new number.
    LastCPos = other;
}

void TLccDataPageLogic::SetCableCount(const QString& text)
{
    bool ok = false;
    int32_t n = text.trimmed().toInt(&ok);
    if (!ok || n < 1)
        n = 1;
    // The count is kept between 1 and 99, and unreadable text counts as 1.
    n = std::min(n, 99);
    CableCount = n;
    TLCCData& s = Section();
    // A smaller count removes nothing here: going from 5 to 3 and back to 5 brings cables 4 and 5
    // back, as long as no Store has cut them off in between.
    while (s.CableCount() < n)
        s.Cables.emplace_back();
    if (LastCPos > n) {
        LastCPos = n;
        LoadCable(LastCPos);
    } else if (LastCPos == 0) {
        LastCPos = 1;
        LoadCable(1);
    }
}

// Passes the radius being typed on to the section and tells whether the arrangement buttons can be
// used. The radius has to go first, because CableArrangementEnabled compares the radii in the
// section.
bool TLccDataPageLogic::CableHelperUpdate()
{
    if (!work_)
        return false;
    TLCCData& s = Section();
    if (TCable* c = s.Cable(LastCPos)) {
        const QString t = Panel.Radius.trimmed();
        TVariables* vars = s.Vars();
        double x = 0;
        if (t.isEmpty())
            c->Rout.SetFloat(0);
        else if (TryEvaluate(t, x))
            c->Rout.SetText(t, true, vars);
        else if (vars && vars->UseParser() &&
                 (TVariables::IsValidName(t) ? vars->Exists(t) : vars->EvaluateExpression(t, x, 0)))
            c->Rout.SetText(t, false, vars);
        // anything else (an unknown name, a bad expression) waits for the store
    }
    return sysType_ != TLccSysType::OverheadLine && CableCount == 3 && CableArrangementEnabled(s, CableCount);
}

bool TLccDataPageLogic::ArrangeCables(TCableArrangement a, QString& error)
{
    TLCCData& s = Section();
    double spacing = 0;
    if (!TryEvaluate(Panel.Spacing, spacing)) {
        error = QStringLiteral("Illegal value in cable parameter <Space:>.");
        return false;
    }
    // Outside a pipe the height of cable 1 fixes the whole arrangement, so a height just typed
    // must reach the section first. Within a pipe that height plays no part.
    if (sysType_ != TLccSysType::Pipe && LastCPos == 1 && s.Cable(1))
        ReadValue(Panel.Vert, s.Cable(1)->PosY);
    if (!ArrangeSectionCables(s, a, spacing, error))
        return false;
    // Refreshes the two position fields alone, so other typed but unstored values of the shown
    // cable stay in the panel.
    if (const TCable* c = s.Cable(LastCPos)) {
        Panel.Horz = c->PosX.GetText();
        Panel.Vert = c->PosY.GetText();
    }
    return true;
}

// Writes the page into the component, either the lines or the cables with the pipe, depending on
// the system type. On failure it returns false with the field to focus, but values read up to then
// are already in lcc.
bool TLccDataPageLogic::Store(TRorazodLCC& lcc, TDataFailure& fail)
{
    if (!work_)
        return true;
    TLCCData& dst = lcc.LCCData;
    TLCCData& s = Section();
    // Texts are evaluated by the receiving component and not by the page's private one.
    auto toValue = [&lcc](const QString& t, TValue& v) { return lcc.TextToValue(t, v); };
    if (sysType_ == TLccSysType::OverheadLine) {
        // Starts from the page's own conductors, since rows may have been added or deleted there,
        // and then lets the grid's texts overwrite them.
        dst.Lines = s.Lines;
        const TLineStoreResult r = StoreLines(dst, toValue);
        // Copied back even when a cell is refused, so the private section keeps in step with what
        // was stored.
        s.Lines = dst.Lines;
        if (r.Code != 0) {
            const TGridError e = LineStoreError(r, Lines, dst.NumPhases);
            fail = {e.Line1, e.Line2, TDataFocus::LineGrid, e.Column, e.Row};
            return false;
        }
        // Rows a replacing paste left beyond the grid go now.
        const int32_t rows = Lines.RowCount() - 2;
        // resize needs a filler value for growing, but here the vector can only shrink, so it goes
        // unused.
        if (dst.LineCount() > rows)
            dst.Lines.resize(size_t(rows), TLine(uint8_t(1)));
        s.Lines = dst.Lines;
        return true;
    }
    if (sysType_ == TLccSysType::SingleCore || sysType_ == TLccSysType::Pipe) {
        dst.Cables = s.Cables;
        // Cables beyond the chosen count are cut off here, and the copy back below removes them
        // from the page's section as well.
        if (dst.CableCount() > CableCount)
            dst.Cables.resize(size_t(CableCount));
        dst.Pipe = s.Pipe;
        int32_t col = 0, row = 0;
        const int32_t code = StoreCable(dst, LastCPos, toValue, col, row);
        s.Cables = dst.Cables;
        s.Pipe = dst.Pipe;
        // StoreCable may have cleared this flag for an infinite pipe.
        s.InAirGrnd = dst.InAirGrnd;
        if (code != 0) {
            fail = CableFailure(code, col, row);
            return false;
        }
    }
    // The remaining system type has no line or cable data stored from this page.
    return true;
}

} // namespace rz
