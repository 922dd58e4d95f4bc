#pragma once
// The line dialog: the line length, the output request, ILINE and the
// conductance choice of distributed-parameter lines, and for the coupled
// PI line "LINEPI_N" a grid of R, L and C per matrix element, which the
// import dialog fills from a text file.
#include "dialogs/compdata/CompDataLogic.h"
#include "dialogs/network/LinePIImport.h"

#include <array>

namespace rz {

using PIRow = std::array<QString, 3>;

class LineDataFormLogic : public CompDataFormLogic {
public:
    using CompDataFormLogic::CompDataFormLogic;

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;

    // The radio group "ILINE": relabels the rows of A and B items.
    void IlineClick(int index);
    // After the import dialog wrote the component's matrix items.
    void ImportDone();

    static const QStringList& OutputItems();
    static const QStringList& IlineItems();
    static const QStringList& ConductanceItems();
    // The phase count of M matrix elements.
    static int PhasesOfElements(int m);

    bool IsLinePI_N() const { return KindKey == QLatin1String("LINEPI_N"); }

    int LengthItem = 0;  // N
    QString LengthText;
    QString LengthUnit;
    bool IsLineZ = false;
    int IlineIndex = 0;
    int ConductanceIndex = 0;
    bool OutputVisible = false;
    int OutputIndex = 0;
    // The "LINEPI_N" group and its matrix grid (rows without the heading).
    bool PIVisible = false;
    QStringList PIHeaders;
    std::vector<PIRow> PIRows;

private:
    void loadPIGrid();
    void storePIGrid();
};

// The import dialog of the PI line's matrices.
class LinePIImportLogic {
public:
    explicit LinePIImportLogic(UiServices& ui) : ui_(ui) {}

    // Loads the grid from the component's matrix items.
    void ShowFile(const TRorazodComp& comp);
    // OK: the grid into the component's matrix items, without questions.
    void Store(TRorazodComp& comp) const;
    // Reads the file into the memo; an unreadable file is reported and
    // leaves the memo as it was.
    bool OpenFile(const QString& path);
    // Asks for the file in `folder` (the memo's folder once one was read).
    void OpenBtnClick(const QString& resultDir);
    // Reads the matrix from the memo into the chosen column; a bad field is
    // reported and leaves the grid as it was.
    bool ImportBtnClick();
    // The unit the engine expects for the chosen quantity.
    QString UnitLabel(double xopt, double copt) const;

    static const QStringList& TypeItems();

    PIImportSettings Settings;
    int ImportType = 0;  // 0 resistance, 1 inductance, 2 capacitance
    QString Memo;
    QString InitialDir;
    std::vector<PIRow> Rows;

private:
    UiServices& ui_;
};

} // namespace rz
