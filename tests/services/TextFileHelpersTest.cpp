/*
 * Checks the text, file and folder helpers and the master password check. The text tests compare
 * results with worked strings. The file tests build a small tree in a temporary folder, call a
 * helper, and then look at the disk, because several helpers delete or create entries besides
 * returning a value. The password test goes from a plain text to its stored form and back to a
 * matcher.
 */
#include "services/MasterPassword.h"
#include "services/TextFileHelpers.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace text_file_helpers_test {

using namespace rz;
namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(TextHelpers, QuoteLastPosBaseNameBits)
{
    EXPECT_EQ(QuoteIfBlank("C:\\Program Files\\x.exe"), "\"C:\\Program Files\\x.exe\"");
    EXPECT_EQ(QuoteIfBlank("C:\\x.exe"), "C:\\x.exe");
    // Quotes inside the text are doubled once the text is quoted, so a "b" becomes "a ""b""".
    EXPECT_EQ(QuoteIfBlank("a \"b\""), "\"a \"\"b\"\"\"");

    // Positions count from 1 and 0 means not found. In "xabyab" the last "ab" starts at the fifth
    // character; the flag asks for matching case.
    EXPECT_EQ(LastPos("ab", "xabyab", true), 5);
    EXPECT_EQ(LastPos("AB", "xabyab", false), 5);
    EXPECT_EQ(LastPos("AB", "xabyab", true), 0);
    EXPECT_EQ(LastPos("ab", "a", true), 0);
    EXPECT_EQ(LastPos("ab", "ab", true), 1);

    // Only the last extension goes, and a dot in a folder name does not count as one. Both slash
    // kinds end the folder part.
    EXPECT_EQ(ExtractBaseName("C:\\a.b\\c.d.e"), "c.d");
    EXPECT_EQ(ExtractBaseName("C:\\a.b\\c"), "c");
    EXPECT_EQ(ExtractBaseName("/a.b/c.d"), "c");

    // Bits are numbered from 1, and the number wraps after 32, so 33 tests bit 1 again.
    EXPECT_TRUE(BitIsSet(1, 1));
    EXPECT_TRUE(BitIsSet(33, 1));
    EXPECT_FALSE(BitIsSet(2, 1));
    EXPECT_TRUE(BitIsSet(32, 0x80000000u));

    const char a[] = "abcdef", b[] = "abcxef";
    // The buffers first differ at index 3, so three bytes compare equal and four do not. A count
    // of zero or below compares nothing.
    EXPECT_FALSE(BuffersDiffer(a, b, 3));
    EXPECT_TRUE(BuffersDiffer(a, b, 4));
    EXPECT_FALSE(BuffersDiffer(a, b, 0));
    EXPECT_FALSE(BuffersDiffer(a, b, -5));
}

TEST(TextHelpers, StrToIntDefaultTakesOnlyWholeIntegers)
{
    // The default -1 marks a refusal: blanks, trailing letters, a lone sign and values outside the
    // int range all give it, while both int limits are still accepted.
    const std::pair<const char*, int> cases[] = {
        {"42", 42},         {"-17", -17},       {"+5", 5},     {"", -1},   {" 5", -1}, {"5 ", -1},
        {"12a", -1},        {"-", -1},          {"2147483647", 2147483647}, {"-2147483648", INT_MIN},
        {"2147483648", -1}, {"99999999999999999999", -1},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(StrToIntDefault(std::string_view(text), -1), value) << text;
        // The temporary QString lives to the end of the full expression, so the view stays valid
        // during the call.
        EXPECT_EQ(StrToIntDefault(QStringView(QString::fromLatin1(text)), -1), value) << text;
    }
}

TEST(TextHelpers, SplitLongLinesCutsOnceAtTheLastSplitCharacter)
{
    // The last blank within ten columns is the ninth character; it stays at the end of the first
    // part and "gh ij" moves down.
    EXPECT_EQ(SplitLongLines("ab cd ef gh ij", 10), "ab cd ef \ngh ij\n");
    // The code part fits: the comment may run on.
    EXPECT_EQ(SplitLongLines("abcdefgh -- a long comment here", 10), "abcdefgh -- a long comment here\n");
    // With no split character the line stays whole, though it is over the width.
    EXPECT_EQ(SplitLongLines("abcdefghijklmn", 10), "abcdefghijklmn\n");
    // Split characters after the width are passed over; the comment follows the cut.
    EXPECT_EQ(SplitLongLines("a+bcdefghij/k -- c d", 10), "a+\nbcdefghij/k -- c d\n");
    // Outer blank lines go, lines keep their own order, CR LF is accepted.
    EXPECT_EQ(SplitLongLines("\r\n  x\r\ny*yyyyyyyyyyyyy\n\n", 5), "x\ny*\nyyyyyyyyyyyyy\n");
    EXPECT_EQ(SplitLongLines("   ", 5), "");
}

