/*
 * Reads the member table line by line and answers, for one walk, which circuits it runs and where
 * each member of the archive stands. A line is cut into tokens, its first word picks the
 * statement, and the cases after a member's name go into that member's row. Reasons, feeds and
 * families must stand above the lines that use them, since parsing is one pass with no look back.
 * The first slip throws with its line number, so a table that comes back is complete. Coverage
 * then sets the rows against the archive's list, and the last function turns each misplaced member
 * into a test failure.
 */
#include "tests/library/MemberTable.h"

#include "tests/library/LibraryRunFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace librun {

namespace {

// The walks that read the table: a case of any other name is a slip of the
// pen that would otherwise drop out of every walk unseen.
const std::set<std::string> kWalks = {"steady", "physics"};

// `quoted` tells a text from a word of the same letters: a quoted ";" does not part a row, and
// reason texts, family names and rulings must be quoted. It is set only when the token begins with
// a quote, so family="A B" counts as a word.
struct Token {
    std::string text;
    bool quoted = false;
};

// Words, quoted texts (a quoted part inside a word joins it: family="A B")
// and ';' on their own.
std::vector<Token> Tokens(const std::string& line, int at)
{
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // Seen only where a token would begin: a '#' inside a word or a quoted text is kept as a
        // character.
        if (c == '#')
            break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == ';') {
            out.push_back({";", false});
            ++i;
            continue;
        }
        Token t;
        t.quoted = c == '"';
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != ';') {
            if (line[i] != '"') {
                t.text += line[i++];
                continue;
            }
            // Runs to the closing quote, taking blanks, ';' and '#' as text. A doubled quote
            // stands for one: "a ""b""" gives a "b". The outer loop then goes on, so letters
            // directly after the closing quote join the same token.
            for (++i;; ++i) {
                if (i >= line.size())
                    throw MemberTableError(at, "a text has no closing quote");
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        t.text += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.text += line[i];
            }
        }
        out.push_back(std::move(t));
    }
    return out;
}

double Number(const std::string& s, int at)
{
    // The whole text must be used up: "1e-3" passes, while "5x" and the empty text (an option such
    // as tol written without a value) are refused.
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        throw MemberTableError(at, "\"" + s + "\" is no number");
    return v;
}

int Whole(const std::string& s, int at)
{
    // "1.5" is refused rather than cut to 1, because reading stops at the point, before the end of
    // the text.
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        throw MemberTableError(at, "\"" + s + "\" is no whole number");
    return v;
}

std::vector<std::string> Split(const std::string& s)
{
    // An empty text gives no parts and a comma at the end adds none, but "1,,2" keeps its empty
    // middle part, which Number and Whole then refuse.
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, ','))
        out.push_back(part);
    return out;
}

// ITEM=VALUE into `data`; false when the token is no item.
bool Item(const std::string& t, std::map<int, double>& data, int at)
{
    // The first character that is no digit must be the '='. So "12=0.5" stores 0.5 for item 12,
    // while "tol=0.5" returns false and is left for the caller to try as an option; a malformed
    // value after a proper item number throws instead.
    const auto eq = t.find('=');
    if (eq == std::string::npos || eq == 0 || t.find_first_not_of("0123456789") != eq)
        return false;
    const int item = Whole(t.substr(0, eq), at);
    if (item < 1)
        throw MemberTableError(at, "item numbers start at 1");
    if (!data.emplace(item, Number(t.substr(eq + 1), at)).second)
        throw MemberTableError(at, "item " + std::to_string(item) + " is given twice");
    return true;
}

const std::string& Walk(const std::string& w, int at)
{
    // Hands back the reference it was given, so the argument must outlive the result; callers pass
    // the text of a token they still hold.
    if (!kWalks.count(w))
        throw MemberTableError(at, "\"" + w + "\" is no walk (steady, physics)");
    return w;
}

} // namespace

