/*
 * Turns a torque curve into a loss-of-life figure. SHAFT takes a data file, brings its values to
 * kpsi and metres, and then runs a chain in which each step feeds the next: shaftExtremes fills E
 * from the torque, RAINFLOW reduces E to cycle means S and amplitudes R, and fatigueDamage walks S
 * and R in parallel. The unit conversion has to come before stressFactor and after dataBlock,
 * which prints the values as read. Report collects the output text in memory, so an exit that
 * should leave an output file must call finish() first.
 */
#include "postproc/studies/Shaft.h"

#include "common/AtomicFile.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/list_input.h"
#include "postproc/commands/utilities.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace pp {
namespace {

constexpr double kInch = 0.0254;         // m per inch
constexpr double kKpsi = 0.1449794;      // kpsi per MPa
constexpr double kSqrt3 = 1.7320508075688772;

// A count right-aligned in 5 columns, wider when it needs more.
std::string count5(long long n)
{
    // A count too wide for the field is recognised by its asterisks and then printed in full after
    // one blank, so 123456 gives " 123456".
    std::string t = fmtI(n, 5);
    return t.find('*') == std::string::npos ? t : " " + std::to_string(n);
}

std::string num(double v) { return fmtF(v, 16, 6); }

// The way in is strict and the way out is not, so a flat top yields one extreme: 1, 2, 2 turns at
// its first 2, while 2, 2, 1 does not turn again.
bool turning(double a, double b, double c) { return (a < b && b >= c) || (b < a && b <= c); }

// Lines that go to the screen, the log (whatever NOLOG says) and the
// output file, which is written whole when the study ends.
class Report {
public:
    // Keeps a reference to the console, which must therefore outlive the report.
    Report(Console& con, std::string outName) : con_(con), name_(std::move(outName)) {}
    void screen(const std::string& l) { con_.print(l + "\n"); }
    void log(const std::string& l) { con_.log(l + "\n", 0); }
    void file(const std::string& l) { out_ += l + "\r\n"; }
    void all(const std::string& l)
    {
        screen(l);
        log(l);
        file(l);
    }
    // Writes the gathered text in one go. A failure becomes a console message instead of an
    // exception, so the results already on the screen and in the log stand.
    void finish()
    {
        try {
            common::AtomicFileWriter w(con_.resolve(name_));
            w.write(out_);
            w.commit();
        } catch (const std::exception& e) {
            con_.message(" Cannot write " + name_ + ": " + e.what() + "\n", 0);
        }
    }

private:
    Console& con_;
    std::string name_;
    std::string out_;
};

// Lists the shaft data in the units of the file with the converted value beside it. It must run
// before SHAFT converts d in place, or the conversion would be applied twice.
void dataBlock(const ShaftData& d, bool metric, Report& rep, bool toFile)
{
    std::vector<std::string> lines;
    if (metric) {
        lines.push_back("");
        lines.push_back(pad(" Section", 34) + d.section);
        lines.push_back(pad(" Static admisible stress", 34) + num(d.SA) + " MPa =" + num(d.SA * kKpsi) + " kpsi");
        lines.push_back(pad(" External diameter", 34) + num(d.DE) + " m   =" + num(d.DE / kInch) + " inches");
        lines.push_back(pad(" Internal diameter", 34) + num(d.DI) + " m   =" + num(d.DI / kInch) + " inches");
    } else {
        lines.push_back(pad(" Section", 34) + d.section);
        lines.push_back(pad(" Static admisible stress", 34) + num(d.SA) + " kpsi  =" + num(d.SA / kKpsi) + " MPa");
        lines.push_back(pad(" External diameter", 34) + num(d.DE) + " inches=" + num(d.DE * kInch) + " m");
        lines.push_back(pad(" Internal diameter", 34) + num(d.DI) + " inches=" + num(d.DI * kInch) + " m");
    }
    lines.push_back(pad(" Theoretical concentration stress factor ", 41) + num(d.KT));
    lines.push_back(pad(" Roughness factor", 41) + num(d.KR));
    lines.push_back(pad(" Size factor", 41) + num(d.KS));
    lines.push_back(pad(" Total reduction factor for fatigue", 41) + num(d.KT * d.KR * d.KS));
    for (const std::string& l : lines) {
        rep.log(l);
        if (toFile)
            rep.file(l);
    }
}

// The data file's name from the dialogue; nothing when the user ends.
std::optional<std::string> dataFileName(Console& con, int kfile)
{
    for (;;) {
        if (kfile == 0)
            DSP_FILE(con, "dat");
        con.print("Filename with shaft data [DIR, END] : ");
        const std::optional<std::string> got = con.answer(kfile);
        if (!got)
            return std::nullopt;
        std::string answer = got->substr(0, std::min<std::size_t>(60, got->size()));
        // Padding to four characters lets a short answer match the keywords: "END" becomes "END "
        // and ends, while "ENDURE.dat" gives "ENDU" and stays a file name.
        std::string head = answer.substr(0, 4);
        head.resize(4, ' ');
        if (head == "END " || head == "end ")
            return std::nullopt;
        std::string name = rtrim(ltrim(answer));
        if (head == "DIR " || head == "dir ") {
            std::string choice = "dir";
            std::string ext = "dat";
            SEL_FILE(con, choice, ext);
            // A choice that still reads "dir" means that no file was picked, so the question is
            // asked again.
            if (choice.find("DIR ") != std::string::npos || choice.find("dir ") != std::string::npos ||
                rtrim(choice) == "dir")
                continue;
            name = rtrim(choice);
        }
        std::error_code ec;
        // The error_code form reports a failed lookup as false instead of throwing; a missing file
        // or a directory then leads to the message and another question.
        if (!name.empty() && std::filesystem::is_regular_file(con.resolve(name), ec))
            return name;
        const std::string msg = "THE FILE " + pad(name, 60) + " DOESN'T EXIST!";
        con.print(msg + "\n");
        con.log(msg + "\n", 0);
    }
}

} // namespace

