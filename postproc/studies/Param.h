// PARAM: finds the kind of a line or cable constants listing by its first
// marker line and hands the open listing to that kind's reader.
#pragma once

#include "postproc/commands/StudyRoutines.h"
#include "postproc/studies/ListingSource.h"

#include <functional>
#include <optional>
#include <string>

namespace pp {

class Console;
class ModalPlotter;

// The readers PARAM hands a listing to: each gets it set back to its first
// line, the listing's name and the NOGNU switch of the session's settings.
struct ListingReaders {
    using Reader = std::function<void(ListingSource&, const std::string& name, int nognu, Console&, ModalPlotter&)>;
    Reader CABLEC, CABLEL, LINEC, CABLEP, JMARTI, SEMLYEN;
};
ListingReaders standardListingReaders();

// The listing's name from the command line or the dialogue; nothing when
// the user ends the command. kfile 1 takes the answer from the command file.
std::optional<std::string> paramListingName(const std::string& commandLine, Console& con, int kfile);
// The same for a file of extension `ext`: the name after the command word up
// to `afterDot` characters after the first "." of its last path component,
// else the "SEND .ext FILENAME [ DIR, END ] " dialogue.
std::optional<std::string> studyFileName(const std::string& commandLine, Console& con, int kfile, const std::string& ext,
                                         std::size_t afterDot = 3);
// The dialogue alone: the answer with the extension `ext` put in place of
// its own, or the file chosen from the numbered list after DIR; nothing
// after END or at the end of input.
std::optional<std::string> studyFileDialogue(Console& con, int kfile, const std::string& ext);

// The named listing, or nothing after the line "FILE name DOESN'T EXIST".
std::optional<ListingSource> openStudyListing(Console& con, const std::string& name);

// The whole command for the command line as typed.
void PARAM(const std::string& commandLine, int kfile, int nognu, Console& con, ModalPlotter& plotter,
           const ListingReaders& readers);

// PARAM in its command slot; the plot-file counters run over
// the program run.
void wireStudyListings(StudyRoutines& study);

} // namespace pp
