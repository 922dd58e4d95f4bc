/*
 * Gets a listing's name, opens it, recognises its kind and runs the matching reader. The name
 * comes from the command line if it holds a dotted word after a blank, otherwise from a dialogue
 * that repeats until it has a file or an END. PARAM then scans for the first line that fits an
 * entry of the marker table, rewinds and passes the listing on. wireStudyListings ties this to the
 * command slot and keeps the plot counters alive between commands.
 */
#include "postproc/studies/Param.h"

#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/commands/utilities.h"
#include "postproc/studies/JMartiListing.h"
#include "postproc/studies/ModalListing.h"
#include "postproc/studies/ListingSource.h"
#include "common/BoundedRead.h"
#include "postproc/studies/ModalPlots.h"
#include "postproc/studies/SemlyenListing.h"

#include <filesystem>
#include <memory>

namespace pp {
namespace {


// The first "." of the last path component, so a dotted folder name does
// not cut the file name short.
std::size_t nameDot(const std::string& s, std::size_t from = 0)
{
    const std::size_t slash = s.find_last_of('/');
    // In "a.b/case.lis" the slash is at 3, so the search starts at 4 and finds the dot at 8. A
    // slash before from is ignored.
    const std::size_t start = slash == std::string::npos || slash < from ? from : slash + 1;
    return s.find('.', start);
}

} // namespace

std::optional<std::string> studyFileDialogue(Console& con, int kfile, const std::string& ext)
{
    for (;;) {
        DSP_FILE(con, ext);
        con.print("SEND ." + ext + " FILENAME [ DIR, END ] ");
        const std::optional<std::string> got = con.answer(kfile);
        if (!got)
            return std::nullopt; // input closed: nothing to open
        std::string answer = *got;
        std::string head = answer.substr(0, 4);
        // Padding to four characters lets a bare "END" match "END " while a name such as "ENDING"
        // does not.
        head.resize(4, ' ');
        if (head == "END " || head == "end ")
            return std::nullopt;
        const std::size_t dot = nameDot(answer);
        if (dot != std::string::npos)
            answer.resize(dot);
        // With ext "lis" the answer "case.out" becomes "case.lis", and so does plain "case".
        const std::string name = rtrimmed(answer) + "." + ext;
        head = answer.substr(0, 4);
        head.resize(4, ' ');
        if (head == "DIR " || head == "dir ") {
            std::string choice = "dir";
            std::string choiceExt = ext;
            SEL_FILE(con, choice, choiceExt);
            // A choice that still contains the word DIR or dir counts as no file, and the dialogue
            // starts again.
            if (choice.find("DIR") == std::string::npos && choice.find("dir") == std::string::npos)
                return choice;
            continue;
        }
        return name;
    }
}

namespace {

struct Marker {
    std::size_t a, b;
    const char* text;
    const char* notice;
    // A pointer to member, so that the table can stay constant while the caller supplies the set
    // of readers.
    ListingReaders::Reader ListingReaders::*reader;
};

// Each span is exactly as long as its text, since the whole field is compared. The spans and texts
// of the four modal kinds repeat freqMarker and freqText in ModalListing.cpp; if they differ, a
// listing is handed to a reader that does not find its frequencies.
const Marker kMarkers[] = {
    {53, 61, "frequency", nullptr, &ListingReaders::CABLEC},
    {61, 69, "frequency", nullptr, &ListingReaders::CABLEL},
    {1, 29, "Modal parameters at frequency", nullptr, &ListingReaders::LINEC},
    {14, 22, "Frequency", " cp", &ListingReaders::CABLEP},
    {52, 63, "JMARTI SETUP", " jmarti", &ListingReaders::JMARTI},
    {1, 21, "Number of frequencies", nullptr, &ListingReaders::SEMLYEN},
};

const Marker* markerOf(const std::string& line)
{
    for (const Marker& m : kMarkers)
        if (cols(line, m.a, m.b) == m.text)
            return &m;
    return nullptr;
}

ListingReaders::Reader modalReader(ModalKind kind)
{
    return [kind](ListingSource& lis, const std::string& name, int nognu, Console& con, ModalPlotter& p) {
        readModalListing(kind, lis, name, nognu, con, p);
    };
}

} // namespace

ListingReaders standardListingReaders()
{
    ListingReaders r;
    r.CABLEC = modalReader(ModalKind::Cable);
    r.CABLEL = modalReader(ModalKind::OverheadLine);
    r.CABLEP = modalReader(ModalKind::CableParameters);
    r.LINEC = modalReader(ModalKind::LineConstants);
    r.JMARTI = readJMarti;
    r.SEMLYEN = readSemlyen;
    return r;
}

std::optional<std::string> paramListingName(const std::string& commandLine, Console& con, int kfile)
{
    // The default of three characters after the dot fits the extension "lis".
    return studyFileName(commandLine, con, kfile, "lis");
}

std::optional<std::string> studyFileName(const std::string& commandLine, Console& con, int kfile, const std::string& ext,
                                         std::size_t afterDot)
{
    // A name typed without a dot is not taken from the command line; the dialogue asks for it.
    if (commandLine.find('.') == std::string::npos)
        return studyFileDialogue(con, kfile, ext);
    const std::size_t blank = commandLine.find(' ');
    if (blank == std::string::npos)
        return studyFileDialogue(con, kfile, ext); // a dotted word and no name after it
    const std::size_t start = blank + 1;
    std::string rest = commandLine.substr(start);
    const std::size_t dot = nameDot(rest);
    // In "case.lis extra" the dot is at 4, so the text is cut to 4 + 3 + 1 = 8 characters,
    // "case.lis". Shorter text is left whole.
    if (dot != std::string::npos && dot + afterDot + 1 < rest.size())
        rest.resize(dot + afterDot + 1);
    return rtrimmed(rest);
}

std::optional<ListingSource> openStudyListing(Console& con, const std::string& name)
{
    const std::filesystem::path path = con.resolve(name);
    std::error_code ec;
    std::optional<ListingSource> lis;
    // With ec given, a failing file test yields false instead of throwing and ends in the notice
    // below.
    if (std::filesystem::is_regular_file(path, ec)) {
        try {
            lis = ListingSource::open(path);
        } catch (const common::InputTooLarge& e) {
            con.print(std::string(e.what()) + "\n");
            // Returns at once, so a file that is too large is not also reported as absent.
            return std::nullopt;
        }
    }
    if (!lis)
        con.print("FILE " + rtrimmed(name) + " DOESN'T EXIST\n");
    return lis;
}

void PARAM(const std::string& commandLine, int kfile, int nognu, Console& con, ModalPlotter& plotter,
           const ListingReaders& readers)
{
    con.print(" READING DATA FROM OUTPUT OF CABLES, PIPES OR,\n");
    con.print("  AERIAL LINES AS FUNCTION OF THE FREQUENCY\n");
    const std::optional<std::string> name = paramListingName(commandLine, con, kfile);
    if (!name)
        return;
    std::optional<ListingSource> lis = openStudyListing(con, *name);
    if (!lis)
        return;
    while (const std::string* line = lis->next()) {
        const Marker* m = markerOf(*line);
        if (!m)
            continue;
        if (m->notice)
            con.print(std::string(m->notice) + "\n");
        // The scan has already passed the marker line, which the reader needs to see again.
        lis->rewind();
        // A slot left empty is skipped without a message; calling an empty std::function would
        // throw.
        if (const auto& reader = readers.*(m->reader))
            reader(*lis, rtrimmed(*name), nognu, con, plotter);
        // The first marker settles the kind, so later markers of another kind are not looked for
        // here.
        return;
    }
    con.print("FILE " + rtrimmed(*name) +
              " HOLDS NO LINE OR CABLE CONSTANTS RESULTS (MODAL PARAMETERS BY FREQUENCY, JMARTI OR SEMLYEN SETUP):"
              " NOTHING TO READ\n");
}

void wireStudyListings(StudyRoutines& study)
{
    struct Counters {
        int cp = 0, gp = 0;
        ListingReaders readers = standardListingReaders();
    };
    // Held by a shared pointer, so the counters outlive this call and copies of the closure count
    // on the same ones.
    auto state = std::make_shared<Counters>();
    study.PARAM = [state](Session& s, Console& con) {
        // The plotter lives for one command but refers to the shared counters, so plot numbering
        // goes on from command to command.
        SessionPlotter plotter(s, con, state->cp, state->gp);
        PARAM(s.run.TYPED, s.run.KFILE, s.set.NOGNU, con, plotter, state->readers);
    };
}

} // namespace pp
