/*
 * Turns one netlist text into answers that tests can compare: from the solver, from a Python
 * reference script and from ngspice. For the solver the text is read twice, first for its settings
 * and then for its elements, and the run comes back built but not executed. The reference and
 * ngspice work through files in a temporary directory and an external program whose output is
 * parsed into rows. The node list that SpiceCards fills can be handed to Ngspice, where it fixes
 * the order of the columns. A written plot file is checked in the same way, by parsing what a dump
 * tool prints of it.
 */
#include "SolverRunFixture.h"

#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverProbe.h"
#include "solver/elements/SolverSource.h"
#include "solver/elements/SolverSwitch.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace solvertest {

TDrawnData Drawn(const std::string& support, std::vector<double> data, std::vector<std::vector<std::string>> nodes) {
    TDrawnData d;
    d.SupportName = support;
    d.Data = std::move(data);
    // The phase count comes from the first node alone, so all nodes of an element need equally
    // many names.
    d.NumPhases = nodes.empty() ? 1 : static_cast<int>(nodes.front().size());
    for (auto& names : nodes) {
        TDrawnNode n;
        for (auto& s : names)
            n.PhaseNames.push_back(s == "0" ? std::string() : s);
        d.Nodes.push_back(std::move(n));
    }
    return d;
}

// Keys found in the text overwrite the settings passed in; the rest of `s` comes back unchanged.
TRunSettings SettingsOf(const std::string& netlist, TRunSettings s) {
    std::istringstream in(netlist);
    for (std::string key; in >> key;) {
        std::string rest;
        // Taking the rest of the line here keeps its values from being read as the next key, so
        // element lines drop out whole.
        std::getline(in, rest);
        std::istringstream r(rest);
        if (key == "dt")
            r >> s.Timestep;
        else if (key == "tmax")
            r >> s.Tmax;
        else if (key == "freq")
            r >> s.SysFreq;
    }
    return s;
}

void AddNetlist(TSolverThread& run, const std::string& netlist) {
    std::istringstream in(netlist);
    TBuildOptions options;
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string kind, a, b;
        // Settings lines such as "dt 1e-4" have only two words and are skipped here. A probe line
        // therefore needs its second node, as in "PV N1 0", though the probe uses only the first.
        if (!(f >> kind >> a >> b))
            continue;
        std::vector<double> p;
        for (double x; f >> x;)
            p.push_back(x);
        TRunContext& ctx = run.Context();
        if (kind == "R")
            run.AddElement(std::make_unique<TSolverBranch>(ctx, Drawn("RESISTOR", {p[0]}, {{a}, {b}}), options));
        else if (kind == "L")
            run.AddElement(std::make_unique<TSolverBranch>(ctx, Drawn("IND_RP", {p[0], 0}, {{a}, {b}}), options));
        else if (kind == "C")
            run.AddElement(std::make_unique<TSolverBranch>(ctx, Drawn("CAP_RS", {p[0], 0}, {{a}, {b}}), options));
        else if (kind == "RLC")
            run.AddElement(std::make_unique<TSolverBranch>(ctx, Drawn("RLC", {p[0], p[1], p[2]}, {{a}, {b}}), options));
        else if (kind == "V" && b == "0")
            run.AddElement(std::make_unique<TSolverSource>(
                ctx, Drawn("AC1PH", {0, p[0], p[2], p[1], 0, p[3], 0}, {{a}}), options));
        else if (kind == "V")
            run.AddElement(std::make_unique<TSolverSource>(
                ctx, Drawn("AC1PHUG", {p[0], p[2], p[1], 0, p[3], 0}, {{a}, {b}}), options));
        else if (kind == "I" && b == "0")
            run.AddElement(std::make_unique<TSolverSource>(
                ctx, Drawn("AC1PH", {-1, p[0], p[2], p[1], 0, p[3], 0}, {{a}}), options));
        else if (kind == "M")
            run.AddElement(std::make_unique<TSolverSwitch>(ctx, Drawn("SWMEAS", {}, {{a}, {b}}), options));
        else if (kind == "PV")
            run.AddElement(std::make_unique<TSolverProbe>(ctx, Drawn("PROBE_V", {}, {{a}}), options));
    }
}

