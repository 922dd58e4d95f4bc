// A walk of random valid sections (overhead lines; single-core, armoured,
// three-core and pipe-type cables; buried and in air) through every line
// model the program makes: none may be refused, and each model must stay a
// passive line in the time domain and carry, at the power frequency, the
// section's own charging current. The current is checked against
// tests/tools/charging_ref.py, which forms the open section's input
// admittance from the textbook per-unit-length matrices.
//
// The models run in the built-in solver as a user's circuit runs them
// (Bergeron, PI, JMarti, ULM); the Semlyen model, which only the engine
// runs, is checked through its own fitted functions. The fitted models take
// the library's fitting data at typed settings: on every other section the
// start frequency is the power frequency itself (the default section
// frequency), on the others a typed one from 0.1 Hz up.
//
// RZ_LCC_WALK_SEED and RZ_LCC_WALK_ROUNDS walk other or more sections;
// RZ_LCC_WALK_KEEP names a folder to keep their texts in, per model with its
// fitting settings, and RZ_LCC_WALK_CASE walks one such text alone.
#include "linecable/fitting/FitULM.h"
#include "linecable/fitting/InternalModels.h"
#include "tests/solver/lcc/LccFixture.h"

#include "linecable/fitting/FitModal.h"
#include "linecable/fitting/ModalText.h"
#include "linecable/fitting/ModelEnergisation.h"
#include "linecable/fitting/StepGain.h"
#include "linecable/params/SectionText.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <sstream>