// The first two lines are text and the next six are numbers in a fixed order. On failure `why`
// holds a phrase that SHAFT puts into its own message.
std::optional<ShaftData> readShaftData(const std::filesystem::path& path, std::string& why)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "it cannot be opened";
        return std::nullopt;
    }
    std::vector<std::string> lines;
    // Of each line only its first columns are read.
    for (std::string l; lines.size() < 8 && getKeptLine(in, l, 80);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        // Padding keeps the fixed-column cuts below in range. It also gives a bare "METRIC" the
        // seventh character that the comparison in SHAFT expects.
        l.resize(std::max<std::size_t>(l.size(), 10), ' ');
        lines.push_back(l);
    }
    if (lines.size() < 8) {
        why = "it has " + std::to_string(lines.size()) + " of its 8 lines";
        return std::nullopt;
    }
    ShaftData d;
    d.section = lines[0].substr(0, 6);
    d.units = lines[1].substr(0, 7);
    double* const values[] = {&d.SA, &d.DE, &d.DI, &d.KT, &d.KR, &d.KS};
    for (std::size_t k = 0; k < 6; ++k) {
        try {
            *values[k] = readFixedReal(std::string_view(lines[k + 2]).substr(0, 10));
        } catch (const ListInputError&) {
            why = "line " + std::to_string(k + 3) + " holds no number in columns 1 to 10";
            return std::nullopt;
        }
        if (!std::isfinite(*values[k])) {
            why = "line " + std::to_string(k + 3) + " holds no finite number";
            return std::nullopt;
        }
    }
    // The stress factor divides by DE^4 - DI^4, and the damage by K.
    if (!(d.DE > 0) || !(d.DE > d.DI)) {
        why = "the external diameter must exceed 0 and the internal diameter";
        return std::nullopt;
    }
    if (!(d.KT * d.KR * d.KS > 0)) {
        why = "the total reduction factor for fatigue must exceed 0";
        return std::nullopt;
    }
    return d;
}

std::string shaftOutputName(const std::string& dataName)
{
    // The directory is kept, so "runs/a.dat" gives "runs/a.out"; a name without an extension gains
    // one.
    std::filesystem::path p(dataName);
    p.replace_extension(".out");
    return p.string();
}

// Needs DE above DI, which readShaftData has checked, or the divisor would be zero or negative.
// For DE = 1 and DI = 0 the factor is simply the constant.
double stressFactor(double DE, double DI)
{
    return 0.7383740210079083 * DE / (std::pow(DE, 4) - std::pow(DI, 4));
}

