/*
 * The helpers all end in EvaluateExpression, which runs the text through one parser built on first
 * use and turns a blank text or a thrown exception into ok false and 0.
 */
#include "model/ExprHelpers.h"

#include <cmath>

namespace rz {

TbcParser& ExprParser()
{
    static TbcParser parser;
    return parser;
}

double EvaluateExpression(const QString& text, bool& ok)
{
    ok = true;
    if (text.trimmed().isEmpty()) {
        ok = false;
        return 0;
    }
    try {
        TbcParser& p = ExprParser();
        p.SetExpression(text);
        const double v = static_cast<double>(p.Evaluate());
        // An infinite or NaN result falls through to the failure return.
        if (std::isfinite(v))
            return v;
    } catch (...) {
    }
    ok = false;
    return 0;
}

bool TryEvaluate(const QString& text, double& value)
{
    bool ok = false;
    value = EvaluateExpression(text, ok);
    return ok;
}

double EvaluateDefault(const QString& text, double defaultValue)
{
    bool ok = false;
    const double v = EvaluateExpression(text, ok);
    return ok ? v : defaultValue;
}

} // namespace rz
