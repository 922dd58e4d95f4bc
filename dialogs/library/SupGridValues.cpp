#include "dialogs/library/SupGridValues.h"

#include "model/ExprHelpers.h"
#include "services/CardFields.h"

namespace rz {

QString SupValueText(double value)
{
    return FormatFloatGeneral(value, 5, 0);
}

SupValueCell::SupValueCell(double stored) : stored_(stored), text_(SupValueText(stored)) {}

void SupValueCell::edit(const QString& text)
{
    text_ = text;
    edited_ = true;
}

bool SupValueCell::read(double& value) const
{
    if (!edited_) {
        value = stored_;
        return true;
    }
    bool ok = false;
    const double v = EvaluateExpression(text_, ok);
    if (ok)
        value = v;
    return ok;
}

int SupKindOfText(const QStringList& kindNames, const QString& text, int current)
{
    const QString t = text.trimmed();
    for (int i = 0; i < int(kindNames.size()); ++i)
        if (kindNames[i].compare(t, Qt::CaseInsensitive) == 0)
            return i;
    return current;
}

} // namespace rz
