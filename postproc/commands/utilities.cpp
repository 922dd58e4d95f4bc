/*
 * Gives the rest of the program its small console and text services: numbered file lists, number
 * reading from loose text, string clean-up, shell calls and capped line reading. Both list
 * routines collect names through listFolder, which stops the program by ASSERT_ZR when the folder
 * cannot be opened. LEEDOR cuts out a ten-character field and hands it to IW33, which cleans it
 * with QUITAL before ListInput reads the numbers. No state is kept between calls; input, output,
 * folder and arguments come from the Console.
 */
#include "postproc/commands/utilities.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/commands/list_input.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <istream>
#include <vector>

namespace pp {

namespace {

// Matches beyond this count are left out of a list without a message, which keeps the item numbers
// well within an int.
constexpr std::size_t kMaxNames = 10000;

// Directory entries in the order the listing gives them.
std::vector<std::string> listFolder(Console& con, const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec)
        ASSERT_ZR(con, 1, ".: not openable");
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        // An error while stepping through an open folder is not fatal: the names gathered so far
        // are returned.
        if (ec)
            break;
        names.push_back(it->path().filename().string());
    }
    return names;
}

// The pause before every 20th full row; the answer is always from the keyboard.
void pagePause(Console& con, int row)
{
    // Rows count from 1, so with four names to a row the first pause comes after 76 names, ahead
    // of row 20.
    if (row % 20 == 0) {
        con.print("<CR> to continue ");
        (void)con.keyboardLine();
    }
}

} // namespace

void SEL_FILE(Console& con, std::string& name, std::string& ext, const std::filesystem::path* folder)
{
    // Three characters of the extension count. A request for DIR becomes pl4, and the caller's ext
    // is changed with it.
    std::string e3 = ext.substr(0, std::min<std::size_t>(3, ext.size()));
    std::string up = upper(e3);
    if (up == "DIR") {
        ext = "pl4";
        e3 = "pl4";
        up = "PL4";
    }
    std::vector<std::string> list;
    for (const std::string& n : listFolder(con, folder ? *folder : con.workDir)) {
        // The extension begins at the first dot and is compared over four characters: "run.pl4"
        // and "run.pl4x" match pl4, while "run.old.pl4" yields ".old" and does not.
        const std::size_t dot = n.find('.');
        if (dot == std::string::npos)
            continue;
        const std::string four = n.substr(dot, 4);
        if ((four == "." + e3 || four == "." + up) && list.size() < kMaxNames)
            list.push_back(n);
    }
    const int count = static_cast<int>(list.size());
    const int fullRows = count / 4;
    for (int r = 0; r * 4 < count; ++r) {
        const int row = r + 1;
        // A short last row gets no pause. With 78 names there are 19 full rows, so row 20 with its
        // two names is printed at once.
        if (row <= fullRows)
            pagePause(con, row);
        std::string line;
        for (int k = r * 4; k < std::min(count, r * 4 + 4); ++k) {
            // The cut to 16 characters is for display; the choice below returns the full name from
            // the list.
            std::string n16 = list[static_cast<std::size_t>(k)].substr(0, 16);
            n16.resize(16, ' ');
            line += "[" + fmtI(k + 1, 3) + "]:" + n16;
        }
        con.print(line + "\n");
    }
    for (;;) {
        con.print("number of file ");
        std::optional<std::string> l;
        // Free-format reading goes on over empty lines to the next value.
        do {
            l = con.keyboardLine();
        } while (l && rtrim(*l).empty());
        if (!l)
            return; // end of input: no choice
        int k = 0;
        try {
            ListInput in(*l);
            if (in.read(k) != ListInput::Got::Value)
                k = 0;
        } catch (const ListInputError&) {
            continue; // not a number: ask again
        }
        if (k < 0)
            continue;
        if (k > count) {
            con.print("number of file must be <= " + fmtI(count, 0) + "\n");
            continue;
        }
        // An answer of 0, or a line that yields no value, leaves the caller's name as it was. Item
        // numbers start at 1, hence the k - 1.
        if (k > 0)
            name = list[static_cast<std::size_t>(k - 1)];
        return;
    }
}

