/*
 * Writes chosen curves as a COMTRADE pair, a .cfg text that describes the channels and a .dat file
 * with the samples as integer codes. COMTRADE refuses unsuitable data first and then runs an
 * Exporter, which describes the curves, lets the user change settings in a tagged dialogue and
 * finally writes. The scale factors must be worked out before the configuration text and the
 * samples, since both depend on them. Both files are built under temporary names and renamed when
 * complete. The bit count lives on in ComtradeExportMemory for the next export.
 */
#include "postproc/exports/ComtradeExport.h"

#include "postproc/commands/bad_samples.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"
#include "postproc/exports/D2cu.h"
#include "postproc/exports/ExportFiles.h"
#include "common/AtomicFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

namespace pp {

namespace fs = std::filesystem;

namespace {

using exports::sameFile;

// Longest answer line kept, applied again after "[]" has been expanded.
constexpr std::size_t kLine = 254;

const char* const kBanner =
    "Begin COMTRADE input.   Tags are:  BITS=,  MODE=,  STATION=,  DIGITAL=,  FILE=,\n"
    "TIME1/2=,  and  LABELS=.   Input continues through an arbitrary number of such \n"
    "tags.  If  FILE=  is used, that terminates the input.  If not,  the first line \n"
    "without an equal sign is taken as the file name and the end of input.If this \n"
    "untagged, ending input is blank,  output will be parallel to the .PL4 file.\n\n";

// Drops leading blanks here and leaves the trailing ones to rtrim.
std::string both(std::string_view s)
{
    std::size_t a = 0;
    while (a < s.size() && s[a] == ' ')
        ++a;
    return rtrim(s.substr(a));
}

// The path up to the extension of its last component.
std::string stemOf(const std::string& name)
{
    // The search starts after the last slash, so dots in folder names do not count. The first dot
    // ends the stem: "a.b/run.old.pl4" gives "a.b/run".
    const std::size_t slash = name.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.find('.', start);
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool has(std::string_view line, const char* up, const char* low)
{
    return line.find(up) != std::string_view::npos || line.find(low) != std::string_view::npos;
}

// One channel as the configuration shows it.
struct Channel {
    // Curve number counted from 1, as CurveStore::y takes it.
    int var = 0;
    std::string name; // 64 characters at most
    std::string kind = " ", unit = " ";
    int type = 0;
    // A sample is recovered as a * code + b. Exporter::scale sets both, for analog channels.
    double a = 0.0, b = 0.0;
};

// Builds a channel's name, kind and unit from its variable type. Types other than 4, 8 and 9 keep
// an empty name and blank kind and unit unless the recording supplies them below.
Channel describe(const Session& s, int var)
{
    const exports::Var x = exports::describe(s, var);
    const auto j = static_cast<std::size_t>(var - 1);
    Channel ch;
    ch.var = var;
    ch.type = x.type;
    const std::string& b1 = x.bus1;
    const std::string& b2 = x.bus2;
    // The variable's own list entry tells power from voltage and energy from current.
    if (ch.type == 4) {
        ch.name = b1 + "          V-node";
        ch.kind = "v";
        ch.unit = "V";
    } else if (ch.type == 8) {
        const bool neg = x.power;
        ch.name = b1 + " " + b2 + (neg ? " P-branch" : " V-branch");
        ch.kind = neg ? "p" : "v";
        ch.unit = neg ? "W" : "V";
    } else if (ch.type == 9) {
        const bool neg = x.power;
        ch.name = b1 + " " + b2 + (neg ? " E-branch" : " I-branch");
        // The comparison includes the two padding blanks, so bus1 has to arrive untrimmed. Kind
        // and unit still follow the power flag for these names.
        if (b1 == "TACS  ")
            ch.name = b1 + " " + b2 + " TACS";
        else if (b1.compare(0, 4, "MACH") == 0)
            ch.name = b1 + " " + b2 + " MACH";
        ch.kind = neg ? "e" : "c";
        ch.unit = neg ? "J" : "A";
    }
    // In this file family the names and units come from the loaded recording and replace those
    // built above, while kind still follows the type. A channel past the end of a table gets an
    // empty name or a blank unit.
    if (s.run.KFAMILY == 2) {
        const ComtradeData& m = s.shared.comtrade;
        ch.name = j < m.CHNAME.size() ? rtrim(m.CHNAME[j]) : "";
        ch.unit = j < m.CHUNIT.size() ? rtrim(m.CHUNIT[j]) : "";
        if (ch.unit.empty())
            ch.unit = " ";
    }
    return ch;
}

// "DD-MMM-YY  HH.MM.SS" as the stamp "dd/mm/yyyy,hh:mm:ss.000000".
std::string stampOf(const std::string& date)
{
    // Padding to 19 characters keeps every fixed column below within the string, even for an empty
    // date. For example "05-Mar-98  14.30.07" becomes "05/03/1998,14:30:07.000000".
    const std::string d = pad(date, 19);
    auto num = [&](std::size_t at) { return IDC(d.substr(at, 2)); };
    static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const std::string mmm = d.substr(3, 3);
    const std::size_t p = months.find(mmm);
    int month = 0, year = 0;
    // A hit counts when it starts on a multiple of three: "Mar" is found at 6 and gives month 3,
    // while "anF" at 1 is rejected. Case matters. An unknown month leaves month and year at zero.
    if (p != std::string::npos && p % 3 == 0 && mmm.find(' ') == std::string::npos) {
        month = static_cast<int>(p / 3) + 1;
        const int yy = num(7);
        // Two-digit years from 70 on belong to the 1900s, lower ones to the 2000s: 98 is 1998 and
        // 05 is 2005.
        year = yy >= 70 ? 1900 + yy : 2000 + yy;
    }
    char buf[64];
    // IDC yields 0 for unreadable fields, and the limits hold each of these to two digits so the
    // stamp keeps its width.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d,%02d:%02d:%02d.000000", std::clamp(num(0), 0, 99), month, year,
                  std::clamp(num(11), 0, 99), std::clamp(num(14), 0, 99), std::clamp(num(17), 0, 99));
    return buf;
}

// Exponent form with a zero before the point and 16 digits after it.
std::string multiplierText(double v)
{
    return fmtE(v, 26, 16);
}

std::string rateText(double rate)
{
    char buf[48];
    // Ten significant digits, right-aligned in at least ten columns: 20000 is preceded by five
    // blanks.
    std::snprintf(buf, sizeof buf, "%.10g", rate);
    std::string s = buf;
    return s.size() < 10 ? std::string(10 - s.size(), ' ') + s : s;
}

// The nominal line frequency of the run, as the power-frequency setting
// gives it; 0 (unknown) when the setting holds no frequency.
std::string frequencyText(double f)
{
    // Written as a negated test so that NaN is refused as well.
    if (!(f > 0.0) || !std::isfinite(f) || f >= 1.0e6)
        return "  0";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", f);
    const std::string t = buf;
    return t.size() < 3 ? std::string(3 - t.size(), ' ') + t : t;
}

std::string widthFor(long long v, int minWidth)
{
    // The field grows with the number, as a field too narrow would show asterisks: in width 2, 3
    // is written " 3" and 120 stays "120".
    const int digits = static_cast<int>(std::to_string(v).size());
    return fmtI(v, std::max(minWidth, digits));
}

// The dialogue's state for one export.
struct Answers {
    int bits = 16;
    bool binary = false;
    // How many channels, counted from the end of the list, are written as on/off signals.
    int digital = 0;
    std::string base, station;
    std::string time1, time2;
};

// Carries one export from dialogue to files. It holds references to the session, console and
// memory, which must outlive it. The dialogue edits ans_ and the names in ch_; write then works
// from both.
class Exporter {
public:
    Exporter(Session& s, Console& con, ComtradeExportMemory& mem, const std::vector<int>& vars)
        : s_(s), con_(con), mem_(mem), nolog_(s.shared.hdr.NOLOG)
    {
        for (int v : vars)
            ch_.push_back(describe(s, v));
    }