MemberTableError::MemberTableError(int at, const std::string& what)
    : std::runtime_error("line " + std::to_string(at) + ": " + what), line(at)
{
}

MemberTable MemberTable::Parse(std::istream& in)
{
    MemberTable t;
    std::map<std::string, std::string> family;
    std::map<int, double> typed;
    // Points into `t.rows_`; a std::map does not move its entries when others are added, so it
    // stays good until the next member line sets it anew.
    Row* row = nullptr;
    std::string member;
    int at = 0;

    const auto addCase = [&](const std::vector<Token>& w) {
        if (!row)
            throw MemberTableError(at, "a case outside a member's row");
        const std::string& walk = Walk(w[0].text, at);
        if (w.size() < 2)
            throw MemberTableError(at, "a case needs its roles, \"harness\" or \"no\"");
        if (w[1].text == "harness") {
            if (w.size() != 2 || !row->harness.insert(walk).second)
                throw MemberTableError(at, "\"harness\" stands alone, once a walk");
            return;
        }
        if (w[1].text == "no") {
            // Because the key must be known here, Cover can look the reason up with at() and find
            // it.
            if (w.size() != 3 || !t.reasons_.count(w[2].text))
                throw MemberTableError(at, "\"no\" takes a reason given before");
            if (!row->reasonKey.emplace(walk, w[2].text).second)
                throw MemberTableError(at, member + " has a reason in " + walk + " already");
            return;
        }
        TableCase c;
        c.member = member;
        // Empty when the walk has had no family line yet; that is refused only after the options
        // are read, since the case may name its own family.
        c.family = family[walk];
        c.roles = w[1].text;
        c.line = at;
        // Kept apart from the typed data so that a case may override them without counting as
        // "given twice", wherever "typed" stands in the case. With typed 1=10 2=5, a case saying
        // "typed 1=20" ends with 1=20 and 2=5.
        std::map<int, double> items;
        for (std::size_t i = 2; i < w.size(); ++i) {
            const std::string& s = w[i].text;
            const auto eq = s.find('=');
            const std::string key = eq == std::string::npos ? s : s.substr(0, eq);
            const std::string value = eq == std::string::npos ? std::string() : s.substr(eq + 1);
            // Nothing is left to do in this branch: Item has already stored the value.
            if (Item(s, items, at)) {
            } else if (s == "typed") {
                if (typed.empty())
                    throw MemberTableError(at, member + " has no typed data");
                c.data.insert(typed.begin(), typed.end());
            } else if (key == "tol") {
                c.tolerance = Number(value, at);
            } else if (key == "dt") {
                c.dt = Number(value, at);
            } else if (key == "steps") {
                c.steps = Whole(value, at);
            } else if (key == "points") {
                for (const std::string& x : Split(value))
                    c.points.push_back(Number(x, at));
                // "points=0,100,0.001,5" is two pairs; three values are refused.
                if (c.points.size() % 2)
                    throw MemberTableError(at, "points come in pairs");
            } else if (key == "phase") {
                for (const std::string& x : Split(value))
                    c.phaseItems.push_back(Whole(x, at));
            } else if (key == "lossless") {
                for (const std::string& x : Split(value))
                    c.lossless.push_back(Whole(x, at));
            } else if (key == "feed") {
                for (const std::string& f : Split(value)) {
                    const auto known = t.feeds_.find(f);
                    if (known == t.feeds_.end())
                        throw MemberTableError(at, "no feed \"" + f + "\" is given before");
                    c.feeds.push_back(known->second);
                }
            } else if (key == "family") {
                c.family = value;
            } else if (s == "refused" && i + 1 < w.size() && w[i + 1].quoted) {
                // Takes the next token along with this one, so the loop does not read the ruling's
                // text as an option.
                c.ruling = w[++i].text;
            } else if (s == "solver-only") {
                c.solverOnly = true;
            } else {
                throw MemberTableError(at, "\"" + s + "\" is no option of a case");
            }
        }
        if (c.solverOnly && c.ruling.empty())
            throw MemberTableError(at, "solver-only goes with a ruling");
        for (const auto& [item, v] : items)
            c.data[item] = v;
        if (c.family.empty())
            throw MemberTableError(at, "a case before its walk's first family");
        row->cases[walk].push_back(std::move(c));
    };

    for (std::string line; std::getline(in, line);) {
        // Counts blank and comment lines too, so the number in an error is that of the line in the
        // file.
        ++at;
        std::vector<Token> w = Tokens(line, at);
        if (w.empty())
            continue;
        // Cases follow their member on indented lines or after a ';'.
        std::vector<std::vector<Token>> parts(1);
        for (Token& tok : w) {
            if (tok.text == ";" && !tok.quoted)
                parts.emplace_back();
            else
                parts.back().push_back(std::move(tok));
        }
        // Decided before the first word is looked at: an indented "member" is taken for a case and
        // refused as no walk.
        const bool indented = line[0] == ' ' || line[0] == '\t';
        // Taken only once the line is fully parted, as adding to `parts` could move its elements
        // and leave this reference dangling.
        const std::vector<Token>& s = parts[0];
        if (s.empty())
            throw MemberTableError(at, "an empty statement");
        const std::string& word = s[0].text;
        if (indented) {
            addCase(s);
        } else if (word == "reason") {
            if (s.size() != 3 || !s[2].quoted)
                throw MemberTableError(at, "reason KEY \"TEXT\"");
            if (!t.reasons_.emplace(s[1].text, s[2].text).second)
                throw MemberTableError(at, "reason " + s[1].text + " is given twice");
        } else if (word == "kinds") {
            if (s.size() < 4 || !t.reasons_.count(s[2].text))
                throw MemberTableError(at, "kinds WALK KEY N..., the reason given before");
            // One reason for a kind in each walk; the same kind may be named again for another
            // walk.
            auto& kinds = t.kinds_[Walk(s[1].text, at)];
            for (std::size_t i = 3; i < s.size(); ++i)
                if (!kinds.emplace(Whole(s[i].text, at), s[2].text).second)
                    throw MemberTableError(at, "kind " + s[i].text + " is named twice in " + s[1].text);
        } else if (word == "feed") {
            if (s.size() < 3)
                throw MemberTableError(at, "feed KEY MEMBER ITEM=VALUE...");
            Feed f{s[2].text, {}};
            for (std::size_t i = 3; i < s.size(); ++i)
                if (!Item(s[i].text, f.data, at))
                    throw MemberTableError(at, "\"" + s[i].text + "\" is no ITEM=VALUE");
            if (!t.feeds_.emplace(s[1].text, std::move(f)).second)
                throw MemberTableError(at, "feed " + s[1].text + " is given twice");
        } else if (word == "family") {
            if (s.size() != 3 || !s[2].quoted)
                throw MemberTableError(at, "family WALK \"NAME\"");
            // Holds for the cases below it in this walk, across members, until the walk's next
            // family line; the other walk keeps its own.
            family[Walk(s[1].text, at)] = s[2].text;
        } else if (word == "member") {
            if (s.size() < 2)
                throw MemberTableError(at, "member NAME");
            member = s[1].text;
            if (t.rows_.count(member))
                throw MemberTableError(at, member + " has a row already");
            row = &t.rows_[member];
            row->line = at;
            t.order_.push_back(member);
            // Without this, a member without typed data would let its cases take those of the
            // member before.
            typed.clear();
            // The loop halts at the first token that is no item, and the check below it names that
            // token in the error.
            std::size_t i = 2;
            if (i < s.size() && s[i].text == "typed")
                for (++i; i < s.size(); ++i)
                    if (!Item(s[i].text, typed, at))
                        break;
            if (i < s.size())
                throw MemberTableError(at, "\"" + s[i].text + "\" after the member's name");
        } else {
            throw MemberTableError(at, "\"" + word + "\" is no statement");
        }
        // Only a member line may carry further parts, and none may be empty, so a ';' at the end
        // of the line is refused too.
        for (std::size_t p = 1; p < parts.size(); ++p) {
            if (parts[p].empty() || word != "member")
                throw MemberTableError(at, "';' parts a member's row into its cases");
            addCase(parts[p]);
        }
    }
    return t;
}

