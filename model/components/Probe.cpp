/*
 * Holds a probe's monitor flags and steady-state values per phase in five vectors of equal length
 * and turns the chosen value into the caption. Setters grow the vectors when needed, and getters
 * read 0 or false outside them. Setting a value does not touch the caption, so UpdateScreenText
 * has to run after the values or the settings change; Draw only shows what it left. Loading does
 * the base class part first, since the number of phases comes from NumPhases.
 */
#include "model/components/Probe.h"
#include "services/StreamReader.h"

#include "services/StreamHelpers.h"
#include "model/ComponentKind.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/DrawColors.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <bitset>
#include <cmath>
#include <numbers>

namespace rz {

namespace {

// One flag byte and four doubles of 8 bytes, as SaveToStream writes them for each phase.
constexpr int kPhaseRecordSize = 33;
const QChar kAngleSign(0x2220);

double at(const std::vector<double>& v, int i)
{
    return i >= 1 && i <= int(v.size()) ? v[size_t(i - 1)] : 0.0;
}

} // namespace

void TRorazodProbe::SetPhaseCount(int n)
{
    // The vectors change size together: PhaseCount is the length of monitor_ alone, and the
    // setters index the others by it. Growing adds zeros, shrinking drops the values of the phases
    // cut off.
    n = std::clamp(n, 0, kMaxPhases);
    monitor_.resize(size_t(n), 0);
    magnitude_.resize(size_t(n), 0.0);
    angle_.resize(size_t(n), 0.0);
    active_.resize(size_t(n), 0.0);
    reactive_.resize(size_t(n), 0.0);
    NumPhases = uint8_t(n);
    for (int k = 0; k < Nodes.Count(); ++k)
        Nodes.GetItem(k)->NumPhases = uint8_t(n);
}

bool TRorazodProbe::reach(int i)
{
    // Refused here and not left to the clamp in SetPhaseCount, which would stop at 255 and let the
    // setter write past the end of its vector.
    if (i < 1 || i > kMaxPhases)
        return false;
    if (i > PhaseCount())
        SetPhaseCount(i);
    return true;
}

double TRorazodProbe::GetMagnitude(int i) const { return at(magnitude_, i); }
double TRorazodProbe::GetAngle(int i) const { return at(angle_, i); }
double TRorazodProbe::GetActivePower(int i) const { return at(active_, i); }
double TRorazodProbe::GetReactivePower(int i) const { return at(reactive_, i); }
bool TRorazodProbe::GetMonitor(int i) const { return i >= 1 && i <= PhaseCount() && monitor_[size_t(i - 1)]; }

void TRorazodProbe::SetMagnitude(int i, double v)
{
    if (reach(i))
        magnitude_[size_t(i - 1)] = v;
}
void TRorazodProbe::SetAngle(int i, double v)
{
    if (reach(i))
        angle_[size_t(i - 1)] = v;
}
void TRorazodProbe::SetActivePower(int i, double v)
{
    if (reach(i))
        active_[size_t(i - 1)] = v;
}
void TRorazodProbe::SetReactivePower(int i, double v)
{
    if (reach(i))
        reactive_[size_t(i - 1)] = v;
}
void TRorazodProbe::SetMonitor(int i, bool v)
{
    if (reach(i))
        monitor_[size_t(i - 1)] = v;
}

void TRorazodProbe::ClearSteadyState()
{
    // The monitor flags and the phase count stay, since they are settings and not results of a
    // run.
    for (auto* v : {&magnitude_, &angle_, &active_, &reactive_})
        std::fill(v->begin(), v->end(), 0.0);
}

void TRorazodProbe::UpdateScreenText()
{
    // A damaged file may hold a sequence beyond the zero sequence: no value.
    if ((Kind != ckProbeI && Kind != ckProbeV) || OnScreen == osNothing || ScreenShow > ssZero) {
        Caption.clear();
        return;
    }
    double re = 0, im = 0, m = 0, phi = 0;
    const bool phasor = OnScreen == osPhasor;
    if (ScreenShow >= ssPositive) {
        // Symmetrical components: phase i is turned by k*(i-1)*120 degrees before the average is
        // taken. A balanced set of 1 at 0, -120 and 120 degrees gives 1 for the positive sequence,
        // as the turned angles are 0, 0 and 360, and 0 for the other two.
        const int k = ScreenShow == ssPositive ? 1 : ScreenShow == ssNegative ? -1 : 0;
        for (int i = 1; i <= 3; ++i) {
            if (phasor) {
                const double a = GetAngle(i) * std::numbers::pi / 180 + k * (i - 1) * 2 * std::numbers::pi / 3;
                re += GetMagnitude(i) * std::cos(a) / 3;
                im += GetMagnitude(i) * std::sin(a) / 3;
            } else {
                // Power is the plain sum of phases 1 to 3, neither turned nor divided by 3, so the
                // three sequence choices give the same total.
                re += GetActivePower(i);
                im += GetReactivePower(i);
            }
        }
        m = std::hypot(re, im);
        phi = std::atan2(im, re) * 180 / std::numbers::pi;
    } else {
        // ScreenShow counts phases from 0 and the getters from 1; a phase the probe does not have
        // shows as 0.
        const int p = ScreenShow + 1;
        if (phasor) {
            m = GetMagnitude(p);
            phi = GetAngle(p);
            re = m * std::cos(phi * std::numbers::pi / 180);
            im = m * std::sin(phi * std::numbers::pi / 180);
        } else {
            re = GetActivePower(p);
            im = GetReactivePower(p);
            m = std::hypot(re, im);
            phi = std::atan2(im, re) * 180 / std::numbers::pi;
        }
    }
    // Data item 1 is a divider for everything but the angle: 1000 turns 12500 into 12.5. A divider
    // within 1e-12 of zero becomes 1, and the item, if there is one, is rewritten so that it
    // agrees with the text shown.
    double d = GetDataValue(1);
    if (std::fabs(d) <= 1e-12) {
        if (DataCount() >= 1)
            SetDataTextQuiet(1, QStringLiteral("1"));
        d = 1;
    }
    const auto text = [this](double x) { return CardText(Precision, false, x); };
    const auto trimmed = [&text](double x) { return text(x).trimmed(); };
    const double imd = im / d;
    QString s;
    switch (ScreenFormat) {
    case sfPolar: s = text(m / d) + kAngleSign + text(phi); break;
    case sfRectangular:
        s = trimmed(re / d) + (imd <= 0 ? QStringLiteral("-j") + trimmed(std::fabs(imd))
                                        : QStringLiteral("+j") + trimmed(imd));
        break;
    case sfMagnitude: s = trimmed(m / d); break;
    case sfReal: s = trimmed(re / d); break;
    case sfImaginary: s = imd <= 0 ? QStringLiteral("-") + trimmed(std::fabs(imd)) : trimmed(imd); break;
    default: break;
    }
    if (TimeOnScreen)
        s += QStringLiteral("@") + CardText(5, true, GetDataValue(3)).trimmed();
    Caption = s;
}

void TRorazodProbe::Draw(ObjectCanvas& g, int nodeSize, int mode)
{
    // The base class draws with an empty caption, because the text is drawn below in the probe's
    // own size and colour and under its own conditions. The caption has to be back before
    // DrawCaption, which is not handed the text.
    const QString caption = Caption;
    Caption.clear();
    TRorazodComp::Draw(g, nodeSize, mode);
    Caption = caption;
    CircuitContext* ctx = Context();
    const ViewOptions view = ctx ? ctx->View() : ViewOptions{};
    if (!IsHidden() && CaptureSteadyState && OnScreen != osNothing && view.ShowProbes)
        DrawCaption(g, Pos, FontSize, PreviousRun ? kGray : kGreen, mode);
}

Rect TRorazodProbe::GetLabelRect(ObjectCanvas& g, int index) const
{
    if (index != 0)
        return TRorazodComp::GetLabelRect(g, index);
    // The label is measured in the font size it is drawn with; a FontSize of 0 keeps the size of
    // the canvas font. That font is put back so that later drawing is not affected.
    const FontSpec saved = g.Font();
    FontSpec f = saved;
    if (FontSize > 0)
        f.SetPointSize(FontSize);
    g.SetFont(f);
    const Rect r = TRorazodComp::GetLabelRect(g, index);
    g.SetFont(saved);
    return r;
}

void TRorazodProbe::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodComp::Assign(source, deep);
    const auto* p = dynamic_cast<const TRorazodProbe*>(&source);
    if (!p || p == this)
        return;
    CaptureSteadyState = p->CaptureSteadyState;
    OnScreen = p->OnScreen;
    ScreenFormat = p->ScreenFormat;
    ScreenShow = p->ScreenShow;
    CurrNode = p->CurrNode;
    TimeOnScreen = p->TimeOnScreen;
    FontSize = p->FontSize;
    Precision = p->Precision;
    // SetPhaseCount also brings NumPhases and the nodes into line with the vectors copied next.
    SetPhaseCount(p->PhaseCount());
    monitor_ = p->monitor_;
    magnitude_ = p->magnitude_;
    angle_ = p->angle_;
    active_ = p->active_;
    reactive_ = p->reactive_;
}