    bool run()
    {
        const PlotHeader& h = s_.shared.hdr;
        const std::string& fname = s_.shared.FILENAME;
        ans_.bits = mem_.bits;
        ans_.binary = mem_.binary;
        // Without a FILE= answer the output takes the input's path and stem, so it lands beside
        // the input.
        ans_.base = stemOf(rtrim(fname));
        // The station names the file the record came from, not the folders
        // it was found in.
        const std::string given = rtrim(fname);
        const std::size_t slash = given.find_last_of('/');
        const std::string leaf = slash == std::string::npos ? given : given.substr(slash + 1);
        const std::size_t dot = leaf.find('.');
        // Keeps the dot and three characters after it: "run.pl4" stays whole and "run.pl4.old" is
        // cut to "run.pl4".
        ans_.station = "MURVAIN creates from " + (dot == std::string::npos ? leaf : leaf.substr(0, dot + 4));
        ans_.time1 = ans_.time2 = stampOf(h.TIME19);

        say(fmtI(h.NPOINT, 7) + " Time points.  T-min, T-max(sec)= " + " " + fmtE(h.TMIN, 14, 6) + " " +
            fmtE(h.TMAX, 14, 6) + "\n");
        say(kBanner);
        if (!dialogue())
            return false;
        return write();
    }

private:
    void say(std::string_view text) { con_.message(text, nolog_); }