namespace solver_lcc_walk_test {

using namespace lcctest;
using Cx = std::complex<double>;
using CxMatrix = std::vector<std::vector<Cx>>;

namespace {

// Uniform draws that do not depend on the library's distributions.
class Draw {
public:
    explicit Draw(uint64_t seed) : rng_(seed) {}
    double U(double a, double b) { return a + (b - a) * (double(rng_() >> 11) * 0x1.0p-53); }
    double LogU(double a, double b) { return a * std::pow(b / a, U(0.0, 1.0)); }
    int I(int a, int b) { return a + int(rng_() % uint64_t(b - a + 1)); }
    bool Coin() { return (rng_() >> 20) & 1; }

private:
    std::mt19937_64 rng_;
};

// As a user types it: to a tenth of a millimetre.
double Typed(double metres) { return std::round(metres * 1e4) / 1e4; }

enum class Kind { Overhead, SingleCore, Armoured, ThreeCore, PipeType };
const char* KindName(Kind k) {
    switch (k) {
    case Kind::Overhead: return "overhead";
    case Kind::SingleCore: return "single-core";
    case Kind::Armoured: return "armoured";
    case Kind::ThreeCore: return "three-core";
    case Kind::PipeType: return "pipe-type";
    }
    return "";
}

struct WalkSection {
    std::string name;
    TSectionData section; // model type and fitting settings set per model
    double power = 50.0;  // Hz
    int cores = 3;        // phases energised; the others are earthed at the sending end
    bool typedFit = false;
    double fitStart = 50.0, freqMatrix = 5000.0;
    int idec = 6, ipnt = 10;
};

TSectionData OverheadLine(Draw& d) {
    TSectionData s;
    s.LineCablePipe = 1;
    s.NumPhases = 3;
    s.PhaseConductors = {1, 2, 3};
    s.Length = d.U(20.0, 150.0);
    s.Rho = d.LogU(20.0, 2000.0);
    s.SkinEffect = true;
    s.AutoBundle = d.Coin();
    s.Transposed = d.Coin() ? 1 : 0;
    const double spacing = d.U(4.0, 10.0), height = d.U(12.0, 35.0), sag = d.U(0.5, 0.9);
    const bool flat = d.Coin();
    const double rout = d.U(0.8, 2.0), rin = d.Coin() ? 0.0 : rout * d.U(0.2, 0.5);
    const double resis = d.U(0.03, 0.15);
    const int nb = s.AutoBundle ? d.I(1, 4) : 1;
    const double separ = d.U(30.0, 50.0);
    for (int p = 1; p <= 3; ++p) {
        TSectionLine l;
        l.PhNo = uint8_t(p);
        l.NB = uint8_t(nb);
        l.Rin = rin;
        l.Rout = rout;
        l.Resis = resis * nb; // the whole bundle's, as the column says
        l.React = 0.0;
        l.Horiz = flat ? (p - 2) * spacing : (p == 3 ? 0.0 : (p == 1 ? -0.5 : 0.5) * spacing);
        l.Vtow = flat ? height : height + (p == 3 ? 0.8 * spacing : 0.0);
        l.Vmid = l.Vtow * sag;
        l.Separ = separ;
        l.Alpha = nb == 4 ? 45.0 : 0.0;
        s.Lines.push_back(l);
    }
    const int wires = d.I(0, 2);
    const double above = d.U(3.0, 8.0);
    for (int g = 0; g < wires; ++g) {
        TSectionLine l;
        l.PhNo = 0;
        l.NB = 1;
        l.Rin = 0.0;
        l.Rout = d.U(0.4, 0.6);
        l.Resis = d.U(1.0, 4.0);
        l.React = 0.0;
        l.Horiz = wires == 1 ? 0.0 : (g == 0 ? -0.5 : 0.5) * spacing;
        l.Vtow = s.Lines[2].Vtow + above;
        l.Vmid = l.Vtow * sag;
        l.Separ = separ;
        s.Lines.push_back(l);
    }
    return s;
}

// A cable's conductors from the core out: core with its insulation (and
// semiconducting layers), a screen or sheath, an armour; its outer radius.
TSectionCable CableOf(Draw& d, int conductors, double coreRadius, double outerWrap) {
    TSectionCable c;
    c.NumCond = int8_t(conductors);
    TSectionConductor& core = c.Conductors[0];
    core.Rin = 0.0;
    core.Rout = Typed(coreRadius);
    core.rho = d.Coin() ? 1.72e-8 : 2.83e-8;
    core.epsI = d.U(2.3, 4.0);
    core.semicon1 = d.Coin() ? Typed(d.U(0.5e-3, 1.5e-3)) : 0.0;
    core.semicon2 = d.Coin() ? Typed(d.U(0.5e-3, 1.5e-3)) : 0.0;
    double r = core.Rout + core.semicon1 + core.semicon2 + Typed(d.U(3e-3, 20e-3));
    const double sheathRho[] = {1.72e-8, 2.83e-8, 2.14e-7};
    for (int k = 1; k < conductors; ++k) {
        TSectionConductor& m = c.Conductors[size_t(k)];
        m.Rin = Typed(r);
        const bool armour = k == 2;
        m.Rout = Typed(r + (armour ? d.U(2e-3, 5e-3) : d.U(0.3e-3, 2.5e-3)));
        if (!(m.Rout > m.Rin))
            m.Rout = m.Rin + 1e-4;
        m.rho = armour ? 1.8e-7 : sheathRho[d.I(0, 2)];
        m.muC = armour ? d.U(1.0, 100.0) : 1.0;
        m.epsI = d.U(2.3, 3.5);
        r = m.Rout + (k + 1 < conductors ? d.U(1.5e-3, 4e-3) : 0.0);
    }
    c.Rout = Typed(c.Conductors[size_t(conductors - 1)].Rout + outerWrap);
    return c;
}

// Three cables buried or in air, flat or in trefoil, as typed (the trefoil
// touching to the tenth of a millimetre).
TSectionData SingleCores(Draw& d, int conductors, bool buried) {
    TSectionData s;
    s.LineCablePipe = 2;
    s.InAirGrnd = int8_t(buried ? -1 : 1);
    s.Length = d.U(1000.0, 20000.0);
    s.Rho = d.LogU(20.0, 2000.0);
    s.Transposed = 0;
    const TSectionCable proto = CableOf(d, conductors, d.U(6e-3, 30e-3), d.U(2e-3, 6e-3));
    const double R = proto.Rout;
    const double level = buried ? d.U(0.6, 2.0) : d.U(0.3, 5.0);
    const bool trefoil = d.Coin();
    const double gap = trefoil ? 2 * R : 2 * R * d.U(1.0, 3.0);
    for (int i = 0; i < 3; ++i) {
        TSectionCable c = proto;
        if (trefoil) {
            const double x[] = {0.0, 2 * R, R};
            const double rise = std::sqrt(3.0) * R;
            c.PosX = Typed(x[i]);
            // Depth grows downwards, height upwards: the top cable of the
            // trefoil is the third either way.
            c.PosY = Typed(i == 2 ? (buried ? level - rise : level + rise) : level);
        } else {
            c.PosX = Typed(i * gap);
            c.PosY = Typed(level);
        }
        s.Cables.push_back(c);
    }
    return s;
}

// Three screened cores in a pipe: a three-core cable's armour or a
// pipe-type cable's steel pipe, buried or in air.
TSectionData PipeCables(Draw& d, bool threeCore, bool buried) {
    TSectionData s;
    s.LineCablePipe = 3;
    s.InAirGrnd = int8_t(buried ? -1 : 1);
    s.Length = d.U(1000.0, 10000.0);
    s.Rho = d.LogU(20.0, 2000.0);
    const TSectionCable proto =
        threeCore ? CableOf(d, 2, d.U(3e-3, 12e-3), d.Coin() ? 0.0 : d.U(0.3e-3, 1e-3))
                  : CableOf(d, 2, d.U(10e-3, 25e-3), d.U(1e-3, 3e-3));
    const double R = proto.Rout;
    const double centre = Typed(2 * R / std::sqrt(3.0) * (threeCore ? d.U(1.0, 1.05) : d.U(1.0, 1.3)));
    const double angles[] = {90.0, 210.0, 330.0};
    for (int i = 0; i < 3; ++i) {
        TSectionCable c = proto;
        c.PosX = angles[i] + (threeCore ? 0.0 : 0.0);
        c.PosY = centre;
        s.Cables.push_back(c);
    }
    TSectionPipe& p = s.Pipe;
    p.RP1 = Typed(centre + R + (threeCore ? d.U(0.5e-3, 3e-3) : d.U(5e-3, 30e-3)));
    p.RP2 = Typed(p.RP1 + (threeCore ? d.U(2e-3, 5e-3) : d.U(5e-3, 10e-3)));
    p.RP3 = Typed(p.RP2 + d.U(2e-3, 5e-3));
    p.rho = threeCore ? 1.8e-7 : d.U(1.5e-7, 2.5e-7);
    p.mu = threeCore ? d.U(1.0, 300.0) : d.U(100.0, 1000.0);
    p.eps1 = d.U(2.3, 3.5);
    p.eps2 = d.U(2.3, 3.5);
    p.Depth = buried ? d.U(0.6, 1.5) : d.U(0.3, 5.0);
    return s;
}

// Phases: the cores alone, or every conductor of the cables (the pipe
// stays earthed).
void KeepPhases(TSectionData& s, bool all) {
    int conductors = 0;
    for (const TSectionCable& c : s.Cables)
        conductors += c.NumCond;
    s.NumPhases = s.LineCablePipe == 1 ? 3 : (all ? conductors : int(s.Cables.size()));
    s.PhaseConductors.resize(size_t(s.NumPhases));
    for (int i = 0; i < s.NumPhases; ++i)
        s.PhaseConductors[size_t(i)] = i + 1;
}

std::vector<WalkSection> Sections(uint64_t seed, int rounds) {
    Draw d(seed);
    std::vector<WalkSection> out;
    int index = 0;
    for (int round = 0; round < rounds; ++round)
        for (Kind kind : {Kind::Overhead, Kind::SingleCore, Kind::Armoured, Kind::ThreeCore, Kind::PipeType})
            for (bool buried : {true, false}) {
                WalkSection w;
                switch (kind) {
                case Kind::Overhead: w.section = OverheadLine(d); break;
                case Kind::SingleCore: w.section = SingleCores(d, 2, buried); break;
                case Kind::Armoured: w.section = SingleCores(d, 3, buried); break;
                case Kind::ThreeCore: w.section = PipeCables(d, true, buried); break;
                case Kind::PipeType: w.section = PipeCables(d, false, buried); break;
                }
                KeepPhases(w.section, d.I(0, 2) == 0);
                w.cores = std::min(3, w.section.NumPhases);
                w.power = d.Coin() ? 50.0 : 60.0;
                w.section.F = w.power;
                w.typedFit = (index++ % 2) == 1;
                if (w.typedFit) {
                    w.fitStart = d.LogU(0.1, 50.0);
                    w.freqMatrix = d.LogU(500.0, 20000.0);
                    w.idec = d.I(5, 8);
                    w.ipnt = d.I(6, 15);
                } else {
                    w.fitStart = w.power;
                }
                std::ostringstream name;
                name << KindName(kind) << (kind == Kind::Overhead ? "" : buried ? " buried" : " in air") << " #"
                     << out.size() + 1 << " (" << w.section.NumPhases << " phases, " << w.power << " Hz, fit "
                     << (w.typedFit ? "typed" : "at defaults") << ")";
                w.name = name.str();
                w.section.Name = "W" + std::to_string(out.size() + 1);
                out.push_back(std::move(w));
            }
    return out;
}

// ---- complex matrices

CxMatrix Inverse(CxMatrix a) {
    const size_t n = a.size();
    CxMatrix b(n, std::vector<Cx>(n, 0.0));
    for (size_t i = 0; i < n; ++i)
        b[i][i] = 1.0;
    for (size_t c = 0; c < n; ++c) {
        size_t p = c;
        for (size_t r = c + 1; r < n; ++r)
            if (std::abs(a[r][c]) > std::abs(a[p][c]))
                p = r;
        std::swap(a[c], a[p]);
        std::swap(b[c], b[p]);
        const Cx piv = a[c][c];
        for (size_t k = 0; k < n; ++k)
            a[c][k] /= piv, b[c][k] /= piv;
        for (size_t r = 0; r < n; ++r)
            if (r != c) {
                const Cx f = a[r][c];
                for (size_t k = 0; k < n; ++k)
                    a[r][k] -= f * a[c][k], b[r][k] -= f * b[c][k];
            }
    }
    return b;
}

std::vector<Cx> Times(const CxMatrix& m, const std::vector<Cx>& v) {
    std::vector<Cx> out(m.size(), 0.0);
    for (size_t i = 0; i < m.size(); ++i)
        for (size_t j = 0; j < v.size(); ++j)
            out[i] += m[i][j] * v[j];
    return out;
}

// The largest error of the currents of phases [0, count) against the
// reference's, over the largest reference current.
double CurrentError(const std::vector<Cx>& got, const std::vector<Cx>& want, size_t count) {
    double top = 0.0, err = 0.0;
    for (size_t k = 0; k < want.size(); ++k) {
        top = std::max(top, std::abs(want[k]));
        if (k < count)
            err = std::max(err, std::abs(got[k] - want[k]));
    }
    return err / top;
}

struct Reference {
    CxMatrix distributed, nominalPi; // S
};

// charging_ref.py on every section at once: its input admittance (S).
std::vector<Reference> ReferenceAdmittances(const std::vector<WalkSection>& sections) {
    testsupport::TempDir dir;
    std::vector<std::string> argv{testsupport::python(),
                                  (testsupport::sourceDir() / "tests/tools/charging_ref.py").string()};
    for (size_t i = 0; i < sections.size(); ++i) {
        const auto path = dir / ("w" + std::to_string(i + 1) + ".case");
        testsupport::writeFile(path, WriteSectionText(sections[i].section));
        std::ostringstream f;
        f.precision(17);
        f << sections[i].power;
        argv.push_back(f.str());
        argv.push_back(path.string());
    }
    std::string out;
    const int rc = testsupport::runCommand(argv, &out, false);
    EXPECT_EQ(rc, 0) << out;
    std::vector<Reference> all;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string tag;
        w >> tag;
        if (tag == "case") {
            all.emplace_back();
            continue;
        }
        size_t i = 0, j = 0;
        double re = 0, im = 0;
        if ((tag != "Yin" && tag != "Ypi") || !(w >> i >> j >> re >> im) || all.empty())
            continue;
        CxMatrix& m = tag == "Yin" ? all.back().distributed : all.back().nominalPi;
        if (m.size() <= i)
            m.resize(i + 1);
        if (m[i].size() <= j)
            m[i].resize(j + 1);
        m[i][j] = {re, im};
    }
    return all;
}

// ---- the models

struct MadeModel {
    bool made = false;
    std::string failure;
    TModalModel semlyen;
};

MadeModel Make(FakeLcc& lcc, uint8_t type) {
    MadeModel out;
    RecordingFitServices services;
    TMatrixData none;
    TSectionData& s = lcc.section;
    switch (type) {
    case 0: {
        TBergeronModel m;
        out.made = MakeBergeronModel(s, nullptr, services, m, out.failure);
        lcc.ti = m.ModalTransform;
        lcc.modal = m.ModalLosses;
        lcc.tau = m.ModalTravelTimes;
        break;
    }
    case 1: {
        TPiModel m;
        out.made = MakePiModel(s, nullptr, services, m, out.failure);
        lcc.z = m.PiSeries;
        lcc.y = m.PiShunt;
        break;
    }
    case 2: {
        TModalModel m;
        out.made = FitJMarti(s, none, false, services, m, out.failure) && MakeModalText(s, m, lcc.text, out.failure);
        break;
    }
    case 4:
        out.made = FitSemlyen(s, false, services, out.semlyen, out.failure);
        break;
    case 5: {
        TULMFitSummary summary;
        out.made = FitULM(s, none, false, services, lcc.ulm, summary, out.failure);
        break;
    }
    default:
        break;
    }
    return out;
}

void Name(FakeLcc& lcc, int phases) {
    lcc.sendNames.clear();
    lcc.recvNames.clear();
    for (int k = 1; k <= phases; ++k) {
        lcc.sendNames.push_back("S" + std::to_string(k));
        lcc.recvNames.push_back("R" + std::to_string(k));
    }
}

constexpr double kPeak = 1000.0, kSeries = 1.0;

double CoreAngle(int k) { return -120.0 * (k % 3); }

// The steady state of the open section fed at its sending end: the source
// voltages behind 1 ohm on the cores, the other phases earthed through
// 1 ohm. The sending-end voltages and the currents into the section.
bool SteadyState(const FakeLcc& lcc, const WalkSection& w, double dt, std::vector<Cx>& v, std::vector<Cx>& i,
                 std::string& log) {
    const int n = lcc.Phases();
    std::ostringstream net;
    net << "dt " << dt << "\ntmax " << dt * 4 << "\nfreq " << w.power << "\n";
    for (int k = 0; k < n; ++k) {
        const std::string s = "S" + std::to_string(k + 1), g = "G" + std::to_string(k + 1);
        if (k < w.cores)
            net << "V " << g << " 0 " << kPeak << ' ' << CoreAngle(k) << ' ' << w.power << " -1\nR " << g << ' ' << s
                << ' ' << kSeries << "\n";
        else
            net << "R " << s << " 0 " << kSeries << "\n";
    }
    LccRun run;
    run.r.Start(net.str());
    run.r.Add(std::make_unique<TSolverLineLCC>(run.r.run->Context(), DrawnLcc(lcc),
                                               BuildOptionsFor(TSolverClass::LineLCC), lcc));
    run.r.Build();
    run.r.run->Execute();
    log = run.r.run->Log();
    if (run.r.run->Failed)
        return false;
    const TCVector& pv = run.r.run->PhasorV;
    v.assign(size_t(n), 0.0);
    i.assign(size_t(n), 0.0);
    for (int k = 0; k < n; ++k) {
        const TComplex vs = pv[size_t(run.r.Row("S" + std::to_string(k + 1)))];
        v[size_t(k)] = {vs.Re, vs.Im};
        TComplex source{0.0, 0.0};
        if (k < w.cores)
            source = pv[size_t(run.r.Row("G" + std::to_string(k + 1)))];
        const TComplex c = (source - vs) * (1.0 / kSeries);
        i[size_t(k)] = {c.Re, c.Im};
    }
    return true;
}

struct Energised {
    bool ran = false;
    double peak = 0.0, early = 0.0, late = 0.0;
};

// A step closed on the cores (1, −½, −½ of the peak, as at phase A's crest)
// through 1 ohm, the far end open, for twenty travel times of the slowest
// mode: the largest voltage on any end of any phase, per volt of the step.
Energised Energise(const FakeLcc& lcc, const WalkSection& w, double dt, long steps, std::string& log) {
    const int n = lcc.Phases();
    std::ostringstream net;
    net << "dt " << dt << "\ntmax " << dt * double(steps) << "\nfreq " << w.power << "\n";
    for (int k = 0; k < n; ++k) {
        const std::string s = "S" + std::to_string(k + 1), g = "G" + std::to_string(k + 1);
        if (k < w.cores)
            net << "E " << g << ' ' << kPeak * std::cos(CoreAngle(k) * std::numbers::pi / 180.0) << "\nR " << g << ' '
                << s << ' ' << kSeries << "\n";
        else
            net << "R " << s << " 0 " << kSeries << "\n";
    }
    LccRun run;
    run.r.Start(net.str());
    run.r.Add(std::make_unique<TSolverLineLCC>(run.r.run->Context(), DrawnLcc(lcc),
                                               BuildOptionsFor(TSolverClass::LineLCC), lcc));
    run.r.Build();
    run.r.run->Execute();
    log = run.r.run->Log();
    Energised e;
    if (run.r.run->Failed)
        return e;
    e.ran = true;
    const size_t count = run.r.capture->Values.size();
    for (size_t step = 0; step < count; ++step)
        for (int k = 1; k <= n; ++k)
            for (const char* end : {"S", "R"}) {
                const double x = std::fabs(run.r.V(step, end + std::to_string(k))) / kPeak;
                const double a = std::isfinite(x) ? x : HUGE_VAL;
                e.peak = std::max(e.peak, a);
                (step < 2 * count / 3 ? e.early : e.late) = std::max(step < 2 * count / 3 ? e.early : e.late, a);
            }
    return e;
}

// The Semlyen model's input admittance of the open section at f from its
// fitted functions: per mode Yc·(1 − H²)/(1 + H²), back to phases through
// the voltage-side transformation N as N⁻ᵀ·diag·N⁻¹.
CxMatrix SemlyenInputAdmittance(const TModalModel& m, double f) {
    const size_t n = size_t(m.NumPhases);
    const Cx s(0.0, 2 * std::numbers::pi * f);
    auto curve = [&](const Vector& poles, const Vector& residues, double d) {
        Cx v = d;
        for (int32_t p = 0; p < poles.Count; ++p) {
            const TComplex r = residues.GetC(p), q = poles.GetC(p);
            v += Cx(r.Re, r.Im) / (s - Cx(q.Re, q.Im));
        }
        return v;
    };
    CxMatrix nm(n, std::vector<Cx>(n));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const TComplex x = m.N.GetComplex(int32_t(i), int32_t(j));
            nm[i][j] = {x.Re, x.Im};
        }
    const CxMatrix a = Inverse(nm);
    std::vector<Cx> mode(n);
    for (size_t k = 0; k < n; ++k) {
        const TModeFit& fit = m.Modes[k];
        const Cx yc = curve(fit.CharPoles, fit.CharResidues, fit.CharConstant);
        const Cx h = curve(fit.HPoles, fit.HResidues, 0.0) * std::exp(-s * fit.Tau);
        mode[k] = yc * (1.0 - h * h) / (1.0 + h * h);
    }
    CxMatrix y(n, std::vector<Cx>(n, 0.0));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            for (size_t k = 0; k < n; ++k)
                y[i][j] += a[k][i] * mode[k] * a[k][j];
    return y;
}

