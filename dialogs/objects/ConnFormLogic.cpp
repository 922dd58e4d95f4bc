/*
 * Loads a clone of a connection into plain fields, lets the dialog change them, and writes them
 * back through the clone on Accept. Phase index and voltage both set the swatch colour, so the
 * later edit wins. Reject keeps the connection's other values and at most fixes its colour.
 */
#include "dialogs/objects/ConnFormLogic.h"

#include "dialogs/objects/PhaseColors.h"
#include "model/Connections.h"
#include "model/ExprHelpers.h"
#include "services/MsgBoxes.h"

#include <algorithm>

namespace rz {

bool ParseVoltage(const QString& text, double& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    // A failed conversion leaves 0 in `value`, so callers must check the result.
    value = t.toDouble(&ok);
    return ok;
}

ConnFormLogic::ConnFormLogic(TRorazodConn& conn, UiServices& ui) : conn_(conn), ui_(ui)
{
    std::unique_ptr<TRorazodObject> c = conn.Clone();
    clone_.reset(static_cast<TRorazodConn*>(c.release()));
    Visible = clone_->ShowLabel;
    PhasesItem = std::clamp(int(clone_->NumPhases), 1, 26) - 1;
    Voltage = FormatValueNumber(clone_->kV);
    PhaseIndex = std::clamp(int(clone_->PhaseOffs), 0, 26);
    Label = clone_->Caption;
    Node1Dot = clone_->End1Dot;
    Node2Dot = clone_->End2Dot;
    clone_->HiddenToControls(HideChecked, HideName);
    // Brings negative angles into 0 to 359: -90 % 360 is -90 in C++, and adding 360 gives 270.
    CaptionAngle = ((clone_->CapAngl % 360) + 360) % 360;
    Color = clone_->Color == kPhaseColorByIndex ? PhaseColor(PhaseIndex) : clone_->Color;
}

ConnFormLogic::~ConnFormLogic() = default;

void ConnFormLogic::SetPhasesItem(int item) { PhasesItem = std::clamp(item, 0, 25); }

void ConnFormLogic::SetPhaseIndex(int index)
{
    PhaseIndex = std::clamp(index, 0, 26);
    Label = QString::number(PhaseIndex);
    Color = PhaseColor(PhaseIndex);
}

void ConnFormLogic::VoltageEdited(const QString& text)
{
    Voltage = text;
    double v = 0;
    if (!ParseVoltage(text, v))
        return;
    // The last band reached wins, so bands must come in rising Vmin: with 0, 10 and 100, a voltage
    // of 50 takes the second.
    for (const TPSColor& band : ConnectionVoltageBands())
        if (v >= band.Vmin)
            Color = band.Color;
}

bool ConnFormLogic::ColorPressed()
{
    if (!VoltageShown())
        return true;
    double v = 0;
    if (!ParseVoltage(Voltage, v)) {
        ShowError(ui_, QStringLiteral("\"") + Voltage.trimmed() + QStringLiteral("\" is not a valid voltage."));
        return false;
    }
    return v == 0;
}

void ConnFormLogic::Accept()
{
    clone_->ShowLabel = Visible;
    clone_->Color = Color;
    clone_->NumPhases = uint8_t(PhasesItem + 1);
    // With other than three phases the clone keeps its old kV.
    if (VoltageShown())
        clone_->kV = float(EvaluateDefault(Voltage, 0));
    clone_->PhaseOffs = uint8_t(PhaseIndex);
    clone_->Caption = Label;
    clone_->End1Dot = Node1Dot;
    clone_->End2Dot = Node2Dot;
    clone_->CapAngl = int16_t(CaptionAngle);
    clone_->HiddenFromControls(HideChecked, HideName);
    conn_.Assign(*clone_);
}

void ConnFormLogic::Reject()
{
    if (conn_.Color == kPhaseColorByIndex)
        conn_.Color = Color;
}

} // namespace rz
