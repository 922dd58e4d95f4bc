/*
 * Builds one diode out of ready-made elements and lets the run see them as a single one. The
 * constructor rewrites the drawn data as that of a switch (model 0) or of a nonlinear resistor
 * (other models), held in DiodePart, and adds an R-C branch in Snubber when data 14 rounds to more
 * than zero. Most later calls go to the snubber first, if there is one, and then to the diode
 * part, both working on the same matrix and vectors. Events and recorded values come from
 * DiodePart alone.
 */
#include "SolverDiodeN.h"

#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverNLinBranch.h"
#include "solver/elements/SolverSwitch.h"
#include "solver/ElementMath.h"

#include <algorithm>
#include <cmath>

namespace rz::solver {
namespace {

// The drawn diode's single phase between its first two nodes.
TDrawnData OnePhase(const TDrawnData& comp) {
    TDrawnData c = comp;
    if (c.Nodes.size() > 2)
        c.Nodes.resize(2);
    for (TDrawnNode& n : c.Nodes)
        if (n.PhaseNames.size() > 1)
            n.PhaseNames.resize(1);
    c.NumPhases = 1;
    return c;
}

std::string ItemName(const TDrawnData& d, int i) {
    return i >= 1 && static_cast<std::size_t>(i) <= d.DataNames.size() ? d.DataNames[static_cast<std::size_t>(i - 1)]
                                                                       : std::string();
}

// Copies of the drawn items `items`, in this order.
void TakeItems(TDrawnData& c, const TDrawnData& from, std::initializer_list<int> items) {
    // A position in the list becomes the new one-based item number, and 0 stands for a filler of
    // value 0 without a name. With {2, 3, 5, 6, 4} the new item 1 is the drawn item 2 and the new
    // item 5 the drawn item 4. The lists are cleared before reading, so c and from must be
    // different objects.
    c.Data.clear();
    c.DataNames.clear();
    for (int i : items) {
        c.Data.push_back(i > 0 ? from.Item(i) : 0.0);
        c.DataNames.push_back(i > 0 ? ItemName(from, i) : std::string());
    }
}

} // namespace

TSolverDiodeN::TSolverDiodeN(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverComp(run, OnePhase(comp), options) {
    TDrawnData c = OnePhase(comp);
    const int model = RoundHalfEven(comp.Item(1));
    const auto refuse = [&](const char* what) { Fail(std::string("Diode data: ") + what); };
    // The deck puts a resistor in series with the diode whenever data 4 is
    // 1E-10 or more: half of it with the switch of model 0, all of it with
    // the characteristic of the others. The diode runs the circuit of its
    // cards.
    const double series = std::fabs(comp.Item(4)) >= 1e-10 ? comp.Item(4) : 0.0;
    if (model == 0) {
        c.SupportName = "DIODE";
        TakeItems(c, comp, {2, 3, 5, 6, 4});
        c.Data[4] = series / 2;
        TBuildOptions o = options;
        o.WithNonlin = false;
        DiodePart = std::make_unique<TSolverSwitch>(run, c, o);
    } else {
        std::vector<double> points;
        const double rr = comp.Item(7);
        if ((model == 1 || model == 2) && rr == 0)
            refuse("zero reverse resistance (data 7)");
        if (model == 1) {
            const double vf = comp.Item(2), rf = comp.Item(4);
            if (rf == 0)
                refuse("zero forward resistance (data 4)");
            // The last voltage lies above vf for either sign of vf, so the forward segment has a
            // length. The points are pairs of current and voltage. With rr = 1E6, vf = 0.7 and rf
            // = 0.01, vm is 2 and the pairs are (-1E-6, -1), (7E-7, 0.7) and about (130, 2), since
            // 1.3 V over 0.01 ohm gives 130 A.
            const double vm = std::max(2 * vf, 2.0);
            points = {-1 / rr, -1, vf / rr, vf, (1 / rr - 1 / rf) * vf + vm / rf, vm};
        } else if (model == 2) {
            const double vt = std::fabs(comp.Item(2)) <= 1e-12 ? 0.025852 : comp.Item(2);
            const double is = comp.Item(8), vmax = comp.Item(9), intervals = comp.Item(10);
            const int m = RoundHalfEven(intervals);
            if (intervals < 1)
                refuse("fewer than one interval of the sampled characteristic (data 10)");
            points = {-1 / rr, -1};
            // The m + 1 samples start at the origin. With vmax = 0.8 and 4 intervals they lie at
            // 0, 0.2, 0.4, 0.6 and 0.8 V, and the point at -1 V before them carries the reverse
            // resistance.
            for (int h = 1; h <= m + 1; ++h) {
                const double v = vmax * (h - 1) / intervals;
                points.push_back(is * (std::exp(v / vt) - 1));
                points.push_back(v);
            }
        }
        c.SupportName = "NLINRES";
        // Four zero items switch off the flashover gap of the nonlinear resistor, whose first item
        // is the flashover voltage, so the part conducts on a segment from the start.
        TakeItems(c, comp, {0, 0, 0, 0});
        if (points.empty())
            points = c.Points;
        // The series resistor adds R·i to the voltage of every point: the
        // characteristic of the two in series has the same breaks.
        for (std::size_t k = 0; k + 1 < points.size(); k += 2)
            points[k + 1] += series * points[k];
        if (!points.empty()) {
            c.HasNonlin = true;
            c.Points = points;
        }
        auto part = std::make_unique<TSolverNLinBranch>(run, c, options);
        if (!points.empty())
            part->AssignPoints(points);
        DiodePart = std::move(part);
    }
    if (RoundHalfEven(comp.Item(14)) > 0) {
        TDrawnData s = OnePhase(comp);
        s.SupportName = "RLC";
        TakeItems(s, comp, {11, 0, 12});
        TBuildOptions o = options;
        o.WithNonlin = false;
        o.ConvertUnits = true;
        Snubber = std::make_unique<TSolverBranch>(run, s, o);
    }
    Dynamic = true;
    HasEvents = true;
    Recorded = DiodePart->Output != 0;
}

// Defined here because the header only declares TSolverBranch, and unique_ptr needs the complete
// type to delete it.
TSolverDiodeN::~TSolverDiodeN() = default;

void TSolverDiodeN::RegisterNodes(TNodeRefList& nodeList) {
    if (Snubber)
        Snubber->RegisterNodes(nodeList);
    DiodePart->RegisterNodes(nodeList);
    // The diode's terminals are its part's: the run's node order and its
    // descriptions see the shared references.
    for (std::size_t i = 0; i < NodeRefs.size() && i < DiodePart->NodeRefs.size(); ++i)
        NodeRefs[i] = DiodePart->NodeRefs[i];
}

void TSolverDiodeN::BindRows() {
    TSolverComp::BindRows();
    if (Snubber)
        Snubber->BindRows();
    DiodePart->BindRows();
}

void TSolverDiodeN::Prepare() {
    if (Snubber)
        Snubber->Prepare();
    DiodePart->Prepare();
    DiodePart->ExtraRow = ExtraRow;
}

bool TSolverDiodeN::StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) {
    if (Snubber)
        Snubber->StampPhasor(y, i, freq, flag);
    DiodePart->StampPhasor(y, i, freq, flag);
    return false;
}

void TSolverDiodeN::InitFromPhasors(const TCVector& v, double omega, double dt) {
    if (Snubber)
        Snubber->InitFromPhasors(v, omega, dt);
    DiodePart->InitFromPhasors(v, omega, dt);
}

void TSolverDiodeN::Interpolate(double fraction) {
    if (Snubber)
        Snubber->Interpolate(fraction);
    DiodePart->Interpolate(fraction);
}

int TSolverDiodeN::TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) {
    // Both parts run on every call, since each keeps its own history. The smaller result is the
    // earlier changed row, and kNoRowChanged gives way to it in the minimum.
    const int snubber = Snubber ? Snubber->TimeStep(first, pass, a, b, c, needIteration) : kNoRowChanged;
    return std::min(snubber, DiodePart->TimeStep(first, pass, a, b, c, needIteration));
}

// The list gets a plain pointer; DiodePart keeps the ownership and must outlive the list's use of
// it.
void TSolverDiodeN::AddEventElements(TSolverCompList& list) { list.Add(DiodePart.get()); }

void TSolverDiodeN::RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) {
    DiodePart->RecordOutputs(names, addNames, t, dt, mode);
    RecordBuffer() = DiodePart->RecordBuffer();
}

} // namespace rz::solver