TEST(TextHelpers, AutomaticNodeNames)
{
    // True means a name the user chose. Automatic names are X or XX in either case with a
    // four-digit number other than 0000; the XX form may carry letters behind it.
    const std::pair<const char*, bool> cases[] = {
        {"X0001", false}, {"x0001", false}, {"XX0012", false}, {"xx0012ABC", false},
        {"X0000", true},  {"XA0012", true}, {"NODE", true},    {"", true},
        {"X001", true},   {"XX0000", true}, {"X-001", true},   {"X000A", true},
    };
    for (const auto& [name, user] : cases)
        EXPECT_EQ(IsUserNodeName(name), user) << name;
}

TEST(TextHelpers, RichTextToPlainText)
{
    const char* doc =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "{\\*\\generator Writer;}\\pard\\f0\\fs20 Line \\b one\\b0\\par\n"
        "caf\\'e9 \\{x\\}\\tab \\u8364?euro\\line end\\par}";
    EXPECT_EQ(RtfToPlainText(doc), QString::fromUtf8("Line one\ncaf\xC3\xA9 {x}\t\xE2\x82\xAC" "euro\nend\n"));
    EXPECT_EQ(RtfToPlainText("plain caf\xE9"), QString::fromUtf8("plain caf\xC3\xA9"));
    // Unbalanced and deeply nested input ends without harm.
    std::string deep = "{\\rtf1 " + std::string(100000, '{') + "x";
    // With 100000 open groups, a parser that recursed once per brace could run out of stack.
    EXPECT_EQ(RtfToPlainText(deep), "x");
    EXPECT_EQ(RtfToPlainText("{\\rtf1 a}}}}b\\"), "ab");
}

TEST(FileHelpers, FolderTests)
{
    TempDir dir;
    writeFile(dir / "plain", "x");
    EXPECT_TRUE(FolderExists(dir.path()));
    EXPECT_FALSE(FolderExists(dir / "plain"));
    EXPECT_FALSE(FolderExists(dir / "none"));
    EXPECT_FALSE(FolderExists(""));

    EXPECT_TRUE(FolderWritable(dir.path()));
    EXPECT_FALSE(FolderWritable(""));
    EXPECT_FALSE(FolderWritable(dir / "none"));
    // Only "plain" may be in the folder: the writability test must leave no trial file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // Mixes both slash kinds in one path; each has to separate folders.
    const std::string deep = (dir / "a").string() + "\\b/c";
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    EXPECT_TRUE(CreateFolderPath(deep));  // already there
    // These endings are refused even though the folder itself already exists.
    for (const char* end : {"\\", "/", "*", "?", ":", "|", "\"", "<", ">"})
        EXPECT_FALSE(CreateFolderPath(deep + end)) << end;
    EXPECT_FALSE(CreateFolderPath(""));
    EXPECT_FALSE(CreateFolderPath((dir / "plain" / "sub").string()));
    EXPECT_FALSE(CreateFolderPath((dir / "plain").string()));
}

TEST(FileHelpers, FileHasDataDeletesOnlyEmptyFilesItCouldOpen)
{
    TempDir dir;
    writeFile(dir / "full", "data");
    writeFile(dir / "empty", "");
    EXPECT_TRUE(FileHasData(dir / "full"));
    EXPECT_FALSE(FileHasData(dir / "empty"));
    // The call itself removes the empty file, so asking whether a file has data can change the
    // disk.
    EXPECT_FALSE(fs::exists(dir / "empty"));
    EXPECT_FALSE(FileHasData(dir / "none"));
    EXPECT_FALSE(FileHasData(dir.path()));
    EXPECT_TRUE(fs::exists(dir.path()));
    // A pipe is no file with data, and opening it must not wait for a writer.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(FileHasData(dir / "pipe"));
    EXPECT_TRUE(fs::exists(dir / "pipe"));

    // A file without permissions cannot be opened, so it has to stay although it is empty. Root
    // passes over permission bits, which would make the check meaningless.
    if (::geteuid() != 0) {  // root opens anything
        writeFile(dir / "locked", "");
        fs::permissions(dir / "locked", fs::perms::none);
        EXPECT_FALSE(FileHasData(dir / "locked"));
        EXPECT_TRUE(fs::exists(dir / "locked"));
    }
}

