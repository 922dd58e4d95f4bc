#include "postproc/commands/file_commands.h"

#include "postproc/commands/utilities.h"

#include <filesystem>
#include <optional>

namespace pp {

namespace {

constexpr std::string_view kDefective = "    ?? ?? ??  Defective file name: ";

bool startsWith(std::string_view text, std::string_view head)
{
    return text.substr(0, head.size()) == head;
}

// The answer is a blank-padded field: "END" alone also begins with "END ".
bool beginsWord(const std::string& answer, std::string_view word)
{
    return startsWith(answer + " ", word);
}

std::string cutComments(std::string text)
{
    text = text.substr(0, text.find('{'));
    return text.substr(0, text.find('['));
}

// The name without a kind gets ".pl4"; "case." gets "pl4". Only the last
// path component counts, so "../case" is "../case.pl4".
std::string withPl4(const std::string& name)
{
    const std::string_view last = std::string_view(name).substr(static_cast<std::size_t>(LENDIR(name)));
    const std::size_t dot = last.find('.');
    if (dot == std::string_view::npos)
        return name + ".pl4";
    if (dot + 1 == last.size())
        return name + "pl4";
    return name;
}

// One choice of FILE or PL4. Nothing of the connected file changes until a
// file is chosen.
class FileChoice {
public:
    FileChoice(Session& s, Console& con, const ReaderHooks& hooks)
        : s_(s), con_(con), hooks_(hooks), nolog_(s.shared.hdr.NOLOG), kfile_(s.run.KFILE),
          sep_(s.shared.OSNAME == "linux" ? '/' : '\\')
    {
    }

    bool files()
    {
        const std::string name = nameOnLine(4);
        // The kind comes from the last component's extension, the name keeps its case.
        if (const int kind = kindFromExtension(name); kind != 0) {
            // A COMTRADE, PSS or CSV name is taken without an existence test:
            // its reader reports a missing file.
            take(name, name, kind);
            return true;
        }
        if (!name.empty()) {
            const bool folder = name.back() == sep_;
            const std::string file = folder ? name : withPl4(name);
            if (file != ".pl4") {
                if (folder ? isFolder(file) : isFile(file))
                    return folder ? pickFrom(file) : choose(file, name, true);
                defective(file);
                if (kfile_ == 1) {
                    WAIT(con_, 3.0);
                    throw ProgramStop(1);
                }
            }
        }
        return askFile();
    }

    bool pl4()
    {
        const std::string name = nameOnLine(3);
        if (!name.empty()) {
            const std::string file = withPl4(name);
            if (isFile(file))
                return choose(file, name, true);
            con_.message("THE FILE " + file + " DOESN'T EXIST!\n", nolog_);
            WAIT(con_, 5.0);
            return false;
        }
        for (;;) {
            prompt("SEND .pl4 FILE NAME [ END; DIR ] : ");
            const std::optional<std::string> a = con_.answer(kfile_);
            if (!a)
                return false;
            std::string answer = rtrim(*a);
            if (beginsWord(answer + "   ", "END ") || beginsWord(answer + "   ", "end "))
                return false;
            answer = rtrim(cutComments(answer));
            if (beginsWord(answer, "DIR ") || beginsWord(answer, "dir ")) {
                std::string pick;
                if (!select("pl4", nullptr, pick))
                    return false;
                con_.print("File = " + pick + "\n");
                answer = pick;
            }
            const std::string file = withPl4(ltrim(answer));
            if (isFile(file))
                return choose(file, answer, true);
            con_.message("THE FILE " + file + " DOESN'T EXIST!\n", nolog_);
            if (answerEndsInFile())
                return false;
        }
    }

private:
    Session& s_;
    Console& con_;
    const ReaderHooks& hooks_;
    int nolog_;
    int kfile_;
    char sep_;

    // The text after the command word and one blank, without comments.
    std::string nameOnLine(std::size_t wordLength) const
    {
        const std::string& typed = s_.run.TYPED;
        if (typed.size() <= wordLength + 1)
            return {};
        return ltrim(rtrim(cutComments(typed.substr(wordLength + 1))));
    }

    bool isFile(const std::string& name) const
    {
        std::error_code ec;
        return !name.empty() && std::filesystem::is_regular_file(con_.resolve(name), ec);
    }

    bool isFolder(const std::string& name) const
    {
        std::error_code ec;
        return std::filesystem::is_directory(con_.resolve(name), ec);
    }

    static bool isEnd(const std::string& answer) { return beginsWord(answer + "   ", "END ") || answer == "end"; }

    void prompt(const std::string& text)
    {
        con_.print("\n" + text);
        con_.log("\n" + text + "\n", nolog_);
    }

    void defective(const std::string& name) { con_.message(std::string(kDefective) + name + "\n", nolog_); }

    // A command file's next line is its next command, not a second try at a
    // file name: after an answer that names no file the question ends.
    bool answerEndsInFile() const
    {
        if (kfile_ != 1)
            return false;
        con_.message("   ---  The command file's answer names no file: the question ends, nothing is chosen.\n",
                     nolog_);
        return true;
    }

    // Numbered list of one kind of file; false when nothing was picked.
    bool select(const char* kind, const std::filesystem::path* folder, std::string& pick)
    {
        std::string ext = kind;
        pick.clear();
        SEL_FILE(con_, pick, ext, folder);
        return !pick.empty();
    }

    void take(const std::string& file, const std::string& given, int kform)
    {
        s_.shared.FILENAME = file;
        s_.shared.KFORM = kform;
        s_.next.PENDING = given;
        s_.run.IOPEN = 1;
    }

