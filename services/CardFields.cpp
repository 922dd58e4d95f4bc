/*
 * Turns numbers into the texts of card fields and does two small calculations on the side. The
 * formatting functions hand their arguments to cardfield and wrap its Latin-1 result as a QString;
 * the unit prefix and the line fit are worked out here. No state is kept between calls.
 */
#include "services/CardFields.h"

#include "common/CardField.h"

#include <cmath>
#include <string>

namespace rz {
namespace {

constexpr int kCardPrecision = 11;

} // namespace

QString FormatFloatGeneral(double x, int precision, int digits)
{
    return QString::fromLatin1(cardfield::General(x, precision, digits));
}

QString FormatFloatFixed(double x, int precision, int digits)
{
    return QString::fromLatin1(cardfield::Fixed(x, precision, digits));
}

QString FormatFloatExponent(double x, int precision, int digits)
{
    return QString::fromLatin1(cardfield::Exponent(x, precision, digits));
}

QString FormatCardReal(std::uint8_t width, bool blankZero, bool dropZero, double x)
{
    // Refused before CardReal sees it; the message shows the value through the general conversion.
    if (!std::isfinite(x))
        throw ECardFieldError("A card field cannot hold the value " + cardfield::General(x, kCardPrecision, 1) + ".");
    return QString::fromLatin1(cardfield::CardReal(width, blankZero, dropZero, x));
}

QString IntToZeroPadded(std::int64_t value, int width)
{
    return QString::fromLatin1(rz::cardfield::IntToZeroPadded(value, width));
}

QString SIPrefix(double factor)
{
    if (!(factor > 0) || !std::isfinite(factor))
        return {};
    const double l = std::log10(factor);
    // Takes l to its nearest whole number, so a logarithm a hair off -6 does not get cut to -5 by
    // the cast. 1E-6 gives -6 and "M"; 2000 has l = 3.30, which goes to 3 and "m".
    const double k = l - std::remainder(l, 1.0);
    switch (static_cast<int>(k)) {
    case -12: return QStringLiteral("T");
    case -9: return QStringLiteral("G");
    case -6: return QStringLiteral("M");
    case -3: return QStringLiteral("k");
    case 3: return QStringLiteral("m");
    case 6: return QString(QChar(0x00B5)); // micro sign
    case 9: return QStringLiteral("n");
    case 12: return QStringLiteral("p");
    default: return {};
    }
}

bool FitLineWeighted(std::span<const double> x, std::span<const double> y, std::span<const double> sig,
                     std::uint8_t n, double& a, double& b)
{
    a = 0;
    b = 0;
    if (x.size() < n || y.size() < n || sig.size() < n)
        throw std::invalid_argument("FitLineWeighted: fewer points than requested");
    double s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (sig[i] == 0)
            return false;
        const double w = 1.0 / (sig[i] * sig[i]);
        const double xs = x[i] / sig[i];
        s += w;
        sx += x[i] * w;
        sy += y[i] * w;
        sxx += xs * xs;
        sxy += x[i] * y[i] * w;
    }
    // Zero when all x are equal, or with fewer than two points. For (0,1) and (1,3) with sigma 1
    // the sums are s=2, sx=1, sy=4, sxx=1, sxy=3, so d=1, a=4-3=1 and b=6-4=2.
    const double d = s * sxx - sx * sx;
    if (d == 0 || !std::isfinite(d))
        return false;
    const double ra = (sxx * sy - sx * sxy) / d;
    const double rb = (s * sxy - sx * sy) / d;
    if (!std::isfinite(ra) || !std::isfinite(rb))
        return false;
    // Stored only once both are finite, so a failed fit leaves the zeros set at the top.
    a = ra;
    b = rb;
    return true;
}

QString FormatGeneral(double x)
{
    return FormatFloatGeneral(x, kCardPrecision, 1);
}

QString FormatExponent1(double x)
{
    return FormatFloatExponent(x, 1, 1);
}

} // namespace rz
