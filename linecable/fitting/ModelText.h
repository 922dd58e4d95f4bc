#pragma once
// Model texts of the fitted line models: the two forms of a universal line
// model (a numeric data text read by the engine's own reader, and MODELS
// constant declarations), and the line writers of the numeric blocks of the
// punch texts of the modal and constant-parameter models. The writers only
// append; the callers own the line list and join it into the 8-bit model text.
#include "linecable/fitting/FitData.h"
#include "numerics/MatrixObjects.h"
#include "numerics/VectorMatrix.h"

#include <string>
#include <vector>

namespace rz {

using TextLines = std::vector<std::string>;

// The lines as one model text: every line ended by CR LF, in the 8-bit code
// page of the model files.
std::string JoinModelText(const TextLines& lines);

// The numeric data text of a fitted model, one number per line.
std::string WriteULMDataText(const TULMData& ulm);
// The MODELS constant declarations of a fitted model.
std::string WriteULMConstText(const TULMData& ulm);
// The form the engine reads: data text when `ulmFMAvail`, else constants.
std::string WriteULMText(const TULMData& ulm, bool ulmFMAvail);

// "%8d%32g" head line of the residue count and K0, then the real parts of the
// residues and the negated poles, three "%26g" fields per line.
void AddPoleResidueBlock(TextLines& list, const Vector& poles, const Vector& residues, double k0);
// One line per complex pole (its conjugate gets its own line), two real poles
// per line; residues beside their poles.
void AddComplexPoleLines(TextLines& list, const Vector& poles, const Vector& residues);
// The real parts of M, three 26-column fields per line, each row on new lines.
void AddRealMatrixLines(TextLines& list, const TMatrix& m);
// Each row of M as its real parts, then its imaginary parts (zeros when
// `realOnly`), six 12-column fields per line.
void AddMatrixLines(TextLines& list, const TMatrix& m, bool realOnly);

// Card field of `width` columns of the punch texts: zero as "0.0", leading
// zero kept.
std::string PunchField(int width, double x);

} // namespace rz
