/*
 * Holds the field helpers that do more than forward a call: numbers in card form, rounding to int,
 * the error that names its component, and the splitting of 8-bit text into card lines.
 */
#include "deck/ComponentFields.h"

#include "services/CardFields.h"
#include "common/Cp1252.h"
#include "model/Variables.h"

#include <climits>
#include <cmath>

namespace rz {

QString TComponentFields::Number(double x, int w) { return FitCardReal(w, true, x); }

QString TComponentFields::NumberZero(double x, int w) { return FitCardReal(w, false, x); }

int TComponentFields::Round(double x)
{
    if (std::isnan(x))
        return 0;
    // The ends are tested before the cast, because converting a double outside the int range is
    // undefined.
    if (x >= double(INT_MAX))
        return INT_MAX;
    if (x <= double(INT_MIN))
        return INT_MIN;
    return static_cast<int>(std::nearbyint(x));
}

void TComponentFields::Fail(const QString& why) const
{
    throw EDeckError((DeckComponentName(&c_) + ": " + why).toStdString());
}

void WriteTextLines(TCardStream& f, const QByteArray& text)
{
    const QString s = QString::fromStdU16String(
        common::cp1252ToUtf16(std::string_view(text.constData(), static_cast<size_t>(text.size()))));
    for (const QString& line : SplitTextLines(s))
        f.WriteLine(line);
}

} // namespace rz
