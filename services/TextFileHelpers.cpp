/*
 * Collects independent helpers for text, numbers, RTF and files; they share no state. Text
 * functions work on 8-bit bytes and fold case for ASCII letters alone, and both StrToIntDefault
 * overloads run through one parser. The file functions report trouble through their result instead
 * of an error code, and PathFromFileName turns backslashes into slashes before names reach the
 * file system. Two of them change the disk beyond what a caller might expect: FileHasData removes
 * an empty file, and FolderWritable briefly creates one.
 */
#include "services/TextFileHelpers.h"

#include "common/Cp1252.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace rz {

namespace {

// Independent of the locale; bytes from 0x80 up stay as they are.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The cast matters: with a signed char, bytes from 0x80 up would be negative and count as blanks.
bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view trimAll(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && isTrimmed(s[b]))
        ++b;
    while (e > b && isTrimmed(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Accepts an optional sign followed by decimal digits and nothing else; blanks, a lone sign or a
// value outside int give def. Works on 8-bit and UTF-16 text alike by widening each unit to
// char32_t.
template <typename Str>
int parseInt(const Str& text, int def)
{
    const auto n = static_cast<size_t>(text.size());
    if (n == 0)
        return def;
    size_t i = 0;
    bool neg = false;
    auto at = [&](size_t k) { return static_cast<char32_t>(text[k]); };
    if (at(0) == U'+' || at(0) == U'-') {
        neg = at(0) == U'-';
        i = 1;
    }
    if (i == n)
        return def;
    int64_t v = 0;
    for (; i < n; ++i) {
        char32_t c = at(i);
        if (c < U'0' || c > U'9')
            return def;
        v = v * 10 + (c - U'0');
        // One above INT_MAX is let through for now, because "-2147483648" needs it before the sign
        // is applied; the check after the loop refuses it without the minus. Stopping here also
        // keeps v far from overflowing.
        if (v > int64_t(INT_MAX) + 1)
            return def;
    }
    if (neg)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return def;
    return static_cast<int>(v);
}

} // namespace

std::string QuoteIfBlank(std::string_view s)
{
    // Only a space calls for quotes: a tab or a quote mark alone leaves the text unchanged.
    if (s.find(' ') == std::string_view::npos)
        return std::string(s);
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    // Inner quotes are doubled, so a "b" comes out as "a ""b""".
    for (char c : s) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
    return out;
}

// Gives the 1-based position of the last occurrence, or 0 for none or an empty sub. Looking for
// "ab" in "abcab" starts at offset 3, matches there and gives 4.
int LastPos(std::string_view sub, std::string_view s, bool caseSensitive)
{
    if (sub.empty() || sub.size() > s.size())
        return 0;
    // The test runs before the decrement, so offset 0 is tried as well and the unsigned counter is
    // not used after it wraps.
    for (size_t start = s.size() - sub.size() + 1; start-- > 0;) {
        bool same = true;
        for (size_t k = 0; k < sub.size() && same; ++k) {
            char a = s[start + k], b = sub[k];
            same = caseSensitive ? a == b : lowerAscii(a) == lowerAscii(b);
        }
        if (same)
            return static_cast<int>(start + 1);
    }
    return 0;
}

// Breaks each line that is too long once, at the last blank or operator within width; the
// remainder is not split again, even if it is still too long. Blanks around the whole text are
// dropped, and every line ends in '\n' whatever its ending was.
std::string SplitLongLines(std::string_view text, int width)
{
    std::string out;
    std::string_view rest = trimAll(text);
    out.reserve(rest.size() + rest.size() / 8 + 2);
    while (!rest.empty()) {
        size_t eol = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, eol);
        if (eol == std::string_view::npos) {
            rest = {};
        } else {
            size_t next = eol + 1;
            // Takes CR LF as one line end; otherwise each pair would add an empty line.
            if (rest[eol] == '\r' && next < rest.size() && rest[next] == '\n')
                ++next;
            rest = rest.substr(next);
        }
        // Measures only up to the first "--", so a long comment does not cause a break and none is
        // put inside it.
        const size_t codeLen = std::min(line.find("--"), line.size());
        size_t split = 0;
        if (width >= 0 && codeLen > static_cast<size_t>(width)) {
            // The break character stays on the first line. With width 10, "a := b + c;" has 11
            // characters; j stops at 9, giving "a := b + " and "c;". When no break point is found,
            // or width is 0, the line stays whole.
            for (size_t j = std::min(codeLen, static_cast<size_t>(width)); j >= 1; --j) {
                char c = line[j - 1];
                if (c == ' ' || c == '*' || c == '+' || c == '-' || c == '/') {
                    split = j;
                    break;
                }
            }
        }
        if (split > 0) {
            out.append(line.substr(0, split));
            out += '\n';
            out.append(line.substr(split));
        } else {
            out.append(line);
        }
        out += '\n';
    }
    return out;
}

// Gives false for names that begin with X or XX and a four-digit number of at least 1, in either
// case of letter. "x0012" gives false, while "X0000" and "Node1" give true.
bool IsUserNodeName(std::string_view name)
{
    // Looks at the first six characters at most, so "XX0001abc" is judged as "XX0001" and also
    // gives false.
    const size_t n = std::min<size_t>(name.size(), 6);
    if (n != 5 && n != 6)
        return true;
    char head[6];
    for (size_t i = 0; i < n; ++i)
        head[i] = upperAscii(name[i]);
    if (head[0] != 'X' || (n == 6 && head[1] != 'X'))
        return true;
    // The last four characters of head are the number; text that is no number becomes 0 and so
    // counts as a user name.
    return StrToIntDefault(std::string_view(head + n - 4, 4), 0) < 1;
}

int StrToIntDefault(std::string_view text, int def) { return parseInt(text, def); }

int StrToIntDefault(QStringView text, int def)
{
    // Hands parseInt plain UTF-16 units. Digits of other scripts lie outside '0'..'9' and
    // therefore give def.
    struct View {
        QStringView v;
        qsizetype size() const { return v.size(); }
        char16_t operator[](size_t k) const { return v[static_cast<qsizetype>(k)].unicode(); }
    };
    return parseInt(View{text}, def);
}

namespace {

// Destinations whose text is not part of the document's plain text.
bool isSkippedDestination(std::string_view word)
{
    static constexpr std::string_view skipped[] = {
        "fonttbl",   "colortbl", "stylesheet", "info",     "pict",       "object",        "header",
        "footer",    "headerl",  "headerr",    "headerf",  "footerl",    "footerr",       "footerf",
        "footnote",  "fldinst",  "themedata",  "datastore", "latentstyles", "colorschememapping",
        "listtable", "listoverridetable",      "rsidtbl",  "generator",  "filetbl",       "revtbl",
        "pgdsctbl",  "xmlnstbl", "listtext",   "pntext",   "pntxta",     "pntxtb",        "bkmkstart",
        "bkmkend",   "nonshppict", "mmathPr",  "userprops", "docvar",
    };
    return std::find(std::begin(skipped), std::end(skipped), word) != std::end(skipped);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString RtfToPlainText(std::string_view rtf)
{
    if (rtf.substr(0, 5) != "{\\rtf") {
        std::u16string u = common::cp1252ToUtf16(rtf);
        return QString(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size()));
    }

    struct State {
        bool skip = false;
        int ucSkip = 1;
    };
    // Hostile documents may nest without end; deeper groups share the state
    // of the deepest kept level.
    constexpr size_t maxDepth = 256;
    std::vector<State> stack;
    size_t overflow = 0;
    State cur;
    int pendingSkip = 0;  // characters still to drop after a \u character
    QString out;

    auto put = [&](char16_t c) {
        // The count drops inside hidden groups too, so it stays in step with the text.
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!cur.skip)
            out.append(QChar(c));
    };
    auto putByte = [&](unsigned char b) { put(static_cast<char16_t>(common::cp1252ToUnicode(b))); };

