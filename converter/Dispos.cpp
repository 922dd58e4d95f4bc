#include "converter/Dispos.h"

#include "postproc/commands/utilities.h"
#include "postproc/readers/ReaderIo.h"
#include "postproc/readers/Testti.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace cv {

using pp::Console;
using pp::rtrim;

void UPSTRN(std::string& text)
{
    const std::size_t end = text.find_last_not_of(' ');
    if (end == std::string::npos)
        return;
    for (std::size_t i = 0; i <= end; ++i)
        if (text[i] >= 'a' && text[i] <= 'z')
            text[i] = static_cast<char>(text[i] - 32);
}

namespace {

std::string upperCopy(std::string s)
{
    UPSTRN(s);
    return s;
}

[[noreturn]] void refuseUnreadable(Console& con, const std::string& name, const std::string& why)
{
    con.print("The file " + rtrim(name) + " cannot be read: " + why + ". Nothing was converted.\n");
    throw pp::ProgramStop(1);
}

// Why the file at `path` cannot be opened for reading; empty when it can.
std::string unreadableWhy(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return "it is not a plain file";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::strerror(errno);
    std::fclose(f);
    return {};
}

} // namespace

void DISPOS(Console& con, std::string& name, int& kind, const std::string& osname)
{
    const char sep = osname.rfind("linux", 0) == 0 ? '/' : '\\';
    // The folder text of the last listing request stays for the whole run.
    std::string folder;
    bool haveFolder = false;

    std::string answer = pp::ARGUM(con, 1);
    bool prompt = answer.empty();
    // A name given on the command line and not found ends the run with a
    // failure: asking instead would leave a script waiting at the prompt.
    bool fromArgument = !prompt;
    for (;;) {
        if (prompt) {
            fromArgument = false;
            pp::DSP_FILE(con, "pl4");
            // The converter has no command files and no command prompt: its
            // question offers only what it takes.
            con.print("SEND .PL4 FILE NAME [DIR, END] ");
            const std::optional<std::string> line = con.keyboardLine();
            if (!line) { // no more input: no file was chosen, and none converted
                con.print("\n");
                throw pp::ProgramStop(1, "No plot file was named: nothing to convert, no file written.");
            }
            answer = rtrim(line->substr(0, 254));
            if (answer == "END" || answer == "end")
                throw pp::ProgramStop(0);
        }
        prompt = true;
        if (answer.empty()) {
            name.clear();
            return;
        }
        const std::string up = upperCopy(answer) + " ";
        if (up.find("DIR ") != std::string::npos) {
            fromArgument = false;
            std::string ext = "pl4";
            std::size_t k = answer.rfind(sep);
            k = (k == std::string::npos) ? answer.size() : k + 1; // 1-based position
            const std::size_t p = up.find("DIR");
            std::string text = (p + 3 < k) ? answer.substr(p + 3, k - (p + 3)) : std::string();
            text += ".";
            const std::size_t lead = text.find_first_not_of(' ');
            folder = text.substr(lead == std::string::npos ? text.size() : lead);
            haveFolder = true;
            answer = "dir";
            pp::SEL_FILE(con, answer, ext);
            if (answer.find("DIR") != std::string::npos || answer.find("dir") != std::string::npos)
                continue;
            con.print(" File = " + answer + "\n");
        }
        if (answer.rfind("@@", 0) == 0) {
            // The converter has no command files.
            con.print("A command file cannot be converted: name a plot file.\n");
            if (fromArgument)
                throw pp::ProgramStop(1);
            continue;
        }
        std::string full;
        // Kind and stem come from the last path component alone: a point in
        // a folder name is no extension.
        const std::size_t slash = answer.find_last_of(sep);
        const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
        std::size_t dot = answer.rfind('.');
        if (dot != std::string::npos && dot < start)
            dot = std::string::npos;
        const bool hasDot = dot != std::string::npos;
        if (hasDot) {
            full = answer;
            answer = answer.substr(0, dot);
            const std::string tail = full.substr(dot);
            const std::string utail = upperCopy(tail);
            if (utail == ".PSS") {
                name = full;
                kind = 8;
                return;
            }
            if (utail == ".CSV") {
                name = full;
                kind = 10;
                return;
            }
            if (tail == ".ZOD" || tail == ".zod")
                full = full.substr(0, full.size() - 4) + ".pl4";
        }
        std::string prefix;
        if (haveFolder) {
            const std::size_t last = folder.rfind('.');
            prefix = folder.substr(0, last == std::string::npos ? folder.size() : last);
        }
        const std::string candidate = hasDot ? prefix + full : prefix + answer + ".pl4";
        std::error_code ec;
        if (std::filesystem::exists(con.resolve(candidate), ec)) {
            if (const std::string why = unreadableWhy(con.resolve(candidate)); !why.empty())
                refuseUnreadable(con, candidate, why);
            std::string path = con.resolve(candidate).string();
            int code = 0;
            try {
                code = pp::TESTTI(path, nullptr);
            } catch (const pp::PlotFileError& e) {
                // A file too large or unreadable is not one of unknown kind.
                throw pp::ProgramStop(1, e.what());
            }
            if (code == 0)
                throw pp::ProgramStop(1, "UNKNOWN FILE FORMAT");
            name = candidate;
            kind = code;
            return;
        }
        con.print("THE FILE " + rtrim(candidate) + "  DOESN'T EXIST!\n");
        if (fromArgument)
            throw pp::ProgramStop(1);
        pp::WAIT(con, 3.0);
    }
}

} // namespace cv
