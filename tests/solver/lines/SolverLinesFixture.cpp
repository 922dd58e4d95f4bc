/*
 * Builds small circuits for line-model tests, steps them through the solver and checks the node
 * voltages against reference rows printed by Python scripts. A LineRun is used in order: Start
 * creates the run and its sources from netlist text, Add or AddDrawn supplies further elements,
 * and Build attaches the capture and builds the run. V then reads captured values by step and
 * node, and CompareAtGridPoints sets them against rows parsed from script output. The Json helpers
 * turn numbers and matrices into text.
 */
#include "tests/solver/lines/SolverLinesFixture.h"

#include "solver/elements/SolverSource.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace linestest {

TRorazodComp* DrawLine(drawn::DrawnCircuit& c, const std::string& support, int kind, const std::vector<double>& data,
                       const std::vector<NodeSpec>& nodes, uint8_t output) {
    // The c_str() pointers are taken only once names is full, because growth could move the
    // strings and leave earlier pointers dangling.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < data.size(); ++i)
        names.push_back("D" + std::to_string(i + 1));
    drawn::SupportDef def;
    for (const std::string& n : names)
        def.data.push_back(n.c_str());
    for (const NodeSpec& n : nodes)
        def.nodes.push_back({n.terminal, n.phases});
    TRorazodComp* comp = c.Load(support + ".sup", kind, def);
    for (std::size_t i = 0; i < data.size(); ++i)
        comp->SetDataValue(static_cast<int>(i) + 1, data[i]);
    // Data values and nodes are numbered from 1 here, while the vectors count from 0. The last
    // argument is 1 for a node with more than one phase, otherwise 0.
    for (std::size_t n = 0; n < nodes.size(); ++n)
        drawn::DrawnCircuit::Name(comp, static_cast<int>(n) + 1, nodes[n].deck, nodes[n].phases > 1 ? 1 : 0);
    comp->Output = output;
    return comp;
}

void LineRun::Start(const std::string& netlist, TRunSettings base) {
    // Replaces whatever Now the caller passed, so each run starts from the same fixed value.
    base.Now = 1797206400;
    run = std::make_unique<TSolverThread>(solvertest::SettingsOf(netlist, base), "/tmp/case", 1);
    solvertest::AddNetlist(*run, netlist);
    std::istringstream in(netlist);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string kind, node;
        double value = 0;
        // Only lines that parse as E, node, number create a source: "E A 100" gives one at node A
        // with data {0, 100, 0, 1e3}. Other lines are skipped by this loop.
        if (f >> kind >> node >> value && kind == "E")
            Add(std::make_unique<TSolverSource>(run->Context(),
                                                solvertest::Drawn("DC1PH", {0, value, 0, 1e3}, {{node}}),
                                                TBuildOptions{}));
    }
}

TSolverComp* LineRun::Add(std::unique_ptr<TSolverComp> e) {
    // The raw pointer is taken before the move, since e is empty once the run has received it.
    TSolverComp* p = e.get();
    elements.push_back(p);
    run->AddElement(std::move(e));
    return p;
}

TSolverComp* LineRun::AddDrawn(const TRorazodComp* comp) { return Add(MakeSolverComp(run->Context(), *comp)); }

void LineRun::Build() {
    auto cap = std::make_unique<solvertest::TCapture>(run->Context());
    capture = cap.get();
    run->AddElement(std::move(cap));
    run->Build();
}

int32_t LineRun::Row(const std::string& node) const {
    for (int i = 0; i < run->NodeList.Count(); ++i)
        if (run->NodeList.Get(i)->Name == node && run->NodeList.Get(i)->Kind < 2)
            return run->NodeList.Get(i)->Index;
    return -1;
}

// An unknown node or a step beyond the capture yields 0.0 instead of an error.
double LineRun::V(std::size_t step, const std::string& node) const {
    const int32_t row = Row(node);
    if (row < 0 || step >= capture->Values.size())
        return 0.0;
    return capture->Values[step][static_cast<std::size_t>(row)];
}

namespace {

std::vector<std::vector<double>> Rows(const std::string& text, bool skipTag) {
    std::vector<std::vector<double>> rows;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) {
        std::istringstream ls(line);
        // With skipTag, "T 0.5 3 4" becomes {0.5, 3, 4} and lines with another first word are
        // dropped.
        if (skipTag) {
            std::string tag;
            ls >> tag;
            if (tag != "T")
                continue;
        }
        std::vector<double> row;
        for (double x; ls >> x;)
            row.push_back(x);
        if (!row.empty())
            rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

std::vector<std::vector<double>> MatrixRef(const std::string& json) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "task.json", json);
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), (testsupport::sourceDir() / "tests/tools/line_matrix_ref.py").string(),
         (dir / "task.json").string()},
        &out, false);
    EXPECT_EQ(rc, 0) << out;
    return Rows(out, false);
}

std::vector<std::vector<double>> BergeronRef(const std::string& input) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "net.txt", input);
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), "-S", (testsupport::sourceDir() / "tests/tools/bergeron_ref.py").string(),
         (dir / "net.txt").string()},
        &out, false);
    EXPECT_EQ(rc, 0) << out;
    return Rows(out, true);
}

std::string Json(const std::vector<double>& v) {
    std::ostringstream s;
    // 17 significant digits let a double survive the trip through text unchanged.
    s.precision(17);
    s << '[';
    for (std::size_t i = 0; i < v.size(); ++i)
        s << (i ? "," : "") << v[i];
    s << ']';
    return s.str();
}

std::string Json(const TLineMatrix& m) {
    std::string s = "[";
    for (int i = 0; i < m.N; ++i) {
        std::vector<double> row;
        for (int j = 0; j < m.N; ++j)
            row.push_back(m(i, j));
        s += (i ? "," : "") + Json(row);
    }
    return s + "]";
}

// Returns the number of rows compared, stopping at the first mismatch. Rows that all miss the grid
// give 0 without a test failure, so the count matters. Each row holds the time, then one value per
// entry of nodes, in the same order.
int CompareAtGridPoints(const LineRun& r, const std::vector<std::vector<double>>& rows,
                        const std::vector<std::string>& nodes, double dt, long steps, double tolerance) {
    int compared = 0;
    for (const auto& row : rows) {
        const double t = row[0];
        const long s = std::lround(t / dt);
        // With dt 0.5, a row at 1.5 maps to step 3 and is compared; one at 1.25 lies half a step
        // off the grid and is skipped.
        if (std::fabs(t - double(s) * dt) > 1e-3 * dt || s > steps)
            continue;
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const double v = r.V(static_cast<std::size_t>(s), nodes[k]);
            // Written as a negated <= so that a NaN on either side counts as a mismatch.
            if (!(std::fabs(v - row[k + 1]) <= tolerance)) {
                ADD_FAILURE() << nodes[k] << " at " << t << ": " << v << " against " << row[k + 1];
                return compared;
            }
        }
        ++compared;
    }
    return compared;
}

} // namespace linestest
