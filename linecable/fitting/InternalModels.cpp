/*
 * Writes a section's travelling-wave (Bergeron) or nominal PI model as card text, together with
 * the matrices and modal values behind it. Both builders take the per-kilometre matrices at the
 * first frequency only, check phase count and frequency before dividing by the frequency, and
 * build their cards line by line. The Bergeron path also needs a modal transformation, from which
 * resistance, surge impedance and velocity per mode follow. The caller's model is assigned as the
 * last step, so an exception on the way leaves it as it was and comes back as a failure text.
 */
#include "linecable/fitting/InternalModels.h"

#include "common/CardField.h"
#include "linecable/fitting/FitULM.h"
#include "linecable/fitting/ModalDecomposition.h"
#include "linecable/fitting/ModalText.h"
#include "linecable/fitting/ModelGate.h"
#include "linecable/fitting/ModelText.h"
#include "numerics/NumberText.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace rz {
namespace {

using cardfield::IntToZeroPadded;

// One frequency's worth of input: z in ohm/km and y in S/km at f0 (Hz), for n phases. Mind the
// mixed units: trLength is in metres, so the builders divide by 1000 before multiplying with z or
// y.
struct SectionMatrices {
    TMatrix z, y;
    double f0 = 0.0;
    double trLength = 0.0;
    int32_t n = 0;
    bool balanced = false;
};

// Runs the full matrix calculation or import but keeps just the first entry of each list, so the
// first frequency of the section decides the model. The results are made complex because later
// steps read imaginary parts.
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

// A card's number, refused by the gate when it is not finite.
std::string Checked(int width, double x, const std::string& what, FitServices& services) {
    CheckModelNumber(x, what, services);
    return Field(width, x);
}

std::string PhaseText(int32_t i) { return std::to_string(i); }

// Written as a negated comparison so that NaN is refused along with zero and negative values. It
// must run before Transform and before anything is divided by omega.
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

// Packs a phase count into one character, since the card has a single column for it: 7 gives '7',
// 10 gives 'A' (10 + 55 = 65), 35 gives 'Z' and 36 gives 'a' (36 + 61 = 97). Past 61 the result
// would no longer be a letter, so the caller has to limit n first.
char CountCode(int32_t n) {
    if (n < 10)
        return static_cast<char>('0' + n);
    return static_cast<char>(n < 36 ? n + 55 : n + 61);
}

// Returns the current transformation T whose columns are the modes. The way to it depends on the
// section: a balanced one has its own routine, an unbalanced cable uses the lossless
// transformation, and an unbalanced overhead line (LineCablePipe 1) takes the eigenvectors of Y·Z.
TMatrix Transform(const SectionMatrices& m, const TSectionData& section, TVector& lambda, FitServices& services) {
    TMatrix t(m.n, true);
    if (m.balanced) {
        CalcTransformationMatrix(m.z, m.y, t, section.Transposed, lambda);
    } else if (section.LineCablePipe != 1) {
        t = LosslessCurrentTransform(m.z, m.y, m.f0, "Bergeron", services);
    } else {
        TMatrix a;
        a.Multiply(m.y, m.z);
        a.MakeComplex();
        // The elements of Y·Z grow roughly with the square of the frequency, so they are scaled to
        // a similar size before the eigenvalue search. A common factor leaves the eigenvectors
        // unchanged; only lambda has to be scaled back.
        a.Scale((kEigenScale / m.f0) * (kEigenScale / m.f0));
        a.EigenComplex(lambda, &t);
        lambda.Scale((m.f0 / kEigenScale) * (m.f0 / kEigenScale));
    }
    t.MakeComplex();
    // Columns are made real here, before T is used, so that the modal impedances computed from T
    // match the matrix written to the cards.
    if (section.LineCablePipe == 1 && section.RealMtrx)
        t.RealizeColumns(true);
    return t;
}

} // namespace

// Names the cable options the built-in model would ignore, or returns an empty text when there are
// none. Some settings count only in combination: IRSEP matters when the section is not homogenous,
// and RSG when it is cross bonded or not homogenous.
std::string UnmodelledCableConstantsOptions(const TSectionData& s) {
    if (!s.CableConstant || s.ModelType != 1 || s.LineCablePipe == 1)
        return {};
    std::vector<std::string> named;
    if (s.NCROS)
        named.push_back("Cross bonded");
    if (s.NPAIS > 1)
        named.push_back("Num sections " + std::to_string(s.NPAIS));
    if (!s.Homogenous && s.IRSEP != 0)
        named.push_back("Short circuit sheath/armour");
    if ((s.NCROS || !s.Homogenous) && s.RSG != 0.0)
        named.push_back("RSG [ohm] " + numtext::General15(s.RSG));
    if (named.empty())
        return {};
    std::string list;
    // Joins the names as prose: one stands alone, two become "A and B", three become "A, B and C".
    for (size_t i = 0; i < named.size(); ++i)
        list += (i == 0 ? "" : i + 1 == named.size() ? " and " : ", ") + named[i];
    return "Its PI model asks for " + list +
           " (Model page, Cable Constants): the built-in model is one homogenous section whose sheaths and "
           "armours are grounded solidly, and models none of these. Run the case through Zod, or clear them.";
}

