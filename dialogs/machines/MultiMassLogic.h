#pragma once
// The dialog of a shaft of masses without its widgets: one row per mass and
// one per shaft section, each with an output check cell, the rotor and
// exciter masses, the unit system and its bases, and the common attributes.
// It works on the copy the component editors hand over; OK stores into the
// copy and closes only when every value was taken.
#include "dialogs/compdata/CompDataServices.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace rz {

class TRorazodComp;
class TRorazodMultiMass;
class UiServices;

class MultiMassFormLogic {
public:
    enum class Grid { Self, Mutual };
    static constexpr int kMaxMasses = 25;
    // The check column of each grid.
    static constexpr int kSelfCheckCol = 5;
    static constexpr int kMutualCheckCol = 3;

    explicit MultiMassFormLogic(UiServices& ui, HelpViewer* help = nullptr);

    // Loads the copy, runs `runModal` (true: closed with OK) and clears the
    // copy's unedited mark on OK. Variables the dialog added go again when
    // it is cancelled.
    bool OpenObject(TRorazodComp& copy, const std::function<bool()>& runModal);

    void LoadMasses();
    // False at the first value that is refused; the values stored before it
    // stay in the copy.
    bool StoreMasses();
    bool OkClick() { return StoreMasses(); }

    // The "#Masses" up-down: false (and nothing changes) outside 1..25.
    bool NumMassesChanging(int n);
    void UnitsChange(int index);
    void CapAngleBtnClick();
    void HideClick(bool checked) { HideChecked = checked; }
    void HelpBtnClick();

    // --- the check cells ---
    void MouseDown(Grid g, int col, int row);
    // True when the press and the release were on one check cell of a row
    // from 1: its flag toggled.
    bool MouseUp(Grid g, int col, int row);
    // The row whose check cell is drawn hot, 0: none.
    void MouseMove(Grid g, int col, int row);
    int HotRow(Grid g) const { return g == Grid::Self ? pSelfRow : pMutualRow; }
    // Typing is possible in the value columns only.
    static bool CellEditable(Grid g, int col);
    bool Flag(Grid g, int row) const;

    static const QStringList& UnitItems();
    static QString SectionLabel(int k) { return QString::number(k) + u'-' + QString::number(k + 1); }

    // --- what the controls show ---
    QString Caption;
    QString LabelText, CommentText, HideName;
    bool HideChecked = false;
    int LabelAngle = 0;
    bool ConstPower = false;
    int NumMasses = 1, RotorAt = 1, ExciterAt = 0;
    int UnitsIndex = 0;
    bool UnitsPanelVisible = true;
    QString PowerText, SpeedText;
    // Inertia, Damp abs, Damp dev, Share pu of each mass; Spring, Damp of
    // each section.
    std::vector<std::array<QString, 4>> SelfRows;
    std::vector<std::array<QString, 2>> MutualRows;
    std::vector<bool> cbSelf, cbMutual;
    bool MutualVisible = false;

private:
    void resize(int n);
    bool storeText(const QString& text, int item);

    UiServices& ui_;
    HelpViewer* help_;
    TRorazodMultiMass* op = nullptr;
    std::array<int, 2> DownSelf{-1, -1}, DownMutual{-1, -1};
    int pSelfRow = 0, pMutualRow = 0;
};

} // namespace rz
