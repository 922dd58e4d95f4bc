#pragma once
// The two constant-parameter line models made inside the program from the
// per-unit-length matrices of a section at its calculation frequency: a
// Bergeron model (lossless travelling modes with lumped losses and the modal
// transformation) and a nominal PI equivalent, both as punch texts the deck
// writer and the built-in solver read like the engine's own, plus the
// numbers the component keeps beside them.
#include "linecable/fitting/FitData.h"
#include "linecable/fitting/FitServices.h"
#include "linecable/params/SectionData.h"
#include "numerics/MatrixObjects.h"

#include <string>

namespace rz {

struct TBergeronModel {
    std::string Text;       // 8-bit, CR LF lines
    TVector ModalLosses;    // per mode: (total series resistance Ω, surge impedance Ω)
    TVector ModalTravelTimes; // s
    TMatrix ModalTransform;
    double LengthM = 0.0; // the section length the model was made for
    double Frequency = 0.0; // Hz
};

struct TPiModel {
    std::string Text;
    TMatrix PiSeries; // Z, Ω/km
    TMatrix PiShunt;  // Y, S/km
    double LengthM = 0.0;
    double Frequency = 0.0;
};

// The largest phase counts whose cards can name every phase: the Bergeron
// modal count code is one character up to 61 ('z'), a transposed Bergeron
// model numbers its cards in two columns, and the PI row number has two
// digits.
constexpr int32_t kMaxBergeronCodePhases = 61;
constexpr int32_t kMaxTwoDigitPhases = 99;

// Both take the matrices of the parameter calculation, or of `imported` for a
// "Matrix Import" section, at the section's calculation frequency. On
// success `model` is replaced and true returned; otherwise `failure` says why
// and `model` is untouched. Refusals (phases the cards cannot name, a mode
// without travelling part, a frequency of 0) are also shown as errors.
// The options of the engine's cable-constants PI model (the Model page
// with "Cable Constants") that the PI made here does not model: it is one
// homogenous section whose screens the elimination grounds solidly, so
// cross bonding, more than one section, a short circuit of sheath and
// armour and a grounding resistance RSG are beyond it. The refusal naming
// them and what to do, empty for a section without them.
std::string UnmodelledCableConstantsOptions(const TSectionData& section);

// A cable's Bergeron model takes its surge impedances as the engine's
// "Modal impedance calculation" asks: sqrt(Im Z / Im Y) of each mode
// (IRSEP 0), or Re sqrt(Z / Y) (IRSEP 1, without "Cable Constants").
bool MakeBergeronModel(TSectionData& section, const TMatrixData* imported, FitServices& services,
                       TBergeronModel& model, std::string& failure);
bool MakePiModel(TSectionData& section, const TMatrixData* imported, FitServices& services, TPiModel& model,
                 std::string& failure);

} // namespace rz