struct Bound {
    uint8_t type;
    const char* name;
    double charging; // of the energised phases' currents, over the largest
    double returns;  // of every phase's, the earthed conductors' included
    bool againstPi;  // measured against one nominal PI of the section
};

// The bounds, over the largest charging current, and why:
// - PI is one nominal section of the section's own Z and Y: it is held to
//   that (short of the distributed line's Ferranti rise by about
//   (γℓ)²/12, which the walk reports) within 0.1 %.
// - Bergeron lumps each mode's resistance: the energised phases within
//   0.5 %.
// - The fitted models are exact at the steady-state frequency in H and,
//   where that keeps them passive, in their characteristic function: within
//   1 %; the ULM's discharge conductance (capacitance over Disch. T, 1 s)
//   adds 1/(ωT), 0.32 % at 50 Hz, in quadrature.
// - Bergeron, JMarti and Semlyen decouple the phases by one constant real
//   transformation, exact for C and for L at its frequency but not for the
//   resistances: the mutual resistance of the earth return between the
//   modes of a buried cable with its sheaths and armours kept is dropped,
//   and the currents returning in those earthed conductors move by up to
//   some 5 % of the charging current (ULM and PI, in phase quantities, keep
//   them).
const Bound kBounds[] = {{0, "Bergeron", 5e-3, 0.1, false},
                         {1, "PI", 1e-3, 1e-3, true},
                         {2, "JMarti", 1e-2, 0.1, false},
                         {4, "Semlyen", 1e-2, 0.1, false},
                         {5, "ULM", 1e-2, 1e-2, false}};

