#pragma once
// What a model fit needs from its surroundings: progress in the status line,
// the error and information boxes, the windows that show fitted curves and
// per-unit-length matrices, and the user's request to stop. The fit routines
// stay free of any window so the console tools and the tests can drive them;
// the editor passes an implementation that shows the boxes.
#include "common/DataFault.h"
#include "numerics/MatrixObjects.h"
#include "numerics/VectorMatrix.h"

#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

namespace rz {

class FitServices {
public:
    virtual ~FitServices() = default;
    // Status text with a completion percentage (0 … 100).
    virtual void Status(const std::string& text, int percent) = 0;
    virtual void ErrorMessage(const std::string& text) = 0;
    virtual void InfoMessage(const std::string& text) = 0;
    // Read between steps: a fit that sees it abandons its work unchanged.
    virtual bool Cancelled() = 0;
    // Data rows against their fits over frequency: F and Fit complex, one
    // row per curve, one column per entry of S (Hz). The fit waits until the
    // display is closed. Without a window nothing is shown.
    virtual void ShowFitResults(const Matrix& f, const Matrix& fit, const Vector& s, const std::string& title);
    // Series impedance and shunt admittance matrices over frequency; with
    // yAsC, Y holds one capacitance matrix for every frequency.
    virtual void ShowZYMatrices(const Vector& freq, const TMatrixList& z, const TMatrixList& y, bool yAsC);
};

// Input a fit refuses; the message has been shown already. A refusal
// given by its words alone is a fit that makes no model.
class EFitRefused : public std::runtime_error {
public:
    explicit EFitRefused(const std::string& text)
        : EFitRefused(MakeDataFault(EDataFault::NoModel, "", 0, 0, 0, text)) {}
    explicit EFitRefused(TDataFault fault) : std::runtime_error(fault.Message), fault_(std::move(fault)) {}
    const TDataFault& Fault() const { return fault_; }

private:
    TDataFault fault_;
};

// Thrown between the steps of a fit once the user asked to stop.
class EFitCancelled : public std::runtime_error {
public:
    EFitCancelled() : std::runtime_error("Fit cancelled.") {}
};

// Throws EFitCancelled when the user asked to stop.
void CheckCancel(FitServices& services);
// Shows `text` in the error box and throws EFitRefused with it.
[[noreturn]] void RefuseFit(FitServices& services, const std::string& text);
[[noreturn]] void RefuseFit(FitServices& services, TDataFault fault);

// Keeps every call in order, for tests and for the console tool's dump.
class RecordingFitServices : public FitServices {
public:
    struct Call {
        std::string Kind; // "status", "error", "info", "fit" or "zy"
        std::string Text; // the fit display's title
        int Percent = 0;
    };
    // What a fit display was given.
    struct ShownFit {
        std::string Title;
        Matrix F, Fit;
        Vector S;
    };
    // What a matrix display was given (copies).
    struct ShownMatrices {
        Vector Freq;
        std::vector<TMatrix> Z, Y;
        bool YAsC = false;
    };

    void Status(const std::string& text, int percent) override;
    void ErrorMessage(const std::string& text) override;
    void InfoMessage(const std::string& text) override;
    bool Cancelled() override;
    void ShowFitResults(const Matrix& f, const Matrix& fit, const Vector& s, const std::string& title) override;
    void ShowZYMatrices(const Vector& freq, const TMatrixList& z, const TMatrixList& y, bool yAsC) override;

    // Cancels once this many further Cancelled() questions have been answered
    // (negative: never).
    void CancelAfter(int questions) { cancelAfter_ = questions; }
    // How often Cancelled() was asked.
    int Questions() const { return questions_; }
    const std::vector<Call>& Calls() const { return calls_; }
    std::vector<std::string> Texts(const std::string& kind) const;
    const std::vector<ShownFit>& Fits() const { return fits_; }
    const std::vector<ShownMatrices>& Matrices() const { return matrices_; }

private:
    std::vector<Call> calls_;
    std::vector<ShownFit> fits_;
    std::vector<ShownMatrices> matrices_;
    int cancelAfter_ = -1;
    int questions_ = 0;
};

} // namespace rz