bool TRorazodProbe::SameAs(const TRorazodObject& other) const
{
    const auto* p = dynamic_cast<const TRorazodProbe*>(&other);
    if (!p || !TRorazodComp::SameAs(other))
        return false;
    if (CaptureSteadyState != p->CaptureSteadyState || OnScreen != p->OnScreen || ScreenFormat != p->ScreenFormat ||
        ScreenShow != p->ScreenShow || CurrNode != p->CurrNode)
        return false;
    for (int i = 1; i <= PhaseCount(); ++i)
        if (GetMonitor(i) != p->GetMonitor(i) || !NearlyEqual(GetMagnitude(i), p->GetMagnitude(i)) ||
            !NearlyEqual(GetAngle(i), p->GetAngle(i)) || !NearlyEqual(GetActivePower(i), p->GetActivePower(i)) ||
            !NearlyEqual(GetReactivePower(i), p->GetReactivePower(i)))
            return false;
    return true;
}

void TRorazodProbe::ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching)
{
    TRorazodComp::ApplyTemplate(t, reset, withHelp, withData, keepMatching);
    SetPhaseCount(1);
    SetMonitor(1, true);
    if (Kind == ckProbeV) {
        SetStatTabCount(26);
        for (TStatTab& e : StatTab.edit())
            e.Bytes[0] = 1;
    }
}

