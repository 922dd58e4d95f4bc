/*
 * Finds the name of a multi-run plot file, on the command line or by asking, and passes the file
 * to the splitter for its variant. The name is resolved to a path, the path is tested for its
 * variant, and splitterOf turns that into a function or nothing. What the splitter throws ends
 * here as one message, so the command loop goes on.
 */
#include "postproc/multirun/Lee54.h"

#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/commands/utilities.h"
#include "postproc/multirun/Splitters.h"
#include "postproc/readers/MurvainHooks.h"

#include <filesystem>

namespace pp {

namespace {

std::string trim(const std::string& s)
{
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

bool startsWord(const std::string& answer, const char* word)
{
    // The padding lets a bare "END" match the four-character word "END ", while "ENDING" does not.
    // word must have four characters, the blank included.
    std::string a = answer + "    ";
    return a.compare(0, 4, word) == 0;
}

// The file the user names; empty when the command ends.
std::string chooseFile(Console& con, const std::string& typed, int kfile)
{
    // The command line as typed (the loop's working line is lower-cased,
    // which would change the name), without the comment after "{".
    const std::string line = typed.substr(0, typed.find('{'));
    // A dot before any "{" means the name is on the command line, behind the first blank: "CMCP
    // Case.pl4 { note" gives "Case.pl4". With a dot but no blank there is no name, and the command
    // ends.
    if (line.find('.') != std::string::npos) {
        const std::string t = trim(line);
        const auto blank = t.find(' ');
        return blank == std::string::npos ? std::string() : trim(t.substr(blank + 1));
    }
    for (;;) {
        DSP_FILE(con, "pl4");
        con.print("SEND .pl4 FILENAME [ DIR, END ] ");
        const std::optional<std::string> got = con.answer(kfile);
        if (!got)
            return {};
        std::string answer = got->substr(0, std::min<std::size_t>(254, got->size()));
        if (startsWord(answer, "END ") || startsWord(answer, "end "))
            return {};
        if (startsWord(answer, "DIR ") || startsWord(answer, "dir ")) {
            std::string pick, ext = "pl4";
            SEL_FILE(con, pick, ext);
            // Nothing picked from the list leads back to the question, not out of the command.
            if (pick.empty())
                continue;
            return pick;
        }
        // The ending is always replaced: "Case" and "Case.dat" both give "Case.pl4".
        const auto dot = answer.find('.');
        if (dot != std::string::npos)
            answer.resize(dot);
        return trim(answer) + ".pl4";
    }
}

} // namespace

void LEE54(Session& s, Console& con, const std::string& line, int kfile)
{
    const std::string given = chooseFile(con, line, kfile);
    if (given.empty())
        return;
    const std::string path = con.resolve(given).string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    const Splitter split = splitterOf(testtiForMurvain(s, con, path));
    if (!split)
        return;
    const int nolog = s.shared.hdr.NOLOG;
    SplitIo io{con.out(), [&con, nolog](std::string_view text) { con.log(std::string(text) + "\n", nolog); },
               nolog, given, {}};
    try {
        split(path, io);
    } catch (const std::exception& e) {
        // What the splitter has already put on the screen goes out before the message, which keeps
        // the two in order.
        con.out().flush();
        con.message(std::string(" ") + e.what() + "\n", nolog);
    }
    con.flush();
}

void wireSplit(StudyRoutines& study)
{
    study.LEE54 = [](Session& s, Console& con) { LEE54(s, con, s.run.TYPED, s.run.KFILE); };
}

} // namespace pp
