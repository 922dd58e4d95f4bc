/*
 * Builds one line/cable component from plain numbers inside a test circuit and writes it out as a
 * data case. The constructor fills in the component's basic values, the row and cable helpers
 * append to its LCCData, and write hands the component to WriteLccDataCase and reads the resulting
 * file back as bytes.
 */
#include "tests/linecable/engine/LccCaseFixture.h"

#include "linecable/engine/LccDataCase.h"

#include <QFile>

namespace lcctest {

using namespace rz;

namespace {
// Runs at static initialisation, so the class is registered before a test creates the component.
const bool kRegistered = [] {
    RegisterLCCClass();
    return true;
}();
} // namespace

TValue Num(double x)
{
    TValue v;
    v.SetFloat(x);
    return v;
}

LccCase::LccCase(int phases, double length, double freq, double rho)
{
    (void)kRegistered;
    lcc = new TRorazodLCC(&list);
    list.AddObject(lcc);
    lcc->Kind = 37;
    lcc->SupportName = QStringLiteral("LCC");
    lcc->Id = QStringLiteral("LCC1");
    lcc->NumPhases = uint8_t(phases);
    lcc->LCCData.SetNumPhases(phases);
    lcc->SetDataValue(1, length);
    lcc->SetDataValue(2, freq);
    lcc->SetDataValue(3, rho);
}

TLine& LccCase::addRow(int ph, double rin, double rout, double resis, double horiz, double vtow, double vmid)
{
    TLine& l = d().Lines.emplace_back(uint8_t(ph));
    l.Rin = Num(rin);
    l.Rout = Num(rout);
    l.Resis = Num(resis);
    // The goldens' reactance column: a value of its own, not a new row's.
    l.React = Num(0.2);
    l.Horiz = Num(horiz);
    l.Vtow = Num(vtow);
    l.Vmid = Num(vmid);
    return l;
}

TCable& LccCase::addCable(int n, std::initializer_list<double> radii, double rout, double x, double y,
                          std::initializer_list<bool> grounded)
{
    // The first cable turns a line case (1) into a cable case (2); a 3 set beforehand stays.
    d().LineCablePipe = d().LineCablePipe == 1 ? 2 : d().LineCablePipe;
    TCable& c = d().Cables.emplace_back();
    c.NumCond = int8_t(n);
    const double* r = radii.begin();
    // Radii go in pairs, up to three conductors: {0, 0.01, 0.02, 0.022} fills conductors 0 and 1
    // and leaves the third alone.
    for (int j = 0; j < 3 && r + 1 < radii.end(); ++j, r += 2) {
        c.Conductors[size_t(j)].Rin = Num(r[0]);
        c.Conductors[size_t(j)].Rout = Num(r[1]);
    }
    c.Rout = Num(rout);
    c.PosX = Num(x);
    c.PosY = Num(y);
    int j = 0;
    for (bool g : grounded)
        c.Conductors[size_t(j++)].Grounded = g;
    return c;
}

QByteArray LccCase::write(const QString& dir, const QString& name, int pauseMs)
{
    const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".dat");
    if (!WriteLccDataCase(file, *lcc, ui, pauseMs))
        return {};
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace lcctest
