#pragma once
// The cards of the components whose engine data lie in a text of their own:
// user-specified and library components, library references and line/cable
// components. The text is stored as a file in the run's folder and pulled
// into the deck by an include card, written into the deck itself, or used by
// the branch cards of a Noda line or a type-94 component; the lightning
// section also gets a measuring switch at the conductor the stroke hits.
#include "deck/ZodFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace rz {

// The section data of a line/cable component that the deck reads.
struct TDeckLCCData {
    // 0 Bergeron, 1 PI, 2 JMarti, 3 Noda, 4 Semlyen, 5 ULM fitted model.
    int ModelType = 0;
};

// What the deck writer reads of a line/cable component; the component
// class gives it through TCardWriters::LineCable.
class TDeckLineCable {
public:
    virtual ~TDeckLineCable() = default;
    // A template only lends its data to other sections and writes nothing.
    virtual bool Template() const = 0;
    // The model text goes into the deck instead of an include.
    virtual bool Embed() const = 0;
    // File identifier of a reference section (at most 12 characters).
    virtual QString UseAs() const = 0;
    virtual TDeckLCCData GetLCCData() const = 0;
    // Why its last preparation made no model; empty when it made one.
    virtual QString ModelFailure() const { return {}; }
    // The model text with the deck node names of the component put into its
    // branch cards, every line ended by a line break; new internal nodes are
    // numbered on from dummyCounter, which grows. False when the renaming
    // failed; text then holds what was made.
    virtual bool GetNodeNames(int32_t& dummyCounter, QByteArray& text) = 0;
    // The phase number of the conductor a stroke of current i hits (striking
    // distance a * i^b, lowest height k times it, at horizontal position x);
    // 0 when none.
    virtual int EgmStruckPhase(double i, double a, double b, double k, double x) = 0;
};

// The cards of the writer's current component (kinds 23, 24, 25, 37, 53)
// into userDef, the measuring switch of a lightning section into sw; knt is
// the run number. Throws EDeckError when a file cannot be written or named.
void WriteUserDefined(TZodFile& z, TCardStream& userDef, TCardStream& sw, bool autoPath, int knt);

} // namespace rz
