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

template <class T>
std::unique_ptr<TRorazodObject> make(TRorazodCustomList* ownerList)
{
    return std::make_unique<T>(ownerList);
}

} // namespace

void RegisterComponentClasses()
{
    RegisterObjectMaker(ObjClass::Branch, &make<TRorazodBranch>);
    RegisterObjectMaker(ObjClass::NLinBranch, &make<TRorazodNLinBranch>);
    RegisterObjectMaker(ObjClass::Line, &make<TRorazodLine>);
    RegisterObjectMaker(ObjClass::LineRL, &make<TRorazodLineRL>);
    RegisterObjectMaker(ObjClass::LinePI, &make<TRorazodLinePI>);
    RegisterObjectMaker(ObjClass::LineZ, &make<TRorazodLineZ>);
    RegisterObjectMaker(ObjClass::Switch, &make<TRorazodSwitch>);
    RegisterObjectMaker(ObjClass::StatSyst, &make<TRorazodStatSyst>);
    RegisterObjectMaker(ObjClass::Source, &make<TRorazodSource>);
    RegisterObjectMaker(ObjClass::IM, &make<TRorazodIM>);
    RegisterObjectMaker(ObjClass::UM, &make<TRorazodUM>);
    RegisterObjectMaker(ObjClass::TorvaneI, &make<TRorazodTorvaneI>);
    RegisterObjectMaker(ObjClass::TACS, &make<TRorazodTACS>);
    RegisterObjectMaker(ObjClass::TrfIdeal, &make<TRorazodTrfIdeal>);
    RegisterObjectMaker(ObjClass::SatTrafo, &make<TRorazodSatTrafo>);
    RegisterObjectMaker(ObjClass::DiodeN, &make<TRorazodDiodeN>);
    RegisterObjectMaker(ObjClass::LoadFlow, &make<TRorazodLoadFlow>);
    RegisterObjectMaker(ObjClass::USP, &make<TRorazodUSP>);
    RegisterObjectMaker(ObjClass::ADD, &make<TRorazodADD>);
    RegisterObjectMaker(ObjClass::ThreePhase, &make<TRorazodThreePhase>);
    RegisterObjectMaker(ObjClass::MultiMass, &make<TRorazodMultiMass>);
    RegisterObjectMaker(ObjClass::Probe, &make<TRorazodProbe>);
    RegisterObjectMaker(ObjClass::Line3, &make<TRorazodLine3>);
    RegisterObjectMaker(ObjClass::Bus3, &make<TRorazodBus3>);
    RegisterObjectMaker(ObjClass::SM, &make<TRorazodSM>);
    RegisterObjectMaker(ObjClass::Model, &make<TRorazodModel>);
    RegisterObjectMaker(ObjClass::Type94, &make<TRorazodType94>);
    RegisterObjectMaker(ObjClass::COMTRADE, &make<TRorazodCOMTRADE>);
}

} // namespace rz