    // Returns no value at the end of input. Callers pass that on as false up to run, so the export
    // ends before anything is written.
    std::optional<std::string> ask(const char* prompt)
    {
        say(prompt);
        std::optional<std::string> l = con_.answer(s_.run.KFILE);
        if (!l) {
            say("\nEnd of input: the COMTRADE export is abandoned, no file written.\n");
            return std::nullopt;
        }
        if (l->size() > kLine)
            l->resize(kLine);
        return l;
    }

    int number(const std::string& text)
    {
        std::array<double, 1> v{};
        IW33(con_, text, v);
        // The fraction is dropped and the size limited to a thousand million, so the conversion to
        // int cannot overflow. Blank text gives 0.
        const double x = std::trunc(v[0]);
        return x > 1e9 ? 1000000000 : x < -1e9 ? -1000000000 : static_cast<int>(x);
    }

    // Changes settings line by line until a line ends the input. False means the input ran out,
    // true means go on to write.
    bool dialogue()
    {
        const int ncurve = static_cast<int>(ch_.size());
        for (;;) {
            std::optional<std::string> got = ask("  Send taged data [ <CR> ==> output names parallel to .PL4 ] : ");
            if (!got)
                return false;
            std::string line = *got;
            if (rtrim(line).empty())
                return true;
            // The first "[]" in the line is replaced by the loop counter in three digits and a
            // blank, which lets a repeated command name a different file each time: with counter
            // 7, "FILE=run[]" names run007.
            if (const std::size_t at = line.find("[]"); at != std::string::npos) {
                const int k = s_.run.KLOOP;
                line.replace(at, 2, (k >= 0 && k <= 999 ? fmtI(k, 3, 3) : std::string("***")) + " ");
                if (line.size() > kLine)
                    line.resize(kLine);
            }
            const std::size_t eq = line.find('=');
            const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
            // Tags are looked for anywhere in the line and tested in this order, so one line sets
            // one tag and the earlier branch wins if two are present. The value is the text after
            // the first equal sign.
            if (has(line, "BITS=", "bits=")) {
                int n = number(value);
                if (n < 1) {
                    say("BITS= needs a bit count of 1 or more: the count stays " + std::to_string(ans_.bits) + ".\n");
                    continue;
                }
                // A binary sample is stored in 16 bits, so a larger request is lowered: 24 becomes
                // 16.
                n = std::min(n, 16);
                say("\n     ===  Confirmation.  MURVAIN  changes the output precision from " + fmtI(ans_.bits, 2) +
                    " to " + fmtI(n, 2) + "\n");
                ans_.bits = mem_.bits = n;
            } else if (has(line, "MODE=", "mode=")) {
                if (has(line, "ASCII", "ascii")) {
                    mem_.binary = ans_.binary;
                    ans_.binary = false;
                }
                if (has(line, "BINARY", "binary")) {
                    mem_.binary = ans_.binary;
                    ans_.binary = true;
                }
                auto form = [](bool b) { return std::string(b ? "BINARY" : "ASCII "); };
                say("\n     ===  Confirmation.  MURVAIN  changes the output from " + form(mem_.binary) + " to " +
                    form(ans_.binary) + " mode\n");
            } else if (has(line, "DIGITAL=", "digital=")) {
                const int n = number(value);
                // The count must stay below the number of curves, since write takes the digital
                // channels off the end of the list and needs an analog one left.
                if (n < 0 || n >= ncurve) {
                    say("DIGITAL= must leave at least one of the " + std::to_string(ncurve) +
                        " channels analog: the digital count stays " + std::to_string(ans_.digital) + ".\n");
                    continue;
                }
                say("\n     ===  Confirmation.  MURVAIN  changes digital signal count from " +
                    fmtI(mem_.lastDigital, 2) + " to " + fmtI(n, 2) + "\n");
                // The memory serves the "from" figure of the next confirmation; each export itself
                // starts with no digital channels.
                mem_.lastDigital = n;
                ans_.digital = n;
            } else if (has(line, "FILE=", "file=")) {
                const std::string name = both(value.substr(0, std::min<std::size_t>(80, value.size())));
                if (name.empty()) {
                    say("FILE= needs a name: the files keep the name " + ans_.base + ".\n");
                    continue;
                }
                ans_.base = stemOf(name);
            } else if (has(line, "STATION=", "station=")) {
                ans_.station = value.substr(0, std::min<std::size_t>(80, value.size()));
            } else if (has(line, "LABELS=", "labels=")) {
                if (!labels())
                    return false;
            } else if (has(line, "TIME1=", "time1=")) {
                // 26 characters is the length of the stamp stampOf makes.
                ans_.time1 = pad(value, 26);
            } else if (has(line, "TIME2=", "time2=")) {
                ans_.time2 = pad(value, 26);
            } else {
                return true;
            }
        }
    }

