#pragma once
// Chooses and makes the solver element of a drawn component. The circuit
// model is read here only: the elements get plain copies of what they use,
// so that their numerics never touch the model.
#include "solver/SolverComp.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace rz {
class TRorazodComp;
class TRorazodCustomList;
class TRorazodSM;
}

namespace rz::solver {

// The element classes a drawn component can become.
enum class TSolverClass : uint8_t {
    None, Comp, Branch, NLinBranch, Switch, Source, Probe, LineRL, LinePI, LineZ, LineLCC, TrfIdeal, DiodeN,
    SatTrafo, BCTRAN, XFMR, SM, UM, MultiMass, COMTRADE, Tracker, SimpleScript, Phasors, Relays, Type94, Model,
    Fortran, TACS, LoadFlow
};

// "TSolverBranch"; empty for None.
const char* SolverClassName(TSolverClass cls);

// A member of the standard component library that the built-in solver has
// no model for (its bare support name); MakeSolverComp refuses it by name.
bool HasNoSolverModel(const std::string& bareSupportName);
bool HasNoSolverModel(const TRorazodComp& comp);
// Those members, upper case, for the help that lists them.
std::vector<std::string> MembersWithoutSolverModel();
// The refusal of a run that holds these components, every one named.
ESolverError NoModelForAll(const std::vector<const TRorazodComp*>& comps);

// The class by the component's class (descendants included, tested in a
// fixed order) and its support name; None only for a null component. A
// MODELS component of a model the solver has a native element for takes
// that element while its text is the library member's, and the MODELS
// interpreter once the user changed the text.
TSolverClass CreateSolverComp(const TRorazodComp* comp);
// The native element of the component's model by its support name (None
// when the solver has none), whatever its text.
TSolverClass NativeModelClass(const TRorazodComp& comp);
// The component is a MODELS component whose text differs from its library
// member's (line ends and blanks at line ends aside); false for a blank
// text, and when the library is not open or holds no such member.
bool ModelTextEdited(const TRorazodComp& comp);

// How the constructor for a drawn component treats one of the class:
// which classes convert data units by item name, which order their
// terminals as a line, which take terminals whatever their kind.
TBuildOptions BuildOptionsFor(TSolverClass cls);

// Evaluated data with the item names, the enabled nodes with their deck
// names per phase, and the evaluated characteristic of a drawn component.
TDrawnData ReadDrawnComp(const TRorazodComp& comp);

// The machine's connection, number, first node's drawn name and mass
// output requests.
struct TDrawnMachine;
TDrawnMachine ReadDrawnMachine(const TRorazodSM& sm);

// The maker of an element class whose code stands above this library (the
// interpreted models need the MODELS interpreter). A program that links
// such classes installs their makers once, before its first run.
using TElementMaker = std::unique_ptr<TSolverComp> (*)(TRunContext& run, const TDrawnData& drawn);
void RegisterElementMaker(TSolverClass cls, TElementMaker maker);

// Whether the element of `comp` takes all it reads of the component while
// it is made: the run reaches such a component again only through its
// write-back, never for its data or nodes.
bool ElementTakesAll(const TRorazodComp& comp);
// The same by the element's class, as MakeSolverComp reports it.
bool ElementTakesAll(TSolverClass cls);

// Frees drawn components once their elements have taken all they read of
// them (ElementTakesAll), for an owner that reads and draws the circuit no
// more (a console run): each goes from its list at once, its place left
// empty, and the elements made after it take its room. The components come
// in the order of a component scan, so each list is searched on from where
// the one before was found. The elements' write-back must not reach a freed
// component.
class TTakenComponents {
public:
    void Free(TRorazodComp& comp);

private:
    std::unordered_map<const TRorazodCustomList*, int> next_;
};

// The element of a drawn component. A component whose element class this
// program does not have is refused with ESolverError naming it, so that a
// circuit is never run with that component left open.
// `copied`: for a reference branch (REFOBJ1), the branch it copies as
// ReadReferenceBranch gives it; a reference branch without one is refused.
// `made` (may be null) receives the class the element was chosen by
// (CreateSolverComp's).
std::unique_ptr<TSolverComp> MakeSolverComp(TRunContext& run, const TRorazodComp& comp,
                                            const TDrawnData* copied = nullptr, TSolverClass* made = nullptr);

// A reference branch (REFOBJ1) as the element of the branch of `circuit`
// it copies, between its own From and To nodes; ESolverError naming it
// when the circuit holds no such branch (the deck refuses it alike). Read
// before the circuit's components are built, which may free them.
TDrawnData ReadReferenceBranch(const TRorazodCustomList& circuit, const TRorazodComp& comp);

} // namespace rz::solver
