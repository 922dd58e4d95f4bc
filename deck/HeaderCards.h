#pragma once
// The cards the deck writer writes itself rather than through a component's
// card writer: the deck header, the request cards, the miscellaneous data
// cards, the column rulers and class headers, and the statistics,
// universal-machine, load-flow and frequency-dependent R-L-C blocks. Each
// group writes only the conditions inside it; where a group stands in the
// deck, and whether it is written at all, is the frame's business.
#include "deck/CardStream.h"

#include <QDate>
#include <QString>

#include <functional>

namespace rz {

struct TProjectHeader;
class TRorazodCustomList;
class TZodFile;

// The user's free card blocks of one card position: those of order 0 or
// less (before = true) or of positive order. May be empty: no blocks.
using TAdditionalCards = std::function<void(TCardStream& f, int position, bool before)>;

// "December, 14, 2026": the header date, in English whatever the locale, so
// that a deck is the same wherever it is written.
QString DeckHeaderDate(const QDate& date);

// "BEGIN NEW DATA CASE", the framed comment naming the program, the date and
// the project (its first 65 characters), then the request blocks of order 0
// or less.
void WriteDeckHeader(TCardStream& f, const QDate& date, const QString& projectFileName,
                     const TAdditionalCards& additional);

// The request cards of a full deck. `activeLevel` is the object list being
// edited: its visible texts marked as plot-file comments go to the plot file.
void WriteRequestCards(TCardStream& f, const TProjectHeader& h, int umNo, bool loadFlowPresent,
                       const TRorazodCustomList& activeLevel);

// The requests of every deck, body-only ones included: the include folder
// and suffix (folder of the deck file), the dummy node and the linear bias.
void WritePathRequests(TCardStream& f, bool autoPath, const QString& deckFileName, bool uspPresent,
                       bool statSwitchLinearPresent);

// The miscellaneous data cards of a full deck; `circuit` is searched for
// probes asking for steady-state phasors.
void WriteMiscCards(TCardStream& f, const TProjectHeader& h, const TRorazodCustomList& circuit,
                    const TAdditionalCards& additional);

void WriteColumnRulers(TCardStream& f);
void WriteBranchClassHeader(TCardStream& f, bool highResolution);
void WriteSwitchClassHeader(TCardStream& f);
// With the output-variable request of frequency scans.
void WriteSourceClassHeader(TCardStream& f, int simType, int outputCode);

// "/STATISTICS" and its blocks around the statistical tabulation text, which
// brings its own line ends.
void WriteStatisticsBlock(TCardStream& f, const QString& tabulation, const TAdditionalCards& additional);

// The cards before the universal machines' section: their general card
// from the header's machine settings.
void WriteUniversalMachineBlock(TCardStream& f, const TProjectHeader& h);

// "/LOAD FLOW", the cards of every visible load-flow component of `circuit`
// and its groups, and the control card.
// Whether bare is the name of a load-flow bus the load-flow block has a card
// for.
bool IsLoadFlowBusName(const QString& bare);
void WriteLoadFlowBlock(TZodFile& zod, TCardStream& f, const TProjectHeader& h, const TRorazodCustomList& circuit,
                        const TAdditionalCards& additional);

// The frequency-dependent series R-L-C cards of every visible "RLC_F"
// component of `circuit` and its groups, closed by its "BLANK" card when
// anything was written or the case is a harmonic frequency scan. Returns
// the number of components written.
int WriteRlcFBlock(TZodFile& zod, TCardStream& f, int simType, const TRorazodCustomList& circuit);

} // namespace rz
