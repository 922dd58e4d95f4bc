// Placeholders so the frame builds and runs on its own: the card groups
// replace these bodies with the full cards.
#include "deck/HeaderCards.h"

namespace rz {

QString DeckHeaderDate(const QDate& date) { return date.toString(Qt::ISODate); }

void WriteDeckHeader(TCardStream& f, const QDate&, const QString&, const TAdditionalCards& additional)
{
    f.WriteLine(QStringLiteral("BEGIN NEW DATA CASE"));
    additional(f, 0, true);
}

void WriteRequestCards(TCardStream&, const TProjectHeader&, int, bool, const TRorazodCustomList&) {}

void WritePathRequests(TCardStream&, bool, const QString&, bool, bool) {}

void WriteMiscCards(TCardStream& f, const TProjectHeader&, const TRorazodCustomList&,
                    const TAdditionalCards& additional)
{
    additional(f, 0, false);
}

void WriteColumnRulers(TCardStream& f)
{
    f.WriteLine(QStringLiteral("C        1         2         3         4         5         6         7         8"));
    f.WriteLine(QStringLiteral("C 345678901234567890123456789012345678901234567890123456789012345678901234567890"));
}

void WriteBranchClassHeader(TCardStream& f, bool highResolution)
{
    f.WriteLine(QStringLiteral("/BRANCH"));
    if (highResolution) {
        f.WriteLine(
            QStringLiteral("C < n 1>< n 2><ref1><ref2><       R      ><      L       ><      C       ><   >"));
        f.WriteLine(
            QStringLiteral("C < n 1>< n 2><ref1><ref2><     R    ><    A     ><    B     ><  Lenght  ><><>0"));
    } else {
        f.WriteLine(QStringLiteral("C < n1 >< n2 ><ref1><ref2>< R  >< L  >< C  >"));
        f.WriteLine(QStringLiteral("C < n1 >< n2 ><ref1><ref2>< R  >< A  >< B  ><Leng><><>0"));
    }
}

void WriteSwitchClassHeader(TCardStream& f)
{
    f.WriteLine(QStringLiteral("/SWITCH"));
    f.WriteLine(QStringLiteral("C < n 1>< n 2>< Tclose ><Top/Tde ><   Ie   ><Vf/CLOP ><  type  >"));
}

void WriteSourceClassHeader(TCardStream& f, int simType, int outputCode)
{
    f.WriteLine(QStringLiteral("/SOURCE"));
    static const char* const requests[] = {nullptr, "  POLAR OUTPUT VARIABLES", "  RECTANGULAR OUTPUT VARIABLES",
                                           "  BOTH POLAR AND RECTANGULAR"};
    if ((simType == 1 || simType == 2) && outputCode >= 1 && outputCode <= 3)
        f.WriteLine(QLatin1String(requests[outputCode]));
    f.WriteLine(QStringLiteral("C < n 1><>< Ampl.  >< Freq.  ><Phase/T0><   A1   ><   T1   >< TSTART >< TSTOP  >"));
}

void WriteStatisticsBlock(TCardStream& f, const QString& tabulation, const TAdditionalCards& additional)
{
    f.WriteLine(QStringLiteral("/STATISTICS"));
    additional(f, 5, true);
    f.Write(tabulation);
    additional(f, 5, false);
}

void WriteUniversalMachineBlock(TCardStream&, const TProjectHeader&) {}

void WriteLoadFlowBlock(TZodFile&, TCardStream& f, const TProjectHeader&, const TRorazodCustomList&,
                        const TAdditionalCards& additional)
{
    f.WriteLine(QStringLiteral("/LOAD FLOW"));
    additional(f, 9, true);
    additional(f, 9, false);
}

int WriteRlcFBlock(TZodFile&, TCardStream& f, int simType, const TRorazodCustomList&)
{
    if (simType == 2)
        f.WriteLine(QStringLiteral("BLANK card ending F-dependent series R-L-C branches"));
    return 0;
}

} // namespace rz
