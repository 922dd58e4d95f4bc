#include "linecable/fitting/InternalModels.h"

#include "common/CardField.h"
#include "linecable/fitting/FitULM.h"
#include "linecable/fitting/ModalDecomposition.h"
#include "linecable/fitting/ModalText.h"
#include "linecable/fitting/ModelText.h"
#include "numerics/NumberText.h"

#include <cmath>
#include <numbers>

namespace rz {
namespace {

using cardfield::IntToZeroPadded;

struct SectionMatrices {
    TMatrix z, y;
    double f0 = 0.0;
    double trLength = 0.0;
    int32_t n = 0;
    bool balanced = false;
};

SectionMatrices GetMatrices(TSectionData& section, const TMatrixData* imported, FitServices& services) {
    Vector f;
    double fmtx = 0.0, fss = 0.0;
    TMatrixList z3, y3;
    SectionMatrices m;
    FitMatrices(section, imported, false, f, fmtx, fss, m.trLength, z3, y3, m.n, m.balanced, services);
    m.f0 = f.Get(0);
    m.z = z3.GetItem(0);
    m.y = y3.GetItem(0);
    m.z.MakeComplex();
    m.y.MakeComplex();
    return m;
}

std::string Field(int width, double x) {
    return cardfield::CardReal(width, false, false, x);
}

void CheckFrequency(double f0, FitServices& services) {
    if (!(f0 > 0.0) || !std::isfinite(f0))
        RefuseFit(services, "The calculation frequency is " + numtext::General15(f0) +
                                " Hz: the model needs a frequency above 0 Hz.");
}

void CheckPhases(int32_t n, int32_t limit, const std::string& what, FitServices& services) {
    const std::string text = PhaseNameLimitText(n, limit, what);
    if (!text.empty())
        RefuseFit(services, text);
}

char CountCode(int32_t n) {
    if (n < 10)
        return static_cast<char>('0' + n);
    return static_cast<char>(n < 36 ? n + 55 : n + 61);
}

TMatrix Transform(const SectionMatrices& m, const TSectionData& section, TVector& lambda) {
    TMatrix t(m.n, true);
    if (m.balanced) {
        CalcTransformationMatrix(m.z, m.y, t, section.Transposed, lambda);
    } else {
        TMatrix a;
        a.Multiply(m.y, m.z);
        a.MakeComplex();
        a.Scale((kEigenScale / m.f0) * (kEigenScale / m.f0));
        a.EigenComplex(lambda, &t);
        lambda.Scale((m.f0 / kEigenScale) * (m.f0 / kEigenScale));
    }
    t.MakeComplex();
    if (section.LineCablePipe == 1 && section.RealMtrx)
        t.RealizeColumns(true);
    return t;
}

} // namespace

bool MakeBergeronModel(TSectionData& section, const TMatrixData* imported, FitServices& services,
                       TBergeronModel& model, std::string& failure) {
    try {
        const SectionMatrices m = GetMatrices(section, imported, services);
        const int32_t n = m.n;
        CheckPhases(n, m.balanced ? kMaxTwoDigitPhases : kMaxBergeronCodePhases, "a Bergeron model", services);
        CheckFrequency(m.f0, services);
        TVector lambda;
        const TMatrix t = Transform(m, section, lambda);
        TMatrix tt = t;
        tt.Transpose(false);
        TMatrix zt, zm;
        zt.Multiply(tt, m.z);
        zm.Multiply(zt, t);

        const double lenKm = m.trLength / 1000.0;
        const double omega = 2.0 * std::numbers::pi * m.f0;
        TBergeronModel made;
        made.ModalLosses.SetSize(n, true);
        made.ModalTravelTimes.SetSize(n, false);
        std::vector<double> velocity(static_cast<size_t>(n)), resistance(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const TComplex gamma = CSqrt(lambda.GetComplex(i));
            if (gamma.Im == 0.0 || !std::isfinite(gamma.Im))
                RefuseFit(services, "Mode " + std::to_string(i + 1) +
                                        " has no travelling part (Im γ = 0): its velocity and surge impedance "
                                        "cannot be computed.");
            const TComplex zii = zm.GetComplex(i, i);
            velocity[static_cast<size_t>(i)] = omega / gamma.Im;
            resistance[static_cast<size_t>(i)] = zii.Re;
            made.ModalLosses.SetComplex(i, {zii.Re * lenKm, zii.Im / gamma.Im});
            made.ModalTravelTimes.SetValue(i, m.trLength / (velocity[static_cast<size_t>(i)] * 1000.0));
        }

        const int32_t withValues = m.balanced ? 2 : n;
        const std::string code = m.balanced ? std::string("   ") : std::string(1, CountCode(n));
        TextLines lines{"$UNITS,0.,0.", "$VINTAGE,1"};
        for (int32_t k = 1; k <= n; ++k) {
            std::string card = (k <= 9 ? "-" + std::to_string(k) : std::to_string(k)) + "IN_" + IntToZeroPadded(k, 3) +
                               "OUT" + IntToZeroPadded(k, 3) + std::string(12, ' ');
            if (k <= withValues) {
                const size_t i = static_cast<size_t>(k - 1);
                card += " " + Field(11, resistance[i] < 0.0 ? 0.0 : resistance[i]) + " " +
                        Field(11, made.ModalLosses.GetImag(k - 1)) + " " + Field(11, velocity[i]) + " " +
                        Field(11, -lenKm) + " 1  " + code + std::to_string(section.Output);
            }
            lines.push_back(card);
        }
        if (!m.balanced)
            AddMatrixLines(lines, t, section.RealMtrx);
        lines.push_back("$UNITS,-1,-1");
        lines.push_back("$VINTAGE,-1");
        made.Text = JoinModelText(lines);
        made.ModalTransform = t;
        made.LengthM = m.trLength;
        made.Frequency = m.f0;
        model = std::move(made);
        return true;
    } catch (const std::exception& e) {
        failure = e.what();
        return false;
    }
}

bool MakePiModel(TSectionData& section, const TMatrixData* imported, FitServices& services, TPiModel& model,
                 std::string& failure) {
    try {
        const SectionMatrices m = GetMatrices(section, imported, services);
        const int32_t n = m.n;
        CheckPhases(n, kMaxTwoDigitPhases, "a PI model", services);
        CheckFrequency(m.f0, services);
        const double lenKm = m.trLength / 1000.0;
        const double omega = 2.0 * std::numbers::pi * m.f0;
        TextLines lines{"C Nominal Pi-equivalent model by Rorazod with length = " + numtext::General15(m.trLength) +
                            " (meter)",
                        "$UNITS,0.,0.", "$VINTAGE,1"};
        for (int32_t i = 1; i <= n; ++i)
            for (int32_t j = 1; j <= i; ++j) {
                const TComplex z = m.z.GetComplex(i - 1, j - 1);
                const TComplex y = m.y.GetComplex(i - 1, j - 1);
                std::string card = j == 1 ? IntToZeroPadded(i, 2) + "IN_" + IntToZeroPadded(i, 3) + "OUT" +
                                                IntToZeroPadded(i, 3) + std::string(12, ' ')
                                          : std::string(26, ' ');
                card += Field(16, z.Re * lenKm) + Field(16, z.Im * m.trLength / omega) +
                        Field(16, y.Im * 1000.0 * m.trLength / omega);
                lines.push_back(card);
            }
        for (int32_t i = 1; i <= n; ++i)
            for (int32_t k = i; k <= n; ++k) {
                const std::string in = IntToZeroPadded(i, 3), out = IntToZeroPadded(i, 3);
                if (k == i) {
                    double s = 0.0;
                    for (int32_t q = 0; q < n; ++q)
                        s += m.y.GetValue(i - 1, q);
                    if (std::abs(s) > 1e-12) {
                        const std::string r = Field(16, 2.0 / (std::abs(s) * lenKm));
                        lines.push_back("  IN_" + in + std::string(18, ' ') + r);
                        lines.push_back("  OUT" + out + std::string(18, ' ') + r);
                    }
                } else {
                    const double g = m.y.GetValue(i - 1, k - 1);
                    if (std::abs(g) > 1e-12) {
                        const std::string r = Field(16, -2.0 / (g * lenKm));
                        const std::string other = IntToZeroPadded(k, 3);
                        lines.push_back("  IN_" + in + "IN_" + other + std::string(12, ' ') + r);
                        lines.push_back("  OUT" + out + "OUT" + other + std::string(12, ' ') + r);
                    }
                }
            }
        lines.push_back("$UNITS,-1,-1");
        lines.push_back("$VINTAGE,-1");
        TPiModel made;
        made.Text = JoinModelText(lines);
        made.PiSeries = m.z;
        made.PiShunt = m.y;
        made.LengthM = m.trLength;
        made.Frequency = m.f0;
        model = std::move(made);
        return true;
    } catch (const std::exception& e) {
        failure = e.what();
        return false;
    }
}

} // namespace rz
