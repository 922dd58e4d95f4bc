/*
 * Turns a fitted modal line model into JMarti or Semlyen punch cards. MakeModalText picks the form
 * by the section's model type and joins the lines into one string. Both forms pass CheckModel
 * first, then write a branch card and pole blocks phase by phase, and add the transformation
 * matrices when the model has U set. The cards gather in a local list that reaches the caller's
 * lines only once it is complete.
 */
#include "linecable/fitting/ModalText.h"

#include "common/CardField.h"

namespace rz {
namespace {

using cardfield::IntToZeroPadded;

std::string Field(int width, double x, bool blankZero) {
    return cardfield::CardReal(width, blankZero, false, x);
}

// Phase 12 gives a card that starts -12IN_012OUT012: the number leads unpadded and returns in
// three digits in both node names. Without U the phase count is written as 0.
std::string JMartiBranchCard(const TSectionData& section, const TModalModel& model, int32_t j) {
    return "-" + std::to_string(j) + "IN_" + IntToZeroPadded(j, 3) + "OUT" + IntToZeroPadded(j, 3) +
           Field(12, 0, true) + Field(6, 2, false) + Field(6, 0, true) + Field(14, 0, true) + "-2" +
           Field(2, model.U ? model.NumPhases : 0, false) + Field(23, 0, true) + Field(1, section.Output, true);
}

std::string SemlyenBranchCard(const TModalModel& model, const TModeFit& mode, int32_t j) {
    return "-1IN_" + IntToZeroPadded(j, 3) + "OUT" + IntToZeroPadded(j, 3) + Field(12, 0, true) + " " +
           Field(11, mode.CharConstant, false) + " " + Field(11, mode.Tau, true) + Field(12, 0, true) +
           Field(3, j, false) + Field(3, j, false) + Field(3, mode.HPolesCount(), true) +
           Field(3, mode.CharPoleCount(), true) + " " + Field(3, model.NumPhases, false);
}

bool CheckModel(const TModalModel& model, std::string& failure) {
    failure = PhaseNameLimitText(model.NumPhases, kMaxNamedPhases, "a line model");
    // The card loops index Modes up to NumPhases with no check of their own, so a differing count
    // must stop here.
    if (failure.empty() && static_cast<int32_t>(model.Modes.size()) != model.NumPhases)
        failure = "The fitted model holds no mode for every phase.";
    return failure.empty();
}

} // namespace

std::string PhaseNameLimitText(int32_t phases, int32_t limit, const std::string& what) {
    // With a limit of 999, 999 phases pass and 1000 are refused, naming phase 1000 as the first
    // without a name.
    if (phases <= limit)
        return {};
    return "Phase " + std::to_string(limit + 1) + " cannot be named on the cards of " + what + " (at most " +
           std::to_string(limit) + " phases).";
}

bool AddJMartiLines(const TSectionData& section, const TModalModel& model, TextLines& lines, std::string& failure) {
    if (!CheckModel(model, failure))
        return false;
    TextLines text;
    for (int32_t k = 0; k < model.NumPhases; ++k) {
        const TModeFit& mode = model.Modes[static_cast<size_t>(k)];
        text.push_back(JMartiBranchCard(section, model, k + 1));
        // The characteristic function goes first with its constant, then the propagation function
        // with its delay; the Semlyen cards take the two in the other order.
        AddPoleResidueBlock(text, mode.CharPoles, mode.CharResidues, mode.CharConstant);
        AddPoleResidueBlock(text, mode.HPoles, mode.HResidues, mode.Tau);
    }
    if (model.U)
        AddMatrixLines(text, model.N, section.RealMtrx);
    lines.insert(lines.end(), text.begin(), text.end());
    return true;
}

bool AddSemlyenLines(const TSectionData& section, const TModalModel& model, TextLines& lines, std::string& failure) {
    (void)section;
    if (!CheckModel(model, failure))
        return false;
    TextLines text;
    for (int32_t k = 0; k < model.NumPhases; ++k) {
        const TModeFit& mode = model.Modes[static_cast<size_t>(k)];
        text.push_back(SemlyenBranchCard(model, mode, k + 1));
        text.push_back("  " + Field(15, model.zSS.GetValue(k), false) + Field(15, model.zSS.GetImag(k), false) +
                       Field(15, 0, false) + Field(15, model.ySS.GetImag(k), false) +
                       Field(15, model.FreqSS, false));
        AddComplexPoleLines(text, mode.HPoles, mode.HResidues);
        AddComplexPoleLines(text, mode.CharPoles, mode.CharResidues);
    }
    if (model.U) {
        text.push_back("NO IMAGINARY PART:");
        AddRealMatrixLines(text, model.N);
        // Invert and Transpose change the matrix they are called on, so a copy keeps the model's
        // own N as fitted.
        TMatrix inverseTransposed = model.N;
        inverseTransposed.Invert();
        inverseTransposed.Transpose(false);
        AddRealMatrixLines(text, inverseTransposed);
    }
    lines.insert(lines.end(), text.begin(), text.end());
    return true;
}

bool MakeModalText(const TSectionData& section, const TModalModel& model, std::string& text, std::string& failure) {
    TextLines lines;
    // Type 4 gives Semlyen cards; any other value falls to JMarti.
    const bool ok = section.ModelType == 4 ? AddSemlyenLines(section, model, lines, failure)
                                           : AddJMartiLines(section, model, lines, failure);
    if (ok)
        text = JoinModelText(lines);
    return ok;
}

} // namespace rz