uint64_t EnvOr(const char* name, uint64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// A section as RZ_LCC_WALK_KEEP writes it, its fit as typed there.
WalkSection FromText(const std::string& text, const std::string& name) {
    WalkSection w;
    w.section = ReadSectionText(text);
    w.name = name;
    w.power = w.section.FreqSS;
    w.typedFit = true;
    w.fitStart = w.section.F;
    w.freqMatrix = w.section.FreqMatrix;
    w.idec = w.section.IDEC;
    w.ipnt = w.section.IPNT;
    w.section.F = w.power;
    w.cores = std::min(3, w.section.NumPhases);
    return w;
}

void Walk(const std::vector<WalkSection>& sections) {
    const std::vector<Reference> reference = ReferenceAdmittances(sections);
    if (const char* keep = std::getenv("RZ_LCC_WALK_KEEP"))
        for (size_t i = 0; i < sections.size(); ++i)
            testsupport::writeFile(std::filesystem::path(keep) / ("w" + std::to_string(i + 1) + ".case"),
                                   "# " + sections[i].name + "\n" + WriteSectionText(sections[i].section));
    ASSERT_EQ(reference.size(), sections.size());

    for (size_t si = 0; si < sections.size(); ++si) {
        const WalkSection& w = sections[si];
        SCOPED_TRACE(w.name + "\n" + WriteSectionText(w.section));
        const int n = w.section.NumPhases;
        ASSERT_EQ(reference[si].distributed.size(), size_t(n));
        ASSERT_EQ(reference[si].nominalPi.size(), size_t(n));

        // The time step from the section's fastest lossless mode.
        FakeLcc bergeron;
        UseSection(bergeron, w.section, 0);
        Name(bergeron, n);
        const MadeModel b = Make(bergeron, 0);
        EXPECT_TRUE(b.made) << "Bergeron refused: " << b.failure;
        if (!b.made) {
            std::cout << w.name << " Bergeron REFUSED " << b.failure << std::endl;
            continue;
        }
        double tauMin = HUGE_VAL, tauMax = 0.0;
        for (int k = 0; k < bergeron.tau.Count; ++k) {
            tauMin = std::min(tauMin, bergeron.tau.GetValue(k));
            tauMax = std::max(tauMax, bergeron.tau.GetValue(k));
        }
        const double dt = tauMin / 4.0;
        const long steps = std::clamp(long(std::ceil(20.0 * tauMax / dt)), 200L, 4000L);

        for (const Bound& bound : kBounds) {
            SCOPED_TRACE(bound.name);
            FakeLcc lcc;
            TSectionData s = w.section;
            if (bound.type >= 2) {
                s.F = w.fitStart;
                s.FreqSS = w.power;
                s.FreqMatrix = w.freqMatrix;
                s.IDEC = w.idec;
                s.IPNT = w.ipnt;
                s.DefFitting = true;
            }
            UseSection(lcc, s, bound.type);
            Name(lcc, n);
            if (const char* keep = std::getenv("RZ_LCC_WALK_KEEP")) {
                TSectionData typed = s;
                typed.ModelType = bound.type;
                testsupport::writeFile(std::filesystem::path(keep) /
                                           ("w" + std::to_string(si + 1) + "_" + bound.name + ".case"),
                                       "# " + w.name + "\n" + WriteSectionText(typed));
            }
            const MadeModel made = Make(lcc, bound.type);
            EXPECT_TRUE(made.made) << bound.name << " refused: " << made.failure;
            if (!made.made) {
                std::cout << w.name << ' ' << bound.name << " REFUSED " << made.failure << std::endl;
                continue;
            }

            std::vector<Cx> v, current;
            double peak = 0.0;
            if (bound.type == 4) {
                // Only the engine runs it: its own functions, mode by mode.
                const double fTop = made.semlyen.Frequencies.Count > 0
                                        ? made.semlyen.Frequencies.Get(made.semlyen.Frequencies.Count - 1)
                                        : 1e6;
                for (const TModeFit& m : made.semlyen.Modes) {
                    const TEnergisation e = EnergiseAdmittanceMode(m.CharPoles, m.CharResidues, m.CharConstant,
                                                                   m.HPoles, m.HResidues, m.Tau, fTop);
                    EXPECT_TRUE(e.Bounded && !EnergisationGrew(e, 5.0)) << "mode peak " << e.Peak;
                    peak = std::max(peak, e.Peak);
                }
                v.assign(size_t(n), 0.0);
                for (int k = 0; k < w.cores; ++k)
                    v[size_t(k)] = std::polar(kPeak, CoreAngle(k) * std::numbers::pi / 180.0);
                current = Times(SemlyenInputAdmittance(made.semlyen, w.power), v);
            } else {
                if (bound.type == 5) {
                    // What the gate found of the run's H at this step is what
                    // the element meets: it may not amplify.
                    const TStepGain g = ULMStepGain(lcc.ulm, dt);
                    EXPECT_FALSE(StepAmplifies(g)) << "H amplifies " << g.Gain << " times at " << g.At << " Hz";
                }
                std::string log;
                const Energised e = Energise(lcc, w, dt, steps, log);
                ASSERT_TRUE(e.ran) << log;
                // A passive open line rings to about twice the step, a few
                // times that on coupled conductors; it never grows.
                EXPECT_LE(e.peak, 5.0) << "the energisation reached " << e.peak << " per unit";
                EXPECT_LE(e.late, std::max(1.5 * e.early, 1e-6)) << "the energisation grew";
                peak = e.peak;
                ASSERT_TRUE(SteadyState(lcc, w, dt, v, current, log)) << log;
            }
            const std::vector<Cx> exact = Times(reference[si].distributed, v);
            const std::vector<Cx> want = bound.againstPi ? Times(reference[si].nominalPi, v) : exact;
            const double charging = CurrentError(current, want, size_t(w.cores));
            const double all = CurrentError(current, want, size_t(n));
            std::ostringstream phases;
            for (int k = 0; k < n; ++k)
                phases << "\n  phase " << k + 1 << ": " << current[size_t(k)] << " A, reference " << want[size_t(k)];
            EXPECT_LE(charging, bound.charging) << "charging current off by " << charging << phases.str();
            EXPECT_LE(all, bound.returns) << "a phase's current off by " << all << phases.str();
            std::cout << w.name << ' ' << bound.name << ": charging " << charging << ", all phases " << all
                      << ", from the distributed line " << CurrentError(current, exact, size_t(n))
                      << ", energisation peak " << peak << std::endl;
        }
    }
}

} // namespace

