#pragma once
// The line/cable data dialog's Data page without widgets: the conductor grid
// with its title and units rows and its row buttons, the cable panel (one
// cable at a time with its conductors, position and grounds), the cable
// buttons and the pipe data. The page edits a section of its own, taken from
// the component when it loads; Store reads everything back into the
// component's section with the first failure reported.
#include "linecable/dialogs/CableArrangement.h"
#include "linecable/dialogs/LineGrid.h"
#include "linecable/dialogs/LccFormRules.h"
#include "linecable/model/LCCData.h"
#include "linecable/params/SectionChecks.h"

#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace rz {

class TRorazodLCC;
class UiServices;

// The title (row 0) and unit label (row 1) of conductor grid column `col`;
// with auto bundling the resistance's title says it is the bundle's.
QString LineColumnTitle(int32_t col, bool skinEffect, bool autoBundle = false);
QString LineUnitText(int32_t col, bool metric, bool skinEffect);
// Rows 0 and 1 of all 11 columns and the row numbers 1 to 42 in column 0.
void SetLineGridTitles(TTextGrid& grid, bool metric, bool skinEffect, bool autoBundle = false);
// Conductor row i (1-based) into grid row i + 1.
void LoadLineRow(TTextGrid& grid, const TLCCData& section, int32_t i, bool skinEffect);

// The conductor grid's row buttons. `sel` is the selected grid row, moved as
// the buttons move it; each returns whether it changed anything.
bool AddLineRow(TTextGrid& grid, TLCCData& section, bool skinEffect);
bool InsertLineRow(TTextGrid& grid, TLCCData& section, int32_t sel);
bool DeleteLastLineRow(TTextGrid& grid, TLCCData& section, int32_t& sel);
bool DeleteThisLineRow(TTextGrid& grid, TLCCData& section, int32_t& sel);
bool MoveLineRow(TTextGrid& grid, int32_t& sel, bool up);

// The number of conductor `cond` (1 core, 2 sheath, 3 armour) of cable i in
// a cable system's conductor order: all cores, then the sheaths, then the
// armours.
int32_t CableConductorNumber(const TLCCData& section, int32_t cable, int32_t cond);

// The pipe edits in the order their failure codes 200 to 209 count.
enum TPipeEdit { peDepth, peR1, peR2, peR3, peRho, peMu, peEpsIn, peEpsOut, peCond, peCap, PipeEditCount };
QString PipeEditLabel(int32_t e);

// The cable panel's controls as texts and boxes.
struct TCablePanel {
    TTextGrid Grid{4, 9};   // row 0 titles, rows 1 to 8 the conductors' data, then G and C
    int32_t ShownCols = 4;  // 2 core alone, 3 with a sheath, 4 with an armour
    QString Radius, Vert, Horz;
    bool Sheath = false, Armor = false;
    bool CoreGround = false, SheathGround = false, ArmorGround = false;
    std::array<QString, PipeEditCount> Pipe;
    bool PipeInfinite = false, PipeGround = false, MomZ = false, MomC = false;
    QString MomOrder = QStringLiteral("4");
    QString Spacing = QStringLiteral("0.1");
};

// Where a failed store puts the focus.
enum class TDataFocus { None, LineGrid, CableGrid, Radius, Vert, Horz, Pipe };
struct TDataFailure {
    QString Line1, Line2;
    TDataFocus Focus = TDataFocus::None;
    int32_t Column = 0, Row = 0; // the grid cell, or the pipe edit in Column
};

class TLccDataPageLogic {
public:
    TLccDataPageLogic();
    ~TLccDataPageLogic();

    // Takes the section of `lcc` and the settings of the Model page; `sysType`
    // is the system-type box's index (0 to 3); outside that the section's own.
    void Load(const TRorazodLCC& lcc, int32_t sysType);
    // Reads the shown panel into the component's section; false with the
    // first failure in `fail`.
    bool Store(TRorazodLCC& lcc, TDataFailure& fail);
    void Clear();
    bool Loaded() const { return work_ != nullptr; }

