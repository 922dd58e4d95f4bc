/*
 * Moves project settings between a TProjectHeader and a map from control names to texts, in which
 * a checked box is "1". One table pairs control names with accessors to header members;
 * FillSettings and StoreSettings both walk it, then handle by hand the settings that share a
 * member or depend on another control. SettingsVisibility and the change handlers work on the map
 * alone, so the header stays untouched until StoreSettings runs.
 */
#include "runs/casetools/ZodSettings.h"

#include "model/ExprHelpers.h"
#include "model/ProjectHeader.h"
#include "services/CardFields.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace rz {

namespace zodsettings {

using H = TProjectHeader;
using C = TSettingConversion;

// Ties a control to a header member. Values pass as double whatever the member's type, which lets
// one table serve flags, integers and reals.
struct Access {
    TSettingField field;
    std::function<double(const H&)> get;
    std::function<void(H&, double)> set;
};

// Builds both accessors from a member pointer. A bool is set by comparing with 0; other types are
// cast, so a fraction is cut off when the member is an integer.
template <class T>
Access field(const char* control, const char* page, C conv, T H::*member)
{
    return {{control, page, conv},
            [member](const H& h) { return double(h.*member); },
            [member](H& h, double x) {
                if constexpr (std::is_same_v<T, bool>)
                    h.*member = x != 0;
                else
                    h.*member = T(x);
            }};
}

// A new row is enough for a setting that maps to one member: filling, storing and SettingFields
// all follow from it. The control name is the map key, so it must be unique and match the name
// used by the functions below.
const std::vector<Access>& table()
{
    static const std::vector<Access> t = {
        field("eDeltaT", "Simulation", C::Expression, &H::DeltaT),
        field("eTmax", "Simulation", C::Expression, &H::Tmax),
        field("eXopt", "Simulation", C::Expression, &H::Xopt),
        field("eCopt", "Simulation", C::Expression, &H::Copt),
        field("sPowFreq", "Simulation", C::Expression, &H::SysFreq),
        field("eEpsiln", "Simulation", C::Expression, &H::Epsiln),
        field("sPowFreqOn", "Simulation", C::Check, &H::PowFreqOn),
        field("cbIntegerDT", "Simulation", C::Check, &H::IntegerDT),
        field("sSimType", "Simulation", C::ItemIndex, &H::SimType),
        field("sFmin", "Simulation", C::Expression, &H::Fmin),
        field("sFmax", "Simulation", C::Expression, &H::Fmax),
        field("sFdF", "Simulation", C::Expression, &H::Fdf),
        field("sFNPD", "Simulation", C::Integer, &H::Fnpd),
        field("sOutputGroup", "Simulation", C::ItemIndex, &H::OutputCode),
        field("sCompileSkip1", "Simulation", C::Check, &H::CompileSkip1),
        field("sCompileSkip2", "Simulation", C::Check, &H::CompileSkip2),
        field("sIPLOT", "Output", C::Integer, &H::IPlot),
        field("sIOUT", "Output", C::Integer, &H::IOut),
        field("sICAT", "Output", C::OneZero, &H::ICat),
        field("sMemSave", "Output", C::OneZero, &H::MemSave),
        field("sAutoError", "Output", C::Check, &H::AutoError),
        field("sIDOUBLE", "Output", C::OneZero, &H::IDouble),
        field("sMAXOUT", "Output", C::OneZero, &H::MaxOut),
        field("sIPUN", "Output", C::MinusOne, &H::IPun),
        field("sKSSOUT", "Output", C::ItemIndex, &H::KssOut),
        field("XPosBox", "Format", C::Check, &H::SortByXpos),
        field("CardBox", "Format", C::Check, &H::SortByCard),
        field("OrderBox", "Format", C::Check, &H::SortByGroup),
        field("ResBox", "Format", C::Check, &H::HighResolution),
        field("cbTacs", "Format", C::Check, &H::TACSHybrid),
        field("cbPL4Comments", "Format", C::Check, &H::PL4Comments),
        field("sEPE", "Format", C::Check, &H::ExactPE),
        field("cbPrintWidth", "Format", C::Check, &H::PrintWidthOn),
        field("sWidth", "Format", C::Integer, &H::PrintWidth),
        field("sSpace", "Format", C::Integer, &H::PrintSpacing),
        field("AutoPathBox", "Format", C::Check, &H::AutoPath),
        field("Edit1", "Switch/UM", C::Integer, &H::ISW),
        field("Edit2", "Switch/UM", C::Integer, &H::ITEST),
        field("Edit3", "Switch/UM", C::Integer, &H::IDIST),
        field("Edit4", "Switch/UM", C::Integer, &H::IMAX),
        field("Edit5", "Switch/UM", C::Integer, &H::IDICE),
        field("Edit6", "Switch/UM", C::Integer, &H::KSTOUT),
        field("Edit7", "Switch/UM", C::Integer, &H::NSEED),
        field("sICOMP", "Switch/UM", C::ItemIndex, &H::ICOMP),
        field("sINPU", "Switch/UM", C::ItemIndex, &H::INPU),
        field("sINITUM", "Switch/UM", C::ItemIndex, &H::INITUM),
        field("sLFCLF", "Load flow", C::Check, &H::CLF),
        field("sNNNOUT", "Load flow", C::Check, &H::NNNOUT),
        field("sNPRINT", "Load flow", C::Check, &H::NPRINT),
        field("sNITERA", "Load flow", C::Integer, &H::NITERA),
        field("sNFLOUT", "Load flow", C::Integer, &H::NFLOUT),
        field("sRALCHK", "Load flow", C::Expression, &H::RALCHK),
        field("sCFITEV", "Load flow", C::Expression, &H::CFITEV),
        field("sCFITEA", "Load flow", C::Expression, &H::CFITEA),
        field("sVSCALE", "Load flow", C::Expression, &H::VSCALE),
        field("sKTAPER", "Load flow", C::Expression, &H::KTAPER),
    };
    return t;
}

// A control missing from the map counts as unchecked.
bool checked(const TSettingsValues& v, const char* control)
{
    const auto it = v.find(QString::fromLatin1(control));
    return it != v.end() && it->second == QLatin1String("1");
}

QString valueOf(const TSettingsValues& v, const QString& control)
{
    const auto it = v.find(control);
    return it == v.end() ? QString() : it->second;
}

// On failure out is overwritten with 0, so a default the caller put there beforehand is lost.
// Texts such as 3.5 or an empty one fail.
bool readInt(const QString& text, int& out)
{
    bool ok = false;
    out = text.trimmed().toInt(&ok);
    return ok;
}

QString checkText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// The index is the bit number in AutoErrorCode, so the order must not change.
const char* const kDetect[5] = {"sDetect_1", "sDetect_2", "sDetect_3", "sDetect_4", "sDetect_5"};

} // namespace zodsettings

