#pragma once
// The dialogs of the one-line view's three-phase line (kind 55) with its
// breakers, current transformers, fault and end labels, and of the bus bar
// (kind 54) with its P+jQ label; both show a swatch in the colour of their
// voltage band.
#include "common/DataFault.h"
#include "dialogs/compdata/CompDataLogic.h"

#include <QColor>

#include <array>
#include <optional>

namespace rz {

// The colour of the last voltage band whose lower limit is not above `kv`;
// none below every band.
std::optional<QColor> BandColor(double kv);

class Line3DataFormLogic : public CompDataFormLogic {
public:
    using CompDataFormLogic::CompDataFormLogic;

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;
    // "Voltage [kV]" changed: the swatch follows a text that evaluates.
    void VoltageChange(const QString& text);
    // "&Edit definitions": the line keeps its place between its two ends.
    void SupBtnClick();

    // The label of the control that edits item n, as the user finds it:
    // "Length [km]", "CB Left Open [s]", "Fault Rf [ohm]", the data grid's
    // item name for items 1 to 6.
    QString FieldName(int n) const;

    static const QStringList& OutputItems();
    static const QStringList& FaultItems();
    static const QStringList& SeqItems();

    // Per end (0 left, 1 right).
    struct End {
        bool NoCB = false;
        std::array<QString, 3> CB;  // close, open, current margin
        bool NoCT = false;
        std::array<QString, 5> CT;  // ratio, burden, Lm, Fm, Linf
        bool Current = false;       // "I∠δ"
        bool Power = false;         // "P+jQ"
        int Seq = 1;
    };

    bool PagesVisible = false;
    int OutputIndex = 0;
    QString LengthText;
    int TypeIndex = 0;   // "Line", "Cable"
    int ParamIndex = 0;  // "Lumped", "Distrib."
    QString VoltageText;
    QColor Swatch = Qt::black;
    std::array<End, 2> Ends;
    int FaultIndex = 0;
    std::array<QString, 4> FaultTexts;  // position, Rf, onset, clearing
    QString ScaleIText, ScaleSText;
    int FontSize = 10;
    int Precision = 6;
    // What the last refused OK asks to mend (none after one taken), for
    // the form to put the user on its item.
    TDataFault Refused;
};

class Bus3DataFormLogic : public CompDataFormLogic {
public:
    using CompDataFormLogic::CompDataFormLogic;

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;
    void PQOnScreenClick(bool checked);
    void PQUserClick(bool checked);
    // A VALUE cell changed: row 2 is the bus voltage of the swatch.
    void DataValueChange(int row, const QString& text);

    bool PQOnScreen = false;
    bool PQUser = false;
    QString PQText;
    int PQFontSize = 10;
    bool PSColor = false;
    bool PQEditEnabled = false;
    bool PQControlsVisible = false;
    QColor Swatch = Qt::black;
    // What the last refused OK asks to mend (none after one taken), for
    // the form to put the user on its item.
    TDataFault Refused;
};

} // namespace rz
