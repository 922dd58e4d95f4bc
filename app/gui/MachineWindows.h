#pragma once
// The machine-controls window as the machine dialogs reach it: the program's
// one block-diagram viewer, when it is there.
#include "dialogs/machines/MachineServices.h"

namespace rz {

class ProgramDiagramViewer : public DiagramViewer {
public:
    void ShowDiagram(const QString& caption, int tag) override;
    void Hide() override;
};

} // namespace rz