void DSP_FILE(Console& con, std::string_view extIn)
{
    const std::string ext = rtrim(extIn);
    // Upper case is applied to the first three characters and the rest stays, so "pl4x" is also
    // looked for as "PL4x". Unlike SEL_FILE, the whole text after the first dot must match.
    const std::string up = upper(ext.substr(0, std::min<std::size_t>(3, ext.size()))) +
                           (ext.size() > 3 ? ext.substr(3) : std::string());
    std::vector<std::string> list;
    for (const std::string& n : listFolder(con, con.workDir)) {
        const std::size_t dot = n.find('.');
        if (dot == std::string::npos)
            continue;
        const std::string tail = n.substr(dot);
        if ((tail == "." + ext || tail == "." + up) && list.size() < kMaxNames)
            list.push_back(n);
    }
    const int count = static_cast<int>(list.size());
    const int fullRows = count / 5;
    for (int r = 0; r * 5 < count; ++r) {
        if (r + 1 <= fullRows)
            pagePause(con, r + 1);
        std::string line;
        for (int k = r * 5; k < std::min(count, r * 5 + 5); ++k) {
            std::string n16 = list[static_cast<std::size_t>(k)].substr(0, 16);
            n16.resize(16, ' ');
            line += n16 + " ";
        }
        con.print(line + "\n");
    }
}

void ASSERT_ZR(Console& con, int status, std::string_view message)
{
    if (status == 0)
        return;
    con.error(" " + std::string(message) + "\n");
    // The stop travels as an exception with exit code 1, so nothing after a failed check in the
    // caller runs.
    throw ProgramStop(1);
}

void WAIT(Console& con, double seconds)
{
    // The sleep hook may be unset; the wait is then skipped.
    if (seconds > 0 && con.sleep)
        con.sleep(seconds);
}

std::string ARGUM(const Console& con, int k)
{
    if (k < 0 || static_cast<std::size_t>(k) >= con.args.size())
        return {};
    return rtrim(con.args[static_cast<std::size_t>(k)]);
}

bool asksForUsage(const Console& con)
{
    const std::string first = ARGUM(con, 1);
    return first == "--help" || first == "-h" || first == "-?" || first == "/?";
}

// Unwanted characters become blanks rather than vanish, so neighbouring numbers stay apart:
// "12V34" turns into "12 34". Commas are blanked too, while signs, points and E survive for forms
// such as 1.5E-3.
void QUITAL(std::string& text)
{
    for (char& c : text) {
        const bool keep = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'E' || c == 'e';
        if (!keep)
            c = ' ';
    }
}

int IW33(Console& con, std::string_view text, std::span<double> values)
{
    std::string work(text.substr(0, std::min<std::size_t>(254, text.size())));
    QUITAL(work);
    work = rtrim(work);
    // The added zeros stand in for numbers the line lacks: "5 7" read into three values gives 5, 7
    // and 0.
    for (int k = 0; k < 21; ++k)
        work += ",0";
    ListInput in(work);
    try {
        for (double& v : values)
            if (in.read(v) == ListInput::Got::End)
                break;
    } catch (const ListInputError&) {
        // The values read before the bad one keep what was read, so a caller must look at the
        // result before using them.
        con.print("Bad number, resend line\n");
        con.print(">" + std::string(text) + "\n");
        WAIT(con, 3.0);
        return 1;
    }
    return 0;
}

// Takes the ten characters after "#", or the first ten of the line without one, and blanks out
// column p of that field. With "#3-8" and p = 2 the field becomes "3,8", which gives the curves 3
// to 8 and the count 6.
int LEEDOR(Console& con, std::string_view line, int p, std::array<int, 20>& list)
{
    list.fill(0);
    const std::size_t hash = line.find('#');
    std::string ten(hash == std::string_view::npos ? line.substr(0, std::min<std::size_t>(10, line.size()))
                                                   : line.substr(hash + 1, 10));
    ten.resize(10, ' ');
    // QUITAL keeps a minus sign, so a dash between the two numbers has to be replaced here or
    // "3-8" would reach the reader as one item.
    if (p >= 1 && p <= 10)
        ten[static_cast<std::size_t>(p - 1)] = ',';
    double v[2] = {0.0, 0.0};
    IW33(con, ten, v);
    auto toInt = [](double x) {
        // Converting a double outside the int range is undefined, so such values are replaced
        // first. NaN fails the comparisons and becomes INT_MIN.
        if (!(x > INT_MIN) || !(x < INT_MAX))
            return x > 0 ? INT_MAX - 20 : INT_MIN;
        return static_cast<int>(std::trunc(x));
    };
    const int first = toInt(v[0]);
    int last = toInt(v[1]);
    // The difference is taken in long long because two ints far apart would overflow. The list has
    // 20 places: 5 to 40 is cut to 5 to 24.
    if (static_cast<long long>(last) - first > 19)
        last = first + 19;
    // A lone 5 is read as 5 and 0, which is an empty range.
    if (last < first)
        return 0;
    int n = 0;
    for (int k = first; k <= last; ++k)
        list[static_cast<std::size_t>(n++)] = k;
    return n;
}

