#pragma once
// The conductor grid of the line/cable data dialog's Data page without
// widgets: its texts, the paste of clipboard lines into it and the reading of
// its rows back into the section's conductor rows with the first failure and
// its message.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace rz {

class TLCCData;
class TValue;

// A table of cell texts as a string grid holds them: FixedRows title rows on
// top, FixedCols number columns on the left.
class TTextGrid {
public:
    int32_t FixedRows = 2;
    int32_t FixedCols = 1;

    TTextGrid(int32_t cols, int32_t rows) : cols_(cols) { SetRowCount(rows); }
    int32_t ColCount() const { return cols_; }
    int32_t RowCount() const { return int32_t(rows_.size()); }
    // Cells that stay keep their text; new ones are empty.
    void SetColCount(int32_t n);
    void SetRowCount(int32_t n);
    QString Cell(int32_t col, int32_t row) const;
    void SetCell(int32_t col, int32_t row, const QString& text);

private:
    int32_t cols_ = 0;
    std::vector<QStringList> rows_;
};

// The items of one pasted line: separated by the delimiter and by blanks and
// control characters, double quotes grouping an item ("" inside for one).
QStringList PasteItems(const QString& line, QChar delimiter);

// Puts the memo's lines into the grid's data rows, one item a column from
// the first column after the fixed ones (its first ',' as '.'), items beyond
// the last column dropped: replacing the data rows, or below them with
// `append`. False, nothing changed, when the memo has no line (the caller
// shows "Nothing to paste."). `notes`, when given, receives a line for each
// reading the user may not have meant: a comma that may have separated
// thousands ("1,050" read as 1.050), a field split at a blank into two
// cells ("1 050" with another delimiter), items left out past the last
// column.
bool PasteIntoGrid(TTextGrid& grid, const QString& memo, QChar delimiter, bool append, QStringList* notes = nullptr);

// The first failure of StoreLinePage: 0 none; 1 to 10 the column whose text
// does not convert; 100 + e phase e has no conductor row; 201 a phase number
// outside 0 to the phase count; 210 a bundle count outside 0 to 255.
struct TLineStoreResult {
    int32_t Code = 0;
    int32_t Column = 0;
    int32_t Row = 0; // grid row
};

// Converts a cell text into a value (empty text 0; a number; a Variable or
// expression, with whatever questions that takes); false when it fails.
using TCellToValue = std::function<bool(const QString&, TValue&)>;

// Reads the grid's data rows back into the section's conductor rows, each
// value written as it is read. Default rows with phase 1 are added while the
// grid has more data rows than the section; rows the grid does not show are
// left as they are. Column 2 is Rin with skin effect, else React; columns 8
// to 10 only with auto bundling.
TLineStoreResult StoreLinePage(const TTextGrid& grid, TLCCData& section, bool skinEffect, bool autoBundling,
                               const TCellToValue& toValue);

// The two lines of the error box for a failure and the cell to select.
struct TGridError {
    QString Line1;
    QString Line2;
    int32_t Column = 0;
    int32_t Row = 0;
};
TGridError LineStoreError(const TLineStoreResult& r, const TTextGrid& grid, int32_t numPhases);

} // namespace rz
