/*
 * Puts a dialog in front of a commands editor that holds the real state: the list, the selected
 * entry, its fields and which buttons are enabled. Each action changes the editor first and then
 * calls Show, which rewrites every control from it. Text typed into the fields travels the other
 * way only through Take, which the Update button calls. A flag keeps the rewriting of the list
 * from being taken for a click by the user.
 */
#include "runs/gui/CommandsForm.h"
#include "services/gui/HelpContext.h"

#include "services/MsgBoxes.h"
#include "services/UiServices.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace rz {

TCommandsForm::TCommandsForm(UiServices& ui, TSettings& settings, QWidget* parent)
    : QDialog(parent), ui_(ui), editor_(settings)
{
    setObjectName(QStringLiteral("CommandsForm"));
    setWindowTitle(QStringLiteral("Edit Commands"));
    auto* h = new QHBoxLayout(this);
    lbCommands = new QListWidget;
    lbCommands->setObjectName(QStringLiteral("lbCommands"));
    h->addWidget(lbCommands);
    auto* v = new QVBoxLayout;
    auto* form = new QFormLayout;
    CurrentName = new QLineEdit;
    CurrentName->setObjectName(QStringLiteral("CurrentName"));
    CurrentCommand = new QLineEdit;
    CurrentCommand->setObjectName(QStringLiteral("CurrentCommand"));
    form->addRow(QStringLiteral("Name:"), CurrentName);
    auto* cmdRow = new QHBoxLayout;
    cmdRow->addWidget(CurrentCommand, 1);
    SpeedButton2 = new QPushButton(QStringLiteral("Browse..."));
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    cmdRow->addWidget(SpeedButton2);
    form->addRow(QStringLiteral("Command:"), cmdRow);
    v->addLayout(form);
    auto* group = new QGroupBox(QStringLiteral("Parameter"));
    group->setObjectName(QStringLiteral("ParameterButtons"));
    auto* gv = new QVBoxLayout(group);
    // A button group is no widget and gets no parent from a layout, so the group box is given as
    // its owner.
    ParameterButtons = new QButtonGroup(group);
    int id = 0;
    // The ids run from 0 ("None") to 4 ("Current circuit") in this order and are the very numbers
    // stored in the editor's Parameter. Reordering the texts would change the meaning of existing
    // values.
    for (const char* text : {"None", "File", "Current Zod", "Current PL4", "Current circuit"}) {
        auto* r = new QRadioButton(QString::fromLatin1(text));
        gv->addWidget(r);
        ParameterButtons->addButton(r, id++);
    }
    v->addWidget(group);
    auto* buttons = new QHBoxLayout;
    sbNew = new QPushButton(QStringLiteral("New"));
    sbDelete = new QPushButton(QStringLiteral("Delete"));
    sbUpdate = new QPushButton(QStringLiteral("Update"));
    SpeedButton1 = new QPushButton(QStringLiteral("Help"));
    spExit = new QPushButton(QStringLiteral("Exit"));
    for (QPushButton* b : {sbNew, sbDelete, sbUpdate, SpeedButton1, spExit})
        buttons->addWidget(b);
    sbNew->setObjectName(QStringLiteral("sbNew"));
    sbDelete->setObjectName(QStringLiteral("sbDelete"));
    sbUpdate->setObjectName(QStringLiteral("sbUpdate"));
    spExit->setObjectName(QStringLiteral("spExit"));
    v->addLayout(buttons);
    h->addLayout(v, 1);

    connect(lbCommands, &QListWidget::currentRowChanged, this, [this](int row) {
        // Show itself clears and refills the list, which emits this signal. Without the flag, the
        // editor would be clicked from within its own display. Row -1 means that no entry is
        // current.
        if (showing_ || row < 0)
            return;
        editor_.Click(row);
        Show();
    });
    connect(sbUpdate, &QPushButton::clicked, this, [this] {
        // Take must come first: Update works on the editor's fields, and the Show that follows
        // would overwrite typed text that had not been taken.
        Take();
        editor_.Update();
        Show();
    });
    connect(sbNew, &QPushButton::clicked, this, [this] {
        editor_.New();
        Show();
    });
    connect(sbDelete, &QPushButton::clicked, this, [this] {
        editor_.Delete();
        Show();
    });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { CommandBrowse(); });
    SetHelpContext(*this, 20213);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { ui_.showHelp(20213); });
    connect(spExit, &QPushButton::clicked, this, &QDialog::accept);
}

void TCommandsForm::showEvent(QShowEvent* e)
{
    // The editor is set up afresh when the dialog is shown, before the controls are filled from
    // it.
    editor_.Init();
    Show();
    QDialog::showEvent(e);
}

void TCommandsForm::Take()
{
    editor_.Name = CurrentName->text();
    editor_.Command = CurrentCommand->text();
    // checkedId is -1 when no button is checked, which is stored as 0, "None".
    editor_.Parameter = std::max(0, ParameterButtons->checkedId());
}

void TCommandsForm::Show()
{
    showing_ = true;
    lbCommands->clear();
    lbCommands->addItems(editor_.List);
    lbCommands->setCurrentRow(editor_.Selected);
    CurrentName->setText(editor_.Name);
    CurrentCommand->setText(editor_.Command);
    // A parameter outside 0 to 4 has no button; the previous choice then stays checked.
    if (QAbstractButton* b = ParameterButtons->button(editor_.Parameter))
        b->setChecked(true);
    sbNew->setEnabled(editor_.NewEnabled);
    sbUpdate->setEnabled(editor_.UpdateEnabled);
    sbDelete->setEnabled(editor_.DeleteEnabled);
    showing_ = false;
}

void TCommandsForm::CommandBrowse()
{
    // Programs without an extension (the usual case here) stay choosable.
    const QString file = ui_.openFileName(QStringLiteral("Open batch file"), QString(),
                                          QStringLiteral("Batch file (*.bat;*.exe)|*.bat;*.exe|All files (*)|*"));
    // An empty name leaves the command as it was. A chosen file changes only the edit field and
    // reaches the editor with the next Update.
    if (!file.isEmpty())
        CurrentCommand->setText(file);
}

} // namespace rz