    bool labels()
    {
        const int ncurve = static_cast<int>(ch_.size());
        for (;;) {
            std::optional<std::string> l = ask("  Send next channel label [ END ] :");
            if (!l)
                return false;
            if (rtrim(*l).empty())
                continue;
            // Three characters decide, which cannot clash with a label line because that begins
            // with a channel number.
            const std::string head = l->substr(0, 3);
            if (head == "END" || head == "end")
                return true;
            // The first comma separates number and label, so the label may hold further commas.
            // "3,Phase A" renames the third channel to "Phase A"; at most 64 characters are kept.
            const std::size_t comma = l->find(',');
            const int k = comma == std::string::npos ? 0 : number(l->substr(0, comma));
            if (comma == std::string::npos || k < 1 || k > ncurve) {
                say("A label line is k,label with k from 1 to " + std::to_string(ncurve) + ": line not used.\n");
                continue;
            }
            ch_[static_cast<std::size_t>(k - 1)].name = rtrim(l->substr(comma + 1, 64));
        }
    }

    // Scale factors and the code range.
    void scale(int nanalog, long long& lo, long long& hi)
    {
        // Binary with 16 bits uses the signed range -32767 to 32767. Other settings count from 0,
        // so 12 bits give 0 to 4095.
        const bool signed16 = ans_.binary && ans_.bits == 16;
        lo = signed16 ? -32767 : 0;
        hi = signed16 ? 32767 : (1LL << ans_.bits) - 1;
        const CurveStore& c = s_.shared.curves;
        const int np = s_.shared.hdr.NPOINT;
        for (int i = 0; i < nanalog; ++i) {
            Channel& ch = ch_[static_cast<std::size_t>(i)];
            double mn = 0.0, mx = 0.0;
            bool any = false;
            for (int p = 1; p <= np; ++p) {
                const double y = c.y(p, ch.var);
                // A non-finite sample would spoil the extremes and with them every code of the
                // channel.
                if (!std::isfinite(y))
                    continue;
                mn = any ? std::min(mn, y) : y;
                mx = any ? std::max(mx, y) : y;
                any = true;
            }
            // Maps the smallest sample to lo and the largest to hi. For samples from -100 to 100
            // on 12 bits, a is 200 / 4095 or about 0.0488 and b is -100, so code 0 gives -100 and
            // code 4095 gives 100. A constant channel gets a = 0 and its value in b.
            ch.a = (mx - mn) / static_cast<double>(hi - lo);
            ch.b = mn - static_cast<double>(lo) * ch.a;
        }
    }

