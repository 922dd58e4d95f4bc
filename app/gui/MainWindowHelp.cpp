// The main window's help: the help book beside the program, the help
// context numbers of the main window, its side bar and circuit windows, and
// F1 on a selected component.
#include "app/gui/HelpDesk.h"
#include "app/gui/MainWindow.h"
#include "app/gui/SideBar.h"
#include "editor/CircuitDocument.h"
#include "editor/gui/CircuitWindow.h"
#include "model/ObjectKinds.h"
#include "model/Objects.h"
#include "services/gui/HelpContext.h"

#include <QApplication>

namespace rz {

namespace {

constexpr int kMainHelpContext = 202, kSideBarHelpContext = 20212, kCircuitHelpContext = 203;

// The topic of the data dialog that a selected object opens.
int ObjectHelpContext(ObjClass c)
{
    switch (c) {
    case ObjClass::LCC: return 20405;
    case ObjClass::SatTrafo: return 2040403;
    case ObjClass::Switch: return 2040404;
    case ObjClass::Probe: return 20401;
    case ObjClass::Model: return 2040407;
    case ObjClass::Type94:
    case ObjClass::ThreePhase: return 2040408;
    case ObjClass::BCTRAN: return 2040415;
    case ObjClass::XFMR: return 2040416;
    case ObjClass::SM:
    case ObjClass::UM:
    case ObjClass::IM:
    case ObjClass::TorvaneI:
    case ObjClass::MultiMass: return 2040417;
    case ObjClass::Line:
    case ObjClass::LineRL:
    case ObjClass::LinePI:
    case ObjClass::LineZ:
    case ObjClass::Line3:
    case ObjClass::Bus3: return 2040418;
    case ObjClass::Group: return 2040419;
    case ObjClass::Conn: return 20408;
    case ObjClass::Text: return 20407;
    case ObjClass::Shape: return 20409;
    case ObjClass::Plot: return 20412;
    case ObjClass::Pict: return 20410;
    case ObjClass::File: return 20411;
    default: return IsComponentClass(c) ? 20404 : 0;
    }
}

} // namespace

void MainWindow::wireHelp()
{
    SetHelpContext(*this, kMainHelpContext);
    SetHelpContext(*sideBar_, kSideBarHelpContext);
    helpDesk_ = std::make_unique<HelpDesk>(ui_, places_.ProgDir + QStringLiteral("Rorazod.qch"),
                                           places_.UserBase + QStringLiteral("help/Rorazod.qhc"));
    // F1 in a circuit window: the topic of the one selected object's dialog,
    // else the circuit window's own.
    auto* keys = new HelpKeyFilter(ui_, this);
    keys->Extra = [](QWidget* w) {
        auto* circuit = qobject_cast<CircuitWindow*>(w);
        if (!circuit)
            return 0;
        const CircuitDocument& doc = circuit->document();
        if (doc.SelectList.Count() == 1)
            if (const TRorazodObject* o = doc.SelectList.GetItem(0))
                if (const int n = ObjectHelpContext(o->Class()); n > 0)
                    return n;
        return kCircuitHelpContext;
    };
    qApp->installEventFilter(keys);
}

} // namespace rz