// Gives the node's own Index, not its place in the list, and -1 for a name the run does not have.
int32_t NetRun::Row(const std::string& node) const {
    for (int i = 0; i < run->NodeList.Count(); ++i)
        if (run->NodeList.Get(i)->Name == node)
            return run->NodeList.Get(i)->Index;
    return -1;
}

TRunSettings ScanSettings(double fmin, double fmax, double fdf, int fnpd, uint8_t output) {
    TRunSettings s;
    s.SimType = 1;
    s.Fmin = fmin;
    s.Fmax = fmax;
    s.Fdf = fdf;
    s.Fnpd = fnpd;
    s.Output = output;
    s.ShowDebugWindow = false;
    return s;
}

// The netlist's dt, tmax and freq win over `base`, so a test that sets Tmax itself must leave the
// tmax line out.
NetRun MakeNetRun(const std::string& netlist, TRunSettings base,
                  std::vector<std::unique_ptr<TSolverComp>> (*extra)(TRunContext&)) {
    NetRun r;
    // Replaces any Now the caller set, so runs made here share one date and their files can be
    // compared.
    base.Now = 1797206400; // fixed date for logs and plot files
    r.run = std::make_unique<TSolverThread>(SettingsOf(netlist, base), "/tmp/case", 1);
    AddNetlist(*r.run, netlist);
    if (extra)
        for (auto& e : extra(r.run->Context()))
            r.run->AddElement(std::move(e));
    auto capture = std::make_unique<TCapture>(r.run->Context());
    // The plain pointer is taken before ownership moves to the run, and is valid only as long as
    // the run lives.
    r.capture = capture.get();
    r.run->AddElement(std::move(capture));
    // Elements have to be in before this call. A run refused here throws ESolverError through to
    // the test.
    r.run->Build();
    return r;
}

OracleResult RunOracle(const std::string& netlist) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "net.txt", netlist);
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), "-S", (testsupport::sourceDir() / "tests/tools/trap_network.py").string(),
         (dir / "net.txt").string()},
        &out, false);
    // A failed script marks the test as failed, but parsing goes on with whatever was printed.
    EXPECT_EQ(rc, 0) << out;
    OracleResult o;
    std::istringstream s(out);
    for (std::string line; std::getline(s, line);) {
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "P") {
            std::string name;
            double re = 0, im = 0;
            ls >> name >> re >> im;
            o.nodes.push_back(name);
            o.phasors[name] = TComplex{re, im};
        } else if (tag == "T") {
            double t = 0;
            ls >> t;
            o.times.push_back(t);
            // The row is added before its values are read, so `times` and `values` stay equally
            // long. "T 1e-4 10 5" gives the time 1e-4 and the row {10, 5}.
            o.values.emplace_back();
            for (double x; ls >> x;)
                o.values.back().push_back(x);
        }
    }
    return o;
}

StoreDump DumpPlotFile(const std::string& file) {
    StoreDump d;
    testsupport::runCommand({(testsupport::binaryDir() / "tools/pp-storedump/pp-storedump").string(), file}, &d.text,
                            false);
    std::istringstream s(d.text);
    // Returns the text between KEY=" and the next quote, or an empty string when the key is
    // absent. The 2 skips the equals sign and the opening quote.
    const auto quoted = [](const std::string& line, const std::string& key) {
        const auto at = line.find(key + "=\"");
        if (at == std::string::npos)
            return std::string();
        const auto from = at + key.size() + 2;
        return line.substr(from, line.find('"', from) - from);
    };
    for (std::string line; std::getline(s, line);) {
        if (line.rfind("VAR ", 0) == 0) {
            d.bus1.push_back(quoted(line, "BUS1"));
            d.bus2.push_back(quoted(line, "BUS2"));
            // stoi stops at the first character that is not part of the number, so fields may
            // follow on the same line.
            d.types.push_back(std::stoi(line.substr(line.find("VTYPE=") + 6)));
        } else if (line.rfind("POINT ", 0) == 0) {
            d.t.push_back(std::stod(line.substr(line.find("T=") + 2)));
            d.y.emplace_back();
            std::istringstream ys(line.substr(line.find("Y=") + 2));
            for (std::string v; std::getline(ys, v, ',');)
                d.y.back().push_back(std::stod(v));
        }
    }
    return d;
}

