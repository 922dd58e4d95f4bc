// The modal tables of a cable constants case (cable or overhead line), a
// cable parameters case and a line constants case: one reader driven by the
// layout of each kind.
#pragma once

#include <string>

namespace pp {

class Console;
class ListingSource;
class ModalPlotter;

enum class ModalKind { Cable, OverheadLine, CableParameters, LineConstants };

// Reads the listing from its first line to its end and draws the kind's
// modal plots; a listing without frequency or mode row gives a notice and no
// plot.
void readModalListing(ModalKind kind, ListingSource& lis, const std::string& listingName, int nognu, Console& con,
                      ModalPlotter& plotter);

} // namespace pp
