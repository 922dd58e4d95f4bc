#pragma once
// The simulation settings of one circuit, or the defaults of new circuits,
// as the settings dialog shows them: every control's text (edits), state
// ("1"/"0" for check boxes) or item index (radio groups) in one value map,
// filled from and stored into a project header by one table, and the
// visibility of the dialog's parts as a pure function of the values.
#include <QString>

#include <map>
#include <vector>

namespace rz {

struct TProjectHeader;
class TVariables;

// Control name -> text, check state or item index.
using TSettingsValues = std::map<QString, QString>;

enum class TSettingConversion {
    Expression,  // text evaluated; the old value when it does not
    Integer,     // integer text; the old value when it is none
    Check,       // check state
    OneZero,     // checked: 1, else 0
    MinusOne,    // checked: -1, else 0
    ItemIndex,   // radio group index
};

struct TSettingField {
    const char* Control;
    const char* Page;
    TSettingConversion Conversion;
};

// The table of plain fields (the study boxes, the detect mask, the extra
// printout grid and the Variables page have their own rules).
const std::vector<TSettingField>& SettingFields();

// Real numbers as the dialog shows them: general format, 11 digits.
QString SettingNumberText(double x);

// The controls' values of a header.
TSettingsValues FillSettings(const TProjectHeader& h);
// Stores the values into h. Fields that do not read keep their value; the
// KCHG and MULT grid ("sMORE_KCHG1".."sMORE_MULT4") is read only while
// "sIPUN" is checked.
void StoreSettings(const TSettingsValues& v, TProjectHeader& h);

struct TSettingsVisibility {
    bool IntegerDT = false;       // cbIntegerDT: a whole time step
    bool More = false;            // the KCHG/MULT grid
    bool WidthPanel = false;
    bool FreqScanGroup = false;   // simulation type 1
    bool OutputGroup = false;     // types 1 and 2
    bool PowFreq = false;         // "Fr&eq:" and its edit
    bool PowFreqOnEnabled = true; // greyed (and checked) for type 2
    bool Nenerg = false;          // "N&um.=" and the "Switch controls" group
    bool DetectGroup = false;
    bool ParserOff = false;       // PIOPCVP, its up-down and "SELECT avail."
};
TSettingsVisibility SettingsVisibility(const TSettingsValues& v);

// The change handlers' rules on the values: type 2 checks "sPowFreqOn"; a
// study box checked clears the other.
void SimTypeChanged(TSettingsValues& v);
void StudyBoxChanged(TSettingsValues& v, const QString& control);

// The numbers of the Variables page: "#Simulations:" (at least 1, empty 1)
// and "Limit output:" (default 0).
int SimulationsFromText(const QString& text);
int LimitOutputFromText(const QString& text);

} // namespace rz