    long long code(const Channel& ch, double y, long long lo, long long hi) const
    {
        // A constant channel has no step to divide by; code 0 gives back its value, which is b. A
        // non-finite sample in other channels takes the lowest code.
        if (ch.a == 0.0 || !std::isfinite(y))
            return ch.a == 0.0 ? 0 : lo;
        // The nearest code: truncation would put every sample up to one
        // step low.
        const double q = std::floor((y - ch.b) / ch.a + 0.5);
        // Limited while still a double, because rounding may land just outside the range and the
        // result must fit the stored word.
        return static_cast<long long>(std::clamp(q, static_cast<double>(lo), static_cast<double>(hi)));
    }

    // Tests the names, builds the configuration text and the stamps in memory, and only then
    // touches the disk. False follows a message in each failing case.
    bool write()
    {
        const PlotHeader& h = s_.shared.hdr;
        const CurveStore& c = s_.shared.curves;
        const int ncurve = static_cast<int>(ch_.size());
        const int nd = ans_.digital;
        // The first na channels are analog and the last nd digital; the configuration and both
        // sample writers rely on this order.
        const int na = ncurve - nd;
        const fs::path cfgPath = con_.resolve(ans_.base + ".cfg");
        const fs::path datPath = con_.resolve(ans_.base + ".dat");

        // The loaded recording is never written over.
        std::vector<fs::path> inputs{con_.resolve(rtrim(s_.shared.FILENAME))};
        if (s_.run.KFAMILY == 2) {
            // The recording's data file, found as "dat" or "DAT".
            const std::string in = rtrim(s_.shared.FILENAME);
            const std::size_t slash = in.find_last_of('/');
            const std::size_t dot = in.rfind('.');
            // The last dot counts here, and a dot before the last slash belongs to a folder, in
            // which case the name has no extension to cut.
            const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? in : in.substr(0, dot);
            inputs.push_back(con_.resolve(stem + ".dat"));
            inputs.push_back(con_.resolve(stem + ".DAT"));
        }
        for (const fs::path& in : inputs)
            for (const fs::path* out : {&cfgPath, &datPath})
                if (sameFile(in, *out)) {
                    say("The COMTRADE files would replace the input file " + in.string() + ": no file written.\n");
                    return false;
                }

        long long lo = 0, hi = 0;
        scale(na, lo, hi);
        const int np = h.NPOINT;
        const double span = np > 1 ? h.TMAX - h.TMIN : 0.0;
        // The steps number one less than the points: 1001 points over 0.05 s give 1000 / 0.05 =
        // 20000 per second. A single point or an empty span gives 0.
        const double rate = np > 1 && span > 0.0 ? static_cast<double>(np - 1) / span : 0.0;
        double far = 0.0;
        for (int p = 0; p < np; ++p)
            far = std::max(far, std::fabs(c.TPOINT[static_cast<std::size_t>(p)] - h.TMIN));
        // Stamps count microseconds times the multiplier and never pass 32 bits.
        const double mult = far > 0.0 ? far * 1e6 / 2147483647.0 : 1.0;

        std::string cfg;
        auto line = [&cfg](const std::string& l) { cfg += l + "\r\n"; };
        line(pad(rtrim(ans_.station) + ",999,1999", 80));
        // Total, analog and digital counts: six channels of which two are digital give " 6, 4A,
        // 2D".
        line(widthFor(ncurve, 2) + "," + widthFor(na, 2) + "A," + widthFor(nd, 2) + "D");
        const int numWidth = std::max(3, static_cast<int>(std::to_string(ncurve).size()));
        for (int i = 1; i <= ncurve; ++i) {
            const Channel& ch = ch_[static_cast<std::size_t>(i - 1)];
            const std::string name = ch.name.empty() ? " " : ch.name;
            // Analog lines carry the factors a and b and the code range that readers need to
            // restore the values. Digital lines need no scaling.
            if (i <= na)
                line(fmtI(i, numWidth) + "," + name + ", ," + ch.kind + ", " + ch.unit + ", " + D2CU(ch.a, 17) + "," +
                     D2CU(ch.b, 17) + ", 0.0," + fmtI(lo, 9) + "," + fmtI(hi, 9) + ",1.0,1.0,P");
            else
                line(fmtI(i, numWidth) + "," + name + ", , ,0");
        }
        line(frequencyText(s_.set.FPOWER));
        // Uneven times get no rate: the stamps time the samples.
        const Sampling sp = sampling(c.TPOINT.data(), np);
        if (sp.uneven)
            say("The time step of the curves is uneven (" + fmtE(sp.shortest, 12, 5) + " s to " +
                fmtE(sp.longest, 12, 5) + " s): the configuration gives no sampling rate and the time stamps "
                "time the samples.\n");
        // Sampling-rate count and rate have to agree: 1 with the rate, or 0 with a rate of 0. The
        // last sample number follows in either case.
        line(sp.uneven ? "0" : "1");
        line((sp.uneven ? std::string("0") : rateText(rate)) + "," + fmtI(np, 7));
        line(pad(ans_.time1, 26));
        line(pad(ans_.time2, 26));
        line(ans_.binary ? "BINARY" : "ASCII ");
        line(multiplierText(mult));

        std::vector<std::int32_t> stamps(static_cast<std::size_t>(np));
        for (int p = 0; p < np; ++p) {
            // Time from TMIN in microseconds, divided by the multiplier a reader will apply again.
            // The limits catch a rounding past the 32-bit range.
            const double t = std::nearbyint((c.TPOINT[static_cast<std::size_t>(p)] - h.TMIN) * 1e6 / mult);
            stamps[static_cast<std::size_t>(p)] =
                static_cast<std::int32_t>(std::clamp(t, -2147483647.0, 2147483647.0));
        }

        // A name that is a loop of links names no file: nothing is put in
        // place of the links.
        for (const fs::path& target : {cfgPath, datPath}) {
            try {
                common::resolveWriteTarget(target);
            } catch (const common::FileWriteError& e) {
                say(std::string(e.what()) + ": no file written.\n");
                return false;
            }
        }
        const fs::path cfgTmp = cfgPath.string() + ".part";
        const fs::path datTmp = datPath.string() + ".part";
        bool ok = true;
        {
            std::ofstream out(cfgTmp, std::ios::binary | std::ios::trunc);
            out << cfg;
            ok = ok && out.good();
        }
        if (ok) {
            std::ofstream out(datTmp, std::ios::binary | std::ios::trunc);
            ok = out.good() && (ans_.binary ? writeBinary(out, na, nd, lo, hi, stamps) : writeAscii(out, na, nd, lo, hi, stamps));
            // Closing flushes the buffer, so a full disk may show up only now; the state is tested
            // again for that reason.
            out.close();
            ok = ok && !out.fail();
        }
        std::error_code ec;
        if (ok) {
            // Renaming begins once both temporary files are complete, and the data file follows
            // only if the configuration was put in place.
            fs::rename(cfgTmp, cfgPath, ec);
            if (!ec)
                fs::rename(datTmp, datPath, ec);
            ok = !ec;
        }
        if (!ok) {
            fs::remove(cfgTmp, ec);
            fs::remove(datTmp, ec);
            fs::remove(cfgPath, ec);
            say("The COMTRADE files " + cfgPath.string() + " and " + datPath.string() +
                " cannot be written: no file written.\n");
            return false;
        }
        say("\n   ---  Done creating COMTRADE output file of " + fmtI(np, 7) + " time steps.\n");
        say(" Complete  COMTRADE  service with  DIR  to show the 2 output files: \n");
        for (const std::string& l : sameStemListing(con_.resolve(ans_.base).string()))
            con_.print(l + "\n");
        return true;
    }

