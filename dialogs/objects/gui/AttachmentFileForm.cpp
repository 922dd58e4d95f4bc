/*
 * Shows an attached file's name, size and caption in a modal dialog and passes the commands to
 * logic_. showState copies logic_ to the widgets, and the widgets' texts go back to logic_ before
 * Open and in Finish. OpenObject runs the dialog and hands its result to Finish, the one place
 * that calls logic_.Accept.
 */
#include "dialogs/objects/gui/AttachmentFileForm.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "dialogs/objects/gui/FormParts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rz {

TRorazodFileForm::TRorazodFileForm(TRorazodFile& file, UiServices& ui, FileViewer& viewer, const QString& programDir,
                                   const QString& resultDir, QWidget* parent)
    : QDialog(parent), logic_(file, ui, viewer, programDir, resultDir), ui_(ui)
{
    setObjectName(QStringLiteral("RorazodFileForm"));
    setWindowTitle(QStringLiteral("Edit Attachment File"));
    // The widgets have the dialog as parent, which deletes them, so the plain pointers need no
    // cleanup.
    leFilename = new QLineEdit(this);
    leFilename->setObjectName(QStringLiteral("leFilename"));
    leFilename->setMinimumWidth(260);
    LabelEdit = new QLineEdit(this);
    LabelEdit->setObjectName(QStringLiteral("LabelEdit"));
    kBLabel = new QLabel(QStringLiteral("0 kB"), this);
    kBLabel->setObjectName(QStringLiteral("kBLabel"));
    bView = new QPushButton(QStringLiteral("View"), this);
    bOpen = new QPushButton(QStringLiteral("Open"), this);
    bExport = new QPushButton(QStringLiteral("Export"), this);
    bDirection = new QPushButton(this);
    bDirection->setObjectName(QStringLiteral("bDirection"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    grid->addWidget(leFilename, 0, 1);
    grid->addWidget(kBLabel, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Caption:"), this), 1, 0);
    grid->addWidget(LabelEdit, 1, 1);
    grid->addWidget(bDirection, 1, 2);
    auto* commands = new QHBoxLayout;
    commands->addWidget(bView);
    commands->addWidget(bOpen);
    commands->addWidget(bExport);
    commands->addStretch();
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(QStringLiteral("&Cancel"));
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(commands);
    layout->addWidget(buttons);

    // The caption is filled in once here and not in showState, so a refresh after Open or a turn
    // does not overwrite what the user has typed.
    LabelEdit->setText(logic_.Caption);
    showState();

    connect(bOpen, &QPushButton::clicked, this, [this] {
        // The typed name has to reach logic_ before Open, because showState then rewrites the
        // field from logic_.Name.
        logic_.Name = leFilename->text();
        logic_.Open();
        showState();
    });
    connect(bExport, &QPushButton::clicked, this, [this] { logic_.Export(); });
    connect(bView, &QPushButton::clicked, this, [this] { logic_.View(); });
    connect(bDirection, &QPushButton::clicked, this, [this] {
        logic_.TurnCaption();
        showState();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    SetHelpContext(*this, 20411);
    // A button with the help role neither accepts nor rejects the dialog, so it needs its own
    // connection and the dialog stays open.
    connect(help, &QPushButton::clicked, this, [this] { ui_.showHelp(20411); });
}

void TRorazodFileForm::showState()
{
    leFilename->setText(logic_.Name);
    kBLabel->setText(logic_.SizeText());
    bDirection->setText(DirectionText(logic_.CaptionAngle()));
}

// Both texts are copied before logic_.Accept, which would otherwise work with the old name and
// caption. After Cancel neither is copied and Accept is not called.
bool TRorazodFileForm::Finish(bool accepted)
{
    if (!accepted)
        return false;
    logic_.Name = leFilename->text();
    logic_.Caption = LabelEdit->text();
    logic_.Accept();
    return true;
}

// exec blocks until the dialog is closed; closing it by the window frame counts as Cancel.
bool TRorazodFileForm::OpenObject() { return Finish(exec() == QDialog::Accepted); }

} // namespace rz
