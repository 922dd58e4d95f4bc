#pragma once
// The support-file editor without widgets: the template being edited, the
// two grids as texts, the controls' states, the checks with the cell they put
// the cursor on, and saving to disk, into the library archive or back to the
// caller's template. The form shows this state and forwards the user's
// actions; every question goes through UiServices, every other window the
// editor opens through SupFileEditors.
#include "dialogs/library/SupGridValues.h"
#include "model/Template.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace rz {

class TRorazodComp;
class UiServices;

// The windows the editor hands work to. A missing one makes its button do
// nothing.
struct SupFileEditors {
    // The bitmap icon editor: true when the icon was changed.
    std::function<bool(TRorazodIcon&)> EditBitmapIcon;
    // The vector icon editor on the template (it may move nodes): true on Done.
    std::function<bool(TTemplate&)> EditVectorIcon;
    // The template's vector icon drawn into a bitmap of (-20, -20) to (21, 21).
    std::function<QImage(TTemplate&)> RenderVectorIcon;
    // The help editor on rich text: true when confirmed after a change.
    std::function<bool(QByteArray&)> EditRichHelp;
    // The MODELS editor from the given line: true when confirmed.
    std::function<bool(QByteArray&, int&)> EditModelText;
    // The picture background dialog on the template's icon holder.
    std::function<void(TTemplate&)> EditBackground;
    // The application help at a context number.
    std::function<void(int)> ShowHelp;
};

// Where new and local support files go.
struct SupFileFolders {
    QString UspFileDir;
    QString ModFileDir;
};

// What closed the editor.
enum class SupCloseResult { Open, OK, Cancel };

enum class SupPage { Data, Nodes, Pages };

// One main-window library command: its action, and what it hands the editor.
struct SupFileAction {
    const char* Action;
    bool New;
    int Kind;
    bool ChooseMember;  // the member name comes from the standard library chooser
};

// The six library commands of the main window, in menu order.
const std::vector<SupFileAction>& SupFileActions();

class SupFileFormLogic {
public:
    SupFileFormLogic(UiServices& ui, SupFileEditors editors, SupFileFolders folders);

    // ---- entries ----
    // Opening a support file: new or existing, kind 0 (library member), 22
    // or 23, a member name or none. False when the editor is not to be shown
    // (cancelled choice, failed load, incompatible file).
    bool OpenSupportFile(bool isNew, int kind, const QString& fileName);
    // Local definitions: a copy of `t` is edited; "Edit local definitions: "
    // + name.
    void OpenLocal(const TTemplate& t, const QString& name);
    // Before the form is shown: clears the modified mark, fills the page
    // texts and the controls.
    void StartEditor();
    // After the form closed: with OK the page texts go into the template.
    void FinishEditor();

    // ---- state ----
    TTemplate sp;
    QByteArray HelpStr;
    QString FName;
    // The name the definitions were opened under: a copy saved under
    // another name keeps it as its origin.
    QString OpenedAs;
    bool SupMod = false;
    bool newSup = false;
    bool GlobalEdit = true;
    bool Init = false;

    QString Caption;
    QString DoneCaption = QStringLiteral("&Done");
    QString SaveCaption = QStringLiteral("&Save");
    QString SaveAsCaption = QStringLiteral("Save &As");
    bool SaveAsImports = false;  // the third button runs Import

    QStringList KindNames;  // 58 items, index = kind
    int KindIndex = 0;
    bool KindEnabled = true, CountsEnabled = true, FlagsEnabled = true;
    bool HighPrecision = true, OutputEnable = false, Nonlinear = false, MultiPhase = false;
    bool VectorIcon = false;

    std::vector<SupDataRow> DataRows;  // row r-1 shows definition r
    std::vector<SupNodeRow> NodeRows;
    QStringList PageTexts;  // one per page, at most 4
    bool EditMode = true;

    SupPage ActivePage = SupPage::Data;
    int FocusRow = -1, FocusCol = -1;  // grid row (1-based) and column of the last fault
    SupCloseResult Closed = SupCloseResult::Open;

    // ---- controls ----
    void SetModified(bool v);
    void FillControls();
    QStringList DataHeaders() const;
    QStringList NodeHeaders() const;
    bool DataGridVisible() const { return !DataRows.empty(); }
    bool NodeGridVisible() const { return !NodeRows.empty(); }

    QString DataCell(int row, int col) const;  // row 1-based
    QString NodeCell(int row, int col) const;
    // The text of a cell after an edit; a changed data cell marks the editor
    // modified, a node cell does not.
    void DataCellEdited(int row, int col, const QString& text);
    void NodeCellEdited(int row, int col, const QString& text);

    void KindChange(int index);
    void KindTextChange(const QString& text);
    void HighPrecisionClick(bool checked);
    void FlagClick(bool& flag, bool checked);
    // The icon-type choice: true for "Vector".
    void IconTypeClick(bool vector);
    void IconBtnClick();
    void HelpEditBtnClick();
    void BitmapBtnClick();
    void HelpButtonClick() const;
    int HelpContext() const;

    // Count edits; a bad text gives its message and changes nothing.
    bool NumDataChanged(const QString& text);
    bool NumNodeChanged(const QString& text);
    // The page-count up-down, 0 to 4.
    void SetPageCount(int n);

    // ---- data-grid menu ----
    void InsertRow(int row);
    void DeleteRow(int row);
    // The block of rows r1..r2 and columns c1..c2 as clipboard text.
    QString CopyCells(int r1, int c1, int r2, int c2) const;
    void PasteCells(int row, int col, const QString& text);

    // Alt+F1..F12 in the node grid on a node row: the border position into
    // Pos.x and Pos.y. False (nothing done) elsewhere.
    bool NodeBorderKey(int row, int fkey);

    // ---- checks and saving ----
    bool ReadDataGrid();
    bool ReadNodeGrid();
    void SaveButtonClick();
    void SaveAsButtonClick();
    // The third button: Import for a new support file, else Save As.
    void ThirdButtonClick() { SaveAsImports ? ImportClick() : SaveAsButtonClick(); }
    void ImportClick();
    void DoneButtonClick();
    // Closing the window otherwise: true when it may close.
    bool CloseQuery();

private:
    // Saves the support file; false after telling the user why it failed.
    bool saveTo(const QString& fileName, bool toLibrary);
    void setCaptionToFName();
    void fillDataRow(int r);
    void fillNodeRow(int r);
    void showFault(SupPage page, int row, int col, const QString& message);
    QString dialogFileName() const;
    QString dialogFolder() const;
    void writePageTexts();

    UiServices& ui_;
    SupFileEditors editors_;
    SupFileFolders folders_;
    bool pagesTouched_ = false;
};

// Grid keys: Enter, Up and Down (without modifiers) in a grid with at least
// two data rows wrap round; the new row and column, or false when the grid
// moves as it does by itself.
enum class SupNavKey { Enter, Up, Down };
bool SupGridNavigate(SupNavKey key, int row, int col, int dataRows, int& newRow, int& newCol);

// The edit of a component's own definitions: a template filled from the
// component goes through `editLocal`; only when that confirms does the
// component take the template over. True when confirmed.
bool EditCompDefinitions(TRorazodComp& comp,
                         const std::function<bool(TTemplate&, const QString&)>& editLocal);

} // namespace rz