    // Writes one line per sample: number, stamp, analog codes, then 1 for each digital channel
    // above zero and 0 otherwise. Stops at the first failed write.
    bool writeAscii(std::ofstream& out, int na, int nd, long long lo, long long hi, const std::vector<std::int32_t>& stamps)
    {
        const CurveStore& c = s_.shared.curves;
        const int np = s_.shared.hdr.NPOINT;
        std::string row;
        for (int p = 1; p <= np; ++p) {
            // The sample number takes 14 columns when digital channels follow and 10 otherwise.
            row = fmtI(p, nd > 0 ? 14 : 10) + "," + fmtI(stamps[static_cast<std::size_t>(p - 1)], 14);
            for (int i = 0; i < na; ++i)
                row += "," + fmtI(code(ch_[static_cast<std::size_t>(i)], c.y(p, ch_[static_cast<std::size_t>(i)].var), lo, hi), 8);
            for (int i = na; i < na + nd; ++i)
                row += c.y(p, ch_[static_cast<std::size_t>(i)].var) > 0.0 ? ",1" : ",0";
            row += "\r\n";
            out << row;
            if (!out)
                return false;
        }
        return true;
    }

    // Writes fixed-length records: four bytes of sample number, four of stamp, two per analog
    // channel, then one 16-bit word per sixteen digital channels.
    bool writeBinary(std::ofstream& out, int na, int nd, long long lo, long long hi, const std::vector<std::int32_t>& stamps)
    {
        const CurveStore& c = s_.shared.curves;
        const int np = s_.shared.hdr.NPOINT;
        // Rounds up to whole words: 16 digital channels need one, 17 need two. With five analog
        // channels and 17 digital ones a record is 8 + 10 + 4 = 22 bytes.
        const int words = nd > 0 ? (nd - 1) / 16 + 1 : 0;
        std::vector<unsigned char> rec(8 + 2 * static_cast<std::size_t>(na) + 2 * static_cast<std::size_t>(words));
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int b = 0; b < 4; ++b)
                rec[at + static_cast<std::size_t>(b)] = static_cast<unsigned char>(v >> (8 * b));
        };
        auto put16 = [&](std::size_t at, std::uint16_t v) {
            rec[at] = static_cast<unsigned char>(v);
            rec[at + 1] = static_cast<unsigned char>(v >> 8);
        };
        for (int p = 1; p <= np; ++p) {
            put32(0, static_cast<std::uint32_t>(p));
            put32(4, static_cast<std::uint32_t>(stamps[static_cast<std::size_t>(p - 1)]));
            for (int i = 0; i < na; ++i) {
                const Channel& ch = ch_[static_cast<std::size_t>(i)];
                // The cast keeps the low 16 bits, so a negative code is stored in two's
                // complement: -1 becomes FFFF hexadecimal.
                put16(8 + 2 * static_cast<std::size_t>(i), static_cast<std::uint16_t>(code(ch, c.y(p, ch.var), lo, hi)));
            }
            for (int w = 0; w < words; ++w) {
                std::array<int, 16> flags{};
                for (int b = 0; b < 16; ++b) {
                    // The first digital channel of a word is bit 0. With the first and third
                    // channels on, the word is 5; bits beyond the last channel stay 0.
                    const int i = na + 16 * w + b;
                    if (i < na + nd)
                        flags[static_cast<std::size_t>(b)] = c.y(p, ch_[static_cast<std::size_t>(i)].var) > 0.0 ? 1 : 0;
                }
                std::uint16_t word = 0;
                for (int b = 0; b < 16; ++b)
                    if (flags[static_cast<std::size_t>(b)] == 1)
                        word = static_cast<std::uint16_t>(word | (1u << b));
                put16(8 + 2 * static_cast<std::size_t>(na) + 2 * static_cast<std::size_t>(w), word);
            }
            out.write(reinterpret_cast<const char*>(rec.data()), static_cast<std::streamsize>(rec.size()));
            if (!out)
                return false;
        }
        return true;
    }

