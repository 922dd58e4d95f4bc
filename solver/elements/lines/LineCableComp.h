#pragma once
// What the solver reads of a drawn line/cable component: its settings, its
// section for the run-log listing and the results of the model calculated
// inside the program. The component implements this; the line/cable element
// and the run read nothing else of it.
#include "linecable/fitting/FitData.h"
#include "linecable/params/SectionData.h"
#include "numerics/MatrixObjects.h"

#include <string>
#include <vector>

namespace rz::solver {

class TLineCableComp {
public:
    virtual ~TLineCableComp() = default;

    // The model name (a reference section holds its template's): equal
    // sections of one name share one model in a run.
    virtual std::string Name() const = 0;
    // A template section is never simulated.
    virtual bool Template() const = 0;
    // The model is calculated inside the program (the run switches it on
    // around the component's preparation).
    virtual bool InternalLCC() const = 0;
    virtual void SetInternalLCC(bool on) = 0;
    // Data values 1 (section length), 2 (model frequency, Hz) and 3 (earth
    // resistivity), evaluated.
    virtual double Data(int i) const = 0;
    virtual int Phases() const = 0;
    virtual const TSectionData& GetLCCData() const = 0;

    // Results of the internal model calculation: Z', Y' per unit length at
    // the model frequency (PI); the transformation, per mode (R, Zc) and the
    // travel times (Bergeron); the fitted universal line model; the model
    // card text (JMarti).
    virtual const TMatrix& ZMatrix() const = 0;
    virtual const TMatrix& YMatrix() const = 0;
    virtual const TMatrix& ModalTransform() const = 0;
    virtual const TVector& ModalData() const = 0;
    virtual const TVector& TravelTimes() const = 0;
    virtual const TULMData& ULMModel() const = 0;
    virtual const std::string& ModelText() const = 0;

    // The node name of conductor i (1-based) at the sending (atStart) or
    // receiving end, through the section's conductor-to-phase assignment;
    // empty for a conductor without a name there.
    virtual std::string GetPhaseNodeName(int i, bool atStart) const = 0;
    // Takes every model result of an equal section.
    virtual void CopyModelFrom(const TLineCableComp& other) = 0;
};

// The line/cable components of one run (not owned).
using TLCC_List = std::vector<TLineCableComp*>;

// Adds `lcc` to the run's list and gives its position, unless a component
// of the same model name (compared case-sensitively) with exactly the same
// length, frequency and resistivity is there: then that one's model is
// copied into `lcc` and -1 given back; so it is when another section of
// the list, whatever its name, has the same length, frequency, resistivity
// and section data (for a section whose model rests on its own numbers
// alone, not on imported matrices).
int AddLccOrCopyModel(TLCC_List& list, TLineCableComp& lcc);

} // namespace rz::solver
