#pragma once
// The gate of the line models the engine makes: a punch file read back
// passes what a model made inside the program passes before the deck or a
// run takes it. Its text is text; its cards are those of the section's
// model type, one per phase; every number on them is a number; a Bergeron
// model's modes travel (resistance 0 or above, surge impedance and velocity
// above 0, over the section's own length); a PI model's R, L and C store and
// dissipate energy; a JMarti model's characteristic impedances are passive,
// its propagation functions never amplify a wave, its poles are stable and
// a short energisation of each mode stays bounded. The Noda model's layout
// is the fitter's own: its text and its numbers are checked.
#include "common/DataFault.h"
#include "linecable/params/SectionData.h"

#include <QByteArray>

namespace rz {

// The first fault of `text` as the model of `section` (its model type, phase
// count and length), none when the model passes. Its Row is the punch
// file's line (counted as its readers count), 0 for the whole text.
TDataFault CheckEnginePunch(const TSectionData& section, const QByteArray& text);

} // namespace rz