TEST(lcc_walk, RandomSectionsThroughEveryModelStayLinesAndCarryTheirChargingCurrent) {
    const uint64_t seed = EnvOr("RZ_LCC_WALK_SEED", 162);
    const int rounds = int(EnvOr("RZ_LCC_WALK_ROUNDS", 3));
    std::cout << "seed " << seed << std::endl;
    if (const char* one = std::getenv("RZ_LCC_WALK_CASE"))
        Walk({FromText(testsupport::readFile(one), one)});
    else
        Walk(Sections(seed, rounds));
}

// Cables in air whose modes travel in near pairs or threes: their universal
// line models once came with delay groups whose terms cancel one another
// (residues up to a million times H) and grew in the run without bound at
// the walk's step (to 2e4 and 1e30 times the step) while the model itself
// attenuated at every frequency.
TEST(lcc_walk, CablesWhoseModesTravelInNearPairsRunBoundedAtTheWalksStep) {
    std::vector<WalkSection> sections;
    for (const char* name : {"ulm_pipe_in_air_a", "ulm_pipe_in_air_b", "ulm_threecore_in_air"})
        sections.push_back(FromText(
            testsupport::readFile(testsupport::sourceDir() / "tests/linecable/fitting/cases" / (std::string(name) + ".case")),
            name));
    Walk(sections);
}

} // namespace solver_lcc_walk_test