bool MakeBergeronModel(TSectionData& section, const TMatrixData* imported, FitServices& services,
                       TBergeronModel& model, std::string& failure) {
    try {
        const SectionMatrices m = GetMatrices(section, imported, services);
        const int32_t n = m.n;
        // A balanced section writes no phase-count code, so it is limited by the two-digit phase
        // number alone; otherwise the count must also fit CountCode.
        CheckPhases(n, m.balanced ? kMaxTwoDigitPhases : kMaxBergeronCodePhases, "a Bergeron model", services);
        CheckFrequency(m.f0, services);
        TVector lambda;
        const TMatrix t = Transform(m, section, lambda, services);
        TMatrix tt = t;
        tt.Transpose(false);
        TMatrix zt, zm;
        // Modal series impedance Tᵀ·Z·T. With T transforming currents, voltages transform with
        // T⁻ᵀ, which is why the transpose and not the inverse stands here.
        zt.Multiply(tt, m.z);
        zm.Multiply(zt, t);
        // The shunt admittance in the same modes: T⁻¹·Y·T⁻ᵀ.
        TMatrix ti = t, tit, yt, ym;
        ti.Invert();
        tit = ti;
        tit.Transpose(false);
        yt.Multiply(ti, m.y);
        ym.Multiply(yt, tit);

        const double lenKm = m.trLength / 1000.0;
        const double omega = 2.0 * std::numbers::pi * m.f0;
        TBergeronModel made;
        made.ModalLosses.SetSize(n, true);
        made.ModalTravelTimes.SetSize(n, false);
        std::vector<double> velocity(static_cast<size_t>(n)), resistance(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            // A mode travels losslessly on its own inductance and capacitance,
            // its resistance lumped beside it. Surge impedance and velocity
            // taken from Im γ instead would let the resistance raise the phase
            // constant, and the model would carry more capacitance than the
            // section: a quarter more on a cable's aerial modes, where R' is
            // near ωL'.
            const TComplex zii = zm.GetComplex(i, i);
            // Per-kilometre henry and farad, so 1/sqrt(l·c) below is in km/s.
            const double l = zii.Im / omega, c = ym.GetImag(i, i) / omega;
            if (!(l > 0.0) || !(c > 0.0) || !std::isfinite(l * c))
                RefuseFit(services, "Mode " + std::to_string(i + 1) +
                                        " has no travelling part (its inductance or capacitance is not above 0): "
                                        "its velocity and surge impedance cannot be computed.");
            velocity[static_cast<size_t>(i)] = 1.0 / std::sqrt(l * c);
            resistance[static_cast<size_t>(i)] = zii.Re;
            double zc = std::sqrt(l / c);
            // For these cables the surge impedance includes the losses, as the real part of
            // sqrt(Z/Y). The velocity above stays the lossless one.
            if (section.LineCablePipe != 1 && !section.CableConstant && section.IRSEP == 1) {
                const std::complex<double> z(zii.Re, zii.Im), y(ym.GetValue(i, i), ym.GetImag(i, i));
                zc = std::sqrt(z / y).real();
                if (!(zc > 0.0) || !std::isfinite(zc))
                    RefuseFit(services, "Mode " + std::to_string(i + 1) + " has the surge impedance Re sqrt(Z/Y) = " +
                                            numtext::General15(zc) + " ohm: a travelling mode has one above 0.");
            }
            // Total resistance over the whole length goes in the real part, surge impedance in the
            // imaginary part. The resistance keeps its sign here, while the card below writes a
            // negative one as 0.
            made.ModalLosses.SetComplex(i, {zii.Re * lenKm, zc});
            // Metres over metres per second: 30000 m at 300000 km/s gives 0.0001 s.
            made.ModalTravelTimes.SetValue(i, m.trLength / (velocity[static_cast<size_t>(i)] * 1000.0));
        }

        // A balanced section has one ground mode and equal aerial modes, so two cards carry values
        // and the rest hold node names only. The loop bound n still applies when there is a single
        // phase.
        const int32_t withValues = m.balanced ? 2 : n;
        const std::string code = m.balanced ? std::string("   ") : std::string(1, CountCode(n));
        TextLines lines{"$UNITS,0.,0.", "$VINTAGE,1"};
        for (int32_t k = 1; k <= n; ++k) {
            // The fixed-column head is 26 characters: two for the mode number, six for each node
            // name and twelve blanks. From 10 on, the number fills both columns and the minus sign
            // drops out.
            std::string card = (k <= 9 ? "-" + std::to_string(k) : std::to_string(k)) + "IN_" + IntToZeroPadded(k, 3) +
                               "OUT" + IntToZeroPadded(k, 3) + std::string(12, ' ');
            if (k <= withValues) {
                const size_t i = static_cast<size_t>(k - 1);
                const std::string mode = " of mode " + PhaseText(k);
                // Resistance is written per kilometre, unlike the total in ModalLosses, to go with
                // a velocity in km/s and a length in km.
                card += " " + Checked(11, resistance[i] < 0.0 ? 0.0 : resistance[i], "resistance" + mode, services) +
                        " " + Checked(11, made.ModalLosses.GetImag(k - 1), "surge impedance" + mode, services) + " " +
                        Checked(11, velocity[i], "velocity" + mode, services) + " " +
                        Checked(11, -lenKm, "length", services) + " 1  " + code + std::to_string(section.Output);
            }
            lines.push_back(card);
        }
        // Every element is checked even for a balanced section, whose matrix is not printed,
        // because T is also stored in the model.
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j) {
                CheckModelNumber(t.GetValue(i, j), "modal transformation", services);
                CheckModelNumber(t.GetImag(i, j), "modal transformation", services);
            }
        // A cable's transformation is real; an overhead line keeps its
        // imaginary parts unless RealMtrx is set.
        if (!m.balanced)
            AddMatrixLines(lines, t, section.RealMtrx || section.LineCablePipe != 1);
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
        // Lower triangle by rows, as Z and Y are symmetric. Just the first card of a row names the
        // nodes; the others start with 26 blanks.
        for (int32_t i = 1; i <= n; ++i)
            for (int32_t j = 1; j <= i; ++j) {
                const TComplex z = m.z.GetComplex(i - 1, j - 1);
                const TComplex y = m.y.GetComplex(i - 1, j - 1);
                std::string card = j == 1 ? IntToZeroPadded(i, 2) + "IN_" + IntToZeroPadded(i, 3) + "OUT" +
                                                IntToZeroPadded(i, 3) + std::string(12, ' ')
                                          : std::string(26, ' ');
                const std::string at = " of row " + PhaseText(i) + ", column " + PhaseText(j);
                card += Checked(16, z.Re * lenKm, "series resistance" + at, services) +
                        Checked(16, z.Im * m.trLength / omega, "series inductance" + at, services) +
                        Checked(16, y.Im * 1000.0 * m.trLength / omega, "shunt capacitance" + at, services);
                lines.push_back(card);
            }
        for (int32_t i = 1; i <= n; ++i)
            for (int32_t k = i; k <= n; ++k) {
                const std::string in = IntToZeroPadded(i, 3), out = IntToZeroPadded(i, 3);
                if (k == i) {
                    // Off-diagonal conductances are negative, so summing the row leaves the
                    // phase's conductance to ground.
                    double s = 0.0;
                    for (int32_t q = 0; q < n; ++q)
                        s += m.y.GetValue(i - 1, q);
                    // Half of the total conductance sits at each end, hence the 2: 1e-6 S/km over
                    // 10 km gives 200000 ohm at IN and again at OUT. A negligible conductance gets
                    // no branch, which also avoids dividing by zero.
                    if (std::abs(s) > 1e-12) {
                        const std::string r =
                            Checked(16, 2.0 / (std::abs(s) * lenKm), "shunt resistance of phase " + PhaseText(i), services);
                        lines.push_back("  IN_" + in + std::string(18, ' ') + r);
                        lines.push_back("  OUT" + out + std::string(18, ' ') + r);
                    }
                } else {
                    const double g = m.y.GetValue(i - 1, k - 1);
                    if (std::abs(g) > 1e-12) {
                        // The minus sign turns the negative mutual element into a positive
                        // resistance between the two phases. Starting k at i visits each pair
                        // once.
                        const std::string r = Checked(16, -2.0 / (g * lenKm),
                                                      "shunt resistance of phases " + PhaseText(i) + " and " +
                                                          PhaseText(k),
                                                      services);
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
