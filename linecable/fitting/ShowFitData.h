#pragma once
// What the fit result window shows and saves, without a screen: the series
// of its two charts (titles, colours, point or line, points) for the fit
// display and the matrix display, and the files of "Save to file".
#include "numerics/MatrixObjects.h"
#include "numerics/VectorMatrix.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rz {

struct TFitSeries {
    std::string Title;
    uint32_t Colour = 0; // 0xRRGGBB
    bool Points = false; // circles of size 2 instead of a line
    std::vector<std::pair<double, double>> XY;
};

struct TFitChart {
    std::string Title, LeftAxis, BottomAxis;
    std::vector<TFitSeries> Series;
};

class TShowFitData {
public:
    static constexpr uint32_t kGreen = 0x00FF00;
    static constexpr uint32_t kRed = 0xFF0000;
    static constexpr uint32_t kBlack = 0x000000;
    // The default series colours, taken in turn.
    static uint32_t DefaultColour(size_t index);

    // Fit display: f and fit are complex, one row per curve and one column per
    // frequency in s (Hz). Captions, when given, name the rows; rows past the
    // captions take the default title.
    void ShowFit(const std::string& title, const Matrix& f, const Matrix& fit, const Vector& s,
                 const std::vector<std::string>& captions = {});
    // Matrix display of Z (Ω/km) and Y (S/km, or with yAsC one capacitance
    // matrix in F/km). The lists must outlive this object.
    void PlotZYmatrix(const Vector& freq, const TMatrixList& z, const TMatrixList& y, bool yAsC);

    const TFitChart& Abs() const { return abs_; }
    const TFitChart& Ang() const { return ang_; }
    bool PlotList() const { return plotList_; }

    // "Save to file" to `chosen` from the upper (Abs) or lower chart: the fit
    // display writes the data and "_fit", the matrix display the Z or Y list,
    // both the frequencies as "_x". Every file is written whole or not at
    // all; an empty list writes no file. Returns the paths written.
    std::vector<std::filesystem::path> Save(const std::filesystem::path& chosen, bool fromAbs) const;

private:
    TFitChart abs_, ang_;
    Matrix actual_, fitted_;
    Vector x_;
    bool plotList_ = false;
    const TMatrixList* fz_ = nullptr;
    const TMatrixList* fy_ = nullptr;
};

} // namespace rz
