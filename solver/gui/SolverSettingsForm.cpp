/*
 * Builds a modal dialog of eight check boxes and four text fields, and carries their values to and
 * from a settings record. ShowSolverSettings drives a whole round: it fills the controls from the
 * header, runs the dialog, and writes the controls back on acceptance. Load and Values are the two
 * halves of that transfer and both go through checks(), so the boxes and the flags stay paired by
 * position. The controls are created in the constructor, which has to run before any of this.
 */
#include "solver/gui/SolverSettingsForm.h"
#include "services/gui/HelpContext.h"

#include "solver/SolverSettingsEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rz::solver {

TSolverSettingsForm::TSolverSettingsForm(QWidget* parent) : QDialog(parent) {
    SetHelpContext(*this, 2020405);
    setWindowTitle(QStringLiteral("Internal solver settings"));
    auto* layout = new QVBoxLayout(this);
    auto* boxes = new QGridLayout;
    layout->addLayout(boxes);
    // The box is created without a parent; adding it to a grid that already sits in the dialog's
    // layout makes the dialog its owner.
    const auto box = [&](const char* caption, int row, int col) {
        auto* c = new QCheckBox(QString::fromLatin1(caption));
        boxes->addWidget(c, row, col);
        return c;
    };
    cbInterpolate = box("Interpolation", 0, 0);
    cbScatterRemoval = box("Scatter removal", 1, 0);
    cbIterateNonlin = box("Iterate nonlinear", 2, 0);
    cbIterateTACS = box("Iterate TACS", 3, 0);
    cbShowDebug = box("Show solution", 0, 1);
    cbSwitchInfo = box("Print switch info", 1, 1);
    cbNonlinInfo = box("Print nonlin info", 2, 1);
    cbInterpolInfo = box("Print interpol. info", 3, 1);

    auto* edits = new QGridLayout;
    layout->addLayout(edits);
    // The edit helper captures this by reference and raises it after each field, so the order of
    // the calls below is the order of the rows.
    int row = 0;
    const auto edit = [&](const char* caption, const char* unit) {
        auto* e = new QLineEdit;
        edits->addWidget(new QLabel(QString::fromLatin1(caption)), row, 0);
        edits->addWidget(e, row, 1);
        if (unit)
            edits->addWidget(new QLabel(QString::fromLatin1(unit)), row, 2);
        ++row;
        return e;
    };
    leMergeSwitching = edit("Merge switching within", "[pu of timestep]");
    leSwitchResistance = edit("Switches forward resistance", "[ohms]");
    lePrintSystemAt = edit("Print system at time", "[s]");
    leFileNameSuffix = edit("File name suffix", nullptr);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch();
    Button1 = new QPushButton(QStringLiteral("OK"));
    Button2 = new QPushButton(QStringLiteral("Cancel"));
    HelpBtn = new QPushButton(QStringLiteral("Help"));
    // Enter in one of the text fields presses OK.
    Button1->setDefault(true);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(HelpBtn);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
}

// The order here is the index into Flags, for reading and writing alike. Moving an entry would tie
// a box to another setting without any error.
std::array<QCheckBox*, 8> TSolverSettingsForm::checks() const {
    return {cbInterpolate, cbScatterRemoval, cbIterateNonlin, cbIterateTACS,
            cbShowDebug,   cbSwitchInfo,     cbNonlinInfo,    cbInterpolInfo};
}

void TSolverSettingsForm::Load(const TSolverSettingsEdit& values) {
    const auto c = checks();
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i]->setChecked(values.Flags[i]);
    leMergeSwitching->setText(values.MergeSwitching);
    leSwitchResistance->setText(values.SwitchResistance);
    lePrintSystemAt->setText(values.PrintSystemAt);
    leFileNameSuffix->setText(values.FileNameSuffix);
}

// The texts are returned as typed; no number is parsed here.
TSolverSettingsEdit TSolverSettingsForm::Values() const {
    TSolverSettingsEdit v;
    const auto c = checks();
    for (std::size_t i = 0; i < c.size(); ++i)
        v.Flags[i] = c[i]->isChecked();
    v.MergeSwitching = leMergeSwitching->text();
    v.SwitchResistance = leSwitchResistance->text();
    v.PrintSystemAt = lePrintSystemAt->text();
    v.FileNameSuffix = leFileNameSuffix->text();
    return v;
}

// Loading first discards what an earlier, cancelled showing left in the controls. On Cancel the
// header is not written at all.
bool TSolverSettingsForm::ShowSolverSettings(TSolverHeader& header) {
    Load(TSolverSettingsEdit::Load(header));
    if (exec() != QDialog::Accepted)
        return false;
    Values().Store(header);
    return true;
}

void TSolverSettingsForm::HelpBtnClick() { AskHelp(*this); }

} // namespace rz::solver