bool shaftExtremes(std::vector<double>& T, double C, std::vector<double>& E)
{
    E.clear();
    const std::size_t n = T.size();
    if (n < 3)
        return false;
    // The band is 1 % of the first torque. A first torque of 0 gives a band of 0, and then no
    // start samples are skipped.
    const double band = 0.01 * std::fabs(T[0]);
    std::size_t i = 1; // 0-based
    while (i < n && std::fabs(T[i] - T[0]) < band)
        ++i;
    if (i >= n)
        return false;
    // The last sample inside the band takes the first value and the scan starts from it, so ripple
    // within the band does not count as an extreme.
    std::size_t s = i - 1;
    T[s] = T[0];
    while (s + 2 < n && !turning(T[s], T[s + 1], T[s + 2]))
        ++s;
    if (s + 2 >= n)
        return false;
    // The loop stopped one sample before the turning point; this step moves onto it.
    ++s;
    E.push_back(C * T[s]);
    for (std::size_t j = s + 2; j < n; ++j)
        if (turning(T[j - 2], T[j - 1], T[j]))
            E.push_back(C * T[j - 1]);
    // The final value closes the history. If it carries on in the direction of the last extreme it
    // replaces that extreme, otherwise it is appended: after 2, 5 a final 7 gives 2, 7, but a
    // final 3 gives 2, 5, 3.
    const double L = C * T[n - 1];
    const std::size_t m = E.size();
    if (m >= 2 && ((E[m - 2] < E[m - 1] && E[m - 1] <= L) || (E[m - 1] < E[m - 2] && L <= E[m - 1])))
        E[m - 1] = L;
    else
        E.push_back(L);
    return true;
}

// Removes closed cycles until at most three extremes remain or none closes. With E = 0, 5, 2, 4, 1
// the pair 2, 4 closes (mean 3, amplitude 1), leaving 0, 5, 1; that does not close at its first
// range, so 5, 1 is counted too (mean 3, amplitude 2).
void RAINFLOW(std::vector<double>& E, std::vector<double>& S, std::vector<double>& R)
{
    S.clear();
    R.clear();
    // A range closes when the next one returns to its starting value or passes it: 2, 5, 1
    // qualifies because the fall to 1 goes below 2.
    const auto qualifies = [&E](std::size_t i) {
        return (E[i + 1] > E[i] && E[i + 2] <= E[i]) || (E[i + 1] < E[i] && E[i + 2] >= E[i]);
    };
    const auto count = [&](std::size_t i) {
        S.push_back((E[i] + E[i + 1]) / 2);
        R.push_back(std::fabs(E[i + 1] - E[i]) / 2);
    };
    bool found = true;
    while (E.size() > 3 && found) {
        found = false;
        for (std::size_t i = 0; i + 2 < E.size(); ++i)
            if (qualifies(i)) {
                count(i);
                // Both ends of the cycle go, which joins their neighbours into a new range. That
                // range may close with earlier points, so the scan restarts from the front.
                E.erase(E.begin() + static_cast<std::ptrdiff_t>(i), E.begin() + static_cast<std::ptrdiff_t>(i + 2));
                found = true;
                break;
            }
    }
    if (S.empty())
        return;
    // Three points are left when the starting count was odd. An even count that closes fully ends
    // with two, and nothing more is added.
    if (E.size() == 3)
        count(qualifies(0) ? 0 : 1);
}

// Joins two straight lines on log scales, which meet at S1000. At Su the first gives 10^(6 -
// 6.30103), about 0.5 cycles; at S1000 both give 1000; at Se / K the second gives 10^6. Se, Su and
// K must be positive for the logarithms.
double cyclesToFailure(double a, double Se, double Su, double K)
{
    const double B = std::log10(Se) + 0.4761126 * std::log10(Su / Se);
    const double S1000 = std::pow(10.0, B);
    // At the ultimate stress the low-cycle curve gives half a cycle.
    if (a >= Su)
        return 0.5;
    if (a >= S1000)
        return std::pow(10.0, 6 - 6.30103 * std::log10(a / Se) / std::log10(Su / Se));
    if (a >= Se / K)
        return std::pow(10.0, 3 * (B - std::log10(a)) / (B - std::log10(Se / K)) + 3);
    return 0;
}