    // The readers leave no plot file open, so nothing is closed before the
    // variant test. A file of unknown kind is refused: the connected file
    // stays, where the reader-less code 0 would leave the name of a file
    // nobody read.
    bool choose(const std::string& file, const std::string& given, bool logReading)
    {
        if (logReading) {
            std::string field = file.substr(0, std::min<std::size_t>(254, file.size()));
            field.resize(254, ' ');
            con_.log("READING DATA FROM " + field + "\n", 0);
        }
        const int kform = hooks_.TESTTI ? hooks_.TESTTI(s_, con_, con_.resolve(file).string()) : 0;
        if (kform <= 0) {
            // A file that could not be tested has had its reason given.
            if (kform == 0)
                con_.message(" UNKNOWN FILE FORMAT\n", nolog_);
            return false;
        }
        take(file, given, kform);
        return true;
    }

    // A pick from the .pl4 files of `folder` (the working folder when empty),
    // joined to it.
    bool pickFrom(const std::string& folder)
    {
        const std::filesystem::path dir = folder.empty() ? con_.workDir : con_.resolve(folder);
        std::string pick;
        if (!select("pl4", &dir, pick))
            return false;
        const std::string file = folder + withPl4(pick);
        if (!isFile(file)) {
            defective(file);
            return false;
        }
        return choose(file, pick.substr(0, pick.find('.')), false);
    }

    // The HP-GL converter shows a picture file; only an existing regular file
    // is handed to it, as one argument of its own. False when there is none.
    bool show(const std::string& name)
    {
        if (!isFile(name)) {
            con_.print("The file " + name + " not exists.\n");
            WAIT(con_, 3.0);
            return false;
        }
        const std::vector<std::string> argv = converterArgv(s_.set.PCXPROG, con_.resolve(name).string());
        if (argv.empty() || con_.runProgram(argv) < 0)
            con_.print("The HP-GL converter " + rtrim(s_.set.PCXPROG) + " could not be started.\n");
        return true;
    }

    bool askFile()
    {
        for (;;) {
            prompt("SEND .pl4 FILE NAME [ END; DIR; HP-GL ] : ");
            const std::optional<std::string> a = con_.answer(kfile_);
            if (!a)
                return false;
            const std::string answer = rtrim(*a);
            if (isEnd(answer))
                return false;
            if (answer.find("DIR") != std::string::npos || answer.find("dir") != std::string::npos) {
                if (beginsWord(answer, "DIR ") || beginsWord(answer, "dir ")) {
                    const std::size_t last = answer.rfind(sep_);
                    const std::string folder = last == std::string::npos || last < 4
                                                   ? std::string()
                                                   : ltrim(answer.substr(4, last - 3));
                    if (!folder.empty() && !isFolder(folder)) {
                        defective(folder);
                        if (answerEndsInFile())
                            return false;
                        continue;
                    }
                    return pickFrom(folder);
                }
                if (!show(ltrim(answer)) && answerEndsInFile())
                    return false;
                continue;
            }
            if (answer.empty())
                return false;
            for (const char* word : {"HP-GL", "hp-gl", "HPGL", "hpgl"})
                if (answer.find(word) != std::string::npos)
                    return askHpgl();
            const std::string file = withPl4(ltrim(answer));
            if (isFile(file))
                return choose(file, answer, false);
            defective(file);
            if (answerEndsInFile())
                return false;
        }
    }

    // Shows HP-GL files until the user gives up; nothing is chosen here.
    bool askHpgl()
    {
        for (;;) {
            prompt("SEND HP-GL FILE NAME [ END; DIR ] : ");
            const std::optional<std::string> a = con_.keyboardLine();
            if (!a)
                return false;
            const std::string answer = rtrim(*a);
            if (isEnd(answer) || answer.empty())
                return false;
            if (beginsWord(answer, "DIR ") || beginsWord(answer, "dir ")) {
                for (std::string pick; select("plt", nullptr, pick);)
                    show(pick);
                return false;
            }
            const std::string name = ltrim(answer);
            if (isFile(name))
                show(name);
            else
                defective(name);
        }
    }
};

void connectChosen(Session& s, Console& con, const ReaderHooks& hooks, bool chosen)
{
    s.run.KFAMILY = (s.shared.KFORM == 9 || s.shared.KFORM == 10) ? 2 : 1;
    if (chosen)
        resetAndConnect(s, con, hooks);
}

} // namespace

std::vector<std::string> converterArgv(std::string_view pcxprog, const std::string& file)
{
    std::vector<std::string> argv;
    std::size_t k = 0;
    while (k < pcxprog.size()) {
        const std::size_t end = std::min(pcxprog.find(' ', k), pcxprog.size());
        if (end > k)
            argv.emplace_back(pcxprog.substr(k, end - k));
        k = end + 1;
    }
    if (!argv.empty())
        argv.push_back(file);
    return argv;
}

bool FILES(Session& s, Console& con, const ReaderHooks& hooks)
{
    return FileChoice(s, con, hooks).files();
}

bool PL4FILE(Session& s, Console& con, const ReaderHooks& hooks)
{
    return FileChoice(s, con, hooks).pl4();
}

void fileCommand(Session& s, Console& con, const ReaderHooks& hooks)
{
    // The export counter keeps growing so that a reloaded file's exports never overwrite earlier ones.
    connectChosen(s, con, hooks, FILES(s, con, hooks));
}

void pl4Command(Session& s, Console& con, const ReaderHooks& hooks)
{
    connectChosen(s, con, hooks, PL4FILE(s, con, hooks));
}

} // namespace pp
