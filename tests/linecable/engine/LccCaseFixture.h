#pragma once
// Line/cable components in a circuit of their own, for the engine-side
// tests: overhead rows and cables built from plain numbers.
#include "linecable/model/LCCComponent.h"
#include "tests/model/CircuitFixture.h"

#include <QString>

#include <initializer_list>

namespace lcctest {

rz::TValue Num(double x);

// One circuit holding one line/cable component.
class LccCase : public rz::test::TestCircuit {
public:
    explicit LccCase(int phases, double length = 10, double freq = 50, double rho = 100);
    rz::TRorazodLCC* lcc;
    rz::TLCCData& d() { return lcc->LCCData; }
    // Overhead row: radii in cm, resistance and reactance per km, places in m.
    rz::TLine& addRow(int ph, double rin, double rout, double resis, double horiz, double vtow, double vmid);
    // A cable of n conductors with radii r0 < r1 < ... (two per conductor),
    // outer radius rout, at (x, y); grounded flags core, sheath, armour.
    rz::TCable& addCable(int n, std::initializer_list<double> radii, double rout, double x, double y,
                         std::initializer_list<bool> grounded = {});
    // The case written into folder `dir` as NAME.dat; its bytes, empty when
    // it failed.
    QByteArray write(const QString& dir, const QString& name, int pauseMs = 0);
};

} // namespace lcctest
