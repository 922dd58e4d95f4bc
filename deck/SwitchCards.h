#pragma once
// The switch-class cards of one component: time- and voltage-controlled,
// measuring, diode, valve, triac and TACS-controlled switches, the current
// probe, statistic and systematic switches, the n-diode's switch and the
// breakers and fault switches of the three-phase line.
#include "deck/ZodFile.h"

namespace rz {

// Writes the cards of the writer's current component into f, a slave
// statistic or systematic switch into slave, and sets SwitchPresent. Throws
// EDeckError, naming the component, for data no card can carry.
void WriteSwitchCards(TZodFile& z, TCardStream& f, TCardStream& slave);

// The one card of a systematic ("SW_SYST") or statistic ("SW_STAT") switch,
// bracketed by "$LISTOFF"/"$LISTON" when the component is protected.
void WriteSystematicCard(TZodFile& z, TCardStream& f);
void WriteStatisticsCard(TZodFile& z, TCardStream& f);

} // namespace rz
