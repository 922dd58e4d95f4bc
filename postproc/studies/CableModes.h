// The modal tables of a cable constants case (cable or overhead line) and of
// a cable parameters case: one reader driven by the layout of each kind.
#pragma once

#include <string>

namespace pp {

class Console;
class ListingSource;
class ModalPlotter;

enum class CableKind { Cable, OverheadLine, Parameters };

// Reads the listing from its first line to its end and draws the six modal
// plots; a listing without frequency or mode row gives a notice and no plot.
void readCableModes(CableKind kind, ListingSource& lis, const std::string& listingName, int nognu, Console& con,
                    ModalPlotter& plotter);

} // namespace pp
