#pragma once
// The selection data dialog without its widgets: the data items every
// selected component has in common (by name) for one common value, the order
// number and the Hidden value of every selected object, or one member of a
// chosen type edited and copied to the others of that type.
//
// Preparing the dialog changes nothing but the common prototype, a clone of
// the first selected component; the selection changes only after OK.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace rz {

class TRorazodComp;
class TRorazodCustomList;
class TVariables;
class UiServices;

// The type a component is listed under: the identifier of a MODELS
// component, the support-file name of any other, without folder and
// extension.
QString ComponentTypeName(const TRorazodComp& comp);
bool IsModelsComponent(const TRorazodComp& comp);

class SelectionDataLogic {
public:
    SelectionDataLogic(TRorazodCustomList& selection, TVariables& vars, UiServices& ui);
    ~SelectionDataLogic();

    // The type list and the common prototype; false, after the error box,
    // when the selection holds no component.
    bool Prepare();

    QStringList TypeNames;
    int NumCut = 0;
    // Row r shows the prototype's item r + 1.
    QStringList RowNames;
    QStringList Values;

    bool SetCommonData = false;
    bool SetTypeData = false;
    int TypeIndex = 0;
    bool SetOrder = false;
    QString OrderText;
    bool SetHide = false;
    bool HideChecked = false;
    QString HideName;

    bool CommonDataEnabled() const { return NumCut > 0; }
    const TRorazodComp* Prototype() const { return op_.get(); }

    // Checks the value of row r; with report, a failure is told in a box
    // (the caller beeps). Passes while the common data are not shown.
    bool CheckRow(int r, bool report);
    // Every common item takes its stored number.
    void Now();
    // The range note of row r (Ctrl+F1).
    QString RangeInfo(int r) const;
    // OK pressed on row `currentRow`: false keeps the dialog open.
    bool OkPressed(int currentRow);
    // After OK: the selection takes what the dialog set. editTarget opens the
    // data dialog of the chosen type's first member (true on OK). True when
    // anything changed.
    bool Apply(const std::function<bool(TRorazodComp&)>& editTarget);

private:
    void removeItem(int p);

    TRorazodCustomList& selection_;
    TVariables& vars_;
    UiServices& ui_;
    std::unique_ptr<TRorazodComp> op_;
    // The last answer to the undeclared-variable question.
    int la_ = 0;
};

} // namespace rz