TEST(FileHelpers, DeleteFilesByMaskKeepsFoldersReadOnlyFilesAndOthers)
{
    TempDir dir;
    for (const char* n : {"run.pl4", "RUN2.PL4", "run.lis", "keep.pl4x", "ro.pl4"})
        writeFile(dir / n, "x");
    fs::create_directory(dir / "sub.pl4");
    fs::create_directory(dir / "inner");
    writeFile(dir / "inner" / "deep.pl4", "x");
    // On POSIX systems deleting depends on the folder's permissions, not the file's, so a plain
    // remove would take this file; the helper has to respect the read-only mode itself.
    fs::permissions(dir / "ro.pl4", fs::perms::owner_read);

    DeleteFilesByMask(dir.path(), "*.pl4");
    EXPECT_FALSE(fs::exists(dir / "run.pl4"));
    // The mask ignores case, so "*.pl4" takes RUN2.PL4 too.
    EXPECT_FALSE(fs::exists(dir / "RUN2.PL4"));
    EXPECT_TRUE(fs::exists(dir / "run.lis"));
    EXPECT_TRUE(fs::exists(dir / "keep.pl4x"));
    EXPECT_TRUE(fs::exists(dir / "ro.pl4"));
    EXPECT_TRUE(fs::is_directory(dir / "sub.pl4"));
    EXPECT_TRUE(fs::exists(dir / "inner" / "deep.pl4"));

    DeleteFilesByMask(dir / "missing", "*");  // no folder: nothing happens

    // "*.*" also matches a name without a dot, as on Windows, and a mask has to cover the whole
    // name.
    EXPECT_TRUE(MatchesMask("abc", "*.*"));
    EXPECT_TRUE(MatchesMask("a.b.c", "a*c"));
    EXPECT_TRUE(MatchesMask("ab", "a?"));
    EXPECT_FALSE(MatchesMask("a", "a?"));
    EXPECT_FALSE(MatchesMask("xab", "a*"));
}

TEST(FileHelpers, LocateFileSearchesProgramFolderThenPath)
{
    TempDir dir;
    fs::create_directories(dir / "prog");
    fs::create_directories(dir / "p1");
    fs::create_directories(dir / "p2");
    writeFile(dir / "p1" / "tool.exe", "1");
    writeFile(dir / "p2" / "tool.exe", "2");
    writeFile(dir / "prog" / "only.cfg", "c");
    // The list holds a missing folder and an empty entry before p1; both must be passed over. p1
    // stands before p2, so its copy wins.
    const std::string searchPath = (dir / "missing").string() + "::" + (dir / "p1").string() + ":" +
                                   (dir / "p2").string();

    // The folder given here does not exist, so only the file name is searched for, and the found
    // path replaces the name.
    std::string name = "C:\\somewhere\\tool.exe";
    EXPECT_TRUE(LocateFile(name, dir / "prog", searchPath));
    EXPECT_EQ(fs::path(name), dir / "p1" / "tool.exe");

    name = "only.cfg";
    EXPECT_TRUE(LocateFile(name, dir / "prog", searchPath));
    EXPECT_EQ(fs::path(name), dir / "prog" / "only.cfg");

    name = (dir / "p2" / "." / "tool.exe").string();
    EXPECT_TRUE(LocateFile(name, dir / "prog", ""));
    // fs::path compares part by part, so this holds only if the "." was removed from the result.
    EXPECT_EQ(fs::path(name), dir / "p2" / "tool.exe");

    name = "nowhere.exe";
    EXPECT_FALSE(LocateFile(name, dir / "prog", searchPath));
    // A failed search leaves the caller's name as it was.
    EXPECT_EQ(name, "nowhere.exe");
    name.clear();
    EXPECT_FALSE(LocateFile(name, dir / "prog", searchPath));
    name = "p1";  // a folder is no file
    EXPECT_FALSE(LocateFile(name, dir.path(), ""));
}

TEST(MasterPassword, OnlyTheConfiguredValueUnlocks)
{
    const TMasterPassword none = BuildMasterPassword("");
    EXPECT_FALSE(none.isSet());
    // With nothing configured even the empty text is refused, so an unset password never unlocks.
    EXPECT_FALSE(none.matches(""));
    EXPECT_FALSE(none.matches("anything"));
    EXPECT_EQ(MakeMasterPasswordHash(""), "");

    const std::string stored = MakeMasterPasswordHash("s3cr\xE9t");
    EXPECT_EQ(stored.find("s3cr"), std::string::npos);
    // Hashing the same text twice gives different strings, so a stored value is checked through
    // BuildMasterPassword and matches, not by comparing hashes.
    EXPECT_NE(stored, MakeMasterPasswordHash("s3cr\xE9t"));  // salted
    const TMasterPassword m = BuildMasterPassword(stored);
    EXPECT_TRUE(m.isSet());
    EXPECT_TRUE(m.matches("s3cr\xE9t"));
    EXPECT_FALSE(m.matches("s3cret"));
    EXPECT_FALSE(m.matches(""));

    // A damaged or hand-made setting is no master value at all.
    for (std::string bad : {std::string("plain"), stored.substr(0, stored.size() - 4),
                            std::string("pbkdf2-sha256$1$AAAAAAAAAAA=$") + stored.substr(stored.rfind('$') + 1)})
        EXPECT_FALSE(BuildMasterPassword(bad).isSet()) << bad;
}

}  // namespace text_file_helpers_test
