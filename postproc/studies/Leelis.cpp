/*
 * Fills a PhasorStore from the steady-state blocks of a listing and gives its contents one running
 * number. LEELIS looks for the block headers and passes each block to readBlock, which feeds its
 * lines to switchLine, nodeLine or branchLine until that function ends the block. The store is
 * emptied first, so nothing of an earlier listing stays in it. phasorAt works from the same
 * phasorCounts that LEELIS returns, so a number chosen within those counts finds its entry as long
 * as the store is unchanged.
 */
#include "postproc/studies/Leelis.h"

#include "postproc/commands/console.h"
#include "postproc/commands/utilities.h"
#include "postproc/studies/ListingSource.h"

#include <string_view>

namespace pp {
namespace {

bool startsWith(const std::string& line, std::string_view marker) { return line.compare(0, marker.size(), marker) == 0; }

bool blankField(const std::string& line, std::size_t a, std::size_t b)
{
    return cols(line, a, b).find_first_not_of(' ') == std::string_view::npos;
}


// A block's data lines: `take` reads one line and says whether the block
// goes on. A line whose numbers do not read ends the block unstored.
enum class Line { Stored, Passed, End };

// The line that ends a block has already been taken from the listing and is not tested as a
// header; LEELIS goes on with the line after it.
template <class Take>
bool readBlock(ListingSource& lis, Take take)
{
    while (const std::string* line = lis.next())
        if (take(*line) == Line::End)
            return true;
    return false; // the file ended inside the block
}

Line switchLine(const std::string& line, PhasorStore& store)
{
    // Tested before the numbers, because a line whose fields do not read would end the block and
    // lose the switches after it.
    if (line.find("Open") != std::string::npos)
        return Line::Passed;
    const Span spans[] = {{67, 80}, {81, 93}};
    double v[2];
    if (!readAll(line, spans, 2, v))
        return Line::End;
    // One blank name is accepted; two end the block even though the numbers read.
    if (blankField(line, 7, 12) && blankField(line, 17, 22))
        return Line::End;
    store.switches.push_back({std::string(cols(line, 7, 12)), std::string(cols(line, 17, 22)), v[0], v[1]});
    return Line::Stored;
}

Line nodeLine(const std::string& line, PhasorStore& store)
{
    const Span spans[] = {{11, 30}, {31, 45}};
    double v[2];
    if (!readAll(line, spans, 2, v))
        return Line::End;
    if (blankField(line, 5, 10))
        return Line::End;
    store.nodes.push_back({std::string(cols(line, 5, 10)), v[0], v[1]});
    return Line::Stored;
}

Line branchLine(const std::string& line, PhasorStore& store)
{
    // The blank line is tested for by itself, so the end of the block does not depend on how blank
    // number fields read.
    if (line.find_first_not_of(' ') == std::string::npos || line.find("Actual List Sizes") != std::string::npos)
        return Line::End;
    const Span spans[] = {{14, 28}, {29, 40}, {72, 88}, {89, 100}};
    double v[4];
    if (!readAll(line, spans, 4, v))
        return Line::End;
    // Stored as one branch, but counted as two phasors by total() and phasorAt, a voltage and a
    // current.
    store.branches.push_back({std::string(cols(line, 1, 6)), std::string(cols(line, 8, 13)), v[0], v[1], v[2], v[3]});
    return Line::Stored;
}

} // namespace

PhasorCounts phasorCounts(const PhasorStore& store)
{
    return {static_cast<int>(store.nodes.size()), static_cast<int>(store.branches.size()),
            static_cast<int>(store.switches.size())};
}

PhasorCounts LEELIS(ListingSource& lis, PhasorStore& store, Console& con, int nolog)
{
    store.nodes.clear();
    store.branches.clear();
    store.switches.clear();
    bool branchByBranch = false;
    while (const std::string* line = lis.next()) {
        // Remembered only for the wording of the message when nothing was stored.
        if (startsWith(*line, "Sinusoidal steady-state phasor solution,"))
            branchByBranch = true;
        if (startsWith(*line, "Output for steady-state phasor")) {
            // One line is passed over here, two before the nodes and three before the branches;
            // taken as data, a line that does not read would end the block at once.
            if (!skip(lis, 1) || !readBlock(lis, [&store](const std::string& l) { return switchLine(l, store); }))
                break;
        } else if (startsWith(*line, "Begin steady-state printout ")) {
            if (!skip(lis, 2) || !readBlock(lis, [&store](const std::string& l) { return nodeLine(l, store); }))
                break;
        } else if (startsWith(*line, "Selective branch outputs follow")) {
            // Reading ends with the branch block.
            if (skip(lis, 3))
                readBlock(lis, [&store](const std::string& l) { return branchLine(l, store); });
            break;
        }
    }
    const PhasorCounts n = phasorCounts(store);
    if (n.total() == 0) {
        con.message("No variables to plot as phasors in this file\n", nolog);
        // Say what the listing does hold, so that the user knows where to go.
        con.message(branchByBranch
                        ? "It holds the branch-by-branch steady-state solution, which PHASOR does not draw; the "
                          "SSO command turns it into a table.\n"
                        : "It holds no steady-state printout of node voltages, switch currents or selective branch "
                          "outputs.\n",
                    nolog);
        WAIT(con, 3.0);
    }
    return n;
}

std::string PhasorEntry::label() const
{
    const auto trimmed = [](std::string n) {
        while (!n.empty() && n.back() == ' ')
            n.pop_back();
        return n;
    };
    if (kind == Node)
        return trimmed(name1);
    // Anything but a node or a branch voltage gets "I ", switches included: a branch voltage from
    // "BUS1  " to "BUS2  " becomes "V BUS1-BUS2", a switch between them "I BUS1-BUS2".
    return std::string(kind == BranchVoltage ? "V " : "I ") + trimmed(name1) + "-" + trimmed(name2);
}

// With 3 nodes, 2 branches and 1 switch the numbers run to 8: nodes 1 to 3, voltages 4 and 5,
// currents 6 and 7, the switch 8. Number 7 becomes 4 once the nodes are taken off, which is above
// NBRANCH, so it is the current of branch index 4 - 2 - 1 = 1, the second.
std::optional<PhasorEntry> phasorAt(const PhasorStore& store, int number)
{
    const PhasorCounts n = phasorCounts(store);
    if (number < 1 || number > n.total())
        return std::nullopt;
    if (number <= n.NNODE) {
        const auto& e = store.nodes[static_cast<std::size_t>(number - 1)];
        return PhasorEntry{PhasorEntry::Node, e.name, std::string(6, ' '), e.mag, e.ang};
    }
    number -= n.NNODE;
    if (number <= 2 * n.NBRANCH) {
        const bool current = number > n.NBRANCH;
        const auto& e = store.branches[static_cast<std::size_t>((current ? number - n.NBRANCH : number) - 1)];
        return current ? PhasorEntry{PhasorEntry::BranchCurrent, e.from, e.to, e.imag, e.iang}
                       : PhasorEntry{PhasorEntry::BranchVoltage, e.from, e.to, e.vmag, e.vang};
    }
    const auto& e = store.switches[static_cast<std::size_t>(number - 2 * n.NBRANCH - 1)];
    return PhasorEntry{PhasorEntry::Switch, e.from, e.to, e.mag, e.ang};
}

} // namespace pp
