/*
 * Holds a table of cell texts, spreads pasted lines over it, and turns its rows back into the
 * conductor rows of a section. Pasting sizes the table first and then fills it through SetCell,
 * which drops what falls outside. Storing walks the same rows from below the titles, hands each
 * value text to the caller's converter, and carries on after a failure, so good cells still reach
 * the section while the first failure is kept. LineStoreError then turns that failure's code into
 * message lines and the cell to select, reading the column's title from the grid itself.
 */
#include "linecable/dialogs/LineGrid.h"

#include "linecable/model/LCCData.h"
#include "model/Variables.h"

#include <QRegularExpression>

#include <algorithm>

namespace rz {

void TTextGrid::SetColCount(int32_t n)
{
    cols_ = std::max(n, 0);
    for (QStringList& r : rows_) {
        while (r.size() < cols_)
            r << QString();
        while (r.size() > cols_)
            r.removeLast();
    }
}

// New rows start as empty lists; the SetColCount call pads them, so each row holds cols_ entries,
// which Cell and SetCell rely on when they index.
void TTextGrid::SetRowCount(int32_t n)
{
    rows_.resize(size_t(std::max(n, 0)));
    SetColCount(cols_);
}

QString TTextGrid::Cell(int32_t col, int32_t row) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= cols_)
        return {};
    return rows_[size_t(row)][col];
}

void TTextGrid::SetCell(int32_t col, int32_t row, const QString& text)
{
    if (row >= 0 && row < RowCount() && col >= 0 && col < cols_)
        rows_[size_t(row)][col] = text;
}

QStringList PasteItems(const QString& s, QChar delimiter) { return DelimitedTextItems(s, delimiter); }

bool PasteIntoGrid(TTextGrid& grid, const QString& memo, QChar delimiter, bool append, QStringList* notes)
{
    const QStringList lines = SplitTextLines(memo);
    if (lines.isEmpty())
        return false;
    // With two title rows, three pasted lines give 5 rows; appending three more starts at row 5
    // and gives 8.
    const int32_t first = append ? grid.RowCount() : grid.FixedRows;
    grid.SetRowCount(first + int32_t(lines.size()));
    // A number whose comma is followed by three digits may have been typed
    // with a thousands separator.
    static const QRegularExpression thousands(QStringLiteral("^[-+]?\\d{1,3},\\d{3}$"));
    for (int32_t k = 0; k < lines.size(); ++k) {
        const QString at = QStringLiteral("Line %1: ").arg(k + 1);
        const QStringList items = PasteItems(lines[k], delimiter);
        // With a blank as delimiter, a split at a blank is what was asked for, so no note is made.
        if (notes && delimiter != u' ')
            for (const QString& field : lines[k].split(delimiter)) {
                const QString f = field.trimmed();
                if (!f.startsWith(u'"') && f.contains(u' '))
                    *notes << at + QStringLiteral("\"%1\" is split at its blank into cells of its own (blanks "
                                                  "separate items).")
                                       .arg(f);
            }
        const int32_t room = grid.ColCount() - grid.FixedCols;
        if (notes && items.size() > room)
            *notes << at + QStringLiteral("%1 items past the grid's last column are left out.").arg(items.size() - room);
        for (int32_t i = 0; i < items.size() && grid.FixedCols + i < grid.ColCount(); ++i) {
            QString item = items[i];
            if (notes && thousands.match(item.trimmed()).hasMatch()) {
                QString read = item.trimmed();
                read[read.indexOf(u',')] = u'.';
                *notes << at + QStringLiteral("\"%1\" is read as %2 (the comma as a decimal point); if it "
                                              "separates thousands, mend the cell.")
                                   .arg(item.trimmed(), read);
            }
            const auto comma = item.indexOf(u',');
            if (comma >= 0)
                item[comma] = u'.';
            grid.SetCell(grid.FixedCols + i, first + k, item);
        }
    }
    return true;
}

TLineStoreResult StoreLinePage(const TTextGrid& grid, TLCCData& section, bool skinEffect, bool autoBundling,
                               const TCellToValue& toValue)
{
    TLineStoreResult res;
    // Later failures leave the first one in place, so the error box points at the topmost bad row.
    auto failAt = [&](int32_t code, int32_t col, int32_t row) {
        if (res.Code == 0)
            res = {code, col, row};
    };
    const int32_t dataRows = grid.RowCount() - 2;
    while (section.LineCount() < dataRows)
        section.Lines.emplace_back(uint8_t(1));
    const int32_t phases = section.NumPhases;
    const int32_t rows = std::min(section.LineCount(), dataRows);
    for (int32_t d = 1; d <= rows; ++d) {
        TLine& line = *section.Line(d);
        // Data row 1 lies below the two title rows, at grid row 2.
        const int32_t row = d + 1;
        bool ok = false;
        const int32_t ph = grid.Cell(1, row).trimmed().toInt(&ok);
        if (!ok)
            failAt(1, 1, row);
        else if (ph < 0 || ph > phases)
            failAt(201, 1, row);
        else
            line.PhNo = uint8_t(ph);
        // Indexed by column minus 2: column 2 is the first entry, column 9 Alpha. The order must
        // follow the grid's columns.
        TValue* fields[] = {skinEffect ? &line.Rin : &line.React, &line.Rout, &line.Resis, &line.Horiz, &line.Vtow,
                            &line.Vmid, &line.Separ, &line.Alpha};
        const int32_t lastValueCol = autoBundling ? 9 : 7;
        for (int32_t col = 2; col <= lastValueCol; ++col)
            if (!toValue(grid.Cell(col, row), *fields[col - 2]))
                failAt(col, col, row);
        if (autoBundling) {
            const int32_t nb = grid.Cell(10, row).trimmed().toInt(&ok);
            if (!ok)
                failAt(10, 10, row);
            else if (nb < 0 || nb > 255)
                failAt(210, 10, row);
            else
                line.NB = uint8_t(nb);
        }
    }
    // Checked after the rows converted, over the whole section. With 3 phases and rows for 1 and
    // 2, the code is 103.
    if (res.Code == 0)
        for (int32_t e = 1; e <= phases; ++e) {
            bool found = false;
            for (const TLine& l : section.Lines)
                found = found || l.PhNo == e;
            if (!found) {
                res = {100 + e, 1, 2};
                break;
            }
        }
    return res;
}

// Code ranges pick the text: up to 100 names the column by its title in row 0, 101 to 200 a phase
// without a row. Code 0 gives empty lines.
TGridError LineStoreError(const TLineStoreResult& r, const TTextGrid& grid, int32_t numPhases)
{
    const QString again = QStringLiteral("Please correct the error before you continue.");
    if (r.Code >= 1 && r.Code <= 100)
        return {QStringLiteral("Illegal value in line parameter <%1>.").arg(grid.Cell(r.Column, 0)), again, r.Column,
                r.Row};
    if (r.Code >= 101 && r.Code <= 200)
        return {QStringLiteral("You have to specify line data for all %1 phases.").arg(numPhases),
                QStringLiteral("Please specify data for missing phases before you continue."), 1, 2};
    if (r.Code == 201)
        return {QStringLiteral("Illegal phase number <Ph.no.> specified. Please ensure that"),
                QStringLiteral("phase number is a positive number less or equal to %1.").arg(numPhases), 1, r.Row};
    if (r.Code == 210)
        return {QStringLiteral("Illegal value in parameter <NB>."),
                QStringLiteral("Please specify a value in the range 0-255 before you continue."), 10, r.Row};
    return {};
}

} // namespace rz
