#pragma once
// The dialog of the power-system import: the text file with its preview and
// reading options, the bus and branch tables as read, and OK to draw them
// into the active circuit.
#include "editor/commands/PowerSystemImport.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace rz {

class CircuitDocument;
class TSettings;
class UiServices;

class TImportSystemForm : public QDialog {
    Q_OBJECT
public:
    TImportSystemForm(UiServices& ui, const TSettings& settings, QWidget* parent = nullptr);

    // Runs the dialog for the circuit; on OK the last good import goes in.
    void ImportInto(CircuitDocument& doc);

    void FormCreate();
    void OpenBtnClick();
    // Reads the preview's lines with the chosen options; a failure is shown.
    void ReadTextFile();
    // What OK does.
    void AddToCircuit(CircuitDocument& doc);

    QTableWidget* BusGrid = nullptr;
    QTableWidget* BranchGrid = nullptr;
    QLineEdit* eFilename = nullptr;
    QSpinBox* udImportFromRow = nullptr;
    QLineEdit* leNumBus = nullptr;
    QLineEdit* leNumBranch = nullptr;
    QLineEdit* leFreq = nullptr;
    QButtonGroup* rgDelimiter = nullptr;  // ids 0 Tab .. 4 Other
    QLineEdit* eDelimiterOther = nullptr;
    QComboBox* TextQualifier = nullptr;
    QPlainTextEdit* PreviewMemo = nullptr;
    QTabWidget* Pages = nullptr;
    const TPowerSystemImport& Import() const { return import_; }

private:
    TPowerSystemImport::Format format() const;

    UiServices& ui_;
    const TSettings& settings_;
    TPowerSystemImport import_;
    QPoint viewCentre_;
};

} // namespace rz
