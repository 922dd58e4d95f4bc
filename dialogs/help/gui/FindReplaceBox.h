#pragma once
// The find and replace box of the program's text windows (the help editor,
// the text editor): modeless beside its window, it holds the search text,
// the replacement, Match case, Match whole word only and the direction, and
// its buttons Find Next, Replace and Replace All; the window connects them.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace rz {

class TFindReplaceBox : public QDialog {
    Q_OBJECT
public:
    // A replace box has the replacement and its buttons; a find box the
    // direction instead.
    TFindReplaceBox(bool replace, QWidget* parent);

    bool SearchDown() const;

    QLineEdit* What = nullptr;
    QLineEdit* With = nullptr;
    QCheckBox* MatchCase = nullptr;
    QCheckBox* WholeWord = nullptr;
    QGroupBox* Direction = nullptr;
    QRadioButton* Up = nullptr;
    QRadioButton* Down = nullptr;
    QPushButton* FindNext = nullptr;
    QPushButton* Replace = nullptr;
    QPushButton* ReplaceAll = nullptr;
    QPushButton* Cancel = nullptr;
};

} // namespace rz