    Session& s_;
    Console& con_;
    ComtradeExportMemory& mem_;
    int nolog_;
    std::vector<Channel> ch_;
    Answers ans_;
};

} // namespace

std::string comtradeScanRefusal()
{
    return "The file holds a frequency scan: its points are frequencies in Hz, not instants, and a COMTRADE "
           "record holds samples in time. It is not exported; no file written.";
}

void comtradeNotice(Session& s, Console& con)
{
    con.message("   ---  Instead, the next plot will be sent to IEEE PES-compatible disk files.\n", s.shared.hdr.NOLOG);
}

// Entry to the export, true once both files are in place. An empty curve list or a plot without
// points returns false in silence. The tests must come before the Exporter, whose dialogue would
// otherwise question the user about data that cannot be exported.
bool COMTRADE(Session& s, Console& con, ComtradeExportMemory& mem, const std::vector<int>& vars)
{
    if (vars.empty() || s.shared.hdr.NPOINT < 1)
        return false;
    if (s.shared.hdr.IHSPL4 != 0) {
        con.message("\n " + comtradeScanRefusal() + "\n", s.shared.hdr.NOLOG);
        return false;
    }
    // A code stands for a number: a sample that is not one has no code.
    if (!exportableSamples(s, con, vars, "COMTRADE"))
        return false;
    return Exporter(s, con, mem, vars).run();
}

