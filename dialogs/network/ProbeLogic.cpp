/*
 * Runs one probe dialog from loading the controls to storing them. InputProbe fills the public
 * fields from the probe, blocks in runModal while the click and change handlers edit those fields,
 * and calls store only when the result is true. Probe points at the edited object just for that
 * time, so handlers that reach through it must run inside the modal call. The phase count drives
 * the phase marks and the show lists, and the steady-state grids are divided by the scale kept in
 * data 1.
 */
#include "dialogs/network/ProbeLogic.h"

#include "dialogs/network/LinePIImport.h"
#include "model/ExprHelpers.h"
#include "model/components/Probe.h"
#include "services/CardFields.h"

#include <cmath>

namespace rz {

namespace {

// Values of the probe's Kind that decide which controls are shown, loaded and stored.
constexpr int kCurrentProbe = 8;
constexpr int kVoltageProbe = 9;
constexpr int kBranchProbe = 30;
constexpr int kLineProbe = 52;
const QString kAngle = QStringLiteral("\u221F");

QString card(double x) { return FormatCardReal(8, false, false, x); }

} // namespace

// The clamp matches kMaxPhases = 26, so an index out of range gives "A" or "Z" and not some other
// character.
QString ProbeFormLogic::PhaseLetter(int i) { return QString(QChar(u'A' + std::clamp(i, 0, 25))); }

QString ProbeFormLogic::Caption(int kind)
{
    switch (kind) {
    case kCurrentProbe: return QStringLiteral("Open current probe");
    case kVoltageProbe: return QStringLiteral("Open voltage probe");
    case 10: return QStringLiteral("Open TACS probe");
    case kBranchProbe: return QStringLiteral("Open branch voltage probe");
    case 43: return QStringLiteral("Open MODELS probe");
    case kLineProbe: return QStringLiteral("Open Line voltage probe");
    default: return QStringLiteral("Probe");
    }
}

const QStringList& ProbeFormLogic::VoltFormats()
{
    static const QStringList items = {QStringLiteral("| V |\u2220\u03B4"), QStringLiteral("Vre + jVim"),
                                      QStringLiteral("| V |"), QStringLiteral("Vre"), QStringLiteral("Vim")};
    return items;
}
const QStringList& ProbeFormLogic::CurrFormats()
{
    static const QStringList items = {QStringLiteral("| I |\u2220\u03B4"), QStringLiteral("Ire + jIim"),
                                      QStringLiteral("| I |"), QStringLiteral("Ire"), QStringLiteral("Iim")};
    return items;
}
const QStringList& ProbeFormLogic::PowFormats()
{
    static const QStringList items = {QStringLiteral("S\u2220\u03B4"), QStringLiteral("P + jQ"), QStringLiteral("S"),
                                      QStringLiteral("P"), QStringLiteral("Q")};
    return items;
}
const QStringList& ProbeFormLogic::CurrOnScreenItems()
{
    static const QStringList items = {QStringLiteral("Disabled"), QStringLiteral("Current "), QStringLiteral("Power")};
    return items;
}

int ProbeFormLogic::phasesOfEdit() const
{
    bool ok = false;
    // Text that is not a whole number counts as one phase; "0" becomes 1 and "40" becomes 26.
    const int n = NumPhasesText.trimmed().toInt(&ok);
    return ok ? std::clamp(n, 1, kMaxPhases) : 1;
}

bool ProbeFormLogic::InputProbe(TRorazodProbe& probe, const std::function<bool()>& runModal)
{
    Probe = &probe;
    TRorazodProbe& p = probe;
    const int kind = p.Kind;
    Title = Caption(kind);
    Width = kind == kCurrentProbe || kind == kVoltageProbe ? 410 : 156;
    PhaseItems.clear();
    for (int i = 0; i < kMaxPhases; ++i)
        PhaseItems << PhaseLetter(i) + u'-' + QString::number(i + 1);
    // SetPhaseSelect may replace the list by phase pairs, so the plain list is kept and put back
    // when the dialog ends.
    savedItems_ = PhaseItems;
    PhaseChecked.assign(size_t(kMaxPhases), false);
    PhaseEnabled.assign(size_t(kMaxPhases), true);

    // While Setting is true NumPhasesChange returns at once; the explicit call further down does
    // the work once the phase text is in place.
    Setting = true;
    if (p.PhaseCount() == 0)
        p.SetPhaseCount(1);
    LagVisible = kind == kLineProbe;
    LagChecked = LagVisible && p.CaptureSteadyState;
    NumPhasesUpDown = std::clamp(p.PhaseCount(), 1, kMaxPhases);
    Setting = false;
    NumPhasesText = QString::number(NumPhasesUpDown);

    p.HiddenToControls(HideChecked, HideName);
    SSIVisible = kind == kCurrentProbe;
    SSVVisible = kind == kVoltageProbe;
    CurrentNodeVisible = SSIVisible;
    NodeFrom = p.GetNode(1) ? p.GetNode(1)->DeckName : QString();
    if (kind == kCurrentProbe || kind == kBranchProbe) {
        NodeLabel = QStringLiteral("From");
        NodeTo = p.GetNode(2) ? p.GetNode(2)->DeckName : QString();
        ToVisible = true;
    } else {
        NodeLabel = QStringLiteral("Node");
        ToVisible = false;
    }
    // Must come before the marks are loaded: it sizes the mark list, clears marks past the phase
    // count and builds the show lists.
    NumPhasesChange();

    const int n = p.PhaseCount();
    // Codes from 128 up mean the entries that follow the phases in the show list. With three
    // phases, code 129 becomes 129 + 3 - 128 = 4, "Neg. seq."; smaller codes are the phase index
    // itself.
    const int show = p.ScreenShow >= 128 ? p.ScreenShow + n - 128 : p.ScreenShow;
    if (kind == kCurrentProbe || kind == kVoltageProbe) {
        ScaleText = p.GetDataText(1);
        FreqText = p.GetDataText(2);
        TimeText = p.GetDataText(3);
        FontSize = std::max(int(p.FontSize), 5);
        Precision = std::max(int(p.Precision), 2);
    }
    if (kind == kCurrentProbe) {
        SSIChecked = p.CaptureSteadyState;
        CurrOnScreen = std::clamp(int(p.OnScreen), 0, 2);
        // The probe holds a single format and a single show code, so the current and the power
        // lists both start from them; store takes back the one that OnScreen selects.
        CurrFormat = PowFormat = std::clamp(int(p.ScreenFormat), 0, 4);
        CurrShow = PowShow = show;
        SSIClick(SSIChecked);
        CurrOnScreenClick(CurrOnScreen);
        TimeInfoI = p.TimeOnScreen;
        LoadSteadyState(true, false);
        // A positive time in data 3 forces the current node on and locks its box; store applies
        // the same rule.
        CurrentNodeChecked = p.CurrNode || p.GetDataValue(3) > 0;
        CurrentNodeEnabled = p.GetDataValue(3) <= 0;
        if (p.CurrNode && p.GetNode(3))
            NodeFrom = p.GetNode(3)->DeckName;
    } else if (kind == kVoltageProbe) {
        SSVChecked = p.CaptureSteadyState;
        VoltOnScreen = p.OnScreen == 1;
        VoltFormat = std::clamp(int(p.ScreenFormat), 0, 4);
        VoltShow = show;
        SSVClick(SSVChecked);
        VoltOnScreenClick(VoltOnScreen);
        TimeInfoV = p.TimeOnScreen;
        LoadSteadyState(false, true);
    }
    // For a line probe the mark list has just as many entries as there are phases, hence the
    // second bound. Marks past the phase count load as off.
    for (int i = 0; i < kMaxPhases && i < int(PhaseChecked.size()); ++i)
        PhaseChecked[size_t(i)] = i < n && p.GetMonitor(i + 1);

    const bool ok = runModal();
    if (ok)
        store();
    // From here on the steps also run after Cancel: the screen text is refreshed, a caption
    // without steady-state capture is dropped, and Probe is reset.
    p.UpdateScreenText();
    if ((kind == kCurrentProbe || kind == kVoltageProbe) && !p.CaptureSteadyState)
        p.Caption.clear();
    PhaseItems = savedItems_;
    Probe = nullptr;
    return ok;
}

int ProbeFormLogic::showFromList(int index) const
{
    const int n = Probe->PhaseCount();
    // The reverse of the decoding in InputProbe: with three phases, index 4 becomes 4 - 3 + 128 =
    // 129. Counting from 128 keeps the code independent of the number of phases.
    return index < n ? index : index - n + 128;
}

void ProbeFormLogic::store()
{
    TRorazodProbe& p = *Probe;
    const int n = phasesOfEdit();
    // The count has to be set before showFromList runs, because that function splits phases from
    // sequence entries by the probe's own phase count.
    p.SetPhaseCount(n);
    p.HiddenFromControls(HideChecked, HideName);
    for (int i = 1; i <= n; ++i)
        p.SetMonitor(i, size_t(i - 1) < PhaseChecked.size() && PhaseChecked[size_t(i - 1)]);
    p.Unopened = false;
    switch (p.Kind) {
    case kCurrentProbe:
        p.CaptureSteadyState = SSIChecked;
        if (!SSIChecked)
            p.Caption.clear();
        p.OnScreen = uint8_t(CurrOnScreen);
        // Without steady-state capture the format, show code, precision and font size keep their
        // former values in the probe.
        if (SSIChecked) {
            p.TimeOnScreen = TimeInfoI;
            p.ScreenFormat = uint8_t(p.OnScreen == 2 ? PowFormat : CurrFormat);
            const int show = p.OnScreen == 2 ? PowShow : CurrShow;
            // A negative index means no selection, and the stored code then stays.
            if (show >= 0)
                p.ScreenShow = uint8_t(showFromList(show));
            p.Precision = uint8_t(std::clamp(Precision, 2, 20));
            p.FontSize = uint8_t(std::clamp(FontSize, 5, 20));
        }
        // Data 3 already holds the edited time here, since OkButtonClick writes it before the
        // modal call returns.
        p.CurrNode = CurrentNodeChecked || p.GetDataValue(3) > 0;
        break;
    case kVoltageProbe:
        p.CaptureSteadyState = SSVChecked;
        if (!SSVChecked)
            p.Caption.clear();
        p.OnScreen = VoltOnScreen ? 1 : 0;
        if (SSVChecked) {
            p.TimeOnScreen = TimeInfoV;
            p.ScreenFormat = uint8_t(VoltFormat);
            if (VoltShow >= 0)
                p.ScreenShow = uint8_t(showFromList(VoltShow));
            p.Precision = uint8_t(std::clamp(Precision, 2, 20));
            p.FontSize = uint8_t(std::clamp(FontSize, 5, 20));
        }
        break;
    case kLineProbe: p.CaptureSteadyState = LagChecked; break;
    default: break;
    }
    p.UpdateIcon();
}

bool ProbeFormLogic::OkButtonClick()
{
    TRorazodProbe& p = *Probe;
    // The texts are written in order and the chain stops at the first one refused, which keeps the
    // dialog open; those written before it stay. With the steady-state box off they are not
    // checked at all.
    if ((p.Kind == kCurrentProbe && SSIChecked) || (p.Kind == kVoltageProbe && SSVChecked))
        return p.TrySetDataText(ScaleText, 1) && p.TrySetDataText(FreqText, 2) && p.TrySetDataText(TimeText, 3);
    return true;
}

void ProbeFormLogic::NumPhasesChange()
{
    if (Setting)
        return;
    const int n = phasesOfEdit();
    // The arrows follow the edit, so they step on from what it shows.
    NumPhasesUpDown = n;
    // PhaseEnabled and PhaseChecked must have the same length, as one loop indexes both. Lowering
    // the count clears the marks beyond it, so raising it again does not bring them back.
    for (int i = 0; i < int(PhaseChecked.size()); ++i) {
        PhaseEnabled[size_t(i)] = i < n;
        if (i >= n)
            PhaseChecked[size_t(i)] = false;
    }
    if (LagVisible)
        SetPhaseSelect(n, LagChecked);
    VoltShowItems.clear();
    for (int i = 0; i < n; ++i)
        VoltShowItems << QStringLiteral("Phase ") + PhaseLetter(i);
    PowShowItems = VoltShowItems;
    // Sequence values need at least three phases. The power list gets one total entry in their
    // place, at the same index as "Pos. seq.", so both use code 128.
    if (n > 2) {
        VoltShowItems << QStringLiteral("Pos. seq.") << QStringLiteral("Neg. seq.") << QStringLiteral("Zero seq.");
        PowShowItems << QStringLiteral("3-phase");
    }
    CurrShowItems = VoltShowItems;
    ValueColumnWidth = n > 3 ? 89 : 105;
}

void ProbeFormLogic::SetPhaseSelect(int n, bool lag)
{
    std::vector<bool> checked(size_t(n), false);
    for (int i = 0; i < n && i < int(PhaseChecked.size()); ++i)
        checked[size_t(i)] = PhaseChecked[size_t(i)];
    PhaseItems.clear();
    for (int i = 0; i < n; ++i) {
        // Each phase is paired with a neighbour, wrapping round at the ends. With three phases,
        // lag gives A-B, B-C, C-A and no lag gives A-C, B-A, C-B.
        const int other = lag ? (i + 1) % n : (i + n - 1) % n;
        PhaseItems << PhaseLetter(i) + u'-' + PhaseLetter(other);
    }
    PhaseChecked = checked;
    PhaseEnabled.assign(size_t(n), true);
}

void ProbeFormLogic::SSIClick(bool checked)
{
    SSIChecked = checked;
    EditsVisible = checked;
}

void ProbeFormLogic::SSVClick(bool checked)
{
    SSVChecked = checked;
    EditsVisible = checked;
}

void ProbeFormLogic::VoltOnScreenClick(bool checked)
{
    VoltOnScreen = checked;
    VoltListsVisible = checked;
}

void ProbeFormLogic::CurrOnScreenClick(int index)
{
    CurrOnScreen = index;
    // Index 0 hides both lists, 1 shows the current lists and 2 the power lists.
    PowListsVisible = index == 2;
    CurrListsVisible = index == 1;
}

double ProbeFormLogic::scale()
{
    TRorazodProbe& p = *Probe;
    // A scale of 0 is replaced by 1 in the probe itself, so merely filling the grids can change
    // data 1. The fallback below covers a value that still reads as 0, and callers can divide
    // without a check.
    if (p.GetDataValue(1) == 0 && p.DataCount() >= 1)
        p.SetDataTextQuiet(1, QStringLiteral("1"));
    const double s = p.GetDataValue(1);
    return s == 0 ? 1.0 : s;
}

void ProbeFormLogic::LoadSteadyState(bool current, bool voltage)
{
    TRorazodProbe& p = *Probe;
    const double s = scale();
    const int n = p.PhaseCount();
    if (voltage) {
        Grids[0].assign(size_t(n), QString());
        // Phases are 1-based in the probe and 0-based in the grids. The scale divides the
        // magnitude but not the angle.
        for (int r = 1; r <= n; ++r)
            Grids[0][size_t(r - 1)] = card(p.GetMagnitude(r) / s).trimmed() + kAngle + card(p.GetAngle(r)).trimmed();
    }
    if (current) {
        Grids[1].assign(size_t(n), QString());
        Grids[2].assign(size_t(n), QString());
        for (int r = 1; r <= n; ++r) {
            Grids[1][size_t(r - 1)] = card(p.GetMagnitude(r) / s) + kAngle + card(p.GetAngle(r));
            const double q = p.GetReactivePower(r) / s;
            // The sign goes in front of the j and the number is written without it, so a reactive
            // power of -5 shows as "-j" and 5, not as "+j-5".
            Grids[2][size_t(r - 1)] = card(p.GetActivePower(r) / s) +
                                      (q < 0 ? QStringLiteral("-j") + card(std::fabs(q)) : QStringLiteral("+j") + card(q));
        }
    }
}

void ProbeFormLogic::ScaleExit(bool current)
{
    // The outcome is not checked here; the grids are refilled either way with whatever scale data
    // 1 then gives.
    Probe->TrySetDataText(ScaleText, 1);
    LoadSteadyState(current, !current);
}

void ProbeFormLogic::TimeIChange(const QString& text)
{
    TimeText = text;
    double t = 0;
    // The box is free while the time does not evaluate or is practically zero. Any other time
    // ticks and locks it.
    CurrentNodeEnabled = !TryEvaluate(text.trimmed(), t) || std::fabs(t) <= 1e-12;
    if (!CurrentNodeEnabled)
        CurrentNodeChecked = true;
}

QString ProbeFormLogic::CopyText(int grid, int row)
{
    TRorazodProbe& p = *Probe;
    const double s = scale();
    // Copied values use the shortest text that reads back exactly, not the eight-character form of
    // the grids, so no digits are lost.
    const auto line = [&](int phase) {
        if (grid == 2)
            return ShortestText(p.GetActivePower(phase) / s) + u' ' + ShortestText(p.GetReactivePower(phase) / s);
        return ShortestText(p.GetMagnitude(phase) / s) + u' ' + ShortestText(p.GetAngle(phase));
    };
    // The row is 0-based and a row past the last phase gives an empty text. A negative row copies
    // all phases, each line ending in a break, the last one too.
    if (row >= 0)
        return row < p.PhaseCount() ? line(row + 1) : QString();
    QString all;
    for (int i = 1; i <= p.PhaseCount(); ++i)
        all += line(i) + QStringLiteral("\r\n");
    return all;
}

} // namespace rz
