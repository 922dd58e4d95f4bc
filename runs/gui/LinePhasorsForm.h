#pragma once
// The "Line Phasors" window: the steady-state values of one phase along a
// chain of line/cable sections as a table and a chart over the distance.
#include "runs/casetools/LinePhasors.h"

#include <QDialog>

class QChart;
class QChartView;
class QComboBox;
class QLineSeries;
class QSpinBox;
class QTableWidget;

namespace rz {

class UiServices;

class TLinePhasorsForm : public QDialog {
public:
    TLinePhasorsForm(UiServices& ui, QWidget* parent = nullptr);

    // Builds the tables from the objects and the listing and shows the
    // window (modally unless told otherwise); false, after the message, when
    // no section qualifies or the listing cannot be read.
    bool Initialize(const std::vector<TRorazodComp*>& objects, const TPhasorLineSectionOf& sectionOf,
                    const QString& listing, bool modal = true);

    QTableWidget* sgValues;
    QSpinBox* udPhase;
    QComboBox *cbType, *cbVoltUnits, *cbCurrUnits, *cbPowUnits;
    QChartView* ChartView;
    QChart* Chart() const;
    QLineSeries* LeftSeries() const { return left_; }
    QLineSeries* RightSeries() const { return right_; }
    int Phase() const { return phase_; }
    // A change of the up-down: refused outside 1..the phase count.
    bool SetPhase(int k);
    void cbTypeChange();
    // "Save to file".
    QString CsvFolder;
    bool SaveToFile();

private:
    void showValues();

    UiServices& ui_;
    TLinePhasors view_;
    QLineSeries *left_ = nullptr, *right_ = nullptr;
    int phase_ = 1;
    bool setting_ = false;
};

} // namespace rz
