// One case along the whole road: a circuit drawn in memory is compiled, its
// deck written, the engine stand-in run on it (solving the steady state with
// ngspice) and its listing read back into the probes. A 50 Hz source feeds a
// series R-L into a shunt C; voltage and current probes take their values
// from the listing's steady-state sections, phasor probes from their MODELS
// blocks. Every value must match the closed form within 1e-5.
#include "process/OutsideProgram.h"
#include "settings/Settings.h"
#include "deck/ZodFile.h"
#include "model/components/Probe.h"
#include "runs/RunZod.h"
#include "tests/runs/CompilerFixture.h"
#include "tests/support/StandinRecord.h"

#include <QJsonArray>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace engine_road_gui_test {

using namespace rz;
using namespace testsupport;
using cplx = std::complex<double>;

namespace {

constexpr double kR = 1.0, kLmH = 10.0, kCuF = 100.0, kAmp = 100.0, kAngle = -30.0, kFreq = 50.0;

struct Road : rz::test::CompileCircuit {
    TempDir dir;
    TSettings settings{ui};

    template <class T = TRorazodComp>
    T* add(int kind, const char* support, std::initializer_list<rz::test::Term> terms, std::vector<double> data)
    {
        T* c = comp<T>(kind, terms);
        c->SupportName = QString::fromLatin1(support) + QStringLiteral(".sup");
        c->SetDataCount(int(data.size()));
        for (size_t i = 0; i < data.size(); ++i)
            c->SetDataValue(int(i) + 1, data[i]);
        return c;
    }

    TRorazodProbe* probe(int kind, std::initializer_list<rz::test::Term> terms, double time)
    {
        auto* p = add<TRorazodProbe>(kind, kind == 8 ? "PROBE_I" : "PROBE_V", terms, {0, kFreq, time});
        p->SetPhaseCount(1);
        p->CaptureSteadyState = true;
        return p;
    }
};

void ExpectPhasor(const TRorazodProbe& p, cplx want, const char* what)
{
    SCOPED_TRACE(what);
    const double tol = 1e-5 * std::max(1.0, std::abs(want));
    EXPECT_NEAR(p.GetMagnitude(1), std::abs(want), tol);
    EXPECT_NEAR(p.GetAngle(1), std::arg(want) * 180 / std::numbers::pi, 1e-5);
}

TEST(EngineRoad, SteadyStateOfASeriesRLAndShuntCReachesEveryProbe)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty())
        GTEST_SKIP() << "ngspice is not installed: the stand-in cannot solve the steady state";

    Road r;
    const QPoint src(0, 0), mid(100, 0), m2(200, 0), out(300, 0), gnd(300, 100);
    r.add(5, "AC1PH", {{src, 1, "SRC"}}, {0, kAmp, kFreq, kAngle, 0, -1, 100});
    r.add(0, "RLC", {{src}, {mid, 1, "MID"}}, {kR, kLmH, 0});
    auto* current = r.probe(8, {{mid}, {m2, 1, "M2"}}, 0);
    // The phasor model reads the current at terminal 3: it sits between the
    // two measuring switches of a probe that measures at its middle node.
    auto* phasorCurrent = r.probe(8, {{m2}, {out, 1, "OUT"}, {QPoint(250, 50), 1, "M3"}}, 0.03);
    phasorCurrent->CurrNode = true;
    r.add(0, "RLC", {{out}, {gnd, 1, nullptr, true}}, {0, 0, kCuF});
    auto* atSource = r.probe(9, {{src}}, 0);
    auto* atOut = r.probe(9, {{out}}, 0);
    auto* phasorMid = r.probe(9, {{mid}}, 0.03);
    ASSERT_TRUE(r.compile());

    TProjectHeader& h = r.doc.Header;
    h.DeltaT = 1e-5;
    h.Tmax = 0.04;
    h.Xopt = 0;
    h.Copt = 0;
    h.SysFreq = kFreq;
    r.doc.Settings.ResultDir = QString::fromStdString(r.dir.path().string()) + QLatin1Char('/');
    const QString deck = r.doc.Settings.ResultDir + QStringLiteral("road.zod");
    TZodFile z{r.doc};
    ASSERT_TRUE(z.WriteZodFile(deck, false, false, 0)) << r.ui.messages().join(QLatin1Char(' ')).toStdString();

    int done = 0;
    TZodThreadController runs([](TZodThread&) {}, [&](int, const QString&, const QString&, const QString&) { ++done; },
                              r.settings, r.ui);
    runs.Setup(standinPath(), QStringLiteral("road.zod"), h.Tmax, h.SysFreq, 1, r.doc.Settings.ResultDir,
               QStringLiteral("road.zod"));
    runs.StartRun(0);
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    QStringList errors;
    EXPECT_FALSE(runs.ReadLisFile(r.doc.RootList, errors, 0, 31, true, true));

    // The closed form: peak phasors, P + jQ = V conj(I) / 2.
    const double w = 2 * std::numbers::pi * kFreq;
    const cplx v = std::polar(kAmp, kAngle * std::numbers::pi / 180);
    const cplx zc = 1.0 / cplx(0, w * kCuF * 1e-6);
    const cplx i = v / (kR + cplx(0, w * kLmH * 1e-3) + zc);
    const cplx vOut = i * zc;
    const cplx s = vOut * std::conj(i) / 2.0;

    ExpectPhasor(*atSource, v, "voltage at the source");
    ExpectPhasor(*atOut, vOut, "voltage over C");
    ExpectPhasor(*phasorMid, vOut, "phasor probe of the voltage");
    for (const TRorazodProbe* p : {current, phasorCurrent}) {
        ExpectPhasor(*p, i, p == current ? "current" : "phasor probe of the current");
        EXPECT_NEAR(p->GetActivePower(1), s.real(), 1e-5 * std::abs(s));
        EXPECT_NEAR(p->GetReactivePower(1), s.imag(), 1e-5 * std::abs(s));
    }
}

} // namespace

}  // namespace engine_road_gui_test
