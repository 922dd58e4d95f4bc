#pragma once
// Punch texts of the JMarti and Semlyen models fitted inside the program,
// written from the fits' result records in the engine's punch-file form: per
// mode a branch card and its numeric blocks, then the transformation.
#include "linecable/fitting/FitModal.h"
#include "linecable/fitting/ModelText.h"
#include "linecable/params/SectionData.h"

#include <string>

namespace rz {

// Branch cards name phase k "IN_" and "OUT" with k in three digits.
constexpr int32_t kMaxNamedPhases = 999;

// A refusal text when the cards cannot name every one of `phases` phases;
// empty when they can.
std::string PhaseNameLimitText(int32_t phases, int32_t limit, const std::string& what);

// The lines of each model; false with `failure` set (and `lines` untouched)
// when the model cannot be written.
bool AddJMartiLines(const TSectionData& section, const TModalModel& model, TextLines& lines, std::string& failure);
bool AddSemlyenLines(const TSectionData& section, const TModalModel& model, TextLines& lines, std::string& failure);

// The 8-bit model text of the section's model type (2 JMarti, 4 Semlyen).
bool MakeModalText(const TSectionData& section, const TModalModel& model, std::string& text, std::string& failure);

} // namespace rz