using namespace zodsettings;

const std::vector<TSettingField>& SettingFields()
{
    static const std::vector<TSettingField> fields = [] {
        std::vector<TSettingField> f;
        for (const Access& a : table())
            f.push_back(a.field);
        return f;
    }();
    return fields;
}

QString SettingNumberText(double x) { return FormatGeneral(x); }

TSettingsValues FillSettings(const TProjectHeader& h)
{
    TSettingsValues v;
    for (const Access& a : table()) {
        const double x = a.get(h);
        const QString name = QString::fromLatin1(a.field.Control);
        switch (a.field.Conversion) {
        case C::Expression: v[name] = SettingNumberText(x); break;
        case C::Integer:
        case C::ItemIndex: v[name] = QString::number(qint64(x)); break;
        case C::Check:
        case C::OneZero:
        // Any nonzero value shows as checked, which covers the -1 that StoreSettings writes for
        // MinusOne.
        case C::MinusOne: v[name] = checkText(x != 0); break;
        }
    }
    // Each box shows one bit: a code of 5 (binary 00101) checks sDetect_1 and sDetect_3.
    for (int b = 0; b < 5; ++b)
        v[QString::fromLatin1(kDetect[b])] = checkText((h.AutoErrorCode >> b) & 1);
    // One number carries both choice and count: the sign picks the box and the magnitude goes to
    // sNENERG. -100 checks sSyst and shows 100; 0 checks neither box.
    v[QStringLiteral("sStat")] = checkText(h.Nenerg > 0);
    v[QStringLiteral("sSyst")] = checkText(h.Nenerg < 0);
    v[QStringLiteral("sNENERG")] = QString::number(std::abs(int(h.Nenerg)));
    for (int i = 1; i <= 4; ++i) {
        // Control names count from 1, the arrays from 0.
        v[QStringLiteral("sMORE_KCHG%1").arg(i)] = QString::number(h.KCHG[size_t(i - 1)]);
        v[QStringLiteral("sMORE_MULT%1").arg(i)] = QString::number(h.MULT[size_t(i - 1)]);
    }
    return v;
}

