// The help file shipped beside Murvain: a topic for every command word, found
// the way HELP opens the pager, short plain lines, and command-file examples
// that the dispatcher takes as their topic's command.
#include "postproc/commands/dispatch.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace help_file_test {

using pp::Cmd;
using pp::Source;

std::filesystem::path shippedHelp()
{
    return testsupport::binaryDir() / "postproc/commands/murvain.hlp";
}

std::vector<std::string> helpLines()
{
    std::istringstream in(testsupport::readFile(shippedHelp()));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// What a user types after HELP for a menu entry: its first word ("HELP, ?"
// gives help, "#, $, /" gives #); "@" stands for the command-file sign.
std::string typedWord(const std::string& entry)
{
    return lower(entry.substr(0, entry.find(',')));
}

// The word a topic is headed by: the entry's first word, "@" and "#" by name.
std::string topicOf(const std::string& entry)
{
    if (entry == "@")
        return "AT-SIGN";
    if (entry.front() == '#')
        return "NUMBER-SIGN";
    return entry.substr(0, entry.find(','));
}

// A topic heading: the word at column 1, in capitals, then a colon.
bool isHeading(const std::string& line)
{
    const std::size_t colon = line.find(':');
    if (line.empty() || line.front() == ' ' || colon == std::string::npos || colon == 0)
        return false;
    return std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-';
    });
}

std::vector<std::string> entriesWithAt()
{
    std::vector<std::string> e{"@"};
    const std::vector<std::string>& menu = pp::menuWords();
    e.insert(e.end(), menu.begin(), menu.end());
    return e;
}

TEST(HelpFile, TopicsFollowTheMenuInOrder)
{
    std::vector<std::string> heads;
    for (const std::string& l : helpLines())
        if (isHeading(l))
            heads.push_back(l.substr(0, l.find(':')));
    std::vector<std::string> want;
    for (const std::string& e : entriesWithAt())
        want.push_back(topicOf(e));
    EXPECT_EQ(heads, want);
}

TEST(HelpFile, LinesArePlainTextOfAtMost79Characters)
{
    const std::vector<std::string> lines = helpLines();
    ASSERT_GT(lines.size(), 500u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& l = lines[k];
        EXPECT_LE(l.size(), 79u) << "line " << k + 1;
        EXPECT_TRUE(std::all_of(l.begin(), l.end(), [](char c) { return c >= ' ' && c <= '~'; }))
            << "line " << k + 1;
        EXPECT_TRUE(l.empty() || l.back() != ' ') << "line " << k + 1 << " ends in a blank";
    }
}

// Each word of the menu, typed after HELP or "?", is a HELP line in both
// tables, and the pager opened as HELP opens it lands on the word's topic; where
// a longer word ending in the same text comes first, that topic's second line
// sends the reader on with n (the pager's next match) and the next match is it.
TEST(HelpFile, HelpAndQuestionMarkOpenEveryWordsTopic)
{
    const std::vector<std::string> lines = helpLines();
    for (const std::string& entry : entriesWithAt()) {
        const std::string topic = topicOf(entry);
        for (const std::string& lead : {std::string("help "), std::string("? ")}) {
            const std::string line = lead + typedWord(entry);
            if (line == "? help") { // two words of the group at once: no command
                EXPECT_EQ(pp::recognise(line, Source::Keyboard, false), Cmd::None);
                continue;
            }
            EXPECT_EQ(pp::recognise(line, Source::Keyboard, false), Cmd::Help) << line;
            EXPECT_EQ(pp::recognise(line, Source::CommandFile, false), Cmd::Help) << line;
            const std::vector<std::string> argv = pp::helpArgv(line, "murvain.hlp");
            ASSERT_EQ(argv.size(), 4u) << line;
            const std::string& text = argv[2];
            std::vector<std::size_t> hits;
            for (std::size_t k = 0; k < lines.size(); ++k)
                if (lines[k].find(text) != std::string::npos)
                    hits.push_back(k);
            ASSERT_FALSE(hits.empty()) << line;
            const std::size_t at = hits.front();
            if (lines[at].rfind(topic + ":", 0) == 0)
                continue;
            SCOPED_TRACE(line + " opens at: " + lines[at]);
            ASSERT_TRUE(isHeading(lines[at]));
            ASSERT_LT(at + 1, lines.size());
            EXPECT_NE(lines[at + 1].find("Press n for the " + topic + " topic."), std::string::npos);
            ASSERT_GE(hits.size(), 2u);
            EXPECT_EQ(lines[hits[1]].rfind(topic + ":", 0), 0u);
        }
    }
}

