/*
 * Builds one dialog that serves as either the find box or the replace box, chosen by the
 * constructor's flag. Every control is created in both cases and the unused ones are hidden, so
 * the public pointers are set whichever box it is. The box does no searching: the owning window
 * connects to the buttons and reads the fields when one is clicked.
 */
#include "dialogs/help/gui/FindReplaceBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace rz {

TFindReplaceBox::TFindReplaceBox(bool replace, QWidget* parent) : QDialog(parent)
{
    setObjectName(replace ? QStringLiteral("ReplaceDlg") : QStringLiteral("FindDlg"));
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    auto* grid = new QGridLayout(this);
    What = new QLineEdit(this);
    What->setObjectName(QStringLiteral("What"));
    What->setMinimumWidth(220);
    auto* whatLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    whatLabel->setBuddy(What);
    grid->addWidget(whatLabel, 0, 0);
    grid->addWidget(What, 0, 1);
    With = new QLineEdit(this);
    With->setObjectName(QStringLiteral("With"));
    auto* withLabel = new QLabel(QStringLiteral("Re&place with:"), this);
    withLabel->setBuddy(With);
    grid->addWidget(withLabel, 1, 0);
    grid->addWidget(With, 1, 1);
    WholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    WholeWord->setObjectName(QStringLiteral("WholeWord"));
    MatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    MatchCase->setObjectName(QStringLiteral("MatchCase"));
    grid->addWidget(WholeWord, 2, 0, 1, 2);
    grid->addWidget(MatchCase, 3, 0, 1, 2);
    Direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto* dir = new QHBoxLayout(Direction);
    Up = new QRadioButton(QStringLiteral("&Up"), Direction);
    Up->setObjectName(QStringLiteral("Up"));
    Down = new QRadioButton(QStringLiteral("&Down"), Direction);
    Down->setObjectName(QStringLiteral("Down"));
    // Setting Down makes the radio pair start with a choice, and it stays the choice in a replace
    // box, where the group is hidden.
    Down->setChecked(true);
    dir->addWidget(Up);
    dir->addWidget(Down);
    // The group shares rows 2 and 3 with the check boxes, which span columns 0 and 1; right
    // alignment keeps it at the far side of column 1.
    grid->addWidget(Direction, 2, 1, 2, 1, Qt::AlignRight);
    FindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    FindNext->setObjectName(QStringLiteral("FindNext"));
    Replace = new QPushButton(QStringLiteral("&Replace"), this);
    Replace->setObjectName(QStringLiteral("Replace"));
    ReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    ReplaceAll->setObjectName(QStringLiteral("ReplaceAll"));
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    grid->addWidget(FindNext, 0, 2);
    grid->addWidget(Replace, 1, 2);
    grid->addWidget(ReplaceAll, 2, 2);
    grid->addWidget(Cancel, 3, 2);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::close);
    FindNext->setDefault(true);
    // Find Next waits for something to find.
    FindNext->setEnabled(false);
    Replace->setEnabled(false);
    ReplaceAll->setEnabled(false);
    // textChanged also fires when code calls setText, so text filled in by the window enables the
    // buttons just as typing does.
    connect(What, &QLineEdit::textChanged, this, [this](const QString& t) {
        FindNext->setEnabled(!t.isEmpty());
        Replace->setEnabled(!t.isEmpty());
        ReplaceAll->setEnabled(!t.isEmpty());
    });
    withLabel->setVisible(replace);
    With->setVisible(replace);
    Replace->setVisible(replace);
    ReplaceAll->setVisible(replace);
    // Replacing goes down the text, as the box of every editor does.
    Direction->setVisible(!replace);
}

// Tests Up rather than Down, so anything but an explicit Up counts as down.
bool TFindReplaceBox::SearchDown() const { return !Up->isChecked(); }

} // namespace rz
