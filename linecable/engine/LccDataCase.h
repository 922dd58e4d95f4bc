#pragma once
// The constants data case of a line/cable section: the small engine input
// that makes the engine compute the section's parameters and punch its model
// (or, for a Noda model, write the fitter's data). Overhead lines get the
// line-constants part, single-core cables and pipe systems the
// cable-constants part. Every number sits in fixed columns; a case is
// written whole or not at all.
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace rz {

class TLCCData;
class TRorazodLCC;
class UiServices;

// An integer too long for its columns: written whole it would shift every
// field after it, so the case stops.
class ELccCaseField : public std::runtime_error {
public:
    ELccCaseField(const QString& field, long long value, int width);
    QString Field;
    long long Value;
    int Width;
};

// The cards of a case under construction, one string a card.
using TLccCards = QStringList;

// Writes the whole case into fileName (created or replaced, atomically).
// False after a message: the file is then gone, an older case of the same
// name too. The engine is given `pauseMs` before the result returns, also
// after a failed write.
bool WriteLccDataCase(const QString& fileName, TRorazodLCC& lcc, UiServices& ui, int pauseMs = 400);

// The line-constants part of an overhead section; always true.
bool WriteLineConstants(TLccCards& f, TRorazodLCC& lcc);
// The branch-name cards of `count` phases: "BRANCH  " and at most six pairs
// IN_001OUT001 a card; a single empty card for none.
void WriteBranchCards(TLccCards& f, int count);
// The cable-constants part of a single-core cable or pipe section. The
// section's cables are sorted in the section. False after the warning of a
// failed phase-count or grounding check.
bool WriteCableConstants(TLccCards& f, TRorazodLCC& lcc, UiServices& ui);
// The grounding code NGRND (0 to 4) of a cable section's conductor flags.
int CableGroundingCode(const TLCCData& d);
// The insulation permittivity of the case for conductor j (1-based) of
// cable i: epsI·ln(b/a)/ln((b−s2)/(a+s1)), or epsI where that fails.
double CaseInsulationEps(const TLCCData& d, int cable, int j);

} // namespace rz
