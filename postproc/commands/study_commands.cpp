/*
 * Turns three plotted phase curves into their sequence components, and serves the shaft-life and
 * file-viewing commands. sequenceComponents slides a one-period window along copies of the curves,
 * takes one Fourier order from each and combines the three phasors; the results replace the plot's
 * curves only after the last window, and also go to a CSV file when the settings ask for it.
 * nameComponents must run before the file's header is written, because the header takes its names
 * from the next-plot state. wireStudies connects the sequence and shaft routines to PlotRoutines.
 */
#include "postproc/commands/study_commands.h"

#include "common/AtomicFile.h"
#include "postproc/analysis/FourierSums.h"
#include "postproc/analysis/PeriodWindows.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"
#include "postproc/exports/D2cw.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

namespace pp {

namespace {

using Phasor = std::complex<double>;

constexpr const char* kQuantities[4] = {"Real  ", "Imag  ", "Amplit", "Phase "};

// A negative count gives an empty string; cast without the guard it would wrap to a huge length.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

// A header line: its first field, then twelve texts of 6 characters, each
// right-aligned in the column width and followed by a comma but the last.
std::string headerLine(std::string first, const std::string* texts, int width)
{
    for (int q = 0; q < 12; ++q) {
        std::string t = texts[q];
        // Cuts longer texts and fills shorter ones to six characters, so that the columns line up.
        t.resize(6, ' ');
        first += blanks(width - 6) + t;
        if (q < 11)
            first += ',';
    }
    return first + "\n";
}

// Collects the sequence file's text in memory and hands it to the writer in large pieces. Call
// header once, then line for each window, then commit. Opening and writing are where a
// FileWriteError is to be expected.
class SequenceFile {
public:
    SequenceFile(Console& con, const std::string& name, int width) : path_(con.resolve(name)), width_(width)
    {
        writer_.emplace(path_);
    }
    void header(const NextPlotState& n)
    {
        std::string words[12];
        for (int q = 0; q < 12; ++q)
            words[q] = kQuantities[q % 4];
        // The blanks and the word together fill the column before its comma: at width 10, six
        // blanks and "Time". The seven letters of "seconds" need a width of at least 7, which the
        // caller's test NCSV > 6 ensures.
        text_ += headerLine(blanks(width_ - 4) + "Time,", words, width_);
        text_ += headerLine(blanks(width_ - 4) + "  in,", n.SEQNAM1, width_);
        text_ += headerLine(blanks(width_ - 7) + "seconds,", n.SEQNAM2, width_);
    }
    void line(double t, const double* values)
    {
        text_ += field(t);
        for (int q = 0; q < 12; ++q)
            text_ += ',' + field(values[q]);
        text_ += '\n';
        // Past 1,048,576 characters the buffer is written out, so memory stays bounded on long
        // records.
        if (text_.size() > (1u << 20))
            flush();
    }
    void commit()
    {
        // The rest of the buffer must reach the writer before it commits, or the last lines would
        // be missing.
        flush();
        writer_->commit();
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::string field(double v) const { return D2CW(v, width_); }
    void flush()
    {
        writer_->write(text_);
        text_.clear();
    }
    std::filesystem::path path_;
    int width_;
    std::optional<common::AtomicFileWriter> writer_;
    std::string text_;
};

// The twelve numbers of a file line: per component the real part, the
// negated imaginary part, the magnitude and the conjugate's angle in degrees.
void fileValues(const Phasor (&S)[3], double* out)
{
    for (int c = 0; c < 3; ++c) {
        out[4 * c] = S[c].real();
        out[4 * c + 1] = -S[c].imag();
        out[4 * c + 2] = std::abs(S[c]);
        // The minus sign takes the conjugate: 1+1j gives -45 degrees. Using atan2 keeps the
        // quadrant and accepts a zero real part.
        out[4 * c + 3] = std::atan2(-S[c].imag(), S[c].real()) * 180.0 / 3.141592653589793;
    }
}

// A component belongs to the three curves together, not to one phase: it
// is named V0, V1, V2 (I0, I1, I2 for branch currents) after the set, which
// its first phase names in the files and all three in the legend when they
// fit. The sequence file's columns take these names too.
void nameComponents(Session& s)
{
    NextPlotState& n = s.next;
    const int first = n.KPLOT[0];
    // Variable numbers count from 1 and the curve tables from 0, hence the - 1.
    const bool current = validVar(s, first) && s.shared.curves.VTYPE[static_cast<std::size_t>(first - 1)] == 9;
    const std::string set = validVar(s, first) ? pad(s.shared.curves.BUS1[static_cast<std::size_t>(first - 1)], 6)
                                               : pad("", 6);
    std::string phases;
    for (int m = 0; m < 3; ++m) {
        const int k = n.KPLOT[m];
        const std::string name = validVar(s, k) ? rtrim(s.shared.curves.BUS1[static_cast<std::size_t>(k - 1)]) : "";
        phases += (m > 0 ? "/" : "") + name;
    }
    for (int m = 0; m < 3; ++m) {
        const std::string component = std::string(current ? "I" : "V") + char('0' + m);
        std::string legend = component + " " + phases;
        // Three four-letter names make 3 + 14 = 17 characters, too many, so the legend becomes "V0
        // BUSA/..". Even a six-letter set then takes only 13.
        if (legend.size() > 15)
            legend = component + " " + rtrim(set) + "/..";
        n.LEGEND[m] = pad(legend, 15);
        n.CURNAM1[m] = pad(component, 6);
        n.CURNAM2[m] = set;
        for (int q = 4 * m; q < 4 * m + 4; ++q) {
            n.SEQNAM1[q] = n.CURNAM1[m];
            n.SEQNAM2[q] = set;
        }
    }
}

} // namespace

std::string sequenceFileName(int nplot)
{
    char digits[16];
    // Plot 7 gives sequence07.csv and plot 100 gives sequence100.csv.
    std::snprintf(digits, sizeof digits, nplot >= 0 && nplot <= 99 ? "%02d" : "%03d", nplot);
    return std::string("sequence") + digits + ".csv";
}

// Returns true once the three curves hold the components; on false their values are as before,
// since they are written only at the very end.
bool sequenceComponents(Session& s, Console& con)
{
    NextPlotState& n = s.next;
    const int nolog = s.shared.hdr.NOLOG;
    if (n.NCURVE != 3) {
        con.print("No, I cannot calculate sequence values with " + fmtI(n.NCURVE, 3) + " variables\n");
        WAIT(con, 3.0);
        return false;
    }
    PlotArrays& p = s.shared.plot;
    const Samples& tp = s.shared.curves.TPOINT;
    // The smallest of the three counts, so that no index below runs past the curves or the times.
    const int np = std::min<int>({s.shared.hdr.NPOINT, p.rows, static_cast<int>(tp.size())});
    const double f = s.set.FREQFR;
    const std::string noPeriod =
        "No, the curves do not span one period of " + rtrim(fmtF(f, 12, 3)) + " Hz: sequence values are not calculated.";
    const double T = 1.0 / f;
    // Written as !(f > 0) so that a NaN frequency is refused along with zero and negative ones; T
    // is not used before this test.
    if (!(f > 0) || np < 2 || p.cols < 3) {
        con.message(noPeriod + "\n", nolog);
        return false;
    }
    // The three curves against the record's times in seconds (the plot's
    // may be in another unit), their windows sampled as every one-period
    // analysis samples them.
    PlotArrays rec;
    rec.allocate(np, 3);
    std::copy(tp.begin(), tp.begin() + np, rec.XPLOT.begin());
    for (int m = 1; m <= 3; ++m)
        for (int i = 1; i <= np; ++i)
            rec.y(i, m) = p.y(i, m);
    if (!PeriodWindows::problem(rec, np, T).empty()) {
        con.message(noPeriod + "\n", nolog);
        return false;
    }
    const PeriodWindows pw(rec, np, T);
    const int P = pw.points();
    // The first value goes to the row after a full window, so one point more than a period is
    // needed.
    if (np < P + 1) {
        con.message(noPeriod + "\n", nolog);
        return false;
    }
    con.print("\nWait a moment, please. I am working...\n");
    nameComponents(s);

    std::optional<SequenceFile> file;
    const Settings& st = s.set;
    try {
        if (st.NCSV > 6 && st.NOCSV == 0) {
            file.emplace(con, sequenceFileName(n.NPLOT), st.NCSV);
            file->header(n);
        }
    } catch (const common::FileWriteError& e) {
        con.message(std::string("The sequence file cannot be written: ") + e.what() + "\n", nolog);
        // Without the file the calculation still goes on for the plot.
        file.reset();
    }

    // The value of row r comes from the period that ends at row r - 1.
    const double dt = pw.step();
    // Looks for the first row whose window starts inside the record; the thousandth of a step
    // absorbs rounding in the times. If none is found, first stays at np + 1 and W becomes 0.
    int first = np + 1;
    for (int r = 2; r <= np; ++r)
        if (tp[static_cast<std::size_t>(r - 2)] - T >= tp[0] - 1e-3 * dt) {
            first = r;
            break;
        }
    // Without resampling the window is rows r - P to r - 1, so the first one is rows 1 to P. With
    // P = 20 that gives row 21, where the search above, on even steps of T/20 from 0, gives 22.
    if (!pw.resampled())
        first = P + 1;
    const int W = std::max(np - first + 1, 0);
    if (W < 1) {
        con.message(noPeriod + "\n", nolog);
        return false;
    }
    // The sign of KSEQ is dropped and 0 counts as 1: -3 and 3 both take the third order.
    const int order = std::max(std::abs(n.KSEQ), 1);
    const bool rms = n.KSEQIN < 0;
    const PhasorKernel kernel(P, order);
    const Phasor a(-0.5, 0.8660254037844386), b(-0.5, -0.8660254037844386);
    // One block of W values per component: window k of component m is at m * W + k - 1.
    std::vector<double> out(static_cast<std::size_t>(W) * 3);
    double last[12] = {};
    PlotArrays period;
    for (int k = 1; k <= W; ++k) {
        // The progress line only now and then: a long curve has a window per point.
        if (k == 1 || k == W || k % 1000 == 0)
            con.print("\rProcessed " + fmtI(k, 6) + " cycles of " + fmtI(W, 6));
        const int r = first + k - 1;
        const double start = tp[static_cast<std::size_t>(r - 2)] - T;
        const PlotArrays* src = &rec;
        int from = r - P;
        if (pw.resampled()) {
            PeriodWindow w;
            pw.windowFrom(start, w);
            pw.fill(w, period, 3);
            src = &period;
            from = 1;
        }
        Phasor V[3];
        for (int m = 0; m < 3; ++m) {
            double re, im;
            DFOUR2(*src, from, P, m + 1, re, im, kernel);
            // Both parts are rounded to single precision before they are combined, which limits
            // the results to about seven digits.
            V[m] = Phasor(static_cast<float>(re), static_cast<float>(im));
        }
        // a and b turn a phasor by +120 and -120 degrees, and the results are in the order 0, 1,
        // 2. For V = (1, a, b) the sums are (0, 3, 0).
        const Phasor S[3] = {V[0] + V[1] + V[2], V[0] + b * V[1] + a * V[2], V[0] + a * V[1] + b * V[2]};
        if (file) {
            fileValues(S, last);
            // The file dates a window by its first sample, whereas the plot puts the value on the
            // row after its last one.
            file->line(pw.resampled() ? start + T / P : tp[static_cast<std::size_t>(r - P - 1)], last);
        }
        for (int m = 0; m < 3; ++m)
            out[static_cast<std::size_t>(m) * W + static_cast<std::size_t>(k - 1)] =
                rms ? std::abs(S[m]) * 0.7071067811865475 : -S[m].imag();
    }
    con.print("\n");
    if (file) {
        try {
            // The closing line has the time -9999 and repeats the values of the last window.
            file->line(-9999.0, last);
            file->commit();
        } catch (const common::FileWriteError& e) {
            con.message(std::string("The sequence file cannot be written: ") + e.what() + "\n", nolog);
        }
    }
    n.IFIRST = 1;
    n.ILAST = s.shared.hdr.NPOINT;
    for (int m = 1; m <= 3; ++m) {
        // These rows have no full period before them, so they are set to zero; the W values then
        // fill rows first to np.
        for (int i = 1; i < first; ++i)
            p.y(i, m) = 0.0;
        for (int k = 1; k <= W; ++k)
            p.y(first + k - 1, m) = out[static_cast<std::size_t>(m - 1) * W + static_cast<std::size_t>(k - 1)];
    }
    return true;
}

// Passes on the values of the single selected curve whose times lie within TMIN and TMAX, both
// included. A variable number outside 1 to NUMVAR leaves the list empty, and SHAFT is called all
// the same.
void shaftWindow(Session& s, Console& con, const PlotRoutines& r)
{
    const NextPlotState& n = s.next;
    if (n.NCURVE != 1) {
        con.print("  ---- graph is being aborted for lack of curves.\n  (Select using # or NAME command after CHOICE).\n");
        return;
    }
    const PlotHeader& h = s.shared.hdr;
    const CurveStore& c = s.shared.curves;
    const int k = n.KPLOT[0];
    const int np = std::min<int>(h.NPOINT, static_cast<int>(c.TPOINT.size()));
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(std::max(np, 0)));
    if (k >= 1 && k <= h.NUMVAR)
        for (int i = 1; i <= np; ++i) {
            const double t = c.TPOINT[static_cast<std::size_t>(i - 1)];
            if (t >= h.TMIN && t <= h.TMAX)
                values.push_back(c.y(i, k));
        }
    if (r.SHAFT)
        r.SHAFT(s, con, values, s.run.KFILE);
}

std::vector<std::string> typeArgv(const std::string& name)
{
    // A leading '-' would make less read the name as an option, so "-x" is passed as "./-x".
    return {"less", !name.empty() && name[0] == '-' ? "./" + name : name};
}

void onShaft(const CommandCall& c)
{
    int& sw = c.s.next.ISHAFT;
    // Only 1 switches to -1; any other value, 0 included, switches to 1.
    sw = sw == 1 ? -1 : 1;
    c.con.message(sw == 1 ? "  ---- Ok, begin shaft loss-of-life estimation.\n"
                          : "  ---- Ok, cancel shaft loss-of-life estimation.\n",
                  c.s.shared.hdr.NOLOG);
}

void onType(const CommandCall& c)
{
    Session& s = c.s;
    Console& con = c.con;
    // The name keeps the case it was typed in.
    const std::string& typed = s.run.TYPED;
    // Skips the four letters of the command word; with nothing after them, the name is asked for.
    std::string name = typed.size() > 4 ? rtrim(ltrim(typed.substr(4))) : std::string();
    if (name.empty()) {
        con.print("FILE TO SEE : ");
        con.log("FILE TO SEE : \n", s.shared.hdr.NOLOG);
        // End of input counts as an empty name, so no program is run and only the screen call
        // below remains.
        name = rtrim(ltrim(con.keyboardLine().value_or("")));
    }
    if (!name.empty() && con.runProgram)
        con.runProgram(typeArgv(name));
    CLS(con, s.shared.OSNAME);
}

void wireStudies(PlotRoutines& r)
{
    r.sequence = sequenceComponents;
    // The lambda holds a reference to r, so r must outlive its use, also through a copy of r.
    // SHAFT is looked up at the call and may be set after this.
    r.shaftGo = [&r](Session& s, Console& con) { shaftWindow(s, con, r); };
}

} // namespace pp
