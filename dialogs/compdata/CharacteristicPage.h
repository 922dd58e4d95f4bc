#pragma once
// The "Characteristic" page of the component data dialog without widgets:
// the points grid as texts, the external characteristic and the RMS box.
// Its buttons work on the grid only; the component changes when Store runs.
#include "dialogs/compdata/CompDataServices.h"

#include <QString>

#include <utility>
#include <vector>

namespace rz {

class TRorazodComp;
class UiServices;

class CharacteristicPage {
public:
    using Row = std::pair<QString, QString>;  // X, Y

    // Fills the page from the component; `kindKey` chooses the field width.
    void Load(const TRorazodComp& comp, const QString& kindKey);
    // Stores the page into the component; false when a row raised an error.
    bool Store(TRorazodComp& comp, UiServices& ui);

    // Whether the cell (row, col) may become current; refused cells move the
    // current cell back to the failing one of row PointsRow.
    bool SelectCell(TRorazodComp& comp, UiServices& ui, int row, int col);
    void Add();
    void Delete();
    void MoveUp();
    void MoveDown();
    // False when a row is not a plain number (the error names the row).
    bool Sort(UiServices& ui);
    QString CopyText() const;
    void Paste(const QString& clipboard);
    // Writes the points to `path` atomically; false with a message and no
    // file when a cell does not evaluate or the file cannot be written.
    bool Export(UiServices& ui, const QString& path) const;
    // Asks for the export file and exports.
    bool ExportClick(UiServices& ui, const QString& folder) const;
    // The points as the chart window gets them.
    bool ViewPoints(TRorazodComp& comp, std::vector<ChartPoint>& pts) const;
    void View(TRorazodComp& comp, ChartWindow& chart) const;
    // "Edit...": the external characteristic text in the modal editor.
    void EditNonlin(TRorazodComp& comp, StringEditor& editor);
    void RmsClick(bool checked);

    int FieldWidth() const { return fieldWidth_; }
    int PointCount() const { return int(Rows.size()); }

    std::vector<Row> Rows;  // point i at index i - 1
    bool GridVisible = false;
    int CurrentRow = 0;
    int CurrentCol = 0;
    int PointsRow = -1;
    QString Title = QStringLiteral(" Points ");
    QString XHeader = QStringLiteral("X");
    QString YHeader = QStringLiteral("Y");
    bool RmsVisible = false;
    bool RmsChecked = false;
    QString IncludeName;
    bool IncludeChecked = false;

private:
    void setKindTexts(int kind);
    int fieldWidth_ = 16;
};

} // namespace rz
