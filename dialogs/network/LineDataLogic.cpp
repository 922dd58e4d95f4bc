/*
 * Edits line components in two layouts and imports matrices for the PI layout. Travelling-wave
 * lines use the inherited data grid, with a row map that leaves out the length and the two option
 * items; PI lines use a grid of their own with R, L and C per matrix element. In both, LengthItem
 * says where the length is, so it must be settled before the length is read or stored. The import
 * logic collects its own rows from text files and writes them to a component, after which
 * ImportDone brings the dialog into line.
 */
#include "dialogs/network/LineDataLogic.h"

#include "dialogs/compdata/BranchDataLogic.h"
#include "model/CircuitContext.h"
#include "model/Components.h"
#include "model/ProjectHeader.h"
#include "services/MsgBoxes.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace rz {

namespace {

// Lengths up to this size count as zero when a line is loaded.
constexpr double kZeroLength = 1e-12;

double copt(const TRorazodComp& c)
{
    CircuitContext* ctx = c.Context();
    // Without a circuit context the result is 0, which selects the capacitance units in µF.
    return ctx ? ctx->ProjectHeader().Copt : 0;
}

} // namespace

const QStringList& LineDataFormLogic::OutputItems()
{
    static const QStringList items = {QStringLiteral("No"), QStringLiteral("Current"), QStringLiteral("Voltage"),
                                      QStringLiteral("Curr&Volt"), QStringLiteral("Pow&Energy")};
    return items;
}

const QStringList& LineDataFormLogic::IlineItems()
{
    static const QStringList items = {QStringLiteral("L', C'"), QStringLiteral("Z, v"), QStringLiteral("Z, tau")};
    return items;
}

const QStringList& LineDataFormLogic::ConductanceItems()
{
    static const QStringList items = {QStringLiteral("G=0"), QStringLiteral("G=R*C/L")};
    return items;
}

// A symmetric matrix of n phases has m = n(n + 1) / 2 elements in its lower triangle, and this
// solves for n. For m = 6 the root is sqrt(49) = 7, and (7 - 1) / 2 = 3 phases.
int LineDataFormLogic::PhasesOfElements(int m) { return RoundEven((std::sqrt(8.0 * m + 1) - 1) / 2); }

void LineDataFormLogic::LoadForm(bool withData, bool withNodes)
{
    TRorazodComp& c = *EditedComp;
    const int count = c.DataCount();
    LengthItem = count;
    IsLineZ = c.Class() == ObjClass::LineZ;
    OutputVisible = c.OutputEnable;
    if (!IsLinePI_N()) {
        LengthUnit = QStringLiteral("[m]");
        PIVisible = false;
        PIRows.clear();
        if (KindKey == QLatin1String("LINEZU_2"))
            LengthItem = 7;
        else if (KindKey == QLatin1String("LINEZU_3"))
            LengthItem = 10;
        else if (IsLineZ)
            LengthItem = count - 2;
        const bool untransposed = KindKey == QLatin1String("LINEZU_2") || KindKey == QLatin1String("LINEZU_3");
        // Maps grid rows, counted from 1, to item numbers. For LINEZU_2 the length is item 7, so
        // rows 1 to 6 show items 1 to 6, items 7 to 9 are skipped, and row 7 shows item 10 if
        // there is one.
        DataIndex.assign(size_t(count) + 1, 0);
        size_t next = 1;
        for (int r = 1; r < LengthItem && r <= count; ++r)
            DataIndex[next++] = r;
        if (untransposed)
            for (int r = LengthItem + 3; r <= count; ++r)
                DataIndex[next++] = r;
        CompDataFormLogic::LoadForm(withData, withNodes);
        // A length of zero is replaced by 1 in the component itself, before LengthText is read
        // below. A length given as a variable is left alone, as it has no fixed value to test.
        if (c.IsDataNumber(LengthItem) && std::fabs(c.GetDataValue(LengthItem)) <= kZeroLength)
            c.SetDataValue(LengthItem, 1);
        if (IsLineZ) {
            IlineIndex = std::clamp(RoundEven(c.GetDataValue(LengthItem + 1)), 0, 2);
            ConductanceIndex = std::clamp(RoundEven(c.GetDataValue(LengthItem + 2)), 0, 1);
        }
        OutputIndex = std::clamp(int(c.Output), 0, 4);
        // Runs after the base load, because it rewrites names and units in rows that must already
        // exist.
        IlineClick(IlineIndex);
    } else {
        LengthUnit = QStringLiteral("[km]");
        // All items but the last, the length, come in threes. With 19 items there are 18 / 3 = 6
        // elements, hence 3 phases. The clamp keeps the number within a byte.
        c.NumPhases = uint8_t(std::clamp(RoundEven((std::sqrt(8.0 * (count - 1) / 3 + 1) - 1) / 2), 1, 255));
        DataGridVisible = false;
        PIVisible = true;
        PIHeaders = {QStringLiteral("R [ohm/km]"),
                     Xopt() == 0 ? QStringLiteral("L [mH/km]") : QStringLiteral("L [ohm/km]"),
                     copt(c) == 0 ? QStringLiteral("C [µF/km]") : QStringLiteral("C [µS/km]")};
        loadPIGrid();
        // The base class is told to load no data, as loadPIGrid has already filled the grid that
        // is shown.
        CompDataFormLogic::LoadForm(false, withNodes);
        OutputIndex = std::clamp(int(c.Output), 0, 4);
    }
    LengthText = LoadDataEdit(LengthItem);
    Caption = QStringLiteral("LINE: ") + KindKey;
}

