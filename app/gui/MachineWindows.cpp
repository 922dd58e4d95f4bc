/*
 * Passes diagram requests to the program's one viewer, looked up at each call, and does nothing
 * while there is none.
 */
#include "app/gui/MachineWindows.h"

#include "app/gui/ProgramWindows.h"
#include "runs/gui/ViewDiagrams.h"

namespace rz {

void ProgramDiagramViewer::ShowDiagram(const QString& caption, int tag)
{
    if (TViewDiagramForm* v = Singletons().ViewDiagram)
        v->ShowDiagram(caption, tag);
}

void ProgramDiagramViewer::Hide()
{
    if (TViewDiagramForm* v = Singletons().ViewDiagram)
        v->hide();
}

} // namespace rz
