/*
 * Connects the class tags of stored objects with the C++ classes that implement them. Each
 * registration hands over one ObjClass value and the address of a maker function instantiated for
 * one class, so a caller that knows just the tag can get an object of the right type.
 * Instantiating a maker needs the full class declaration, which is why the component headers are
 * included here.
 */
#include "model/components/ComponentClasses.h"

#include "model/components/ADD.h"
#include "model/components/Branch.h"
#include "model/components/Bus3.h"
#include "model/components/COMTRADE.h"
#include "model/components/DiodeN.h"
#include "model/components/IM.h"
#include "model/components/Line.h"
#include "model/components/Line3.h"
#include "model/components/LinePI.h"
#include "model/components/LineRL.h"
#include "model/components/LineZ.h"
#include "model/components/LoadFlow.h"
#include "model/components/MultiMass.h"
#include "model/components/NLinBranch.h"
#include "model/components/Probe.h"
#include "model/components/SM.h"
#include "model/components/SatTrafo.h"
#include "model/components/Source.h"
#include "model/components/StatSyst.h"
#include "model/components/Switch.h"
#include "model/components/TACS.h"
#include "model/components/ThreePhase.h"
#include "model/components/TorvaneI.h"
#include "model/components/TrfIdeal.h"
#include "model/components/Type94.h"
#include "model/components/UM.h"
#include "model/components/USP.h"

namespace rz {

namespace {

} // namespace

// The tag on each line has to be the one the class passes to its base constructor, as TCompClass
// does with its Cls argument. The two are written by hand in different places, so a mismatch would
// compile and yield an object whose class differs from the one asked for.
void RegisterComponentClasses()
{
    RegisterObjectMaker(ObjClass::Branch, &MakeObjectOf<TRorazodBranch>);
    RegisterObjectMaker(ObjClass::NLinBranch, &MakeObjectOf<TRorazodNLinBranch>);
    RegisterObjectMaker(ObjClass::Line, &MakeObjectOf<TRorazodLine>);
    RegisterObjectMaker(ObjClass::LineRL, &MakeObjectOf<TRorazodLineRL>);
    RegisterObjectMaker(ObjClass::LinePI, &MakeObjectOf<TRorazodLinePI>);
    RegisterObjectMaker(ObjClass::LineZ, &MakeObjectOf<TRorazodLineZ>);
    RegisterObjectMaker(ObjClass::Switch, &MakeObjectOf<TRorazodSwitch>);
    RegisterObjectMaker(ObjClass::StatSyst, &MakeObjectOf<TRorazodStatSyst>);
    RegisterObjectMaker(ObjClass::Source, &MakeObjectOf<TRorazodSource>);
    RegisterObjectMaker(ObjClass::IM, &MakeObjectOf<TRorazodIM>);
    RegisterObjectMaker(ObjClass::UM, &MakeObjectOf<TRorazodUM>);
    RegisterObjectMaker(ObjClass::TorvaneI, &MakeObjectOf<TRorazodTorvaneI>);
    RegisterObjectMaker(ObjClass::TACS, &MakeObjectOf<TRorazodTACS>);
    RegisterObjectMaker(ObjClass::TrfIdeal, &MakeObjectOf<TRorazodTrfIdeal>);
    RegisterObjectMaker(ObjClass::SatTrafo, &MakeObjectOf<TRorazodSatTrafo>);
    RegisterObjectMaker(ObjClass::DiodeN, &MakeObjectOf<TRorazodDiodeN>);
    RegisterObjectMaker(ObjClass::LoadFlow, &MakeObjectOf<TRorazodLoadFlow>);
    RegisterObjectMaker(ObjClass::USP, &MakeObjectOf<TRorazodUSP>);
    RegisterObjectMaker(ObjClass::ADD, &MakeObjectOf<TRorazodADD>);
    RegisterObjectMaker(ObjClass::ThreePhase, &MakeObjectOf<TRorazodThreePhase>);
    RegisterObjectMaker(ObjClass::MultiMass, &MakeObjectOf<TRorazodMultiMass>);
    RegisterObjectMaker(ObjClass::Probe, &MakeObjectOf<TRorazodProbe>);
    RegisterObjectMaker(ObjClass::Line3, &MakeObjectOf<TRorazodLine3>);
    RegisterObjectMaker(ObjClass::Bus3, &MakeObjectOf<TRorazodBus3>);
    RegisterObjectMaker(ObjClass::SM, &MakeObjectOf<TRorazodSM>);
    // This class gets no direct include here; COMTRADE.h brings in Model.h for its own base class.
    RegisterObjectMaker(ObjClass::Model, &MakeObjectOf<TRorazodModel>);
    RegisterObjectMaker(ObjClass::Type94, &MakeObjectOf<TRorazodType94>);
    // Derived from TRorazodModel, but registered separately, because the channel tables and the
    // stream and XML methods that carry them belong to the derived class.
    RegisterObjectMaker(ObjClass::COMTRADE, &MakeObjectOf<TRorazodCOMTRADE>);
}

} // namespace rz
