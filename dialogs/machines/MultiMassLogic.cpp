/*
 * Holds the data of a shaft as texts and flags for the dialog and writes them back to the
 * component on OK. OpenObject sets op, which loading, storing and help work on, fills the fields
 * through LoadMasses, hands control to the modal run and clears op afterwards. StoreMasses goes
 * through the same data items in the same layout as LoadMasses, so the two must change together.
 * Grid rows count from 1, while the row and flag vectors, which resize keeps in step, count from
 * 0.
 */
#include "dialogs/machines/MultiMassLogic.h"

#include "dialogs/compdata/CompDataLogic.h"
#include "model/Components.h"
#include "model/Variables.h"
#include "model/components/MultiMass.h"
#include "services/MsgBoxes.h"

#include <algorithm>

namespace rz {

MultiMassFormLogic::MultiMassFormLogic(UiServices& ui, HelpViewer* help) : ui_(ui), help_(help) {}

const QStringList& MultiMassFormLogic::UnitItems()
{
    static const QStringList items = {QStringLiteral("[kg*m\u00B2, Nm*s, Nm]"),
                                      QStringLiteral("[lb*ft\u00B2, lb*ft*s, lb*ft] "), QStringLiteral("[s, pu, pu]"),
                                      QStringLiteral("[pu, pu, pu]")};
    return items;
}

// StoreMasses has to be called from inside runModal, since op is null again once this returns. A
// component of another type gives false and the dialog does not run.
bool MultiMassFormLogic::OpenObject(TRorazodComp& copy, const std::function<bool()>& runModal)
{
    op = dynamic_cast<TRorazodMultiMass*>(&copy);
    if (!op)
        return false;
    TVariables* vars = copy.Vars();
    // Taken before the dialog runs, so that a cancel after a refused OK can still undo variables
    // that storing the texts has added.
    TVariables before(ui_);
    if (vars)
        before.Assign(*vars);
    Caption = QStringLiteral("Component: ") + TRorazodComp::BareSupportName(copy.SupportName);
    LoadMasses();
    bool ok = false;
    try {
        ok = runModal();
    } catch (...) {
        op = nullptr;
        throw;
    }
    if (ok)
        copy.Unopened = false;
    else if (vars && (vars->GetText() != before.GetText() || vars->UseParser() != before.UseParser()))
        vars->Assign(before);
    op = nullptr;
    return ok;
}

// A shaft of n masses has n - 1 sections: 3 masses give 2 mutual rows, and a single mass hides
// that grid. Growing adds empty texts and cleared flags at the end and keeps the rows before them;
// shrinking drops the last rows with what was typed in them.
void MultiMassFormLogic::resize(int n)
{
    NumMasses = n;
    SelfRows.resize(size_t(n));
    MutualRows.resize(size_t(std::max(n - 1, 0)));
    cbSelf.resize(size_t(n), false);
    cbMutual.resize(size_t(std::max(n - 1, 0)), false);
    MutualVisible = n > 1;
}

void MultiMassFormLogic::LoadMasses()
{
    TRorazodMultiMass& c = *op;
    LabelText = c.Caption;
    CommentText = c.Comment;
    c.HiddenToControls(HideChecked, HideName);
    LabelAngle = c.CapAngl;
    ConstPower = c.HighRes;
    // A stored count of 0 still gives one row, and one above 25 loads 25.
    const int n = std::clamp(c.MassCount(), 1, kMaxMasses);
    SelfRows.clear();
    MutualRows.clear();
    cbSelf.clear();
    cbMutual.clear();
    resize(n);
    RotorAt = std::clamp(c.RotorMass(), 1, kMaxMasses);
    ExciterAt = std::clamp(c.ExciterMass(), 0, kMaxMasses);
    UnitsIndex = std::clamp(c.UnitSystem(), 0, 3);
    PowerText = GeneralText(c.Power());
    SpeedText = GeneralText(c.Speed());
    // At opening the bases show whatever the unit system.
    UnitsPanelVisible = true;
    for (int k = 1; k <= n; ++k) {
        const int m = TRorazodMultiMass::MassDataIndex(k);
        for (int j = 0; j < 4; ++j)
            SelfRows[size_t(k - 1)][size_t(j)] = GeneralText(c.GetDataValue(m + j));
        cbSelf[size_t(k - 1)] = c.GetDataValue(m + 4) > 0;
        // Section k - 1 joins mass k - 1 to mass k, so mass 1 has none. Mass 3 reads section 2
        // into row index 1.
        if (k >= 2) {
            const int s = TRorazodMultiMass::SectionDataIndex(k - 1);
            MutualRows[size_t(k - 2)] = {GeneralText(c.GetDataValue(s)), GeneralText(c.GetDataValue(s + 1))};
            cbMutual[size_t(k - 2)] = c.GetDataValue(s + 2) > 0;
        }
    }
}

// An exception from the component becomes an error box and false, so that StoreMasses can stop at
// that text; a plain false passes on with no box from here.
bool MultiMassFormLogic::storeText(const QString& text, int item)
{
    try {
        return op->TrySetDataText(text, item);
    } catch (const std::exception& e) {
        ShowError(ui_, QString::fromUtf8(e.what()));
        return false;
    }
}

bool MultiMassFormLogic::StoreMasses()
{
    TRorazodMultiMass& c = *op;
    c.Caption = LabelText.trimmed();
    c.Comment = CommentText.left(CompDataFormLogic::kCommentLength);
    c.HiddenFromControls(HideChecked, HideName);
    c.HighRes = ConstPower;
    // The bases are plain numbers; a text that is none ends the store.
    bool powerOk = false, speedOk = false;
    const double power = PowerText.trimmed().toDouble(&powerOk);
    const double speed = SpeedText.trimmed().toDouble(&speedOk);
    if (!powerOk || !speedOk) {
        ShowError(ui_, QStringLiteral("'%1' is not a valid floating point value").arg(powerOk ? SpeedText : PowerText));
        return false;
    }
    try {
        c.SetMassCount(NumMasses);
        c.SetRotorMass(RotorAt);
        c.SetExciterMass(ExciterAt);
        c.SetUnitSystem(UnitsIndex);
        c.SetPower(power);
        c.SetSpeed(speed);
        for (int k = 1; k <= NumMasses; ++k) {
            const int m = TRorazodMultiMass::MassDataIndex(k);
            for (int j = 0; j < 4; ++j)
                if (!storeText(SelfRows[size_t(k - 1)][size_t(j)], m + j))
                    return false;
            c.SetDataValue(m + 4, cbSelf[size_t(k - 1)] ? 1 : 0);
            if (k >= 2) {
                const int s = TRorazodMultiMass::SectionDataIndex(k - 1);
                for (int j = 0; j < 2; ++j)
                    if (!storeText(MutualRows[size_t(k - 2)][size_t(j)], s + j))
                        return false;
                c.SetDataValue(s + 2, cbMutual[size_t(k - 2)] ? 1 : 0);
            }
        }
    } catch (const std::exception& e) {
        ShowError(ui_, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool MultiMassFormLogic::NumMassesChanging(int n)
{
    if (n < 1 || n > kMaxMasses)
        return false;
    resize(n);
    return true;
}

// The bases are shown for items 2 and 3, the ones with per-unit quantities.
void MultiMassFormLogic::UnitsChange(int index)
{
    UnitsIndex = index;
    UnitsPanelVisible = index > 1;
}

void MultiMassFormLogic::CapAngleBtnClick() { LabelAngle = (LabelAngle + 90) % 360; }

void MultiMassFormLogic::HelpBtnClick()
{
    if (help_ && op)
        help_->CompHelp(*op);
}

void MultiMassFormLogic::MouseDown(Grid g, int col, int row)
{
    (g == Grid::Self ? DownSelf : DownMutual) = {col, row};
}

// Works with the cell kept by MouseDown. Press and release on column 5, row 2 of the self grid
// toggle cbSelf[1]; a release on row 3 changes nothing.
bool MultiMassFormLogic::MouseUp(Grid g, int col, int row)
{
    // Copied before the next line resets it, so that a release ends the press whether or not it
    // toggles a flag.
    const std::array<int, 2> down = g == Grid::Self ? DownSelf : DownMutual;
    (g == Grid::Self ? DownSelf : DownMutual) = {-1, -1};
    const int check = g == Grid::Self ? kSelfCheckCol : kMutualCheckCol;
    std::vector<bool>& flags = g == Grid::Self ? cbSelf : cbMutual;
    if (down[0] != col || down[1] != row || col != check || row < 1 || row > int(flags.size()))
        return false;
    flags[size_t(row - 1)] = !flags[size_t(row - 1)];
    (g == Grid::Self ? pSelfRow : pMutualRow) = row;
    return true;
}

void MultiMassFormLogic::MouseMove(Grid g, int col, int row)
{
    const int check = g == Grid::Self ? kSelfCheckCol : kMutualCheckCol;
    (g == Grid::Self ? pSelfRow : pMutualRow) = col == check && row >= 1 ? row : 0;
}

bool MultiMassFormLogic::CellEditable(Grid g, int col)
{
    return col != 0 && col != (g == Grid::Self ? kSelfCheckCol : kMutualCheckCol);
}

bool MultiMassFormLogic::Flag(Grid g, int row) const
{
    const std::vector<bool>& flags = g == Grid::Self ? cbSelf : cbMutual;
    return row >= 1 && row <= int(flags.size()) && flags[size_t(row - 1)];
}

} // namespace rz
