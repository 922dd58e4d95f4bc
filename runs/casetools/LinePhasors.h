#pragma once
// The steady-state voltage, current and power of one phase along a chain of
// line/cable sections: the sections of a selection are ordered from left to
// right, each section's branch values are found in the branch-by-branch
// phasor table of the last run's listing, and the view shows them as a
// table per phase and as series over the distance from the first section.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace rz {

class TRorazodComp;

// What the view reads of a line/cable component (kinds 37 and 53).
class TPhasorLineSection {
public:
    virtual ~TPhasorLineSection() = default;
    // A template only lends its data to other sections.
    virtual bool Template() const = 0;
    virtual int PhaseCount() const = 0;
    // 1 overhead line, 2 single-core cable, 3 enclosing pipe, 4 matrix import.
    virtual int SystemType() const = 0;
    // The deck name of phase i (1-based), blank-padded to 6 characters, at
    // the sending end (atStart) or the receiving end.
    virtual QString PhaseNodeName(int i, bool atStart) const = 0;
};

// The line/cable reading of a component; null for any other component.
using TPhasorLineSectionOf = std::function<std::unique_ptr<TPhasorLineSection>(TRorazodComp&)>;

// A number of the listing that does not read as one.
class EPhasorConversion : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The steady-state values of one phase of one section.
struct TBranch {
    double Vabs = 0, Vang = 0, Iabs = 0, Iang = 0, P = 0, Q = 0;
    double position = 0;  // of the section's start, from the first section's start
};

// The lines of the branch-by-branch phasor table of a listing.
QStringList LoadPhasorLines(QIODevice& listing);
// The values of the branch from..to in the table's lines; false when no
// entry matches (the last match wins). Throws EPhasorConversion.
bool FindBranchPhasors(const QStringList& lines, const QString& from, const QString& to, TBranch& b);
// Whether name (blanks at its end ignored) stands in line at the start or
// after a blank.
bool PhasorNameIn(const QString& line, const QString& name);

class TLinePhasors {
public:
    struct Section {
        QString X;  // for the order only
        std::vector<QString> Text;                  // per phase: "FROM-TO [L]"
        std::vector<std::optional<TBranch>> Phase;  // per phase
    };

    // The sections of the objects (hidden ones and templates left out) in
    // left-to-right order with their values from the table's lines; false
    // when no section qualifies.
    bool Initialize(const std::vector<TRorazodComp*>& objects, const TPhasorLineSectionOf& sectionOf,
                    const QStringList& lines);

    int NumPhases() const { return numPhases_; }
    const std::vector<Section>& Sections() const { return sections_; }

    // The table for phase k: header row, then one row per section; rows
    // without a value for k keep the text they had.
    const std::vector<QStringList>& ShowPhaseValues(int k);
    const std::vector<QStringList>& Table() const { return table_; }

    struct Series {
        QString Name;
        std::vector<std::pair<double, double>> Points;
    };
    struct Chart {
        Series Left, Right;
        QString LeftTitle, RightTitle;
        bool RightGrid = false;
    };
    // type 0 voltage, 1 current, 2 power; unit index 0..3 (milli .. mega)
    // of the quantity's unit box.
    Chart MakeChart(int phase, int type, int unitIndex) const;

    // The table as comma-separated lines.
    QString Csv() const;

private:
    std::vector<Section> sections_;
    std::vector<QStringList> table_;
    int numPhases_ = 0;
};

} // namespace rz