MemberTable MemberTable::Read(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw MemberTableError(0, "cannot open " + file.string());
    return Parse(in);
}

const MemberTable& MemberTable::Shared()
{
    // Read on the first call and kept to the end of the program, so references to it stay good. If
    // reading throws, the next call tries again.
    static const MemberTable table = Read(testsupport::sourceDir() / "tests/tools/library_members.txt");
    return table;
}

std::vector<TableCase> MemberTable::Cases(const std::string& walk) const
{
    std::vector<TableCase> out;
    // Goes by `order_` because `rows_` is sorted by name and would lose the table's order. A name
    // enters both together, so at() finds its row.
    for (const std::string& m : order_) {
        const auto at = rows_.at(m).cases.find(walk);
        if (at != rows_.at(m).cases.end())
            out.insert(out.end(), at->second.begin(), at->second.end());
    }
    return out;
}

Coverage MemberTable::Cover(const std::string& walk, const std::vector<KindOf>& archive) const
{
    Coverage c;
    std::set<std::string> held;
    for (const KindOf& k : archive)
        held.insert(k.member);
    for (const std::string& m : order_) {
        const Row& r = rows_.at(m);
        // Asked of every row, whichever walk is covered: a misspelt name shows up even if its row
        // says nothing about this walk.
        if (!held.count(m))
            c.strangers.push_back(m);
        const bool compared = r.cases.count(walk) || r.harness.count(walk);
        if (compared)
            c.compared.insert(m);
        // A member can be both compared and given a reason; parsing lets that pass, and it is
        // recorded here.
        if (const auto why = r.reasonKey.find(walk); why != r.reasonKey.end()) {
            c.reasons[m] = reasons_.at(why->second);
            if (compared)
                c.comparedAndNamed.push_back(m);
        }
    }
    const auto walkKinds = kinds_.find(walk);
    // The reason key of a kind the walk names as not compared, or null.
    const auto kindKey = [&](int kind) -> const std::string* {
        if (walkKinds == kinds_.end())
            return nullptr;
        const auto at = walkKinds->second.find(kind);
        return at == walkKinds->second.end() ? nullptr : &at->second;
    };
    // The rows are done first, so a member's own reason wins over its kind's. Say the walk names
    // kind 1, and A and B are of kind 1 and C of kind 2, with a case for A alone: A is compared in
    // a named kind, B gets the kind's reason, and C is unplaced.
    for (const KindOf& k : archive) {
        const std::string* key = kindKey(k.kind);
        if (c.compared.count(k.member)) {
            if (key)
                c.comparedInNamedKind.push_back(k.member);
        } else if (!c.reasons.count(k.member)) {
            if (key)
                c.reasons[k.member] = reasons_.at(*key);
            else
                c.unplaced.push_back(k.member);
        }
    }
    return c;
}

Coverage ExpectEveryMemberPlaced(const std::string& walk, const std::string& compared)
{
    // ADD_FAILURE does not end the test, so one run lists all the misplaced members and the
    // coverage is still returned.
    const Coverage c = MemberTable::Shared().Cover(walk, ArchiveMemberKinds());
    for (const std::string& m : c.unplaced)
        ADD_FAILURE() << m << " is neither " << compared << " nor named with a reason";
    for (const std::string& m : c.comparedAndNamed)
        ADD_FAILURE() << m << " is " << compared << " and named as not " << compared;
    for (const std::string& m : c.comparedInNamedKind)
        ADD_FAILURE() << m << " is " << compared << " and its kind is named as not " << compared;
    for (const std::string& m : c.strangers)
        ADD_FAILURE() << m << " is no member";
    return c;
}

} // namespace librun