// The topic of every word of a table row is headed by the row's summary, and
// shows the row's arguments after the word.
TEST(HelpFile, EveryRowsTopicHasItsSummaryAndForm)
{
    std::map<std::string, std::vector<std::string>> topics;
    std::string topic;
    for (const std::string& l : helpLines()) {
        if (isHeading(l))
            topic = l.substr(0, l.find(':'));
        if (!topic.empty())
            topics[topic].push_back(l);
    }
    for (const pp::CommandRow& row : pp::commandTable()) {
        std::vector<std::string> entries;
        for (const pp::MenuEntry& e : row.menu)
            entries.push_back(e.text);
        if (entries.empty())
            entries.push_back(row.words.front());
        for (const std::string& entry : entries) {
            const std::string t = topicOf(entry);
            ASSERT_TRUE(topics.count(t)) << t;
            const std::vector<std::string>& lines = topics[t];
            EXPECT_EQ(lines.front(), t + ":  " + row.help);
            if (row.arguments.empty() || &entry != &entries.front())
                continue;
            // The sign commands take their arguments without a blank.
            std::string word = entry.substr(0, entry.find(','));
            const std::string form = word + (word == "@" || word == "#" ? "" : " ") + row.arguments;
            // The topic's words as one text: a form may break across lines.
            std::string text;
            for (const std::string& l : lines) {
                std::istringstream in(l);
                for (std::string w; in >> w;)
                    text += w + " ";
            }
            EXPECT_NE(text.find(form), std::string::npos) << t << " does not show \"" << form << "\"";
        }
    }
}

// The command a topic is about: the table entry one of whose words is the
// topic's word.
Cmd commandOf(const std::string& topic)
{
    const std::string word = topic == "NUMBER-SIGN" ? "#" : topic == "AT-SIGN" ? "@" : lower(topic);
    for (const pp::CommandRow& t : pp::commandTable())
        for (std::string w : t.words) {
            while (!w.empty() && w.back() == ' ')
                w.pop_back();
            if (w == word)
                return t.cmd;
        }
    return Cmd::None;
}

TEST(HelpFile, EveryExampleIsTakenAsItsTopicsCommand)
{
    const std::string example = "  Example:  ";
    const std::string typed = "  Typed:  "; // "@" reads command files: a keyboard line
    std::map<std::string, int> count;
    std::string topic;
    for (const std::string& l : helpLines()) {
        if (isHeading(l)) {
            topic = l.substr(0, l.find(':'));
            count[topic];
            continue;
        }
        const bool fromFile = l.rfind(example, 0) == 0;
        const bool atKeyboard = l.rfind(typed, 0) == 0;
        if (!fromFile && !atKeyboard)
            continue;
        ASSERT_FALSE(topic.empty()) << l;
        ++count[topic];
        const std::string cmdLine = lower(l.substr((fromFile ? example : typed).size()));
        const Cmd want = commandOf(topic);
        ASSERT_NE(want, Cmd::None) << topic;
        if (fromFile) {
            EXPECT_EQ(pp::recognise(cmdLine, Source::CommandFile, false), want) << topic << ": " << cmdLine;
        } else {
            EXPECT_EQ(pp::recognise(cmdLine, Source::Keyboard, false), want) << topic << ": " << cmdLine;
            EXPECT_EQ(pp::recognise(cmdLine, Source::CommandFile, false), Cmd::None) << cmdLine;
        }
    }
    EXPECT_EQ(count.size(), entriesWithAt().size());
    for (const auto& [t, n] : count)
        EXPECT_EQ(n, 1) << t << " has " << n << " examples";
}

// The program as the build leaves it: its help file beside it, and HELP
// FOURIER opening the pager at the FOURIER topic.
TEST(HelpFile, MurvainInTheBuildFolderShowsTheFourierTopic)
{
    const std::filesystem::path murvain = testsupport::binaryDir() / "postproc/commands/murvain";
    ASSERT_TRUE(std::filesystem::exists(murvain));
    EXPECT_EQ(testsupport::readFile(murvain.parent_path() / "murvain.hlp"),
              testsupport::readFile(testsupport::sourceDir() / "postproc/commands/murvain.hlp"));

    testsupport::TempDir dir;
    const std::filesystem::path input = dir / "keys.txt";
    testsupport::writeFile(input, "\nhelp fourier\nstop\n"); // no file, then the command
    std::string out;
    int status = -1;
    {
        const pptest::StandInPager pager(testsupport::sourceDir() / "tests/standins/pager-show", dir.path(),
                                         (dir / "unused.txt").string());
        status = testsupport::runCommand({"/bin/sh", "-c", "exec \"$0\" < \"$1\"", murvain.string(), input.string()},
                                         &out);
    }
    EXPECT_EQ(status, 0) << out;
    // The stand-in pager prints its page right after the prompt.
    EXPECT_NE(out.find("PLOT: FOURIER:  Fourier analysis of the first requested curve\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SEND NEW PAIR [ <CR> to accept old ; ABORT ] :"), std::string::npos) << out;
    EXPECT_EQ(out.find("DOESN' EXIST"), std::string::npos) << out;
}

} // namespace help_file_test
