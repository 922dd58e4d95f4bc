/*
 * Edits one connection through a form whose rules live in ConnFormLogic; the widgets show its
 * fields and collect input. The constructor copies the logic's values into the widgets before it
 * connects any signal. Phase count, phase index, voltage, colour and caption direction reach the
 * logic while the user works, and showState then redraws what depends on them. Label, visibility,
 * node dots and the Hide values wait in the widgets until Finish(true) gathers them and calls
 * Accept, so code that runs the dialog without InputConnData has to call Finish itself.
 */
#include "dialogs/objects/gui/ConnForm.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "dialogs/objects/PhaseColors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rz {

// An empty chooseColor falls back to the platform's colour dialog with this form as parent; a
// caller can pass its own function to supply the colour another way.
TConnForm::TConnForm(TRorazodConn& conn, UiServices& ui, QWidget* parent, ColorChooser chooseColor)
    : QDialog(parent), logic_(conn, ui), ui_(ui),
      chooseColor_(chooseColor ? std::move(chooseColor) : DesktopColorChooser(this))
{
    setObjectName(QStringLiteral("ConnForm"));
    setWindowTitle(QStringLiteral("Edit connection"));
    cbNumPhases = new QComboBox(this);
    cbNumPhases->setObjectName(QStringLiteral("cbNumPhases"));
    // The row is the phase count minus one: row 0 reads "1" and row 25 reads "26". PhasesItem in
    // the logic holds this row, not the count.
    for (int i = 1; i <= 26; ++i)
        cbNumPhases->addItem(QString::number(i));
    cbPhaseIndex = new QComboBox(this);
    cbPhaseIndex->setObjectName(QStringLiteral("cbPhaseIndex"));
    // Here the row equals the phase index. The letter is counted from '@', the character before
    // 'A', so 0 gives "0-@", 1 gives "1-A" and 26 gives "26-Z".
    for (int i = 0; i <= 26; ++i)
        cbPhaseIndex->addItem(QString::number(i) + QLatin1Char('-') + QChar(char16_t(u'@' + i)));
    leVoltage = new QLineEdit(this);
    leVoltage->setObjectName(QStringLiteral("leVoltage"));
    leVoltage->setToolTip(QStringLiteral("Put to zero to choose color freely\nOtherwise color follows View-options/PS Colors"));
    lVoltage = new QLabel(QStringLiteral("kV"), this);
    lVoltage->setToolTip(QStringLiteral("System voltage"));
    Shape1 = MakeSwatch(QStringLiteral("Shape1"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Color"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    eLabel = new QLineEdit(this);
    eLabel->setObjectName(QStringLiteral("eLabel"));
    cbOnScreen = new QCheckBox(QStringLiteral("visible"), this);
    cbOnScreen->setObjectName(QStringLiteral("cbOnScreen"));
    cbNode1Dot = new QCheckBox(QStringLiteral("Node 1"), this);
    cbNode1Dot->setObjectName(QStringLiteral("cbNode1Dot"));
    cbNode2Dot = new QCheckBox(QStringLiteral("Node 2"), this);
    cbNode2Dot->setObjectName(QStringLiteral("cbNode2Dot"));
    bDirection = new QPushButton(this);
    bDirection->setObjectName(QStringLiteral("bDirection"));
    cbHide = new QCheckBox(QStringLiteral("Hide"), this);
    cbHide->setObjectName(QStringLiteral("cbHide"));
    cbHide->setToolTip(QStringLiteral("Greyed out, not active"));
    eHide = new QLineEdit(this);
    eHide->setObjectName(QStringLiteral("eHide"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("# Phases"), this), 0, 0);
    grid->addWidget(cbNumPhases, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Phase index"), this), 1, 0);
    grid->addWidget(cbPhaseIndex, 1, 1);
    grid->addWidget(lVoltage, 2, 0);
    grid->addWidget(leVoltage, 2, 1);
    auto* colour = new QHBoxLayout;
    colour->addWidget(Shape1);
    colour->addWidget(BitBtn1);
    grid->addLayout(colour, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Label"), this), 4, 0);
    grid->addWidget(eLabel, 4, 1);
    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(cbOnScreen);
    labelRow->addWidget(bDirection);
    grid->addLayout(labelRow, 5, 1);
    auto* dots = new QGroupBox(QStringLiteral("Force node dots"), this);
    auto* dotsLayout = new QHBoxLayout(dots);
    dotsLayout->addWidget(cbNode1Dot);
    dotsLayout->addWidget(cbNode2Dot);
    auto* hide = new QHBoxLayout;
    hide->addWidget(cbHide);
    hide->addWidget(eHide);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(dots);
    layout->addLayout(hide);
    layout->addWidget(buttons);

    cbNumPhases->setCurrentIndex(logic_.PhasesItem);
    cbPhaseIndex->setCurrentIndex(logic_.PhaseIndex);
    leVoltage->setText(logic_.Voltage);
    eLabel->setText(logic_.Label);
    cbOnScreen->setChecked(logic_.Visible);
    cbNode1Dot->setChecked(logic_.Node1Dot);
    cbNode2Dot->setChecked(logic_.Node2Dot);
    cbHide->setChecked(logic_.HideChecked);
    eHide->setText(logic_.HideName);
    BindHideControls(cbHide, eHide);
    showState();

    // activated, like textEdited below, fires for user input and not for setCurrentIndex or
    // setText, so the handlers can write to widgets without triggering themselves again.
    connect(cbNumPhases, &QComboBox::activated, this, [this](int item) {
        logic_.SetPhasesItem(item);
        showState();
    });
    connect(cbPhaseIndex, &QComboBox::activated, this, [this](int index) {
        logic_.SetPhaseIndex(index);
        // showState does not touch the label edit, so it is refilled here with the label the logic
        // holds once the index is set.
        eLabel->setText(logic_.Label);
        showState();
    });
    connect(leVoltage, &QLineEdit::textEdited, this, [this](const QString& text) {
        logic_.VoltageEdited(text);
        showState();
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { colorPressed(); });
    connect(bDirection, &QPushButton::clicked, this, [this] {
        logic_.TurnCaption();
        showState();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    SetHelpContext(*this, 20408);
    connect(help, &QPushButton::clicked, this, [this] { ui_.showHelp(20408); });
}

// Redraws what follows from other input. It leaves the text of the edits alone, so it can run on
// every keystroke in leVoltage without moving the cursor there.
void TConnForm::showState()
{
    lVoltage->setVisible(logic_.VoltageShown());
    leVoltage->setVisible(logic_.VoltageShown());
    SetSwatch(Shape1, logic_.Color);
    bDirection->setText(DirectionText(logic_.CaptionAngle));
}

void TConnForm::colorPressed()
{
    // The logic gets the current voltage text first, so that ColorPressed decides on what the user
    // sees. When it returns false, no chooser opens.
    logic_.Voltage = leVoltage->text();
    if (!logic_.ColorPressed())
        return;
    // The chooser starts from the present colour and works on a copy; the logic hears of a new
    // colour only when the chooser returns true.
    QColor c = ColorFromRef(logic_.Color);
    if (chooseColor_(c))
        logic_.ColorChosen(ColorToRef(c));
    // Runs after a cancelled choice too, so the swatch matches the logic either way.
    showState();
}

bool TConnForm::Finish(bool accepted)
{
    if (!accepted) {
        logic_.Reject();
        return false;
    }
    // These values must be copied before Accept, which works from the logic's fields. The phase
    // rows, colour and caption angle are absent because their handlers have already passed them
    // on.
    logic_.Visible = cbOnScreen->isChecked();
    logic_.Voltage = leVoltage->text();
    logic_.Label = eLabel->text();
    logic_.Node1Dot = cbNode1Dot->isChecked();
    logic_.Node2Dot = cbNode2Dot->isChecked();
    logic_.HideChecked = cbHide->isChecked();
    logic_.HideName = eHide->text();
    logic_.Accept();
    return true;
}

// Closing the window or pressing Escape also ends exec with a result other than Accepted, and so
// takes the Reject path.
bool TConnForm::InputConnData() { return Finish(exec() == QDialog::Accepted); }

} // namespace rz