// The elements as ngspice cards; `ac` writes AC sources, else sines.
std::string SpiceCards(const std::string& netlist, bool ac, std::vector<std::string>& nodes) {
    std::istringstream in(netlist);
    std::ostringstream out;
    out << "circuit\n";
    int k = 0;
    // Adds to the caller's list without clearing it, and leaves out ground and names already
    // there.
    const auto node = [&](const std::string& n) {
        if (n != "0" && std::find(nodes.begin(), nodes.end(), n) == nodes.end())
            nodes.push_back(n);
        return n;
    };
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string kind, a, b;
        if (!(f >> kind >> a >> b) || kind == "dt" || kind == "tmax" || kind == "freq")
            continue;
        std::vector<double> p;
        for (double x; f >> x;)
            p.push_back(x);
        ++k;
        node(a);
        node(b);
        const std::string id = std::to_string(k);
        // A series RLC becomes three cards joined by inner nodes. As the third element, "RLC N1 0
        // 10 1 2" gives R3 from N1 to x3a, L3 from x3a to x3b and C3 from x3b to 0. The inner
        // nodes stay out of `nodes`. Any other kind is written as a source and reads three
        // numbers, so the netlist must not hold M or PV lines.
        if (kind == "R" || kind == "L" || kind == "C")
            out << kind << id << ' ' << a << ' ' << b << ' ' << p[0] << '\n';
        else if (kind == "RLC")
            out << "R" << id << ' ' << a << " x" << id << "a " << p[0] << "\nL" << id << " x" << id << "a x" << id
                << "b " << p[1] << "\nC" << id << " x" << id << "b " << b << ' ' << p[2] << '\n';
        else {
            // A current source drives its value into its first node.
            const std::string ends = kind == "V" ? a + " " + b : b + " " + a;
            // The 90 degrees turn ngspice's sine into a cosine: amplitude 10 with phase 0 starts
            // at 10 instead of 0.
            if (ac)
                out << kind << id << ' ' << ends << " dc 0 ac " << p[0] << ' ' << p[1] << '\n';
            else
                out << kind << id << ' ' << ends << " sin(0 " << p[0] << ' ' << p[2] << " 0 0 " << p[1] + 90 << ")\n";
        }
    }
    return out.str();
}

// Rows of numbers that ngspice's wrdata writes of `vectors` after `analysis`.
std::vector<std::vector<double>> Ngspice(const std::string& deck, const std::string& analysis,
                                         const std::vector<std::string>& nodes) {
    testsupport::TempDir dir;
    const std::string data = (dir / "out.txt").string();
    std::string vectors;
    for (const std::string& n : nodes)
        vectors += " v(" + n + ")";
    // The deck must end in a newline, since the options line follows it directly. With
    // wr_singlescale the time or frequency is written once per row rather than before every
    // vector, and interp puts transient output on the even grid of the requested step.
    testsupport::writeFile(dir / "deck.cir", deck + ".options interp\n.control\nset wr_singlescale\n" + analysis +
                                                  "\nwrdata " + data + vectors + "\n.endc\n.end\n");
    std::string log;
    // A batch run without print cards answers 1 even when it succeeded.
    testsupport::runCommand({"ngspice", "-b", (dir / "deck.cir").string()}, &log, true);
    // The data file, not the exit code, shows whether the run worked; the log explains a failure.
    EXPECT_TRUE(std::filesystem::exists(data)) << log;
    return NumberRows(testsupport::readFile(dir / "out.txt"));
}

std::vector<std::vector<double>> NumberRows(const std::string& text) {
    return testsupport::numberRows(text);
}

} // namespace solvertest