    const size_t n = rtf.size();
    size_t i = 0;
    while (i < n) {
        const char c = rtf[i];
        if (c == '{') {
            // With 300 nested groups, 256 states are stored and 44 counted. The first 44 closing
            // braces then lower the count, and the later ones restore states.
            if (stack.size() < maxDepth)
                stack.push_back(cur);
            else
                ++overflow;
            // A fallback does not reach across a brace, so text after it is not swallowed.
            pendingSkip = 0;
            ++i;
        } else if (c == '}') {
            if (overflow > 0) {
                --overflow;
            } else if (!stack.empty()) {
                cur = stack.back();
                stack.pop_back();
            }
            pendingSkip = 0;
            // Bare line breaks in RTF source are layout, not text; paragraphs come from \par and
            // its like.
            ++i;
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else if (c != '\\') {
            putByte(static_cast<unsigned char>(c));
            ++i;
        } else if (i + 1 >= n) {
            ++i;
        } else {
            const char d = rtf[i + 1];
            if (d == '\\' || d == '{' || d == '}') {
                put(static_cast<char16_t>(d));
                i += 2;
            } else if (d == '\'') {
                // Two hex digits give one Windows-1252 byte: \'e9 is 14 * 16 + 9 = 233, "é".
                // Without both digits just the \' is passed over and what follows is read as text.
                int hi = i + 2 < n ? hexValue(rtf[i + 2]) : -1;
                int lo = i + 3 < n ? hexValue(rtf[i + 3]) : -1;
                if (hi >= 0 && lo >= 0) {
                    putByte(static_cast<unsigned char>(hi * 16 + lo));
                    i += 4;
                } else {
                    i += 2;
                }
            } else if (d == '*') {
                // Marks a destination that readers may ignore, so the rest of the group is hidden
                // until its closing brace restores the state.
                cur.skip = true;
                i += 2;
            } else if (d == '~') {
                put(u'\u00A0');
                i += 2;
            } else if (d == '_') {
                put(u'-');
                i += 2;
            } else if (d == '\r' || d == '\n') {
                put(u'\n');
                i += 2;
            } else if (!((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z'))) {
                i += 2;  // other control symbols (\- optional hyphen, \| ...) show nothing
            } else {
                size_t j = i + 1;
                while (j < n && ((rtf[j] >= 'a' && rtf[j] <= 'z') || (rtf[j] >= 'A' && rtf[j] <= 'Z')))
                    ++j;
                const std::string_view word = rtf.substr(i + 1, j - i - 1);
                bool hasParam = false;
                bool negative = false;
                long param = 0;
                // A minus belongs to the number only when a digit follows; otherwise it is left as
                // text.
                if (j < n && rtf[j] == '-' && j + 1 < n && rtf[j + 1] >= '0' && rtf[j + 1] <= '9') {
                    negative = true;
                    ++j;
                }
                while (j < n && rtf[j] >= '0' && rtf[j] <= '9') {
                    hasParam = true;
                    // Further digits are consumed but no longer added, which keeps param below
                    // 100,000,000 and within a 32-bit long.
                    if (param < 10000000)
                        param = param * 10 + (rtf[j] - '0');
                    ++j;
                }
                if (negative)
                    param = -param;
                // One space after a control word ends it and is not text; a second space would be
                // kept.
                if (j < n && rtf[j] == ' ')
                    ++j;
                i = j;

                if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
                    put(u'\n');
                } else if (word == "tab" || word == "cell") {
                    put(u'\t');
                } else if (word == "emdash") {
                    put(u'\u2014');
                } else if (word == "endash") {
                    put(u'\u2013');
                } else if (word == "bullet") {
                    put(u'\u2022');
                } else if (word == "lquote") {
                    put(u'\u2018');
                } else if (word == "rquote") {
                    put(u'\u2019');
                } else if (word == "ldblquote") {
                    put(u'\u201C');
                } else if (word == "rdblquote") {
                    put(u'\u201D');
                } else if (word == "emspace" || word == "enspace" || word == "qmspace") {
                    put(u' ');
                } else if (word == "uc" && hasParam) {
                    // The setting belongs to the group and goes back at its closing brace; the
                    // limit of 16 stops a wild value from swallowing the text after it.
                    cur.ucSkip = static_cast<int>(std::clamp(param, 0L, 16L));
                } else if (word == "u" && hasParam) {
                    // RTF writes the number as signed 16-bit, so units above 32767 arrive
                    // negative: -3913 + 65536 = 61623.
                    long v = param < 0 ? param + 65536 : param;
                    put(static_cast<char16_t>(v & 0xFFFF));
                    pendingSkip = cur.ucSkip;
                } else if (isSkippedDestination(word)) {
                    cur.skip = true;
                }
            }
        }
    }
    return out;
}

// Cuts the folder first, so a dot in a folder name does no harm, then the last extension:
// "a.b\c.tar.gz" gives "c.tar". A name such as ".profile" gives an empty text.
std::string ExtractBaseName(std::string_view fileName)
{
    size_t slash = fileName.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// Bits are numbered from 1: n = 3 shifts by 2 and so tests the value 4. The mask keeps the shift
// within 0..31, so n = 33 tests the same bit as n = 1.
bool BitIsSet(int n, uint32_t bits) { return (bits >> (static_cast<unsigned>(n - 1) & 31u)) & 1u; }

bool BuffersDiffer(const void* a, const void* b, int count)
{
    // Nothing to compare counts as equal, and the pointers are not touched.
    if (count <= 0)
        return false;
    return std::memcmp(a, b, static_cast<size_t>(count)) != 0;
}

fs::path PathFromFileName(std::string_view name)
{
    std::string s(name);
    std::replace(s.begin(), s.end(), '\\', '/');
    return fs::path(s);
}

bool FolderExists(const fs::path& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool FolderWritable(const fs::path& folder)
{
    if (folder.empty())
        return false;
    // Tries a real file instead of reading permission bits, which cannot show a read-only mount,
    // for instance.
    std::string tmpl = (folder / "$XXXXXX").string();
    // mkstemp writes the name it chose into tmpl, which is why unlink below finds the right file.
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    ::close(fd);
    return ::unlink(tmpl.c_str()) == 0;
}

// Creates the folder and any missing parents, and gives true if it already exists. Parents made
// before a later failure are not removed.
bool CreateFolderPath(std::string_view path)
{
    if (path.empty())
        return false;
    // Only the last character is checked, so a path ending in a separator is refused.
    if (std::string_view("\"*/:<>?\\|").find(path.back()) != std::string_view::npos)
        return false;
    const fs::path p = PathFromFileName(path);
    std::error_code ec;
    if (FolderExists(p) || fs::create_directory(p, ec))
        return true;
    const fs::path parent = p.parent_path();
    // A missing root, or a single relative name whose creation failed, ends
    // the recursion.
    if (parent.empty() || parent == p)
        return false;
    const std::string parentText = parent.string();
    // For "a/b/c" with only "a" present, this call creates "a/b" and the line below then adds "c".
    if (!FolderExists(parent) && (parent == parent.root_path() || !CreateFolderPath(parentText)))
        return false;
    // create_directory also gives false when the folder is already there, perhaps made by another
    // process meanwhile; that still counts as success.
    return fs::create_directory(p, ec) || FolderExists(p);
}

// Tries the name as given, then its bare file name in the current folder, progDir and the
// colon-separated searchPath, in that order. On success fileName becomes the full path; on failure
// it stays unchanged.
bool LocateFile(std::string& fileName, const fs::path& progDir, std::string_view searchPath)
{
    if (fileName.empty())
        return false;
    std::error_code ec;
    const fs::path given = PathFromFileName(fileName);
    fs::path found;
    if (fs::is_regular_file(given, ec)) {
        found = given;
    } else {
        // The folder part is dropped: "sub/x.txt" is looked for as "x.txt" in each folder.
        const fs::path bare = given.filename();
        if (bare.empty())
            return false;
        std::vector<fs::path> folders;
        folders.push_back(fs::current_path(ec));
        if (!progDir.empty())
            folders.push_back(progDir);
        size_t start = 0;
        while (start <= searchPath.size()) {
            size_t sep = searchPath.find(':', start);
            std::string_view part = searchPath.substr(start, sep == std::string_view::npos ? std::string_view::npos
                                                                                           : sep - start);
            if (!part.empty())
                folders.push_back(fs::path(std::string(part)));
            if (sep == std::string_view::npos)
                break;
            start = sep + 1;
        }
        for (const fs::path& f : folders) {
            // The current folder comes back empty when it cannot be determined.
            if (f.empty())
                continue;
            fs::path candidate = f / bare;
            if (fs::is_regular_file(candidate, ec)) {
                found = candidate;
                break;
            }
        }
        if (found.empty())
            return false;
    }
    fs::path full = fs::absolute(found, ec);
    if (ec)
        full = found;
    // Resolves "." and ".." in the text alone, without following links.
    fileName = full.lexically_normal().string();
    return true;
}

bool MatchesMask(std::string_view name, std::string_view mask)
{
    // Lets "*.*" match names without a dot as well.
    if (mask == "*.*")
        mask = "*";
    // Iterative match with one back-track point for the last '*'.
    size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || lowerAscii(mask[m]) == lowerAscii(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            // On a mismatch the last '*' takes one more character and matching resumes behind it.
            // For "a.b.txt" with "*.txt", the first dot matches but 'b' fails against 't', so the
            // star grows until it covers "a.b".
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the mask may hold nothing but stars.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

void DeleteFilesByMask(const fs::path& folder, std::string_view mask)
{
    if (folder.empty() || mask.empty())
        return;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec)
        return;
    // Names are gathered first and removed afterwards, so the folder does not change while it is
    // being listed.
    std::vector<fs::path> doomed;
    for (; it != end; it.increment(ec)) {
        if (ec)
            break;
        const fs::path& p = it->path();
        if (!MatchesMask(p.filename().string(), mask))
            continue;
        std::error_code sec;
        // Looks at the link itself, so a link to a folder is not taken for a folder and is removed
        // without touching its target.
        fs::file_status st = fs::symlink_status(p, sec);
        if (sec || fs::is_directory(st))
            continue;
        // Read-only files are kept, as on a platform where they cannot be deleted.
        if (!fs::is_symlink(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none)
            continue;
        doomed.push_back(p);
    }
    // Errors are ignored one by one: a file that cannot be removed does not keep the others.
    for (const fs::path& p : doomed)
        fs::remove(p, ec);
}

// True for a regular file of at least one byte. An empty regular file is deleted on the way, so
// calling this is more than a query.
bool FileHasData(const fs::path& fileName)
{
    std::error_code ec;
    if (fileName.empty() || !fs::exists(fileName, ec))
        return false;
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a pipe; the
    // regular-file check below then turns it away.
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;  // could not look inside: not ours to delete
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok || !S_ISREG(st.st_mode))
        return false;
    if (st.st_size > 0)
        return true;
    fs::remove(fileName, ec);
    return false;
}

} // namespace rz