void LineDataFormLogic::loadPIGrid()
{
    const TRorazodComp& c = *EditedComp;
    PIRows.assign(size_t(std::max((c.DataCount() - 1) / 3, 0)), PIRow{});
    // Element r occupies items 3r - 2 to 3r: the second row reads items 4, 5 and 6.
    for (int r = 1; r <= int(PIRows.size()); ++r)
        for (int k = 0; k < 3; ++k)
            PIRows[size_t(r - 1)][size_t(k)] = c.GetDataText(3 * r - 2 + k);
}

void LineDataFormLogic::storePIGrid()
{
    TRorazodComp& c = *EditedComp;
    const int m = int(PIRows.size());
    // The item count is set before the texts, so that each item exists when it is written. Six
    // rows make 19 items, the last being the length; StoreForm writes that one afterwards through
    // LengthItem, which must match.
    c.SetDataCount(3 * m + 1);
    c.NumPhases = uint8_t(std::clamp(PhasesOfElements(m), 1, 255));
    for (int r = 1; r <= m; ++r)
        for (int k = 0; k < 3; ++k)
            // A refused cell is reported by the store and does not stop the others.
            c.TrySetDataText(PIRows[size_t(r - 1)][size_t(k)], 3 * r - 2 + k);
    c.UpdateIcon();
}

void LineDataFormLogic::IlineClick(int index)
{
    IlineIndex = index;
    // PI lines hide the data grid, so for them only the index is kept.
    if (!DataGridVisible)
        return;
    const TRorazodComp& c = *EditedComp;
    const bool xopt = Xopt() != 0, coptOn = copt(c) != 0;
    static const char* prefixA[3] = {"L'", "Z", "Z"};
    static const char* prefixB[3] = {"C'", "v", "T"};
    const QString unitA[3] = {xopt ? QStringLiteral("Ohm/m") : QStringLiteral("mH/m"), QStringLiteral("ohm"),
                              QStringLiteral("ohm")};
    const QString unitB[3] = {coptOn ? QStringLiteral("µS/m") : QStringLiteral("µF/m"), QStringLiteral("m/s"),
                              QStringLiteral("s")};
    const int i = std::clamp(index, 0, 2);
    for (size_t r = 1; r <= DataRows.size() && r < DataIndex.size(); ++r) {
        const TData* item = c.GetData(DataIndex[r]);
        if (!item)
            continue;
        // The units "ZA" and "ZB" are markers for items whose meaning depends on the choice. The
        // first letter of the name gives way to the prefix: a "ZA" item named Z0 is shown as L'0
        // for index 0. Rows with other units stay as they are.
        const QString unit = item->Unit.get().trimmed();
        if (unit == QLatin1String("ZA")) {
            DataRows[r - 1].c0 = QLatin1String(prefixA[i]) + item->Name.get().mid(1);
            DataRows[r - 1].c1 = unitA[i];
        } else if (unit == QLatin1String("ZB")) {
            DataRows[r - 1].c0 = QLatin1String(prefixB[i]) + item->Name.get().mid(1);
            DataRows[r - 1].c1 = unitB[i];
        }
    }
}

