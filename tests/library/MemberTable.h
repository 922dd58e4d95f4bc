#pragma once
// The member table of the library walks (tests/tools/library_members.txt):
// the circuits each walk runs a member in, and why the members it runs in
// none are not compared, by their own row or by their kind. The file's head
// comment gives its statements.
#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace librun {

// A fault of the table, with the line it is on.
struct MemberTableError : std::runtime_error {
    MemberTableError(int line, const std::string& what);
    int line;
};

// A control source feeding a case: the member and its data.
struct Feed {
    std::string member;
    std::map<int, double> data;
};

// One circuit a walk runs a member in.
struct TableCase {
    std::string member;
    std::string family;
    std::string roles;
    // Typed over the member's defaults (the row's typed data where the case
    // says "typed", then the case's own items).
    std::map<int, double> data;
    // Unset: the walk's own default.
    std::optional<double> tolerance;
    std::optional<double> dt;
    std::optional<int> steps;
    std::vector<double> points;
    std::vector<int> phaseItems;
    // Items typed 0 for the frequency scan: a line's resistances.
    std::vector<int> lossless;
    std::vector<Feed> feeds;
    // Set when the walk's roads refuse the member: the ruling.
    std::string ruling;
    bool solverOnly = false;
    int line = 0;
};

// A member of the archive with its component kind.
struct KindOf {
    std::string member;
    int kind = 0;
};

// Where the table puts the members of the archive in one walk.
struct Coverage {
    // Compared: a case of the walk or its harness.
    std::set<std::string> compared;
    // Not compared, with the reason (the member's own or its kind's).
    std::map<std::string, std::string> reasons;
    // Neither compared nor given a reason: each fails the walk.
    std::vector<std::string> unplaced;
    // Compared and given a reason of their own in the same walk.
    std::vector<std::string> comparedAndNamed;
    // Compared though their kind is named as not compared.
    std::vector<std::string> comparedInNamedKind;
    // Rows of names the archive does not hold.
    std::vector<std::string> strangers;
};

class MemberTable {
public:
    // Throws MemberTableError naming the line.
    static MemberTable Parse(std::istream& in);
    static MemberTable Read(const std::filesystem::path& file);
    // The table of the source tree, read once.
    static const MemberTable& Shared();

    // The walk's cases in table order.
    std::vector<TableCase> Cases(const std::string& walk) const;
    Coverage Cover(const std::string& walk, const std::vector<KindOf>& archive) const;

private:
    struct Row {
        std::map<std::string, std::vector<TableCase>> cases;
        std::set<std::string> harness;
        std::map<std::string, std::string> reasonKey;
        int line = 0;
    };
    std::map<std::string, std::string> reasons_;
    // Walk, kind: reason key.
    std::map<std::string, std::map<int, std::string>> kinds_;
    std::map<std::string, Feed> feeds_;
    std::vector<std::string> order_;
    std::map<std::string, Row> rows_;
};

// The walk's coverage of the archive, every member that is neither compared
// nor given a reason (or is both, or no member) a failure of the calling
// test; `compared` says what the walk does with a member ("checked").
Coverage ExpectEveryMemberPlaced(const std::string& walk, const std::string& compared);

} // namespace librun
