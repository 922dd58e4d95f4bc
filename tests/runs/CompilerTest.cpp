// The circuit compiler on small drawn circuits: joins, automatic names,
// sequences through transpositions and reference objects, the name
// questions and their answers, and names that would collide.
#include "CompilerFixture.h"

#include "model/Basics.h"
#include "tests/support/TestFiles.h"

#include <sstream>
#include <string>
#include <vector>

namespace compiler_test {

using namespace rz;
using rz::test::CompileCircuit;
using rz::test::Term;

namespace {

// Values for the component's Kind. The library table test below takes kinds 13 to 16 as the
// transpositions; kRefDEF marks a circuit whose phases read D, E, F.
constexpr int kBranch = 0;
constexpr int kTransp1 = 13;
constexpr int kTransp2 = 14;
constexpr int kRefDEF = 18;
constexpr int kModelWrite = 48;

// Texts in the order they were asked, so that a test can compare the whole dialogue in one step
// and show it when it fails.
QStringList askedTexts(const ScriptedUiServices& ui)
{
    QStringList out;
    for (const auto& q : ui.questions())
        out << q.text;
    return out;
}

} // namespace

// ---------------------------------------------------------------- joins

TEST(Compiler, TerminalsJoinWiresByPointOnSegment)
{
    struct Case {
        const char* what;
        QPoint a, b;      // the wire
        QPoint at;        // the second terminal
        bool joined;
    };
    // Slanted wires connect at their ends only: (50, 50) lies on the line from (0, 0) to (100,
    // 100) and still stays apart. Horizontal and vertical wires connect along their whole length.
    const Case cases[] = {
        {"middle of a horizontal wire", {0, 0}, {100, 0}, {50, 0}, true},
        {"middle of a vertical wire", {0, 0}, {0, 100}, {0, 40}, true},
        {"beyond the end of a horizontal wire", {0, 0}, {100, 0}, {110, 0}, false},
        {"middle of a slanted wire", {0, 0}, {100, 100}, {50, 50}, false},
        {"end of a slanted wire", {0, 0}, {100, 100}, {100, 100}, true},
    };
    for (const Case& c : cases) {
        // A fresh circuit per case keeps names, counter and recorded questions from leaking into
        // the next one.
        CompileCircuit cc;
        auto* a = cc.comp(kBranch, {{c.a}});
        auto* b = cc.comp(kBranch, {{c.at}});
        cc.wire(c.a, c.b);
        ASSERT_TRUE(cc.compile()) << c.what;
        EXPECT_EQ(CompileCircuit::deck(a, 1) == CompileCircuit::deck(b, 1), c.joined) << c.what;
        EXPECT_TRUE(cc.ui.questions().isEmpty()) << c.what;
    }
}

TEST(Compiler, WireInsideAnotherIsDroppedAndUnnamed)
{
    CompileCircuit cc;
    cc.comp(kBranch, {{{0, 0}, 1, "BUS"}});
    auto* outer = cc.wire({0, 0}, {100, 0});
    // The span from 20 to 60 lies wholly within the outer wire's 0 to 100, so this wire adds no
    // contact. It ends up with node -1 and no name, while the wire that only shares the end point
    // (100, 0) keeps a node.
    auto* inner = cc.wire({20, 0}, {60, 0});
    auto* touching = cc.wire({100, 0}, {100, 50});
    ASSERT_TRUE(cc.compile());
    EXPECT_EQ(outer->NodeName, "BUS");
    EXPECT_EQ(inner->CompiledNode, -1);
    EXPECT_TRUE(inner->NodeName.isEmpty());
    EXPECT_GE(touching->CompiledNode, 0);
}

TEST(Compiler, GroundsAndZeroAreNeverSameNameQuestions)
{
    // Four unconnected nodes carry only two names between them. Other equal names on separate
    // nodes raise the same-name question, as ThreeEqualNames shows; ground and ZERO are exempt.
    CompileCircuit cc;
    auto* g1 = cc.comp(kBranch, {{{0, 0}, 1, nullptr, true}});
    auto* g2 = cc.comp(kBranch, {{{100, 0}, 1, nullptr, true}});
    auto* z1 = cc.comp(kBranch, {{{200, 0}, 1, "ZERO"}});
    auto* z2 = cc.comp(kBranch, {{{300, 0}, 1, "ZERO"}});
    ASSERT_TRUE(cc.compile());
    EXPECT_TRUE(cc.ui.questions().isEmpty()) << askedTexts(cc.ui).join('|').toStdString();
    EXPECT_EQ(g1->GetNode(1)->DeckName, GroundName);
    EXPECT_EQ(g2->GetNode(1)->DeckName, GroundName);
    // With padding asked for, ground is six blanks in the deck. The question in the next test
    // quotes it in that form.
    EXPECT_EQ(g1->GetNodeName(1, 1, true), "      ");
    EXPECT_EQ(CompileCircuit::deck(z1, 1), "ZERO");
    EXPECT_EQ(CompileCircuit::deck(z2, 1), "ZERO");
}

TEST(Compiler, GroundWinsAJoinedNamedNode)
{
    CompileCircuit cc;
    auto* named = cc.comp(kBranch, {{{0, 0}, 1, "BUS"}});
    auto* grounded = cc.comp(kBranch, {{{100, 0}, 1, nullptr, true}});
    cc.wire({0, 0}, {100, 0});
    // The joined name conflict is still asked about, so an answer must be waiting. Here the second
    // name quoted is the one chosen, unlike the conflicts between two user names further down,
    // where the first one wins.
    cc.ui.queueResult(ModalResult::OK);
    ASSERT_TRUE(cc.compile());
    ASSERT_EQ(cc.ui.questions().size(), 1);
    EXPECT_EQ(cc.ui.questions()[0].text, "Duplicate node name \"BUS\" and \"      \"\n"
                                         "\"      \" will be chosen.\nAccept?");
    EXPECT_EQ(named->GetNode(1)->DeckName, GroundName);
    EXPECT_EQ(grounded->GetNode(1)->DeckName, GroundName);
}

// ---------------------------------------------------------------- automatic names

TEST(Compiler, AutomaticNamesCountOnIntoGroups)
{
    CompileCircuit cc;
    auto* single = cc.comp(kBranch, {{{0, 0}, 1}});
    auto* three = cc.comp(kBranch, {{{100, 0}, 3}});
    auto* g = cc.group({});
    // The member has the same coordinates as the component named XX0001 but lives in the group's
    // own list, so the two do not touch. Positions count only within one level.
    auto* member = cc.comp(kBranch, {{{0, 0}, 1}}, &g->Members);
    ASSERT_TRUE(cc.compile());
    // A single-phase name is XX and four digits; a three-phase one is X, four digits and the phase
    // letter. Both draw from one counter.
    EXPECT_EQ(CompileCircuit::deck(single, 1), "XX0001");
    EXPECT_EQ(CompileCircuit::deck(three, 1, 1), "X0002A");
    EXPECT_EQ(CompileCircuit::deck(three, 1, 3), "X0002C");
    // Number 3 goes unused between the two levels: the top level ends with 2 and the group starts
    // with 4. The counter finally stands one past the last name, at 5.
    EXPECT_EQ(CompileCircuit::deck(member, 1), "XX0004");
    EXPECT_EQ(cc.counter, 5);
}

// The deck's automatic names end at Z9999: its compile refuses more,
// saying that the built-in solver runs the circuit; the solver's compile
// goes on with a series of names no deck writes, single- and three-phase
// alike.
TEST(Compiler, AutomaticNamesGoOnPastTheDecksLastForTheSolverAlone)
{
    for (const bool solver : {false, true}) {
        SCOPED_TRACE(solver ? "solver" : "deck");
        CompileCircuit cc;
        cc.compiler.BeyondDeckNames = solver;
        // The first name takes number 29999, which is written XZ9999. Number 30000 is the first
        // one without a deck name and becomes #0000 plus a phase letter, and 30001 becomes ##0001.
        cc.counter = 29998;
        auto* single = cc.comp(kBranch, {{{0, 0}, 1}});
        auto* three = cc.comp(kBranch, {{{100, 0}, 3}});
        auto* more = cc.comp(kBranch, {{{200, 0}, 1}});
        if (!solver) {
            // The first component would still fit; the second needs number 30000 and makes the
            // compile fail. No names are left to check in this case, hence the continue.
            EXPECT_FALSE(cc.compile());
            EXPECT_TRUE(cc.ui.messages().join("|").contains("Automatic node names end at Z9999 (the built-in solver "
                                                             "runs the circuit"))
                << cc.ui.messages().join("|").toStdString();
            continue;
        }
        ASSERT_TRUE(cc.compile()) << cc.ui.messages().join("|").toStdString();
        EXPECT_EQ(CompileCircuit::deck(single, 1), "XZ9999");
        EXPECT_EQ(CompileCircuit::deck(three, 1, 1), "#0000A");
        EXPECT_EQ(CompileCircuit::deck(three, 1, 3), "#0000C");
        EXPECT_EQ(CompileCircuit::deck(more, 1), "##0001");
    }
}

TEST(Compiler, InternalTerminalsDrawFromTheSameCounter)
{
    CompileCircuit cc;
    // Terminals 2 and 3 are internal, one with a single phase and one with three. Terminal 1 is an
    // ordinary one and is numbered before them.
    auto* c = cc.comp(kBranch, {{{0, 0}, 1}, {{50, 0}, 1, nullptr, false, 0, true}, {{90, 0}, 3, nullptr, false, 0, true}});
    ASSERT_TRUE(cc.compile());
    EXPECT_EQ(CompileCircuit::deck(c, 1), "XX0001");
    EXPECT_EQ(c->GetNode(2)->DeckName, "IX0003");
    EXPECT_EQ(c->GetNode(2)->PhaseIndex, 0);
    EXPECT_EQ(c->GetNode(3)->DeckName, "I0004");
    EXPECT_EQ(c->GetNode(3)->PhaseIndex, 1);
}

TEST(Compiler, WritePhasorTakesItsPhasesFromDataValue1)
{
    struct Case {
        double value;
        int phases;
        const char* deck;
    };
    // The terminal is drawn with one phase and the data value overrides that. A value of 0 still
    // gives one phase, 2.5 gives two, and from two phases on the name has the multi-phase form
    // with a letter.
    for (const Case& k : {Case{3, 3, "X0001A"}, Case{0, 1, "XX0001"}, Case{2.5, 2, "X0001A"}}) {
        CompileCircuit cc;
        auto* w = cc.comp(kModelWrite, {{{0, 0}, 1}});
        // The fixture sets only the kind, so the Id has to be filled in before the compile.
        w->Id = QStringLiteral("WRITEPHASOR");
        CompileCircuit::setData1(*w, k.value);
        ASSERT_TRUE(cc.compile());
        EXPECT_EQ(w->GetNode(1)->NumPhases, k.phases) << k.value;
        EXPECT_EQ(CompileCircuit::deck(w, 1), k.deck) << k.value;
    }
}

TEST(Compiler, BusBarJoinsWhatLiesOnItsSpan)
{
    CompileCircuit cc;
    // Terminals at x = 0, 10, 20 and 30 with the span ending at the third cover 0 to 20. The
    // component at 15 touches no terminal of the bar and is joined by the span alone; the one at
    // 25 lies between terminals 3 and 4 and stays separate.
    auto* bus = cc.comp(54, {{{0, 0}, 3}, {{10, 0}, 3}, {{20, 0}, 3}, {{30, 0}, 3}});
    CompileCircuit::setData1(*bus, 3);  // the span ends at terminal 3
    auto* onSpan = cc.comp(kBranch, {{{15, 0}, 3}});
    auto* beyond = cc.comp(kBranch, {{{25, 0}, 3}});
    ASSERT_TRUE(cc.compile());
    EXPECT_EQ(CompileCircuit::deck(onSpan, 1), CompileCircuit::deck(bus, 1));
    EXPECT_EQ(CompileCircuit::deck(bus, 3), CompileCircuit::deck(bus, 1));
    EXPECT_NE(CompileCircuit::deck(beyond, 1), CompileCircuit::deck(bus, 1));
}

// ---------------------------------------------------------------- sequences

TEST(Compiler, PermuteSequenceCodes)
{
    // (f1, f2, f3) = (1, 2, 3) with the D, E, F offset that the result drops.
    const uint8_t seq = 57 | 64;
    // A sequence packs three letters into two bits each, the first lowest: 57 is 1 + 2 * 4 + 3 *
    // 16, thus A, B, C. Codes 1 and 2 rotate the letters, to 2, 3, 1 and 3, 1, 2; codes 3, 4 and 5
    // swap the outer pair, the last pair and the first pair.
    const struct {
        int code;
        uint8_t result;
    } cases[] = {
        {1, 2 | 3 << 2 | 1 << 4}, {2, 3 | 1 << 2 | 2 << 4}, {3, 3 | 2 << 2 | 1 << 4},
        {4, 1 | 3 << 2 | 2 << 4}, {5, 2 | 1 << 2 | 3 << 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCompiler::PermuteSequence(c.code, seq), c.result) << c.code;
}

TEST(Compiler, RelativeSequence)
{
    // Each letter of seq is replaced by its place in ref. With ref 3, 1, 2 and seq 1, 2, 3, letter
    // 1 is found at place 2, letter 2 at place 3 and letter 3 at place 1, which gives 2, 3, 1. A
    // letter that occurs twice in ref counts at its first place.
    const struct {
        uint8_t ref, seq, result;
    } cases[] = {
        {0, 57 | 64, 57 | 64},                               // no reference: unchanged
        {57, 57 | 64, 57},                                   // identity; offset cleared
        {3 | 1 << 2 | 2 << 4, 3 | 1 << 2 | 2 << 4, 57},      // the reference node itself reads A, B, C
        {3 | 1 << 2 | 2 << 4, 57, 2 | 3 << 2 | 1 << 4},
        {1 | 1 << 2 | 2 << 4, 57, 1 | 3 << 2 | 0 << 4},      // a letter the reference lacks gives 0
    };
    for (const auto& c : cases) {
        // RelativeSequence overwrites its second argument, so it works on a copy and the case
        // stays intact for the failure message.
        uint8_t s = c.seq;
        TCompiler::RelativeSequence(c.ref, s);
        EXPECT_EQ(s, c.result) << int(c.ref) << " " << int(c.seq);
    }
}

TEST(Compiler, Transp1PlainAndTurned)
{
    // The terminals keep their circuit positions at every angle, because the fixture turns the
    // offsets back. What changes is the direction of the permutation: BCA at 90 and 180 is the
    // inverse of CAB at 0 and 270.
    const struct {
        int angle;
        const char* side1;
    } cases[] = {{0, "CAB"}, {90, "BCA"}, {180, "BCA"}, {270, "CAB"}};
    for (const auto& k : cases) {
        CompileCircuit cc;
        auto* left = cc.comp(kBranch, {{{0, 0}, 3}});
        auto* right = cc.comp(kBranch, {{{100, 0}, 3}});
        cc.comp(kTransp1, {{{0, 0}, 3}, {{100, 0}, 3}}, nullptr, k.angle);
        ASSERT_TRUE(cc.compile()) << k.angle;
        QString l, r;
        for (int ph = 1; ph <= 3; ++ph) {
            l += CompileCircuit::deck(left, 1, ph).right(1);
            r += CompileCircuit::deck(right, 1, ph).right(1);
            // Both sides carry the same base name, since a transposition leaves one node with its
            // conductors in another order. Only the last character may differ between left and
            // right.
            EXPECT_EQ(CompileCircuit::deck(left, 1, ph).left(5), "X0001") << k.angle;
            EXPECT_EQ(CompileCircuit::deck(right, 1, ph).left(5), "X0001") << k.angle;
        }
        EXPECT_EQ(l, k.side1) << k.angle;
        EXPECT_EQ(r, "ABC") << k.angle;
    }
}

// Every transposition of the standard library does what its help says: the
// help's "the phases A, B, C on the right are X, Y, Z on the left" names, for
// each phase on the right, the phase on the left that is the same conductor
// after the compile. The components are read from the library's own table,
// with their terminals where its icon puts them.
TEST(Compiler, TranspositionsJoinThePhasesTheirHelpNames)
{
    std::istringstream table(testsupport::readFile(testsupport::sourceDir() / "library" / "components.txt"));
    // What the test needs from one library record. A kind of -1 means that none has been read yet,
    // which keeps such a record out of the filter at its end.
    struct TTransposition {
        std::string name;
        int kind = -1;
        std::vector<int> xs; // terminal x positions in node order
        std::string help;
    };
    std::vector<TTransposition> found;
    TTransposition t;
    for (std::string line; std::getline(table, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "sup") {
            // Resetting here matters most for xs, which is appended to: without it the terminals
            // of earlier components would pile up in the next transposition.
            t = {};
            words >> t.name;
        } else if (word == "kind") {
            words >> t.kind;
        } else if (word == "node") {
            std::string name, kind, phases, pos;
            words >> name >> kind >> phases >> pos;
            const int code = std::stoi(pos);
            // Codes 1 to 3 are put on the left at x = 0 and 7 to 9 on the right at x = 100. Any
            // other code gives -1, which the check on xs below rejects.
            t.xs.push_back(code >= 1 && code <= 3 ? 0 : code >= 7 && code <= 9 ? 100 : -1);
        } else if (word == "help") {
            // The closing quote stays in the text. That does no harm, since the checks below
            // compare pieces of fixed length before it.
            t.help = line.substr(line.find('"') + 1);
        } else if (word == "end" && t.kind >= 13 && t.kind <= 16) {
            found.push_back(t);
        }
    }
    ASSERT_EQ(found.size(), 4u);
    const std::string lead = "the phases A, B, C on the right are ", tail = " on the left";
    for (const TTransposition& x : found) {
        const std::size_t at = x.help.find(lead);
        ASSERT_NE(at, std::string::npos) << x.name << ": " << x.help;
        // Seven characters hold three letters with a comma and a blank between them. "B, C, A" has
        // its letters at 0, 3 and 6 and its commas at 1 and 4, so want becomes "BCA".
        const std::string said = x.help.substr(at + lead.size(), 7);
        ASSERT_EQ(x.help.substr(at + lead.size() + 7, tail.size()), tail) << x.name << ": " << x.help;
        ASSERT_TRUE(said[1] == ',' && said[4] == ',') << x.name << ": " << x.help;
        const std::string want = {said[0], said[3], said[6]};
        ASSERT_EQ(x.xs.size(), 2u) << x.name;
        ASSERT_TRUE(x.xs[0] >= 0 && x.xs[1] >= 0 && x.xs[0] != x.xs[1]) << x.name << ": terminals not left and right";
        CompileCircuit cc;
        auto* left = cc.comp(kBranch, {{{0, 0}, 3}});
        auto* right = cc.comp(kBranch, {{{100, 0}, 3}});
        // Node order is kept while the x positions come from the icon, so a component whose first
        // terminal is on the right is placed that way round too.
        cc.comp(x.kind, {{{x.xs[0], 0}, 3}, {{x.xs[1], 0}, 3}});
        ASSERT_TRUE(cc.compile()) << x.name;
        std::string got;
        // For each phase on the right, the left phase with the same deck name is noted. With CAB
        // on the left and ABC on the right, A is the left's second phase, B its third and C its
        // first, so got is "BCA". A missing or double match changes the length and fails the
        // comparison.
        for (int r = 1; r <= 3; ++r)
            for (int l = 1; l <= 3; ++l)
                if (CompileCircuit::deck(right, 1, r) == CompileCircuit::deck(left, 1, l))
                    got += char('A' + l - 1);
        EXPECT_EQ(got, want) << x.name << ": " << x.help;
    }
}

namespace {

// Suits three-phase terminals, whose deck names end in the phase letter; the result reads in phase
// order, such as "CAB".
QString letters(const TRorazodComp* c, int n = 1)
{
    QString s;
    for (int ph = 1; ph <= 3; ++ph)
        s += CompileCircuit::deck(c, n, ph).right(1);
    return s;
}

} // namespace

TEST(Compiler, TranspositionChain)
{
    CompileCircuit cc;
    auto* a = cc.comp(kBranch, {{{0, 0}, 3}});
    auto* b = cc.comp(kBranch, {{{100, 0}, 3}});
    auto* c = cc.comp(kBranch, {{{200, 0}, 3}});
    // The first transposition's right terminal and the second's left one share the point (100, 0),
    // so the permutation is applied twice. From ABC at the far right, one step left gives CAB and
    // two give BCA.
    cc.comp(kTransp1, {{{0, 0}, 3}, {{100, 0}, 3}});
    cc.comp(kTransp1, {{{100, 0}, 3}, {{200, 0}, 3}});
    ASSERT_TRUE(cc.compile());
    EXPECT_TRUE(cc.ui.questions().isEmpty());
    EXPECT_EQ(letters(a), "BCA");
    EXPECT_EQ(letters(b), "CAB");
    EXPECT_EQ(letters(c), "ABC");
    // DeckName is stored without the phase letter, so the three terminals can be compared directly
    // although their letters differ.
    EXPECT_EQ(a->GetNode(1)->DeckName, c->GetNode(1)->DeckName);
    EXPECT_EQ(b->GetNode(1)->DeckName, c->GetNode(1)->DeckName);
}

TEST(Compiler, CircularAndDeadEndTranspositionsAsked)
{
    for (const ModalResult answer : {ModalResult::Yes, ModalResult::No}) {
        // Two opposite transpositions between the same two nodes.
        CompileCircuit cc;
        cc.comp(kBranch, {{{0, 0}, 3}});
        auto* b = cc.comp(kBranch, {{{100, 0}, 3}});
        auto* t1 = cc.comp(kTransp1, {{{0, 0}, 3}, {{100, 0}, 3}});
        auto* t2 = cc.comp(kTransp2, {{{0, 0}, 3}, {{100, 0}, 3}});
        // One answer is enough for the loop: only one of the two transpositions has to go. Yes
        // hides the first one and leaves the second in force; No hides neither, and the compile
        // succeeds both times.
        cc.ui.queueResult(answer);
        ASSERT_TRUE(cc.compile());
        ASSERT_EQ(cc.ui.questions().size(), 1);
        EXPECT_EQ(cc.ui.questions()[0].text, "Circular transposition found!\nHide transposition object?");
        EXPECT_EQ(cc.ui.questions()[0].type, DlgType::Warning);
        EXPECT_EQ(cc.ui.questions()[0].buttons, Buttons(mbYes | mbNo));
        EXPECT_EQ(t1->IsHidden(), answer == ModalResult::Yes);
        EXPECT_FALSE(t2->IsHidden());
        EXPECT_EQ(letters(b), "ABC");

        // A transposition with nothing at its second terminal.
        CompileCircuit dead;
        // Nothing lies at (100, 0), so the transposition leads nowhere. Names are planted
        // beforehand to show what the compile leaves alone: the open terminal still reads KEEP
        // afterwards, whichever answer is given.
        auto* a = dead.comp(kBranch, {{{0, 0}, 3}});
        a->GetNode(1)->DeckName = QStringLiteral("OLD");
        auto* t = dead.comp(kTransp1, {{{0, 0}, 3}, {{100, 0}, 3}});
        t->GetNode(2)->DeckName = QStringLiteral("KEEP");
        dead.ui.queueResult(answer);
        ASSERT_TRUE(dead.compile());
        EXPECT_EQ(askedTexts(dead.ui), QStringList{"Serial transpositions or dead end!\nHide transposition object?"});
        EXPECT_EQ(t->IsHidden(), answer == ModalResult::Yes);
        EXPECT_EQ(t->GetNode(2)->DeckName, "KEEP");
        EXPECT_EQ(letters(a), "ABC");
    }
}

TEST(Compiler, RefDEFLettersItsWholeCircuit)
{
    CompileCircuit cc;
    // A three-phase branch: both ends one circuit.
    auto* line = cc.comp(kBranch, {{{0, 0}, 3}, {{100, 0}, 3}});
    auto* other = cc.comp(kBranch, {{{0, 200}, 3}});
    // The reference touches only the line's second terminal, yet the first end reads DEF too, as
    // the letters spread through the three-phase branch. The component at (0, 200) has no
    // connection to it and keeps ABC.
    auto* ref = cc.comp(kRefDEF, {{{100, 0}, 3}});
    ASSERT_TRUE(cc.compile());
    EXPECT_EQ(letters(line, 1), "DEF");
    EXPECT_EQ(letters(line, 2), "DEF");
    EXPECT_EQ(letters(other), "ABC");
    EXPECT_EQ(ref->GetNode(1)->DeckName, line->GetNode(2)->DeckName);
    // The plain order 1, 2, 3 is 57, and the added 64 is the offset that turns A, B, C into D, E,
    // F.
    EXPECT_EQ(ref->GetNode(1)->PhaseOrder, 57 | 64);
}

TEST(Compiler, RefDEFBehindATranspositionReadsDEFOnItsSide)
{
    CompileCircuit cc;
    auto* a = cc.comp(kBranch, {{{0, 0}, 3}});
    auto* b = cc.comp(kBranch, {{{100, 0}, 3}});
    cc.comp(kTransp1, {{{0, 0}, 3}, {{100, 0}, 3}});
    // With the reference on the left, that side becomes the plain one and the right side is worked
    // out from it. The right's first phase is the left's second, E, then come F and D.
    cc.comp(kRefDEF, {{{0, 0}, 3}});
    ASSERT_TRUE(cc.compile());
    EXPECT_EQ(letters(a), "DEF");
    EXPECT_EQ(letters(b), "EFD");
}

// ---------------------------------------------------------------- name questions

namespace {

// Three components named A, B and C on one wire.
struct ThreeNamesOnOneNode : CompileCircuit {
    TRorazodComp *a, *b, *c;
    // The order of creation matters to the tests: A comes first and is the name that wins over B
    // and C.
    ThreeNamesOnOneNode()
    {
        a = comp(kBranch, {{{0, 0}, 1, "A"}});
        b = comp(kBranch, {{{50, 0}, 1, "B"}});
        c = comp(kBranch, {{{100, 0}, 1, "C"}});
        wire({0, 0}, {100, 0});
    }
};

// Three unconnected components all named N.
struct ThreeEqualNames : CompileCircuit {
    TRorazodComp *a, *b, *c;
    // Without a wire the three spots stay three nodes, so the conflict is between nodes and not
    // within one.
    ThreeEqualNames()
    {
        a = comp(kBranch, {{{0, 0}, 1, "N"}});
        b = comp(kBranch, {{{50, 0}, 1, "N"}});
        c = comp(kBranch, {{{100, 0}, 1, "N"}});
    }
};

// The first name is both quoted and chosen, so callers pass the winner first. The ground conflict
// above, where the second name wins, needs its own text.
QString duplicate(const char* p, const char* q)
{
    return QStringLiteral("Duplicate node name \"%1\" and \"%2\"\n\"%1\" will be chosen.\nAccept?").arg(p, q);
}

const QString kSameN = QStringLiteral("Same name on different nodes: \"N\".\nAccept?");

// The answers must be queued before the compile, because it asks while it runs. They are listed in
// the order in which the questions are expected.
bool compileAnswering(CompileCircuit& cc, const std::vector<ModalResult>& answers)
{
    for (ModalResult r : answers)
        cc.ui.queueResult(r);
    return cc.compile();
}

} // namespace

TEST(Compiler, DuplicateNameQuestions)
{
    struct Case {
        std::vector<ModalResult> answers;
        bool result;
        QStringList asked;
    };
    // Once A has beaten B, the second question sets A against C and not B against C. All answers
    // the rest in advance, so only one question appears; Abort at the second makes the compile
    // fail.
    const Case cases[] = {
        {{ModalResult::OK, ModalResult::OK}, true, {duplicate("A", "B"), duplicate("A", "C")}},
        {{ModalResult::All}, true, {duplicate("A", "B")}},
        {{ModalResult::OK, ModalResult::Abort}, false, {duplicate("A", "B"), duplicate("A", "C")}},
    };
    for (const Case& k : cases) {
        ThreeNamesOnOneNode cc;
        EXPECT_EQ(compileAnswering(cc, k.answers), k.result);
        EXPECT_EQ(askedTexts(cc.ui), k.asked);
        for (const auto& q : cc.ui.questions()) {
            EXPECT_EQ(q.type, DlgType::Confirmation);
            EXPECT_EQ(q.buttons, Buttons(mbOK | mbAbort | mbAll));
        }
        if (k.result) {
            EXPECT_EQ(cc.a->GetNode(1)->DeckName, "A");
            EXPECT_EQ(cc.b->GetNode(1)->DeckName, "A");
            EXPECT_EQ(cc.c->GetNode(1)->DeckName, "A");
        } else {
            // Nothing of the aborted level reaches the terminals.
            EXPECT_EQ(cc.c->GetNode(1)->DeckName, "C");
            EXPECT_FALSE(cc.c->GetNode(1)->Error);
        }
    }
}

TEST(Compiler, SameNameQuestions)
{
    struct Case {
        std::vector<ModalResult> answers;
        bool result;
        int asked;
    };
    // One question per name, whatever the number of nodes that carry it;
    // the answer holds for the next compiles of the circuit (a run compiles,
    // so do the dialogs that list node names).
    const Case cases[] = {
        {{ModalResult::OK}, true, 1},
        {{ModalResult::All}, true, 1},
        {{ModalResult::Abort}, false, 1},
    };
    for (const Case& k : cases) {
        ThreeEqualNames cc;
        EXPECT_EQ(compileAnswering(cc, k.answers), k.result);
        // The list constructor repeats the text k.asked times, here once per case although three
        // nodes carry the name.
        EXPECT_EQ(askedTexts(cc.ui), QStringList(k.asked, kSameN));
        if (k.result) {
            EXPECT_EQ(CompileCircuit::deck(cc.c, 1), "N");
            // The first compile's questions are cleared, so that the check after the second
            // compile speaks for that one alone. No further answer is queued, as the first should
            // still hold.
            cc.ui.clear();
            EXPECT_TRUE(cc.compile());
            EXPECT_TRUE(cc.ui.questions().isEmpty());
        }
    }
}

TEST(Compiler, SkipOptionsSilenceTheirQuestion)
{
    ThreeNamesOnOneNode dup;
    // CompileSkip1 covers different names on one node and CompileSkip2 equal names on different
    // nodes. No answers are queued, and the conflict is still settled as if accepted: A wins.
    dup.doc.Header.CompileSkip1 = true;
    EXPECT_TRUE(dup.compile());
    EXPECT_TRUE(dup.ui.questions().isEmpty());
    EXPECT_EQ(dup.c->GetNode(1)->DeckName, "A");

    ThreeEqualNames same;
    same.doc.Header.CompileSkip2 = true;
    EXPECT_TRUE(same.compile());
    EXPECT_TRUE(same.ui.questions().isEmpty());
}

TEST(Compiler, TwoNamesOnOneSpotMarkTheTerminals)
{
    CompileCircuit cc;
    // The terminals touch directly, with no wire between them. Such a conflict is not asked about;
    // the first name is used for both, and the Error marks on the two terminals are what reports
    // it.
    auto* a = cc.comp(kBranch, {{{0, 0}, 1, "A"}});
    auto* b = cc.comp(kBranch, {{{0, 0}, 1, "B"}});
    ASSERT_TRUE(cc.compile());
    EXPECT_TRUE(cc.ui.questions().isEmpty());
    EXPECT_EQ(CompileCircuit::deck(b, 1), "A");
    EXPECT_TRUE(a->GetNode(1)->Error);
    EXPECT_TRUE(b->GetNode(1)->Error);
}

// ---------------------------------------------------------------- groups

TEST(Compiler, MembersInheritTheGroupsNames)
{
    CompileCircuit cc;
    // Terminal 1 of the group has a name of its own, while terminal 2 gets one from the component
    // that touches it outside. The members refer to them by number through Inherited, counted from
    // 1, with 0 for no inheritance.
    auto* g = cc.group({{{0, 0}, 1, "IN"}, {{100, 0}, 1}});
    auto* outside = cc.comp(kBranch, {{{100, 0}, 1}});
    auto* m1 = cc.comp(kBranch, {{{0, 0}, 1, nullptr, false, 1}, {{10, 0}, 1}}, &g->Members);
    auto* m2 = cc.comp(kBranch, {{{10, 0}, 1}, {{20, 0}, 1, nullptr, false, 2}}, &g->Members);
    ASSERT_TRUE(cc.compile());
    EXPECT_EQ(CompileCircuit::deck(m1, 1), "IN");
    EXPECT_EQ(CompileCircuit::deck(m2, 2), CompileCircuit::deck(outside, 1));
    // The group's second terminal and the outside component share XX0001, and the name is handed
    // down to m2. The members' common point at (10, 0) is local to the group and takes a new
    // number, 3, as 2 is left out between the levels.
    EXPECT_EQ(CompileCircuit::deck(m2, 2), "XX0001");
    EXPECT_EQ(CompileCircuit::deck(m1, 2), "XX0003");
    EXPECT_EQ(CompileCircuit::deck(m2, 1), "XX0003");
}

TEST(Compiler, AbortInsideAGroupFailsTheWholeCompile)
{
    CompileCircuit cc;
    auto* top = cc.comp(kBranch, {{{0, 0}, 1}});
    auto* g1 = cc.group({});
    cc.comp(kBranch, {{{0, 0}, 1, "A"}}, &g1->Members);
    cc.comp(kBranch, {{{100, 0}, 1, "B"}}, &g1->Members);
    cc.wire({0, 0}, {100, 0}, 1, 0, &g1->Members);
    auto* g2 = cc.group({});
    auto* later = cc.comp(kBranch, {{{0, 0}, 1}}, &g2->Members);
    // The only conflict is in the first group, so this answer meets A against B there. The second
    // group is listed after it to show that the work goes on although the result is already false.
    cc.ui.queueResult(ModalResult::Abort);
    EXPECT_FALSE(cc.compile());
    EXPECT_EQ(askedTexts(cc.ui), QStringList{duplicate("A", "B")});
    // The levels before keep their names; the groups after are still compiled.
    EXPECT_EQ(CompileCircuit::deck(top, 1), "XX0001");
    EXPECT_FALSE(CompileCircuit::deck(later, 1).isEmpty());
}

TEST(Compiler, ConnectedInheritedNamesAreAnError)
{
    CompileCircuit cc;
    auto* g = cc.group({{{0, 0}, 1, "P"}, {{100, 0}, 1, "Q"}});
    cc.comp(kBranch, {{{0, 0}, 1, nullptr, false, 1}}, &g->Members);
    // The two members inherit from different terminals of the group, and the wire inside ties them
    // together. P and Q would then name one node, which no answer can settle, so it is reported as
    // an error and the compile fails.
    cc.comp(kBranch, {{{50, 0}, 1, nullptr, false, 2}}, &g->Members);
    cc.wire({0, 0}, {50, 0}, 1, 0, &g->Members);
    EXPECT_FALSE(cc.compile());
    ASSERT_EQ(cc.ui.questions().size(), 1);
    EXPECT_EQ(cc.ui.questions()[0].type, DlgType::Error);
    EXPECT_EQ(cc.ui.questions()[0].text, "Illegal duplicate node name situation in group!\nQ and P\n"
                                         "Nodes inheriting external names are connected.");
}

// ---------------------------------------------------------------- collisions

TEST(Compiler, AutomaticNamesStepOverUserNames)
{
    struct Case {
        const char* what;
        const char* user;
        int userPhases;
        int phases;  // of the unnamed node
        const char* expected;
    };
    // The clash is judged on finished deck names, without regard to case. A single-phase user name
    // X0001A blocks the whole three-phase number 1, because its phase A would read the same;
    // XX0002 does not disturb a node that needs only number 1.
    const Case cases[] = {
        {"single-phase", "XX0001", 1, 1, "XX0002"},
        {"three-phase", "X0001", 3, 3, "X0002A"},
        {"a phase letter away", "X0001A", 1, 3, "X0002A"},
        {"lower case", "xx0001", 1, 1, "XX0002"},
        {"no clash", "XX0002", 1, 1, "XX0001"},
    };
    for (const Case& k : cases) {
        CompileCircuit cc;
        auto* user = cc.comp(kBranch, {{{0, 0}, k.userPhases, k.user}});
        auto* autoNamed = cc.comp(kBranch, {{{100, 0}, k.phases}});
        ASSERT_TRUE(cc.compile()) << k.what;
        EXPECT_EQ(CompileCircuit::deck(autoNamed, 1), k.expected) << k.what;
        EXPECT_NE(CompileCircuit::deck(autoNamed, 1), CompileCircuit::deck(user, 1)) << k.what;
    }
}

TEST(Compiler, UserNamesInGroupsAreTakenAtEveryLevel)
{
    CompileCircuit cc;
    auto* top = cc.comp(kBranch, {{{0, 0}, 1}});
    auto* g = cc.group({});
    // This name exists only inside the group, yet the top level already steps over it and uses
    // XX0002. User names of all levels must therefore be known before the first automatic name is
    // given.
    auto* member = cc.comp(kBranch, {{{0, 0}, 1, "XX0001"}}, &g->Members);
    auto* internal = cc.comp(kBranch, {{{0, 0}, 1, nullptr, false, 0, true}});
    cc.comp(kBranch, {{{500, 0}, 1, "IX0004"}});
    ASSERT_TRUE(cc.compile());
    EXPECT_EQ(CompileCircuit::deck(top, 1), "XX0002");
    EXPECT_EQ(CompileCircuit::deck(member, 1), "XX0001");
    // After 2 one number is left out, so the internal terminal would be IX0004. That is taken by
    // the user name at (500, 0), and the next number is used.
    EXPECT_EQ(internal->GetNode(1)->DeckName, "IX0005");
}

TEST(Compiler, NamesRunningOutEndTheCompile)
{
    struct Case {
        const char* what;
        int start;
        bool internal;
        bool ok;
        const char* name;
    };
    // Ordinary names end at number 29999 and internal ones at 9999. The internal cases start two
    // below their number, as one is left out before the internal names: 9997 leads to 9999, while
    // 9998 would need 10000, which four digits cannot hold.
    const Case cases[] = {
        {"last automatic name", 29998, false, true, "XZ9999"},
        {"past Z9999", 29999, false, false, "OLD"},
        {"last internal name", 9997, true, true, "IX9999"},
        {"past internal 9999", 9998, true, false, "OLD"},
    };
    for (const Case& k : cases) {
        CompileCircuit cc;
        cc.counter = k.start;
        // In the internal cases terminal 1 is grounded and draws no number, so the limit is met by
        // terminal 2 alone.
        auto* c = k.internal ? cc.comp(kBranch, {{{0, 0}, 1, nullptr, true}, {{10, 0}, 1, nullptr, false, 0, true}})
                             : cc.comp(kBranch, {{{0, 0}, 1}});
        const int n = k.internal ? 2 : 1;
        // The planted names tell a terminal that was written from one that was not. On failure
        // both must still be there, even the one on the grounded terminal, which could have been
        // named.
        c->GetNode(n)->DeckName = QStringLiteral("OLD");
        if (k.internal)
            c->GetNode(1)->DeckName = QStringLiteral("OLD1");
        EXPECT_EQ(cc.compile(), k.ok) << k.what;
        EXPECT_EQ(c->GetNode(n)->DeckName, k.name) << k.what;
        EXPECT_EQ(cc.ui.questions().size(), k.ok ? 0 : 1) << k.what;
        if (k.internal && !k.ok) {
            EXPECT_EQ(c->GetNode(1)->DeckName, "OLD1") << "nothing of the level is written";
        }
    }
}

TEST(Compiler, HiddenObjectsTakeNoPart)
{
    CompileCircuit cc;
    auto* a = cc.comp(kBranch, {{{0, 0}, 1}});
    auto* b = cc.comp(kBranch, {{{100, 0}, 1}});
    auto* w = cc.wire({0, 0}, {100, 0});
    // Hiding the wire leaves its two ends as separate nodes. The hidden component is not even
    // renamed: it keeps the name it had before the compile.
    w->SetHidden(true);
    auto* hidden = cc.comp(kBranch, {{{200, 0}, 1}});
    hidden->SetHidden(true);
    hidden->GetNode(1)->DeckName = QStringLiteral("H");
    ASSERT_TRUE(cc.compile());
    EXPECT_NE(CompileCircuit::deck(a, 1), CompileCircuit::deck(b, 1));
    EXPECT_EQ(hidden->GetNode(1)->DeckName, "H");
}

// ---------------------------------------------------------------- splitters

TEST(Compiler, SplitterGivesEachSinglePhaseTerminalItsLetter)
{
    // As with the transpositions, the positions stay put and only the angle changes. At 90 and 180
    // the letters run the other way, so the terminal at y = -10 gets C instead of A.
    const struct {
        int angle;
        const char* letters;  // of the single-phase sides at terminals 2, 3, 4
    } cases[] = {{0, "ABC"}, {90, "CBA"}, {180, "CBA"}, {270, "ABC"}};
    for (const auto& k : cases) {
        CompileCircuit cc;
        auto* three = cc.comp(kBranch, {{{0, 0}, 3}});
        cc.comp(12, {{{0, 0}, 3}, {{20, -10}, 1}, {{20, 0}, 1}, {{20, 10}, 1}}, nullptr, k.angle);
        TRorazodComp* single[3];
        // The three components sit at y = -10, 0 and 10, on the splitter's terminals 2, 3 and 4.
        // Each takes the three-phase node's name plus one letter, such as X0001A, and not an XX
        // name of its own.
        for (int i = 0; i < 3; ++i)
            single[i] = cc.comp(kBranch, {{{20, -10 + 10 * i}, 1}});
        ASSERT_TRUE(cc.compile()) << k.angle;
        EXPECT_EQ(letters(three), "ABC");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(CompileCircuit::deck(single[i], 1), QStringLiteral("X0001") + QLatin1Char(k.letters[i]))
                << k.angle << " terminal " << i + 2;
    }
}

TEST(Compiler, SplittersBackToBackJoinTheirThreePhaseSides)
{
    CompileCircuit cc;
    auto* left = cc.comp(kBranch, {{{0, 0}, 3}});
    auto* right = cc.comp(kBranch, {{{40, 0}, 3}});
    // The two splitters share their three single-phase spots at x = 20 and have their three-phase
    // sides at opposite ends. The conductors run through in order, so both ends are one node with
    // one number, and the right side reads ABC as well.
    cc.comp(12, {{{0, 0}, 3}, {{20, -10}, 1}, {{20, 0}, 1}, {{20, 10}, 1}});
    cc.comp(12, {{{40, 0}, 3}, {{20, -10}, 1}, {{20, 0}, 1}, {{20, 10}, 1}});
    ASSERT_TRUE(cc.compile());
    EXPECT_EQ(left->GetNode(1)->DeckName, "X0001");
    EXPECT_EQ(right->GetNode(1)->DeckName, "X0001");
    EXPECT_EQ(letters(right), "ABC");
}

}  // namespace compiler_test