void TRorazodProbe::UpdateIcon()
{
    if (Kind != ckProbeI && Kind != ckProbeBranch)
        return;
    std::bitset<256> single, multi;
    single.set(128);
    multi.set(129);
    if (PhaseCount() < 2)
        Image.ShowHideTags(single, multi);
    else
        Image.ShowHideTags(multi, single);
    if (Kind == ckProbeBranch) {
        // SetPhaseCount gives every node the probe's count; the second node of a branch probe
        // takes the count from GetNodeNumPhases instead.
        if (TNode* n2 = Nodes.GetItem(1))
            n2->NumPhases = uint8_t(GetNodeNumPhases(1));
    } else if (TNode* n3 = Nodes.GetItem(2)) {
        n3->Enabled = CurrNode;
    }
}

void TRorazodProbe::SaveToStream(QIODevice& s) const
{
    TRorazodComp::SaveToStream(s);
    // The order of these eight bytes is the file format; LoadFromStream takes them back by
    // position.
    const uint8_t head[8] = {CaptureSteadyState, OnScreen, ScreenFormat, ScreenShow,
                             CurrNode,           FontSize, Precision,    TimeOnScreen};
    WriteBytes(s, head, 8);
    // Runs to NumPhases, the count the loader goes by, and not to PhaseCount; should the vectors
    // be shorter, the getters supply zeros and the record keeps its length.
    for (int i = 1; i <= NumPhases; ++i) {
        WriteUInt8(s, GetMonitor(i));
        WriteDouble(s, GetMagnitude(i));
        WriteDouble(s, GetAngle(i));
        WriteDouble(s, GetActivePower(i));
        WriteDouble(s, GetReactivePower(i));
    }
}

