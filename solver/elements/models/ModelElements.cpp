/*
 * Registers a maker for each of the two model element classes; both come from one template and
 * return the new element through the common base pointer.
 */
#include "solver/elements/models/ModelElements.h"

#include "solver/ElementFactory.h"
#include "solver/elements/models/SolverModel.h"
#include "solver/elements/models/SolverType94.h"

namespace rz::solver {

namespace {

template <class T>
std::unique_ptr<TSolverComp> Make(TRunContext& run, const TDrawnData& drawn)
{
    return std::make_unique<T>(run, drawn);
}

} // namespace

void InstallModelElements()
{
    RegisterElementMaker(TSolverClass::Model, &Make<TSolverModel>);
    RegisterElementMaker(TSolverClass::Type94, &Make<TSolverType94>);
}

} // namespace rz::solver
