/*
 * Fills the store's choice list with phasor numbers, taken either from a typed line of numbers or
 * from names matched in a dialogue. Both ways use one numbering: nodes first, then branch
 * voltages, branch currents and switch currents. Each clears the old list before it reads
 * anything, so a request that chooses nothing leaves the list empty. The list is filled from its
 * start without gaps, and the returned count tells how much of it is in use.
 */
#include "postproc/studies/PhasorChoice.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"
#include "postproc/studies/Leelis.h"

#include <array>
#include <cmath>
#include <functional>

namespace pp {
namespace {

constexpr int kMaxChosen = 20;

// The name pairs of one dialogue phase and the number of its first phasor.
struct Phase {
    const char* prompt;
    const char* kind; // in the not-found message
    bool pair;
    int base;
    int count;
    std::function<bool(int i, const std::string& n1, const std::string& n2)> matches;
};

} // namespace

void printChoiceTable(Console& con, const PhasorStore& store, int chosen, int nolog)
{
    std::string out = "\n NRO VAR BUSA   BUSB    MODULE         PHASE\n";
    // The first column is the place in the choice and the second the phasor number. An entry the
    // store cannot supply is left out, and the places after it keep their numbers.
    for (int k = 1; k <= chosen && k <= kMaxChosen; ++k) {
        const int v = store.PHLIST[static_cast<std::size_t>(k - 1)];
        const std::optional<PhasorEntry> e = phasorAt(store, v);
        if (!e)
            continue;
        // A node has no second name; seven blanks take the place of the separating blank and a
        // six-character name, to keep the figures in their columns.
        out += fmtI(k, 4) + fmtI(v, 4) + " " + e->name1 + (e->kind == PhasorEntry::Node ? std::string(7, ' ') : " " + e->name2) +
               fmtE(e->mag, 16, 8, 1) + fmtF(e->ang, 16, 8) + "\n";
    }
    con.message(out, nolog);
}

int VGETVAR(Console& con, const std::string& line, PhasorStore& store, int nolog)
{
    store.PHLIST.fill(0);
    // Places that receive no number remain 0 and fall out at the range test below.
    std::array<double, kMaxChosen> values{};
    IW33(con, line, values);
    // Only numbers of phasors in the store are kept, in the order typed.
    const int total = phasorCounts(store).total();
    int chosen = 0;
    for (double v : values) {
        // Fractions are cut off before the test: 3.9 chooses phasor 3, and 0.5 becomes 0 and is
        // dropped. A number typed twice is kept twice.
        const double t = std::trunc(v);
        if (t >= 1 && t <= total)
            store.PHLIST[static_cast<std::size_t>(chosen++)] = static_cast<int>(t);
    }
    if (chosen == 0) {
        con.message(" --- Error.  No valid plot variables of any type were specified. Try again.\n", nolog);
        return 0;
    }
    printChoiceTable(con, store, chosen, nolog);
    return chosen;
}

int VNAMES(Console& con, PhasorStore& store, int nolog, int kfile)
{
    const PhasorCounts n = phasorCounts(store);
    const auto& nodes = store.nodes;
    const auto& branches = store.branches;
    const auto& switches = store.switches;
    // Built anew for each call, because base and count depend on the store. With 10 nodes and 5
    // branches, branch voltages are 11 to 15, branch currents 16 to 20, and switch currents start
    // at 21.
    const Phase phases[] = {
        {"SEND NODE NAME OR END [", "node voltages", false, 0, n.NNODE,
         [&nodes](int i, const std::string& a, const std::string&) { return nodes[static_cast<std::size_t>(i)].name == a; }},
        {"SEND BRANCH VOLTAGE NAMES OR END [", "branch voltages", true, n.NNODE, n.NBRANCH,
         [&branches](int i, const std::string& a, const std::string& b) {
             // The pair has to be typed in the stored order; the reversed names do not match.
             return branches[static_cast<std::size_t>(i)].from == a && branches[static_cast<std::size_t>(i)].to == b;
         }},
        {"SEND BRANCH CURRENT NAMES OR END [", "branch currents", true, n.NNODE + n.NBRANCH, n.NBRANCH,
         [&branches](int i, const std::string& a, const std::string& b) {
             // The same test as for the voltages, as both phases search the same branches; just
             // the base differs.
             return branches[static_cast<std::size_t>(i)].from == a && branches[static_cast<std::size_t>(i)].to == b;
         }},
        {"SEND SWITCH CURRENT NAMES OR END [", "switch currents", true, n.NNODE + 2 * n.NBRANCH, n.NSWITCH,
         [&switches](int i, const std::string& a, const std::string& b) {
             return switches[static_cast<std::size_t>(i)].from == a && switches[static_cast<std::size_t>(i)].to == b;
         }},
    };
    store.PHLIST.fill(0);
    int chosen = 0;
    const std::string blank(6, ' ');
    std::string name1 = blank, name2 = blank;
    bool finished = false;
    for (std::size_t ph = 0; ph < std::size(phases) && !finished; ++ph) {
        const Phase& phase = phases[ph];
        name1 = name2 = blank;
        for (;;) {
            // The brackets repeat the last names typed. Until a node has been chosen the first
            // phase shows blanks, so a name that was not found is not offered again.
            if (ph == 0 && chosen == 0)
                name1 = blank;
            const std::string prompt =
                std::string(phase.prompt) + name1 + (phase.pair ? "," + name2 : std::string()) + "] : ";
            con.print("\n" + prompt);
            con.log("\n" + prompt + "\n", nolog);
            // The end of input answers END in every phase.
            const std::string answer = con.answer(kfile).value_or("END");
            name1 = pad(answer, 6);
            // The second name starts at the seventh character, so a shorter first name has to be
            // filled with blanks: "GEN1  LOAD" gives "GEN1  " and "LOAD  ".
            name2 = phase.pair ? pad(answer.size() > 6 ? answer.substr(6) : std::string(), 6) : blank;
            if (name1.compare(0, 3, "END") == 0 || name1.compare(0, 3, "end") == 0) {
                name1 = name2 = blank;
                break;
            }
            if (name1.compare(0, 4, "BACK") == 0) {
                if (ph == 0)
                    finished = true;
                if (ph <= 1)
                    break;
                name1 = name2 = blank;
                continue;
            }
            if (name1.compare(0, 4, "LAST") == 0) {
                // Skips the phases that remain but keeps what has been chosen.
                finished = true;
                break;
            }
            int match = -1;
            // The search does not stop at the first hit, so among equal names the last one is
            // chosen.
            for (int i = 0; i < phase.count; ++i)
                if (phase.matches(i, name1, name2))
                    match = i;
            if (match < 0) {
                const std::string names = phase.pair ? name1 + "-" + name2 : name1;
                con.message("---List of " + std::string(phase.kind) + " does not include \"" + names +
                                "\".  Try again.\n",
                            nolog);
                continue;
            }
            // match counts from 0 and phasor numbers from 1. With base 10, the third branch has
            // match 2 and becomes number 13.
            store.PHLIST[static_cast<std::size_t>(chosen++)] = phase.base + match + 1;
            // Tested right after storing, which keeps the next index within the list.
            if (chosen == kMaxChosen) {
                con.message("The choice holds " + std::to_string(kMaxChosen) + " phasors, as many as a diagram draws.\n",
                            nolog);
                finished = true;
                break;
            }
        }
    }
    printChoiceTable(con, store, chosen, nolog);
    return chosen;
}

} // namespace pp
