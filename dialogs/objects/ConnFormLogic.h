#pragma once
// What the connection dialog shows and does, without its widgets. It edits a
// clone of the connection, which the connection takes only on OK; the
// connection need not belong to a circuit (a wire being drawn).
#include <QString>

#include <cstdint>
#include <memory>

namespace rz {

class TRorazodConn;
class UiServices;

// The number a voltage text stands for: '.' as decimal point, blanks around
// allowed, an empty text is 0. False for anything else.
bool ParseVoltage(const QString& text, double& value);

class ConnFormLogic {
public:
    ConnFormLogic(TRorazodConn& conn, UiServices& ui);
    ~ConnFormLogic();

    // --- what the controls show ---
    bool Visible = false;      // "visible"
    int PhasesItem = 0;        // "# Phases": the count less one
    QString Voltage;           // "kV"
    int PhaseIndex = 0;        // "Phase index"
    QString Label;
    bool Node1Dot = false;
    bool Node2Dot = false;
    bool HideChecked = false;
    QString HideName;
    uint32_t Color = 0;        // the swatch
    int CaptionAngle = 0;

    bool VoltageShown() const { return PhasesItem == 2; }

    void SetPhasesItem(int item);
    // The index as a number into the label and its colour onto the swatch.
    void SetPhaseIndex(int index);
    // A number colours the swatch by the voltage bands it reaches; any other
    // text leaves the swatch as it is.
    void VoltageEdited(const QString& text);
    // True when the colour dialog may open: only while the voltage is zero
    // (or not in use). A voltage text that is not a number gets an error box
    // naming it.
    bool ColorPressed();
    void ColorChosen(uint32_t color) { Color = color; }
    void TurnCaption() { CaptionAngle = (CaptionAngle + 90) % 360; }

    // OK: the connection takes the dialog's values.
    void Accept();
    // Any other end: a connection coloured by its phase index takes the
    // colour the dialog showed.
    void Reject();

private:
    TRorazodConn& conn_;
    UiServices& ui_;
    std::unique_ptr<TRorazodConn> clone_;
};

} // namespace rz