void TRorazodProbe::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames)
{
    TRorazodComp::LoadFromStream(s, ctx, version, nodeNames);
    uint8_t head[8];
    s.Bytes(head, 8, "probe settings");
    CaptureSteadyState = head[0] != 0;
    OnScreen = head[1];
    ScreenFormat = head[2];
    ScreenShow = head[3];
    CurrNode = head[4] != 0;
    FontSize = head[5];
    Precision = head[6];
    TimeOnScreen = head[7] != 0;
    const int n = NumPhases;
    // Checked before the phase records are read: 3 phases need 99 bytes, and a count that does not
    // fit ends in an error naming both numbers.
    if (qint64(n) * kPhaseRecordSize > s.Left())
        throw EStreamError("The probe's " + std::to_string(n) + " phases do not fit the " +
                           std::to_string(s.Left()) + " bytes left");
    SetPhaseCount(n);
    for (int i = 0; i < n; ++i) {
        monitor_[size_t(i)] = s.UInt8("probe monitor flag") != 0;
        magnitude_[size_t(i)] = s.Double("probe magnitude");
        angle_[size_t(i)] = s.Double("probe angle");
        active_[size_t(i)] = s.Double("probe active power");
        reactive_[size_t(i)] = s.Double("probe reactive power");
    }
}

void TRorazodProbe::WriteXML(QXmlStreamWriter& w) const
{
    TRorazodComp::WriteXML(w);
    w.writeStartElement(QStringLiteral("probe"));
    w.writeAttribute(QStringLiteral("CaptureSteadyState"), XmlBoolText(CaptureSteadyState));
    w.writeAttribute(QStringLiteral("OnScreen"), QString::number(OnScreen));
    w.writeAttribute(QStringLiteral("ScreenFormat"), QString::number(ScreenFormat));
    w.writeAttribute(QStringLiteral("ScreenShow"), QString::number(ScreenShow));
    w.writeAttribute(QStringLiteral("CurrNode"), XmlBoolText(CurrNode));
    w.writeAttribute(QStringLiteral("FontSize"), QString::number(FontSize));
    w.writeAttribute(QStringLiteral("Precision"), QString::number(Precision));
    w.writeAttribute(QStringLiteral("TimeOnScreen"), XmlBoolText(TimeOnScreen));
    // Only the monitored phases are listed. The steady-state values are left out of the XML,
    // unlike in the stream.
    for (int i = 1; i <= PhaseCount(); ++i)
        if (GetMonitor(i)) {
            w.writeStartElement(QStringLiteral("monitor"));
            w.writeAttribute(QStringLiteral("Phase"), QString::number(i));
            w.writeEndElement();
        }
    w.writeEndElement();
}

void TRorazodProbe::ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report)
{
    ReadCompXmlWithChild(*this, r, version, report, QStringLiteral("probe"), [this, &report](QXmlStreamReader& e, const QString& where) {
        const QXmlStreamAttributes a = e.attributes();
        const XmlIntReader in(a, where, report);
        CaptureSteadyState = XmlBool(a, "CaptureSteadyState");
        OnScreen = in.get<uint8_t>("OnScreen", 0);
        ScreenFormat = in.get<uint8_t>("ScreenFormat", 0);
        ScreenShow = in.get<uint8_t>("ScreenShow", 0);
        CurrNode = XmlBool(a, "CurrNode");
        FontSize = in.get<uint8_t>("FontSize", 0);
        Precision = in.get<uint8_t>("Precision", 0);
        TimeOnScreen = XmlBool(a, "TimeOnScreen");
        // The vectors first follow the component's NumPhases; resizing keeps old flags, so all are
        // cleared before the listed ones are set.
        SetPhaseCount(NumPhases);
        for (int i = 1; i <= PhaseCount(); ++i)
            monitor_[size_t(i - 1)] = 0;
        for (int m = 1; e.readNextStartElement(); ++m) {
            const XmlIntReader monitor(e.attributes(), where + QStringLiteral(" monitor ") + QString::number(m), report);
            // A missing Phase counts as 1, a phase above the count grows the probe and one outside
            // 1..255 is ignored.
            SetMonitor(monitor.get<int>("Phase", 1), true);
            // Moves past the end of this monitor element; without it the loop would stop at that
            // end tag instead of reaching the next element.
            e.skipCurrentElement();
        }
    });
}

} // namespace rz
