#pragma once
// The load flow of a run's steady state: the set values of its buses
// (powers, a voltage's magnitude or angle) met by unknowns of their own,
// found by Newton's method over all buses together on the factors of the
// steady state's phasor matrix.
#include "numerics/SparseMatrix.h"
#include "solver/SolutionCheck.h"
#include "solver/SolverComp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rz::solver {

class TRunHost;

// A load-flow bus: its set values met by unknowns of its own (the current
// it injects, its source's angle or magnitude).
class TSolverLoadFlowBus : public TSolverComp {
public:
    using TSolverComp::TSolverComp;
    // The number of real unknowns.
    virtual int FlowUnknowns() const = 0;
    // Their start, from the first steady-state solution v and injections i.
    virtual void FlowStart(const TCVector& v, const TCVector& i, double* x) const = 0;
    // The step of each unknown its derivatives are taken over.
    virtual void FlowSteps(const double* x, double* h) const = 0;
    // Puts them into the injections.
    virtual void FlowApply(const double* x, TCVector& i) const = 0;
    // What the solution v with the injections i leaves of the bus's
    // set values, one value per unknown, in W or var.
    virtual void FlowMismatch(const TCVector& v, const TCVector& i, double* r) const = 0;
    // The largest power the bus specifies, W.
    virtual double FlowPower() const = 0;
    // The mismatches `r` as the user reads them: the bus, its node, MW and
    // MVAr.
    virtual std::string FlowReport(const double* r) const = 0;
    // Takes the solution: the bus's own record and what a linked element
    // runs on.
    virtual void FlowFinish(const TCVector& v, const TCVector& i) = 0;
    // The phasor rows of the sources whose voltage the bus sets (its own or
    // a linked one); none for a bus of given powers.
    virtual std::vector<int32_t> FlowVoltageRows() const { return {}; }
    // It acts as a source.
    TEnergyRole EnergyRole() const override { return TEnergyRole::kActive; }
    // The bus has voltage-source rows of its own and links to no element.
    bool OwnSource = false;
};

class TLoadFlow {
public:
    // The most Newton iterations, unless the run says otherwise.
    static constexpr int kMostIterations = 50;

    TLoadFlow(const TSolverCompList& buses, TRunHost& host) : buses_(buses), host_(host) {}

    // Solves the buses' unknowns on the factored matrix y: the solution
    // stays in v, the injections in i, and every bus takes its result. The
    // check says why it failed, naming the buses.
    TSolutionCheck Solve(TCSparseMatrix& y, TCVector& i, TCVector& v, int mostIterations = kMostIterations);

private:
    const TSolverCompList& buses_;
    TRunHost& host_;
};

} // namespace rz::solver
