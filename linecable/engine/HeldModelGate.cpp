/*
 * Checks a model already held by a component and returns the first fault as text. Model type 5 has
 * its fitted functions checked and its text compared with one written anew from them; other types
 * go through the punch check alone.
 */
#include "linecable/engine/HeldModelGate.h"

#include "linecable/engine/PunchGate.h"
#include "linecable/fitting/ModelGate.h"
#include "linecable/fitting/ModelText.h"
#include "linecable/params/LCCParams.h"

#include <QList>

#include <algorithm>

namespace rz {

namespace {

// The first line (from 1) where two texts part, their CR LF and LF alike.
int FirstDifferentLine(const QByteArray& a, const QByteArray& b)
{
    QByteArray x = a, y = b;
    x.replace("\r\n", "\n");
    y.replace("\r\n", "\n");
    const QList<QByteArray> p = x.split('\n'), q = y.split('\n');
    const qsizetype n = std::max(p.size(), q.size());
    for (qsizetype i = 0; i < n; ++i)
        if (i >= p.size() || i >= q.size() || p[i] != q[i])
            return int(i) + 1;
    return 0;
}

QString FaultText(const TDataFault& f, const char* where)
{
    QString text = QString::fromStdString(f.Message);
    if (f.Row > 0)
        text += QStringLiteral(" (line %1 of %2)").arg(f.Row).arg(QLatin1String(where));
    return text;
}

} // namespace

QString HeldModelFault(const TRorazodLCC& lcc)
{
    const TSectionData section = lcc.LCCData.ToSectionRecord();
    if (section.ModelType != 5) {
        const TDataFault f = CheckEnginePunch(section, lcc.DataString.get());
        return f ? FaultText(f, "its model text") : QString();
    }
    // The run takes the fitted functions, the deck their text: both are
    // checked, and the text must be the functions' own.
    const TFitSweep sweep = FitSweep(section);
    // Without a positive end of the sweep, the functions are checked up to 1e6.
    const double fMax = sweep.Last > 0.0 ? sweep.Last : 1e6;
    if (const TDataFault f = HeldULMFault(lcc.ULMData, section.NumPhases, fMax))
        return QStringLiteral("its fitted universal line model: ") + FaultText(f, "its model text");
    const QByteArray text = lcc.DataString.get();
    int line = -1;
    // The text may match either form that WriteULMText gives. If neither matches, the later
    // parting line is reported, as that form is the closer one: with 3 and 40, the user reads 40.
    for (const bool dataText : {true, false}) {
        const QByteArray own = QByteArray::fromStdString(WriteULMText(lcc.ULMData, dataText));
        const int at = FirstDifferentLine(text, own);
        if (at == 0)
            return {};
        if (at > line)
            line = at;
    }
    return QStringLiteral("its model text is not the text of its fitted universal line model (from line %1 on)")
        .arg(line);
}

} // namespace rz
