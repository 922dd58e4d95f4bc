#include "SolverSource.h"

#include "common/ComponentName.h"
#include "solver/Stamps.h"
#include "solver/ElementMath.h"
#include "numerics/SurgeFit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <numbers>

namespace rz::solver {

using enum TCompName;

namespace {

double Poly(const double (&c)[8], double x) {
    double y = 0;
    for (int i = 7; i >= 0; --i)
        y = y * x + c[i];
    return y;
}

// Coefficients c0 .. c7 of n, tf, t1, t2 for peaks up to 20 kA (a) and above (b).
constexpr double kCigreA[4][8] = {
    {94.21573369501516, -31.916160103034247, 6.804662450515715, -0.885794268125266, 0.070767019456579,
     -0.003382690340015, 8.865283957722753e-05, -9.785658528320045e-07},
    {2.886415027884927, 0.479091731470749, -0.063163555033111, 0.005600462999586, -0.0003018647329110674,
     8.860220245583759e-06, -1.084123183339974e-07, 0},
    {107.6082515488103, -0.762958594884393, 0.095671024325164, -0.008438336407583, 0.0004540165309994984,
     -1.331550903043252e-05, 1.628519408023343e-07, 0},
    {0.00272349488653, 0.006465779072929, -0.00013770931240096, 5.025829505064651e-06, -7.891636098260851e-08, 0, 0,
     0},
};
constexpr double kCigreB[4][8] = {
    {14.516368539536973, -0.267588639975511, 0.00489165280846, -5.688398243180905e-05, 4.034367395327669e-07,
     -1.688828610714432e-09, 3.82490596870366e-12, -3.607134286101775e-15},
    {2.937490571750612, 0.136259607219329, -0.001541302469041, 1.256166091287131e-05, -6.088127693236126e-08,
     1.57238334340878e-10, -1.661885056117593e-13, 0},
    {107.2237272698165, -0.226459857617895, 0.002485564580908, -2.016843473645088e-05, 9.758190713629808e-08,
     -2.518152996590496e-10, 2.660243577835085e-13, 0},
    {0.031137658892672, 0.004167775245576, -2.818535438746023e-05, 2.155207743586006e-07, -1.016321435155638e-09,
     2.587561321066735e-12, -2.711546927717989e-15, 0},
};

double Frac(double x) { return x - std::trunc(x); }


} // namespace

namespace {

// The concave front A·s + B·(s/te)^n up to te, where it reaches `level`
// (0.9·I) with the steepness Sm, and the tail I1·e^(-(s-te)/t1) -
// I2·e^(-(s-te)/t2), which continues it with the same value and slope.
std::array<double, 8> CigreWave(double i, double sm, double n, double te, double t1, double t2,
                                double level = -1) {
    const double l = level < 0 ? 0.9 * i : level;
    const double a = (l * n / te - sm) / (n - 1);
    const double b = (sm * te - l) / (n - 1);
    const double i1 = t1 * t2 / (t1 - t2) * (sm + l / t2);
    const double i2 = t1 * t2 / (t1 - t2) * (sm + l / t1);
    return {a, b, i1, i2, t1, t2, n, te};
}

double CigreValue(const std::array<double, 8>& w, double s) {
    const auto& [a, b, i1, i2, t1, t2, n, te] = w;
    return s <= te ? a * s + b * std::pow(s / te, n) : i1 * std::exp(-(s - te) / t1) - i2 * std::exp(-(s - te) / t2);
}

// The instant between lo and hi where the wave, rising (or falling) there,
// passes `level`.
double CigreCrossing(const std::array<double, 8>& w, double level, double lo, double hi, bool rising) {
    for (int k = 0; k < 200 && hi - lo > 1e-15 * hi; ++k) {
        const double m = (lo + hi) / 2;
        ((CigreValue(w, m) < level) == rising ? lo : hi) = m;
    }
    return (lo + hi) / 2;
}

struct TCigreMeasures {
    double front = 0, peak = 0, half = 0;
    bool valid = false;
};

// The wave's defining quantities as the impulse standards read them: the
// front (t90 - t30)/0.6, the peak and the time to half value on the tail.
TCigreMeasures MeasureCigre(const std::array<double, 8>& w) {
    const auto& [a, b, i1, i2, t1, t2, n, te] = w;
    TCigreMeasures m;
    // The tail's maximum, where I1/t1·e^(-x/t1) = I2/t2·e^(-x/t2).
    const double ratio = (i2 / t2) / (i1 / t1);
    if (!(ratio > 0) || !(t1 > t2) || !(te > 0))
        return m;
    const double tp = te + std::max(std::log(ratio) / (1 / t2 - 1 / t1), 0.0);
    m.peak = CigreValue(w, tp);
    if (!(m.peak > 0) || !std::isfinite(m.peak))
        return m;
    m.front = (CigreCrossing(w, 0.9 * m.peak, 0, tp, true) - CigreCrossing(w, 0.3 * m.peak, 0, tp, true)) / 0.6;
    double hi = tp + t1;
    for (int k = 0; k < 60 && CigreValue(w, hi) > 0.5 * m.peak; ++k)
        hi = tp + 2 * (hi - tp);
    m.half = CigreCrossing(w, 0.5 * m.peak, tp, hi, false);
    m.valid = std::isfinite(m.front) && std::isfinite(m.half) && m.front > 0;
    return m;
}

} // namespace

std::array<double, 8> CigreParameters(double peak) {
    const double i = std::fabs(peak);
    const double x = i / 1000;
    const bool small = i <= 20000;
    const auto& c = small ? kCigreA : kCigreB;
    const double n = Poly(c[0], x);
    const double tf = Poly(c[1], x) * 1e-6;
    const double t1 = Poly(c[2], x) * 1e-6;
    const double t2 = Poly(c[3], x) * 1e-6;
    const double sm = small ? 12e9 * std::pow(x, 0.171) : 6.5e9 * std::pow(x, 0.376);
    return CigreWave(i, sm, n, tf, t1, t2);
}

std::array<double, 8> CigreParameters(double peak, double tf, double th, double sm) {
    // The published relations of the concave-front lightning current give
    // the exponent from the normalised steepness and the end of the front,
    // 0.6·tf·3·Sn²/(1 + Sn²), where the front reaches about 0.9·I. Of the
    // waves of that form, the one taken has the typed front (t90 -
    // t30)/0.6, peak and time to half value, the steepness at the end of
    // the front staying Sm: for each end of the front the level reached
    // there and the tail's time constant are moved until peak and half
    // value hold, and the end of the front is moved by secant steps from
    // the published one until the front holds (the front is not monotone
    // in it: the secant keeps to the published root).
    const double i = std::fabs(peak);
    const double sn = sm * tf / i;
    const double n = 1 + 2 * (sn - 1) * (2 + 1 / sn);
    const double t2 = 0.1 * i / sm;
    double level = 0.9 * i;
    double t1 = 0;
    std::array<double, 8> w{};
    // The front of the wave ending its front at te; NaN when none.
    const auto front = [&](double te) {
        if (!(te > 0))
            return std::nan("");
        if (t1 == 0)
            t1 = (th - te) / std::log(2.0);
        for (int k = 0; k < 200; ++k) {
            if (!(t1 > t2) || !(level > 0))
                return std::nan("");
            w = CigreWave(i, sm, n, te, t1, t2, level);
            const TCigreMeasures m = MeasureCigre(w);
            if (!m.valid)
                return std::nan("");
            if (std::max(std::fabs(m.peak / i - 1), std::fabs(m.half / th - 1)) < 1e-12)
                return m.front;
            level *= i / m.peak;
            t1 += th - m.half;
        }
        return std::nan("");
    };
    double a = 0.6 * tf * 3 * sn * sn / (1 + sn * sn);
    double fa = front(a);
    double b = 1.01 * a;
    double fb = front(b);
    for (int k = 0; k < 100 && std::isfinite(fa) && std::isfinite(fb); ++k) {
        if (std::fabs(fb / tf - 1) < 1e-10)
            return w;
        if (fb == fa)
            break;
        const double next = b - (fb - tf) * (b - a) / (fb - fa);
        a = b;
        fa = fb;
        b = next;
        fb = front(b);
    }
    return {};
}

TSolverSource::TSolverSource(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverComp(run, comp, options), supportName_(BareSupportName(comp.SupportName)) {
    if (Kind == cnAC3PH)
        NumPhases = 3;
    ReadParameters();
    const int n = NumPhases;
    const int drawn = NodeCount();
    const int after = Floating ? 2 * n : n;
    if (Kind == cnACSRCMOD) {
        // The drawn inputs after the terminals carry the modulating signal.
        modBase_ = after < drawn ? after : -1;
        for (int p = after; p < drawn; ++p)
            NodeRefs[static_cast<std::size_t>(p)]->Kind = 7;
    }
    if (Kind == cnACSOURCE) {
        // The negative terminal of a grounded source and the internal one
        // take no part in its network: no node of the network is made of
        // them.
        for (int p = after; p < drawn; ++p)
            NodeRefs[static_cast<std::size_t>(p)]->Kind = 13;
    }
    if (Kind == cnTACSSOUR || Kind == cnCTRL_VOLT) {
        controlBase_ = NodeCount();
        for (int k = 0; k < n; ++k)
            AddOwnRef(std::make_unique<TNodeRef>(GetNodeName(k + 1), 7, this, std::string{}, 1));
    }
    if (IsVoltageSource()) {
        rowBase_ = NodeCount();
        for (int k = 0; k < n; ++k) {
            const double start = StartTime[static_cast<std::size_t>(k)];
            AddOwnRef(std::make_unique<TNodeRef>(GetNodeName(k + 1), 2, this,
                                                 Floating ? GetNodeName(n + k + 1) : std::string{},
                                                 start < 0 ? 1 : 0));
        }
    }
    const double end = WorkSpace ? 2 * WorkSpace->TMax : 0;
    for (double& stop : StopTime)
        if (stop == 0)
            stop = end;
    Dynamic = true;
}

void TSolverSource::ReadParameters() {
    const int n = NumPhases;
    PhaseOn.assign(static_cast<std::size_t>(n), false);
    StartTime.assign(static_cast<std::size_t>(n), 0.0);
    StopTime.assign(static_cast<std::size_t>(n), 0.0);
    const auto window = [&](int start, int stop) {
        for (int k = 0; k < n; ++k) {
            StartTime[static_cast<std::size_t>(k)] = GetData(start);
            StopTime[static_cast<std::size_t>(k)] = GetData(stop);
        }
    };
    const auto round = [](double x) { return std::nearbyint(x); };
    switch (Kind) {
    case cnACSOURCE:
    case cnACSRCMOD: {
        Floating = round(GetData(20)) > 0;
        Frequency = GetData(5);
        const bool balanced = round(GetData(18)) == 1;
        const bool seconds = round(GetData(17)) != 0;
        const double unit = round(GetData(19));
        for (int u = 0; u < n && u < 3; ++u) {
            const auto uu = static_cast<std::size_t>(u);
            const double shift = balanced ? 2 * u * kPi / 3 : 0;
            const double angle = balanced ? GetData(6) : GetData(6 + u);
            Angle[uu] = (seconds ? angle * 2 * kPi * Frequency : angle * kPi / 180) - shift;
            double amp = balanced ? GetData(2) : GetData(2 + u);
            if (unit > 0)
                amp *= std::sqrt(2.0);
            if (unit == 2)
                amp /= std::sqrt(3.0);
            Amplitude[uu] = amp;
            const bool individual = round(GetData(18)) == 2;
            StartTime[uu] = individual ? GetData(11 + u) : GetData(11);
            StopTime[uu] = individual ? GetData(14 + u) : GetData(14);
        }
        break;
    }
    case cnAC1PH:
        Frequency = GetData(3);
        // A1 (item 5) as the engine's card reads it: above zero the phase is
        // a time in seconds, as for AC3PH.
        Angle[0] = GetData(5) > 0 ? GetData(4) * 2 * kPi * Frequency : GetData(4) * kPi / 180;
        Amplitude[0] = GetData(2);
        window(6, 7);
        break;
    case cnAC1PHUG:
        Floating = true;
        Frequency = GetData(2);
        Angle[0] = GetData(4) > 0 ? GetData(3) * 2 * kPi * Frequency : GetData(3) * kPi / 180;
        Amplitude[0] = GetData(1);
        window(5, 6);
        break;
    case cnAC3PH:
        // Item 5 is the card's A1 field: above zero the engine reads the
        // phase of item 4 as a time in seconds (phases B and C a third of a
        // period later), else in degrees.
        Frequency = GetData(3);
        for (int j = 0; j < 3 && j < n; ++j) {
            Amplitude[static_cast<std::size_t>(j)] = GetData(2);
            Angle[static_cast<std::size_t>(j)] = GetData(5) > 0 ? GetData(4) * 2 * kPi * Frequency - 2 * j * kPi / 3
                                                                : (GetData(4) - 120.0 * j) * kPi / 180;
        }
        window(6, 7);
        break;
    case cnDC1PH: window(3, 4); break;
    case cnDC1PHUG:
        Floating = true;
        window(2, 3);
        break;
    case cnRAMP: window(4, 5); break;
    case cnSLOPE_RA: window(6, 7); break;
    case cnSAW10: window(4, 5); break;
    case cnPULSE10: window(5, 6); break;
    case cnSURGE: window(5, 6); break;
    case cnTWOEXPF: window(6, 7); break;
    case cnHEIDLER: window(6, 7); break;
    case cnHEIDLERF: window(7, 8); break;
    case cnSTANDLER: window(5, 6); break;
    case cnSTANDLERF: window(6, 7); break;
    case cnCIGRE: window(6, 7); break;
    case cnTACSSOUR: window(2, 3); break;
    case cnCTRL_VOLT:
        Floating = true;
        window(1, 2);
        break;
    default: break;
    }
    Omega = 2 * kPi * Frequency;
}

bool TSolverSource::IsVoltageSource() const {
    if (Kind == cnCTRL_VOLT || Kind == cnDC1PHUG || Kind == cnAC1PHUG)
        return true;
    return GetData(1) >= 0;
}

bool TSolverSource::IsSinusoidal() const {
    return Kind == cnACSOURCE || Kind == cnAC1PH || Kind == cnACSRCMOD || Kind == cnAC1PHUG || Kind == cnAC3PH;
}

bool TSolverSource::PhaseStartsBeforeZero(int phase) const {
    return phase >= 0 && phase < static_cast<int>(StartTime.size()) && StartTime[static_cast<std::size_t>(phase)] < 0;
}

double TSolverSource::SteadyStateFrequency() const {
    double f = 0;
    TComplex phasor;
    return !StartTime.empty() && IsSinusoidal() && SteadyPart(NumPhases - 1, f, phasor) ? f : 0.0;
}

bool TSolverSource::SteadyPart(int k, double& frequency, TComplex& phasor) const {
    const auto kk = static_cast<std::size_t>(k);
    // A source that stopped before t = 0 is no part of the network's state
    // at t = 0 any more than one that starts after it. (A stop of 0 in the
    // data is twice the end time: 0 for a run of the steady state alone.)
    if (k < 0 || kk >= StartTime.size() || !(StartTime[kk] < 0) || !(StopTime[kk] >= 0))
        return false;
    if (IsSinusoidal()) {
        const std::size_t u = std::min<std::size_t>(kk, 2);
        frequency = std::fabs(Frequency);
        // cos(-wt + a) = cos(wt - a).
        phasor = Polar(Amplitude[u], Frequency < 0 ? -Angle[u] : Angle[u]);
        return true;
    }
    const bool risen = Kind == cnRAMP && StartTime[kk] + std::fabs(GetData(3)) <= 0;
    if (Kind == cnDC1PH || Kind == cnDC1PHUG || risen) {
        frequency = 0;
        phasor = TComplex{Value(k, 0), 0};
        return true;
    }
    return false;
}

bool TSolverSource::OwnsRow(int k) const {
    return rowBase_ >= 0 && NodeRefs[static_cast<std::size_t>(rowBase_ + k)]->Comp == this;
}

double TSolverSource::Control(int position) const {
    const int32_t row = NodeIndex(position);
    return row >= 0 && WorkSpace && WorkSpace->Signals ? WorkSpace->Signals->GetValue(row) : 0.0;
}

void TSolverSource::Refuse(const std::string& why) const {
    throw ESolverError("Component " + common::ComponentHead(Id, supportName_) + ": " + why + ".");
}

void TSolverSource::Prepare() {
    if (Kind == cnCIGRE)
        PrepareCigre();
    else if (Kind == cnTWOEXPF || Kind == cnHEIDLERF || Kind == cnSTANDLERF)
        FitSurgeShape();
}

void TSolverSource::PrepareCigre() {
    const double peak = GetData(2), tf = GetData(3), th = GetData(4), sm = GetData(5);
    if (tf == 0 && th == 0 && sm == 0) {
        // Nothing typed but the peak: the median front and tail of that peak.
        CigreParams = CigreParameters(peak);
        return;
    }
    if (!(std::fabs(peak) > 0))
        Refuse("the peak current Amp (data 2) is 0");
    if (!(tf > 0) || !(th > 0) || !(sm > 0))
        Refuse("T_f, T_h and S_m (data 3 to 5) must all be above 0, or all 0 for the median wave of the peak");
    if (!(sm * tf > std::fabs(peak)))
        Refuse("the steepness S_m times the front time T_f must exceed the peak current Amp: the front would be "
               "convex");
    if (!(th > 0.6 * tf))
        Refuse("the time to half value T_h must exceed 0.6 times the front time T_f");
    if (!(th - 0.6 * tf > 0.1 * std::fabs(peak) / sm * std::log(2.0)))
        Refuse("the tail from 0.6·T_f to T_h is shorter than the decay the steepness S_m gives");
    CigreParams = CigreParameters(peak, tf, th, sm);
    if (CigreParams[7] == 0)
        Refuse("no wave of the concave front has the front time T_f = " + ShortNumber(tf) + " s, the time to half value T_h = " +
               ShortNumber(th) + " s and the steepness S_m = " + ShortNumber(sm) + " A/s at the peak " + ShortNumber(peak) + " A");
}

void TSolverSource::FitSurgeShape() {
    // Fitting 1 (the program's fit, stored in the component) or an older
    // component without the item: the stored parameters.
    const int count = DataCount();
    if (count < 11 || RoundHalfEven(GetData(count)) != 0)
        return;
    const int waveform = Kind == cnHEIDLERF ? swHeidler : Kind == cnTWOEXPF ? swTwoExp : swStandler;
    const double tf = GetData(3), th = GetData(4), n = Kind == cnHEIDLERF ? GetData(5) : 0;
    if (!(tf > 0) || !(th > tf))
        Refuse("the front time T_f (data 3) must be above 0 and the time to half value T_h (data 4) above T_f");
    if (Kind == cnHEIDLERF && !(n >= 1))
        Refuse("the exponent n (data 5) must be at least 1");
    // The front-time definition T_fit, the item before the start time as
    // the dialog reads it: 0 the time to the peak, 10 (t90 - t10)/0.8, 30
    // (t90 - t30)/0.6, 50 t90 - t10.
    const int item = Kind == cnHEIDLERF ? 6 : 5;
    const double code = GetData(item);
    if (code != 0 && code != 10 && code != 30 && code != 50)
        Refuse("the front-time definition T_fit (data " + std::to_string(item) + ") is " + ShortNumber(code) +
               "; it must be 0 (time to the peak), 10 ((t90 - t10)/0.8), 30 ((t90 - t30)/0.6) or 50 (t90 - t10)");
    const TSurgeFit fit = FitSurge(waveform, static_cast<int>(code), tf, th, n);
    if (!fit.Accurate())
        Refuse("not able to fit its waveform to T_f = " + ShortNumber(tf) + " s and T_h = " + ShortNumber(th) +
               " s (objective " + ShortNumber(fit.Objective) + ")");
    if (fit.HasItem8)
        SetData(8, fit.Item8);
    SetData(9, fit.Item9);
    SetData(10, fit.Item10);
}

double TSolverSource::Value(int k, double t) const {
    const auto kk = static_cast<std::size_t>(k);
    const double start = StartTime[kk];
    if (t < start || t >= StopTime[kk])
        return 0;
    const double s = t - start;
    switch (Kind) {
    case cnACSOURCE:
    case cnAC1PH:
    case cnACSRCMOD:
    case cnAC1PHUG:
    case cnAC3PH: {
        // The card's cosine runs in the time since t = 0, as the engine's does:
        // the start time switches it on, it does not move its phase.
        const std::size_t u = std::min<std::size_t>(kk, 2);
        double v = Amplitude[u] * std::cos(Omega * t + Angle[u]);
        if (Kind == cnACSRCMOD && modBase_ >= 0) {
            const int at = std::min(modBase_ + k, NodeCount() - 1);
            if (NodeIndex(at) >= 0)
                v *= Control(at);
        }
        return v;
    }
    case cnDC1PH: return GetData(2);
    case cnDC1PHUG: return GetData(1);
    case cnRAMP: return GetData(2) * std::min(s / GetData(3), 1.0);
    case cnSLOPE_RA: {
        const double a1 = GetData(2), t1 = GetData(3), a2 = GetData(4), t2 = GetData(5);
        return a1 / t1 * s + std::max(s - t1, 0.0) * (a2 - a1 * t2 / t1) / (t2 - t1);
    }
    // The card's expressions in the engine's TIMEX, the time since t = 0:
    // A*(TIMEX/T - TRUNC(TIMEX/T)) and A*NOT(TIMEX/T - TRUNC(TIMEX/T) - W),
    // NOT(x) being 1 for x <= 0.
    case cnSAW10: return GetData(2) * Frac(t / GetData(3));
    case cnPULSE10: return Frac(t / GetData(3)) - GetData(4) <= 0 ? GetData(2) : 0.0;
    case cnSURGE: return GetData(2) * (std::exp(GetData(3) * s) - std::exp(GetData(4) * s));
    case cnTWOEXPF: return GetData(2) / GetData(10) * (std::exp(GetData(8) * s) - std::exp(GetData(9) * s));
    case cnHEIDLER:
    case cnHEIDLERF: {
        const double i = GetData(2);
        const double n = GetData(5);
        const double tau1 = Kind == cnHEIDLER ? GetData(3) : GetData(9);
        const double tau2 = Kind == cnHEIDLER ? GetData(4) : GetData(10);
        const double h = std::pow(s / tau1, n);
        const double k2 = 1 / (n * tau2 / tau1 - 1);
        return i * (1 + k2) * std::exp(tau1 / tau2) * h / (k2 + h) * std::exp(-s / tau2);
    }
    case cnSTANDLER: {
        const double tau = GetData(3);
        return GetData(2) * std::pow(s / tau, GetData(4)) * std::exp(-s / tau);
    }
    case cnSTANDLERF: {
        const double tau = GetData(9);
        return GetData(2) / GetData(10) * std::pow(s / tau, GetData(8)) * std::exp(-s / tau);
    }
    case cnCIGRE: {
        const auto& [a, b, i1, i2, t1, t2, n, tf] = CigreParams;
        const double v = s <= tf ? a * s + b * std::pow(s / tf, n)
                                 : i1 * std::exp(-(s - tf) / t1) - i2 * std::exp(-(s - tf) / t2);
        return GetData(2) < 0 ? -v : v;
    }
    case cnTACSSOUR:
    case cnCTRL_VOLT:
        return controlBase_ >= 0 ? Control(controlBase_ + k) : 0.0;
    default:
        return 0;
    }
}

bool TSolverSource::StampPhasor(TCSparseMatrix& y, TCVector& i, double, bool scan) {
    bool result = false;
    const bool sinus = IsSinusoidal();
    const double group = WorkSpace ? WorkSpace->SourceGroup : -1;
    for (int k = 0; k < NumPhases; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        // On before t = 0: connected in the steady state. Of those, the
        // phases of the frequency being solved drive it; the others stand
        // in it as they are at that frequency: a voltage source a short, a
        // current source open.
        double f = 0;
        TComplex phasor;
        bool on = false;
        if (scan) {
            on = sinus && StartTime[kk] < 0;
            const std::size_t u = std::min<std::size_t>(kk, 2);
            phasor = Polar(Amplitude[u], Angle[u]);
        } else {
            on = SteadyPart(k, f, phasor);
        }
        bool drives = on;
        if (on && !scan) {
            const double own = PowerFrequency(k);
            drives = group < 0 ? f == own : (f == group && f != own);
        }
        if (on)
            PhaseOn[kk] = true;
        result = result || drives;
        const int32_t a = Terminal(k);
        const int32_t b = SecondTerminal(k);
        if (IsVoltageSource()) {
            const int32_t c = Row(k);
            if (c < 0)
                continue;
            if (OwnsRow(k)) {
                y.SetValue(a, c, TComplex{1.0});
                y.SetValue(b, c, TComplex{-1.0});
            }
            if (on) {
                // Also undoes an earlier switched-off stamp of a source sharing the row.
                y.SetValue(c, a, TComplex{1.0});
                y.SetValue(c, b, TComplex{-1.0});
                y.SetValue(c, c, TComplex{});
                if (drives)
                    i[static_cast<std::size_t>(c)] = i[static_cast<std::size_t>(c)] + phasor;
            } else if (OwnsRow(k) && !(a >= 0 && y.GetValue(c, a).Re != 0) && !(b >= 0 && y.GetValue(c, b).Re != 0)) {
                // No source on this row is on: its current is 0.
                y.SetValue(c, a, TComplex{});
                y.SetValue(c, b, TComplex{});
                y.SetValue(c, c, TComplex{1.0});
            }
        } else if (drives) {
            if (a >= 0)
                i[static_cast<std::size_t>(a)] = i[static_cast<std::size_t>(a)] + phasor;
            if (b >= 0)
                i[static_cast<std::size_t>(b)] = i[static_cast<std::size_t>(b)] - phasor;
        }
    }
    return result;
}

int TSolverSource::TimeStep(bool first, int pass, double stepNo, double dt, double, bool&) {
    if (pass > 0)
        return kNoRowChanged;
    const double t = stepNo * dt;
    int result = kNoRowChanged;
    TSparseMatrix& g = *WorkSpace->Y;
    TVector& inj = *WorkSpace->B;
    for (int k = 0; k < NumPhases; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        if (first && StartTime[kk] < 0)
            PhaseOn[kk] = true;
        const double value = Value(k, t);
        const int32_t a = Terminal(k);
        const int32_t b = SecondTerminal(k);
        if (!IsVoltageSource()) {
            InjectCurrent(inj, a, Kind == cnTACSSOUR ? -1 : b, -value);
            continue;
        }
        const int32_t l = Row(k);
        if (l < 0)
            continue;
        TNodeRef& row = *NodeRefs[static_cast<std::size_t>(rowBase_ + k)];
        if (first && OwnsRow(k)) {
            g.SetValue(a, l, 1.0);
            g.SetValue(b, l, -1.0);
        }
        bool report = false;
        if (StartTime[kk] <= t && t < StopTime[kk]) {
            if (!PhaseOn[kk])
                ++row.Count;
            if (first || !PhaseOn[kk]) {
                g.SetValue(l, a, 1.0);
                g.SetValue(l, b, -1.0);
                // A row switched off before holds 1 on its diagonal.
                g.SetValue(l, l, 0.0);
                PhaseOn[kk] = true;
                report = true;
            }
        } else {
            const bool wasOn = PhaseOn[kk];
            if (wasOn)
                --row.Count;
            // Rewritten once when the last source of the row goes off, not
            // at every step while it stays off.
            if (row.Count <= 0 && (wasOn || first)) {
                g.SetValue(l, a, 0.0);
                g.SetValue(l, b, 0.0);
                g.SetValue(l, l, 1.0);
                report = true;
            }
            PhaseOn[kk] = false;
        }
        if (report)
            result = std::min(result, g.FactorPlace(l));
        inj.SetValue(l, inj.GetValue(l) + value);
    }
    return result;
}

} // namespace rz::solver
