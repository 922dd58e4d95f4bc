/*
 * Replaces a voltage curve and a current curve by the resistance and reactance seen at one
 * frequency. After the checks and the prompt, four running sums hold the sine and cosine parts of
 * both curves over the last N samples, and each sample yields one complex quotient. The answer is
 * kept in the caller's state, so it becomes the default of the next call.
 */
#include "postproc/plot/Imped.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/commands/utilities.h"
#include "postproc/plot/FixedText.h"

#include <cmath>
#include <vector>

namespace pp {

void IMPED(Console& con, SharedData& data, double FPOWER, int KFILE, ImpedState& st)
{
    const int nolog = data.hdr.NOLOG;
    PlotArrays& p = data.plot;
    const Samples& t = data.curves.TPOINT;
    const int np = std::min<int>({data.hdr.NPOINT, p.rows, static_cast<int>(t.size())});
    if (p.cols < 2) {
        con.message("IMPEDANCE needs two curves: a voltage and a current.\n", nolog);
        return;
    }
    // The comparison is negated so that a step that is not a number is refused as well as one of
    // zero or less.
    if (np < 2 || !(t[1] - t[0] > 0)) {
        con.message("IMPEDANCE needs at least two points a step apart.\n", nolog);
        return;
    }
    if (!(st.FZ > 0))
        st.FZ = FPOWER;
    con.message(fformat("(1P,E12.6,E10.2,0P,' = Default beginning T-beg and',' frequency in [Hz] ')", {st.TZ, st.FZ}),
                nolog);
    con.print("\nSEND NEW PAIR <CR> to accept old ] : ");
    con.log("\nSEND NEW PAIR <CR> to accept old ] : \n", nolog);
    const std::optional<std::string> answer = con.answer(KFILE);
    if (answer) {
        con.log(fixedText(*answer, 80) + "\n", nolog);
        if (!rtrim(*answer).empty()) {
            double v[2] = {0.0, 0.0};
            IW33(con, *answer, v);
            st.TZ = v[0];
            // A frequency of 0 or below in the answer falls back to FPOWER, while the start time
            // is taken as it stands.
            st.FZ = v[1] > 0 ? v[1] : FPOWER;
            con.log(fformat("('FREQFR ',1P,E16.5,0P)", {st.FZ}), nolog);
        }
    }
    if (!(st.FZ > 0)) {
        con.message("IMPEDANCE needs a positive frequency.\n", nolog);
        return;
    }

    const double DT = t[1] - t[0];
    // Adding 0.5 before the cut to an integer rounds the period to whole samples: 50 Hz at a step
    // of 0.0001 s gives 200.5, so N is 200.
    const double per = 1.0 / (st.FZ * DT) + 0.5;
    // This must come before the conversion to int: it refuses a window of no samples, a value too
    // large for the type and one that is not a number.
    if (!(per >= 1.0) || per > 1.0e9) {
        con.message("IMPEDANCE: the period does not fit the sampling step.\n", nolog);
        return;
    }
    const int N = static_cast<int>(per);
    // One table of the period's angles: the sample leaving the window and the
    // one entering it meet the same sine and cosine.
    std::vector<double> sn(static_cast<std::size_t>(N)), cs(static_cast<std::size_t>(N));
    const double w = 2.0 * 3.141592653589793 / N;
    for (int j = 0; j < N; ++j) {
        sn[static_cast<std::size_t>(j)] = std::sin(w * j);
        cs[static_cast<std::size_t>(j)] = std::cos(w * j);
    }
    // The results are kept apart until the loop ends, because the columns they replace are still
    // read N samples back.
    std::vector<double> R(static_cast<std::size_t>(np)), X(static_cast<std::size_t>(np));
    double S1 = 0, S2 = 0, S3 = 0, S4 = 0;
    for (int i = 1; i <= np; ++i) {
        // Samples i and i - N share the index m, so one product with the difference adds the new
        // sample and removes the old one.
        const auto m = static_cast<std::size_t>(i % N);
        // Until N samples have been seen nothing leaves the window, so the first N results rest on
        // a partly filled period.
        const double dV = i > N ? p.y(i, 1) - p.y(i - N, 1) : p.y(i, 1);
        const double dI = i > N ? p.y(i, 2) - p.y(i - N, 2) : p.y(i, 2);
        S1 += dV * sn[m];
        S2 += dV * cs[m];
        S3 += dI * sn[m];
        S4 += dI * cs[m];
        double r = 0, x = 0;
        // With both current sums this small the quotient has no useful divisor, and the point
        // stays at 0.
        if (std::fabs(S3) > 1.0e-4 || std::fabs(S4) > 1.0e-4) {
            const double E = S3 * S3 + S4 * S4;
            // This is the complex quotient of S2 - jS1 over S4 - jS3; the common scale of the sums
            // cancels, so they are not normalised. A cosine voltage with a sine current of equal
            // size leaves only S2 and S3, giving r = 0 and x = 1, so reactance is positive when
            // the current lags.
            r = (S1 * S3 + S2 * S4) / E;
            x = (S2 * S3 - S1 * S4) / E;
        }
        R[static_cast<std::size_t>(i - 1)] = r;
        X[static_cast<std::size_t>(i - 1)] = x;
    }
    for (int i = 1; i <= np; ++i) {
        const bool on = t[static_cast<std::size_t>(i - 1)] >= st.TZ;
        p.y(i, 1) = on ? R[static_cast<std::size_t>(i - 1)] : 0.0;
        p.y(i, 2) = on ? X[static_cast<std::size_t>(i - 1)] : 0.0;
    }
}

} // namespace pp