// Finds the shortest and longest step and whether the times leave an even grid. For 0, 1, 2.5 and
// 3 the steps run from 0.5 to 1.5 and the mean is 1; the third time lies 0.5 off its place, so the
// times are uneven. Fewer than two points return the default result.
Sampling sampling(const double* t, int n)
{
    Sampling r;
    if (n < 2)
        return r;
    const double dt = (t[n - 1] - t[0]) / (n - 1);
    r.shortest = r.longest = t[1] - t[0];
    for (int k = 1; k < n; ++k) {
        const double step = t[k] - t[k - 1];
        r.shortest = std::min(r.shortest, step);
        r.longest = std::max(r.longest, step);
        // Each time is held against its place on the grid from first to last point, not against
        // its neighbour, so small drifts that add up are noticed too. The tolerance is one percent
        // of the mean step.
        if (std::fabs(t[k] - (t[0] + k * dt)) > 0.01 * dt)
            r.uneven = true;
    }
    return r;
}

// Lists regular files named as the base plus a dot and more, one line each with size and name. For
// the base "run" it takes "run.cfg" and "run.dat" but not "run2.cfg".
std::vector<std::string> sameStemListing(const std::string& base)
{
    const fs::path p(base);
    const std::string stem = p.filename().string();
    fs::path dir = p.parent_path();
    // A bare name has an empty parent path, which a directory iterator cannot open.
    if (dir.empty())
        dir = ".";
    std::vector<std::pair<std::string, std::uintmax_t>> files;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() > stem.size() && n.compare(0, stem.size(), stem) == 0 && n[stem.size()] == '.' &&
            it->is_regular_file(ec))
            files.emplace_back(n, it->file_size(ec));
    }
    // The pairs sort by name first, which makes the order independent of the one the folder gives.
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const auto& [name, size] : files) {
        std::string sz = std::to_string(size);
        if (sz.size() < 14)
            sz.insert(0, 14 - sz.size(), ' ');
        out.push_back(sz + "  " + name);
    }
    return out;
}

} // namespace pp
