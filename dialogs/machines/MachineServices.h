#pragma once
// What the machine dialogs hand to other windows: the fit of an induction
// machine's circuit to its rated data, and the machine-controls window that
// shows the block diagram of an exciter or governor.
#include <QString>

namespace rz {

class TRorazodComp;

class InductionFitter {
public:
    virtual ~InductionFitter() = default;
    // Fits and shows the circuit; true on OK with data items 24-33 written.
    virtual bool OptInductionMachine(TRorazodComp& comp) = 0;
};

class DiagramViewer {
public:
    virtual ~DiagramViewer() = default;
    virtual void ShowDiagram(const QString& caption, int tag) = 0;
    virtual void Hide() = 0;
};

struct MachineServices {
    InductionFitter* Fitter = nullptr;
    DiagramViewer* Diagrams = nullptr;
};

} // namespace rz
