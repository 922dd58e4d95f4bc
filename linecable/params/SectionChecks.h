#pragma once
// The checks a line/cable section passes before any of its parameters are
// computed or any model is made of it, on every road: the data dialog (its
// Run, Verify and OK), the engine's data case, the fits inside the program
// and the console tools. Each refusal names where the fault lies (conductor
// row, cable and conductor, pipe or the section's standard data), the field
// as the dialog labels it and the value typed, so that the dialog can put the
// user on the cell and the tools can say what to mend.
#include "linecable/params/SectionData.h"

#include <cstdint>
#include <optional>
#include <string>

namespace rz {

struct TSectionFault {
    enum class TPlace { Section, LineRow, Cable, Conductor, Pipe };
    // The fields, numbered as the data dialog places them: a conductor row's
    // by its grid column, a cable conductor's by its grid row, a cable's by
    // the code of its edit, the pipe's by its edit, the standard data apart.
    enum TField : int32_t {
        // Conductor grid columns.
        lfPhNo = 1, lfRinReact = 2, lfRout = 3, lfResis = 4, lfHoriz = 5, lfVtower = 6, lfVmid = 7, lfSepar = 8,
        lfAlpha = 9, lfNB = 10,
        // Cable grid rows (column: the conductor).
        cfRin = 1, cfRout = 2, cfRho = 3, cfMu = 4, cfMuIns = 5, cfEpsIns = 6,
        // A cable's own edits.
        kfRout = 100, kfPosY = 101, kfPosX = 102,
        // The pipe's edits.
        pfDepth = 0, pfRin = 1, pfRout = 2, pfRins = 3, pfRho = 4, pfMu = 5, pfEpsIn = 6, pfEpsOut = 7,
        // The standard data and the phase count.
        sfLength = 1, sfFrequency = 2, sfRho = 3, sfPhases = 4,
    };
    TPlace Place = TPlace::Section;
    int32_t Row = 0;       // conductor row or cable, 1-based as the dialog counts them
    int32_t Conductor = 0; // 1 core, 2 sheath, 3 armour
    int32_t Field = 0;     // a TField of the place
    double Value = 0;
    std::string Message;   // the whole refusal
};

// The first fault of the section, or none. Rows that name a phase above the
// component's phase count take no part and are not checked. Two conductors
// (or cables) overlapping, or at one place, are refused: their matrices would
// have no meaning.
std::optional<TSectionFault> CheckSection(const TSectionData& s);

// "Section NAME" (just "Section" without a name), as the messages begin.
std::string SectionLabel(const TSectionData& s);

// The message of a Bessel-function failure (an EBesselError's code) as its
// cause for the user.
std::string BesselFailureCause(int32_t ierr);

} // namespace rz
