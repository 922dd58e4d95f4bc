#pragma once
// The support-file editor's cell rules without widgets: how the Default, Min
// and Max cells of the data grid show their values and read them back, and
// which kind a text typed into the kind list stands for.
#include <QString>
#include <QStringList>

#include "model/Template.h"

namespace rz {

// A Default, Min or Max cell. The cell shows the value in the general format
// with 5 significant digits; a cell whose text is still the one it was
// filled with gives back the value it was filled with, so opening and saving
// a file changes no value the user did not touch. A cell the user typed into
// stores the value of its text (1.2346 for a retyped 1.2346, whatever was
// there before).
class SupValueCell {
public:
    SupValueCell() = default;
    explicit SupValueCell(double stored);

    const QString& text() const { return text_; }
    bool edited() const { return edited_; }
    // The user typed `text` into the cell.
    void edit(const QString& text);
    // The value the cell stores; false when an edited text does not evaluate
    // (the value is left alone then).
    bool read(double& value) const;

private:
    double stored_ = 0;
    QString text_;
    bool edited_ = false;
};

// The shown text of a Default, Min or Max value.
QString SupValueText(double value);

// The first faulty cell of a grid row: its column and the error text.
struct SupCellFault {
    int Column = -1;
    QString Message;
};

// The cells of one data-grid row. An open end of the range is written in
// its cell as the library writes it: "(0" in Min, "100)" in Max.
struct SupDataRow {
    QString Name, Units, Param, Page, Digits, DigitsHigh;
    SupValueCell Default, Min, Max;
    bool MinOpen = false, MaxOpen = false;

    QString MinText() const;
    QString MaxText() const;
    // The user typed into the Min or Max cell: a bracket sets the end's
    // kind, the rest the limit (left as it was when it is the cell's text).
    void EditMin(const QString& text);
    void EditMax(const QString& text);
};

// Reads a data-grid row over `def` (Name, Default, Units, Min, Max, the
// range, Param, Page, Digits and, with high precision, Dig hi, in this
// order). At the first fault `def` is left as it was.
bool ReadSupDataRow(const SupDataRow& row, bool highPrecision, SUPData& def, SupCellFault& fault);

// The cells of one node-grid row.
struct SupNodeRow {
    QString Name, Kind, Phases, PosX, PosY, Internal;
};

// The header of the node grid's kind column for a component kind.
QString SupNodeKindHeader(int compKind);
// Reads a node-grid row over `def`; at the first fault `def` is left as it
// was.
bool ReadSupNodeRow(const SupNodeRow& row, int compKind, SUPNode& def, SupCellFault& fault);

// The kind a text in the kind list gives: the index of the item it names
// (letter case and outer blanks ignored), or `current` when it names none.
int SupKindOfText(const QStringList& kindNames, const QString& text, int current);

} // namespace rz
