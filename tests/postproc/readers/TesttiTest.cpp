// The variant test decides from the first 19 bytes, later rules overriding
// earlier ones, and logs what it decided.
#include "postproc/readers/ReaderIo.h"
#include "postproc/readers/Testti.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace testti_test {

namespace {

// Brings the text to exactly the 19 bytes that TESTTI looks at. The padding is x, which triggers
// none of the rules; the date in the first case already has 19 characters and stays as it is.
std::string head(const std::string& start)
{
    std::string h = start;
    h.resize(19, 'x');
    return h;
}

struct VariantCase {
    std::string bytes;
    int code;
};

TEST(Testti, RulesInOrder)
{
    // Several entries meet two rules at once to pin which one wins: "+/-x" starts like code 3, but
    // its third byte "-" makes it 2. The literal with \x84 is split because the b after it is a
    // hexadecimal digit and would be taken into the escape.
    const VariantCase cases[] = {
        {head("05-Mar-24  12.34.56"), 2},
        {head("abc-"), 4},
        {head("+bcd"), 3},
        {head("+bc-"), 6},        // "+" with a fourth "-" is SALFORD, not 3 or 4
        {head("  --"), 1},        // two blanks win over the dashes
        {head("\x84" "b-d-"), 5}, // byte 132 wins over the dashes
        {head("//-x"), 7},
        {head("+/-x"), 2},
        {head("abcdefg"), 0},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        const auto path = dir / "f.pl4";
        testsupport::writeFile(path, c.bytes);
        // TESTTI may rewrite the name it is given, so it gets a copy.
        std::string name = path.string();
        std::ostringstream log;
        pp::VariantHeader header{};
        EXPECT_EQ(pp::TESTTI(name, &log, &header), c.code) << c.bytes;
        // The header hands back the bytes as read, whichever rule decided.
        EXPECT_EQ(std::string(header.begin(), header.end()), c.bytes.substr(0, 19));
    }
}

TEST(Testti, LogLinesNameTheFileTheTypeAndTheTimeHint)
{
    testsupport::TempDir dir;
    const auto path = dir / "relay.pl4";
    testsupport::writeFile(path, head("ab-Time"));
    // Three blanks in front and four behind become seven behind once the name is moved left.
    std::string name = "   " + path.string() + "    ";
    const std::size_t width = name.size();
    std::ostringstream log;
    EXPECT_EQ(pp::TESTTI(name, &log), 2);
    // Left-justified in place, same width.
    EXPECT_EQ(name, path.string() + std::string(7, ' '));
    EXPECT_EQ(name.size(), width);
    EXPECT_EQ(log.str(), "FILE  = " + path.string() + "\nFILE TYPE  2 C-LIKE      \n" +
                             "POSSIBLY \"EXPORT-RELAY\" GENERATED FILE\n");

    // With the lower-case word one byte further on and type 0, the log must end after the type
    // line.
    testsupport::writeFile(path, head("abcdtime"));
    std::ostringstream log2;
    std::string name2 = path.string();
    EXPECT_EQ(pp::TESTTI(name2, &log2), 0);
    EXPECT_EQ(log2.str(), "FILE  = " + path.string() + "\nFILE TYPE  0 UNKNOWN     \n");
}

TEST(Testti, ShortOrMissingFileIsAnErrorNamingIt)
{
    testsupport::TempDir dir;
    const auto path = dir / "short.pl4";
    // One byte short of the 19 needed. Both calls here also pass a null log, which must be
    // accepted.
    testsupport::writeFile(path, std::string(18, 'a'));
    std::string name = path.string();
    try {
        pp::TESTTI(name, nullptr);
        FAIL() << "no error";
    } catch (const pp::PlotFileError& e) {
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos);
    }
    std::string missing = (dir / "none.pl4").string();
    EXPECT_THROW(pp::TESTTI(missing, nullptr), pp::PlotFileError);
}

TEST(Testti, ExtensionCodes)
{
    EXPECT_EQ(pp::kformFromExtension("case.cfg"), 9);
    EXPECT_EQ(pp::kformFromExtension("CASE.CFF"), 10);
    EXPECT_EQ(pp::kformFromExtension("a.pss"), 8);
    EXPECT_EQ(pp::kformFromExtension("runs/Case.Csv"), 11);
    EXPECT_EQ(pp::kformFromExtension("case.pl4"), 0);
    // Only the last path component's extension counts.
    EXPECT_EQ(pp::kformFromExtension("runs.csv/case.pl4"), 0);
    EXPECT_EQ(pp::kformFromExtension("old.cfg.d/case"), 0);
    EXPECT_EQ(pp::kformFromExtension("case.cfg.pl4"), 0);
    // A leading dot starts a file name, not an extension, so this name has none.
    EXPECT_EQ(pp::kformFromExtension(".csv"), 0);
}

} // namespace

}  // namespace testti_test
