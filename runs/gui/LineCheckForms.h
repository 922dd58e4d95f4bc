#pragma once
// The two dialogs of the line check: the set-up ("Line Check Definitions":
// input and output nodes with their circuits, the assumption, the frequency)
// and the result ("Result of Line Check Calculations": per-conductor and
// sequence grids in chosen units, and the report).
#include "runs/casetools/LineCheck.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace rz {

class CircuitDocument;
class TCircuitRuns;
class TOutsideProgram;
class TSettings;
class UiServices;

class TInitLineCheckForm : public QDialog {
public:
    TInitLineCheckForm(UiServices& ui, QWidget* parent = nullptr);
    // Shows ld; on OK reads the grids (refusing what the record cannot
    // hold), and runs the check through run. False on Cancel or when the
    // run or the reading failed; ld is then as the caller gave it.
    bool InitLineCheckData(TLineCheck& ld, const std::function<bool(TLineCheck&, int assumption)>& run);

    QTableWidget *sgInput, *sgOutput;
    QComboBox* cbAssumption;
    QCheckBox* cbExactPI;
    QLineEdit* eFreq;
    // Add and Delete of a grid.
    static void AddRow(QTableWidget& g);
    static void DeleteRow(QTableWidget& g);
    // OK as its button.
    void OkClick();

private:
    UiServices& ui_;
    TLineCheck* ld_ = nullptr;
};

class TShowLineCheckForm : public QDialog {
public:
    TShowLineCheckForm(UiServices& ui, QWidget* parent = nullptr);
    void ShowLineCheckData(const TLineCheck& ld, bool modal = true);
    // Redisplays in the units chosen.
    void ApplyUnits();

    QLabel* IFreq;
    QCheckBox* PolarButton;
    QButtonGroup *rgScale, *rgLength, *rgAdmittance;
    QLineEdit* leFactor;
    QTableWidget *sgSPZ, *sgSZZ, *sgSPY, *sgSZY, *sgMPZ, *sgMZZ, *sgMPY, *sgMZY;
    const TLineCheckUnits& Units() const { return units_; }
    // Writes the report; true when it was written.
    std::function<void(const QString& fileName)> OpenText;
    QString ReportFolder;
    bool Report();

private:
    UiServices& ui_;
    TLineCheck ld_;
    TLineCheckUnits units_;
};

// The circuit window's line check on its selection.
void RunLineCheck(CircuitDocument& doc, TCircuitRuns& runs, const TSettings& settings, TOutsideProgram& programs,
                  UiServices& ui, QWidget* parent);

} // namespace rz
