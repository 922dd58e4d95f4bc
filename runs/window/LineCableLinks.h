#pragma once
// The line/cable component as the deck writer and the built-in solver read
// it. Neither of them sees the component's own library; this layer, which
// sees all three, gives them its section through their own interfaces.
#include "linecable/model/LCCComponent.h"
#include "solver/elements/lines/LineCableComp.h"

#include <memory>
#include <string>

namespace rz {

class TDeckLineCable;
struct TCardWriters;

// The deck's view of a line/cable component; null for any other component.
std::unique_ptr<TDeckLineCable> DeckLineCableOf(TRorazodComp& c);

// Sets the deck writer's line/cable hooks: what it reads of a section
// (LineCable), the sharing of one model by equal reference sections of a
// deck (ShareLineCableModel, over the deck's LCCList) and the sections
// fitted as universal line models (UlmLineCable).
void InstallLineCableWriters(TCardWriters& w);

// The line/cable component of a circuit the built-in solver can run: the
// component itself, seen through the solver's interface. Results of the
// internal model calculation are read in place; the section record is made
// from the section data (Variables evaluated) when the solver asks for it.
class TRunLineCable : public TRorazodLCC, public solver::TLineCableComp {
public:
    explicit TRunLineCable(TRorazodCustomList* ownerList) : TRorazodLCC(ownerList) {}

    std::unique_ptr<TRorazodObject> Clone() const override;

    // --- solver::TLineCableComp ---
    std::string Name() const override { return Id.toStdString(); }
    bool Template() const override { return TRorazodLCC::Template; }
    bool InternalLCC() const override { return TRorazodLCC::InternalLCC; }
    void SetInternalLCC(bool on) override { TRorazodLCC::InternalLCC = on; }
    double Data(int i) const override { return i >= 1 && i <= DataCount() ? GetDataValue(i) : 0.0; }
    int Phases() const override { return NumPhases; }
    const TSectionData& GetLCCData() const override;
    const TMatrix& ZMatrix() const override { return PiSeries; }
    const TMatrix& YMatrix() const override { return PiShunt; }
    const TMatrix& ModalTransform() const override { return TRorazodLCC::ModalTransform; }
    const TVector& ModalData() const override { return ModalLosses; }
    const TVector& TravelTimes() const override { return ModalTravelTimes; }
    const TULMData& ULMModel() const override { return ULMData; }
    const std::string& ModelText() const override;
    std::string GetPhaseNodeName(int i, bool atStart) const override;
    void CopyModelFrom(const solver::TLineCableComp& other) override;

private:
    // Filled when the solver asks; the element keeps a pointer to it.
    mutable TSectionData section_;
    mutable std::string modelText_;
};

// Makes CreateObject build TRunLineCable for the line/cable kinds 37 and 53,
// in place of the plain component; the program calls it once at start.
void RegisterRunLineCableClass();

} // namespace rz
