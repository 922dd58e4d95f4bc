/*
 * Derives the visible and enabled state of the dialog's controls from one snapshot of the user's
 * choices. It first settles the choices that exclude each other, then computes the view from the
 * settled values, keeping no state, so the same input gives the same view.
 */
#include "linecable/dialogs/LccFormRules.h"

#include "linecable/dialogs/FittingTables.h"

namespace rz {

int32_t LccFittingRows(TLccModelType m) { return int32_t(FittingDefs(m).size()); }

TLccFormView LccFormRules(const TLccFormState& s)
{
    TLccFormView v;
    const bool ic = s.InternalCalc;
    const bool cc = s.CableConstants && !ic;
    // From here on t and cc are the settled values; testing s.SysType or s.CableConstants instead
    // would bring back combinations just ruled out.
    const TLccSysType t = s.SysType == TLccSysType::MatrixImport && !ic ? TLccSysType::OverheadLine : s.SysType;
    const bool line = t == TLccSysType::OverheadLine;
    const bool pipe = t == TLccSysType::Pipe;
    const bool cable = t == TLccSysType::SingleCore || pipe;
    v.SysType = t;
    v.CableConstantsChecked = cc;
    v.SysTypeEntries = ic ? 4 : 3;

    v.gbPipe = pipe;
    v.SnakingBox = !(cc && !pipe);
    v.AddGBox = v.AddCBox = !cc;
    v.LinePanels = line;
    v.CablePanels = cable;
    v.ImportPanels = t == TLccSysType::MatrixImport;
    v.SRhoEnabled = t != TLccSysType::MatrixImport;
    v.LengthLabel = line ? (s.Metric ? QStringLiteral("Length [km]") : QStringLiteral("Length [mile]"))
                    : cable ? QStringLiteral("Length [m]")
                            : QStringLiteral("Length [km]");
    v.PosLabel1 = pipe ? QStringLiteral("&Distance [m]") : QStringLiteral("&Vertical [m]");
    v.PosLabel2 = pipe ? QStringLiteral("A&ngle [deg]") : QStringLiteral("&Horizontal [m]");

    // Noda is refused for internal calculation, and for cables and pipes while cable constants are
    // on; an overhead line keeps it.
    v.NodaEnabled = !((!line && cc) || ic);
    v.SemlyenEnabled = !ic;
    v.UlmEnabled = ic;
    v.GroundsEnabled = cc;
    v.CableConstantsEnabled = !ic;
    v.RunBtn = !ic;
    v.gbMoM = v.cbPollaczek = v.cbGroundCap = ic;

    v.cbPipeInf = pipe;
    v.cbPipeGroundVisible = cc;
    v.cbPipeGroundEnabled = !s.PipeInfinite;
    v.PipeCondVisible = v.PipeCapVisible = !cc;
    v.PipeCondEnabled = !s.PipeInfinite && s.AddG;
    v.PipeCapEnabled = !s.PipeInfinite && s.AddC;
    // The infinite flag can stay set after the user leaves the pipe type, so it counts here only
    // together with pipe.
    const bool infinite = s.PipeInfinite && pipe;
    v.LocGrpEnabled = !infinite;
    v.LocGrpSurfaceForced = infinite;
    v.ePipeR3 = !infinite;

    // Each case sets just its own panels; the others keep the false that TLccFormView starts with.
    switch (s.ModelType) {
    case TLccModelType::Bergeron:
        v.ModelDataGrp = v.Bergeron_CP = !line && !cc;
        break;
    case TLccModelType::PI:
        v.ModelDataGrp = cc || line;
        v.Pi_CCPanel = !line;
        v.Pi_LinePanel = line;
        break;
    default:
        v.FittingRows = LccFittingRows(s.ModelType);
        v.FreqMatrixLabel = s.ModelType == TLccModelType::Noda || s.ModelType == TLccModelType::ULM
                                ? QStringLiteral("Freq. veloc. [Hz]")
                                : QStringLiteral("Freq. matrix [Hz]");
        v.FreqDep_Panel = v.ModelDataGrp = true;
        break;
    }
    v.FreqSS = s.ModelType != TLccModelType::Noda;
    v.FittingGrp = !s.DefaultFitting;
    v.Trans2Box = s.Transposed;
    v.cbEmbed = !s.Template;
    v.eHide = !s.Hide;
    v.piIRSEP = !s.PiHomogenous;
    // Stays enabled for homogenous data when PiNCROS is set, unlike piIRSEP.
    v.piRSG = s.PiNCROS || v.piIRSEP;
    v.PiStandAloneBoxes = s.PiStandAlone;
    v.LineGridColumns = s.AutoBundling ? 11 : 8;
    return v;
}

} // namespace rz
