// The member table the library walks read: a member the table neither
// compares nor gives a reason, by its row or its kind, fails the walk; a
// table that says something it cannot mean is refused at its line.
#include "tests/library/MemberTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace member_table_test {

using namespace librun;

namespace {

MemberTable Table(const std::string& text)
{
    std::istringstream in(text);
    return MemberTable::Parse(in);
}

const char* const kTable = R"(# a small library
reason aids "no element in the network"
reason own "starts from a state of its own"
kinds steady aids 10 12
feed gate DC_01 1=1 3=0.002
family steady "branches"
member RES typed 1=20
  steady ER typed tol=2e-5 lossless=1,3
member IND0; steady no own
member CAP
  steady ER 1=3 points=1,2,3,4 feed=gate
  steady ER refused "none; the other road" solver-only family="refused"
member SRC; steady harness
)";

} // namespace

TEST(MemberTable, EveryMemberOfTheArchiveIsComparedOrPlacedByItsRowOrKind)
{
    const MemberTable t = Table(kTable);
    // Of kind 0 the walk compares some: one kind 0 member with no row of
    // its own is placed nowhere, as a new member of that kind would be.
    const std::vector<KindOf> archive = {{"RES", 0},  {"IND0", 0}, {"CAP", 0},  {"SRC", 5},
                                         {"PRB", 10}, {"SPL", 12}, {"NEW", 0}, {"NEW5", 5}};
    const Coverage c = t.Cover("steady", archive);
    EXPECT_EQ(c.compared, (std::set<std::string>{"RES", "CAP", "SRC"}));
    EXPECT_EQ(c.reasons, (std::map<std::string, std::string>{{"IND0", "starts from a state of its own"},
                                                              {"PRB", "no element in the network"},
                                                              {"SPL", "no element in the network"}}));
    EXPECT_EQ(c.unplaced, (std::vector<std::string>{"NEW", "NEW5"}));
    EXPECT_TRUE(c.comparedAndNamed.empty());
    EXPECT_TRUE(c.comparedInNamedKind.empty());
    EXPECT_TRUE(c.strangers.empty());

    // The other walk has no case and no kind: every member fails it.
    EXPECT_EQ(t.Cover("physics", archive).unplaced.size(), archive.size());

    // A compared member of a kind named as not compared, a row of no member.
    const Coverage odd = t.Cover("steady", {{"RES", 10}, {"IND0", 0}, {"CAP", 0}});
    EXPECT_EQ(odd.comparedInNamedKind, (std::vector<std::string>{"RES"}));
    EXPECT_EQ(odd.strangers, (std::vector<std::string>{"SRC"}));
}

TEST(MemberTable, CasesCarryTheirRowsDataAndOptions)
{
    const std::vector<TableCase> cases = Table(kTable).Cases("steady");
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_EQ(cases[0].member, "RES");
    EXPECT_EQ(cases[0].family, "branches");
    EXPECT_EQ(cases[0].data, (std::map<int, double>{{1, 20}}));
    EXPECT_EQ(cases[0].tolerance.value_or(0), 2e-5);
    EXPECT_FALSE(cases[0].dt.has_value());
    EXPECT_EQ(cases[0].lossless, (std::vector<int>{1, 3}));
    EXPECT_EQ(cases[1].points, (std::vector<double>{1, 2, 3, 4}));
    ASSERT_EQ(cases[1].feeds.size(), 1u);
    EXPECT_EQ(cases[1].feeds[0].member, "DC_01");
    EXPECT_EQ(cases[1].feeds[0].data, (std::map<int, double>{{1, 1}, {3, 0.002}}));
    EXPECT_EQ(cases[2].ruling, "none; the other road");
    EXPECT_TRUE(cases[2].solverOnly);
    EXPECT_EQ(cases[2].family, "refused");
}

TEST(MemberTable, ATableThatCannotMeanWhatItSaysIsRefusedAtItsLine)
{
    const std::string head = "reason r \"why\"\nfamily steady \"f\"\n";
    const struct {
        std::string line;
        const char* says;
    } faults[] = {
        {"member A; stead ER", "is no walk"},
        {"member A; steady ER 1=x", "is no number"},
        {"member A; steady ER 1=2 1=3", "given twice"},
        {"member A; steady ER typed", "has no typed data"},
        {"member A; steady ER feed=none", "no feed"},
        {"member A; steady ER points=1,2,3", "pairs"},
        {"member A; steady ER colour=red", "is no option"},
        {"member A; steady no other", "reason given before"},
        {"member A; steady no r; steady no r", "has a reason in steady already"},
        {"member A\nmember A", "has a row already"},
        {"  steady ER", "outside a member's row"},
        {"kinds steady r 3 3", "named twice"},
        {"reason r \"again\"", "given twice"},
        {"member A; steady ER refused \"open", "no closing quote"},
        {"colour red", "is no statement"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.line);
        try {
            Table(head + f.line + "\n");
            ADD_FAILURE() << "taken";
        } catch (const MemberTableError& e) {
            EXPECT_NE(std::string(e.what()).find(f.says), std::string::npos) << e.what();
            EXPECT_EQ(e.line, 3 + (f.line.rfind("member A\n", 0) == 0 ? 1 : 0)) << e.what();
        }
    }
}

} // namespace member_table_test
