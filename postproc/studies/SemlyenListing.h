// The results of a Semlyen set-up: the exact and the approximated modal
// quantities of every mode against frequency, in kilometres.
#pragma once

#include <string>

namespace pp {

class Console;
class ListingSource;
class ModalPlotter;

// Reads the listing from its first line and draws up to 21 plots.
void readSemlyen(ListingSource& lis, const std::string& listingName, int nognu, Console& con,
                 ModalPlotter& plotter);

} // namespace pp