bool LineDataFormLogic::StoreForm()
{
    TRorazodComp& c = *EditedComp;
    const bool base = CompDataFormLogic::StoreForm();
    // The matrix goes in first, because it sets the item count that the length item depends on.
    if (IsLinePI_N())
        storePIGrid();
    bool result = false;
    // If the base store failed, the length is not written and the result stays false.
    if (base)
        result = c.TrySetDataText(LengthText, LengthItem);
    try {
        if (IsLineZ) {
            c.SetDataValue(LengthItem + 1, IlineIndex);
            c.SetDataValue(LengthItem + 2, ConductanceIndex);
        }
    } catch (const std::exception& e) {
        ShowError(Ui(), QString::fromUtf8(e.what()));
        result = false;
    }
    c.Output = uint8_t(OutputIndex);
    return result;
}

void LineDataFormLogic::ImportDone()
{
    TRorazodComp& c = *EditedComp;
    // The import can change the number of items, so rows, phases and the place of the length are
    // all taken again from the component. With a stale LengthItem, StoreForm would write the
    // length into a matrix element or past the end.
    loadPIGrid();
    c.NumPhases = uint8_t(std::clamp(PhasesOfElements(int(PIRows.size())), 1, 255));
    LengthItem = c.DataCount();
}

// ---------------------------------------------------------------- import

const QStringList& LinePIImportLogic::TypeItems()
{
    static const QStringList items = {QStringLiteral("Resistance "), QStringLiteral("Inductance"),
                                      QStringLiteral("Capacitance")};
    return items;
}

void LinePIImportLogic::ShowFile(const TRorazodComp& comp)
{
    Rows.assign(size_t(std::max(RoundEven((comp.DataCount() - 1) / 3.0), 0)), PIRow{});
    for (int r = 1; r <= int(Rows.size()); ++r)
        for (int k = 0; k < 3; ++k)
            Rows[size_t(r - 1)][size_t(k)] = comp.GetDataText(3 * r - 2 + k);
}

void LinePIImportLogic::Store(TRorazodComp& comp) const
{
    // The same as 3 * rows + 1: three items per element and one for the length.
    comp.SetDataCount(3 * (int(Rows.size()) + 1) - 2);
    for (int r = 1; r <= int(Rows.size()); ++r)
        for (int k = 0; k < 3; ++k) {
            try {
                comp.SetDataText(3 * r - 2 + k, Rows[size_t(r - 1)][size_t(k)]);
            } catch (const std::exception&) {
                // A cell the item does not take keeps the item's value.
            }
        }
}

bool LinePIImportLogic::OpenFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError(ui_, QStringLiteral("Cannot read file ") + path + QStringLiteral(": ") + f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        ShowError(ui_, QStringLiteral("Cannot read file ") + path + QStringLiteral(": ") + f.errorString());
        return false;
    }
    // Latin-1 maps each byte to one character, so no byte makes the conversion fail. Memo is
    // replaced only after the whole file has been read, and a failed read leaves the earlier text.
    Memo = QString::fromLatin1(bytes);
    InitialDir = QFileInfo(path).absolutePath();
    return true;
}

void LinePIImportLogic::OpenBtnClick(const QString& resultDir)
{
    // The result directory serves only until a file has been read; after that the folder of the
    // last file is offered.
    if (InitialDir.isEmpty())
        InitialDir = resultDir;
    const QString path = ui_.openFileName(QStringLiteral("Open"), InitialDir,
                                          QStringLiteral("RLC file (*.pch;*.txt; *.csv)|*.dat;*.txt;*.csv|Any file (*.*)|*.*"));
    if (!path.isEmpty())
        OpenFile(path);
}

bool LinePIImportLogic::ImportBtnClick()
{
    Matrix m;
    try {
        // The import throws before Rows is touched, so a bad text leaves the earlier columns as
        // they were.
        m = ImportPIMatrix(ImportLines(Memo), Settings);
    } catch (const EPIImportError& e) {
        ShowError(ui_, QString::fromStdString(e.what()));
        return false;
    }
    const QStringList texts = LowerTriangleTexts(m);
    // Each import fills one column, so R, L and C can come from three files in turn. A matrix of
    // another size also resizes the other columns: a smaller one cuts their last rows, a larger
    // one adds empty cells.
    Rows.resize(size_t(texts.size()));
    const size_t col = size_t(std::clamp(ImportType, 0, 2));
    for (size_t r = 0; r < Rows.size(); ++r)
        Rows[r][col] = texts[qsizetype(r)];
    return true;
}

QString LinePIImportLogic::UnitLabel(double xopt, double copt) const
{
    switch (ImportType) {
    case 1: return xopt == 0 ? QStringLiteral("[mH/km]") : QStringLiteral("[Ω/km]");
    case 2: return copt == 0 ? QStringLiteral("[μF/km]") : QStringLiteral("[μS/km]");
    default: return QStringLiteral("[Ω/km]");
    }
}

} // namespace rz
