#pragma once
// Every output request of a circuit in one table, whatever component carries
// it: branch and switch voltages, currents, powers and energies, probe
// outputs, machine variables, TACS and MODELS variables and the requests in
// the card text of user-specified and additional-card components. The table
// carries the statistical-tabulation settings of each request (its "On" flag,
// its group and the group's per-unit base) and turns them into the
// tabulation cards of a statistical or systematic deck and into the curve
// names plot objects subscribe to.
//
// Each client keeps its own table: the Output Manager window one that the
// user edits, the deck writer and the plot dialogs a private one built for
// the call, so a window's unsaved edits are never rebuilt under the user.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace rz {

class TRorazodComp;
class TRorazodObjectList;
struct TProjectHeader;

// Output kinds, as the first column shows them.
enum TOutputKind : int {
    okVoltB = 1,
    okPowerB = 2,
    okVoltS = 3,
    okPowerS = 4,
    okVoltN = 5,
    okCurrS = 6,
    okEnergyS = 7,
    okCurrB = 8,
    okEnergyB = 9,
    okSM59 = 10,
    okTACS = 11,
    okMODELS = 12,
    okUM = 13,
};

// "volt B" ... "UM"; empty outside 1..13.
QString OutputKindText(int kind);
// The statistics channel of a kind: 0 first (On byte 0, group byte 2), 1
// second (On byte 1, group byte 3).
int OutputChannel(int kind);
// The two-character tabulation code ("-1" ... "-4", or two blanks).
QString TabulationCode(int kind);

struct TOutputObject {
    int CondNo = 0;  // 1-based conductor; indexes the component's statistics table
    int KindNo = 0;
    TRorazodComp* Cmp = nullptr;
    // The grid's texts.
    QString Type, From, To;
    QString PuScaling;  // empty: no per-unit base
    QString Group;
    bool On = false;
    // The group the component holds for this request, kept when the Group
    // text is not a group number.
    uint8_t StoredGroup = 0;
};

class TOutputTable {
public:
    // Rebuilds the rows from the circuit, in the deck writer's order, with
    // the header's sorting settings and group values.
    void Build(TRorazodObjectList& top, const TProjectHeader& header);
    void Clear() { rows_.clear(); }

    std::vector<TOutputObject>& Rows() { return rows_; }
    const std::vector<TOutputObject>& Rows() const { return rows_; }
    int Count() const { return int(rows_.size()); }

    // The rows that the card text of a user-specified (kind 23) or
    // additional-cards (kind 44) component requests; section is the state
    // reading starts in.
    void AddCardTextOutputs(TRorazodComp& cmp, const QString& text, int section);

    // Writes every row's On flag and group into its component's statistics
    // table and the group values into the header.
    void StoreOutputs(TProjectHeader& header) const;
    // The group values the rows give, from `values` on: row by row, a blank
    // Pu text sets its group's value to 0 and a number to that number, so
    // the last row of a group decides; other texts keep the value.
    std::array<double, 256> GroupValues(std::array<double, 256> values) const;
    // The statistical tabulation cards of the rows as they stand, each card
    // ended by CR LF; empty without rows.
    QString StatisticalTabulation() const;
    // The curve name of each row, in row order (format 2).
    QStringList PlotCurveNames() const;

    // Copies the Pu text of row r into every other row of the same Group text.
    void SpreadPuScaling(int r);

    // The group number a row stands for: its Group text when that is an
    // integer 0..255, else the group its component holds.
    static int RowGroup(const TOutputObject& row);

private:
    void addRow(int kind, int condNo, const QString& to, const QString& from);
    void addComponent(TRorazodComp& c);
    void addBranchOutputs(int kind);
    void addNodePairOutputs(int kind);
    void addSwitchOutputs(int kind);
    void addProbeOutputs(int kind);
    void addSMOutputs();
    void addUMOutputs();
    void addTorvaneOutputs();

    std::vector<TOutputObject> rows_;
    TRorazodComp* cmp_ = nullptr;
    int machineNo_ = 0;
    const std::array<double, 256>* values_ = nullptr;
    // The header's group values when the rows were built.
    std::array<double, 256> builtValues_{};
};

// The curve name of a row's Type, From and To texts (format 2), trimmed;
// empty for a kind that plots under no name.
QString PlotCurveName(const QString& type, const QString& from, const QString& to);

// The statistical tabulation of a circuit from a table built for the call:
// the deck writer's entry.
QString GetStatisticalTabulation(TRorazodObjectList& top, const TProjectHeader& header);
// The curve names of a circuit's output requests (format 2), from a table
// built for the call.
QStringList GetOutputs(TRorazodObjectList& top, const TProjectHeader& header);

} // namespace rz
