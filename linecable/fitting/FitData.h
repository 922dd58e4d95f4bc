#pragma once
// The data a line/cable component keeps beside its section: the universal
// line model fitted inside the program, and the series impedance and shunt
// admittance matrices imported for a "Matrix Import" section. Both are plain
// records; the component owns one of each, and the fits fill or read them.
#include "numerics/MatrixObjects.h"
#include "numerics/VectorMatrix.h"

#include <cstdint>
#include <vector>

namespace rz {

// A fitted universal line model of n = NumPhases phases. Yc elements are the
// upper triangle row by row ((1,1), (1,2) … (n,n), n(n+1)/2 rows); H elements
// are all n² row by row (row i·n + k for element (i, k), from 0). A complex
// pole pair occupies two consecutive pole entries.
struct TULMData {
    double TimeStep = 0.0; // set only on a built-in solver's own copy
    Matrix SteadyY;        // (I − H²)⁻¹·(I + H²)·Yc at the steady-state frequency
    Matrix SteadyInv;      // −2·(I − H²)⁻¹·H·Yc at the steady-state frequency
    Matrix SteadyYc;       // Yc at the steady-state frequency
    Matrix YcResidues;     // n(n+1)/2 × PolesY
    Matrix HResidues;      // n² × PolesH
    Matrix Spare1, Spare2, Spare3;
    Vector YcPoles; // PolesY poles
    Vector HPoles;  // PolesH poles, group after group
    Vector YcD;     // n(n+1)/2 constant terms
    Vector Tau;     // delay of each mode group (s), ModesH of them, ascending
    Vector Spare4, Spare5;
    std::vector<int32_t> GroupPoles; // H poles of each group, ModesH entries
    int32_t NumPhases = 0;
    int32_t PolesY = 0;
    int32_t ModesH = 0;
    int32_t PolesH = 0;
};

// Imported per-unit-length matrices of a section, in ascending frequency.
// With YIsCapacitance, YMatrices holds one capacitance matrix (F/km) valid at
// every frequency; otherwise one admittance matrix (S/km) per frequency.
struct TMatrixData {
    TMatrixList ZMatrices; // ohm/km, one per frequency
    TMatrixList YMatrices;
    Vector Frequencies; // Hz, real
    uint8_t YIsCapacitance = 0;

    // Deep copy: the lists receive copies of the source's matrices.
    void Assign(const TMatrixData& source) {
        ZMatrices.Clear();
        YMatrices.Clear();
        for (int32_t i = 0; i < source.ZMatrices.Count(); ++i)
            ZMatrices.Add(source.ZMatrices.GetItem(i).Clone());
        for (int32_t i = 0; i < source.YMatrices.Count(); ++i)
            YMatrices.Add(source.YMatrices.GetItem(i).Clone());
        Frequencies.Assign(source.Frequencies);
        YIsCapacitance = source.YIsCapacitance;
    }
};

} // namespace rz
