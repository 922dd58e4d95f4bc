#pragma once
// The modal "Internal solver settings" dialog on the program-wide solver
// settings; the values go through solver/SolverSettingsEdit.
#include "model/ProjectHeader.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace rz::solver {

struct TSolverSettingsEdit;

class TSolverSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSolverSettingsForm(QWidget* parent = nullptr);

    // Shows the dialog modally on the record; only OK stores the edits.
    bool ShowSolverSettings(TSolverHeader& header);

    void Load(const TSolverSettingsEdit& values);
    TSolverSettingsEdit Values() const;
    void HelpBtnClick();

    QCheckBox* cbInterpolate = nullptr;
    QCheckBox* cbScatterRemoval = nullptr;
    QCheckBox* cbIterateNonlin = nullptr;
    QCheckBox* cbIterateTACS = nullptr;
    QCheckBox* cbShowDebug = nullptr;
    QCheckBox* cbSwitchInfo = nullptr;
    QCheckBox* cbNonlinInfo = nullptr;
    QCheckBox* cbInterpolInfo = nullptr;
    QLineEdit* leMergeSwitching = nullptr;
    QLineEdit* leSwitchResistance = nullptr;
    QLineEdit* lePrintSystemAt = nullptr;
    QLineEdit* leFileNameSuffix = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* HelpBtn = nullptr;

private:
    std::array<QCheckBox*, 8> checks() const;
};

} // namespace rz::solver
