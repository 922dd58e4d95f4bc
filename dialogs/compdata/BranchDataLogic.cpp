/*
 * Extends the common component dialog with output requests, the flux output and node 4 of one
 * component kind, the DHM96 material with its output boxes, and the SELECTN phase count. LoadForm
 * copies the component into plain form fields and StoreForm writes them back, each calling the
 * base class version before its own work. Between the two, the handlers change only the form
 * fields, except that choosing a material file puts its bytes into the component at once. The
 * file's name waits in MaterialFile until StoreForm runs.
 */
#include "dialogs/compdata/BranchDataLogic.h"

#include "model/ComponentKind.h"
#include "model/Components.h"
#include "services/MsgBoxes.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace rz {

namespace {

constexpr int kMaterialItem = 7;
constexpr uint8_t kFluxOutputFlag = 1;

} // namespace

// Halves go to even under the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
// NaN and infinities give 0, and values beyond the int range stop at its ends, because converting
// an out-of-range double to int is undefined.
int RoundEven(double x)
{
    if (!std::isfinite(x))
        return 0;
    const double r = std::nearbyint(x);
    if (r > double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r < double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

const QStringList& BranchDataFormLogic::OutputItems()
{
    static const QStringList items = {QStringLiteral("0 - No"), QStringLiteral("1 - Current"),
                                      QStringLiteral("2 - Voltage"), QStringLiteral("3 - Current&Voltage"),
                                      QStringLiteral("4 - Power&Energy")};
    return items;
}

const QStringList& BranchDataFormLogic::DHM96Items()
{
    static const QStringList items = {QStringLiteral("Cur_t"), QStringLiteral("Flux"),   QStringLiteral("B_ind"),
                                      QStringLiteral("H_st"),  QStringLiteral("Hst_ec"), QStringLiteral("H_tot")};
    return items;
}

// The position in this list is the number stored in data item 7, so entries must keep their order.
// Position 0 is the one that works with a file.
const QStringList& BranchDataFormLogic::MaterialItems()
{
    static const QStringList items = {
        QStringLiteral("0-User-defined, external file"),
        QStringLiteral("1-M4 (27Z130) Nippon Steel catalog; thickness 0.27 mm;"),
        QStringLiteral("2-M4E (27Z130) experimentally studied; 0.27 mm thick;"),
        QStringLiteral("3-M5 (35Z145) Nippon Steel catalog; thickness 0.35 mm;"),
        QStringLiteral("4-NO experimentally studied; 0.5 mm thick; 1.8%Si;"),
        QStringLiteral("5-H-1 CARLITE AKSteel catalog; thickness 0.27 mm;"),
        QStringLiteral("6-M5 Armco catalog; 0.3 mm thick;"),
        QStringLiteral("7-M5 Armco catalog; 0.3 mm thick, skewed;"),
        QStringLiteral("8-27ZDKH85 Nippon Steel, 0.27 mm thick;"),
        QStringLiteral("9-structural steel (only for SHM);"),
        QStringLiteral("10-M4 CARLITE AKSteel catalog; thickness 0.27 mm;"),
        QStringLiteral("11-H-2 CARLITE AKSteel catalog; thickness 0.3 mm;"),
        QStringLiteral("12-M3 CARLITE AKSteel catalog; thickness 0.23 mm"),
        QStringLiteral("13-H-0 TranCor AKSteel catalog; thickness 0.3 mm"),
        QStringLiteral("14-M5 CARLITE AKSteel catalog; thickness 0.3 mm"),
        QStringLiteral("15-M6 CARLITE AKSteel catalog; thickness 0.35 mm"),
    };
    return items;
}

void BranchDataFormLogic::LoadForm(bool withData, bool withNodes)
{
    TRorazodComp& c = *EditedComp;
    const bool dhm = KindKey == QLatin1String("DHM96");
    // Item 7 is left out of the shown data because the material has its own list.
    if (dhm)
        SetShownData({1, 2, 3, 4, 5, 6, 8, 9, 10, 11});
    CompDataFormLogic::LoadForm(withData, withNodes);
    OutputIndex = std::clamp(int(c.Output), 0, 4);
    OutputFluxVisible = c.Kind == ckNonlinInit;
    // The flag is one bit among others in Nonlin.Flag: a value of 5 has it set, a value of 4 does
    // not.
    OutputFluxChecked = c.Nonlinear && (c.Nonlin.Flag & kFluxOutputFlag) != 0;
    DHM96Visible = dhm;
    if (dhm) {
        // Data values are floating point, so the number is rounded and then held within the list;
        // a stored 20 selects the last entry, 15.
        MaterialIndex = std::clamp(RoundEven(c.GetDataValue(kMaterialItem)), 0, int(MaterialItems().size()) - 1);
        MaterialFileVisible = MaterialIndex == 0;
        MaterialFile = c.Id;
        // Bit i of AuxNumber belongs to box i, so 5 (binary 101) checks boxes 0 and 2.
        for (size_t i = 0; i < DHM96Checked.size(); ++i)
            DHM96Checked[i] = (uint32_t(c.AuxNumber) >> i) & 1u;
    }
}

// A failure makes the result false but does not stop the work; the remaining fields are still
// written to the component.
bool BranchDataFormLogic::StoreForm()
{
    bool result = CompDataFormLogic::StoreForm();
    TRorazodComp& c = *EditedComp;
    c.Output = uint8_t(OutputIndex);
    if (c.Kind == ckNonlinInit) {
        if (OutputFluxChecked)
            c.Nonlin.Flag |= kFluxOutputFlag;
        else
            c.Nonlin.Flag &= uint8_t(~kFluxOutputFlag);
        // Node 4 is in use only while the flux output is requested, so both have to change
        // together.
        if (TNode* n4 = c.GetNode(4))
            n4->Enabled = OutputFluxChecked;
    }
    if (KindKey == QLatin1String("DHM96")) {
        try {
            c.SetDataValue(kMaterialItem, MaterialIndex);
        } catch (const std::exception& e) {
            ShowError(Ui(), QString::fromUtf8(e.what()));
            result = false;
        }
        // Other materials leave Id as it is, since only entry 0 takes its name from the file
        // field.
        if (MaterialIndex == 0)
            c.Id = MaterialFile;
        // The mask is rebuilt from zero, so cleared boxes lose their bits; boxes 0 and 2 give 1 +
        // 4 = 5.
        uint32_t bits = 0;
        for (size_t i = 0; i < DHM96Checked.size(); ++i)
            if (DHM96Checked[i])
                bits |= 1u << i;
        c.AuxNumber = int32_t(bits);
    }
    // The phase count is read back from the component, not from the form, so this has to follow
    // the base class store. The clamp keeps the value within the uint8_t field.
    if (KindKey == QLatin1String("SELECTN"))
        if (TNode* n1 = c.GetNode(1))
            n1->NumPhases = uint8_t(std::clamp(RoundEven(c.GetDataValue(1)), 0, 255));
    return result;
}

void BranchDataFormLogic::MaterialChange(int index)
{
    MaterialIndex = index;
    MaterialFileVisible = index == 0;
}

bool BranchDataFormLogic::MaterialFileChosen(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError(Ui(), QStringLiteral("Cannot open file ") + path + QStringLiteral(": ") + f.errorString());
        return false;
    }
    // readAll returns whatever it got before a failure, so the error state is checked before the
    // component is touched.
    const QByteArray content = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        ShowError(Ui(), QStringLiteral("Cannot read file ") + path + QStringLiteral(": ") + f.errorString());
        return false;
    }
    EditedComp->DataString = content;
    // Only the name is kept, without its folder, because the content itself now lives in
    // DataString.
    MaterialFile = QFileInfo(path).fileName();
    return true;
}

void BranchDataFormLogic::MaterialFileClick(const QString& programDir)
{
    const QString folder = MaterialFile.isEmpty() ? programDir : QFileInfo(MaterialFile).path();
    const QString path = Ui().openFileName(QStringLiteral("Open"), folder,
                                           QStringLiteral("Material files (*.dat;*.txt)|*.dat;*.txt|Any file (*.*)|*.*"));
    // An empty path means the file dialog was cancelled. The result is not needed here, as a
    // failure has already been shown.
    if (!path.isEmpty())
        MaterialFileChosen(path);
}

} // namespace rz
