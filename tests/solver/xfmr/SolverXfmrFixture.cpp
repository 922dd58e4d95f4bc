/*
 * Builds the transformers that the element tests run, from support files loaded into a drawn
 * circuit, and reads an element's terminal names back. The BCTRAN and hybrid drawers share one
 * template: a plain component is loaded first, then a component of the test's own type takes its
 * support name and joins the circuit's list. The saturable drawer fills in the data values and
 * curve points itself. Nodes are named by position, so callers have to pass them in the support's
 * order.
 */
#include "tests/solver/xfmr/SolverXfmrFixture.h"

#include <gtest/gtest.h>

namespace xfmrtest {
namespace {

// Loads the support file into `comp` the way the plain component of `kind`
// got it, and names its nodes.
template <class T>
T* Draw(drawn::DrawnCircuit& c, const std::string& file, int kind, const std::vector<XNode>& nodes) {
    drawn::SupportDef def;
    for (const XNode& n : nodes)
        def.nodes.push_back({"N", n.phases});
    TRorazodComp* plain = c.Load(file, kind, def);
    auto comp = std::make_unique<T>(&c.circuit.list);
    comp->LoadSupport(plain->SupportName, {}, false, false);
    // The added X makes this Id differ from that of the plain component.
    comp->Id = plain->Id + QStringLiteral("X");
    T* out = comp.get();
    // The unique_ptr gives up ownership here, so the raw pointer taken just before is what the
    // caller gets.
    c.circuit.list.AddObject(comp.release());
    for (std::size_t n = 0; n < nodes.size(); ++n)
        drawn::DrawnCircuit::Name(out, static_cast<int>(n) + 1, nodes[n].deck,
                                  nodes[n].phases > 1 || nodes[n].letters ? 1 : 0);
    return out;
}

} // namespace

TRorazodComp* DrawSatTrafo(drawn::DrawnCircuit& c, const std::string& support, const std::vector<double>& data,
                           const std::vector<XNode>& nodes, const std::vector<double>& points) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < data.size(); ++i)
        names.push_back("D" + std::to_string(i + 1));
    drawn::SupportDef def;
    for (const std::string& n : names)
        def.data.push_back(n.c_str());
    for (const XNode& n : nodes)
        def.nodes.push_back({"N", n.phases});
    def.nonlinear = true;
    TRorazodComp* comp = c.Load(support + ".sup", drawn::kSatTrafo, def);
    for (std::size_t i = 0; i < data.size(); ++i)
        comp->SetDataValue(static_cast<int>(i) + 1, data[i]);
    for (std::size_t n = 0; n < nodes.size(); ++n)
        drawn::DrawnCircuit::Name(comp, static_cast<int>(n) + 1, nodes[n].deck,
                                  nodes[n].phases > 1 || nodes[n].letters ? 1 : 0);
    comp->Nonlin.SetPointCount(static_cast<int>(points.size() / 2));
    // Points come flat as x, y, x, y, so two numbers make one point; 17 digits carry a double
    // through text unchanged.
    for (std::size_t i = 0; i < points.size(); ++i)
        comp->Nonlin.SetValueText(static_cast<int>(i) + 1, QString::number(points[i], 'g', 17));
    return comp;
}

TestBctran* DrawBctran(drawn::DrawnCircuit& c, const std::vector<XNode>& nodes) {
    return Draw<TestBctran>(c, "BCTRAN3.sup", drawn::kBCTRAN, nodes);
}

TestXfmr* DrawXfmr(drawn::DrawnCircuit& c, const std::vector<XNode>& nodes) {
    return Draw<TestXfmr>(c, "XFMR.sup", drawn::kXFMR, nodes);
}

std::vector<std::string> Names(const TSolverComp& e) {
    std::vector<std::string> out;
    for (const TNodeRef* r : e.NodeRefs)
        out.push_back(r->Name);
    return out;
}

} // namespace xfmrtest