    // The page's own section and settings.
    TLCCData& Section();
    const TLCCData& Section() const;
    const TLccFormView& View() const { return view_; }
    TLccSysType SysType() const { return sysType_; }
    bool SkinEffect() const { return skin_; }
    // The Model page changed "Skin effect" or the units: column 2 of the
    // conductor grid shows Rin or React by the new choice (the text typed
    // for the other kept for a return), and the titles and units follow.
    void SetModelSettings(bool skinEffect, bool metric);
    bool AutoBundling() const { return autoBundle_; }
    bool Metric() const { return metric_; }
    bool GRow() const { return gRow_; }
    bool CRow() const { return cRow_; }
    // The circuit's services for the page's own messages; null outside a circuit.
    UiServices* Ui() const;

    // Conductor grid: 11 columns always; the page shows LineColumns() of them.
    TTextGrid Lines{11, 44};
    int32_t LineColumns() const { return autoBundle_ ? 11 : 8; }
    int32_t LineSel = 2;
    void AddRow() { AddLineRow(Lines, Section(), skin_); }
    void InsertRow() { InsertLineRow(Lines, Section(), LineSel); }
    void DeleteLastRow() { DeleteLastLineRow(Lines, Section(), LineSel); }
    void DeleteThisRow() { DeleteThisLineRow(Lines, Section(), LineSel); }
    void MoveRow(bool up) { MoveLineRow(Lines, LineSel, up); }
    // False when the text has no line ("Nothing to paste.").
    // `notes` receive what the paste may have read otherwise than meant.
    bool Paste(const QString& text, QChar delimiter, bool append, QStringList* notes = nullptr);
    TLineStoreResult StoreLines(TLCCData& section, const TCellToValue& toValue) const;

    // Cable panel.
    TCablePanel Panel;
    int32_t LastCPos = 0;
    int32_t CableCount = 0; // "# cables", the cable number's maximum
    std::optional<TCable> CableBuf;
    void LoadCable(int32_t i);
    // Panel rules after a change of the sheath or armour box.
    void SheathBoxClick();
    void ArmorBoxClick();
    // Cable i and, in a pipe, the pipe from the panel; 0 or the failure code
    // with the grid cell.
    int32_t StoreCable(TLCCData& section, int32_t i, const TCellToValue& toValue, int32_t& col, int32_t& row);
    TDataFailure CableFailure(int32_t code, int32_t col, int32_t row) const;
    // The page's own cable store (with the component's questions); false with
    // its failure.
    bool StoreShownCable(TDataFailure& fail);

    bool ChangeCableIndex(const QString& text, TDataFailure& fail);
    bool CopyCable(TDataFailure& fail);
    void PasteCable();
    void DeleteCable();
    void MoveCable(bool up);
    void SetCableCount(const QString& text);
    // The idle update: the shown cable's outer radius from the radius edit,
    // read without questions (a number, a known Variable or an expression;
    // anything else leaves it as it was); whether the arrangement buttons are
    // enabled.
    bool CableHelperUpdate();
    // The trefoil or cradle button; false with a message.
    bool ArrangeCables(TCableArrangement a, QString& error);

    // The cell or edit of a refused section value (its message in Line1):
    // for a cable's value that cable is shown first. Focus None for the
    // standard data and the phase count, which the Model page holds.
    TDataFailure SectionFaultPlace(const TSectionFault& f);

    // The component's value reader for the page's own stores.
    bool ReadValue(const QString& text, TValue& v);

private:
    void LoadLines();
    int32_t CableGridRows() const { return 9 + (gRow_ ? 1 : 0) + (cRow_ ? 1 : 0); }

    std::unique_ptr<TRorazodLCC> work_;
    TLccFormView view_;
    TLccSysType sysType_ = TLccSysType::OverheadLine;
    // The ground boxes after the sheath or armour box changed.
    void refreshGroundBoxes(int32_t shown);
    bool skin_ = false, autoBundle_ = false, metric_ = true, cableConstants_ = false;
    bool gRow_ = false, cRow_ = false;
    // Column 2's texts of the quantity not shown, by (skin effect, conductor).
    std::map<std::pair<bool, int32_t>, QString> hiddenColumn_;
};

} // namespace rz