Damage fatigueDamage(double SA, double K, const std::vector<double>& S, const std::vector<double>& R)
{
    Damage d;
    // Both limits follow from SA by fixed rules in kpsi. The division by the square root of 3
    // below brings them to shear, the kind of stress that S and R hold.
    const double SU = SA + 50, SE = 0.425 * SA;
    for (std::size_t k = 0; k < S.size(); ++k) {
        // A mean stress lowers both limits linearly. For SA = 100 and no mean, Se is 24.5 and Su
        // 86.6; a mean of 43.3 halves both.
        const double Se = SE / kSqrt3 * (1 - S[k] / (SU / kSqrt3));
        const double Su = SU / kSqrt3 - S[k];
        // The mean has reached the shear ultimate, so no logarithm can be taken. The cycle's
        // number is stored from 1, since 0 means no break, and the sum stops here.
        if (Se <= 0) {
            d.breaking = static_cast<int>(k + 1);
            return d;
        }
        // The 0 that marks a cycle without fatigue must be caught before the division.
        const double nf = cyclesToFailure(R[k], Se, Su, K);
        if (nf == 0)
            ++d.noFatigue;
        else
            d.D += 1 / nf;
    }
    return d;
}

// T is taken by value because shaftExtremes overwrites one of its samples.
void SHAFT(Console& con, std::vector<double> T, int kfile)
{
    std::optional<ShaftData> data;
    std::string dataName;
    while (!data) {
        const std::optional<std::string> name = dataFileName(con, kfile);
        if (!name)
            return;
        std::string why;
        data = readShaftData(con.resolve(*name), why);
        if (!data) {
            con.message(" The shaft data file " + *name + " does not read: " + why + ". No study is made.\n", 0);
            return;
        }
        dataName = *name;
    }
    ShaftData& d = *data;
    const std::string outName = shaftOutputName(dataName);
    Report rep(con, outName);
    const bool metric = d.units == "METRIC ", english = d.units == "ENGLISH";
    if (metric) {
        rep.screen("");
        rep.screen("All the results will be saved in murvain.log and in " + pad(outName, 60));
        rep.file(" Turbine-Generator Shaft Loss-of-Life");
        rep.file("");
        dataBlock(d, true, rep, true);
        // From here SA is in kpsi and the diameters in metres, as stressFactor and fatigueDamage
        // need. The English branch converts the diameters instead, since its SA is already in
        // kpsi.
        d.SA *= kKpsi;
    } else if (english) {
        rep.screen("");
        rep.screen("All the results will be saved in murvain.logand in " + pad(outName, 60));
        rep.file(" Turbine-Generator Shaft Loss-of-Life");
        rep.file("");
        dataBlock(d, false, rep, true);
        d.DE *= kInch;
        d.DI *= kInch;
    }
    const double C = stressFactor(d.DE, d.DI);
    const double K = d.KT * d.KR * d.KS;
    std::vector<double> E, S, R;
    if (!shaftExtremes(T, C, E)) {
        rep.all(" The torque history has no relative extremes to count: no loss of life is estimated.");
        rep.finish();
        return;
    }
    // Taken now because RAINFLOW erases points from E.
    const std::size_t M = E.size();
    RAINFLOW(E, S, R);
    if (S.empty()) {
        rep.all(" Not cycles identified by rainbow");
        rep.finish();
        return;
    }
    rep.all("");
    rep.all(" Number of relative extremes   : " + count5(static_cast<long long>(M)));
    rep.all(" Cycles identified by rainflow : " + count5(static_cast<long long>(S.size())));
    const Damage dmg = fatigueDamage(d.SA, K, S, R);
    if (dmg.breaking != 0) {
        const std::size_t k = static_cast<std::size_t>(dmg.breaking - 1);
        // The constant is the reciprocal of the one in stressFactor, so this factor turns a stress
        // back into torque for the report.
        const double area = (std::pow(d.DE, 4) - std::pow(d.DI, 4)) * 1.3543271723387051 / d.DE;
        rep.all(" The cycle number " + count5(dmg.breaking) + " causes the break of the shaft.");
        rep.all(" Cycle parameters:");
        rep.all(" Average torque, in MNm: " + fmtE(area * S[k], 13, 6) + " Alternate torque, in MNm: " +
                fmtE(area * R[k], 13, 6));
        rep.finish();
        return;
    }
    rep.all(" Cycles without fatigue        : " + count5(dmg.noFatigue));
    rep.all(" Shaft loss of life            :  " + fmtE(100 * dmg.D, 13, 6) + " %");
    rep.finish();
}

} // namespace pp
