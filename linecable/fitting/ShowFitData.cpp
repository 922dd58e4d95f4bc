/*
 * Builds the pair of charts of a fit view, magnitude and angle or impedance and admittance, and
 * writes the data behind them to files. ShowFit and PlotZYmatrix each fill the same two charts
 * afresh and set plotList_, by which Save chooses between the kept matrices and the kept list
 * pointers. Save therefore writes the data of whichever of the two ran last.
 */
#include "linecable/fitting/ShowFitData.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz {
namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

// Indices come in from 0 and are shown from 1, so "R" with 0 and 1 becomes R12.
std::string Pair(const char* what, int32_t i, int32_t j) {
    return what + std::to_string(i + 1) + std::to_string(j + 1);
}

// Starts from an empty chart, so no series of an earlier plot stays behind in the new one.
TFitChart Reset(const std::string& title, const std::string& left) {
    TFitChart c;
    c.Title = title;
    c.LeftAxis = left;
    c.BottomAxis = "Frequency [Hz]";
    return c;
}

} // namespace

uint32_t TShowFitData::DefaultColour(size_t index) {
    // A palette of distinct, saturated colours that read on white.
    static const uint32_t palette[] = {0x1F77B4, 0xFF7F0E, 0x2CA02C, 0xD62728, 0x9467BD,
                                       0x8C564B, 0xE377C2, 0x7F7F7F, 0xBCBD22, 0x17BECF};
    // Wraps round after ten entries, so the eleventh row has the colour of the first again.
    return palette[index % std::size(palette)];
}

void TShowFitData::ShowFit(const std::string& title, const Matrix& f, const Matrix& fit, const Vector& s,
                           const std::vector<std::string>& captions) {
    actual_.Assign(f);
    fitted_.Assign(fit);
    x_.Assign(s);
    plotList_ = false;
    // Dropped so that no pointer to the lists of an earlier PlotZYmatrix call is held on to.
    fz_ = fy_ = nullptr;
    abs_ = Reset("Magnitude " + title, "");
    ang_ = Reset("Angle " + title, "Angle [deg.]");
    // The shortest of the three lengths keeps the loop inside each of them. The row count comes
    // from f alone, so fit needs at least as many rows.
    const int32_t columns = std::min({f.Cols, fit.Cols, s.Count});
    for (int32_t r = 0; r < f.Rows; ++r) {
        const std::string name = static_cast<size_t>(r) < captions.size() ? captions[static_cast<size_t>(r)]
                                                                          : "f" + std::to_string(r + 1);
        const std::string head = "abs(" + name + ")";
        const uint32_t colour = DefaultColour(static_cast<size_t>(r));
        TFitSeries data{head, colour, false, {}}, err{head + "err", kGreen, false, {}},
            fitted{head + "fit", colour, true, {}};
        TFitSeries angle{head, colour, false, {}}, angleFit{head + "fit", colour, true, {}};
        for (int32_t i = 0; i < columns; ++i) {
            const TComplex a = f.GetC(r, i), b = fit.GetC(r, i);
            const double x = s.Get(i);
            data.XY.emplace_back(x, TComplex::Abs(a));
            // The modulus of the complex difference, not the difference of the moduli, so it shows
            // phase errors too: 1 against j has equal magnitudes but an error of about 1.41.
            err.XY.emplace_back(x, TComplex::Abs(a - b));
            fitted.XY.emplace_back(x, TComplex::Abs(b));
            // atan2 gives −180 to 180 degrees, so a curve that passes 180 jumps to the other end
            // of the axis instead of running on.
            angle.XY.emplace_back(x, std::atan2(a.Im, a.Re) * kDeg);
            angleFit.XY.emplace_back(x, std::atan2(b.Im, b.Re) * kDeg);
        }
        abs_.Series.push_back(std::move(data));
        abs_.Series.push_back(std::move(err));
        abs_.Series.push_back(std::move(fitted));
        ang_.Series.push_back(std::move(angle));
        ang_.Series.push_back(std::move(angleFit));
    }
}

