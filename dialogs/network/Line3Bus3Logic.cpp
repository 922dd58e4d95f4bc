/*
 * Moves the data of the one-line view's line and bus bar between numbered component items and the
 * fields of their dialogs. LoadForm unpacks items and flag bytes, with selections clamped to their
 * lists; StoreForm packs them again, and the item numbers in both must agree. The store ends with
 * a check of the values taken together, which runs only when the earlier steps succeeded. A swatch
 * follows the voltage text through the band colours.
 */
#include "dialogs/network/Line3Bus3Logic.h"

#include "dialogs/compdata/BranchDataLogic.h"
#include "model/Connections.h"
#include "model/ExprHelpers.h"
#include "model/components/Bus3.h"
#include "model/components/Line3.h"
#include "model/RunDataCheck.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"

namespace rz {

namespace {

// An empty result means that the text can't be evaluated, which keeps it apart from a voltage of
// 0.
std::optional<double> evaluated(const QString& text)
{
    double v = 0;
    if (TryEvaluate(text.trimmed(), v))
        return v;
    return std::nullopt;
}

void follow(QColor& swatch, const QString& text)
{
    // The swatch keeps its colour when the text doesn't evaluate or the voltage lies below every
    // band. A half-typed number therefore doesn't make it flicker, and callers that load a
    // component set it to black first.
    if (const std::optional<double> v = evaluated(text))
        if (const std::optional<QColor> c = BandColor(*v))
            swatch = *c;
}

// Values that together describe no network keep the dialog open, naming
// the field to mend, and the fault kept for the form to put the user on
// it; the deck and the solver refuse them with the same words when a file
// brings them.
template <class Label>
bool refuseNoNetwork(UiServices& ui, const TRorazodComp& c, TDataFault& refused, const Label& label)
{
    // The fault is assigned even when there is none, which clears an older one. The return value
    // is true for a refusal, so callers must negate it to get their own result.
    refused = OneLineViewFault(c);
    if (!refused)
        return false;
    ShowError2(ui, label(refused.Item) + QStringLiteral(": ") + QString::fromStdString(refused.Message),
               QStringLiteral("Please correct the value before you continue."));
    return true;
}

} // namespace

std::optional<QColor> BandColor(double kv)
{
    std::optional<QColor> c;
    // The loop doesn't stop at the first match, so the last fitting band in list order wins. With
    // lower limits 0, 100 and 200 in that order, 150 kV passes the first two and takes the colour
    // of the second.
    for (const TPSColor& band : ConnectionVoltageBands())
        if (band.Vmin <= kv)
            c = QColor(int(band.Color & 0xFF), int((band.Color >> 8) & 0xFF), int((band.Color >> 16) & 0xFF));
    return c;
}

const QStringList& Line3DataFormLogic::OutputItems()
{
    static const QStringList items = {QStringLiteral("None"), QStringLiteral("Current"), QStringLiteral("Voltage"),
                                      QStringLiteral("Current & Voltage"), QStringLiteral("Power & Energy")};
    return items;
}

const QStringList& Line3DataFormLogic::FaultItems()
{
    // The position in this list is the value stored in item 30, so reordering the entries would
    // change the meaning of saved components. New entries belong at the end; the clamp in LoadForm
    // follows the size of the list.
    static const QStringList items = {
        QStringLiteral("No fault"),           QStringLiteral("3-phase to ground"),
        QStringLiteral("3-phase isolated"),   QStringLiteral("2-phase to ground (a-b)"),
        QStringLiteral("2-phase to ground (a-c)"), QStringLiteral("2-phase to ground (b-c)"),
        QStringLiteral("2-phase isolated (a-b)"),  QStringLiteral("2-phase isolated (a-c)"),
        QStringLiteral("2-phase isolated (b-c)"),  QStringLiteral("1-phase to ground (a)"),
        QStringLiteral("1-phase to ground (b)"),   QStringLiteral("1-phase to ground (c)"),
        QStringLiteral("1-phase broken (a)"),      QStringLiteral("1-phase broken (b)"),
        QStringLiteral("1-phase broken (c)"),      QStringLiteral("2-phase broken (a-b)"),
        QStringLiteral("2-phase broken (a-c)"),    QStringLiteral("2-phase broken (b-c)")};
    return items;
}

const QStringList& Line3DataFormLogic::SeqItems()
{
    static const QStringList items = {QStringLiteral("Zero"), QStringLiteral("Positive"), QStringLiteral("Negative")};
    return items;
}

void Line3DataFormLogic::LoadForm(bool withData, bool withNodes)
{
    auto& c = static_cast<TRorazodLine3&>(*EditedComp);
    // Items 1 to 6 go to the data grid; items 7 to 34 are edited by the separate controls filled
    // below. The choice is made before the base class loads the rows.
    SetShownData({1, 2, 3, 4, 5, 6});
    CompDataFormLogic::LoadForm(withData, withNodes);
    PagesVisible = true;
    OutputIndex = std::clamp(int(c.Output), 0, 4);
    LengthText = LoadDataEdit(7);
    // Item 8 packs two choices: bit 0 is the type and bit 1 the parameter model. A value of 2
    // gives TypeIndex 0 and ParamIndex 1, a distributed line; 3 gives a distributed cable.
    const int model = RoundEven(c.GetDataValue(8));
    TypeIndex = model & 1;
    ParamIndex = (model & 2) / 2;
    VoltageText = LoadDataEdit(9);
    Swatch = Qt::black;
    follow(Swatch, VoltageText);
    for (int e = 0; e < 2; ++e) {
        End& end = Ends[size_t(e)];
        // Each end has a block of 4 breaker items and one of 6 transformer items. The left blocks
        // start at 10 and 18, the right ones at 14 and 24. The first item of a block is the "none"
        // flag and the values follow it.
        const int cb = 10 + 4 * e, ct = 18 + 6 * e;
        end.NoCB = RoundEven(c.GetDataValue(cb)) > 0;
        for (int k = 0; k < 3; ++k)
            end.CB[size_t(k)] = LoadDataEdit(cb + 1 + k);
        end.NoCT = RoundEven(c.GetDataValue(ct)) > 0;
        for (int k = 0; k < 5; ++k)
            end.CT[size_t(k)] = LoadDataEdit(ct + 1 + k);
        // Bit 0 of the flag byte shows the current and bit 1 the power, so 3 shows both. StoreForm
        // builds the byte the same way.
        const uint8_t flag = e == 0 ? c.LeftFlag : c.RightFlag;
        end.Current = flag & 1;
        end.Power = flag & 2;
        end.Seq = std::clamp(int(e == 0 ? c.LeftSeq : c.RightSeq), 0, 2);
    }
    FaultIndex = std::clamp(RoundEven(c.GetDataValue(30)), 0, int(FaultItems().size()) - 1);
    for (int k = 0; k < 4; ++k)
        FaultTexts[size_t(k)] = LoadDataEdit(31 + k);
    ScaleIText = FormatGeneral(c.ScaleI);
    ScaleSText = FormatGeneral(c.ScaleS);
    // Only the lower limits are applied here; StoreForm also caps both numbers at 20.
    FontSize = std::max(int(c.Fontsize), 5);
    Precision = std::max(int(c.Precision), 2);
}

QString Line3DataFormLogic::FieldName(int n) const
{
    static const char* const cb[3] = {"Close [s]", "Open [s]", "Imar [A]"};
    static const char* const ct[5] = {"Ratio", "Burden", "Lm", "Fm", "Linf"};
    static const char* const fault[4] = {"Pos [%]", "Rf [ohm]", "Onset [s]", "Clearing [s]"};
    const auto end = [](int right) { return right ? QStringLiteral(" Right ") : QStringLiteral(" Left "); };
    if (n >= 1 && n <= 6) {
        const TData* item = EditedComp ? EditedComp->GetData(n) : nullptr;
        return item ? item->Name.get().trimmed() : QString::number(n);
    }
    if (n == 7)
        return QStringLiteral("Length [km]");
    if (n == 8)
        return QStringLiteral("Type");
    if (n == 9)
        return QStringLiteral("Voltage [kV]");
    // The offset in the block picks the label and the block picks the side. Item 15 gives (15 -
    // 10) % 4 = 1 and is not below 14, so it reads "CB Right Close [s]".
    if (n >= 10 && n <= 17) {
        const int k = (n - 10) % 4;
        return QStringLiteral("CB") + end(n >= 14) + (k == 0 ? QStringLiteral("No CB") : QLatin1String(cb[k - 1]));
    }
    // Item 27 gives (27 - 18) % 6 = 3 and is not below 24, so it reads "CT Right Lm".
    if (n >= 18 && n <= 29) {
        const int k = (n - 18) % 6;
        return QStringLiteral("CT") + end(n >= 24) + (k == 0 ? QStringLiteral("No CT") : QLatin1String(ct[k - 1]));
    }
    if (n == 30)
        return QStringLiteral("Fault");
    if (n <= 34)
        return QStringLiteral("Fault ") + QLatin1String(fault[n - 31]);
    return QString::number(n);
}

void Line3DataFormLogic::VoltageChange(const QString& text)
{
    VoltageText = text;
    follow(Swatch, text);
}

bool Line3DataFormLogic::StoreForm()
{
    auto& c = static_cast<TRorazodLine3&>(*EditedComp);
    // Cleared first, so that a fault from an earlier OK doesn't outlive this attempt.
    Refused = {};
    bool ok = CompDataFormLogic::StoreForm();
    c.Output = uint8_t(OutputIndex);
    // After the first refused text the remaining texts are not written, so the user meets one
    // message at a time. The flags and choices set by SetDataValue are still stored.
    const auto text = [&](const QString& t, int n) {
        if (ok)
            ok = c.TrySetDataText(t, n, FieldName(n));
    };
    try {
        text(LengthText, 7);
        // The reverse of the unpacking in LoadForm: ParamIndex 1 with TypeIndex 0 stores 2.
        c.SetDataValue(8, 2 * ParamIndex + TypeIndex);
        text(VoltageText, 9);
        for (int e = 0; e < 2; ++e) {
            const End& end = Ends[size_t(e)];
            const int cb = 10 + 4 * e, ct = 18 + 6 * e;
            c.SetDataValue(cb, end.NoCB ? 1 : 0);
            for (int k = 0; k < 3; ++k)
                text(end.CB[size_t(k)], cb + 1 + k);
            c.SetDataValue(ct, end.NoCT ? 1 : 0);
            for (int k = 0; k < 5; ++k)
                text(end.CT[size_t(k)], ct + 1 + k);
        }
        c.SetDataValue(30, FaultIndex);
        for (int k = 0; k < 4; ++k)
            text(FaultTexts[size_t(k)], 31 + k);
    } catch (const std::exception& e) {
        ShowError(Ui(), QString::fromUtf8(e.what()));
        ok = false;
    }
    bool si = false, ss = false;
    const double scaleI = ScaleIText.trimmed().toDouble(&si);
    const double scaleS = ScaleSText.trimmed().toDouble(&ss);
    // Both scales are taken or neither. If both texts are bad, the message quotes the current
    // scale, because si is tested first.
    if (!si || !ss) {
        ShowError(Ui(), QStringLiteral("'") + (si ? ScaleSText : ScaleIText).trimmed() +
                            QStringLiteral("' is not a valid floating point value"));
        ok = false;
    } else {
        c.ScaleI = scaleI;
        c.ScaleS = scaleS;
    }
    c.LeftFlag = uint8_t((Ends[0].Current ? 1 : 0) + 2 * (Ends[0].Power ? 1 : 0));
    c.RightFlag = uint8_t((Ends[1].Current ? 1 : 0) + 2 * (Ends[1].Power ? 1 : 0));
    c.LeftSeq = uint8_t(Ends[0].Seq);
    c.RightSeq = uint8_t(Ends[1].Seq);
    c.Fontsize = uint8_t(std::clamp(FontSize, 5, 20));
    c.Precision = uint8_t(std::clamp(Precision, 2, 20));
    // The check reads the component, so it has to follow all the writes above. It is skipped after
    // an earlier refusal, when the component may hold a mix of old and new values.
    if (ok)
        ok = !refuseNoNetwork(Ui(), c, Refused, [this](int n) { return FieldName(n); });
    return ok;
}

void Line3DataFormLogic::SupBtnClick()
{
    auto& c = static_cast<TRorazodLine3&>(*EditedComp);
    c.Pos = QPoint(0, 0);
    CompDataFormLogic::SupBtnClick();
    const QPoint a = c.GetEndPoint(1), b = c.GetEndPoint(2);
    // Set after the base class has finished, from the end points as they are then. The division is
    // in whole numbers: ends at x = 10 and x = 25 give 17.
    c.Pos = QPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
}

// ---------------------------------------------------------------- bus bar

void Bus3DataFormLogic::LoadForm(bool withData, bool withNodes)
{
    auto& c = static_cast<TRorazodBus3&>(*EditedComp);
    CompDataFormLogic::LoadForm(withData, withNodes);
    PQOnScreen = c.PQOnScreen;
    PQUser = c.PQUser;
    PSColor = c.PSColor;
    PQText = c.GetPQText();
    PQFontSize = std::max(int(c.PQFontSize), 5);
    Swatch = Qt::black;
    // DataRows counts from 0, so index 1 is the second row, the same one that DataValueChange
    // calls row 2.
    if (DataRows.size() >= 2)
        follow(Swatch, DataRows[1].c2);
    // Called for their side effects: they set PQEditEnabled and PQControlsVisible, which StoreForm
    // later consults.
    PQUserClick(PQUser);
    PQOnScreenClick(PQOnScreen);
}

void Bus3DataFormLogic::PQOnScreenClick(bool checked)
{
    PQOnScreen = checked;
    PQControlsVisible = checked;
}

void Bus3DataFormLogic::PQUserClick(bool checked)
{
    PQUser = checked;
    PQEditEnabled = checked;
}

void Bus3DataFormLogic::DataValueChange(int row, const QString& text)
{
    if (row == 2)
        follow(Swatch, text);
}

bool Bus3DataFormLogic::StoreForm()
{
    auto& c = static_cast<TRorazodBus3&>(*EditedComp);
    Refused = {};
    const bool result = CompDataFormLogic::StoreForm();
    c.PQOnScreen = PQOnScreen;
    c.PQUser = PQUser;
    // The text is stored only while the user could edit it. Otherwise the component keeps its own
    // PQText, and the text that GetPQText supplied at loading is not written over it.
    if (PQControlsVisible && PQEditEnabled)
        c.PQText = PQText;
    c.PQFontSize = uint8_t(std::clamp(PQFontSize, 5, 20));
    c.PSColor = PSColor;
    // The label pairs the item's name with its unit, and falls back to the item number if the
    // component has no such item.
    if (result && refuseNoNetwork(Ui(), c, Refused, [&c](int n) {
            const TData* item = c.GetData(n);
            return item ? item->Name.get().trimmed() + QStringLiteral(" [") + item->Unit.get().trimmed() +
                              QLatin1Char(']')
                        : QString::number(n);
        }))
        return false;
    return result;
}

} // namespace rz
