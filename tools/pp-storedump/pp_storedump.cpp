// pp-storedump: reads one curve file the way Murvain does at start-up and
// prints what the readers said and what they left in the store and the
// header state, for comparing reader output with known-good dumps.
//
//   pp-storedump [--nolog] FILE
//
// A name ending in ".adf" is read as the ADF command reads it.
//
// Sections: the console lines of the variant test and the reader, the log
// lines, then the header state and the store. Exit status 1 when the file was
// refused as damaged (the message goes to standard error), 2 on bad usage.
#include "postproc/commands/session.h"
#include "postproc/readers/Leea.h"
#include "postproc/readers/PlotReaders.h"
#include "postproc/readers/Testti.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

std::string num(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

void dumpList(std::ostream& out, const char* name, const std::vector<int>& list, int count)
{
    out << name << ":";
    for (int i = 0; i < count && i < static_cast<int>(list.size()); ++i)
        out << ' ' << list[static_cast<std::size_t>(i)];
    out << '\n';
}

void dumpState(std::ostream& out, const pp::SharedData& d)
{
    const pp::PlotHeader& h = d.hdr;
    const pp::CurveStore& c = d.curves;
    out << "KFORM=" << d.KFORM << '\n';
    out << "TIME19=" << quoted(h.TIME19) << '\n';
    out << "IHSPL4=" << h.IHSPL4 << " MODHFS=" << h.MODHFS << " L4FULL=" << h.L4FULL << " JGABOR=" << h.JGABOR
        << " LSHOT1=" << h.LSHOT1 << " NENERG=" << h.NENERG << " NPOWER=" << h.NPOWER << '\n';
    out << "NUMVAR=" << h.NUMVAR << " NPOINT=" << h.NPOINT << " TMIN=" << num(h.TMIN) << " TMAX=" << num(h.TMAX)
        << '\n';
    out << "NTYPE4=" << h.NTYPE4 << " NTYPE8=" << h.NTYPE8 << " NTYPE9=" << h.NTYPE9 << '\n';
    dumpList(out, "LIST4", c.LIST4, h.NTYPE4);
    dumpList(out, "LIST8", c.LIST8, h.NTYPE8);
    dumpList(out, "LIST9", c.LIST9, h.NTYPE9);
    for (int k = 1; k <= h.NUMVAR && k <= static_cast<int>(c.VTYPE.size()); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        out << "VAR " << k << " VTYPE=" << c.VTYPE[i] << " BUS1=" << quoted(c.BUS1[i]) << " BUS2="
            << quoted(c.BUS2[i]) << '\n';
    }
    const pp::ComtradeData& m = d.comtrade;
    if (d.KFORM == 9 || d.KFORM == 10) {
        out << "NCHANNEL=" << m.NCHANNEL << " NANALOG=" << m.NANALOG << " NDIGITAL=" << m.NDIGITAL << " SAMP="
            << num(m.SAMP) << " ENDSAMP=" << m.ENDSAMP << " TIMEMULT=" << num(m.TIMEMULT) << " DTCOM=" << num(m.DTCOM)
            << " ITSTEP=" << m.ITSTEP << '\n';
        for (int k = 1; k <= m.NCHANNEL && k <= static_cast<int>(m.CHNAME.size()); ++k) {
            const auto i = static_cast<std::size_t>(k - 1);
            out << "CHANNEL " << k << " CHNAME=" << quoted(m.CHNAME[i]) << " CHUNIT=" << quoted(m.CHUNIT[i]);
            if (i < m.CHMULT.size() && k <= m.NANALOG)
                out << " CHMULT=" << num(m.CHMULT[i]) << " CHOFFS=" << num(m.CHOFFS[i]);
            out << '\n';
        }
    }
    for (int q = 1; q <= h.NPOINT && q <= static_cast<int>(c.TPOINT.size()); ++q) {
        out << "POINT " << q << " T=" << num(c.TPOINT[static_cast<std::size_t>(q - 1)]) << " Y=";
        for (int k = 1; k <= h.NUMVAR; ++k)
            out << (k > 1 ? "," : "") << num(c.y(q, k));
        out << '\n';
    }
}

} // namespace

static int run(int argc, char** argv)
{
    bool nolog = false;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--nolog")
            nolog = true;
        else if (file.empty() && !a.empty() && a[0] != '-')
            file = a;
        else {
            std::cerr << "usage: pp-storedump [--nolog] FILE\n";
            return 2;
        }
    }
    if (file.empty()) {
        std::cerr << "usage: pp-storedump [--nolog] FILE\n";
        return 2;
    }

    pp::SharedData data;
    data.hdr.NOLOG = nolog ? 1 : 0;
    std::ostringstream console, log;
    int status = 0;
    std::string outcome;
    try {
        std::string name = file;
        data.KFORM = pp::variantOf(name, &log);
        data.FILENAME = name;
        const pp::ReaderIo io{console, &log, false, {}};
        // ASCII data files are read by their command, not by their variant code.
        const bool adf = file.size() > 4 && (file.compare(file.size() - 4, 4, ".adf") == 0 ||
                                             file.compare(file.size() - 4, 4, ".ADF") == 0);
        std::vector<std::string> names;
        switch (adf ? pp::readAdf(data, io, name, false, names) : pp::readPlotFile(data, io)) {
        case pp::ReadOutcome::Read: outcome = "read"; break;
        case pp::ReadOutcome::MultiRun: outcome = "refused: several statistics runs"; break;
        case pp::ReadOutcome::NoReader: outcome = "no reader for this variant"; break;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        outcome = "refused: damaged";
        status = 1;
    }
    // The variant test logs the path as given; show only the file's own name
    // so dumps do not depend on where the file lies.
    std::string logText = log.str();
    const auto slash = file.find_last_of('/');
    const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    for (std::size_t p = 0; (p = logText.find(file, p)) != std::string::npos; p += base.size())
        logText.replace(p, file.size(), base);
    std::cout << "=== console\n" << console.str() << "=== log\n" << logText << "=== outcome: " << outcome << '\n';
    dumpState(std::cout, data);
    return status;
}

int main(int argc, char** argv)
{
    // Whatever a damaged input still gets past the checks ends here with its
    // message rather than as an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pp-storedump: %s\n", e.what());
        return 1;
    }
}