void StoreSettings(const TSettingsValues& v, TProjectHeader& h)
{
    for (const Access& a : table()) {
        const QString name = QString::fromLatin1(a.field.Control);
        const auto it = v.find(name);
        // A control absent from the map leaves its header member alone, so a partial map can be
        // stored.
        if (it == v.end())
            continue;
        const QString& text = it->second;
        const double old = a.get(h);
        int n = 0;
        switch (a.field.Conversion) {
        // The current value is passed along as the default for the evaluation.
        case C::Expression: a.set(h, EvaluateDefault(text, old)); break;
        case C::Integer:
            // An unreadable number keeps the old value, it does not become 0.
            if (readInt(text, n))
                a.set(h, n);
            break;
        case C::ItemIndex:
            // A negative index, the usual sign of no selection in a list, keeps the old value too.
            if (readInt(text, n) && n >= 0)
                a.set(h, n);
            break;
        case C::Check:
        case C::OneZero: a.set(h, text == QLatin1String("1") ? 1 : 0); break;
        // This conversion stores a checked box as -1 where the others store 1.
        case C::MinusOne: a.set(h, text == QLatin1String("1") ? -1 : 0); break;
        }
    }
    uint8_t mask = 0;
    for (int b = 0; b < 5; ++b)
        if (checked(v, kDetect[b]))
            mask |= uint8_t(1u << b);
    // The first box decides for all five: when it is in the map the whole mask is written, and any
    // of the others that is missing counts as unchecked. Boxes 1 and 3 give 1 + 4 = 5.
    if (v.count(QString::fromLatin1(kDetect[0])))
        h.AutoErrorCode = mask;
    if (v.count(QStringLiteral("sNENERG"))) {
        int n = 0;
        if (!readInt(valueOf(v, QStringLiteral("sNENERG")), n))
            n = 0;
        // The sign comes from the boxes alone, so a typed -100 with sStat checked is stored as
        // 100. With both boxes checked sSyst wins, and with neither the result is 0 whatever was
        // typed.
        n = std::abs(n);
        if (checked(v, "sSyst"))
            h.Nenerg = int16_t(-n);
        else if (checked(v, "sStat"))
            h.Nenerg = int16_t(n);
        else
            h.Nenerg = 0;
    }
    // The extra values are read just when the box that reveals them is checked; otherwise the
    // header keeps what it had. Each unreadable cell keeps its own old value.
    if (checked(v, "sIPUN")) {
        for (int i = 1; i <= 4; ++i) {
            int n = 0;
            if (readInt(valueOf(v, QStringLiteral("sMORE_KCHG%1").arg(i)), n))
                h.KCHG[size_t(i - 1)] = n;
            if (readInt(valueOf(v, QStringLiteral("sMORE_MULT%1").arg(i)), n))
                h.MULT[size_t(i - 1)] = n;
        }
    }
}

TSettingsVisibility SettingsVisibility(const TSettingsValues& v)
{
    TSettingsVisibility s;
    bool ok = false;
    // Read as a plain number, not evaluated: an expression in eDeltaT makes ok false and IntegerDT
    // with it.
    const double dt = valueOf(v, QStringLiteral("eDeltaT")).trimmed().toDouble(&ok);
    s.IntegerDT = ok && IntegerDTApplies(dt);
    s.More = checked(v, "sIPUN");
    s.WidthPanel = checked(v, "cbPrintWidth");
    // A missing or unreadable type gives 0, which shows neither the scan group nor the output
    // group.
    const int type = valueOf(v, QStringLiteral("sSimType")).toInt();
    s.FreqScanGroup = type == 1;
    s.OutputGroup = type == 1 || type == 2;
    // Type 2 requires the power frequency: its box is locked here, its value field is on
    // regardless of the box, and SimTypeChanged checks the box.
    s.PowFreqOnEnabled = type != 2;
    s.PowFreq = checked(v, "sPowFreqOn") || type == 2;
    s.Nenerg = checked(v, "sSyst") || checked(v, "sStat");
    s.DetectGroup = checked(v, "sAutoError");
    // cbUseParser has no row in the table, so FillSettings does not supply it; without an entry
    // from the caller ParserOff is true.
    s.ParserOff = !checked(v, "cbUseParser");
    return s;
}

void SimTypeChanged(TSettingsValues& v)
{
    // Works in one direction: leaving type 2 does not uncheck the box again.
    if (valueOf(v, QStringLiteral("sSimType")).toInt() == 2)
        v[QStringLiteral("sPowFreqOn")] = QStringLiteral("1");
}

void StudyBoxChanged(TSettingsValues& v, const QString& control)
{
    // Any control name other than sSyst is treated as sStat.
    const QString other = control == QLatin1String("sSyst") ? QStringLiteral("sStat") : QStringLiteral("sSyst");
    // Only checking a box clears the other, so both may be off, which StoreSettings turns into 0.
    if (valueOf(v, control) == QLatin1String("1"))
        v[other] = QStringLiteral("0");
}

int SimulationsFromText(const QString& text)
{
    int n = 1;
    // Set again because readInt has put 0 into n.
    if (!readInt(text, n))
        n = 1;
    // 0 and negative entries become 1, as unreadable text does.
    return std::max(1, n);
}

int LimitOutputFromText(const QString& text)
{
    int n = 0;
    // Unlike the simulation count there is no lower bound: -5 is returned as it is.
    return readInt(text, n) ? n : 0;
}

} // namespace rz
