/*
 * Builds the circuits that the phasor and relay tests run on, and calls numpy for reference
 * values. A bench ties its workspace to its circuit's run, then loads a component from item and
 * terminal lists and returns it as read back from the drawing. The list helpers produce input for
 * that step, and their order fixes the item and terminal numbers.
 */
#include "tests/solver/phasors_relays/PhasorsRelaysFixture.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <deque>

namespace prtest {

TBench::TBench(double dt, double tmax, double freq)
{
    ws.Dt = dt;
    ws.TMax = tmax;
    ws.SysFreq = freq;
    // The run keeps a pointer to this object's own member, so the bench must stay in place while
    // elements use it.
    c.run.WorkSpace = &ws;
}

TDrawnData TBench::Drawn(const std::string& support, const std::vector<Item>& items, const std::vector<Term>& terms)
{
    drawn::SupportDef def;
    for (const Item& i : items)
        def.data.push_back(i.name);
    for (const Term& t : terms)
        def.nodes.push_back({t.name, t.phases});
    TRorazodComp* comp = c.Load(support + ".sup", drawn::kModel, def);
    // Data items and nodes are numbered from 1, the lists from 0.
    for (std::size_t i = 0; i < items.size(); ++i)
        comp->SetDataValue(static_cast<int>(i) + 1, items[i].value);
    for (std::size_t n = 0; n < terms.size(); ++n) {
        TNode* node = comp->GetNode(static_cast<int>(n) + 1);
        node->Kind = terms[n].input ? 8 : 0; // a MODELS signal in, an output
        node->UserNamed = true;
        node->DeckName = QStringLiteral("S%1").arg(n);
    }
    return ReadDrawnComp(*comp);
}

std::vector<Item> Numbered(const std::vector<double>& values, std::vector<Item> extras)
{
    // References into a deque stay valid as it grows.
    static std::deque<std::string> names;
    std::vector<Item> out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // An Item holds only a char pointer, so the names live in a static pool that grows when a
        // longer list comes.
        while (names.size() <= i)
            names.push_back("D" + std::to_string(names.size() + 1));
        out.push_back({names[i].c_str(), values[i]});
    }
    out.insert(out.end(), extras.begin(), extras.end());
    return out;
}

std::vector<Term> Single(int count, int outputs)
{
    std::vector<Term> t;
    for (int i = 0; i < count + outputs; ++i)
        t.push_back({i < count ? "IN" : "OUT", 1, i < count});
    return t;
}

std::vector<std::vector<double>> Numpy(const std::string& script, const std::string& input)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "in.txt", input);
    std::string out;
    const int rc = testsupport::runCommand({"/usr/bin/python3", "-c", script, (dir / "in.txt").string()}, &out, false);
    EXPECT_EQ(rc, 0) << out;
    return testsupport::numberRows(out);
}

} // namespace prtest
