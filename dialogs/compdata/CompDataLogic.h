#pragma once
// The component data dialog without its widgets: the data and node grids as
// rows of texts, the common attributes, and every rule by which they are
// loaded from and stored into the edited copy of a component. The form in
// gui/ shows this state and forwards the user's actions; tests drive it
// directly. Dialogs of particular component kinds derive from it and
// replace the virtual operations.
#include "dialogs/compdata/CharacteristicPage.h"
#include "dialogs/compdata/CompDataServices.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <QStringList>
#include <set>
#include <vector>

namespace rz {

class TData;
class TRorazodComp;
class TVariables;
class UiServices;

// One grid row: DATA, UNIT, VALUE of the data grid, NODE, PHASE, NAME of the
// node grid.
struct GridRow {
    QString c0, c1, c2;
    bool operator==(const GridRow&) const = default;
};

// The node grid's row of node n: its name, its phases (a multi-phase node
// without a phase letter gets the first) and its deck name.
GridRow NodeGridRow(TRorazodComp& c, int n);

// The keys the grids treat as navigation; anything else is Other.
enum class GridKey { Tab, Enter, Up, Down, Other };

class CompDataFormLogic {
public:
    CompDataFormLogic(UiServices& ui, CompDataServices services = {});
    virtual ~CompDataFormLogic();
    CompDataFormLogic(const CompDataFormLogic&) = delete;
    CompDataFormLogic& operator=(const CompDataFormLogic&) = delete;

    // Runs the dialog on `copy`, the clone the component editors hand over:
    // loads every control, calls `runModal` (true: closed with OK) and on OK
    // clears the copy's unedited mark. Project Variables that the dialog
    // created are dropped again when it is cancelled. False at once when the
    // component belongs to no circuit.
    bool EditComp(TRorazodComp& copy, const std::function<bool()>& runModal);

    // --- the virtual operations of every data dialog ---
    virtual void LoadForm(bool withData, bool withNodes);
    virtual bool StoreForm();
    virtual void LoadNodes();
    // Every data value and every node in a row of its own, in order.
    void ResetIndexLists();
    virtual bool StoreNodes();
    virtual void LoadData();
    virtual bool StoreData();
    virtual void BuildNodeList();

    // --- for the dialogs of particular kinds ---
    // Shows the data items of `shown` in ascending order; every other item
    // gets page 1, the shown ones page 0.
    void SetShownData(const std::set<int>& shown);
    // The text of data item n for an edit of a derived dialog.
    QString LoadDataEdit(int n) const;
    // Ctrl+F1 on a data edit or VALUE cell of item n: its legal range.
    void ShowDataRange(int n);
    // The key handler of such edits: Ctrl+F1 shows the range of item `tag`.
    void EditKeyDown(int tag, bool ctrlF1)
    {
        if (ctrlF1)
            ShowDataRange(tag);
    }
    QString RangeText(int n) const;

    // --- handlers; derived dialogs may replace them ---
    virtual bool OkClick();
    virtual QString DataCopyClick();
    virtual void DataPasteSequenceClick(const QString& clipboard);
    virtual void DataPasteByNameClick(const QString& clipboard);
    virtual void DataResetClick();
    // A key in the data grid (nodeGrid false) or the node grid. Returns the
    // row that becomes current; `replaced` is set when the key was turned
    // into Enter so that the grid does not move again.
    virtual int GridKeyDown(bool nodeGrid, GridKey key, bool shift, bool ctrl, bool alt, bool& replaced);
    // Ctrl+F1 in a grid cell.
    void GridRangeKey(int row, int col);
    void CapAngleBtnClick();
    void HideClick(bool checked);
    // True when help or the definitions editor can be opened now.
    bool HelpEnabled() const { return services_.Help != nullptr; }
    bool SupEnabled() const { return services_.Definitions != nullptr; }
    void HelpBtnClick();
    // Stores the dialog first, then edits the definitions; both index lists
    // are rebuilt before the grids are reloaded.
    void SupBtnClick();

    // Whether a row can become current (1-based rows).
    bool CanSelectDataRow(int row) const;
    bool CanSelectNodeRow(int row) const;
    // A text typed into the NAME cell of node row `row`: false when it is too
    // long (six characters, five on multi-phase nodes); the cell then gets
    // SavedNodeText back.
    bool NodeTextAccepted(int row, const QString& text) const;
    // Releasing a mouse button over the data grid lets its menu open.
    void DataGridMouseUp() { PopupSuppressed = false; }
    bool DataMenuAllowed() const { return !PopupSuppressed; }

    UiServices& Ui() const { return ui_; }
    const CompDataServices& Services() const { return services_; }

    // --- dialog state ---
    TRorazodComp* EditedComp = nullptr;
    QByteArray OpenedDataString;
    QString KindKey;
    // Entry r (r >= 1) is the number of the item shown in grid row r; 0: none.
    std::vector<int> DataIndex;
    std::vector<int> NodeIndex;
    QString SavedNodeText;
    bool Loading = false;
    bool PopupSuppressed = false;

    // --- what the controls show ---
    QString Caption = QStringLiteral("Component");
    std::vector<GridRow> DataRows;  // row r at index r - 1
    bool DataGridVisible = false;
    bool DataGridEnabled = false;
    int DataRow = 0;  // current row, 0: none
    std::vector<GridRow> NodeRows;
    bool NodeGridVisible = false;
    bool NodeGridEnabled = false;
    int NodeRow = 0;
    QString OrderText;
    QString LabelText;
    QString CommentText;
    bool HighChecked = false;
    bool HighVisible = false;
    bool PhasesVisible = false;
    int NumPhases = 1;
    bool HideChecked = false;
    QString HideName;
    int LabelAngle = 0;
    bool CharacteristicVisible = false;
    int Page = 0;
    CharacteristicPage Characteristic;

    static constexpr int kCommentLength = 78;
    static constexpr int kMaxPhases = 26;

protected:
    // The unit text of a data item as the active circuit's XOPT and COPT
    // make it.
    QString UnitText(const TData& item) const;
    double Xopt() const;

private:
    UiServices& ui_;
    CompDataServices services_;
};

// The text of a value in the general number format (11 significant digits).
QString GeneralText(double x);
// Splits a line at `delim` as a delimited list: blanks and control
// characters separate fields too, double quotes enclose a field, and an
// empty field between two delimiters counts.
QStringList SplitDelimited(const QString& line, QChar delim);
// Splits a clipboard line as a delimited list with "=" as delimiter.
QStringList SplitPasteLine(const QString& line);
// "Copy all" of a grid: one line per row, DATA and VALUE quoted and joined
// by "=".
QString CopyRowsText(const std::vector<GridRow>& rows);
// "Paste sequence" and "Paste by name" of a grid into the VALUE cells.
void PasteRowsInSequence(std::vector<GridRow>& rows, const QString& clipboard);
void PasteRowsByName(std::vector<GridRow>& rows, const QString& clipboard);

} // namespace rz
