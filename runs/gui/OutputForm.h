#pragma once
// The Output Manager: one non-modal window, kept above the main window, listing every
// output request of a circuit with its statistical-tabulation settings. It
// edits a table of its own; the deck writer and the plot dialogs build
// theirs, so what the user has typed stays until OK or Cancel.
#include "runs/OutputTable.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace rz {

class CircuitDocument;
class UiServices;

class TOutputForm : public QWidget {
public:
    TOutputForm(UiServices& ui, QWidget* parent = nullptr);

    // Shows the requests of the circuit (its node names compiled).
    void EditOutput(CircuitDocument& doc);
    // The circuit goes away: the window lets it go unstored.
    void Forget(const CircuitDocument* doc);
    CircuitDocument* Document() const { return doc_; }

    // The circuit window's data dialog of a component and its scrolling to it.
    std::function<void(TRorazodComp*)> EditComponent;
    std::function<void(TRorazodComp*)> ShowObject;
    // The Preview text, shown read-only.
    std::function<void(const QString&)> ShowText;

    QTableWidget* OutputGrid;
    QPushButton *EditBtn, *FindBtn, *OKBtn, *CancelBtn, *HelpBtn, *PreviewBtn;
    QLabel* StaticText1;
    QCheckBox* cbThemes;
    TOutputTable& Table() { return table_; }

    // The grid's edits into the table.
    void TakeGrid();
    void OkBtnClick();
    void CancelBtnClick();
    QString PreviewText();

protected:
    // Escape closes the window as Cancel does.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void fillGrid();
    TRorazodComp* currentComponent() const;

    UiServices& ui_;
    TOutputTable table_;
    CircuitDocument* doc_ = nullptr;
    bool filling_ = false;
};

} // namespace rz
