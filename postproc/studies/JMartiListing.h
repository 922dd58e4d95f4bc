// The results of a JMarti set-up: the fitted against the theoretical
// characteristic impedance and propagation factor of every mode, then the
// equivalent modal quantities of all modes.
#pragma once

#include <string>

namespace pp {

class Console;
class ListingSource;
class ModalPlotter;

// JMARTI: one plot per comparison table, in the listing's order; then
// SACAZAT over the same listing. Nothing is kept between calls.
void readJMarti(ListingSource& lis, const std::string& listingName, int nognu, Console& con, ModalPlotter& plotter);

// SACAZAT: the equivalent modal impedance, propagation factor and transit
// time of every mode, read from the listing's first line.
void readSacazat(ListingSource& lis, const std::string& listingName, int nognu, Console& con,
                 ModalPlotter& plotter);

} // namespace pp