void TShowFitData::PlotZYmatrix(const Vector& freq, const TMatrixList& z, const TMatrixList& y, bool yAsC) {
    x_.Assign(freq);
    plotList_ = true;
    // Only the addresses are kept, for Save to use, so both lists have to outlive that call or
    // stay alive until the next plot replaces them.
    fz_ = &z;
    fy_ = &y;
    actual_.SetSize(0, 0, false);
    fitted_.SetSize(0, 0, false);
    abs_ = Reset("Z matrix, R (black) and X (red)", "Series impedance [Ω/km]");
    ang_ = Reset("Y matrix, G (black) and B (red)", "Shunt admittance [S/km]");
    // The first matrix sets the size for all, so the later ones must not be smaller. An empty list
    // gives no impedance series.
    const int32_t n = z.Count() > 0 ? z.GetItem(0).Rows : 0;
    const int32_t zCount = std::min(freq.Count, z.Count());
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i; j < n; ++j) {
            TFitSeries r{Pair("R", i, j), kBlack, false, {}}, x{Pair("X", i, j), kRed, false, {}};
            for (int32_t m = 0; m < zCount; ++m) {
                const TComplex v = z.GetItem(m).GetComplex(i, j);
                r.XY.emplace_back(freq.Get(m), v.Re);
                x.XY.emplace_back(freq.Get(m), v.Im);
            }
            abs_.Series.push_back(std::move(r));
            abs_.Series.push_back(std::move(x));
        }
    // Leaves the admittance chart with its title and axes but no series.
    if (y.Count() == 0)
        return;
    const int32_t ny = y.GetItem(0).Rows;
    for (int32_t i = 0; i < ny; ++i)
        for (int32_t j = i; j < ny; ++j) {
            TFitSeries g{Pair("G", i, j), kBlack, false, {}}, b{Pair("B", i, j), kRed, false, {}};
            if (yAsC) {
                // With yAsC the first matrix is taken as a capacitance that serves every
                // frequency, B = 2πfC: 1e-8 at 50 Hz gives about 3.14e-6. No G series is added in
                // this case.
                for (int32_t m = 0; m < freq.Count; ++m)
                    b.XY.emplace_back(freq.Get(m),
                                      2.0 * std::numbers::pi * freq.Get(m) * y.GetItem(0).GetValue(i, j));
                ang_.Series.push_back(std::move(b));
                continue;
            }
            for (int32_t m = 0; m < std::min(freq.Count, y.Count()); ++m) {
                const TComplex v = y.GetItem(m).GetComplex(i, j);
                g.XY.emplace_back(freq.Get(m), v.Re);
                b.XY.emplace_back(freq.Get(m), v.Im);
            }
            ang_.Series.push_back(std::move(g));
            ang_.Series.push_back(std::move(b));
        }
}

std::vector<std::filesystem::path> TShowFitData::Save(const std::filesystem::path& chosen, bool fromAbs) const {
    const std::filesystem::path folder = chosen.parent_path();
    const std::string stem = chosen.stem().string(), ext = chosen.extension().string();
    std::vector<std::filesystem::path> written;
    if (plotList_) {
        // fromAbs matters only for lists, where it picks Z or Y. The list goes out as it was
        // handed in, so with yAsC the file holds the capacitance, not the drawn B. A null or empty
        // list is skipped, but the frequencies are still saved below.
        const TMatrixList* list = fromAbs ? fz_ : fy_;
        if (list && list->Count() > 0) {
            list->SaveToFile(chosen);
            written.push_back(chosen);
        }
    } else {
        actual_.SaveToFile(chosen, false);
        written.push_back(chosen);
        // The companion files take their names from the chosen one and lie beside it: run.txt
        // brings run_fit.txt and run_x.txt.
        const std::filesystem::path fit = folder / (stem + "_fit" + ext);
        fitted_.SaveToFile(fit, false);
        written.push_back(fit);
    }
    const std::filesystem::path x = folder / (stem + "_x" + ext);
    x_.SaveToFile(x, false);
    written.push_back(x);
    return written;
}

} // namespace rz
