/*
 * Holds the helpers shared by the component classes: opening a dialog, reading a class's own XML
 * child, rebuilding a default icon, comparing stored values and formatting card numbers. They keep
 * no state between calls and work on the component or values they are given.
 */
#include "model/components/CompClass.h"

#include "services/CardFields.h"
#include "model/ObjectXml.h"
#include "model/Template.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace rz {

bool RunCompDialog(TRorazodComp& comp, CompDialog dialog)
{
    CircuitContext* ctx = comp.Context();
    return ctx && ctx->Editors().RunDialog(dialog, comp);
}

void ReadCompXmlWithChild(TRorazodComp& comp, QXmlStreamReader& r, uint16_t version, XmlLoadReport& report,
                          const QString& name,
                          const std::function<void(QXmlStreamReader&, const QString& where)>& readChild)
{
    // Taken first, since the reader leaves these attributes behind once it moves into the
    // children.
    const QString where = XmlObjectPlace(comp, r.attributes()) + QLatin1Char(' ') + name;
    bool found = false;
    ReadCompXml(comp, r, version, report, [&](QXmlStreamReader& child) {
        // A second child of the same name is skipped like a foreign one.
        if (!found && child.name() == name) {
            found = true;
            readChild(child, where);
        } else {
            child.skipCurrentElement();
        }
    });
    if (!found)
        throw EModelError(QStringLiteral("Element \"%1\" not found").arg(name));
}

void RebuildDefaultVectorIcon(TRorazodComp& comp)
{
    TTemplate t;
    t.AssignFromComp(&comp);
    t.Image.EditIcon().SetVectorMode(true);
    t.MakeDefaultIcon(false);
    comp.ApplyTemplate(t, false, false, false, false);
}

bool NearlyEqual(double a, double b)
{
    // At 1e6 a gap of 1e-6 passes; near zero the floor of 1e-12 applies. NaN equals nothing.
    return std::fabs(a - b) <= std::max(1e-12, 1e-12 * std::max(std::fabs(a), std::fabs(b)));
}

QString CardText(int width, bool dropZero, double x)
{
    if (!std::isfinite(x))
        return x < 0 ? QStringLiteral("-XXXXXX") : QStringLiteral("XXXXXX");
    return FormatCardReal(uint8_t(std::clamp(width, 0, 255)), false, dropZero, x);
}

} // namespace rz