void LOWSTR(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

// Makes one word without slashes, at most 132 characters long: "a b/c" becomes "ab_c".
void NOBLANK(std::string& text)
{
    std::string work;
    for (char& c : text) {
        if (c == '/')
            c = '_';
        if (c != ' ' && work.size() < 132)
            work += c;
    }
    text = work;
}

float HRDC(std::string_view text)
{
    if (rtrim(text).empty())
        return 0.0f;
    float v = 0.0f;
    ListInput in(text);
    in.read(v);
    return v;
}

// Reads through a float and drops the fraction, so "2.9" gives 2. Blank or unreadable text gives 0
// where HRDC would throw. Whole numbers above 16777216 may be rounded by the float.
int IDC(std::string_view text)
{
    if (rtrim(text).empty())
        return 0;
    float v = 0.0f;
    try {
        ListInput in(text);
        if (in.read(v) != ListInput::Got::Value)
            return 0;
    } catch (const ListInputError&) {
        return 0;
    }
    // INT_MAX as a float rounds up to 2 to the 31st, so the comparison must be strict to keep the
    // cast in range.
    if (!(v > static_cast<float>(INT_MIN)) || !(v < static_cast<float>(INT_MAX)))
        return 0;
    return static_cast<int>(std::trunc(v));
}

void CLS(Console& con, std::string_view osname)
{
    if (osname.substr(0, 5) == "linux")
        con.runProgram({"clear"});
    else if (osname.substr(0, 5) == "win32" || osname.substr(0, 3) == "dos")
        con.runProgram({"cls"});
}

void OSLIN(Console& con, std::string_view lineIn, std::string_view osname, int nolog)
{
    const std::string line = rtrim(ltrim(lineIn));
    if (line == "MS-DOS" || line == "ms-dos" || line == "OS" || line == "os" || line == "LINUX" || line == "linux") {
        con.message("Out to a shell: [exit] to return to murvain\n", nolog);
        if (osname.substr(0, 5) == "win32" || osname.substr(0, 3) == "dos") {
            con.runProgram({"command"});
        } else if (osname.substr(0, 5) == "linux") {
            con.runProgram({"sh"});
        }
        CLS(con, osname);
        return;
    }
    // Only the leading command word (or "!") goes: an "os" inside the
    // user's own command belongs to it.
    std::string cmd = line;
    if (!cmd.empty() && cmd[0] == '!') {
        cmd.erase(0, 1);
    } else {
        for (const char* w : {"MS-DOS", "ms-dos", "OS", "os", "LINUX", "linux"}) {
            const std::string word(w);
            // The word must end the line or be followed by a blank: "os ls" runs "ls", while
            // "osprey" is left whole.
            if (cmd.compare(0, word.size(), word) == 0 &&
                (cmd.size() == word.size() || cmd[word.size()] == ' ')) {
                cmd.erase(0, word.size());
                break;
            }
        }
    }
    cmd = ltrim(cmd);
    if (!cmd.empty())
        con.runShell(cmd);
}

std::string GETSYSOP() { return "linux"; }

std::string pad(std::string_view s, std::size_t n)
{
    std::string r(s.substr(0, std::min(n, s.size())));
    r.resize(n, ' ');
    return r;
}

// Works on the stream buffer directly and therefore sets the stream's state bits itself. With keep
// = 3, "abcdef" gives "abc" and the stream stands after the line's LF. A CR counts as an ordinary
// character.
bool getKeptLine(std::istream& in, std::string& line, std::size_t keep)
{
    line.clear();
    std::streambuf* sb = in.rdbuf();
    if (!in.good() || !sb)
        return false;
    using traits = std::char_traits<char>;
    int b = sb->sbumpc();
    if (b == traits::eof()) {
        in.setstate(std::ios::eofbit | std::ios::failbit);
        return false;
    }
    while (b != traits::eof() && b != '\n') {
        if (line.size() < keep)
            line.push_back(static_cast<char>(b));
        b = sb->sbumpc();
    }
    // A last line without LF still counts as read; the end mark set here makes the next call
    // return false.
    if (b == traits::eof())
        in.setstate(std::ios::eofbit);
    return true;
}

} // namespace pp
